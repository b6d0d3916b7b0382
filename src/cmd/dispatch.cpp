#include "cmd/commands.hpp"

#include <cstdio>

namespace valmoro::cmd {

int Main(int, char**) {
    std::fputs("valmoro - FA(3) invoice XML validator\n", stdout);
    return 10;
}

}  // namespace valmoro::cmd
