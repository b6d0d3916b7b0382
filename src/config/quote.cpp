// Go-style quoting of values in configuration warnings.
#include "config/quote.hpp"

#include <array>
#include <cstdint>

namespace valmoro::config {

namespace {

constexpr char kHex[] = "0123456789abcdef";

struct Range {
    char32_t First;
    char32_t Last;
};

// Code points that do not show as a glyph: non-ASCII spaces, format and bidi
// controls, line and paragraph separators, private use and noncharacters.
constexpr std::array<Range, 23> kInvisible{{
    {0x0080, 0x00A0}, {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C},
    {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x08E2, 0x08E2}, {0x1680, 0x1680},
    {0x180E, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x206F},
    {0x3000, 0x3000}, {0xE000, 0xF8FF}, {0xFDD0, 0xFDEF}, {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0x110BD, 0x110BD}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE007F}, {0xF0000, 0x10FFFF},
}};

bool invisible(char32_t cp) {
    if ((cp & 0xFFFE) == 0xFFFE) return true;  // U+xFFFE and U+xFFFF of every plane
    for (const Range& r : kInvisible) {
        if (cp >= r.First && cp <= r.Last) return true;
    }
    return false;
}

// Length of the valid UTF-8 sequence at the start of `s` and its code point;
// 0 when the first byte does not begin a valid sequence.
std::size_t decodeUTF8(std::string_view s, char32_t& cp) {
    // The caller must pass a non-empty view, because the first byte is read unchecked; the loop in
    // QuoteGo only calls this while text remains.
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused as a whole. Its lead byte, and then
    // each continuation byte in turn, fail as starts of a sequence and come out as separate \xNN
    // escapes.
    if (s.size() < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lower bound rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so 0 is
    // returned. The same test refuses values past 0x10FFFF (F4 90 80 80 gives 0x110000) and UTF-16
    // surrogate halves.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void appendHex(std::string& out, std::uint32_t value, int digits) {
    // Writes the most significant nibble first, in lower case, padded to `digits`: value 0x1B with
    // 2 digits gives "1b".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string QuoteGo(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    while (!value.empty()) {
        char32_t cp = 0;
        const std::size_t len = decodeUTF8(value, cp);
        // Only one byte is consumed, so decoding starts again at the very next byte. Valid text
        // after a broken byte is then still shown as it is.
        if (len == 0) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(value[0]), 2);
            value.remove_prefix(1);
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default:
                if (cp < 0x20 || cp == 0x7F) {
                    out += "\\x";
                    appendHex(out, cp, 2);
                } else if (invisible(cp)) {
                    // Code points in the first plane take four hex digits and all others take
                    // eight, so U+E0001 becomes \U000e0001.
                    out += cp < 0x10000 ? "\\u" : "\\U";
                    appendHex(out, cp, cp < 0x10000 ? 4 : 8);
                } else {
                    // Copies the original bytes of the sequence rather than encoding the code
                    // point again.
                    out.append(value.substr(0, len));
                }
        }
        value.remove_prefix(len);
    }
    out += '"';
    return out;
}

}  // namespace valmoro::config
