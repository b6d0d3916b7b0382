// Code-point helpers over the shared UTF-8 decoder (ill-formed bytes count as
// one U+FFFD each, as everywhere else in the program).
#include "report/pdf/utf8.hpp"

#include "textutil/textutil.hpp"

namespace valmoro::report::pdf {

char32_t decodeUTF8(std::string_view s, size_t& pos) {
    textutil::DecodedRune r = textutil::DecodeRune(s.substr(pos));
    pos += r.size == 0 ? 1 : r.size;
    return r.rune;
}

void appendUTF8(std::string& out, char32_t cp) { textutil::AppendRune(out, cp); }

bool drawableCodePoint(char32_t cp) {
    return textutil::ValidRune(cp) && !(cp >= 0xFDD0 && cp <= 0xFDEF) && (cp & 0xFFFE) != 0xFFFE;
}

char32_t drawnCodePoint(char32_t cp) { return drawableCodePoint(cp) ? cp : U'\uFFFD'; }

namespace {

// Noncharacters are encoded as EF B7 90..EF B7 AF (U+FDD0..U+FDEF), EF BF BE/BF
// (U+FFFE, U+FFFF) or a four-byte form ending in BF BE/BF: a text without
// those byte pairs, and well-formed, is drawn as it is.
bool mayHoldNoncharacter(std::string_view text) {
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        const auto b2 = static_cast<unsigned char>(text[i + 2]);
        if ((b1 == 0xB7 && b2 >= 0x90 && b2 <= 0xAF) || (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF))) return true;
    }
    return false;
}

}  // namespace

std::string sanitizeUTF8(std::string_view text) {
    if (textutil::ValidUTF8(text) && !mayHoldNoncharacter(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    size_t pos = 0;
    while (pos < text.size()) textutil::AppendRune(out, drawnCodePoint(decodeUTF8(text, pos)));
    return out;
}

std::vector<size_t> codePointOffsets(std::string_view text) {
    std::vector<size_t> offsets;
    offsets.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        offsets.push_back(pos);
        decodeUTF8(text, pos);
    }
    return offsets;
}

size_t codePointCount(std::string_view text) { return textutil::RuneCount(text); }

std::string_view firstCodePoints(std::string_view text, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < text.size(); ++i) decodeUTF8(text, pos);
    return text.substr(0, pos);
}

}  // namespace valmoro::report::pdf
