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

}  // namespace valmoro::cmd
