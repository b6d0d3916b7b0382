// The JSON report: the machine-readable form of a run's result, read by CI
// pipelines and by render-pdf. The output is byte-stable: keys in model order,
// empty optional keys left out, two-space indentation, one final line feed.
#pragma once

#include <ostream>
#include <string>

#include "report/model.hpp"

namespace valmoro::report {

class JSONEncoder {
public:
    // Keep passed rules in the report (--all-rules) instead of only failures.
    void SetIncludeAllRules(bool on) { includeAllRules_ = on; }

    // Sorts the result into report order, drops its passed rules unless all
    // rules are asked for, sets each file's ViolationCount, then writes the
    // report to `out` piece by piece as it is laid out. Returns the write failure, if any.
    Error Encode(ValidationResult& result, std::ostream& out) const;

private:
    bool includeAllRules_ = false;
};

// An encoder with the report's settings: all rules off.
JSONEncoder NewJSONEncoder();

// The JSON text of the result exactly as it stands (no sorting or filtering),
// ending in a line feed. Never fails: invalid UTF-8 is written as \ufffd.
std::string MarshalReport(const ValidationResult& result);

}  // namespace valmoro::report
