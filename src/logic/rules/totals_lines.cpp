// Arithmetic and signs inside each invoice line (FaWiersz): quantity times
// price against the net and gross values, gross against net plus VAT, and the
// signs of quantities, prices and nets. Lines are walked in document order and
// named by NrWierszaFa, or by their position when it is missing. Amounts are
// read exactly and compared in whole grosze.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/invoice/amount.hpp"
#include "logic/invoice/line_amounts.hpp"
#include "logic/rules/totals.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// The exact value of a text that is present and numeric; nullopt otherwise.
std::optional<ExactDecimal> presentExact(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return ParseExactDecimal(text);
}

// Two grosze of rounding in a line's own arithmetic.
constexpr Grosze kLineTolerance = 2;

// NrWierszaFa when written, else the 1-based position among all lines.
std::string lineLabel(const faWierszData& line, std::size_t index) {
    if (!line.NrWierszaFa.empty()) return line.NrWierszaFa;
    return std::to_string(index + 1);
}

// A line with no value at all (a text or a free-of-charge line): its prices
// may be zero. Values are compared as numbers, so "0.000" is as zero as "0".
bool isZeroLine(const faWierszData& line) {
    const auto zero = [](const std::string& v) {
        if (v.empty()) return true;
        const ParsedDecimal d = ParseDecimal(v);
        return d.OK && d.Value == 0;
    };
    return zero(line.P_11) && zero(line.P_11A);
}

// Whether the line lowers the value of the invoice's other lines at its rate:
// its value is below 0 while the lines at its rate code still add up to 0 or
// more. Art. 106e ust. 1 pkt 10 VAT Act asks the amount of a discount, not
// its form, so a discount or rebate may stand as a line of its own (for a
// discount on the whole order there is no other place: P_10 belongs to one
// line). Lines at one rate that add up below zero reduce earlier sales, which
// takes a correction invoice (art. 106j).
class DiscountLines {
public:
    DiscountLines(const std::vector<faWierszData>& lines, const std::vector<LineValue>& values) {
        for (std::size_t i = 0; i < lines.size(); ++i) sums_[lines[i].P_12] += values[i].Net;
    }
    bool contains(const faWierszData& line, const LineValue& value) const {
        if (value.Net >= 0) return false;
        const auto it = sums_.find(line.P_12);
        return it != sums_.end() && it->second >= 0;
    }

private:
    std::map<std::string, Grosze> sums_;
};

std::string lineCode(std::string_view name, const faWierszData& line, std::size_t index) {
    return std::string(name) + "|line=" + lineLabel(line, index);
}

// The sign rules of an ordinary invoice: a present value must be a number above
// 0 (or at least 0 where a zero is allowed). A correction may carry negative
// differences, so it passes.
struct SignRule {
    std::string faWierszData::*field;
    std::string_view key;    // element name in the code
    std::string_view name;   // code up to the first "|"
    bool allowZero;          // 0 passes
};

// Lines without any value (free items, text lines) and discount lines are not
// checked: neither documents a supply whose quantity, price or value could be
// of the wrong sign.
Outcome evaluateLineSign(const RuleContext& ctx, const SignRule& rule) {
    if (isCorrection(FirstElementValue(ctx, "RodzajFaktury"))) return Outcome::Pass();
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    std::optional<DiscountLines> discounts;  // summed only when a line needs it
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const faWierszData& line = lines[i];
        const std::string& text = line.*rule.field;
        if (text.empty() || isZeroLine(line)) continue;
        const ParsedDecimal value = ParseDecimal(text);
        if (value.OK && (value.Value > 0 || (rule.allowZero && value.Value == 0))) continue;
        if (!discounts) discounts.emplace(lines, ctx.Amounts().Lines);
        if (value.OK && discounts->contains(line, ctx.Amounts().Lines[i])) continue;
        return Outcome::Fail(lineCode(rule.name, line, i) + "|" + std::string(rule.key) + "=" + text);
    }
    return Outcome::Pass();
}

}  // namespace

// Net value against quantity times the adjusted unit price. Texts that are not
// numbers count as 0 here (rules 172 and 173 report them). The code points at
// the line of the i-th P_11, which is this line's own as long as every earlier
// line has its P_11. A correction passes: its lines may give the differences
// of each item (the schema's note on FaWiersz), and the difference of a value
// whose quantity and price both changed is no product of their differences.
Outcome evaluateBUS044(const RuleContext& ctx) {
    if (isCorrection(FirstElementValue(ctx, "RodzajFaktury"))) return Outcome::Pass();
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const faWierszData& line = lines[i];
        if (line.P_8B.empty() || line.P_9A.empty() || line.P_11.empty()) continue;
        const std::optional<Grosze> net = ToGrosze(ExactOrZero(line.P_11));
        if (!net ||
            lineValueMatches(*net, ExactOrZero(line.P_8B), ExactOrZero(line.P_9A), line, kLineTolerance)) {
            continue;
        }
        // The P_11 tags are located only once a line fails.
        const std::vector<std::int64_t> netTags = ctx.Index().StartLines("P_11");
        std::string code = "KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH";
        if (i < netTags.size()) code += "|xml_line=" + std::to_string(netTags[i]);
        return Outcome::Fail(std::move(code));
    }
    return Outcome::Pass();
}

// Gross value against quantity times unit gross price (lines priced gross,
// art. 106e ust. 7 and 8 VAT Act). A discount not included in the gross price
// stands in P_10 (the schema's note on P_10 names the gross method) and is
// taken off as in rule 044. A correction passes, as in rule 044.
Outcome evaluateBUS108(const RuleContext& ctx) {
    if (isCorrection(FirstElementValue(ctx, "RodzajFaktury"))) return Outcome::Pass();
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const faWierszData& line = lines[i];
        const std::optional<Grosze> gross = ParseGrosze(line.P_11A);
        const std::optional<ExactDecimal> quantity = presentExact(line.P_8B);
        const std::optional<ExactDecimal> price = presentExact(line.P_9B);
        if (!gross || !quantity || !price) continue;
        if (!lineValueMatches(*gross, *quantity, *price, line, kLineTolerance)) {
            const std::optional<Grosze> calc = adjustedLineValue(*quantity, *price, line);
            if (!calc) continue;
            return Outcome::Fail(lineCode("KSEF-BUS-108_GROSS_QTY_PRICE_MISMATCH", line, i) + "|P_11A=" + line.P_11A +
                                 "|calc=" + FormatGrosze(*calc));
        }
    }
    return Outcome::Pass();
}

// Net value above quantity times the adjusted unit price; a lower net (a
// rebate not shown in P_10) passes.
Outcome evaluateBUS110(const RuleContext& ctx) {
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const faWierszData& line = lines[i];
        const std::optional<ExactDecimal> quantity = presentExact(line.P_8B);
        const std::optional<ExactDecimal> price = presentExact(line.P_9A);
        const std::optional<Grosze> net = ParseGrosze(line.P_11);
        if (!quantity || !price || !net) continue;
        const std::optional<Grosze> max = adjustedLineValue(*quantity, *price, line);
        if (max && *net > *max + kLineTolerance) {
            return Outcome::Fail(lineCode("KSEF-BUS-110_NET_EXCEEDS_QTY_PRICE", line, i) + "|net=" + line.P_11 +
                                 "|max=" + FormatGrosze(*max));
        }
    }
    return Outcome::Pass();
}

Outcome evaluateBUS172(const RuleContext& ctx) {
    return evaluateLineSign(ctx, {&faWierszData::P_8B, "P_8B", "KSEF-BUS-172_NONPOSITIVE_QUANTITY", false});
}

Outcome evaluateBUS173(const RuleContext& ctx) {
    return evaluateLineSign(ctx, {&faWierszData::P_9A, "P_9A", "KSEF-BUS-173_NONPOSITIVE_UNIT_PRICE", false});
}

Outcome evaluateBUS174(const RuleContext& ctx) {
    return evaluateLineSign(ctx, {&faWierszData::P_9B, "P_9B", "KSEF-BUS-174_NONPOSITIVE_GROSS_PRICE", false});
}

// Unit gross price below the unit net price, 0.02 allowed for rounding; no
// invoice kind is exempt. Lines without any value are not checked. Below zero
// (a discount line, a correction's difference) the gross price is the larger
// in size: -12.30 gross to -10.00 net is right.
Outcome evaluateBUS175(const RuleContext& ctx) {
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const faWierszData& line = lines[i];
        if (isZeroLine(line)) continue;
        const std::optional<ExactDecimal> net = ParseExactDecimal(line.P_9A);
        const std::optional<ExactDecimal> gross = ParseExactDecimal(line.P_9B);
        if (!net || !gross) continue;
        constexpr ExactDecimal kTwoGrosze{2, 2};
        const ExactDecimal zero{};
        const bool negative = CompareExact(*net, zero) < 0 && CompareExact(*gross, zero) < 0;
        // How far the gross price falls short of the net one, in the direction
        // of the prices' sign.
        const std::optional<ExactDecimal> shortfall = negative ? SubtractExact(*gross, *net) : SubtractExact(*net, *gross);
        if (shortfall && CompareExact(*shortfall, kTwoGrosze) > 0) {
            return Outcome::Fail(lineCode("KSEF-BUS-175_GROSS_LESS_THAN_NET", line, i) + "|P_9B=" + line.P_9B +
                                 "|P_9A=" + line.P_9A);
        }
    }
    return Outcome::Pass();
}

Outcome evaluateBUS176(const RuleContext& ctx) {
    return evaluateLineSign(ctx, {&faWierszData::P_11, "P_11", "KSEF-BUS-176_NEGATIVE_NET_ON_STANDARD", true});
}

// Gross value against net plus VAT of the line.
Outcome evaluateBUS177(const RuleContext& ctx) {
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const faWierszData& line = lines[i];
        const std::optional<Grosze> gross = ParseGrosze(line.P_11A);
        const std::optional<Grosze> net = ParseGrosze(line.P_11);
        const std::optional<Grosze> vat = ParseGrosze(line.P_11Vat);
        if (!gross || !net || !vat) continue;
        if (!WithinGrosze(*gross, *net + *vat, kLineTolerance)) {
            return Outcome::Fail(lineCode("KSEF-BUS-177_GROSS_NET_VAT_MISMATCH", line, i) + "|P_11A=" + line.P_11A +
                                 "|net=" + line.P_11 + "|vat=" + line.P_11Vat);
        }
    }
    return Outcome::Pass();
}

}  // namespace valmoro::logic
