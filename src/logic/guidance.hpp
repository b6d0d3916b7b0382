// Failure guidance: the bilingual problem, fix and evidence of a failed rule,
// chosen by its reason code and filled from the invoice.
#pragma once

#include "logic/registry.hpp"
#include "logic/rule_context.hpp"
#include "report/model.hpp"

namespace valmoro::logic {

// Completes a failed result in place (problem and fix texts, evidence path,
// value, line and type, correction hint).
void applyTriggeredRuleGuidance(report::TriggeredRule& result, const RegistryRule& rule, const RuleContext& invoice);

}  // namespace valmoro::logic
