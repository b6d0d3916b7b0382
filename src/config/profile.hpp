// Validation profiles: for every registry rule, whether it runs in this run and
// with which severity. Resolved once per run from the registry defaults, a preset,
// the .valmoro.yml file and the command-line switches; read by the dispatcher
// (logic/engine/rule_profile.hpp holds the record).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/file.hpp"
#include "logic/engine/rule_profile.hpp"

namespace valmoro::config {

// Input of the resolution: one per registry rule, in registry order.
struct RuleEntry {
    std::string RuleID;
    bool Active = false;
    std::string ClassificationTag;
    std::string DefaultSeverity;
    bool Disableable = false;
    // Whether KSeF itself refuses what the rule finds; absent when the registry
    // does not say.
    std::optional<bool> KsefEnforced;
};

// The resolved profile is the engine's record; the configuration builds it.
using logic::RuleConfig;
using logic::ValidationProfile;

// Preset names: "essential", "recommended", "maximum" and their legacy aliases
// "lenient", "standard", "strict". Exact case only.
bool ValidPreset(std::string_view name);
bool IsLegacyPreset(std::string_view name);
// Legacy alias to its current name; any other text unchanged.
std::string NormalizePreset(std::string_view name);
// The presets under which every rule counts as an error: "maximum", "strict".
using logic::presetsWarningsAsErrors;
// "BUS-043" -> "KSEF-BUS-043"; anything else (also "bus-043") unchanged.
std::string normaliseRuleID(std::string_view id);

// Registry defaults under one preset; an empty name means "recommended".
ValidationProfile BuildProfileFromEntries(const std::vector<RuleEntry>& entries,
                                          std::string_view preset);

// Applies rule ID -> "error" / "warning" / "off" in place; rules that may not be
// switched off or demoted are refused. Returns the warnings in rule ID order.
std::vector<std::string> ApplyRuleOverrides(ValidationProfile& profile,
                                            const std::map<std::string, std::string>& overrides);

// Command-line part of the resolution. The rule lists are already split at commas.
struct ProfileSwitches {
    std::string Preset{};
    std::vector<std::string> DisableRules{};
    std::vector<std::string> EnableRules{};
    bool WarningsAsErrors = false;
};

struct ResolvedProfile {
    ValidationProfile Profile;
    std::vector<std::string> Warnings;
};

// The whole resolution: preset from the file, then --preset, the file's rule
// entries (only without --preset), --disable-rule, --enable-rule.
ResolvedProfile BuildProfileFull(const std::vector<RuleEntry>& entries, const ConfigFile* file,
                                 const ProfileSwitches& switches);

// "registry+recommended", "config:<preset>" or "cli-preset:<preset>", followed by
// "+<n>-cli-overrides" when there were rule overrides on the command line.
std::string buildSourceDescription(const ConfigFile* file, std::string_view cliPreset,
                                   std::size_t overrideCount);

}  // namespace valmoro::config
