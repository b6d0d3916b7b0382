// Quoting and number formatting for messages and reports. Numbers go through
// std::to_chars, which formats the exact binary value and never consults the
// locale, so "%.2f"-style output is identical on every machine.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "textutil/textutil.hpp"
#include "textutil/unicode_tables.hpp"

namespace valmoro::textutil {

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

// Space through '~' are printable; other ASCII controls and DEL are not.
bool isPrintable(char32_t r) {
    if (r < 0x80) return r >= 0x20 && r < 0x7F;
    const tables::RuneRange* begin = tables::kPrintableRanges;
    const tables::RuneRange* end = begin + tables::kPrintableRangeCount;
    // upper_bound finds the first range starting above r. r is printable only when a range comes
    // before that one and reaches r, so a rune in a gap, or below the first range, is not.
    const auto* it = std::upper_bound(begin, end, r,
                                      [](char32_t v, const tables::RuneRange& g) { return v < g.lo; });
    return it != begin && r <= (it - 1)->hi;
}

// Writes exactly `digits` hex digits, most significant first and zero-padded: v = 0x1F with 2
// digits uses shifts 4 then 0, giving "1f".
void appendHex(std::string& out, char32_t v, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kLowerHex[(v >> shift) & 0xF]);
}

void appendEscapedRune(std::string& out, char32_t r) {
    // Checked before the printable test, because both characters are printable and would otherwise
    // be copied without a backslash.
    if (r == '"' || r == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(r));
        return;
    }
    if (isPrintable(r)) {
        AppendRune(out, r);
        return;
    }
    switch (r) {
        case '\a': out += "\\a"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '\v': out += "\\v"; return;
        default: break;
    }
    // The ASCII controls left here take two hex digits; other non-printable runes take four up to
    // U+FFFF and eight above, so U+10FFFF is \U0010ffff.
    if (r < ' ' || r == 0x7F) {
        out += "\\x";
        appendHex(out, r, 2);
    } else if (r < 0x10000) {
        out += "\\u";
        appendHex(out, r, 4);
    } else {
        out += "\\U";
        appendHex(out, r, 8);
    }
}

// NaN and the infinities are spelled as the report formats expect them.
bool appendNonFinite(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-Inf" : "+Inf";
        return true;
    }
    return false;
}

}  // namespace

std::string Quote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    while (!s.empty()) {
        const DecodedRune d = DecodeRune(s);
        // Only an invalid byte decodes as U+FFFD with size 1. A real U+FFFD has size 3 and is
        // escaped like any other rune.
        if (d.rune == kRuneError && d.size == 1) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(s[0]), 2);
        } else {
            appendEscapedRune(out, d.rune);
        }
        s.remove_prefix(d.size);
    }
    out.push_back('"');
    return out;
}

std::string FormatFixed(double x, int decimals) {
    std::string out;
    if (appendNonFinite(out, x)) return out;
    // Negative decimals count as zero, which keeps the buffer from shrinking below 320.
    decimals = std::max(decimals, 0);
    // 309 integer digits at most, plus sign, point and the decimals.
    std::string buf(static_cast<std::size_t>(decimals) + 320, '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, decimals);
    // Trims the zero-filled buffer to the characters to_chars wrote.
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    return buf;
}

std::string FormatFloat(double x) {
    std::string out;
    if (appendNonFinite(out, x)) return out;
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)XX.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t ePos = sci.find('e');
    std::string_view mantissa = sci.substr(0, ePos);
    int exponent = 0;
    // from_chars for int takes a leading '-' but not '+', so a '+' is skipped: "1.5e+02" reads 2,
    // "1.5e-05" reads -5.
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    if (!mantissa.empty() && mantissa[0] == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    // Exponent form needs at least two exponent digits: 1e6 gives "1e+06", and 1.5e-5 gives
    // "1.5e-05".
    if (exponent < -4 || exponent >= 6) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const int absExp = exponent < 0 ? -exponent : exponent;
        if (absExp < 10) out.push_back('0');
        out += std::to_string(absExp);
        return out;
    }
    // 0.00125 has exponent -3, so "0." is followed by two zeros and then "125".
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    // 1200 arrives as digits "12" with exponent 3 and is padded to four places, "1200". 123.45
    // arrives as "12345", and a point goes after three digits. Negative zero arrives as "0" with
    // exponent 0 and keeps its '-'.
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits);
        out.push_back('.');
        out.append(digits, intDigits);
    }
    return out;
}

}  // namespace valmoro::textutil
