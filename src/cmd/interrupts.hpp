// Interrupt handling of a validate run. The first SIGINT or SIGTERM asks the run
// to stop before its next file (the partial report is still written, marked as
// interrupted, and the run ends with 128 + the signal's number); a second one
// ends the process at once with exit code 130, without a report, in every phase
// of the run until the process ends.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace valmoro::cmd {

class InterruptWatcher {
public:
    // Subscribes to SIGINT and SIGTERM and starts the watcher thread. The
    // first-signal notice is printed to standard error unless `quiet`.
    explicit InterruptWatcher(bool quiet);
    // Stops the thread. The handlers stay: the process ends right after the
    // run, and a second signal must end it at once up to the very end.
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // A first signal has arrived (its notice is printed before this answers yes).
    bool Cancelled() const;
    // The first signal's number; 0 while none has arrived.
    int FirstSignal() const;

private:
    void watch();

    bool quiet_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> firstSignal_{0};
    int pipeRead_ = -1;
    std::thread thread_;
};

// Whether a signal has arrived since the watcher started; a wait for an outside
// party (a FIFO's reader) gives up on it.
bool InterruptPending();

// A file that must not outlive the process: the signal path that ends the
// process at once removes it. One file at a time; an empty path forgets it.
void RemoveOnAbruptEnd(const std::string& path);

// Removes that file, if there is one: for the paths that end the process at
// once (a second signal, memory running out). Safe in a signal handler.
void RemoveAbruptEndFile();

}  // namespace valmoro::cmd
