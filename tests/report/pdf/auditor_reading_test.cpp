// What an auditor checks first in a PDF report, read back through its text
// and drawing: which file a section is (its whole path), which law is cited
// (whole citations, in the report's language), whether a text is the law's
// wording, the run's settings, what the options left out, one language per
// report, and the marks of an interrupted run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>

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

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The text with its line breaks taken out: a wrapped path reads whole again.
std::string joined(std::string text) {
    std::erase(text, '\n');
    return text;
}

// The text with its line breaks read as spaces: a wrapped sentence reads whole
// again.
std::string flat(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

PDFOptions language(const char* lang) {
    PDFOptions opts;
    opts.Language = lang;
    return opts;
}

// Pixels of page 1 rendered at 100 dpi near the colour, inside the box of
// the nth word (from 1) equal to `word`; -1 when there is no such word.
int pixelsOfColour(const std::string& pdf, const std::string& word, int nth, Color colour) {
    const auto words = pages::pageWords(pdf);
    if (words.empty()) return -1;
    const pages::Box* box = nullptr;
    for (const auto& w : words[0]) {
        if (w.text == word && --nth == 0) {
            box = &w;
            break;
        }
    }
    if (box == nullptr) return -1;
    const std::string ppm = pdf + ".ppm";
    pages::runCommand("pdftoppm -r 100 -f 1 -l 1 -singlefile '" + pdf + "' '" + pdf + "'");
    std::FILE* f = std::fopen(ppm.c_str(), "rb");
    if (f == nullptr) return -1;
    int width = 0, height = 0, maxValue = 0;
    if (std::fscanf(f, "P6 %d %d %d", &width, &height, &maxValue) != 3) {
        std::fclose(f);
        return -1;
    }
    std::fgetc(f);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    const size_t got = std::fread(pixels.data(), 1, pixels.size(), f);
    std::fclose(f);
    std::remove(ppm.c_str());
    if (got != pixels.size()) return -1;
    const double scale = 100 / 25.4;
    int count = 0;
    for (int y = int(box->yMin * scale); y <= int(box->yMax * scale) && y < height; ++y) {
        for (int x = int(box->xMin * scale); x <= int(box->xMax * scale) && x < width; ++x) {
            const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            if (std::abs(p[0] - colour.r) < 30 && std::abs(p[1] - colour.g) < 30 && std::abs(p[2] - colour.b) < 30) {
                ++count;
            }
        }
    }
    return count;
}

TEST(PDFAuditorReading, LongPathsAreWholeInTheSectionAndShortenedFromTheLeftInTheIndex) {
    std::string folder;
    while (folder.size() < 560) folder += "klient-" + std::to_string(folder.size()) + "-archiwum-faktur/";
    const std::string a = folder + "invoice-template-fa-3-with-custom-Subject2.filled.xml";
    const std::string b = "/srv/" + folder + "invoice-template-fa-3-with-custom-Subject2.filled.xml";
    FileResult first = pdftest::failedFile();
    first.FilePath = a;
    FileResult second = pdftest::warnedFile();
    second.FilePath = b;
    FileResult third = pdftest::passedFile("x.xml");
    third.FilePath = "/tmp/" + std::string(300, 'z') + ".xml";
    for (const char* lang : {"both", "pl", "en"}) {
        ValidationResult result;
        result.Results = {first, second, third};
        PDFOptions opts = language(lang);
        opts.PageBreakPerFile = true;  // page one holds the index alone
        RenderedPDF pdf(result, opts);
        ASSERT_FALSE(pdf.error()) << *pdf.error();
        const std::string text = joined(pdf.text());
        // Each path whole in its section header, however long; an absolute one
        // as it was given.
        for (const FileResult& f : result.Results) EXPECT_TRUE(has(text, f.FilePath)) << lang << ": " << f.FilePath;
        // The index, which comes before the first section's whole path, cuts
        // a path and keeps its end, the file's name whole; a name too long
        // for its two lines keeps its end. The first two paths share all of
        // the first one: their rows keep what differs, the start, and elide
        // the middle.
        const std::string page = pdf.pageText(1);
        const std::string index = page.substr(0, page.find("klient-0-archiwum-faktur/klient-"));
        const std::string rows = joined(index);
        EXPECT_EQ(occurrences(index, "\nklient-0-archiwum-faktur/…/klient-"), 1u) << lang << ":\n" << page;
        EXPECT_EQ(occurrences(index, "\n/srv/…/klient-"), 1u) << lang << ":\n" << page;
        EXPECT_EQ(occurrences(index, "\ninvoice-template-fa-3-with-custom-Subject2.filled.xml\n"), 2u) << lang;
        EXPECT_FALSE(has(rows, "/srv/klient-0-")) << lang;
        EXPECT_TRUE(has(index, "\n…zzz")) << lang;
        EXPECT_TRUE(has(index, "zzz.xml")) << lang;
        EXPECT_FALSE(has(index, "/tmp/zzz")) << lang;
    }
}

// Files of one name in folders that differ near their end, under a long
// common start, read apart in the index: its rows keep the end of a path
// whole, on two lines.
TEST(PDFAuditorReading, IndexRowsKeepTheEndOfAPathWhole) {
    const ValidationResult result;
    const PDFOptions opts;
    const std::optional<Logo> logo;
    auto doc = newReportDocument({result, opts, logo, "", ""});
    setFont(*doc, "", 7);
    const double width = 94;
    const std::string name = "invoice-template-fa-3-with-custom-subject-number-two.xml";
    const std::string common = "/home/ksiegowa/dokumenty-firmowe-do-archiwizacji/archiwum-faktur-sprzedazowych-2026/";
    struct Case {
        std::string path;
        size_t lines;
        std::string end;  // the end the row shows, after any "…"
    };
    const Case cases[] = {
        {"faktury/f.xml", 1, "faktury/f.xml"},
        {"/home/ksiegowa/2026/styczen/wyslane-do-ksef/" + name, 2, "/home/ksiegowa/2026/styczen/wyslane-do-ksef/" + name},
        {common + "styczen/wyslane-do-ksef/" + name, 2, "/styczen/wyslane-do-ksef/" + name},
        {common + "luty/wyslane-do-ksef/" + name, 2, "/luty/wyslane-do-ksef/" + name},
        {common + std::string(400, 'n') + ".xml", 2, "nnnn.xml"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = indexPathLines(*doc, c.path, width);
        ASSERT_EQ(lines.size(), c.lines) << c.path;
        std::string shown;
        for (const std::string& line : lines) {
            EXPECT_LE(doc->textWidth(line), width) << line;
            shown += line;
        }
        EXPECT_TRUE(shown.ends_with(c.end)) << shown;
        if (shown == c.path) continue;
        // Cut: "…" and an end of the path, the folders named in it whole.
        ASSERT_TRUE(shown.starts_with("…")) << shown;
        EXPECT_TRUE(c.path.ends_with(shown.substr(std::string_view("…").size()))) << shown;
    }
    // The two files of one name differ in the folder the rows show.
    EXPECT_NE(indexPathLines(*doc, cases[2].path, width), indexPathLines(*doc, cases[3].path, width));
}

TEST(PDFAuditorReading, AbsoluteAndRelativePathsWrapWithoutLosingACharacter) {
    const ValidationResult result;
    const PDFOptions opts;
    const std::optional<Logo> logo;
    const ReportContext ctx{result, opts, logo, "", ""};
    auto doc = newReportDocument(ctx);
    setFont(*doc, "B", 9);
    const std::string path = "/home/księgowa/" + std::string(120, 'x') + "/podfolder z odstępem/" + std::string(40, 'y') +
                             "/faktura.xml";
    const std::vector<std::string> lines = wrapPath(*doc, path, 60, 150);
    ASSERT_GT(lines.size(), 2u);
    std::string back;
    for (const std::string& line : lines) back += line;
    EXPECT_EQ(back, path);
    EXPECT_LE(doc->textWidth(lines[0]), 60);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(doc->textWidth(lines[i]), 150) << lines[i];
    // A line that holds a folder's end in its second half breaks after it.
    EXPECT_TRUE(lines[lines.size() - 2].ends_with("/")) << lines[lines.size() - 2];
}

// A rule whose source is one of its legal-basis steps: the English report
// cites it in English, both citations wrap in full in every language.
TriggeredRule ruleWithLongCitation() {
    TriggeredRule r = pdftest::totalsRule();
    r.SourceRef = "Ustawa z dnia 11 marca 2004 r. o podatku od towarów i usług, art. 106e ust. 1 pkt 14 KONIEC-PL";
    r.LegalBasis[0].Source = r.SourceRef;
    r.LegalBasis[0].SourceEN = "Act of 11 March 2004 on tax on goods and services (VAT Act), Art. 106e(1)(14) END-EN";
    return r;
}

TEST(PDFAuditorReading, CitationsAreNeverCutAndFollowTheLanguage) {
    struct Case {
        const char* lang;
        bool quotes;
        std::vector<std::string> present, absent;
    };
    const TriggeredRule rule = ruleWithLongCitation();
    const std::string pl = "Źródło: " + rule.SourceRef.str();
    const std::string en = "Source: " + rule.LegalBasis[0].SourceEN.str();
    const Case cases[] = {
        {"both", true, {pl, en}, {"..."}},
        {"both", false, {pl, en}, {"..."}},
        {"pl", true, {pl}, {"END-EN", "Source:"}},
        {"en", true, {en}, {"KONIEC-PL", "Źródło"}},
        {"en", false, {en}, {"KONIEC-PL", "Źródło"}},
    };
    for (const Case& c : cases) {
        FileResult f = pdftest::failedFile();
        f.TriggeredRules = {rule};
        ValidationResult result;
        result.Results = {f};
        PDFOptions opts = language(c.lang);
        opts.ShowQuotes = c.quotes;
        opts.ShowLegalBasis = false;
        // pdftotext reads the two columns one after the other.
        const std::string text = flat(RenderedPDF(result, opts).text());
        for (const auto& s : c.present) EXPECT_TRUE(has(text, s)) << c.lang << c.quotes << ": " << s << "\n" << text;
        for (const auto& s : c.absent) EXPECT_FALSE(has(text, s)) << c.lang << c.quotes << ": " << s;
    }
    // Without an English form the Polish citation says what it is.
    FileResult f = pdftest::failedFile();
    f.TriggeredRules = {pdftest::totalsRule()};
    ValidationResult result;
    result.Results = {f};
    EXPECT_TRUE(has(RenderedPDF(result, language("en")).text(), "Source (in Polish): Broszura informacyjna FA(3)"));
}

// Structural findings record their source in Polish (the schema) or in both
// languages joined by " / " (KSeF's documentation, for a byte-order mark):
// each report gives it in its own language, and an English citation that
// quotes a Polish document's title says that the document is Polish.
TEST(PDFAuditorReading, StructuralSourcesFollowTheLanguage) {
    const std::string ksefPL = "Ministerstwo Finansów, dokumentacja KSeF 2.0: „Weryfikacja faktury” (15.01.2026)";
    const std::string ksefEN =
        "Ministry of Finance, KSeF 2.0 documentation: \"Weryfikacja faktury\" (Invoice verification, 2026-01-15)";
    struct Case {
        std::string ref;
        const char* lang;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"Schemat XSD FA(3), element: KodWaluty", "en", {"Source: FA(3) XSD schema, element: KodWaluty"}, {"Schemat"}},
        {"Schemat XSD FA(3), element: KodWaluty", "pl", {"Źródło: Schemat XSD FA(3), element: KodWaluty"}, {"schema,"}},
        {"Schemat XSD FA(3), element: KodWaluty", "both",
         {"Źródło: Schemat XSD FA(3), element: KodWaluty", "Source: FA(3) XSD schema, element: KodWaluty"}, {}},
        {"Schemat XSD FA(3), typ: TKwotowy", "en", {"Source: FA(3) XSD schema, type: TKwotowy"}, {"typ:"}},
        {"Schemat XSD FA(3)", "en", {"Source: FA(3) XSD schema"}, {"Schemat"}},
        {ksefPL + " / " + ksefEN, "en", {"Source (in Polish): " + ksefEN}, {"Ministerstwo"}},
        {ksefPL + " / " + ksefEN, "pl", {"Źródło: " + ksefPL}, {"Ministry"}},
        {ksefPL + " / " + ksefEN, "both", {"Źródło: " + ksefPL, "Source (in Polish): " + ksefEN}, {"(15.01.2026) / "}},
        // A source of another shape is the Polish citation, said to be one.
        {"StrukturyDanych_v10-0E.xsd: TNrNIP", "en", {"Source (in Polish): StrukturyDanych_v10-0E.xsd: TNrNIP"}, {}},
    };
    for (const Case& c : cases) {
        FileResult f = pdftest::failedFile();
        f.TriggeredRules.clear();
        f.Errors[0].SourceRef = c.ref;
        f.Errors[0].Code = c.ref.starts_with("Schemat") ? "FA3-XSD-E001" : "FA3-ENC-E002";
        ValidationResult result;
        result.Results = {f};
        // pdftotext reads the two columns one after the other.
        const std::string text = flat(RenderedPDF(result, language(c.lang)).text());
        for (const auto& s : c.present) EXPECT_TRUE(has(text, s)) << c.lang << " " << c.ref << ": " << s << "\n" << text;
        for (const auto& s : c.absent) EXPECT_FALSE(has(text, s)) << c.lang << " " << c.ref << ": " << s;
    }
}

TEST(PDFAuditorReading, OnlyVerbatimLawIsInQuotationMarks) {
    FileResult f = pdftest::failedFile();
    f.Errors.clear();
    TriggeredRule& rule = f.TriggeredRules[1];
    rule.QuotePL = "Faktura powinna zawierać kwotę należności ogółem.";
    rule.QuoteEN = "An invoice should state the total amount due.";
    for (const char* lang : {"both", "pl", "en"}) {
        ValidationResult result;
        result.Results = {f};
        const std::string text = flat(RenderedPDF(result, language(lang)).text());
        // The legal-basis steps summarise their provisions: the one verbatim
        // quote is the rule's own.
        EXPECT_FALSE(has(text, "“")) << lang;
        size_t marks = 0;
        for (size_t at = text.find("„"); at != std::string::npos; at = text.find("„", at + 1)) ++marks;
        EXPECT_EQ(marks, std::string(lang) == "en" ? 0u : 1u) << lang;
        if (std::string(lang) != "en") {
            EXPECT_TRUE(has(text, "Treść przepisu (skrót): Faktura powinna zawierać kwotę należności ogółem.")) << lang;
            EXPECT_TRUE(has(text, "Cytat:")) << lang;
            EXPECT_TRUE(has(text, "„Faktura powinna zawierać kwotę należności ogółem.”")) << lang;
        }
        if (std::string(lang) != "pl") {
            EXPECT_TRUE(has(text, "Provision (summary): Field P_15 holds the total amount due.")) << lang;
            // The English text of a Polish quote is a translation, not a quote.
            EXPECT_TRUE(has(text, "Translation:")) << lang;
            EXPECT_FALSE(has(text, "Quote:")) << lang;
            EXPECT_FALSE(has(text, "\"An invoice")) << lang;
        }
    }
}

ValidationResult runWithSettings() {
    ValidationResult r = pdftest::sampleResult();
    r.PresetName = "essential";
    r.ProfileSource = "config:essential+1-cli-overrides";
    r.ConfigFile = "/home/biuro/.valmoro.yml";
    r.ProfileRulesChanged = 3;
    r.ReferenceDate = "2026-03-31";
    r.ReferenceDateGiven = true;
    r.RulesetID = "FA3_XSD_2026-01-25_v1.0.0";
    r.RulesetSHA256 = std::string(64, 'b');
    r.ValidationTimestamp = "2026-01-25T10:11:12Z";
    r.Coverage = Coverage{128, "FA(3) 1-0E", "1.0.0"};
    r.RulesEvaluatedCount = 4 * 69;
    for (FileResult& f : r.Results) f.RulesEvaluatedCount = 69;
    return r;
}

TEST(PDFAuditorReading, PageOneNamesTheRunsSettings) {
    struct Case {
        const char* lang;
        std::vector<std::string> present;
    };
    const Case cases[] = {
        {"pl",
         {"Reguły: 69", "2026-03-31 (--reference-date)", "preset essential", "config:essential+1-cli-overrides",
          "/home/biuro/.valmoro.yml", "reguły zmienione względem presetu: 3", "FA(3) 1-0E",
          "FA3_XSD_2026-01-25_v1.0.0", std::string(64, 'b'), "reguły sprawdzone: 69 z 128 wybranych",
          "valmoro 1.0.0", "2026-01-25T10:11:12Z"}},
        {"en",
         {"Rules evaluated: 69", "2026-03-31 (--reference-date)", "rules changed from the preset: 3",
          "rules evaluated: 69 of 128 selected", "Program version"}},
    };
    for (const Case& c : cases) {
        ValidationResult result = runWithSettings();
        const std::string text = flat(RenderedPDF(result, language(c.lang)).pageText(1));
        for (const auto& s : c.present) EXPECT_TRUE(has(text, s)) << c.lang << ": " << s << "\n" << text;
        EXPECT_FALSE(has(text, ": 128")) << c.lang;
    }
    ValidationResult result = runWithSettings();
    result.ReferenceDateGiven = false;
    EXPECT_TRUE(has(RenderedPDF(result, language("en")).pageText(1), "2026-03-31 (the day of the run in Poland)"));
}

TEST(PDFAuditorReading, WhatTheOptionsLeaveOutIsCounted) {
    PDFOptions opts = language("en");
    opts.ShowPassFiles = false;
    // One passing file: page one says that it was left out, and why.
    ValidationResult single;
    single.Results = {pdftest::passedFile("a.xml")};
    single.Summary = {1, 1, 0, 0, 0, 0, 0};
    RenderedPDF one(single, opts);
    EXPECT_EQ(one.pages(), 1);
    EXPECT_TRUE(has(flat(one.text()), "Files left out that passed without warnings or hints (--pdf-hide-pass): 1"));

    // A batch: the hidden files counted, the index numbers the rest; a passed
    // file with warnings is shown.
    ValidationResult batch = pdftest::sampleResult();
    batch.Results.push_back(pdftest::passedFile("b.xml"));
    const std::string text = flat(RenderedPDF(batch, opts).text());
    EXPECT_TRUE(has(text, "(--pdf-hide-pass): 2")) << text;
    EXPECT_TRUE(has(text, "faktura-ostrzezenia.xml"));

    // Hidden warnings: the section says so instead of a count with no card.
    opts.ShowPassFiles = true;
    opts.ShowWarnings = false;
    ValidationResult warned;
    warned.Results = {pdftest::warnedFile()};
    const std::string hidden = RenderedPDF(warned, opts).text();
    EXPECT_TRUE(has(hidden, "Warnings hidden (--pdf-hide-warnings): 2")) << hidden;
    EXPECT_FALSE(has(hidden, "[WARN]"));
    opts.ShowPassFiles = false;
    EXPECT_TRUE(
        has(flat(RenderedPDF(warned, opts).text()), "their warnings hidden (--pdf-hide-pass, --pdf-hide-warnings): 1"));
}

TEST(PDFAuditorReading, OneLanguageThroughout) {
    ValidationResult result = pdftest::sampleResult();
    {
        RenderedPDF pdf(result, language("pl"));
        const std::string text = pdf.text();
        for (const char* s : {"Strona 1 / ", "Strona 2 / ", "Ryzyko", "Wiersz 12", "Walidator FA(3)"}) {
            EXPECT_TRUE(has(text, s)) << s;
        }
        for (const char* s : {"Page ", "Risk", "Line ", "Source", "Validator"}) EXPECT_FALSE(has(text, s)) << s;
    }
    {
        RenderedPDF pdf(result, language("en"));
        const std::string text = pdf.text();
        for (const char* s : {"Page 1 / ", "Risk", "Line 12", "FA(3) Validator"}) EXPECT_TRUE(has(text, s)) << s;
        for (const char* s : {"Strona", "Ryzyko", "Wiersz", "Walidator"}) EXPECT_FALSE(has(text, s)) << s;
        // English text is upright: italics mark only a second language.
        EXPECT_FALSE(has(pdf.fonts(), "Oblique")) << pdf.fonts();
    }
    RenderedPDF both(result, {});
    EXPECT_TRUE(has(both.fonts(), "Oblique"));
    EXPECT_TRUE(has(both.text(), "Strona | Page 1 / "));

    // Evidence that ends with a count of what it leaves out.
    FileResult f = pdftest::failedFile();
    f.TriggeredRules[1].EvidenceValue = "P_2 appears in 11 files: a.xml, b.xml ... (+9 more)";
    ValidationResult withCount;
    withCount.Results = {f};
    EXPECT_TRUE(has(RenderedPDF(withCount, language("pl")).text(), "b.xml ... (+9 więcej)"));
    EXPECT_TRUE(has(RenderedPDF(withCount, language("en")).text(), "b.xml ... (+9 more)"));
}

TEST(PDFAuditorReading, LongHeaderTextsAreShownInFull) {
    ValidationResult result = pdftest::sampleResult();
    PDFOptions opts;
    opts.CompanyName = std::string(150, 'C').insert(75, " ") + " KONIEC-FIRMY";
    opts.ReportTitle = "Raport " + std::string(140, 't').insert(70, " ") + " KONIEC-TYTUŁU";
    opts.PreparedBy = "Anna " + std::string(160, 'n').insert(80, " ") + " KONIEC-OSOBY";
    const std::string first = RenderedPDF(result, opts).pageText(1);
    for (const char* end : {"KONIEC-FIRMY", "KONIEC-TYTUŁU", "KONIEC-OSOBY"}) EXPECT_TRUE(has(first, end)) << end;
    EXPECT_FALSE(has(first, "..."));
}

// A two-column block that crosses a page keeps at least two of its rows on
// each side of the break.
TEST(PDFAuditorReading, NoRowOfATwoColumnBlockStandsAloneOnAPage) {
    const ValidationResult result;
    const PDFOptions opts;
    const std::optional<Logo> logo;
    const ReportContext ctx{result, opts, logo, "", ""};
    for (size_t rows = 4; rows <= 6; ++rows) {
        for (size_t fitting = 2; fitting < rows; ++fitting) {
            auto doc = newReportDocument(ctx);
            setFont(*doc, "", 8);
            std::string left;
            for (size_t i = 0; i < rows; ++i) left += (i == 0 ? "" : "\n") + std::string("wiersz");
            doc->setY(breakY - 4.0 * double(fitting) - 0.5);
            std::vector<size_t> parts;
            renderColumnRows(*doc, {19, 80, left, {"", 8, {}}}, {109, 80, "row", {"", 8, {}}}, 4,
                             [&](const PagePart& part) {
                                 parts.push_back(static_cast<size_t>((part.bottom - part.top) / 4 + 0.5));
                             });
            ASSERT_EQ(parts.size(), 2u) << rows << " rows, " << fitting << " fitting";
            EXPECT_EQ(parts[0] + parts[1], rows);
            EXPECT_GE(parts[0], 2u) << rows << " rows, " << fitting << " fitting";
            EXPECT_GE(parts[1], 2u) << rows << " rows, " << fitting << " fitting";
        }
    }
}

TEST(PDFAuditorReading, InterruptedRunIsMarkedOnEveryPage) {
    ValidationResult result = pdftest::sampleResult();
    result.Interrupted = true;
    result.FilesNotValidated = 6;
    for (const char* lang : {"both", "pl", "en"}) {
        RenderedPDF pdf(result, language(lang));
        ASSERT_GE(pdf.pages(), 2);
        const std::string mark = std::string(lang) == "pl" ? "RAPORT NIEPEŁNY: walidację przerwano, sprawdzono 4 z 10 plików"
                                                           : "INCOMPLETE REPORT: validation interrupted, 4 of 10 files validated";
        for (int p = 1; p <= pdf.pages(); ++p) EXPECT_TRUE(has(pdf.pageText(p), mark)) << lang << " page " << p;
        const std::string first = flat(pdf.pageText(1));
        EXPECT_TRUE(has(first, std::string(lang) == "pl" ? "sprawdzono 4 z 10 plików; nie sprawdzono plików: 6"
                                                         : "4 of 10 files validated; files not validated: 6"))
            << lang;
    }
}

TEST(PDFAuditorReading, StructuralCardsNameTheirKind) {
    struct Case {
        const char* code;
        const char* title;
        const char* chip;
    };
    const Case cases[] = {
        {"FA3-XSD-E001", "[XSD] FA3-XSD-E001", "Schemat | Schema"},
        {"FA3-XML-E001", "[XML] FA3-XML-E001", "Składnia XML | XML syntax"},
        {"FA3-ENC-E001", "[ENC] FA3-ENC-E001", "Kodowanie | Encoding"},
        {"FA3-IO-E003", "[IO] FA3-IO-E003", "Odczyt pliku | File access"},
    };
    for (const Case& c : cases) {
        FileResult f = pdftest::failedFile();
        f.Errors[0].Code = c.code;
        ValidationResult result;
        result.Results = {f};
        const std::string text = RenderedPDF(result, {}).text();
        EXPECT_TRUE(has(text, c.title)) << c.code;
        EXPECT_TRUE(has(text, c.chip)) << c.code;
        if (std::string(c.code) != "FA3-XSD-E001") {
            EXPECT_FALSE(has(text, "[XSD]")) << c.code;
        }
    }
}

TEST(PDFAuditorReading, SchemaErrorsAreDrawnLineByLine) {
    FileResult f = pdftest::failedFile();
    ValidationError e = f.Errors[0];
    f.Errors.clear();
    for (const int line : {61, 12, 45}) {
        e.Line = line;
        e.XPath = "/Faktura/P_" + std::to_string(100 - line);  // the JSON report's order: 61, 12, 45
        e.MessageEN = "ERROR-AT-" + std::to_string(line);
        f.Errors.push_back(e);
    }
    ValidationResult result;
    result.Results = {f};
    const std::string text = RenderedPDF(result, language("en")).text();
    const size_t a = text.find("ERROR-AT-12"), b = text.find("ERROR-AT-45"), c = text.find("ERROR-AT-61");
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

TEST(PDFAuditorReading, StatusColoursSayWhatTheyMean) {
    ValidationResult result;
    result.Results = {pdftest::warnedFile(), pdftest::passedFile("ok.xml")};
    result.Summary = {2, 2, 0, 0, 0, 2, 0};
    RenderedPDF pdf(result, {});
    // A passed file with warnings is amber in the index as on its card; no
    // failure is green.
    // The words: the summary's labels "PASS" and "Wskaźnik PASS", then the
    // index rows' statuses; the summary's FAIL figure is the page's first 0.
    EXPECT_GT(pixelsOfColour(pdf.path(), "PASS", 3, {180, 110, 10}), 5);
    EXPECT_GT(pixelsOfColour(pdf.path(), "PASS", 4, {22, 135, 67}), 5);
    EXPECT_EQ(pixelsOfColour(pdf.path(), "PASS", 4, {180, 110, 10}), 0);
    EXPECT_GT(pixelsOfColour(pdf.path(), "0", 1, {22, 135, 67}), 5);
    EXPECT_EQ(pixelsOfColour(pdf.path(), "0", 1, {200, 40, 40}), 0);
}

}  // namespace
}  // namespace valmoro::report
