// Parsed XML documents over libxml2: parsing from memory with fixed error texts,
// XPath look-ups from the root element and the text content of the nodes found.
// A Document owns its libxml2 tree and frees it when it goes away; nodes are
// views into it and must not outlive it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;
typedef struct _xmlParserCtxt xmlParserCtxt;
typedef struct _xmlSchemaValidCtxt xmlSchemaValidCtxt;

namespace valmoro::xmlaccess {

// Parse options, bit for bit libxml2's XML_PARSE_* values.
enum ParseOption : int {
    kParseNoNet = 1 << 11,     // XML_PARSE_NONET: no network access while parsing
    kParseNoCDATA = 1 << 14,   // XML_PARSE_NOCDATA: a CDATA section read as the text it holds
    kParseCompact = 1 << 16,   // XML_PARSE_COMPACT: short texts kept inside their node
    kParseBigLines = 1 << 22,  // XML_PARSE_BIG_LINES: line numbers above 65535 kept
};

// What every structural parse of an invoice uses: no network, and the real line
// number for every element, also past line 65535 (a 3 MiB invoice can get there).
// A CDATA section is character data like any other: the schema validator
// otherwise takes even an empty one for text in element-only content
// (<Podmiot1><![CDATA[]]>...), where white space alone is allowed.
// An invoice is mostly short texts (codes, amounts, dates); stored in their
// nodes they cost no allocation of their own, and the tree is only read.
inline constexpr int kInvoiceParseOptions = kParseNoNet | kParseNoCDATA | kParseCompact | kParseBigLines;

// An element (or other node) of a Document.
class Node {
public:
    explicit Node(xmlNode* node) : node_(node) {}
    // XPath string value: for an element, all descendant text in document order.
    std::string TextContent() const;
    // Line of the node as libxml2 recorded it (0 when unknown): for an element,
    // the line on which its start tag ends.
    long Line() const;
    // An element's local name and namespace name ("" when it has none).
    std::string_view LocalName() const;
    std::string_view Namespace() const;
    // The parent element; a null node for the root.
    Node Parent() const;
    // Whether the element has a child element of that local name, in any namespace.
    bool HasChildElement(std::string_view localName) const;
    explicit operator bool() const { return node_ != nullptr; }
    xmlNode* raw() const { return node_; }

private:
    xmlNode* node_;
};

class Document {
public:
    Document() = default;
    explicit Document(xmlDoc* doc) : doc_(doc) {}
    Document(Document&& other) noexcept : doc_(other.doc_), written_(std::move(other.written_)) {
        other.doc_ = nullptr;
    }
    Document& operator=(Document&& other) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    explicit operator bool() const { return doc_ != nullptr; }
    xmlDoc* raw() const { return doc_; }

    // Evaluates an XPath expression with the root element as context node and
    // returns the selected nodes in document order. On failure `error` holds
    // the reason ("failed to get document element: no document element found",
    // "xpath expression too long", "failed to compile expression: xpath
    // compilation failed", "failed to evaluate expression: empty xpath result").
    std::vector<Node> Find(std::string_view expression, std::string* error = nullptr) const;

    // Whether the document has a document type declaration (<!DOCTYPE ...>),
    // with or without declarations of its own.
    bool HasDocumentType() const;

    // Unlinks and frees every enveloped XML signature, as libxml2 parsed the
    // document: each outermost element Signature of the XML Signature namespace
    // below the root, with all it holds (the root itself stays). Returns how
    // many were removed. Every other node keeps its line.
    std::size_t RemoveSignatures();

    // What a validator is to read in place of an element's text: the text to
    // put there, or nothing to leave it as written.
    using TextRewrite = std::function<std::optional<std::string>(std::string_view written)>;

    // Puts what `rewrite` gives in place of the text of every element of
    // namespace `ns` whose local name is one of `names` and that holds only
    // text (comments and instructions aside), where it gives anything; returns
    // how many changed. The text as written stays readable (WrittenText), and
    // every node keeps its line. Nothing in the new text is read as markup.
    std::size_t RewriteElementTexts(std::string_view ns, const std::vector<std::string_view>& names,
                                    const TextRewrite& rewrite);
    // The text an element had as written when RewriteElementTexts changed it,
    // its references resolved; nothing for any other element.
    std::optional<std::string_view> WrittenText(Node element) const;

private:
    xmlDoc* doc_ = nullptr;
    // The elements rewritten, each with its text as written: a few per invoice.
    std::vector<std::pair<const xmlNode*, std::string>> written_;
};

// The lines on which the start tags of `elements` begin in `bytes`, the text
// `document` was parsed from (its signatures may have been removed since):
// libxml2 records the line on which a start tag ends. A line feed, a carriage
// return and the pair of both each end one line. 0 for an element whose tag
// is not found (a document whose elements the token reader cannot follow, one
// with entities of its own).
std::vector<long> StartTagLines(const Document& document, std::string_view bytes, const std::vector<Node>& elements);

// What a document's namespaces break (Namespaces in XML 1.0).
enum class NamespaceFault {
    UndeclaredPrefix,        // a prefix no declaration in scope binds
    EmptyBinding,            // xmlns:p="": a prefix bound to no name
    XMLPrefixRebound,        // the prefix xml bound to another namespace
    XMLNamespaceToPrefix,    // the xml namespace bound to another prefix
    XMLNamespaceAsDefault,   // the xml namespace declared as the default one
    XMLNSPrefixDeclared,     // the prefix xmlns declared
    XMLNSNamespaceDeclared,  // the xmlns namespace bound to a prefix or made the default
    QualifiedName,           // a name with a colon where a qualified name allows none
    DuplicateAttribute,      // one attribute twice, under two prefixes of one namespace
    ColonInName,             // a colon in the name of an instruction, entity or notation
    Other,
};

// The first error libxml2 reported against Namespaces in XML 1.0 while reading
// a document that is otherwise well-formed. libxml2 builds the tree all the
// same; a namespace-aware parser refuses such a document. A warning (a
// relative namespace name, which the rules deprecate but allow) is no error,
// nor is a namespace name that is no URI (see captureNamespaceError).
struct NamespaceError {
    NamespaceFault fault = NamespaceFault::Other;
    long line = 0;
    std::string message;  // libxml2's text, without its line feed
    // What libxml2 names with it, "" where it names nothing: the prefix
    // (UndeclaredPrefix, EmptyBinding), the name (the local name with the
    // undeclared prefix, the attribute's local name given twice, the name
    // with a colon), the element whose attribute has the
    // undeclared prefix, and the namespace of the attribute given twice.
    std::string prefix;
    std::string name;
    std::string element;
    std::string space;
};

struct ParseResult {
    Document document;  // empty on failure
    std::string error;  // empty on success
    // Of a document read: its first namespace error, if it has any.
    std::optional<NamespaceError> namespaceError;
};

// Longest XPath expression Find accepts, in bytes.
inline constexpr std::size_t kMaxXPathLength = 4096;

// Parses a document from memory with the given options, no base address and no
// encoding name (libxml2 reads the encoding from the document). A document
// that is not well-formed gives the error "failed to create parse input:
// failed to read document from memory: Entity: line N: parser error : MESSAGE"
// with libxml2's last error ("unknown error" in place of the innermost text
// when libxml2 recorded none). Every line libxml2 gives counts a carriage
// return that no line feed follows as a line end too.
// A document that breaks only the rules of namespaces is
// read, with its first namespace error.
ParseResult Parse(std::string_view bytes, int options);

// A parser that keeps its libxml2 context from one document to the next, for a
// worker that parses many: the context's dictionary already holds the element
// and attribute names of earlier invoices, so a new tree costs no dictionary of
// its own and fewer look-ups. Results, errors included, are those of Parse. A
// context holds the state of the parse under way: one Parser belongs to one
// thread at a time.
class Parser {
public:
    Parser() = default;
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    ParseResult Parse(std::string_view bytes, int options);

    // Reads `bytes` as Parse does, but builds no tree: every element, attribute
    // and text goes to `validation` (a libxml2 schema validation context, whose
    // own error handlers hear of what it finds) as the parser meets it. True
    // when the document is well-formed, its namespaces too, and the validation
    // found nothing; false says no more than that something is wrong. Nothing
    // is printed.
    bool ParseValidating(std::string_view bytes, int options, xmlSchemaValidCtxt* validation);

private:
    // The context, ready for the next document; nullptr when libxml2 cannot
    // make one.
    xmlParserCtxt* context();

    xmlParserCtxt* ctxt_ = nullptr;
};

}  // namespace valmoro::xmlaccess
