// Decoding, loading and the enforceability tests of the rule registry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>


#include "logic/registry/registry.hpp"

#include "support/sha256.hpp"

namespace valmoro::logic {
namespace {

using nlohmann::ordered_json;

// A rule that passes every provenance check.
ordered_json validRule(const std::string& id) {
    // quote_hash is computed from this very string, so editing the quote keeps the pair matching;
    // a hash typed in by hand would fail the content check after any edit.
    const std::string quote = "[Opis reguły:] Kwoty podatku wykazuje się w złotych.";
    // Sets every field the provenance checks read: tier P1, an IMPLEMENTED OFFLINE_DETERMINISTIC
    // rule, and an author who differs from the reviewer. A test can therefore break exactly one
    // key. ordered_json keeps the keys in this order when dumped.
    return {{"rule_id", id},
            {"source_tier", "P1"},
            {"source_url", "https://example.invalid/act.pdf"},
            {"source_ref", "art. 106e ust. 11"},
            {"source_quote_pl", quote},
            {"source_quote_en", "[Rule description:] VAT is shown in PLN."},
            {"quote_hash", valmoro::testing::Sha256Hex(quote)},
            {"validation_type", "LOGIC_RULE"},
            {"classification", "OFFLINE_DETERMINISTIC"},
            {"audit_status", "IMPLEMENTED"},
            {"reviewer", "vat_logic_reviewer"},
            {"reviewed_at", "2026-02-07"},
            {"author", "rules_author"},
            {"active", true}};
}

// Serialises a root object holding a version and the rules in the given order; the document index
// in error messages follows this order.
std::string document(const std::vector<ordered_json>& rules) {
    ordered_json doc = {{"registry_version", "1.0.0"}, {"rules", rules}};
    return doc.dump();
}

// The IDs go in descending and come back ascending, so the loader reorders them after decoding.
// The first rule pairs BATCH_CHECK with HUMAN_VERIFIED, which the provenance checks accept because
// only IMPLEMENTED rules must be OFFLINE_DETERMINISTIC.
TEST(RegistryLoad, SortsRulesByIDInByteOrderKeepingEqualIDsInDocumentOrder) {
    auto r300 = validRule("KSEF-BUS-300");
    r300["classification"] = "BATCH_CHECK";
    r300["audit_status"] = "HUMAN_VERIFIED";
    std::string error;
    auto registry = LoadRegistryFromJSON(document({r300, validRule("KSEF-BUS-211"), validRule("KSEF-BUS-003")}), &error);
    // If no registry comes back, the streamed error prints the loader's message.
    ASSERT_TRUE(registry) << error;
    ASSERT_EQ(registry->Rules.size(), 3u);
    EXPECT_EQ(registry->Rules[0].RuleID, "KSEF-BUS-003");
    EXPECT_EQ(registry->Rules[1].RuleID, "KSEF-BUS-211");
    EXPECT_EQ(registry->Rules[2].RuleID, "KSEF-BUS-300");
}

// The broken rule is last in the document but would sort first. The rule[2] in the message is its
// zero-based position in the document, not in sorted order.
TEST(RegistryLoad, ProvenanceErrorUsesDocumentIndexAndYieldsNoRegistry) {
    auto bad = validRule("KSEF-BUS-001");
    // Tiers are compared case-sensitively, so lower-case p1 is rejected.
    bad["source_tier"] = "p1";
    std::string error;
    auto registry = LoadRegistryFromJSON(document({validRule("KSEF-BUS-300"), validRule("KSEF-BUS-200"), bad}), &error);
    // One invalid rule discards the whole document; there is no partial registry.
    EXPECT_FALSE(registry);
    EXPECT_EQ(error, "rule[2] KSEF-BUS-001: invalid source_tier: p1");
}

// DecodeRegistry only maps JSON onto the structs. Null values and missing keys give zero values,
// and keys with no matching field are dropped without an error.
TEST(RegistryDecode, AbsentAndNullKeysLeaveZeroValuesAndUnknownKeysAreIgnored) {
    auto rule = validRule("KSEF-BUS-010");
    rule["source_page_pl"] = nullptr;
    rule["title_en"] = nullptr;
    rule["source_page_en"] = 12;
    rule["justification_category"] = "statute";
    // A legal_basis entry is decoded field by field like a rule, so title_pl and page land in
    // TitlePL and Page.
    rule["legal_basis"] = ordered_json::array({{{"title_pl", "T"}, {"quote_type", "verbatim"}, {"page", 4}}});
    std::string error;
    auto registry = DecodeRegistry(document({rule}), &error);
    ASSERT_TRUE(registry) << error;
    const auto& decoded = registry->Rules.at(0);
    EXPECT_EQ(decoded.SourcePagePL, 0);
    EXPECT_EQ(decoded.TitleEN, "");
    // validRule has no disableable key, so Disableable keeps its zero value, false.
    EXPECT_FALSE(decoded.Disableable);
    ASSERT_EQ(decoded.LegalBasis.size(), 1u);
    EXPECT_EQ(decoded.LegalBasis[0].TitlePL, "T");
    EXPECT_EQ(decoded.LegalBasis[0].Page, 4);
}

// KsefEnforced is an optional bool: only a JSON true or false sets it, while a missing key and an
// explicit null both leave it empty.
TEST(RegistryDecode, KsefEnforcedKeepsAbsentApartFromFalse) {
    auto absent = validRule("KSEF-BUS-001");
    auto isFalse = validRule("KSEF-BUS-002");
    isFalse["ksef_enforced"] = false;
    auto isTrue = validRule("KSEF-BUS-003");
    isTrue["ksef_enforced"] = true;
    auto isNull = validRule("KSEF-BUS-004");
    isNull["ksef_enforced"] = nullptr;
    // The error pointer may be left out.
    auto registry = DecodeRegistry(document({absent, isFalse, isTrue, isNull}));
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->Rules[0].KsefEnforced, std::nullopt);
    EXPECT_EQ(registry->Rules[1].KsefEnforced, std::optional<bool>(false));
    EXPECT_EQ(registry->Rules[2].KsefEnforced, std::optional<bool>(true));
    EXPECT_EQ(registry->Rules[3].KsefEnforced, std::nullopt);
}

// The case-insensitive match is only a fallback when no exactly spelled key is present; here only
// Default_Severity exists.
TEST(RegistryDecode, KeysMatchWithoutRegardToLetterCaseWhenNoExactKeyExists) {
    auto rule = validRule("KSEF-BUS-005");
    rule["Default_Severity"] = "warning";
    auto registry = DecodeRegistry(document({rule}));
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->Rules[0].DefaultSeverity, "warning");
}

// Each case only checks that the error text contains a fragment, so the wording around it may
// change.
TEST(RegistryDecode, RejectsMalformedDocumentsAndWrongTypes) {
    struct Case {
        const char* name;
        std::string doc;
        const char* fragment;
    };
    // 9223372036854775808 is one past the largest signed 64-bit value, so it cannot fit an int
    // field, and 1.5 is refused because an int takes no fraction. Nested field paths are dotted
    // and carry no array index.
    const Case cases[] = {
        {"malformed", "{\"registry_version\": ", "parse error"},
        {"trailing data", "{} x", "parse error"},
        {"root array", "[]", "cannot unmarshal array"},
        {"string for bool", R"({"rules":[{"active":"yes"}]})", "rules.active of type bool"},
        {"fraction for int", R"({"rules":[{"source_page_pl":1.5}]})", "number 1.5 into field rules.source_page_pl"},
        {"too large for int", R"({"rules":[{"source_page_pl":9223372036854775808}]})", "of type int"},
        {"number for string", R"({"registry_version":1})", "into field registry_version of type string"},
        {"object for list", R"({"rules":{}})", "cannot unmarshal object into field rules"},
        {"string for step", R"({"rules":[{"legal_basis":["x"]}]})", "rules.legal_basis of type LegalBasisStep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(DecodeRegistry(c.doc, &error));
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

// A null root or a null rule element decodes to zero values rather than an error. Decoding runs no
// provenance checks, which is why an empty registry_version gets through here although
// ValidateRegistry rejects it.
TEST(RegistryDecode, NullDocumentAndNullRuleDecodeToZeroValues) {
    auto registry = DecodeRegistry("null");
    ASSERT_TRUE(registry);
    EXPECT_TRUE(registry->RegistryVersion.empty());
    registry = DecodeRegistry(R"({"rules":[null]})");
    ASSERT_TRUE(registry);
    ASSERT_EQ(registry->Rules.size(), 1u);
    EXPECT_TRUE(registry->Rules[0].RuleID.empty());
}

// base holds just the fields enforceability reads. Each copy below changes one of them and must
// lose enforceability.
TEST(RegistryEnforceable, RequiresActiveImplementedOfflineRuleWithTwoPeople) {
    RegistryRule base;
    base.Active = true;
    base.AuditStatus = "IMPLEMENTED";
    base.Classification = "OFFLINE_DETERMINISTIC";
    base.Author = "rules_author";
    base.Reviewer = "vat_logic_reviewer";
    EXPECT_TRUE(IsRuleEnforceable(base));

    auto inactive = base;
    inactive.Active = false;
    EXPECT_FALSE(IsRuleEnforceable(inactive));
    auto verified = base;
    verified.AuditStatus = "HUMAN_VERIFIED";
    // IsRuleEnforceable refuses HUMAN_VERIFIED; only IMPLEMENTED counts.
    EXPECT_FALSE(IsRuleEnforceable(verified));
    auto batch = base;
    batch.Classification = "BATCH_CHECK";
    EXPECT_FALSE(IsRuleEnforceable(batch));
    auto samePerson = base;
    // Author and reviewer are compared after trimming blanks and folding case, so these count as
    // one person.
    samePerson.Author = "System";
    samePerson.Reviewer = " system ";
    EXPECT_FALSE(IsRuleEnforceable(samePerson));
    auto foldedAlike = base;
    // Trimming also removes the no-break space, and folding maps the Polish capital Ł to ł.
    foldedAlike.Author = "ŁUKASZ\u00A0";
    foldedAlike.Reviewer = "łukasz";
    EXPECT_FALSE(IsRuleEnforceable(foldedAlike));
    auto kelvin = base;
    kelvin.Author = "\u212Aontroler";  // KELVIN SIGN folds to k
    kelvin.Reviewer = "kontroler";
    EXPECT_FALSE(IsRuleEnforceable(kelvin));
}

// IsActiveBatchRule decides by Classification and Active alone. ClassificationTag is ignored
// either way, and HUMAN_VERIFIED does not stop a batch rule from counting.
TEST(RegistryEnforceable, BatchTestReadsClassificationNotTag) {
    RegistryRule rule;
    rule.Active = true;
    rule.Classification = "BATCH_CHECK";
    rule.ClassificationTag = "HEURISTIC";
    rule.AuditStatus = "HUMAN_VERIFIED";
    EXPECT_TRUE(IsActiveBatchRule(rule));
    rule.Active = false;
    EXPECT_FALSE(IsActiveBatchRule(rule));
    rule.Active = true;
    rule.Classification = "OFFLINE_DETERMINISTIC";
    rule.ClassificationTag = "BATCH_CHECK";
    EXPECT_FALSE(IsActiveBatchRule(rule));
}

// Each call to LoadEmbeddedRegistry gives an independent registry, so clearing one leaves the next
// one full.
TEST(RegistryEmbedded, EachLoadReturnsItsOwnCopy) {
    auto first = LoadEmbeddedRegistry();
    auto second = LoadEmbeddedRegistry();
    ASSERT_TRUE(first && second);
    first->Rules.clear();
    EXPECT_FALSE(second->Rules.empty());
    // FindRule returns a pointer into the registry passed to it, or nullptr when no rule has that
    // ID.
    const RegistryRule* rule = FindRule(*second, "KSEF-BUS-092");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->AuditStatus, "IMPLEMENTED");
    // KSEF-BUS-092 is IMPLEMENTED in the embedded data yet not enforceable, so some other
    // condition of IsRuleEnforceable fails for it.
    EXPECT_FALSE(IsRuleEnforceable(*rule));
}

}  // namespace
}  // namespace valmoro::logic
