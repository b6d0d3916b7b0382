// The validate command's options: one pass over the arguments into a record.
// Parsing only collects; formats, presets, dates and languages are judged by
// the validate run in its own fixed order.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.hpp"

namespace valmoro::logic {
struct Registry;
}

namespace valmoro::cmd {

struct ValidateOptions {
    std::string schemaOverride;
    std::string format;  // as written; the run trims and lower-cases it
    std::string outputPath;
    std::vector<std::string> paths;  // in command-line order
    bool showHelp = false;
    bool quietMode = false;
    std::string ruleFilter;  // raw --rules value, last occurrence wins
    bool noUpdateCheck = false;
    bool internalGUI = false;
    // Given or not: an empty value is a date like any other, and refused as one.
    std::optional<std::string> referenceDate;
    std::string configPath;
    std::string preset;
    std::vector<std::string> disableRules;  // accumulated, trimmed, no empty pieces
    std::vector<std::string> enableRules;
    bool warningsAsErrors = false;
    bool allRules = false;
    bool showProfile = false;
    std::string pdfCompany;
    bool pdfNoBranding = false;
    std::string pdfLogo;
    std::string pdfTitle;
    std::string pdfPreparedBy;
    std::string pdfNotes;
    std::string pdfLanguage;
    bool pdfHidePass = false;
    bool pdfNoFooterMeta = false;
    bool pdfNoFooterDate = false;
    bool pdfHideWarnings = false;
    bool pdfHideEvidence = false;
    bool pdfHideSource = false;
    bool pdfHideQuotes = false;
    bool pdfHideLegalBasis = false;
    bool pdfHideFileIndex = false;
    bool pdfPageBreakPerFile = false;
};

struct ParsedValidateArgs {
    // Everything parsed before an error is kept, so a --help seen earlier still wins.
    ValidateOptions options;
    std::optional<std::string> error;
};

ParsedValidateArgs parseValidateArgs(const std::vector<std::string>& args);

// The --rules value as rule IDs: split at ",", trimmed, upper-cased, "KSEF-"
// put in front where missing, duplicates dropped (first position kept).
std::vector<std::string> parseRuleFilterIDs(std::string_view raw);
// The same IDs as a set; empty means no filter at all (every rule), so a value
// of only commas and blanks selects everything rather than nothing.
std::set<std::string> parseRuleFilter(std::string_view raw);

// IDs of the --rules filter that the registry does not know, sorted byte-wise.
std::vector<std::string> unknownRuleIDs(const std::set<std::string>& filter, const logic::Registry& registry);
// The --rules filter against the registry: a filter that names no known rule
// at all would evaluate nothing and fail every file, so it is refused with
// its unknown IDs on standard error and the usage exit code. Otherwise
// "Warning: unknown rule IDs ignored: ..." at most once, unless quiet. Nothing
// when there is no filter or the registry cannot be loaded (the profile step
// reports that).
std::optional<errors::ExitCode> checkRuleFilter(const std::set<std::string>& filter, bool quiet);

}  // namespace valmoro::cmd
