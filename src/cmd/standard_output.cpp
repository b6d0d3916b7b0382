/*
 * Swaps std::cout's buffer for one writing descriptor 1 for the object's lifetime, and exposes
 * that buffer's first failed-write errno.
 */
#include "cmd/standard_output.hpp"

#include <signal.h>
#include <unistd.h>

#include <iostream>

namespace valmoro::cmd {

StandardOutput::StandardOutput() : buffer_(STDOUT_FILENO, FdBuffer::ClosedPipe::EndsProcess) {
    ::signal(SIGPIPE, SIG_IGN);
    previous_ = std::cout.rdbuf(&buffer_);
}

StandardOutput::~StandardOutput() {
    std::cout.flush();
    std::cout.rdbuf(previous_);
}

int StandardOutputErrno() {
    // The cast yields null when another buffer is installed, which then reads as no failure.
    const auto* buffer = dynamic_cast<const FdBuffer*>(std::cout.rdbuf());
    return buffer != nullptr ? buffer->failedErrno() : 0;
}

}  // namespace valmoro::cmd
