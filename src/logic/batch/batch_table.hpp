// The batch rules: one row per rule binding its ID to its check and to the texts
// its findings carry (problem, fix, evidence path, correction hint). Kept apart
// from the single-file rule table because batch rules see the whole run.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "logic/batch/batch_index.hpp"

namespace valmoro::logic {

using BatchEvaluator = std::vector<BatchViolation> (*)(const BatchIndex& index);

// A finding's own texts; the registry's problem and fix texts take precedence.
struct BatchFindingTexts {
    std::string_view ProblemPL;
    std::string_view ProblemEN;
    std::string_view FixPL;
    std::string_view FixEN;
    std::string_view EvidencePath;
    std::string_view CorrectionHint;
    std::string_view CorrectionHintEN;
};

struct BatchRuleBinding {
    std::string_view RuleID;
    BatchEvaluator Evaluate;
    BatchFindingTexts Texts;
};

// Every batch rule, sorted by rule ID: the order their findings are reported in.
std::span<const BatchRuleBinding> BatchRuleTable();

// The texts of a batch rule's findings; all empty for any other rule ID.
const BatchFindingTexts& batchViolationGuidance(std::string_view ruleID);

}  // namespace valmoro::logic
