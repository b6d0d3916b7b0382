// The valmoro entry point: dispatches on the first argument, which is compared
// exactly; command words are recognised only in the first position.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/commands.hpp"
#include "cmd/help.hpp"
#include "cmd/out_of_memory.hpp"
#include "cmd/os_error.hpp"
#include "cmd/standard_output.hpp"
#include "errors/errors.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::cmd {

int FinishStandardOutput(int code) {
    std::cout.flush();
    const int err = StandardOutputErrno();
    if (err == 0 && std::cout) return code;
    // One line in the form of every error of valmoro's own, which scripts look for.
    const std::string message = err != 0 ? osError("write", "/dev/stdout", err) : "write /dev/stdout: output error";
    std::fprintf(stderr, "Błąd / Error: %s\n", message.c_str());
    return errors::kExitIO;
}

namespace {

bool anyHelpFlag(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

// The validate run may leave threads behind (the signal watcher, a version check
// that never answered, a per-file worker abandoned after its time-out). The
// process therefore ends here, after flushing, without running static
// destructors underneath them.
[[noreturn]] void endProcess(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

int runCommand(int argc, char** argv) {
    if (argc < 2) {
        PrintHelp();
        return errors::kExitUsage;
    }
    const std::string_view command = argv[1];
    const std::vector<std::string> rest(argv + 2, argv + argc);

    if (command == "-h" || command == "--help") {
        PrintHelp();
        return FinishStandardOutput(errors::kExitPass);
    }
    if (command == "-v" || command == "--version") {
        SetActivity("gathering the version information");
        PrintVersion();
        return FinishStandardOutput(errors::kExitPass);
    }
    if (command == "validate") endProcess(RunValidate(rest));
    if (command == "render-pdf") {
        if (anyHelpFlag(rest)) {
            PrintRenderPDFHelp();
            return FinishStandardOutput(errors::kExitPass);
        }
        return RunRenderPDF(rest);
    }
    if (command == "--list-rules") {
        SetActivity("listing the rules");
        ListRules(rest);
        return FinishStandardOutput(errors::kExitPass);
    }
    std::fprintf(stderr, "Błąd / Error: unknown command: %s\n", textutil::EscapeControls(command).c_str());
    std::fputs("Run 'valmoro --help' for usage information.\n", stderr);
    return errors::kExitUsage;
}

}  // namespace

int Main(int argc, char** argv) {
    EndCleanlyWhenOutOfMemory();
    const StandardOutput standardOutput;
    // Allocations that fail end the process through the new handler; this
    // catches what is thrown as std::bad_alloc without one.
    try {
        return runCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        EndOutOfMemory();
    }
}

}  // namespace valmoro::cmd
