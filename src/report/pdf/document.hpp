// The PDF writer of the report: A4 pages in millimetres with margins, text
// cells and wrapped blocks in the FPDF manner, automatic page breaks, shapes,
// images and a per-page footer. A drawing document writes each page to its
// output stream as soon as the page is finished, footer included, so no page
// is kept in memory; the footer's total page count comes from a layout-only
// pass run beforehand. The first failure is kept (sticky): later drawing does
// nothing and the error is read at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/pdf/font.hpp"
#include "report/pdf/image.hpp"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace valmoro::report::pdf {

struct Color {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};

enum class Align { Left, Center, Right };

// Where a cell leaves the position: to its right, at the start of the next
// line (left margin), or below it at the same x.
enum class Next { Right, NewLine, Below };

enum class Paint { Fill, Stroke, FillStroke };

struct PageSetup {
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 20;  // automatic page break when content would pass page height minus this
};

class Document {
public:
    static constexpr double pageWidth = 210;
    static constexpr double pageHeight = 297;

    // A layout-only document: positions and page numbers are computed, nothing is drawn.
    explicit Document(const PageSetup& setup);
    // A drawing document: the PDF goes to out page by page. totalPages is the
    // page count its layout-only pass reached; the footer prints it.
    Document(const PageSetup& setup, std::ostream& out, int totalPages);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Fonts: a TrueType face from bytes under a family and a style ("", "B", "I", "BI").
    void addFont(std::string_view family, std::string_view style, std::string_view bytes);
    void setFont(std::string_view family, std::string_view style, double sizePt);
    double fontSizePt() const { return fontSizePt_; }

    void setTextColor(Color c) { textColor_ = c; }
    void setDrawColor(Color c) { drawColor_ = c; }
    void setFillColor(Color c) { fillColor_ = c; }
    void setLineWidth(double mm) { lineWidth_ = mm; }

    // Called on a drawing document as each page is finished, with the page
    // number and the total known; automatic page breaks are off while it runs.
    void setFooter(std::function<void(Document&)> footer) { footer_ = std::move(footer); }

    void addPage();
    int pageNo() const { return pageNo_; }
    // The declared total of a drawing document; the pages so far of a layout-only one.
    int totalPages() const { return draw_ ? totalPages_ : pageNo_; }

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double x) { x_ = x; }
    void setY(double y) { x_ = leftMargin_, y_ = y; }  // as FPDF: x back to the left margin
    void setXY(double x, double y) { setY(y), x_ = x; }
    void ln(double h) { x_ = leftMargin_, y_ += h; }
    double leftMargin() const { return leftMargin_; }
    double rightEdge() const { return pageWidth - rightMargin_; }
    double pageBreakY() const { return pageHeight - bottomMargin_; }

    // A cell of width w (0: up to the right margin) and height h at the current
    // position; text vertically centred, 1 mm inner margin at the aligned side.
    void cell(double w, double h, std::string_view text, Next next = Next::Right, Align align = Align::Left,
              bool fill = false);
    // A wrapped block: the lines of splitText, one cell each; afterwards x is
    // the left margin and y is below the block.
    void multiCell(double w, double lineHeight, std::string_view text, Align align = Align::Left,
                   bool fill = false);
    // The lines a wrapped block of width w shows, in the current font: broken
    // at a space (never at a no-break space), a word wider than the line where
    // the line is full.
    std::vector<std::string> splitText(std::string_view text, double w);
    // Width of a text in the current font, in millimetres.
    double textWidth(std::string_view text);
    // Widths of every prefix of the text (0, 1, 2 ... code points), each equal
    // to textWidth of that prefix.
    std::vector<double> prefixWidths(std::string_view text);

    void line(double x1, double y1, double x2, double y2);
    void rect(double x, double y, double w, double h, Paint paint);
    // corners: any of "1234" (1 top left, 2 top right, 3 bottom right, 4 bottom left).
    void roundedRect(double x, double y, double w, double h, double r, std::string_view corners, Paint paint);

    // Registers an image under a name; false (and the document's error) on failure.
    // A built-in image is known to decode: when it does not, memory ran out
    // (cairo's PNG decoder tells that apart from damaged data by no code of its
    // own), and the error says so.
    bool registerImage(const std::string& name, std::string_view bytes, ImageType type, bool builtIn = false);
    // Pixel size of a registered image; nullopt when unknown.
    std::optional<std::pair<int, int>> imageSize(const std::string& name) const;
    // Draws a registered image; a width or height of 0 follows the aspect ratio.
    void image(const std::string& name, double x, double y, double w, double h);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(std::string message);

    // Finishes the last page and the PDF of a drawing document; returns the
    // output error (a failed stream first), nullopt on success. A page count
    // that differs from the declared total is the document's error.
    std::optional<std::string> finish();

private:
    struct FontEntry;
    struct Sink;

    // Ends the current page of a drawing document: footer, then the page goes out.
    void finishPage();
    // A drawing context on the output page, in millimetres.
    cairo_t* newContext();

    FontEntry* currentFont();
    void drawText(double x, double baseline, std::string_view text);
    void applyColor(Color c);
    void checkCairo();
    // Fills and/or strokes the current path in the current colours.
    void paintPath(Paint paint);

    double leftMargin_, topMargin_, rightMargin_, bottomMargin_;
    bool draw_;
    static constexpr double cellMargin_ = 1.0;

    FontLibrary fontLibrary_;
    std::map<std::string, std::unique_ptr<FontEntry>, std::less<>> fonts_;
    FontEntry* font_ = nullptr;
    double fontSizePt_ = 0;

    Color textColor_{}, drawColor_{}, fillColor_{};
    double lineWidth_ = 0.2;

    std::unique_ptr<Sink> sink_;
    cairo_surface_t* surface_ = nullptr;  // the PDF being written (drawing document only)
    cairo_t* cr_ = nullptr;                // drawing context of the current page
    int totalPages_ = 0;
    int pageNo_ = 0;
    double x_ = 0, y_ = 0;
    bool inFooter_ = false;
    cairo_font_options_t* fontOptions_ = nullptr;
    std::function<void(Document&)> footer_;

    std::map<std::string, Image> images_;
    std::string error_;
};

}  // namespace valmoro::report::pdf
