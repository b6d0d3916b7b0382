// CSV report: one row per structural error, failed business rule and hint of
// every file (a placeholder row for a file without findings), for spreadsheets
// and data pipelines. UTF-8 with a byte-order mark, LF row ends.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/model.hpp"

namespace valmoro::report {

// Writes the CSV report of the whole run. Each file's rule list is sorted in
// place; the run's file order is left as it is. Returns the error of the first
// failed write, nullopt on success.
[[nodiscard]] Error WriteCSV(ValidationResult& result, std::ostream& out);

// The 18 texts of each row of one file, in report order. Sorts the file's
// triggered rules in place.
std::vector<std::vector<std::string>> buildCSVViolationRows(FileResult& file);

// The address with "#page=N" appended when the page is above 0 and the address
// names a PDF document (".pdf" in any letter case); otherwise unchanged.
std::string formatSourceURL(std::string_view url, int64_t page);

// The page in decimal when above 0, else "".
std::string formatPageNumber(int64_t page);

// Removes one leading label ("[Opis reguły:] ", "[Rule description:] ",
// "[Reguła:] ", "[Rule:] ") from a quoted legal text.
std::string_view stripQuotePrefix(std::string_view quote);

// The run's files in report order, as pointers to the caller's records (the
// CSV and PDF writers order a copy of the list but sort each file's rules in
// the caller's result).
std::vector<FileResult*> orderedFiles(std::vector<FileResult>& files);

// One CSV row: comma-separated, quoted where needed, ending in a line feed.
std::string formatCSVRow(const std::vector<std::string>& fields);

}  // namespace valmoro::report
