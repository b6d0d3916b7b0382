// Profile resolution: registry defaults, preset, configuration file and
// command-line switches, applied in that fixed order.
#include "config/profile.hpp"

#include <array>

#include "textutil/textutil.hpp"

namespace valmoro::config {

namespace {

constexpr std::string_view kEssential = "essential";
constexpr std::string_view kRecommended = "recommended";
constexpr std::string_view kGovMandated = "GOV_MANDATED";

struct PresetName {
    std::string_view Name;
    std::string_view Current;  // the name a legacy alias stands for; itself otherwise
};

constexpr std::array<PresetName, 6> kPresets{{
    {"essential", "essential"},
    {"recommended", "recommended"},
    {"maximum", "maximum"},
    {"lenient", "essential"},
    {"standard", "recommended"},
    {"strict", "maximum"},
}};

const PresetName* findPreset(std::string_view name) {
    for (const auto& p : kPresets) {
        if (p.Name == name) return &p;
    }
    return nullptr;
}

// The rule as a refusal names it: its ID and its real tag, whatever the tag
// (the switch-off flag, not the tag, decides).
std::string refusedRule(const std::string& id, const RuleConfig& rule) {
    return rule.ClassificationTag.empty() ? id : id + " (" + rule.ClassificationTag + ")";
}

std::string deprecationWarning(std::string_view legacy) {
    return "preset " + textutil::Quote(legacy) + " is deprecated, use " +
           textutil::Quote(NormalizePreset(legacy)) + " instead";
}

}  // namespace

bool ValidPreset(std::string_view name) { return findPreset(name) != nullptr; }

bool IsLegacyPreset(std::string_view name) {
    const PresetName* p = findPreset(name);
    return p != nullptr && p->Name != p->Current;
}

std::string NormalizePreset(std::string_view name) {
    const PresetName* p = findPreset(name);
    return std::string(p != nullptr ? p->Current : name);
}

std::string normaliseRuleID(std::string_view id) {
    if (id.size() > 4 && id.starts_with("BUS-")) return "KSEF-" + std::string(id);
    return std::string(id);
}

ValidationProfile BuildProfileFromEntries(const std::vector<RuleEntry>& entries,
                                          std::string_view preset) {
    if (preset.empty()) preset = kRecommended;
    // Under "essential" only the legally mandated rules run, and every rule
    // that cannot be switched off: a preset must not leave out what the user
    // could not leave out himself (among them every rule whose finding KSeF
    // refuses). The legacy alias is honoured here too because callers may pass
    // a name they have not normalised.
    const bool mandatedOnly = preset == kEssential || preset == "lenient";

    ValidationProfile profile;
    for (const RuleEntry& e : entries) {
        RuleConfig rc{e.RuleID, false, e.DefaultSeverity, e.ClassificationTag, e.Disableable, e.KsefEnforced};
        if (e.Active) {
            rc.Enabled = !mandatedOnly || e.ClassificationTag == kGovMandated || !e.Disableable;
            if (rc.EffectiveSeverity.empty()) rc.EffectiveSeverity = "error";
        }
        profile.Rules.insert_or_assign(e.RuleID, std::move(rc));
    }
    profile.Preset = std::string(preset);
    profile.WarningsAsErrors = presetsWarningsAsErrors(preset);
    profile.Source = "registry+preset:" + profile.Preset;
    return profile;
}

std::vector<std::string> ApplyRuleOverrides(ValidationProfile& profile,
                                            const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> warnings;
    for (const auto& [id, word] : overrides) {
        auto it = profile.Rules.find(id);
        if (it == profile.Rules.end()) {
            warnings.push_back("unknown rule in overrides: " + id);
            continue;
        }
        RuleConfig& rule = it->second;
        if (word == "off") {
            if (!rule.Disableable) {
                warnings.push_back("nie mozna wylaczyc reguly " + refusedRule(id, rule) +
                                   ": tej reguly nie wolno wylaczac / cannot disable rule " + refusedRule(id, rule) +
                                   ": the rule cannot be switched off");
            } else {
                rule.Enabled = false;
            }
        } else if (word == "error") {
            rule.EffectiveSeverity = "error";
            rule.Enabled = true;
        } else if (word == "warning") {
            if (!rule.Disableable) {
                warnings.push_back("nie mozna zmienic waznosci reguly " + refusedRule(id, rule) +
                                   ": tej reguly nie wolno wylaczac ani oslabiac / cannot demote rule " +
                                   refusedRule(id, rule) + ": the rule cannot be switched off or demoted");
            } else {
                rule.EffectiveSeverity = "warning";
                rule.Enabled = true;
            }
        } else {
            warnings.push_back("invalid severity value for " + id + ": " + word);
        }
    }
    return warnings;
}

ResolvedProfile BuildProfileFull(const std::vector<RuleEntry>& entries, const ConfigFile* file,
                                 const ProfileSwitches& switches) {
    std::vector<std::string> warnings;
    auto append = [&warnings](std::vector<std::string> more) {
        for (auto& w : more) warnings.push_back(std::move(w));
    };

    std::string preset(kRecommended);
    if (file != nullptr && !file->Preset.empty()) {
        if (ValidPreset(file->Preset)) {
            if (IsLegacyPreset(file->Preset)) warnings.push_back(deprecationWarning(file->Preset));
            preset = NormalizePreset(file->Preset);
        } else {
            warnings.push_back("invalid preset in config file: " + textutil::Quote(file->Preset) +
                               ", using recommended");
        }
    }
    if (!switches.Preset.empty()) {
        if (IsLegacyPreset(switches.Preset)) warnings.push_back(deprecationWarning(switches.Preset));
        preset = NormalizePreset(switches.Preset);
    }

    ValidationProfile profile = BuildProfileFromEntries(entries, preset);
    if (switches.WarningsAsErrors) profile.WarningsAsErrors = true;

    // A preset chosen on the command line is meant to replace the project's tuning,
    // so the file's rule lines are dropped with it.
    if (file != nullptr && !file->Rules.empty() && switches.Preset.empty()) {
        std::map<std::string, std::string> fromFile;
        for (const auto& [id, word] : file->Rules) fromFile.insert_or_assign(normaliseRuleID(id), word);
        append(ApplyRuleOverrides(profile, fromFile));
    }

    if (!switches.DisableRules.empty()) {
        std::map<std::string, std::string> off;
        for (const auto& id : switches.DisableRules) off.insert_or_assign(normaliseRuleID(id), "off");
        append(ApplyRuleOverrides(profile, off));
    }

    // --enable-rule is the user's explicit last word: it also wakes inactive rules
    // and rules the preset or the file left out.
    for (const auto& raw : switches.EnableRules) {
        std::string id = normaliseRuleID(raw);
        auto it = profile.Rules.find(id);
        if (it == profile.Rules.end()) {
            warnings.push_back("unknown rule in --enable-rule: " + id);
            continue;
        }
        it->second.Enabled = true;
        if (it->second.EffectiveSeverity.empty()) it->second.EffectiveSeverity = "error";
    }

    profile.Source = buildSourceDescription(
        file, switches.Preset, switches.DisableRules.size() + switches.EnableRules.size());
    return {std::move(profile), std::move(warnings)};
}

std::string buildSourceDescription(const ConfigFile* file, std::string_view cliPreset,
                                   std::size_t overrideCount) {
    std::string source = "registry+recommended";
    if (file != nullptr && !file->Preset.empty()) source = "config:" + file->Preset;
    if (!cliPreset.empty()) source = "cli-preset:" + std::string(cliPreset);
    if (overrideCount > 0) source += "+" + std::to_string(overrideCount) + "-cli-overrides";
    return source;
}

}  // namespace valmoro::config
