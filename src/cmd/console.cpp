// A character device rather than isatty(): a console, a serial line and
// /dev/null all count, exactly like the product has always decided.
#include "cmd/console.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace valmoro::cmd {

bool IsCharacterDevice(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    return S_ISCHR(st.st_mode);
}

bool StdoutIsTerminal() { return IsCharacterDevice(STDOUT_FILENO); }

bool StderrIsTerminal() { return IsCharacterDevice(STDERR_FILENO); }

}  // namespace valmoro::cmd
