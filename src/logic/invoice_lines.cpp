// Invoice lines, rates and rounding.
#include "logic/invoice_lines.hpp"

#include <cmath>

#include "logic/decimal.hpp"
#include "logic/evidence_line.hpp"
#include "logic/queries.hpp"
#include "logic/rule_context.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// Stores one direct child's value in its field; other names are dropped.
void storeField(faWierszData& line, std::string_view name, std::string value) {
    // Binds an element name to the string member of faWierszData it fills, so one loop over the
    // table can store any listed child.
    struct Field {
        std::string_view name;
        std::string faWierszData::*member;
    };
    // Names are compared exactly, letter case included; the element P_10_Dodatki is stored in
    // P_10D.
    static constexpr Field kFields[] = {
        {"P_8A", &faWierszData::P_8A},
        {"P_8B", &faWierszData::P_8B},
        {"P_9A", &faWierszData::P_9A},
        {"P_9B", &faWierszData::P_9B},
        {"P_11", &faWierszData::P_11},
        {"P_11A", &faWierszData::P_11A},
        {"P_11Vat", &faWierszData::P_11Vat},
        {"P_7", &faWierszData::P_7},
        {"P_12", &faWierszData::P_12},
        {"NrWierszaFa", &faWierszData::NrWierszaFa},
        {"P_12_Zal_15", &faWierszData::P_12_Zal_15},
        {"StanPrzed", &faWierszData::StanPrzed},
        {"P_10", &faWierszData::P_10},
        {"P_10_Dodatki", &faWierszData::P_10D},
    };
    // GTU may occur several times in one line, so each value is appended; a repeated name from the
    // table overwrites the earlier value instead.
    if (name == "GTU") {
        line.GTU.push_back(std::move(value));
        return;
    }
    // A P_12 element later in the same line still replaces this code, since every store
    // overwrites.
    if (name == "P_12_XII") {
        // The OSS procedure has no rate of its own in the line: whatever the
        // element holds, the line's code is "XII".
        line.P_12 = "XII";
        return;
    }
    for (const Field& f : kFields) {
        if (f.name == name) {
            line.*f.member = std::move(value);
            return;
        }
    }
}

// A null code sums every line; otherwise only lines whose P_12 equals it exactly. Nets are added
// unrounded and the total is rounded once: 0.333 + 0.333 gives 0.67, not 0.66.
double sumLineNets(const std::vector<faWierszData>& lines, const std::string_view* code) {
    double total = 0;
    for (const faWierszData& line : lines) {
        if (code == nullptr || line.P_12 == *code) total += lineNet(line);
    }
    return RoundToGrosze(total);
}

}  // namespace

// tagLines holds the source line of each FaWiersz tag found in the text; the nth completed line
// gets the nth entry, and keeps its default XMLLine when the text search found fewer tags.
std::vector<faWierszData> parseFaWierszeFromIndex(const InvoiceIndex& index) {
    const std::vector<std::int64_t> tagLines = findAllElementLines(index.Content(), "FaWiersz");
    std::vector<faWierszData> result;
    faWierszData current;
    // depth counts open FaWiersz elements, so only the end that closes the outermost one emits a
    // line; children are stored only at depth 1.
    long depth = 0;
    bool inLine = false;
    const auto& events = index.Events();
    std::uint32_t i = 0;
    while (i < events.size()) {
        const InvoiceIndex::Event& e = events[i];
        // Text events are skipped here: a child's value is read whole through Value(i).
        if (e.kind == InvoiceIndex::Kind::Text) {
            ++i;
            continue;
        }
        const std::string_view name = index.Name(e.name);
        if (e.kind == InvoiceIndex::Kind::Start) {
            if (name == "FaWiersz") {
                current = faWierszData{};
                ++depth;
                inLine = true;
            } else if (inLine && depth == 1) {
                // A direct child: read whole, so deeper elements are not seen.
                if (!index.Closed(i)) break;
                storeField(current, name, index.Value(i));
                // Continues after the event e.link points to, so the child's own events are never
                // visited.
                i = e.link + 1;
                continue;
            }
        } else if (name == "FaWiersz" && inLine) {
            --depth;
            if (depth <= 0) {
                if (result.size() < tagLines.size()) current.XMLLine = tagLines[result.size()];
                result.push_back(std::move(current));
                current = faWierszData{};
                inLine = false;
            }
        }
        ++i;
    }
    return result;
}

// Returns the lines the context holds, so the reference lives only as long as ctx.
const std::vector<faWierszData>& parseFaWiersze(const RuleContext& ctx) { return ctx.Lines(); }

// Only these seven codes have a rate; any other code, the empty one included, gives 0.
double rateP12ToDecimal(std::string_view code) {
    static constexpr struct {
        std::string_view code;
        double fraction;
    } kRates[] = {{"23", 0.23}, {"22", 0.22}, {"8", 0.08}, {"7", 0.07}, {"5", 0.05}, {"4", 0.04}, {"3", 0.03}};
    for (const auto& r : kRates) {
        if (r.code == code) return r.fraction;
    }
    return 0;
}

// std::round takes halves away from zero: -0.125 becomes -12.5 cents, then -13, then -0.13.
double RoundToGrosze(double x) { return std::round(x * 100) / 100; }

// A P_11 that parses to a nonzero value is the net. Otherwise the net comes from the gross P_11A:
// gross 123.00 with code "23" gives 123 / 1.23 = 100.00. A P_11 of 0 therefore counts as absent.
double lineNet(const faWierszData& line) {
    if (const ParsedDecimal net = ParseDecimal(line.P_11); net.OK && net.Value != 0) return net.Value;
    const ParsedDecimal gross = ParseDecimal(line.P_11A);
    if (!gross.OK || gross.Value == 0) return 0;
    const double rate = rateP12ToDecimal(line.P_12);
    if (rate > 0) return RoundToGrosze(gross.Value / (1 + rate));
    return gross.Value;  // no computable rate: gross equals net
}

double sumLineNetByRate(const RuleContext& ctx, std::string_view code) {
    return sumLineNets(parseFaWiersze(ctx), &code);
}

double sumAllLineNet(const RuleContext& ctx) { return sumLineNets(parseFaWiersze(ctx), nullptr); }

// VAT is rounded per line and then once more for the total: net 100 with code "8" adds 8.00. Lines
// whose code has no rate add nothing.
double sumAllLineVat(const RuleContext& ctx) {
    double total = 0;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        const double rate = rateP12ToDecimal(line.P_12);
        if (rate > 0) total += RoundToGrosze(rate * lineNet(line));
    }
    return RoundToGrosze(total);
}

// An absent or empty element gives 0 without parsing.
double getBucketValue(const RuleContext& ctx, std::string_view name) {
    const std::string value = FirstElementValue(ctx, name);
    if (value.empty()) return 0;
    return ParseDecimal(value).Value;
}

// True as soon as one rate's rounded VAT lies within tolerance: net 100, vat 23.01, rate 0.23,
// tolerance 0.02 gives |23.01 - 23.00| and so true.
bool matchesAnyRate(double net, double vat, std::span<const double> fractions, double tolerance) {
    for (const double r : fractions) {
        if (std::fabs(vat - RoundToGrosze(r * net)) <= tolerance) return true;
    }
    return false;
}

// Returns the rounded VAT of the nearest rate, not the rate itself, and keeps the earlier rate on
// a tie. Net 100, vat 7.5, rates {0.08, 0.05} gives 8.00 (off by 0.5), not 5.00 (off by 2.5). An
// empty list gives 0.
double closestRateExpected(double net, double vat, std::span<const double> fractions) {
    if (fractions.empty()) return 0;
    double best = RoundToGrosze(fractions[0] * net);
    double bestDiff = std::fabs(vat - best);
    for (std::size_t i = 1; i < fractions.size(); ++i) {
        const double expected = RoundToGrosze(fractions[i] * net);
        const double diff = std::fabs(vat - expected);
        if (diff < bestDiff) {
            best = expected;
            bestDiff = diff;
        }
    }
    return best;
}

// Compared through EqualFold, so "kor" matches "KOR".
bool isInvoiceType(std::string_view kind, std::string_view code) { return textutil::EqualFold(kind, code); }

bool isCorrection(std::string_view kind) {
    return isInvoiceType(kind, "KOR") || isInvoiceType(kind, "KOR_ZAL") || isInvoiceType(kind, "KOR_ROZ");
}

// True for ZAL, ROZ, UPR and the three correction kinds, in any letter case.
bool isLineToSummaryExempt(std::string_view kind) {
    return isInvoiceType(kind, "ZAL") || isCorrection(kind) || isInvoiceType(kind, "ROZ") ||
           isInvoiceType(kind, "UPR");
}

// Each flag's first value must be exactly "1"; any other text leaves the invoice not a margin one.
bool isMarginInvoice(const RuleContext& ctx) {
    static constexpr std::string_view kFlags[] = {"P_PMarzy", "P_PMarzy_2", "P_PMarzy_3_1", "P_PMarzy_3_2",
                                                  "P_PMarzy_3_3"};
    for (const std::string_view flag : kFlags) {
        if (FirstElementValue(ctx, flag) == "1") return true;
    }
    return false;
}

}  // namespace valmoro::logic
