// How card sections flow over pages and what they show in full: dividers
// only beside their own rows, labels kept with their text, long evidence
// wrapped, descriptions apart from quotes, paths that tell files apart,
// correction hints per language, and the header and index texts.
#include <gtest/gtest.h>

#include <regex>

#include "report/pdf/layout.hpp"
#include "report/pdf/pdf_fixture.hpp"
#include "report/pdf/pdf_tools.hpp"
#include "support/pdf_pages.hpp"

namespace valmoro::report {
namespace {

using pdftest::RenderedPDF;
namespace pages = testing::pdfpages;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::string repeated(const std::string& sentence, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (out.empty() ? "" : " ") + sentence;
    return out;
}

// A failed file with many rule cards of different lengths, so that labels,
// texts, previews and evidence land at every height of a page, some of them
// at its foot. Evidence values and preview lines run across both columns.
FileResult crowdedFile() {
    FileResult f = pdftest::failedFile();
    f.TriggeredRules.clear();
    for (int i = 0; i < 24; ++i) {
        TriggeredRule r = pdftest::totalsRule();
        r.RuleID = "KSEF-BUS-" + std::to_string(100 + i);
        r.ProblemPL = repeated("Kwota należności ogółem nie zgadza się z sumą kwot netto i podatku.", 1 + i % 6);
        r.ProblemEN = repeated("The total amount due does not match the sum of net amounts and tax.", 1 + i % 5);
        r.FixPL = repeated("Popraw P_15 tak, aby był równy sumie P_13_x i P_14_x.", 1 + (i * 3) % 7);
        r.FixEN = repeated("Correct P_15 so that it equals the sum of P_13_x and P_14_x.", 1 + (i * 3) % 7);
        r.EvidenceValue = "P_15=1230.00; suma=1229.99; " + repeated("pozycja=ABCDEFGHIJ;", 4 + i % 5);
        f.TriggeredRules.push_back(r);
    }
    f.SourceContext[12] = {"    <Podmiot1>", "      <DaneIdentyfikacyjne>",
                           "        <NIP>12345</NIP>" + std::string(60, 'x'), "      </DaneIdentyfikacyjne>",
                           "    </Podmiot1>"};
    return f;
}

TEST(PDFPageFlow, DividersStayBesideTheirOwnRowsOnEveryPage) {
    ValidationResult result;
    result.Results = {crowdedFile()};
    RenderedPDF pdf(result, {});
    ASSERT_FALSE(pdf.error()) << *pdf.error();
    ASSERT_GE(pdf.pages(), 6);
    const auto faults = pages::dividerFaults(pdf.path());
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
    // A problem text longer than a page continues on the next one, and so
    // does its divider, from the top of that page's rows.
    FileResult longText = pdftest::failedFile();
    TriggeredRule& rule = longText.TriggeredRules[1];
    rule.ProblemPL = repeated("Kwota należności ogółem nie zgadza się z sumą kwot netto i podatku.", 90);
    rule.ProblemEN = repeated("The total amount due does not match the sum of net amounts and tax.", 90);
    result.Results = {longText};
    RenderedPDF across(result, {});
    const auto dividers = pages::pageDividers(across.path());
    ASSERT_GE(dividers.size(), 2u);
    bool continued = false;
    for (const auto& s : dividers[1]) continued = continued || (s.top < 17 && s.bottom > 100);
    EXPECT_TRUE(continued) << "no divider beside the continued rows of page 2";
    // The section's accent bar on that page runs from the top of the page.
    const auto accents = pages::pageVerticals(across.path(), 14.5);
    bool accented = false;
    for (const auto& s : accents[1]) accented = accented || (s.top < 16 && s.bottom > 100);
    EXPECT_TRUE(accented) << "no accent bar beside the continued rows of page 2";
    EXPECT_TRUE(pages::dividerFaults(across.path()).empty());
}

TEST(PDFPageFlow, NoPageEndsWithALabelOrACardTitle) {
    for (const char* lang : {"both", "pl", "en"}) {
        ValidationResult result;
        result.Results = {crowdedFile()};
        PDFOptions opts;
        opts.Language = lang;
        RenderedPDF pdf(result, opts);
        ASSERT_GE(pdf.pages(), 4) << lang;
        const auto faults = pages::pagesEndingInALabel(pdf.path());
        EXPECT_TRUE(faults.empty()) << lang << ": " << faults.front();
    }
}

TEST(PDFPageFlow, LongEvidenceWrapsAndCountsWhatItLeavesOut) {
    std::string files;
    for (int i = 1; i <= 11; ++i) files += (i > 1 ? ", " : "") + std::string("klienci/oddzial-") + std::to_string(i) + "/FA_3_Przykład_" + std::to_string(i) + ".xml";
    std::string endless;
    for (int i = 1; i <= 400; ++i) endless += "2026-01-" + std::to_string(i) + " ";
    struct Case {
        std::string value;
        std::vector<std::string> shown;
        bool counted;
    };
    const Case cases[] = {
        {"P_2='FV/1' appears in 11 files: " + files, {"FA_3_Przykład_1.xml", "oddzial-6/FA_3_Przykład_6.xml", "FA_3_Przykład_11.xml"}, false},
        {endless, {"2026-01-1 ", "2026-01-40 "}, true},
    };
    for (const Case& c : cases) {
        FileResult f = pdftest::failedFile();
        f.TriggeredRules[1].EvidenceValue = c.value;
        ValidationResult result;
        result.Results = {f};
        PDFOptions opts;
        opts.Language = "en";
        const std::string text = RenderedPDF(result, opts).text();
        for (const std::string& s : c.shown) EXPECT_TRUE(has(text, s)) << s;
        EXPECT_EQ(std::regex_search(text, std::regex(R"(… \(\+\d+ more lines?\))")), c.counted) << text.substr(0, 2000);
        if (c.counted) {
            EXPECT_FALSE(has(text, "2026-01-400"));
        }
    }
}

TEST(PDFPageFlow, DescriptionsAreNotShownAsQuotes) {
    const std::string verbatimPL = "Faktura powinna zawierać kwotę należności ogółem.";
    const std::string verbatimEN = "An invoice should state the total amount due.";
    struct Case {
        std::string quotePL, quoteEN;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"[Opis reguły:] Suma kwot.", "[Rule description:] Sum of amounts.",
         {"Opis reguły:", "Rule description:", "Suma kwot.", "Sum of amounts."},
         {"Cytat:", "Quote:", "„Suma", "\"Sum", "[Opis", "[Rule"}},
        // The English text of a verbatim quote is its translation.
        {verbatimPL, verbatimEN, {"Cytat:", "Translation:", "„" + verbatimPL + "”", verbatimEN},
         {"Opis reguły:", "Quote:", "\"" + verbatimEN}},
        // A mark elsewhere than at the start is part of a verbatim quote.
        {"Tekst [Opis reguły:] x", "", {"Cytat:", "„Tekst [Opis reguły:] x”"}, {"Opis reguły:\n"}},
    };
    for (const Case& c : cases) {
        FileResult f = pdftest::failedFile();
        f.TriggeredRules[1].QuotePL = c.quotePL;
        f.TriggeredRules[1].QuoteEN = c.quoteEN;
        f.TriggeredRules[1].LegalBasis.clear();
        ValidationResult result;
        result.Results = {f};
        const std::string text = RenderedPDF(result, {}).text();
        for (const std::string& s : c.present) EXPECT_TRUE(has(text, s)) << c.quotePL << ": " << s;
        for (const std::string& s : c.absent) EXPECT_FALSE(has(text, s)) << c.quotePL << ": " << s;
    }
}

TEST(PDFPageFlow, FilesOfTheSameNameInDifferentFoldersStayApart) {
    FileResult a = pdftest::failedFile();
    a.FilePath = "klient-a/faktura.xml";
    FileResult b = pdftest::passedFile("faktura.xml");
    b.FilePath = "klient-b/faktura.xml";
    ValidationResult result;
    result.Results = {a, b};
    const std::string text = RenderedPDF(result, {}).text();
    // Each path twice: its index row and its section header.
    for (const std::string path : {"klient-a/faktura.xml", "klient-b/faktura.xml"}) {
        size_t count = 0;
        for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + 1)) ++count;
        EXPECT_EQ(count, 2u) << path;
    }
}

TEST(PDFPageFlow, CorrectionHintInTheReportLanguage) {
    struct Case {
        const char* lang;
        std::string shown, hidden;
    };
    const Case cases[] = {
        {"en", "P_2: unique in the batch", "unikalny"},
        {"pl", "P_2: unikalny w partii", "unique"},
        {"both", "P_2: unikalny w partii | P_2: unique in the batch", ""},
    };
    for (const Case& c : cases) {
        FileResult f = pdftest::failedFile();
        f.TriggeredRules[1].CorrectionHint = "P_2: unikalny w partii";
        f.TriggeredRules[1].CorrectionHintEN = "P_2: unique in the batch";
        ValidationResult result;
        result.Results = {f};
        PDFOptions opts;
        opts.Language = c.lang;
        const std::string text = RenderedPDF(result, opts).text();
        EXPECT_TRUE(has(text, c.shown)) << c.lang;
        if (!c.hidden.empty()) {
            EXPECT_FALSE(has(text, c.hidden)) << c.lang;
        }
    }
    // A formula without words has no English form and reads the same.
    FileResult f = pdftest::failedFile();
    ValidationResult result;
    result.Results = {f};
    PDFOptions opts;
    opts.Language = "en";
    EXPECT_TRUE(has(RenderedPDF(result, opts).text(), "Ustaw P_15 na 1229.99"));
}

TEST(PDFPageFlow, IndexSaysWhyItIsEmptyWhenEveryFileIsHidden) {
    ValidationResult result;
    result.Results = {pdftest::passedFile("a.xml"), pdftest::passedFile("b.xml"), pdftest::passedFile("c.xml")};
    result.Summary = {3, 3, 0, 0, 0, 0, 0};
    PDFOptions opts;
    opts.ShowPassFiles = false;
    opts.Language = "en";
    // Page one counts the files left out; an empty table would say nothing more.
    const std::string text = RenderedPDF(result, opts).text();
    EXPECT_TRUE(has(text, "(--pdf-hide-pass): 3")) << text;
    EXPECT_FALSE(has(text, "Filename"));
    opts.Language = "pl";
    EXPECT_TRUE(has(RenderedPDF(result, opts).text(), "Pominięte pliki"));
}

TEST(PDFPageFlow, LongHeaderTextsWrapBesideALogoRatherThanLoseTheirEnd) {
    ValidationResult result = pdftest::sampleResult();
    PDFOptions opts;
    opts.CompanyName = "Biuro Rachunkowe Kowalski i Wspólnicy Spółka Komandytowa Oddział Kraków KONIEC";
    opts.ReportTitle = "Raport walidacji faktur sprzedażowych za luty 2026 dla klienta hurtowego TYTUŁ";
    opts.PreparedBy = "Anna Maria Nowak-Wiśniewska, starsza księgowa, dział rozliczeń VAT KSIĘGOWA";
    RenderedPDF pdf(result, opts);
    const std::string first = pdf.pageText(1);
    for (const char* end : {"KONIEC", "TYTUŁ", "KSIĘGOWA"}) EXPECT_TRUE(has(first, end)) << end;
    EXPECT_FALSE(has(first, "..."));
    // The company name keeps its size on two lines: its words are as tall as
    // a 16 pt line and none runs into the branding badge.
    const auto words = pages::pageWords(pdf.path());
    ASSERT_FALSE(words.empty());
    for (const auto& w : words[0]) {
        if (w.text == "KONIEC") {
            EXPECT_GT(w.yMax - w.yMin, 5.0);
            EXPECT_LT(w.xMax, 149.0);
        }
    }
}

}  // namespace
}  // namespace valmoro::report
