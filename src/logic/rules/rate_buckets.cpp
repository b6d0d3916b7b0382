// Rate buckets. The FA(3) summary (P_13_x net, P_14_x VAT) is broken down by VAT
// rate, so every rate code that appears on a line must have its summary element
// (art. 106e ust. 1 pkt 13-14 VAT Act). Rate codes are compared as the exact
// trimmed P_12 text: "OO" or "0 wdt" are not the codes of the schema and match
// nothing. Simplified invoices (UPR) carry no breakdown and corrections state
// differences, so most of these rules leave them alone.
#include "logic/rules/rate_buckets.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "logic/invoice/amount.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// The arguments of one rule of the per-rate bucket family.
struct RateBucket {
    std::span<const std::string_view> rateCodes;
    std::string_view netElement;
    std::string_view vatElement;  // empty: the rate has no VAT element
    std::string_view code;
};

constexpr std::string_view kCodes23[] = {"23", "22"};
constexpr std::string_view kCodes8[] = {"8", "7"};
constexpr std::string_view kCodes5[] = {"5"};
constexpr std::string_view kCodesTaxi[] = {"4", "3"};
constexpr std::string_view kCodes0KR[] = {"0 KR"};
constexpr std::string_view kCodes0WDT[] = {"0 WDT"};
constexpr std::string_view kCodes0EX[] = {"0 EX"};
constexpr std::string_view kCodesZW[] = {"zw"};
constexpr std::string_view kCodesNPI[] = {"np I"};
constexpr std::string_view kCodesNPII[] = {"np II"};
constexpr std::string_view kCodesOO[] = {"oo"};

constexpr RateBucket kBucket080{kCodes23, "P_13_1", "P_14_1", "KSEF-BUS-080_BUCKET_MISSING_23"};
constexpr RateBucket kBucket081{kCodes8, "P_13_2", "P_14_2", "KSEF-BUS-081_BUCKET_MISSING_8"};
constexpr RateBucket kBucket082{kCodes5, "P_13_3", "P_14_3", "KSEF-BUS-082_BUCKET_MISSING_5"};
constexpr RateBucket kBucket083{kCodesTaxi, "P_13_4", "P_14_4", "KSEF-BUS-083_BUCKET_MISSING_TAXI"};
constexpr RateBucket kBucket085{kCodes0KR, "P_13_6_1", "", "KSEF-BUS-085_BUCKET_MISSING_0KR"};
constexpr RateBucket kBucket086{kCodes0WDT, "P_13_6_2", "", "KSEF-BUS-086_BUCKET_MISSING_0WDT"};
constexpr RateBucket kBucket087{kCodes0EX, "P_13_6_3", "", "KSEF-BUS-087_BUCKET_MISSING_0EX"};
constexpr RateBucket kBucket088{kCodesZW, "P_13_7", "", "KSEF-BUS-088_BUCKET_MISSING_ZW"};
constexpr RateBucket kBucket089{kCodesNPI, "P_13_8", "", "KSEF-BUS-089_BUCKET_MISSING_NPI"};
constexpr RateBucket kBucket090{kCodesNPII, "P_13_9", "", "KSEF-BUS-090_BUCKET_MISSING_NPII"};
constexpr RateBucket kBucket091{kCodesOO, "P_13_10", "", "KSEF-BUS-091_BUCKET_MISSING_OO"};

// The net element each rate code needs for KSEF-BUS-072 (exact codes; codes
// beginning with "0" are handled apart, any 0 % element will do for them).
struct NetBucket {
    std::string_view rateCode;
    std::string_view netElement;
};
constexpr NetBucket kNetBuckets[] = {
    {"23", "P_13_1"}, {"22", "P_13_1"}, {"8", "P_13_2"}, {"7", "P_13_2"}, {"5", "P_13_3"},
    {"4", "P_13_4"},  {"3", "P_13_4"},  {"zw", "P_13_7"}, {"oo", "P_13_10"},
};
constexpr std::string_view kZeroRateElements[] = {"P_13_6_1", "P_13_6_2", "P_13_6_3"};

// Net summary elements other than the margin one, in the order KSEF-BUS-109 tests them.
constexpr std::string_view kStandardNetElements[] = {
    "P_13_1", "P_13_2", "P_13_3", "P_13_4", "P_13_5", "P_13_6_1",
    "P_13_6_2", "P_13_6_3", "P_13_7", "P_13_8", "P_13_9", "P_13_10",
};

// Every net summary element KSEF-BUS-125 accepts, P_13_1 to P_13_11 first (P_13_6
// included), then the split 0 % elements.
constexpr std::string_view kAnyNetElements[] = {
    "P_13_1", "P_13_2", "P_13_3", "P_13_4", "P_13_5", "P_13_6", "P_13_7", "P_13_8",
    "P_13_9", "P_13_10", "P_13_11", "P_13_6_1", "P_13_6_2", "P_13_6_3",
};

// Rate codes a pure margin invoice may still show on its lines (none, exempt,
// reverse charge, not taxable here); any other code marks ordinary supplies.
constexpr std::string_view kMarginNeutralCodes[] = {"", "zw", "oo", "np"};

// The standard net element a line with a margin-neutral rate code may fill:
// its exempt (zw), reverse-charge (oo) or not-taxable (np) sales have a
// summary element of their own beside the margin sales.
bool neutralLineFills(const faWierszData& line, std::string_view element, bool exemptionMarked) {
    if (element == "P_13_7") return isExemptLine(line, exemptionMarked);
    if (element == "P_13_10") return line.P_12 == "oo";
    if (element == "P_13_8" || element == "P_13_9") return line.P_12 == "np";
    return false;
}

template <std::size_t N>
bool contains(const std::string_view (&set)[N], std::string_view value) {
    for (const std::string_view s : set) {
        if (s == value) return true;
    }
    return false;
}

template <std::size_t N>
bool anyExists(const RuleContext& ctx, const std::string_view (&names)[N]) {
    for (const std::string_view name : names) {
        if (ElementExists(ctx, name)) return true;
    }
    return false;
}

std::string invoiceKind(const RuleContext& ctx) { return FirstElementValue(ctx, "RodzajFaktury"); }

bool isSimplifiedOrCorrection(const RuleContext& ctx) {
    const std::string kind = invoiceKind(ctx);
    return isInvoiceType(kind, "UPR") || isCorrection(kind);
}

// The kinds these rules leave alone: simplified invoices, corrections, and a
// settlement whose advances paid everything (its brackets would all be zero).
bool isExemptFromBuckets(const RuleContext& ctx) {
    return isSimplifiedOrCorrection(ctx) || isSettledByAdvances(ctx);
}

Outcome checkBucket(const RuleContext& ctx, const RateBucket& bucket) {
    return evaluateRateBucketExistence(ctx, bucket.rateCodes, bucket.netElement, bucket.vatElement, bucket.code);
}

// An amount of the FA(3) schema has at most 16 digits before the point: in
// grosze it stays below 10^18.
constexpr Grosze kAmountLimit = 1'000'000'000'000'000'000;

// A line amount in grosze: 0 when blank; nothing when it is not a number or
// lies beyond the schema's amounts.
std::optional<Grosze> amountInGrosze(std::string_view text) {
    if (textutil::TrimSpace(text).empty()) return 0;
    const std::optional<Grosze> amount = ParseGrosze(text);
    if (!amount || *amount >= kAmountLimit || *amount <= -kAmountLimit) return std::nullopt;
    return amount;
}

// What the rows of one rate code of a correction add up to.
struct CorrectedRate {
    bool hasBefore = false;   // a row marked StanPrzed = 1
    bool nonZeroRow = false;  // a row not marked so holds an amount other than 0
    bool unreadable = false;  // an amount not read or not added up
    Grosze amounts[3] = {0, 0, 0};  // net, gross, tax: after minus before

    bool carriesDifference() const {
        if (unreadable) return true;
        if (!hasBefore) return nonZeroRow;
        return amounts[0] != 0 || amounts[1] != 0 || amounts[2] != 0;
    }

    void add(const faWierszData& line) {
        const bool before = line.StanPrzed == "1";
        hasBefore = hasBefore || before;
        const std::string* texts[3] = {&line.P_11, &line.P_11A, &line.P_11Vat};
        for (int i = 0; i < 3; ++i) {
            const std::optional<Grosze> amount = amountInGrosze(*texts[i]);
            if (!amount) {
                unreadable = true;
                continue;
            }
            if (!before && *amount != 0) nonZeroRow = true;
            const bool overflow = before ? __builtin_sub_overflow(amounts[i], *amount, &amounts[i])
                                         : __builtin_add_overflow(amounts[i], *amount, &amounts[i]);
            if (overflow) unreadable = true;
        }
    }
};

}  // namespace

RatesOwingSummary::RatesOwingSummary(const RuleContext& ctx)
    : correction_(isCorrection(FirstElementValue(ctx, "RodzajFaktury"))) {
    if (!correction_) return;
    std::map<std::string_view, CorrectedRate> byCode;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (!line.P_12.empty()) byCode[line.P_12].add(line);
    }
    for (const auto& [code, rows] : byCode) {
        if (rows.carriesDifference()) changed_.emplace(code);
    }
}

bool RatesOwingSummary::Owes(std::string_view rateCode) const {
    return !correction_ || changed_.contains(rateCode);
}

Outcome evaluateRateBucketExistence(const RuleContext& ctx, std::span<const std::string_view> rateCodes,
                                    std::string_view netElement, std::string_view vatElement,
                                    std::string_view code) {
    if (isExemptFromBuckets(ctx)) return Outcome::Pass();
    // Exempt sales may leave their net sum out (art. 106e ust. 4 pkt 3 VAT
    // Act): on an invoice that marks an exemption "zw" needs no P_13_7.
    if (netElement == "P_13_7" && isExemptionMarked(ctx)) return Outcome::Pass();
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        bool used = false;
        for (const std::string_view rate : rateCodes) {
            if (line.P_12 == rate) {
                used = true;
                break;
            }
        }
        if (!used) continue;
        if (!ElementExists(ctx, netElement)) return Outcome::Fail(std::string(code));
        if (!vatElement.empty() && !ElementExists(ctx, vatElement)) return Outcome::Fail(std::string(code));
    }
    return Outcome::Pass();
}

Outcome evaluateBUS072(const RuleContext& ctx) {
    // Corrections are not exempt here: a correction that changes the amounts
    // of a rate still shows that rate's net bucket.
    if (isInvoiceType(invoiceKind(ctx), "UPR") || isSettledByAdvances(ctx)) return Outcome::Pass();
    // Exempt sales may leave their net sum out (art. 106e ust. 4 pkt 3 VAT Act).
    const bool exemptSumOptional = isExemptionMarked(ctx);
    const RatesOwingSummary owing(ctx);
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (line.P_12.empty() || (exemptSumOptional && line.P_12 == "zw")) continue;
        if (!owing.Owes(line.P_12)) continue;
        bool missing = false;
        bool known = false;
        for (const NetBucket& bucket : kNetBuckets) {
            if (line.P_12 == bucket.rateCode) {
                known = true;
                missing = !ElementExists(ctx, bucket.netElement);
                break;
            }
        }
        if (!known && line.P_12.front() == '0') missing = !anyExists(ctx, kZeroRateElements);
        // "XII", "np I", "np II" and unknown codes are left to their own rules.
        if (missing) return Outcome::Fail("KSEF-BUS-072_RATE_BUCKET_MISMATCH");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS080(const RuleContext& ctx) { return checkBucket(ctx, kBucket080); }
Outcome evaluateBUS081(const RuleContext& ctx) { return checkBucket(ctx, kBucket081); }
Outcome evaluateBUS082(const RuleContext& ctx) { return checkBucket(ctx, kBucket082); }
Outcome evaluateBUS083(const RuleContext& ctx) { return checkBucket(ctx, kBucket083); }

Outcome evaluateBUS084(const RuleContext& ctx) {
    if (isExemptFromBuckets(ctx)) return Outcome::Pass();
    // OSS lines: the P_12_XII element (read as "XII") or a code written "XII_<country>".
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (line.P_12 != "XII" && !line.P_12.starts_with("XII_")) continue;
        if (!ElementExists(ctx, "P_13_5") || !ElementExists(ctx, "P_14_5")) {
            return Outcome::Fail("KSEF-BUS-084_BUCKET_MISSING_OSS");
        }
        return Outcome::Pass();
    }
    return Outcome::Pass();
}

Outcome evaluateBUS085(const RuleContext& ctx) { return checkBucket(ctx, kBucket085); }
Outcome evaluateBUS086(const RuleContext& ctx) { return checkBucket(ctx, kBucket086); }
Outcome evaluateBUS087(const RuleContext& ctx) { return checkBucket(ctx, kBucket087); }
Outcome evaluateBUS088(const RuleContext& ctx) { return checkBucket(ctx, kBucket088); }

Outcome evaluateBUS089(const RuleContext& ctx) {
    // A margin summary (P_13_11, or the non-schema P_13_12 some issuers write)
    // takes in the np I supplies of a margin invoice.
    if (ElementExists(ctx, "P_13_11") || ElementExists(ctx, "P_13_12")) return Outcome::Pass();
    return checkBucket(ctx, kBucket089);
}

Outcome evaluateBUS090(const RuleContext& ctx) { return checkBucket(ctx, kBucket090); }
Outcome evaluateBUS091(const RuleContext& ctx) { return checkBucket(ctx, kBucket091); }

Outcome evaluateBUS109(const RuleContext& ctx) {
    if (!isMarginInvoice(ctx) || !ElementExists(ctx, "P_13_11")) return Outcome::Pass();
    // A line taxed at some other rate means the invoice mixes margin and ordinary
    // supplies, and the ordinary buckets are then legitimate.
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (const faWierszData& line : lines) {
        if (!contains(kMarginNeutralCodes, line.P_12)) return Outcome::Pass();
    }
    // A standard element holds margin sales only when it holds an amount that no
    // line of its own kind accounts for: an exempt insurance mediation (zw) sold
    // with a used car fills P_13_7 lawfully, and an element of 0 holds nothing.
    const bool exemptionMarked = isExemptionMarked(ctx);
    for (const std::string_view element : kStandardNetElements) {
        if (!ElementExists(ctx, element) || getBucketValue(ctx, element) == 0) continue;
        const bool accounted = std::any_of(lines.begin(), lines.end(), [&](const faWierszData& line) {
            return neutralLineFills(line, element, exemptionMarked);
        });
        if (!accounted) return Outcome::Fail("KSEF-BUS-109_MARGIN_WRONG_BUCKET");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS125(const RuleContext& ctx) {
    if (isExemptFromBuckets(ctx)) return Outcome::Pass();
    // The net sums by rate (art. 106e ust. 1 pkt 13 VAT Act) are not asked of
    // exempt sales (ust. 4 pkt 3) nor of a margin invoice (ust. 2 and 3 keep
    // only items 1-8 and 15-17); a taxed line beside them still needs its own
    // element, which rules 072 and 080 to 091 check.
    if (isExemptionMarked(ctx) || isMarginInvoice(ctx)) return Outcome::Pass();
    if (anyExists(ctx, kAnyNetElements)) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-125_SUMMARY_MISSING");
}

}  // namespace valmoro::logic
