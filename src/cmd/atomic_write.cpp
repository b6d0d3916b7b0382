// The safe form of replacing a report file. Unlike a fixed "<target>.tmp" name,
// a unique temporary file cannot collide with a concurrent run or be a planted
// link, and the target is never removed first, so a failed rename cannot lose
// both the old and the new report.
#include "cmd/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <streambuf>
#include <vector>

#include "cmd/os_error.hpp"

namespace valmoro::cmd {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// An output buffer over a file descriptor that keeps the errno of its first
// failed write; after a failure it takes nothing more.
class FdBuffer : public std::streambuf {
public:
    explicit FdBuffer(int fd) : fd_(fd), buffer_(kSize) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    FdBuffer(const FdBuffer&) = delete;
    FdBuffer& operator=(const FdBuffer&) = delete;

    // Writes what is buffered; false once any write has failed.
    bool drain() {
        if (failedErrno_ != 0) return false;
        const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        if (!writeAll(fd_, pending)) failedErrno_ = errno != 0 ? errno : EIO;
        return failedErrno_ == 0;
    }
    int failedErrno() const { return failedErrno_; }

protected:
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (failedErrno_ != 0) return 0;
        if (n <= epptr() - pptr()) {
            traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
            pbump(static_cast<int>(n));
            return n;
        }
        // A chunk larger than the room left goes out directly after what is buffered.
        if (!drain()) return 0;
        if (!writeAll(fd_, std::string_view(s, static_cast<std::size_t>(n)))) {
            failedErrno_ = errno != 0 ? errno : EIO;
            return 0;
        }
        return n;
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    static constexpr std::size_t kSize = 1 << 16;
    int fd_;
    std::vector<char> buffer_;
    int failedErrno_ = 0;
};

// Runs `render` into `fd` and flushes. A failed write wins over the renderer's
// own error, which is then only its consequence.
StreamedWrite renderInto(int fd, const std::string& path,
                         const std::function<std::optional<std::string>(std::ostream&)>& render) {
    FdBuffer buffer(fd);
    std::ostream out(&buffer);
    errno = 0;
    std::optional<std::string> renderError = render(out);
    out.flush();
    (void)buffer.drain();
    StreamedWrite outcome;
    if (buffer.failedErrno() != 0) {
        outcome.writeError = osError("write", path, buffer.failedErrno());
    } else if (renderError) {
        outcome.renderError = std::move(renderError);
    }
    return outcome;
}

// The path of the temporary file a streamed write is filling, for the exit on a
// second interrupt (a signal handler can only read a plain pointer).
std::atomic<const char*> gStreamedTemporary{nullptr};

// Publishes the temporary path for the time of the write.
class TemporaryInProgress {
public:
    explicit TemporaryInProgress(const std::string& path) { gStreamedTemporary.store(path.c_str()); }
    ~TemporaryInProgress() { gStreamedTemporary.store(nullptr); }
    TemporaryInProgress(const TemporaryInProgress&) = delete;
    TemporaryInProgress& operator=(const TemporaryInProgress&) = delete;
};

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::optional<std::string> writeInPlace(const std::string& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return osError("open", target, errno);
    if (!writeAll(fd, bytes)) {
        const int err = errno;
        ::close(fd);
        return osError("write", target, err);
    }
    if (::close(fd) != 0) return osError("close", target, errno);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeOutputAtomic(const std::string& target, std::string_view bytes, mode_t mode) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return writeInPlace(target, bytes);

    std::string tmp = target + ".tmp.XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return osError("create temporary file", tmp, errno);
    auto abandon = [&](std::string error) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return std::optional<std::string>(std::move(error));
    };
    if (::fchmod(fd, mode & ~currentUmask()) != 0) return abandon(osError("chmod", tmp, errno));
    if (!writeAll(fd, bytes)) return abandon(osError("write", tmp, errno));
    // Flushed before the rename, so a crash cannot leave an empty report under
    // the target's name; file systems without fsync (EINVAL) are accepted.
    if (::fsync(fd) != 0 && errno != EINVAL) return abandon(osError("sync", tmp, errno));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return osError("close", tmp, err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return osError("rename", tmp + " " + target, err);
    }
    return std::nullopt;
}

void RemoveStreamedTemporaryForExit() noexcept {
    const char* path = gStreamedTemporary.load();
    if (path != nullptr) ::unlink(path);
}

StreamedWrite writeOutputAtomicStreamed(const std::string& target,
                                        const std::function<std::optional<std::string>(std::ostream&)>& render,
                                        mode_t mode) {
    StreamedWrite outcome;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            outcome.writeError = osError("open", target, errno);
            return outcome;
        }
        outcome = renderInto(fd, target, render);
        if (::close(fd) != 0 && outcome.ok()) outcome.writeError = osError("close", target, errno);
        return outcome;
    }

    std::string tmp = target + ".tmp.XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        outcome.writeError = osError("create temporary file", tmp, errno);
        return outcome;
    }
    const TemporaryInProgress published(tmp);
    auto abandon = [&](StreamedWrite failed) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return failed;
    };
    if (::fchmod(fd, mode & ~currentUmask()) != 0) {
        outcome.writeError = osError("chmod", tmp, errno);
        return abandon(std::move(outcome));
    }
    outcome = renderInto(fd, tmp, render);
    if (!outcome.ok()) return abandon(std::move(outcome));
    if (::fsync(fd) != 0 && errno != EINVAL) {
        outcome.writeError = osError("sync", tmp, errno);
        return abandon(std::move(outcome));
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        outcome.writeError = osError("close", tmp, err);
        return outcome;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        outcome.writeError = osError("rename", tmp + " " + target, err);
    }
    return outcome;
}

}  // namespace valmoro::cmd
