// Writing a report file so that a reader sees either the old file or the whole
// new one: the bytes go to a fresh temporary file beside the target, which is
// then renamed over it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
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

// The outcome of a streamed write: the renderer's own failure, or the failure
// to create, write, flush or rename the file (at most one of the two is set).
struct StreamedWrite {
    std::optional<std::string> renderError;
    std::optional<std::string> writeError;
    bool ok() const { return !renderError && !writeError; }
};

// The same replacement as writeOutputAtomic, with the bytes written by `render`
// as it produces them instead of being held in memory first: a large report
// never exists as a whole in memory. A render failure (its returned error)
// abandons the temporary file like a write failure, so the old target is kept.
// A non-regular target receives whatever was rendered before a failure.
StreamedWrite writeOutputAtomicStreamed(const std::string& target,
                                        const std::function<std::optional<std::string>(std::ostream&)>& render,
                                        mode_t mode = 0644);

}  // namespace valmoro::cmd
