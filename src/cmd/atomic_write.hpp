// Writing a report file so that a reader sees either the old file or the whole
// new one: the bytes go to a fresh temporary file beside the target, which is
// then renamed over it.
#pragma once

#include <sys/types.h>

#include <optional>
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

}  // namespace valmoro::cmd
