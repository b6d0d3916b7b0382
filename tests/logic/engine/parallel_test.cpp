// Spreading per-file work over threads: every index runs exactly once, whatever
// the number of threads, and a failing task surfaces after all have run.
#include "logic/engine/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace valmoro::logic {
namespace {

TEST(ParallelFor, EveryIndexRunsOnce) {
    for (const std::size_t threads : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
        std::vector<std::atomic<int>> runs(200);
        ParallelFor(runs.size(), threads, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << threads << " threads, " << i;
    }
    ParallelFor(0, 4, [](std::size_t) { FAIL() << "no task to run"; });
    EXPECT_GE(AvailableCores(), 1u);
}

TEST(ParallelFor, LowestFailingIndexIsRethrownAfterAllRan) {
    std::atomic<int> ran{0};
    try {
        ParallelFor(100, 4, [&](std::size_t i) {
            ++ran;
            if (i == 70 || i == 30) throw std::runtime_error("task " + std::to_string(i));
        });
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 30");
    }
    EXPECT_EQ(ran.load(), 100);
}

}  // namespace
}  // namespace valmoro::logic
