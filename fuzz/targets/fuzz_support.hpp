// Helpers shared by the fuzz targets: a private scratch file for targets that
// must hand the program a path, the report writers run over a result, and a
// hard stop that libFuzzer records as a crash with its input.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "report/csv.hpp"
#include "report/json_writer.hpp"
#include "report/model.hpp"
#include "report/text_writer.hpp"

namespace valmoro::fuzz {

// Stops the run as a finding: libFuzzer keeps the input as crash-<sha1>.
[[noreturn]] inline void Fail(std::string_view what) {
    std::fprintf(stderr, "FUZZ FINDING: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

// Keeps the process on the CPU it runs on. The business-rule pass spreads its
// work over the cores the process may use; a fuzzer wants one input evaluated
// on one thread (and the runs share the machine, one core each).
inline void UseOneCore() {
    const int cpu = ::sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    (void)::sched_setaffinity(0, sizeof set, &set);
}

// A folder of this process's own inside VALMORO_FUZZ_SCRATCH (fuzz/run.sh puts
// it on a memory file system) or the temporary folder; removed at exit.
inline std::filesystem::path ScratchFolder() {
    const char* root = std::getenv("VALMORO_FUZZ_SCRATCH");
    const std::filesystem::path base =
        root != nullptr && *root != '\0' ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    static const std::filesystem::path dir = base / ("valmoro-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    static const int registered = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    });
    (void)registered;
    return dir;
}

// Replaces the file at `path` with `bytes`.
inline void WriteScratch(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write the scratch file");
}

// Every text report of the result (JSON, text with and without colour, summary,
// CSV). The writers may sort the result in place, as they do in a run.
inline void WriteTextReports(report::ValidationResult& result) {
    std::ostringstream sink;
    if (report::NewJSONEncoder().Encode(result, sink)) Fail("JSON encoding failed on a string stream");
    (void)report::MarshalReport(result);
    (void)report::WriteText(sink, &result, true);
    (void)report::WriteText(sink, &result, false);
    (void)report::WriteSummary(sink, &result);
    if (report::WriteCSV(result, sink)) Fail("CSV writing failed on a string stream");
}

}  // namespace valmoro::fuzz
