#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "validator/worker_lane.hpp"

namespace valmoro::validator {
namespace {

// Tests here leave workers behind on purpose (abandoned after a time-out or a
// clean-up); the program waits for them before it ends, as static objects they
// may still use are destroyed on the way out.
class DetachedThreadsEnd : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_TRUE(WaitForDetachedThreads(std::chrono::seconds(60))) << "a worker thread never ended";
    }
};

[[maybe_unused]] const auto* const kWaitAtEnd = ::testing::AddGlobalTestEnvironment(new DetachedThreadsEnd);

TEST(DetachedThreads, WaitEndsWhenTheLastThreadHasEnded) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(StartDetached([released, &done] {
            released.wait();
            ++done;
        }));
    }
    EXPECT_FALSE(WaitForDetachedThreads(std::chrono::milliseconds(50)));
    release.set_value();
    EXPECT_TRUE(WaitForDetachedThreads(std::chrono::seconds(60)));
    EXPECT_EQ(done.load(), 3);
}

}  // namespace
}  // namespace valmoro::validator
