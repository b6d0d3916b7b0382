/*
 * Builds the one-line message for a failed system call from `strerror`'s reason for the errno.
 */
#include "cmd/os_error.hpp"

#include <cstring>

#include "textutil/textutil.hpp"

namespace valmoro::cmd {

std::string osError(std::string_view op, std::string_view path, int err) {
    std::string reason = std::strerror(err);
    // Only an ASCII capital first letter is lowered; any other first byte is left as it is.
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    std::string out(op);
    out += ' ';
    out += textutil::EscapeName(path);
    out += ": ";
    out += reason;
    return out;
}

}  // namespace valmoro::cmd
