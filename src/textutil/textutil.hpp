// Shared text helpers: UTF-8 decoding, Unicode white space, simple case mapping
// and folding, and the number and quoting formats that reports and messages use.
// Every function is locale-independent and treats invalid UTF-8 bytes as U+FFFD
// one byte at a time, so results are the same on every machine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace valmoro::textutil {

// ---- UTF-8 ----

inline constexpr char32_t kRuneError = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

struct DecodedRune {
    char32_t rune;
    std::size_t size;  // bytes consumed; 1 for an invalid byte, 0 for empty input
};

// First code point of s. Invalid or truncated sequence: {U+FFFD, 1}; empty: {U+FFFD, 0}.
DecodedRune DecodeRune(std::string_view s);
// Last code point of s, with the same conventions.
DecodedRune DecodeLastRune(std::string_view s);
// Whole text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool ValidUTF8(std::string_view s);
// A Unicode scalar value (not a surrogate, at most U+10FFFF).
bool ValidRune(char32_t r);
// Appends the UTF-8 form of r; an invalid rune is written as U+FFFD.
void AppendRune(std::string& out, char32_t r);
// Number of code points, each invalid byte counting as one.
std::size_t RuneCount(std::string_view s);
// The text when it has at most `maxRunes` code points; else its first
// `maxRunes` code points followed by "…" (a UTF-8 sequence is never split).
std::string CutRunes(std::string_view s, std::size_t maxRunes);

// ---- bytes ----

// Number of bytes of s equal to b, eight at a time: line counts and size
// estimates over whole invoices.
std::size_t CountByte(std::string_view s, char b);

// Line ends that start in text[from, to): a line feed, a carriage return and
// the pair of both each count once, as XML reads them (a file saved with lone
// CRs has lines too). A pair cut at `to` is counted by its line feed, so
// counts of adjoining ranges add up.
std::size_t CountLineEnds(std::string_view text, std::size_t from, std::size_t to);

// ---- white space ----

// Unicode White_Space: TAB, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 (not U+FEFF, not U+200B).
bool IsSpace(char32_t r);
std::string_view TrimSpace(std::string_view s);
std::string_view TrimLeftSpace(std::string_view s);
std::string_view TrimRightSpace(std::string_view s);
// Empty, or white space only.
inline bool IsBlank(std::string_view s) { return TrimSpace(s).empty(); }

// ---- case ----

// Simple (one-to-one) mappings: "ß" stays "ß", U+0130 lowers to "i".
char32_t ToUpperRune(char32_t r);
char32_t ToLowerRune(char32_t r);
// Simple case fold: two runes are equal ignoring case exactly when their folds are
// equal (the Kelvin sign K and "K" both fold to "k").
char32_t FoldRune(char32_t r);
// Map every code point; an invalid byte becomes U+FFFD.
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);
// Equal under simple case folding, code point by code point.
bool EqualFold(std::string_view a, std::string_view b);

// Whether text a is before text b with only A-Z lower-cased, bytes compared as
// unsigned (as std::string compares them), without lower-cased copies. A and
// B give size() and operator[] (a string_view, or a text assembled on the fly).
template <class A, class B>
bool AsciiLowerBefore(const A& a, const B& b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; };
    const std::size_t n = std::min<std::size_t>(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = lower(static_cast<unsigned char>(a[i]));
        const unsigned char y = lower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// ---- formatting ----

// Double-quoted form with backslash escapes: \" \\ \a \b \f \n \r \t \v, \xNN for
// other ASCII controls and for each invalid byte, \uNNNN or \UNNNNNNNN for
// non-printable code points; printable non-ASCII text is kept as it is.
std::string Quote(std::string_view s);
// The text as a console shows it safely: C0 controls other than tab, DEL and C1
// controls become \n, \r or \xNN, bidirectional and line-separator controls
// \uNNNN, each invalid byte \xNN; everything else (backslashes and quotes too)
// is kept, so ordinary text is unchanged.
std::string EscapeControls(std::string_view s);
// A file's name as every report and message shows it: as EscapeControls, and
// a tab as \t and a backslash as \\ too, so that no two names read alike
// (a literal "\xb3" is "\\xb3", the byte 0xb3 "\xb3").
std::string EscapeName(std::string_view s);
// The bytes of a name EscapeName wrote. A backslash that starts no escape of
// that form is kept as it is.
std::string UnescapeName(std::string_view s);
// Fixed notation with `decimals` digits after the point, rounding the exact binary
// value half to even: FormatFixed(2.675, 2) is "2.67", FormatFixed(-0.001, 2) is
// "-0.00". NaN and infinities print as "NaN", "+Inf", "-Inf".
std::string FormatFixed(double x, int decimals);
// Shortest digits that read back to the same double ("%v" style): plain notation
// when the decimal exponent is in [-4, 6), otherwise 1e+06, 1.5e-05; "-0" keeps
// its sign.
std::string FormatFloat(double x);

}  // namespace valmoro::textutil
