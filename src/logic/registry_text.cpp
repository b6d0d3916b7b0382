// Unicode trimming and simple case folding for the registry checks.
#include "logic/registry_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace valmoro::logic {
namespace {

// Each entry is one simple case-folding pair, mapping a code point to the representative of its
// fold class; two runes match when their representatives agree.
struct FoldEntry {
    char32_t codePoint;
    char32_t representative;
};

// The table must be sorted by codePoint in ascending order, because foldRune searches it with
// lower_bound.
constexpr FoldEntry kFoldTable[] = {
#include "logic/registry_casefold_table.inc"
};

// This value lies above 0x10FFFF, so it never equals a decoded code point.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at text[pos]; returns the code point (kInvalid
// for a malformed byte) and the number of bytes it takes.
std::pair<char32_t, std::size_t> decodeRune(std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte gives the length and its payload bits. min is the smallest code point that
    // needs this length, which rejects overlong forms such as C0 80 for U+0000.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return {kInvalid, 1};
    // A truncated or broken sequence yields kInvalid with length 1, so callers resume at the next
    // byte.
    if (pos + len > text.size()) return {kInvalid, 1};
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return {kInvalid, 1};
        // Each continuation byte adds six payload bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlong forms, values past U+10FFFF and UTF-16 surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kInvalid, 1};
    return {cp, len};
}

bool isUnicodeSpace(char32_t c) {
    switch (c) {
        case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

char32_t foldRune(char32_t c) {
    // The ASCII fast path folds only A-Z and skips the table.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const auto* end = std::end(kFoldTable);
    const auto* it = std::lower_bound(std::begin(kFoldTable), end, c,
                                      [](const FoldEntry& e, char32_t v) { return e.codePoint < v; });
    return (it != end && it->codePoint == c) ? it->representative : c;
}

}  // namespace

std::string_view TrimUnicodeSpace(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        auto [cp, len] = decodeRune(text, start);
        if (cp == kInvalid || !isUnicodeSpace(cp)) break;
        start += len;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back to the start of the last sequence.
        std::size_t back = end - 1;
        // This backs up over at most three continuation bytes, never before start, to reach the
        // lead byte of the last sequence.
        while (back > start && end - back < 4 &&
               (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) {
            --back;
        }
        auto [cp, len] = decodeRune(text, back);
        // The loop stops unless that sequence decodes validly and ends exactly at end, so a stray
        // continuation byte is kept.
        if (cp == kInvalid || back + len != end || !isUnicodeSpace(cp)) break;
        end = back;
    }
    return text.substr(start, end - start);
}

bool EqualFoldUnicode(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    // The two indices are separate because two matching runes may take different numbers of bytes.
    while (i < a.size() && j < b.size()) {
        auto [ca, la] = decodeRune(a, i);
        auto [cb, lb] = decodeRune(b, j);
        if (ca == kInvalid || cb == kInvalid) {
            // An invalid byte matches only an identical invalid byte, and each side then advances
            // one byte.
            if (ca != cb || a[i] != b[j]) return false;
        } else if (ca != cb && foldRune(ca) != foldRune(cb)) {
            return false;
        }
        i += la;
        j += lb;
    }
    // Both texts must be fully read, so a text does not match one it is only a prefix of.
    return i == a.size() && j == b.size();
}

}  // namespace valmoro::logic
