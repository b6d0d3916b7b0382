// Input expansion of the validate command: path arguments (files and folders)
// become a flat list of XML files with absolute paths for reading, paths
// relative to the working folder for reports, and a sort key.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.hpp"

namespace valmoro::cmd {

struct FileEntry {
    std::string path;     // absolute, cleaned
    std::string relPath;  // relative to the working folder, "/" separators, may start with "../"
    std::string sortKey;  // relPath with only A-Z lower-cased
};

struct ExpandedInputs {
    std::vector<FileEntry> entries;  // empty on error
    errors::ExitCode code = errors::kExitPass;  // 0, or 10 / 12 with an error
    std::string error;
};

// Arguments in order; the first failure ends the expansion. A symbolic link
// named on the command line is skipped with a bilingual notice on `notices`.
// Nothing is de-duplicated: a file named twice is listed twice.
ExpandedInputs expandInputPaths(const std::vector<std::string>& args, const std::string& workDir,
                                std::FILE* notices);

struct CollectedFiles {
    std::vector<FileEntry> entries;
    std::string error;  // empty on success
};

// Every XML file below the folder, depth first, names in byte order; symbolic
// links are neither listed nor followed.
CollectedFiles collectXMLFiles(const std::string& folder, const std::string& workDir);

// The extension of the last path element ("/" or "\" ends an element) is ".xml"
// in any letter case.
bool isXMLPath(std::string_view path);
// Lexical cleaning: repeated "/" collapse, "." elements go, ".." removes the
// element before it; "" becomes ".".
std::string cleanPath(std::string_view path);
// Absolute and cleaned; only cleaned when the current folder is unknown.
std::string cleanAbsPath(std::string_view path);
// Lexical path from base to target (both made absolute and cleaned); the
// target itself when no relative path exists (the current folder is unknown).
std::string normalizeRelativePath(std::string_view path, std::string_view base);
std::string asciiLower(std::string_view text);
// Stable, by sort key in byte order.
void sortPaths(std::vector<FileEntry>& entries);
// The process's current folder; empty when it cannot be obtained.
std::string currentFolder();

}  // namespace valmoro::cmd
