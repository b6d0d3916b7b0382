// Running out of memory, end to end: each command runs under address-space
// limits from too small to start up to enough for the whole run. Whatever the
// limit, it either ends as it does without one or with exit code 12 and "out
// of memory" on standard error: never killed by a signal, never another exit
// code (such as a schema-load failure), never libxml2's own messages.
//
// The limit is RLIMIT_AS, under which a program built with AddressSanitizer
// cannot even start (it reserves terabytes of address space for its shadow
// memory, and its allocator dies on a failed allocation instead of failing
// it). These tests therefore run VALMORO_PLAIN_BINARY: the same program built
// without sanitizers, which a sanitizer build makes for them (in a build
// without sanitizers it is the valmoro binary itself).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;
using valmoro::testing::readWholeFile;

namespace {

const fs::path kInvoice = fs::path(VALMORO_FIXTURES_DIR) / "hostile" / "invoice.xml";
constexpr long kMB = 1024 * 1024;

struct LimitedRun {
    int signal = 0;  // the signal that ended the run, 0 for a normal exit
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the plain binary in `cwd` with its address space limited to `limitMB`
// (none for 0).
LimitedRun runLimited(std::vector<std::string> args, const fs::path& cwd, long limitMB) {
    const std::string outPath = cwd.string() + ".out";
    const std::string errPath = cwd.string() + ".err";
    args.insert(args.begin(), VALMORO_PLAIN_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const rlimit limit{static_cast<rlim_t>(limitMB * kMB), static_cast<rlim_t>(limitMB * kMB)};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Nothing is allocated in the child: under the limit this test
        // program's own allocator (a sanitizer's) could not map memory.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::chdir(cwd.c_str()) != 0 || in < 0 || out < 0 || err < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (limitMB > 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    LimitedRun run;
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readWholeFile(outPath);
    run.err = readWholeFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// What two complete runs share: the files of a JSON report, or the text itself.
std::string essence(const std::string& out) {
    const auto report = nlohmann::json::parse(out, nullptr, false);
    if (report.is_discarded() || !report.contains("results")) return out;
    std::string files;
    for (const auto& file : report["results"]) {
        files += file["path"].get<std::string>() + " " + file["status"].get<std::string>() + "\n";
    }
    return files;
}

struct Sweep {
    const char* name;
    std::vector<std::string> args;
    long fromMB;
    long toMB;
    long stepMB;
    // Whether some limit of the sweep must be too small for the run: not for
    // a command that needs little more than the program's own libraries.
    bool mustRunOut;
};

// Test names in listings and failures show the sweep by its name.
void PrintTo(const Sweep& sweep, std::ostream* out) { *out << sweep.name; }

// Far above what any of the runs needs, whatever the machine.
constexpr long kAmpleMB = 4096;

const std::vector<std::string> kValidate = {"validate", "--no-update-check", "--reference-date", "2026-03-15"};

std::vector<std::string> validateArgs(std::vector<std::string> more) {
    std::vector<std::string> args = kValidate;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class OutOfMemory : public ::testing::TestWithParam<Sweep> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OFFICIAL_EXAMPLES();
        dir_ = fs::temp_directory_path() / ("valmoro-memory-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                            GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "in");
        // Enough files that the folder scan, the validation and the rules
        // each need memory of their own; the copies fail a batch rule.
        for (int i = 0; i < 40; ++i) fs::copy_file(kInvoice, dir_ / "in" / ("copy" + std::to_string(i) + ".xml"));
        for (const auto& e : fs::directory_iterator(VALMORO_EXAMPLES_DIR)) {
            if (e.path().extension() == ".xml") fs::copy_file(e.path(), dir_ / "in" / e.path().filename());
        }
        const LimitedRun report = runLimited(validateArgs({"--format", "json", "--output", "report.json", "in"}), dir_, 0);
        ASSERT_EQ(report.exitCode, 2) << report.err;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_P(OutOfMemory, EndsWithItsOwnOutcomeOrExitCode12) {
    const Sweep& sweep = GetParam();
    const LimitedRun unlimited = runLimited(sweep.args, dir_, 0);
    ASSERT_EQ(unlimited.signal, 0) << unlimited.err;
    const std::string expected = essence(unlimited.out);
    std::vector<long> limits;
    for (long mb = sweep.fromMB; mb <= sweep.toMB; mb += sweep.stepMB) limits.push_back(mb);
    limits.push_back(kAmpleMB);
    int outOfMemory = 0;
    int completed = 0;
    for (const long mb : limits) {
        const LimitedRun r = runLimited(sweep.args, dir_, mb);
        // Too little to map the shared libraries: the program never started.
        if (r.exitCode == 127 && r.err.find("error while loading shared libraries") != std::string::npos) continue;
        SCOPED_TRACE(std::to_string(mb) + " MB: exit " + std::to_string(r.exitCode) + ", signal " +
                     std::to_string(r.signal) + "\n" + r.err.substr(0, 2000));
        // glibc ends the process itself when it cannot register the destructors
        // of a new thread's thread-local objects, which no allocator hook
        // reaches; valmoro keeps it from cutting its own ending short.
        const std::size_t glibcEnding = occurrences(r.err, "Fatal glibc error: failed to register TLS destructor");
        if (r.signal == SIGABRT && glibcEnding == 1) {
            ++outOfMemory;
            continue;
        }
        ASSERT_EQ(r.signal, 0);
        // No line of libxml2's own: a parser error, a failed allocation.
        EXPECT_EQ(occurrences(r.err, "parser error"), 0u);
        EXPECT_EQ(occurrences(r.err, "Memory allocation failed"), 0u);
        EXPECT_EQ(occurrences(r.err, "out of memory"),
                  occurrences(r.err, "Błąd / Error: out of memory while ") + glibcEnding);
        if (r.exitCode == 12) {
            // A report too large to map says so in the words of the system.
            EXPECT_TRUE(occurrences(r.err, "Błąd / Error: out of memory while ") == 1 ||
                        r.err.find(": cannot allocate memory") != std::string::npos ||
                        r.err.find("Błąd / Error: the report could not be encoded: ") != std::string::npos);
            ++outOfMemory;
        } else {
            EXPECT_EQ(r.exitCode, unlimited.exitCode);
            EXPECT_EQ(essence(r.out), expected);
            ++completed;
        }
    }
    if (sweep.mustRunOut) {
        EXPECT_GT(outOfMemory, 0) << "no limit of the sweep was too small for the run";
    }
    EXPECT_GT(completed, 0) << "no limit of the sweep was large enough for the run";
}

INSTANTIATE_TEST_SUITE_P(
    Memory, OutOfMemory,
    ::testing::Values(
        Sweep{"validate_folder", validateArgs({"--format", "json", "in"}), 40, 640, 8, true},
        Sweep{"validate_to_pdf", validateArgs({"--format", "pdf", "--output", "report.pdf", "in"}), 40, 640, 16, true},
        Sweep{"render_pdf", {"render-pdf", "--input", "report.json", "--output", "rendered.pdf"},
              40, 320, 6, false},
        Sweep{"list_rules", {"--list-rules", "--format", "json"}, 40, 120, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
