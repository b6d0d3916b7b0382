// The commands of the valmoro executable. Main dispatches on the first argument;
// each command takes the arguments after its command word and returns the
// process exit code.
#pragma once

#include <string>
#include <vector>

namespace valmoro::cmd {

int Main(int argc, char** argv);

int RunValidate(const std::vector<std::string>& args);
int RunRenderPDF(const std::vector<std::string>& args);
// Ends the process with exit code 11 when the registry cannot be loaded.
void ListRules(const std::vector<std::string>& args);
void PrintVersion();

}  // namespace valmoro::cmd
