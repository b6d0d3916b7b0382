// Sending the finished report of a validate run to standard output or to a
// file. A file target is written as the writer goes into a temporary file that
// then replaces the target (atomic_write.hpp), so a report of any size is never
// held whole in memory; standard output is written as the writer goes.
#pragma once

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cmd/atomic_write.hpp"
#include "report/model.hpp"
#include "report/pdf_options.hpp"

namespace valmoro::cmd {

// Writes the report of `format` ("text", "summary", "json", "csv", "pdf") to
// `out`. The JSON writer sorts the result and drops passed rules unless
// `allRules`; `pdf` only matters to the pdf format (defaults when null).
report::Error renderResult(report::ValidationResult& result, std::string_view format, std::ostream& out,
                           bool allRules, const report::PDFOptions* pdf);

// The whole report in memory; nothing on a rendering error.
struct RenderedReport {
    std::string bytes;
    report::Error error;
};
RenderedReport renderResultBytes(report::ValidationResult& result, std::string_view format, bool allRules,
                                 const report::PDFOptions* pdf);

// Standard output when `outputPath` is empty, else writeReportFile. Returns the
// rendering or writing error.
report::Error writeOutput(report::ValidationResult& result, std::string_view format, const std::string& outputPath,
                          bool allRules, const report::PDFOptions* pdf);

// The report streamed into `outputPath`, which is replaced only when rendering
// and writing both succeed.
StreamedWrite writeReportFile(report::ValidationResult& result, std::string_view format,
                              const std::string& outputPath, bool allRules, const report::PDFOptions* pdf);

// The warning that a text-like report on redirected standard output may not be
// byte-identical to a --output file. Given once per latch; the validate command
// owns the one latch of the process.
class RedirectWarning {
public:
    void warnIfStdoutRedirectedOnce(std::string_view format, std::string_view outputPath);

private:
    std::atomic<bool> warned_{false};
};

}  // namespace valmoro::cmd
