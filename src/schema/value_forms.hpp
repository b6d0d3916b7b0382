// How the XML Schema reads the text of an element, and so how every business
// rule reads it: the whiteSpace facet of the element's type, and for integer
// types the value as a number. Two files the schema reads as one invoice ("0  EX" and
// "0 EX" in a token, "01" and "1" in a byte) then give the rules one value.
// The form of each element comes from the embedded FA(3) schema set, by local
// name (no name of the set is declared with types read in different ways).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::schema {

enum class ValueForm : std::uint8_t {
    Untyped,   // no simple type in the schema (complex content, unknown names): trimmed of Unicode white space
    Preserve,  // xsd:string: the text as written (white space alone: no value)
    Replace,   // xsd:normalizedString: tab, line feed and carriage return each a space (white space alone: no value)
    Collapse,  // xsd:token, xsd:date: Replace, runs of spaces made one, the ends trimmed
    DateTime,  // xsd:dateTime: as Collapse
    Integer,   // integer types: Collapse, then the number's canonical form ("+01" is "1")
    Decimal,   // xsd:decimal: Collapse; rules compare it by its canonical form (CanonicalDecimal)
};

// The form of the element with this local name.
ValueForm ValueFormOf(std::string_view localName);
// The local names of the elements of that form, in byte order.
std::vector<std::string_view> ElementsOfForm(ValueForm form);

// The schema's value of `text` (an element's character data, references
// resolved) under `form`: a view of `text` when the form changes nothing,
// else of `scratch`, which then holds it. `text` may itself lie in `scratch`.
// A string of nothing but white space reads as "": the rules take it for a
// value not given, as they take an empty element.
std::string_view SchemaValue(std::string_view text, ValueForm form, std::string& scratch);

// The same, owned.
std::string SchemaValueOf(std::string_view localName, std::string_view text);

// The canonical form of a decimal literal: no "+", no leading zeros before the
// point, no trailing zeros after it, no point without a fraction, no sign on
// zero ("1.0" "1", "+01.50" "1.5", ".5" "0.5", "5." "5", "-0.00" "0"). The
// schema reads the literals of one number as one value, so rules that compare
// decimals compare these. SchemaValue keeps a decimal as written (collapsed):
// findings show it so. A text that is no decimal literal stays as it is; a
// view of `text`, or of `scratch`, which then holds the form (`text` may lie in it).
std::string_view CanonicalDecimal(std::string_view text, std::string& scratch);

// The same, owned.
std::string CanonicalDecimalOf(std::string_view text);

}  // namespace valmoro::schema
