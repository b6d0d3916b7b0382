// The PDF report of real runs read back page by page, as an accountant reads
// it: the official examples as one batch in both languages and in English,
// two clients' files of the same name, and the page count every footer gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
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

class PDFPages : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OFFICIAL_EXAMPLES();
        dir_ = fs::temp_directory_path() /
               ("valmoro-pdf-pages-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST_F(PDFPages, OfficialExamplesAsOneBatch) {
    for (const std::string lang : {"both", "en"}) {
        const fs::path out = dir_ / ("raport-" + lang + ".pdf");
        const auto r = RunValmoro({"validate", "--no-update-check", "--format", "pdf", "--output", out.string(),
                                   "--pdf-language", lang, "."},
                                  {kExamples.string(), "", {}});
        ASSERT_EQ(r.exitCode, 2) << r.err;
        const auto labels = pages::pagesEndingInALabel(out.string());
        EXPECT_TRUE(labels.empty()) << lang << ": " << labels.front();
        const auto dividers = pages::dividerFaults(out.string());
        EXPECT_TRUE(dividers.empty()) << lang << ": " << dividers.front();

        const std::string text = pdfText(out);
        // The duplicate-number finding lists its files in full, up to the
        // count the finding itself gives for the rest.
        const size_t list = text.find("appears in 9 files: FA_3_Przykład_1.xml,");
        ASSERT_NE(list, std::string::npos) << lang;
        const size_t end = text.find(lang == "en" ? "FA_3_Przykład_24.xml ... (+4 more)"
                                                  : "FA_3_Przykład_24.xml ... (+4 więcej | more)",
                                     list);
        EXPECT_LT(end - list, 200u) << lang;
        if (lang == "en") {
            EXPECT_NE(text.find("P_2: unique in the batch"), std::string::npos);
            EXPECT_EQ(text.find("w partii"), std::string::npos);
            EXPECT_EQ(text.find("Cytat:"), std::string::npos);
        }
    }
}

TEST_F(PDFPages, TwoClientsFilesOfTheSameNameAreToldApart) {
    std::string xml = readWholeFile(kExamples / "FA_3_Przykład_1.xml");
    fs::create_directories(dir_ / "klient-a");
    fs::create_directories(dir_ / "klient-b");
    std::ofstream(dir_ / "klient-b" / "faktura.xml", std::ios::binary) << xml;
    const auto at = xml.find("<P_15>");
    ASSERT_NE(at, std::string::npos);
    xml.insert(at + 6, "9");  // a total that no longer matches its amounts
    const auto number = xml.find("<P_2>");
    ASSERT_NE(number, std::string::npos);
    xml.insert(number + 5, "A/");  // and a number of its own: no finding names both files
    std::ofstream(dir_ / "klient-a" / "faktura.xml", std::ios::binary) << xml;

    const fs::path out = dir_ / "raport.pdf";
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "pdf", "--output", out.string(),
                               "klient-a", "klient-b"},
                              {dir_.string(), "", {}});
    ASSERT_EQ(r.exitCode, 2) << r.err;
    const std::string text = pdfText(out);
    // Each path twice: its index row and its section header.
    EXPECT_EQ(occurrences(text, "klient-a/faktura.xml"), 2u) << text.substr(0, 1500);
    EXPECT_EQ(occurrences(text, "klient-b/faktura.xml"), 2u);
}

// Every page's footer names its own number and the number of pages the file
// really has, whatever adds pages (notes, a page per file, a language) and
// whether the report comes from a run or from its saved JSON.
TEST_F(PDFPages, EveryFooterCountsThePagesTheFileHas) {
    const fs::path json = dir_ / "run.json";
    ASSERT_EQ(RunValmoro({"validate", "--no-update-check", "--format", "json", "--output", json.string(), "."},
                         {kExamples.string(), "", {}})
                  .exitCode,
              2);
    const std::string notes(3000, 'n');  // long enough to take a page of its own after the last file
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"pl", {"validate", "--no-update-check", "--format", "pdf", "--pdf-language", "pl", "."}},
        {"notes, page per file",
         {"validate", "--no-update-check", "--format", "pdf", "--pdf-page-break-per-file", "--pdf-notes", notes, "."}},
        {"no index, failures only",
         {"validate", "--no-update-check", "--format", "pdf", "--pdf-hide-file-index", "--pdf-hide-pass", "."}},
        {"render-pdf with notes", {"render-pdf", "--input", json.string(), "--pdf-notes", notes}},
    };
    const std::regex pagesLine(R"(Pages:\s+(\d+))");
    for (const Case& c : cases) {
        const fs::path out = dir_ / "raport.pdf";
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"--output", out.string()});
        const auto r = RunValmoro(args, {kExamples.string(), "", {}});
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 2) << c.name << ": " << r.exitCode << " " << r.err;
        std::smatch m;
        const std::string info = pages::runCommand("pdfinfo '" + out.string() + "'");
        ASSERT_TRUE(std::regex_search(info, m, pagesLine)) << c.name << ": " << info;
        const int total = std::stoi(m[1]);
        EXPECT_GT(total, 2) << c.name;
        const auto text = pages::pagesOf("\f" + pdfText(out), "\f");
        ASSERT_GE(text.size(), static_cast<size_t>(total)) << c.name;
        const bool polish = std::find(c.args.begin(), c.args.end(), "pl") != c.args.end();
        const std::string pageWord = polish ? "Strona " : "Page ";
        for (int page = 1; page <= total; ++page) {
            const std::string footer = pageWord + std::to_string(page) + " / " + std::to_string(total);
            EXPECT_NE(text[page - 1].find(footer), std::string::npos) << c.name << ": no \"" << footer << "\"";
        }
    }
}

// The examples with copies that fail in several ways, under long folders:
// schema errors on several lines, a wrong total, a NIP that fails its check
// digit, a file that is not well-formed and one that is not UTF-8.
void writeBatch(const fs::path& dir) {
    fs::copy(kExamples, dir / "wzory");
    const std::string xml = readWholeFile(kExamples / "FA_3_Przykład_1.xml");
    auto changed = [&xml](std::vector<std::pair<std::string, std::string>> edits) {
        std::string out = xml;
        for (const auto& [from, to] : edits) {
            const size_t at = out.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) out.replace(at, from.size(), to);
        }
        return out;
    };
    const fs::path deep = dir / "klienci" / "klient-z-bardzo-dluga-nazwa-folderu-dla-testu" / "2026" /
                          "faktury-sprzedazowe-wystawione-w-oddziale-krakowskim";
    fs::create_directories(deep);
    std::ofstream(deep / "invoice-template-fa-3-with-custom-Subject2.filled.xml", std::ios::binary)
        << changed({{"<P_15>2051</P_15>", "<P_15>92051</P_15>"}, {"<P_2>", "<P_2>A/"}});
    std::ofstream(dir / "nip.xml", std::ios::binary)
        << changed({{"<NIP>9999999999</NIP>", "<NIP>1234567890</NIP>"}, {"<P_2>", "<P_2>B/"}});
    std::ofstream(dir / "schemat.xml", std::ios::binary) << changed({{"<P_15>2051</P_15>", "<P_15>abc</P_15>"},
                                                                     {"<NIP>1111111111</NIP>", "<NIP>12345</NIP>"},
                                                                     {"<P_2>", "<P_2>C/"}});
    std::ofstream(dir / "niedomkniety.xml", std::ios::binary) << changed({{"</Faktura>", ""}});
    const std::string latin = changed({{"<P_2>", "<P_2>D/"}, {"lodówka", "lod\xF3wka"}});
    std::ofstream(dir / "latin2.xml", std::ios::binary) << latin;
    // A name with a control character and a byte that is not UTF-8, whose
    // number repeats another file's: the batch finding names both files.
    std::ofstream(dir / "nazwa-\x1b-\x9b.xml", std::ios::binary) << changed({{"<P_2>", "<P_2>B/"}});
}

// Text of a PDF without its stamps: the day in the header, the time in the
// footers and the time of the validation.
std::string withoutStamps(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}:\d{2}( UTC|Z))?)"), "STAMP");
}

// render-pdf of a run's JSON report draws what the run drew, page for page.
TEST_F(PDFPages, RenderPDFDrawsTheReportOfTheRun) {
    writeBatch(dir_);
    for (const std::string lang : {"both", "pl", "en"}) {
        const auto direct = RunValmoro({"validate", "--no-update-check", "--format", "pdf", "--output", "run.pdf",
                                        "--pdf-language", lang, "--reference-date", "2026-02-20", "."},
                                       {dir_.string(), "", {}});
        ASSERT_EQ(direct.exitCode, 12) << direct.err;  // the file that is not UTF-8
        const auto json = RunValmoro({"validate", "--no-update-check", "--format", "json", "--output", "run.json",
                                      "--reference-date", "2026-02-20", "."},
                                     {dir_.string(), "", {}});
        ASSERT_EQ(json.exitCode, 12) << json.err;
        const auto rendered = RunValmoro(
            {"render-pdf", "--input", "run.json", "--output", "again.pdf", "--pdf-language", lang}, {dir_.string(), "", {}});
        ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
        const auto runPages = pages::pagesOf("\f" + withoutStamps(pdfText(dir_ / "run.pdf")), "\f");
        const auto againPages = pages::pagesOf("\f" + withoutStamps(pdfText(dir_ / "again.pdf")), "\f");
        ASSERT_EQ(runPages.size(), againPages.size()) << lang;
        ASSERT_GT(runPages.size(), 30u) << lang;
        for (size_t p = 0; p < runPages.size(); ++p) EXPECT_EQ(runPages[p], againPages[p]) << lang << " page " << p + 1;
        // Page one names the settings, which the JSON report keeps for render-pdf.
        const std::string first = againPages[0];
        EXPECT_NE(first.find("STAMP (--reference-date)"), std::string::npos) << first;
        EXPECT_NE(first.find("registry+recommended"), std::string::npos) << first;
        // The schema errors of one file line by line (27, then 53), although
        // the JSON report keeps them by their place in the document's tree.
        const std::string text = pdfText(dir_ / "again.pdf");
        // The control character and the byte escaped, as every report names the file.
        EXPECT_NE(text.find("nazwa-\\x1b-\\x9b.xml"), std::string::npos) << lang;
        const size_t section = text.rfind("schemat.xml\n");
        ASSERT_NE(section, std::string::npos);
        const std::regex badge(R"((Line|Wiersz) (\d+)\n)");
        std::vector<int> lines;
        for (std::sregex_iterator it(text.begin() + section, text.end(), badge), end; it != end && lines.size() < 2;
             ++it) {
            lines.push_back(std::stoi((*it)[2]));
        }
        EXPECT_EQ(lines, (std::vector<int>{27, 53})) << lang;
    }
}

// One invoice with a noncharacter in P_7 and one file name with U+FFFF: the
// PDF of the batch is drawn, the characters shown as U+FFFD, from the run and
// from its JSON report.
TEST_F(PDFPages, NoncharactersInAnInvoiceOrAFileNameDoNotStopThePDF) {
    fs::copy(kExamples, dir_ / "wzory");
    std::string xml = readWholeFile(kExamples / "FA_3_Przykład_1.xml");
    std::string p7 = xml;
    const std::string word = "lodówka";
    p7.replace(p7.find(word), word.size(), "lod\xEF\xB7\x90wka");
    p7.replace(p7.find("<P_2>"), 5, "<P_2>N/");
    std::ofstream(dir_ / "p7.xml", std::ios::binary) << p7;
    xml.replace(xml.find("<P_2>"), 5, "<P_2>M/");
    std::ofstream(dir_ / "plik-\xEF\xBF\xBF.xml", std::ios::binary) << xml;
    const auto r = RunValmoro(
        {"validate", "--no-update-check", "--format", "pdf", "--output", "run.pdf", "."}, {dir_.string(), "", {}});
    ASSERT_EQ(r.exitCode, 2) << r.err;
    const std::string text = pdfText(dir_ / "run.pdf");
    EXPECT_NE(text.find("plik-\xEF\xBF\xBD.xml"), std::string::npos);
    EXPECT_NE(text.find("lod\xEF\xBF\xBDwka"), std::string::npos);
    ASSERT_EQ(RunValmoro({"validate", "--no-update-check", "--format", "json", "--output", "run.json", "."},
                         {dir_.string(), "", {}})
                  .exitCode,
              2);
    const auto again = RunValmoro({"render-pdf", "--input", "run.json", "--output", "again.pdf"}, {dir_.string(), "", {}});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(pdfText(dir_ / "again.pdf").find("plik-\xEF\xBF\xBD.xml"), std::string::npos);
}

// A file named by its absolute path is shown by it, whole, however long.
TEST_F(PDFPages, AbsolutePathsAreShownAsGiven) {
    const fs::path deep = dir_ / std::string(90, 'a') / std::string(90, 'b') / std::string(90, 'c');
    fs::create_directories(deep);
    fs::copy_file(kExamples / "FA_3_Przykład_5.xml", deep / "faktura.xml");
    const fs::path out = dir_ / "raport.pdf";
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "pdf", "--output", out.string(),
                               (deep / "faktura.xml").string()},
                              {(dir_ / std::string(90, 'a')).string(), "", {}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string text = pdfText(out);
    std::erase(text, '\n');
    EXPECT_NE(text.find((deep / "faktura.xml").string()), std::string::npos) << text;
}

}  // namespace
