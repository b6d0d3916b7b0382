// Results for the PDF report tests: a run with every kind of file section
// and card, built in code so each test can change one thing.
#pragma once

#include <string>
#include <vector>

#include "report/model.hpp"

namespace valmoro::report::pdftest {

// Sets only the fields every failing card needs. RuleID is moved in first, and ReasonCode is built
// from that stored copy, because `id` itself has been moved from by then; "KSEF-BUS-043" gives
// "KSEF-BUS-043_MISMATCH".
inline TriggeredRule failedRule(std::string id, std::string severity, std::string tag) {
    TriggeredRule r;
    r.RuleID = std::move(id);
    r.Result = "FAIL";
    r.Severity = std::move(severity);
    r.ClassificationTag = std::move(tag);
    r.ReasonCode = r.RuleID + "_MISMATCH";
    return r;
}

inline TriggeredRule totalsRule() {
    TriggeredRule r = failedRule("KSEF-BUS-043", "error", "GOV_MANDATED");
    r.SourceRef = "Broszura informacyjna FA(3), s. 41";
    r.ProblemPL = "Kwota należności ogółem (P_15) nie zgadza się z sumą kwot netto i podatku: 1230.00 ≠ 1229.99.";
    r.ProblemEN = "The total amount due (P_15) does not match the sum of net amounts and tax: 1230.00 ≠ 1229.99.";
    r.FixPL = "Popraw P_15 tak, aby był równy sumie P_13_x i P_14_x (zaokrąglenie do grosza).";
    r.FixEN = "Correct P_15 so that it equals the sum of P_13_x and P_14_x (rounded to the grosz).";
    r.QuotePL = "[Opis reguły:] Kwota należności ogółem stanowi sumę wartości sprzedaży netto i kwot podatku.";
    r.QuoteEN = "[Rule description:] The total amount due is the sum of the net sales values and the tax amounts.";
    r.EvidenceValue = "P_15=1230.00; suma=1229.99";
    r.EvidencePath = "/Faktura/Fa/P_15";
    r.EvidenceLine = 12;
    r.CorrectionHint = "Ustaw P_15 na 1229.99";
    r.SourcePage = 41;
    // Two entries of eight values each. The second has a nonzero number and an empty text where
    // the first has "VAT Act" and 0.
    r.LegalBasis = {
        {"Art. 106e ust. 1 pkt 15 ustawy o VAT", "Art. 106e(1)(15) of the VAT Act",
         "Faktura powinna zawierać kwotę należności ogółem.", "An invoice should state the total amount due.",
         "Ustawa o VAT", 0, "VAT Act", 0},
        {"Broszura FA(3): pole P_15", "FA(3) brochure: field P_15", "Pole P_15 zawiera kwotę należności ogółem.",
         "Field P_15 holds the total amount due.", "Broszura informacyjna FA(3)", 12, "", 0},
    };
    return r;
}

inline FileResult failedFile() {
    FileResult f;
    f.Filename = "faktura-bledna.xml";
    f.Path = "faktury/faktura-bledna.xml";
    f.FilePath = f.Path;
    f.Status = "FAIL";
    f.RiskScore = 65;
    ValidationError e;
    e.Code = "FA3-XSD-E001";
    e.XPath = "/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP";
    e.Line = 12;
    e.MessagePL = "Wartość „12345” elementu NIP nie pasuje do wzorca: NIP ma dokładnie 10 cyfr.";
    e.MessageEN = "The value \"12345\" of element NIP does not match the pattern: a NIP has exactly 10 digits.";
    e.SuggestionPL = "Wpisz 10-cyfrowy NIP bez kresek i prefiksu kraju.";
    e.SuggestionEN = "Enter the 10-digit NIP without dashes or a country prefix.";
    e.SourceRef = "StrukturyDanych_v10-0E.xsd: TNrNIP";
    f.Errors.push_back(e);
    // Deliberately out of order: the section sorts them by rule ID.
    TriggeredRule custom = failedRule("KSEF-BUS-070", "error", "CUSTOM_TAG");
    // The same text in both languages, so a bilingual card has nothing different to put beside the
    // Polish.
    custom.ProblemPL = "Ten sam tekst w obu językach.";
    custom.ProblemEN = "Ten sam tekst w obu językach.";
    f.TriggeredRules.push_back(custom);
    f.TriggeredRules.push_back(totalsRule());
    TriggeredRule warn = failedRule("KSEF-BUS-020", "warning", "BEST_PRACTICE");
    warn.ProblemPL = "Brak terminu płatności.";
    warn.ProblemEN = "No payment due date.";
    f.TriggeredRules.push_back(warn);
    // A PASS rule in the same list as the failures, with a marker text that a search of the
    // rendered text can look for.
    TriggeredRule passed;
    passed.RuleID = "KSEF-BUS-001";
    passed.Result = "PASS";
    passed.ReasonCode = "OK";
    passed.ProblemPL = "NIEWIDOCZNA-REGUŁA";
    f.TriggeredRules.push_back(passed);
    f.SourceContext[12] = {"    <Podmiot1>", "      <DaneIdentyfikacyjne>", "        <NIP>12345</NIP>",
                           "\t\t<Nazwa>Firma\r", "      </DaneIdentyfikacyjne>"};
    return f;
}

// Path and FilePath are both "faktury/" plus the name, so "b.xml" gives "faktury/b.xml". Tests
// that need different folders overwrite FilePath afterwards.
inline FileResult passedFile(std::string name) {
    FileResult f;
    f.Filename = name;
    f.Path = "faktury/" + name;
    f.FilePath = f.Path;
    f.Status = "PASS";
    f.StructuralPass = true;
    f.SubstantivePass = true;
    return f;
}

// Status stays PASS from passedFile while two warning cards are added, listed with 031 before 030.
inline FileResult warnedFile() {
    FileResult f = passedFile("faktura-ostrzezenia.xml");
    f.RiskScore = 10;
    TriggeredRule a = failedRule("KSEF-BUS-031", "warning", "HEURISTIC");
    a.ProblemPL = "Data wystawienia przypada w niedzielę.";
    a.ProblemEN = "The issue date falls on a Sunday.";
    TriggeredRule b = failedRule("KSEF-BUS-030", "warning", "INFERRED");
    b.ProblemPL = "Data sprzedaży jest późniejsza niż data wystawienia o ponad 30 dni.";
    b.ProblemEN = "The sale date is more than 30 days after the issue date.";
    f.TriggeredRules = {a, b};
    return f;
}

// A passing file whose only finding is one suggestion hint, with no English suggestion text set.
inline FileResult hintedFile() {
    FileResult f = passedFile("faktura-z-podpowiedzia.xml");
    ValidationHint h;
    h.Code = "HINT-P_16";
    h.Severity = "suggestion";
    h.MessagePL = "Metoda kasowa (P_16) jest oznaczona, sprawdź, czy podatnik ją stosuje.";
    h.MessageEN = "Cash accounting (P_16) is marked; check that the taxpayer uses it.";
    h.SuggestionPL = "Usuń znacznik P_16, jeśli metoda kasowa nie jest stosowana.";
    f.Hints.push_back(h);
    return f;
}

// Four files, one of each kind built above. Its timestamp differs from the instant RenderedPDF
// passes in, and footers are checked against that instant instead.
inline ValidationResult sampleResult() {
    ValidationResult r;
    r.ValidatorVersion = "1.0.0";
    r.ValidationTimestamp = "2026-01-25T10:11:12Z";
    r.RulesEvaluatedCount = 250;
    r.Coverage = Coverage{124, "FA(3)", "2026.1"};
    r.Results = {passedFile("faktura-ok.xml"), warnedFile(), failedFile(), hintedFile()};
    r.Summary = {4, 3, 1, 1, 2, 3, 1};
    return r;
}

}  // namespace valmoro::report::pdftest
