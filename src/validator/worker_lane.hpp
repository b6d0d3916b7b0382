// One long-lived worker thread that runs the engine's per-file jobs one after
// another. Reusing it spares a thread start per file. Both sides sleep on a
// condition variable while they wait, never spin: on a machine with few free
// cores (a CI runner, a loaded server, a run pinned to one core) a spinning
// side would take the very core the other one needs to make progress.
// A lane whose job overran the time limit is retired and left to finish that job
// on its own; the next file gets a new lane, so an abandoned worker never holds
// up the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace valmoro::validator {

// Runs `body` on a new detached thread, counted while it runs; false when the
// system has no thread to give. Every thread the engine leaves behind (lanes,
// workers validating ahead, abandoned ones included) is started this way.
bool StartDetached(std::function<void()> body);

// Waits until every thread started by StartDetached has ended, for at most
// `limit`; true when none is left. A process that ends by returning from main
// calls this first, since static objects an abandoned worker may still use are
// destroyed on the way out (the validate command ends with _Exit instead and
// does not wait for files nobody reads any more).
bool WaitForDetachedThreads(std::chrono::nanoseconds limit);

class WorkerLane {
public:
    // Starts the lane's thread (detached). Null when no thread can be started.
    static std::shared_ptr<WorkerLane> Start();

    // Hands over the next job; the previous one must have been taken.
    void Submit(std::function<void()> job);

    // The thread ends after its current job (at once when idle).
    void Retire();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool retired_ = false;
};

}  // namespace valmoro::validator
