// UTF-8 helpers of the PDF writer: drawing needs well-formed text (cairo stops
// for good on an invalid string), and several layout steps count code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::report::pdf {

// Whether the PDF layer takes the code point: cairo refuses a whole string
// that holds a noncharacter (U+FDD0 to U+FDEF, and the last two code points
// of every plane), although XML allows them in any text of an invoice.
bool drawableCodePoint(char32_t cp);

// The code point as it is drawn and measured: U+FFFD for one cairo refuses.
char32_t drawnCodePoint(char32_t cp);

// The text with every ill-formed byte sequence and every code point cairo
// refuses replaced by U+FFFD.
std::string sanitizeUTF8(std::string_view text);

// Byte offsets of the start of every code point, in order (sanitized input).
std::vector<size_t> codePointOffsets(std::string_view text);

// Number of code points (an ill-formed byte counts as one).
size_t codePointCount(std::string_view text);

// The first n code points.
std::string_view firstCodePoints(std::string_view text, size_t n);

// Decodes one code point at text[pos]; advances pos. Ill-formed bytes give
// U+FFFD and advance by one.
char32_t decodeUTF8(std::string_view text, size_t& pos);

void appendUTF8(std::string& out, char32_t cp);

}  // namespace valmoro::report::pdf
