// Passed rules in the reports: only the JSON report with all rules shows them,
// with their provenance; the others count them. The run keeps passed rules only
// for that report, so this guards the switch between the two.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "e2e/run_binary.hpp"

namespace valmoro::testing {
namespace {

const std::string kExample = std::string(VALMORO_EXAMPLES_DIR) + "/FA_3_Przykład_1.xml";

std::size_t countResult(const nlohmann::json& rules, const std::string& result) {
    std::size_t n = 0;
    for (const nlohmann::json& rule : rules) n += rule["result"] == result ? 1 : 0;
    return n;
}

TEST(PassedRules, ShownWithTheirProvenanceOnlyInTheJSONReportWithAllRules) {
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

}  // namespace
}  // namespace valmoro::testing
