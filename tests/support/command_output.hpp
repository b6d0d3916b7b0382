// What a shell command prints on standard output, for tests that read a
// rendered report back with poppler-utils or another tool of the system.
#pragma once

#include <cstdio>
#include <string>

namespace valmoro::testing {

inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace valmoro::testing
