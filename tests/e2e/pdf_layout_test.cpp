// The PDF of a large batch read back page by page in each language: invoices
// of other systems (bench/gen_corpus.py) with many findings, under long
// folder names, by relative and by absolute path, beside the official
// examples. No word overprints another (a file's name runs under its counts,
// for one), nothing runs past the margins, no page opens with one line cut off
// from its block, and no page ends with a file's header whose first card is on
// the next one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"
#include "support/pdf_pages.hpp"

namespace {

namespace fs = std::filesystem;
namespace pages = valmoro::testing::pdfpages;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

class PDFLayout : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
        dir_ = fs::temp_directory_path() / ("valmoro-pdf-layout-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// The generated invoice with its i-th set of mistakes: schema errors (an
// unknown currency code, an element out of place), wrong line amounts and
// totals, dates that draw warnings, a byte-order mark.
std::string withMistakes(std::string xml, size_t i) {
    // The first element of that name gets the value, or the text before its
    // value when `before` is set.
    auto setValue = [&xml](const std::string& name, const std::string& value, bool before = false) {
        const size_t open = xml.find("<" + name + ">");
        if (open == std::string::npos) return;
        const size_t start = open + name.size() + 2;
        const size_t end = xml.find("</" + name + ">", start);
        if (end == std::string::npos) return;
        if (before) {
            xml.insert(start, value);
        } else {
            xml.replace(start, end - start, value);
        }
    };
    if (i % 3 == 0) setValue("KodWaluty", "XYZ");
    if (i % 4 == 1) {
        const size_t at = xml.find("<P_1M>");
        if (at != std::string::npos) xml.insert(at, "<Nieznany>x</Nieznany>");
    }
    if (i % 2 == 0) setValue("P_1", "2026-02-15");
    if (i % 5 != 4) setValue("P_6", "2025-06-01");
    if (i % 3 != 2) setValue("P_15", "1", true);
    // A line whose net amount no longer matches its quantity and price.
    for (size_t at = xml.find("<P_11>"), n = 0; at != std::string::npos && n < i % 4; at = xml.find("<P_11>", at + 1), ++n) {
        xml.insert(at + 6, "9");
    }
    if (i % 7 == 3) xml.insert(0, "\xEF\xBB\xBF");
    return xml;
}

// A name of about `length` characters for the i-th file, in one of a few
// folders, so that the batch has paths of every length from 40 to 80.
fs::path longName(size_t i, size_t length) {
    static const char* folders[] = {"rep/faktury", "klienci/kowalski-jan/sprzedaz", "archiwum-ksef/2026/Q1/krakow", "a"};
    std::string path = std::string(folders[i % 4]) + "/faktura-sprzedazowa-2026-02-" + std::to_string(i);
    static const std::string words = "-klient-kowalski-jan-hurtownia-nowak-oddzial-wschod";
    for (size_t k = 0; path.size() + 4 < length; ++k) path += words[k % words.size()];
    return path + ".xml";
}

TEST_F(PDFLayout, LargeBatchInEachLanguage) {
    const fs::path gen = dir_ / "gen";
    const std::string command = "python3 -B '" + std::string(VALMORO_SOURCE_DIR) + "/bench/gen_corpus.py' --out '" +
                                gen.string() + "' --count 40 --seed 50 --large-lines 0 --faulty 1 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const fs::path batch = dir_ / "partia";
    size_t i = 0;
    for (const auto& entry : fs::directory_iterator(gen / "typical")) {
        const fs::path target = batch / longName(i, 40 + (i * 7) % 41);
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << withMistakes(readWholeFile(entry.path()), i);
        ++i;
    }
    ASSERT_EQ(i, 40u);
    if (valmoro::testing::OfficialExamplesPresent()) fs::copy(VALMORO_EXAMPLES_DIR, batch / "wzory");

    struct Run {
        const char* lang;
        std::string input;  // relative to the batch, or its absolute path
    };
    const Run runs[] = {{"pl", batch.string()}, {"en", "."}, {"both", "."}};
    for (const Run& run : runs) {
        const std::string pdf = (dir_ / (std::string("raport-") + run.lang + ".pdf")).string();
        const auto r = RunValmoro({"validate", "--no-update-check", "--format", "pdf", "--output", pdf,
                                   "--pdf-language", run.lang, "--reference-date", "2026-12-01", run.input},
                                  {batch.string(), "", {}});
        ASSERT_EQ(r.exitCode, 1) << run.lang << ": " << r.err;
        const std::string what = std::string(run.lang) + " " + run.input;
        const auto words = pages::pageWords(pdf);
        EXPECT_GT(words.size(), 60u) << what;
        const auto overlaps = pages::overlapFaults(words);
        EXPECT_TRUE(overlaps.empty()) << what << ": " << overlaps.size() << ", first: " << overlaps.front();
        const auto stranded = pages::strandedLineFaults(pdf);
        EXPECT_TRUE(stranded.empty()) << what << ": " << stranded.size() << ", first: " << stranded.front();
        const auto lines = pages::pageLines(pdf);
        const auto headers = pages::pagesEndingInAFileHeader(lines);
        EXPECT_TRUE(headers.empty()) << what << ": " << headers.size() << ", first: " << headers.front();
        const auto labels = pages::pagesEndingInALabel(lines);
        EXPECT_TRUE(labels.empty()) << what << ": " << labels.size() << ", first: " << labels.front();
    }
}

}  // namespace
