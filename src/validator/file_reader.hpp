// File intake: turns the path of one input file into its bytes, or into the one
// coded error that ends the file's validation (missing, unreadable, not a
// regular file, over 3 MiB, not UTF-8). Nothing here looks at XML.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/errors.hpp"

namespace valmoro::validator {

// Largest accepted input: 3 MiB exactly (3,145,728 bytes, not 3,000,000).
inline constexpr std::int64_t kMaxFileSize = 3 * 1024 * 1024;

struct ReadResult {
    std::string Content;   // the whole file less one leading UTF-8 byte-order mark; empty on failure
    std::string Filename;  // last element of the path, set on failure too
    std::optional<errors::ValidationError> Error;
    errors::ExitCode ExitCode = errors::kExitPass;  // 12 on every failure
    bool Missing = false;  // the failure is that the path does not exist (any more)
    // On success: whether a UTF-8 byte-order mark was removed, and the file's
    // size in bytes as read (the mark included).
    bool ByteOrderMark = false;
    std::int64_t SizeOnDisk = 0;
};

class FileReader {
public:
    // Checks, in order: the path can be queried (links followed), it names a
    // regular file, the file is at most kMaxFileSize bytes, it can be read, and
    // its bytes are UTF-8. Every message names the path as passed.
    // `listedRegular`: the run's listing found the path to be a regular file
    // and no link; it is then opened without those first checks and without
    // following a link, and only when that fails are they made. The outcome is
    // the same either way.
    ReadResult Read(const std::string& path, bool listedRegular = false) const;
};

// Last element of a path, "/" and "\" both counting as separators.
std::string baseName(std::string_view path);

}  // namespace valmoro::validator
