// The batch pass in a run: findings attached to the files they name (registry
// provenance, the severity and tag the profile gives, the finding's own texts;
// an error fails its file, a warning does not) and the dispatcher's use of it
// (the batch rules the profile runs, counts, risk scores, run flags, the
// skipped-files warning, no batch pass for a single file).
#include <gtest/gtest.h>

#include "logic/batch/batch.hpp"
#include "logic/batch/batch_table.hpp"
#include "logic/engine/dispatcher.hpp"
#include "logic/rule_test_support.hpp"

namespace valmoro::logic {
namespace {

using testing::BaseInvoice;
using testing::Replace;

const Registry& embeddedRegistry() {
    static const Registry registry = [] {
        std::string error;
        auto loaded = LoadEmbeddedRegistry(&error);
        EXPECT_TRUE(loaded) << error;
        return loaded ? *loaded : Registry{};
    }();
    return registry;
}

report::FileResult passedFile(std::string path) {
    report::FileResult f;
    f.Path = path;
    f.FilePath = std::move(path);
    f.Status = "PASS";
    f.StructuralPass = true;
    f.SubstantivePass = true;
    f.BlockerReason = "SUBSTANTIVE_NOT_EVALUATED";
    return f;
}

BatchViolation finding(std::string rule, BatchFileRefs files) {
    return {std::move(rule), std::move(files), "REASON", "evidence"};
}

TEST(BatchAttach, EveryNamedFileGetsOneFailedResultPerFinding) {
    const BatchContext batch(4);
    const auto files = batch.AttachViolationsToFiles(
        {passedFile("a.xml"), passedFile("b.xml"), passedFile("c.xml"), passedFile("d.xml")},
        {finding("KSEF-BUS-300", {0, 2}), finding("KSEF-BUS-303", {2, 3})}, &embeddedRegistry());
    EXPECT_TRUE(files[0].TriggeredRules.size() == 1 && files[1].TriggeredRules.empty() &&
                files[2].TriggeredRules.size() == 2 && files[3].TriggeredRules.size() == 1);
    EXPECT_EQ(files[1].Status, "PASS");
    EXPECT_EQ(files[1].BlockerReason, "SUBSTANTIVE_NOT_EVALUATED");  // untouched

    // An error fails its file; a warning alone is reported and the file passes.
    const report::TriggeredRule& warning = files[3].TriggeredRules[0];
    EXPECT_EQ(warning.RuleID, "KSEF-BUS-303");
    EXPECT_EQ(warning.Result, "FAIL");
    EXPECT_EQ(warning.Severity, "warning");
    EXPECT_EQ(warning.ClassificationTag, "HEURISTIC");
    EXPECT_EQ(files[3].Status, "PASS");
    EXPECT_TRUE(files[3].SubstantivePass);
    EXPECT_EQ(files[2].Status, "FAIL");
    EXPECT_FALSE(files[2].SubstantivePass);
    EXPECT_EQ(files[2].BlockerReason, "");

    const report::TriggeredRule& duplicate = files[0].TriggeredRules[0];
    const RegistryRule& rule = *FindRule(embeddedRegistry(), "KSEF-BUS-300");
    EXPECT_EQ(duplicate.Result, "FAIL");
    EXPECT_EQ(duplicate.Severity, "error");
    EXPECT_EQ(duplicate.ClassificationTag, "GOV_MANDATED");
    EXPECT_EQ(duplicate.ReasonCode, "REASON");
    EXPECT_EQ(duplicate.EvidenceValue, "evidence");
    EXPECT_EQ(duplicate.EvidencePath, "/Faktura/Fa/P_2");
    EXPECT_EQ(duplicate.CorrectionHint, "P_2: unikalny w partii");
    EXPECT_EQ(duplicate.CorrectionHintEN, "P_2: unique in the batch");
    // The registry's provenance and its problem and fix texts.
    EXPECT_EQ(duplicate.ProblemEN, rule.ProblemEN);
    EXPECT_EQ(duplicate.FixPL, rule.WhatToFixPL);
    EXPECT_EQ(duplicate.SourceRef, rule.SourceRef);
    EXPECT_EQ(duplicate.QuoteHash, rule.QuoteHash);
    EXPECT_EQ(duplicate.LegalBasis.size(), rule.LegalBasis.size());
    EXPECT_EQ(duplicate.EvidenceLine, 0);
    EXPECT_EQ(duplicate.EvidenceType, "");
}

TEST(BatchAttach, AFileGivenTwiceGetsEachFindingOnce) {
    const BatchContext batch(3);
    const auto files = batch.AttachViolationsToFiles(
        {passedFile("a.xml"), passedFile("a.xml"), passedFile("a.xml")},
        {finding("KSEF-BUS-300", {0, 1}), finding("KSEF-BUS-302", {2, 2}), finding("KSEF-BUS-303", {1})}, nullptr);
    ASSERT_EQ(files[0].TriggeredRules.size(), 1u);
    ASSERT_EQ(files[1].TriggeredRules.size(), 2u);
    EXPECT_EQ(files[1].TriggeredRules[1].RuleID, "KSEF-BUS-303");  // the files are told apart by their number
    ASSERT_EQ(files[2].TriggeredRules.size(), 1u);                  // named twice by one finding: once
    EXPECT_EQ(files[2].TriggeredRules[0].RuleID, "KSEF-BUS-302");
}

TEST(BatchAttach, WithoutTheRuleInTheRegistryTheFindingKeepsItsOwnTexts) {
    Registry registry = embeddedRegistry();
    for (RegistryRule& rule : registry.Rules) {
        if (rule.RuleID != "KSEF-BUS-302") continue;
        rule.ProblemPL = "";  // no problem text of its own: the finding's stays
        rule.DefaultSeverity.clear();
    }
    const BatchContext batch(1);
    for (const Registry* r : std::initializer_list<const Registry*>{nullptr, &registry}) {
        const auto files = batch.AttachViolationsToFiles(
            {passedFile("a.xml")}, {finding("KSEF-BUS-302", {0}), finding("KSEF-BUS-399", {0})}, r);
        const report::TriggeredRule& regression = files[0].TriggeredRules[0];
        EXPECT_EQ(regression.Severity, "error");
        EXPECT_EQ(regression.ProblemPL, "Data faktury (P_1) cofa się w sekwencji numerów faktur.");
        EXPECT_EQ(regression.CorrectionHint, "P_1: niemalejąca kolejność");
        const report::TriggeredRule& unknown = files[0].TriggeredRules[1];
        EXPECT_EQ(unknown.Severity, "error");
        EXPECT_EQ(unknown.ClassificationTag, "BATCH_CHECK");
        EXPECT_EQ(unknown.SourceRef, "Batch cross-invoice check");
        EXPECT_EQ(unknown.ProblemPL, "");
        EXPECT_EQ(unknown.EvidencePath, "");
    }
}

// With a profile, a finding takes the severity and tag the profile gives its
// rule, as a single-file rule's result does; the verdict follows the severity.
TEST(BatchAttach, TheProfileGivesSeverityAndTag) {
    struct Case {
        const char* name;
        std::string severity;  // of KSEF-BUS-303 in the profile
        bool warningsAsErrors;
        const char* expected;
        const char* status;
    };
    const Case cases[] = {
        {"registry default", "warning", false, "warning", "PASS"},
        {"set to error", "error", false, "error", "FAIL"},
        {"warnings as errors", "warning", true, "error", "FAIL"},
    };
    const BatchContext batch(1);
    for (const Case& c : cases) {
        ValidationProfile profile;
        profile.WarningsAsErrors = c.warningsAsErrors;
        profile.Rules.emplace("KSEF-BUS-303",
                              RuleConfig{"KSEF-BUS-303", true, c.severity, "HEURISTIC", true, false});
        const auto files = batch.AttachViolationsToFiles({passedFile("roz.xml")}, {finding("KSEF-BUS-303", {0})},
                                                         &embeddedRegistry(), &profile);
        ASSERT_EQ(files[0].TriggeredRules.size(), 1u) << c.name;
        EXPECT_EQ(files[0].TriggeredRules[0].Severity, c.expected) << c.name;
        EXPECT_EQ(files[0].TriggeredRules[0].ClassificationTag, "HEURISTIC") << c.name;
        EXPECT_EQ(files[0].Status, c.status) << c.name;
        EXPECT_EQ(files[0].SubstantivePass, std::string(c.status) == "PASS") << c.name;
    }
}

TEST(BatchTable, SortedAndInTheRegistry) {
    const auto table = BatchRuleTable();
    ASSERT_EQ(table.size(), 4u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(table[i - 1].RuleID, table[i].RuleID);
        }
        const RegistryRule* rule = FindRule(embeddedRegistry(), table[i].RuleID);
        ASSERT_NE(rule, nullptr) << table[i].RuleID;
        EXPECT_TRUE(IsActiveBatchRule(*rule)) << table[i].RuleID;
        EXPECT_NE(table[i].Evaluate, nullptr);
    }
    EXPECT_EQ(countActiveBatchRules(&embeddedRegistry()), 4);
    EXPECT_EQ(countActiveBatchRules(nullptr), 0);
}

// ---- the batch pass inside a run ----

Outcome passes(const RuleContext&) { return Outcome::Pass(); }
Evaluator onlyPasses(std::string_view id) { return id == "KSEF-BUS-901" ? passes : nullptr; }

// One single-file rule that always passes, and the four batch rules of the
// embedded registry.
Dispatcher batchDispatcher() {
    Registry registry;
    registry.RegistryVersion = "test";
    RegistryRule single;
    single.RuleID = "KSEF-BUS-901";
    single.Active = true;
    single.AuditStatus = "IMPLEMENTED";
    single.Classification = "OFFLINE_DETERMINISTIC";
    single.ValidationType = "LOGIC_RULE";
    single.Author = "autor";
    single.Reviewer = "recenzent";
    registry.Rules.push_back(single);
    for (const RegistryRule& rule : embeddedRegistry().Rules) {
        if (rule.Classification == "BATCH_CHECK") registry.Rules.push_back(rule);
    }
    Dispatcher d(std::move(registry));
    d.Evaluators = onlyPasses;
    return d;
}

report::FileResult inputFile(std::string path) {
    report::FileResult f;
    f.Path = std::move(path);
    f.Status = "PASS";
    return f;
}

std::string numbered(const std::string& number) {
    return Replace(BaseInvoice(), "<P_2>FV/2026/03/017</P_2>", "<P_2>" + number + "</P_2>");
}

TEST(BatchRun, DuplicateNumbersFailBothFiles) {
    Dispatcher d = batchDispatcher();
    const ContentCacheMap cache{{"a.xml", numbered("FV/1")}, {"b.xml", numbered("FV/1")}, {"c.xml", numbered("FV/2")}};
    d.ContentCache = &cache;
    report::ValidationResult run;
    run.Results = {inputFile("a.xml"), inputFile("b.xml"), inputFile("c.xml")};
    ::testing::internal::CaptureStderr();
    d.EvaluateResult(&run);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // nothing skipped

    for (const std::size_t i : {0u, 1u}) {
        const report::FileResult& f = run.Results[i];
        EXPECT_EQ(f.Status, "FAIL");
        EXPECT_FALSE(f.SubstantivePass);
        EXPECT_EQ(f.RiskScore, 20);
        EXPECT_EQ(f.RulesEvaluatedCount, 5);  // one rule of its own and the four batch rules
        ASSERT_EQ(f.TriggeredRules.size(), 2u);
        EXPECT_EQ(f.TriggeredRules[1].ReasonCode, "DUPLICATE_P2");
    }
    EXPECT_EQ(run.Results[2].Status, "PASS");
    EXPECT_EQ(run.Results[2].RulesEvaluatedCount, 5);
    EXPECT_FALSE(run.SubstantivePass);
    EXPECT_EQ(run.BlockerReason, "");
    EXPECT_EQ(run.RulesEvaluatedCount, 15);
    EXPECT_EQ(run.Summary.ErrorCount, 2);
    EXPECT_EQ(run.Summary.Fail, 2);
    ASSERT_EQ(run.TriggeredRules.size(), 5u);
    EXPECT_EQ(run.TriggeredRules[1].RuleID, "KSEF-BUS-300");  // sorted by rule ID
    EXPECT_EQ(run.TriggeredRules[2].RuleID, "KSEF-BUS-901");
}

// An advance (ZAL/1, 423.00) and a settlement above it (ROZ/1, 423.01) of the
// same seller and buyer: rule 303 finds the settlement, as a warning.
ContentCacheMap advanceAndSettlement() {
    const std::string advance = Replace(numbered("ZAL/1"), "<RodzajFaktury>VAT</RodzajFaktury>",
                                        "<RodzajFaktury>ZAL</RodzajFaktury>");
    const std::string settlement = Replace(Replace(numbered("ROZ/1"), "<RodzajFaktury>VAT</RodzajFaktury>",
                                                   "<RodzajFaktury>ROZ</RodzajFaktury>"),
                                           "<P_15>423.00</P_15>", "<P_15>423.01</P_15>");
    return {{"zal.xml", advance}, {"roz.xml", settlement}};
}

TEST(BatchRun, AWarningFindingIsReportedAndItsFilePasses) {
    Dispatcher d = batchDispatcher();
    const ContentCacheMap cache = advanceAndSettlement();
    d.ContentCache = &cache;
    report::ValidationResult run;
    run.Results = {inputFile("roz.xml"), inputFile("zal.xml")};
    d.EvaluateResult(&run);
    EXPECT_EQ(run.Results[0].Status, "PASS");
    EXPECT_TRUE(run.Results[0].SubstantivePass);
    EXPECT_EQ(run.Results[0].RiskScore, 5);
    EXPECT_EQ(run.Results[0].TriggeredRules.back().EvidenceValue,
              "ROZ P_2='ROZ/1' (P_15=423.01) vs sum of ZAL advances=423.00 for buyer NIP=7815203944");
    EXPECT_EQ(run.Results[1].Status, "PASS");
    EXPECT_TRUE(run.SubstantivePass);
    EXPECT_EQ(run.Summary.WarningCount, 1);
    EXPECT_EQ(run.Summary.ErrorCount, 0);
    EXPECT_EQ(run.Summary.Fail, 0);
}

// The batch rules follow the profile as the single-file rules do: a rule it
// switches off is not evaluated (nor counted), and a finding weighs what its
// severity in the profile says.
TEST(BatchRun, TheProfileDecidesWhichBatchRulesRunAndWhatTheirFindingsWeigh) {
    struct Case {
        const char* name;
        bool runs303;
        std::string severity303;
        bool warningsAsErrors;
        const char* rozStatus;
        int rulesPerFile;  // the single-file rule and the batch rules run
    };
    const Case cases[] = {
        {"registry defaults", true, "warning", false, "PASS", 5},
        {"303 switched off", false, "warning", false, "PASS", 4},
        {"303 raised to error", true, "error", false, "FAIL", 5},
        {"warnings as errors", true, "warning", true, "FAIL", 5},
    };
    const ContentCacheMap cache = advanceAndSettlement();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValidationProfile profile;
        profile.Preset = "recommended";
        profile.WarningsAsErrors = c.warningsAsErrors;
        for (const RegistryRule& rule : embeddedRegistry().Rules) {
            if (rule.Classification != "BATCH_CHECK") continue;
            profile.Rules.emplace(rule.RuleID, RuleConfig{rule.RuleID, true, rule.DefaultSeverity,
                                                          rule.ClassificationTag, rule.Disableable, rule.KsefEnforced});
        }
        profile.Rules.at("KSEF-BUS-303").Enabled = c.runs303;
        profile.Rules.at("KSEF-BUS-303").EffectiveSeverity = c.severity303;
        Dispatcher d = batchDispatcher();
        d.ContentCache = &cache;
        d.Profile = &profile;
        report::ValidationResult run;
        run.Results = {inputFile("roz.xml"), inputFile("zal.xml")};
        d.EvaluateResult(&run);

        const report::FileResult& roz = run.Results[0];
        EXPECT_EQ(roz.Status, c.rozStatus);
        EXPECT_EQ(roz.RulesEvaluatedCount, c.rulesPerFile);
        EXPECT_EQ(run.Results[1].RulesEvaluatedCount, c.rulesPerFile);
        EXPECT_EQ(run.RulesEvaluatedCount, 2 * c.rulesPerFile);
        const bool found = !roz.TriggeredRules.empty() && roz.TriggeredRules.back().RuleID == "KSEF-BUS-303";
        EXPECT_EQ(found, c.runs303);
        if (found) {
            EXPECT_EQ(roz.TriggeredRules.back().Severity, c.warningsAsErrors ? "error" : c.severity303);
        }
        EXPECT_EQ(run.SubstantivePass, std::string(c.rozStatus) == "PASS");
        EXPECT_EQ(run.Summary.ErrorCount + run.Summary.WarningCount, c.runs303 ? 1 : 0);
    }
}

// A profile that runs no batch rule (possible with a registry whose batch
// rules can all be switched off) leaves the batch pass out altogether: no
// index, no skipped-files warning, no count.
TEST(BatchRun, NoBatchPassWhenTheProfileRunsNoBatchRule) {
    ValidationProfile profile;
    for (const RegistryRule& rule : embeddedRegistry().Rules) {
        if (rule.Classification != "BATCH_CHECK") continue;
        RuleConfig off;  // switched off (as a registry whose batch rules could be)
        off.RuleID = rule.RuleID;
        profile.Rules.emplace(rule.RuleID, off);
    }
    Dispatcher d = batchDispatcher();
    d.Profile = &profile;
    const ContentCacheMap cache{{"a.xml", numbered("FV/1")}, {"bad.xml", "<Faktura><Fa>"}, {"c.xml", numbered("FV/1")}};
    d.ContentCache = &cache;
    report::ValidationResult run;
    run.Results = {inputFile("a.xml"), inputFile("bad.xml"), inputFile("c.xml")};
    ::testing::internal::CaptureStderr();
    d.EvaluateResult(&run);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(run.Results[0].Status, "PASS");
    EXPECT_EQ(run.Results[0].RulesEvaluatedCount, 1);
    // bad.xml stops before its end, so no rule judges it.
    EXPECT_EQ(run.Results[1].RulesEvaluatedCount, 0);
    EXPECT_EQ(run.RulesEvaluatedCount, 2);
}

// A skipped file is not checked by the batch rules, so they do not count as
// evaluated on it: its count is its own rules only, and none for a file the
// rules cannot read to its end either.
TEST(BatchRun, UnreadableFilesAreSkippedWithAWarningAndNotCountedForThem) {
    Dispatcher d = batchDispatcher();
    const ContentCacheMap cache{{"a.xml", numbered("FV/1")}, {"bad.xml", "<Faktura><Fa>"}};
    d.ContentCache = &cache;
    report::ValidationResult run;
    run.Results = {inputFile("a.xml"), inputFile("bad.xml"), inputFile("/nonexistent/valmoro/gone.xml")};
    ::testing::internal::CaptureStderr();
    d.EvaluateResult(&run);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Uwaga: pominieto 2 plik(ow) w analizie partii: bad.xml, /nonexistent/valmoro/gone.xml\n"
              "Warning: 2 file(s) skipped for batch analysis: bad.xml, /nonexistent/valmoro/gone.xml\n");
    EXPECT_EQ(run.Results[0].Status, "PASS");  // alone in the index: nothing to compare
    EXPECT_EQ(run.Results[0].RulesEvaluatedCount, 5);  // its rule and the four batch rules
    EXPECT_EQ(run.Results[1].RulesEvaluatedCount, 0);
    EXPECT_EQ(run.Results[1].RulesNotEvaluated, "NOT_READ_TO_END");
    EXPECT_EQ(run.Results[2].RulesEvaluatedCount, 1);
    EXPECT_EQ(run.RulesEvaluatedCount, 6);
}

TEST(BatchRun, FindingsReachTheirFilesPastSkippedOnes) {
    Dispatcher d = batchDispatcher();
    const ContentCacheMap cache{{"bad.xml", "<Faktura><Fa>"}, {"b.xml", numbered("FV/1")}, {"a.xml", numbered("FV/1")}};
    d.ContentCache = &cache;
    report::ValidationResult run;
    run.Results = {inputFile("bad.xml"), inputFile("b.xml"), inputFile("/nonexistent/valmoro/gone.xml"),
                   inputFile("a.xml")};
    ::testing::internal::CaptureStderr();
    d.EvaluateResult(&run);
    (void)::testing::internal::GetCapturedStderr();
    for (const std::size_t i : {1u, 3u}) {
        ASSERT_EQ(run.Results[i].TriggeredRules.size(), 2u) << i;
        EXPECT_EQ(run.Results[i].TriggeredRules[1].EvidenceValue,
                  "P_2='FV/1' (RodzajFaktury='VAT') of seller NIP='5270143628' appears in 2 files: a.xml, b.xml");
    }
    for (const std::size_t i : {0u, 2u}) {
        for (const report::TriggeredRule& r : run.Results[i].TriggeredRules) EXPECT_NE(r.RuleID, "KSEF-BUS-300") << i;
    }
}

TEST(BatchRun, ASingleFileHasNoBatchPass) {
    Dispatcher d = batchDispatcher();
    const ContentCacheMap cache{{"a.xml", numbered("FV/1")}};
    d.ContentCache = &cache;
    report::ValidationResult run;
    run.Results = {inputFile("a.xml")};
    d.EvaluateResult(&run);
    EXPECT_EQ(run.Results[0].RulesEvaluatedCount, 1);
    EXPECT_EQ(run.RulesEvaluatedCount, 1);
    EXPECT_EQ(run.Results[0].Status, "PASS");
}

}  // namespace
}  // namespace valmoro::logic
