// Failure guidance. Until the guidance table is in place a failed result keeps
// the registry's problem and fix texts and carries no evidence.
#include "logic/guidance.hpp"

namespace valmoro::logic {

void applyTriggeredRuleGuidance(report::TriggeredRule&, const RegistryRule&, const RuleContext&) {}

}  // namespace valmoro::logic
