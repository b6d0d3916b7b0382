// Bounded reading of one invoice file with POSIX calls: the file is opened
// without blocking and checked as a regular file on the open descriptor.
#include "logic/invoice/read_invoice.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace valmoro::logic {

namespace {

std::optional<std::string> failure(std::string_view path, std::string_view cause, std::string* error) {
    if (error != nullptr) *error = "failed to read file " + std::string(path) + ": " + std::string(cause);
    return std::nullopt;
}

std::string errnoText(int err) { return std::strerror(err); }

}  // namespace

std::optional<std::string> ReadInvoiceXML(std::string_view path, std::string* error) {
    const std::string p(path);
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(path, errnoText(errno), error);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failure(path, errnoText(errno), error);
    if (!S_ISREG(st.st_mode)) return failure(path, "not a regular file", error);
    if (st.st_size > static_cast<off_t>(kMaxInvoiceBytes)) {
        return failure(path, "file exceeds maximum size (" + std::to_string(kMaxInvoiceBytes) + " bytes)", error);
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Read up to one byte past the limit: a file that grew meanwhile is refused.
    while (true) {
        if (got == bytes.size()) {
            if (bytes.size() > kMaxInvoiceBytes) {
                return failure(path, "file exceeds maximum size (" + std::to_string(kMaxInvoiceBytes) + " bytes)",
                               error);
            }
            bytes.resize(std::min(bytes.size() + 65536, kMaxInvoiceBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(path, errnoText(errno), error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace valmoro::logic
