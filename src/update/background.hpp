// The version check beside a validate run: started early on its own thread, its
// answer collected at the end with a bounded wait. A check that has not answered
// by then is abandoned; it ends by itself at its own deadline and its late answer
// is dropped.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "update/check.hpp"

namespace valmoro::update {

class BackgroundCheck {
public:
    // Starts CheckForUpdate on its own thread. InitializeNetwork() must have run.
    static BackgroundCheck Start(std::string version, std::string manifestURL, CheckSettings settings = {});

    // The answer, waiting at most `limit` for it; an answer that is already there
    // is taken at once. Nothing on time-out or when there is nothing to report.
    std::optional<UpdateInfo> Await(std::chrono::milliseconds limit);

    struct Slot;

private:
    explicit BackgroundCheck(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    // Shared with the checking thread, which may outlive this object.
    std::shared_ptr<Slot> slot_;
};

}  // namespace valmoro::update
