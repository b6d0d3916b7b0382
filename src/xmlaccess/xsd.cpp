// Schema compilation and validation with an error accumulator.
#include "xmlaccess/xsd.hpp"

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <libxml/tree.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace valmoro::xmlaccess {
namespace {

// The element or attribute an error names; text and other nodes stand for
// their parent element.
const xmlNode* errorNode(const xmlError* error) {
    auto* node = static_cast<const xmlNode*>(error->node);
    if (node != nullptr && node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) {
        node = node->parent;
    }
    if (node == nullptr || (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE)) {
        return nullptr;
    }
    return node;
}

std::string_view nameOf(const xmlNode* node) {
    return node->name == nullptr ? std::string_view{} : reinterpret_cast<const char*>(node->name);
}

// "Name" or "Name[k]" when the parent has more than one element of that name.
void appendStep(std::string& out, const xmlNode* node) {
    out += '/';
    if (node->type == XML_ATTRIBUTE_NODE) {
        out += '@';
        out += nameOf(node);
        return;
    }
    const std::string_view name = nameOf(node);
    out += name;
    if (node->parent == nullptr || node->parent->type != XML_ELEMENT_NODE) {
        return;
    }
    std::size_t position = 0;
    std::size_t count = 0;
    for (const xmlNode* sibling = node->parent->children; sibling != nullptr; sibling = sibling->next) {
        if (sibling->type == XML_ELEMENT_NODE && nameOf(sibling) == name) {
            ++count;
            if (sibling == node) {
                position = count;
            }
        }
    }
    if (count > 1) {
        out += '[';
        out += std::to_string(position);
        out += ']';
    }
}

std::string locationPath(const xmlNode* node) {
    std::vector<const xmlNode*> chain;
    for (const xmlNode* n = node; n != nullptr && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE);
         n = n->parent) {
        chain.push_back(n);
    }
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        appendStep(out, *it);
    }
    return out;
}

// An element's own text: its character data, or "" when it has child elements
// (the text of a whole subtree is no value of the element).
std::string ownValue(const xmlNode* node) {
    std::string out;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            return {};
        }
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content != nullptr) {
            out += reinterpret_cast<const char*>(child->content);
        }
    }
    return out;
}

struct SchemaValidCtxtDeleter {
    void operator()(xmlSchemaValidCtxtPtr p) const { xmlSchemaFreeValidCtxt(p); }
};

struct DocDeleter {
    void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};

// The attribute that a message names after its element ("Element 'X',
// attribute '{ns}a': ..."), "" when it names none.
std::string_view namedAttribute(std::string_view message) {
    constexpr std::string_view kElement = "Element '";
    constexpr std::string_view kAttribute = "', attribute '";
    if (!message.starts_with(kElement)) return {};
    const std::size_t at = message.find(kAttribute, kElement.size());
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + kAttribute.size();
    const std::size_t end = message.find("': ", start);
    return end == std::string_view::npos ? std::string_view() : message.substr(start, end - start);
}

// The attribute `qname` ("a" or "{ns}a") of the element.
const xmlAttr* findAttribute(const xmlNode* element, std::string_view qname) {
    std::string_view ns;
    std::string_view local = qname;
    if (qname.starts_with('{')) {
        const std::size_t close = qname.find('}');
        if (close == std::string_view::npos) return nullptr;
        ns = qname.substr(1, close - 1);
        local = qname.substr(close + 1);
    }
    for (const xmlAttr* a = element->properties; a != nullptr; a = a->next) {
        const std::string_view space = a->ns == nullptr || a->ns->href == nullptr
                                           ? std::string_view()
                                           : reinterpret_cast<const char*>(a->ns->href);
        if (a->name != nullptr && reinterpret_cast<const char*>(a->name) == local && space == ns) return a;
    }
    return nullptr;
}

// The place an error is reported at: the attribute the message names when
// its element has it, else the node libxml2 gave (null for none). libxml2 gives
// the element for an attribute's fault, so each attribute of an element is a
// place of its own only by the name in the message.
const xmlNode* placeOf(const xmlNode* node, std::string_view message) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE) return node;
    const std::string_view attributeName = namedAttribute(message);
    if (attributeName.empty()) return node;
    const xmlAttr* attribute = findAttribute(node, attributeName);
    return attribute == nullptr ? node : reinterpret_cast<const xmlNode*>(attribute);
}

// Collects the structured validity errors of one validation context.
struct ErrorAccumulator {
    std::vector<StructuredError> errors;
    std::vector<const xmlNode*> nodes;   // the node of each kept error, or nullptr
    std::vector<const xmlNode*> places;  // the place of each kept error (see placeOf)
    std::set<std::pair<const xmlNode*, long>> omittedPlaces;
};

void accumulateStructuredError(void* userData, xmlErrorPtr error) {
    auto* acc = static_cast<ErrorAccumulator*>(userData);
    if (acc == nullptr || error == nullptr || error->message == nullptr) {
        return;
    }
    const xmlNode* node = errorNode(error);
    // The handler runs inside libxml2's C code: no exception may leave it.
    try {
        std::string_view message = error->message;
        if (message.ends_with('\n')) {
            message.remove_suffix(1);
        }
        const xmlNode* place = placeOf(node, message);
        if (acc->errors.size() >= kMaxValidationErrors) {
            // Counted, not kept, so the report can say how much it does not show.
            const long line = place != nullptr ? 0 : error->line;
            for (std::size_t i = 0; i < acc->places.size(); ++i) {
                if (place != nullptr ? acc->places[i] == place
                                     : (acc->places[i] == nullptr && acc->errors[i].line == line)) {
                    return;
                }
            }
            acc->omittedPlaces.insert({place, line});
            return;
        }
        acc->errors.push_back({std::string(message), error->line, error->int2, false, {}, {}, Node(nullptr)});
        acc->nodes.push_back(node);
        acc->places.push_back(place);
    } catch (...) {
    }
}

// Locates an error at its node: the element's path and own text, or those of
// the attribute the message names.
void locate(StructuredError& e, const xmlNode* node) {
    const xmlNode* element = node->type == XML_ATTRIBUTE_NODE ? node->parent : node;
    e.located = true;
    e.element = Node(const_cast<xmlNode*>(element));
    const std::string_view attributeName = namedAttribute(e.message);
    const xmlAttr* attribute = node->type == XML_ATTRIBUTE_NODE ? reinterpret_cast<const xmlAttr*>(node)
                               : attributeName.empty()          ? nullptr
                                                                : findAttribute(element, attributeName);
    if (attribute != nullptr) {
        const auto* attributeNode = reinterpret_cast<const xmlNode*>(attribute);
        e.path = locationPath(attributeNode);
        e.value = ownValue(attributeNode);
    } else {
        e.path = locationPath(element);
        e.value = ownValue(element);
    }
}

}  // namespace

Schema::~Schema() {
    if (schema_ != nullptr) {
        xmlSchemaFree(schema_);
    }
}

SchemaParseResult ParseSchemaFromMemory(std::string_view main, const SchemaTexts& files) {
    const ServedSchemaTexts served(files);
    const std::string address = std::string(kMemorySchemaBase) + std::string(main);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(address.c_str());
    if (parser == nullptr) {
        return {nullptr, "failed to parse input from file: failed to create parser"};
    }
    xmlSchemaPtr compiled = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (compiled == nullptr) {
        return {nullptr, "failed to parse input from file: failed to parse schema"};
    }
    return {std::make_shared<const Schema>(compiled), {}};
}

namespace {

// Validates with a context made for the document's schema.
ValidationOutcome validateWith(xmlSchemaValidCtxtPtr ctxt, const Document& document) {
    ErrorAccumulator acc;
    acc.errors.reserve(4);
    xmlSchemaSetValidStructuredErrors(ctxt, accumulateStructuredError, &acc);
    const int rc = xmlSchemaValidateDoc(ctxt, document.raw());
    // The handler's data dies with this call; a later use of the context sets its own.
    xmlSchemaSetValidStructuredErrors(ctxt, nullptr, nullptr);
    if (rc == 0) {
        return {true, {}, 0};
    }
    // Paths and values only for an invalid document, while its tree is alive.
    for (std::size_t i = 0; i < acc.errors.size(); ++i) {
        if (const xmlNode* node = acc.nodes[i]) locate(acc.errors[i], node);
    }
    ValidationOutcome out{false, std::move(acc.errors), 0};
    out.omitted = acc.omittedPlaces.size();
    return out;
}

// The input fault ValidateDocument reports: the schema first, then the document.
ValidationOutcome invalidInput(const Schema* schema) {
    if (schema == nullptr || schema->raw() == nullptr) {
        return {false, {{"invalid schema", 0, 0, false, {}, {}, Node(nullptr)}}, 0};
    }
    return {false, {{"invalid document", 0, 0, false, {}, {}, Node(nullptr)}}, 0};
}

ValidationOutcome noValidator() {
    return {false, {{"failed to build validator", 0, 0, false, {}, {}, Node(nullptr)}}, 0};
}

}  // namespace

ValidationOutcome ValidateDocument(const Schema& schema, const Document& document) {
    if (schema.raw() == nullptr || !document) {
        return invalidInput(&schema);
    }
    std::unique_ptr<xmlSchemaValidCtxt, SchemaValidCtxtDeleter> ctxt(xmlSchemaNewValidCtxt(schema.raw()));
    if (!ctxt) {
        return noValidator();
    }
    return validateWith(ctxt.get(), document);
}

namespace {

// A namespace named `href` in scope at `root` (declared there when none is).
xmlNsPtr namespaceAt(xmlNodePtr root, const std::string& href) {
    const auto* name = reinterpret_cast<const xmlChar*>(href.c_str());
    if (xmlNsPtr ns = xmlSearchNsByHref(root->doc, root, name)) return ns;
    for (int k = 0; k < 100; ++k) {
        const std::string prefix = "t" + std::to_string(k);
        if (xmlNsPtr ns = xmlNewNs(root, name, reinterpret_cast<const xmlChar*>(prefix.c_str()))) return ns;
    }
    return nullptr;
}

// Whether a trial validation met an element in a place the schema does not give it.
void noteMisplaced(void* userData, xmlErrorPtr error) {
    if (error == nullptr || error->message == nullptr) return;
    const std::string_view message = error->message;
    if (message.find("This element is not expected") != std::string_view::npos ||
        message.find("No matching global declaration available") != std::string_view::npos) {
        *static_cast<bool*>(userData) = true;
    }
}

}  // namespace

bool AcceptedWith(const Schema& schema, Node element, const PlacementTrial& trial) {
    // A copy that large says no more than the error already does.
    constexpr std::size_t kMaxCopies = 100'000;
    const xmlNode* target = element.raw();
    if (schema.raw() == nullptr || target == nullptr || target->type != XML_ELEMENT_NODE) return false;
    std::vector<const xmlNode*> chain;  // the root, ..., the element
    for (const xmlNode* n = target; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    if (chain.size() < 2) return false;

    std::unique_ptr<xmlDoc, DocDeleter> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (!doc) return false;
    // Each copy keeps the attributes and namespace declarations of its element.
    const auto copyOf = [&doc](const xmlNode* n) { return xmlDocCopyNode(const_cast<xmlNode*>(n), doc.get(), 2); };
    xmlNodePtr copy = copyOf(chain.front());
    if (copy == nullptr) return false;
    xmlDocSetRootElement(doc.get(), copy);
    const xmlNodePtr root = copy;
    std::size_t copies = 1;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const xmlNodePtr parentCopy = copy;
        for (const xmlNode* sibling = chain[i]->parent->children; sibling != nullptr; sibling = sibling->next) {
            if (sibling->type != XML_ELEMENT_NODE) continue;
            xmlNodePtr c = copyOf(sibling);
            if (c == nullptr || ++copies > kMaxCopies) {
                xmlFreeNode(c);
                return false;
            }
            xmlAddChild(parentCopy, c);
            if (sibling == chain[i]) {
                copy = c;
                break;
            }
        }
    }
    xmlNsPtr ns = trial.ns.empty() ? nullptr : namespaceAt(root, trial.ns);
    if (!trial.ns.empty() && ns == nullptr) return false;
    if (trial.change == PlacementTrial::Change::MoveToNamespace) {
        xmlSetNs(copy, ns);
    } else {
        xmlNodePtr inserted =
            xmlNewDocNode(doc.get(), ns, reinterpret_cast<const xmlChar*>(trial.local.c_str()), nullptr);
        if (inserted == nullptr) return false;
        xmlAddPrevSibling(copy, inserted);
    }

    std::unique_ptr<xmlSchemaValidCtxt, SchemaValidCtxtDeleter> ctxt(xmlSchemaNewValidCtxt(schema.raw()));
    if (!ctxt) return false;
    // Every element copied is where the document has it, and the document
    // placed all of them but this one: any misplaced element is this one, or
    // the one inserted before it.
    bool misplaced = false;
    xmlSchemaSetValidStructuredErrors(ctxt.get(), noteMisplaced, &misplaced);
    xmlSchemaValidateDoc(ctxt.get(), doc.get());
    return !misplaced;
}

SchemaValidator::~SchemaValidator() {
    if (ctxt_ != nullptr) {
        xmlSchemaFreeValidCtxt(ctxt_);
    }
}

bool SchemaValidator::ensureContext() {
    if (ctxt_ == nullptr && schema_ && schema_->raw() != nullptr) {
        ctxt_ = xmlSchemaNewValidCtxt(schema_->raw());
    }
    return ctxt_ != nullptr;
}

ValidationOutcome SchemaValidator::Validate(const Document& document) {
    if (!schema_ || schema_->raw() == nullptr || !document) {
        return invalidInput(schema_.get());
    }
    if (!ensureContext()) {
        return noValidator();
    }
    // libxml2 clears the context's state of the previous document before it
    // starts on the next.
    return validateWith(ctxt_, document);
}

bool SchemaValidator::Accepts(Parser& parser, std::string_view bytes, int options) {
    // Looked for without its "<": a "<" begins every tag, a "!" hardly any.
    if (bytes.find("!DOCTYPE") != std::string_view::npos || !ensureContext()) {
        return false;
    }
    // Errors are only counted: a document with any is validated again in full.
    std::size_t errors = 0;
    xmlSchemaSetValidStructuredErrors(
        ctxt_, [](void* count, xmlErrorPtr) { ++*static_cast<std::size_t*>(count); }, &errors);
    const bool valid = parser.ParseValidating(bytes, options, ctxt_);
    xmlSchemaSetValidStructuredErrors(ctxt_, nullptr, nullptr);
    return valid && errors == 0;
}

}  // namespace valmoro::xmlaccess
