// An output stream buffer over a file descriptor that knows why its first
// write failed, where a stdio stream only knows that something did: the report
// writers and standard output both need the reason, and standard output needs
// to tell a reader that has gone away from any other failure.
#pragma once

#include <cstddef>
#include <streambuf>
#include <vector>

namespace valmoro::cmd {

class FdBuffer : public std::streambuf {
public:
    // What a write into a pipe whose reader has gone away (EPIPE) does.
    enum class ClosedPipe {
        Fails,        // it is a failed write like any other
        EndsProcess,  // the process ends at once, quietly, killed by SIGPIPE
    };

    explicit FdBuffer(int fd, ClosedPipe closedPipe = ClosedPipe::Fails);
    FdBuffer(const FdBuffer&) = delete;
    FdBuffer& operator=(const FdBuffer&) = delete;

    // Writes what is buffered; false once any write has failed.
    bool drain();
    // The errno of the first failed write, 0 while none has failed. After a
    // failure the buffer takes nothing more.
    int failedErrno() const { return failedErrno_; }

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void fail(int err);

    // As large as the pieces the JSON writer hands on, so that a piece goes
    // out in one write.
    static constexpr std::size_t kSize = 1 << 18;
    int fd_;
    ClosedPipe closedPipe_;
    std::vector<char> buffer_;
    int failedErrno_ = 0;
};

// Ends the process the way a program without a SIGPIPE handler ends when its
// reader goes away: no message, killed by SIGPIPE (a shell shows 141).
[[noreturn]] void EndAsClosedPipe();

}  // namespace valmoro::cmd
