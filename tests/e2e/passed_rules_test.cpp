// Passed rules in the reports: only the JSON report with all rules shows them,
// with their provenance; the others count them. The run keeps passed rules only
// for that report, so this guards the switch between the two.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"

namespace valmoro::testing {
namespace {

const std::string kExample = std::string(VALMORO_EXAMPLES_DIR) + "/FA_3_Przykład_1.xml";

std::size_t countResult(const nlohmann::json& rules, const std::string& result) {
    std::size_t n = 0;
    for (const nlohmann::json& rule : rules) n += rule["result"] == result ? 1 : 0;
    return n;
}

TEST(PassedRules, ShownWithTheirProvenanceOnlyInTheJSONReportWithAllRules) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    // Example 1 passes with two warnings (issued on a Sunday, created at midnight).
    const RunResult all = RunValmoro({"validate", "--no-update-check", "--all-rules", "--format", "json", kExample});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const nlohmann::json full = nlohmann::json::parse(all.out);
    const nlohmann::json& rules = full["results"][0]["triggered_rules"];
    ASSERT_EQ(rules.size(), full["results"][0]["rules_evaluated_count"].get<std::size_t>());
    EXPECT_GT(countResult(rules, "PASS"), 100u);
    for (const nlohmann::json& rule : rules) {
        EXPECT_FALSE(rule.value("source_ref", "").empty()) << rule["rule_id"];
        EXPECT_FALSE(rule.value("problem_pl", "").empty()) << rule["rule_id"];
    }
    EXPECT_EQ(full["triggered_rules"].size(), rules.size());

    const RunResult failedOnly = RunValmoro({"validate", "--no-update-check", "--format", "json", kExample});
    ASSERT_EQ(failedOnly.exitCode, 0) << failedOnly.err;
    const nlohmann::json brief = nlohmann::json::parse(failedOnly.out);
    const nlohmann::json& failed = brief["results"][0]["triggered_rules"];
    EXPECT_EQ(failed.size(), countResult(rules, "FAIL"));
    EXPECT_EQ(countResult(failed, "FAIL"), failed.size());
    EXPECT_EQ(brief["triggered_rules"].size(), failed.size());
    EXPECT_EQ(brief["results"][0]["rules_evaluated_count"], full["results"][0]["rules_evaluated_count"]);
    EXPECT_EQ(brief["rules_evaluated_count"], full["rules_evaluated_count"]);

    // The text report counts them the same either way.
    const RunResult text = RunValmoro({"validate", "--no-update-check", "--all-rules", kExample});
    EXPECT_NE(text.out.find("Rules: " + full["results"][0]["rules_evaluated_count"].dump() + " evaluated"),
              std::string::npos)
        << text.out;
}

// The report's text as a reader sees it, without the rendering time stamp of
// the footers.
// Without the time it was drawn at and the time its run validated the files:
// separate runs of the same files differ in nothing else.
std::string pdfTextWithoutStamp(const std::filesystem::path& pdf) {
    return std::regex_replace(pdfText(pdf), std::regex("\\d{4}-\\d\\d-\\d\\d[ T]\\d\\d:\\d\\d:\\d\\d( UTC|Z)"), "<stamp>");
}

std::string withoutTiming(const std::string& report) {
    return std::regex_replace(report, std::regex("( in \\d+ms| time_ms=\\d+)"), "");
}

// Every report but the JSON one with all rules is made from a run that kept
// only its failed rules; each must read as if made from the whole run. The
// whole run reaches the PDF writer through render-pdf of the JSON report with
// all rules. The two runs give every look of a file section: a clean pass
// (compact card), a pass with warnings, failures with structural errors, rules
// and batch findings.
class PassedRulesReports : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OFFICIAL_EXAMPLES();
        dir_ = std::filesystem::temp_directory_path() / ("valmoro-passed-rules-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    RunResult validate(const std::vector<std::string>& files, std::vector<std::string> options) const {
        std::vector<std::string> args = {"validate", "--no-update-check"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), files.begin(), files.end());
        return RunValmoro(args);
    }

    // The PDF report of the run, drawn straight and from both JSON reports.
    void expectSamePDFs(const std::vector<std::string>& files, const std::vector<std::string>& wanted) const {
        const std::string all = (dir_ / "all.json").string();
        const std::string failed = (dir_ / "failed.json").string();
        const std::string direct = (dir_ / "direct.pdf").string();
        validate(files, {"--format", "json", "--all-rules", "--output", all});
        validate(files, {"--format", "json", "--output", failed});
        validate(files, {"--format", "pdf", "--output", direct});
        for (const std::string& json : {all, failed}) {
            const RunResult r = RunValmoro({"render-pdf", "--input", json, "--output", json + ".pdf"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        const std::string whole = pdfTextWithoutStamp(all + ".pdf");
        for (const std::string& text : wanted) EXPECT_NE(whole.find(text), std::string::npos) << text;
        EXPECT_EQ(whole.find("KSEF-BUS-003"), std::string::npos);  // passed on every file
        EXPECT_EQ(pdfTextWithoutStamp(failed + ".pdf"), whole);
        EXPECT_EQ(pdfTextWithoutStamp(direct), whole);
    }

    std::filesystem::path dir_;
};

const std::string kExamples = VALMORO_EXAMPLES_DIR;

TEST_F(PassedRulesReports, PassedFilesLookTheSame) {
    expectSamePDFs({kExamples + "/FA_3_Przykład_1.xml", kExamples + "/FA_3_Przykład_12.xml"},
                   {"No violations", "[WARN] KSEF-BUS-197", "Warnings: 2"});
}

TEST_F(PassedRulesReports, FailedFilesLookTheSame) {
    const std::vector<std::string> files = {kExample, std::string(VALMORO_SOURCE_DIR) + "/examples/faktura-bledna.xml",
                                            std::string(VALMORO_FIXTURES_DIR) + "/structural/amount-fraction.xml"};
    expectSamePDFs(files, {"[XSD] FA3-XSD-E001", "[ERROR] KSEF-BUS-043", "[ERROR] KSEF-BUS-301"});
    for (const char* format : {"text", "summary", "csv"}) {
        const RunResult all = validate(files, {"--format", format, "--all-rules"});
        EXPECT_EQ(all.exitCode, 1) << all.err;
        EXPECT_EQ(withoutTiming(all.out), withoutTiming(validate(files, {"--format", format}).out)) << format;
    }
}

}  // namespace
}  // namespace valmoro::testing
