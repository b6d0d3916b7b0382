// CSV report: exact bytes for the edge cases of quoting and fall-backs, the
// order of files and rules, and write failures.
#include "report/csv.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace valmoro::report {
namespace {

// Every report starts with the UTF-8 byte order mark, followed by the header row.
const std::string kBOM = "\xEF\xBB\xBF";
// Eighteen columns, so every expected row below holds seventeen commas outside quoted cells.
const std::string kHeader =
    "file_name,file_status,risk_score,violation_type,code,severity,classification,problem_pl,problem_en,fix_pl,"
    "fix_en,evidence_xpath,evidence_value,source_ref,source_url,quote_pl,quote_en,page_number\n";

// The file_name column shows Filename; the in/ prefix given to Path never appears in the expected
// rows.
FileResult file(std::string name, std::string status) {
    FileResult f;
    f.Filename = name;
    f.Path = "in/" + name;
    f.Status = std::move(status);
    return f;
}

// Only the ID and the result are set; the expected rows show such a rule with severity error and
// classification -.
TriggeredRule rule(std::string id, std::string result) {
    TriggeredRule r;
    r.RuleID = std::move(id);
    r.Result = std::move(result);
    return r;
}

std::string csvOf(ValidationResult& result) {
    std::ostringstream out;
    auto err = WriteCSV(result, out);
    // The message after << is streamed only when the check fails, so *err is read only when an
    // error is there; the text written so far is returned either way.
    EXPECT_FALSE(err) << *err;
    return out.str();
}

// A file with no errors, rules or hints still gets one row: risk 0, - in type, code, severity and
// classification, and the other cells empty.
TEST(CSVReport, PassedFileWithoutFindingsGivesOnePlaceholderRow) {
    ValidationResult result;
    result.Results.push_back(file("faktura.xml", "PASS"));
    EXPECT_EQ(csvOf(result), kBOM + kHeader + "faktura.xml,PASS,0,-,-,-,-,,,,,,,,,,,\n");
}

TEST(CSVReport, RowsForEveryKindOfFindingWithQuotingAndFallbacks) {
    FileResult f = file("zła,faktura.xml", "FAIL");
    f.RiskScore = 45;
    ValidationError e;
    e.Code = "FA3-XSD-E001";
    e.XPath = "/Faktura/Fa/P_2";
    // With no problem texts of its own, the XSD error shows this raw message in both problem
    // columns.
    e.RawLibxml2Msg = "Element 'P_2': [facet 'maxLength'] too long, 300 > 256";
    e.SuggestionPL = "Skróć \"P_2\"";
    e.Value = " leading space";
    e.SourceURL = "https://example.test/schema.pdf";
    f.Errors.push_back(e);

    TriggeredRule r = rule("KSEF-BUS-043", "FAIL");
    r.ProblemPL = "Kwota\nw dwóch liniach";
    // A leading no-break space, like the leading space of the XSD value, makes the cell quoted.
    r.ProblemEN = "\xC2\xA0non-breaking start";
    // The quote columns keep their labels as given; stripQuotePrefix is not applied to them in
    // this row.
    r.QuotePL = "[Reguła:] [Reguła:] Tekst";
    r.QuoteEN = "[Rule:] Text";
    r.SourceURL = "https://example.test/Broszura.PDF";
    r.SourcePage = 12;
    r.SourceRef = "Broszura, s. 12";
    TriggeredRule passed = rule("KSEF-BUS-001", "PASS");
    TriggeredRule html = rule("KSEF-BUS-010", "FAIL");
    html.Severity = "warning";
    html.ClassificationTag = "HEURISTIC";
    // An address that is not a PDF gets no #page suffix, yet page_number still shows 3.
    html.SourceURL = "https://example.test/page.html";
    html.SourcePage = 3;
    f.TriggeredRules = {r, passed, html};

    ValidationHint h;
    h.Code = "HINT-1";
    h.MessagePL = "Podpowiedź";
    h.MessageEN = "Hint\r";
    // A value holding a backslash, a message ending in a carriage return and a text with a line
    // break are each written quoted.
    h.Value = "\\.";
    f.Hints.push_back(h);

    ValidationResult result;
    result.Results.push_back(f);
    // Within a file the rows go XSD errors, then failed rules sorted by ID (010 before 043), then
    // hints; the PASS rule KSEF-BUS-001 gets no row. Cells holding a comma or a quote are wrapped
    // in quotes with inner quotes doubled.
    const std::string expected =
        kBOM + kHeader +
        "\"zła,faktura.xml\",FAIL,45,XSD,FA3-XSD-E001,error,-,"
        "\"Element 'P_2': [facet 'maxLength'] too long, 300 > 256\","
        "\"Element 'P_2': [facet 'maxLength'] too long, 300 > 256\","
        "\"Skróć \"\"P_2\"\"\",,/Faktura/Fa/P_2,\" leading space\",,https://example.test/schema.pdf,,,\n"
        "\"zła,faktura.xml\",FAIL,45,RULE,KSEF-BUS-010,warning,HEURISTIC,,,,,,,,https://example.test/page.html,,,3\n"
        "\"zła,faktura.xml\",FAIL,45,RULE,KSEF-BUS-043,error,-,\"Kwota\nw dwóch liniach\","
        "\"\xC2\xA0non-breaking start\",,,,,\"Broszura, s. 12\",https://example.test/Broszura.PDF#page=12,"
        "[Reguła:] [Reguła:] Tekst,[Rule:] Text,12\n"
        "\"zła,faktura.xml\",FAIL,45,HINT,HINT-1,info,-,Podpowiedź,\"Hint\r\",,,,\"\\.\",,,,,\n";
    EXPECT_EQ(csvOf(result), expected);
}

// The file stays UTF-8 whatever a finding holds: invalid bytes become U+FFFD
// (a valid U+FFFD and control characters are kept as data).
TEST(CSVReport, InvalidUTF8BecomesTheReplacementCharacter) {
    ValidationResult result;
    FileResult f = file("a.xml", "FAIL");
    TriggeredRule r = rule("KSEF-BUS-043", "FAIL");
    r.EvidenceValue = "z\xff\xc5";
    r.EvidencePath = "\xef\xbf\xbd\x1b[1m\r";
    f.TriggeredRules.push_back(r);
    result.Results.push_back(f);
    // Two invalid bytes give two replacement characters; the valid U+FFFD, the escape byte and the
    // carriage return in the path are kept, the carriage return making that cell quoted.
    EXPECT_EQ(csvOf(result), kBOM + kHeader +
                                 "a.xml,FAIL,0,RULE,KSEF-BUS-043,error,-,,,,,\"\xef\xbf\xbd\x1b[1m\r\","
                                 "z\xef\xbf\xbd\xef\xbf\xbd,,,,,\n");
}

// Cells a spreadsheet would run as formulas get a leading apostrophe; numbers
// and the report's "-" placeholder stay as they are.
TEST(CSVReport, CellsThatWouldBeFormulasStayText) {
    struct Case {
        std::string cell;
        std::string written;
    };
    // An apostrophe goes before a leading =, +, -, @, tab or carriage return, ahead of quoting, so
    // the HYPERLINK cell is quoted with the apostrophe inside. Signed numbers such as -200.00 and
    // +5 stay, -.5 is guarded, and 1-2 starts with a digit.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x.test\",\"a\")", "\"'=HYPERLINK(\"\"http://x.test\"\",\"\"a\"\")\""},
        {"=1+1", "'=1+1"},
        {"+48 600", "'+48 600"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\r=1", "\"'\r=1\""},
        {"-200.00", "-200.00"},
        {"+5", "+5"},
        {"12", "12"},
        {"-", "-"},
        {"-.5", "'-.5"},
        {"1-2", "1-2"},
    };
    for (const auto& c : cases) {
        // formatCSVRow writes the given cells as one row ending in a newline.
        EXPECT_EQ(formatCSVRow({c.cell}), c.written + "\n") << c.cell;
    }
    ValidationResult result;
    // The file name is guarded like any other cell.
    result.Results.push_back(file("=1+1.xml", "PASS"));
    EXPECT_EQ(csvOf(result), kBOM + kHeader + "'=1+1.xml,PASS,0,-,-,-,-,,,,,,,,,,,\n");
}

TEST(CSVReport, InterruptedRunEndsWithAMarkerRow) {
    ValidationResult result;
    result.Results.push_back(file("a.xml", "PASS"));
    result.Interrupted = true;
    result.FilesNotValidated = 7;
    // The marker row follows the file rows: empty file name and risk, status INTERRUPTED, -
    // placeholders, and the count of files not validated in both languages.
    EXPECT_EQ(csvOf(result), kBOM + kHeader + "a.xml,PASS,0,-,-,-,-,,,,,,,,,,,\n" +
                                 ",INTERRUPTED,,-,-,-,-,Walidacja przerwana; nie sprawdzono plików: 7,"
                                 "Validation interrupted; files not validated: 7,,,,,,,,,\n");
}

TEST(CSVReport, FilesAreOrderedOnACopyWhileRuleListsAreSortedInPlace) {
    ValidationResult result;
    FileResult b = file("B.xml", "PASS");
    b.TriggeredRules = {rule("KSEF-BUS-050", "FAIL"), rule("KSEF-BUS-002", "FAIL")};
    result.Results = {b, file("a.xml", "PASS")};
    const std::string csv = csvOf(result);
    // a.xml sorts before B.xml although 'B' comes first by byte value; the leading newline makes
    // each search match only at a row start.
    EXPECT_LT(csv.find("\na.xml,"), csv.find("\nB.xml,"));
    EXPECT_LT(csv.find("KSEF-BUS-002"), csv.find("KSEF-BUS-050"));
    // The caller's file list keeps its order, while the rule list inside it was sorted.
    ASSERT_EQ(result.Results[0].Filename, "B.xml");
    EXPECT_EQ(result.Results[0].TriggeredRules[0].RuleID, "KSEF-BUS-002");
}

TEST(CSVReport, FormatSourceURLAddsPageOnlyToPDFAddresses) {
    struct Case {
        const char* url;
        int64_t page;
        const char* want;
    };
    // Only an address ending in .pdf in any letter case, together with a page above 0, gets
    // #page=; an empty address stays empty.
    for (const Case& c : {Case{"https://x.test/a.PDF", 12, "https://x.test/a.PDF#page=12"},
                          Case{"https://x.test/a.pdf", 0, "https://x.test/a.pdf"},
                          Case{"https://x.test/a.html", 7, "https://x.test/a.html"}, Case{"", 4, ""}}) {
        EXPECT_EQ(formatSourceURL(c.url, c.page), c.want) << c.url;
    }
    // Page 0 means no page and is written as an empty cell.
    EXPECT_EQ(formatPageNumber(0), "");
    EXPECT_EQ(formatPageNumber(41), "41");
}

TEST(CSVReport, StripQuotePrefixRemovesOneLeadingLabel) {
    struct Case {
        const char* in;
        const char* want;
    };
    // Only one label at the very start, in its exact letter case and followed by a space, is
    // removed.
    for (const Case& c : {Case{"[Opis reguły:] Tekst", "Tekst"}, Case{"[Rule description:] Text", "Text"},
                          Case{"[Reguła:] [Reguła:] X", "[Reguła:] X"}, Case{"[Rule:] X", "X"},
                          Case{"Tekst [Rule:] X", "Tekst [Rule:] X"}, Case{"[rule:] x", "[rule:] x"},
                          Case{"[Rule:]X", "[Rule:]X"}}) {
        EXPECT_EQ(stripQuotePrefix(c.in), c.want) << c.in;
    }
}

TEST(CSVReport, FailedWriteIsReported) {
    ValidationResult result;
    result.Results.push_back(file("a.xml", "PASS"));
    std::ostringstream out;
    // With badbit set every write fails, so WriteCSV has to return an error.
    out.setstate(std::ios::badbit);
    EXPECT_TRUE(WriteCSV(result, out).has_value());
}

}  // namespace
}  // namespace valmoro::report
