// Signals reach a handler that can do almost nothing safely, so it only counts
// and hands the signal to the watcher thread through a pipe; the watcher prints
// the notice and cancels the run. The second signal is handled in the handler
// itself with _exit(130), so it works even while the main thread is stuck in a
// slow file, a FIFO's open or the report's write; it first removes a named
// temporary report file, if one is registered. The handler can reach no
// object, which is why the counter, the pipe's write end and that file name are
// the one piece of process-wide state here.
#include "cmd/interrupts.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "cmd/atomic_write.hpp"

namespace valmoro::cmd {

namespace {

constexpr unsigned char kStopWatcher = 0;

struct HandlerState {
    std::atomic<int> signals{0};
    // Set by the first signal at once, so the file loop stops promptly even
    // when the watcher thread is slow to be scheduled.
    std::atomic<bool> pending{false};
    std::atomic<int> pipeWrite{-1};
    // A temporary file to remove before an abrupt end; written only while
    // `hasPath` is false, so the handler never reads a half-written name.
    std::atomic<bool> hasPath{false};
    char path[4096] = {};
};

// Constant-initialised, so the handler never meets a half-built object.
HandlerState gHandlerState;

HandlerState& handlerState() { return gHandlerState; }

extern "C" void onSignal(int sig) {
    const int savedErrno = errno;
    HandlerState& st = handlerState();
    if (st.signals.fetch_add(1) + 1 >= 2) {
        RemoveAbruptEndFile();
        ::_exit(130);
    }
    st.pending.store(true);
    const unsigned char b = static_cast<unsigned char>(sig);
    const int fd = st.pipeWrite.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, &b, 1);
    }
    errno = savedErrno;
}

const char* signalName(int sig) {
    switch (sig) {
        case SIGINT: return "interrupt";
        case SIGTERM: return "terminated";
        default: return "signal";
    }
}

}  // namespace

InterruptWatcher::InterruptWatcher(bool quiet) : quiet_(quiet) {
    HandlerState& st = handlerState();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;  // no watcher: signals keep their default effect
    pipeRead_ = fds[0];
    try {
        thread_ = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
        // The system has no thread to give: the run goes on without a watcher,
        // and a signal ends it the default way.
        ::close(fds[0]);
        ::close(fds[1]);
        pipeRead_ = -1;
        return;
    }
    st.signals.store(0);
    st.pending.store(false);
    st.pipeWrite.store(fds[1]);

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // reads and writes of the run carry on after the first signal
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

InterruptWatcher::~InterruptWatcher() {
    if (pipeRead_ < 0) return;
    HandlerState& st = handlerState();
    const int fd = st.pipeWrite.load();
    while (::write(fd, &kStopWatcher, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    // The pipe stays open: a handler still running on another thread must never
    // write into a descriptor number that has been reused.
}

void InterruptWatcher::watch() {
    for (;;) {
        unsigned char sig = 0;
        const ssize_t n = ::read(pipeRead_, &sig, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || sig == kStopWatcher) return;
        if (cancelled_.load()) continue;
        firstSignal_.store(sig);
        if (!quiet_) {
            const char* name = signalName(sig);
            std::fprintf(stderr, "\nPrzerwano walidacje (%s). Zamykanie...\nValidation interrupted (%s). Shutting down...\n",
                         name, name);
        }
        cancelled_.store(true, std::memory_order_release);
        cancelled_.notify_all();
    }
}

bool InterruptWatcher::Cancelled() const {
    if (cancelled_.load(std::memory_order_acquire)) return true;
    if (pipeRead_ < 0 || !handlerState().pending.load()) return false;
    // A signal has arrived: let the watcher print its notice before the run
    // stops, so the notice always comes before the run's last lines.
    cancelled_.wait(false, std::memory_order_acquire);
    return true;
}

int InterruptWatcher::FirstSignal() const { return Cancelled() ? firstSignal_.load() : 0; }

bool InterruptPending() { return handlerState().pending.load(); }

void RemoveAbruptEndFile() {
    HandlerState& st = handlerState();
    if (st.hasPath.load()) ::unlink(st.path);
}

void RemoveOnAbruptEnd(const std::string& path) {
    HandlerState& st = handlerState();
    st.hasPath.store(false);
    if (path.empty() || path.size() >= sizeof st.path) return;
    path.copy(st.path, path.size());
    st.path[path.size()] = '\0';
    st.hasPath.store(true);
}

}  // namespace valmoro::cmd
