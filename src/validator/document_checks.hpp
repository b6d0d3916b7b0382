// Checks on an invoice around the well-formedness parse: the root element's
// name and the refusal of a document type declaration.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/errors.hpp"
#include "xmlaccess/document.hpp"

namespace valmoro::validator {

// Local name of the first start tag, read with the strict token reader; "" when
// the reader stops or the input ends before one.
std::string extractRootElementName(std::string_view bytes);

// The root-element check: an empty name or exactly "Faktura" passes, any other
// name gives "FA3-XML-E001" naming it.
std::optional<errors::ValidationError> checkRootElement(std::string_view bytes);

// The document type check on a document libxml2 parsed from `bytes`: a
// declaration (<!DOCTYPE ...>) gives "FA3-XML-E003" at its line. Neither pass
// reads a DTD (no entity of one is expanded, no default taken from it), so an
// invoice that declares one would read otherwise to a reader that does.
std::optional<errors::ValidationError> checkDocumentType(const xmlaccess::Document& document,
                                                         std::string_view bytes);

}  // namespace valmoro::validator
