// Reading a saved JSON report back into the result model (render-pdf's input).
// Decoding follows the rules the report format has always been read with:
// keys matched case-insensitively, unknown keys ignored, null leaves a value
// as it is, and error texts in the wording users already know.
#pragma once

#include <string_view>

#include "report/model.hpp"

namespace valmoro::report {

// Decodes `data` into `result` (normally a fresh one). Returns the first
// syntax or type error, such as "unexpected end of JSON input" or "json: cannot
// unmarshal string into Go struct field ValidationResult.summary.pass of type
// int"; after an error the result holds whatever was decoded before it.
Error DecodeJSONReport(std::string_view data, ValidationResult& result);

}  // namespace valmoro::report
