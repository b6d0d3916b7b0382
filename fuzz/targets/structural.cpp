// Fuzz target: file intake and the whole structural pipeline (digest,
// well-formedness and encoding, root element, document type, signatures set
// aside, validation against the embedded FA(3) schema set, compiled once) on
// arbitrary bytes, then the schema-error hints and every text report of the
// result.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "hints/apply.hpp"
#include "schema/loader.hpp"
#include "validator/pipeline.hpp"
#include "validator/xsd_validator.hpp"
#include "xmlaccess/library.hpp"
#include "xmlaccess/token_reader.hpp"

namespace {

using valmoro::fuzz::Fail;

// Built once per process: the compiled schema set and the scratch file path.
struct Fixture {
    valmoro::schema::LoadedSchemas schemas;
    std::unique_ptr<valmoro::validator::XSDValidator> validator;
    std::string path;
};

Fixture* fixture = nullptr;

// The business rules read a file's bytes with the strict token reader; an
// invoice that libxml2 parsed and the schema accepted must read to its end
// there too, or the rules would silently see only part of it (a signed one
// included: the schema check sets its signature aside, and the rules pass over
// it).
bool readsToTheEnd(std::string_view content) {
    valmoro::xmlaccess::TokenReader reader(content);
    for (;;) {
        const auto kind = reader.Next().Kind;
        if (kind == valmoro::xmlaccess::TokenKind::End) return true;
        if (kind == valmoro::xmlaccess::TokenKind::Error) {
            std::fprintf(stderr, "token reader: %s at %zu\n", reader.ErrorMessage().c_str(), reader.ErrorOffset());
            return false;
        }
    }
}

bool holdsInternalError(const valmoro::report::FileResult& file) {
    for (const auto& e : file.Errors) {
        if (e.MessageEN.find("Internal validator error") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    valmoro::xmlaccess::InitializeLibrary();
    std::string error;
    auto schemas = valmoro::schema::LoadEmbedded(&error);
    if (!schemas) Fail(error);
    fixture = new Fixture{std::move(*schemas), nullptr, (valmoro::fuzz::ScratchFolder() / "invoice.xml").string()};
    fixture->validator =
        std::make_unique<valmoro::validator::XSDValidator>(valmoro::validator::EntityLoader(fixture->schemas));
    if (auto err = fixture->validator->ParseSchema()) Fail(*err);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace v = valmoro::validator;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    valmoro::fuzz::WriteScratch(fixture->path, bytes);

    const v::PipelineInputs inputs{true, fixture->validator->Compiled(), {}};
    v::FileValidation outcome = v::validateFileInternal(inputs, fixture->path);

    if (holdsInternalError(outcome.result)) Fail("an exception escaped the pipeline");

    // A worker keeps its parser and schema validator from file to file and
    // settles a valid file in one read without a tree: its outcome must be the
    // same in every finding.
    static v::WorkerContexts contexts;
    const v::FileValidation kept = v::validateFileInternal(inputs, fixture->path, nullptr, &contexts);
    if (kept.exitCode != outcome.exitCode) Fail("a worker's validation gives another exit code");
    if (kept.result.Errors.size() != outcome.result.Errors.size()) Fail("a worker's validation gives other findings");
    for (std::size_t i = 0; i < kept.result.Errors.size(); ++i) {
        const auto& a = kept.result.Errors[i];
        const auto& b = outcome.result.Errors[i];
        if (a.Code != b.Code || a.Line != b.Line || a.XPath != b.XPath || a.MessageEN != b.MessageEN ||
            a.RawLibxml2Msg != b.RawLibxml2Msg || a.Value != b.Value) {
            Fail("a worker's validation words a finding otherwise");
        }
    }
    if (outcome.result.Filename != "invoice.xml") Fail("file name lost");
    switch (outcome.exitCode) {
        case 0:
            if (!outcome.result.Errors.empty()) Fail("a valid file with findings");
            [[fallthrough]];
        case 1:
            if (outcome.content) {
                std::string_view expected = bytes;
                if (expected.starts_with("\xEF\xBB\xBF")) expected.remove_prefix(3);
                if (*outcome.content != expected) Fail("returned bytes differ from the file");
            } else if (outcome.exitCode == 0) {
                Fail("a valid file without its bytes");
            }
            break;
        case 12:
            if (outcome.content) Fail("bytes returned after an intake failure");
            break;
        default:
            Fail("unexpected exit code");
    }
    if (outcome.result.Errors.empty() != (outcome.exitCode == 0)) Fail("status and findings disagree");
    if (outcome.exitCode == 0 && !readsToTheEnd(*outcome.content)) {
        Fail("a valid invoice the business rules cannot read to its end");
    }

    // Not NewValidationResult: it hashes the running executable, once per run in
    // the program but once per input here.
    valmoro::report::ValidationResult result;
    result.ValidatorVersion = "0.0.0";
    outcome.result.Path = "invoice.xml";
    result.AddFileResult(outcome.result);
    valmoro::hints::ApplyHints(result);
    valmoro::fuzz::WriteTextReports(result);
    return 0;
}
