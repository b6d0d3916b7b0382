/*
 * Text written through the stream collects in a 256 KiB array (1 << 18 bytes) and reaches the
 * descriptor through drain, which runs when the array is full (overflow), when a piece does not
 * fit (xsputn) or on flush (sync). The first failed write stores its errno, and from then on every
 * path refuses output. With EndsProcess, an EPIPE ends the process through EndAsClosedPipe.
 */
#include "cmd/fd_buffer.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace valmoro::cmd {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A short write is not a failure: the loop goes on with the bytes left, and a write
        // interrupted by a signal is retried.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

FdBuffer::FdBuffer(int fd, ClosedPipe closedPipe) : fd_(fd), closedPipe_(closedPipe), buffer_(kSize) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

void FdBuffer::fail(int err) {
    // A failed write that left errno at 0 still counts as a failure (EIO), because 0 means "none
    // failed".
    failedErrno_ = err != 0 ? err : EIO;
    if (failedErrno_ == EPIPE && closedPipe_ == ClosedPipe::EndsProcess) EndAsClosedPipe();
}

bool FdBuffer::drain() {
    if (failedErrno_ != 0) return false;
    const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // The pointers are reset before writing, so a failed write also discards what was pending. The
    // view still reads buffer_, which the reset leaves untouched.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (!writeAll(fd_, pending)) fail(errno);
    return failedErrno_ == 0;
}

FdBuffer::int_type FdBuffer::overflow(int_type ch) {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

std::streamsize FdBuffer::xsputn(const char* s, std::streamsize n) {
    if (failedErrno_ != 0) return 0;
    // For example, with 10 bytes of room a 10-byte piece is copied, while an 11-byte piece drains
    // the buffer and goes out on its own.
    if (n <= epptr() - pptr()) {
        traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }
    // A chunk larger than the room left goes out directly after what is buffered.
    if (!drain()) return 0;
    if (!writeAll(fd_, std::string_view(s, static_cast<std::size_t>(n)))) {
        fail(errno);
        return 0;
    }
    return n;
}

int FdBuffer::sync() { return drain() ? 0 : -1; }

void EndAsClosedPipe() {
    // SIGPIPE is ignored while the process runs (see StandardOutput); its
    // default action is put back and the signal delivered to this thread.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    ::raise(SIGPIPE);
    // raise should already have ended the process, and 128 + SIGPIPE is the status a shell would
    // show anyway.
    std::_Exit(128 + SIGPIPE);  // not reached
}

}  // namespace valmoro::cmd
