// The decimal reader of every amount rule: invoice amounts as written by
// accounting software ("1 234,50" is not one, "1234,50" and "+12" are), read
// locale-independently into a double.
#pragma once

#include <string_view>

namespace valmoro::logic {

struct ParsedDecimal {
    double Value = 0;  // 0 whenever OK is false
    bool OK = false;
};

// Trims Unicode white space, drops every leading "+", reads "," as the decimal
// point, then takes the whole rest as a floating-point literal rounded to the
// nearest double: optional "-", digits with an optional fraction ("5." and ".5"
// count), optional exponent; hexadecimal form "0x1.8p3" (binary exponent
// required); "_" only between digits (or after "0x"). NaN, infinities and values
// beyond the double range are not numbers; values too small for it read as 0.
ParsedDecimal ParseDecimal(std::string_view text);

}  // namespace valmoro::logic
