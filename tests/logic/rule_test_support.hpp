// Helpers for business-rule tests: fixtures derived from one clean base invoice
// with a single change, and running a rule's evaluator by rule ID, so a family's
// tests are one table of cases:
//
//     const RuleCase kCases[] = {
//         {"buyer present", "KSEF-BUS-126", BaseInvoice(), "OK"},
//         {"buyer missing", "KSEF-BUS-126", RemoveElement(BaseInvoice(), "Podmiot2"),
//          "KSEF-BUS-126_PODMIOT2_MISSING"},
//     };
//     TEST_P(BuyerRules, Outcome) { ExpectOutcome(GetParam()); }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "logic/engine/evaluation.hpp"
#include "logic/engine/rule_table.hpp"
#include "support/official_examples.hpp"

namespace valmoro::logic::testing {

// A file under tests/fixtures (for example "logic/base_invoice.xml").
inline std::string ReadFixture(std::string_view relative) {
    const std::string path = std::string(VALMORO_FIXTURES_DIR) + "/" + std::string(relative);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "fixture not found: " << path;
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A clean FA(3) invoice that is valid against the schema and passes every rule:
// seller 5270143628, buyer 7815203944, issued 2026-03-10 (P_6 2026-03-09), two
// lines (2 × 150.00 at 23 %, 1 × 50.00 at 8 %), P_15 423.00, due 2026-03-24.
inline std::string BaseInvoice() { return ReadFixture("logic/base_invoice.xml"); }

// `xml` with the first occurrence of `from` replaced by `to` (a test failure
// when `from` does not occur).
inline std::string Replace(std::string xml, std::string_view from, std::string_view to) {
    const std::size_t at = xml.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "not in the invoice: " << from;
        return xml;
    }
    xml.replace(at, from.size(), to);
    return xml;
}

// `xml` with `text` inserted right before the first occurrence of `before`.
inline std::string InsertBefore(std::string xml, std::string_view before, std::string_view text) {
    const std::size_t at = xml.find(before);
    if (at == std::string::npos) {
        ADD_FAILURE() << "not in the invoice: " << before;
        return xml;
    }
    xml.insert(at, text);
    return xml;
}

// `xml` without the first element with that exact (unprefixed) name, its content
// and the white space before it.
inline std::string RemoveElement(std::string xml, std::string_view name) {
    const std::string open = "<" + std::string(name);
    std::size_t start = xml.find(open + ">");
    if (start == std::string::npos) start = xml.find(open + " ");
    if (start == std::string::npos) start = xml.find(open + "/>");
    if (start == std::string::npos) {
        ADD_FAILURE() << "no element " << name << " in the invoice";
        return xml;
    }
    const std::string close = "</" + std::string(name) + ">";
    std::size_t end = xml.find(close, start);
    if (end != std::string::npos) {
        end += close.size();
    } else {
        end = xml.find("/>", start) + 2;  // an empty-element tag
    }
    while (start > 0 && (xml[start - 1] == ' ' || xml[start - 1] == '\t' || xml[start - 1] == '\n' ||
                         xml[start - 1] == '\r')) {
        --start;
    }
    xml.erase(start, end - start);
    return xml;
}

// 00:00 UTC of a day, the form --reference-date gives.
inline ReferenceDate Day(int year, unsigned month, unsigned day) {
    return ReferenceDate::MidnightUTC(std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day});
}

// The bound evaluator's answer for the invoice (a test failure when the rule
// has no evaluator).
inline Outcome RunRule(std::string_view ruleID, std::string_view xml,
                       std::optional<ReferenceDate> reference = std::nullopt) {
    const Evaluator evaluate = FindEvaluator(ruleID);
    if (evaluate == nullptr) {
        ADD_FAILURE() << ruleID << " has no evaluator in the rule table";
        return Outcome::Fail("NOT_BOUND");
    }
    const RuleContext ctx(xml, reference);
    return evaluate(ctx);
}

// Runs every given rule on each official example invoice (correct invoices, so
// each rule must pass) and checks that all the examples were there.
inline void ExpectPassOnOfficialExamples(const std::vector<std::string_view>& rules) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VALMORO_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".xml") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string xml = ss.str();
        for (const std::string_view rule : rules) {
            const Outcome got = RunRule(rule, xml);
            EXPECT_TRUE(got.Passed) << entry.path().filename().string() << ": " << rule << " failed with "
                                    << got.ReasonCode;
        }
    }
    EXPECT_GE(files, 27);
}

// The whole evaluation contract for a rule with only an ID (a LOGIC_RULE without
// provenance): Result "PASS", "FAIL" or "SKIP" and the reason code as reported.
inline report::TriggeredRule EvaluateThroughContract(std::string_view ruleID, std::string_view xml,
                                                     std::optional<ReferenceDate> reference = std::nullopt) {
    RegistryRule rule;
    rule.RuleID = std::string(ruleID);
    rule.ValidationType = "LOGIC_RULE";
    const RuleContext ctx(xml, reference);
    return safeEvaluateRule(rule, &ctx);
}

// One row of a family's table. wantCode is "OK" for a pass, "SKIP:<code>" for a
// skip answer, else the exact failure code.
struct RuleCase {
    std::string name;
    std::string ruleID;
    std::string xml;
    std::string wantCode;
    std::optional<ReferenceDate> reference = std::nullopt;
};

inline void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.ruleID << " / " << c.name; }

inline void ExpectOutcome(const RuleCase& c) {
    const Outcome got = RunRule(c.ruleID, c.xml, c.reference);
    const bool wantPass = c.wantCode == "OK" || c.wantCode.rfind("SKIP:", 0) == 0;
    EXPECT_EQ(got.Passed, wantPass) << c.ruleID << " / " << c.name << ": got " << got.ReasonCode;
    if (c.wantCode == "OK") {
        // A pass may carry any code except a skip.
        EXPECT_NE(got.ReasonCode.rfind("SKIP:", 0), 0u) << c.ruleID << " / " << c.name;
    } else {
        EXPECT_EQ(got.ReasonCode, c.wantCode) << c.ruleID << " / " << c.name;
    }
}

}  // namespace valmoro::logic::testing
