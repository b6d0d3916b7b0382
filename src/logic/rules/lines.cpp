// Invoice line rules. Each FaWiersz is one supply (art. 106e ust. 1 pkt 7-12 VAT
// Act): its name, unit, quantity, price and rate. Lines are read once per file
// (RuleContext::Lines); "line N" in a reason code is the line's 1-based position
// among all lines of the invoice, not its NrWierszaFa.
#include "logic/rules/lines.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <unordered_map>

#include "schema/value_forms.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// Rate codes under which a zero net value is normal (no tax is due on the line),
// so KSEF-BUS-140 leaves them alone.
constexpr std::string_view kNonTaxableRateCodes[] = {"zw", "oo", "np I", "np II", "np"};

bool isNonTaxable(std::string_view rate) {
    return std::find(std::begin(kNonTaxableRateCodes), std::end(kNonTaxableRateCodes), rate) !=
           std::end(kNonTaxableRateCodes);
}

std::string invoiceKind(const RuleContext& ctx) { return FirstElementValue(ctx, "RodzajFaktury"); }

bool isSimplified(std::string_view kind) { return isInvoiceType(kind, "UPR"); }

// Invoices whose lines need no unit of measure: simplified invoices (art. 106e
// ust. 5 pkt 3 VAT Act), advance invoices, whose content art. 106f ust. 1 lists
// without unit and quantity, and every correction, whose content art. 106j
// ust. 2 and 3 lists as the goods' name, the corrected amounts and the reason
// (for a collective discount only the period), again without unit or quantity.
bool unitNotRequired(std::string_view kind) {
    return isSimplified(kind) || isInvoiceType(kind, "ZAL") || isCorrection(kind);
}

// Period invoices (P_6_Od / OkresFa: utilities, subscriptions) describe
// continuous supplies that often have no unit of measure.
bool isPeriodInvoice(const RuleContext& ctx) { return ElementExists(ctx, "P_6_Od") || ElementExists(ctx, "OkresFa"); }

// Whether KSEF-BUS-167 names this line when it has no unit: a line of goods
// (art. 106e ust. 1 pkt 8 VAT Act asks the measure and quantity of goods, but
// only the extent of a service, which its name may give: "audyt roczny",
// "obsługa księgowa za 03/2026"), except a rate-less line of a margin invoice.
// A line not known to be goods is not named: a rule that cannot be switched off
// does not guess a service to be goods.
bool unitNamedPerLine(const faWierszData& line, bool periodInvoice, bool margin) {
    return !periodInvoice && !(margin && line.P_12.empty()) && isGoodsLine(line);
}

// Lines that may go without a unit price (art. 106e ust. 1 pkt 9 VAT Act): a
// rate-less line of a margin invoice, which gives only items 1-8 and 15-17 of
// art. 106e ust. 1 (art. 106e ust. 2 and 3), and an exempt line not known to be
// goods, which may be an insurance or financial service exempt under art. 43
// ust. 1 pkt 7 or 37-41 that the invoicing regulation of 29 October 2021 (§ 3)
// lets be described by its name and amount.
bool priceNotRequired(const faWierszData& line, bool margin, bool exemptionMarked) {
    if (margin && line.P_12.empty()) return true;
    return isExemptLine(line, exemptionMarked) && !isGoodsLine(line);
}

// The direct children of one invoice line, in document order.
using LineChildren = RecordChildren;

// The children of every complete FaWiersz, in document order (the same lines as
// parseFaWiersze: a line still open where the reader stopped is left out).
std::vector<LineChildren> readLineChildren(const RuleContext& ctx) { return AllRecordChildren(ctx, "FaWiersz"); }

bool hasChild(const LineChildren& children, std::string_view name) {
    return std::any_of(children.begin(), children.end(), [&](const auto& child) { return child.first == name; });
}

// The number of a decimal text, 0 when it is absent or not a number.
double numberOrZero(std::string_view text) { return ParseDecimal(text).Value; }

std::string position(std::size_t index) { return std::to_string(index + 1); }

}  // namespace

// A line number as a signed 64-bit decimal integer: an optional "+" or "-", then
// digits only (leading zeros allowed, so "01" is line 1); anything else, or a
// value out of range, is no number.
std::optional<std::int64_t> parseLineNumber(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    if (text.front() == '+') text = digits;  // from_chars takes "-" but not "+"
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isLineMissingUnitBUS066(const RuleContext& ctx, const faWierszData& line) {
    // A service's extent may be a count of what its name describes ("1" audit):
    // only goods need their measure beside the quantity.
    if (line.P_8B.empty() || !line.P_8A.empty() || !isGoodsLine(line)) return false;
    // A line that rule 167 names already has its one finding for the missing
    // unit, but only when 167 runs too (--rules, a profile may leave it out).
    if (!ctx.RunEvaluates("KSEF-BUS-167")) return true;
    return !unitNamedPerLine(line, isPeriodInvoice(ctx), isMarginInvoice(ctx));
}

Outcome evaluateBUS066(const RuleContext& ctx) {
    if (unitNotRequired(invoiceKind(ctx))) return Outcome::Pass();
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (isLineMissingUnitBUS066(ctx, line)) return Outcome::Fail("KSEF-BUS-066_LINE_MISSING_UNIT");
    }
    return Outcome::Pass();
}

bool isLineMissingPriceBUS067(const RuleContext& ctx, const faWierszData& line) {
    if (line.P_8B.empty() || !line.P_9A.empty() || !line.P_9B.empty()) return false;
    return !priceNotRequired(line, isMarginInvoice(ctx), isExemptionMarked(ctx));
}

Outcome evaluateBUS067(const RuleContext& ctx) {
    const std::string kind = invoiceKind(ctx);
    if (isSimplified(kind) || isCorrection(kind)) return Outcome::Pass();
    const bool margin = isMarginInvoice(ctx);
    const bool exemptionMarked = isExemptionMarked(ctx);
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (priceNotRequired(line, margin, exemptionMarked)) continue;
        if (!line.P_8B.empty() && line.P_9A.empty() && line.P_9B.empty()) {
            return Outcome::Fail("KSEF-BUS-067_LINE_MISSING_PRICE");
        }
    }
    return Outcome::Pass();
}

Outcome evaluateBUS068(const RuleContext& ctx) {
    const std::string kind = invoiceKind(ctx);
    // Margin-scheme lines have no rate: the tax is on the margin, not the line.
    if (isSimplified(kind) || isCorrection(kind) || isMarginInvoice(ctx)) return Outcome::Pass();
    // Exempt sales may leave the rate out (art. 106e ust. 4 pkt 3 VAT Act; the
    // schema's P_12 is optional for them): on an invoice that marks an
    // exemption a rate-less line is taken for the exempt one, unless it shows
    // tax of its own, which exempt sales do not carry.
    const bool exemptionMarked = isExemptionMarked(ctx);
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (!line.P_12.empty() || isExemptLine(line, exemptionMarked)) continue;
        return Outcome::Fail("KSEF-BUS-068_LINE_MISSING_RATE");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS070(const RuleContext& ctx) {
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    if (lines.empty() || isCorrection(invoiceKind(ctx))) return Outcome::Pass();
    std::vector<std::int64_t> numbers;
    numbers.reserve(lines.size());
    for (const faWierszData& line : lines) {
        if (const auto number = parseLineNumber(line.NrWierszaFa)) numbers.push_back(*number);
    }
    // Sorting first makes the reported number the smallest repeated one,
    // whatever the order of the lines. Gaps in the numbering are allowed.
    std::sort(numbers.begin(), numbers.end());
    const auto repeated = std::adjacent_find(numbers.begin(), numbers.end());
    if (repeated == numbers.end()) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-070_DUPLICATE_" + std::to_string(*repeated));
}

Outcome evaluateBUS071(const RuleContext& ctx) {
    if (isCorrection(invoiceKind(ctx))) return Outcome::Pass();
    // Counted, not matched per line: an empty P_7 counts as a name, and a line
    // with two names makes up for one without.
    const int lines = CountElements(ctx, "FaWiersz");
    const int names = CountChildElements(ctx, "FaWiersz", "P_7");
    if (names >= lines) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-071_LINE_MISSING_NAME_" + std::to_string(lines) + "_" + std::to_string(names));
}

Outcome evaluateBUS139(const RuleContext& ctx) {
    if (isCorrection(invoiceKind(ctx))) return Outcome::Pass();
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    // Lines are duplicates only when every child but the line number is the same:
    // lines that differ in a delivery date (P_6A), an index or any other field
    // are separate items. Zero-net lines (free items, placeholders) may
    // legitimately repeat and are not compared. A quick key (name, rate, unit net
    // price, quantity) finds candidates; only then are the lines read whole.
    // Amounts and quantities are compared as the schema reads them, as numbers:
    // a quantity of "1.0" is the quantity "1".
    using LineKey = std::tuple<std::string_view, std::string_view, std::string, std::string>;
    struct LineKeyHash {
        std::size_t operator()(const LineKey& k) const {
            const std::hash<std::string_view> h;
            std::size_t seed = h(std::get<0>(k));
            for (const std::string_view part : {std::get<1>(k), std::string_view(std::get<2>(k)),
                                                std::string_view(std::get<3>(k))}) {
                seed ^= h(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
            }
            return seed;
        }
    };
    std::unordered_map<LineKey, std::size_t, LineKeyHash> firstSeen;
    firstSeen.reserve(lines.size());
    bool candidates = false;
    for (std::size_t i = 0; i < lines.size() && !candidates; ++i) {
        const faWierszData& line = lines[i];
        if (numberOrZero(line.P_11) == 0) continue;
        LineKey key{line.P_7, line.P_12, schema::CanonicalDecimalOf(line.P_9A), schema::CanonicalDecimalOf(line.P_8B)};
        candidates = !firstSeen.emplace(std::move(key), i).second;
    }
    if (!candidates) return Outcome::Pass();

    const std::vector<LineChildren> children = readLineChildren(ctx);
    std::map<LineChildren, std::size_t> seen;
    for (std::size_t i = 0; i < lines.size() && i < children.size(); ++i) {
        const faWierszData& line = lines[i];
        if (numberOrZero(line.P_11) == 0) continue;
        LineChildren content;
        for (const auto& [name, value] : children[i]) {
            if (name == "NrWierszaFa") continue;
            const bool decimal = schema::ValueFormOf(name) == schema::ValueForm::Decimal;
            content.emplace_back(name, decimal ? schema::CanonicalDecimalOf(value) : value);
        }
        const auto [it, inserted] = seen.emplace(std::move(content), i);
        if (inserted) continue;
        return Outcome::Fail("KSEF-BUS-139_DUPLICATE_LINES: lines " + position(it->second) + " and " + position(i) +
                             " identical (P_7='" + line.P_7 + "', P_12='" + line.P_12 + "')");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS140(const RuleContext& ctx) {
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const faWierszData& line = lines[i];
        // Only a line that states both quantity and price is expected to have a value.
        if (numberOrZero(line.P_8B) == 0 || numberOrZero(line.P_9A) == 0) continue;
        const std::string& rate = line.P_12;
        if (numberOrZero(line.P_11) != 0 || rate.empty() || isNonTaxable(rate)) continue;
        std::string code = "KSEF-BUS-140_ZERO_VALUE_LINE: line " + position(i) + " P_11=0 with taxable rate P_12='" +
                           rate + "'";
        // Point at the i-th P_11 tag of the file when there is one, else at the
        // line's own FaWiersz tag.
        const std::vector<std::int64_t> netTagLines = ctx.Index().StartLines("P_11");
        if (netTagLines.size() > i) {
            code += "|xml_line=" + std::to_string(netTagLines[i]);
        } else if (line.XMLLine > 0) {
            code += "|xml_line=" + std::to_string(line.XMLLine);
        }
        return Outcome::Fail(std::move(code));
    }
    return Outcome::Pass();
}

Outcome evaluateBUS167(const RuleContext& ctx) {
    if (unitNotRequired(invoiceKind(ctx)) || isPeriodInvoice(ctx)) return Outcome::Pass();
    const bool margin = isMarginInvoice(ctx);
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (unitNamedPerLine(lines[i], false, margin) && lines[i].P_8A.empty()) missing.push_back(i);
    }
    if (missing.empty()) return Outcome::Pass();
    // Only a failing invoice is read again, to tell an absent unit from an empty one.
    const std::vector<LineChildren> children = readLineChildren(ctx);
    std::string code = "KSEF-BUS-167_MISSING_UNIT: ";
    for (const std::size_t i : missing) {
        if (i != missing.front()) code += "; ";
        const bool present = i < children.size() && hasChild(children[i], "P_8A");
        code += "line " + position(i) + (present ? " P_8A is empty" : " P_8A is absent");
    }
    return Outcome::Fail(std::move(code));
}

Outcome evaluateBUS195(const RuleContext& ctx) {
    if (!isMarginInvoice(ctx)) return Outcome::Pass();
    // Under the margin schemes the tax is computed on the margin (art. 119 and 120
    // VAT Act), so a rate-less margin line should show neither a net nor a VAT amount.
    const std::vector<faWierszData>& lines = parseFaWiersze(ctx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const faWierszData& line = lines[i];
        if (!line.P_12.empty()) continue;
        if (const ParsedDecimal net = ParseDecimal(line.P_11); net.OK && net.Value != 0) {
            return Outcome::Fail("KSEF-BUS-195_MARGIN_LINE_HAS_NET: line " + position(i) + " has P_11=" +
                                 textutil::FormatFixed(net.Value, 2) + " on margin line (should be absent)");
        }
        if (const ParsedDecimal vat = ParseDecimal(line.P_11Vat); vat.OK && vat.Value != 0) {
            return Outcome::Fail("KSEF-BUS-195_MARGIN_LINE_HAS_VAT: line " + position(i) + " has P_11Vat=" +
                                 textutil::FormatFixed(vat.Value, 2) + " on margin line (should be absent)");
        }
    }
    return Outcome::Pass();
}

}  // namespace valmoro::logic
