#include "cmd/out_of_memory.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "cmd/interrupts.hpp"
#include "errors/errors.hpp"
#include "xmlaccess/library.hpp"

namespace valmoro::cmd {

namespace {

// Read by whichever thread runs out of memory, so it is only ever a pointer
// to text that lives as long as the process.
std::atomic<const char*> gActivity{"starting"};
std::atomic<bool> gEnding{false};

// Appends as much of `text` as fits.
void append(char* line, std::size_t size, std::size_t& used, const char* text) {
    const std::size_t n = std::min(std::strlen(text), size - used);
    std::memcpy(line + used, text, n);
    used += n;
}

// A thread that runs out where valmoro cannot catch it (glibc aborts when it
// cannot register a thread's destructors) while another is ending the process
// waits here, so that the run ends with the message and exit code 12 rather
// than with SIGABRT.
extern "C" void waitForTheEnding(int) {
    for (;;) ::pause();
}

}  // namespace

void EndCleanlyWhenOutOfMemory() {
    std::set_new_handler(EndOutOfMemory);
    xmlaccess::EndOnFailedAllocation(EndOutOfMemory);
}

void SetActivity(const char* phrase) { gActivity.store(phrase); }

void EndOutOfMemory() {
    // Other threads that run out meanwhile wait for the first to end the process.
    if (gEnding.exchange(true)) {
        for (;;) ::pause();
    }
    ::signal(SIGABRT, waitForTheEnding);
    RemoveAbruptEndFile();
    // One write, so that the line stays whole beside other threads' output.
    char line[256];
    std::size_t used = 0;
    append(line, sizeof line - 1, used, "Błąd / Error: out of memory while ");
    append(line, sizeof line - 1, used, gActivity.load());
    line[used++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, used);
    ::_exit(errors::kExitIO);
}

bool SaysOutOfMemory(std::string_view error) { return error.ends_with("out of memory"); }

}  // namespace valmoro::cmd
