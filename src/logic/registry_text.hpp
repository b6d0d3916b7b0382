// Text helpers of the registry checks: white-space trimming and Unicode
// case-insensitive comparison, so that " System " and "system" count as the
// same person for the two-person rule.
#pragma once

#include <string_view>

namespace valmoro::logic {

// Removes leading and trailing Unicode white space (ASCII blanks, NEL, NBSP
// and the Zs/Zl/Zp spaces). Invalid UTF-8 is never trimmed.
std::string_view TrimUnicodeSpace(std::string_view text);

// True when both texts are equal under simple Unicode case folding. Invalid
// UTF-8 bytes compare only with themselves.
bool EqualFoldUnicode(std::string_view a, std::string_view b);

}  // namespace valmoro::logic
