// Turning structural findings into report records: a schema finding becomes an
// "FA3-XSD-E001" error with its location, value and schema evidence, and every
// finding gets the source reference that the report shows beside it.
#pragma once

#include <string>
#include <string_view>

#include "errors/errors.hpp"
#include "report/model.hpp"
#include "validator/xsd_validator.hpp"

namespace valmoro::validator {

// The report record of a finding. SourceRef: "Schemat XSD FA(3), element: X"
// when the finding names an element, else "Schemat XSD FA(3), typ: T" when it
// names a type, else "Schemat XSD FA(3)" for schema findings, else empty.
report::ValidationError errorToReportError(const errors::ValidationError& err);

// The location a validity message names: the quoted element name after
// "Element '" (namespace in braces kept), else the run of letters, digits, "_"
// and "/" after "element " or "Element "; "" when none.
std::string extractXPathFromError(std::string_view message);

// The finding of one kept schema error, evidence from the message included; its
// XPath is the error's location path, or the location the message names when
// libxml2 gave no node.
errors::ValidationError schemaErrorToValidationError(const XSDError& e);

// The report record of one kept schema error, with what the check found out
// about the element's place.
report::ValidationError schemaErrorToReportError(const XSDError& e);

}  // namespace valmoro::validator
