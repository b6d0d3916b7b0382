// The guidance table as data: the embedded table decodes, malformed tables are
// refused, and every reason code the evaluators can produce (as written in the
// rule sources) has a row or is a deliberate user of the generic fallback.
#include "logic/guidance/guidance_table.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "logic/engine/rule_table.hpp"

namespace valmoro::logic {
namespace {

namespace fs = std::filesystem;

// Codes that have no row of their own on purpose: the generic guidance, built
// from the rule's titles and the code, says what there is to say, and the
// registry's what-to-fix text stays.
const std::set<std::string> kFallbackCodes = {
    "KSEF-BUS-157_EMPTY_ZNAGLOWEK",
};

// Every reason-code name that a string literal of the rule sources begins
// with, mapped to the file it was found in.
std::map<std::string, std::string> codesInRuleSources() {
    const fs::path dir = fs::path(VALMORO_SOURCE_DIR) / "src" / "logic" / "rules";
    std::map<std::string, std::string> codes;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        // A literal opening with "KSEF-BUS-NNN_: the code name runs on over upper-case
        // letters, digits and underscores.
        constexpr std::string_view kOpen = "\"KSEF-BUS-";
        for (std::size_t at = source.find(kOpen); at != std::string::npos; at = source.find(kOpen, at + 1)) {
            std::size_t end = at + kOpen.size();
            bool numbered = end + 4 <= source.size() && source[end + 3] == '_';
            for (std::size_t i = 0; numbered && i < 3; ++i) numbered = std::isdigit(static_cast<unsigned char>(source[end + i]));
            if (!numbered) continue;
            end += 4;
            while (end < source.size() && (std::isupper(static_cast<unsigned char>(source[end])) ||
                                           std::isdigit(static_cast<unsigned char>(source[end])) || source[end] == '_')) {
                ++end;
            }
            codes.emplace(source.substr(at + 1, end - at - 1), entry.path().filename().string());
        }
    }
    return codes;
}

// A literal that ends in "_" is completed at run time (a bracket, a number).
bool hasRow(const GuidanceTable& table, const std::string& code) {
    if (code.back() != '_') return table.Find(code).Row != nullptr;
    for (const char* completion : {"1", "1W", "1_1"}) {
        if (table.Find(code + completion).Row != nullptr) return true;
    }
    return false;
}

TEST(GuidanceTable, EmbeddedTableDecodes) {
    std::string error;
    const GuidanceTable& table = EmbeddedGuidanceTable(&error);
    EXPECT_EQ(error, "");
    EXPECT_GE(table.Rows().size(), 148u);
}

TEST(GuidanceTable, EveryEvaluatorCodeHasARowOrUsesTheFallbackOnPurpose) {
    const GuidanceTable& table = EmbeddedGuidanceTable();
    const std::map<std::string, std::string> codes = codesInRuleSources();
    for (const auto& [code, file] : codes) {
        if (kFallbackCodes.count(code) != 0) continue;
        EXPECT_TRUE(hasRow(table, code)) << code << " (" << file << ") has no guidance row";
    }
    for (const std::string& code : kFallbackCodes) {
        EXPECT_EQ(table.Find(code).Row, nullptr) << code << " has a row now: take it off the fallback list";
    }
    // The scan must see every bound rule's codes, or codes built another way
    // would slip through unchecked.
    for (const RuleBinding& binding : RuleTable()) {
        if (binding.Evaluate == nullptr) continue;
        const std::string prefix = std::string(binding.RuleID) + "_";
        const auto found = codes.lower_bound(prefix);
        EXPECT_TRUE(found != codes.end() && found->first.rfind(prefix, 0) == 0)
            << binding.RuleID << " is bound, but no reason code of it was found in src/logic/rules";
    }
}

TEST(GuidanceTable, MatchingOrder) {
    const GuidanceTable& table = EmbeddedGuidanceTable();
    // Rule 003's prefix wins over the exact row of rule 001's twin code.
    const GuidanceHit first = table.Find("KSEF-BUS-003_MISSING_P_14_1W");
    ASSERT_NE(first.Row, nullptr);
    EXPECT_EQ(first.Row->Match, GuidanceMatch::FirstPrefix);
    EXPECT_EQ(table.Find("KSEF-BUS-001_MISSING_P_14_1W").Row->Match, GuidanceMatch::Exact);
    // Exact keys are compared after the cut; ordered rows take the whole code.
    EXPECT_EQ(table.Find("KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH|xml_line=3").Row->Match, GuidanceMatch::Exact);
    EXPECT_EQ(table.Find("KSEF-BUS-172_NONPOSITIVE_QUANTITY|line=2|P_8B=0").Row->Match, GuidanceMatch::OrderedPrefix);
    EXPECT_EQ(table.Find("KSEF-BUS-029_CORRECTION_MISSING_REASON").Row->Match, GuidanceMatch::OrderedEquals);
    EXPECT_EQ(table.Find("KSEF-BUS-029_CORRECTION_MISSING_REASON|x=1").Row, nullptr);
    EXPECT_EQ(table.Find("KSEF-BUS-070_DUPLICATE_12").Row->Match, GuidanceMatch::Prefix);
    EXPECT_EQ(table.Find("KSEF-BUS-500_READ_ERROR").Row->Match, GuidanceMatch::Suffix);
    EXPECT_EQ(table.Find("KSEF-BUS-043_TOTAL_MISMATCHES").Row, nullptr);
    EXPECT_EQ(table.Find("").Row, nullptr);
}

TEST(GuidanceTable, RefusesMalformedTables) {
    struct Case {
        std::string name;
        std::string document;
        std::string error;  // a fragment of the error
    } cases[] = {
        {"not JSON", "{", "guidance row 0"},
        {"unknown match", R"({"rows":[{"keys":["A"],"match":"fuzzy"}]})", "unknown match"},
        {"no keys", R"({"rows":[{"keys":[],"match":"exact"}]})", "without keys"},
        {"key twice", R"({"rows":[{"keys":["A"],"match":"exact"},{"keys":["A"],"match":"exact"}]})", "twice"},
        {"placeholder without value", R"({"rows":[{"keys":["A"],"match":"exact","problem_pl":"${field}"}]})",
         "${field}"},
        {"unknown builder", R"({"rows":[{"keys":["A"],"match":"exact","evidence":["builder:nope"]}]})",
         "unknown evidence builder"},
        {"unknown item", R"({"rows":[{"keys":["A"],"match":"exact","evidence":["xyz"]}]})", "unknown evidence item"},
        {"unknown params", R"({"rows":[{"keys":["A"],"match":"exact","params":"nope"}]})", "unknown params"},
        {"keys with different vars",
         R"({"rows":[{"keys":[{"key":"A","vars":{"b":"1"}},"B"],"match":"exact"}]})", "differ"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(GuidanceTable::Load(c.document, &error).has_value()) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    const auto ok = GuidanceTable::Load(
        R"({"rows":[{"keys":[{"key":"A","vars":{"b":"1"}}],"match":"exact","problem_en":"${b} ${date}",)"
        R"("params":"date_future","evidence":["v:P_${b}",{"pipe":[["x","y"]]}]}]})",
        &error);
    EXPECT_TRUE(ok.has_value()) << error;
}

}  // namespace
}  // namespace valmoro::logic
