// Reading a saved JSON report back into the result model (render-pdf's input).
// Decoding follows the rules the report format has always been read with:
// keys matched case-insensitively, unknown keys ignored, null leaves a value
// as it is, a leading UTF-8 byte-order mark skipped.
#pragma once

#include <string_view>

#include "report/model.hpp"

namespace valmoro::report {

// Decodes `data` into `result` (normally a fresh one). Returns the first
// syntax or type error, such as "unexpected end of JSON input" or "field
// results[0].summary.pass expects a whole number, found a text"; after an
// error the result holds whatever was decoded before it.
Error DecodeJSONReport(std::string_view data, ValidationResult& result);

}  // namespace valmoro::report
