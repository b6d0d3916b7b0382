// Input expansion of the validate command: path arguments (files and folders)
// become a flat list of XML files with absolute paths for reading, paths
// relative to the working folder for reports, and a sort key.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/errors.hpp"

namespace valmoro::cmd {

// One input file. A run lists every file before it starts, so an entry is kept
// small: its absolute path lies in a block of characters shared with the
// entries listed beside it (freed with the last of them), as its folder, held
// once for the files of the folder listed one after another, and its name; its
// relative path is most often some "../" and the end of the absolute one, held
// as their count and where that end starts.
struct FileEntry {
    std::shared_ptr<const std::string> pathBlock;
    std::uint32_t folderAt = 0;
    std::uint32_t folderSize = 0;  // up to and with the last "/"
    std::uint32_t nameAt = 0;
    std::uint32_t nameSize = 0;
    std::uint32_t relAt = 0;   // where the end of the path that ends the relative path starts
    std::uint16_t relUps = 0;  // the "../" before it
    // Found by walking a folder rather than named on the command line: such a
    // file may be a temporary one that is gone by the time it is read.
    bool foundInFolder = false;
    // Found in a folder as a regular file, not a link (its intake may open it
    // at once; see validator::FileReader::Read).
    bool listedRegular = false;
    std::unique_ptr<std::string> relOwn;  // the relative path when it has another form

    FileEntry() = default;
    // An entry with a block of its own.
    FileEntry(std::string_view absolute, std::string relative);

    // Absolute, cleaned.
    std::string Path() const;
    // The path's two parts in the block: its folder and its name.
    std::string_view Folder() const {
        return pathBlock ? std::string_view(*pathBlock).substr(folderAt, folderSize) : std::string_view();
    }
    std::string_view Name() const {
        return pathBlock ? std::string_view(*pathBlock).substr(nameAt, nameSize) : std::string_view();
    }
    // Relative to the working folder, "/" separators, may start with "../".
    std::string RelPath() const;
    void SetRelPath(std::string relative);
};

// The blocks a listing puts its entries' paths in, one after another; a new
// block starts when a path does not fit in the current one.
class PathBlocks {
public:
    void Place(FileEntry& entry, std::string_view path);

private:
    std::shared_ptr<std::string> current_;
    // The folder last written into the current block.
    std::uint32_t folderAt_ = 0;
    std::uint32_t folderSize_ = 0;
};

// Whether a's relative path is before b's with only A-Z lower-cased, in byte
// order (the order of sortPaths).
bool RelPathBefore(const FileEntry& a, const FileEntry& b);

// A list that gives back the room of each entry taken from its front.
using FileEntries = std::deque<FileEntry>;

// A file's identity when it was listed (0 and 0 when unknown): two entries with
// the same pair are one file reached by two paths. Needed only until repeated
// files are dropped, so the entries themselves do not carry it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

struct ExpandedInputs {
    FileEntries entries;  // empty on error
    std::vector<FileIdentity> identities;  // the entries', in the same order
    errors::ExitCode code = errors::kExitPass;  // 0, or 10 / 12 with an error
    std::string error;
    // Parts of a named folder that could not be walked (an unreadable
    // sub-folder, a path too long for the system), each an error text naming
    // the path. They do not stop the expansion: the rest is still listed.
    std::vector<std::string> problems;
};

// Arguments in order; the first failure of an argument itself ends the
// expansion. A symbolic link named on the command line (also a linked folder
// typed as "dir/" or "dir/.") is skipped with a bilingual notice on
// `notices`. Nothing is de-duplicated here; see dropRepeatedFiles.
ExpandedInputs expandInputPaths(const std::vector<std::string>& args, const std::string& workDir,
                                std::FILE* notices);

struct CollectedFiles {
    FileEntries entries;
    std::vector<FileIdentity> identities;  // the entries', in the same order
    PathBlocks blocks;  // where the entries' paths are
    std::string error;  // empty on success: the folder itself could not be read
    std::vector<std::string> problems;  // parts below it that could not be walked
};

// Every XML file below the folder, depth first, names in byte order; symbolic
// links are neither listed nor followed. An entry that disappears while the
// folder is walked (a temporary file of an editor or a sync tool) is passed
// over; a sub-folder that cannot be read or a path the system cannot take is
// a problem, and the walk goes on with the rest.
CollectedFiles collectXMLFiles(const std::string& folder, const std::string& workDir);

// Keeps the first entry of every file (same device and inode) and drops the
// later ones, so a file reached by several arguments is validated once, at its
// first path in the list's order. The identities are let go of afterwards.
void dropRepeatedFiles(ExpandedInputs& inputs);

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
// Stable, by RelPath with only A-Z lower-cased, in byte order; the identities
// of an expansion keep in step with its entries.
void sortPaths(FileEntries& entries);
void sortPaths(ExpandedInputs& inputs);
// The process's current folder; empty when it cannot be obtained.
std::string currentFolder();

}  // namespace valmoro::cmd
