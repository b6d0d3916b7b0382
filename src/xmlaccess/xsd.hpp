// Compiled XML Schemas and document validation over libxml2. A compiled schema
// is immutable once built and may validate documents on several threads at
// once (each validation has its own libxml2 context); it is freed when its last
// owner lets go of it, so a validation still running keeps it alive.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xmlaccess/document.hpp"
#include "xmlaccess/library.hpp"

typedef struct _xmlSchema xmlSchema;
typedef struct _xmlSchemaValidCtxt xmlSchemaValidCtxt;
typedef struct _xmlRegexp xmlRegexp;

namespace valmoro::xmlaccess {

// At most this many validity errors are kept per validation, in the order
// libxml2 reports them; later ones are dropped.
inline constexpr std::size_t kMaxValidationErrors = 32;

class Schema {
public:
    explicit Schema(xmlSchema* schema) : schema_(schema) {}
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;
    ~Schema();
    xmlSchema* raw() const { return schema_; }

private:
    xmlSchema* schema_;
};

struct SchemaParseResult {
    std::shared_ptr<const Schema> schema;  // empty on failure
    std::string error;                     // empty on success
};

// Compiles the schema `main` of a set held in memory (file name -> text);
// its imports and includes name the other files by their bare names. Nothing
// is read from disk or the network (see library.hpp). Failure: "failed to
// parse input from file: failed to create parser" or "failed to parse input
// from file: failed to parse schema". libxml2's own diagnostics for the schema
// go to standard error.
SchemaParseResult ParseSchemaFromMemory(std::string_view main, const SchemaTexts& files);

// One validity error: libxml2's message (one trailing line feed removed), its
// line and its column (libxml2's second integer field). When libxml2 names the
// node of the error, `located` is set and `path` is that node's location from
// the root with local names, a position where siblings of the name repeat
// ("/Faktura/Fa/FaWiersz[3]/P_7"); `value` is its own text: an element's
// character data when it has no child elements ("" when it has), as written
// also where the validator was given another reading (Document::WrittenText). An error
// about an attribute the element has (libxml2 names it after the element:
// "Element 'X', attribute 'a': ...") is located at the attribute
// ("/Faktura/Naglowek/KodFormularza/@wersjaSchemy"), with the attribute's value.
// `element` is the element of a located error, usable while the document lives.
struct StructuredError {
    std::string message;
    long line = 0;
    long column = 0;
    bool located = false;
    std::string path;
    std::string value;
    Node element{nullptr};
};

struct ValidationOutcome {
    bool valid = false;
    // The kept errors (at most kMaxValidationErrors); may be empty for an
    // invalid document when libxml2 stored no error.
    std::vector<StructuredError> errors;
    // Errors reported past the cap, counted once per place that no kept error
    // already names: the attribute an error names (each attribute of an element
    // is a place of its own, as its path is), else its node, or its line for
    // errors without one.
    std::size_t omitted = 0;
};

// Validates a parsed document against the schema. Every validity error goes to
// the outcome; nothing is printed.
ValidationOutcome ValidateDocument(const Schema& schema, const Document& document);

// An element's name as a content model reads it: namespace and local name.
struct ExpandedName {
    std::string ns;  // "" for no namespace
    std::string local;
    bool operator==(const ExpandedName&) const = default;
};

// The names of `parent`'s child elements in document order: those before
// `end`, or all of them when `end` is null.
std::vector<ExpandedName> ChildNames(Node parent, Node end = Node(nullptr));

// What the schema allows as the child elements of one element: the automaton
// libxml2 compiled for its type and validates with, so that what is refused or
// accepted here is what validation refuses or accepts. Each question runs a
// sequence of names through it from the start; no document is copied or
// validated. It refers to the schema's own automaton: usable while the Schema
// lives, from any thread.
class ContentModel {
public:
    enum class Fit {
        Refused,   // some name is not allowed where it stands
        Begun,     // allowed so far; more may, or must, follow
        Complete,  // allowed, and nothing more is needed
    };

    // The model of `element`'s children under the declaration the schema gives
    // it where it stands, found from the root down through its ancestors as
    // validation finds it. Empty when the element or one of its ancestors is
    // not declared there (or has its type named with xsi:type), or its type
    // has no child elements.
    static std::optional<ContentModel> Of(const Schema& schema, Node element);

    // How the model takes `children`, followed by `last` when given. With
    // `next`, the names that may come right after `children` are put there as
    // Next gives them, from the same run.
    Fit Accepts(const std::vector<ExpandedName>& children, std::vector<ExpandedName>* next = nullptr,
                const ExpandedName* last = nullptr) const;
    // The names that may come right after `children`, in the model's order,
    // wildcards left out; empty when the model refuses `children`. A name that
    // may follow only once a counted repeat has ended can be missing here.
    std::vector<ExpandedName> Next(const std::vector<ExpandedName>& children) const;

private:
    explicit ContentModel(xmlRegexp* automaton) : automaton_(automaton) {}
    xmlRegexp* automaton_;
};

// Validation against one schema with its libxml2 context kept from one document
// to the next, for a worker that validates many; outcomes are those of
// ValidateDocument. It holds its own reference to the schema. A context holds
// the state of the validation under way: one SchemaValidator belongs to one
// thread at a time.
class SchemaValidator {
public:
    explicit SchemaValidator(std::shared_ptr<const Schema> schema) : schema_(std::move(schema)) {}
    ~SchemaValidator();
    SchemaValidator(const SchemaValidator&) = delete;
    SchemaValidator& operator=(const SchemaValidator&) = delete;

    const std::shared_ptr<const Schema>& schema() const { return schema_; }
    ValidationOutcome Validate(const Document& document);

    // Whether `bytes` are a well-formed document valid against the schema,
    // found in one read of the parser that builds no tree (see
    // Parser::ParseValidating). True only when Validate of the parsed document
    // would find nothing; false tells nothing more, and the document is then
    // parsed and validated in full to learn why. A document type declaration
    // may define entities that only the tree resolves: such a document is
    // never accepted here.
    bool Accepts(Parser& parser, std::string_view bytes, int options);

private:
    bool ensureContext();

    std::shared_ptr<const Schema> schema_;
    xmlSchemaValidCtxt* ctxt_ = nullptr;
};

}  // namespace valmoro::xmlaccess
