// Process-wide set-up of libxml2 for valmoro: the parser is initialised once on
// the main thread, and every external resource libxml2 wants to load goes
// through a loader that never uses the network and never reads a file: it
// serves only the schema texts of a compilation under way, from memory.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace valmoro::xmlaccess {

// The base of the addresses under which a schema set is served while it
// compiles; a schema's imports and includes name its siblings relative to it.
inline constexpr std::string_view kMemorySchemaBase = "valmoro-schema:/fa3/";

// File name -> text of the schema files of one compilation.
using SchemaTexts = std::map<std::string, std::string_view, std::less<>>;

// Initialises libxml2 and installs the entity loader. Call on the main thread
// before any other thread uses libxml2; later calls change nothing.
void InitializeLibrary();

// libxml2 2.9 is not safe after one of its allocations has failed: a parse
// or a validation may go on with a half-built structure and crash later, or
// print raw "out of memory" lines. After this call every allocation of libxml2
// that fails calls `onFailure` instead, which must end the process. Call once,
// on the main thread, before libxml2 is first used.
void EndOnFailedAllocation(void (*onFailure)());

// While an object of this type lives, the calling thread's libxml2 loads are
// answered from `texts` (which must outlive it); on every other thread, and
// afterwards, nothing is loadable.
class ServedSchemaTexts {
public:
    explicit ServedSchemaTexts(const SchemaTexts& texts);
    ~ServedSchemaTexts();
    ServedSchemaTexts(const ServedSchemaTexts&) = delete;
    ServedSchemaTexts& operator=(const ServedSchemaTexts&) = delete;

private:
    const SchemaTexts* previous_;
};

// The text the entity loader gives libxml2 for `resource` (an address as
// libxml2 gives it): kMemorySchemaBase followed by a name of the texts being
// served on this thread. Nothing for network addresses, files and every other name.
const std::string_view* ServedResource(std::string_view resource);

}  // namespace valmoro::xmlaccess
