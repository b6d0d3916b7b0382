// Writing a report file so that a reader sees either the old file or the whole
// new one: the bytes go to a fresh temporary file beside the target, which is
// then renamed over it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace valmoro::cmd {

// How long a FIFO named as the target may go without a reader before the
// write gives up.
inline constexpr std::chrono::seconds kFIFOReaderWait{10};

// Writes `bytes` to `target`. A regular (or missing) target is replaced
// atomically: the bytes go to an unnamed file in the target's folder
// (O_TMPFILE), flushed to disk, which is given a short temporary name only for
// the moment of the rename over the target, so a process that ends on the way
// leaves nothing behind. Where the file system has no unnamed files, a unique
// "<target name, at most 64 bytes>.tmp.XXXXXX" is used instead and removed on
// every failure and by the abrupt-end signal path. A new target gets `mode`
// (less the umask); an existing one keeps its permission bits. On any failure
// the old target is left as it was. A target that exists and is not a regular
// file (a device, a FIFO) is written directly, since renaming over it would
// replace it with a plain file; a FIFO without a reader is waited for at most
// kFIFOReaderWait, and not at all once a signal has arrived. Returns the error
// text, or nothing on success.
std::optional<std::string> writeOutputAtomic(const std::string& target, std::string_view bytes,
                                             mode_t mode = 0644);

}  // namespace valmoro::cmd
