// The canonical order of a result's lists, shared by every report writer so
// that all formats show the same findings in the same order. Every sort is
// stable, compares texts byte by byte (no locale) and works in place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/model.hpp"

namespace valmoro::report {

// By ASCII-lower-cased Path when both entries have one, else by ASCII-lower-cased
// Filename. Safe for lists that mix entries with and without a path.
void SortFileResults(std::vector<FileResult>& files);
// The order SortFileResults would give, as indices into `files`, for writers
// that print in that order without reordering (or copying) the list itself.
std::vector<std::size_t> FileResultOrder(const std::vector<FileResult>& files);
// The sort keys of one file.
struct FileNames {
    std::string_view path;
    std::string_view filename;
};
// Whether path a is before path b in that order (ASCII-lower-cased bytes).
bool PathBefore(std::string_view a, std::string_view b);
// The same order for `count` files whose keys `namesOf` gives.
std::vector<std::size_t> FileOrder(std::size_t count, const std::function<FileNames(std::size_t)>& namesOf);
// By Code, XPath, then Line; Column takes no part.
void SortErrors(std::vector<ValidationError>& errors);
// By Code, XPath, then Line.
void SortHints(std::vector<ValidationHint>& hints);
// Whether finding a comes before b: by RuleID, then ReasonCode (the run's
// merged list is in this order too).
bool TriggeredRuleBefore(const TriggeredRule& a, const TriggeredRule& b);
// By RuleID, then ReasonCode.
void SortTriggeredRules(std::vector<TriggeredRule>& rules);
// Plain byte-wise order of the texts.
void SortTexts(std::vector<std::string>& texts);
// The whole result: file list, then each file's lists, then the run's lists.
void SortResult(ValidationResult& result);

}  // namespace valmoro::report
