// The rule profile the engine reads: for every registry rule, whether it runs in
// this run and with which severity and tag. The configuration resolves it once
// per run (registry defaults, preset, .valmoro.yml, command-line switches); the
// dispatcher only reads it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace valmoro::logic {

// The resolved state of one rule.
struct RuleConfig {
    std::string RuleID;
    bool Enabled = false;
    // "error", "warning" or, for an inactive rule, its registry default as written.
    std::string EffectiveSeverity;
    std::string ClassificationTag;
    bool Disableable = false;
    // Whether KSeF itself refuses what the rule finds (absent: not known), for
    // the profile listing.
    std::optional<bool> KsefEnforced;
};

struct ValidationProfile {
    // "essential", "recommended" or "maximum" (a legacy name only when the
    // resolution functions are called directly with one).
    std::string Preset;
    bool WarningsAsErrors = false;
    // Every registry rule, inactive ones included; ordered by rule ID.
    std::map<std::string, RuleConfig, std::less<>> Rules;
    std::string Source;

    // A rule the profile does not know counts as enabled.
    bool IsEnabled(std::string_view ruleID) const;
    // "error" under warnings-as-errors or the maximum preset; otherwise the rule's
    // stored severity, "error" when that is empty or the rule is unknown.
    std::string EffectiveSeverity(std::string_view ruleID) const;
    // Empty for a rule the profile does not know.
    std::string GetClassificationTag(std::string_view ruleID) const;
};

// The presets under which every rule counts as an error: "maximum", "strict".
bool presetsWarningsAsErrors(std::string_view name);

}  // namespace valmoro::logic
