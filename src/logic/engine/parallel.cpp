// A shared counter hands out indexes; each thread keeps the first exception of
// its own tasks, and the lowest index among them is rethrown.
#include "logic/engine/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace valmoro::logic {

void ParallelFor(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task) {
    struct Failure {
        std::size_t index = SIZE_MAX;
        std::exception_ptr error;
    };
    std::atomic<std::size_t> next{0};
    // Helpers are the threads besides the calling one, never more than there are tasks: threads=8
    // and count=3 give 2 helpers, while threads 0 or 1, or count 0 or 1, give none and the caller
    // runs everything.
    const std::size_t helpers = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
    std::vector<Failure> failures(helpers + 1);
    const auto run = [&](Failure& failure) {
        // fetch_add hands each index to exactly one thread, so the indexes a thread gets only grow
        // and the first exception it keeps is its lowest.
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                task(i);
            } catch (...) {
                if (!failure.error) failure = {i, std::current_exception()};
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            pool.emplace_back(run, std::ref(failures[t + 1]));
        } catch (const std::system_error&) {
            // A helper the system cannot start leaves its slot empty, and its share goes to the
            // threads already running.
            break;
        }
    }
    run(failures[0]);
    for (std::thread& thread : pool) thread.join();
    // Empty slots keep SIZE_MAX, so any slot holding an error wins the minimum; that slot's index
    // is the lowest throwing index overall.
    const auto first = std::min_element(failures.begin(), failures.end(),
                                        [](const Failure& a, const Failure& b) { return a.index < b.index; });
    if (first->error) std::rethrow_exception(first->error);
}

}  // namespace valmoro::logic
