// The root-element and document type checks.
#include "validator/document_checks.hpp"

#include "textutil/textutil.hpp"
#include "xmlaccess/token_reader.hpp"

namespace valmoro::validator {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Offset of the document type declaration in the prolog of a document libxml2
// has read: after the XML declaration, comments, processing instructions and
// white space; npos when none stands there.
std::size_t documentTypeOffset(std::string_view bytes) {
    // Steps over prolog items one at a time, each time from the first non-space byte after the
    // previous one.
    std::size_t at = 0;
    while (true) {
        while (at < bytes.size() && isSpace(bytes[at])) ++at;
        const std::string_view rest = bytes.substr(at);
        std::string_view close;
        // The XML declaration is a "<?...?>" item too, so it is skipped like any processing
        // instruction.
        if (rest.starts_with("<?")) {
            close = "?>";
        } else if (rest.starts_with("<!--")) {
            close = "-->";
        } else {
            // Any other text (an element, character data, other markup) ends the search: the
            // declaration counts only when it is the next item.
            return rest.starts_with("<!DOCTYPE") ? at : std::string_view::npos;
        }
        const std::size_t end = bytes.find(close, at + 2);
        if (end == std::string_view::npos) return std::string_view::npos;
        at = end + close.size();
    }
}

}  // namespace

std::string extractRootElementName(std::string_view bytes) { return xmlaccess::FirstStartTagLocalName(bytes); }

std::optional<errors::ValidationError> checkRootElement(std::string_view bytes) {
    const std::string name = extractRootElementName(bytes);
    // The local name is compared, so a prefixed "<x:Faktura>" passes whatever its namespace. An
    // empty name means no start tag was read, and this check reports nothing.
    if (name.empty() || name == "Faktura") {
        return std::nullopt;
    }
    // The finding has no position: line and column are 0.
    errors::ValidationError err = errors::NewValidationError(errors::kXMLMalformed, 0, 0);
    err.WithCustomMessages("Dokument nie jest fakturą FA(3). Element główny: <" + name + "> (oczekiwano: <Faktura>)",
                           "Document is not an FA(3) invoice. Root element: <" + name + "> (expected: <Faktura>)");
    err.SuggestionPL =
        "Sprawdź, czy to właściwy plik: faktura FA(3) zaczyna się elementem <Faktura> "
        "z przestrzenią nazw http://crd.gov.pl/wzor/2025/06/25/13775/. Wyeksportuj fakturę "
        "z programu księgowego w strukturze FA(3).";
    err.SuggestionEN =
        "Check that this is the right file: an FA(3) invoice begins with the element <Faktura> "
        "in the namespace http://crd.gov.pl/wzor/2025/06/25/13775/. Export the invoice from the "
        "accounting software in the FA(3) structure.";
    return err;
}

std::optional<errors::ValidationError> checkDocumentType(const xmlaccess::Document& document,
                                                         std::string_view bytes) {
    // Without a declaration the bytes are not scanned at all.
    if (!document.HasDocumentType()) {
        return std::nullopt;
    }
    // The line as every finding counts them: lone carriage returns end lines too.
    const std::size_t at = documentTypeOffset(bytes);
    // One plus the line ends before the declaration: after "<?xml ...?>\n" alone, that is 1 + 1 =
    // 2.
    const int line = at == std::string_view::npos ? 0 : 1 + static_cast<int>(textutil::CountLineEnds(bytes, 0, at));
    return errors::NewValidationError(errors::kDocumentType, line, 0);
}

}  // namespace valmoro::validator
