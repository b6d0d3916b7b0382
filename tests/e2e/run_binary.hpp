// Runs the built valmoro binary as a child process and captures what it prints:
// standard output and standard error each go to a file (so a test can also
// leave one of them on a character device), standard input is /dev/null.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// A started child; Wait collects its exit code and output.
class Child {
public:
    struct Options {
        std::string cwd;                 // empty: inherit
        std::string stdoutPath;          // empty: a capture file
        std::vector<std::string> env;    // extra NAME=value entries
    };

    Child(const std::vector<std::string>& args, const Options& opts = {}) {
        static int counter = 0;
        const auto base = std::filesystem::temp_directory_path() /
                          ("valmoro-run-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        outPath_ = opts.stdoutPath.empty() ? base.string() + ".out" : opts.stdoutPath;
        captureOut_ = opts.stdoutPath.empty();
        errPath_ = base.string() + ".err";
        std::vector<std::string> argv{VALMORO_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!opts.cwd.empty() && ::chdir(opts.cwd.c_str()) != 0) ::_exit(127);
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || err < 0) ::_exit(127);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            for (const auto& e : opts.env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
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
    std::string ErrSoFar() const { return readWholeFile(errPath_); }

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
        r.err = readWholeFile(errPath_);
        std::filesystem::remove(errPath_);
        return r;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
    bool captureOut_ = true;
    std::string outPath_;
    std::string errPath_;
};

inline RunResult RunValmoro(const std::vector<std::string>& args, const Child::Options& opts = {}) {
    Child c(args, opts);
    return c.Wait();
}

}  // namespace valmoro::testing
