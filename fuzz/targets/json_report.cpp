// Fuzz target: the JSON report reader of render-pdf on arbitrary bytes and,
// for what it accepts, the PDF report (in both one and two languages) and the
// text reports; a decoded report written back must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "report/json_reader.hpp"
#include "report/pdf/write_pdf.hpp"

namespace {

using valmoro::fuzz::Fail;
namespace report = valmoro::report;

// A report this large takes the PDF writer seconds, not a fault.
constexpr std::size_t kMaxPDFInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    report::ValidationResult result;
    if (report::DecodeJSONReport(input, result)) return 0;

    // Round trip: the marshalled text of a decoded report decodes to a result
    // that marshals to the same text.
    const std::string once = report::MarshalReport(result);
    report::ValidationResult again;
    if (auto error = report::DecodeJSONReport(once, again)) Fail("own JSON report refused: " + *error);
    if (report::MarshalReport(again) != once) Fail("JSON report changes on a round trip");

    if (size <= kMaxPDFInput) {
        report::PDFOptions options;
        options.Language = (size % 3 == 0) ? "pl" : (size % 3 == 1) ? "en" : "";
        options.PageBreakPerFile = size % 2 == 0;
        std::ostringstream pdf;
        report::ValidationResult copy = result;
        if (auto error = report::WritePDF(copy, options, pdf)) Fail("PDF report failed: " + *error);
        if (!pdf.str().starts_with("%PDF-")) Fail("PDF report without its header");
    }
    valmoro::fuzz::WriteTextReports(result);
    return 0;
}
