// The evaluation contract: outcomes of one rule on one invoice, containment of a
// failing evaluator, the rule table, and rule KSEF-BUS-126.
#include "logic/engine/evaluation.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

#include "logic/rule_test_support.hpp"

namespace valmoro::logic {
namespace {

using testing::BaseInvoice;
using testing::RemoveElement;
using testing::RuleCase;

// Builds a LOGIC_RULE registry row with every text and page field set and one legal-basis entry
// whose English source is "act" on page 4. Tests can then tell which fields a record copies from
// the rule and which it leaves empty.
RegistryRule logicRule(std::string id) {
    RegistryRule r;
    r.RuleID = std::move(id);
    r.ValidationType = "LOGIC_RULE";
    r.SourceRef = "Art. 106e ust. 1 pkt 3";
    r.SourceQuotePL = "cytat";
    r.QuoteHash = "abc";
    r.SourcePagePL = 7;
    r.ProblemPL = "problem";
    r.WhatToFixEN = "fix";
    r.LegalBasis.push_back({"t", "t-en", "e", "e-en", "ustawa", 3, "act", 4, "art. 1"});
    return r;
}

// Fails with a code that carries a "|line=2" suffix, which the record must keep verbatim.
Outcome failsWithDetail(const RuleContext&) { return Outcome::Fail("KSEF-BUS-900_BROKEN|line=2"); }
// Passes with its own code, yet the record reports "OK", so a pass's code never reaches the
// report.
Outcome passesWithCode(const RuleContext&) { return {true, "all fine here"}; }
// The record for this answer gets "SKIP:" put in front of the evaluator's code.
Outcome skips(const RuleContext&) { return Outcome::Skip("KSEF-BUS-900_FX_RATE_UNAVAILABLE"); }
// The exception message must reappear inside both panic texts that safeEvaluateRule writes.
Outcome throwsRuntime(const RuleContext&) { throw std::runtime_error("index out of range [3] with length 3"); }
// Throws something that is not a std::exception, so containment cannot rely on what().
Outcome throwsOther(const RuleContext&) { throw 42; }

// Turns one fixed evaluator into a lookup that ignores the rule ID and always returns it. This
// lookup is the third argument evaluateRule takes.
template <Evaluator E>
Evaluator only(std::string_view) { return E; }

TEST(EvaluateRule, OutcomesOfAnEvaluator) {
    const RuleContext ctx("<Faktura/>");
    const RegistryRule rule = logicRule("KSEF-BUS-900");

    // A failure copies the rule's source reference, page, legal basis and English fix into the
    // record, keeping the evaluator's reason code unchanged.
    const report::TriggeredRule failed = evaluateRule(rule, &ctx, only<failsWithDetail>);
    EXPECT_EQ(failed.Result, "FAIL");
    EXPECT_EQ(failed.ReasonCode, "KSEF-BUS-900_BROKEN|line=2");
    EXPECT_EQ(failed.SourceRef, "Art. 106e ust. 1 pkt 3");
    EXPECT_EQ(failed.SourcePage, 7);
    ASSERT_EQ(failed.LegalBasis.size(), 1u);
    EXPECT_EQ(failed.LegalBasis[0].SourceEN, "act");
    EXPECT_EQ(failed.LegalBasis[0].PageEN, 4);
    EXPECT_EQ(failed.FixEN, "fix");
    EXPECT_TRUE(failed.Severity.empty());  // the dispatcher's to set

    const report::TriggeredRule passed = evaluateRule(rule, &ctx, only<passesWithCode>);
    EXPECT_EQ(passed.Result, "PASS");
    EXPECT_EQ(passed.ReasonCode, "OK");

    const report::TriggeredRule skipped = evaluateRule(rule, &ctx, only<skips>);
    EXPECT_EQ(skipped.Result, "SKIP");
    EXPECT_EQ(skipped.ReasonCode, "SKIP:KSEF-BUS-900_FX_RATE_UNAVAILABLE");

    // A lookup that finds no evaluator gives a SKIP with LOGIC_RULE_NOT_IMPLEMENTED rather than a
    // failure.
    const report::TriggeredRule unbound = evaluateRule(rule, &ctx, [](std::string_view) -> Evaluator { return nullptr; });
    EXPECT_EQ(unbound.Result, "SKIP");
    EXPECT_EQ(unbound.ReasonCode, "LOGIC_RULE_NOT_IMPLEMENTED");
}

// A run whose report shows passed rules only as counts keeps their records brief;
// a failure's record must not lose anything for it.
TEST(EvaluateRule, BriefPassRecords) {
    const RuleContext ctx("<Faktura/>");
    const RegistryRule rule = logicRule("KSEF-BUS-900");
    // std::tie binds the fields by reference, so two whole records compare in one EXPECT_EQ.
    const auto texts = [](const report::TriggeredRule& r) {
        return std::tie(r.Result, r.ReasonCode, r.SourceRef, r.QuotePL, r.QuoteHash, r.SourcePage, r.ProblemPL,
                        r.FixEN);
    };
    // The null context covers unreadable content, which fails on its own. The loop checks that
    // Brief and Full give identical failure records in both cases.
    for (const RuleContext* invoice : {&ctx, static_cast<const RuleContext*>(nullptr)}) {
        const report::TriggeredRule full = evaluateRule(rule, invoice, only<failsWithDetail>, PassDetail::Full);
        const report::TriggeredRule brief = evaluateRule(rule, invoice, only<failsWithDetail>, PassDetail::Brief);
        EXPECT_EQ(texts(brief), texts(full));
        EXPECT_EQ(brief.LegalBasis.size(), 1u);
    }

    // A Brief pass keeps only RuleID, Result and ReasonCode; the source, quote and legal basis are
    // emptied.
    const report::TriggeredRule passed = evaluateRule(rule, &ctx, only<passesWithCode>, PassDetail::Brief);
    EXPECT_EQ(passed.RuleID, "KSEF-BUS-900");
    EXPECT_EQ(passed.Result, "PASS");
    EXPECT_EQ(passed.ReasonCode, "OK");
    EXPECT_TRUE(passed.SourceRef.empty());
    EXPECT_TRUE(passed.QuotePL.empty());
    EXPECT_TRUE(passed.LegalBasis.empty());
}

TEST(EvaluateRule, UnreadableContentAndOtherValidationTypes) {
    RegistryRule rule = logicRule("KSEF-BUS-900");
    // A null context means the content could not be read. A LOGIC_RULE then fails with
    // "<RuleID>_READ_ERROR" even though its evaluator would pass, and it keeps the rule's
    // ProblemPL.
    const report::TriggeredRule unreadable = evaluateRule(rule, nullptr, only<passesWithCode>);
    EXPECT_EQ(unreadable.Result, "FAIL");
    EXPECT_EQ(unreadable.ReasonCode, "KSEF-BUS-900_READ_ERROR");
    EXPECT_EQ(unreadable.ProblemPL, "problem");

    // Any other validation type passes without consulting the evaluator or the content: a failing
    // evaluator with a null context still yields PASS/OK.
    rule.ValidationType = "XSD_FACET";
    const report::TriggeredRule facet = evaluateRule(rule, nullptr, only<failsWithDetail>);
    EXPECT_EQ(facet.Result, "PASS");
    EXPECT_EQ(facet.ReasonCode, "OK");
}

TEST(SafeEvaluateRule, ContainsAFailingEvaluator) {
    const RuleContext ctx("<Faktura/>");
    const RegistryRule rule = logicRule("KSEF-BUS-900");
    // The panic record keeps RuleID and SourceRef, clears the quote, hash, legal basis and fix,
    // and builds ProblemPL/EN from the rule ID and what().
    const report::TriggeredRule r = safeEvaluateRule(rule, &ctx, only<throwsRuntime>);
    EXPECT_EQ(r.Result, "FAIL");
    EXPECT_EQ(r.ReasonCode, "EVALUATOR_PANIC");
    EXPECT_EQ(r.RuleID, "KSEF-BUS-900");
    EXPECT_EQ(r.SourceRef, "Art. 106e ust. 1 pkt 3");
    EXPECT_EQ(r.ProblemPL, "Wewnetrzny blad ewaluatora reguly KSEF-BUS-900: index out of range [3] with length 3");
    EXPECT_EQ(r.ProblemEN, "Internal evaluator panic in rule KSEF-BUS-900: index out of range [3] with length 3");
    EXPECT_TRUE(r.QuotePL.empty());
    EXPECT_TRUE(r.QuoteHash.empty());
    EXPECT_TRUE(r.LegalBasis.empty());
    EXPECT_TRUE(r.FixEN.empty());

    // A non-standard exception still maps to EVALUATOR_PANIC; only the code is checked here.
    const report::TriggeredRule other = safeEvaluateRule(rule, &ctx, only<throwsOther>);
    EXPECT_EQ(other.ReasonCode, "EVALUATOR_PANIC");
}

// A run that keeps no passed rules drops a pass without a record; every other
// outcome gets the very record the brief evaluation gives it.
TEST(SafeEvaluateRule, UnlessPassedKeepsAllButPasses) {
    const RuleContext ctx("<Faktura/>");
    const RegistryRule logic = logicRule("KSEF-BUS-900");
    RegistryRule facet = logicRule("KSEF-BUS-901");
    facet.ValidationType = "XSD_FACET";
    // These are the fields a dropped-pass record and the Brief reference must share.
    const auto fields = [](const report::TriggeredRule& r) {
        return std::tie(r.RuleID, r.Result, r.ReasonCode, r.SourceRef, r.QuotePL, r.ProblemPL, r.ProblemEN, r.FixEN);
    };
    // Each case records whether safeEvaluateUnlessPassed returns a record (kept) and, if it does,
    // the Result it must carry.
    struct Case {
        const char* name;
        const RegistryRule* rule;
        const RuleContext* invoice;
        Evaluator evaluate;
        bool kept;
        const char* result;
    };
    // Only a logic rule's evaluator pass is dropped. The XSD_FACET row still yields a kept PASS
    // record, and an unreadable invoice fails even with a passing evaluator.
    const Case cases[] = {
        {"pass", &logic, &ctx, passesWithCode, false, ""},
        {"failure", &logic, &ctx, failsWithDetail, true, "FAIL"},
        {"skip answer", &logic, &ctx, skips, true, "SKIP"},
        {"no evaluator", &logic, &ctx, nullptr, true, "SKIP"},
        {"unreadable content", &logic, nullptr, passesWithCode, true, "FAIL"},
        {"throws", &logic, &ctx, throwsRuntime, true, "FAIL"},
        {"throws something else", &logic, &ctx, throwsOther, true, "FAIL"},
        {"not a logic rule", &facet, &ctx, failsWithDetail, true, "PASS"},
    };
    for (const Case& c : cases) {
        const std::optional<report::TriggeredRule> kept = safeEvaluateUnlessPassed(*c.rule, c.invoice, c.evaluate);
        ASSERT_EQ(kept.has_value(), c.kept) << c.name;
        if (!kept) continue;
        EXPECT_EQ(kept->Result, c.result) << c.name;
        // The reference is the Brief record from safeEvaluateResolvedRule with the same evaluator,
        // so every kept outcome matches it field for field.
        const report::TriggeredRule brief = safeEvaluateResolvedRule(*c.rule, c.invoice, c.evaluate, PassDetail::Brief);
        EXPECT_EQ(fields(*kept), fields(brief)) << c.name;
    }
}

// The table must have 124 rows. Strict "less than" between neighbours proves both sorting and the
// absence of duplicates. Every ID is "KSEF-BUS-" plus three more characters, 12 in all.
TEST(RuleTable, SortedUniqueAndBoundByExactID) {
    const auto table = RuleTable();
    EXPECT_EQ(table.size(), 124u);
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].RuleID, table[i].RuleID);
    for (const RuleBinding& row : table) {
        EXPECT_EQ(row.RuleID.size(), 12u);
        EXPECT_EQ(row.RuleID.substr(0, 9), "KSEF-BUS-");
    }
    // Lookup is exact: it is case-sensitive, does not match an ID that merely starts with a table
    // entry, and returns nullptr for the empty string.
    EXPECT_NE(FindEvaluator("KSEF-BUS-126"), nullptr);
    EXPECT_EQ(FindEvaluator("ksef-bus-126"), nullptr);
    EXPECT_EQ(FindEvaluator("KSEF-BUS-1260"), nullptr);
    EXPECT_EQ(FindEvaluator("KSEF-BUS-300"), nullptr);  // batch rules run elsewhere
    EXPECT_EQ(FindEvaluator(""), nullptr);
}

class BuyerPresent : public ::testing::TestWithParam<RuleCase> {};

TEST_P(BuyerPresent, Outcome) { testing::ExpectOutcome(GetParam()); }

// The prefixed case shows the buyer is found by local name under any namespace prefix. In the
// reader-error case the undeclared &nbsp; entity comes before Podmiot2, and the rule reports the
// buyer missing rather than failing outright.
INSTANTIATE_TEST_SUITE_P(
    Rule126, BuyerPresent,
    ::testing::Values(
        RuleCase{"buyer present", "KSEF-BUS-126", BaseInvoice(), "OK"},
        RuleCase{"buyer missing", "KSEF-BUS-126", RemoveElement(BaseInvoice(), "Podmiot2"),
                 "KSEF-BUS-126_PODMIOT2_MISSING"},
        RuleCase{"buyer under a prefix", "KSEF-BUS-126", "<f:Faktura xmlns:f=\"u\"><f:Podmiot2/></f:Faktura>", "OK"},
        RuleCase{"buyer after a reader error", "KSEF-BUS-126", "<Faktura>&nbsp;<Podmiot2/></Faktura>",
                 "KSEF-BUS-126_PODMIOT2_MISSING"}));

// Running through the full contract must give the same code that the direct outcome check gives,
// now as a FAIL record.
TEST(BuyerPresent, ThroughTheContract) {
    const report::TriggeredRule r =
        testing::EvaluateThroughContract("KSEF-BUS-126", RemoveElement(BaseInvoice(), "Podmiot2"));
    EXPECT_EQ(r.Result, "FAIL");
    EXPECT_EQ(r.ReasonCode, "KSEF-BUS-126_PODMIOT2_MISSING");
}

}  // namespace
}  // namespace valmoro::logic
