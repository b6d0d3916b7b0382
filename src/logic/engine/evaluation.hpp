// How one registry rule is evaluated on one invoice: the evaluator's answer
// becomes a report::TriggeredRule with the rule's provenance; an evaluator that
// throws is contained as "EVALUATOR_PANIC". Evaluators themselves: see
// logic/engine/evaluator.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/engine/evaluator.hpp"
#include "logic/registry/registry.hpp"
#include "logic/engine/rule_context.hpp"
#include "logic/engine/rule_table.hpp"
#include "report/model.hpp"

namespace valmoro::logic {

// What the record of a rule that did not fail carries: the rule's provenance and
// default guidance copied from the registry (Full), or only its rule ID, result
// and reason code (Brief), for a run whose report shows such rules only as
// counts. A failed rule's record is complete either way.
enum class PassDetail { Full, Brief };

// The result of `rule` on one invoice. `invoice` is nullptr when the file's
// content could not be read: every LOGIC_RULE rule then fails with
// "<rule ID>_READ_ERROR". Result is "PASS", "FAIL" or "SKIP" (a rule without an
// evaluator, or an evaluator's skip answer); Severity and ClassificationTag are
// left to the dispatcher. May throw whatever the evaluator throws.
report::TriggeredRule evaluateRule(const RegistryRule& rule, const RuleContext* invoice,
                                   EvaluatorLookup evaluators = FindEvaluator,
                                   PassDetail passDetail = PassDetail::Full);

// evaluateRule that never throws: any exception becomes the EVALUATOR_PANIC result.
report::TriggeredRule safeEvaluateRule(const RegistryRule& rule, const RuleContext* invoice,
                                       EvaluatorLookup evaluators = FindEvaluator,
                                       PassDetail passDetail = PassDetail::Full);

// The same with the rule's evaluator already looked up (nullptr: it has none),
// for a run that evaluates the same rules on many files.
report::TriggeredRule evaluateResolvedRule(const RegistryRule& rule, const RuleContext* invoice, Evaluator evaluate,
                                           PassDetail passDetail);
report::TriggeredRule safeEvaluateResolvedRule(const RegistryRule& rule, const RuleContext* invoice,
                                               Evaluator evaluate, PassDetail passDetail);

// For a run whose report shows passed rules only as counts: nullopt when the
// rule passed (nothing of it is kept), else safeEvaluateResolvedRule's brief
// record. Most rules pass on most invoices, and their records would only be
// built to be dropped.
std::optional<report::TriggeredRule> safeEvaluateUnlessPassed(const RegistryRule& rule, const RuleContext* invoice,
                                                              Evaluator evaluate);

// The result of a failure inside a rule's evaluation: only RuleID, Result "FAIL",
// ReasonCode "EVALUATOR_PANIC", SourceRef and the two problem texts are set.
report::TriggeredRule evaluatorPanicResult(const RegistryRule& rule, std::string_view description);

// The rule's legal-basis steps as report steps (article references dropped).
std::vector<report::LegalBasisStep> convertLegalBasis(const std::vector<LegalBasisStep>& steps);

}  // namespace valmoro::logic
