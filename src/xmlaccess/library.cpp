// libxml2 start-up and the restricted external entity loader.
#include "xmlaccess/library.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlstring.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace valmoro::xmlaccess {
namespace {

// The texts served on this thread; set only for the span of one compilation.
thread_local const SchemaTexts* tServed = nullptr;

// libxml2 asks this loader for the main schema, for every import and include
// while compiling, and for any DTD or external entity a document might name.
// Returning no input makes libxml2 report the resource as not loadable, which
// is the only answer a remote schema location, a local file or a document's
// DOCTYPE ever gets. Nothing is written to disk, so no process, however it
// ends, leaves a schema copy behind.
xmlParserInputPtr restrictedEntityLoader(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt) {
    if (url == nullptr || ctxt == nullptr) return nullptr;
    const std::string_view* text = ServedResource(url);
    if (text == nullptr || text->size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(text->data(), static_cast<int>(text->size()), XML_CHAR_ENCODING_NONE);
    if (buffer == nullptr) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    // The address becomes the document's base, against which the schema's
    // relative imports and includes are resolved.
    input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
    return input;
}

// Set once before libxml2 is used, read by every thread that allocates.
void (*gOnFailedAllocation)() = nullptr;

// Never null: a failure ends the process. A request of zero bytes is made one
// byte, so that realloc never frees and answers null.
void* allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) gOnFailedAllocation();
    return p;
}

void* reallocate(void* old, std::size_t size) {
    void* p = std::realloc(old, size == 0 ? 1 : size);
    if (p == nullptr) gOnFailedAllocation();
    return p;
}

char* duplicate(const char* text) {
    char* p = ::strdup(text);
    if (p == nullptr) gOnFailedAllocation();
    return p;
}

}  // namespace

void EndOnFailedAllocation(void (*onFailure)()) {
    gOnFailedAllocation = onFailure;
    xmlMemSetup(std::free, allocate, reallocate, duplicate);
}

ServedSchemaTexts::ServedSchemaTexts(const SchemaTexts& texts) : previous_(tServed) { tServed = &texts; }

ServedSchemaTexts::~ServedSchemaTexts() { tServed = previous_; }

const std::string_view* ServedResource(std::string_view resource) {
    if (tServed == nullptr || !resource.starts_with(kMemorySchemaBase)) return nullptr;
    const auto found = tServed->find(resource.substr(kMemorySchemaBase.size()));
    return found == tServed->end() ? nullptr : &found->second;
}

void InitializeLibrary() {
    xmlInitParser();
    xmlSetExternalEntityLoader(restrictedEntityLoader);
}

}  // namespace valmoro::xmlaccess
