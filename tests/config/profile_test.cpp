// Profile resolution: presets, the configuration file's rules, the command-line
// switches, the refusals and the profile's answers to the dispatcher.
#include "config/profile.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace valmoro::config {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A small registry: one mandated rule that cannot be switched off, two ordinary
// active rules (one without a default severity) and two inactive ones.
const std::vector<RuleEntry> kEntries = {
    {"KSEF-BUS-001", true, "GOV_MANDATED", "error", false, true},
    {"KSEF-BUS-010", true, "BEST_PRACTICE", "warning", true, false},
    {"KSEF-BUS-020", true, "HEURISTIC", "", true, false},
    {"KSEF-BUS-030", false, "INFERRED", "warning", true, std::nullopt},
    {"KSEF-BUS-040", false, "SECURITY", "", true, std::nullopt},
};

// Collects the ids of rules whose Enabled flag is set. A sorted set lets each test compare the
// result with a literal, whatever the order of the profile's rule container.
std::set<std::string> enabledRules(const ValidationProfile& p) {
    std::set<std::string> ids;
    for (const auto& [id, rule] : p.Rules) {
        if (rule.Enabled) ids.insert(id);
    }
    return ids;
}

// Reads the stored EffectiveSeverity field of every rule, enabled or not, and not the
// EffectiveSeverity() method. The empty-to-"error" fallback and the warnings-as-errors promotion
// seen in AnswersTheDispatcher are therefore not applied here.
std::map<std::string, std::string> storedSeverities(const ValidationProfile& p) {
    std::map<std::string, std::string> out;
    for (const auto& [id, rule] : p.Rules) out[id] = rule.EffectiveSeverity;
    return out;
}

// Names are matched exactly. A capital letter, an abbreviation or a trailing space makes a name
// invalid, and the empty string is never a preset.
TEST(PresetNames, ExactCaseAndLegacyAliases) {
    for (const char* name : {"essential", "recommended", "maximum", "lenient", "standard", "strict"}) {
        EXPECT_TRUE(ValidPreset(name)) << name;
    }
    for (const char* name : {"", "Maximum", "STRICT", "max", "recommended "}) EXPECT_FALSE(ValidPreset(name)) << name;

    // The three legacy names map onto the three current ones. A name that is not a preset comes
    // back unchanged rather than being replaced by a default, so callers must validate separately.
    EXPECT_EQ(NormalizePreset("strict"), "maximum");
    EXPECT_EQ(NormalizePreset("lenient"), "essential");
    EXPECT_EQ(NormalizePreset("standard"), "recommended");
    EXPECT_EQ(NormalizePreset("maximum"), "maximum");
    EXPECT_EQ(NormalizePreset("Bogus"), "Bogus");
    EXPECT_TRUE(IsLegacyPreset("standard"));
    EXPECT_FALSE(IsLegacyPreset("recommended"));
    // The legacy "strict" turns warnings into errors just as "maximum" does.
    EXPECT_TRUE(presetsWarningsAsErrors("strict"));
    EXPECT_TRUE(presetsWarningsAsErrors("maximum"));
    EXPECT_FALSE(presetsWarningsAsErrors("recommended"));
}

// Only the upper-case "BUS-" form with something after the dash gets the "KSEF-" prefix. Lower
// case, a bare "BUS-" and a bare number are returned as given, so they later count as unknown
// rules.
TEST(NormaliseRuleID, OnlyTheExactShortFormGetsThePrefix) {
    EXPECT_EQ(normaliseRuleID("BUS-043"), "KSEF-BUS-043");
    EXPECT_EQ(normaliseRuleID("KSEF-BUS-043"), "KSEF-BUS-043");
    EXPECT_EQ(normaliseRuleID("bus-043"), "bus-043");
    EXPECT_EQ(normaliseRuleID("BUS-"), "BUS-");
    EXPECT_EQ(normaliseRuleID("043"), "043");
}

// An empty preset falls back to recommended, and the source text here has the form
// "registry+preset:<name>". Under recommended every active rule is on and both inactive ones are
// off.
TEST(BuildProfileFromEntries, RegistryDefaults) {
    ValidationProfile p = BuildProfileFromEntries(kEntries, "");
    EXPECT_EQ(p.Preset, "recommended");
    EXPECT_FALSE(p.WarningsAsErrors);
    EXPECT_EQ(p.Source, "registry+preset:recommended");
    EXPECT_EQ(enabledRules(p), (std::set<std::string>{"KSEF-BUS-001", "KSEF-BUS-010", "KSEF-BUS-020"}));
    // An active rule without a default counts as an error; an inactive rule keeps
    // its default as written.
    EXPECT_EQ(storedSeverities(p), (std::map<std::string, std::string>{{"KSEF-BUS-001", "error"},
                                                                       {"KSEF-BUS-010", "warning"},
                                                                       {"KSEF-BUS-020", "error"},
                                                                       {"KSEF-BUS-030", "warning"},
                                                                       {"KSEF-BUS-040", ""}}));
    // The tag and the Disableable flag are copied straight from the entry, whether the rule is
    // active or not. Here KSEF-BUS-001's fifth field is false.
    EXPECT_EQ(p.Rules.at("KSEF-BUS-030").ClassificationTag, "INFERRED");
    EXPECT_FALSE(p.Rules.at("KSEF-BUS-001").Disableable);

    // The legacy "lenient" behaves as essential. Of the three active rules only KSEF-BUS-001,
    // which cannot be switched off, survives; KSEF-BUS-010 and KSEF-BUS-020 are dropped.
    EXPECT_EQ(enabledRules(BuildProfileFromEntries(kEntries, "lenient")), std::set<std::string>{"KSEF-BUS-001"});
    EXPECT_TRUE(BuildProfileFromEntries(kEntries, "strict").WarningsAsErrors);
}

// "essential" leaves out only what the user could leave out himself: a rule
// that cannot be switched off runs under it whatever its tag (a security check,
// a batch rule KSeF enforces), unless it is not in force at all.
TEST(BuildProfileFromEntries, EssentialKeepsEveryRuleThatCannotBeSwitchedOff) {
    // The fields are, in order: id, active, tag, default severity, disableable, and KSEF-enforced
    // (optional). Tracing essential: 202 and 128 cannot be switched off and stay. 001 can be
    // switched off but stays under its GOV_MANDATED tag. 302 and 303 are dropped, and 123 is
    // inactive, so it stays off.
    const std::vector<RuleEntry> entries = {
        {"KSEF-BUS-001", true, "GOV_MANDATED", "error", true, false},
        {"KSEF-BUS-202", true, "SECURITY", "error", false, std::nullopt},
        {"KSEF-BUS-128", true, "INFERRED", "error", false, true},
        {"KSEF-BUS-302", true, "BATCH_CHECK", "error", true, false},
        {"KSEF-BUS-303", true, "HEURISTIC", "warning", true, false},
        {"KSEF-BUS-123", false, "GOV_MANDATED", "error", false, std::nullopt},
    };
    // Running both names over the same entries checks that the alias gives exactly the current
    // preset's selection.
    for (const char* preset : {"essential", "lenient"}) {
        EXPECT_EQ(enabledRules(BuildProfileFromEntries(entries, preset)),
                  (std::set<std::string>{"KSEF-BUS-001", "KSEF-BUS-128", "KSEF-BUS-202"}))
            << preset;
    }
}

// One call meets every case. An unknown id gives a warning. Switching off a rule that cannot be
// switched off is refused. An ordinary rule turns off. "error" wakes an inactive rule. A wrongly
// cased severity is rejected and leaves the rule untouched. The warnings do not follow the input
// order: the unknown id, given first, is reported last.
TEST(ApplyRuleOverrides, EachSituation) {
    ValidationProfile p = BuildProfileFromEntries(kEntries, "recommended");
    auto warnings = ApplyRuleOverrides(p, {{"KSEF-BUS-999", "off"},
                                           {"KSEF-BUS-001", "off"},
                                           {"KSEF-BUS-010", "off"},
                                           {"KSEF-BUS-030", "error"},
                                           {"KSEF-BUS-020", "Error"}});
    EXPECT_THAT(warnings,
                ElementsAre("nie mozna wylaczyc reguly KSEF-BUS-001 (GOV_MANDATED): tej reguly nie wolno wylaczac / "
                            "cannot disable rule KSEF-BUS-001 (GOV_MANDATED): the rule cannot be switched off",
                            "invalid severity value for KSEF-BUS-020: Error",
                            "unknown rule in overrides: KSEF-BUS-999"));
    // KSEF-BUS-010 is now off, and KSEF-BUS-030 is on through its "error" override. KSEF-BUS-020
    // kept its state despite the rejected value.
    EXPECT_EQ(enabledRules(p), (std::set<std::string>{"KSEF-BUS-001", "KSEF-BUS-020", "KSEF-BUS-030"}));
    EXPECT_EQ(p.Rules.at("KSEF-BUS-030").EffectiveSeverity, "error");

    // This second call works on the profile already changed above. It shows that demotion is
    // refused separately from disabling, with its own message.
    warnings = ApplyRuleOverrides(p, {{"KSEF-BUS-001", "warning"}, {"KSEF-BUS-010", "warning"}});
    EXPECT_THAT(warnings, ElementsAre("nie mozna zmienic waznosci reguly KSEF-BUS-001 (GOV_MANDATED): tej reguly "
                                      "nie wolno wylaczac ani oslabiac / cannot demote rule KSEF-BUS-001 "
                                      "(GOV_MANDATED): the rule cannot be switched off or demoted"));
    EXPECT_EQ(p.Rules.at("KSEF-BUS-001").EffectiveSeverity, "error");
    // Demoting also switches a rule back on.
    EXPECT_TRUE(p.Rules.at("KSEF-BUS-010").Enabled);
    EXPECT_EQ(p.Rules.at("KSEF-BUS-010").EffectiveSeverity, "warning");
}

// The refusal names the rule's own tag: a rule that cannot be switched off is
// not necessarily a mandated one.
TEST(ApplyRuleOverrides, RefusalFollowsTheFlagNotTheTag) {
    // The flag and the tag are set against each other here. 050 is only best practice but cannot
    // be switched off. 051 is mandated yet can be.
    std::vector<RuleEntry> entries = {{"KSEF-BUS-050", true, "BEST_PRACTICE", "warning", false, false},
                                      {"KSEF-BUS-051", true, "GOV_MANDATED", "error", true, false}};
    ValidationProfile p = BuildProfileFromEntries(entries, "recommended");
    auto warnings = ApplyRuleOverrides(p, {{"KSEF-BUS-050", "off"}, {"KSEF-BUS-051", "off"}});
    EXPECT_THAT(warnings, ElementsAre("nie mozna wylaczyc reguly KSEF-BUS-050 (BEST_PRACTICE): tej reguly nie wolno "
                                      "wylaczac / cannot disable rule KSEF-BUS-050 (BEST_PRACTICE): the rule cannot "
                                      "be switched off"));
    EXPECT_TRUE(p.Rules.at("KSEF-BUS-050").Enabled);
    // The GOV_MANDATED tag alone does not block switching a rule off.
    EXPECT_FALSE(p.Rules.at("KSEF-BUS-051").Enabled);
}

// One row of the resolution table: the inputs (an optional file and the command-line switches) and
// every observable expectation for the resolved profile.
struct ResolutionCase {
    const char* name;
    // A missing file is passed to BuildProfileFull as a null pointer.
    std::optional<ConfigFile> file;
    // In the table these are written positionally: preset, the rules to disable, the rules to
    // enable, and optionally warnings-as-errors.
    ProfileSwitches switches;
    std::string preset;
    bool warningsAsErrors;
    std::string source;
    std::set<std::string> enabled;
    std::vector<std::string> warnings;
    std::map<std::string, std::string> severities;  // only the ones worth checking
};

class ResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

// Each row runs BuildProfileFull on the shared five-rule registry. The row is checked on preset,
// flag, source text, enabled set and warnings, plus any stored severities it lists.
TEST_P(ResolutionTest, Resolves) {
    const ResolutionCase& c = GetParam();
    ResolvedProfile r = BuildProfileFull(kEntries, c.file ? &*c.file : nullptr, c.switches);
    EXPECT_EQ(r.Profile.Preset, c.preset);
    EXPECT_EQ(r.Profile.WarningsAsErrors, c.warningsAsErrors);
    EXPECT_EQ(r.Profile.Source, c.source);
    EXPECT_EQ(enabledRules(r.Profile), c.enabled);
    // The whole vector is compared, so both the order and the count of warnings are part of the
    // expectation. For example, a legacy file preset is reported before a legacy command-line
    // preset.
    EXPECT_EQ(r.Warnings, c.warnings);
    // Overrides never add or remove entries: unknown ids only produce warnings.
    EXPECT_EQ(r.Profile.Rules.size(), kEntries.size());
    for (const auto& [id, severity] : c.severities) {
        EXPECT_EQ(r.Profile.Rules.at(id).EffectiveSeverity, severity) << id;
    }
}

// These are the three active rules of kEntries, the expected enabled set whenever no preset or
// override changes it.
const std::set<std::string> kActive = {"KSEF-BUS-001", "KSEF-BUS-010", "KSEF-BUS-020"};

// The source text is "registry+recommended" when no preset is named, even if file rules were
// applied. It is "config:<name>" when only the file names a preset, kept as written even when
// invalid. It is "cli-preset:<name>" when the command line names one, keeping a legacy spelling.
// "+N-cli-overrides" counts every disable and enable entry, including duplicates and unknown ids.
// A command-line preset makes the file's rules ignored, as in FileRulesIgnoredWithCliPreset.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ResolutionTest,
    ::testing::Values(
        ResolutionCase{"NoFileNoOptions", std::nullopt, {}, "recommended", false, "registry+recommended", kActive,
                       {}, {{"KSEF-BUS-020", "error"}, {"KSEF-BUS-010", "warning"}}},
        ResolutionCase{"CliEssential", std::nullopt, {"essential", {}, {}}, "essential", false, "cli-preset:essential",
                       {"KSEF-BUS-001"}, {}, {}},
        ResolutionCase{"CliMaximum", std::nullopt, {"maximum", {}, {}}, "maximum", true, "cli-preset:maximum", kActive,
                       {}, {}},
        ResolutionCase{"CliLegacyStrict", std::nullopt, {"strict", {}, {}}, "maximum", true, "cli-preset:strict",
                       kActive, {"preset \"strict\" is deprecated, use \"maximum\" instead"}, {}},
        ResolutionCase{"FileLegacyPreset", ConfigFile{"lenient", {}}, {}, "essential", false, "config:lenient",
                       {"KSEF-BUS-001"}, {"preset \"lenient\" is deprecated, use \"essential\" instead"}, {}},
        ResolutionCase{"FileInvalidPreset", ConfigFile{"Maximum", {}}, {}, "recommended", false,
                       "config:Maximum", kActive, {"invalid preset in config file: \"Maximum\", using recommended"},
                       {}},
        // Both legacy names are reported: the file's first, then the command line's.
        ResolutionCase{"CliReplacesFilePreset", ConfigFile{"standard", {}}, {"lenient", {}, {}}, "essential", false,
                       "cli-preset:lenient", {"KSEF-BUS-001"},
                       {"preset \"standard\" is deprecated, use \"recommended\" instead",
                        "preset \"lenient\" is deprecated, use \"essential\" instead"},
                       {}},
        ResolutionCase{"FileRulesApplyWithoutCliPreset",
                       ConfigFile{"", {{"BUS-010", "off"}, {"KSEF-BUS-020", "warning"}, {"BUS-030", "error"},
                                       {"BUS-001", "off"}, {"bus-040", "error"}, {"BUS-020", "Error"}}},
                       {}, "recommended", false, "registry+recommended",
                       {"KSEF-BUS-001", "KSEF-BUS-020", "KSEF-BUS-030"},
                       {"nie mozna wylaczyc reguly KSEF-BUS-001 (GOV_MANDATED): tej reguly nie wolno wylaczac / "
                        "cannot disable rule KSEF-BUS-001 (GOV_MANDATED): the rule cannot be switched off",
                        "unknown rule in overrides: bus-040"},
                       {{"KSEF-BUS-020", "warning"}, {"KSEF-BUS-030", "error"}}},
        ResolutionCase{"FileRulesIgnoredWithCliPreset", ConfigFile{"maximum", {{"BUS-010", "off"}}},
                       {"recommended", {}, {}}, "recommended", false, "cli-preset:recommended", kActive, {}, {}},
        ResolutionCase{"DisableRefusedForMandated", std::nullopt, {"", {"BUS-001", "KSEF-BUS-010"}, {}},
                       "recommended", false, "registry+recommended+2-cli-overrides",
                       {"KSEF-BUS-001", "KSEF-BUS-020"},
                       {"nie mozna wylaczyc reguly KSEF-BUS-001 (GOV_MANDATED): tej reguly nie wolno wylaczac / "
                        "cannot disable rule KSEF-BUS-001 (GOV_MANDATED): the rule cannot be switched off"},
                       {}},
        ResolutionCase{"DisableLowerCaseIsUnknown", std::nullopt, {"", {"bus-010"}, {}}, "recommended", false,
                       "registry+recommended+1-cli-overrides", kActive, {"unknown rule in overrides: bus-010"}, {}},
        ResolutionCase{"EnableWinsOverDisable", std::nullopt, {"maximum", {"KSEF-BUS-010"}, {"KSEF-BUS-010"}},
                       "maximum", true, "cli-preset:maximum+2-cli-overrides", kActive, {}, {}},
        // --enable-rule wakes an inactive rule; an empty default becomes "error".
        ResolutionCase{"EnableInactiveRules", std::nullopt, {"", {}, {"BUS-030", "KSEF-BUS-040", "BUS-999"}},
                       "recommended", false, "registry+recommended+3-cli-overrides",
                       {"KSEF-BUS-001", "KSEF-BUS-010", "KSEF-BUS-020", "KSEF-BUS-030", "KSEF-BUS-040"},
                       {"unknown rule in --enable-rule: KSEF-BUS-999"},
                       {{"KSEF-BUS-030", "warning"}, {"KSEF-BUS-040", "error"}}},
        ResolutionCase{"EnableRuleLeftOutByEssential", std::nullopt, {"essential", {}, {"BUS-020"}}, "essential",
                       false, "cli-preset:essential+1-cli-overrides", {"KSEF-BUS-001", "KSEF-BUS-020"}, {}, {}},
        // Duplicates count towards the source text.
        ResolutionCase{"DuplicatesCounted", ConfigFile{"strict", {}}, {"", {"BUS-010", "BUS-010"}, {}}, "maximum",
                       true, "config:strict+2-cli-overrides", {"KSEF-BUS-001", "KSEF-BUS-020"},
                       {"preset \"strict\" is deprecated, use \"maximum\" instead"}, {}},
        ResolutionCase{"WarningsAsErrorsSwitch", std::nullopt, {"", {}, {}, true}, "recommended", true,
                       "registry+recommended", kActive, {}, {{"KSEF-BUS-010", "warning"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unknown ids are treated as enabled errors with an empty tag. A stored empty severity is also
// answered as "error".
TEST(ValidationProfile, AnswersTheDispatcher) {
    ValidationProfile p = BuildProfileFromEntries(kEntries, "recommended");
    EXPECT_TRUE(p.IsEnabled("KSEF-BUS-010"));
    EXPECT_FALSE(p.IsEnabled("KSEF-BUS-030"));
    EXPECT_TRUE(p.IsEnabled("KSEF-BUS-777"));  // unknown to the profile
    EXPECT_EQ(p.EffectiveSeverity("KSEF-BUS-010"), "warning");
    EXPECT_EQ(p.EffectiveSeverity("KSEF-BUS-040"), "error");  // stored empty
    EXPECT_EQ(p.EffectiveSeverity("KSEF-BUS-777"), "error");
    EXPECT_EQ(p.GetClassificationTag("KSEF-BUS-001"), "GOV_MANDATED");
    EXPECT_EQ(p.GetClassificationTag("KSEF-BUS-777"), "");

    // The warnings-as-errors switch acts only when the profile is queried. The method answers
    // "error", while the stored field still holds the registry's "warning".
    ResolvedProfile wae = BuildProfileFull(kEntries, nullptr, {"", {}, {}, true});
    EXPECT_EQ(wae.Profile.EffectiveSeverity("KSEF-BUS-010"), "error");
    EXPECT_EQ(wae.Profile.Rules.at("KSEF-BUS-010").EffectiveSeverity, "warning");

    // A legacy name passed straight in still counts as the maximum preset.
    ValidationProfile strict = BuildProfileFromEntries(kEntries, "strict");
    // Clearing the flag after the build shows that the promotion does not depend on
    // WarningsAsErrors alone: the preset still promotes warnings.
    strict.WarningsAsErrors = false;
    EXPECT_EQ(strict.EffectiveSeverity("KSEF-BUS-010"), "error");
}

// The arguments are the file, the command-line preset and the override count. A file without a
// preset does not show in the text, and a command-line preset replaces the file's.
TEST(BuildSourceDescription, Forms) {
    ConfigFile strict{"strict", {}};
    ConfigFile noPreset{"", {{"BUS-010", "off"}}};
    EXPECT_EQ(buildSourceDescription(nullptr, "", 0), "registry+recommended");
    EXPECT_EQ(buildSourceDescription(&noPreset, "", 0), "registry+recommended");
    EXPECT_EQ(buildSourceDescription(&strict, "", 0), "config:strict");
    EXPECT_EQ(buildSourceDescription(&strict, "maximum", 2), "cli-preset:maximum+2-cli-overrides");
    // With no file and no switches, resolution produces no warnings at all.
    EXPECT_THAT(BuildProfileFull(kEntries, nullptr, {}).Warnings, IsEmpty());
}

}  // namespace
}  // namespace valmoro::config
