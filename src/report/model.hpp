// The result model of one validate run: the run, its files, their structural
// errors and business-rule outcomes. Its JSON form is the JSON report, which is
// also what render-pdf reads back. Field order here is the JSON key order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/shared_text.hpp"

namespace valmoro::report {

class FileStore;

// The failure of a report operation (writing, decoding): its message, or
// nullopt on success. Messages are short lower-case English, like the
// program's other error texts.
using Error = std::optional<std::string>;

// One step of a rule's legal reasoning, from the rule registry. The long texts
// of this record and of TriggeredRule are SharedText: the same rule's prose is
// held once per run, whatever the number of files it is reported on.
struct LegalBasisStep {
    SharedText TitlePL;
    SharedText TitleEN;
    SharedText ExcerptPL;
    SharedText ExcerptEN;
    SharedText Source;
    int64_t Page = 0;
    SharedText SourceEN;
    int64_t PageEN = 0;
};

// One structural finding of a file.
struct ValidationError {
    std::string Code;
    std::string XPath;
    int64_t Line = 0;
    int64_t Column = 0;
    std::string NodeName;
    std::string MessagePL;
    std::string MessageEN;
    std::string Value;
    std::string SuggestionPL;
    std::string SuggestionEN;
    std::string RawLibxml2Msg;
    std::string SchemaType;
    std::string SchemaFacet;
    std::vector<std::string> SchemaAllowed;
    std::string SchemaConstraint;
    std::string SourceRef;
    std::string SourceURL;
    // What the schema check found out beyond libxml2's message. Of an element
    // the schema does not expect where it stands: the elements that must stand
    // right before it and do not, in order, or (MissingBeforeIsOneOf) those of
    // which one is missing, with (MisplacedBefore) those of them that stand
    // after it, to be moved rather than added; or the namespace it belongs in.
    // Of an element whose content ends too soon: the elements that complete
    // it, in order, or (MissingChildIsOneOf) those of which one must come
    // first; of either choice (MissingBranches), what each branch needs, in
    // order. Read by the hints that explain the finding; no report writes them.
    std::vector<std::string> MissingBefore;
    bool MissingBeforeIsOneOf = false;
    std::vector<std::string> MisplacedBefore;
    std::string ExpectedNamespace;
    std::vector<std::string> MissingChildren;
    bool MissingChildIsOneOf = false;
    std::vector<std::vector<std::string>> MissingBranches;
};

// The outcome of one business rule on one file (or of a batch rule).
struct TriggeredRule {
    std::string RuleID;
    std::string Result;
    std::string Severity;
    std::string ClassificationTag;
    std::string ReasonCode;
    SharedText SourceRef;
    SharedText QuoteHash;
    SharedText SourceURL;
    SharedText ProblemPL;
    SharedText ProblemEN;
    SharedText FixPL;
    SharedText FixEN;
    SharedText QuotePL;
    SharedText QuoteEN;
    SharedText EvidenceValue;
    std::string EvidencePath;
    int64_t EvidenceLine = 0;
    std::string EvidenceType;
    SharedText CorrectionHint;
    std::string CorrectionHintEN;  // the hint's English form, when the hint holds words
    int64_t SourcePage = 0;
    SharedText SourcePassagePL;
    SharedText SourcePassageEN;
    SharedText PassageHash;
    std::vector<LegalBasisStep> LegalBasis;
};

// One knowledge-base hint attached to a file.
struct ValidationHint {
    std::string Code;
    std::string Severity;
    std::string XPath;
    int64_t Line = 0;
    int64_t Column = 0;
    std::string MessagePL;
    std::string MessageEN;
    std::string Value;
    std::string SuggestionPL;
};

// Line number -> the source lines around it (at most five), first one being
// line max(1, L-2). An empty map means "absent".
using SourceContextMap = std::map<int64_t, std::vector<std::string>>;

// The counts the run and the writers need of a file, whether it is held in
// memory or kept in a large run's store.
struct FileCounts {
    int64_t errors = 0;          // structural errors
    int64_t hints = 0;
    int64_t failedErrors = 0;    // failed rules of severity "error" (or none)
    int64_t failedWarnings = 0;  // failed rules of severity "warning"
    int64_t failedOther = 0;     // failed rules of any other severity

    // Counts the rule if it failed.
    void AddRule(const TriggeredRule& rule);
    // Adds the other's counts.
    void Add(const FileCounts& more);
};

// 20 per failed rule of any severity but "warning", 5 per failed warning, 20 per
// structural error up to five, capped at 100.
int64_t RiskScoreOf(const FileCounts& counts);

struct FileResult {
    std::string Filename;
    std::string FilePath;
    std::string Path;
    std::string FileSHA256;
    std::string Status;
    bool StructuralPass = false;
    bool SubstantivePass = false;
    int64_t RulesEvaluatedCount = 0;
    int64_t ViolationCount = 0;
    int64_t RiskScore = 0;
    std::vector<std::string> OnlineDependentUnchecked;
    std::string BlockerReason;
    // Why no single-file rule was evaluated on the file although rules were to
    // run (kRulesNotEvaluated...); "" when they were.
    std::string RulesNotEvaluated;
    std::vector<TriggeredRule> TriggeredRules;
    std::vector<ValidationError> Errors;
    // Schema errors past the validator's cap, not among Errors (0: all shown).
    int64_t SchemaErrorsNotShown = 0;
    std::vector<ValidationHint> Hints;
    SourceContextMap SourceContext;

    // Adds context for further lines; entries already present are kept.
    void AddSourceContext(std::string_view content, const std::vector<int64_t>& lines);
    // Its structural errors, hints and failed rules, as this record holds them.
    FileCounts Counts() const;
    // RiskScoreOf(Counts()).
    int64_t ComputeRiskScore() const;
};

struct Summary {
    int64_t TotalFiles = 0;
    int64_t Pass = 0;
    int64_t Fail = 0;
    int64_t HintCount = 0;
    int64_t ErrorCount = 0;
    int64_t WarningCount = 0;
    int64_t XSDErrorCount = 0;
};

struct Coverage {
    int64_t RulesEvaluated = 0;
    std::string SchemaVersion;
    std::string RegistryVersion;
};

struct ValidationResult {
    std::string ValidatorVersion;
    std::string ValidationTimestamp;
    std::string ReportSchemaVersion;
    std::string SidecarSHA256;
    std::string RulesetID;
    std::string RulesetSHA256;
    std::string PresetName;
    // How the run's validation profile came about (the profile's own source
    // description), the configuration file it read, if any, and how many rules
    // it runs otherwise than its preset alone would: the PDF report names them
    // on its first page, also when it is made later from the JSON report.
    std::string ProfileSource;
    std::string ConfigFile;
    int64_t ProfileRulesChanged = 0;
    // The day the date rules measured against (YYYY-MM-DD), and whether it was
    // given with --reference-date rather than being the day of the run.
    std::string ReferenceDate;
    bool ReferenceDateGiven = false;
    bool ExperimentalMathEnabled = false;
    bool StructuralPass = true;
    bool SubstantivePass = false;
    int64_t RulesEvaluatedCount = 0;
    std::vector<std::string> OnlineDependentUnchecked;
    std::string BlockerReason;
    std::vector<TriggeredRule> TriggeredRules;
    // TriggeredRules is the files' findings merged (stably by rule ID and reason
    // code, the files in the order of Results), made from the files' own records
    // when the JSON report is written instead of held as copies: it stays empty
    // until then. Only the JSON report shows the run's list.
    bool MergeRulesWhenWritten = false;
    int64_t ProcessingTimeMs = 0;
    // A run stopped by a signal reports only the files done before it; the
    // report says so, and how many files of the input list it leaves out.
    bool Interrupted = false;
    int64_t FilesNotValidated = 0;
    report::Summary Summary;
    std::optional<report::Coverage> Coverage;
    // The files held in memory: with a store, those after the kept ones.
    std::vector<FileResult> Results;
    // A large run's store of its files (file_store.hpp): the run's first
    // Store->Count() files are kept there and read back from it, and Results
    // holds the files after them. Null: every file is held in Results.
    std::shared_ptr<FileStore> Store;

    // Stores the file result (paths as given) and counts it.
    void AddFileResult(FileResult file);
    // The number of files of the run, kept ones included.
    std::size_t FileCount() const;
};

// A new run result stamped with the current UTC time and the executable's hash.
// Only the JSON report shows the hash: a run writing another format passes
// hashExecutable false and is spared reading the executable (several megabytes).
ValidationResult NewValidationResult(std::string_view version, std::string_view rulesetID,
                                     std::string_view rulesetSHA256, bool hashExecutable = true);
FileResult NewXSDPassResult(std::string_view filename);
FileResult NewStructuralFailResult(std::string_view filename, std::vector<ValidationError> errors);

// The note every report shows for a file with SchemaErrorsNotShown > 0.
struct Note {
    std::string PL;
    std::string EN;
};
Note SchemaErrorsNotShownNote(int64_t count);

// Why a file's rules were not evaluated: the file was refused when it was read,
// it is not well-formed XML (the rules would read only the part before the
// fault), its root is not the FA(3) Faktura (it is no invoice), it declares a
// document type (whose entities and defaults the rules would not see), or the
// rules' reader stopped before the end of the file for any other reason.
inline constexpr std::string_view kRulesNotEvaluatedNotRead = "FILE_NOT_READ";
inline constexpr std::string_view kRulesNotEvaluatedNotWellFormed = "NOT_WELL_FORMED";
inline constexpr std::string_view kRulesNotEvaluatedNotFA3 = "NOT_FA3_INVOICE";
inline constexpr std::string_view kRulesNotEvaluatedDocumentType = "DOCUMENT_TYPE_DECLARATION";
inline constexpr std::string_view kRulesNotEvaluatedNotReadToEnd = "NOT_READ_TO_END";
// The note every report shows for a file with RulesNotEvaluated set; nullopt
// when it is empty.
std::optional<Note> RulesNotEvaluatedNote(std::string_view reason);

// Makes the rule's texts and its legal basis share the pool's copies.
void ShareRuleTexts(TriggeredRule& rule, TextPool& pool);

// SHA-256 (lower-case hex) of the running executable; "" on any failure. Read
// once per process.
std::string ComputeSidecarSHA256();

// Source lines around each requested line; empty when nothing applies.
SourceContextMap BuildSourceContext(std::string_view content, const std::vector<int64_t>& lines);

}  // namespace valmoro::report
