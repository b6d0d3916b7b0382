// The root-element check.
#include "validator/document_checks.hpp"

#include "xmlaccess/token_reader.hpp"

namespace valmoro::validator {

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
