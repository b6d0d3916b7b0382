// Provenance checks of the rule registry, in a fixed order so that the first
// failure always produces the same message.
#include "logic/registry/registry_validation.hpp"

#include <array>
#include <cctype>
#include <set>
#include <string_view>

#include <openssl/sha.h>

#include "textutil/textutil.hpp"

namespace valmoro::logic {
namespace {

// Each value must match one of these lists exactly, because oneOf compares with ==, so case and
// surrounding spaces count.
constexpr std::array<std::string_view, 3> kSourceTiers = {"P1", "P2", "P3"};
constexpr std::array<std::string_view, 2> kValidationTypes = {"XSD_FACET", "LOGIC_RULE"};
constexpr std::array<std::string_view, 3> kClassifications = {"OFFLINE_DETERMINISTIC", "ONLINE_SYSTEM_DEPENDENT",
                                                             "BATCH_CHECK"};
constexpr std::array<std::string_view, 5> kAuditStatuses = {"DRAFT", "HUMAN_VERIFIED", "IMPLEMENTED",
                                                           "DRAFT_CONFLICT", "DEACTIVATED"};

template <std::size_t N>
bool oneOf(const std::string& value, const std::array<std::string_view, N>& allowed) {
    for (auto a : allowed) {
        if (value == a) return true;
    }
    return false;
}

// A value made only of spaces counts as missing, because it is blank once TrimSpace removes them.
bool isBlank(const std::string& s) { return textutil::TrimSpace(s).empty(); }

// Exactly 64 hexadecimal digits of either case, nothing around them.
bool isSHA256Hex(const std::string& s) {
    if (s.size() != 64) return false;
    for (unsigned char c : s) {
        if (!std::isxdigit(c)) return false;
    }
    return true;
}

// The digest comes out as lower-case hex, two digits per byte with the high nibble first, so a
// byte 0xA7 gives "a7" and the 32 bytes give 64 characters.
std::string sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned char b : digest) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0F]);
    }
    return out;
}

// This lets a stored hash written in upper-case hex still match the lower-case digest from
// sha256Hex.
std::string toLowerASCII(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12, and dateProblem checks that before it calls here.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads a fixed-width run of digits; returns -1 when they are not all there.
int fixedDigits(std::string_view s, std::size_t width) {
    if (s.size() < width) return -1;
    int n = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
        // At most four digits are read, so n stays well within int.
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

// Parses a calendar date written YYYY-MM-DD. Returns the parser's description
// of the problem, empty when the date is valid.
std::string dateProblem(const std::string& value) {
    // Messages use one fixed pattern in which the layout "2006-01-02" names each element by its
    // reference value, so a bad month reads as cannot parse "..." as "01".
    const std::string head = "parsing time " + textutil::Quote(value);
    auto cannotParse = [&](std::string_view rest, std::string_view element) {
        return head + " as \"2006-01-02\": cannot parse " + textutil::Quote(rest) + " as " + textutil::Quote(element);
    };
    std::string_view rest = value;
    const int year = fixedDigits(rest, 4);
    // Each element is checked in turn, and the message quotes the text still left: "2024/01/02"
    // fails at the separator with rest "/01/02" as "-".
    if (year < 0) return cannotParse(rest, "2006");
    rest.remove_prefix(4);
    if (rest.empty() || rest.front() != '-') return cannotParse(rest, "-");
    rest.remove_prefix(1);
    const int month = fixedDigits(rest, 2);
    if (month < 0) return cannotParse(rest, "01");
    if (month < 1 || month > 12) return head + ": month out of range";
    rest.remove_prefix(2);
    if (rest.empty() || rest.front() != '-') return cannotParse(rest, "-");
    rest.remove_prefix(1);
    const int day = fixedDigits(rest, 2);
    if (day < 0) return cannotParse(rest, "02");
    // Only day > 31 is caught here, before any trailing text is checked. The bound for the month
    // waits until the whole string is read, so "2024-02-30x" reports extra text while "2024-02-30"
    // reports day out of range.
    if (day > 31) return head + ": day out of range";
    rest.remove_prefix(2);
    if (!rest.empty()) return head + ": extra text: " + textutil::Quote(rest);
    if (day < 1 || day > daysInMonth(month, year)) return head + ": day out of range";
    return {};
}

// Errors built here carry no Cause; only the reviewed_at error and the wrapped rule errors set
// one.
RegistryError fail(std::string message) { return RegistryError{std::move(message), {}}; }

}  // namespace

std::optional<RegistryError> ValidateRule(const RegistryRule& rule) {
    // The order of this list decides which missing field is reported first; the loop stops at the
    // first blank one.
    const std::pair<const char*, const std::string*> required[] = {
        {"rule_id", &rule.RuleID},
        {"source_tier", &rule.SourceTier},
        {"source_url", &rule.SourceURL.str()},
        {"source_ref", &rule.SourceRef.str()},
        {"source_quote_pl", &rule.SourceQuotePL.str()},
        {"source_quote_en", &rule.SourceQuoteEN.str()},
        {"quote_hash", &rule.QuoteHash.str()},
        {"validation_type", &rule.ValidationType},
        {"classification", &rule.Classification},
        {"audit_status", &rule.AuditStatus},
        {"author", &rule.Author},
        {"reviewer", &rule.Reviewer},
        {"reviewed_at", &rule.ReviewedAt},
    };
    for (const auto& [key, value] : required) {
        if (isBlank(*value)) return fail(std::string(key) + " is required");
    }
    // This runs after the blank check, so an empty hash reports "quote_hash is required" rather
    // than this message.
    if (!isSHA256Hex(rule.QuoteHash)) return fail("quote_hash must be SHA-256 hex");
    // The hash covers the quote's exact bytes: no trimming, no normalisation,
    // so any edit to the quoted text is caught.
    const std::string computed = sha256Hex(rule.SourceQuotePL);
    // The stored hex is lowered before it is compared with the lower-case computed digest, so its
    // case does not matter.
    if (toLowerASCII(rule.QuoteHash) != computed) {
        return fail("quote_hash content mismatch: stored=" + rule.QuoteHash + " computed=" + computed);
    }
    // artifact_sha256 is optional: a blank value passes, and anything else must be 64 hex digits.
    if (!isBlank(rule.ArtifactSHA256) && !isSHA256Hex(rule.ArtifactSHA256)) {
        return fail("artifact_sha256 must be SHA-256 hex when provided");
    }
    // The allowed-value checks come after the hash checks, so a rule with both a bad hash and a
    // bad tier reports the hash.
    if (!oneOf(rule.SourceTier, kSourceTiers)) return fail("invalid source_tier: " + rule.SourceTier);
    if (!oneOf(rule.ValidationType, kValidationTypes)) return fail("invalid validation_type: " + rule.ValidationType);
    if (!oneOf(rule.Classification, kClassifications)) return fail("invalid classification: " + rule.Classification);
    if (!oneOf(rule.AuditStatus, kAuditStatuses)) return fail("invalid audit_status: " + rule.AuditStatus);
    if (auto problem = dateProblem(rule.ReviewedAt); !problem.empty()) {
        // Cause keeps the parser's message alone, without the "invalid reviewed_at" prefix.
        return RegistryError{"invalid reviewed_at (expected YYYY-MM-DD): " + problem, problem};
    }
    // Only the reviewed statuses need a second person, so a DRAFT may name its author as reviewer.
    const bool reviewed = rule.AuditStatus == "HUMAN_VERIFIED" || rule.AuditStatus == "IMPLEMENTED";
    // Both names are trimmed and compared without regard to case, so " Ab " and "ab" count as the
    // same person.
    if (reviewed && textutil::EqualFold(textutil::TrimSpace(rule.Author), textutil::TrimSpace(rule.Reviewer))) {
        return fail("two-person rule violation: reviewer must differ from author");
    }
    // An implemented rule must be offline deterministic and may not rest on a P3 source.
    if (rule.AuditStatus == "IMPLEMENTED") {
        if (rule.Classification != "OFFLINE_DETERMINISTIC") return fail("implemented rules must be OFFLINE_DETERMINISTIC");
        if (rule.SourceTier == "P3") return fail("P3 rule cannot be implemented without P1/P2 backing");
    }
    return std::nullopt;
}

std::optional<RegistryError> ValidateRegistry(const Registry* registry) {
    // A nullptr registry is reported as an error instead of being dereferenced.
    if (registry == nullptr) return fail("registry is nil");
    if (isBlank(registry->RegistryVersion)) return fail("registry_version is required");
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = 0; i < registry->Rules.size(); ++i) {
        const auto& rule = registry->Rules[i];
        // Each rule is validated before its ID is recorded, so a rule that is both invalid and a
        // duplicate reports its own error.
        if (auto err = ValidateRule(rule)) {
            // The index is zero-based, so the first rule reads "rule[0] <id>: ...", and Cause
            // holds the rule's message without that prefix.
            return RegistryError{"rule[" + std::to_string(i) + "] " + rule.RuleID + ": " + err->Message,
                                 err->Message};
        }
        // A duplicate is reported at its second occurrence, with no index and no Cause.
        if (!seen.insert(rule.RuleID).second) return fail("duplicate rule_id: " + rule.RuleID);
    }
    return std::nullopt;
}

}  // namespace valmoro::logic
