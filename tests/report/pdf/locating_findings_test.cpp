// What an auditor needs to find an error in the file from its card: the value,
// the element's path and the line (and column) in the report's language, a
// preview of a long line around the element, a list's count kept on one line,
// and index rows of paths that share a long end still reading apart.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>

#include "report/pdf/cards.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf/pdf_fixture.hpp"
#include "report/pdf/pdf_tools.hpp"

namespace valmoro::report {
namespace {

using namespace valmoro::report::pdf;
using pdftest::RenderedPDF;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The text with every run of white space read as one space: a label and the
// value beside it read as one phrase.
std::string squashed(const std::string& text) { return std::regex_replace(text, std::regex("\\s+"), " "); }

// A layout-only document in the font of preview rows.
std::unique_ptr<Document> previewDocument() {
    static const ValidationResult result;
    static const PDFOptions opts;
    static const std::optional<Logo> logo;
    auto doc = newReportDocument({result, opts, logo, "", ""});
    setFont(*doc, "", 7);
    return doc;
}

FileResult fileWithErrors(std::vector<ValidationError> errors) {
    FileResult f = pdftest::passedFile("faktura.xml");
    f.Status = "FAIL";
    f.StructuralPass = false;
    f.Errors = std::move(errors);
    return f;
}

ValidationError schemaError() {
    ValidationError e = pdftest::failedFile().Errors.front();
    e.Value = "12345";
    return e;
}

ValidationError notWellFormed() {
    ValidationError e;
    e.Code = "FA3-XML-E001";
    e.Line = 3;
    e.Column = 17;
    e.MessagePL = "Dokument XML jest niepoprawnie sformatowany";
    e.MessageEN = "XML document is malformed (not well-formed)";
    return e;
}

TEST(PDFLocatingFindings, StructuralCardsNameValuePathAndLineInTheReportsLanguage) {
    struct Case {
        const char* lang;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"both",
         {"Miejsce: | Location:", "Wartość: | Value: 12345", "Ścieżka: | Path: /Faktura/Podmiot1/DaneIdentyfikacyjne/NIP",
          "Wiersz: | Line: 12 ", "Wiersz: | Line: 3, kolumna | column 17"},
         {}},
        {"pl",
         {"Miejsce:", "Wartość: 12345", "Ścieżka: /Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", "Wiersz: 12 ",
          "Wiersz: 3, kolumna 17"},
         {"Location:", "Value:", "Path:", "Line:", "column"}},
        {"en",
         {"Location:", "Value: 12345", "Path: /Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", "Line: 12 ",
          "Line: 3, column 17"},
         {"Miejsce:", "Wartość:", "Ścieżka:", "Wiersz:", "kolumna"}},
    };
    for (const Case& c : cases) {
        FileResult schema = fileWithErrors({schemaError()});
        schema.SourceContext = pdftest::failedFile().SourceContext;
        ValidationResult result;
        result.Results = {schema, fileWithErrors({notWellFormed()})};
        result.Results[1].FilePath = "zle.xml";
        // Whatever hides the evidence of rule cards and the previews: where a
        // structural error is stays on its card.
        PDFOptions opts;
        opts.Language = c.lang;
        opts.ShowEvidence = false;
        opts.ShowSourcePreview = false;
        RenderedPDF pdf(result, opts);
        ASSERT_FALSE(pdf.error()) << *pdf.error();
        const std::string text = squashed(pdf.layoutText());
        for (const std::string& s : c.present) EXPECT_TRUE(has(text, s)) << c.lang << ": " << s << "\n" << text;
        for (const std::string& s : c.absent) EXPECT_FALSE(has(text, s)) << c.lang << ": " << s;
    }
    // A finding that names no place has no such section.
    ValidationError bare = notWellFormed();
    bare.Line = 0;
    ValidationResult result;
    result.Results = {fileWithErrors({bare})};
    EXPECT_FALSE(has(RenderedPDF(result, {}).text(), "Location:"));
}

// An invoice written on one line, as some systems write them: its elements in
// order, the one a card names in the middle.
std::string oneLineInvoice(const std::string& middle) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Faktura xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\">"
                      "<Naglowek><KodFormularza kodSystemowy=\"FA (3)\" wersjaSchemy=\"1-0E\">FA</KodFormularza>"
                      "<WariantFormularza>3</WariantFormularza></Naglowek>";
    for (int i = 0; i < 8; ++i) xml += "<Podmiot><NIP>999999999" + std::to_string(i) + "</NIP><Nazwa>ABC sp. z o. o.</Nazwa></Podmiot>";
    xml += middle;
    for (int i = 0; i < 8; ++i) xml += "<FaWiersz><NrWierszaFa>" + std::to_string(i) + "</NrWierszaFa><P_8A>szt.</P_8A></FaWiersz>";
    return xml + "<P_15>31.5</P_15></Faktura>";
}

TEST(PDFLocatingFindings, ALongLineIsShownAroundWhatTheCardNames) {
    const std::string middle = "<Fa><KodWaluty>XYZ</KodWaluty><P_1>2026-02-01</P_1>";
    const std::string line = oneLineInvoice(middle);
    const size_t column = line.find("<P_1>") + 1;  // from 1, as the parser counts
    struct Case {
        const char* name;
        std::string line;
        PreviewFocus focus;
        std::string shows;      // what the window must hold
        bool cutBefore, cutAfter;
    };
    const Case cases[] = {
        {"element and value", line, {0, "KodWaluty", "XYZ"}, "<Fa><KodWaluty>XYZ</KodWaluty>", true, true},
        {"path and value", line, {0, "/Faktura/Fa/KodWaluty", "XYZ"}, "<KodWaluty>XYZ</KodWaluty>", true, true},
        {"column", line, {static_cast<int64_t>(column), "Naglowek", ""}, "<P_1>2026-02-01</P_1>", true, true},
        {"the line's start", line, {1, "", ""}, "<?xml version=", false, true},
        {"near the end", line, {0, "/Faktura/P_15", "31.5"}, "<P_15>31.5</P_15></Faktura>", true, false},
        {"the element with that value", line, {0, "/Faktura/Fa/FaWiersz[4]/NrWierszaFa", "3"},
         "<NrWierszaFa>3</NrWierszaFa>", true, true},
        {"a prefixed element and an escaped value", oneLineInvoice("<Fa><fa:Nazwa>A &amp; B</fa:Nazwa>"),
         {0, "{http://crd.gov.pl/wzor/2025/06/25/13775/}Nazwa", "A & B"}, "<fa:Nazwa>A &amp; B</fa:Nazwa>", true, true},
        {"the value alone", line, {0, "Inny", "XYZ"}, "XYZ", true, true},
        {"evidence naming its element", line, {0, "/Faktura/Fa/P_14_3W", "KodWaluty=XYZ; P_14_3=1.5"},
         "<KodWaluty>XYZ</KodWaluty>", true, true},
    };
    auto doc = previewDocument();
    const double width = 167;
    for (const Case& c : cases) {
        ASSERT_GT(doc->textWidth(c.line), 4 * width) << c.name;
        const std::string shown = previewWindow(*doc, c.line, c.focus, width);
        EXPECT_LE(doc->textWidth(shown), width) << c.name;
        EXPECT_TRUE(has(shown, c.shows)) << c.name << ": " << shown;
        EXPECT_EQ(shown.starts_with("…"), c.cutBefore) << c.name << ": " << shown;
        EXPECT_EQ(shown.ends_with("…"), c.cutAfter) << c.name << ": " << shown;
        // The room is used: a window cut at both ends is nearly full.
        EXPECT_GT(doc->textWidth(shown), width - 3) << c.name;
    }
    // A line that fits is shown whole; one where nothing of the focus is found
    // from its start, as any other line of the preview.
    EXPECT_EQ(previewWindow(*doc, "<P_15>31.5</P_15>", {0, "P_15", "31.5"}, width), "<P_15>31.5</P_15>");
    const std::string notFound = previewWindow(*doc, line, {0, "Inny", "nic"}, width);
    EXPECT_EQ(notFound, truncateToWidth(*doc, line, width));
    EXPECT_TRUE(notFound.starts_with("<?xml")) << notFound;
}

TEST(PDFLocatingFindings, PreviewOfAOneLineInvoiceShowsTheElementAndValue) {
    const std::string line = oneLineInvoice("<Fa><KodWaluty>XYZ</KodWaluty><P_1>2026-02-01</P_1>");
    ValidationError e = schemaError();
    e.XPath = "/Faktura/Fa/KodWaluty";
    e.NodeName = "KodWaluty";
    e.Value = "XYZ";
    e.Line = 1;
    FileResult f = fileWithErrors({e});
    f.SourceContext[1] = {line};
    for (const char* lang : {"both", "pl", "en"}) {
        ValidationResult result;
        result.Results = {f};
        PDFOptions opts;
        opts.Language = lang;
        RenderedPDF pdf(result, opts);
        ASSERT_FALSE(pdf.error()) << *pdf.error();
        EXPECT_TRUE(has(pdf.text(), "<Fa><KodWaluty>XYZ</KodWaluty><P_1>2026-02-01</P_1>")) << lang << "\n" << pdf.text();
    }
}

// Lists cut short in a message end in a count ("(+5 więcej)"); wherever the
// message wraps, the count stays whole on one line with the name before it.
TEST(PDFLocatingFindings, ListCountsOfMessagesStayOnOneLine) {
    std::vector<ValidationError> errors;
    for (size_t k = 0; k < 60; ++k) {
        ValidationError e;
        e.Code = "FA3-XSD-E001";
        const std::string name = "N" + std::string(k, 'x');
        e.MessagePL = "Element " + name + " nie jest oczekiwany w tym miejscu. Oczekiwano m.in.: P_13_1, P_13_2, P_13_3, "
                      "P_13_4, P_13_5 (+5 więcej).";
        e.MessageEN = "Element " + name + " is not expected here. Expected, among others: P_13_1, P_13_2, P_13_3, "
                      "P_13_4, P_13_5 (+5 more).";
        e.SuggestionPL = "Dozwolone: " + std::string(k, 'a') + ", AED, AFN, ALL, AMD (+177 więcej)";
        e.SuggestionEN = "Allowed: " + std::string(k, 'a') + ", AED, AFN, ALL, AMD (+177 more)";
        errors.push_back(e);
    }
    ValidationResult result;
    result.Results = {fileWithErrors(errors)};
    struct Case {
        const char* lang;
        size_t polish, english;
    };
    for (const Case& c : {Case{"both", 60, 60}, Case{"pl", 60, 0}, Case{"en", 0, 60}}) {
        PDFOptions opts;
        opts.Language = c.lang;
        const std::string text = RenderedPDF(result, opts).text();
        EXPECT_EQ(occurrences(text, "P_13_5 (+5 więcej)."), c.polish) << c.lang;
        EXPECT_EQ(occurrences(text, "AMD (+177 więcej)"), c.polish) << c.lang;
        EXPECT_EQ(occurrences(text, "P_13_5 (+5 more)."), c.english) << c.lang;
        EXPECT_EQ(occurrences(text, "AMD (+177 more)"), c.english) << c.lang;
    }
}

// The index rows of paths that share a long end: each row keeps what tells
// its path apart from the others, cutting the path in the middle if need be.
TEST(PDFLocatingFindings, IndexRowsOfPathsSharingTheirEndReadApart) {
    const std::string tail =
        "/wyslane-do-ksef-po-weryfikacji-ksiegowej/kontrahenci-zagraniczni-i-krajowi/"
        "faktura-korygujaca-do-faktury-sprzedazowej-nr-FV-2026-01-000123-z-dnia-2026-01-15.xml";
    const std::string start = "/home/biuro-rachunkowe/klienci/przyklad-sp-z-o-o/faktury/2026/";
    std::string name;
    while (name.size() < 182) name += "-faktura-korygujaca-do-faktury-sprzedazowej-nr-FV-2026-01";
    name = name.substr(0, 182) + ".xml";
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> shows;  // what each row shows, joined
    };
    const Case cases[] = {
        {"months", {start + "styczen" + tail, start + "luty" + tail}, {"/styczen/", "/luty/"}},
        {"first letter of a long name",
         {"/srv/faktury/a" + name, "/srv/faktury/b" + name},
         {"/a-faktura-korygujaca", "/b-faktura-korygujaca"}},
        {"relative and absolute",
         {"klient-0-archiwum" + tail, "/srv/klient-0-archiwum" + tail},
         {"klient-0-archiwum/", "/srv/"}},
        {"the end tells them apart",
         {start + "styczen" + tail, start + "styczen/wyslane/inna-faktura.xml"},
         {"…/kontrahenci-zagraniczni-i-krajowi/", "/home/biuro-rachunkowe/klienci/przyklad-sp-z-o-o/faktury/2026/styczen/"}},
    };
    auto doc = previewDocument();
    const double width = 94;
    for (const Case& c : cases) {
        ASSERT_EQ(std::string("a" + name).size(), 187u);
        const std::vector<size_t> shared = sharedEnds(c.paths);
        std::set<std::string> rows;
        for (size_t i = 0; i < c.paths.size(); ++i) {
            const std::string& path = c.paths[i];
            const std::vector<std::string> lines = indexPathLines(*doc, path, width, shared[i]);
            ASSERT_LE(lines.size(), 2u) << c.name << ": " << path;
            std::string shown;
            for (const std::string& line : lines) {
                EXPECT_LE(doc->textWidth(line), width) << c.name << ": " << line;
                shown += line;
            }
            EXPECT_TRUE(has(shown, c.shows[i])) << c.name << ": " << shown;
            // The file's name keeps its end.
            EXPECT_TRUE(shown.ends_with(path.substr(path.size() - 12))) << c.name << ": " << shown;
            rows.insert(shown);
        }
        EXPECT_EQ(rows.size(), c.paths.size()) << c.name;
    }
}

TEST(PDFLocatingFindings, SharedEndsAreFoundAcrossTheWholeList) {
    const std::vector<std::string> paths = {"a/x/f.xml", "b/x/f.xml", "c/g.xml", "f.xml", "h.xml", "ąf.xml", "ęf.xml"};
    // "a/x/f.xml" and "b/x/f.xml" share "/x/f.xml"; "f.xml" is all the end of
    // both; "c/g.xml" and "h.xml" share ".xml" with all; the last two share
    // "f.xml" (and no byte of their different first letters).
    EXPECT_EQ(sharedEnds(paths), (std::vector<size_t>{8, 8, 4, 5, 4, 5, 5}));
    EXPECT_EQ(sharedEnds({"only.xml"}), std::vector<size_t>{0});
    EXPECT_TRUE(sharedEnds({}).empty());
}

}  // namespace
}  // namespace valmoro::report
