// .valmoro.yml: decoding, the folder search and the value checks.
#include "config/file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "config/temp_tree.hpp"

namespace valmoro::config {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Rules = std::map<std::string, std::string>;

// One decoding example; name becomes the test's suffix through the lambda below, so it must be a
// valid gtest name.
struct DecodeCase {
    const char* name;
    std::string yaml;
    std::string preset;
    Rules rules;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Decodes) {
    const DecodeCase& c = GetParam();
    // The path is used in error messages (see RejectTest); Rules is an ordered map, so the
    // expected pairs compare in key order.
    LoadResult r = ParseConfig(c.yaml, "x.yml");
    ASSERT_TRUE(r.ok()) << r.Error;
    EXPECT_EQ(r.File.Preset, c.preset);
    EXPECT_EQ(r.File.Rules, c.rules);
}

// A leading byte order mark is skipped; empty input, bare comments and an empty '---'/'...'
// document all give an empty preset and no rules; unknown keys are skipped with whatever they
// hold.
INSTANTIATE_TEST_SUITE_P(
    Config, DecodeTest,
    ::testing::Values(
        DecodeCase{"Full", "preset: recommended\nrules:\n  KSEF-BUS-043: warning\n  BUS-010: off\n",
                   "recommended", {{"BUS-010", "off"}, {"KSEF-BUS-043", "warning"}}},
        DecodeCase{"Bom", "\xEF\xBB\xBFpreset: maximum\nrules:\n  BUS-010: off\n", "maximum", {{"BUS-010", "off"}}},
        DecodeCase{"Empty", "", "", {}},
        DecodeCase{"CommentsOnly", "# nothing set yet\n", "", {}},
        DecodeCase{"ExplicitEmptyDocument", "---\n...\n", "", {}},
        DecodeCase{"UnknownKeysIgnored", "output: {format: pdf}\npreset: essential\nextra: [1, 2]\n", "essential", {}},
        // null, ~ and a missing value all read as empty; a quoted null is text.
        DecodeCase{"NullValues", "preset: ~\nrules:\n  BUS-001: null\n  BUS-002:\n  BUS-003: \"null\"\n", "",
                   {{"BUS-001", ""}, {"BUS-002", ""}, {"BUS-003", "null"}}},
        DecodeCase{"NullRules", "rules:\n", "", {}},
        // Any scalar is read as the text written, not as a number or a boolean.
        DecodeCase{"ScalarsAsText", "preset: 1.50\nrules:\n  BUS-001: yes\n  100: 0x1F\n", "1.50",
                   {{"100", "0x1F"}, {"BUS-001", "yes"}}},
        DecodeCase{"FlowStyle", "{preset: strict, rules: {BUS-010: error}}", "strict", {{"BUS-010", "error"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    std::string yaml;
    const char* cause;  // part of the reader's error
};

class RejectTest : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectTest, IsParsingError) {
    const RejectCase& c = GetParam();
    // Every rejection shares one prefix naming the file and the reader's line, then gives the
    // cause.
    LoadResult r = ParseConfig(c.yaml, "/p/.valmoro.yml");
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.Error, StartsWith("parsing config file /p/.valmoro.yml: yaml: line "));
    EXPECT_THAT(r.Error, HasSubstr(c.cause));
}

INSTANTIATE_TEST_SUITE_P(
    Config, RejectTest,
    ::testing::Values(
        RejectCase{"DuplicateTopKey", "preset: essential\nrules: {}\npreset: maximum\n",
                   "line 3: mapping key \"preset\" already defined at line 1"},
        RejectCase{"DuplicateUnknownKey", "x: 1\nx: 2\n", "mapping key \"x\" already defined"},
        RejectCase{"DuplicateRule", "rules:\n  BUS-010: off\n  BUS-011: error\n  BUS-010: warning\n",
                   "line 4: mapping key \"BUS-010\" already defined at line 2"},
        RejectCase{"TopLevelScalar", "recommended\n", "configuration mapping"},
        RejectCase{"TopLevelList", "- preset: essential\n", "configuration mapping"},
        RejectCase{"PresetList", "preset: [essential]\n", "cannot read a list as a preset name"},
        RejectCase{"RulesList", "rules:\n  - BUS-010\n", "cannot read a list as rule severities"},
        RejectCase{"RulesText", "rules: all\n", "cannot read a value as rule severities"},
        RejectCase{"SeverityMapping", "rules:\n  BUS-010: {level: off}\n", "cannot read a mapping as a severity"},
        RejectCase{"Syntax", "preset: [essential\n", "column"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadConfig, ByteOrderMarkAndLineEndsDoNotChangeTheResult) {
    const std::string dir = VALMORO_FIXTURES_DIR "/config/";
    LoadResult withBom = LoadConfig(dir + "bom-crlf.valmoro.yml");
    LoadResult plain = LoadConfig(dir + "plain.valmoro.yml");
    ASSERT_TRUE(withBom.ok()) << withBom.Error;
    ASSERT_TRUE(plain.ok()) << plain.Error;
    EXPECT_EQ(withBom.File.Preset, "strict");
    EXPECT_EQ(withBom.File.Preset, plain.File.Preset);
    // Equal presets and rules from both fixtures show that the mark and CRLF line ends make no
    // difference.
    EXPECT_EQ(withBom.File.Rules, plain.File.Rules);
}

TEST(LoadConfig, ReadingErrorsNameThePath) {
    testing::TempTree tree;
    const auto missing = tree.root() / "none.yml";
    LoadResult r = LoadConfig(missing);
    // The open error sits inside the reading error, so the path shows twice.
    EXPECT_EQ(r.Error, "reading config file " + missing.string() + ": open " + missing.string() +
                           ": no such file or directory");

    // A folder with the config name cannot be read as a file, though FindConfigFile accepts one.
    const auto folder = tree.folder(".valmoro.yml");
    EXPECT_THAT(LoadConfig(folder).Error, StartsWith("reading config file " + folder.string() + ": "));
}

class FindConfigTest : public ::testing::Test {
protected:
    testing::TempTree tree;
    // The working folder sits eleven levels below the tree's root.
    std::filesystem::path work = tree.folder("l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/work");
    // home holds no config unless a test writes one under home/.config/valmoro.
    std::filesystem::path home = tree.folder("home");
};

TEST_F(FindConfigTest, FindsTheNearestFileUpTheChain) {
    tree.file("l1/l2/l3/l4/l5/l6/l7/l8/l9/.valmoro.yml", "");
    const auto near = tree.file("l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/.valmoro.yml", "");
    // Both l9 and l10 hold a file; the one nearer to work wins.
    EXPECT_EQ(FindConfigFile({work, home}), near);
}

TEST_F(FindConfigTest, GrandparentIsFound) {
    const auto grand = tree.file("l1/l2/l3/l4/l5/l6/l7/l8/l9/.valmoro.yml", "");
    EXPECT_EQ(FindConfigFile({work, home}), grand);
    // A trailing separator on the start folder changes nothing.
    EXPECT_EQ(FindConfigFile({work.string() + "/", home}), grand);
}

TEST_F(FindConfigTest, TenFoldersAreSearchedNotEleven) {
    // work and its nine parents reach up to l2; l1 is ten levels up, the tree's
    // root eleven.
    tree.file(".valmoro.yml", "");
    tree.file("l1/.valmoro.yml", "");
    // An empty home leaves no per-user fallback; l2 is the tenth folder searched, work being the
    // first.
    EXPECT_EQ(FindConfigFile({work, {}}), std::filesystem::path());
    const auto tenth = tree.file("l1/l2/.valmoro.yml", "");
    EXPECT_EQ(FindConfigFile({work, {}}), tenth);
}

TEST_F(FindConfigTest, FallsBackToThePerUserFolder) {
    tree.file(".valmoro.yml", "");  // out of reach
    // The per-user file is looked for only under home/.config/valmoro and only after the chain
    // finds nothing; an empty start folder skips the chain.
    EXPECT_EQ(FindConfigFile({work, home}), std::filesystem::path());
    const auto user = tree.file("home/.config/valmoro/.valmoro.yml", "");
    EXPECT_EQ(FindConfigFile({work, home}), user);
    EXPECT_EQ(FindConfigFile({{}, home}), user);
}

TEST_F(FindConfigTest, AFolderOfThatNameCounts) {
    const auto dir = tree.folder("l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/work/.valmoro.yml");
    // Only the name's existence is tested, not its type, so a folder is returned; loading it then
    // fails as in the reading-error test.
    EXPECT_EQ(FindConfigFile({work, home}), dir);
}

TEST_F(FindConfigTest, StopsAtTheRoot) {
    // The answer depends on the machine's own root, so the expectation asks the disk.
    EXPECT_EQ(FindConfigFile({"/", {}}), std::filesystem::exists("/.valmoro.yml") ? "/.valmoro.yml" : "");
}

// Saves an environment variable when built and puts it back, or unsets it, when destroyed; the
// optional tells an unset variable from an empty one.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    void set(const char* value) const { ::setenv(name_, value, 1); }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserHomeFolder, UserProfileWinsWhenNotEmpty) {
    EnvGuard profile("USERPROFILE");
    EnvGuard home("HOME");
    home.set("/home/ola");
    profile.set("/profiles/ola");
    // USERPROFILE wins only when not empty; then HOME is used, and an empty path when neither is
    // set.
    EXPECT_EQ(UserHomeFolder(), "/profiles/ola");
    profile.set("");
    EXPECT_EQ(UserHomeFolder(), "/home/ola");
    ::unsetenv("USERPROFILE");
    EXPECT_EQ(UserHomeFolder(), "/home/ola");
    ::unsetenv("HOME");
    EXPECT_EQ(UserHomeFolder(), "");
}

TEST(ValidateConfigFile, WarnsAboutBadPresetAndSeverities) {
    EXPECT_TRUE(ValidateConfigFile(nullptr).empty());

    ConfigFile good{"strict", {{"BUS-001", "error"}, {"BUS-002", "warning"}, {"BUS-003", "off"}}};
    EXPECT_TRUE(ValidateConfigFile(&good).empty());

    ConfigFile bad{"Maximum", {{"BUS-010", "Error"}, {"KSEF-BUS-011", ""}}};
    // The checks are case-sensitive, so 'Maximum' and 'Error' fail and so does an empty severity;
    // the preset's warning comes first, then the rules' in key order.
    EXPECT_THAT(ValidateConfigFile(&bad),
                ::testing::ElementsAre(
                    "invalid preset \"Maximum\": must be essential, recommended, or maximum",
                    "invalid severity \"Error\" for rule BUS-010: must be error, warning, or off",
                    "invalid severity \"\" for rule KSEF-BUS-011: must be error, warning, or off"));
}

}  // namespace
}  // namespace valmoro::config
