// Unicode white space and simple case mapping over the generated tables. The
// ASCII range is answered without a table look-up, since almost all invoice
// text is ASCII.
#include <algorithm>

#include "textutil/textutil.hpp"
#include "textutil/unicode_tables.hpp"

namespace valmoro::textutil {

namespace {

const tables::CaseEntry* findCase(char32_t r) {
    const tables::CaseEntry* begin = tables::kCaseEntries;
    const tables::CaseEntry* end = begin + tables::kCaseEntryCount;
    const auto* it = std::lower_bound(begin, end, r,
                                      [](const tables::CaseEntry& e, char32_t v) { return e.rune < v; });
    return it != end && it->rune == r ? it : nullptr;
}

template <typename Map>
std::string mapRunes(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(map(b)));
            ++i;
            continue;
        }
        const DecodedRune d = DecodeRune(s.substr(i));
        // A genuine U+FFFD maps to itself; an invalid byte becomes U+FFFD.
        AppendRune(out, map(d.rune));
        i += d.size;
    }
    return out;
}

}  // namespace

bool IsSpace(char32_t r) {
    if (r <= 0xFF) {
        switch (r) {
            case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
            case 0x85: case 0xA0:
                return true;
            default:
                return false;
        }
    }
    return r == 0x1680 || (r >= 0x2000 && r <= 0x200A) || r == 0x2028 || r == 0x2029 ||
           r == 0x202F || r == 0x205F || r == 0x3000;
}

namespace {

// The ASCII characters IsSpace counts: TAB, LF, VT, FF, CR and space.
constexpr bool isASCIISpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string_view TrimLeftSpace(std::string_view s) {
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s.front());
        if (c < 0x80) {
            if (!isASCIISpace(c)) break;
            s.remove_prefix(1);
            continue;
        }
        const DecodedRune d = DecodeRune(s);
        if (!IsSpace(d.rune)) break;
        s.remove_prefix(d.size);
    }
    return s;
}

std::string_view TrimRightSpace(std::string_view s) {
    while (!s.empty()) {
        // A last byte below 0x80 is a character of its own, whatever precedes it.
        const auto c = static_cast<unsigned char>(s.back());
        if (c < 0x80) {
            if (!isASCIISpace(c)) break;
            s.remove_suffix(1);
            continue;
        }
        const DecodedRune d = DecodeLastRune(s);
        if (!IsSpace(d.rune)) break;
        s.remove_suffix(d.size);
    }
    return s;
}

std::string_view TrimSpace(std::string_view s) { return TrimRightSpace(TrimLeftSpace(s)); }

char32_t ToUpperRune(char32_t r) {
    if (r < 0x80) return r >= 'a' && r <= 'z' ? r - ('a' - 'A') : r;
    const auto* e = findCase(r);
    return e ? e->upper : r;
}

char32_t ToLowerRune(char32_t r) {
    if (r < 0x80) return r >= 'A' && r <= 'Z' ? r + ('a' - 'A') : r;
    const auto* e = findCase(r);
    return e ? e->lower : r;
}

char32_t FoldRune(char32_t r) {
    if (r < 0x80) return r >= 'A' && r <= 'Z' ? r + ('a' - 'A') : r;
    const auto* e = findCase(r);
    return e ? e->fold : r;
}

std::string ToUpper(std::string_view s) { return mapRunes(s, ToUpperRune); }

std::string ToLower(std::string_view s) { return mapRunes(s, ToLowerRune); }

bool EqualFold(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        // Two ASCII bytes fold by their letters alone; anything else is decoded
        // (an ASCII letter may equal another script's character, as k the Kelvin sign).
        const auto ca = static_cast<unsigned char>(a.front());
        const auto cb = static_cast<unsigned char>(b.front());
        if ((ca | cb) < 0x80) {
            if (ca != cb && FoldRune(ca) != FoldRune(cb)) return false;
            a.remove_prefix(1);
            b.remove_prefix(1);
            continue;
        }
        const DecodedRune ra = DecodeRune(a);
        const DecodedRune rb = DecodeRune(b);
        a.remove_prefix(ra.size);
        b.remove_prefix(rb.size);
        if (ra.rune != rb.rune && FoldRune(ra.rune) != FoldRune(rb.rune)) return false;
    }
    return a.empty() && b.empty();
}

}  // namespace valmoro::textutil
