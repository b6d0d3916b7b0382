/*
 * Tests for writeOutputAtomic, which returns an error text or nothing, and
 * writeOutputAtomicStreamed, which hands a renderer an output stream and reports render and write
 * failures apart. Each test runs in a fresh folder made in SetUp and removed in TearDown, so
 * names() can show that no temporary file is left beside the target. The tests check replaced
 * content, kept or umask-derived modes, that folder targets and FIFOs are never replaced, and
 * error messages.
 */
#include "cmd/atomic_write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace cmd = valmoro::cmd;
namespace fs = std::filesystem;

namespace {

// Reads in binary so embedded NUL bytes survive the comparison; on a FIFO it reads until the
// writer closes its end.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart; remove_all first clears anything
        // left by an earlier run with the same id.
        dir_ = fs::temp_directory_path() / ("valmoro-atomic-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Every name in the folder, so a leftover temporary file shows up.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        // Sorted so comparisons against expected vectors do not depend on directory iteration
        // order.
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
};

TEST_F(AtomicWrite, CreatesOrReplacesTargetAndLeavesNoTemporaryFile) {
    const fs::path target = dir_ / "raport.json";
    ASSERT_FALSE(cmd::writeOutputAtomic(target.string(), "first"));
    EXPECT_EQ(slurp(target), "first");
    // The explicit length 13 keeps the NUL byte; built from the bare literal, the string would
    // stop at "second".
    ASSERT_FALSE(cmd::writeOutputAtomic(target.string(), std::string("second\0report", 13)));
    EXPECT_EQ(slurp(target), std::string("second\0report", 13));
    EXPECT_EQ(names(), (std::vector<std::string>{"raport.json"}));
    const auto perms = fs::status(target).permissions();
    EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::owner_write);
    EXPECT_EQ(perms & fs::perms::others_read, fs::perms::others_read);
    EXPECT_EQ(perms & fs::perms::others_write, fs::perms::none);
}

TEST_F(AtomicWrite, ReplacedTargetKeepsItsModeAndNewTargetsFollowTheUmask) {
    const fs::path target = dir_ / "private.json";
    std::ofstream(target) << "old";
    // A mode unlike the usual default, so the test can tell whether the replacement kept the old
    // file's mode.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_FALSE(cmd::writeOutputAtomic(target.string(), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(slurp(target), "new");

    // The expected 0640 is 0666 with the 027 bits cleared. The umask is restored before any
    // ASSERT, because a failing ASSERT returns early and would leave the process umask changed for
    // later tests.
    const mode_t previous = ::umask(027);
    const auto error = cmd::writeOutputAtomic((dir_ / "fresh.json").string(), "x");
    ::umask(previous);
    ASSERT_FALSE(error) << *error;
    ASSERT_EQ(::stat((dir_ / "fresh.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicWrite, TargetNamesUpToTheSystemLimitWork) {
    // The temporary name keeps only the start of the target's name, so even a
    // 255-byte name leaves room for its suffix.
    const std::string name = std::string(250, 'r') + ".json";
    ASSERT_FALSE(cmd::writeOutputAtomic((dir_ / name).string(), "report"));
    EXPECT_EQ(slurp(dir_ / name), "report");
    EXPECT_EQ(names(), std::vector<std::string>{name});
}

TEST_F(AtomicWrite, MissingFolderIsAnErrorAndTouchesNothing) {
    const auto error = cmd::writeOutputAtomic((dir_ / "no" / "raport.pdf").string(), "x");
    ASSERT_TRUE(error);
    // Matched as a substring, so the path or prefix in the message does not matter.
    EXPECT_NE(error->find("no such file or directory"), std::string::npos) << *error;
    EXPECT_TRUE(names().empty());
}

TEST_F(AtomicWrite, FolderTargetIsNeverReplaced) {
    // A folder is not a regular file: the write fails and nothing is lost or left.
    const fs::path target = dir_ / "raport.json";
    fs::create_directory(target);
    std::ofstream(target / "keep") << "old";
    const auto error = cmd::writeOutputAtomic(target.string(), "new");
    ASSERT_TRUE(error);
    EXPECT_EQ(slurp(target / "keep"), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"raport.json"}));
}

TEST_F(AtomicWrite, NonRegularTargetIsWrittenDirectly) {
    // A FIFO stands in for a device such as /dev/null: it must stay a FIFO.
    const fs::path fifo = dir_ / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO blocks until both ends are open, so the reader must run on its own thread; it
    // is joined before the checks read `received`.
    std::thread reader([&] { received = slurp(fifo); });
    const auto error = cmd::writeOutputAtomic(fifo.string(), "{\"ok\":true}\n");
    reader.join();
    EXPECT_FALSE(error);
    EXPECT_EQ(received, "{\"ok\":true}\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(names(), (std::vector<std::string>{"pipe.json"}));
}

// A report streamed in pieces larger and smaller than any buffer arrives whole;
// a renderer's failure or a failed write keeps the old report and leaves no
// temporary file, and each failure is told apart.
TEST_F(AtomicWrite, StreamedReportReplacesTargetOnlyWhenComplete) {
    const fs::path target = dir_ / "raport.json";
    std::ofstream(target) << "old";
    // 300 KiB in one write, followed by 5000 tiny writes, covers pieces both larger and smaller
    // than a stream buffer.
    const std::string big(300 * 1024, 'x');
    std::string expected = "{" + big;
    for (int i = 0; i < 5000; ++i) expected += "," + std::to_string(i);
    expected += "}\n";
    const auto written = cmd::writeOutputAtomicStreamed(target.string(), [&](std::ostream& out) {
        out << "{";
        out.write(big.data(), static_cast<std::streamsize>(big.size()));
        for (int i = 0; i < 5000; ++i) out << ',' << i;
        out << "}\n";
        return std::optional<std::string>();
    });
    // On failure, both messages are printed; value_or gives "" for the one that is absent.
    ASSERT_TRUE(written.ok()) << written.renderError.value_or("") << written.writeError.value_or("");
    const std::string text = slurp(target);
    EXPECT_EQ(text, expected);

    const auto failed = cmd::writeOutputAtomicStreamed(target.string(), [&](std::ostream& out) {
        out << "half a report";
        // The renderer writes part of a report and then fails, so the target must still hold the
        // earlier complete text.
        return std::optional<std::string>("font missing");
    });
    EXPECT_EQ(failed.renderError, std::optional<std::string>("font missing"));
    EXPECT_FALSE(failed.writeError);
    EXPECT_EQ(slurp(target), expected);
    EXPECT_EQ(names(), (std::vector<std::string>{"raport.json"}));
}

TEST_F(AtomicWrite, StreamedWriteFailureIsAWriteError) {
    // Every write to /dev/full fails with ENOSPC, which gives a real write failure.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
    const auto written = cmd::writeOutputAtomicStreamed("/dev/full", [](std::ostream& out) {
        out << std::string(200 * 1024, 'x');
        // What a writer says when its stream went bad: the write error wins.
        return out ? std::optional<std::string>() : std::optional<std::string>("write report: output stream failed");
    });
    EXPECT_FALSE(written.renderError);
    ASSERT_TRUE(written.writeError);
    EXPECT_NE(written.writeError->find("no space left on device"), std::string::npos) << *written.writeError;
    // When the folder is missing, the failure must come before rendering starts, so the renderer
    // body fails the test if it runs.
    const auto missing = cmd::writeOutputAtomicStreamed((dir_ / "no" / "r.csv").string(), [](std::ostream&) {
        ADD_FAILURE() << "nothing is rendered without a file to render into";
        return std::optional<std::string>();
    });
    ASSERT_TRUE(missing.writeError);
    EXPECT_TRUE(names().empty());
}

}  // namespace
