// The worker pool of validation ahead: one lock guards the list of files, each
// with its outcome, start time and abandonment; workers take files in list order
// within the window, the run takes outcomes in list order.
#include "validator/prefetch.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "validator/worker_lane.hpp"

namespace valmoro::validator {

namespace {

using Clock = std::chrono::steady_clock;

struct Job {
    std::string path;
    // Held apart: a large run has a job per file, most of them empty.
    std::unique_ptr<FileValidation> outcome;
    std::optional<Clock::time_point> started;
    bool finished = false;
    bool abandoned = false;  // its worker overran the time limit; the outcome will go unread
    bool workerGone = false;  // an abandoned job's worker no longer holds it

    bool underWay() const { return started && !finished && !abandoned; }
};

}  // namespace

struct Prefetcher::State {
    PipelineInputs inputs;
    std::function<void(const FileValidation&)> afterPipeline;
    std::chrono::nanoseconds timeout;
    std::size_t window;

    std::mutex mutex;
    std::condition_variable workAvailable;  // workers: a file may start, or stop
    std::condition_variable progress;       // the run: a file started or finished, a worker left
    // The jobs from the first one still needed on: a job taken by the run
    // leaves the front once no worker holds it (a deque keeps the references
    // to the others valid), so the list gives its room back as the run goes.
    std::deque<Job> jobs;
    std::size_t dropped = 0;  // jobs gone from the front
    std::size_t count = 0;    // jobs in all

    Job& job(std::size_t index) { return jobs[index - dropped]; }
    std::size_t nextToStart = 0;
    std::size_t taken = 0;
    // The job the run waits on (none: SIZE_MAX). Only its start or finish, or a
    // worker leaving, wakes the run: a wake-up per file of every worker would
    // cost a switch of threads each, mostly to find the awaited job not done.
    std::size_t awaited = SIZE_MAX;
    std::size_t working = 0;  // workers not abandoned that have not left
    bool stopping = false;
};

namespace {

using State = Prefetcher::State;

bool mayStart(const State& s) { return s.nextToStart < s.count && s.nextToStart < s.taken + s.window; }

void work(const std::shared_ptr<State>& state) {
    State& s = *state;
    WorkerContexts contexts;  // this thread's own
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.workAvailable.wait(lock, [&] { return s.stopping || mayStart(s); });
        if (s.stopping) break;
        const std::size_t index = s.nextToStart++;
        Job& job = s.job(index);
        job.started = Clock::now();
        if (index == s.awaited) s.progress.notify_all();
        lock.unlock();
        xmlaccess::Document parsed;
        FileValidation outcome = validateFileInternal(s.inputs, job.path, &parsed, &contexts);
        if (s.afterPipeline) s.afterPipeline(outcome);
        lock.lock();
        // An abandoned worker has been replaced and is no longer counted.
        if (job.abandoned) {
            job.workerGone = true;
            lock.unlock();
            return;
        }
        job.outcome = std::make_unique<FileValidation>(std::move(outcome));
        job.finished = true;
        if (index == s.awaited) s.progress.notify_all();
        // The tree goes after the outcome is out, and outside the lock.
        lock.unlock();
        parsed = xmlaccess::Document();
        lock.lock();
    }
    --s.working;
    s.progress.notify_all();
}

// Starts one more worker; false when the system has no thread to give.
bool startWorker(const std::shared_ptr<State>& state) {
    // The thread owns a reference: the state outlives the pool that left it.
    if (!StartDetached([state] { work(state); })) return false;
    ++state->working;
    return true;
}

// Abandons the worker of a job that has run past its time limit: the job's
// outcome will be dropped and, unless the pool is stopping, a new worker takes
// its place.
void abandon(const std::shared_ptr<State>& state, Job& job) {
    job.abandoned = true;
    --state->working;
    if (!state->stopping) startWorker(state);
}

}  // namespace

Prefetcher::Prefetcher(PipelineInputs inputs, std::function<void(const FileValidation&)> afterPipeline,
                       std::vector<std::string> paths, std::chrono::nanoseconds timeout, std::size_t workers,
                       std::size_t window)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.inputs = std::move(inputs);
    s.afterPipeline = std::move(afterPipeline);
    s.timeout = timeout;
    s.window = std::max<std::size_t>(window, 1);
    s.count = paths.size();
    s.jobs.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) s.jobs[i].path = std::move(paths[i]);
    std::vector<std::string>().swap(paths);
    const std::lock_guard lock(s.mutex);
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        if (!startWorker(state_)) break;
    }
    if (s.working == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

Prefetcher::~Prefetcher() { Stop(); }

void Prefetcher::Add(std::string path) {
    State& s = *state_;
    const std::lock_guard lock(s.mutex);
    s.jobs.emplace_back().path = std::move(path);
    ++s.count;
    if (mayStart(s)) s.workAvailable.notify_one();
}

bool Prefetcher::IsNext(const std::string& path) const {
    const std::lock_guard lock(state_->mutex);
    return next_ < state_->count && state_->job(next_).path == path;
}

FileValidation Prefetcher::TakeNext() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    Job& job = s.job(next_);
    s.awaited = next_;
    std::optional<FileValidation> outcome;
    while (!outcome) {
        if (job.outcome) {
            outcome = std::move(*job.outcome);
            job.outcome.reset();
        } else if (job.started) {
            const Clock::time_point deadline = *job.started + s.timeout;
            if (!s.progress.wait_until(lock, deadline, [&] { return job.outcome != nullptr; })) {
                abandon(state_, job);
                outcome = timedOutFile(job.path, s.timeout);
            }
        } else if (s.working == 0) {
            // No worker is left (none could be started in place of an abandoned
            // one): the file is validated here, without the time limit, rather
            // than failed.
            ++s.nextToStart;
            job.started = Clock::now();
            lock.unlock();
            outcome = validateFileInternal(s.inputs, job.path);
            if (s.afterPipeline) s.afterPipeline(*outcome);
            lock.lock();
            job.finished = true;
        } else {
            s.progress.wait(lock, [&] { return job.outcome != nullptr || job.started || s.working == 0; });
        }
    }
    s.awaited = SIZE_MAX;
    // A file taken is done with: its path goes (an abandoned worker may still read it).
    if (job.finished) std::string().swap(job.path);
    ++next_;
    s.taken = next_;
    while (s.dropped < next_) {
        const Job& front = s.jobs.front();
        if (front.underWay() || (front.abandoned && !front.workerGone)) break;
        s.jobs.pop_front();
        ++s.dropped;
    }
    // The window moved on by one file: one worker may start it. Waking them all
    // would have every idle worker take the lock only to go back to sleep.
    s.workAvailable.notify_one();
    return std::move(*outcome);
}

void Prefetcher::Stop() {
    State& s = *state_;
    const std::lock_guard lock(s.mutex);
    s.stopping = true;
    s.workAvailable.notify_all();
    // A file under way is abandoned like one past its time limit: its worker
    // finishes it on its own and drops the outcome. Waiting for it would hold
    // up the end of an interrupted run for a file that is not in its report.
    for (Job& job : s.jobs) {
        if (job.underWay()) abandon(state_, job);
    }
}

}  // namespace valmoro::validator
