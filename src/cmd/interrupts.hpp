// Interrupt handling of a validate run. The first SIGINT or SIGTERM asks the run
// to stop before its next file (the partial report is still written); a second
// one ends the process at once with exit code 130, without a report.
#pragma once

#include <atomic>
#include <thread>

namespace valmoro::cmd {

class InterruptWatcher {
public:
    // Subscribes to SIGINT and SIGTERM and starts the watcher thread. The
    // first-signal notice is printed to standard error unless `quiet`.
    explicit InterruptWatcher(bool quiet);
    // Removes the subscription (previous handlers come back) and stops the thread.
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // A first signal has arrived (its notice is printed before this answers yes).
    bool Cancelled() const;

private:
    void watch();

    bool quiet_;
    std::atomic<bool> cancelled_{false};
    int pipeRead_ = -1;
    std::thread thread_;
};

}  // namespace valmoro::cmd
