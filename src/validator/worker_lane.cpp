// The reusable worker thread.
#include "validator/worker_lane.hpp"

#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace valmoro::validator {
namespace {

// How long an idle worker looks for the next job before it sleeps: the run
// hands over the next file within microseconds of collecting a result.
constexpr std::chrono::microseconds kIdleSpin{200};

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

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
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

bool spinUntil(const std::atomic<bool>& ready, std::chrono::nanoseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (int i = 0;; ++i) {
        if (ready.load(std::memory_order_acquire)) {
            return true;
        }
        if ((i & 63) == 63 && std::chrono::steady_clock::now() >= end) {
            return false;
        }
        if ((i & 1023) == 1023) {
            // On a busy or single-core machine the other side may need this
            // very core to make progress.
            std::this_thread::yield();
        }
        cpuRelax();
    }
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
        pending_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
}

void WorkerLane::Retire() {
    {
        std::lock_guard lock(mutex_);
        retired_ = true;
        pending_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
}

void WorkerLane::run() {
    for (;;) {
        spinUntil(pending_, kIdleSpin);
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return job_ != nullptr || retired_; });
            if (!job_) {
                return;
            }
            job = std::move(job_);
            job_ = nullptr;
            pending_.store(retired_, std::memory_order_relaxed);
        }
        job();
    }
}

}  // namespace valmoro::validator
