// File intake with a bounded read.
#include "validator/file_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "textutil/textutil.hpp"

namespace valmoro::validator {
namespace {

struct Failure {
    std::string_view code;
    std::string_view pl;  // each with one "%s" (the path) or "%d" (the size)
    std::string_view en;
};

constexpr Failure kNotFound{errors::kFileNotFound, "Nie znaleziono pliku: ", "File not found: "};
constexpr Failure kPermission{errors::kPermissionDenied, "Brak uprawnień do odczytu pliku: ", "Permission denied: "};
constexpr Failure kStatFailed{errors::kFileNotFound, "Błąd odczytu pliku: ", "Error accessing file: "};
constexpr Failure kDirectory{errors::kFileNotFound, "Ścieżka jest katalogiem, nie plikiem: ",
                             "Path is a directory, not a file: "};
constexpr Failure kNotRegular{errors::kFileNotFound, "Ścieżka nie jest zwykłym plikiem: ", "Not a regular file: "};
constexpr Failure kTooLarge{errors::kFileTooLarge, "Plik przekracza limit rozmiaru 3MB: %d bajtów",
                            "File exceeds 3MB size limit: %d bytes"};
constexpr Failure kReadFailed{errors::kFileNotFound, "Błąd odczytu pliku: ", "Error reading file: "};
constexpr Failure kNotUTF8{
    errors::kEncodingNotUTF8,
    "Plik zawiera znaki spoza UTF-8 (prawdopodobnie Windows-1250 lub ISO-8859-2). KSeF wymaga kodowania UTF-8. "
    "Prosimy wyeksportować fakturę z programu księgowego z kodowaniem UTF-8: ",
    "File contains non-UTF-8 characters (possibly Windows-1250 or ISO-8859-2). KSeF requires UTF-8 encoding. "
    "Please re-export the invoice from your accounting software with UTF-8 encoding selected: "};

ReadResult failWithPath(ReadResult result, const Failure& f, const std::string& path) {
    errors::ValidationError err = errors::NewValidationError(f.code, 0, 0);
    err.WithCustomMessages(std::string(f.pl) + path, std::string(f.en) + path);
    result.Content.clear();
    result.Error = std::move(err);
    result.ExitCode = errors::kExitIO;
    return result;
}

ReadResult failWithSize(ReadResult result, std::int64_t size) {
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, size);
    (void)ec;
    const std::string_view n(digits, static_cast<std::size_t>(end - digits));
    auto fill = [&](std::string_view format) {
        std::string text(format);
        text.replace(text.find("%d"), 2, n);
        return text;
    };
    errors::ValidationError err = errors::NewValidationError(kTooLarge.code, 0, 0);
    err.WithCustomMessages(fill(kTooLarge.pl), fill(kTooLarge.en));
    result.Content.clear();
    result.Error = std::move(err);
    result.ExitCode = errors::kExitIO;
    return result;
}

bool permissionDenied(int err) { return err == EACCES || err == EPERM; }

// Owns an open file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Takes `fd` in place of a descriptor that failed to open.
    void reset(int fd) { fd_ = fd; }

private:
    int fd_;
};

}  // namespace

std::string baseName(std::string_view path) {
    // "/" is the only separator: a backslash is an ordinary character of a name.
    auto isSep = [](char c) { return c == '/'; };
    if (path.empty()) {
        return ".";
    }
    while (path.size() > 1 && isSep(path.back())) {
        path.remove_suffix(1);
    }
    if (path.size() == 1 && isSep(path.front())) {
        return std::string(path);
    }
    const std::size_t sep = path.rfind('/');
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

ReadResult FileReader::Read(const std::string& path, bool listedRegular) const {
    ReadResult result;
    result.Filename = baseName(path);

    // O_NONBLOCK: should the path have been swapped for a FIFO since it was
    // checked, opening must not wait for a writer; the descriptor is then
    // checked again and the read is bounded, so intake never blocks or reads
    // more than the limit plus one byte.
    constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // A file the run's listing found a moment ago to be a regular file, and no
    // link, is opened at once, without following a link that may have taken
    // its place since: the checks below would look its path up once more.
    // Should that open fail, the file takes the checked way, with the outcome
    // and messages of any other file.
    FileDescriptor fd(listedRegular ? ::open(path.c_str(), kOpenFlags | O_NOFOLLOW) : -1);
    if (fd.get() < 0) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            const int err = errno;
            if (err == ENOENT) {
                result.Missing = true;
                return failWithPath(std::move(result), kNotFound, path);
            }
            return failWithPath(std::move(result), permissionDenied(err) ? kPermission : kStatFailed, path);
        }
        if (S_ISDIR(st.st_mode)) {
            return failWithPath(std::move(result), kDirectory, path);
        }
        if (!S_ISREG(st.st_mode)) {
            return failWithPath(std::move(result), kNotRegular, path);
        }
        if (st.st_size > kMaxFileSize) {
            return failWithSize(std::move(result), st.st_size);
        }
        fd.reset(::open(path.c_str(), kOpenFlags));
        if (fd.get() < 0 && errno == ENOENT) {
            result.Missing = true;  // removed since the check above
            return failWithPath(std::move(result), kNotFound, path);
        }
        if (fd.get() < 0) {
            return failWithPath(std::move(result), permissionDenied(errno) ? kPermission : kReadFailed, path);
        }
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) {
        return failWithPath(std::move(result), kReadFailed, path);
    }
    if (!S_ISREG(opened.st_mode)) {
        return failWithPath(std::move(result), S_ISDIR(opened.st_mode) ? kDirectory : kNotRegular, path);
    }
    // A listed file's size is first seen here.
    if (opened.st_size > kMaxFileSize) {
        return failWithSize(std::move(result), opened.st_size);
    }
    // Sized for the file as it is now, plus one byte to notice growth; grown up
    // to the limit plus one only when the file turns out longer.
    const std::size_t cap = static_cast<std::size_t>(kMaxFileSize) + 1;
    const auto sizeWhenOpened = static_cast<std::size_t>(std::max<off_t>(opened.st_size, 0));
    std::string bytes;
    bytes.resize(std::min(sizeWhenOpened + 1, cap));
    std::size_t total = 0;
    while (true) {
        if (total == bytes.size()) {
            if (bytes.size() == cap) {
                break;
            }
            bytes.resize(cap);
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + total, bytes.size() - total);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failWithPath(std::move(result), permissionDenied(errno) ? kPermission : kReadFailed, path);
        }
        if (n == 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
        // A read that stops short at the size the file had when it was opened
        // has reached its end: the read that would only say so is saved.
        if (total == sizeWhenOpened && total < bytes.size()) {
            break;
        }
    }
    if (total > static_cast<std::size_t>(kMaxFileSize)) {
        // The file grew past the limit after its size was checked.
        struct stat now {};
        const std::int64_t size = ::fstat(fd.get(), &now) == 0 && now.st_size > kMaxFileSize
                                      ? static_cast<std::int64_t>(now.st_size)
                                      : static_cast<std::int64_t>(total);
        return failWithSize(std::move(result), size);
    }
    bytes.resize(total);
    result.SizeOnDisk = static_cast<std::int64_t>(total);

    std::size_t start = 0;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;  // exactly one mark; a second one stays as U+FEFF
        result.ByteOrderMark = true;
    }
    if (!textutil::ValidUTF8(std::string_view(bytes).substr(start))) {
        return failWithPath(std::move(result), kNotUTF8, path);
    }
    bytes.erase(0, start);
    result.Content = std::move(bytes);
    return result;
}

}  // namespace valmoro::validator
