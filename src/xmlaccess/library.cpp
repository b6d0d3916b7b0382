// libxml2 start-up and the restricted external entity loader.
#include "xmlaccess/library.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>

#include <filesystem>
#include <string>

namespace valmoro::xmlaccess {
namespace {

// libxml2 asks this loader for the main schema file, for every import and
// include while compiling, and for any DTD or external entity a document might
// name. Returning no input makes libxml2 report the resource as not loadable,
// which is the only answer a remote schema location or a document's DOCTYPE
// pointing at a local file ever gets.
xmlParserInputPtr restrictedEntityLoader(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt) {
    if (url == nullptr || !IsLoadableResource(url)) {
        return nullptr;
    }
    std::string_view path = url;
    if (path.starts_with("file://")) {
        path.remove_prefix(7);
    }
    return xmlNewInputFromFile(ctxt, std::string(path).c_str());
}

}  // namespace

bool IsLoadableResource(std::string_view resource) {
    if (resource.starts_with("file://")) {
        resource.remove_prefix(7);
    }
    // Any other scheme ("http:", "ftp:", ...) is a network address.
    if (resource.empty() || resource.front() != '/' || resource.find("://") != std::string_view::npos) {
        return false;
    }
    const std::filesystem::path path(resource);
    for (const auto& part : path) {
        if (part == "..") {
            return false;
        }
    }
    const std::string folder = path.parent_path().filename().string();
    return folder.size() > kSchemaFolderPrefix.size() && folder.starts_with(kSchemaFolderPrefix) &&
           !path.filename().empty();
}

void InitializeLibrary() {
    xmlInitParser();
    xmlSetExternalEntityLoader(restrictedEntityLoader);
}

}  // namespace valmoro::xmlaccess
