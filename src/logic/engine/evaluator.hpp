// What a rule evaluator is, and everything it may read. Include this one header
// in a rule family (src/logic/rules/<family>.{hpp,cpp}).
//
// An evaluator is a small free function named after its rule:
//
//     Outcome evaluateBUS043(const RuleContext& ctx) {
//         const std::string p15 = FirstElementValue(ctx, "P_15");
//         const auto [total, ok] = ParseDecimal(p15);
//         if (!ok) return Outcome::Pass();
//         ...
//         return Outcome::Fail("KSEF-BUS-043_TOTAL_MISMATCH");
//     }
//
// bound to its rule ID in src/logic/engine/rule_table.cpp. It reads only the context
// (queries.hpp, invoice_lines.hpp, ctx.Reference(), ctx.Content() for raw-text
// checks) and constant tables; it changes nothing, keeps no state and does no I/O.
// It should not throw on bad input; if it does anyway, the rule fails with
// "EVALUATOR_PANIC" and the run goes on.
#pragma once

#include <string>
#include <string_view>

#include "logic/invoice/decimal.hpp"
#include "logic/invoice/evidence_line.hpp"
#include "logic/invoice/invoice_lines.hpp"
#include "logic/invoice/queries.hpp"
#include "logic/engine/rule_context.hpp"

namespace valmoro::logic {

// The answer of one evaluator.
//   pass:        Outcome::Pass() (any pass code is dropped: the result says "OK");
//   failure:     Outcome::Fail("KSEF-BUS-043_TOTAL_MISMATCH") - the rule ID, "_",
//                an upper-case name, optionally ": free text" or "|key=value"
//                segments, optionally ending "|xml_line=N";
//   undecidable: Outcome::Skip("KSEF-BUS-055_FX_RATE_UNAVAILABLE") - a pass whose
//                code is "SKIP:" + the code; the rule is listed as unchecked.
struct Outcome {
    bool Passed = true;
    std::string ReasonCode = "OK";

    static Outcome Pass() { return {true, "OK"}; }
    static Outcome Fail(std::string code) { return {false, std::move(code)}; }
    static Outcome Skip(std::string_view code) { return {true, "SKIP:" + std::string(code)}; }
};

using Evaluator = Outcome (*)(const RuleContext& ctx);

// Finds the evaluator bound to a rule ID (nullptr: none). The rule table's
// FindEvaluator is the one the program uses; tests may pass their own.
using EvaluatorLookup = Evaluator (*)(std::string_view ruleID);

}  // namespace valmoro::logic
