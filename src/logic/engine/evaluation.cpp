// Evaluation of one rule on one invoice and the containment of evaluator failures.
#include "logic/engine/evaluation.hpp"

#include <exception>
#include <optional>

#include "logic/guidance/guidance.hpp"

namespace valmoro::logic {

namespace {

// What every record carries: which rule, and a pass until the evaluator says otherwise.
report::TriggeredRule briefResult(const RegistryRule& rule) {
    report::TriggeredRule r;
    r.RuleID = rule.RuleID;
    // Only RuleID, Result and ReasonCode are set here; the rule's texts are attached separately
    // according to PassDetail, so a passed Brief record stays small.
    r.Result = "PASS";
    r.ReasonCode = "OK";
    return r;
}

// The rule's provenance and default guidance, copied from the registry.
void addRuleTexts(report::TriggeredRule& r, const RegistryRule& rule) {
    r.SourceRef = rule.SourceRef;
    r.QuoteHash = rule.QuoteHash;
    r.SourceURL = rule.SourceURL;
    r.QuotePL = rule.SourceQuotePL;
    r.QuoteEN = rule.SourceQuoteEN;
    r.SourcePage = rule.SourcePagePL;
    r.SourcePassagePL = rule.SourcePassagePL;
    r.SourcePassageEN = rule.SourcePassageEN;
    r.PassageHash = rule.PassageHash;
    r.LegalBasis = convertLegalBasis(rule.LegalBasis);
    r.ProblemPL = rule.ProblemPL;
    r.ProblemEN = rule.ProblemEN;
    r.FixPL = rule.WhatToFixPL;
    r.FixEN = rule.WhatToFixEN;
}

// A skip is a passed outcome whose ReasonCode begins with "SKIP:"; a failed outcome with that
// prefix is still treated as a failure by completeFromOutcome.
bool isSkip(const Outcome& outcome) { return std::string_view(outcome.ReasonCode).starts_with("SKIP:"); }

// The record of a rule whose evaluator ran, from the record of its brief result.
void completeFromOutcome(report::TriggeredRule& result, const RegistryRule& rule, const RuleContext& invoice,
                         Outcome outcome, PassDetail passDetail) {
    // A plain pass keeps the record's PASS and OK and drops the outcome's own reason code; only a
    // skip's code is carried over.
    if (outcome.Passed) {
        if (isSkip(outcome)) {
            result.Result = "SKIP";
            result.ReasonCode = std::move(outcome.ReasonCode);
        }
        return;
    }
    // In Brief mode the texts were not added up front, so a failure attaches them here; in full
    // mode evaluateResolvedRule has already copied them.
    if (passDetail == PassDetail::Brief) addRuleTexts(result, rule);
    result.Result = "FAIL";
    result.ReasonCode = std::move(outcome.ReasonCode);
    // Only failures get guidance that depends on the invoice; passes and skips keep at most the
    // registry's default texts.
    applyTriggeredRuleGuidance(result, rule, invoice);
}

}  // namespace

// Copies each registry step into the report's step type field by field, keeping the order; an
// empty input gives an empty vector.
std::vector<report::LegalBasisStep> convertLegalBasis(const std::vector<LegalBasisStep>& steps) {
    std::vector<report::LegalBasisStep> out;
    out.reserve(steps.size());
    for (const LegalBasisStep& s : steps) {
        out.push_back({s.TitlePL, s.TitleEN, s.ExcerptPL, s.ExcerptEN, s.Source, s.Page, s.SourceEN, s.PageEN});
    }
    return out;
}

report::TriggeredRule evaluateRule(const RegistryRule& rule, const RuleContext* invoice, EvaluatorLookup evaluators,
                                   PassDetail passDetail) {
    // The evaluator lookup is made only for a LOGIC_RULE with an invoice context; otherwise
    // evaluateResolvedRule reports the rule without one.
    const bool runs = invoice != nullptr && rule.ValidationType == "LOGIC_RULE";
    return evaluateResolvedRule(rule, invoice, runs ? evaluators(rule.RuleID) : nullptr, passDetail);
}

report::TriggeredRule evaluateResolvedRule(const RegistryRule& rule, const RuleContext* invoice, Evaluator evaluate,
                                           PassDetail passDetail) {
    report::TriggeredRule result = briefResult(rule);
    const bool brief = passDetail == PassDetail::Brief;
    // With full detail every record carries the rule's texts, passes included; Brief defers them
    // to failures.
    if (!brief) addRuleTexts(result, rule);
    // Schema-facet rules are enforced by the XSD pass; other non-logic types have
    // nothing to run.
    if (rule.ValidationType != "LOGIC_RULE") return result;
    // A null context means the invoice could not be read, so the rule fails with a code built from
    // its ID: rule R1 gives R1_READ_ERROR.
    if (invoice == nullptr) {
        if (brief) addRuleTexts(result, rule);
        result.Result = "FAIL";
        result.ReasonCode = rule.RuleID + "_READ_ERROR";
        return result;
    }
    // An active logic rule with no evaluator is reported as a skip, neither a pass nor a failure.
    if (evaluate == nullptr) {
        result.Result = "SKIP";
        result.ReasonCode = "LOGIC_RULE_NOT_IMPLEMENTED";
        return result;
    }
    completeFromOutcome(result, rule, *invoice, evaluate(*invoice), passDetail);
    return result;
}

std::optional<report::TriggeredRule> safeEvaluateUnlessPassed(const RegistryRule& rule, const RuleContext* invoice,
                                                              Evaluator evaluate) {
    // Cases that involve no evaluator call take the full path with Brief detail, which records
    // read errors, missing evaluators and non-logic rules.
    if (invoice == nullptr || evaluate == nullptr || std::string_view(rule.ValidationType) != "LOGIC_RULE") {
        return safeEvaluateResolvedRule(rule, invoice, evaluate, PassDetail::Brief);
    }
    try {
        Outcome outcome = evaluate(*invoice);
        // A plain pass returns nullopt, so no record is built at all; callers can then keep only
        // failures and skips.
        if (outcome.Passed && !isSkip(outcome)) return std::nullopt;
        report::TriggeredRule result = briefResult(rule);
        completeFromOutcome(result, rule, *invoice, std::move(outcome), PassDetail::Brief);
        return result;
    } catch (const std::exception& e) {
        return evaluatorPanicResult(rule, e.what());
    } catch (...) {
        return evaluatorPanicResult(rule, "unknown exception");
    }
}

// The panic record carries only the source reference and a Polish and English problem text naming
// the rule and the exception's message; the other texts stay empty.
report::TriggeredRule evaluatorPanicResult(const RegistryRule& rule, std::string_view description) {
    report::TriggeredRule r;
    r.RuleID = rule.RuleID;
    r.Result = "FAIL";
    r.ReasonCode = "EVALUATOR_PANIC";
    r.SourceRef = rule.SourceRef;
    r.ProblemPL = "Wewnetrzny blad ewaluatora reguly " + rule.RuleID + ": " + std::string(description);
    r.ProblemEN = "Internal evaluator panic in rule " + rule.RuleID + ": " + std::string(description);
    return r;
}

report::TriggeredRule safeEvaluateRule(const RegistryRule& rule, const RuleContext* invoice,
                                       EvaluatorLookup evaluators, PassDetail passDetail) {
    // The lookup in evaluateRule runs inside this try as well, so an exception from it is
    // contained the same way as one from the evaluator.
    try {
        return evaluateRule(rule, invoice, evaluators, passDetail);
    } catch (const std::exception& e) {
        return evaluatorPanicResult(rule, e.what());
    } catch (...) {
        return evaluatorPanicResult(rule, "unknown exception");
    }
}

report::TriggeredRule safeEvaluateResolvedRule(const RegistryRule& rule, const RuleContext* invoice,
                                               Evaluator evaluate, PassDetail passDetail) {
    try {
        return evaluateResolvedRule(rule, invoice, evaluate, passDetail);
    } catch (const std::exception& e) {
        return evaluatorPanicResult(rule, e.what());
    } catch (...) {
        return evaluatorPanicResult(rule, "unknown exception");
    }
}

}  // namespace valmoro::logic
