// Signature removal and the root-element check.
#include "validator/document_checks.hpp"

#include <utility>
#include <vector>

#include "xmlaccess/token_reader.hpp"

namespace valmoro::validator {
namespace {

constexpr std::string_view kSignatureNamespace = "http://www.w3.org/2000/09/xmldsig#";

// The byte ranges of the XML Signature elements of a document, outermost only,
// found as the token reader resolves each element's namespace: however and
// wherever the namespace is declared (quotes, blanks around "=", an ancestor).
// Where the reader stops (a document that is not well-formed), the search
// ends; the parse reports the fault.
std::vector<std::pair<std::size_t, std::size_t>> signatureRanges(std::string_view bytes) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    xmlaccess::TokenReader reader(bytes);
    std::size_t start = 0;
    std::size_t depth = 0;  // of the open signature element; 0 outside one
    while (true) {
        const xmlaccess::Token token = reader.Next();
        if (token.Kind == xmlaccess::TokenKind::End || token.Kind == xmlaccess::TokenKind::Error) break;
        if (token.Kind == xmlaccess::TokenKind::StartElement && depth == 0 && token.Local == "Signature" &&
            reader.StartNamespace(token) == kSignatureNamespace) {
            start = token.Offset;
            depth = reader.Depth();
        } else if (token.Kind == xmlaccess::TokenKind::EndElement && depth != 0 && reader.Depth() < depth) {
            ranges.emplace_back(start, reader.Consumed());
            depth = 0;
        }
    }
    return ranges;
}

}  // namespace

std::string StripXMLSignature(std::string_view bytes) {
    std::string out(bytes);
    if (bytes.find("xmldsig#") == std::string_view::npos) {
        return out;
    }
    // Blanked in place: white space between the root's children is allowed
    // where the signature stood, and every later line and column stays the file's.
    for (const auto& [start, end] : signatureRanges(bytes)) {
        for (std::size_t i = start; i < end; ++i) {
            if (out[i] != '\n' && out[i] != '\r') {
                out[i] = ' ';
            }
        }
    }
    return out;
}

std::string extractRootElementName(std::string_view bytes) { return xmlaccess::FirstStartTagLocalName(bytes); }

std::optional<errors::ValidationError> checkRootElement(std::string_view bytes) {
    const std::string name = extractRootElementName(bytes);
    if (name.empty() || name == "Faktura") {
        return std::nullopt;
    }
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

}  // namespace valmoro::validator
