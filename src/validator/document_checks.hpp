// The check of an invoice's root element, after the well-formedness parse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "errors/errors.hpp"

namespace valmoro::validator {

// Local name of the first start tag, read with the strict token reader; "" when
// the reader stops or the input ends before one.
std::string extractRootElementName(std::string_view bytes);

// The root-element check: an empty name or exactly "Faktura" passes, any other
// name gives "FA3-XML-E001" naming it.
std::optional<errors::ValidationError> checkRootElement(std::string_view bytes);

}  // namespace valmoro::validator
