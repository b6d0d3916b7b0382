// Two checks on an invoice's bytes around the well-formedness parse: removal of
// an enveloped XML signature (a signed invoice is validated as the unsigned
// document the schema describes) and the root element's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/errors.hpp"

namespace valmoro::validator {

// The bytes with every Signature element of the XML Signature namespace
// blanked out, its namespace resolved as an XML parser resolves it: each of its
// bytes but line feeds and carriage returns becomes a space, so what follows
// keeps its line and column. Unchanged bytes when there is none.
std::string StripXMLSignature(std::string_view bytes);

// Local name of the first start tag, read with the strict token reader; "" when
// the reader stops or the input ends before one.
std::string extractRootElementName(std::string_view bytes);

// The root-element check: an empty name or exactly "Faktura" passes, any other
// name gives "FA3-XML-E001" naming it.
std::optional<errors::ValidationError> checkRootElement(std::string_view bytes);

}  // namespace valmoro::validator
