// A hand-built run result used by the report tests: two files given out of
// order, failed and passed rules, structural errors, hints, legal basis steps,
// source context and texts that need escaping.
#pragma once

#include "report/model.hpp"

namespace valmoro::report::testing {

// Builds a failed finding from an id, a reason code and a severity and leaves every other field at
// its default, so callers add source, evidence and texts afterwards. The severity may be empty:
// compactFailure passes "", and the report still counts that finding as an error.
inline TriggeredRule FailedRule(std::string id, std::string reason, std::string severity) {
    TriggeredRule rule;
    rule.RuleID = std::move(id);
    rule.Result = "FAIL";
    rule.Severity = std::move(severity);
    rule.ReasonCode = std::move(reason);
    return rule;
}

// Builds a passed finding that still carries severity "error" and a source reference. File B's
// report shows 1 error, not 2, so a PASS finding is not counted even with that severity.
inline TriggeredRule PassedRule(std::string id) {
    TriggeredRule rule;
    rule.RuleID = std::move(id);
    rule.Result = "PASS";
    rule.Severity = "error";
    rule.ReasonCode = "OK";
    rule.SourceRef = "art. 106e ust. 1";
    rule.QuoteHash = "9f86";
    return rule;
}

// File B is added before file a. The text report lists a first, but the result itself keeps B at
// Results[0]. B's name has a capital letter, a's does not.
inline ValidationResult SampleResult() {
    ValidationResult r;
    r.ValidatorVersion = "1.4.0";
    r.ValidationTimestamp = "2026-01-25T10:11:12Z";
    r.ReportSchemaVersion = "1.1";
    r.SidecarSHA256 = "";
    r.RulesetID = "FA3_XSD_2026-01-25_v1.0.0";
    r.RulesetSHA256 = "c0ffee";
    r.PresetName = "strict";
    r.StructuralPass = false;
    r.SubstantivePass = false;
    // The run's own count of 7 is not what the plain header prints. The header shows the coverage
    // count of 124 set at the end.
    r.RulesEvaluatedCount = 7;
    r.OnlineDependentUnchecked = {"KSEF-BUS-090", "KSEF-BUS-012"};
    // ClassificationTag is set after building because FailedRule takes no tag.
    r.TriggeredRules = {FailedRule("KSEF-BUS-201", "DUPLICATE_P2", "error"), PassedRule("KSEF-BUS-200")};
    r.TriggeredRules[0].ClassificationTag = "BATCH_CHECK";
    r.ProcessingTimeMs = 42;

    // B begins as a structural failure with no errors, and its findings, errors, hints and context
    // are filled in below. The report names it by its path, "faktury/B.xml".
    FileResult b = NewStructuralFailResult("B.xml", {});
    b.FilePath = "faktury/B.xml";
    b.Path = "faktury/B.xml";
    b.FileSHA256 = "5d41";
    b.RulesEvaluatedCount = 3;
    // A score of 65 falls in the 20–69 band, which RiskColourBands expects in yellow.
    b.RiskScore = 65;
    b.OnlineDependentUnchecked = {"KSEF-BUS-090"};

    // This finding fills every text field. Its Problem texts hold <, > and &, and its evidence
    // holds a tab that the text report keeps as it is.
    TriggeredRule totals = FailedRule("KSEF-BUS-043", "KSEF-BUS-043_TOTAL_MISMATCH_B", "error");
    totals.ClassificationTag = "GOV_MANDATED";
    totals.SourceRef = "art. 106e ust. 1 pkt 15";
    totals.QuoteHash = "ab12";
    totals.SourceURL = "https://example.invalid/ustawa.pdf";
    totals.ProblemPL = "Suma <P_15> & pozycje się nie zgadzają";
    totals.ProblemEN = "Total <P_15> & lines differ";
    totals.FixPL = "Popraw P_15";
    totals.FixEN = "Correct P_15";
    totals.EvidenceValue = "P_15=100.00\tsum=99.99";
    totals.EvidencePath = "/Faktura/Fa/P_15";
    totals.EvidenceLine = 12;
    totals.EvidenceType = "value";
    totals.SourcePage = 48;
    // The first step has every Polish and English field. The second leaves its English title empty
    // and sets no English excerpt, source or page, so writers must handle a missing translation.
    LegalBasisStep first;
    first.TitlePL = "Ustawa o VAT";
    first.TitleEN = "VAT Act";
    first.ExcerptPL = "Faktura powinna zawierać…";
    first.ExcerptEN = "An invoice should contain…";
    first.Source = "Dz.U. 2024 poz. 361";
    first.Page = 12;
    first.SourceEN = "Journal of Laws 2024 item 361";
    first.PageEN = 3;
    LegalBasisStep second;
    second.TitlePL = "Broszura FA(3)";
    second.TitleEN = "";
    second.ExcerptPL = "P_15";
    second.Source = "broszura";
    totals.LegalBasis = {first, second};

    // This finding has the same rule id as totals but a different reason code and severity
    // "warning", so one rule id appears twice in one file. The plain report shows it as [WARN]
    // with only its Source line.
    TriggeredRule warning = FailedRule("KSEF-BUS-043", "KSEF-BUS-043_TOTAL_MISMATCH_A", "warning");
    warning.SourceRef = "art. 106e";
    warning.QuoteHash = "cd34";
    b.TriggeredRules = {totals, PassedRule("KSEF-BUS-010"), warning};

    ValidationError later;
    later.Code = "FA3-XSD-E001";
    later.XPath = "/Faktura/Fa/P_2";
    later.Line = 12;
    later.Column = 7;
    later.NodeName = "P_2";
    later.MessagePL = "Dokument nie jest zgodny ze schematem FA(3)";
    later.MessageEN = "Invalid value";
    later.Value = "bad\xff\x01\b\f\u2028x";
    later.RawLibxml2Msg = "Element 'P_2': [facet 'maxLength'] too long.";
    later.SchemaType = "TZnakowy";
    later.SchemaFacet = "maxLength";
    later.SchemaConstraint = "256";
    // This error has no raw message, so MessagePL heads its line. It has an enumeration facet with
    // two allowed values and only a Polish suggestion.
    ValidationError earlier;
    earlier.Code = "FA3-XSD-E001";
    earlier.XPath = "/Faktura/Fa/P_2";
    earlier.Line = 9;
    earlier.Column = 3;
    earlier.MessagePL = "Niedozwolona wartość";
    earlier.MessageEN = "Value not allowed";
    earlier.SuggestionPL = "Użyj jednej z wartości";
    earlier.SchemaFacet = "enumeration";
    earlier.SchemaAllowed = {"1", "2"};
    earlier.SourceURL = "https://example.invalid/schemat.xsd";
    b.Errors = {later, earlier};

    // The hint sits at the same line and column as the earlier error. It has no severity set and
    // the plain report prints it as [INFO].
    ValidationHint hint;
    hint.Code = "HINT-P2";
    hint.XPath = "/Faktura/Fa/P_2";
    hint.Line = 9;
    hint.Column = 3;
    hint.MessagePL = "Numer faktury";
    hint.MessageEN = "Invoice number";
    hint.SuggestionPL = "Nadaj numer";
    b.Hints = {hint};
    b.SourceContext = {{9, {"<a>", "<b>"}}, {12, {"<P_2>x</P_2>"}}};

    // File a passes structurally and substantively with one passed rule. Its XSD line therefore
    // reads "pass" with 0 errors and 0 warnings.
    FileResult a = NewXSDPassResult("a.xml");
    a.Path = "faktury/a.xml";
    a.FileSHA256 = "e3b0";
    a.SubstantivePass = true;
    a.RulesEvaluatedCount = 4;
    a.TriggeredRules = {PassedRule("KSEF-BUS-010")};

    r.AddFileResult(b);
    r.AddFileResult(a);
    // The summary counts are set by hand, not derived, and the summary line prints errors=2 and
    // warnings=1 from them.
    r.Summary.ErrorCount = 2;
    r.Summary.WarningCount = 1;
    // The coverage gives 124 rules, a schema name and a registry label. The header takes the rule
    // count, and the final line takes the other two.
    r.Coverage = Coverage{124, "FA(3) 1-0E", "2026.01"};
    return r;
}

}  // namespace valmoro::report::testing
