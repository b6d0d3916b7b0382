// The binding of rule IDs to evaluators (rows in src/logic/engine/rule_table.cpp).
#pragma once

#include <span>
#include <string_view>

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

struct RuleBinding {
    std::string_view RuleID;
    Evaluator Evaluate;  // nullptr: not bound yet
};

// Every row, sorted by rule ID.
std::span<const RuleBinding> RuleTable();

// The evaluator bound to exactly this rule ID (case-sensitive, whole ID), or
// nullptr when there is none.
Evaluator FindEvaluator(std::string_view ruleID);

}  // namespace valmoro::logic
