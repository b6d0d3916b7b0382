// Reading a saved JSON report back into the result model (render-pdf's input).
// Decoding follows the rules the report format has always been read with:
// keys matched case-insensitively, unknown keys ignored, null leaves a value
// as it is, a leading UTF-8 byte-order mark skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "report/model.hpp"

namespace valmoro::report {

// Told, now and then while decoding, how many bytes from the start of the
// text have been read for good: they are not looked at again.
using ReadProgress = std::function<void(std::size_t consumed)>;

// About how often ReadProgress is told.
inline constexpr std::size_t kProgressStep = std::size_t{8} << 20;

// Decodes `data` into `result` (normally a fresh one). Returns the first
// syntax or type error, such as "unexpected end of JSON input" or "field
// results[0].summary.pass expects a whole number, found a text"; a syntax
// error anywhere is reported before a type error. After an error the result
// holds part of the report and is not to be used.
Error DecodeJSONReport(std::string_view data, ValidationResult& result, const ReadProgress& progress = {});

// As DecodeJSONReport, for a report saved by `validate --format json`: an
// object that lacks any key such a report always has (its fields that are
// never left out, e.g. "summary" and "results") is not one, and the error
// names the missing keys: "not a valmoro JSON report: missing keys ...". A key
// given as null counts as present; syntax and type errors come first.
Error DecodeSavedReport(std::string_view data, ValidationResult& result, const ReadProgress& progress = {});

}  // namespace valmoro::report
