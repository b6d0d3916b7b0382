// The safe form of replacing a report file. Unlike a fixed "<target>.tmp" name,
// a unique temporary file cannot collide with a concurrent run or be a planted
// link, and the target is never removed first, so a failed rename cannot lose
// both the old and the new report.
#include "cmd/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace valmoro::cmd {

namespace {

// "op path: reason", the system's reason in lower case like the program's other errors.
std::string failure(std::string_view op, std::string_view path, int err) {
    std::string reason = std::strerror(err);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    std::string out(op);
    out += ' ';
    out += path;
    out += ": ";
    out += reason;
    return out;
}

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

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::optional<std::string> writeInPlace(const std::string& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failure("open", target, errno);
    if (!writeAll(fd, bytes)) {
        const int err = errno;
        ::close(fd);
        return failure("write", target, err);
    }
    if (::close(fd) != 0) return failure("close", target, errno);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeOutputAtomic(const std::string& target, std::string_view bytes, mode_t mode) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return writeInPlace(target, bytes);

    std::string tmp = target + ".tmp.XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return failure("create temporary file", tmp, errno);
    auto abandon = [&](std::string error) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return std::optional<std::string>(std::move(error));
    };
    if (::fchmod(fd, mode & ~currentUmask()) != 0) return abandon(failure("chmod", tmp, errno));
    if (!writeAll(fd, bytes)) return abandon(failure("write", tmp, errno));
    // Flushed before the rename, so a crash cannot leave an empty report under
    // the target's name; file systems without fsync (EINVAL) are accepted.
    if (::fsync(fd) != 0 && errno != EINVAL) return abandon(failure("sync", tmp, errno));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return failure("close", tmp, err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return failure("rename", tmp + " " + target, err);
    }
    return std::nullopt;
}

}  // namespace valmoro::cmd
