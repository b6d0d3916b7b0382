// The rule registry: the one catalogue of business rules with their review
// status, classification, default severity, tag and legal provenance. Its JSON
// document is decoded, checked for provenance and sorted by rule ID when the
// program is built, and embedded in that form (registry_pack.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/shared_text.hpp"

namespace valmoro::logic {

// One step of a rule's chain of legal reasoning.
struct LegalBasisStep {
    report::SharedText TitlePL;
    report::SharedText TitleEN;
    report::SharedText ExcerptPL;
    report::SharedText ExcerptEN;
    report::SharedText Source;
    int64_t Page = 0;
    report::SharedText SourceEN;
    int64_t PageEN = 0;
    std::string ArticleRef;

    friend bool operator==(const LegalBasisStep&, const LegalBasisStep&) = default;
};

// One rule of the registry. Absent or null keys leave the zero value; only
// KsefEnforced keeps "absent" apart from false.
struct RegistryRule {
    std::string RuleID;
    std::string TitlePL;
    std::string TitleEN;
    std::string SourceTier;
    report::SharedText SourceURL;
    report::SharedText SourceRef;
    report::SharedText SourceQuotePL;
    report::SharedText SourceQuoteEN;
    std::string ArticleRef;
    report::SharedText QuoteHash;
    std::string QuoteType;
    std::string ArtifactSHA256;
    std::string ValidationType;
    std::string Classification;
    std::string AuditStatus;
    std::string Reviewer;
    std::string ReviewedAt;
    std::string Author;
    bool Active = false;
    std::string DeactivationReason;
    std::string ClassificationTag;
    std::string DefaultSeverity;
    bool Disableable = false;
    std::optional<bool> KsefEnforced;
    report::SharedText ProblemPL;
    report::SharedText ProblemEN;
    report::SharedText WhatToFixPL;
    report::SharedText WhatToFixEN;
    int64_t SourcePagePL = 0;
    report::SharedText SourcePassagePL;
    report::SharedText SourcePassageEN;
    report::SharedText PassageHash;
    std::vector<LegalBasisStep> LegalBasis;

    friend bool operator==(const RegistryRule&, const RegistryRule&) = default;
};

struct Registry {
    std::string RegistryVersion;
    std::string BrochureSHA256;
    std::vector<RegistryRule> Rules;

    friend bool operator==(const Registry&, const Registry&) = default;
};

// The embedded registry: decoded, checked (ValidateRegistry) and sorted when
// the program was built. Returns a fresh copy owned by the caller, or
// std::nullopt with *error (when given) set when the embedded bytes are damaged.
std::optional<Registry> LoadEmbeddedRegistry(std::string* error = nullptr);

// Decodes, checks (ValidateRegistry) and sorts any registry document (used by
// the build, tests and tools).
std::optional<Registry> LoadRegistryFromJSON(std::string_view document, std::string* error = nullptr);

// Decoding only, with Go encoding/json semantics: unknown keys ignored,
// absent or null keys leave zero values, wrong types are errors.
std::optional<Registry> DecodeRegistry(std::string_view document, std::string* error = nullptr);

// True for a rule that the dispatcher may evaluate as a single-file rule:
// active, "IMPLEMENTED", "OFFLINE_DETERMINISTIC", and written and reviewed by
// different people.
bool IsRuleEnforceable(const RegistryRule& rule);

// True for an active rule classified "BATCH_CHECK" (review status not tested).
bool IsActiveBatchRule(const RegistryRule& rule);

// The rule with this exact ID, or nullptr.
const RegistryRule* FindRule(const Registry& registry, std::string_view ruleID);

}  // namespace valmoro::logic
