// The finding for a document that breaks the rules of XML namespaces. libxml2
// reads such a document and only reports the fault (xmllint prints it and
// validates on); a namespace-aware parser, as any that receives the invoice
// later may be, refuses it. What it holds is then no one reading, so it is
// refused here as not well-formed.
#pragma once

#include "errors/errors.hpp"
#include "xmlaccess/document.hpp"

namespace valmoro::validator {

// "FA3-XML-E001" at libxml2's line (column 0, as for every parser error), with
// messages naming the rule broken and what breaks it, and the raw text
// "Entity: line N: namespace error : MESSAGE".
errors::ValidationError NamespaceFinding(const xmlaccess::NamespaceError& fault);

}  // namespace valmoro::validator
