// Process-wide set-up of libxml2 for valmoro: the parser is initialised once on
// the main thread, and every external resource libxml2 wants to load goes
// through a loader that never uses the network and reads only the schema files
// that the validator has written into its own temporary schema folder.
#pragma once

#include <string_view>

namespace valmoro::xmlaccess {

// Name prefix of the temporary schema folder; the entity loader reads files
// directly inside a folder with this prefix and nothing else.
inline constexpr std::string_view kSchemaFolderPrefix = "valmoro-schemas-";

// Initialises libxml2 and installs the entity loader. Call on the main thread
// before any other thread uses libxml2; later calls change nothing.
void InitializeLibrary();

// Whether the entity loader lets libxml2 read `resource` (a path or URL as
// libxml2 gives it): a local, absolute file path whose parent folder's name
// starts with kSchemaFolderPrefix. Network addresses and every other file are refused.
bool IsLoadableResource(std::string_view resource);

}  // namespace valmoro::xmlaccess
