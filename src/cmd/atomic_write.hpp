// Writing a report file so that a reader sees either the old file or the whole
// new one: the bytes go to a fresh temporary file beside the target, which is
// then renamed over it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace valmoro::cmd {

// Writes `bytes` to `target`. A regular (or missing) target is replaced
// atomically through a unique "<target>.tmp.XXXXXX" in the same folder, created
// exclusively with permissions `mode` (less the umask) and flushed to disk before
// the rename; on any failure the old target is left as it was and the
// temporary file is removed. A target that exists and is not a regular file (a
// device, a FIFO) is written directly, since renaming over it would replace it
// with a plain file. Returns the error text, or nothing on success.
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

// Removes the temporary file of a streamed write under way, if any. Safe in a
// signal handler: the second interrupt calls it before ending the process, so
// that a report cut off mid-way leaves no stray file beside its target.
void RemoveStreamedTemporaryForExit() noexcept;

}  // namespace valmoro::cmd
