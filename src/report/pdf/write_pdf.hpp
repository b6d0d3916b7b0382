// The bilingual A4 PDF report of one validation result, and the check of a
// user logo that the commands run before they render it.
#pragma once

#include <ostream>
#include <string>

#include "report/model.hpp"
#include "report/pdf_options.hpp"

namespace valmoro::report {

// Writes one complete PDF report to the stream. The rules, schema errors and
// hints of every shown file are put in report order in place; the run's file
// order is left as it is. Pages are
// written as they are finished. A failure found while laying the report out
// writes nothing and returns "pdf generation error: ..."; one met while
// drawing returns the same, after some bytes may have been written; a failed
// write to the stream is returned as it is. nullopt on success.
[[nodiscard]] Error WritePDF(ValidationResult& result, const PDFOptions& options, std::ostream& out);

// Checks a logo before anything is rendered: PNG or JPEG extension, an
// existing regular file of 1 byte to 2 MiB that decodes as the image its
// extension names. The error says what is wrong with it.
[[nodiscard]] Error ValidateLogoFile(const std::string& path);

}  // namespace valmoro::report
