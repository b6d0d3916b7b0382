// Exact amounts: decimals as a whole number of units at a power of ten,
// amounts in grosze, rounding halves away from zero.
#include "logic/invoice/amount.hpp"

#include <cmath>
#include <limits>

#include "logic/invoice/decimal.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

using Wide = __int128;

// Decimals beyond this many are rounded off a product: far below a grosz,
// and 10^kMaxScale still fits a Wide with room for the units.
constexpr int kMaxScale = 30;
// Digits a plain literal may have to be read exactly.
constexpr std::size_t kMaxDigits = 36;

Wide pow10(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

Wide absWide(Wide v) { return v < 0 ? -v : v; }

// n ÷ d rounded to the nearest whole number, halves away from zero; d > 0.
Wide roundDiv(Wide n, Wide d) {
    Wide q = n / d;
    const Wide r = n % d;
    if (2 * absWide(r) >= d) q += n < 0 ? -1 : 1;
    return q;
}

std::optional<Grosze> narrow(Wide v) {
    if (v > std::numeric_limits<Grosze>::max() || v < std::numeric_limits<Grosze>::min()) return std::nullopt;
    return static_cast<Grosze>(v);
}

// The same number at a smaller scale, rounded.
ExactDecimal reduced(ExactDecimal d, int scale) {
    if (d.Scale <= scale) return d;
    d.Units = roundDiv(d.Units, pow10(d.Scale - scale));
    d.Scale = scale;
    return d;
}

// The same number at a larger scale; nullopt where it would not fit.
std::optional<Wide> unitsAt(const ExactDecimal& d, int scale) {
    Wide out = 0;
    if (__builtin_mul_overflow(d.Units, pow10(scale - d.Scale), &out)) return std::nullopt;
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The plain literal nearly every amount is: an optional minus, digits with
// at most one decimal point or comma ("5." and ".5" count). Leading "+"
// signs are already gone.
std::optional<ExactDecimal> plainExact(std::string_view t) {
    bool negative = false;
    if (!t.empty() && t.front() == '-') {
        negative = true;
        t.remove_prefix(1);
    }
    ExactDecimal d;
    bool point = false;
    bool digits = false;
    std::size_t significant = 0;
    for (const char c : t) {
        if (c == '.' || c == ',') {
            if (point) return std::nullopt;
            point = true;
            continue;
        }
        if (!isDigit(c)) return std::nullopt;
        digits = true;
        if (d.Units != 0 || c != '0') ++significant;
        if (significant > kMaxDigits) return std::nullopt;
        d.Units = d.Units * 10 + (c - '0');
        if (point) ++d.Scale;
    }
    if (!digits) return std::nullopt;
    if (d.Scale > kMaxScale) d = reduced(d, kMaxScale);
    if (negative) d.Units = -d.Units;
    return d;
}

}  // namespace

std::optional<ExactDecimal> ParseExactDecimal(std::string_view text) {
    std::string_view t = textutil::TrimSpace(text);
    while (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // Every plain literal is one ParseDecimal reads too.
    if (const std::optional<ExactDecimal> exact = plainExact(t)) return exact;
    const ParsedDecimal parsed = ParseDecimal(text);
    if (!parsed.OK) return std::nullopt;
    // Exponents, hexadecimal and underscores: the double ParseDecimal read.
    constexpr int kScale = 9;
    const long double scaled = static_cast<long double>(parsed.Value) * 1e9L;
    if (std::fabs(scaled) < 1e36L) return ExactDecimal{static_cast<Wide>(std::roundl(scaled)), kScale};
    if (std::fabs(parsed.Value) < 1e36) return ExactDecimal{static_cast<Wide>(std::round(parsed.Value)), 0};
    return std::nullopt;
}

std::optional<ExactDecimal> AddExact(const ExactDecimal& a, const ExactDecimal& b) {
    const int scale = a.Scale > b.Scale ? a.Scale : b.Scale;
    const std::optional<Wide> x = unitsAt(a, scale);
    const std::optional<Wide> y = unitsAt(b, scale);
    Wide sum = 0;
    if (!x || !y || __builtin_add_overflow(*x, *y, &sum)) return std::nullopt;
    return ExactDecimal{sum, scale};
}

std::optional<ExactDecimal> SubtractExact(const ExactDecimal& a, const ExactDecimal& b) {
    return AddExact(a, ExactDecimal{-b.Units, b.Scale});
}

std::optional<ExactDecimal> MultiplyExact(const ExactDecimal& a, const ExactDecimal& b) {
    // Rounding each factor to kMaxScale first keeps the product's scale in range.
    const ExactDecimal x = reduced(a, kMaxScale / 2);
    const ExactDecimal y = reduced(b, kMaxScale / 2);
    Wide product = 0;
    if (__builtin_mul_overflow(x.Units, y.Units, &product)) return std::nullopt;
    return ExactDecimal{product, x.Scale + y.Scale};
}

ExactDecimal ExactOrZero(std::string_view text) { return ParseExactDecimal(text).value_or(ExactDecimal{}); }

int CompareExact(const ExactDecimal& a, const ExactDecimal& b) {
    const int scale = a.Scale > b.Scale ? a.Scale : b.Scale;
    const std::optional<Wide> x = unitsAt(a, scale);
    const std::optional<Wide> y = unitsAt(b, scale);
    if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
    const long double p = static_cast<long double>(a.Units) / static_cast<long double>(pow10(a.Scale));
    const long double q = static_cast<long double>(b.Units) / static_cast<long double>(pow10(b.Scale));
    return p < q ? -1 : (p > q ? 1 : 0);
}

std::optional<Grosze> ToGrosze(const ExactDecimal& d) {
    if (d.Scale <= 2) {
        const std::optional<Wide> units = unitsAt(d, 2);
        if (!units) return std::nullopt;
        return narrow(*units);
    }
    return narrow(roundDiv(d.Units, pow10(d.Scale - 2)));
}

std::optional<Grosze> ParseGrosze(std::string_view text) {
    if (textutil::TrimSpace(text).empty()) return std::nullopt;
    const std::optional<ExactDecimal> d = ParseExactDecimal(text);
    if (!d) return std::nullopt;
    return ToGrosze(*d);
}

Grosze GroszeOrZero(std::string_view text) { return ParseGrosze(text).value_or(0); }

Grosze ScaleGrosze(Grosze amount, std::int64_t numerator, std::int64_t denominator) {
    const Wide scaled = roundDiv(static_cast<Wide>(amount) * numerator, denominator);
    return narrow(scaled).value_or(scaled < 0 ? std::numeric_limits<Grosze>::min()
                                              : std::numeric_limits<Grosze>::max());
}

std::optional<Grosze> MultiplyGrosze(Grosze amount, const ExactDecimal& factor) {
    const ExactDecimal f = reduced(factor, kMaxScale / 2);
    Wide product = 0;
    if (__builtin_mul_overflow(static_cast<Wide>(amount), f.Units, &product)) return std::nullopt;
    return narrow(roundDiv(product, pow10(f.Scale)));
}

bool WithinGrosze(Grosze a, Grosze b, Grosze tolerance) {
    return absWide(static_cast<Wide>(a) - b) <= tolerance;
}

std::string FormatGrosze(Grosze amount) {
    const Wide v = absWide(amount);
    const auto whole = static_cast<unsigned long long>(v / 100);
    const auto cents = static_cast<unsigned>(v % 100);
    std::string out = amount < 0 ? "-" : "";
    out += std::to_string(whole);
    out += '.';
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
    return out;
}

}  // namespace valmoro::logic
