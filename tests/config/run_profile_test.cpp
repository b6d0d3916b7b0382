// The profile step of a validate run: which configuration file is used, what is
// printed about it, and the --show-profile listing.
#include "config/run_profile.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "config/temp_tree.hpp"

namespace valmoro::config {
namespace {

using ::testing::HasSubstr;

// Three rules cover the printed forms: one that cannot be switched off with KSEF-enforced set, a
// disableable one, and an inactive one with an empty default and no KSEF-enforced value.
const std::vector<RuleEntry> kEntries = {
    {"KSEF-BUS-001", true, "GOV_MANDATED", "error", false, true},
    {"KSEF-BUS-010", true, "BEST_PRACTICE", "warning", true, false},
    {"KSEF-BUS-030", false, "INFERRED", "", true, std::nullopt},
};

// Each test gets a fresh tree. The working folder sits three levels under project, so a file
// written higher up is found by searching from it. A separate home folder holds any per-user file.
class RunProfileTest : public ::testing::Test {
protected:
    testing::TempTree tree;
    std::filesystem::path work = tree.folder("project/invoices/2026");
    std::filesystem::path home = tree.folder("home");
    // Everything ResolveRunProfile prints goes here, so tests compare the exact text, including
    // the order of lines.
    std::ostringstream err;

    // The working folder is filled only when the request leaves it empty, so a test can set its
    // own. The home folder is always replaced by the tree's, so the user's own files never take
    // part.
    std::optional<ValidationProfile> resolve(ProfileRequest request) {
        if (request.WorkingFolder.empty()) request.WorkingFolder = work;
        request.HomeFolder = home;
        return ResolveRunProfile(kEntries, request, err);
    }
};

// The expected order is the announcement, then the loader's warnings (short rule id, "must be"
// wording), then the resolution warnings (normalised id). The same bad severity is therefore
// reported twice. The invalid preset falls back to recommended, while the source keeps the name as
// written.
TEST_F(RunProfileTest, FoundFileIsAnnouncedAndItsProblemsWarned) {
    const auto path = tree.file("project/.valmoro.yml", "preset: Maximum\nrules:\n  BUS-010: Error\n");
    auto profile = resolve({});
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Preset, "recommended");
    EXPECT_EQ(profile->Source, "config:Maximum");
    const std::string p = path.string();
    EXPECT_EQ(err.str(),
              "Using config: " + p + "\n"
              "Warning: config file " + p + ": invalid preset \"Maximum\": must be essential, recommended, or maximum\n"
              "Warning: config file " + p + ": invalid severity \"Error\" for rule BUS-010: must be error, warning, or off\n"
              "Warning: invalid preset in config file: \"Maximum\", using recommended\n"
              "Warning: invalid severity value for KSEF-BUS-010: Error\n");
}

// The profile is still produced; only the output is suppressed.
TEST_F(RunProfileTest, QuietSilencesAnnouncementAndWarnings) {
    tree.file("project/.valmoro.yml", "preset: Maximum\n");
    ProfileRequest request;
    request.Quiet = true;
    ASSERT_TRUE(resolve(request));
    EXPECT_EQ(err.str(), "");
}

// The duplicate key makes the nearer file unparsable. This is a warning, and the profile is built
// as if no file existed.
TEST_F(RunProfileTest, UnreadableFoundFileIsOnlyAWarning) {
    const auto path = tree.file("project/invoices/.valmoro.yml", "preset: maximum\npreset: essential\n");
    auto profile = resolve({});
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Source, "registry+recommended");
    EXPECT_THAT(err.str(), HasSubstr("Warning: could not read config file " + path.string() +
                                     ": parsing config file " + path.string() + ": yaml: line 2"));
}

// Naming a file skips the search, so the essential file under project has no effect. The named
// file's rules apply, and nothing is announced.
TEST_F(RunProfileTest, ExplicitFileIsNotAnnouncedAndMustBeReadable) {
    tree.file("project/.valmoro.yml", "preset: essential\n");  // not searched with --config
    const auto named = tree.file("elsewhere.yml", "preset: maximum\nrules:\n  BUS-010: off\n");
    ProfileRequest request;
    request.ConfigPath = named.string();
    auto profile = resolve(request);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Source, "config:maximum");
    EXPECT_FALSE(profile->Rules.at("KSEF-BUS-010").Enabled);
    EXPECT_EQ(err.str(), "");

    request.ConfigPath = (tree.root() / "missing.yml").string();
    request.Quiet = true;  // errors are printed all the same
    // A missing named file is fatal: no profile is returned.
    EXPECT_FALSE(resolve(request));
    EXPECT_EQ(err.str(), "Błąd / Error: config file " + request.ConfigPath + ": reading config file " +
                             request.ConfigPath + ": open " + request.ConfigPath +
                             ": no such file or directory\n");
}

// ResolveRunProfile is called directly, because the fixture's resolve() would replace the empty
// working folder. With no working folder even the per-user file under home is not read.
TEST_F(RunProfileTest, UnknownWorkingFolderSkipsTheSearch) {
    tree.file("home/.config/valmoro/.valmoro.yml", "preset: essential\n");
    ProfileRequest request;
    request.WorkingFolder = "";
    request.HomeFolder = home;
    auto profile = ResolveRunProfile(kEntries, request, err);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Preset, "recommended");

    // With a known working folder the per-user file is the last resort.
    profile = resolve({});
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Preset, "essential");
}

// The switches are strict, disabling BUS-001 and enabling BUS-030, so two overrides are counted.
// The deprecation warning is printed before the refusal.
TEST_F(RunProfileTest, SwitchesAreApplied) {
    ProfileRequest request;
    request.Switches = {"strict", {"BUS-001"}, {"BUS-030"}, false};
    auto profile = resolve(request);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Source, "cli-preset:strict+2-cli-overrides");
    EXPECT_TRUE(profile->Rules.at("KSEF-BUS-030").Enabled);
    EXPECT_EQ(err.str(),
              "Warning: preset \"strict\" is deprecated, use \"maximum\" instead\n"
              "Warning: nie mozna wylaczyc reguly KSEF-BUS-001 (GOV_MANDATED): tej reguly nie wolno wylaczac / "
              "cannot disable rule KSEF-BUS-001 (GOV_MANDATED): the rule cannot be switched off\n");
}

// The listing prints stored values. KSEF-BUS-010 shows "warning" even though warnings_as_errors is
// true. An empty severity prints as nothing after "=", and a missing KSEF-enforced value prints as
// "-".
TEST(PrintProfile, ListsEveryRuleWithItsStoredSeverity) {
    ResolvedProfile r = BuildProfileFull(kEntries, nullptr, {"", {"BUS-010"}, {}, true});
    std::ostringstream out;
    PrintProfile(r.Profile, out);
    EXPECT_EQ(out.str(),
              "# Resolved Validation Profile\n"
              "preset: recommended\n"
              "warnings_as_errors: true\n"
              "source: registry+recommended+1-cli-overrides\n"
              "rules:\n"
              "  KSEF-BUS-001: enabled severity=error classification=GOV_MANDATED disableable=false ksef_enforced=true\n"
              "  KSEF-BUS-010: disabled severity=warning classification=BEST_PRACTICE disableable=true ksef_enforced=false\n"
              "  KSEF-BUS-030: disabled severity= classification=INFERRED disableable=true ksef_enforced=-\n");
}

// The registry order is kept, not sorted: 002 stays before 001. The default-constructed rule b
// shows the defaults carried over: inactive, with no KSEF-enforced value.
TEST(RuleEntriesFromRegistry, CopiesTheFieldsInRegistryOrder) {
    logic::Registry registry;
    logic::RegistryRule a;
    a.RuleID = "KSEF-BUS-002";
    a.Active = true;
    a.ClassificationTag = "HEURISTIC";
    a.DefaultSeverity = "warning";
    a.Disableable = true;
    a.KsefEnforced = true;
    logic::RegistryRule b;
    b.RuleID = "KSEF-BUS-001";
    registry.Rules = {a, b};
    auto entries = RuleEntriesFromRegistry(registry);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].RuleID, "KSEF-BUS-002");
    EXPECT_TRUE(entries[0].Active);
    EXPECT_EQ(entries[0].ClassificationTag, "HEURISTIC");
    EXPECT_EQ(entries[0].DefaultSeverity, "warning");
    EXPECT_TRUE(entries[0].Disableable);
    EXPECT_EQ(entries[0].KsefEnforced, true);
    EXPECT_EQ(entries[1].RuleID, "KSEF-BUS-001");
    EXPECT_FALSE(entries[1].Active);
    EXPECT_EQ(entries[1].KsefEnforced, std::nullopt);
}

// This loads the registry built into the program. With no working folder, no configuration file
// can be found, so the profile must hold every registry rule and print nothing.
TEST(BuildProfileFromRegistry, CoversEveryEmbeddedRule) {
    std::string error;
    auto registry = logic::LoadEmbeddedRegistry(&error);
    ASSERT_TRUE(registry) << error;
    std::ostringstream err;
    ProfileRequest request;  // no working folder: no configuration file
    auto profile = BuildProfileFromRegistry(request, err);
    ASSERT_TRUE(profile) << err.str();
    EXPECT_EQ(profile->Rules.size(), registry->Rules.size());
    EXPECT_EQ(profile->Source, "registry+recommended");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace valmoro::config
