// Parsing, XPath look-up and node text over libxml2's C API.
#include "xmlaccess/document.hpp"

#include <libxml/parser.h>
#include <libxml/dict.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>
#include <unordered_map>

#include "textutil/textutil.hpp"
#include "xmlaccess/token_reader.hpp"

namespace valmoro::xmlaccess {
namespace {

// A conversion error of a declared encoding goes to libxml2's generic error
// channel, which the parse options do not reach: it is silenced on this thread
// for the parse and restored after it.
void ignoreGenericError(void* /*context*/, const char* /*format*/, ...) {}

class SilencedGenericErrors {
public:
    SilencedGenericErrors() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    }
    ~SilencedGenericErrors() { xmlSetGenericErrorFunc(context_, handler_); }
    SilencedGenericErrors(const SilencedGenericErrors&) = delete;
    SilencedGenericErrors& operator=(const SilencedGenericErrors&) = delete;

private:
    xmlGenericErrorFunc handler_;
    void* context_;
};

std::string lastErrorText(xmlParserCtxtPtr ctxt) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    if (err == nullptr || err->message == nullptr) {
        return "unknown error";
    }
    std::string_view message = err->message;
    if (message.ends_with('\n')) {
        message.remove_suffix(1);
    }
    char line[24];
    auto [end, ec] = std::to_chars(line, line + sizeof line, err->line);
    (void)ec;
    std::string text = "Entity: line ";
    text.append(line, end);
    text += ": parser error : ";
    text += message;
    return text;
}

// The offset of the first carriage return that no line feed follows, or npos.
std::size_t loneCarriageReturn(std::string_view bytes) {
    for (std::size_t at = bytes.find('\r'); at != std::string_view::npos; at = bytes.find('\r', at + 1)) {
        if (at + 1 == bytes.size() || bytes[at + 1] != '\n') return at;
    }
    return std::string_view::npos;
}

// `bytes` with every carriage return that no line feed follows made a line
// feed: the same document, as XML reads both as one line end (XML 1.0, 2.11).
std::string withLineFeeds(std::string_view bytes, std::size_t from) {
    std::string out(bytes);
    for (std::size_t at = from; at != std::string::npos; at = out.find('\r', at + 1)) {
        if (at + 1 == out.size() || out[at + 1] != '\n') out[at] = '\n';
    }
    return out;
}

std::string copyOf(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// libxml2's namespace error in the terms of the rules it breaks. libxml2 tells
// the misuses of the reserved names apart only by its message.
NamespaceError namespaceErrorOf(const xmlError& err) {
    NamespaceError out;
    out.line = err.line;
    out.message = copyOf(err.message);
    if (out.message.ends_with('\n')) out.message.pop_back();
    const std::string s1 = copyOf(err.str1), s2 = copyOf(err.str2), s3 = copyOf(err.str3);
    const auto says = [&](std::string_view part) { return out.message.find(part) != std::string::npos; };
    switch (err.code) {
        case XML_NS_ERR_UNDEFINED_NAMESPACE:
            out.fault = NamespaceFault::UndeclaredPrefix;
            out.prefix = s1;
            out.name = s2;
            out.element = s3;
            break;
        case XML_NS_ERR_XML_NAMESPACE:
            if (says("Empty XML namespace")) {
                out.fault = NamespaceFault::EmptyBinding;
                out.prefix = s1;
            } else if (says("xml namespace prefix mapped to wrong URI")) {
                out.fault = NamespaceFault::XMLPrefixRebound;
            } else if (says("xml namespace URI mapped to wrong prefix")) {
                out.fault = NamespaceFault::XMLNamespaceToPrefix;
            } else if (says("xml namespace URI cannot be the default namespace")) {
                out.fault = NamespaceFault::XMLNamespaceAsDefault;
            } else if (says("redefinition of the xmlns prefix")) {
                out.fault = NamespaceFault::XMLNSPrefixDeclared;
            } else if (says("reuse of the xmlns namespace name")) {
                out.fault = NamespaceFault::XMLNSNamespaceDeclared;
            }
            break;
        case XML_NS_ERR_QNAME:
            out.fault = NamespaceFault::QualifiedName;
            break;
        case XML_NS_ERR_ATTRIBUTE_REDEFINED:
            out.fault = NamespaceFault::DuplicateAttribute;
            out.name = s1;
            out.space = s2;
            break;
        case XML_NS_ERR_COLON:
            out.fault = NamespaceFault::ColonInName;
            out.name = s1;
            break;
        default:
            break;
    }
    return out;
}

// What a parse heard of namespaces: the first error, and whether it heard any
// namespace error at all (one that is none of the document's faults included).
struct NamespaceCapture {
    std::optional<NamespaceError> first;
    bool heard = false;
};

// libxml2's structured error handler during a parse that builds a tree: it
// hears every error and warning (and takes the place of the handlers that
// would print them), and keeps the first namespace error in the capture the
// context's private pointer names. The tree builder's user data is the
// context itself.
void captureNamespaceError(void* userData, xmlErrorPtr err) {
    const auto* ctxt = static_cast<const xmlParserCtxt*>(userData);
    // A namespace name that is no URI (a space or a letter outside ASCII in
    // it) breaks none of the namespace constraints, and parsers that read
    // invoices (those of Java and .NET) take it: libxml2 reports it as an
    // error, but the document is read as they read it.
    if (ctxt == nullptr || ctxt->_private == nullptr || err == nullptr || err->domain != XML_FROM_NAMESPACE ||
        err->level < XML_ERR_ERROR) {
        return;
    }
    auto* capture = static_cast<NamespaceCapture*>(ctxt->_private);
    capture->heard = true;
    if (!capture->first && err->code != XML_WAR_NS_URI) capture->first = namespaceErrorOf(*err);
}

struct XPathContextDeleter {
    void operator()(xmlXPathContextPtr p) const { xmlXPathFreeContext(p); }
};
struct XPathCompExprDeleter {
    void operator()(xmlXPathCompExprPtr p) const { xmlXPathFreeCompExpr(p); }
};
struct XPathObjectDeleter {
    void operator()(xmlXPathObjectPtr p) const { xmlXPathFreeObject(p); }
};

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

std::string_view text(const xmlChar* s) { return s == nullptr ? std::string_view() : reinterpret_cast<const char*>(s); }

const xmlNode* firstElement(const xmlNode* n) {
    for (; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) return n;
    }
    return nullptr;
}

// The element after `n` in document order within `root`'s tree; entity
// references are not entered.
const xmlNode* nextElement(const xmlNode* n, const xmlNode* root) {
    if (const xmlNode* child = firstElement(n->children)) return child;
    for (; n != nullptr && n != root; n = n->parent) {
        if (const xmlNode* sibling = firstElement(n->next)) return sibling;
    }
    return nullptr;
}

}  // namespace

std::string Node::TextContent() const {
    if (node_ == nullptr) {
        return {};
    }
    xmlChar* text = xmlXPathCastNodeToString(node_);
    if (text == nullptr) {
        return {};
    }
    std::string out(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return out;
}

long Node::Line() const { return node_ == nullptr ? 0 : xmlGetLineNo(node_); }

std::string_view Node::LocalName() const { return node_ == nullptr ? std::string_view() : text(node_->name); }

std::string_view Node::Namespace() const {
    return node_ == nullptr || node_->ns == nullptr ? std::string_view() : text(node_->ns->href);
}

Node Node::Parent() const {
    return Node(node_ != nullptr && node_->parent != nullptr && node_->parent->type == XML_ELEMENT_NODE ? node_->parent
                                                                                                         : nullptr);
}

bool Node::HasChildElement(std::string_view localName) const {
    if (node_ == nullptr) return false;
    for (const xmlNode* child = node_->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && text(child->name) == localName) return true;
    }
    return false;
}

std::vector<long> StartTagLines(const Document& document, std::string_view bytes, const std::vector<Node>& elements) {
    std::vector<long> lines(elements.size(), 0);
    const xmlNode* root = document ? xmlDocGetRootElement(document.raw()) : nullptr;
    if (root == nullptr) return lines;
    // An element's number in document order is that of its start tag in the text.
    std::unordered_map<const xmlNode*, std::size_t> numberOf;
    for (const Node& e : elements) {
        if (e.raw() != nullptr && e.raw()->type == XML_ELEMENT_NODE) numberOf.emplace(e.raw(), 0);
    }
    std::size_t count = 0;
    std::size_t numbered = 0;
    for (const xmlNode* n = root; n != nullptr && numbered < numberOf.size(); n = nextElement(n, root)) {
        ++count;
        if (auto it = numberOf.find(n); it != numberOf.end()) {
            it->second = count;
            ++numbered;
        }
    }
    struct Tag {
        std::string_view name;
        long line = 0;
    };
    std::map<std::size_t, Tag> tags;  // by number, so in the order of the text
    for (const auto& [node, number] : numberOf) {
        if (number > 0) tags.emplace(number, Tag{text(node->name)});
    }
    TokenReader reader(bytes);
    std::size_t tag = 0;
    std::size_t counted = 0;
    long line = 1;
    for (auto it = tags.begin(); it != tags.end();) {
        Token token = reader.Next();
        // A signature removed from the tree is passed over in the text, so
        // that both number the same elements.
        if (token.Kind == TokenKind::StartElement && reader.OpensSignature(token)) token = reader.SkipElement();
        if (token.Kind == TokenKind::End || token.Kind == TokenKind::Error) break;
        if (token.Kind != TokenKind::StartElement || ++tag != it->first) continue;
        // Another name: the text is not numbered as the tree is; no later line is trusted.
        if (token.Local != it->second.name) break;
        line += static_cast<long>(textutil::CountLineEnds(bytes, counted, token.Offset));
        counted = token.Offset;
        (it++)->second.line = line;
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto number = numberOf.find(elements[i].raw());
        if (number == numberOf.end()) continue;
        if (const auto found = tags.find(number->second); found != tags.end()) lines[i] = found->second.line;
    }
    return lines;
}

Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        if (doc_ != nullptr) {
            xmlFreeDoc(doc_);
        }
        doc_ = other.doc_;
        other.doc_ = nullptr;
        written_ = std::move(other.written_);
        other.written_.clear();
    }
    return *this;
}

Document::~Document() {
    if (doc_ != nullptr) {
        xmlFreeDoc(doc_);
    }
}

std::vector<Node> Document::Find(std::string_view expression, std::string* error) const {
    xmlNodePtr root = doc_ == nullptr ? nullptr : xmlDocGetRootElement(doc_);
    if (root == nullptr) {
        setError(error, "failed to get document element: no document element found");
        return {};
    }
    if (expression.size() > kMaxXPathLength) {
        setError(error, "xpath expression too long");
        return {};
    }
    std::unique_ptr<xmlXPathContext, XPathContextDeleter> ctx(xmlXPathNewContext(doc_));
    if (!ctx) {
        setError(error, "invalid xpath context");
        return {};
    }
    ctx->namespaces = nullptr;
    ctx->nsNr = 0;
    ctx->node = root;
    const std::string text(expression);
    std::unique_ptr<xmlXPathCompExpr, XPathCompExprDeleter> compiled(
        xmlXPathCtxtCompile(ctx.get(), reinterpret_cast<const xmlChar*>(text.c_str())));
    if (!compiled) {
        setError(error, "failed to compile expression: xpath compilation failed");
        return {};
    }
    std::unique_ptr<xmlXPathObject, XPathObjectDeleter> result(xmlXPathCompiledEval(compiled.get(), ctx.get()));
    if (!result) {
        setError(error, "failed to evaluate expression: empty xpath result");
        return {};
    }
    std::vector<Node> nodes;
    if (result->type == XPATH_NODESET && result->nodesetval != nullptr) {
        const xmlNodeSetPtr set = result->nodesetval;
        nodes.reserve(static_cast<std::size_t>(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i) {
            nodes.emplace_back(set->nodeTab[i]);
        }
    }
    return nodes;
}

bool Document::HasDocumentType() const {
    // libxml2 makes the internal subset's node for every declaration, also
    // one with nothing but a name.
    return doc_ != nullptr && (doc_->intSubset != nullptr || doc_->extSubset != nullptr);
}

std::size_t Document::RemoveSignatures() {
    xmlNodePtr root = doc_ == nullptr ? nullptr : xmlDocGetRootElement(doc_);
    if (root == nullptr) return 0;
    std::size_t removed = 0;
    // Walked without recursion, in document order; a removed element's
    // successor is found before it goes.
    xmlNodePtr n = const_cast<xmlNodePtr>(firstElement(root->children));
    while (n != nullptr) {
        const bool signature = n->ns != nullptr && text(n->name) == "Signature" &&
                               text(n->ns->href) == kXMLSignatureNamespace;
        if (!signature) {
            n = const_cast<xmlNodePtr>(nextElement(n, root));
            continue;
        }
        // The next element after its subtree: a following sibling, or one
        // after an ancestor.
        const xmlNode* next = nullptr;
        for (const xmlNode* up = n; up != nullptr && up != root && next == nullptr; up = up->parent) {
            next = firstElement(up->next);
        }
        xmlUnlinkNode(n);
        xmlFreeNode(n);
        ++removed;
        n = const_cast<xmlNodePtr>(next);
    }
    return removed;
}

std::size_t Document::RewriteElementTexts(std::string_view ns, const std::vector<std::string_view>& names,
                                          const TextRewrite& rewrite) {
    xmlNodePtr root = doc_ == nullptr ? nullptr : xmlDocGetRootElement(doc_);
    std::size_t changed = 0;
    for (const xmlNode* n = root; n != nullptr; n = nextElement(n, root)) {
        if (n->ns == nullptr || std::find(names.begin(), names.end(), text(n->name)) == names.end() ||
            text(n->ns->href) != ns) {
            continue;
        }
        std::string value;
        bool onlyText = true;
        for (const xmlNode* c = n->children; c != nullptr && onlyText; c = c->next) {
            onlyText = c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE || c->type == XML_COMMENT_NODE ||
                       c->type == XML_PI_NODE;
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) value += text(c->content);
        }
        if (!onlyText) continue;
        std::optional<std::string> read = rewrite(value);
        if (!read || *read == value) continue;
        auto* element = const_cast<xmlNodePtr>(n);
        while (element->children != nullptr) {
            xmlNodePtr child = element->children;
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        // A text node holds its characters as they are: nothing in it is read
        // as a reference.
        xmlNodePtr textNode = xmlNewDocTextLen(doc_, reinterpret_cast<const xmlChar*>(read->data()),
                                               static_cast<int>(read->size()));
        if (textNode != nullptr) {
            textNode->line = element->line;
            xmlAddChild(element, textNode);
        }
        written_.emplace_back(n, std::move(value));
        ++changed;
    }
    return changed;
}

std::optional<std::string_view> Document::WrittenText(Node element) const {
    for (const auto& [node, text] : written_) {
        if (node == element.raw()) return std::string_view(text);
    }
    return std::nullopt;
}

ParseResult Parse(std::string_view bytes, int options) { return Parser().Parse(bytes, options); }

Parser::~Parser() {
    if (ctxt_ != nullptr) {
        xmlFreeParserCtxt(ctxt_);
    }
}

xmlParserCtxt* Parser::context() {
    // The dictionary also keeps short texts (up to three bytes, blank runs), so
    // over a long run of varied invoices it would only grow: past this many
    // entries the context starts afresh.
    constexpr int kMaxDictionaryEntries = 20'000;
    if (ctxt_ != nullptr && xmlDictSize(ctxt_->dict) > kMaxDictionaryEntries) {
        xmlFreeParserCtxt(ctxt_);
        ctxt_ = nullptr;
    }
    if (ctxt_ == nullptr) {
        ctxt_ = xmlNewParserCtxt();
    }
    return ctxt_;
}

ParseResult Parser::Parse(std::string_view bytes, int options) {
    ParseResult out;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        out.error = "failed to create parse input: document too large";
        return out;
    }
    xmlParserCtxtPtr ctxt = context();
    if (ctxt == nullptr) {
        out.error =
            "failed to create parse context: failed to execute XMLCreateMemoryParserCtxt: error creating parser";
        return out;
    }
    // libxml2 counts line feeds alone as line ends, so in a file that ends its
    // lines with bare carriage returns every error would be on line 1. Such a
    // file is read from a copy with line feeds in their place, the same
    // document, and every line libxml2 gives is then the file's own.
    std::string lineFed;
    if (const std::size_t cr = loneCarriageReturn(bytes); cr != std::string_view::npos) {
        lineFed = withLineFeeds(bytes, cr);
        bytes = lineFed;
    }
    // Errors come back as text; libxml2 must not also print them (with a
    // quoted line of the document, control characters and all) to stderr.
    options |= XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const SilencedGenericErrors silenced;
    // libxml2 reads on past a namespace error and keeps only its last error:
    // the first is caught as it is reported.
    NamespaceCapture capture;
    const xmlStructuredErrorFunc handler = ctxt->sax->serror;
    ctxt->sax->serror = captureNamespaceError;
    ctxt->_private = &capture;
    // xmlCtxtReadMemory resets the context (its last error included) before it
    // reads; only the dictionary carries over.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
    ctxt->sax->serror = handler;
    ctxt->_private = nullptr;
    if (doc == nullptr) {
        out.error = "failed to create parse input: failed to read document from memory: " + lastErrorText(ctxt);
        return out;
    }
    out.document = Document(doc);
    if (ctxt->nsWellFormed == 0) {
        if (!capture.heard) {
            // Not heard as it was reported (a handler of libxml2's own took
            // it): its last error stands in.
            const xmlError* last = xmlCtxtGetLastError(ctxt);
            if (last == nullptr || last->domain != XML_FROM_NAMESPACE) {
                capture.first = NamespaceError{};
            } else if (last->code != XML_WAR_NS_URI) {
                capture.first = namespaceErrorOf(*last);
            }
        }
        out.namespaceError = std::move(capture.first);
    }
    return out;
}

bool Parser::ParseValidating(std::string_view bytes, int options, xmlSchemaValidCtxt* validation) {
    if (validation == nullptr || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    xmlParserCtxtPtr ctxt = context();
    if (ctxt == nullptr) {
        return false;
    }
    options |= XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const SilencedGenericErrors silenced;
    // The parser's own handlers would build the tree: for this read it has
    // none, and the validation's handlers go in front of them.
    xmlSAXHandler none{};
    none.initialized = XML_SAX2_MAGIC;
    xmlSAXHandlerPtr treeBuilder = ctxt->sax;
    void* treeBuilderData = ctxt->userData;
    ctxt->sax = &none;
    ctxt->userData = ctxt;
    bool valid = false;
    if (xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(validation, &ctxt->sax, &ctxt->userData)) {
        xmlDocPtr doc =
            xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
        if (doc != nullptr) {
            xmlFreeDoc(doc);
        }
        // Read before the plug comes out: taking it out ends the validation
        // and clears its state.
        valid = ctxt->wellFormed == 1 && ctxt->nsWellFormed == 1 && xmlSchemaIsValid(validation) == 1;
        xmlSchemaSAXUnplug(plug);
    }
    if (ctxt->myDoc != nullptr) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    ctxt->sax = treeBuilder;
    ctxt->userData = treeBuilderData;
    return valid;
}

}  // namespace valmoro::xmlaccess
