// The one-slot hand-over between the version-check thread and the run.
#include "update/background.hpp"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace valmoro::update {

// Done, not Answer, records that put has run, since the answer itself may be empty.
struct BackgroundCheck::Slot {
    std::mutex Mutex;
    std::condition_variable Filled;
    bool Done = false;
    std::optional<UpdateInfo> Answer;

    void put(std::optional<UpdateInfo> answer) {
        {
            std::lock_guard lock(Mutex);
            Answer = std::move(answer);
            Done = true;
        }
        // The waiter is woken only after the lock is released, so it does not block on the mutex
        // again.
        Filled.notify_all();
    }
};

BackgroundCheck BackgroundCheck::Start(std::string version, std::string manifestURL, CheckSettings settings) {
    auto slot = std::make_shared<Slot>();
    try {
        // The thread holds its own shared copy of the slot, so put stays valid after the
        // BackgroundCheck is gone.
        std::thread([slot, version = std::move(version), url = std::move(manifestURL),
                     settings = std::move(settings)] { slot->put(CheckForUpdate(version, url, settings)); })
            .detach();
    } catch (const std::system_error&) {
        // No thread to spare: the run goes on without the check.
        slot->put(std::nullopt);
    }
    return BackgroundCheck(std::move(slot));
}

std::optional<UpdateInfo> BackgroundCheck::Await(std::chrono::milliseconds limit) {
    std::unique_lock lock(slot_->Mutex);
    // The predicate ends the wait at once if put already ran. A time-out and an empty answer both
    // give nullopt. The answer is copied out, so a repeated Await returns it again.
    if (!slot_->Filled.wait_for(lock, limit, [this] { return slot_->Done; })) return std::nullopt;
    return slot_->Answer;
}

}  // namespace valmoro::update
