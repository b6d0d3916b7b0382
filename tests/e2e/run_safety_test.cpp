// What a run does to the files around it, end to end on the built binary: it
// never writes a report over an invoice, keeps what the user set up on a
// replaced report, leaves no temporary file or folder behind, reports output
// it could not write, refuses a schema folder whose checksum list verifies
// nothing, and checks what it needs before the first file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;
using valmoro::testing::Child;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

namespace {

const fs::path kFixtures = VALMORO_FIXTURES_DIR;
const fs::path kInvoice = kFixtures / "hostile" / "invoice.xml";
const fs::path kExample = fs::path(VALMORO_EXAMPLES_DIR) / "FA_3_Przykład_1.xml";
const std::vector<std::string> kValidate = {"validate", "--no-update-check", "--reference-date", "2026-03-15"};

std::vector<std::string> validateArgs(std::vector<std::string> more) {
    std::vector<std::string> args = kValidate;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class RunSafety : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("valmoro-safety-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // In the test's folder, with a private temporary folder.
    Child::Options inDir(bool terminal = false) const {
        Child::Options opts{dir_.string(), "", {"TMPDIR=" + (dir_ / "tmp").string()}, terminal};
        return opts;
    }
    std::vector<std::string> names(const fs::path& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

TEST_F(RunSafety, ReportNeverReplacesAnInvoice) {
    const std::string invoice = readWholeFile(kInvoice);
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "real" / "deep");
    for (const char* name : {"a.xml", "b.xml", "in/c.xml", "real/deep/d.xml"}) writeFile(dir_ / name, invoice);
    fs::create_hard_link(dir_ / "a.xml", dir_ / "a-link.txt");
    fs::create_symlink("b.xml", dir_ / "b-link.txt");
    fs::create_symlink("in", dir_ / "scanlink");
    fs::create_symlink("real", dir_ / "reallink");
    const std::string input = "names an XML input file";
    const std::string existing = "names an existing XML file";
    const std::string scanned = "is an XML name in a folder being validated";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--output", "a.xml", "a.xml"}, input},                          // the input itself
        {{"--output", "./in/../a.xml", "a.xml"}, input},                  // under another spelling
        {{"--format", "pdf", "--output", "a.xml", "b.xml"}, existing},   // a shell pattern after --output
        {{"--output", "a-link.txt", "a.xml"}, input},                     // a hard link to an input
        {{"--output", "b-link.txt", "b.xml"}, input},                     // a symbolic link to an input
        {{"--format", "json", "--output", "in/new.xml", "in"}, scanned},  // where the folder scan would find it
        // The same folder reached through a symbolic link: to it, or to a
        // folder above it, on the report's side or on the input's.
        {{"--format", "json", "--output", "scanlink/new.xml", "in"}, scanned},
        {{"--format", "json", "--output", "reallink/deep/new.xml", "real/deep"}, scanned},
        {{"--format", "json", "--output", "real/deep/new.xml", "reallink/deep"}, scanned},
        {{"--format", "json", "--output", "reallink/deep/sub/../new.xml", "real"}, scanned},
    };
    for (const auto& [more, what] : cases) {
        const auto r = RunValmoro(validateArgs(more), inDir(true));
        EXPECT_EQ(r.exitCode, 10) << more[1] << " " << more[2];
        EXPECT_NE(r.err.find("Błąd: --output "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Error: --output " + more[more.size() - 2] + " " + what + ";"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Validat"), std::string::npos) << r.err;  // nothing was validated
        EXPECT_EQ(r.out, "");
    }
    for (const char* name : {"a.xml", "b.xml", "in/c.xml"}) EXPECT_EQ(readWholeFile(dir_ / name), invoice) << name;
    EXPECT_EQ(names(dir_ / "in"), std::vector<std::string>{"c.xml"});
    EXPECT_EQ(names(dir_ / "real" / "deep"), std::vector<std::string>{"d.xml"});

    // A report beside the invoices, not named like one, is written as before.
    const auto r = RunValmoro(validateArgs({"--format", "json", "--output", "report.json", "."}), inDir());
    EXPECT_LT(r.exitCode, 10) << r.err;  // the three copies share a number: a batch rule fails
    EXPECT_TRUE(fs::exists(dir_ / "report.json"));
}

TEST_F(RunSafety, ReplacedReportKeepsItsModeAndLongNamesWork) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    writeFile(dir_ / "private.json", "old");
    ASSERT_EQ(::chmod((dir_ / "private.json").c_str(), 0600), 0);
    const std::string longName = std::string(250, 'r') + ".json";  // 255 bytes, the longest name allowed
    for (const std::string& target : {std::string("private.json"), longName}) {
        const auto r = RunValmoro(validateArgs({"--format", "json", "--output", target, "invoice.xml"}), inDir());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(readWholeFile(dir_ / target).find("\"results\""), std::string::npos);
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "private.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"invoice.xml", "private.json", longName, "tmp"}));
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

// However the process ends, it leaves neither a schema folder in the temporary
// folder nor a temporary report beside the target.
TEST_F(RunSafety, AbruptEndsLeaveNothingBehind) {
    for (int i = 0; i < 200; ++i) fs::copy_file(kInvoice, dir_ / ("f" + std::to_string(1000 + i) + ".xml"));
    for (const int sig : {SIGKILL, SIGHUP}) {
        SCOPED_TRACE(sig);
        Child child(validateArgs({"--format", "json", "--output", "report.json", "."}), inDir(true));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (child.ErrSoFar().find("Validating: 2/") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        child.Signal(sig);
        EXPECT_EQ(child.Wait().exitCode, -1);
        EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
        EXPECT_FALSE(fs::exists(dir_ / "report.json"));
        EXPECT_EQ(names(dir_).size(), 201u);
    }
}

// Output that cannot be written is never a success: a full disk on standard
// output gives exit code 12 and the reason.
TEST_F(RunSafety, UnwritableStandardOutputIsAnError) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    const std::vector<std::vector<std::string>> cases = {
        {"--list-rules"},
        {"--list-rules", "--format", "json"},
        {"--help"},
        {"--version"},
        {"validate", "--help"},
        validateArgs({"--show-profile", "invoice.xml"}),
        validateArgs({"--format", "json", "invoice.xml"}),
    };
    for (const auto& args : cases) {
        Child::Options opts = inDir();
        opts.stdoutPath = "/dev/full";
        const auto r = RunValmoro(args, opts);
        EXPECT_EQ(r.exitCode, 12) << args[0] << " " << args.back();
        EXPECT_NE(r.err.find("/dev/stdout"), std::string::npos) << r.err;
    }
    Child::Options opts = inDir();
    opts.stdoutPath = "/dev/full";
    const auto r = RunValmoro(validateArgs({"--format", "text", "invoice.xml"}), opts);
    EXPECT_NE(r.err.find("Error: the report could not be written: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("encoding"), std::string::npos) << r.err;
}

// Every error valmoro prints of its own with exit code 12 (an input it could
// not read, a report it could not write) is one line starting "Błąd / Error: ",
// the form scripts look for; none is split into a Polish and an English line.
TEST_F(RunSafety, InputAndOutputErrorsAreOneLineEach) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    fs::create_directories(dir_ / "in" / "closed");
    fs::copy_file(kInvoice, dir_ / "in" / "a.xml");
    fs::permissions(dir_ / "in" / "closed", fs::perms::none);
    struct Case {
        std::vector<std::string> args;
        const char* stdoutPath;
        bool otherUser;
    };
    const Case cases[] = {
        {validateArgs({"--format", "json", "--output", "missing/r.json", "invoice.xml"}), "", false},
        {validateArgs({"--format", "json", "invoice.xml"}), "/dev/full", false},
        {validateArgs({"--format", "text", "invoice.xml"}), "/dev/full", false},
        {{"--list-rules"}, "/dev/full", false},
        // Root reads any folder: as root the run is made as a user of its own.
        {validateArgs({"--format", "summary", "in"}), "", ::geteuid() == 0},
    };
    for (const Case& c : cases) {
        Child::Options opts = inDir();
        opts.stdoutPath = c.stdoutPath;
        opts.otherUser = c.otherUser;
        if (c.otherUser) opts.env.clear();  // the temporary folder of every user
        const auto r = RunValmoro(c.args, opts);
        EXPECT_EQ(r.exitCode, 12) << c.args.back() << " " << c.stdoutPath << "\n" << r.err;
        std::istringstream lines(r.err);
        std::size_t errors = 0;
        for (std::string line; std::getline(lines, line);) {
            errors += line.rfind("Błąd / Error: ", 0) == 0;
            EXPECT_NE(line.rfind("Error: ", 0), 0u) << line;
            EXPECT_NE(line.rfind("Błąd: ", 0), 0u) << line;
        }
        EXPECT_EQ(errors, 1u) << c.args.back() << " " << c.stdoutPath << "\n" << r.err;
    }
    fs::permissions(dir_ / "in" / "closed", fs::perms::owner_all);
}

// How a run ended whose standard output is a pipe that nobody reads any more.
struct ClosedPipeRun {
    int signal = 0;     // the signal that ended it, 0 for a normal exit
    int exitCode = -1;  // -1 when a signal ended it
    std::string err;    // standard error, unless it went to the pipe as well
};

// Runs valmoro in `cwd` with standard output, and with `errorsToo` standard
// error as well, on a pipe whose read end is closed before the run starts.
ClosedPipeRun runIntoClosedPipe(std::vector<std::string> args, const fs::path& cwd, bool errorsToo) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const std::string errPath = cwd.string() + ".err";
    args.insert(args.begin(), VALMORO_BINARY);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int err = errorsToo ? fds[1] : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::chdir(cwd.c_str()) != 0 || in < 0 || err < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(fds[1], 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ClosedPipeRun run;
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (!errorsToo) run.err = readWholeFile(errPath);
    fs::remove(errPath);
    return run;
}

// `valmoro validate big/ | head -1`: once the reader is gone, valmoro ends the
// way a filter does, quietly and by SIGPIPE, whatever it was printing.
TEST_F(RunSafety, ClosedStandardOutputEndsQuietly) {
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) fs::copy_file(kInvoice, dir_ / name);
    const std::vector<std::vector<std::string>> cases = {
        validateArgs({"."}),
        validateArgs({"--format", "json", "--all-rules", "."}),
        validateArgs({"--show-profile", "a.xml"}),
        {"--list-rules"},
        {"--help"},
    };
    for (const auto& args : cases) {
        const ClosedPipeRun r = runIntoClosedPipe(args, dir_, false);
        EXPECT_EQ(r.signal, SIGPIPE) << args[1] << " exit " << r.exitCode << ": " << r.err;
        EXPECT_EQ(r.err.find("/dev/stdout"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("could not be written"), std::string::npos) << r.err;
    }
}

// Standard error on a closed pipe too: with --output nothing is printed to
// standard output, and the lines on standard error that nobody reads stop
// neither the run nor its report.
TEST_F(RunSafety, ClosedPipeOnStandardErrorLeavesTheReport) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    // An unknown rule ID gives a warning before the first file.
    const ClosedPipeRun r = runIntoClosedPipe(
        validateArgs({"--rules", "KSEF-BUS-030,KSEF-BUS-X", "--format", "json", "--output", "report.json",
                      "invoice.xml"}),
        dir_, true);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0);
    const std::string report = readWholeFile(dir_ / "report.json");
    ASSERT_TRUE(report.ends_with("}\n")) << report.substr(0, 200);
    EXPECT_NE(report.find("\"invoice.xml\""), std::string::npos);
}

// A FIFO named by --output whose reader leaves half-way is a report that could
// not be written: exit code 12 and the reason, not a silent end.
TEST_F(RunSafety, OutputFIFOWhoseReaderLeavesIsAWriteError) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    ASSERT_EQ(::mkfifo((dir_ / "report.json").c_str(), 0644), 0);
    const int reader = ::open((dir_ / "report.json").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Every rule's result: far more than a pipe holds, so the run still
    // writes after the reader has gone.
    Child child(validateArgs({"--format", "json", "--all-rules", "--output", "report.json", "invoice.xml"}), inDir());
    pollfd ready{reader, POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 120'000), 1);
    char first = 0;
    EXPECT_EQ(::read(reader, &first, 1), 1);
    ::close(reader);
    const auto r = child.Wait();
    EXPECT_EQ(r.exitCode, 12) << r.err;
    EXPECT_NE(r.err.find("report.json: broken pipe"), std::string::npos) << r.err;
}

// A mistake in what the run needs besides the files is reported before the
// first file is validated.
TEST_F(RunSafety, SetupProblemsAreFoundBeforeTheFirstFile) {
    for (int i = 0; i < 20; ++i) fs::copy_file(kInvoice, dir_ / ("f" + std::to_string(10 + i) + ".xml"));
    ASSERT_EQ(::mkfifo((dir_ / "config-pipe").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> more;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {{"--config", (kFixtures / "config" / "duplicate-key.valmoro.yml").string()}, 10, "already defined"},
        {{"--config", "config-pipe"}, 10, "not a regular file"},
        {{"--format", "pdf", "--output", "r.pdf", "--pdf-logo", "missing.png"}, 10, "missing.png"},
        {{"--format", "json", "--output", "missing/r.json"}, 12, "Error: the report could not be written: create "
                                                                 "missing/r.json: no such file or directory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> more = c.more;
        more.push_back(".");
        const auto r = RunValmoro(validateArgs(more), inDir(true));
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Validating:"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "r.pdf"));
}

// A checksum list in sha256sum -b form verifies the set; one whose names do
// not match the files verifies nothing and stops the run.
TEST_F(RunSafety, SchemaChecksumListMustCoverTheSet) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const fs::path schemas = dir_ / "schemas";
    fs::create_directories(schemas);
    for (const auto& e : fs::directory_iterator(VALMORO_SCHEMA_DIR)) fs::copy_file(e.path(), schemas / e.path().filename());
    std::string binary;
    std::string upper;
    std::istringstream list(readWholeFile(schemas / "CHECKSUM.sha256"));
    for (std::string line; std::getline(list, line);) {
        if (line.size() < 67) continue;
        binary += line.substr(0, 64) + " *" + line.substr(66) + "\n";
        std::string name = line.substr(66);
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        upper += line.substr(0, 64) + "  " + name + "\n";
    }
    writeFile(schemas / "CHECKSUM.sha256", binary);
    auto r = RunValmoro(validateArgs({"--schema", schemas.string(), kExample.string()}), inDir());
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;

    writeFile(schemas / "CHECKSUM.sha256", upper);
    r = RunValmoro(validateArgs({"--schema", schemas.string(), "--format", "json", kExample.string()}), inDir());
    EXPECT_EQ(r.exitCode, 11) << r.err;
    EXPECT_NE(r.out.find("FA3-SCH-E001"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("checksum file does not list schemat.xsd"), std::string::npos) << r.out;

    // A changed schema under a binary-mode list is caught.
    writeFile(schemas / "CHECKSUM.sha256", binary);
    std::string text = readWholeFile(schemas / "schemat.xsd");
    text.insert(text.rfind("</xsd:schema>"), "<!-- changed -->");
    writeFile(schemas / "schemat.xsd", text);
    r = RunValmoro(validateArgs({"--schema", schemas.string(), "--format", "json", kExample.string()}), inDir());
    EXPECT_EQ(r.exitCode, 11) << r.err;
    EXPECT_NE(r.out.find("checksum mismatch for schemat.xsd"), std::string::npos) << r.out;
}

}  // namespace
