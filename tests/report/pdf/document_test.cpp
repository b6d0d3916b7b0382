// The PDF writer layer: wrapping that measures as it draws, page breaks and
// the per-page footer with the real total, images, the sticky error, and
// text that cairo would otherwise refuse (invalid UTF-8).
#include "report/pdf/document.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "report/pdf/layout.hpp"
#include "report/pdf/pdf_images.hpp"
#include "report/pdf/pdf_tools.hpp"

namespace valmoro::report::pdf {
namespace {

// Layout-only without a stream; otherwise drawing to out with the given total.
std::unique_ptr<Document> newDocument(std::ostream* out = nullptr, int totalPages = 1) {
    // The tests below rely on these values: multiCell returns x to 11, rows start at y 15 and the
    // page breaks at 274 mm.
    PageSetup setup{11, 15, 11, 23};
    // Without a stream the document only lays out and counts pages; with one it draws, expecting
    // totalPages for the footer.
    auto doc = out == nullptr ? std::make_unique<Document>(setup) : std::make_unique<Document>(setup, *out, totalPages);
    // Fonts are registered and a page opened before setFont and any drawing.
    registerFonts(*doc);
    doc->addPage();
    setFont(*doc, "", 10);
    return doc;
}

// Finishes a drawing document and keeps what it wrote in a temporary PDF file.
struct WrittenPDF {
    WrittenPDF(Document& doc, const std::ostringstream& out) {
        // The document is finished before the stream is read, so what finish writes ends up in the
        // file.
        error = doc.finish();
        std::ofstream(file.path(), std::ios::binary) << out.str();
    }
    struct TempPath {
        TempPath() {
            char name[] = "/tmp/valmoro-doc-XXXXXX";
            // mkstemp creates the file under a unique name; only the name is kept, and the file is
            // rewritten by the constructor.
            int fd = ::mkstemp(name);
            if (fd >= 0) ::close(fd);
            p = name;
        }
        ~TempPath() { std::remove(p.c_str()); }
        std::string path() const { return p; }
        std::string p;
    } file;
    std::optional<std::string> error;
    // 2>&1 brings the tool's own errors into the text, which failed assertions print.
    std::string text() const { return pdftest::runTool("pdftotext -enc UTF-8 '" + file.path() + "' - 2>&1"); }
};

TEST(PDFDocument, WrappingBreaksAtSpacesCutsLongWordsAndKeepsHardBreaks) {
    auto doc = newDocument();
    const double width = 40;
    auto lines = doc->splitText("Kwota należności ogółem nie zgadza się z sumą", width);
    ASSERT_GT(lines.size(), 1u);
    for (const auto& l : lines) {
        // Each row keeps 2 mm under the width, and a break at a space leaves no leading space.
        EXPECT_LE(doc->textWidth(l), width - 2) << l;
        EXPECT_FALSE(l.starts_with(" ")) << l;
    }
    auto cut = doc->splitText(std::string(80, 'W'), width);
    ASSERT_GT(cut.size(), 1u);
    // An 80-letter word has no space, so it is cut; the first two pieces together are still only
    // W's.
    EXPECT_EQ(cut[0] + cut[1], std::string(cut[0].size() + cut[1].size(), 'W'));
    // An empty line between breaks stays, \r\n is one break, and a final break adds no empty row.
    EXPECT_EQ(doc->splitText("a\n\nb\r\n", 100), (std::vector<std::string>{"a", "", "b"}));
}

TEST(PDFDocument, WrappedBlockIsAsTallAsMeasured) {
    auto doc = newDocument();
    const std::string text = "Popraw P_15 tak, aby był równy sumie P_13_x i P_14_x (zaokrąglenie do grosza). Zażółć gęślą jaźń.";
    for (double width : {30.0, 55.0, 120.0}) {
        const double measured = measureWrappedHeight(*doc, text, width, 4);
        const double before = doc->y();
        doc->multiCell(width, 4, text);
        // The advance multiCell makes must equal the measured height, at each of three widths.
        EXPECT_DOUBLE_EQ(doc->y() - before, measured) << width;
        EXPECT_EQ(doc->x(), 11);
    }
    EXPECT_EQ(measureWrappedHeight(*doc, "", 50, 4), 0);
}

TEST(PDFDocument, TextWidthComesFromTheFontAdvances) {
    auto doc = newDocument();
    // DejaVu Sans: "W" is 2025 units of 2048; 10 pt is 25.4/7.2 mm.
    EXPECT_NEAR(doc->textWidth("W"), 2025.0 / 2048 * 10 * 25.4 / 72, 1e-9);
    EXPECT_NEAR(doc->textWidth("WW"), 2 * doc->textWidth("W"), 1e-9);
    // Four code points give five entries, the last one the whole word's width.
    auto prefix = doc->prefixWidths("Łódź");
    ASSERT_EQ(prefix.size(), 5u);
    EXPECT_NEAR(prefix.back(), doc->textWidth("Łódź"), 1e-9);
}

TEST(PDFDocument, TruncateToWidthCutsAtTheLastCodePointThatLeavesRoomForTheEllipsis) {
    auto doc = newDocument();
    const double w = doc->textWidth("Ż");
    struct Case {
        std::string text;
        double width;
        std::string want;
    };
    const std::string twenty = "ŻŻŻŻŻŻŻŻŻŻŻŻŻŻŻŻŻŻŻŻ";
    // Ż is two bytes, so n letters are substr(0, 2n). At least ten letters are kept whatever the
    // width, and a text narrower than that gets "..." while staying whole, as ŻŻŻŻŻ shows.
    const Case cases[] = {
        {twenty, 20 * w + 0.001, twenty},  // fits
        {twenty, 14 * w + doc->textWidth("...") + 0.001, twenty.substr(0, 14 * 2) + "..."},
        {twenty, 3 * w, twenty.substr(0, 10 * 2) + "..."},  // ten are always kept
        {"ŻŻŻŻŻ", 3 * w, "ŻŻŻŻŻ..."},                      // a short text stays whole
        {"ŻŻŻŻŻŻŻŻŻŻŻ", 3 * w, "ŻŻŻŻŻŻŻŻŻŻ..."},
    };
    for (const Case& c : cases) EXPECT_EQ(truncateToWidth(*doc, c.text, c.width), c.want) << c.text << " " << c.width;
}

void pageFooter(Document& d) {
    // y 279 lies below the 274 mm break line, inside the bottom margin.
    d.setXY(11, 279);
    setFont(d, "", 7);
    // Cells below the page-break line must not start a new page here.
    d.cell(0, 4, "Page " + decimal(d.pageNo()) + " / " + decimal(d.totalPages()), Next::NewLine);
}

void drawRows(Document& doc, int rows) {
    // The literal {nb} in each row checks that no placeholder is substituted in content.
    for (int i = 0; i < rows; ++i) doc.cell(0, 6, "Wiersz {nb} " + decimal(i), Next::NewLine);
}

TEST(PDFDocument, AutomaticPageBreaksAndFooterWithTheTotalOfTheLayoutPass) {
    auto layout = newDocument();
    layout->setFooter(pageFooter);
    drawRows(*layout, 120);
    // The layout pass alone yields the total given to the drawing pass: 274 − 15 = 259 mm holds 43
    // rows of 6 mm, so 120 rows take 43 + 43 + 34, three pages.
    const int pages = layout->totalPages();
    EXPECT_EQ(pages, 3);  // 43 rows of 6 mm fit between y 15 and 274

    std::ostringstream out;
    auto doc = newDocument(&out, pages);
    doc->setFooter(pageFooter);
    drawRows(*doc, 120);
    WrittenPDF pdf(*doc, out);
    ASSERT_FALSE(pdf.error) << *pdf.error;
    ASSERT_TRUE(doc->ok()) << doc->error();
    const std::string text = pdf.text();
    for (int p = 1; p <= pages; ++p) {
        EXPECT_NE(text.find("Page " + std::to_string(p) + " / 3"), std::string::npos) << p;
    }
    EXPECT_EQ(pdftest::runTool("pdfinfo '" + pdf.file.path() + "' | grep '^Pages:'"), "Pages:           3\n");
    // Content that happens to contain the placeholder is never rewritten.
    EXPECT_NE(text.find("Wiersz {nb} 7"), std::string::npos);
}

TEST(PDFDocument, FinishedPagesReachTheStreamBeforeTheDocumentEnds) {
    std::ostringstream out;
    auto doc = newDocument(&out, 6);
    std::vector<std::streamoff> written;
    for (int page = 1; page < 6; ++page) {
        // 43 rows fill a page without an automatic break, and addPage starts the next; with the
        // first page that makes the six declared.
        drawRows(*doc, 43);
        doc->addPage();
        written.push_back(out.tellp());
    }
    // The stream must grow after every page, not only when the document ends.
    for (size_t i = 1; i < written.size(); ++i) EXPECT_GT(written[i], written[i - 1]) << "after page " << i + 1;
    WrittenPDF pdf(*doc, out);
    ASSERT_FALSE(pdf.error) << *pdf.error;
    EXPECT_TRUE(doc->ok()) << doc->error();
}

TEST(PDFDocument, PageCountOtherThanTheLayoutsIsTheDocumentsError) {
    struct Case {
        int declared;
        const char* error;
    };
    const Case cases[] = {
        {2, "pdf drew 3 pages where its layout had 2"},
        {4, "pdf drew 3 pages where its layout had 4"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        // 120 rows draw three pages, so declaring two or four is a mismatch that error() reports.
        auto doc = newDocument(&out, c.declared);
        doc->setFooter(pageFooter);
        drawRows(*doc, 120);
        EXPECT_FALSE(doc->finish()) << c.declared;
        EXPECT_EQ(doc->error(), c.error);
    }
}

TEST(PDFDocument, InvalidUTF8AndControlCharactersAreDrawnSafely) {
    std::ostringstream out;
    auto doc = newDocument(&out);
    // \xC3 starts a two-byte sequence that \x28 does not continue, so it becomes U+FFFD and (
    // stays; \xFF becomes U+FFFD and the tab a space.
    doc->cell(0, 6, "Zła\xC3\x28 bajty\xFF\ttab", Next::NewLine);
    // A three-byte sequence cut after its second byte.
    doc->multiCell(80, 4, "\xE2\x82 urwany znak");
    ASSERT_TRUE(doc->ok()) << doc->error();
    WrittenPDF pdf(*doc, out);
    ASSERT_FALSE(pdf.error) << *pdf.error;
    EXPECT_NE(pdf.text().find("Zła\xEF\xBF\xBD( bajty\xEF\xBF\xBD tab"), std::string::npos) << pdf.text();
}

// XML allows noncharacters in any text of an invoice, but cairo refuses a whole
// string that holds one: each is drawn, and measured, as U+FFFD.
TEST(PDFDocument, NoncharactersAreDrawnAsReplacementCharacters) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"U+FDD0", "a\xEF\xB7\x90" "b"},
        {"U+FDEF", "a\xEF\xB7\xAF" "b"},
        {"U+FFFE", "a\xEF\xBF\xBE" "b"},
        {"U+FFFF", "a\xEF\xBF\xBF" "b"},
        {"U+1FFFF", "a\xF0\x9F\xBF\xBF" "b"},
        {"U+10FFFE", "a\xF4\x8F\xBF\xBE" "b"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        auto doc = newDocument(&out);
        doc->setFont("DejaVu", "", 10);
        // Each noncharacter is measured as U+FFFD, so wrapping and drawing agree.
        EXPECT_DOUBLE_EQ(doc->textWidth(c.text), doc->textWidth("a\xEF\xBF\xBD" "b")) << c.name;
        doc->cell(0, 6, c.text, Next::NewLine);
        doc->multiCell(80, 4, c.text + " w bloku");
        ASSERT_TRUE(doc->ok()) << c.name << ": " << doc->error();
        WrittenPDF pdf(*doc, out);
        ASSERT_FALSE(pdf.error) << c.name << ": " << *pdf.error;
        EXPECT_NE(pdf.text().find("a\xEF\xBF\xBD" "b\n"), std::string::npos) << c.name << ": " << pdf.text();
        EXPECT_NE(pdf.text().find("a\xEF\xBF\xBD" "b w bloku"), std::string::npos) << c.name;
    }
}

TEST(PDFDocument, ImagesKeepTheirPixelSizeAndJPEGBytesAreEmbeddedAsTheyAre) {
    std::ostringstream out;
    auto doc = newDocument(&out);
    ASSERT_TRUE(doc->registerImage("a", pdftest::makePNG(40, 20), ImageType::PNG));
    ASSERT_TRUE(doc->registerImage("b", pdftest::makeJPEG(30, 60), ImageType::JPEG));
    EXPECT_EQ(doc->imageSize("a"), std::make_pair(40, 20));
    EXPECT_EQ(doc->imageSize("b"), std::make_pair(30, 60));
    doc->image("a", 11, 15, 0, 20);
    doc->image("b", 60, 15, 0, 20);
    WrittenPDF pdf(*doc, out);
    ASSERT_FALSE(pdf.error) << *pdf.error;
    const std::string list = pdftest::runTool("pdfimages -list '" + pdf.file.path() + "'");
    // The JPEG is listed with jpeg encoding, and the PNG at its 40 × 20 pixels.
    EXPECT_NE(list.find(" jpeg "), std::string::npos) << list;
    EXPECT_NE(list.find("   40    20 "), std::string::npos) << list;
}

TEST(PDFDocument, ImagesThatCannotBeDecodedOrAreTooLargeFailTheDocument) {
    struct Case {
        const char* name;
        std::string bytes;
        ImageType type;
        const char* error;
    };
    std::string huge = pdftest::makePNG(4, 4);
    // The width is the four big-endian bytes 16–19, after the 8-byte signature and the chunk's
    // length and type; 0x4E20 is 20000.
    huge[16] = huge[17] = 0, huge[18] = 0x4E, huge[19] = 0x20;  // IHDR width 20000
    const Case cases[] = {
        {"jpeg as png", pdftest::makeJPEG(8, 8), ImageType::PNG, "image x: not a PNG image"},
        {"garbage jpeg", "\xFF\xD8 nonsense", ImageType::JPEG, "image x: JPEG image could not be decoded"},
        {"huge png", huge, ImageType::PNG, "image x: image too large (20000 x 4 pixels)"},
    };
    for (const Case& c : cases) {
        auto doc = newDocument();
        EXPECT_FALSE(doc->registerImage("x", c.bytes, c.type)) << c.name;
        // rfind at 0 returns 0 only when error() starts with the expected text, so anything may
        // follow it.
        EXPECT_EQ(doc->error().rfind(c.error, 0), 0u) << c.name << ": " << doc->error();
    }
}

TEST(PDFDocument, FirstErrorSticksAndLaterDrawingDoesNothing) {
    std::ostringstream out;
    auto doc = newDocument(&out);
    doc->setFont("Missing", "", 9);
    // This call fails too, but the first error is the one kept.
    doc->setFont("DejaVu", "Z", 9);
    EXPECT_EQ(doc->error(), "undefined font: Missing ''");
    doc->cell(0, 5, "ignored", Next::NewLine);
    doc->addPage();  // a page count other than the declared one does not replace it either
    doc->finish();
    EXPECT_EQ(doc->error(), "undefined font: Missing ''");
}

TEST(PDFDocument, FailedStreamIsReportedBeforeTheDrawingError) {
    std::ostringstream out;
    // The stream is bad before the document writes anything, so every write fails.
    out.setstate(std::ios::badbit);
    auto doc = newDocument(&out, 2);
    doc->cell(0, 5, "x", Next::NewLine);
    doc->addPage();
    auto err = doc->finish();
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(*err, "write pdf: output stream failed");
    EXPECT_FALSE(doc->ok());
}

}  // namespace
}  // namespace valmoro::report::pdf
