// File sections and their cards, read back with pdftotext: which cards a
// status shows and in what order, the texts of each section in every
// language, quotations, legal basis, hints and the XML preview.
#include <gtest/gtest.h>

#include <regex>

#include "report/pdf/cards.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf/pdf_fixture.hpp"
#include "report/pdf/pdf_tools.hpp"

namespace valmoro::report {
namespace {

using pdftest::RenderedPDF;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Positions of the texts in the extracted text, which must be increasing.
void expectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    // The search for each part starts just past the end of the previous match, so a part present
    // only earlier counts as missing: in "ba" the parts {"a", "b"} fail, since "a" is found at 1
    // and no "b" follows position 2. ASSERT_NE returns from this helper only, and the test goes
    // on.
    size_t at = 0;
    for (const auto& p : parts) {
        size_t found = text.find(p, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << p;
        at = found + p.size();
    }
}

TEST(PDFCards, EveryKindOfCardInItsPlaceAndOrder) {
    ValidationResult result = pdftest::sampleResult();
    RenderedPDF pdf(result, {});
    // The streamed message is evaluated only when the assertion fails, so error() is dereferenced
    // only when it holds a value.
    ASSERT_FALSE(pdf.error()) << *pdf.error();
    const std::string text = pdf.text();
    // pdftotext shows the double spaces of the title and counts lines as one.
    // Counts lines sit at the right of their headers; pdftotext may place
    // them after the first card, so they are checked apart from the order.
    EXPECT_TRUE(has(text, "Błędy | Errors: 2 | Ostrzeżenia | Warnings: 1 | XSD: 1"));
    // The warned file's header counts its two [WARN] cards, KSEF-BUS-030 and 031; the line above
    // matches the failed file's two [ERROR] cards, one [WARN] and one [XSD].
    EXPECT_TRUE(has(text, "Ostrzeżenia | Warnings: 2"));
    // Files are expected in this order. Inside the failed file the [XSD] card comes first, each
    // card is followed by its category label, the passed file gets the no-violation line instead
    // of cards, and the hint card ends with its suggestion.
    expectInOrder(text, {"faktura-bledna.xml", "[XSD] FA3-XSD-E001", "Schemat | Schema", "[WARN] KSEF-BUS-020", "Zalecany | Best practice",
                         "[ERROR] KSEF-BUS-043", "Prawny | Legal", "[ERROR] KSEF-BUS-070", "CUSTOM_TAG",
                         "faktura-ok.xml", "Brak naruszeń | No violations", "faktura-ostrzezenia.xml",
                         "[WARN] KSEF-BUS-030", "[WARN] KSEF-BUS-031",
                         "faktura-z-podpowiedzia.xml", "[SUGGESTION] HINT-P_16", "Sugestia:", "Usuń znacznik P_16"});
    EXPECT_FALSE(has(text, "NIEWIDOCZNA-REGUŁA")) << "passed rules get no card";
    // The identical Polish and English problem is shown once.
    const std::string same = "Ten sam tekst w obu językach.";
    // Equal first and last positions mean the sentence occurs at most once in the whole text.
    EXPECT_EQ(text.find(same), text.rfind(same));
}

// With default options both languages are drawn, so every Polish and every English label below is
// expected in the one text.
TEST(PDFCards, RuleCardSectionsQuotesAndLegalBasis) {
    ValidationResult result;
    result.Results = {pdftest::failedFile()};
    RenderedPDF pdf(result, {});
    const std::string text = pdf.text();
    // The labels of each section, the evidence value and path, the fix and the legal basis with
    // its page reference, which reads "str." in Polish and "p." in English.
    for (const char* s : {"Opis:", "Problem:", "Co naprawić:", "What to fix:", "Dowód: | Evidence:",
                          "Wartość: | Value:", "P_15=1230.00; suma=1229.99", "Ścieżka: | Path:", "/Faktura/Fa/P_15",
                          "Poprawka: | Fix:", "Ustaw P_15 na 1229.99", "Opis reguły:", "Rule description:", "Podstawa prawna:",
                          "Legal Basis:", "Kwota należności ogółem stanowi", "The total amount due is the sum",
                          "Broszura informacyjna FA(3) — str. 12", "Broszura informacyjna FA(3) — p. 12",
                          "Treść przepisu (skrót): Faktura powinna", "Provision (summary): An invoice should",
                          // The rule's source has no English form.
                          "Źródło: Broszura informacyjna FA(3), s. 41",
                          "Source (in Polish): Broszura informacyjna FA(3), s. 41"}) {
        EXPECT_TRUE(has(text, s)) << s;
    }
    // The legal basis summarises its provisions: no quotation marks.
    EXPECT_FALSE(has(text, "„Faktura powinna"));
    EXPECT_FALSE(has(text, "“An invoice"));
    EXPECT_FALSE(has(text, "[Opis reguły:]"));
    EXPECT_FALSE(has(text, "[Rule description:]"));
    // The registry's own descriptions are not quotes of the law.
    EXPECT_FALSE(has(text, "„Kwota należności ogółem stanowi"));
    EXPECT_FALSE(has(text, "\"The total amount due is the sum"));
    EXPECT_FALSE(has(text, "Cytat:"));
}

TEST(PDFCards, LanguageChoosesOneColumnOfLabelsAndTexts) {
    struct Case {
        const char* lang;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Each case lists what the chosen language must show and what belongs only to the other one,
    // down to the error label, the field name of P_15, the page abbreviation and the preview
    // heading.
    const Case cases[] = {
        {"pl",
         {"Opis:", "Co naprawić:", "Opis reguły:", "Podstawa prawna:", "Błąd:", "Kwota należności ogółem (P_15)", "— str. 12",
          "Podgląd XML"},
         {"Problem:", "What to fix:", "Rule description:", "Legal Basis:", "The total amount due (P_15)", "— p. 12"}},
        {"en",
         {"Problem:", "What to fix:", "Rule description:", "Legal Basis:", "Error:", "The total amount due (P_15)", "— p. 12",
          "XML Preview"},
         {"Opis:", "Co naprawić:", "Opis reguły:", "Kwota należności ogółem (P_15)", "— str. 12"}},
    };
    for (const Case& c : cases) {
        ValidationResult result;
        result.Results = {pdftest::failedFile()};
        PDFOptions opts;
        opts.Language = c.lang;
        const std::string text = RenderedPDF(result, opts).text();
        for (const auto& s : c.present) EXPECT_TRUE(has(text, s)) << c.lang << ": " << s;
        for (const auto& s : c.absent) EXPECT_FALSE(has(text, s)) << c.lang << ": " << s;
    }
}

TEST(PDFCards, SwitchesHideTheirSections) {
    ValidationResult result = pdftest::sampleResult();
    PDFOptions opts;
    opts.ShowWarnings = false;
    opts.ShowEvidence = false;
    opts.ShowSourcePreview = false;
    opts.ShowQuotes = false;
    opts.ShowLegalBasis = false;
    const std::string text = RenderedPDF(result, opts).text();
    EXPECT_FALSE(has(text, "[WARN]"));
    EXPECT_TRUE(has(text, "Ostrzeżenia | Warnings: 2")) << "the warned file keeps its header and count";
    // Evidence, preview, rule description and legal basis drop out together with their labels.
    for (const char* gone : {"Dowód:", "Podgląd XML", "Opis reguły:", "Podstawa prawna:"}) EXPECT_FALSE(has(text, gone)) << gone;
    // The correction hint and the source reference stay whatever the switches.
    EXPECT_TRUE(has(text, "Ustaw P_15 na 1229.99"));
    EXPECT_TRUE(has(text, "Broszura informacyjna FA(3), s. 41"));
}

TEST(PDFCards, PreviewShowsContextRowsAroundTheReportedLine) {
    struct Case {
        int64_t line;
        int64_t first, last;
    };
    // The reported line sits first among its rows (1 with rows 1–3), last (40 with 38–40) and in
    // the middle (20 with 18–22), so the numbering is checked at both ends and between.
    for (const Case& c : {Case{1, 1, 3}, Case{40, 38, 40}, Case{20, 18, 22}}) {
        FileResult f = pdftest::passedFile("x.xml");
        f.Status = "FAIL";
        TriggeredRule r = pdftest::failedRule("KSEF-BUS-100", "error", "");
        r.EvidenceLine = c.line;
        f.TriggeredRules = {r};
        std::vector<std::string> lines;
        // Each row's text carries its own line number, so a row drawn under the wrong number fails
        // the search below.
        for (int64_t n = c.first; n <= c.last; ++n) lines.push_back("<w" + std::to_string(n) + "/>");
        // SourceContext is keyed by the reported line and holds only the rows' text; the numbers
        // in the preview come from the renderer.
        f.SourceContext[c.line] = lines;
        ValidationResult result;
        result.Results = {f};
        RenderedPDF pdf(result, {});
        // -layout keeps each number and its row on one text line, which the regex below needs.
        const std::string layout = pdftest::runTool("pdftotext -layout '" + pdf.path() + "' -");
        EXPECT_TRUE(has(layout, "Line " + std::to_string(c.line)));
        for (int64_t n = c.first; n <= c.last; ++n) {
            // \b keeps the number from matching the tail of a longer one, and \s+ allows any gap
            // between the number column and the row.
            const std::string row = "\\b" + std::to_string(n) + "\\s+<w" + std::to_string(n) + "/>";
            EXPECT_TRUE(std::regex_search(layout, std::regex(row))) << c.line << ": row " << n << "\n" << layout;
        }
    }
}

TEST(PDFCards, LongNamesAndLinesAreShortened) {
    std::string longName;
    for (int i = 0; i < 13; ++i) longName += "ąbcdefghi_";  // 130 code points
    FileResult failed = pdftest::failedFile();
    failed.FilePath = "dir/" + longName;
    FileResult passed = pdftest::passedFile("p.xml");
    passed.FilePath = "dir/" + longName;
    // Four hundred wide letters, far wider than a preview row, with a marker at the end that must
    // be cut off.
    std::string wide(400, 'M');
    failed.SourceContext[12] = {"a", "b", wide + "TAIL"};

    ValidationResult result;
    result.Results = {failed, passed};
    const std::string text = RenderedPDF(result, {}).text();
    EXPECT_FALSE(has(text, "TAIL"));
    // At least twenty M's survive, followed by the ASCII ellipsis that marks the cut.
    EXPECT_TRUE(std::regex_search(text, std::regex("M{20,}\\.\\.\\.")));
}

struct Edges {
    double left = -1;
    double right = -1;
};

// Left and right edge, in millimetres, of the last word whose text matches.
Edges edgesOf(const std::string& bboxHTML, const std::string& word) {
    // word is spliced in as a regex, so callers pass patterns; the pattern expects the attributes
    // in the order xMin, yMin, xMax, yMax.
    const std::regex box("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">" + word +
                         "</word>");
    Edges edges;
    for (auto it = std::sregex_iterator(bboxHTML.begin(), bboxHTML.end(), box); it != std::sregex_iterator(); ++it) {
        // Each match overwrites the previous one, so the last on the page wins; points become
        // millimetres by 25.4/72, e.g. xMax 564 gives 198.97 mm.
        edges = {std::stod((*it)[1]) * 25.4 / 72, std::stod((*it)[2]) * 25.4 / 72};
    }
    return edges;
}

double rightEdgeOf(const std::string& bboxHTML, const std::string& word) { return edgesOf(bboxHTML, word).right; }

TEST(PDFCards, LongLegalBasisSourcesWrapInsideTheirColumns) {
    ValidationResult result;
    result.Results = {pdftest::failedFile()};
    // The first legal-basis step of the failed file's second rule gets sources long enough to wrap
    // over several rows, each ending in a marker word.
    LegalBasisStep& step = result.Results[0].TriggeredRules[1].LegalBasis[0];
    step.Source = "Ustawa z dnia 11 marca 2004 r. o podatku od towarów i usług, art. 106e ust. 1 pkt 15, w brzmieniu od 1 lutego 2026 r. (Dz. U. z 2025 r. poz. 775) KONIECPL";
    step.SourceEN = "Act of 11 March 2004 on tax on goods and services (VAT Act), Art. 106e(1)(15) and Art. 106e(4), as in force from 1 February 2026 (Journal of Laws 2025 item 775) ENDEN";
    struct Case {
        const char* lang;
        const char* word;
        double rightEdge;
    };
    // With no language set, the Polish source must end by 106 mm and the English one by 199 mm;
    // with one language its source may run to 199 mm.
    for (const Case& c : {Case{"", "KONIECPL", 106}, Case{"", "ENDEN", 199}, Case{"pl", "KONIECPL", 199},
                          Case{"en", "ENDEN", 199}}) {
        PDFOptions opts;
        opts.Language = c.lang;
        RenderedPDF pdf(result, opts);
        const double edge = rightEdgeOf(pdftest::runTool("pdftotext -bbox '" + pdf.path() + "' -"), c.word);
        // A missing marker gives -1 from edgesOf, which fails this bound.
        EXPECT_GT(edge, 21) << c.lang << " " << c.word << ": the source is shown whole";
        EXPECT_LE(edge, c.rightEdge) << c.lang << " " << c.word;
    }
}

// A long path is shown whole, in lines that stop at the right margin; in a
// failed or warned header the counts then take a row of their own under it,
// so that the path reads in one piece.
TEST(PDFCards, LongFileNamesStayClearOfTheCountsAndTheMargin) {
    const std::string name = "faktura-sprzedazy-z-bardzo-dluga-nazwa-pliku-2026-02-15-klient-hurtowy-oddzial-7-korekta-nr-2-wersja-ostateczna.xml";
    FileResult failed = pdftest::failedFile();
    failed.FilePath = "dir/" + name;
    FileResult passed = pdftest::passedFile("p.xml");
    passed.FilePath = "dir/" + name;
    ValidationResult result;
    for (const FileResult& f : {failed, passed}) {
        result.Results = {f};
        RenderedPDF pdf(result, {});
        std::string text = pdf.text();
        // Wrapping puts line breaks inside the path; removing them joins it back, so the check is
        // that no character was lost.
        std::erase(text, '\n');
        EXPECT_TRUE(has(text, f.FilePath)) << f.Status << "\n" << text;
        const std::string boxes = pdftest::runTool("pdftotext -bbox '" + pdf.path() + "' -");
        // [^<]* keeps each pattern inside one word element of the bbox output: the first piece
        // starts with dir/faktura- and the last ends with the file's extension.
        const Edges first = edgesOf(boxes, "dir/faktura-[^<]*");
        const Edges last = edgesOf(boxes, "[^<]*-wersja-ostateczna\\.xml");
        EXPECT_GT(first.left, 27) << f.Status;
        EXPECT_GT(last.left, 27) << f.Status;
        EXPECT_LE(last.right, 199) << f.Status;
    }
    // A name that fits beside the counts shares their row.
    failed.FilePath = "dir/krotka.xml";
    result.Results = {failed};
    const std::string boxes = pdftest::runTool("pdftotext -bbox '" + RenderedPDF(result, {}).path() + "' -");
    // The short name must end to the left of where the counts' first word, Błędy, begins.
    EXPECT_LT(edgesOf(boxes, "dir/krotka.xml").right, edgesOf(boxes, "Błędy").left);
}

TEST(PDFCards, HintTitlesAndMessagesPerLanguage) {
    FileResult f = pdftest::hintedFile();
    // An English message equal to the Polish one must still be drawn, not dropped as a duplicate.
    f.Hints[0].MessageEN = f.Hints[0].MessagePL;
    ValidationHint info = f.Hints[0];
    info.Code = "HINT-OTHER";
    // A hint of severity warning is labelled [INFO], as the check below expects.
    info.Severity = "warning";
    f.Hints.push_back(info);
    ValidationResult result;
    result.Results = {f};
    PDFOptions en;
    en.Language = "en";
    const std::string text = RenderedPDF(result, en).text();
    EXPECT_TRUE(has(text, "[SUGGESTION] HINT-P_16"));
    EXPECT_TRUE(has(text, "[INFO] HINT-OTHER"));
    EXPECT_TRUE(has(text, "Metoda kasowa (P_16)")) << "the English message shows even when equal to the Polish";
    EXPECT_FALSE(has(text, "Usuń znacznik")) << "hints have a Polish suggestion only";
}

TEST(PDFCards, RuleListsOfShownFilesAreSortedInPlaceExceptCompactPassCards) {
    FileResult failed = pdftest::failedFile();
    FileResult compact = pdftest::passedFile("ok.xml");
    TriggeredRule b, a;
    // 090 is put before 010 so that any sort would visibly change the order.
    b.RuleID = "KSEF-BUS-090", b.Result = "PASS";
    a.RuleID = "KSEF-BUS-010", a.Result = "PASS";
    compact.TriggeredRules = {b, a};
    ValidationResult result;
    result.Results = {failed, compact};
    // Rendering reorders the rule lists of shown files in place in result: the failed file's list
    // then starts with KSEF-BUS-001, while the compact card of the all-pass file keeps 090 first.
    RenderedPDF pdf(result, {});
    EXPECT_EQ(result.Results[0].TriggeredRules[0].RuleID, "KSEF-BUS-001");
    EXPECT_EQ(result.Results[1].TriggeredRules[0].RuleID, "KSEF-BUS-090");
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The search restarts one byte after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The count a batch rule's list of files ends with never breaks across two
// rows, wherever the row ends, in any language.
TEST(PDFCards, EvidenceCountsStayOnOneLine) {
    FileResult f = pdftest::failedFile();
    f.Errors.clear();
    f.TriggeredRules.clear();
    // Sixty rules whose file list grows by one character each, so the closing count falls at a
    // different place in the row every time.
    for (int k = 0; k < 60; ++k) {
        TriggeredRule r = pdftest::failedRule("KSEF-BUS-300", "error", "GOV_MANDATED");
        r.RuleID = "KSEF-BUS-" + std::to_string(300 + k);
        // The count is written in English in the evidence; the report shows it in the chosen
        // language, as the cases below expect.
        r.EvidenceValue = "P_2='FV/1' appears in 11 files: a.xml, bb.xml, " + std::string(size_t(k), 'c') +
                          ".xml ... (+9 more)";
        f.TriggeredRules.push_back(r);
    }
    ValidationResult result;
    result.Results = {f};
    for (const auto& [lang, count] : {std::pair<const char*, const char*>{"both", "... (+9 więcej | more)"},
                                      {"pl", "... (+9 więcej)"},
                                      {"en", "... (+9 more)"}}) {
        PDFOptions opts;
        opts.Language = lang;
        const std::string text = RenderedPDF(result, opts).text();
        // A count broken across rows would be split by a newline and not found, so all sixty must
        // appear whole.
        EXPECT_EQ(occurrences(text, count), 60u) << lang;
    }
}

// A value longer than its rows ends in a count of the rows not shown whole:
// those left out, and the last one shown when its end gives way to the count.
TEST(PDFCards, LongValuesCountTheRowsNotShownWhole) {
    const ValidationResult empty;
    const PDFOptions opts;
    const std::optional<pdf::Logo> logo;
    // An empty result, default options and no logo: the document only measures and splits text
    // with the report's fonts at 7.5 pt.
    auto doc = pdf::newReportDocument({empty, opts, logo, "", ""});
    pdf::setFont(*doc, "", 7.5);
    const double width = 150;
    std::string shortRows = "wiersz 1";
    for (int i = 2; i <= 12; ++i) shortRows += "\nwiersz " + std::to_string(i);
    std::string fullRows;
    // Sixty names with no hard break, so the wrapped rows are filled up to the width.
    for (int i = 0; i < 60; ++i) fullRows += "katalog/FA_3_Przykład_" + std::to_string(i) + ".xml, ";
    struct Case {
        const char* name;
        std::string value;
        bool lastShownWhole;
    };
    const Case cases[] = {{"short rows", shortRows, true}, {"full rows", fullRows, false}};
    for (const Case& c : cases) {
        const std::vector<std::string> all = doc->splitText(c.value, width);
        ASSERT_GT(all.size(), 9u) << c.name;
        // Capped at eight rows; the first seven must match the uncapped split exactly.
        const std::vector<std::string> rows = pdf::valueRows(*doc, c.value, width, 8, opts);
        ASSERT_EQ(rows.size(), 8u) << c.name;
        for (size_t i = 0; i < 7; ++i) EXPECT_EQ(rows[i], all[i]) << c.name;
        std::smatch count;
        ASSERT_TRUE(std::regex_search(rows[7], count, std::regex(R"( … \(\+(\d+) wiersz\S* więcej \| more lines\)$)")))
            << rows[7];
        // The short eighth row keeps room for the count after it; a full row has none, so its end
        // is cut and it counts as not shown whole.
        EXPECT_EQ(rows[7].starts_with(all[7] + " … "), c.lastShownWhole) << c.name << ": " << rows[7];
        // Short rows: 12 rows, 8 drawn, count 4. Full rows with N rows: N − 8 left out plus the
        // cut eighth, so N − 7.
        EXPECT_EQ(std::stoul(count[1]), all.size() - 8 + (c.lastShownWhole ? 0 : 1)) << c.name;
        // The count row keeps the same 2 mm allowance as the rows of splitText.
        EXPECT_LE(doc->textWidth(rows[7]), width - 2) << c.name;
    }
    // A value that fits is left as it is.
    EXPECT_EQ(pdf::valueRows(*doc, "wiersz 1\nwiersz 2", width, 8, opts), doc->splitText("wiersz 1\nwiersz 2", width));

    // The count names its unit, in Polish in the grammatical number it takes.
    struct Count {
        size_t hidden;
        const char* pl;
        const char* en;
    };
    // Polish takes wiersz for 1, wiersze for 2–4 and for 22, and wierszy for 5 and for 12; English
    // has only line and lines.
    const Count counts[] = {{1, "(+1 wiersz więcej)", "(+1 more line)"},
                            {2, "(+2 wiersze więcej)", "(+2 more lines)"},
                            {4, "(+4 wiersze więcej)", "(+4 more lines)"},
                            {5, "(+5 wierszy więcej)", "(+5 more lines)"},
                            {12, "(+12 wierszy więcej)", "(+12 more lines)"},
                            {22, "(+22 wiersze więcej)", "(+22 more lines)"}};
    for (const Count& c : counts) {
        std::string value = "w";
        // This makes 8 + hidden one-letter rows: eight are drawn, the last drawn "w" fits beside
        // the count, so exactly hidden rows are counted.
        for (size_t i = 1; i < 8 + c.hidden; ++i) value += "\nw";
        for (const auto& [lang, want] : {std::pair<const char*, const char*>{"pl", c.pl}, {"en", c.en}}) {
            PDFOptions language;
            language.Language = lang;
            EXPECT_EQ(pdf::valueRows(*doc, value, width, 8, language).back(), std::string("w … ") + want);
        }
    }
}

TEST(PDFCards, PreviewTextExpandsTabsAndDropsCarriageReturns) {
    // Tabs move to the next multiple of four columns and \r is dropped: a leading tab gives four
    // spaces, "ab" then a tab gives two, and the two-byte ż counts as one column, so three follow
    // it.
    EXPECT_EQ(pdf::previewText("\t<a>\r"), "    <a>");
    EXPECT_EQ(pdf::previewText("ab\tc"), "ab  c");
    EXPECT_EQ(pdf::previewText("ż\tx"), "ż   x");
}

}  // namespace
}  // namespace valmoro::report
