// Report output of the validate command: one writer per format, picked by name.
#include "cmd/report_output.hpp"

#include <cstdio>
#include <iostream>
#include <sstream>

#include "cmd/atomic_write.hpp"
#include "cmd/console.hpp"
#include "report/csv.hpp"
#include "report/json_writer.hpp"
#include "report/pdf/write_pdf.hpp"
#include "report/text_writer.hpp"

namespace valmoro::cmd {

report::Error renderResult(report::ValidationResult& result, std::string_view format, std::ostream& out,
                           bool allRules, const report::PDFOptions* pdf) {
    // Names are matched exactly, so "Text" or " json" falls through to the unknown-format error
    // below; callers pass the trimmed, lower-cased form.
    if (format == "text") return report::WriteText(out, &result);
    if (format == "summary") return report::WriteSummary(out, &result);
    if (format == "json") {
        report::JSONEncoder encoder = report::NewJSONEncoder();
        encoder.SetIncludeAllRules(allRules);
        return encoder.Encode(result, out);
    }
    if (format == "csv") return report::WriteCSV(result, out);
    // A null `pdf` renders with a default-constructed `PDFOptions`, so callers of non-PDF formats
    // may pass nullptr.
    if (format == "pdf") return report::WritePDF(result, pdf ? *pdf : report::PDFOptions{}, out);
    return "unknown format: " + std::string(format);
}

RenderedReport renderResultBytes(report::ValidationResult& result, std::string_view format, bool allRules,
                                 const report::PDFOptions* pdf) {
    std::ostringstream buffer;
    RenderedReport rendered;
    rendered.error = renderResult(result, format, buffer, allRules, pdf);
    // A failed writer's partial output is discarded with the buffer, so `bytes` holds either the
    // whole report or nothing.
    if (!rendered.error) rendered.bytes = std::move(buffer).str();
    return rendered;
}

report::Error writeOutput(report::ValidationResult& result, std::string_view format, const std::string& outputPath,
                          bool allRules, const report::PDFOptions* pdf) {
    if (outputPath.empty()) {
        report::Error error = renderResult(result, format, std::cout, allRules, pdf);
        // The flush makes a pending write failure show in cout's state; the check below turns that
        // into an error even when the writer itself succeeded.
        std::cout.flush();
        if (!error && !std::cout) error = "write /dev/stdout: output error";
        return error;
    }
    StreamedWrite written = writeReportFile(result, format, outputPath, allRules, pdf);
    // When both fail, the rendering error is returned rather than the write error.
    return written.renderError ? written.renderError : written.writeError;
}

StreamedWrite writeReportFile(report::ValidationResult& result, std::string_view format,
                              const std::string& outputPath, bool allRules, const report::PDFOptions* pdf) {
    return writeOutputAtomicStreamed(
        outputPath, [&](std::ostream& out) { return renderResult(result, format, out, allRules, pdf); });
}

void RedirectWarning::warnIfStdoutRedirectedOnce(std::string_view format, std::string_view outputPath) {
    if (!outputPath.empty()) return;
    // An empty format counts as text.
    if (format.empty()) format = "text";
    if (format != "text" && format != "json" && format != "csv" && format != "summary") return;
    if (StdoutIsTerminal()) return;
    // `exchange` tests and sets the latch in one step, so concurrent callers print the warning at
    // most once.
    if (warned_.exchange(true)) return;
    std::fputs("Warning: stdout redirect detected. Use --output for byte-identical output.\n", stderr);
}

}  // namespace valmoro::cmd
