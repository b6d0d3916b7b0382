// Provenance checks of the registry: one corruption per case, each caught
// with its own message, in the order the checks run.
#include <gtest/gtest.h>

#include <functional>


#include "logic/registry/registry_validation.hpp"

#include "support/sha256.hpp"

namespace valmoro::logic {
namespace {

// A rule that passes ValidateRule. Each case edits a fresh copy, so corruptions never combine.
RegistryRule validRule() {
    RegistryRule r;
    r.RuleID = "KSEF-BUS-050";
    r.SourceTier = "P1";
    r.SourceURL = "https://example.invalid/act.pdf";
    r.SourceRef = "art. 106e ust. 1 pkt 19";
    r.SourceQuotePL = "[Opis reguły:] Zwolnienie wymaga wskazania podstawy prawnej.";
    r.SourceQuoteEN = "[Rule description:] An exemption needs its legal basis.";
    r.QuoteHash = valmoro::testing::Sha256Hex(r.SourceQuotePL);
    r.ValidationType = "LOGIC_RULE";
    r.Classification = "OFFLINE_DETERMINISTIC";
    r.AuditStatus = "IMPLEMENTED";
    r.Reviewer = "vat_logic_reviewer";
    r.ReviewedAt = "2026-02-07";
    r.Author = "rules_author";
    return r;
}

// Upper-cases ASCII letters only; in a hex hash this changes just a to f.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One row: apply edits the rule in place, and message is the exact text ValidateRule must report.
struct Corruption {
    const char* name;
    std::function<void(RegistryRule&)> apply;
    std::string message;  // empty: the rule stays valid
};

// Required fields must hold more than blanks, and U+3000 counts as a blank. The hash must be
// SHA-256 hex exactly as stored, with no trimming. Upper-case hex is accepted, yet a mismatch
// message shows the stored hash as written beside the computed lower-case one.
TEST(RegistryValidation, EachCorruptionIsReportedWithItsMessage) {
    // The hash of the untouched quote, used to build the expected mismatch messages.
    const std::string goodHash = valmoro::testing::Sha256Hex(validRule().SourceQuotePL);
    // An all-blank artifact_sha256 counts as absent. Tier, validation type, classification and
    // audit status match exactly, case included. reviewed_at must be a real calendar day in
    // two-digit YYYY-MM-DD with nothing around it. The two-person rule binds IMPLEMENTED and
    // HUMAN_VERIFIED only, and only IMPLEMENTED rules must be OFFLINE_DETERMINISTIC and backed by
    // P1/P2.
    const Corruption cases[] = {
        {"valid", [](RegistryRule&) {}, ""},
        {"blank rule_id", [](RegistryRule& r) { r.RuleID = " \t"; }, "rule_id is required"},
        {"blank source_url", [](RegistryRule& r) { r.SourceURL = ""; }, "source_url is required"},
        {"blank quote_en", [](RegistryRule& r) { r.SourceQuoteEN = "\u3000"; }, "source_quote_en is required"},
        {"blank reviewed_at", [](RegistryRule& r) { r.ReviewedAt = ""; }, "reviewed_at is required"},
        {"hash with trailing blank", [&](RegistryRule& r) { r.QuoteHash = goodHash + " "; },
         "quote_hash must be SHA-256 hex"},
        {"hash not hex", [](RegistryRule& r) { r.QuoteHash = std::string(64, 'g'); }, "quote_hash must be SHA-256 hex"},
        {"upper-case hash of the quote", [&](RegistryRule& r) { r.QuoteHash = upper(goodHash); }, ""},
        {"quote edited by a trailing blank", [](RegistryRule& r) { r.SourceQuotePL = r.SourceQuotePL + " "; },
         "quote_hash content mismatch: stored=" + goodHash + " computed=" +
             valmoro::testing::Sha256Hex(validRule().SourceQuotePL + " ")},
        {"upper-case hash of another text", [](RegistryRule& r) { r.QuoteHash = upper(valmoro::testing::Sha256Hex("x")); },
         "quote_hash content mismatch: stored=" + upper(valmoro::testing::Sha256Hex("x")) + " computed=" + goodHash},
        {"decomposed accent", [](RegistryRule& r) {
             // The stored hash covers the precomposed letter ó, a single code point.
             r.QuoteHash = valmoro::testing::Sha256Hex("[Opis regu\u0142y:] pr\u00f3ba");
             // The quote spells the same letter as o plus a combining acute accent. These are
             // different bytes, so the hashes differ: the quote is hashed as raw bytes with no
             // Unicode normalisation.
             r.SourceQuotePL = "[Opis regu\u0142y:] pro\u0301ba";
         },
         "quote_hash content mismatch: stored=" + valmoro::testing::Sha256Hex("[Opis regu\u0142y:] pr\u00f3ba") +
             " computed=" + valmoro::testing::Sha256Hex("[Opis regu\u0142y:] pro\u0301ba")},
        {"blank artifact hash", [](RegistryRule& r) { r.ArtifactSHA256 = "   "; }, ""},
        {"artifact hash abc", [](RegistryRule& r) { r.ArtifactSHA256 = "abc"; },
         "artifact_sha256 must be SHA-256 hex when provided"},
        {"tier p1", [](RegistryRule& r) { r.SourceTier = "p1"; }, "invalid source_tier: p1"},
        {"validation type", [](RegistryRule& r) { r.ValidationType = "XSD"; }, "invalid validation_type: XSD"},
        {"classification", [](RegistryRule& r) { r.Classification = "ONLINE"; }, "invalid classification: ONLINE"},
        {"audit status", [](RegistryRule& r) { r.AuditStatus = "Implemented"; }, "invalid audit_status: Implemented"},
        {"30 February", [](RegistryRule& r) { r.ReviewedAt = "2026-02-30"; },
         "invalid reviewed_at (expected YYYY-MM-DD): parsing time \"2026-02-30\": day out of range"},
        {"one-digit month", [](RegistryRule& r) { r.ReviewedAt = "2026-2-07"; },
         "invalid reviewed_at (expected YYYY-MM-DD): parsing time \"2026-2-07\" as \"2006-01-02\": cannot parse "
         "\"2-07\" as \"01\""},
        {"leading blank date", [](RegistryRule& r) { r.ReviewedAt = " 2026-02-07"; },
         "invalid reviewed_at (expected YYYY-MM-DD): parsing time \" 2026-02-07\" as \"2006-01-02\": cannot parse "
         "\" 2026-02-07\" as \"2006\""},
        {"month 13", [](RegistryRule& r) { r.ReviewedAt = "2026-13-01"; },
         "invalid reviewed_at (expected YYYY-MM-DD): parsing time \"2026-13-01\": month out of range"},
        {"29 February of a leap year", [](RegistryRule& r) { r.ReviewedAt = "2028-02-29"; }, ""},
        {"time after the date", [](RegistryRule& r) { r.ReviewedAt = "2026-02-07T10:00"; },
         "invalid reviewed_at (expected YYYY-MM-DD): parsing time \"2026-02-07T10:00\": extra text: \"T10:00\""},
        {"same person implemented", [](RegistryRule& r) { r.Author = "System"; r.Reviewer = " system "; },
         "two-person rule violation: reviewer must differ from author"},
        {"same person verified", [](RegistryRule& r) { r.AuditStatus = "HUMAN_VERIFIED"; r.Author = r.Reviewer; },
         "two-person rule violation: reviewer must differ from author"},
        {"same person draft", [](RegistryRule& r) { r.AuditStatus = "DRAFT"; r.Author = r.Reviewer; }, ""},
        {"same person deactivated", [](RegistryRule& r) { r.AuditStatus = "DEACTIVATED"; r.Author = r.Reviewer; }, ""},
        {"implemented batch", [](RegistryRule& r) { r.Classification = "BATCH_CHECK"; },
         "implemented rules must be OFFLINE_DETERMINISTIC"},
        {"implemented P3", [](RegistryRule& r) { r.SourceTier = "P3"; },
         "P3 rule cannot be implemented without P1/P2 backing"},
        {"draft P3", [](RegistryRule& r) { r.SourceTier = "P3"; r.AuditStatus = "DRAFT"; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from the valid rule.
        RegistryRule rule = validRule();
        c.apply(rule);
        auto err = ValidateRule(rule);
        if (c.message.empty()) {
            // The streamed Message is evaluated only when the expectation fails, that is, when err
            // holds an error.
            EXPECT_FALSE(err) << err->Message;
        } else {
            // ASSERT_TRUE returns from the whole test, so rows after a missing error go unchecked.
            ASSERT_TRUE(err);
            EXPECT_EQ(err->Message, c.message);
        }
    }
}

// ValidateRegistry returns an error or nothing; a null pointer and a blank version each have their
// own message.
TEST(RegistryValidation, RegistryLevelChecks) {
    EXPECT_EQ(ValidateRegistry(nullptr)->Message, "registry is nil");

    Registry registry;
    registry.RegistryVersion = "  ";
    EXPECT_EQ(ValidateRegistry(&registry)->Message, "registry_version is required");

    registry.RegistryVersion = "1.0.0";
    // No rule is required.
    EXPECT_FALSE(ValidateRegistry(&registry)) << "an empty rule list passes";

    auto first = validRule();
    auto trailing = validRule();
    // Duplicates are found by comparing IDs without trimming, so the trailing blank makes a
    // distinct ID. The blank check of ValidateRule only rejects IDs that are entirely blank.
    trailing.RuleID = "KSEF-BUS-050 ";
    registry.Rules = {first, trailing};
    EXPECT_FALSE(ValidateRegistry(&registry)) << "a trailing blank makes another ID";

    registry.Rules.push_back(first);
    // The third rule repeats the first one's ID exactly, and the message names the ID without an
    // index.
    EXPECT_EQ(ValidateRegistry(&registry)->Message, "duplicate rule_id: KSEF-BUS-050");

    // A rule failing its own checks is reported as such, duplicate or not.
    auto broken = first;
    // broken shares the first rule's ID and also fails its own tier check; the tier error is the
    // one reported.
    broken.SourceTier = "P9";
    registry.Rules = {first, trailing, broken};
    auto err = ValidateRegistry(&registry);
    ASSERT_TRUE(err);
    // A per-rule error carries the rule's document index and ID in Message, and the bare check
    // text in Cause.
    EXPECT_EQ(err->Message, "rule[2] KSEF-BUS-050: invalid source_tier: P9");
    EXPECT_EQ(err->Cause, "invalid source_tier: P9");
}

}  // namespace
}  // namespace valmoro::logic
