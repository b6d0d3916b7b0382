// Resolution of the schema set: --schema folder, KSEF_SCHEMA_PATH, the per-user
// folder and the embedded set, each verified against its checksum list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "schema/checksum.hpp"
#include "schema/loader.hpp"
#include "validator/temp_folder.hpp"

namespace valmoro::schema {
namespace {

using testing::TempFolder;

// SHA-256 of the published schemat.xsd, as its checksum list gives it.
constexpr std::string_view kPublishedMainSHA256 = "b646b6b525f51adf1bb2545f111fc8ca6e7aa6dd2f98948f1667d3695c06d958";

// The five files that make up a set: four schemas and the checksum list that the loader verifies
// them against.
const char* const kSetFiles[] = {"schemat.xsd", "StrukturyDanych_v10-0E.xsd", "ElementarneTypyDanych_v10-0E.xsd",
                                 "KodyKrajow_v10-0E.xsd", "CHECKSUM.sha256"};

// A copy of the published set in `folder`.
void copyPublishedSet(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const char* name : kSetFiles) {
        std::filesystem::copy_file(std::filesystem::path(VALMORO_SCHEMA_DIR) / name, folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
        // Each copy is made readable and writable by its owner, so that changeOneByte and the
        // writes of the checksum list can later rewrite files copied from a read-only source.
        std::filesystem::permissions(folder / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

// Changes one byte of a file (a blank inside the first comment-free line).
void changeOneByte(const std::filesystem::path& file) {
    std::string bytes = testing::readFile(file.string());
    // Flips the middle byte: an 'x' becomes 'y' and anything else becomes 'x', so the byte always
    // differs and the size stays the same. For a 31547-byte file this changes byte 15773.
    bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'x' ? 'y' : 'x';
    testing::writeFile(file.string(), bytes);
}

// Looks names up in a fixed map. A name that is not in the map returns an empty string, the same
// as a variable set to empty.
EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) {
        auto it = values.find(name);
        return it == values.end() ? std::string{} : it->second;
    };
}

// Gives the per-user set's folder, <home>/.valmoro/schemas/fa3, for a given home folder.
std::string userFolder(const TempFolder& home) { return (home.path() / ".valmoro" / "schemas" / "fa3").string(); }

TEST(Loader, EmbeddedSetWhenNothingElseIsConfigured) {
    std::string error;
    // With no override, no KSEF_SCHEMA_PATH and no home variable, the lookup reaches the embedded
    // set.
    const auto set = NewLoader().WithEnvironment(environment({})).Load(&error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->Source, SchemaSource::Embedded);
    EXPECT_EQ(set->RulesetID, "FA3_XSD_2026-01-25_v1.0.0");
    EXPECT_EQ(set->MainSHA256, kPublishedMainSHA256);
    EXPECT_EQ(set->MainSchema.size(), 183798u);
    EXPECT_EQ(set->CountryCodesSchema.size(), 39446u);
    EXPECT_EQ(GetMainSchemaSHA256(), kPublishedMainSHA256);
    EXPECT_FALSE(VerifyEmbeddedChecksums());
}

TEST(Loader, OverrideFolderIsUsedAndVerified) {
    TempFolder dir;
    copyPublishedSet(dir.path());
    std::string error;
    auto set = NewLoader().WithOverride(dir.path().string()).WithEnvironment(environment({})).Load(&error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->Source, SchemaSource::Option);
    EXPECT_EQ(set->MainSHA256, kPublishedMainSHA256);

    // A change to a schema other than the main one is still caught, and the error names that file
    // after the source's prefix.
    changeOneByte(dir.path() / "StrukturyDanych_v10-0E.xsd");
    set = NewLoader().WithOverride(dir.path().string()).WithEnvironment(environment({})).Load(&error);
    EXPECT_FALSE(set);
    EXPECT_EQ(error, "--schema override: checksum mismatch for StrukturyDanych_v10-0E.xsd");
}

TEST(Loader, BrokenOverrideFolderNeverFallsBack) {
    TempFolder dir;
    copyPublishedSet(dir.path());
    // Without its checksum list, an override folder fails the load outright instead of giving way
    // to the per-user or embedded set.
    std::filesystem::remove(dir.path() / "CHECKSUM.sha256");
    std::string error;
    EXPECT_FALSE(NewLoader().WithOverride(dir.path().string()).WithEnvironment(environment({})).Load(&error));
    EXPECT_EQ(error, "--schema override: failed to read checksum file: open " + dir.file("CHECKSUM.sha256") +
                         ": no such file or directory");

    // For a folder that does not exist, the main schema is the first read to fail, so its path is
    // the one the error names.
    const std::string missing = dir.file("no-such-folder");
    EXPECT_FALSE(NewLoader().WithOverride(missing).WithEnvironment(environment({})).Load(&error));
    EXPECT_EQ(error, "--schema override: failed to read main schema: open " + missing +
                         "/schemat.xsd: no such file or directory");
}

TEST(Loader, EnvironmentFolderComesAfterTheOption) {
    TempFolder env;
    TempFolder option;
    copyPublishedSet(env.path());
    copyPublishedSet(option.path());
    const auto lookup = environment({{"KSEF_SCHEMA_PATH", env.path().string()}});
    std::string error;
    auto set = NewLoader().WithEnvironment(lookup).Load(&error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->Source, SchemaSource::Environment);
    // Both folders hold a valid set, so the source shows precedence alone: the option wins over
    // the environment.
    set = NewLoader().WithEnvironment(lookup).WithOverride(option.path().string()).Load(&error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->Source, SchemaSource::Option);

    // Unlike the per-user folder, a KSEF_SCHEMA_PATH folder that fails its checksums is an error,
    // not a reason to fall back.
    changeOneByte(env.path() / "schemat.xsd");
    EXPECT_FALSE(NewLoader().WithEnvironment(lookup).Load(&error));
    EXPECT_EQ(error, "KSEF_SCHEMA_PATH: checksum mismatch for schemat.xsd");

    // Set but empty counts as not set.
    set = NewLoader().WithEnvironment(environment({{"KSEF_SCHEMA_PATH", ""}})).Load(&error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->Source, SchemaSource::Embedded);
}

TEST(Loader, PerUserFolderIsUsedOnlyWhenItLoads) {
    TempFolder home;
    copyPublishedSet(userFolder(home));
    const auto lookup = environment({{"USERPROFILE", home.path().string()}});
    std::string error;
    auto set = NewLoader().WithEnvironment(lookup).Load(&error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->Source, SchemaSource::UserFolder);

    // A per-user set that fails verification is passed over without an error. The embedded set
    // loads in its place, which the published main hash confirms.
    changeOneByte(std::filesystem::path(userFolder(home)) / "schemat.xsd");
    set = NewLoader().WithEnvironment(lookup).Load(&error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->Source, SchemaSource::Embedded);
    EXPECT_EQ(set->MainSHA256, kPublishedMainSHA256);
}

// The per-user folder lies in the home folder: USERPROFILE when set and not
// empty, otherwise HOME (the "~" that validate --help names).
TEST(Loader, PerUserFolderIsInTheHomeFolder) {
    TempFolder withSet;
    TempFolder withoutSet;
    copyPublishedSet(userFolder(withSet));
    const std::string with = withSet.path().string();
    const std::string without = withoutSet.path().string();
    struct Case {
        std::map<std::string, std::string> env;
        SchemaSource source;
    };
    // USERPROFILE is used whenever it is not empty, even if it holds no set while HOME does (the
    // fifth case). HOME is read only when USERPROFILE is unset or empty, and an empty HOME leads
    // to the embedded set.
    const Case cases[] = {
        {{{"HOME", with}}, SchemaSource::UserFolder},
        {{{"USERPROFILE", with}}, SchemaSource::UserFolder},
        {{{"USERPROFILE", ""}, {"HOME", with}}, SchemaSource::UserFolder},
        {{{"USERPROFILE", with}, {"HOME", without}}, SchemaSource::UserFolder},
        {{{"USERPROFILE", without}, {"HOME", with}}, SchemaSource::Embedded},
        {{{"HOME", ""}}, SchemaSource::Embedded},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto set = NewLoader().WithEnvironment(environment(c.env)).Load(&error);
        ASSERT_TRUE(set) << error;
        // Prints the environment of the failing case, since the cases have no names.
        EXPECT_EQ(set->Source, c.source) << (c.env.count("USERPROFILE") ? "USERPROFILE=" + c.env.at("USERPROFILE") : "")
                                         << (c.env.count("HOME") ? " HOME=" + c.env.at("HOME") : "");
    }
}

TEST(LoadFolder, TheListMustVerifyEverySchemaFile) {
    TempFolder dir;
    copyPublishedSet(dir.path());
    const std::string published = testing::readFile(dir.file("CHECKSUM.sha256"));
    // The published list in "sha256sum -b" form, with an entry for another file.
    std::string binary;
    // Rewrites each line from "<hash>  <name>" to "<hash> *<name>": the first 64 characters are
    // kept, the two at positions 64 and 65 become " *", and the name follows from position 66.
    // Lines of 66 characters or fewer are dropped.
    for (std::size_t at = 0; at < published.size();) {
        std::size_t end = published.find('\n', at);
        if (end == std::string::npos) end = published.size();
        std::string line = published.substr(at, end - at);
        if (line.size() > 66) binary += line.substr(0, 64) + " *" + line.substr(66) + "\n";
        at = end + 1;
    }
    // Adds an entry for a file outside the set, to show that the list may name more files than the
    // schemas it must cover.
    binary += std::string(64, '0') + " *README.md\n";
    // Replaces the first match only. The two leading blanks tie the match to the name field of a
    // text-mode line.
    auto withName = [&](const std::string& from, const std::string& to) {
        std::string list = published;
        list.replace(list.find(from), from.size(), to);
        return list;
    };
    struct Case {
        std::string list;
        std::string error;  // empty: the set loads
    };
    // Names are matched exactly: an upper-case or lower-case spelling counts as not listed. The
    // last case shows that the hash field is read up to the first blank, so "not" gives a length
    // of 3.
    const Case cases[] = {
        {published, ""},
        {binary, ""},
        {"# no entries\n\n", "checksum file does not list schemat.xsd"},
        {withName("  schemat.xsd", "  SCHEMAT.XSD"), "checksum file does not list schemat.xsd"},
        {withName("  KodyKrajow_v10-0E.xsd", "  kodykrajow_v10-0e.xsd"), "checksum file does not list KodyKrajow_v10-0E.xsd"},
        {published + "\nnot a checksum line\n", "failed to parse checksum file: invalid hash length at line 5: expected 64 hex chars, got 3"},
    };
    for (const auto& c : cases) {
        testing::writeFile(dir.file("CHECKSUM.sha256"), c.list);
        std::string error;
        // LoadFolder's errors carry no source prefix; Load adds prefixes such as "--schema
        // override: ".
        const auto set = LoadFolder(dir.path().string(), SchemaSource::Option, &error);
        EXPECT_EQ(error, c.error) << c.list;
        EXPECT_EQ(set.has_value(), c.error.empty()) << c.list;
    }

    // The binary-mode list still catches a changed file.
    changeOneByte(dir.path() / "schemat.xsd");
    testing::writeFile(dir.file("CHECKSUM.sha256"), binary);
    std::string error;
    EXPECT_FALSE(LoadFolder(dir.path().string(), SchemaSource::Option, &error));
    EXPECT_EQ(error, "checksum mismatch for schemat.xsd");
}

}  // namespace
}  // namespace valmoro::schema
