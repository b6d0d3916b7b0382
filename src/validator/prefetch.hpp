// Validation ahead of the run. A batch of invoices is validated one file after
// another, but each file's pipeline depends on nothing but the file and the
// compiled schema, so while the run collects one result a small pool of workers
// already validates the next files of its list. Results are handed out strictly
// in list order and are the same as one worker would give; each file keeps its
// own time limit, counted from the moment a worker starts on it, and a worker
// that overruns is abandoned and replaced, as the single worker is.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "textutil/cores.hpp"
#include "validator/engine.hpp"
#include "validator/pipeline.hpp"

namespace valmoro::validator {

using textutil::AvailableCores;  // threads the machine lets this process run at once

class Prefetcher {
public:
    // Starts `workers` threads (at least one) on `paths`, at most `window` files
    // ahead of the next one to be taken. Throws std::system_error when not even
    // one thread can be started.
    // `listedRegular` holds each path's flag for FileReader::Read (none: false).
    Prefetcher(PipelineInputs inputs, std::function<void(const FileValidation&)> afterPipeline,
               std::vector<std::string> paths, const std::vector<bool>& listedRegular,
               std::chrono::nanoseconds timeout, std::size_t workers, std::size_t window);
    ~Prefetcher();
    Prefetcher(const Prefetcher&) = delete;
    Prefetcher& operator=(const Prefetcher&) = delete;

    // Adds a file at the end of the list; it is listed for the workers when
    // the next file is taken.
    void Add(std::string path, bool listedRegular = false);

    // The next file's outcome when `path` is the next file of the list (none
    // otherwise, and nothing is taken): waits for it, or fails the file for its
    // time limit once its worker has run longer than that.
    std::optional<FileValidation> TakeIfNext(const std::string& path);

    // Starts no further file; files under way are abandoned (their workers
    // finish them and drop the outcomes). Does not wait. Safe to call more
    // than once.
    void Stop();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::size_t next_ = 0;
    std::vector<std::pair<std::string, bool>> incoming_;  // added since the last take, with their flags
};

}  // namespace valmoro::validator
