// --list-rules (text table and JSON) and --version, run on the built binary.
#include <gtest/gtest.h>


#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"

#include "support/sha256.hpp"
#include "validator/temp_folder.hpp"

namespace valmoro {
namespace {

using testing::RunValmoro;

// No schema folder from the environment or a per-user folder: the embedded set.
const testing::ChildOptions kEmbeddedSchemas{"", "", {"KSEF_SCHEMA_PATH=", "USERPROFILE=", "HOME="}, false};

// Splits on '\n' with getline, so a final newline adds no empty line: "a\nb\n" gives two lines,
// and the counts below are of real rows.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(ListRules, TextTableListsTheActiveRules) {
    const auto r = RunValmoro({"--list-rules"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto out = lines(r.out);
    // Five lines come before the rows (title, registry and schema, a blank line, the headings, the
    // dashes), then one row for each of the 128 active rules.
    ASSERT_EQ(out.size(), 5u + 128u);
    EXPECT_EQ(out[0], "Valmoro - Active Business Rules (128 total: 124 single-file + 4 batch)");
    EXPECT_EQ(out[1], "Registry: 1.0.0 | Schema: FA(3) 1-0E");
    EXPECT_EQ(out[2], "");
    EXPECT_EQ(out[3], "ID               Scope        Tag            KSeF  Disable  Description"
                      "                                        Legal Basis");
    // The dash runs give the column widths: 15, 11, 13, 4, 7, 49 and 25, two spaces apart. Up to
    // the end of the Description column's gap that is 15+2+11+2+13+2+4+2+7+2+49+2 = 111 bytes, the
    // length the row checks cut at; up to the Description column it is 60. A cut title of 46 bytes
    // plus "..." fills the 49.
    EXPECT_EQ(out[4], std::string(15, '-') + "  " + std::string(11, '-') + "  " + std::string(13, '-') + "  " +
                          std::string(4, '-') + "  " + std::string(7, '-') + "  " + std::string(49, '-') + "  " +
                          std::string(25, '-'));
    // A 79-byte title is cut to 46 bytes and "..."; a short one is padded to its column.
    EXPECT_EQ(out[5].substr(0, 111), "KSEF-BUS-003     single_file  GOV_MANDATED   no    yes      "
                                     "All P_14_*W fields required for foreign curren...  ");
    EXPECT_EQ(out[6].substr(0, 111), "KSEF-BUS-004     single_file  GOV_MANDATED   no    yes      "
                                     "P_14_*W fields forbidden when currency is PLN      ");
    // KSeF refuses an invalid NIP, so rule 124 is mandated and cannot be switched off.
    const auto nip =
        std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("KSEF-BUS-124 ", 0) == 0; });
    ASSERT_NE(nip, out.end());
    // The first 60 bytes cover the ID through the Disable column, so the KSeF column reads yes and
    // Disable reads no.
    EXPECT_EQ(nip->substr(0, 60), "KSEF-BUS-124     single_file  GOV_MANDATED   yes   no       ");
    EXPECT_EQ(out.back().substr(0, 30), "KSEF-BUS-303     batch        ");
    // Inactive rules are not listed; rows follow the rule IDs in byte order.
    EXPECT_EQ(r.out.find("KSEF-BUS-092"), std::string::npos);
    // Each row begins with its rule ID padded to one width, so comparing whole rows compares IDs
    // first; begin()+5 skips the header lines.
    EXPECT_TRUE(std::is_sorted(out.begin() + 5, out.end()));
}

// "JSON" in capitals still gives JSON, whose output starts "{\n". A second --format replaces the
// first, and "yaml" falls back to the table. A --format with no value also gives the table, with
// exit code 0.
TEST(ListRules, FormatArgumentIsLowerCasedAndAnythingElseGivesTheTable) {
    const auto upper = RunValmoro({"--list-rules", "--format", "JSON"});
    ASSERT_EQ(upper.exitCode, 0);
    EXPECT_EQ(upper.out.substr(0, 2), "{\n");
    const auto last = RunValmoro({"--list-rules", "--format", "json", "--format", "yaml"});
    const auto dangling = RunValmoro({"--list-rules", "--format"});
    for (const auto* r : {&last, &dangling}) {
        EXPECT_EQ(r->exitCode, 0);
        // rfind with position 0 tests only whether the output starts with the title.
        EXPECT_EQ(r->out.rfind("Valmoro - Active Business Rules (", 0), 0u) << r->out.substr(0, 80);
    }
}

TEST(ListRules, JsonListingAndVersionCountsAgree) {
    const auto r = RunValmoro({"--list-rules", "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    // ordered_json keeps the keys in the order they were written, so their order can be compared
    // and not only their presence.
    const auto doc = nlohmann::ordered_json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"registry_version", "schema_version", "rules_count", "rules"}));
    EXPECT_EQ(doc["registry_version"], "1.0.0");
    EXPECT_EQ(doc["schema_version"], "FA(3) 1-0E");
    // ASSERT rather than EXPECT: the loop and the counts below rely on exactly 128 entries.
    ASSERT_EQ(doc["rules_count"], 128);
    ASSERT_EQ(doc["rules"].size(), 128u);
    int single = 0;
    int batch = 0;
    for (const auto& rule : doc["rules"]) {
        std::vector<std::string> ruleKeys;
        for (const auto& [k, v] : rule.items()) ruleKeys.push_back(k);
        EXPECT_EQ(ruleKeys, (std::vector<std::string>{"id", "description", "source_article", "status", "scope",
                                                      "classification_tag", "ksef_enforced", "disableable"}));
        if (rule["id"] == "KSEF-BUS-124") {
            EXPECT_EQ(rule["classification_tag"], "GOV_MANDATED");
            EXPECT_EQ(rule["ksef_enforced"], true);
            EXPECT_EQ(rule["disableable"], false);
        }
        if (rule["id"] == "KSEF-BUS-032") {
            EXPECT_TRUE(rule["ksef_enforced"].is_null());  // the registry does not say
        }
        // Any scope other than batch must be single_file; the two tallies must come to 124 and 4,
        // the same split the title of the text table and --version state.
        if (rule["scope"] == "batch") {
            ++batch;
            EXPECT_EQ(rule["status"], "HUMAN_VERIFIED");
        } else {
            ++single;
            EXPECT_EQ(rule["scope"], "single_file");
            EXPECT_EQ(rule["status"], "IMPLEMENTED");
        }
    }
    EXPECT_EQ(single, 124);
    EXPECT_EQ(batch, 4);
    // Non-ASCII text is written as it is, not as \u escapes.
    EXPECT_NE(r.out.find("Ustawa z dnia 11 marca 2004 r. o podatku od towarów i usług"), std::string::npos);

    // Run with the embedded schemas so that no schema folder on the test machine changes the
    // output.
    const auto version = RunValmoro({"--version"}, kEmbeddedSchemas);
    EXPECT_NE(version.out.find("Business Rules: 128 active (124 single-file + 4 batch) (registry v1.0.0)\n"),
              std::string::npos);
}

TEST(Version, PrintsProgramSchemaAndRuleIdentity) {
    const auto r = RunValmoro({"-v"}, kEmbeddedSchemas);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string schema = testing::readWholeFile(std::string(VALMORO_SCHEMA_DIR) + "/schemat.xsd");
    // Adjacent string literals are joined at compile time, so VALMORO_VERSION must expand to a
    // string literal. The digest is of the schema folder's schemat.xsd, so the embedded main
    // schema must match that file byte for byte.
    EXPECT_EQ(r.out, "valmoro " VALMORO_VERSION "\n"
                     "Ruleset: FA3_XSD_2026-01-25_v1.0.0\n"
                     "Schema SHA-256: " + valmoro::testing::Sha256Hex(schema) + "\n"
                     "Business Rules: 128 active (124 single-file + 4 batch) (registry v1.0.0)\n");
}

// The per-user folder validate --help names, ~/.valmoro/schemas/fa3, is read
// from HOME when USERPROFILE is not set: its own main schema's digest shows.
TEST(Version, PerUserSchemaFolderIsFoundThroughHome) {
    namespace fs = std::filesystem;
    testing::TempFolder home;
    const fs::path folder = home.path() / ".valmoro" / "schemas" / "fa3";
    fs::create_directories(folder);
    std::string list;
    for (const char* name :
         {"schemat.xsd", "StrukturyDanych_v10-0E.xsd", "ElementarneTypyDanych_v10-0E.xsd", "KodyKrajow_v10-0E.xsd"}) {
        std::string bytes = testing::readWholeFile(std::string(VALMORO_SCHEMA_DIR) + "/" + name);
        // Only the main schema gets an extra comment, so its digest differs from the embedded one
        // and the reported digest shows which set was loaded.
        if (std::string(name) == "schemat.xsd") bytes += "<!-- a per-user copy -->\n";
        testing::writeFile((folder / name).string(), bytes);
        // Each CHECKSUM line gives the digest of the bytes written and the file's name, two spaces
        // apart.
        list += testing::Sha256Hex(bytes) + "  " + name + "\n";
    }
    testing::writeFile((folder / "CHECKSUM.sha256").string(), list);
    const std::string ownDigest = testing::Sha256Hex(testing::readWholeFile((folder / "schemat.xsd").string()));

    // USERPROFILE and KSEF_SCHEMA_PATH are emptied, so HOME, pointing at the temporary folder, is
    // the only way to reach the per-user folder.
    const auto r = RunValmoro({"--version"}, {"", "", {"KSEF_SCHEMA_PATH=", "USERPROFILE=", "HOME=" + home.path().string()}, false});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Schema SHA-256: " + ownDigest + "\n"), std::string::npos) << r.out;
}

// A schema folder that does not exist changes only the schema line: the exit code stays 0 and the
// output still has four lines.
TEST(Version, UnloadableSchemaSetIsReportedInItsLineAndStillSucceeds) {
    const testing::ChildOptions missingFolder{"", "", {"KSEF_SCHEMA_PATH=/nonexistent/valmoro-schemas", "USERPROFILE=", "HOME="}, false};
    const auto r = RunValmoro({"--version"}, missingFolder);
    EXPECT_EQ(r.exitCode, 0);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2], "Schema SHA-256: error loading schema");
    // The rule counts do not depend on the schemas loading.
    EXPECT_EQ(out[3], "Business Rules: 128 active (124 single-file + 4 batch) (registry v1.0.0)");
}

}  // namespace
}  // namespace valmoro
