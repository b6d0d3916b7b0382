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

std::string sanitizeUTF8(std::string_view text) {
    if (textutil::ValidUTF8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    size_t pos = 0;
    while (pos < text.size()) textutil::AppendRune(out, decodeUTF8(text, pos));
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
