// JSON string quoting in the exact form of Go's encoding/json (Go 1.22 and
// later) with HTML escaping switched off.
#include "report/json_text.hpp"

#include "textutil/textutil.hpp"

namespace valmoro::report::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// ASCII that goes out unescaped: everything but controls, '"' and '\\'.
constexpr bool isSafeASCII(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

}  // namespace

void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t start = 0;  // first byte not yet copied
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (isSafeASCII(b)) {
                ++i;
                continue;
            }
            out.append(text.substr(start, i - start));
            out.push_back('\\');
            switch (b) {
                case '"':
                case '\\': out.push_back(static_cast<char>(b)); break;
                case '\b': out.push_back('b'); break;
                case '\f': out.push_back('f'); break;
                case '\n': out.push_back('n'); break;
                case '\r': out.push_back('r'); break;
                case '\t': out.push_back('t'); break;
                default:
                    out.append("u00");
                    out.push_back(kHex[b >> 4]);
                    out.push_back(kHex[b & 0x0F]);
            }
            start = ++i;
            continue;
        }
        const textutil::DecodedRune r = textutil::DecodeRune(text.substr(i));
        if (r.rune == textutil::kRuneError && r.size == 1) {
            out.append(text.substr(start, i - start));
            out.append("\\ufffd");
            start = ++i;
            continue;
        }
        // Line and paragraph separators end a JavaScript string literal, so
        // they are escaped even though JSON allows them raw.
        if (r.rune == 0x2028 || r.rune == 0x2029) {
            out.append(text.substr(start, i - start));
            out.append("\\u202");
            out.push_back(kHex[r.rune & 0x0F]);
            i += r.size;
            start = i;
            continue;
        }
        i += r.size;
    }
    out.append(text.substr(start));
    out.push_back('"');
}

}  // namespace valmoro::report::json
