// --list-rules and --version.
#include <cstdio>
#include <cstdlib>

#include "cmd/commands.hpp"

namespace valmoro::cmd {

void ListRules(const std::vector<std::string>&) {
    std::fputs("Błąd / Error: the rule registry is not available in this build\n", stderr);
    std::exit(11);
}

void PrintVersion() { std::printf("valmoro %s\n", VALMORO_VERSION); }

}  // namespace valmoro::cmd
