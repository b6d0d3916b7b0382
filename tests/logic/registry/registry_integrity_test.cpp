// The embedded registry against the rule catalogue, transcribed by hand from
// the catalogue table and its lists, independently of the registry sources:
// any drift in the functional columns (tier, tag, severity, disableable,
// activity, review status, KSeF enforcement, which texts a rule carries)
// fails here. Also recomputes every stored hash.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "logic/registry/registry.hpp"

#include "support/sha256.hpp"

namespace valmoro::logic {
namespace {

struct CatalogueRow {
    int number;
    const char* tier;
    const char* tag;
    const char* severity;
    bool disableable;
};

// One row per rule, as the catalogue table lists them. Rows 6 and 8 depart from
// the catalogue as first written: the VAT Act requires no exchange rate on an
// invoice (006) and allows one on a PLN invoice whose amounts were converted
// from a foreign currency (008), so both only warn.
constexpr CatalogueRow kCatalogue[] = {
    {1, "P2", "BEST_PRACTICE", "error", true},    {2, "P2", "GOV_MANDATED", "error", false},
    {3, "P2", "GOV_MANDATED", "error", true},     {4, "P2", "GOV_MANDATED", "error", true},
    {5, "P1", "GOV_MANDATED", "error", true},     {6, "P2", "BEST_PRACTICE", "warning", true},
    {7, "P1", "GOV_MANDATED", "error", true},     {8, "P2", "BEST_PRACTICE", "warning", true},
    {10, "P1", "GOV_MANDATED", "error", true},    {11, "P2", "BEST_PRACTICE", "error", true},
    {12, "P2", "INFERRED", "warning", true},      {20, "P1", "GOV_MANDATED", "error", true},
    {21, "P1", "BEST_PRACTICE", "warning", true}, {29, "P2", "BEST_PRACTICE", "warning", true},
    {30, "P2", "GOV_MANDATED", "error", false},   {31, "P2", "BEST_PRACTICE", "error", true},
    {32, "P2", "BEST_PRACTICE", "error", true},   {40, "P1", "GOV_MANDATED", "error", true},
    {41, "P1", "GOV_MANDATED", "error", true},    {42, "P1", "GOV_MANDATED", "error", true},
    {43, "P1", "GOV_MANDATED", "error", true},    {44, "P1", "GOV_MANDATED", "error", true},
    {45, "P1", "GOV_MANDATED", "error", true},    {46, "P2", "BEST_PRACTICE", "error", true},
    {49, "P2", "BEST_PRACTICE", "error", true},   {50, "P1", "GOV_MANDATED", "error", false},
    {51, "P1", "GOV_MANDATED", "error", true},    {52, "P2", "BEST_PRACTICE", "warning", true},
    {53, "P1", "GOV_MANDATED", "error", true},    {54, "P1", "GOV_MANDATED", "error", false},
    {55, "P1", "GOV_MANDATED", "error", true},    {56, "P1", "GOV_MANDATED", "error", true},
    {57, "P1", "INFERRED", "error", true},        {58, "P2", "GOV_MANDATED", "error", false},
    {59, "P2", "GOV_MANDATED", "error", false},   {60, "P2", "BEST_PRACTICE", "error", true},
    {61, "P2", "BEST_PRACTICE", "error", true},   {62, "P2", "BEST_PRACTICE", "error", true},
    {63, "P1", "GOV_MANDATED", "error", false},   {64, "P1", "GOV_MANDATED", "error", false},
    {65, "P1", "GOV_MANDATED", "error", true},    {66, "P1", "GOV_MANDATED", "error", true},
    {67, "P1", "GOV_MANDATED", "error", true},    {68, "P1", "GOV_MANDATED", "error", true},
    {70, "P2", "BEST_PRACTICE", "warning", true}, {71, "P1", "GOV_MANDATED", "error", true},
    {72, "P2", "BEST_PRACTICE", "error", true},   {73, "P1", "GOV_MANDATED", "error", true},
    {74, "P1", "GOV_MANDATED", "error", false},   {75, "P1", "GOV_MANDATED", "error", false},
    {78, "P2", "HEURISTIC", "warning", true},     {80, "P1", "GOV_MANDATED", "error", true},
    {81, "P1", "GOV_MANDATED", "error", true},    {82, "P1", "GOV_MANDATED", "error", true},
    {83, "P1", "GOV_MANDATED", "error", true},    {84, "P1", "GOV_MANDATED", "error", true},
    {85, "P1", "GOV_MANDATED", "error", true},    {86, "P1", "GOV_MANDATED", "error", true},
    {87, "P1", "GOV_MANDATED", "error", true},    {88, "P1", "GOV_MANDATED", "error", true},
    {89, "P1", "GOV_MANDATED", "error", true},    {90, "P1", "GOV_MANDATED", "error", true},
    {91, "P1", "GOV_MANDATED", "error", true},    {92, "P1", "GOV_MANDATED", "error", true},
    {93, "P1", "HEURISTIC", "warning", true},     {94, "P1", "GOV_MANDATED", "error", true},
    {100, "P1", "GOV_MANDATED", "error", true},   {101, "P1", "GOV_MANDATED", "error", true},
    {102, "P1", "GOV_MANDATED", "error", true},   {103, "P1", "GOV_MANDATED", "error", true},
    {104, "P1", "GOV_MANDATED", "error", true},   {105, "P1", "GOV_MANDATED", "error", true},
    {106, "P1", "GOV_MANDATED", "error", true},   {107, "P1", "BEST_PRACTICE", "warning", true},
    {108, "P1", "BEST_PRACTICE", "error", true},  {109, "P1", "GOV_MANDATED", "error", true},
    {110, "P1", "INFERRED", "warning", true},     {114, "P1", "GOV_MANDATED", "error", true},
    {115, "P2", "BEST_PRACTICE", "warning", true}, {117, "P2", "GOV_MANDATED", "error", true},
    {120, "P1", "GOV_MANDATED", "error", false},  {121, "P1", "GOV_MANDATED", "error", false},
    {122, "P1", "GOV_MANDATED", "error", true},   {123, "P1", "GOV_MANDATED", "error", false},
    {124, "P2", "GOV_MANDATED", "error", false}, {125, "P1", "BEST_PRACTICE", "error", true},
    {126, "P1", "GOV_MANDATED", "error", false},  {127, "P2", "INFERRED", "error", true},
    {128, "P2", "INFERRED", "error", false},      {129, "P2", "INFERRED", "error", false},
    {130, "P1", "GOV_MANDATED", "error", true},   {131, "P2", "BEST_PRACTICE", "warning", true},
    {133, "P1", "GOV_MANDATED", "error", false},  {135, "P1", "INFERRED", "error", true},
    {136, "P2", "GOV_MANDATED", "error", false},  {137, "P1", "GOV_MANDATED", "error", false},
    {138, "P2", "GOV_MANDATED", "error", true},   {139, "P2", "BEST_PRACTICE", "warning", true},
    {140, "P2", "BEST_PRACTICE", "warning", true}, {148, "P2", "HEURISTIC", "warning", true},
    {149, "P2", "GOV_MANDATED", "error", false},  {151, "P1", "GOV_MANDATED", "error", false},
    {152, "P1", "GOV_MANDATED", "error", false},  {153, "P1", "GOV_MANDATED", "error", false},
    {154, "P1", "GOV_MANDATED", "error", false},  {155, "P1", "GOV_MANDATED", "error", false},
    {156, "P1", "GOV_MANDATED", "error", false},  {157, "P2", "BEST_PRACTICE", "warning", true},
    {158, "P2", "INFERRED", "error", true},       {159, "P2", "GOV_MANDATED", "error", false},
    {163, "P2", "SECURITY", "error", false},      {167, "P2", "GOV_MANDATED", "error", false},
    {168, "P2", "HEURISTIC", "warning", true},    {169, "P2", "HEURISTIC", "warning", true},
    {170, "P2", "HEURISTIC", "warning", true},    {171, "P2", "GOV_MANDATED", "error", false},
    {172, "P1", "INFERRED", "error", true},       {173, "P1", "INFERRED", "error", true},
    {174, "P1", "INFERRED", "error", true},       {175, "P1", "GOV_MANDATED", "error", true},
    {176, "P1", "INFERRED", "error", true},       {177, "P1", "GOV_MANDATED", "error", true},
    {185, "P2", "HEURISTIC", "warning", true},    {189, "P2", "BEST_PRACTICE", "warning", true},
    {190, "P2", "SECURITY", "warning", true},     {191, "P2", "SECURITY", "warning", true},
    {192, "P2", "SECURITY", "warning", true},     {193, "P2", "HEURISTIC", "warning", true},
    {194, "P1", "GOV_MANDATED", "error", true},   {195, "P2", "BEST_PRACTICE", "warning", true},
    {196, "P2", "BEST_PRACTICE", "warning", true}, {197, "P2", "HEURISTIC", "warning", true},
    {198, "P2", "HEURISTIC", "warning", true},    {199, "P2", "BEST_PRACTICE", "warning", true},
    {200, "P1", "BEST_PRACTICE", "warning", true}, {201, "P2", "SECURITY", "error", false},
    {202, "P2", "SECURITY", "error", false},      {210, "P2", "HEURISTIC", "warning", true},
    {211, "P2", "HEURISTIC", "warning", true},    {300, "P1", "GOV_MANDATED", "error", false},
    {301, "P1", "GOV_MANDATED", "error", false},  {302, "P2", "BATCH_CHECK", "error", true},
    {303, "P2", "HEURISTIC", "warning", true},
};

// The catalogue's lists of departures from the common values. Against the
// catalogue as first written: KSeF does not refuse what 059, 157, 158, 159 and
// 167 find (the FA(3) schema allows it and KSeF's checks on receipt leave it
// alone), and whether it refuses a processing instruction (202) is not
// documented; 157 and 158 can therefore be switched off.
const std::set<int> kInactive = {1, 2, 54, 56, 63, 64, 92, 117, 123, 137, 138, 148, 149, 171, 196};
const std::set<int> kDeactivated = {1, 54, 56, 63, 64, 117, 123, 196};
const std::set<int> kDraftConflict = {2};
const std::set<int> kBatch = {300, 301, 302, 303};  // HUMAN_VERIFIED and BATCH_CHECK
const std::set<int> kKsefTrue = {30,  58,  74,  75,  124, 128, 129, 133, 137, 149,
                                 151, 152, 153, 154, 155, 156, 171, 300, 301};
const std::set<int> kKsefAbsent = {1, 2, 32, 50, 54, 63, 64, 120, 121, 123, 126, 127, 136, 196, 202};
const std::set<int> kNoProblemFixOrBasis = {1, 2, 54, 63, 64, 117, 123, 149, 196};
// 007, 040 to 044 and 088 carry a passage beyond the catalogue as first
// written: it records where each holds back, so as not to fail what the Act
// allows.
const std::set<int> kNoPassage = {1,  2,  5,  31, 32, 50, 51, 54, 63, 64, 71, 80, 81, 82,
                                  83, 84, 85, 86, 87, 89, 90, 91, 92, 117, 123, 149, 196};
const std::set<int> kNoEnglishPassageOnly = {56, 137, 138, 171};
const std::set<int> kDeactivationReason = {2, 54, 56, 63, 64, 117, 123, 148, 171};
const std::set<int> kArticleRef = {152};

std::string ruleID(int number) {
    std::string digits = std::to_string(number);
    return "KSEF-BUS-" + std::string(3 - digits.size(), '0') + digits;
}

Registry loadEmbedded() {
    std::string error;
    auto registry = LoadEmbeddedRegistry(&error);
    if (!registry) ADD_FAILURE() << "embedded registry does not load: " << error;
    return registry.value_or(Registry{});
}

TEST(RegistryIntegrity, EmbeddedRegistryMatchesCatalogueTable) {
    const Registry registry = loadEmbedded();
    EXPECT_EQ(registry.RegistryVersion, "1.0.0");
    ASSERT_EQ(registry.Rules.size(), std::size(kCatalogue));
    for (std::size_t i = 0; i < std::size(kCatalogue); ++i) {
        const CatalogueRow& row = kCatalogue[i];
        const RegistryRule& rule = registry.Rules[i];
        const std::string id = ruleID(row.number);
        SCOPED_TRACE(id);
        ASSERT_EQ(rule.RuleID, id);
        EXPECT_EQ(rule.SourceTier, row.tier);
        EXPECT_EQ(rule.ClassificationTag, row.tag);
        EXPECT_EQ(rule.DefaultSeverity, row.severity);
        EXPECT_EQ(rule.Disableable, row.disableable);
        EXPECT_EQ(rule.Active, kInactive.count(row.number) == 0);
        EXPECT_EQ(rule.ValidationType, "LOGIC_RULE");

        const bool batch = kBatch.count(row.number) > 0;
        EXPECT_EQ(rule.Classification, batch ? "BATCH_CHECK" : "OFFLINE_DETERMINISTIC");
        std::string status = "IMPLEMENTED";
        if (kDeactivated.count(row.number)) status = "DEACTIVATED";
        if (kDraftConflict.count(row.number)) status = "DRAFT_CONFLICT";
        if (batch) status = "HUMAN_VERIFIED";
        EXPECT_EQ(rule.AuditStatus, status);

        if (kKsefAbsent.count(row.number)) {
            EXPECT_FALSE(rule.KsefEnforced.has_value());
        } else {
            ASSERT_TRUE(rule.KsefEnforced.has_value());
            EXPECT_EQ(*rule.KsefEnforced, kKsefTrue.count(row.number) > 0);
        }

        // Texts every rule carries.
        EXPECT_FALSE(rule.TitlePL.empty());
        EXPECT_FALSE(rule.TitleEN.empty());
        EXPECT_FALSE(rule.SourceRef.empty());
        EXPECT_FALSE(rule.SourceURL.empty());

        const bool guided = kNoProblemFixOrBasis.count(row.number) == 0;
        EXPECT_EQ(!rule.ProblemPL.empty(), guided);
        EXPECT_EQ(!rule.ProblemEN.empty(), guided);
        EXPECT_EQ(!rule.WhatToFixPL.empty(), guided);
        EXPECT_EQ(!rule.WhatToFixEN.empty(), guided);
        if (guided) {
            EXPECT_GE(rule.LegalBasis.size(), 1u);
            EXPECT_LE(rule.LegalBasis.size(), 7u);
        } else {
            EXPECT_TRUE(rule.LegalBasis.empty());
        }

        const bool passage = kNoPassage.count(row.number) == 0;
        EXPECT_EQ(!rule.SourcePassagePL.empty(), passage);
        EXPECT_EQ(!rule.PassageHash.empty(), passage);
        EXPECT_EQ(!rule.SourcePassageEN.empty(), passage && kNoEnglishPassageOnly.count(row.number) == 0);

        EXPECT_EQ(!rule.DeactivationReason.empty(), kDeactivationReason.count(row.number) > 0);
        EXPECT_EQ(!rule.ArticleRef.empty(), kArticleRef.count(row.number) > 0);
        EXPECT_TRUE(rule.ArtifactSHA256.empty());
    }
}

TEST(RegistryIntegrity, CatalogueCountsAddUp) {
    const Registry registry = loadEmbedded();
    std::map<std::string, int> tiers, tags, severities, statuses;
    int disableable = 0, active = 0, enforceable = 0, batch = 0;
    for (const auto& rule : registry.Rules) {
        ++tiers[rule.SourceTier];
        ++tags[rule.ClassificationTag];
        ++severities[rule.DefaultSeverity];
        ++statuses[rule.AuditStatus];
        disableable += rule.Disableable;
        active += rule.Active;
        enforceable += IsRuleEnforceable(rule);
        batch += IsActiveBatchRule(rule);
    }
    EXPECT_EQ(registry.Rules.size(), 143u);
    EXPECT_EQ(tiers, (std::map<std::string, int>{{"P1", 81}, {"P2", 62}}));
    EXPECT_EQ(tags, (std::map<std::string, int>{{"GOV_MANDATED", 82}, {"BEST_PRACTICE", 29}, {"INFERRED", 12},
                                                {"HEURISTIC", 13}, {"SECURITY", 6}, {"BATCH_CHECK", 1}}));
    EXPECT_EQ(severities, (std::map<std::string, int>{{"error", 108}, {"warning", 35}}));
    EXPECT_EQ(statuses, (std::map<std::string, int>{{"IMPLEMENTED", 130}, {"DEACTIVATED", 8},
                                                    {"DRAFT_CONFLICT", 1}, {"HUMAN_VERIFIED", 4}}));
    EXPECT_EQ(disableable, 108);
    EXPECT_EQ(active, 128);
    EXPECT_EQ(enforceable, 124);
    EXPECT_EQ(batch, 4);
}

// What KSeF refuses, no setting lets through: a rule whose finding KSeF
// refuses is an error that cannot be switched off or demoted, so it runs under
// every preset and its finding fails the file.
TEST(RegistryIntegrity, RulesKSeFEnforcesAreErrorsThatCannotBeSwitchedOff) {
    for (const auto& rule : loadEmbedded().Rules) {
        if (!rule.KsefEnforced.value_or(false)) continue;
        SCOPED_TRACE(rule.RuleID);
        EXPECT_EQ(rule.DefaultSeverity, "error");
        EXPECT_FALSE(rule.Disableable);
    }
}

// The stored hashes are written by the generator; recomputing them here
// catches a hand edit of the embedded file or a stale generation.
TEST(RegistryIntegrity, StoredHashesMatchTheirTexts) {
    const Registry registry = loadEmbedded();
    for (const auto& rule : registry.Rules) {
        SCOPED_TRACE(rule.RuleID);
        EXPECT_EQ(rule.QuoteHash, valmoro::testing::Sha256Hex(rule.SourceQuotePL));
        if (!rule.SourcePassagePL.empty()) {
            EXPECT_EQ(rule.PassageHash, valmoro::testing::Sha256Hex(rule.SourcePassagePL));
        }
    }
}

TEST(RegistryIntegrity, ProvenanceTextsFollowTheHouseConventions) {
    const Registry registry = loadEmbedded();
    for (const auto& rule : registry.Rules) {
        SCOPED_TRACE(rule.RuleID);
        // Role labels, never person names, and never the same for one rule.
        EXPECT_NE(rule.Author, rule.Reviewer);
        for (const std::string* label : {&rule.Author, &rule.Reviewer}) {
            EXPECT_EQ(label->find(' '), std::string::npos) << *label;
        }
        if (rule.QuoteType == "description") {
            EXPECT_EQ(rule.SourceQuotePL.str().rfind("[Opis reguły:] ", 0), 0u);
            EXPECT_EQ(rule.SourceQuoteEN.str().rfind("[Rule description:] ", 0), 0u);
        } else {
            EXPECT_EQ(rule.QuoteType, "verbatim");
        }
        EXPECT_GE(rule.ReviewedAt, "2026-02-07");
        EXPECT_LE(rule.ReviewedAt, "2026-04-12");
        // The listing cuts long English titles after 46 bytes; the cut must
        // not split a UTF-8 sequence.
        if (rule.TitleEN.size() > 49) {
            EXPECT_NE(static_cast<unsigned char>(rule.TitleEN[46]) & 0xC0, 0x80) << rule.TitleEN;
        }
    }
}

// The embedded file must be exactly what the generator makes of the reviewed
// sources: an edit of a source without regenerating fails here.
TEST(RegistryIntegrity, EmbeddedFileIsUpToDateWithItsSources) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 not installed";
    const std::string command =
        "/usr/bin/python3 " VALMORO_SOURCE_DIR "/tools/registry/generate.py --check";
    EXPECT_EQ(std::system(command.c_str()), 0) << "run tools/registry/generate.py";
}

}  // namespace
}  // namespace valmoro::logic
