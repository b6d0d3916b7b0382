// What a page break may not part: the rows of a short block, fewer than two
// lines of a column on either side of a break, a source from its text, a
// file's header from its name's counts and from its first card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "report/pdf/cards.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf/pdf_fixture.hpp"
#include "report/pdf/pdf_tools.hpp"
#include "support/pdf_pages.hpp"

namespace valmoro::report {
namespace {

using namespace valmoro::report::pdf;
using pdftest::RenderedPDF;
namespace pages = testing::pdfpages;

std::string repeated(const std::string& sentence, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (out.empty() ? "" : " ") + sentence;
    return out;
}

// A file whose one rule's problem is `rows` lines of text (in Polish, and in
// English too when `english`): placed before the file under test, it moves
// that file's section down the page one line at a time.
FileResult sectionOfRows(int rows, bool english) {
    FileResult before = pdftest::failedFile();
    before.FilePath = "rep/a" + std::to_string(100 + rows) + ".xml";
    before.Errors.clear();
    before.TriggeredRules.resize(1);
    before.TriggeredRules[0].RuleID = "KSEF-BUS-010";
    std::string text = "wiersz";
    for (int r = 1; r < rows; ++r) text += "\nwiersz";
    before.TriggeredRules[0].ProblemPL = text;
    if (english) before.TriggeredRules[0].ProblemEN = text;
    return before;
}

TEST(PDFKeepTogether, BlocksBreakOnlyWithTwoLinesOfEveryColumnOnEachSide) {
    struct Case {
        std::vector<size_t> columns;
        std::vector<size_t> breaks;  // rows a break may come before
        double keep;                 // with 4 mm rows and 3 mm that must follow
    };
    const Case cases[] = {
        {{1}, {}, 7},
        {{3}, {}, 15},
        {{4}, {2}, 8},
        {{6}, {2, 3, 4}, 8},
        {{6, 1}, {2, 3, 4}, 8},
        // A column of three lines may not break: the block moves whole.
        {{4, 3}, {}, 19},
        {{5, 3}, {3}, 12},
        {{5, 5}, {2, 3}, 8},
        {{0, 0}, {}, 3},
    };
    for (const Case& c : cases) {
        const RowBlock block{c.columns};
        std::vector<size_t> breaks;
        for (size_t k = 0; k <= block.rows(); ++k) {
            if (block.breakAllowed(k)) breaks.push_back(k);
        }
        EXPECT_EQ(breaks, c.breaks) << ::testing::PrintToString(c.columns);
        EXPECT_DOUBLE_EQ(block.keepHeight(4, 3), c.keep) << ::testing::PrintToString(c.columns);
    }
}

TEST(PDFKeepTogether, RowsGoOnWhereTheBlockAllowsAsLateAsThePageAllows) {
    struct Case {
        std::vector<size_t> columns;
        int room;          // rows that fit above the page-break line
        double keepAfter;  // what must follow the last row on its page
        size_t onFirstPage;
    };
    const Case cases[] = {
        {{3}, 2, 0, 0},     // short: moves whole
        {{3}, 3, 0, 3},
        {{5}, 3, 0, 3},
        {{5}, 4, 0, 3},     // the last two rows go on together
        {{5}, 1, 0, 0},     // fewer than two would stay behind
        {{4, 3}, 3, 0, 0},  // the short column may not break
        {{6, 2}, 5, 0, 4},
        {{2}, 2, 4, 0},     // the source under it does not fit: both move
        {{2}, 3, 4, 2},
        {{6}, 6, 4, 4},     // the last rows go on with the source
        {{80}, 200, 0, 64}, // longer than a page from its top: breaks where the page ends
    };
    const ValidationResult result;
    const PDFOptions opts;
    const std::optional<Logo> logo;
    const ReportContext ctx{result, opts, logo, "", ""};
    for (const Case& c : cases) {
        auto doc = newReportDocument(ctx);
        const int firstPage = doc->pageNo();
        doc->setY(c.room >= 64 ? marginTop : breakY - 4.0 * c.room - 0.5);
        std::vector<int> pageOfRow;
        flowRows(*doc, RowBlock{c.columns}, 4, c.keepAfter,
                 [&](size_t, double y) {
                     EXPECT_LE(y + 4, breakY);
                     pageOfRow.push_back(doc->pageNo());
                 });
        const RowBlock block{c.columns};
        ASSERT_EQ(pageOfRow.size(), block.rows());
        const size_t first = static_cast<size_t>(std::count(pageOfRow.begin(), pageOfRow.end(), firstPage));
        EXPECT_EQ(first, c.onFirstPage) << ::testing::PrintToString(c.columns) << " room " << c.room;
        EXPECT_LE(doc->y() + c.keepAfter, breakY + (c.room >= 64 ? 0 : 1e-9));
    }
}

// Failed files whose names are any length from a short one to an absolute
// path of several lines: a name never runs under the counts. A name that fits
// beside them stays on their row; one that does not has them under it.
TEST(PDFKeepTogether, FileNameAndCountsShareTheHeaderWithoutOverlapping) {
    std::vector<std::string> paths;
    ValidationResult result;
    for (size_t length = 20; length <= 140; length += 5) {
        std::string path = (length > 100 ? "/home/ksiegowa/n" : "rep/faktury/n") + std::to_string(length) + "-";
        while (path.size() + 4 < length) path += path.size() % 11 == 0 ? '-' : char('a' + path.size() % 26);
        paths.push_back(path + ".xml");
        FileResult f = pdftest::failedFile();
        f.FilePath = paths.back();
        result.Results.push_back(f);
    }
    for (const char* lang : {"both", "pl", "en"}) {
        PDFOptions opts;
        opts.Language = lang;
        opts.ShowFileIndex = false;
        RenderedPDF pdf(result, opts);
        const auto words = pages::pageWords(pdf.path());
        const auto faults = pages::overlapFaults(words);
        EXPECT_TRUE(faults.empty()) << lang << ": " << faults.size() << ", first: " << faults.front();

        // Each header: its name's first line, then the counts' last word.
        size_t checked = 0;
        for (const auto& page : words) {
            for (size_t i = 0; i < page.size(); ++i) {
                const auto path = std::find_if(paths.begin(), paths.end(), [&](const std::string& p) {
                    return page[i].text.starts_with(p.substr(0, p.find('-') + 1));
                });
                if (path == paths.end()) continue;
                const auto counts = std::find_if(page.begin() + long(i), page.end(),
                                                 [](const pages::Box& w) { return w.text == "XSD:"; });
                ASSERT_NE(counts, page.end()) << lang << " " << *path;
                const pages::Box& name = page[i];
                ++checked;
                if (path->size() <= 30) {
                    EXPECT_LT(std::abs(name.yMin - counts->yMin), 1.0) << lang << " " << *path << " beside";
                }
                if (path->size() >= 75) {
                    EXPECT_GT(counts->yMin, name.yMax) << lang << " " << *path << " below";
                }
            }
        }
        EXPECT_EQ(checked, paths.size()) << lang;
    }
}

// A file's header never stands alone at the foot of a page: wherever the
// section before it ends, the header goes on the page of its first card,
// whether that is a structural error's, a rule's or a hint's.
TEST(PDFKeepTogether, FileHeaderStaysWithItsFirstCard) {
    struct First {
        const char* name;
        void (*shape)(FileResult&);
    };
    const First firsts[] = {
        {"structural error", [](FileResult&) {}},
        {"rule", [](FileResult& f) { f.Errors.clear(); }},
        {"hint", [](FileResult& f) {
             const std::string path = f.FilePath;
             f = pdftest::hintedFile();
             f.FilePath = path;
             f.Hints[0].MessagePL = repeated("Metoda kasowa jest oznaczona.", 8);
         }},
    };
    for (const First& first : firsts) {
        // Sections of every length from one to 64 text rows, each followed by
        // the file under test: its header falls at every height of a page.
        ValidationResult result;
        for (int rows = 1; rows <= 64; ++rows) {
            const FileResult before = sectionOfRows(rows, false);
            // Names of one to three lines, with the counts beside or below.
            FileResult next = pdftest::failedFile();
            next.FilePath = "/home/ksiegowa/b" + std::to_string(100 + rows) + "/";
            while (next.FilePath.size() < size_t(30 + (rows * 37) % 200)) next.FilePath += "faktura-sprzedazowa/";
            next.FilePath += "faktura.xml";
            first.shape(next);
            result.Results.push_back(before);
            result.Results.push_back(next);
        }
        PDFOptions opts;
        opts.Language = "pl";
        opts.ShowFileIndex = false;
        RenderedPDF pdf(result, opts);
        ASSERT_GT(pdf.pages(), 30) << first.name;
        const auto faults = pages::pagesEndingInAFileHeader(pdf.path());
        EXPECT_TRUE(faults.empty()) << first.name << ": " << faults.size() << ", first: " << faults.front();
    }
}

// The last line of a structural card never opens a page alone: its source
// line goes with the lines above it, and so does the notice under the card
// of a file whose rules were not evaluated, wherever the card ends on a page;
// also when a rule card's source line follows its correction hint, the
// quotation being hidden.
TEST(PDFKeepTogether, SourceLinesAndNoticesStayWithTheirCard) {
    // Cards longer than the least height a card needs, whose texts break.
    FileResult schema = pdftest::failedFile();
    schema.TriggeredRules.clear();
    schema.SourceContext.clear();
    ValidationError& error = schema.Errors[0];
    error.MessagePL = repeated(error.MessagePL, 5);
    error.MessageEN = repeated(error.MessageEN, 5);
    error.SuggestionPL = repeated(error.SuggestionPL, 6);
    error.SuggestionEN = repeated(error.SuggestionEN, 6);
    error.SourceRef = "Schemat XSD FA(3), element: NIP";
    FileResult previewed = schema;  // the source under an XML preview
    previewed.SourceContext = pdftest::failedFile().SourceContext;
    FileResult encoding = schema;
    encoding.Errors[0].Code = "FA3-ENC-E001";
    encoding.Errors[0].MessagePL = repeated("Plik zawiera znaki spoza UTF-8: faktury/stara.xml", 8);
    encoding.Errors[0].MessageEN = repeated("File contains non-UTF-8 characters: faktury/stara.xml", 8);
    encoding.Errors[0].SourceRef.clear();
    encoding.RulesNotEvaluated = std::string(kRulesNotEvaluatedNotRead);
    FileResult capped = schema;  // two notes under the last card
    capped.SchemaErrorsNotShown = 7;
    capped.RulesNotEvaluated = std::string(kRulesNotEvaluatedNotWellFormed);
    FileResult hinted = pdftest::failedFile();
    hinted.Errors.clear();
    hinted.TriggeredRules = {pdftest::totalsRule()};
    hinted.TriggeredRules[0].LegalBasis.clear();
    hinted.TriggeredRules[0].ProblemPL = repeated(hinted.TriggeredRules[0].ProblemPL, 4);
    hinted.TriggeredRules[0].ProblemEN = repeated(hinted.TriggeredRules[0].ProblemEN, 4);
    struct Shape {
        const char* name;
        const FileResult* file;
        bool hideQuotes;
    };
    const Shape shapes[] = {{"schema error", &schema, false},
                            {"schema error under a preview", &previewed, false},
                            {"encoding error", &encoding, false},
                            {"schema errors past the cap", &capped, false},
                            {"rule without its quotation", &hinted, true}};
    for (const Shape& shape : shapes) {
        for (const char* lang : {"both", "pl", "en"}) {
            // Sections of every length from one to 64 text rows, each followed
            // by the file under test and another file: its card ends at every
            // height of a page.
            ValidationResult result;
            for (int rows = 1; rows <= 64; ++rows) {
                const FileResult before = sectionOfRows(rows, true);
                FileResult tested = *shape.file;
                tested.FilePath = "rep/b" + std::to_string(100 + rows) + ".xml";
                result.Results.push_back(before);
                result.Results.push_back(tested);
            }
            PDFOptions opts;
            opts.Language = lang;
            opts.ShowFileIndex = false;
            if (shape.hideQuotes) opts.ShowQuotes = false;
            RenderedPDF pdf(result, opts);
            ASSERT_GT(pdf.pages(), 30) << shape.name << " " << lang;
            const auto stranded = pages::strandedLineFaults(pdf.path());
            EXPECT_TRUE(stranded.empty()) << shape.name << " " << lang << ": " << stranded.size()
                                          << ", first: " << stranded.front();
        }
    }
}

// Citations that wrap to two lines, summaries, quotations and evidence lists
// of many lengths, at every height of a page: no page opens with one line of
// a block, and no source line is parted from its text.
TEST(PDFKeepTogether, NoPageOpensWithALineCutOffFromItsBlock) {
    const std::string citationPL = "Ustawa z dnia 11 marca 2004 r. o podatku od towarów i usług, art. 106e ust. 1 pkt 18a";
    const std::string structurePL = "Struktura logiczna FA(3) (schemat.xsd, wzór CRD 13775), element Fa/P_13_1–P_13_10";
    const std::string structureEN = "FA(3) logical structure (schemat.xsd, CRD form 13775), element Fa/P_13_1–P_13_10";
    for (const char* lang : {"both", "pl", "en"}) {
        FileResult f = pdftest::failedFile();
        f.TriggeredRules.clear();
        for (int i = 0; i < 60; ++i) {
            TriggeredRule r = pdftest::totalsRule();
            r.RuleID = "KSEF-BUS-" + std::to_string(100 + i);
            r.ProblemPL = repeated("Kwota należności ogółem nie zgadza się z sumą kwot.", 1 + i % 4);
            r.ProblemEN = repeated("The total amount due does not match the sum of amounts.", 1 + i % 3);
            r.FixPL = i % 2 == 0 ? repeated("Popraw kwotę.", 1 + i % 7) : "";
            r.FixEN = i % 2 == 0 ? repeated("Correct the amount.", 1 + i % 7) : "";
            r.QuotePL = repeated("Faktura powinna zawierać kwotę należności ogółem.", 1 + i % 5);
            r.QuoteEN = repeated("An invoice should state the total amount due.", 1 + i % 5);
            // A long citation wraps in every language.
            r.SourceRef = i % 3 == 0 ? repeated(citationPL, 2) : citationPL;
            std::string files;
            for (int k = 0; k < 3 + i % 11; ++k) files += "wzory/FA_3_Przykład_" + std::to_string(k) + ".xml, ";
            r.EvidenceValue = "P_2 appears in 12 files: " + files + "... (+" + std::to_string(i) + " more)";
            for (LegalBasisStep& step : r.LegalBasis) {
                step.ExcerptPL = repeated("Faktura zawiera sumę wartości sprzedaży netto i kwotę podatku.", 1 + i % 6);
                step.ExcerptEN = repeated("The invoice states the net sales and the tax amount.", 1 + i % 6);
                step.Source = i % 2 == 0 ? structurePL : repeated(structurePL, 2);
                step.SourceEN = i % 2 == 0 ? structureEN : repeated(structureEN, 2);
            }
            f.TriggeredRules.push_back(r);
        }
        ValidationResult result;
        result.Results = {f};
        PDFOptions opts;
        opts.Language = lang;
        RenderedPDF pdf(result, opts);
        ASSERT_GE(pdf.pages(), 20) << lang;
        const auto stranded = pages::strandedLineFaults(pdf.path());
        EXPECT_TRUE(stranded.empty()) << lang << ": " << stranded.size() << ", first: " << stranded.front();
        const auto labels = pages::pagesEndingInALabel(pdf.path());
        EXPECT_TRUE(labels.empty()) << lang << ": " << labels.front();
    }
}

}  // namespace
}  // namespace valmoro::report
