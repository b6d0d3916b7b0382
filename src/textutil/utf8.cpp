// UTF-8 decoding and encoding with the conventions of the rest of the system:
// an invalid or truncated sequence is one byte of U+FFFD, never an exception.
#include "textutil/textutil.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace valmoro::textutil {

namespace {

constexpr unsigned char kContinuationLow = 0x80;
constexpr unsigned char kContinuationHigh = 0xBF;

bool isContinuation(unsigned char b) { return b >= kContinuationLow && b <= kContinuationHigh; }

}  // namespace

DecodedRune DecodeRune(std::string_view s) {
    if (s.empty()) return {kRuneError, 0};
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return {b0, 1};
    // The second byte's range depends on the lead byte so that overlong forms,
    // surrogates and values past U+10FFFF are rejected.
    std::size_t need = 0;
    unsigned char lo = kContinuationLow, hi = kContinuationHigh;
    char32_t r = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        r = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        r = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        r = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {kRuneError, 1};
    }
    if (s.size() < need + 1) return {kRuneError, 1};
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 < lo || b1 > hi) return {kRuneError, 1};
    r = (r << 6) | (b1 & 0x3F);
    for (std::size_t i = 2; i <= need; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (!isContinuation(b)) return {kRuneError, 1};
        r = (r << 6) | (b & 0x3F);
    }
    return {r, need + 1};
}

DecodedRune DecodeLastRune(std::string_view s) {
    if (s.empty()) return {kRuneError, 0};
    const std::size_t end = s.size();
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) return {last, 1};
    // Step back over at most three continuation bytes to the lead byte.
    const std::size_t lim = end >= 4 ? end - 4 : 0;
    std::size_t start = end - 1;
    while (start > lim && isContinuation(static_cast<unsigned char>(s[start]))) --start;
    const DecodedRune d = DecodeRune(s.substr(start));
    if (start + d.size != end) return {kRuneError, 1};
    return d;
}

bool ValidUTF8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Invoices are mostly ASCII: eight bytes at a time while none has the high bit.
        std::uint64_t word = 0;
        if (i + sizeof word <= s.size()) {
            std::memcpy(&word, s.data() + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += sizeof word;
                continue;
            }
        }
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const DecodedRune d = DecodeRune(s.substr(i));
        if (d.rune == kRuneError && d.size == 1) return false;
        i += d.size;
    }
    return true;
}

bool ValidRune(char32_t r) { return r <= kMaxRune && !(r >= 0xD800 && r <= 0xDFFF); }

void AppendRune(std::string& out, char32_t r) {
    if (!ValidRune(r)) r = kRuneError;
    if (r < 0x80) {
        out.push_back(static_cast<char>(r));
    } else if (r < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (r >> 6)));
        out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
    } else if (r < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (r >> 12)));
        out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (r >> 18)));
        out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
    }
}

std::size_t CountByte(std::string_view s, char b) {
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: each match subtracts -1 from its byte lane, and
    // the lanes are summed before any of them can pass 255.
    const __m128i needle = _mm_set1_epi8(b);
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= s.size()) {
        __m128i lanes = zero;
        const std::size_t blocks = std::min<std::size_t>((s.size() - i) / 16, 255);
        for (std::size_t k = 0; k < blocks; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, needle));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);  // two 64-bit sums of eight lanes each
        count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#else
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(b);
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        const std::uint64_t x = w ^ pattern;  // a zero byte where s holds b
        // The high bit of each byte set exactly when that byte of x is zero
        // (no borrow crosses bytes, unlike the usual zero-byte test).
        const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        // One per such byte, summed into the top byte by the multiplication
        // (at most 8: no carry); a popcount would be a library call here.
        count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
    }
#endif
    for (; i < s.size(); ++i) count += s[i] == b ? 1 : 0;
    return count;
}

std::size_t CountLineEnds(std::string_view text, std::size_t from, std::size_t to) {
    to = std::min(to, text.size());
    if (from >= to) return 0;
    std::size_t count = CountByte(text.substr(from, to - from), '\n');
    // Only the range is searched for carriage returns: the callers count
    // line by line through large files.
    const char* const end = text.data() + to;
    for (const char* cr = text.data() + from;
         (cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<std::size_t>(end - cr)))) != nullptr; ++cr) {
        const std::size_t i = static_cast<std::size_t>(cr - text.data());
        if (i + 1 == text.size() || text[i + 1] != '\n') ++count;
    }
    return count;
}

std::size_t RuneCount(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : DecodeRune(s.substr(i)).size;
    }
    return n;
}

std::string CutRunes(std::string_view s, std::size_t maxRunes) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < s.size(); ++n) {
        if (n == maxRunes) {
            return std::string(s.substr(0, i)) + "\xE2\x80\xA6";  // …
        }
        i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : DecodeRune(s.substr(i)).size;
    }
    return std::string(s);
}

}  // namespace valmoro::textutil
