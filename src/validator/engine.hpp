// The structural-validation engine of one validate run: it loads and verifies
// the FA(3) schema set once, compiles it once, and validates one file at a time
// on a worker thread with a time limit, returning the file's result, exit code
// and bytes. Nothing that happens to one file is an error of the engine.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/errors.hpp"
#include "report/model.hpp"
#include "schema/loaded_schemas.hpp"
#include "schema/loader.hpp"

namespace valmoro::validator {

class XSDValidator;
class WorkerLane;
class Prefetcher;
struct PipelineInputs;
struct WorkerContexts;

// The outcome of one file.
struct FileValidation {
    report::FileResult result;
    // 0 valid, 1 structural failure, 11 engine not initialised, 12 intake failure.
    errors::ExitCode exitCode = errors::kExitPass;
    // The bytes as read, less a UTF-8 byte-order mark, any signature still in
    // place; present only when schema validation ran (valid or schema errors).
    std::optional<std::string> content;
    // The file did not exist when it was read (it may have existed when it was
    // listed): a folder's temporary file that is gone can then be passed over.
    bool missing = false;
};

// Settings the validate run leaves at their defaults. Tests shorten the limit
// and watch the worker through the hooks.
struct EngineOptions {
    // How long ValidateFile waits for one file's worker.
    std::chrono::nanoseconds fileTimeout = std::chrono::seconds(30);
    // Called on the worker thread before and after the file's pipeline.
    std::function<void(const std::string& path)> beforePipeline;
    std::function<void(const FileValidation& outcome)> afterPipeline;
    // Where KSEF_SCHEMA_PATH, USERPROFILE and HOME are read from.
    schema::EnvironmentLookup environment = schema::ProcessEnvironment;
};

class Engine {
public:
    // Initialises libxml2 for the process; construct on the main thread before
    // any file is validated.
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads the schema set (the --schema folder when not empty, else the
    // environment, per-user or embedded set) and compiles it. Any error means
    // the schema set cannot be used: the run reports "FA3-SCH-E001" with the
    // error's text and ends with exit code 11. Call once, before the first file.
    [[nodiscard]] std::optional<std::string> Initialize(const std::string& schemaFolder);

    // The loaded set (its RulesetID and MainSHA256 go into the report); null
    // before Initialize has loaded it.
    const schema::LoadedSchemas* GetSchemas() const;

    // Validates one file (the run passes the cleaned absolute path) on the
    // engine's worker thread and waits at most the file time limit for it. The
    // result's Path is the path as passed. Call from one thread at a time.
    // `listedRegular`: the run's listing found the path to be a regular file
    // and no link (see FileReader::Read).
    FileValidation ValidateFile(const std::string& path, bool listedRegular = false) const;

    // Announces the files that ValidateFile will be asked for next, in that
    // order: spare cores then validate them ahead (at most a few files ahead),
    // and each call for the next of them collects its outcome, which is the
    // same as without the announcement. A call for any other path, a new
    // announcement (an empty one too) and Cleanup end the validation ahead at
    // once: no further file starts, and files under way are finished by their
    // workers and dropped. Each file's time limit counts from the moment a
    // worker starts on it. A list of `total` files (0: paths.size()) may be
    // announced in parts: the first paths here, each next one with
    // PrefetchAlso, PrefetchAhead(total) of them listed beyond the next file
    // to be taken, so that a long list is never held twice. `listedRegular`
    // holds ValidateFile's flag for each path (none: false).
    void Prefetch(std::vector<std::string> paths, std::size_t total = 0,
                  const std::vector<bool>& listedRegular = {}) const;
    // Announces the next file of the list after those announced so far.
    void PrefetchAlso(std::string path, bool listedRegular = false) const;
    // How many files the validation ahead of a list of `total` files needs
    // announced beyond the next one to be taken (0: none runs for it).
    std::size_t PrefetchAhead(std::size_t total) const;

    // Frees the compiled schema. Safe to
    // call more than once, after a failed Initialize, and while an abandoned
    // worker still validates (it keeps its own reference to the schema).
    void Cleanup();

private:
    // More workers than this add memory (a parsed document each) more than speed.
    static constexpr std::size_t kMaxPrefetchWorkers = 8;

    PipelineInputs pipelineInputs() const;
    void stopPrefetch() const;
    // Workers for validating a list of `total` files ahead (below 2: none).
    static std::size_t prefetchWorkers(std::size_t total);

    EngineOptions options_;
    std::optional<schema::LoadedSchemas> schemas_;
    std::unique_ptr<XSDValidator> xsdValidator_;
    bool initialized_ = false;
    // The current worker; replaced after a file overran its time limit.
    mutable std::shared_ptr<WorkerLane> lane_;
    // The libxml2 contexts of the current worker, used by its jobs alone.
    mutable std::shared_ptr<WorkerContexts> laneContexts_;
    // Validation ahead of the run, after Prefetch.
    mutable std::unique_ptr<Prefetcher> prefetch_;
};

inline std::unique_ptr<Engine> NewEngine() { return std::make_unique<Engine>(); }

}  // namespace valmoro::validator
