// The compiled FA(3) schema set of one run and document validation against it.
// The set is compiled from memory (remote import and include locations
// rewritten to the sibling files; nothing is written to disk) once, and then
// shared read-only by every validation; libxml2's validity errors become
// findings, one per place and message, with the element's location path, line
// and own value.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/loaded_schemas.hpp"
#include "xmlaccess/document.hpp"
#include "xmlaccess/xsd.hpp"

namespace valmoro::validator {

// Hands the four schema texts of the run's set to the schema compiler.
class EntityLoader {
public:
    explicit EntityLoader(const schema::LoadedSchemas& schemas) : schemas_(schemas) {}
    const std::string& GetMainSchema() const { return schemas_.MainSchema; }
    const std::string& GetTypesSchema() const { return schemas_.TypesSchema; }
    const std::string& GetElementaryTypesSchema() const { return schemas_.ElementaryTypesSchema; }
    const std::string& GetCountryCodesSchema() const { return schemas_.CountryCodesSchema; }

private:
    const schema::LoadedSchemas& schemas_;
};

// One kept schema finding.
struct XSDError {
    std::string Message;  // libxml2's validity message, trimmed
    int Line = 0;
    int Column = 0;
    std::string Node;   // local name of the element named, "" when none
    std::string Value;  // the offending value, "" when none was found
    // The location path of the node libxml2 named ("/Faktura/Fa/FaWiersz[3]/P_7");
    // "" when it named none.
    std::string Path;
};

// Longest value a finding shows, in characters; a longer one is cut with "…".
inline constexpr std::size_t kMaxValueRunes = 200;

// Either the findings (empty: valid) or an error text.
struct XSDValidation {
    std::vector<XSDError> errors;
    std::optional<std::string> error;
    // Further errors libxml2 reported past its cap (at distinct places): not
    // among the findings.
    std::size_t omitted = 0;
};

class XSDValidator {
public:
    explicit XSDValidator(EntityLoader loader) : loader_(loader) {}
    XSDValidator(const XSDValidator&) = delete;
    XSDValidator& operator=(const XSDValidator&) = delete;
    ~XSDValidator() { Free(); }

    // Compiles the set. Error: "failed to parse main schema: failed to parse
    // input from file: ...".
    std::optional<std::string> ParseSchema();

    // Parses and validates one document ("schema not parsed: call
    // ParseSchema() first", "XML parsing error: ..." as errors).
    XSDValidation Validate(std::string_view bytes) const;

    // The compiled schema, shared: a holder keeps it alive past Free.
    std::shared_ptr<const xmlaccess::Schema> CompiledSchema() const { return schema_; }

    // Lets go of the compiled schema; any number of calls.
    void Free();

private:
    EntityLoader loader_;
    std::shared_ptr<const xmlaccess::Schema> schema_;
};

// Validates an already parsed document (parsed from `bytes`) against a compiled
// schema and returns the reduced findings with their values filled in. This is
// what a worker calls with its own reference to the schema; with `validator`
// (made for that schema), the worker's own context validates.
XSDValidation ValidateParsed(const std::shared_ptr<const xmlaccess::Schema>& schema,
                             const xmlaccess::Document& document, std::string_view bytes,
                             xmlaccess::SchemaValidator* validator = nullptr);

// The published schemaLocation of `file` replaced by the bare file name (first
// occurrence only); the text unchanged when it does not hold it.
std::string rewriteSchemaLocation(std::string_view text, std::string_view file);

// Reduction of libxml2's error list: drops empty and generic messages, reads
// each one's element, path and line, and keeps one error per place and message.
// The place is the node's path (the line when libxml2 named no node); the value
// errors of one node (a facet error and the type error libxml2 adds after it)
// count as one message, the first kept.
std::vector<XSDError> reduceErrors(const std::vector<xmlaccess::StructuredError>& errors);

// Local name of the element a validity message names ("Element '{ns}P_1': ...").
std::string extractNodeName(std::string_view message);
// The value a validity message quotes ("The value '...'"), if any.
std::optional<std::string> extractValueFromMessage(std::string_view message);
// The text of the first element named `localName` on lines line-5 .. line+5
// whose content is plain text on the same line (used only for an error that
// libxml2 gave no node).
std::optional<std::string> extractValueAtLine(std::string_view bytes, std::string_view localName, int line);

}  // namespace valmoro::validator
