// The text of an xsd:dateTime element as the schema validator is given it:
// libxml2 (2.9) reads some lawful spellings otherwise than XML Schema does, and
// is handed the spelling it reads alike. Findings still show the text as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace valmoro::validator {

// What libxml2 is to validate in place of the date and time `written`, or
// nothing when it reads `written` as the schema does:
//   - white space around the value, which the type collapses and libxml2
//     refuses, is removed;
//   - the hour 24 (24:00:00, with any fraction of zeros), which the schema
//     reads as the first instant of the next day, is written so: 00:00:00 of
//     the next day, with the same fraction and offset. libxml2 compares it as
//     an instant of the day written, so 2025-08-31T24:00:00Z would fall below
//     a bound of 2025-09-01T00:00:00Z, which it is.
// Any other text, lawful or not, is left to the validator as it is.
std::optional<std::string> DateTimeForValidation(std::string_view written);

}  // namespace valmoro::validator
