// Standard output of the process. Every report and text that valmoro prints
// there goes through std::cout, over a buffer that writes to descriptor 1
// itself, so that the reason of a failed write is known. SIGPIPE is ignored
// for the whole process: a closed pipe on standard error, on an --output FIFO
// or on a network socket is an ordinary write error, and only standard output
// whose reader has gone away (`valmoro validate big/ | head -1`) ends the
// process, quietly and killed by SIGPIPE, as a filter ends.
#pragma once

#include <streambuf>

#include "cmd/fd_buffer.hpp"

namespace valmoro::cmd {

class StandardOutput {
public:
    // Installs the buffer into std::cout; one at a time, made first in main.
    StandardOutput();
    // Flushes and gives std::cout its own buffer back.
    ~StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

private:
    FdBuffer buffer_;
    std::streambuf* previous_;
};

// The errno of the first failed write to standard output; 0 while none has
// failed, and when no StandardOutput is installed.
int StandardOutputErrno();

}  // namespace valmoro::cmd
