// Reads one schema-validity message of libxml2 ("Element '{ns}P_2': [facet
// 'maxLength'] The value has a length of '300'; this exceeds the allowed maximum
// length of '256'.") into structured evidence: element, type, facet, limit,
// allowed values and expected elements. Pure functions over patterns compiled once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace valmoro::hints {

struct SchemaErrorEvidence {
    std::string Element;                // element or attribute named, without namespace
    std::string TypeName;               // XSD type named, without namespace prefix
    std::string Facet;                  // "pattern", "maxLength", ..., or inferred "minOccurs"/"union"
    std::string Constraint;             // the facet's limit as the message states it
    std::vector<std::string> Allowed;   // values of an enumeration
    std::vector<std::string> Expected;  // elements expected instead, without namespace
};

// Never fails; a message that says nothing recognisable gives empty evidence.
SchemaErrorEvidence ParseLibxml2Evidence(std::string_view message);

// "{ns}TKwota" and "etd:TKwota" become "TKwota"; a name whose last colon is its
// first character or follows a "/" (a bare URL) stays whole.
std::string stripTypePrefix(std::string_view name);
// "{ns}P_1" and "tns:P_1" become "P_1"; everything up to the last colon goes.
std::string normalizeNamespace(std::string_view name);
// Comma-separated items, each trimmed of white space and then of surrounding
// quote characters; empty items are dropped.
std::vector<std::string> splitEnumList(std::string_view list);
inline std::vector<std::string> splitExpectedList(std::string_view list) { return splitEnumList(list); }

}  // namespace valmoro::hints
