// Totals and VAT arithmetic on the summary elements (P_13_*, P_14_*, P_15):
// VAT per rate bracket, the total P_15, the invoice lines against the summary
// elements and negative summary values. Amounts are compared in whole grosze.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "logic/invoice/amount.hpp"
#include "logic/invoice/line_amounts.hpp"
#include "logic/rules/totals.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// Net summary elements in the order they are added; the margin-scheme net
// (P_13_11) comes last so that rule 105 can leave it out.
constexpr std::string_view kNetElements[] = {
    "P_13_1", "P_13_2",   "P_13_3", "P_13_4", "P_13_5", "P_13_6_1", "P_13_6_2",
    "P_13_6_3", "P_13_7", "P_13_8", "P_13_9", "P_13_10", "P_13_11",
};
constexpr std::string_view kVatElements[] = {"P_14_1", "P_14_2", "P_14_3", "P_14_4", "P_14_5"};
// The VAT of the OSS procedure (rate code "XII"), charged at the rate of the
// member state of consumption, which the line model does not know.
constexpr std::string_view kOssVatElement = "P_14_5";

// Fixed tolerances, in grosze. A declared sum is compared with each reading
// the invoice allows, never with a tolerance that grows with its lines: a
// sum that is wrong by a grosz on every line is wrong.
constexpr Grosze kStrictTolerance = 2;    // 040 to 042, 043
constexpr Grosze kLenientTolerance = 50;  // 101 to 103
constexpr Grosze kTotalTolerance = 10;    // 100
constexpr Grosze kLinesTolerance = 10;    // 104 to 106

std::string fixed2(double x) { return textutil::FormatFixed(x, 2); }

std::string invoiceKind(const RuleContext& ctx) { return FirstElementValue(ctx, "RodzajFaktury"); }

Grosze sumBuckets(const RuleContext& ctx, std::span<const std::string_view> names) {
    Grosze sum = 0;
    for (const std::string_view name : names) sum += GroszeOrZero(FirstElementValue(ctx, name));
    return sum;
}

// The tolerance of a net summed from lines: a gross-priced line's net is
// taken out of its gross value and rounded, by at most half a grosz, and
// the issuer may have rounded it the other way; a net-priced line's P_11 is
// summed as written and widens nothing.
Grosze netTolerance(int grossPricedLines) { return kLinesTolerance + (grossPricedLines + 1) / 2; }

// Every tax the bracket's declared net and its lines allow: the rate times
// the declared net, at the current rate, and at the older one (22 %, 7 %)
// only where a line carries it or the invoice has no lines to tell; and
// each reading of the bracket's lines (line_amounts.hpp).
std::vector<Grosze> bracketTaxReadings(const RuleContext& ctx, std::size_t b, Grosze net) {
    const LineAmounts& amounts = ctx.Amounts();
    const BracketLineAmounts& lines = amounts.Brackets[b];
    std::vector<Grosze> readings;
    const std::array<int, 2>& percents = kRateBrackets[b].Percents;
    for (std::size_t i = 0; i < percents.size(); ++i) {
        if (percents[i] == 0) continue;
        if (i == 0 || !amounts.HasLines || lines.CarriesRate(i)) readings.push_back(ScaleGrosze(net, percents[i], 100));
    }
    if (lines.Lines > 0) readings.insert(readings.end(), lines.Taxes.begin(), lines.Taxes.end());
    return readings;
}

bool matchesAnyReading(Grosze declared, const std::vector<Grosze>& readings, Grosze tolerance) {
    return std::any_of(readings.begin(), readings.end(),
                       [&](Grosze reading) { return WithinGrosze(declared, reading, tolerance); });
}

// The index in kRateBrackets of a bracket suffix.
std::size_t bracketIndex(std::string_view suffix) {
    for (std::size_t b = 0; b < kRateBrackets.size(); ++b) {
        if (kRateBrackets[b].Suffix == suffix) return b;
    }
    return 0;
}

// Sums an invoice may lawfully leave out of its summary, so that the total
// holds more than the summary shows: exempt sales (art. 106e ust. 4 pkt 3
// VAT Act) on an invoice that marks an exemption and has no P_13_7, and
// margin sales (art. 106e ust. 2 and 3 keep only items 1-8 and 15-17 of a
// margin invoice) on one without P_13_11.
struct LeftOutSums {
    bool exempt = false;
    bool margin = false;
    bool any() const { return exempt || margin; }
};

LeftOutSums leftOutSums(const RuleContext& ctx) {
    return {isExemptionMarked(ctx) && !ElementExists(ctx, "P_13_7"),
            isMarginInvoice(ctx) && !ElementExists(ctx, "P_13_11")};
}

// Whether a line's value belongs in a sum the invoice left out: an exempt
// line, or a margin sale (a line without a rate code on a margin invoice).
bool inLeftOutSum(const faWierszData& line, const LeftOutSums& left, bool exemptionMarked) {
    if (left.exempt && isExemptLine(line, exemptionMarked)) return true;
    return left.margin && textutil::TrimSpace(line.P_12).empty();
}

// What the total must hold beside the summary when a sum is left out: the
// left-out lines' values; nullopt when the invoice has no lines to tell.
std::optional<Grosze> leftOutLineSum(const RuleContext& ctx, const LeftOutSums& left) {
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    if (lines.empty()) return std::nullopt;
    const bool exemptionMarked = isExemptionMarked(ctx);
    const std::vector<LineValue>& values = ctx.Amounts().Lines;
    Grosze sum = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (inLeftOutSum(lines[i], left, exemptionMarked)) sum += values[i].Net;
    }
    return sum;
}

bool totalAgrees(Grosze total, const ExpectedTotal& expected, Grosze tolerance) {
    if (expected.AtLeast) return total >= expected.Amount - tolerance;
    return WithinGrosze(total, expected.Amount, tolerance);
}

// Whether a line's net counts against the net summary elements: not one that
// belongs in a sum the invoice lawfully left out.
bool countsAgainstSummary(const faWierszData& line, const LeftOutSums& left, bool exemptionMarked) {
    return !inLeftOutSum(line, left, exemptionMarked);
}

}  // namespace

ExpectedTotal expectedTotal(const RuleContext& ctx) {
    Grosze summary = 0;
    for (const std::string_view name : summaryAmountFields) summary += GroszeOrZero(FirstElementValue(ctx, name));
    const LeftOutSums left = leftOutSums(ctx);
    if (!left.any()) return {summary, false};
    if (const std::optional<Grosze> lines = leftOutLineSum(ctx, left)) return {summary + *lines, false};
    return {summary, true};
}

Outcome evaluateVATBracket(const RuleContext& ctx, std::string_view bracket, std::string_view code) {
    const std::string b(bracket);
    const std::optional<Grosze> net = ParseGrosze(FirstElementValue(ctx, "P_13_" + b));
    const std::optional<Grosze> vat = ParseGrosze(FirstElementValue(ctx, "P_14_" + b));
    if (!net || !vat) return Outcome::Pass();
    if (matchesAnyReading(*vat, bracketTaxReadings(ctx, bracketIndex(bracket), *net), kStrictTolerance)) {
        return Outcome::Pass();
    }
    return Outcome::Fail(std::string(code));
}

Outcome checkRateMath(const RuleContext& ctx, std::string_view bracket, std::string_view code) {
    const std::string b(bracket);
    const std::string netText = FirstElementValue(ctx, "P_13_" + b);
    const std::string vatText = FirstElementValue(ctx, "P_14_" + b);
    const Grosze net = GroszeOrZero(netText);
    const Grosze vat = GroszeOrZero(vatText);
    if (net == 0 && vat == 0) return Outcome::Pass();
    const std::size_t index = bracketIndex(bracket);
    if (matchesAnyReading(vat, bracketTaxReadings(ctx, index, net), kLenientTolerance)) return Outcome::Pass();
    // The amount to write is the one at today's rate.
    const Grosze expected = ScaleGrosze(net, kRateBrackets[index].Percents[0], 100);
    return Outcome::Fail(std::string(code) + ": Net=" + fixed2(ParseDecimal(netText).Value) +
                         " Vat=" + fixed2(ParseDecimal(vatText).Value) + " Expected=" + FormatGrosze(expected) +
                         " Diff=" + FormatGrosze(vat - expected));
}

Outcome evaluateBUS040(const RuleContext& ctx) { return evaluateVATBracket(ctx, "1", "KSEF-BUS-040_VAT_MISMATCH_23PCT"); }
Outcome evaluateBUS041(const RuleContext& ctx) { return evaluateVATBracket(ctx, "2", "KSEF-BUS-041_VAT_MISMATCH_8PCT"); }
Outcome evaluateBUS042(const RuleContext& ctx) { return evaluateVATBracket(ctx, "3", "KSEF-BUS-042_VAT_MISMATCH_5PCT"); }
Outcome evaluateBUS101(const RuleContext& ctx) { return checkRateMath(ctx, "1", "KSEF-BUS-101_BAD_MATH_23"); }
Outcome evaluateBUS102(const RuleContext& ctx) { return checkRateMath(ctx, "2", "KSEF-BUS-102_BAD_MATH_8"); }
Outcome evaluateBUS103(const RuleContext& ctx) { return checkRateMath(ctx, "3", "KSEF-BUS-103_BAD_MATH_5"); }

// The total against the sum of the 18 summary amounts. A correction carries
// differences, not totals, and a simplified invoice may give little more
// than its total, so both pass; an unreadable P_15 is left to rule 100.
Outcome evaluateBUS043(const RuleContext& ctx) {
    const std::string kind = invoiceKind(ctx);
    if (isInvoiceType(kind, "UPR") || isCorrection(kind)) return Outcome::Pass();
    const std::optional<Grosze> total = ParseGrosze(FirstElementValue(ctx, "P_15"));
    if (!total) return Outcome::Pass();
    if (!totalAgrees(*total, expectedTotal(ctx), kStrictTolerance)) return Outcome::Fail("KSEF-BUS-043_TOTAL_MISMATCH");
    return Outcome::Pass();
}

// The total against the sum of nets and VATs, 0.1 allowed; corrections are
// held to it too, but where a sum is left out the summary says nothing of a
// correction's total, whose left-out difference may have either sign.
Outcome evaluateBUS100(const RuleContext& ctx) {
    if (isInvoiceType(invoiceKind(ctx), "UPR")) return Outcome::Pass();
    const std::string text = FirstElementValue(ctx, "P_15");
    if (text.empty()) return Outcome::Pass();
    const std::optional<Grosze> total = ParseGrosze(text);
    if (!total) return Outcome::Fail("KSEF-BUS-100_P15_INVALID_FORMAT");
    if (leftOutSums(ctx).any() && isCorrection(invoiceKind(ctx))) return Outcome::Pass();
    const ExpectedTotal expected = expectedTotal(ctx);
    if (!totalAgrees(*total, expected, kTotalTolerance)) {
        return Outcome::Fail("KSEF-BUS-100_TOTAL_MISMATCH: P_15=" + fixed2(ParseDecimal(text).Value) +
                             " Expected=" + FormatGrosze(expected.Amount) +
                             " (Diff=" + FormatGrosze(*total - expected.Amount) + ")");
    }
    return Outcome::Pass();
}

// Lines at 23 % and 22 % against P_13_1. A margin invoice shows its sales in
// P_13_11, so with nothing in P_13_1 there is nothing to compare.
Outcome evaluateBUS104(const RuleContext& ctx) {
    if (isLineToSummaryExempt(invoiceKind(ctx))) return Outcome::Pass();
    const Grosze bucket = GroszeOrZero(FirstElementValue(ctx, "P_13_1"));
    if (isMarginInvoice(ctx) && bucket == 0) return Outcome::Pass();
    const BracketLineAmounts& lines = ctx.Amounts().Brackets[0];
    if (!WithinGrosze(lines.Net, bucket, netTolerance(lines.GrossPricedLines))) {
        return Outcome::Fail("KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=" + FormatGrosze(lines.Net) +
                             " Bucket=" + FormatGrosze(bucket));
    }
    return Outcome::Pass();
}

// All line nets against all net summary elements. On a margin invoice the
// margin sales (P_13_11, lines without a rate code) are left out of both sides.
// Its "np" lines (supplies outside Poland) belong in P_13_8 or P_13_9, where
// the comparison takes them; some issuers count them with the margin sales in
// P_13_11 instead, so the lines without them are accepted too. Lines whose sum
// the invoice lawfully left out (exempt or margin sales) are not compared.
Outcome evaluateBUS105(const RuleContext& ctx) {
    if (isLineToSummaryExempt(invoiceKind(ctx))) return Outcome::Pass();
    const std::span<const std::string_view> withoutMargin(kNetElements, std::size(kNetElements) - 1);
    const bool exemptionMarked = isExemptionMarked(ctx);
    const LeftOutSums left = leftOutSums(ctx);
    const std::vector<faWierszData>& invoiceLines = parseFaWiersze(ctx);
    const std::vector<LineValue>& values = ctx.Amounts().Lines;
    Grosze lines = 0;
    int grossPriced = 0;  // counted lines whose net is taken out of a gross value at a rate
    const auto count = [&](std::size_t i, Grosze& into) {
        into += values[i].Net;
        if (values[i].GrossPriced && values[i].Percent > 0) ++grossPriced;
    };
    Grosze buckets = sumBuckets(ctx, withoutMargin);
    if (isMarginInvoice(ctx)) {
        if (buckets == 0) return Outcome::Pass();
        Grosze rated = 0;
        Grosze notTaxedHere = 0;
        for (std::size_t i = 0; i < invoiceLines.size(); ++i) {
            const std::string_view code = textutil::TrimSpace(invoiceLines[i].P_12);
            if (code.empty() || !countsAgainstSummary(invoiceLines[i], left, exemptionMarked)) continue;
            count(i, code.starts_with("np") ? notTaxedHere : rated);
        }
        lines = rated + notTaxedHere;
        if (WithinGrosze(rated, buckets, netTolerance(grossPriced))) return Outcome::Pass();
    } else {
        for (std::size_t i = 0; i < invoiceLines.size(); ++i) {
            if (countsAgainstSummary(invoiceLines[i], left, exemptionMarked)) count(i, lines);
        }
        buckets += GroszeOrZero(FirstElementValue(ctx, "P_13_11"));
    }
    if (!WithinGrosze(lines, buckets, netTolerance(grossPriced))) {
        return Outcome::Fail("KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=" + FormatGrosze(lines) +
                             " SumBuckets=" + FormatGrosze(buckets));
    }
    return Outcome::Pass();
}

// VAT of the lines against P_14_1 to P_14_5: each bracket's lines give the
// reading of their tax closest to the bracket's declared amount, and the sum
// of those must be the sum declared. Lines under the OSS procedure (rate code
// "XII") are taxed at the rate of the member state of consumption, which the
// lines do not give, so they contribute no computed VAT; their VAT sits in
// P_14_5. When the invoice has such lines, P_14_5 is left out of the summary
// side as well, so that like is compared with like: a correct OSS invoice
// passes, and a wrong domestic bracket still fails.
Outcome evaluateBUS106(const RuleContext& ctx) {
    if (isLineToSummaryExempt(invoiceKind(ctx))) return Outcome::Pass();
    if (isMarginInvoice(ctx) && sumBuckets(ctx, kVatElements) == 0) return Outcome::Pass();
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    const bool hasOssLines =
        std::any_of(lines.begin(), lines.end(), [](const faWierszData& line) { return line.P_12 == "XII"; });
    Grosze buckets = 0;
    for (const std::string_view name : kVatElements) {
        if (hasOssLines && name == kOssVatElement) continue;
        buckets += GroszeOrZero(FirstElementValue(ctx, name));
    }
    Grosze calc = 0;
    const LineAmounts& amounts = ctx.Amounts();
    for (std::size_t b = 0; b < kRateBrackets.size(); ++b) {
        const BracketLineAmounts& bracket = amounts.Brackets[b];
        if (bracket.Lines == 0) continue;
        calc += bracket.ClosestTax(GroszeOrZero(FirstElementValue(ctx, "P_14_" + std::string(kRateBrackets[b].Suffix))));
    }
    if (!WithinGrosze(calc, buckets, kLinesTolerance)) {
        return Outcome::Fail("KSEF-BUS-106_VAT_TOTAL_MISMATCH: CalcLineVat=" + FormatGrosze(calc) +
                             " SumBuckets=" + FormatGrosze(buckets));
    }
    return Outcome::Pass();
}

// No summary amount of an ordinary invoice is negative; only a correction
// carries (possibly negative) differences. The code names the element.
Outcome evaluateBUS107(const RuleContext& ctx) {
    static constexpr std::string_view kOrder[] = {
        "P_15",   "P_13_1", "P_13_2", "P_13_3", "P_13_4",  "P_13_5",  "P_13_6_1", "P_13_6_2", "P_13_6_3",
        "P_13_7", "P_13_8", "P_13_9", "P_13_10", "P_13_11", "P_14_1", "P_14_2",   "P_14_3",   "P_14_4",
        "P_14_5",
    };
    if (isCorrection(invoiceKind(ctx))) return Outcome::Pass();
    for (const std::string_view name : kOrder) {
        if (getBucketValue(ctx, name) < 0) {
            return Outcome::Fail("KSEF-BUS-107_NEGATIVE_VALUE: " + std::string(name) + " < 0");
        }
    }
    return Outcome::Pass();
}

}  // namespace valmoro::logic
