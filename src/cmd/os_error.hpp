// The text of a failed system call, as the program's other errors put it.
#pragma once

#include <string>
#include <string_view>

namespace valmoro::cmd {

// "lstat x.xml: no such file or directory": the operation, the path (named as
// every report names a file, textutil::EscapeName) and the system's reason for
// `err`, the reason starting in lower case.
std::string osError(std::string_view op, std::string_view path, int err);

}  // namespace valmoro::cmd
