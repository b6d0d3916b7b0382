// Escaping of text that goes to a console: file names, invoice values and
// messages may hold anything, and a terminal acts on control characters (moves
// the cursor, recolours, rewrites the line: a file named "x.xml\r\u2713 ok"
// could pose as a pass), reorders text around bidirectional controls and
// garbles the rest of a line after an invalid byte.
//
// A file's name is shown the same way in every report and message, and two
// files must never read alike: its escape also writes a tab and a backslash as
// escapes, so that a name with a literal "\xb3" in it differs from one with the
// byte 0xb3, and the name as shown can be read back into its bytes.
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

// The text with every rune `escaped(rune)` says yes to written as an escape:
// \n, \r, \t, \\, \xNN below U+0080, \uNNNN above; each invalid byte \xNN.
template <class Escaped>
std::string escapeRunes(std::string_view s, Escaped escaped) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const DecodedRune d = DecodeRune(s);
        const std::string_view bytes = s.substr(0, d.size);
        s.remove_prefix(d.size);
        if (d.rune == kRuneError && d.size == 1) {
            appendHex(out, "\\x", static_cast<unsigned char>(bytes[0]), 2);
        } else if (!escaped(d.rune)) {
            out += bytes;
        } else if (d.rune == '\n') {
            out += "\\n";
        } else if (d.rune == '\r') {
            out += "\\r";
        } else if (d.rune == '\t') {
            out += "\\t";
        } else if (d.rune == '\\') {
            out += "\\\\";
        } else if (d.rune < 0x80) {
            appendHex(out, "\\x", d.rune, 2);
        } else {
            appendHex(out, "\\u", d.rune, 4);
        }
    }
    return out;
}

// The character a one-letter escape "\<kind>" stands for, or '\0'.
char unescaped(char kind) {
    switch (kind) {
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case '\\': return '\\';
        default: return '\0';
    }
}

// The value of `digits` hex digits at the front of s, or -1.
int32_t hexValue(std::string_view s, std::size_t digits) {
    if (s.size() < digits) return -1;
    int32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = s[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

std::string EscapeControls(std::string_view s) { return escapeRunes(s, needsEscape); }

std::string EscapeName(std::string_view s) {
    return escapeRunes(s, [](char32_t r) { return r == '\t' || r == '\\' || needsEscape(r); });
}

std::string UnescapeName(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const std::size_t slash = s.find('\\');
        out += s.substr(0, slash);
        if (slash == std::string_view::npos) break;
        s.remove_prefix(slash);
        const char kind = s.size() > 1 ? s[1] : '\0';
        if (const char simple = unescaped(kind); simple != '\0') {
            out.push_back(simple);
            s.remove_prefix(2);
        } else if (const int32_t byte = kind == 'x' ? hexValue(s.substr(2), 2) : -1; byte >= 0) {
            out.push_back(static_cast<char>(byte));
            s.remove_prefix(4);
        } else if (const int32_t rune = kind == 'u' ? hexValue(s.substr(2), 4) : -1; rune >= 0) {
            AppendRune(out, static_cast<char32_t>(rune));
            s.remove_prefix(6);
        } else {
            // Not an escape this form writes (a report of an older version
            // kept the backslash as it was): the backslash is itself.
            out.push_back('\\');
            s.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace valmoro::textutil
