// The per-file pipeline that runs on the engine's worker thread: intake, digest,
// well-formedness and encoding, root element, document type, the setting aside
// of an enveloped signature, schema validation and the conversion of its
// findings into the file's result. It reads only what it is handed, so a worker
// abandoned after the time limit never touches the engine again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "validator/engine.hpp"
#include "validator/xsd_validator.hpp"
#include "xmlaccess/document.hpp"
#include "xmlaccess/xsd.hpp"

namespace valmoro::validator {

// The libxml2 contexts a worker thread keeps from one file to the next (see
// xmlaccess::Parser and xmlaccess::SchemaValidator). Each worker owns its own;
// they are never shared between threads.
struct WorkerContexts {
    xmlaccess::Parser parser;
    // For the schemas of the worker's last files: the screen of the one read,
    // and the published set of a full validation (made when first needed).
    std::optional<xmlaccess::SchemaValidator> screen;
    std::optional<xmlaccess::SchemaValidator> published;
};

struct PipelineInputs {
    bool initialized = false;
    // The worker's own reference: the schemas live until the last worker using them ends.
    std::shared_ptr<const CompiledSchemas> schemas;
    std::function<void(const std::string& path)> beforePipeline;
};

// Never throws: a fault inside the pipeline becomes the file's one
// "Internal validator error" finding. With `parsedOut`, a document that was
// schema-validated is moved there instead of being freed: freeing the tree of
// a large invoice takes a good part of its validation time, and the worker can
// do it after handing the outcome over. With `contexts`, the worker's own
// contexts parse and validate the file. `listedRegular`: see FileReader::Read.
FileValidation validateFileInternal(const PipelineInputs& inputs, const std::string& path,
                                    xmlaccess::Document* parsedOut = nullptr, WorkerContexts* contexts = nullptr,
                                    bool listedRegular = false);

// A failed file result holding one finding, named and placed as the engine
// names every file it could not validate.
FileValidation failedFile(const std::string& filename, const std::string& path, const errors::ValidationError& err,
                          errors::ExitCode exitCode, std::string sha256 = {});

// The outcome of a file whose worker ran longer than `limit`.
FileValidation timedOutFile(const std::string& path, std::chrono::nanoseconds limit);

// A time limit as messages write it: "30s", "1m30s", "250ms", "15ns".
std::string formatDuration(std::chrono::nanoseconds d);

}  // namespace valmoro::validator
