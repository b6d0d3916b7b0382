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

// Flushes standard output and checks that everything printed on it was
// written: otherwise (a full disk, a closed pipe) the reason is printed and
// the result is 12 instead of `code`.
int FinishStandardOutput(int code);

}  // namespace valmoro::cmd
