// What the invoice lines say of the sums of each rate bracket, in grosze: the
// bracket's net and every tax an issuer could honestly have computed from the
// lines. Art. 106e of the VAT Act leaves the way open: the tax of a bracket
// may be its rate times the net sum (ust. 1 pkt 14), the sum of the tax of
// each line (ust. 10, P_11Vat), or, on an invoice priced gross (ust. 7 and 8,
// P_11A), taken out of the gross value line by line or from the bracket's
// gross total. Each of these is a reading the sum rules accept; a declared
// sum that matches none of them is one the lines cannot produce, however many
// lines there are.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "logic/invoice/amount.hpp"
#include "logic/invoice/invoice_lines.hpp"

namespace valmoro::logic {

// The VAT rate in percent of an exact P_12 code: "23" 23, "22" 22, "8" 8,
// "7" 7, "5" 5, "4" 4, "3" 3; 0 for every other code (no computable rate).
int ratePercent(std::string_view code);

// The summary brackets with a tax element, and the rates that belong in each:
// P_13_1 / P_14_1 23 and 22 %, P_13_2 / P_14_2 8 and 7 %, P_13_3 / P_14_3 5 %,
// P_13_4 / P_14_4 4 and 3 % (the taxi flat rate).
struct RateBracket {
    std::string_view Suffix;       // "1" .. "4"
    std::array<int, 2> Percents;   // the current rate first; 0 for none
};
inline constexpr std::array<RateBracket, 4> kRateBrackets = {{
    {"1", {23, 22}},
    {"2", {8, 7}},
    {"3", {5, 0}},
    {"4", {4, 3}},
}};
// The bracket a rate belongs in (an index into kRateBrackets); -1 for none.
int bracketOfPercent(int percent);

// A line's net in grosze: a P_11 other than 0 as written; else the net in a
// P_11A other than 0, taken out at the line's rate and rounded to the grosz
// (the gross value itself when the line has no computable rate); else 0.
Grosze lineNetGrosze(const faWierszData& line);
// A line's own tax in grosze: its P_11Vat where given; else its rate times its
// net, or, on a line priced gross, the tax in its gross value, rounded to the
// grosz; 0 without a computable rate.
Grosze lineTaxGrosze(const faWierszData& line);
// Whether the line is priced gross: no net of its own (P_11 absent or 0) but a
// gross value other than 0.
bool isGrossPriced(const faWierszData& line);

// One bracket as its lines give it.
struct BracketLineAmounts {
    int Lines = 0;             // lines at one of the bracket's rates
    int GrossPricedLines = 0;  // of them, the lines priced gross
    Grosze Net = 0;            // the sum of their nets (lineNetGrosze)
    // Every tax the lines allow, ascending and without repeats; {0} without
    // lines. The net-priced lines give the rate times their net sum, or the
    // sum of their own taxes (P_11Vat where given, else the rate times P_11,
    // each rounded); the gross-priced lines the tax in their gross total, or
    // the sum of their own (P_11Vat, else taken out of P_11A and rounded).
    std::vector<Grosze> Taxes{0};
    unsigned RatesCarried = 0;  // bit i: a line carries Percents[i]

    bool CarriesRate(std::size_t i) const { return (RatesCarried >> i & 1U) != 0; }
    // The reading closest to `declared` (the earlier on a tie).
    Grosze ClosestTax(Grosze declared) const;
};

// One line's amounts, read once.
struct LineValue {
    Grosze Net = 0;            // lineNetGrosze
    Grosze Gross = 0;          // P_11A of a line priced gross, else 0
    Grosze Tax = 0;            // lineTaxGrosze
    int Percent = 0;           // ratePercent of its P_12
    bool GrossPriced = false;  // isGrossPriced
};

struct LineAmounts {
    std::vector<LineValue> Lines;  // as the invoice lines, in order
    std::array<BracketLineAmounts, kRateBrackets.size()> Brackets;  // as kRateBrackets
    bool HasLines = false;
};

// The reading itself (a RuleContext reads it once per file: RuleContext::Amounts).
LineAmounts readLineAmounts(const std::vector<faWierszData>& lines);

}  // namespace valmoro::logic
