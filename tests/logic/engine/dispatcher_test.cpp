// The dispatcher: per-file outcomes (pass, failures by severity, structural
// failure, unreadable file, contained evaluator failure, skip), rule selection
// by filter, profile and review status, reading files from disk, and the run's
// aggregation.
#include "logic/engine/dispatcher.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "logic/invoice/read_invoice.hpp"
#include "logic/rule_test_support.hpp"
#include "report/json_writer.hpp"
#include "report/order.hpp"
#include "support/official_examples.hpp"

namespace valmoro::logic {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Test evaluators, chosen by the last three digits of the rule ID.
Outcome passes(const RuleContext&) { return Outcome::Pass(); }
Outcome fails(const RuleContext&) { return Outcome::Fail("KSEF-BUS-9X_FAILED"); }
Outcome throwsOutOfRange(const RuleContext&) { throw std::out_of_range("vector::at"); }
Outcome skips(const RuleContext&) { return Outcome::Skip("KSEF-BUS-904_UNAVAILABLE"); }
Outcome needsReference(const RuleContext& ctx) {
    return ctx.Reference() ? Outcome::Pass() : Outcome::Fail("KSEF-BUS-905_NO_DATE");
}
Outcome needsPodmiot2(const RuleContext& ctx) {
    return ElementExists(ctx, "Podmiot2") ? Outcome::Pass() : Outcome::Fail("KSEF-BUS-906_NO_BUYER");
}

Evaluator testEvaluators(std::string_view id) {
    if (id == "KSEF-BUS-901") return passes;
    if (id == "KSEF-BUS-902") return fails;
    if (id == "KSEF-BUS-903") return throwsOutOfRange;
    if (id == "KSEF-BUS-904") return skips;
    if (id == "KSEF-BUS-905") return needsReference;
    if (id == "KSEF-BUS-906") return needsPodmiot2;
    return nullptr;
}

RegistryRule rule(std::string id, std::string severity = "error") {
    RegistryRule r;
    r.RuleID = std::move(id);
    r.Active = true;
    r.AuditStatus = "IMPLEMENTED";
    r.Classification = "OFFLINE_DETERMINISTIC";
    r.ValidationType = "LOGIC_RULE";
    r.Author = "autor";
    r.Reviewer = "recenzent";
    r.DefaultSeverity = std::move(severity);
    r.ClassificationTag = "GOV_MANDATED";
    r.SourceRef = "ref " + r.RuleID;
    return r;
}

Dispatcher dispatcherOver(std::vector<RegistryRule> rules) {
    Registry registry;
    registry.RegistryVersion = "test";
    registry.Rules = std::move(rules);
    Dispatcher d(std::move(registry));
    d.Evaluators = testEvaluators;
    return d;
}

report::FileResult file(std::string path, std::string status = "PASS") {
    report::FileResult f;
    f.Filename = fs::path(path).filename().string();
    f.Path = std::move(path);
    f.Status = std::move(status);
    if (f.Status != "PASS") f.Errors.push_back(report::ValidationError{});
    return f;
}

Strings ruleIDs(const report::FileResult& f) {
    Strings ids;
    for (const auto& r : f.TriggeredRules) ids.push_back(r.RuleID + ":" + r.Result);
    return ids;
}

// Small FA(3) documents: the rules read a structurally failed file only when
// its root is the FA(3) Faktura.
constexpr std::string_view kFA3 = R"(xmlns="http://crd.gov.pl/wzor/2025/06/25/13775/")";

class DispatcherTest : public ::testing::Test {
protected:
    ContentCacheMap cache{{"a.xml", "<Faktura " + std::string(kFA3) + "><Podmiot2/></Faktura>"},
                          {"b.xml", "<Faktura " + std::string(kFA3) + "/>"}};
};

TEST_F(DispatcherTest, PassingFile) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-906")});
    d.ContentCache = &cache;
    const report::FileResult out = d.EvaluateFile(file("a.xml"));
    EXPECT_EQ(out.Status, "PASS");
    EXPECT_TRUE(out.StructuralPass);
    EXPECT_TRUE(out.SubstantivePass);
    EXPECT_EQ(out.BlockerReason, "");
    EXPECT_EQ(out.RulesEvaluatedCount, 2);
    EXPECT_EQ(out.RiskScore, 0);
    EXPECT_EQ(out.FilePath, "a.xml");
    EXPECT_EQ(ruleIDs(out), Strings({"KSEF-BUS-901:PASS", "KSEF-BUS-906:PASS"}));
    EXPECT_EQ(out.TriggeredRules[0].Severity, "error");
    EXPECT_EQ(out.TriggeredRules[0].ClassificationTag, "GOV_MANDATED");
    EXPECT_TRUE(out.OnlineDependentUnchecked.empty());
}

TEST_F(DispatcherTest, FailuresBySeverity) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-902", "warning"), rule("KSEF-BUS-906")});
    d.ContentCache = &cache;
    const report::FileResult warned = d.EvaluateFile(file("a.xml"));
    EXPECT_EQ(warned.Status, "PASS");  // a warning alone does not fail the file
    EXPECT_TRUE(warned.SubstantivePass);
    EXPECT_EQ(warned.RiskScore, 5);

    const report::FileResult failed = d.EvaluateFile(file("b.xml"));
    EXPECT_EQ(failed.Status, "FAIL");
    EXPECT_FALSE(failed.SubstantivePass);
    EXPECT_EQ(failed.BlockerReason, "");
    EXPECT_EQ(failed.RiskScore, 25);
    EXPECT_EQ(failed.TriggeredRules[1].ReasonCode, "KSEF-BUS-906_NO_BUYER");

    Dispatcher odd = dispatcherOver({rule("KSEF-BUS-902", "info")});
    odd.ContentCache = &cache;
    const report::FileResult info = odd.EvaluateFile(file("a.xml"));
    EXPECT_EQ(info.Status, "PASS");  // neither "error" nor empty: does not fail the file
    EXPECT_EQ(info.RiskScore, 20);   // but weighs like an error

    Dispatcher noSeverity = dispatcherOver({rule("KSEF-BUS-902", "")});
    noSeverity.ContentCache = &cache;
    EXPECT_EQ(noSeverity.EvaluateFile(file("a.xml")).TriggeredRules[0].Severity, "error");
}

TEST_F(DispatcherTest, StructurallyFailedFileNeverPasses) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901")});
    d.ContentCache = &cache;
    const report::FileResult out = d.EvaluateFile(file("a.xml", "FAIL"));
    EXPECT_EQ(out.Status, "FAIL");
    EXPECT_FALSE(out.StructuralPass);
    EXPECT_FALSE(out.SubstantivePass);
    EXPECT_EQ(out.BlockerReason, "");
    EXPECT_EQ(ruleIDs(out), Strings({"KSEF-BUS-901:PASS"}));
    EXPECT_EQ(out.RiskScore, 20);  // its structural error
}

// A file that is not well-formed, or whose root is not the FA(3) Faktura, is no
// document the rules can read: none is evaluated, the blocker says so and the
// file says why. So does a file refused when it was read.
TEST_F(DispatcherTest, FileTheRulesCannotReadGetsNoRules) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-906")});
    cache["pom.xml"] = "<project><modelVersion>4.0.0</modelVersion></project>";
    cache["fa2.xml"] = R"(<Faktura xmlns="http://crd.gov.pl/wzor/2023/06/29/12648/"><Podmiot2/></Faktura>)";
    cache["plain.xml"] = "<Faktura><Podmiot2/></Faktura>";
    cache["prefixed.xml"] =
        R"(<f:Faktura xmlns:f="http://crd.gov.pl/wzor/2025/06/25/13775/"><f:Podmiot2/></f:Faktura>)";
    // The reader stops at an entity it does not know.
    cache["entity.xml"] = "<Faktura " + std::string(kFA3) + "><Podmiot2>&n;</Podmiot2></Faktura>";
    d.ContentCache = &cache;
    const auto failedWith = [](std::string path, std::string_view code) {
        report::FileResult f = file(std::move(path), "FAIL");
        f.Errors[0].Code = std::string(code);
        return f;
    };
    struct Case {
        report::FileResult file;
        std::string reason;  // "" when the rules run
    };
    const Case cases[] = {
        {failedWith("a.xml", "FA3-XML-E001"), "NOT_WELL_FORMED"},
        {failedWith("a.xml", "FA3-XML-E002"), "NOT_WELL_FORMED"},
        {failedWith("pom.xml", "FA3-XML-E001"), "NOT_FA3_INVOICE"},
        {failedWith("fa2.xml", "FA3-XSD-E001"), "NOT_FA3_INVOICE"},
        {failedWith("plain.xml", "FA3-XSD-E001"), "NOT_FA3_INVOICE"},
        {failedWith("a.xml", "FA3-IO-E001"), "FILE_NOT_READ"},
        {failedWith("a.xml", "FA3-ENC-E001"), "FILE_NOT_READ"},
        {failedWith("a.xml", "FA3-XML-E003"), "DOCUMENT_TYPE_DECLARATION"},
        {failedWith("entity.xml", "FA3-XSD-E001"), "NOT_READ_TO_END"},
        // Invalid against the schema but an FA(3) invoice: its rules run.
        {failedWith("a.xml", "FA3-XSD-E001"), ""},
        {failedWith("prefixed.xml", "FA3-XSD-E001"), ""},
        {failedWith("a.xml", "FA3-ENC-E002"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.Path + " " + c.file.Errors[0].Code);
        const report::FileResult out = d.EvaluateFile(c.file);
        EXPECT_EQ(out.Status, "FAIL");
        EXPECT_FALSE(out.SubstantivePass);
        EXPECT_EQ(out.RulesNotEvaluated, c.reason);
        if (c.reason.empty()) {
            EXPECT_EQ(out.RulesEvaluatedCount, 2);
            EXPECT_EQ(out.BlockerReason, "");
        } else {
            EXPECT_EQ(out.RulesEvaluatedCount, 0);
            EXPECT_TRUE(out.TriggeredRules.empty());
            EXPECT_EQ(out.BlockerReason, "STRUCTURAL_BLOCKER");
            EXPECT_EQ(out.RiskScore, 20);  // its structural error only
        }
    }
    // A valid file is never judged by its root: the schema has done that.
    EXPECT_EQ(d.EvaluateFile(file("pom.xml")).RulesNotEvaluated, "");
}

// No rule judges a file its reader could not read to the end, whatever the
// structural verdict: a file that passed it fails, and says why.
TEST_F(DispatcherTest, FileNotReadToItsEndGetsNoRulesEvenAfterAStructuralPass) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-906")});
    cache["entity.xml"] = "<Faktura " + std::string(kFA3) + "><Podmiot2/><P_7>&n;</P_7></Faktura>";
    d.ContentCache = &cache;
    const report::FileResult out = d.EvaluateFile(file("entity.xml"));
    EXPECT_EQ(out.Status, "FAIL");
    EXPECT_TRUE(out.StructuralPass);
    EXPECT_FALSE(out.SubstantivePass);
    EXPECT_EQ(out.RulesNotEvaluated, "NOT_READ_TO_END");
    EXPECT_EQ(out.RulesEvaluatedCount, 0);
    EXPECT_TRUE(out.TriggeredRules.empty());
    EXPECT_EQ(out.BlockerReason, "STRUCTURAL_BLOCKER");
    // Read to its end, the same invoice is judged.
    EXPECT_EQ(d.EvaluateFile(file("a.xml")).Status, "PASS");
}

// In a run of several files, one the rules cannot read takes no part in the
// batch rules either: it is among the files they skip.
TEST_F(DispatcherTest, FileTheRulesCannotReadIsLeftOutOfTheBatch) {
    RegistryRule batchRule = rule("KSEF-BUS-300");
    batchRule.Classification = "BATCH_CHECK";
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), batchRule});
    // Two copies of one invoice, one of them cut short: no duplicate number.
    const std::string invoice = testing::BaseInvoice();
    cache["whole.xml"] = invoice;
    cache["cut.xml"] = invoice.substr(0, invoice.size() - 20);
    d.ContentCache = &cache;
    report::ValidationResult run;
    run.Results = {file("whole.xml"), file("cut.xml", "FAIL")};
    run.Results[1].Errors[0].Code = "FA3-XML-E002";
    ::testing::internal::CaptureStderr();
    d.EvaluateResult(&run);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("file(s) skipped for batch analysis: cut.xml"), std::string::npos) << warning;
    EXPECT_EQ(run.Results[0].Status, "PASS");
    EXPECT_EQ(run.Results[1].RulesNotEvaluated, "NOT_WELL_FORMED");
    EXPECT_TRUE(run.Results[1].TriggeredRules.empty());
}

TEST_F(DispatcherTest, NothingEvaluated) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901")});
    d.ContentCache = &cache;
    d.RuleFilter = std::set<std::string>{"KSEF-BUS-300"};
    const report::FileResult valid = d.EvaluateFile(file("a.xml"));
    EXPECT_EQ(valid.BlockerReason, "SUBSTANTIVE_NOT_EVALUATED");
    EXPECT_EQ(valid.Status, "FAIL");
    EXPECT_EQ(valid.RulesEvaluatedCount, 0);
    EXPECT_EQ(valid.RiskScore, 0);
    const report::FileResult broken = d.EvaluateFile(file("a.xml", "FAIL"));
    EXPECT_EQ(broken.BlockerReason, "STRUCTURAL_BLOCKER");
    EXPECT_EQ(broken.RiskScore, 20);
    d.RuleFilter = std::set<std::string>{};  // an empty filter lets nothing pass
    EXPECT_EQ(d.EvaluateFile(file("a.xml")).RulesEvaluatedCount, 0);
}

TEST_F(DispatcherTest, UnreadableFileFailsEveryLogicRule) {
    RegistryRule facet = rule("KSEF-BUS-907");
    facet.ValidationType = "XSD_FACET";
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), facet});
    d.ContentCache = &cache;
    const report::FileResult out = d.EvaluateFile(file("does/not/exist.xml"));
    EXPECT_EQ(ruleIDs(out), Strings({"KSEF-BUS-901:FAIL", "KSEF-BUS-907:PASS"}));
    EXPECT_EQ(out.TriggeredRules[0].ReasonCode, "KSEF-BUS-901_READ_ERROR");
    EXPECT_EQ(out.Status, "FAIL");
    const report::FileResult noPath = d.EvaluateFile(file(""));
    EXPECT_EQ(noPath.TriggeredRules[0].ReasonCode, "KSEF-BUS-901_READ_ERROR");
}

TEST_F(DispatcherTest, FailureInsideOneRuleIsContained) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-903"), rule("KSEF-BUS-906")});
    d.ContentCache = &cache;
    const report::FileResult out = d.EvaluateFile(file("a.xml"));
    ASSERT_EQ(ruleIDs(out), Strings({"KSEF-BUS-901:PASS", "KSEF-BUS-903:FAIL", "KSEF-BUS-906:PASS"}));
    const report::TriggeredRule& panic = out.TriggeredRules[1];
    EXPECT_EQ(panic.ReasonCode, "EVALUATOR_PANIC");
    EXPECT_EQ(panic.ProblemEN, "Internal evaluator panic in rule KSEF-BUS-903: vector::at");
    EXPECT_EQ(panic.Severity, "error");
    EXPECT_EQ(panic.ClassificationTag, "GOV_MANDATED");
    EXPECT_EQ(out.Status, "FAIL");
}

TEST_F(DispatcherTest, SkipsAreUncheckedNotEvaluated) {
    RegistryRule online = rule("KSEF-BUS-950");
    online.Classification = "ONLINE_SYSTEM_DEPENDENT";
    RegistryRule inactiveOnline = rule("KSEF-BUS-951");
    inactiveOnline.Classification = "ONLINE_SYSTEM_DEPENDENT";
    inactiveOnline.Active = false;
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-904"), rule("KSEF-BUS-908"), online,
                                   inactiveOnline});
    d.ContentCache = &cache;
    const report::FileResult out = d.EvaluateFile(file("a.xml"));
    EXPECT_EQ(ruleIDs(out), Strings({"KSEF-BUS-901:PASS"}));
    EXPECT_EQ(out.RulesEvaluatedCount, 1);
    // Online rules first (sorted), then skips in rule order: 904 answered a skip,
    // 908 has no evaluator.
    EXPECT_EQ(out.OnlineDependentUnchecked, Strings({"KSEF-BUS-950", "KSEF-BUS-904", "KSEF-BUS-908"}));
    EXPECT_EQ(out.Status, "PASS");
}

TEST_F(DispatcherTest, SelectionByStatusFilterAndProfile) {
    RegistryRule draft = rule("KSEF-BUS-909");
    draft.AuditStatus = "DRAFT_CONFLICT";
    RegistryRule batch = rule("KSEF-BUS-300");
    batch.Classification = "BATCH_CHECK";
    RegistryRule sameReviewer = rule("KSEF-BUS-910");
    sameReviewer.Reviewer = sameReviewer.Author;
    RegistryRule inactive = rule("KSEF-BUS-911");
    inactive.Active = false;
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-906"), rule("KSEF-BUS-901"), draft, batch, sameReviewer, inactive});
    const Dispatcher::RuleSelection all = d.collectEnforceableRules();
    ASSERT_EQ(all.Rules.size(), 2u);
    EXPECT_EQ(all.Rules[0]->RuleID, "KSEF-BUS-901");
    EXPECT_EQ(all.Rules[1]->RuleID, "KSEF-BUS-906");
    EXPECT_TRUE(all.DraftConflict);

    ValidationProfile profile;
    profile.Preset = "recommended";
    profile.Rules["KSEF-BUS-901"] = {"KSEF-BUS-901", false, "error", "BEST_PRACTICE", true, false};
    profile.Rules["KSEF-BUS-906"] = {"KSEF-BUS-906", true, "warning", "HEURISTIC", true, false};
    d.Profile = &profile;
    d.ContentCache = &cache;
    const report::FileResult out = d.EvaluateFile(file("b.xml"));
    ASSERT_EQ(ruleIDs(out), Strings({"KSEF-BUS-906:FAIL"}));
    EXPECT_EQ(out.TriggeredRules[0].Severity, "warning");
    EXPECT_EQ(out.TriggeredRules[0].ClassificationTag, "HEURISTIC");
    EXPECT_EQ(out.Status, "PASS");

    profile.WarningsAsErrors = true;
    const report::FileResult strict = d.EvaluateFile(file("b.xml"));
    EXPECT_EQ(strict.TriggeredRules[0].Severity, "error");
    EXPECT_EQ(strict.Status, "FAIL");
}

TEST_F(DispatcherTest, DraftConflictAlone) {
    RegistryRule draft = rule("KSEF-BUS-909");
    draft.AuditStatus = "DRAFT_CONFLICT";
    Dispatcher d = dispatcherOver({draft});
    report::FileResult in = file("a.xml");
    in.RiskScore = 7;
    const report::FileResult out = d.EvaluateFile(in);
    EXPECT_EQ(out.BlockerReason, "DRAFT_CONFLICT");
    EXPECT_EQ(out.Status, "FAIL");
    EXPECT_EQ(out.RiskScore, 7);  // left as it was
}

TEST_F(DispatcherTest, ReferenceDateReachesEvaluators) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-905")});
    d.ContentCache = &cache;
    EXPECT_EQ(d.EvaluateFile(file("a.xml")).TriggeredRules[0].Result, "FAIL");
    d.Reference = testing::Day(2026, 3, 1);
    EXPECT_EQ(d.EvaluateFile(file("a.xml")).TriggeredRules[0].Result, "PASS");
}

TEST(DispatcherDisk, ReadsRegularFilesWithinTheLimitOnly) {
    const fs::path dir = fs::temp_directory_path() / ("valmoro-dispatcher-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path small = dir / "small.xml";
    std::ofstream(small) << "<Faktura><Podmiot2/></Faktura>";
    const fs::path big = dir / "big.xml";
    {
        std::ofstream out(big, std::ios::binary);
        out << "<Faktura><Podmiot2/></Faktura>" << std::string(kMaxInvoiceBytes, ' ');
    }
    const fs::path fifo = dir / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    Dispatcher d = dispatcherOver({rule("KSEF-BUS-906")});
    EXPECT_EQ(d.EvaluateFile(file(small.string())).TriggeredRules[0].Result, "PASS");
    EXPECT_EQ(d.EvaluateFile(file(big.string())).TriggeredRules[0].ReasonCode, "KSEF-BUS-906_READ_ERROR");
    EXPECT_EQ(d.EvaluateFile(file(fifo.string())).TriggeredRules[0].ReasonCode, "KSEF-BUS-906_READ_ERROR");
    EXPECT_EQ(d.EvaluateFile(file(dir.string())).TriggeredRules[0].ReasonCode, "KSEF-BUS-906_READ_ERROR");

    std::string error;
    EXPECT_FALSE(ReadInvoiceXML(big.string(), &error));
    EXPECT_EQ(error.rfind("failed to read file " + big.string() + ": ", 0), 0u) << error;
    const auto exact = dir / "exact.xml";
    std::ofstream(exact, std::ios::binary) << std::string(kMaxInvoiceBytes, 'x');
    EXPECT_EQ(ReadInvoiceXML(exact.string()).value_or("").size(), kMaxInvoiceBytes);
    fs::remove_all(dir);
}

TEST_F(DispatcherTest, RunAggregation) {
    RegistryRule batchRule = rule("KSEF-BUS-300");
    batchRule.Classification = "BATCH_CHECK";
    RegistryRule online = rule("KSEF-BUS-950");
    online.Classification = "ONLINE_SYSTEM_DEPENDENT";
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-902", "warning"), rule("KSEF-BUS-904"),
                                   rule("KSEF-BUS-906"), batchRule, online});
    d.ContentCache = &cache;
    report::ValidationResult run;
    run.Results = {file("a.xml"), file("b.xml"), file("a.xml", "FAIL")};
    run.Results[1].Hints.resize(2);
    run.Summary.XSDErrorCount = 9;
    d.EvaluateResult(&run);

    EXPECT_FALSE(run.StructuralPass);
    EXPECT_FALSE(run.SubstantivePass);
    EXPECT_EQ(run.BlockerReason, "");  // the failed files carry no blocker
    // 3 rules per file plus the one active batch rule for each of the three files.
    EXPECT_EQ(run.Results[0].RulesEvaluatedCount, 4);
    EXPECT_EQ(run.RulesEvaluatedCount, 12);
    EXPECT_EQ(run.OnlineDependentUnchecked, Strings({"KSEF-BUS-904", "KSEF-BUS-950"}));
    EXPECT_EQ(run.Results[0].Status, "PASS");
    EXPECT_EQ(run.Results[1].Status, "FAIL");
    EXPECT_EQ(run.Summary.TotalFiles, 3);
    EXPECT_EQ(run.Summary.Pass, 1);
    EXPECT_EQ(run.Summary.Fail, 2);
    EXPECT_EQ(run.Summary.HintCount, 2);
    EXPECT_EQ(run.Summary.ErrorCount, 1);    // b.xml without a buyer
    EXPECT_EQ(run.Summary.WarningCount, 3);  // 902 on every file
    EXPECT_EQ(run.Summary.XSDErrorCount, 9);
    ASSERT_EQ(run.TriggeredRules.size(), 9u);
    for (std::size_t i = 1; i < run.TriggeredRules.size(); ++i) {
        const auto& a = run.TriggeredRules[i - 1];
        const auto& b = run.TriggeredRules[i];
        EXPECT_TRUE(a.RuleID < b.RuleID || (a.RuleID == b.RuleID && a.ReasonCode <= b.ReasonCode));
    }
    EXPECT_EQ(run.TriggeredRules[6].ReasonCode, "KSEF-BUS-906_NO_BUYER");  // "KSEF-..." sorts before "OK"
}

TEST_F(DispatcherTest, RunBlockersAndSingleFileRuns) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901")});
    d.ContentCache = &cache;
    d.RuleFilter = std::set<std::string>{};
    report::ValidationResult run;
    run.Results = {file("a.xml")};
    d.EvaluateResult(&run);
    EXPECT_EQ(run.BlockerReason, "SUBSTANTIVE_NOT_EVALUATED");  // from the file
    EXPECT_EQ(run.RulesEvaluatedCount, 0);                     // one file: no batch pass

    report::ValidationResult broken;
    broken.Results = {file("a.xml", "FAIL"), file("a.xml")};
    d.EvaluateResult(&broken);
    EXPECT_EQ(broken.BlockerReason, "STRUCTURAL_BLOCKER");  // the first failed file's
    EXPECT_EQ(broken.RulesEvaluatedCount, 0);               // no active batch rule here

    d.EvaluateResult(nullptr);  // nothing to do, nothing breaks
}

TEST_F(DispatcherTest, ManyFilesKeepTheirOrderAndOutcomes) {
    Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-902", "warning"), rule("KSEF-BUS-906")});
    d.ContentCache = &cache;
    report::ValidationResult run;
    for (int i = 0; i < 64; ++i) run.Results.push_back(file(i % 3 ? "a.xml" : "b.xml", i % 5 ? "PASS" : "FAIL"));
    const std::vector<report::FileResult> inputs = run.Results;
    d.EvaluateResult(&run);
    ASSERT_EQ(run.Results.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const report::FileResult alone = d.EvaluateFile(inputs[i]);
        EXPECT_EQ(run.Results[i].Status, alone.Status) << i;
        EXPECT_EQ(run.Results[i].RiskScore, alone.RiskScore) << i;
        EXPECT_EQ(ruleIDs(run.Results[i]), ruleIDs(alone)) << i;
    }

    // A run of one file spreads its rules instead; they come back in rule order.
    Dispatcher many = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-902", "warning"), rule("KSEF-BUS-903"),
                                      rule("KSEF-BUS-904"), rule("KSEF-BUS-905"), rule("KSEF-BUS-906")});
    many.ContentCache = &cache;
    report::ValidationResult single;
    single.Results = {file("b.xml")};
    many.EvaluateResult(&single);
    const report::FileResult alone = many.EvaluateFile(file("b.xml"));
    EXPECT_EQ(ruleIDs(single.Results[0]), ruleIDs(alone));
    EXPECT_EQ(single.Results[0].OnlineDependentUnchecked, Strings({"KSEF-BUS-904"}));
    EXPECT_EQ(single.Results[0].TriggeredRules[2].ReasonCode, "EVALUATOR_PANIC");
}

// JSON with all rules is the only report that shows passed rules; for the others
// they are counted but not kept.
TEST_F(DispatcherTest, PassedRulesCountedButNotKeptWhenTheReportDoesNotShowThem) {
    const auto evaluate = [&](bool reportPassed) {
        Dispatcher d = dispatcherOver({rule("KSEF-BUS-901"), rule("KSEF-BUS-902", "warning"), rule("KSEF-BUS-906")});
        d.ContentCache = &cache;
        d.ReportPassedRules = reportPassed;
        report::ValidationResult run;
        run.Results = {file("a.xml"), file("b.xml")};
        d.EvaluateResult(&run);
        return run;
    };
    const report::ValidationResult full = evaluate(true);
    const report::ValidationResult brief = evaluate(false);

    EXPECT_EQ(full.TriggeredRules.size(), 6u);
    ASSERT_EQ(brief.TriggeredRules.size(), 3u);
    EXPECT_EQ(brief.TriggeredRules[2].ReasonCode, "KSEF-BUS-906_NO_BUYER");
    EXPECT_EQ(brief.TriggeredRules[2].SourceRef, "ref KSEF-BUS-906");
    EXPECT_EQ(brief.RulesEvaluatedCount, full.RulesEvaluatedCount);
    EXPECT_EQ(brief.Summary.ErrorCount, full.Summary.ErrorCount);
    EXPECT_EQ(brief.Summary.WarningCount, full.Summary.WarningCount);
    EXPECT_EQ(ruleIDs(brief.Results[0]), Strings({"KSEF-BUS-902:FAIL"}));
    EXPECT_EQ(ruleIDs(brief.Results[1]), Strings({"KSEF-BUS-902:FAIL", "KSEF-BUS-906:FAIL"}));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(brief.Results[i].RulesEvaluatedCount, full.Results[i].RulesEvaluatedCount);
        EXPECT_EQ(brief.Results[i].RiskScore, full.Results[i].RiskScore);
        EXPECT_EQ(brief.Results[i].Status, full.Results[i].Status);
    }
    EXPECT_EQ(brief.Results[1].TriggeredRules[1].Severity, "error");
}

TEST(DispatcherCreation, ChecksTheRegistry) {
    std::string error;
    EXPECT_FALSE(NewDispatcherFromRegistry(nullptr, &error));
    EXPECT_EQ(error, "registry is nil");
    const auto registry = LoadEmbeddedRegistry();
    ASSERT_TRUE(registry);
    EXPECT_TRUE(NewDispatcherFromRegistry(&*registry));
    Registry broken = *registry;
    broken.Rules[0].QuoteHash = "0000";
    EXPECT_FALSE(NewDispatcherFromRegistry(&broken, &error));
    EXPECT_FALSE(error.empty());
}

TEST(DispatcherEmbedded, ExampleInvoicesPassTheBoundRules) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const auto registry = LoadEmbeddedRegistry();
    ASSERT_TRUE(registry);
    auto d = NewDispatcherFromRegistry(&*registry);
    ASSERT_TRUE(d);
    // After the latest issue date of the examples (2026-08-17), so that none of
    // them lies after the reference date (KSEF-BUS-030).
    d->Reference = testing::Day(2026, 9, 1);
    for (const auto& entry : fs::directory_iterator(VALMORO_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".xml") continue;
        const report::FileResult out = d->EvaluateFile(file(entry.path().string()));
        for (const auto& r : out.TriggeredRules) {
            if (r.Result == "FAIL" && r.Severity == "error") {
                ADD_FAILURE() << entry.path().filename() << ": " << r.RuleID << " " << r.ReasonCode;
            }
        }
    }
}

// Restricts the calling thread to one core while it lives: the dispatcher then
// runs every file and rule one after another on this thread.
class OneCore {
public:
    OneCore() {
        CPU_ZERO(&saved_);
        if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        restricted_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore() {
        if (restricted_) ::sched_setaffinity(0, sizeof saved_, &saved_);
    }
    bool Restricted() const { return restricted_; }

private:
    cpu_set_t saved_;
    bool restricted_ = false;
};

// A run of the official examples, the faulty sample invoice (errors and
// warnings), an unreadable path, a structurally failed file and an invoice
// given under a second name (so that the batch rules find a duplicate number),
// with the embedded registry and a profile that turns one error into a warning.
// With a group size, the files are added and evaluated that many at a time, as
// the validate loop hands them over.
// With `mergeWhenWritten` (and groups), the run leaves its merged list to the
// JSON report, as the validate run does.
report::ValidationResult mixedRun(bool oneCore, bool reportPassedRules, std::size_t group = 0,
                                  bool mergeWhenWritten = false) {
    const auto registry = LoadEmbeddedRegistry();
    EXPECT_TRUE(registry);
    auto d = NewDispatcherFromRegistry(&*registry);
    EXPECT_TRUE(d);
    d->Reference = testing::Day(2026, 9, 1);
    d->ReportPassedRules = reportPassedRules;
    ValidationProfile profile;
    profile.Preset = "recommended";
    profile.Rules["KSEF-BUS-124"] = {"KSEF-BUS-124", true, "warning", "GOV_MANDATED", true, true};
    profile.Rules["KSEF-BUS-197"] = {"KSEF-BUS-197", false, "warning", "HEURISTIC", true, false};
    d->Profile = &profile;

    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(VALMORO_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".xml") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    const std::string faulty = std::string(VALMORO_SOURCE_DIR) + "/examples/faktura-bledna.xml";
    const std::string correct = std::string(VALMORO_SOURCE_DIR) + "/examples/faktura-poprawna.xml";
    ContentCacheMap cache{{"copy-of-correct.xml", ReadInvoiceXML(correct).value_or("")}};
    d->ContentCache = &cache;

    report::ValidationResult run;
    run.Results.push_back(file(faulty));
    for (const std::string& path : paths) run.Results.push_back(file(path));
    run.Results.push_back(file("does/not/exist.xml"));
    run.Results.push_back(file(correct, "FAIL"));
    run.Results.push_back(file("copy-of-correct.xml"));
    run.Results.push_back(file(correct));
    if (group > 0) {
        std::vector<report::FileResult> files = std::move(run.Results);
        run.Results.clear();
        RunEvaluation evaluation(*d, true);
        if (mergeWhenWritten) evaluation.MergeRulesWhenWritten();
        for (std::size_t i = 0; i < files.size(); ++i) {
            run.Results.push_back(std::move(files[i]));
            if (run.Results.size() % group == 0) evaluation.EvaluateNewFiles(run, &cache);
        }
        evaluation.EvaluateNewFiles(run, &cache);
        evaluation.Finish(run);
        return run;
    }
    if (oneCore) {
        const OneCore pin;
        EXPECT_TRUE(pin.Restricted());
        d->EvaluateResult(&run);
    } else {
        d->EvaluateResult(&run);
    }
    return run;
}

// The files of a run are evaluated side by side, and passed rules are kept
// only when the report shows them. Neither may change what the report says:
// the run on one core keeping every rule, less its passed rules, must read
// byte for byte like the run on all cores keeping failed rules only - statuses,
// blockers, counts, risk scores, unchecked rules, source context and the order
// of every list.
TEST(DispatcherEmbedded, SideBySideRunWithoutPassedRulesReportsWhatTheSequentialRunDoes) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    report::ValidationResult sequential = mixedRun(true, true);
    const report::ValidationResult parallel = mixedRun(false, false);

    std::size_t passed = 0;
    const auto dropPassed = [&](std::vector<report::TriggeredRule>& rules) {
        passed += std::erase_if(rules, [](const report::TriggeredRule& r) { return r.Result != "FAIL"; });
    };
    for (report::FileResult& f : sequential.Results) dropPassed(f.TriggeredRules);
    dropPassed(sequential.TriggeredRules);
    EXPECT_GT(passed, 1000u);  // the comparison is not empty-handed

    // The run did find something of every kind the comparison should cover.
    EXPECT_GT(parallel.Summary.ErrorCount, 0);
    EXPECT_GT(parallel.Summary.WarningCount, 0);
    EXPECT_FALSE(parallel.SubstantivePass);
    const auto has = [&](std::string_view reason) {
        return std::any_of(parallel.TriggeredRules.begin(), parallel.TriggeredRules.end(),
                           [&](const report::TriggeredRule& r) { return r.ReasonCode.find(reason) == 0; });
    };
    EXPECT_TRUE(has("DUPLICATE_P2"));
    EXPECT_TRUE(has("KSEF-BUS-124_INVALID_NIP_FORMAT"));
    EXPECT_TRUE(has("KSEF-BUS-043_READ_ERROR"));

    EXPECT_EQ(report::MarshalReport(parallel), report::MarshalReport(sequential));
}

// The validate loop evaluates its files in groups as they come and keeps only
// a small batch record per file: whatever the group size, the report is the
// one of the whole run evaluated at once (batch findings included).
TEST(DispatcherEmbedded, RunEvaluatedInGroupsReportsWhatTheWholeRunDoes) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const report::ValidationResult whole = mixedRun(false, false);
    const std::string expected = report::MarshalReport(whole);
    ASSERT_TRUE(std::any_of(whole.TriggeredRules.begin(), whole.TriggeredRules.end(),
                            [](const report::TriggeredRule& r) { return r.ReasonCode == "DUPLICATE_P2"; }));
    for (const std::size_t group : {1u, 4u, 1000u}) {
        EXPECT_EQ(report::MarshalReport(mixedRun(false, false, group)), expected) << "group of " << group;
    }
}

// The validate run leaves the run's merged list of findings to the JSON report,
// which makes it from the files' own records as it writes them; the files here
// are not in report order and one invoice comes twice (batch findings on both).
// With passed rules and without, the report reads byte for byte as the one of
// the list made when the run was evaluated.
TEST(DispatcherEmbedded, MergedListMadeWhenWrittenReadsAsTheOneMadeAtOnce) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    for (const bool allRules : {false, true}) {
        SCOPED_TRACE(allRules ? "all rules" : "failed rules");
        report::ValidationResult atOnce = mixedRun(false, allRules, 4);
        report::ValidationResult whenWritten = mixedRun(false, allRules, 4, true);
        ASSERT_FALSE(atOnce.TriggeredRules.empty());
        EXPECT_TRUE(whenWritten.TriggeredRules.empty());
        EXPECT_TRUE(whenWritten.MergeRulesWhenWritten);
        const std::vector<std::size_t> order = report::FileResultOrder(whenWritten.Results);
        ASSERT_FALSE(std::is_sorted(order.begin(), order.end()));
        report::JSONEncoder encoder;
        encoder.SetIncludeAllRules(allRules);
        std::ostringstream expected;
        std::ostringstream got;
        ASSERT_FALSE(encoder.Encode(atOnce, expected));
        ASSERT_FALSE(encoder.Encode(whenWritten, got));
        EXPECT_GT(expected.str().size(), 100000u);
        EXPECT_EQ(got.str(), expected.str());
    }
}

// A rule's texts are held once per run: two files failing the same rule
// share its quote, legal basis and batch evidence instead of copying them.
TEST(DispatcherEmbedded, FilesFailingOneRuleShareItsTexts) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const report::ValidationResult run = mixedRun(false, false, 4);
    std::map<std::string, const report::TriggeredRule*> firstByFinding;  // by evidence, one per duplicate number
    std::size_t shared = 0;
    for (const report::FileResult& f : run.Results) {
        for (const report::TriggeredRule& r : f.TriggeredRules) {
            if (r.ReasonCode != "DUPLICATE_P2") continue;
            const auto [first, added] = firstByFinding.try_emplace(r.EvidenceValue.str(), &r);
            if (added) continue;
            ASSERT_FALSE(r.QuotePL.empty());
            ASSERT_FALSE(r.LegalBasis.empty());
            EXPECT_TRUE(r.QuotePL.sharesWith(first->second->QuotePL));
            EXPECT_TRUE(r.EvidenceValue.sharesWith(first->second->EvidenceValue));
            EXPECT_TRUE(r.LegalBasis[0].ExcerptPL.sharesWith(first->second->LegalBasis[0].ExcerptPL));
            ++shared;
        }
    }
    EXPECT_GE(shared, 1u);
    // The run's merged list refers to the files' copies.
    ASSERT_FALSE(run.TriggeredRules.empty());
    const report::TriggeredRule& merged = run.TriggeredRules.front();
    const auto sameRule = std::find_if(run.Results.begin(), run.Results.end(), [&](const report::FileResult& f) {
        return !f.TriggeredRules.empty() && f.TriggeredRules.front().RuleID == merged.RuleID;
    });
    ASSERT_NE(sameRule, run.Results.end());
    EXPECT_TRUE(merged.SourceRef.sharesWith(sameRule->TriggeredRules.front().SourceRef));
}

// A file that no single-file rule judged keeps its blocker as the run's first
// one even after a batch finding has failed it (and cleared its own blocker).
TEST(DispatcherEmbedded, FirstBlockerSurvivesBatchFindings) {
    const auto registry = LoadEmbeddedRegistry();
    ASSERT_TRUE(registry);
    auto d = NewDispatcherFromRegistry(&*registry);
    ASSERT_TRUE(d);
    d->RuleFilter = std::set<std::string>{"KSEF-BUS-300"};
    const std::string invoice = testing::BaseInvoice();
    ContentCacheMap cache{{"a.xml", invoice}, {"b.xml", invoice}};
    d->ContentCache = &cache;
    for (const bool reportPassed : {true, false}) {
        d->ReportPassedRules = reportPassed;
        report::ValidationResult run;
        run.Results = {file("a.xml"), file("b.xml")};
        d->EvaluateResult(&run);
        EXPECT_EQ(run.BlockerReason, "SUBSTANTIVE_NOT_EVALUATED");
        EXPECT_FALSE(run.SubstantivePass);
        EXPECT_EQ(run.RulesEvaluatedCount, 8);  // the four batch rules on both files
        ASSERT_EQ(run.TriggeredRules.size(), 2u);
        EXPECT_EQ(run.TriggeredRules[0].ReasonCode, "DUPLICATE_P2");
        for (const report::FileResult& f : run.Results) {
            EXPECT_EQ(f.Status, "FAIL");
            EXPECT_EQ(f.BlockerReason, "");
            EXPECT_EQ(f.RulesEvaluatedCount, 4);
            EXPECT_EQ(f.RiskScore, 20);
        }
        EXPECT_EQ(run.Summary.ErrorCount, 2);
        EXPECT_EQ(run.Summary.Fail, 2);
    }
}

}  // namespace
}  // namespace valmoro::logic
