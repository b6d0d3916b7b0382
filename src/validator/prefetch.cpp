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
    bool listedRegular = false;  // see FileReader::Read
    // Room for the outcome, made by the thread that lists the job: the worker
    // fills it, and the run, which takes it, frees it where it was made (a
    // block freed by another thread than the one that took it waits for that
    // thread's allocator lock).
    std::unique_ptr<FileValidation> room = std::make_unique<FileValidation>();
    // The filled room, once the worker is done with it.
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
    // The job whose start the run waits on (none: SIZE_MAX): it needs the
    // start time for the job's time limit.
    std::size_t awaited = SIZE_MAX;
    // The last job of the run of jobs the run waits to find finished, from the
    // next one to be taken on (none: SIZE_MAX). Only the job that completes that
    // run, or a worker leaving, wakes the run: a wake-up per file would cost a
    // switch of threads each, and waiting for a few files at once lets the run
    // take them in one go.
    std::size_t awaitedThrough = SIZE_MAX;
    std::size_t working = 0;  // workers not abandoned that have not left
    bool stopping = false;
};

namespace {

using State = Prefetcher::State;

bool mayStart(const State& s) { return s.nextToStart < s.count && s.nextToStart < s.taken + s.window; }

// The files validated ahead that the run waits for at most before it is woken:
// a few, and never more than half the window, so that the workers always have
// files to go on with while the run sleeps.
constexpr std::size_t kMaxFilesPerWakeUp = 8;

std::size_t filesPerWakeUp(const State& s) { return std::clamp<std::size_t>(s.window / 2, 1, kMaxFilesPerWakeUp); }

// The files a sleeping worker is woken for at least: it goes through them one
// after another, so that a wake-up (which on a virtual machine can cost as much
// as validating a small file) comes once for a few files.
constexpr std::size_t kMinFilesPerWorkerWakeUp = 4;

// The files that may start now.
std::size_t startable(const State& s) {
    const std::size_t end = std::min(s.taken + s.window, s.count);
    return end > s.nextToStart ? end - s.nextToStart : 0;
}

// Whether the run wakes a worker: when a few files may start, or the last
// files of the list.
bool wakeWorker(const State& s) {
    const std::size_t ready = startable(s);
    return ready >= std::min(kMinFilesPerWorkerWakeUp, s.window) || (ready > 0 && s.nextToStart + ready == s.count);
}

// Whether the jobs the run waits for are done with: the next one to be taken
// has its outcome and every other one up to awaitedThrough is finished or
// abandoned.
bool awaitedDone(State& s) {
    if (s.taken >= s.count || !s.job(s.taken).outcome) return false;
    for (std::size_t i = s.taken + 1; i <= s.awaitedThrough && i < s.count; ++i) {
        const Job& job = s.job(i);
        if (!job.finished && !job.abandoned) return false;
    }
    return true;
}

void work(const std::shared_ptr<State>& state) {
    State& s = *state;
    WorkerContexts contexts;  // this thread's own
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.workAvailable.wait(lock, [&] { return s.stopping || mayStart(s); });
        if (s.stopping) break;
        std::size_t index = s.nextToStart++;
        Job* job = &s.job(index);
        job->started = Clock::now();
        bool wakeRun = index == s.awaited;
        // Files follow one another without a wait while the window lets them:
        // one file's end and the next one's start take the lock once.
        xmlaccess::Document parsed;
        for (;;) {
            // Condition variables are signalled once the lock is given up, so
            // the thread woken does not at once wait for it.
            lock.unlock();
            if (wakeRun) s.progress.notify_all();
            // The last file's tree goes after its outcome is out, and outside the lock.
            parsed = xmlaccess::Document();
            FileValidation outcome =
                validateFileInternal(s.inputs, job->path, &parsed, &contexts, job->listedRegular);
            if (s.afterPipeline) s.afterPipeline(outcome);
            // Moved into its room before the lock is taken, so that the lock is
            // held for as short a time as can be: nobody else touches the room
            // of a job under way.
            *job->room = std::move(outcome);
            lock.lock();
            // An abandoned worker has been replaced and is no longer counted.
            if (job->abandoned) {
                job->workerGone = true;
                lock.unlock();
                return;
            }
            job->outcome = std::move(job->room);
            job->finished = true;
            wakeRun = s.awaitedThrough != SIZE_MAX && index >= s.taken && index <= s.awaitedThrough &&
                      awaitedDone(s);
            if (s.stopping || !mayStart(s)) break;
            index = s.nextToStart++;
            job = &s.job(index);
            job->started = Clock::now();
            wakeRun = wakeRun || index == s.awaited;
        }
        lock.unlock();
        if (wakeRun) s.progress.notify_all();
        parsed = xmlaccess::Document();
        lock.lock();
    }
    --s.working;
    lock.unlock();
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
                       std::vector<std::string> paths, const std::vector<bool>& listedRegular,
                       std::chrono::nanoseconds timeout, std::size_t workers, std::size_t window)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.inputs = std::move(inputs);
    s.afterPipeline = std::move(afterPipeline);
    s.timeout = timeout;
    s.window = std::max<std::size_t>(window, 1);
    s.count = paths.size();
    s.jobs.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        s.jobs[i].path = std::move(paths[i]);
        s.jobs[i].listedRegular = i < listedRegular.size() && listedRegular[i];
    }
    std::vector<std::string>().swap(paths);
    const std::lock_guard lock(s.mutex);
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        if (!startWorker(state_)) break;
    }
    if (s.working == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

Prefetcher::~Prefetcher() { Stop(); }

void Prefetcher::Add(std::string path, bool listedRegular) {
    // Listed with the next take, under the lock that one takes anyway: the
    // window keeps the workers that many files ahead of the run, so a file
    // listed a little later is not waited for.
    incoming_.emplace_back(std::move(path), listedRegular);
}

std::optional<FileValidation> Prefetcher::TakeIfNext(const std::string& path) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    for (auto& [more, listed] : incoming_) {
        Job& job = s.jobs.emplace_back();
        job.path = std::move(more);
        job.listedRegular = listed;
    }
    s.count += incoming_.size();
    incoming_.clear();
    if (next_ >= s.count || s.job(next_).path != path) return std::nullopt;
    Job& job = s.job(next_);
    std::unique_ptr<FileValidation> finished;  // a worker's outcome, moved out once the lock is given up
    std::optional<FileValidation> outcome;
    while (!outcome && !finished) {
        if (job.outcome) {
            finished = std::move(job.outcome);
        } else if (job.started) {
            // Woken when this job and the few started after it are done, or at
            // this job's time limit.
            s.awaitedThrough = std::max(next_, std::min(next_ + filesPerWakeUp(s), s.nextToStart) - 1);
            const Clock::time_point deadline = *job.started + s.timeout;
            const bool done = s.progress.wait_until(lock, deadline, [&] { return awaitedDone(s); });
            s.awaitedThrough = SIZE_MAX;
            if (!done && !job.outcome) {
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
            outcome = validateFileInternal(s.inputs, job.path, nullptr, nullptr, job.listedRegular);
            if (s.afterPipeline) s.afterPipeline(*outcome);
            lock.lock();
            job.finished = true;
        } else {
            // The file has not started: a worker is woken for it whatever the count.
            s.awaited = next_;
            if (mayStart(s)) s.workAvailable.notify_one();
            s.progress.wait(lock, [&] { return job.outcome != nullptr || job.started || s.working == 0; });
            s.awaited = SIZE_MAX;
        }
    }
    // A file taken is done with: its path goes (an abandoned worker may still read it).
    std::string takenPath;  // freed once the lock is given up
    if (job.finished) takenPath.swap(job.path);
    ++next_;
    s.taken = next_;
    while (s.dropped < next_) {
        const Job& front = s.jobs.front();
        if (front.underWay() || (front.abandoned && !front.workerGone)) break;
        s.jobs.pop_front();
        ++s.dropped;
    }
    // The window moved on by one file: once it has moved by a few, one worker
    // is woken for them. Waking them all would have every idle worker take the
    // lock only to go back to sleep.
    const bool startOne = wakeWorker(s);
    lock.unlock();
    if (startOne) s.workAvailable.notify_one();
    if (finished) return std::move(*finished);
    return outcome;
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
