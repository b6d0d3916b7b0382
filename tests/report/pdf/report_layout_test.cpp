// The PDF report's frame as a reader sees it through poppler-utils: A4 pages,
// embedded subset fonts, header, summary, file index with section pages,
// footers, language switch, show/hide switches and the user logo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "report/pdf/pdf_fixture.hpp"
#include "report/pdf/pdf_images.hpp"
#include "report/pdf/pdf_tools.hpp"
#include "report/pdf/write_pdf.hpp"

namespace valmoro::report {
namespace {

namespace fs = std::filesystem;
using pdftest::RenderedPDF;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// A copy of failedFile under another name, with Path and FilePath both set to "faktury/" + name.
FileResult failed(std::string name) {
    FileResult f = pdftest::failedFile();
    f.Filename = name;
    f.Path = f.FilePath = "faktury/" + name;
    return f;
}

// mkdtemp fills the X's in place and creates the directory. The whole tree, written logos
// included, is removed with the object.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/valmoro-logo-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path_); }
    // Writes the bytes under `name` and returns the full path, ready to use as a LogoPath.
    std::string file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return (path_ / name).string();
    }
    fs::path path() const { return path_; }

private:
    fs::path path_;
};

TEST(PDFReport, A4PagesWithSubsetFontsAndTheSameStampInEveryFooter) {
    ValidationResult result = pdftest::sampleResult();
    RenderedPDF pdf(result, {});
    ASSERT_FALSE(pdf.error()) << *pdf.error();
    EXPECT_TRUE(has(pdf.info(), "Page size:       595.276 x 841.89 pts (A4)")) << pdf.info();
    const int pages = pdf.pages();
    // The sample result's four files take exactly three pages.
    ASSERT_EQ(pages, 3);

    const std::string fonts = pdf.fonts();
    for (const char* face : {"+DejaVuSans ", "+DejaVuSans-Bold ", "+DejaVuSans-Oblique "}) {
        EXPECT_TRUE(has(fonts, face)) << face << "\n" << fonts;
    }
    std::istringstream lines(fonts);
    std::string line;
    int fontLines = 0;
    while (std::getline(lines, line)) {
        if (!has(line, "DejaVu")) continue;
        ++fontLines;
        // The pdffonts columns emb, sub and uni must all read yes for each DejaVu face.
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(yes\s+yes\s+yes)"))) << "embedded subset: " << line;
    }
    EXPECT_GE(fontLines, 3);

    // The stamp, page counter and version line must be repeated on every page, not only the first.
    for (int p = 1; p <= pages; ++p) {
        const std::string text = pdf.pageText(p);
        EXPECT_TRUE(has(text, "2026-01-25 13:04:05 UTC")) << p;
        EXPECT_TRUE(has(text, "Strona | Page " + std::to_string(p) + " / 3")) << p;
        EXPECT_TRUE(has(text, "Valmoro | Walidator FA(3) | v1.0.0")) << p;
    }
}

TEST(PDFReport, FooterSwitches) {
    ValidationResult result = pdftest::sampleResult();
    PDFOptions opts;
    opts.ShowFooterDate = false;
    opts.ShowFooterMeta = false;
    RenderedPDF pdf(result, opts);
    const std::string text = pdf.text();
    EXPECT_FALSE(has(text, "13:04:05 UTC"));
    EXPECT_FALSE(has(text, "| v1.0.0"));
    // The page counter stays even when both the date and the meta line are hidden.
    EXPECT_TRUE(has(text, "Page 3 / 3"));
}

TEST(PDFReport, LanguageSwitchChoosesTheLabels) {
    struct Case {
        const char* lang;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // In "both" mode each label is the Polish word, then " | ", then the English one. Status words
    // and "XSD" read the same in every language.
    const Case cases[] = {
        {"pl",
         {"Podsumowanie", "Pliki", "Wskaźnik PASS", "Raport walidacji", "Data: ", "Ryzyko", "Strona 1 / "},
         {"Executive Summary", "Files", "Risk", "Page"}},
        {"en",
         {"Executive Summary", "Files", "Pass Rate", "Validation Report", "Date: ", "Risk", "Page 1 / "},
         {"Podsumowanie", "Pliki", "Ryzyko", "Strona"}},
        {"both",
         {"Podsumowanie | Executive Summary", "Pliki | Files", "Wskaźnik PASS | Pass Rate", "Data | Date: ", "Ryzyko",
          "Risk", "Strona | Page 1 / "},
         {}},
    };
    for (const Case& c : cases) {
        ValidationResult result = pdftest::sampleResult();
        PDFOptions opts;
        opts.Language = c.lang;
        RenderedPDF pdf(result, opts);
        const std::string text = pdf.pageText(1);
        for (const auto& s : c.present) EXPECT_TRUE(has(text, s)) << c.lang << ": " << s;
        for (const auto& s : c.absent) EXPECT_FALSE(has(text, s)) << c.lang << ": " << s;
        for (const char* same : {"PASS", "FAIL", "XSD", "Status"}) {
            EXPECT_TRUE(has(text, same)) << c.lang << ": " << same;
        }
    }
}

TEST(PDFReport, PassRateIsRoundedHalfToEven) {
    struct Case {
        int64_t total, pass;
        const char* shown;
    };
    // Half to even: 1 of 8 is 12.5% and rounds down to 12, while 3 of 8 is 37.5% and rounds up to
    // 38. Zero files must give 0% rather than a division by zero.
    for (const Case& c : {Case{8, 1, "12%"}, Case{8, 3, "38%"}, Case{0, 0, "0%"}, Case{5, 5, "100%"}}) {
        ValidationResult result;
        result.Summary.TotalFiles = c.total;
        result.Summary.Pass = c.pass;
        result.Summary.Fail = c.total - c.pass;
        RenderedPDF pdf(result, {});
        // The newlines on both sides make the percentage its own line, so "12%" cannot match
        // inside a longer number.
        EXPECT_TRUE(has(pdf.text(), std::string("\n") + c.shown + "\n")) << c.shown << "\n" << pdf.text();
    }
}

TEST(PDFReport, HeaderTextsAndPolishDiacritics) {
    ValidationResult result = pdftest::sampleResult();
    PDFOptions opts;
    opts.CompanyName = "Zażółć gęślą jaźń Sp. z o.o.";
    opts.ReportTitle = "Kontrola faktur — styczeń";
    opts.PreparedBy = "Łukasz Świętochowski";
    opts.Notes = "Uwagi: ŹRÓDŁO ĄĘŁŃÓŚŻ.";
    RenderedPDF pdf(result, opts);
    const std::string text = pdf.text();
    for (const char* s : {"Zażółć gęślą jaźń Sp. z o.o.", "Kontrola faktur — styczeń",
                          "Przygotował | Prepared by: Łukasz Świętochowski", "Uwagi | Notes", "ŹRÓDŁO ĄĘŁŃÓŚŻ"}) {
        EXPECT_TRUE(has(text, s)) << s;
    }
    // A ReportTitle replaces the default "Raport walidacji" title.
    EXPECT_FALSE(has(text, "Raport walidacji"));

    ValidationResult plain = pdftest::sampleResult();
    RenderedPDF defaults(plain, {});
    // rfind at position 0 is a starts-with test: without a company name, the text opens with
    // "Valmoro".
    EXPECT_EQ(defaults.text().rfind("Valmoro\n", 0), 0u) << defaults.text().substr(0, 80);
    EXPECT_FALSE(has(defaults.text(), "Uwagi | Notes"));
}

TEST(PDFReport, FileIndexOnlyForSeveralFiles) {
    ValidationResult one;
    one.Results = {pdftest::failedFile()};
    // A single file gets no index. With two files, ShowFileIndex=false removes the index again.
    EXPECT_FALSE(has(RenderedPDF(one, {}).text(), "Indeks plików"));

    ValidationResult two;
    two.Results = {pdftest::failedFile(), pdftest::passedFile("b.xml")};
    PDFOptions off;
    off.ShowFileIndex = false;
    EXPECT_FALSE(has(RenderedPDF(two, off).text(), "Indeks plików"));
    EXPECT_TRUE(has(RenderedPDF(two, {}).text(), "Indeks plików | File Index"));
}

TEST(PDFReport, IndexPagesAreThePagesWhereSectionsBegin) {
    ValidationResult result;
    // The files are given in the order c, a, b, yet the loop requires the a, b, c sections to
    // begin on increasing pages.
    result.Results = {failed("c-trzecia.xml"), failed("a-pierwsza.xml"), failed("b-druga.xml")};
    PDFOptions opts;
    opts.PageBreakPerFile = true;
    RenderedPDF pdf(result, opts);
    ASSERT_FALSE(pdf.error());
    const std::string index = pdftest::runTool("pdftotext -layout -f 1 -l 1 '" + pdf.path() + "' -");
    int previous = 0;
    for (const char* name : {"a-pierwsza.xml", "b-druga.xml", "c-trzecia.xml"}) {
        std::smatch m;
        // The page column is the last number on the row, so the pattern takes the digits just
        // before the line end.
        std::string rowPattern = std::string(name) + R"(.*\s(\d+)\s*\n)";
        ASSERT_TRUE(std::regex_search(index, m, std::regex(rowPattern))) << name << "\n" << index;
        const int page = std::stoi(m[1]);
        EXPECT_GT(page, previous) << name;
        previous = page;
        // The section's header (name beside the FAIL badge) is on that page.
        const std::string pageText = pdf.pageText(page);
        EXPECT_TRUE(has(pageText, name)) << name << " on page " << page;
    }
    // Page 1 holds the index and each section has its own page, so the last of the three begins on
    // page 3 or later.
    EXPECT_GE(previous, 3);
}

// Rows of long paths take two lines: the pass that learns the pages lays the
// index out as the drawn one, so every row still names its section's page.
TEST(PDFReport, IndexPagesHoldWithPathsOnTwoLines) {
    ValidationResult result;
    for (int i = 0; i < 60; ++i) {
        // Short sections, many to a page, whose paths take one index line or
        // two, whatever the width of the file column.
        FileResult f = pdftest::passedFile("faktura-" + std::to_string(100 + i) + ".xml");
        // The path grows by one 'k' per file: i=0 gives
        // "/home/ksiegowa//oddzial-0/faktura-100.xml", and i=59 has a 59-letter folder. The rows
        // therefore cross the width at which a path wraps.
        f.FilePath = "/home/ksiegowa/" + std::string(size_t(i), 'k') + "/oddzial-" + std::to_string(i) + "/" + f.Filename;
        result.Results.push_back(f);
    }
    RenderedPDF pdf(result, {});
    ASSERT_FALSE(pdf.error());
    const std::string index = pdftest::runTool("pdftotext -layout -f 1 -l 3 '" + pdf.path() + "' -");
    std::vector<int> pages;
    // "#", status, the path's first line, errors, warnings, XSD, risk, page.
    const std::regex row(R"(^\s*\d+\s+PASS\s+/home/\S+\s+\d+\s+\d+\s+\d+\s+\d+\s+(\d+)\s*$)");
    std::istringstream lines(index);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) pages.push_back(std::stoi(m[1]));
    }
    ASSERT_EQ(pages.size(), 60u) << index;
    EXPECT_GE(pages[0], 2);  // the index takes more than page one
    // The sixty sections stretch over more than two pages beyond the first section's page.
    EXPECT_GT(pages.back(), pages[0] + 2);
    // A section's page names its file; the page before it does not, unless
    // that page holds the index, which names every file.
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string name = "faktura-" + std::to_string(100 + i) + ".xml";
        EXPECT_TRUE(has(pdf.pageText(pages[i]), name)) << name << " on page " << pages[i];
        // Only pages after the first section's page are checked, because pages up to that one may
        // hold index rows that name every file.
        if (pages[i] - 1 > pages[0]) {
            EXPECT_FALSE(has(pdf.pageText(pages[i] - 1), name)) << name << " before page " << pages[i];
        }
    }
}

TEST(PDFReport, HiddenPassedFilesLeaveNoRowAndNoSection) {
    ValidationResult result = pdftest::sampleResult();
    PDFOptions opts;
    opts.ShowPassFiles = false;
    RenderedPDF pdf(result, opts);
    const std::string text = pdf.text();
    EXPECT_FALSE(has(text, "faktura-ok.xml"));
    EXPECT_TRUE(has(text, "faktura-ostrzezenia.xml"));
    EXPECT_TRUE(has(text, "faktura-z-podpowiedzia.xml"));
    const std::string index = pdftest::runTool("pdftotext -layout -f 1 -l 1 '" + pdf.path() + "' -");
    // With faktura-ok.xml hidden, the hinted file becomes row 3 of the index, so rows are numbered
    // after hiding.
    EXPECT_TRUE(std::regex_search(index, std::regex(R"(\n\s*3\s+PASS\s+faktury/faktura-z-podpowiedzia\.xml)"))) << index;

    // Hiding warnings as well drops the PASS file whose only findings are warning cards.
    opts.ShowWarnings = false;
    RenderedPDF noWarnings(result, opts);
    EXPECT_FALSE(has(noWarnings.text(), "faktura-ostrzezenia.xml"));
}

TEST(PDFReport, FileOrderOfTheCallerIsKept) {
    ValidationResult result = pdftest::sampleResult();
    std::vector<std::string> before;
    // RenderedPDF takes the result by non-const reference, so the names must come back in the same
    // order after rendering.
    for (const auto& f : result.Results) before.push_back(f.Filename);
    RenderedPDF pdf(result, {});
    std::vector<std::string> after;
    for (const auto& f : result.Results) after.push_back(f.Filename);
    EXPECT_EQ(before, after);
}

TEST(PDFReport, BrandingAndLogoImages) {
    TempDir dir;
    // A pdfimages -list data row starts with the page and image numbers, then the type "image";
    // the header lines do not match.
    auto imageCount = [](const RenderedPDF& pdf) {
        std::istringstream list(pdf.images());
        std::string line;
        int images = 0;
        while (std::getline(list, line)) images += std::regex_search(line, std::regex(R"(^\s+\d+\s+\d+\s+image\s)"));
        return images;
    };
    ValidationResult result = pdftest::sampleResult();
    // The default output holds one image. Hiding branding leaves none, and a user logo adds a
    // second image.
    EXPECT_EQ(imageCount(RenderedPDF(result, {})), 1);

    PDFOptions noBranding;
    noBranding.ShowBranding = false;
    RenderedPDF bare(result, noBranding);
    EXPECT_EQ(imageCount(bare), 0);
    EXPECT_FALSE(has(bare.pageText(1), "Walidator FA(3)\n"));

    PDFOptions png;
    png.LogoPath = dir.file("logo.png", pdftest::makePNG(40, 20));
    RenderedPDF withPNG(result, png);
    ASSERT_FALSE(withPNG.error()) << *withPNG.error();
    EXPECT_EQ(imageCount(withPNG), 2);
    // The header texts start right of the 40 x 20 mm logo: x 11 + 40 + 3,
    // their text 1 mm further in; the title and date lines too, so that the
    // logo never covers them.
    auto firstWordX = [](const RenderedPDF& pdf, const std::string& word) {
        const std::string bbox = pdftest::runTool("pdftotext -bbox -f 1 -l 1 '" + pdf.path() + "' -");
        std::smatch m;
        if (!std::regex_search(bbox, m, std::regex("<word xMin=\"([0-9.]+)\"[^>]*>" + word + "</word>"))) return -1.0;
        // xMin is in points, and 25.4 / 72 converts it to millimetres.
        return std::stod(m[1]) * 25.4 / 72;
    };
    EXPECT_NEAR(firstWordX(withPNG, "Valmoro"), 55, 0.2);
    EXPECT_NEAR(firstWordX(withPNG, "Raport"), 55, 0.2);
    EXPECT_NEAR(firstWordX(withPNG, "Data"), 55, 0.2);
    // A banner-shaped logo is narrowed to 60 mm.
    PDFOptions wide;
    wide.LogoPath = dir.file("wide.png", pdftest::makePNG(800, 20));
    RenderedPDF withWide(result, wide);
    // Capped at 60 mm, the 40-to-1 image moves the header texts to 75 mm.
    EXPECT_NEAR(firstWordX(withWide, "Valmoro"), 11 + 60 + 3 + 1, 0.2);

    PDFOptions jpeg;
    // An upper-case .JPEG extension is accepted, and pdfimages reports the image as jpeg.
    jpeg.LogoPath = dir.file("LOGO.JPEG", pdftest::makeJPEG(30, 30));
    RenderedPDF withJPEG(result, jpeg);
    ASSERT_FALSE(withJPEG.error()) << *withJPEG.error();
    EXPECT_TRUE(has(withJPEG.images(), " jpeg "));
}

TEST(PDFReport, LogoThatIsNotWhatItsNameSaysFailsTheWholeReport) {
    TempDir dir;
    ValidationResult result = pdftest::sampleResult();
    PDFOptions opts;
    opts.LogoPath = dir.file("logo.png", pdftest::makeJPEG(8, 8));
    // ValidateLogoFile returns an engaged optional here, meaning an error message. Rendering
    // anyway must fail the whole report and leave no bytes, rather than skip the logo.
    ASSERT_TRUE(ValidateLogoFile(opts.LogoPath));  // the commands refuse it up front
    RenderedPDF pdf(result, opts);
    ASSERT_TRUE(pdf.error());
    EXPECT_EQ(*pdf.error(), "pdf generation error: image custom-logo: not a PNG image");
    EXPECT_TRUE(pdf.bytes().empty());
}

TEST(PDFReport, ValidateLogoFileChecksNameExistenceKindSizeAndContent) {
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder.png");
    std::string jpeg = pdftest::makeJPEG(8, 8);
    // Padded to exactly 2097152 bytes (2 MiB), the largest size accepted; one byte more is refused
    // below.
    jpeg.resize(2097152, '\0');  // a decoder stops at the end-of-image marker
    const std::string limit = dir.file("LOGO.JPEG", jpeg);
    const std::string empty = dir.file("empty.jpg", "");
    const std::string over = dir.file("big.png", std::string(2097153, 'x'));
    struct Case {
        std::string path;
        std::optional<std::string> error;
    };
    // Size is checked before content: big.png is not an image, yet it gets the size message. The
    // extension is checked before existence, as the /nonexistent path shows. A backslash ends the
    // name's folder part, so the dot in "dir.v2" gives no extension. A FIFO and a directory both
    // count as not regular files.
    const Case cases[] = {
        {limit, std::nullopt},
        {over, "logo file too large (max 2MB, got 2097153 bytes)"},
        {empty, "logo file is empty: " + empty},
        {dir.file("text.png", "\x89PNG not really"), "logo file is not a usable image (not a PNG image): " +
                                                          (dir.path() / "text.png").string()},
        {dir.file("logo.gif", "GIF89a"), "logo must be PNG or JPG (got .gif)"},
        {dir.file("logo", "x"), "logo must be PNG or JPG (got )"},
        {"/nonexistent/dir.v2\\logo", "logo must be PNG or JPG (got )"},
        {(dir.path() / "missing.jpg").string(), "logo file not found: " + (dir.path() / "missing.jpg").string()},
        {fifo, "logo file is not a regular file: " + fifo},
        {(dir.path() / "folder.png").string(), "logo file is not a regular file: " + (dir.path() / "folder.png").string()},
    };
    // Each path's result is compared with the expected optional, where nullopt means the logo is
    // accepted.
    for (const Case& c : cases) EXPECT_EQ(ValidateLogoFile(c.path), c.error) << c.path;
}

TEST(PDFReport, LogoFromAFIFOIsNeverReadDuringRendering) {
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ValidationResult result = pdftest::sampleResult();
    PDFOptions opts;
    opts.LogoPath = fifo;
    RenderedPDF pdf(result, opts);  // would block forever if the FIFO were opened for reading
    ASSERT_FALSE(pdf.error()) << *pdf.error();
    // The FIFO logo neither raises an error nor changes the sample report's page count.
    EXPECT_EQ(pdf.pages(), 3);
}

}  // namespace
}  // namespace valmoro::report
