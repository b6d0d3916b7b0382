// Vocabulary of structural findings: the eleven error codes with their default
// bilingual messages and suggestions, the record in which structural validation
// builds a finding before it is copied into the report, and the exit codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace valmoro::errors {

using ErrorCode = std::string;

inline constexpr std::string_view kXSDValidation = "FA3-XSD-E001";     // not valid against the schema
inline constexpr std::string_view kXMLMalformed = "FA3-XML-E001";      // not well-formed
inline constexpr std::string_view kXMLUnexpectedEnd = "FA3-XML-E002";  // truncated or empty document
inline constexpr std::string_view kDocumentType = "FA3-XML-E003";      // well-formed, but declares a DTD
inline constexpr std::string_view kEncodingNotUTF8 = "FA3-ENC-E001";
inline constexpr std::string_view kByteOrderMark = "FA3-ENC-E002";  // read, but KSeF rejects it
inline constexpr std::string_view kFileNotFound = "FA3-IO-E001";
inline constexpr std::string_view kPermissionDenied = "FA3-IO-E002";
inline constexpr std::string_view kFileTooLarge = "FA3-IO-E003";
inline constexpr std::string_view kOverKSeFSize = "FA3-IO-E004";  // read, but over KSeF's own limit
inline constexpr std::string_view kSchemaChecksum = "FA3-SCH-E001";  // schema set not loadable

// Process and per-file exit codes; a run merges them by priority 11, 12, 1, 2, 0.
using ExitCode = int;
inline constexpr ExitCode kExitPass = 0;
inline constexpr ExitCode kExitStructural = 1;
inline constexpr ExitCode kExitSubstantive = 2;
inline constexpr ExitCode kExitUsage = 10;
inline constexpr ExitCode kExitSchema = 11;
inline constexpr ExitCode kExitIO = 12;
inline constexpr ExitCode kExitInterrupted = 130;   // SIGINT, or any second signal
inline constexpr ExitCode kExitTerminated = 143;    // SIGTERM

struct ErrorMessages {
    std::string MessagePL;
    std::string MessageEN;
    std::string SuggestionPL;
    std::string SuggestionEN;
};

// The source of a finding that breaks valmoro's own reading limit rather
// than XML or the schema: such a file may be well-formed, but valmoro does
// not read it.
inline constexpr std::string_view kReadLimitSource =
    "valmoro: granica odczytu pliku / valmoro: a limit of what it reads";

struct ValidationError {
    ErrorCode Code;
    std::string XPath;
    int Line = 0;
    int Column = 0;
    std::string Value;
    std::string NodeName;
    std::string MessagePL;
    std::string MessageEN;
    std::string SuggestionPL;
    std::string SuggestionEN;
    std::string RawLibxml2Msg;
    std::string SchemaType;
    std::string SchemaFacet;
    std::vector<std::string> SchemaAllowed;
    std::string SchemaConstraint;
    std::string SourceURL;
    // Where the rule behind the finding is written, when not the schema.
    std::string SourceRef;

    // Replaces each message only when the given text is not empty.
    ValidationError& WithCustomMessages(std::string_view pl, std::string_view en);
    ValidationError& WithRawMessage(std::string_view raw);
    ValidationError& WithValue(std::string_view value);
};

// Default texts of a code; an unknown code gives "Nieznany blad" / "Unknown error".
const ErrorMessages& GetMessages(std::string_view code);

// A finding with the code's default texts, at the given line and column (0 = unknown).
ValidationError NewValidationError(std::string_view code, int line, int column);

}  // namespace valmoro::errors
