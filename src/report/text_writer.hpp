// The human-readable reports: the text report (validate's default output, in
// colour on a console) and the one-line key=value summary for scripts and logs.
// Both only read the result.
#pragma once

#include <ostream>

#include "report/model.hpp"

namespace valmoro::report {

// Colours only when NO_COLOR is unset or empty, `out` is std::cout itself and
// standard output is a character device. Asked afresh on every call.
bool UseColor(const std::ostream& out);

// The text report, coloured as UseColor(out) decides. An absent result writes
// nothing. Returns the first failed write's error.
Error WriteText(std::ostream& out, const ValidationResult* result);
// The text report with colours switched on or off by the caller.
Error WriteText(std::ostream& out, const ValidationResult* result, bool color);

// The summary line: "PASS|FAIL valmoro=... files=... time_ms=...". An absent
// result writes nothing.
Error WriteSummary(std::ostream& out, const ValidationResult* result);

}  // namespace valmoro::report
