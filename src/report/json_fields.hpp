// The JSON form of each record of the result model: key, member and whether an
// empty value is left out, in the order the keys are written. The JSON writer
// and reader both walk these tables, so the two can never disagree on a key.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report/model.hpp"

namespace valmoro::report::json {

// The pointer to a member of R that a row names, one alternative per member type the tables use.
// The reader visits this variant and picks its decode overload by the member's type, so a new
// member type needs both an alternative here and a matching decode overload in the reader.
template <class R>
using Member = std::variant<std::string R::*, SharedText R::*, int64_t R::*, bool R::*, std::vector<std::string> R::*,
                            std::vector<LegalBasisStep> R::*, std::vector<ValidationError> R::*,
                            std::vector<TriggeredRule> R::*, std::vector<ValidationHint> R::*,
                            std::vector<FileResult> R::*, SourceContextMap R::*, Summary R::*,
                            std::optional<Coverage> R::*>;

// For ValidationResult, the reader takes the Never keys as the ones every saved report has.
// DecodeSavedReport refuses a report that lacks any of them.
enum class Omit { Never, WhenEmpty };

// How a text is written: as it is, or (a file's name or path) escaped as every
// report names a file (textutil::EscapeName), which the reader turns back into
// the name's bytes.
enum class Text { AsIs, FileName };

// One row of a table: the JSON key, the member it fills, when it may be left out and how its text
// is written.
template <class R>
struct Field {
    // The reader tries an exact match against every row first. It then falls back to a case-folded
    // match, where the first row in table order wins, so "RULE_ID" or "Rule_Id" still fills
    // RuleID.
    std::string_view key;
    Member<R> member;
    Omit omit;
    // The reader applies textutil::UnescapeName only to std::string members, and only after the
    // value decoded without error.
    Text text = Text::AsIs;
};

// Record<R>::name is the record's type name as decoding errors show it.
template <class R>
struct Record;

// Short names that keep each table row on one line.
constexpr Omit kAlways = Omit::Never;
constexpr Omit kOmitEmpty = Omit::WhenEmpty;

template <>
struct Record<LegalBasisStep> {
    using R = LegalBasisStep;
    static constexpr std::string_view name = "LegalBasisStep";
    // The array length is written by hand and must equal the number of rows. A shorter brace list
    // leaves the trailing elements value-initialized, with an empty key and Omit::Never.
    static constexpr std::array<Field<R>, 8> fields{{
        {"title_pl", &R::TitlePL, kAlways},
        {"title_en", &R::TitleEN, kAlways},
        {"excerpt_pl", &R::ExcerptPL, kAlways},
        {"excerpt_en", &R::ExcerptEN, kOmitEmpty},
        {"source", &R::Source, kAlways},
        {"page", &R::Page, kOmitEmpty},
        {"source_en", &R::SourceEN, kOmitEmpty},
        {"page_en", &R::PageEN, kOmitEmpty},
    }};
};

template <>
struct Record<ValidationError> {
    using R = ValidationError;
    static constexpr std::string_view name = "ValidationError";
    // line and column are always written, so a position of zero still appears as 0. The optional
    // texts drop out when empty.
    static constexpr std::array<Field<R>, 17> fields{{
        {"code", &R::Code, kAlways},
        {"xpath", &R::XPath, kAlways},
        {"line", &R::Line, kAlways},
        {"column", &R::Column, kAlways},
        {"node_name", &R::NodeName, kOmitEmpty},
        {"message_pl", &R::MessagePL, kAlways},
        {"message_en", &R::MessageEN, kAlways},
        {"value", &R::Value, kOmitEmpty},
        {"suggestion_pl", &R::SuggestionPL, kOmitEmpty},
        {"suggestion_en", &R::SuggestionEN, kOmitEmpty},
        {"raw_libxml2_message", &R::RawLibxml2Msg, kOmitEmpty},
        {"schema_type", &R::SchemaType, kOmitEmpty},
        {"schema_facet", &R::SchemaFacet, kOmitEmpty},
        {"schema_allowed", &R::SchemaAllowed, kOmitEmpty},
        {"schema_constraint", &R::SchemaConstraint, kOmitEmpty},
        {"source_ref", &R::SourceRef, kOmitEmpty},
        {"source_url", &R::SourceURL, kOmitEmpty},
    }};
};

template <>
struct Record<TriggeredRule> {
    using R = TriggeredRule;
    static constexpr std::string_view name = "TriggeredRule";
    // legal_basis decodes element by element as LegalBasisStep records. A type error inside one is
    // reported with its full path, such as "field
    // results[2].triggered_rules[0].legal_basis[1].title_pl expects a text, found null"; null is
    // in fact skipped, so the message only arises for a number, bool, list or object.
    static constexpr std::array<Field<R>, 25> fields{{
        {"rule_id", &R::RuleID, kAlways},
        {"result", &R::Result, kAlways},
        {"severity", &R::Severity, kOmitEmpty},
        {"classification_tag", &R::ClassificationTag, kOmitEmpty},
        {"reason_code", &R::ReasonCode, kOmitEmpty},
        {"source_ref", &R::SourceRef, kAlways},
        {"quote_hash", &R::QuoteHash, kAlways},
        {"source_url", &R::SourceURL, kOmitEmpty},
        {"problem_pl", &R::ProblemPL, kOmitEmpty},
        {"problem_en", &R::ProblemEN, kOmitEmpty},
        {"fix_pl", &R::FixPL, kOmitEmpty},
        {"fix_en", &R::FixEN, kOmitEmpty},
        {"quote_pl", &R::QuotePL, kOmitEmpty},
        {"quote_en", &R::QuoteEN, kOmitEmpty},
        {"evidence_value", &R::EvidenceValue, kOmitEmpty},
        {"evidence_path", &R::EvidencePath, kOmitEmpty},
        {"evidence_line", &R::EvidenceLine, kOmitEmpty},
        {"evidence_type", &R::EvidenceType, kOmitEmpty},
        {"correction_hint", &R::CorrectionHint, kOmitEmpty},
        {"correction_hint_en", &R::CorrectionHintEN, kOmitEmpty},
        {"source_page", &R::SourcePage, kOmitEmpty},
        {"source_passage_pl", &R::SourcePassagePL, kOmitEmpty},
        {"source_passage_en", &R::SourcePassageEN, kOmitEmpty},
        {"passage_hash", &R::PassageHash, kOmitEmpty},
        {"legal_basis", &R::LegalBasis, kOmitEmpty},
    }};
};

template <>
struct Record<ValidationHint> {
    using R = ValidationHint;
    static constexpr std::string_view name = "ValidationHint";
    // Of the two suggestion texts that ValidationError has, only suggestion_pl has a row here. A
    // suggestion_en key in a hint's object matches no row and is ignored by the reader.
    static constexpr std::array<Field<R>, 9> fields{{
        {"code", &R::Code, kAlways},
        {"severity", &R::Severity, kOmitEmpty},
        {"xpath", &R::XPath, kAlways},
        {"line", &R::Line, kAlways},
        {"column", &R::Column, kAlways},
        {"message_pl", &R::MessagePL, kAlways},
        {"message_en", &R::MessageEN, kAlways},
        {"value", &R::Value, kOmitEmpty},
        {"suggestion_pl", &R::SuggestionPL, kOmitEmpty},
    }};
};

template <>
struct Record<FileResult> {
    using R = FileResult;
    static constexpr std::string_view name = "FileResult";
    // filename, file_path and path are the rows marked Text::FileName, and only filename is
    // written when empty. errors and hints are always written, while triggered_rules is left out
    // when empty. When reading, an explicit null empties any of these lists.
    static constexpr std::array<Field<R>, 18> fields{{
        {"filename", &R::Filename, kAlways, Text::FileName},
        {"file_path", &R::FilePath, kOmitEmpty, Text::FileName},
        {"path", &R::Path, kOmitEmpty, Text::FileName},
        {"file_sha256", &R::FileSHA256, kOmitEmpty},
        {"status", &R::Status, kAlways},
        {"structural_pass", &R::StructuralPass, kAlways},
        {"substantive_pass", &R::SubstantivePass, kAlways},
        {"rules_evaluated_count", &R::RulesEvaluatedCount, kAlways},
        {"violation_count", &R::ViolationCount, kAlways},
        {"risk_score", &R::RiskScore, kAlways},
        {"online_dependent_unchecked", &R::OnlineDependentUnchecked, kAlways},
        {"blocker_reason", &R::BlockerReason, kOmitEmpty},
        {"rules_not_evaluated", &R::RulesNotEvaluated, kOmitEmpty},
        {"triggered_rules", &R::TriggeredRules, kOmitEmpty},
        {"errors", &R::Errors, kAlways},
        {"schema_errors_not_shown", &R::SchemaErrorsNotShown, kOmitEmpty},
        {"hints", &R::Hints, kAlways},
        {"source_context", &R::SourceContext, kOmitEmpty},
    }};
};

template <>
struct Record<Summary> {
    using R = Summary;
    static constexpr std::string_view name = "Summary";
    // Every count here is always written, so a run with no failures still shows "fail": 0.
    static constexpr std::array<Field<R>, 7> fields{{
        {"total_files", &R::TotalFiles, kAlways},
        {"pass", &R::Pass, kAlways},
        {"fail", &R::Fail, kAlways},
        {"hint_count", &R::HintCount, kAlways},
        {"error_count", &R::ErrorCount, kAlways},
        {"warning_count", &R::WarningCount, kAlways},
        {"xsd_error_count", &R::XSDErrorCount, kAlways},
    }};
};

template <>
struct Record<Coverage> {
    using R = Coverage;
    static constexpr std::string_view name = "Coverage";
    // Coverage sits in an optional. The reader creates it only when the key holds an object, and
    // null resets it.
    static constexpr std::array<Field<R>, 3> fields{{
        {"rules_evaluated", &R::RulesEvaluated, kAlways},
        {"schema_version", &R::SchemaVersion, kAlways},
        {"registry_version", &R::RegistryVersion, kAlways},
    }};
};

template <>
struct Record<ValidationResult> {
    using R = ValidationResult;
    static constexpr std::string_view name = "ValidationResult";
    // The Never rows here are exactly the keys DecodeSavedReport requires. A report lacking
    // ruleset_id and summary fails with "not a valmoro JSON report: missing keys ruleset_id,
    // summary", named in the order of these rows. The results row is found by its key and member,
    // not by its place, so its elements are decoded as the parser closes them wherever the key
    // stands.
    static constexpr std::array<Field<R>, 25> fields{{
        {"validator_version", &R::ValidatorVersion, kAlways},
        {"validation_timestamp", &R::ValidationTimestamp, kAlways},
        {"report_schema_version", &R::ReportSchemaVersion, kAlways},
        {"sidecar_sha256", &R::SidecarSHA256, kAlways},
        {"ruleset_id", &R::RulesetID, kAlways},
        {"ruleset_sha256", &R::RulesetSHA256, kAlways},
        {"preset_name", &R::PresetName, kOmitEmpty},
        {"profile_source", &R::ProfileSource, kOmitEmpty},
        {"config_file", &R::ConfigFile, kOmitEmpty},
        {"profile_rules_changed", &R::ProfileRulesChanged, kOmitEmpty},
        {"reference_date", &R::ReferenceDate, kOmitEmpty},
        {"reference_date_given", &R::ReferenceDateGiven, kOmitEmpty},
        {"experimental_math_enabled", &R::ExperimentalMathEnabled, kAlways},
        {"structural_pass", &R::StructuralPass, kAlways},
        {"substantive_pass", &R::SubstantivePass, kAlways},
        {"rules_evaluated_count", &R::RulesEvaluatedCount, kAlways},
        {"online_dependent_unchecked", &R::OnlineDependentUnchecked, kAlways},
        {"blocker_reason", &R::BlockerReason, kOmitEmpty},
        {"triggered_rules", &R::TriggeredRules, kOmitEmpty},
        {"processing_time_ms", &R::ProcessingTimeMs, kOmitEmpty},
        {"interrupted", &R::Interrupted, kOmitEmpty},
        {"files_not_validated", &R::FilesNotValidated, kOmitEmpty},
        {"summary", &R::Summary, kAlways},
        {"coverage", &R::Coverage, kOmitEmpty},
        {"results", &R::Results, kAlways},
    }};
};

}  // namespace valmoro::report::json
