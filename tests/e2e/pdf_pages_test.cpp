// The PDF report of real runs read back page by page, as an accountant reads
// it: the official examples as one batch in both languages and in English,
// two clients' files of the same name, and the page count every footer gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "e2e/run_binary.hpp"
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
        const size_t list = text.find("appears in 11 files: FA_3_Przykład_1.xml, ");
        ASSERT_NE(list, std::string::npos) << lang;
        const size_t end = text.find("FA_3_Przykład_22.xml ... (+6 more)", list);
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
        for (int page = 1; page <= total; ++page) {
            const std::string footer = "Page " + std::to_string(page) + " / " + std::to_string(total);
            EXPECT_NE(text[page - 1].find(footer), std::string::npos) << c.name << ": no \"" << footer << "\"";
        }
    }
}

}  // namespace
