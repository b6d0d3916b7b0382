// The reusable worker thread.
#include "validator/worker_lane.hpp"

#include <system_error>
#include <thread>

namespace valmoro::validator {
namespace {

// The count of running detached threads. Never destroyed: threads still
// running while the process ends must find it intact.
struct DetachedCount {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = 0;
};

DetachedCount& detachedCount() {
    static DetachedCount* const count = new DetachedCount;
    return *count;
}

}  // namespace

bool StartDetached(std::function<void()> body) {
    DetachedCount& count = detachedCount();
    {
        const std::lock_guard lock(count.mutex);
        ++count.running;
    }
    try {
        std::thread([body = std::move(body), &count]() mutable {
            body();
            body = nullptr;  // what it holds goes before the thread counts as ended
            const std::lock_guard lock(count.mutex);
            --count.running;
            count.ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        const std::lock_guard lock(count.mutex);
        --count.running;
        return false;
    }
    return true;
}

bool WaitForDetachedThreads(std::chrono::nanoseconds limit) {
    DetachedCount& count = detachedCount();
    std::unique_lock lock(count.mutex);
    return count.ended.wait_for(lock, limit, [&] { return count.running == 0; });
}

std::shared_ptr<WorkerLane> WorkerLane::Start() {
    auto lane = std::make_shared<WorkerLane>();
    // The thread owns a reference: the lane outlives whoever retires it.
    if (!StartDetached([lane] { lane->run(); })) return nullptr;
    return lane;
}

void WorkerLane::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
    }
    wake_.notify_one();
}

void WorkerLane::Retire() {
    {
        std::lock_guard lock(mutex_);
        retired_ = true;
    }
    wake_.notify_one();
}

void WorkerLane::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return job_ != nullptr || retired_; });
            if (!job_) {
                return;
            }
            job = std::move(job_);
            job_ = nullptr;
        }
        job();
    }
}

}  // namespace valmoro::validator
