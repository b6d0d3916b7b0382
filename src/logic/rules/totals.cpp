// Totals and VAT arithmetic on the summary elements (P_13_*, P_14_*, P_15):
// VAT per rate bracket, the total P_15, the invoice lines against the summary
// elements and negative summary values.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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

constexpr double kRates23[] = {0.23, 0.22};
constexpr double kRates8[] = {0.08, 0.07};
constexpr double kRates5[] = {0.05};

std::string fixed2(double x) { return textutil::FormatFixed(x, 2); }

std::string invoiceKind(const RuleContext& ctx) { return FirstElementValue(ctx, "RodzajFaktury"); }

double sumBuckets(const RuleContext& ctx, std::span<const std::string_view> names) {
    double sum = 0;
    for (const std::string_view name : names) sum += getBucketValue(ctx, name);
    return sum;
}

// Rounding in the lines grows with their number: 0.01 per line, at least 0.1.
// There is no upper bound: a net derived from a gross line value, or a VAT
// rounded per line, may be off by half a grosz on each line and all in one
// direction (two thousand lines of one cheap item), so however long the
// invoice a fixed cap would fail a lawful one.
double lineCountTolerance(const RuleContext& ctx) {
    const double n = static_cast<double>(parseFaWiersze(ctx).size());
    return std::max(0.1, 0.01 * n);
}

// The tolerance of a bracket's VAT against its net: the VAT may be the sum of
// the lines' own rounded amounts (art. 106e ust. 10 VAT Act, the case P_11Vat
// is for) rather than the net sum times the rate, and each line's rounding may
// move that sum by half a grosz, by half a grosz times 1 + rate when the line
// is priced gross; the bracket's own rounding adds half a grosz more. Nothing
// on an invoice tells which way its VAT was computed, so either passes; at
// least `base`.
double bracketTolerance(const RuleContext& ctx, std::span<const double> fractions, double base) {
    double lines = 0;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        const double rate = rateP12ToDecimal(line.P_12);
        if (std::find(fractions.begin(), fractions.end(), rate) != fractions.end()) lines += 1;
    }
    const double highest = fractions.empty() ? 0 : *std::max_element(fractions.begin(), fractions.end());
    // The small addition keeps an exact bound from failing on binary rounding.
    return std::max(base, 0.005 * ((1 + highest) * lines + 1) + 1e-9);
}

// Exempt sales may leave out their net sum (art. 106e ust. 4 pkt 3 VAT Act):
// an invoice that marks an exemption and has no P_13_7 gives P_15 with an
// exempt part the summary does not show.
bool exemptSumLeftOut(const RuleContext& ctx) { return isExemptionMarked(ctx) && !ElementExists(ctx, "P_13_7"); }

// Whether a line's net counts against the net summary elements: not an exempt
// line whose sum the invoice lawfully left out.
bool countsAgainstSummary(const faWierszData& line, bool exemptionMarked, bool exemptOmitted) {
    return !(exemptOmitted && isExemptLine(line, exemptionMarked));
}

// The number of a text that must be present and numeric; nullopt otherwise.
std::optional<double> presentNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const ParsedDecimal d = ParseDecimal(text);
    if (!d.OK) return std::nullopt;
    return d.Value;
}

}  // namespace

Outcome evaluateVATBracket(const RuleContext& ctx, std::string_view bracket, std::span<const double> fractions,
                           std::string_view code) {
    const std::string b(bracket);
    const std::optional<double> net = presentNumber(FirstElementValue(ctx, "P_13_" + b));
    const std::optional<double> vat = presentNumber(FirstElementValue(ctx, "P_14_" + b));
    if (!net || !vat) return Outcome::Pass();
    if (matchesAnyRate(*net, *vat, fractions, bracketTolerance(ctx, fractions, 0.02))) return Outcome::Pass();
    return Outcome::Fail(std::string(code));
}

Outcome checkRateMath(const RuleContext& ctx, std::string_view bracket, std::span<const double> fractions,
                      std::string_view code) {
    const std::string b(bracket);
    const double net = getBucketValue(ctx, "P_13_" + b);
    const double vat = getBucketValue(ctx, "P_14_" + b);
    if (net == 0 && vat == 0) return Outcome::Pass();
    if (matchesAnyRate(net, vat, fractions, bracketTolerance(ctx, fractions, 0.5))) return Outcome::Pass();
    // The older rate of a bracket (22 %, 7 %) is still accepted above, but the
    // amount to write is the one at today's rate, the first fraction.
    const double expected = RoundToGrosze(net * fractions.front());
    return Outcome::Fail(std::string(code) + ": Net=" + fixed2(net) + " Vat=" + fixed2(vat) +
                         " Expected=" + fixed2(expected) + " Diff=" + fixed2(vat - expected));
}

Outcome evaluateBUS040(const RuleContext& ctx) {
    return evaluateVATBracket(ctx, "1", kRates23, "KSEF-BUS-040_VAT_MISMATCH_23PCT");
}
Outcome evaluateBUS041(const RuleContext& ctx) {
    return evaluateVATBracket(ctx, "2", kRates8, "KSEF-BUS-041_VAT_MISMATCH_8PCT");
}
Outcome evaluateBUS042(const RuleContext& ctx) {
    return evaluateVATBracket(ctx, "3", kRates5, "KSEF-BUS-042_VAT_MISMATCH_5PCT");
}
Outcome evaluateBUS101(const RuleContext& ctx) { return checkRateMath(ctx, "1", kRates23, "KSEF-BUS-101_BAD_MATH_23"); }
Outcome evaluateBUS102(const RuleContext& ctx) { return checkRateMath(ctx, "2", kRates8, "KSEF-BUS-102_BAD_MATH_8"); }
Outcome evaluateBUS103(const RuleContext& ctx) { return checkRateMath(ctx, "3", kRates5, "KSEF-BUS-103_BAD_MATH_5"); }

// The total against the unrounded sum of the 18 summary amounts. A correction
// carries differences, not totals, and a simplified invoice may give little
// more than its total, so both pass; an unreadable P_15 is left to rule 100.
// When the exempt sum is lawfully left out, the summary is only a lower bound
// of the total.
Outcome evaluateBUS043(const RuleContext& ctx) {
    const std::string kind = invoiceKind(ctx);
    if (isInvoiceType(kind, "UPR") || isCorrection(kind)) return Outcome::Pass();
    const std::optional<double> total = presentNumber(FirstElementValue(ctx, "P_15"));
    if (!total) return Outcome::Pass();
    double sum = 0;
    for (const std::string_view name : summaryAmountFields) {
        if (const std::optional<double> v = presentNumber(FirstElementValue(ctx, name))) sum += *v;
    }
    const double shortfall = sum - *total;  // how far the total falls below the summary
    if (exemptSumLeftOut(ctx) ? shortfall > 0.02 : std::fabs(shortfall) > 0.02) {
        return Outcome::Fail("KSEF-BUS-043_TOTAL_MISMATCH");
    }
    return Outcome::Pass();
}

// The total against the rounded sum of nets and VATs, 0.1 allowed; corrections
// are held to it too. When the exempt sum is lawfully left out the summary is
// a lower bound of the total of a sale, and says nothing of a correction's
// total, whose exempt difference may have either sign.
Outcome evaluateBUS100(const RuleContext& ctx) {
    if (isInvoiceType(invoiceKind(ctx), "UPR")) return Outcome::Pass();
    const std::string text = FirstElementValue(ctx, "P_15");
    if (text.empty()) return Outcome::Pass();
    const ParsedDecimal total = ParseDecimal(text);
    if (!total.OK) return Outcome::Fail("KSEF-BUS-100_P15_INVALID_FORMAT");
    const double nets = sumBuckets(ctx, kNetElements);
    const double vats = sumBuckets(ctx, kVatElements);
    const double expected = RoundToGrosze(nets + vats);
    const double diff = total.Value - expected;
    const bool exemptPartUnknown = exemptSumLeftOut(ctx);
    if (exemptPartUnknown && isCorrection(invoiceKind(ctx))) return Outcome::Pass();
    if (exemptPartUnknown ? diff < -0.1 : std::fabs(diff) > 0.1) {
        return Outcome::Fail("KSEF-BUS-100_TOTAL_MISMATCH: P_15=" + fixed2(total.Value) + " Expected=" +
                             fixed2(expected) + " (Diff=" + fixed2(diff) + ")");
    }
    return Outcome::Pass();
}

// Lines at 23 % and 22 % against P_13_1. A margin invoice shows its sales in
// P_13_11, so with nothing in P_13_1 there is nothing to compare.
Outcome evaluateBUS104(const RuleContext& ctx) {
    if (isLineToSummaryExempt(invoiceKind(ctx))) return Outcome::Pass();
    const double bucket = getBucketValue(ctx, "P_13_1");
    if (isMarginInvoice(ctx) && bucket == 0) return Outcome::Pass();
    const double lines = sumLineNetByRate(ctx, "23") + sumLineNetByRate(ctx, "22");
    if (std::fabs(lines - bucket) > lineCountTolerance(ctx)) {
        return Outcome::Fail("KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=" + fixed2(lines) +
                             " Bucket=" + fixed2(bucket));
    }
    return Outcome::Pass();
}

// All line nets against all net summary elements. On a margin invoice the
// margin sales (P_13_11, lines without a rate code) are left out of both sides.
// Its "np" lines (supplies outside Poland) belong in P_13_8 or P_13_9, where
// the comparison takes them; some issuers count them with the margin sales in
// P_13_11 instead, so the lines without them are accepted too. Exempt lines
// whose sum the invoice lawfully left out (art. 106e ust. 4 pkt 3 VAT Act) are
// not compared.
Outcome evaluateBUS105(const RuleContext& ctx) {
    if (isLineToSummaryExempt(invoiceKind(ctx))) return Outcome::Pass();
    const std::span<const std::string_view> withoutMargin(kNetElements, std::size(kNetElements) - 1);
    const bool exemptionMarked = isExemptionMarked(ctx);
    const bool exemptOmitted = exemptSumLeftOut(ctx);
    const double tolerance = lineCountTolerance(ctx);
    double lines = 0;
    double buckets = sumBuckets(ctx, withoutMargin);
    if (isMarginInvoice(ctx)) {
        if (buckets == 0) return Outcome::Pass();
        double rated = 0;
        double notTaxedHere = 0;
        for (const faWierszData& line : parseFaWiersze(ctx)) {
            const std::string_view code = textutil::TrimSpace(line.P_12);
            if (code.empty() || !countsAgainstSummary(line, exemptionMarked, exemptOmitted)) continue;
            (code.starts_with("np") ? notTaxedHere : rated) += lineNet(line);
        }
        lines = RoundToGrosze(rated + notTaxedHere);
        if (std::fabs(RoundToGrosze(rated) - buckets) <= tolerance) return Outcome::Pass();
    } else {
        double total = 0;
        for (const faWierszData& line : parseFaWiersze(ctx)) {
            if (countsAgainstSummary(line, exemptionMarked, exemptOmitted)) total += lineNet(line);
        }
        lines = RoundToGrosze(total);
        buckets += getBucketValue(ctx, "P_13_11");
    }
    if (std::fabs(lines - buckets) > tolerance) {
        return Outcome::Fail("KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=" + fixed2(lines) +
                             " SumBuckets=" + fixed2(buckets));
    }
    return Outcome::Pass();
}

// VAT computed from the lines against P_14_1 to P_14_5. Lines under the OSS
// procedure (rate code "XII") are taxed at the rate of the member state of
// consumption, which the lines do not give, so they contribute no computed VAT;
// their VAT sits in P_14_5. When the invoice has such lines, P_14_5 is left
// out of the summary side as well, so that like is compared with like: a
// correct OSS invoice passes, and a wrong domestic bracket still fails.
Outcome evaluateBUS106(const RuleContext& ctx) {
    if (isLineToSummaryExempt(invoiceKind(ctx))) return Outcome::Pass();
    if (isMarginInvoice(ctx) && sumBuckets(ctx, kVatElements) == 0) return Outcome::Pass();
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    const bool hasOssLines =
        std::any_of(lines.begin(), lines.end(), [](const faWierszData& line) { return line.P_12 == "XII"; });
    double buckets = 0;
    for (const std::string_view name : kVatElements) {
        if (hasOssLines && name == kOssVatElement) continue;
        buckets += getBucketValue(ctx, name);
    }
    const double calc = sumAllLineVat(ctx);
    if (std::fabs(calc - buckets) > lineCountTolerance(ctx)) {
        return Outcome::Fail("KSEF-BUS-106_VAT_TOTAL_MISMATCH: CalcLineVat=" + fixed2(calc) +
                             " SumBuckets=" + fixed2(buckets));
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
