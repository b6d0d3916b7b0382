// The validate command.
#include <cstdio>

#include "cmd/commands.hpp"

namespace valmoro::cmd {

int RunValidate(const std::vector<std::string>&) {
    std::fputs("Błąd / Error: validation is not available in this build\n", stderr);
    return 10;
}

}  // namespace valmoro::cmd
