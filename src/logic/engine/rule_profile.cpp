/*
 * Answers profile queries by looking the rule up in Rules, with fixed answers for a rule it lacks:
 * enabled, severity "error" and an empty tag.
 */
#include "logic/engine/rule_profile.hpp"

namespace valmoro::logic {

bool presetsWarningsAsErrors(std::string_view name) { return name == "maximum" || name == "strict"; }

bool ValidationProfile::IsEnabled(std::string_view ruleID) const {
    auto it = Rules.find(ruleID);
    return it == Rules.end() || it->second.Enabled;
}

std::string ValidationProfile::EffectiveSeverity(std::string_view ruleID) const {
    // The preset check comes before the lookup, so "strict" or "maximum" make even an unknown or
    // warning-level rule an error.
    if (WarningsAsErrors || presetsWarningsAsErrors(Preset)) return "error";
    auto it = Rules.find(ruleID);
    if (it == Rules.end() || it->second.EffectiveSeverity.empty()) return "error";
    return it->second.EffectiveSeverity;
}

std::string ValidationProfile::GetClassificationTag(std::string_view ruleID) const {
    auto it = Rules.find(ruleID);
    return it == Rules.end() ? std::string() : it->second.ClassificationTag;
}

}  // namespace valmoro::logic
