// Schema compilation and validation with an error accumulator.
#include "xmlaccess/xsd.hpp"

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <libxml/hash.h>
#include <libxml/schemasInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlregexp.h>

#include <algorithm>
#include <array>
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
// the attribute the message names. The text is the one written in the file,
// also where the validator was given another reading of it.
void locate(StructuredError& e, const xmlNode* node, const Document& document) {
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
        const std::optional<std::string_view> written = document.WrittenText(e.element);
        e.value = written ? std::string(*written) : ownValue(element);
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
        if (const xmlNode* node = acc.nodes[i]) locate(acc.errors[i], node, document);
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

std::string_view text(const xmlChar* s) { return s == nullptr ? std::string_view() : reinterpret_cast<const char*>(s); }

const xmlChar* chars(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// The names validation hands the automaton: local name, and namespace name or
// none (libxml2 joins the two as "local|namespace" inside).
int push(xmlRegExecCtxtPtr exec, const ExpandedName& name, void* data) {
    return xmlRegExecPushString2(exec, chars(name.local), name.ns.empty() ? nullptr : chars(name.ns), data);
}

// Records what the automaton took a name for (its declaration, as libxml2 set
// the transition's data) in the slot pushed with the name.
void noteDeclaration(xmlRegExecCtxtPtr, const xmlChar*, void* transdata, void* slot) {
    *static_cast<void**>(slot) = transdata;
}

struct ExecDeleter {
    void operator()(xmlRegExecCtxtPtr p) const { xmlRegFreeExecCtxt(p); }
};
using Exec = std::unique_ptr<xmlRegExecCtxt, ExecDeleter>;

// An automaton run with `children` pushed; null when one of them is refused.
Exec runThrough(xmlRegexpPtr automaton, const std::vector<ExpandedName>& children) {
    Exec exec(xmlRegNewExecCtxt(automaton, nullptr, nullptr));
    if (!exec) return exec;
    for (const ExpandedName& name : children) {
        if (push(exec.get(), name, nullptr) < 0) return nullptr;
    }
    return exec;
}

ExpandedName nameOfElement(const xmlNode* n) {
    return {n->ns == nullptr ? std::string() : std::string(text(n->ns->href)), std::string(text(n->name))};
}

bool hasSchemaInstanceType(const xmlNode* n) {
    static constexpr std::string_view kXsi = "http://www.w3.org/2001/XMLSchema-instance";
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        if (a->ns != nullptr && text(a->ns->href) == kXsi && text(a->name) == "type") return true;
    }
    return false;
}

// The global declaration of the root element, as validation looks it up.
const xmlSchemaElement* rootDeclaration(const xmlSchema* schema, const xmlNode* root) {
    const std::string_view ns = root->ns == nullptr ? std::string_view() : text(root->ns->href);
    if (ns != text(schema->targetNamespace) || schema->elemDecl == nullptr) return nullptr;
    return static_cast<const xmlSchemaElement*>(xmlHashLookup(schema->elemDecl, root->name));
}

// The automaton of a declaration's type, or null when it has no child elements.
xmlRegexpPtr automatonOf(const xmlSchemaElement* declaration) {
    if (declaration == nullptr || declaration->subtypes == nullptr) return nullptr;
    return declaration->subtypes->contModel;
}

// The declaration the automaton of a parent gives to its child `child`: the
// parent's children up to it are run through, and the transition `child`
// takes carries its declaration.
const xmlSchemaElement* childDeclaration(xmlRegexpPtr automaton, const xmlNode* child) {
    Exec exec(xmlRegNewExecCtxt(automaton, noteDeclaration, nullptr));
    if (!exec) return nullptr;
    void* unused = nullptr;
    for (const xmlNode* n = child->parent->children; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        void* taken = nullptr;
        if (push(exec.get(), nameOfElement(n), n == child ? &taken : &unused) < 0) return nullptr;
        if (n == child) {
            const auto* declaration = static_cast<const xmlSchemaElement*>(taken);
            return declaration != nullptr && declaration->type == XML_SCHEMA_TYPE_ELEMENT ? declaration : nullptr;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<ExpandedName> ChildNames(Node parent, Node end) {
    std::vector<ExpandedName> names;
    if (!parent) return names;
    for (const xmlNode* n = parent.raw()->children; n != nullptr && n != end.raw(); n = n->next) {
        if (n->type == XML_ELEMENT_NODE) names.push_back(nameOfElement(n));
    }
    return names;
}

std::optional<ContentModel> ContentModel::Of(const Schema& schema, Node element) {
    const xmlNode* target = element.raw();
    if (schema.raw() == nullptr || target == nullptr || target->type != XML_ELEMENT_NODE) return std::nullopt;
    std::vector<const xmlNode*> chain;  // the root, ..., the element
    for (const xmlNode* n = target; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    const xmlSchemaElement* declaration = rootDeclaration(schema.raw(), chain.front());
    for (std::size_t i = 0; declaration != nullptr && i < chain.size(); ++i) {
        if (hasSchemaInstanceType(chain[i])) return std::nullopt;
        if (i + 1 < chain.size()) {
            const xmlRegexpPtr automaton = automatonOf(declaration);
            declaration = automaton == nullptr ? nullptr : childDeclaration(automaton, chain[i + 1]);
        }
    }
    const xmlRegexpPtr automaton = automatonOf(declaration);
    if (automaton == nullptr) return std::nullopt;
    return ContentModel(automaton);
}

namespace {

// The names the automaton may take next in the state `exec` is in, as
// libxml2 lists them ("local" or "local|namespace").
void nextNames(xmlRegExecCtxtPtr exec, std::vector<ExpandedName>& names) {
    constexpr int kMaxNames = 256;
    std::array<xmlChar*, kMaxNames> values{};
    int count = kMaxNames;
    int negated = 0;
    int terminal = 0;
    if (xmlRegExecNextValues(exec, &count, &negated, values.data(), &terminal) < 0) return;
    for (int i = 0; i < count && i < kMaxNames; ++i) {
        const std::string_view value = text(values[static_cast<std::size_t>(i)]);
        if (value.empty() || value.find('*') != std::string_view::npos || value.starts_with("not ")) continue;
        const std::size_t bar = value.find('|');
        if (bar == std::string_view::npos) {
            names.push_back({{}, std::string(value)});
        } else {
            names.push_back({std::string(value.substr(bar + 1)), std::string(value.substr(0, bar))});
        }
    }
}

}  // namespace

ContentModel::Fit ContentModel::Accepts(const std::vector<ExpandedName>& children, std::vector<ExpandedName>* next,
                                        const ExpandedName* last) const {
    if (next != nullptr) next->clear();
    const Exec exec = runThrough(automaton_, children);
    if (!exec) return Fit::Refused;
    if (next != nullptr) nextNames(exec.get(), *next);
    if (last != nullptr && push(exec.get(), *last, nullptr) < 0) return Fit::Refused;
    // The end of the content, as validation pushes it: complete only in a
    // final state.
    return xmlRegExecPushString(exec.get(), nullptr, nullptr) > 0 ? Fit::Complete : Fit::Begun;
}

std::vector<ExpandedName> ContentModel::Next(const std::vector<ExpandedName>& children) const {
    std::vector<ExpandedName> names;
    Accepts(children, &names);
    return names;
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
