// Decimal reader: a syntax check that mirrors the accepted literal forms, then
// std::from_chars for the correctly rounded value.
#include "logic/invoice/decimal.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

// Underscores may only stand between digits, or between the "0x" prefix and a digit.
bool underscoresOK(std::string_view s) {
    char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
    std::size_t i = 0;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    bool hex = false;
    if (s.size() >= 2 && s[0] == '0' && (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
        i = 2;
        saw = '0';
        hex = lower(s[1]) == 'x';
    }
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (isDigit(c) || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
            saw = '0';
            continue;
        }
        if (c == '_') {
            if (saw != '0') return false;
            saw = '_';
            continue;
        }
        if (saw == '_') return false;
        saw = '!';
    }
    return saw != '_';
}

// The literal split into its parts, underscores removed.
struct Literal {
    bool negative = false;
    bool hex = false;
    std::string mantissa;  // digits with at most one "."
    long exponent = 0;     // decimal or binary exponent as written (clamped)
    bool allZero = true;
    // Position of the first non-zero digit as a power of the base (0 for the
    // units digit), only when allZero is false.
    long leadingPower = 0;
};

bool scanLiteral(std::string_view s, Literal& lit) {
    std::size_t i = 0;
    bool underscores = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        lit.negative = s[i] == '-';
        ++i;
    }
    if (i + 2 < s.size() && s[i] == '0' && lower(s[i + 1]) == 'x') {
        lit.hex = true;
        i += 2;
    }
    bool sawDot = false, sawDigits = false;
    long digitsBeforeDot = 0, position = 0, firstNonZero = -1;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '_') {
            underscores = true;
            continue;
        }
        if (c == '.') {
            if (sawDot) break;
            sawDot = true;
            digitsBeforeDot = position;
            lit.mantissa.push_back('.');
            continue;
        }
        if (isDigit(c) || (lit.hex && isHexDigit(c))) {
            sawDigits = true;
            if (c != '0' && firstNonZero < 0) firstNonZero = position;
            ++position;
            lit.mantissa.push_back(c);
            continue;
        }
        break;
    }
    if (!sawDigits) return false;
    if (!sawDot) digitsBeforeDot = position;
    const char expChar = lit.hex ? 'p' : 'e';
    if (i < s.size() && lower(s[i]) == expChar) {
        ++i;
        if (i >= s.size()) return false;
        long sign = 1;
        if (s[i] == '+') {
            ++i;
        } else if (s[i] == '-') {
            ++i;
            sign = -1;
        }
        if (i >= s.size() || !isDigit(s[i])) return false;
        long e = 0;
        for (; i < s.size() && (isDigit(s[i]) || s[i] == '_'); ++i) {
            if (s[i] == '_') {
                underscores = true;
                continue;
            }
            if (e < 10000) e = e * 10 + (s[i] - '0');
        }
        lit.exponent = sign * e;
    } else if (lit.hex) {
        return false;  // a hexadecimal literal needs its binary exponent
    }
    if (i != s.size()) return false;
    if (underscores && !underscoresOK(s)) return false;
    if (firstNonZero >= 0) {
        lit.allZero = false;
        lit.leadingPower = digitsBeforeDot - 1 - firstNonZero;
    }
    return true;
}

bool isSpecial(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    std::string low;
    for (char c : s) low.push_back(lower(c));
    return low == "inf" || low == "infinity" || low == "nan";
}

// The form nearly every amount, quantity and rate takes: an optional minus,
// digits, and optionally a point followed by digits. std::from_chars reads it
// to the same correctly rounded value as the general path, sign and zeros
// included, without the copies that path makes.
std::optional<double> plainDecimal(std::string_view t) {
    constexpr std::size_t kMaxPlain = 40;  // far from any overflow
    if (t.empty() || t.size() > kMaxPlain) return std::nullopt;
    std::size_t i = t[0] == '-' ? 1 : 0;
    const std::size_t intStart = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    if (i == intStart) return std::nullopt;
    if (i < t.size()) {
        if (t[i] != '.') return std::nullopt;
        const std::size_t fracStart = ++i;
        while (i < t.size() && isDigit(t[i])) ++i;
        if (i == fracStart || i != t.size()) return std::nullopt;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    return value;
}

}  // namespace

ParsedDecimal ParseDecimal(std::string_view text) {
    std::string_view t = textutil::TrimSpace(text);
    if (t.empty()) return {};
    while (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (const std::optional<double> plain = plainDecimal(t)) return {*plain, true};
    std::string s(t);
    for (char& c : s) {
        if (c == ',') c = '.';
    }
    if (isSpecial(s)) return {};  // NaN and infinities are never amounts
    Literal lit;
    if (!scanLiteral(s, lit)) return {};
    if (lit.allZero) return {lit.negative ? -0.0 : 0.0, true};

    std::string number = lit.mantissa;
    number += lit.hex ? 'p' : 'e';
    number += std::to_string(lit.exponent);
    double value = 0;
    const auto fmt = lit.hex ? std::chars_format::hex : std::chars_format::general;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value, fmt);
    if (ec == std::errc::result_out_of_range) {
        // Too large is no number; too small rounds to zero.
        const long power = lit.hex ? lit.leadingPower * 4 + lit.exponent : lit.leadingPower + lit.exponent;
        if (power > 0) return {};
        return {lit.negative ? -0.0 : 0.0, true};
    }
    if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value)) return {};
    return {lit.negative ? -value : value, true};
}

}  // namespace valmoro::logic
