// Double-quoted rendering of a user-supplied value for warnings, so that a stray
// blank, a control character or a broken byte in a configuration file is visible
// in the message instead of disappearing or reaching the terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace valmoro::config {

// "value" with backslash escapes: \" \\ \a \b \f \n \r \t \v, \xNN for other
// control bytes and bytes that are not UTF-8, \uNNNN / \UNNNNNNNN for invisible
// or format characters (non-ASCII spaces, bidi controls, private use). Printable
// text, Polish letters included, stays as it is.
std::string QuoteGo(std::string_view value);

}  // namespace valmoro::config
