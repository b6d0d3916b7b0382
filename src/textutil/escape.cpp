// Escaping of text that goes to a console: file names, invoice values and
// messages may hold anything, and a terminal acts on control characters (moves
// the cursor, recolours, rewrites the line: a file named "x.xml\r\u2713 ok"
// could pose as a pass), reorders text around bidirectional controls and
// garbles the rest of a line after an invalid byte.
#include <cstdint>

#include "textutil/textutil.hpp"

namespace valmoro::textutil {
namespace {

bool needsEscape(char32_t r) {
    return (r < 0x20 && r != '\t') || (r >= 0x7f && r <= 0x9f) || r == 0x061c || r == 0x200e || r == 0x200f ||
           (r >= 0x2028 && r <= 0x202e) || (r >= 0x2066 && r <= 0x2069);
}

void appendHex(std::string& out, std::string_view prefix, std::uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xf]);
}

}  // namespace

std::string EscapeControls(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const DecodedRune d = DecodeRune(s);
        const std::string_view bytes = s.substr(0, d.size);
        s.remove_prefix(d.size);
        if (d.rune == kRuneError && d.size == 1) {
            appendHex(out, "\\x", static_cast<unsigned char>(bytes[0]), 2);
        } else if (!needsEscape(d.rune)) {
            out += bytes;
        } else if (d.rune == '\n') {
            out += "\\n";
        } else if (d.rune == '\r') {
            out += "\\r";
        } else if (d.rune < 0x80) {
            appendHex(out, "\\x", d.rune, 2);
        } else {
            appendHex(out, "\\u", d.rune, 4);
        }
    }
    return out;
}

}  // namespace valmoro::textutil
