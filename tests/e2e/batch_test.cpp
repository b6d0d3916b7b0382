// The checks across the files of one run, on the built binary: findings in the
// JSON report and the exit code, the skipped-files warning, no batch rules for
// a single file, and the official examples validated as one batch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;
using valmoro::testing::Child;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

namespace {

const fs::path kBase = fs::path(VALMORO_FIXTURES_DIR) / "logic" / "base_invoice.xml";
const fs::path kExamples = VALMORO_EXAMPLES_DIR;

using RuleSets = std::map<std::string, std::set<std::string>>;

// Batch rules (KSEF-BUS-3xx) reported per file, as "rule reason".
RuleSets batchFindings(const nlohmann::json& report) {
    RuleSets out;
    for (const auto& file : report["results"]) {
        auto& rules = out[file["path"].get<std::string>()];
        for (const auto& rule : file.value("triggered_rules", nlohmann::json::array())) {
            const std::string id = rule["rule_id"];
            if (id.rfind("KSEF-BUS-3", 0) == 0) rules.insert(id + " " + rule["reason_code"].get<std::string>());
        }
    }
    return out;
}

class BatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("valmoro-batch-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The clean base invoice with its number, and optionally its type and total, changed.
    void addInvoice(const std::string& name, const std::string& number, const std::string& type = "VAT",
                    const std::string& total = "423.00") {
        std::string xml = readWholeFile(kBase);
        replace(xml, "<P_2>FV/2026/03/017</P_2>", "<P_2>" + number + "</P_2>");
        replace(xml, "<RodzajFaktury>VAT</RodzajFaktury>", "<RodzajFaktury>" + type + "</RodzajFaktury>");
        replace(xml, "<P_15>423.00</P_15>", "<P_15>" + total + "</P_15>");
        std::ofstream(dir_ / name, std::ios::binary) << xml;
    }
    static void replace(std::string& xml, const std::string& from, const std::string& to) {
        const auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
    }
    Child::Options inDir() const { return {dir_.string(), "", {}}; }

    fs::path dir_;
};

TEST_F(BatchRun, DuplicateNumbersFailBothFiles) {
    addInvoice("a.xml", "FV/1");
    addInvoice("b.xml", "FV/2");
    addInvoice("c.xml", "FV/1");
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "."}, inDir());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(batchFindings(report), (RuleSets{{"a.xml", {"KSEF-BUS-300 DUPLICATE_P2"}},
                                               {"b.xml", {}},
                                               {"c.xml", {"KSEF-BUS-300 DUPLICATE_P2"}}}));
    const auto& finding = report["results"][0]["triggered_rules"][0];
    EXPECT_EQ(finding["evidence_value"], "P_2='FV/1' (RodzajFaktury='VAT') of seller NIP='5270143628' appears in 2 files: a.xml, c.xml");
    EXPECT_EQ(report["results"][1]["status"], "PASS");
    EXPECT_EQ(report["summary"]["fail"], 2);
    // Every file counts the four batch rules, also the one without a finding.
    EXPECT_EQ(report["results"][0]["rules_evaluated_count"], report["results"][1]["rules_evaluated_count"]);
}

// The rules run on groups of files as they are validated, and the batch rules
// on a record kept of each: a run longer than one group judges the files after
// the group boundary as those before it, and finds a duplicate across it.
TEST_F(BatchRun, RunLongerThanOneGroupJudgesEveryFileAlike) {
    constexpr int kFiles = 1030;
    const auto name = [](int i) {
        std::string n = std::to_string(i);
        return "n" + std::string(4 - n.size(), '0') + n + ".xml";
    };
    for (int i = 0; i < kFiles; ++i) addInvoice(name(i), i == kFiles - 1 ? "FV/1" : "FV/" + std::to_string(i + 1));
    const auto r = RunValmoro({"validate", "--no-update-check", "--quiet", "--format", "json", "--output",
                               "r.json", "."},
                              inDir());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const auto report = nlohmann::json::parse(readWholeFile(dir_ / "r.json"));
    ASSERT_EQ(report["results"].size(), static_cast<std::size_t>(kFiles));
    const RuleSets findings = batchFindings(report);
    for (int i = 0; i < kFiles; ++i) {
        const auto& file = report["results"][i];
        const bool duplicate = i == 0 || i == kFiles - 1;
        EXPECT_EQ(findings.at(name(i)), duplicate ? std::set<std::string>{"KSEF-BUS-300 DUPLICATE_P2"}
                                                  : std::set<std::string>{})
            << name(i);
        EXPECT_EQ(file["status"], duplicate ? "FAIL" : "PASS") << name(i);
        EXPECT_EQ(file["rules_evaluated_count"], report["results"][1]["rules_evaluated_count"]) << name(i);
    }
    EXPECT_EQ(report["results"][kFiles - 1]["triggered_rules"][0]["evidence_value"],
              "P_2='FV/1' (RodzajFaktury='VAT') of seller NIP='5270143628' appears in 2 files: n0000.xml, n1029.xml");
    EXPECT_EQ(report["summary"]["fail"], 2);
    EXPECT_EQ(report["summary"]["error_count"], 2);
}

// Rule 303 is a heuristic: its finding is a warning (the remaining amount may
// lawfully exceed the advances; a lawful pair passes, see profile_verdicts_test).
// These two fail on their own sums, their totals having been changed.
TEST_F(BatchRun, SettlementAboveItsAdvanceIsReportedAsAWarning) {
    addInvoice("roz.xml", "FV/R/1", "ROZ", "1230.00");
    addInvoice("zal.xml", "FV/Z/1", "ZAL", "1000.00");
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "."}, inDir());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    const auto& roz = report["results"][0];
    ASSERT_EQ(roz["path"], "roz.xml");
    bool found = false;
    for (const auto& rule : roz.value("triggered_rules", nlohmann::json::array())) {
        if (rule["rule_id"] != "KSEF-BUS-303") continue;
        found = true;
        EXPECT_EQ(rule["severity"], "warning");
        EXPECT_EQ(rule["evidence_value"],
                  "ROZ P_2='FV/R/1' (P_15=1230.00) vs sum of ZAL advances=1000.00 for buyer NIP=7815203944");
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(batchFindings(report)["zal.xml"].empty());
}

TEST_F(BatchRun, UnreadableFileIsSkippedWithAWarning) {
    addInvoice("a.xml", "FV/1");
    addInvoice("c.xml", "FV/1");
    std::ofstream(dir_ / "b.xml") << "<Faktura><Fa><P_2>FV/1</P_2>";  // cut off: not in the batch
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "."}, inDir());
    EXPECT_EQ(r.exitCode, 1) << r.err;  // the structural failure outranks the batch finding
    EXPECT_NE(r.err.find("Uwaga: pominieto 1 plik(ow) w analizie partii: b.xml\n"
                         "Warning: 1 file(s) skipped for batch analysis: b.xml\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(batchFindings(nlohmann::json::parse(r.out)),
              (RuleSets{{"a.xml", {"KSEF-BUS-300 DUPLICATE_P2"}},
                        {"b.xml", {}},
                        {"c.xml", {"KSEF-BUS-300 DUPLICATE_P2"}}}));

    // --quiet silences the report, not this warning.
    const auto quiet = RunValmoro({"validate", "--no-update-check", "--quiet", "."}, inDir());
    EXPECT_NE(quiet.err.find("Warning: 1 file(s) skipped for batch analysis: b.xml\n"), std::string::npos)
        << quiet.err;
}

TEST_F(BatchRun, ASingleFileRunsNoBatchRules) {
    addInvoice("a.xml", "FV/1");
    addInvoice("b.xml", "FV/1");
    const auto one = RunValmoro({"validate", "--no-update-check", "--all-rules", "--format", "json", "a.xml"}, inDir());
    EXPECT_EQ(one.exitCode, 0) << one.err;
    const auto single = nlohmann::json::parse(one.out);
    EXPECT_TRUE(batchFindings(single)["a.xml"].empty());

    const auto two = RunValmoro({"validate", "--no-update-check", "--format", "json", "."}, inDir());
    const auto pair = nlohmann::json::parse(two.out);
    EXPECT_EQ(pair["results"][0]["rules_evaluated_count"].get<int>(),
              single["results"][0]["rules_evaluated_count"].get<int>() + 4);
}

TEST(BatchExamples, OfficialExamplesAsOneBatch) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    // The examples are independent samples of one seller (NIP 9999999999), not a
    // session: they reuse invoice numbers, one has another seller, two corrections
    // of series FK2026/03/ go back in date, and the settlement FV2026/08/12 is far
    // above the only advance of that buyer. Structurally they all pass.
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "."}, {kExamples.string(), "", {}});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    ASSERT_EQ(report["results"].size(), 27u);
    for (const auto& file : report["results"]) EXPECT_TRUE(file["structural_pass"].get<bool>()) << file["path"];

    const std::string dup = "KSEF-BUS-300 DUPLICATE_P2";
    const std::string nip = "KSEF-BUS-301 NIP_MISMATCH";
    const std::string date = "KSEF-BUS-302 DATE_REGRESSION";
    const std::string roz = "KSEF-BUS-303 ADVANCE_SETTLEMENT_MISMATCH";
    RuleSets expected;
    for (const char* n : {"1", "15", "16", "21", "22", "23", "24", "25", "4", "9"}) {
        expected["FA_3_Przykład_" + std::string(n) + ".xml"] = {dup};  // FV2026/02/150
    }
    for (const char* n : {"12", "13", "6", "7", "8"}) expected["FA_3_Przykład_" + std::string(n) + ".xml"] = {dup};
    expected["Fa_3_Przykład_19.xml"] = {dup};        // FM2026/02/150, with example 8
    expected["Fa_3_Przykład_20.xml"] = {dup};        // FV2026/02/150
    expected["FA_3_Przykład_2.xml"] = {dup, date};   // FK2026/03/200 after FK2026/03/7
    expected["FA_3_Przykład_3.xml"] = {dup, date};
    expected["Fa_3_Przykład_14.xml"] = {dup, roz};   // FV2026/08/12 (ROZ)
    expected["Fa_3_Przykład_17.xml"] = {dup, roz};
    expected["ksef-pdf-generator-invoice.xml"] = {nip};
    for (const char* n : {"FA_3_Przykład_10.xml", "FA_3_Przykład_11.xml", "Fa_3_Przykład_18.xml",
                          "FA_3_Przykład_26.xml", "FA_3_Przykład_5.xml"}) {
        expected[n] = {};
    }
    EXPECT_EQ(batchFindings(report), expected);
    int failing = 0;
    for (const auto& file : report["results"]) failing += file["status"] == "FAIL";
    EXPECT_EQ(report["summary"]["fail"], failing);
    EXPECT_GE(failing, 22);  // every file with a batch finding
}

}  // namespace
