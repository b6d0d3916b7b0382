// Finding an error from the PDF report of real runs, as an auditor does, in
// the report drawn by validate and in the one render-pdf draws from the run's
// JSON: a card names the value, the element's path and the line; the preview
// of an invoice written on one line shows the element; a list's count in a
// message is never split; index rows of long paths that share their end read
// apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"
#include "support/pdf_pages.hpp"

namespace {

namespace fs = std::filesystem;
namespace pages = valmoro::testing::pdfpages;
using valmoro::testing::pdfText;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

const fs::path kExamples = VALMORO_EXAMPLES_DIR;

class PDFFindings : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OFFICIAL_EXAMPLES();
        dir_ = fs::temp_directory_path() /
               ("valmoro-pdf-findings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    // The PDF of the files in each language, drawn by validate and by
    // render-pdf from the same run's JSON; each checked for overprinted and
    // stranded text. The run's exit code must be `code`.
    struct Report {
        std::string lang;
        std::string how;
        fs::path pdf;
    };
    std::vector<Report> reports(const std::vector<std::string>& inputs, int code) {
        std::vector<Report> out;
        for (const std::string lang : {"both", "pl", "en"}) {
            const fs::path validated = dir_ / ("validate-" + lang + ".pdf");
            const fs::path json = dir_ / ("run-" + lang + ".json");
            const fs::path rendered = dir_ / ("render-" + lang + ".pdf");
            std::vector<std::string> args = {"validate",     "--no-update-check", "--format", "pdf", "--output",
                                             validated.string(), "--pdf-language", lang};
            args.insert(args.end(), inputs.begin(), inputs.end());
            auto r = RunValmoro(args);
            EXPECT_EQ(r.exitCode, code) << r.err;
            args = {"validate", "--no-update-check", "--format", "json", "--output", json.string()};
            args.insert(args.end(), inputs.begin(), inputs.end());
            r = RunValmoro(args);
            EXPECT_EQ(r.exitCode, code) << r.err;
            r = RunValmoro({"render-pdf", "--input", json.string(), "--output", rendered.string(), "--pdf-language", lang});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            for (const fs::path& pdf : {validated, rendered}) {
                const auto overlaps = pages::overlapFaults(pdf.string());
                EXPECT_TRUE(overlaps.empty()) << pdf << ": " << overlaps.front();
                const auto stranded = pages::strandedLineFaults(pdf.string());
                EXPECT_TRUE(stranded.empty()) << pdf << ": " << stranded.front();
            }
            out.push_back({lang, "validate", validated});
            out.push_back({lang, "render-pdf", rendered});
        }
        return out;
    }

    fs::path dir_;
};

// The text of the pages as they are laid out, every run of white space read
// as one space: a label and the value beside it read as one phrase.
std::string laidOut(const fs::path& pdf) {
    return std::regex_replace(pages::runCommand("pdftotext -layout -enc UTF-8 '" + pdf.string() + "' - 2>&1"),
                              std::regex("\\s+"), " ");
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The label in the report's language(s).
std::string label(const std::string& lang, const std::string& pl, const std::string& en) {
    return lang == "pl" ? pl : lang == "en" ? en : pl + " | " + en;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Example 26 is written on one line of 1642 characters: a preview cut at a
// width from the line's start would show its header only. The currency code
// in its middle is made one the schema does not know.
TEST_F(PDFFindings, ACardLocatesASchemaErrorInAnInvoiceWrittenOnOneLine) {
    const std::string xml = readWholeFile(kExamples / "FA_3_Przykład_26.xml");
    ASSERT_GE(xml.find('\n'), xml.size() - 2) << "example 26 is no longer written on one line";
    write(dir_ / "jedna-linia.xml", replaced(xml, "<KodWaluty>PLN</KodWaluty>", "<KodWaluty>XYZ</KodWaluty>"));
    for (const Report& report : reports({(dir_ / "jedna-linia.xml").string()}, 1)) {
        const std::string text = laidOut(report.pdf);
        const std::string at = report.lang + " " + report.how;
        EXPECT_TRUE(has(text, "[XSD] FA3-XSD-E001")) << at;
        EXPECT_TRUE(has(text, label(report.lang, "Wartość:", "Value:") + " XYZ ")) << at;
        EXPECT_TRUE(has(text, label(report.lang, "Ścieżka:", "Path:") + " /Faktura/Fa/KodWaluty ")) << at;
        EXPECT_TRUE(has(text, label(report.lang, "Wiersz:", "Line:") + " 1 ")) << at;
        // The preview shows the element with its value and what stands
        // around it, cut at both ends.
        EXPECT_TRUE(std::regex_search(text, std::regex("…[^ ]*</Podmiot2><Fa><KodWaluty>XYZ</KodWaluty><P_1>2026-02-01</P_1>[^ ]*…")))
            << at << "\n"
            << text;
    }
}

// A file that is not well-formed names the line where reading it stopped.
TEST_F(PDFFindings, ANotWellFormedCardGivesItsLine) {
    const std::string xml = readWholeFile(kExamples / "FA_3_Przykład_1.xml");
    const size_t at = xml.find("<P_15>2051</P_15>");
    ASSERT_NE(at, std::string::npos);
    const auto line = std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    write(dir_ / "zle.xml", replaced(xml, "<P_15>2051</P_15>", "<P_15>2051</P_16>"));
    for (const Report& report : reports({(dir_ / "zle.xml").string()}, 1)) {
        const std::string text = laidOut(report.pdf);
        EXPECT_TRUE(has(text, "[XML] FA3-XML-E001")) << report.lang << " " << report.how;
        const std::string shown = label(report.lang, "Wiersz:", "Line:") + " " + std::to_string(line);
        EXPECT_TRUE(has(text, shown + " ") || has(text, shown + ",")) << report.lang << " " << report.how << "\n" << text;
    }
}

// Two files of one long name in folders that differ far from the end, and
// two names of 187 characters that differ in their first letter only, given
// by absolute paths: each index row shows the part that tells it apart. Short
// passed files after them fill page one, so that it holds the index alone.
TEST_F(PDFFindings, IndexRowsOfLongPathsThatShareTheirEndReadApart) {
    const std::string xml = readWholeFile(kExamples / "FA_3_Przykład_1.xml");
    const std::string tail =
        "wyslane-do-ksef-po-weryfikacji-ksiegowej/kontrahenci-zagraniczni-i-krajowi/"
        "faktura-korygujaca-do-faktury-sprzedazowej-nr-FV-2026-01-000123-z-dnia-2026-01-15.xml";
    std::string name;
    while (name.size() < 182) name += "-faktura-korygujaca-do-faktury-sprzedazowej-nr-FV-2026-01";
    name = name.substr(0, 182) + ".xml";
    const fs::path months = dir_ / "a-biuro" / "dokumenty" / "2026";
    const fs::path names = dir_ / "a-biuro" / "nazwy";
    const std::vector<fs::path> files = {months / "styczen" / tail, months / "luty" / tail, names / ("a" + name),
                                         names / ("b" + name)};
    ASSERT_EQ(files[2].filename().string().size(), 187u);
    // Each copy with a number of its own: no batch finding names two of them.
    int copy = 0;
    auto numbered = [&xml, &copy] { return replaced(xml, "<P_2>", "<P_2>" + std::to_string(++copy) + "-"); };
    for (const fs::path& f : files) write(f, numbered());
    for (int i = 0; i < 26; ++i) write(dir_ / "zz" / ("f" + std::to_string(10 + i) + ".xml"), numbered());

    for (const Report& report : reports({dir_.string()}, 0)) {
        const std::string at = report.lang + " " + report.how;
        // Page one: the index; the first section starts on page two, and no
        // row shows a path whole.
        const std::string text = pdfText(report.pdf);
        const std::string page = text.substr(0, text.find('\f'));
        std::string rows = page;
        std::erase(rows, '\n');
        ASSERT_FALSE(has(rows, "luty/wyslane-do-ksef") || has(rows, "styczen/wyslane-do-ksef")) << at << "\n" << page;
        EXPECT_EQ(occurrences(rows, "/styczen/"), 1u) << at << "\n" << page;
        EXPECT_EQ(occurrences(rows, "/luty/"), 1u) << at << "\n" << page;
        EXPECT_EQ(occurrences(rows, "/a-faktura-korygujaca-do"), 1u) << at << "\n" << page;
        EXPECT_EQ(occurrences(rows, "/b-faktura-korygujaca-do"), 1u) << at << "\n" << page;
        // Each row ends in its file's name's end.
        EXPECT_EQ(occurrences(rows, "z-dnia-2026-01-15.xml"), 2u) << at;
        EXPECT_EQ(occurrences(rows, name.substr(name.size() - 16)), 2u) << at;
    }
}

// Unknown elements of every name length from 1 to 40 before P_13_3: each
// message lists five expected elements and a count of the others, "(+5
// więcej)", which wraps at another place in each card.
TEST_F(PDFFindings, ListCountsInMessagesStayOnOneLineInABatch) {
    const std::string xml = readWholeFile(kExamples / "FA_3_Przykład_26.xml");
    std::vector<std::string> inputs;
    for (size_t k = 1; k <= 40; ++k) {
        const std::string element = "N" + std::string(k - 1, 'x');
        const fs::path file = dir_ / ("f" + std::to_string(100 + k) + ".xml");
        write(file, replaced(xml, "<P_13_3>", "<" + element + ">x</" + element + "><P_13_3>"));
    }
    for (const Report& report : reports({dir_.string()}, 1)) {
        const std::string at = report.lang + " " + report.how;
        const std::string text = pdfText(report.pdf);
        const size_t polish = report.lang == "en" ? 0 : 40;
        const size_t english = report.lang == "pl" ? 0 : 40;
        EXPECT_EQ(occurrences(text, "P_13_5 (+5 więcej)."), polish) << at;
        EXPECT_EQ(occurrences(text, "P_13_5 (+5 more)."), english) << at;
        EXPECT_FALSE(std::regex_search(text, std::regex("\\(\\+[0-9]+\\n|\\n\\(\\+"))) << at;
    }
}

}  // namespace
