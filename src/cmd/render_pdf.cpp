// render-pdf: turns a saved JSON report into a PDF report.
#include <cstdio>

#include "cmd/commands.hpp"

namespace valmoro::cmd {

int RunRenderPDF(const std::vector<std::string>&) {
    std::fputs("Błąd / Error: PDF rendering is not available in this build\n", stderr);
    return 1;
}

}  // namespace valmoro::cmd
