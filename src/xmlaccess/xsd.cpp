// Schema compilation and validation with an error accumulator.
#include "xmlaccess/xsd.hpp"

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <libxml/tree.h>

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

// Collects the structured validity errors of one validation context.
struct ErrorAccumulator {
    std::vector<StructuredError> errors;
    std::vector<const xmlNode*> nodes;  // the node of each kept error, or nullptr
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
        if (acc->errors.size() >= kMaxValidationErrors) {
            // Counted, not kept, so the report can say how much it does not show.
            const long line = node != nullptr ? 0 : error->line;
            for (std::size_t i = 0; i < acc->nodes.size(); ++i) {
                if (node != nullptr ? acc->nodes[i] == node : (acc->nodes[i] == nullptr && acc->errors[i].line == line)) {
                    return;
                }
            }
            acc->omittedPlaces.insert({node, line});
            return;
        }
        std::string_view message = error->message;
        if (message.ends_with('\n')) {
            message.remove_suffix(1);
        }
        acc->errors.push_back({std::string(message), error->line, error->int2, false, {}, {}});
        acc->nodes.push_back(node);
    } catch (...) {
    }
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
        if (const xmlNode* node = acc.nodes[i]) {
            StructuredError& e = acc.errors[i];
            e.located = true;
            e.path = locationPath(node);
            e.value = ownValue(node);
        }
    }
    ValidationOutcome out{false, std::move(acc.errors), 0};
    out.omitted = acc.omittedPlaces.size();
    return out;
}

// The input fault ValidateDocument reports: the schema first, then the document.
ValidationOutcome invalidInput(const Schema* schema) {
    if (schema == nullptr || schema->raw() == nullptr) {
        return {false, {{"invalid schema", 0, 0, false, {}, {}}}, 0};
    }
    return {false, {{"invalid document", 0, 0, false, {}, {}}}, 0};
}

ValidationOutcome noValidator() { return {false, {{"failed to build validator", 0, 0, false, {}, {}}}, 0}; }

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
