// The engine: schema set start-up, the per-file worker with its time limit, and
// clean-up.
#include "validator/engine.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "validator/file_reader.hpp"
#include "validator/pipeline.hpp"
#include "validator/prefetch.hpp"
#include "validator/worker_lane.hpp"
#include "validator/xsd_validator.hpp"
#include "xmlaccess/library.hpp"

namespace valmoro::validator {
namespace {

// The one-record hand-over between a worker and ValidateFile. Shared by both,
// so a worker that outlives the wait still has somewhere to put its record,
// which then goes unread.
struct ResultSlot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<FileValidation> value;

    void put(FileValidation v) {
        {
            std::lock_guard lock(mutex);
            value = std::move(v);
        }
        ready.notify_one();
    }
};

// The files validated ahead of the next one to be taken, at most.
std::size_t prefetchWindow(std::size_t workers) { return 4 * workers; }

}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)) { xmlaccess::InitializeLibrary(); }

Engine::~Engine() {
    Cleanup();
    if (lane_) {
        lane_->Retire();
    }
}

std::optional<std::string> Engine::Initialize(const std::string& schemaFolder) {
    schema::Loader loader;
    loader.WithEnvironment(options_.environment);
    if (!schemaFolder.empty()) {
        loader.WithOverride(schemaFolder);
    }
    std::string error;
    std::optional<schema::LoadedSchemas> set = loader.Load(&error);
    if (!set) {
        return error;
    }
    schemas_ = std::move(set);
    xsdValidator_ = std::make_unique<XSDValidator>(EntityLoader(*schemas_));
    if (auto err = xsdValidator_->ParseSchema()) {
        return err;
    }
    initialized_ = true;
    return std::nullopt;
}

const schema::LoadedSchemas* Engine::GetSchemas() const { return schemas_ ? &*schemas_ : nullptr; }

PipelineInputs Engine::pipelineInputs() const {
    return PipelineInputs{initialized_, xsdValidator_ ? xsdValidator_->Compiled() : nullptr,
                          options_.beforePipeline};
}

std::size_t Engine::prefetchWorkers(std::size_t total) {
    // A single file gains nothing from a pool.
    if (total < 2) return 0;
    return std::min({AvailableCores(), kMaxPrefetchWorkers, total});
}

std::size_t Engine::PrefetchAhead(std::size_t total) const {
    const std::size_t workers = prefetchWorkers(total);
    return workers < 2 ? 0 : prefetchWindow(workers) + 1;
}

void Engine::Prefetch(std::vector<std::string> paths, std::size_t total,
                      const std::vector<bool>& listedRegular) const {
    stopPrefetch();
    const std::size_t workers = prefetchWorkers(std::max(total, paths.size()));
    if (workers < 2 || paths.empty()) return;
    try {
        prefetch_ = std::make_unique<Prefetcher>(pipelineInputs(), options_.afterPipeline, std::move(paths),
                                                 listedRegular, options_.fileTimeout, workers,
                                                 prefetchWindow(workers));
    } catch (const std::system_error&) {
        // No thread to be had: the files are validated one by one as they come.
    }
}

void Engine::PrefetchAlso(std::string path, bool listedRegular) const {
    if (prefetch_) prefetch_->Add(std::move(path), listedRegular);
}

void Engine::stopPrefetch() const {
    if (prefetch_) {
        prefetch_->Stop();
        prefetch_.reset();
    }
}

FileValidation Engine::ValidateFile(const std::string& path, bool listedRegular) const {
    if (prefetch_) {
        if (std::optional<FileValidation> outcome = prefetch_->TakeIfNext(path)) return std::move(*outcome);
        // Asked for something else than the list promised: validate as asked.
        stopPrefetch();
    }
    const auto deadline = std::chrono::steady_clock::now() + options_.fileTimeout;
    PipelineInputs inputs = pipelineInputs();
    if (!lane_) {
        lane_ = WorkerLane::Start();
        laneContexts_ = std::make_shared<WorkerContexts>();
        if (!lane_) {
            // No thread to be had (the system is out of them): validate here,
            // without the time limit, rather than fail a file that may be fine.
            return validateFileInternal(inputs, path, nullptr, nullptr, listedRegular);
        }
    }
    auto slot = std::make_shared<ResultSlot>();
    lane_->Submit([slot, inputs = std::move(inputs), path, listedRegular, after = options_.afterPipeline,
                   contexts = laneContexts_]() {
        xmlaccess::Document parsed;  // freed once the outcome is handed over
        FileValidation outcome = validateFileInternal(inputs, path, &parsed, contexts.get(), listedRegular);
        if (after) {
            after(outcome);
        }
        slot->put(std::move(outcome));
    });
    std::unique_lock lock(slot->mutex);
    if (slot->ready.wait_until(lock, deadline, [&] { return slot->value.has_value(); })) {
        return std::move(*slot->value);
    }
    // The worker runs on to the end of this file and then stops; its record
    // lands in the slot that nobody reads any more.
    lane_->Retire();
    lane_.reset();
    laneContexts_.reset();  // still the abandoned job's: the next lane gets its own
    return timedOutFile(path, options_.fileTimeout);
}

void Engine::Cleanup() {
    stopPrefetch();
    if (xsdValidator_) {
        xsdValidator_->Free();
    }
}

}  // namespace valmoro::validator
