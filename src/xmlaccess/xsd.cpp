// Schema compilation and validation with an error accumulator.
#include "xmlaccess/xsd.hpp"

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <string_view>

namespace valmoro::xmlaccess {
namespace {

// Collects the structured validity errors of one validation context.
struct ErrorAccumulator {
    std::vector<StructuredError> errors;
};

void accumulateStructuredError(void* userData, xmlErrorPtr error) {
    auto* acc = static_cast<ErrorAccumulator*>(userData);
    if (acc == nullptr || error == nullptr || error->message == nullptr ||
        acc->errors.size() >= kMaxValidationErrors) {
        return;
    }
    std::string_view message = error->message;
    if (message.ends_with('\n')) {
        message.remove_suffix(1);
    }
    // The handler runs inside libxml2's C code: no exception may leave it.
    try {
        acc->errors.push_back({std::string(message), error->line, error->int2});
    } catch (...) {
    }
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

SchemaParseResult ParseSchemaFromFile(const std::string& path) {
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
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

ValidationOutcome ValidateDocument(const Schema& schema, const Document& document) {
    if (schema.raw() == nullptr) {
        return {false, {{"invalid schema", 0, 0}}};
    }
    if (!document) {
        return {false, {{"invalid document", 0, 0}}};
    }
    std::unique_ptr<xmlSchemaValidCtxt, SchemaValidCtxtDeleter> ctxt(xmlSchemaNewValidCtxt(schema.raw()));
    if (!ctxt) {
        return {false, {{"failed to build validator", 0, 0}}};
    }
    ErrorAccumulator acc;
    acc.errors.reserve(4);
    xmlSchemaSetValidStructuredErrors(ctxt.get(), accumulateStructuredError, &acc);
    const int rc = xmlSchemaValidateDoc(ctxt.get(), document.raw());
    if (rc == 0) {
        return {true, {}};
    }
    return {false, std::move(acc.errors)};
}

}  // namespace valmoro::xmlaccess
