// The compiled FA(3) schema set of one run and document validation against it.
// The set is compiled from memory (remote import and include locations
// rewritten to the sibling files; nothing is written to disk) once for each of
// its two uses (see CompiledSchemas), and then shared read-only by every
// validation; libxml2's validity errors become findings, one per place and
// message, with the element's location path, line and own value.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
    schema::SchemaSource GetSource() const { return schemas_.Source; }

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
    // The location path of the node libxml2 named ("/Faktura/Fa/FaWiersz[3]/P_7",
    // ".../KodFormularza/@wersjaSchemy" for an attribute it has); "" when it
    // named none.
    std::string Path;
    // For an element the schema does not expect where it stands, what its
    // parent's content model tells of its place: the elements that must stand
    // right before it and do not, in order, or, with MissingBeforeIsOneOf,
    // those of which one is missing there (the branches of a choice); or the
    // namespace in which it is in place. MisplacedBefore names, in order, those
    // of MissingBefore that stand after it among its parent's children: to be
    // moved before it, not added.
    std::vector<std::string> MissingBefore;
    bool MissingBeforeIsOneOf = false;
    std::vector<std::string> MisplacedBefore;
    std::string ExpectedNamespace;
    // For an element whose content ends before the schema lets it: the
    // elements that complete it, to be added at its end in this order, or,
    // with MissingChildIsOneOf, those of which one must come first.
    std::vector<std::string> MissingChildren;
    bool MissingChildIsOneOf = false;
    // With MissingBeforeIsOneOf or MissingChildIsOneOf: the branches of the
    // choice, each the elements it needs in order (P_19, P_19A; P_19, P_19B;
    // ...; P_19N), grouped by the names of MissingBefore or MissingChildren.
    std::vector<std::vector<std::string>> MissingBranches;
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

// The texts of a schema set: file name -> text.
using SchemaFiles = std::vector<std::pair<std::string, std::string>>;

// The compiled set of a run in the two forms its validations use. A file is
// first read once with the schema's validation attached, which only tells
// whether it is valid: that read uses the screen, the set compiled with the
// values most invoices carry moved to the front of the long lists of country
// and currency codes (see CommonValuesFirst), where libxml2, which looks an
// enumerated value up in document order, finds them first. An enumeration is a set, so the screen
// accepts exactly what the published set accepts. A file the screen does not
// accept is validated again for its findings against the set as published,
// whose messages list an enumeration's values in their published order; it is
// compiled the first time a file needs it, as a batch of valid invoices never
// does. Both are immutable once compiled and shared by every worker.
class CompiledSchemas {
public:
    // One schema for both uses.
    explicit CompiledSchemas(std::shared_ptr<const xmlaccess::Schema> published);
    // The screen, and the published set's texts (its main schema named `main`)
    // to compile when it is first needed.
    CompiledSchemas(std::shared_ptr<const xmlaccess::Schema> screen, std::string main, SchemaFiles publishedTexts);
    CompiledSchemas(const CompiledSchemas&) = delete;
    CompiledSchemas& operator=(const CompiledSchemas&) = delete;

    const std::shared_ptr<const xmlaccess::Schema>& Screen() const { return screen_; }
    // The published set, compiled on the first call (by one caller; others wait
    // for it). Should that compilation fail, the screen serves: it accepts the
    // same documents, only an enumeration's values are listed in another order.
    const std::shared_ptr<const xmlaccess::Schema>& Published() const;
    // Whether the published set is held compiled, without compiling it.
    bool PublishedCompiled() const;

private:
    std::shared_ptr<const xmlaccess::Schema> screen_;
    mutable std::once_flag compileOnce_;
    mutable std::atomic<bool> compiled_{false};
    // Set once, under compileOnce_; read after it.
    mutable std::shared_ptr<const xmlaccess::Schema> published_;
    std::string main_;
    mutable SchemaFiles texts_;  // freed once compiled
};

// `text` with the enumeration values `values` of the simple type `type` moved,
// in that order, in front of its other values, each with its annotation; the
// other values keep their order. A value the type does not list is passed over;
// the text comes back unchanged without the type. Only the published set's
// notation is read (the "xsd" prefix, an enumeration element per value).
std::string CommonValuesFirst(std::string_view text, std::string_view type,
                              std::initializer_list<std::string_view> values);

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

    // The compiled set, shared: a holder keeps it alive past Free.
    std::shared_ptr<const CompiledSchemas> Compiled() const { return schemas_; }
    // The published set (compiled now if it was not yet); null before ParseSchema.
    std::shared_ptr<const xmlaccess::Schema> CompiledSchema() const {
        return schemas_ ? schemas_->Published() : nullptr;
    }

    // Lets go of the compiled schema; any number of calls.
    void Free();

private:
    EntityLoader loader_;
    std::shared_ptr<const CompiledSchemas> schemas_;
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
// count as one message, the first kept. With `sources`, the index in `errors`
// of each kept error.
std::vector<XSDError> reduceErrors(const std::vector<xmlaccess::StructuredError>& errors,
                                   std::vector<std::size_t>* sources = nullptr);

// The names a message of an element that is not expected lists as expected
// there ("{ns}local" as namespace and local name), in its order; wildcards are
// left out.
using ExpectedName = xmlaccess::ExpandedName;
std::vector<ExpectedName> expectedNames(std::string_view message);

// Local name of the element a validity message names ("Element '{ns}P_1': ...").
std::string extractNodeName(std::string_view message);
// The value a validity message quotes ("The value '...'"), if any.
std::optional<std::string> extractValueFromMessage(std::string_view message);
// The text of the first element named `localName` on lines line-5 .. line+5
// whose content is plain text on the same line (used only for an error that
// libxml2 gave no node).
std::optional<std::string> extractValueAtLine(std::string_view bytes, std::string_view localName, int line);

}  // namespace valmoro::validator
