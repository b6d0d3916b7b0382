// The checks that open a validate run, in their fixed order: help, PDF
// language, preset, reference date, input expansion, format, the output that
// --internal-gui and pdf need, the parse error, the expansion error, an empty
// input list. The first failing check prints its message and decides the exit code.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cmd/inputs.hpp"
#include "cmd/options.hpp"
#include "errors/errors.hpp"
#include "logic/invoice/reference_date.hpp"

namespace valmoro::cmd {

// What a run needs once every check has passed.
struct RunSetup {
    ValidateOptions options;
    std::string format;  // trimmed, lower-cased, "text" when empty
    // "Today" for the date rules: the current time read in Poland, or the
    // --reference-date day at 00:00 UTC; always set once the checks have passed.
    std::optional<logic::ReferenceDate> referenceDate;
    // The process's current folder; empty when it cannot be obtained (the
    // input paths are then taken relative to "." and no configuration file is
    // searched for).
    std::string workDir;
    // --rules, read once: the IDs it lets pass; empty when the run has no filter.
    std::set<std::string> ruleFilter;
    FileEntries inputs;  // sorted (sortPaths), each file once
    // Parts of the named folders that could not be walked; already printed,
    // they make the run end with the input-error code.
    bool inputProblems = false;
};

// A ready run, or the exit code to end with (the message is already printed;
// help is printed with code 0). "Now" is read from `clock` (the system clock
// when empty).
std::variant<RunSetup, errors::ExitCode> prepareValidateRun(ParsedValidateArgs parsed,
                                                            const logic::ReferenceDate::Clock& clock = {});

// "YYYY-MM-DD": exactly four, two and two digits naming an existing day.
std::optional<std::chrono::year_month_day> parseReferenceDate(std::string_view text);

// The two usage lines that follow argument errors.
void printValidateUsage();

}  // namespace valmoro::cmd
