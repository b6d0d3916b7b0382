// The per-file pipeline.
#include "validator/pipeline.hpp"

#include <exception>

#include "schema/checksum.hpp"
#include "schema/loaded_schemas.hpp"
#include "schema/value_forms.hpp"
#include "validator/date_time_text.hpp"
#include "validator/document_checks.hpp"
#include "validator/error_conversion.hpp"
#include "validator/file_reader.hpp"
#include "validator/ksef_intake.hpp"
#include "validator/xml_parser.hpp"
#include "validator/xsd_validator.hpp"

namespace valmoro::validator {
namespace {

// An attachment is a Zalacznik child of the root. Without a parsed document (a
// file that is not well-formed) its start tag in the bytes stands in.
bool hasAttachment(const xmlaccess::Document* document, std::string_view bytes) {
    if (document != nullptr && *document) return !document->Find("./*[local-name()='Zalacznik']").empty();
    return bytes.find("Zalacznik") != std::string_view::npos;
}

// A file that could not be validated further, with KSeF's intake findings after
// its one structural error.
FileValidation failedWithIntake(const ReadResult& read, const std::string& path, const errors::ValidationError& err,
                                std::vector<errors::ValidationError> intake, std::string digest) {
    FileValidation out = failedFile(read.Filename, path, err, errors::kExitStructural, std::move(digest));
    for (const errors::ValidationError& e : intake) out.result.Errors.push_back(errorToReportError(e));
    return out;
}

// A file that was read and validated: passed, or failed with the schema's
// findings and then KSeF's intake findings.
FileValidation validatedFile(ReadResult& read, const std::string& path, std::string digest,
                             const XSDValidation& validation, const std::vector<errors::ValidationError>& intake) {
    FileValidation out;
    if (validation.errors.empty() && intake.empty()) {
        out.result = report::NewXSDPassResult(read.Filename);
        out.exitCode = errors::kExitPass;
    } else {
        std::vector<report::ValidationError> converted;
        std::vector<int64_t> lines;
        converted.reserve(validation.errors.size() + intake.size());
        for (const XSDError& e : validation.errors) {
            converted.push_back(schemaErrorToReportError(e));
            if (e.Line > 0) {
                lines.push_back(e.Line);
            }
        }
        // After the schema's findings, as after any other structural error.
        for (const errors::ValidationError& e : intake) converted.push_back(errorToReportError(e));
        out.result = report::NewStructuralFailResult(read.Filename, std::move(converted));
        out.result.SchemaErrorsNotShown = static_cast<int64_t>(validation.omitted);
        if (!lines.empty()) {
            out.result.SourceContext = report::BuildSourceContext(read.Content, lines);
        }
        out.exitCode = errors::kExitStructural;
    }
    out.result.Path = path;
    out.result.FileSHA256 = std::move(digest);
    out.content = std::move(read.Content);
    return out;
}

FileValidation runPipeline(const PipelineInputs& inputs, const std::string& path, xmlaccess::Document* parsedOut,
                           WorkerContexts* contexts, bool listedRegular) {
    if (inputs.beforePipeline) {
        inputs.beforePipeline(path);
    }
    if (!inputs.initialized) {
        return failedFile(baseName(path), path, errors::NewValidationError(errors::kSchemaChecksum, 0, 0),
                          errors::kExitSchema);
    }

    ReadResult read = FileReader{}.Read(path, listedRegular);
    if (read.Error) {
        FileValidation failed = failedFile(read.Filename, path, *read.Error, read.ExitCode);
        failed.missing = read.Missing;
        return failed;
    }
    std::string digest = schema::ComputeSHA256(read.Content);

    // Every check reads the bytes as they are, so a finding's line and column
    // are the file's own. An enveloped signature is set aside only once libxml2
    // has read the whole file and found it to be one (see below).
    const std::string_view bytes = read.Content;
    // Looked for as the text of the namespace: most invoices are unsigned.
    const bool maybeSigned = bytes.find("xmldsig#") != std::string_view::npos;

    // The worker's validator of a schema, made anew when the run's schema is another.
    const auto validatorFor = [](std::optional<xmlaccess::SchemaValidator>& kept,
                                 const std::shared_ptr<const xmlaccess::Schema>& schema) {
        if (!kept || kept->schema() != schema) kept.emplace(schema);
        return &*kept;
    };
    // Referred to, not copied: a copy per file would have every worker count
    // the same schema's owners up and down.
    static const std::shared_ptr<const xmlaccess::Schema> kNoSchema;
    const std::shared_ptr<const xmlaccess::Schema>& screen = inputs.schemas ? inputs.schemas->Screen() : kNoSchema;
    xmlaccess::SchemaValidator* validator = contexts != nullptr ? validatorFor(contexts->screen, screen) : nullptr;
    // The reader found the bytes to be UTF-8.
    constexpr bool kKnownUTF8 = true;

    // Most files of a batch are well-formed and valid: one read of the parser
    // with the validation of the schema's screen attached, building no tree,
    // settles those. Any other file is read again below, in full, and validated
    // against the set as published for its findings; so is one
    // over KSeF's size limit, as only its tree tells whether it has an
    // attachment, and one that may be signed, as the schema knows no signature.
    if (validator != nullptr && !maybeSigned && read.SizeOnDisk <= kKSeFMaxInvoiceSize && !checkRootElement(bytes) &&
        XMLParser{}.AcceptsValid(bytes, contexts->parser, *validator, kKnownUTF8)) {
        std::vector<errors::ValidationError> intake =
            KSeFIntakeFindings(read.ByteOrderMark, read.SizeOnDisk, [] { return false; });
        return validatedFile(read, path, std::move(digest), {}, intake);
    }

    ParseResult parsed = XMLParser{}.Parse(bytes, contexts != nullptr ? &contexts->parser : nullptr, kKnownUTF8);
    // What KSeF would refuse although the file reads; found once, reported
    // with whatever else the file gets.
    const std::vector<errors::ValidationError> intake = KSeFIntakeFindings(
        read.ByteOrderMark, read.SizeOnDisk, [&] { return hasAttachment(&parsed.Document, bytes); });
    if (parsed.Error) {
        return failedWithIntake(read, path, *parsed.Error, intake, digest);
    }
    if (auto rootError = checkRootElement(bytes)) {
        return failedWithIntake(read, path, *rootError, intake, digest);
    }
    if (auto documentTypeError = checkDocumentType(parsed.Document, bytes)) {
        return failedWithIntake(read, path, *documentTypeError, intake, digest);
    }
    // A signed invoice is validated as the unsigned document the schema
    // describes: the signatures libxml2 read as such leave the tree. A
    // signature that is the root stays, and the root check named it above.
    if (maybeSigned) parsed.Document.RemoveSignatures();
    // libxml2 reads some lawful spellings of an xsd:dateTime otherwise than
    // the schema does (white space around it, the hour 24): it is given the
    // value as the schema reads it, and the findings the text as written.
    static const std::vector<std::string_view> kDateTimeElements = schema::ElementsOfForm(schema::ValueForm::DateTime);
    parsed.Document.RewriteElementTexts(schema::kFA3Namespace, kDateTimeElements, DateTimeForValidation);

    // The document of the well-formedness parse is the one validated: it was
    // parsed from the same bytes with the same options.
    const std::shared_ptr<const xmlaccess::Schema>& published =
        inputs.schemas ? inputs.schemas->Published() : kNoSchema;
    if (contexts != nullptr && published != screen) validator = validatorFor(contexts->published, published);
    XSDValidation validation = ValidateParsed(published, parsed.Document, bytes, validator);
    if (validation.error) {
        errors::ValidationError err = errors::NewValidationError(errors::kXSDValidation, 0, 0);
        err.WithRawMessage(*validation.error);
        return failedWithIntake(read, path, err, intake, digest);
    }
    FileValidation out = validatedFile(read, path, std::move(digest), validation, intake);
    if (parsedOut != nullptr) *parsedOut = std::move(parsed.Document);
    return out;
}

FileValidation internalFailure(const std::string& path, const std::string& what) {
    errors::ValidationError err = errors::NewValidationError(errors::kXSDValidation, 0, 0);
    err.WithCustomMessages("Wewnętrzny błąd walidatora: " + what, "Internal validator error: " + what);
    return failedFile(baseName(path), path, err, errors::kExitStructural);
}

}  // namespace

std::string formatDuration(std::chrono::nanoseconds d) {
    const auto count = d.count();
    if (count % 1'000'000'000 == 0 && count > 0) {
        long long s = count / 1'000'000'000;
        std::string out;
        if (s >= 3600) {
            out += std::to_string(s / 3600) + "h";
            s %= 3600;
            out += std::to_string(s / 60) + "m";
            s %= 60;
        } else if (s >= 60) {
            out += std::to_string(s / 60) + "m";
            s %= 60;
        }
        return out + std::to_string(s) + "s";
    }
    if (count % 1'000'000 == 0 && count > 0) {
        return std::to_string(count / 1'000'000) + "ms";
    }
    return std::to_string(count) + "ns";
}

FileValidation timedOutFile(const std::string& path, std::chrono::nanoseconds limit) {
    const std::string shown = formatDuration(limit);
    errors::ValidationError err = errors::NewValidationError(errors::kXSDValidation, 0, 0);
    err.WithCustomMessages("Przekroczono limit czasu walidacji pliku (>" + shown + "): " + path,
                           "File validation timed out (>" + shown + "): " + path);
    return failedFile(baseName(path), path, err, errors::kExitStructural);
}

FileValidation failedFile(const std::string& filename, const std::string& path, const errors::ValidationError& err,
                          errors::ExitCode exitCode, std::string sha256) {
    FileValidation out;
    out.result = report::NewStructuralFailResult(filename, {errorToReportError(err)});
    out.result.Path = path;
    out.result.FileSHA256 = std::move(sha256);
    out.exitCode = exitCode;
    return out;
}

FileValidation validateFileInternal(const PipelineInputs& inputs, const std::string& path,
                                    xmlaccess::Document* parsedOut, WorkerContexts* contexts, bool listedRegular) {
    // One broken file must never end the run: whatever escapes the pipeline
    // (the parsed document is released on the way out) becomes its finding.
    try {
        return runPipeline(inputs, path, parsedOut, contexts, listedRegular);
    } catch (const std::exception& e) {
        return internalFailure(path, e.what());
    } catch (...) {
        return internalFailure(path, "unknown failure");
    }
}

}  // namespace valmoro::validator
