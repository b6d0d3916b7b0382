// Exact amounts for the rules that compare sums with a tolerance. A double
// holds 0.1 only nearly, so a difference of exactly two grosze may compute as
// 0.0199… on one invoice and 0.0200…03 on the next; these rules compare whole
// grosze instead, and read every decimal exactly, as written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmoro::logic {

// An amount in grosze: hundredths of the invoice's currency unit.
using Grosze = std::int64_t;

// A decimal number held exactly: Units / 10^Scale.
struct ExactDecimal {
    __int128 Units = 0;
    int Scale = 0;
};

// The exact value of a text that ParseDecimal reads as a number ("12,50",
// "+7", "-0.125"); nullopt when it reads none. The rare forms it also accepts
// (exponents, hexadecimal, underscores) are taken from its double, to nine
// decimals.
std::optional<ExactDecimal> ParseExactDecimal(std::string_view text);

// a + b, a - b and a × b, exact; nullopt where the result would not fit.
std::optional<ExactDecimal> AddExact(const ExactDecimal& a, const ExactDecimal& b);
std::optional<ExactDecimal> SubtractExact(const ExactDecimal& a, const ExactDecimal& b);
std::optional<ExactDecimal> MultiplyExact(const ExactDecimal& a, const ExactDecimal& b);

// The exact value of a text, 0 when it is absent or no number.
ExactDecimal ExactOrZero(std::string_view text);
// -1, 0 or 1 as a is below, equal to or above b; a pair too large to compare
// exactly is compared as doubles.
int CompareExact(const ExactDecimal& a, const ExactDecimal& b);

// The value rounded to the grosz, halves away from zero (1.005 is 1.01,
// -0.125 is -0.13); nullopt beyond the range of Grosze.
std::optional<Grosze> ToGrosze(const ExactDecimal& d);
// A text that is present and a number, in grosze; nullopt otherwise.
std::optional<Grosze> ParseGrosze(std::string_view text);
// ParseGrosze, with 0 for a text that is absent or no number.
Grosze GroszeOrZero(std::string_view text);

// amount × numerator ÷ denominator, rounded to the grosz, halves away from
// zero: the tax of a net at a rate (23 / 100), of a gross value (23 / 123),
// the net in a gross value (100 / 123). The denominator must be above 0.
Grosze ScaleGrosze(Grosze amount, std::int64_t numerator, std::int64_t denominator);
// amount × factor rounded to the grosz, halves away from zero (an amount
// converted at an exchange rate); nullopt beyond the range of Grosze.
std::optional<Grosze> MultiplyGrosze(Grosze amount, const ExactDecimal& factor);

// |a - b| ≤ tolerance.
bool WithinGrosze(Grosze a, Grosze b, Grosze tolerance);

// The amount with two decimals and a point ("-0.05", "1234.50").
std::string FormatGrosze(Grosze amount);

}  // namespace valmoro::logic
