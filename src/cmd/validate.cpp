// The validate command.
#include <cstdio>
#include <variant>

#include "cmd/commands.hpp"
#include "cmd/options.hpp"
#include "cmd/validate_setup.hpp"

namespace valmoro::cmd {

int RunValidate(const std::vector<std::string>& args) {
    auto prepared = prepareValidateRun(parseValidateArgs(args));
    if (const auto* code = std::get_if<errors::ExitCode>(&prepared)) return *code;
    std::fputs("Błąd / Error: validation is not available in this build\n", stderr);
    return errors::kExitUsage;
}

}  // namespace valmoro::cmd
