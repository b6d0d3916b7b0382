// Runs the built valmoro binary as a child process and captures what it prints:
// standard output goes to a file (or to a path the test names, such as a
// character device), standard error to a file or to a pseudo-terminal (which
// the program sees as a console), standard input is /dev/null.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_output.hpp"

namespace valmoro::testing {

struct RunResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

inline std::string readWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The text of a PDF as pdftotext reads it (UTF-8), its messages included.
inline std::string pdfText(const std::filesystem::path& pdf) {
    return CommandOutput("pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>&1");
}

struct ChildOptions {
    std::string cwd;                 // empty: inherit
    std::string stdoutPath;          // empty: a capture file
    std::vector<std::string> env;    // extra NAME=value entries
    bool stderrOnTerminal = false;   // standard error on a pseudo-terminal
    bool removeCwd = false;          // remove the (empty) cwd after entering it: no current folder
    // Needs root: the child runs as a user id of its own, for whom file
    // permissions apply.
    bool otherUser = false;
    // Above 0 (needs root): the child runs as a user id of its own whose
    // processes and threads are limited to this many, the process included.
    long processLimit = 0;
};

// A started child; Wait collects its exit code and output.
class Child {
public:
    using Options = ChildOptions;

    Child(const std::vector<std::string>& args, const Options& opts = {}) {
        static int counter = 0;
        const auto base = std::filesystem::temp_directory_path() /
                          ("valmoro-run-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        outPath_ = opts.stdoutPath.empty() ? base.string() + ".out" : opts.stdoutPath;
        captureOut_ = opts.stdoutPath.empty();
        errPath_ = base.string() + ".err";
        std::vector<std::string> argv{VALMORO_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        int slave = -1;
        if (opts.stderrOnTerminal) {
            master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
            ::fcntl(master_, F_SETFD, FD_CLOEXEC);
            ::grantpt(master_);
            ::unlockpt(master_);
            slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
            termios raw{};
            ::tcgetattr(slave, &raw);
            ::cfmakeraw(&raw);  // bytes as written, no "\r\n" for "\n"
            ::tcsetattr(slave, TCSANOW, &raw);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!opts.cwd.empty() && ::chdir(opts.cwd.c_str()) != 0) ::_exit(127);
            if (opts.removeCwd && ::rmdir(opts.cwd.c_str()) != 0) ::_exit(127);
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = slave >= 0 ? slave : ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || err < 0) ::_exit(127);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (opts.otherUser || opts.processLimit > 0) {
                // A user with no other process on the machine. The process limit
                // counts every process of the user, so a limited child takes an
                // id of its test program's own: tests run side by side do not
                // count against each other.
                constexpr unsigned kOwnID = 54321;
                const unsigned id =
                    opts.processLimit > 0 ? 60000 + static_cast<unsigned>(::getppid()) % 5000 : kOwnID;
                const rlimit limit{static_cast<rlim_t>(opts.processLimit), static_cast<rlim_t>(opts.processLimit)};
                if ((opts.processLimit > 0 && ::setrlimit(RLIMIT_NPROC, &limit) != 0) ||
                    ::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
                    ::_exit(127);
                }
            }
            for (const auto& e : opts.env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        if (slave >= 0) {
            ::close(slave);
            terminalReader_ = std::thread([this] {
                char buf[4096];
                for (;;) {
                    const ssize_t n = ::read(master_, buf, sizeof buf);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) return;  // EIO once the child has closed the terminal
                    std::lock_guard<std::mutex> lock(terminalMutex_);
                    terminalText_.append(buf, static_cast<std::size_t>(n));
                }
            });
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    void Signal(int sig) const { ::kill(pid_, sig); }
    // What the child has written to standard error so far.
    std::string ErrSoFar() const {
        if (master_ < 0) return readWholeFile(errPath_);
        std::lock_guard<std::mutex> lock(terminalMutex_);
        return terminalText_;
    }

    RunResult Wait() {
        RunResult r;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        if (captureOut_) {
            r.out = readWholeFile(outPath_);
            std::filesystem::remove(outPath_);
        }
        if (master_ >= 0) {
            terminalReader_.join();
            ::close(master_);
            r.err = terminalText_;
            master_ = -1;
        } else {
            r.err = readWholeFile(errPath_);
            std::filesystem::remove(errPath_);
        }
        return r;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
    bool captureOut_ = true;
    std::string outPath_;
    std::string errPath_;
    int master_ = -1;
    std::thread terminalReader_;
    mutable std::mutex terminalMutex_;
    std::string terminalText_;
};

inline RunResult RunValmoro(const std::vector<std::string>& args, const Child::Options& opts = {}) {
    Child c(args, opts);
    return c.Wait();
}

}  // namespace valmoro::testing
