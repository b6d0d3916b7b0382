// JSON string quoting in the exact form of Go's encoding/json (Go 1.22 and
// later) with HTML escaping switched off.
#include "report/json_text.hpp"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace valmoro::report::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Reports are mostly plain ASCII text; sixteen bytes (eight without SSE2) are
// looked at in one go, and a word counts as plain when none of its bytes is a
// control, '"', '\\' or non-ASCII.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool hasZeroByte(std::uint64_t w) { return ((w - kOnes) & ~w & kHighBits) != 0; }

bool isPlainWord(std::uint64_t w) {
    if ((w & kHighBits) != 0) return false;
    // With every byte below 0x80, a byte below 0x20 borrows into its high bit.
    if (((w - 0x20 * kOnes) & kHighBits) != 0) return false;
    return !hasZeroByte(w ^ ('"' * kOnes)) && !hasZeroByte(w ^ ('\\' * kOnes));
}

// ASCII that goes out unescaped: everything but controls, '"' and '\\'.
constexpr bool isSafeASCII(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The end of the run of plain bytes (see isPlainWord) from i on, to within the
// last few bytes of the text.
std::size_t skipPlainBlocks(const unsigned char* s, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    // Sixteen bytes at a time. As signed bytes, controls and non-ASCII bytes
    // are exactly those below 0x20.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, space),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, s + i, sizeof w);
        if (!isPlainWord(w)) break;
        i += 8;
    }
    return i;
}

// Length (2-4) of the well-formed UTF-8 sequence at s; 0 when its bytes are
// not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8Length(const unsigned char* s, std::size_t avail) {
    const unsigned char c = s[0];
    const auto cont = [&](std::size_t k, unsigned char lo, unsigned char hi) {
        return k < avail && s[k] >= lo && s[k] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

void appendEscapedASCII(std::string& out, unsigned char b) {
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
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    out.reserve(out.size() + n + 2);
    out.push_back('"');
    std::size_t start = 0;  // first byte not yet copied
    std::size_t i = 0;
    while (i < n) {
        // Plain bytes are copied later, a run at a time.
        i = skipPlainBlocks(s, i, n);
        while (i < n && isSafeASCII(s[i])) ++i;
        if (i >= n) break;
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.append(text.data() + start, i - start);
            appendEscapedASCII(out, b);
            start = ++i;
            continue;
        }
        const std::size_t len = utf8Length(s + i, n - i);
        if (len == 0) {
            out.append(text.data() + start, i - start);
            out.append("\\ufffd");
            start = ++i;
            continue;
        }
        // Line and paragraph separators (E2 80 A8, E2 80 A9) end a JavaScript
        // string literal, so they are escaped even though JSON allows them raw.
        if (len == 3 && b == 0xE2 && s[i + 1] == 0x80 && (s[i + 2] == 0xA8 || s[i + 2] == 0xA9)) {
            out.append(text.data() + start, i - start);
            out.append("\\u202");
            out.push_back(s[i + 2] == 0xA8 ? '8' : '9');
            i += len;
            start = i;
            continue;
        }
        i += len;
    }
    out.append(text.data() + start, n - start);
    out.push_back('"');
}

}  // namespace valmoro::report::json
