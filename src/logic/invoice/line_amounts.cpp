// The bracket sums the invoice lines allow, in grosze.
#include "logic/invoice/line_amounts.hpp"

#include <algorithm>
#include <optional>

namespace valmoro::logic {

namespace {

// What one bracket's lines add up to on each side of the price.
struct BracketSums {
    std::array<Grosze, 2> netByRate{};    // net-priced lines: P_11 by rate
    std::array<Grosze, 2> grossByRate{};  // gross-priced lines: P_11A by rate
    Grosze netLineTaxes = 0;              // net-priced lines: each line's own tax
    Grosze grossLineTaxes = 0;            // gross-priced lines: each line's own tax
};

Grosze absGrosze(Grosze v) { return v < 0 ? -v : v; }

// Reads a line once. A non-zero P_11 makes the line net-priced, and P_11A is then ignored; only
// when P_11 is absent or 0 does a non-zero P_11A make it gross-priced. For example, P_11A 12300 at
// 23 % gives a net of 10000 and a tax of 2300.
LineValue readLineValue(const faWierszData& line) {
    LineValue value;
    value.Percent = ratePercent(line.P_12);
    const Grosze net = GroszeOrZero(line.P_11);
    const Grosze gross = net != 0 ? 0 : GroszeOrZero(line.P_11A);
    value.GrossPriced = gross != 0;
    value.Gross = gross;
    if (net != 0) {
        value.Net = net;
    } else if (gross != 0) {
        // Without a computable rate gross equals net.
        value.Net = value.Percent > 0 ? ScaleGrosze(gross, 100, 100 + value.Percent) : gross;
    }
    // A parsable P_11Vat takes precedence over any computed tax, even on a line with no computable
    // rate; otherwise such a line keeps tax 0.
    if (const std::optional<Grosze> own = ParseGrosze(line.P_11Vat)) {
        value.Tax = *own;
    } else if (value.Percent > 0) {
        value.Tax = value.GrossPriced ? ScaleGrosze(gross, value.Percent, 100 + value.Percent)
                                      : ScaleGrosze(net, value.Percent, 100);
    }
    return value;
}

}  // namespace

// Codes are matched as exact text, so a code such as "23 " yields 0, and bracketOfPercent then
// places the line in no bracket.
int ratePercent(std::string_view code) {
    static constexpr struct {
        std::string_view code;
        int percent;
    } kRates[] = {{"23", 23}, {"22", 22}, {"8", 8}, {"7", 7}, {"5", 5}, {"4", 4}, {"3", 3}};
    for (const auto& r : kRates) {
        if (r.code == code) return r.percent;
    }
    return 0;
}

// A non-positive percent returns -1 before the search, so the 0 placeholder in bracket "3" is
// never matched.
int bracketOfPercent(int percent) {
    if (percent <= 0) return -1;
    for (std::size_t b = 0; b < kRateBrackets.size(); ++b) {
        for (const int p : kRateBrackets[b].Percents) {
            if (p == percent) return static_cast<int>(b);
        }
    }
    return -1;
}

bool isGrossPriced(const faWierszData& line) { return readLineValue(line).GrossPriced; }

Grosze lineNetGrosze(const faWierszData& line) { return readLineValue(line).Net; }

Grosze lineTaxGrosze(const faWierszData& line) { return readLineValue(line).Tax; }

// Taxes always holds at least one entry, so front() exists. The strict comparison keeps the
// earlier, and therefore smaller, reading on a tie.
Grosze BracketLineAmounts::ClosestTax(Grosze declared) const {
    Grosze best = Taxes.front();
    for (const Grosze tax : Taxes) {
        if (absGrosze(tax - declared) < absGrosze(best - declared)) best = tax;
    }
    return best;
}

LineAmounts readLineAmounts(const std::vector<faWierszData>& lines) {
    LineAmounts out;
    out.HasLines = !lines.empty();
    out.Lines.reserve(lines.size());
    std::array<BracketSums, kRateBrackets.size()> sums{};
    for (const faWierszData& line : lines) {
        const LineValue value = out.Lines.emplace_back(readLineValue(line));
        const int b = bracketOfPercent(value.Percent);
        if (b < 0) continue;
        // The index is 0 for the bracket's first rate and 1 otherwise; it selects both the
        // RatesCarried bit and the per-rate sums.
        const std::size_t r = kRateBrackets[b].Percents[0] == value.Percent ? 0 : 1;
        BracketLineAmounts& bracket = out.Brackets[b];
        BracketSums& sum = sums[b];
        ++bracket.Lines;
        bracket.RatesCarried |= 1U << r;
        bracket.Net += value.Net;
        if (value.GrossPriced) {
            ++bracket.GrossPricedLines;
            sum.grossByRate[r] += value.Gross;
            sum.grossLineTaxes += value.Tax;
        } else {
            sum.netByRate[r] += value.Net;
            sum.netLineTaxes += value.Tax;
        }
    }
    // Each bracket combines two net-side readings (rate times the net sums, or the sum of the
    // lines' own taxes) with two gross-side readings, giving four totals.
    for (std::size_t b = 0; b < kRateBrackets.size(); ++b) {
        const BracketSums& sum = sums[b];
        Grosze netOfTotal = 0;
        Grosze grossOfTotal = 0;
        for (std::size_t r = 0; r < 2; ++r) {
            const int percent = kRateBrackets[b].Percents[r];
            if (percent == 0) continue;
            netOfTotal += ScaleGrosze(sum.netByRate[r], percent, 100);
            grossOfTotal += ScaleGrosze(sum.grossByRate[r], percent, 100 + percent);
        }
        std::vector<Grosze>& taxes = out.Brackets[b].Taxes;
        // Clearing drops the default {0}. A bracket without lines still ends as {0}, because all
        // four of its readings are zero and collapse to one.
        taxes.clear();
        for (const Grosze netSide : {netOfTotal, sum.netLineTaxes}) {
            for (const Grosze grossSide : {grossOfTotal, sum.grossLineTaxes}) taxes.push_back(netSide + grossSide);
        }
        // Sorting must come before unique, which removes only adjacent repeats. For example,
        // readings {2301, 2300, 2301, 2300} become {2300, 2301}.
        std::sort(taxes.begin(), taxes.end());
        taxes.erase(std::unique(taxes.begin(), taxes.end()), taxes.end());
    }
    return out;
}

}  // namespace valmoro::logic
