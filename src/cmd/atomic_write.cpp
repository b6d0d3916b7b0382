// The safe form of replacing a report file. Unlike a fixed "<target>.tmp" name,
// an unnamed or unique temporary file cannot collide with a concurrent run or
// be a planted link, and the target is never removed first, so a failed rename
// cannot lose both the old and the new report.
#include "cmd/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "cmd/fd_buffer.hpp"
#include "cmd/interrupts.hpp"
#include "cmd/os_error.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::cmd {

namespace {

using Renderer = std::function<std::optional<std::string>(std::ostream&)>;

// The temporary name keeps at most this much of the target's name, so that a
// target name near the system's limit still leaves room for the suffix.
constexpr std::size_t kTempNameStem = 64;
constexpr auto kFIFOPoll = std::chrono::milliseconds(20);

// Runs `render` into `fd` and flushes. A failed write wins over the renderer's
// own error, which is then only its consequence.
StreamedWrite renderInto(int fd, const std::string& path, const Renderer& render) {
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

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A FIFO with no reader makes a plain open wait for ever, so it is opened
// without blocking and retried until a reader comes, the wait runs out or a
// signal arrives; the descriptor then blocks again for the write.
int openFIFOForWriting(const std::string& target, int& err) {
    const auto deadline = std::chrono::steady_clock::now() + kFIFOReaderWait;
    for (;;) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        err = errno;
        if (err == EINTR) continue;
        if (err != ENXIO) return -1;
        if (InterruptPending()) {
            err = EINTR;
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            err = ETIMEDOUT;
            return -1;
        }
        std::this_thread::sleep_for(kFIFOPoll);
    }
}

StreamedWrite writeInPlace(const std::string& target, const struct stat& st, const Renderer& render) {
    StreamedWrite outcome;
    int err = 0;
    const int fd = S_ISFIFO(st.st_mode) ? openFIFOForWriting(target, err)
                                        : ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (err == 0) err = errno;
        outcome.writeError = err == ETIMEDOUT ? "open " + textutil::EscapeName(target) + ": no reader on the pipe"
                                              : osError("open", target, err);
        return outcome;
    }
    outcome = renderInto(fd, target, render);
    if (::close(fd) != 0 && outcome.ok()) outcome.writeError = osError("close", target, errno);
    return outcome;
}

std::string folderOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

// "<folder>/<name stem>.tmp.", to be completed by six characters.
std::string temporaryPrefix(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + name.substr(0, kTempNameStem) + ".tmp.";
}

std::string randomSuffix() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::string out(6, 'x');
    for (char& c : out) c = kChars[device() % (sizeof kChars - 1)];
    return out;
}

// The flushed, unnamed file gets a unique name beside the target; a name that
// is taken already is drawn again.
std::optional<std::string> linkUnnamed(int fd, const std::string& target, std::string& tmp) {
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        tmp = temporaryPrefix(target) + randomSuffix();
        RemoveOnAbruptEnd(tmp);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) return std::nullopt;
        const int err = errno;
        RemoveOnAbruptEnd("");
        tmp.clear();  // not ours: never removed
        if (err != EEXIST) return osError("link a temporary file beside", target, err);
    }
    return osError("link a temporary file beside", target, EEXIST);
}

}  // namespace

StreamedWrite writeOutputAtomicStreamed(const std::string& target, const Renderer& render, mode_t mode) {
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return writeInPlace(target, st, render);
    // A replaced report keeps the permissions its owner gave it.
    const mode_t finalMode = exists ? (st.st_mode & 07777) : (mode & ~currentUmask());

    StreamedWrite outcome;
    std::string tmp;
    // The unnamed file is given its name through /proc, so both must be there.
    int fd = ::access("/proc/self/fd", X_OK) == 0
                 ? ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                 : -1;
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        // No unnamed files on this file system (or an old kernel): a named one,
        // which the abrupt-end path removes.
        tmp = temporaryPrefix(target) + "XXXXXX";
        fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) {
            outcome.writeError = osError("create a temporary file beside", target, errno);
            return outcome;
        }
        RemoveOnAbruptEnd(tmp);
    }
    auto forget = [&] {
        if (!tmp.empty()) ::unlink(tmp.c_str());
        RemoveOnAbruptEnd("");
    };
    auto abandon = [&](StreamedWrite failed) {
        ::close(fd);
        forget();
        return failed;
    };
    // Failures name the target: the temporary file has no name yet, or a
    // random one that is gone by the time the message is read.
    if (::fchmod(fd, finalMode) != 0) {
        outcome.writeError = osError("chmod", target, errno);
        return abandon(std::move(outcome));
    }
    outcome = renderInto(fd, target, render);
    if (!outcome.ok()) return abandon(std::move(outcome));
    // Flushed before the rename, so a crash cannot leave an empty report under
    // the target's name; file systems without fsync (EINVAL) are accepted.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        outcome.writeError = osError("sync", target, errno);
        return abandon(std::move(outcome));
    }
    if (unnamed) {
        if (auto error = linkUnnamed(fd, target, tmp)) {
            outcome.writeError = std::move(error);
            return abandon(std::move(outcome));
        }
    }
    if (::close(fd) != 0) {
        const int err = errno;
        forget();
        outcome.writeError = osError("close", target, err);
        return outcome;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        forget();
        outcome.writeError = osError("rename", tmp + " " + target, err);
        return outcome;
    }
    RemoveOnAbruptEnd("");
    return outcome;
}

std::optional<std::string> writeOutputAtomic(const std::string& target, std::string_view bytes, mode_t mode) {
    StreamedWrite outcome = writeOutputAtomicStreamed(
        target,
        [bytes](std::ostream& out) -> std::optional<std::string> {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return std::nullopt;
        },
        mode);
    return outcome.writeError;
}

}  // namespace valmoro::cmd
