// The PDF writer over cairo: a drawing document draws straight onto a PDF
// surface that writes to the output stream, and ends every page with its
// footer (the total page count is known from the layout pass) before the page
// is shown, so finished pages leave memory as they go out.
#include "report/pdf/document.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>

#include "report/pdf/utf8.hpp"

namespace valmoro::report::pdf {

namespace {

// Millimetres to PDF points: 72 points per inch over 25.4 mm per inch, about 2.835, so the 210 ×
// 297 mm page becomes a surface of about 595.3 × 841.9 points.
constexpr double pointsPerMM = 72.0 / 25.4;

// Control characters have no glyph; they are drawn and measured as a space
// so that a stray tab or line break does not show as a missing-glyph box. A
// no-break space, which holds words together on a line (splitText breaks only
// at a space), is drawn as the space it looks like, so that text copied from
// the page has plain spaces. A code point cairo refuses is measured as the
// U+FFFD it is drawn as.
char32_t displayCodePoint(char32_t cp) {
    return (cp < 0x20 || cp == 0x7F || cp == 0xA0) ? U' ' : drawnCodePoint(cp);
}

// The drawing form of displayCodePoint, done on bytes after sanitizing: the two-byte sequence C2
// A0 becomes one space and each single control byte becomes a space. Bytes of other multi-byte
// sequences are all 0x80 or above and pass through unchanged. A no-break space shrinks from two
// bytes to one, so drawText builds its clusters from this result, not from the raw text.
std::string displayText(std::string_view text) {
    const std::string clean = sanitizeUTF8(text);
    std::string shown;
    shown.reserve(clean.size());
    for (size_t i = 0; i < clean.size(); ++i) {
        const auto b = static_cast<unsigned char>(clean[i]);
        if (b == 0xC2 && i + 1 < clean.size() && static_cast<unsigned char>(clean[i + 1]) == 0xA0) {
            shown += ' ';
            ++i;
        } else {
            shown += (b < 0x20 || b == 0x7F) ? ' ' : clean[i];
        }
    }
    return shown;
}

// The key is the family, a unit-separator byte, then the style in ASCII upper case, so "b" and "B"
// find the same face. The separator keeps family "AB" with style "" apart from family "A" with
// style "B".
std::string fontKey(std::string_view family, std::string_view style) {
    std::string key(family);
    key += '\x1f';
    for (char c : style) key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return key;
}

}  // namespace

struct Document::Sink {
    std::ostream* out;  // null once the document no longer writes
    bool failed = false;

    // cairo's write callback. Once out is null it refuses every write, so cairo stops. A stream
    // failure also sets failed, so finish can name the stream rather than cairo's resulting write
    // error.
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<Sink*>(closure);
        if (sink->out == nullptr) return CAIRO_STATUS_WRITE_ERROR;
        sink->out->write(reinterpret_cast<const char*>(data), length);
        if (!*sink->out) {
            sink->failed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }
};

struct Document::FontEntry {
    // Font reports a load failure through error; addFont checks font.ok() before keeping the
    // entry.
    FontEntry(FT_Library lib, std::string_view bytes, std::string& error) : font(lib, bytes, error) {}
    Font font;
};

// A layout-only document starts with no surface and no context at the top-left margin, page 0.
// Text is measured from the font's own advances either way.
Document::Document(const PageSetup& setup)
    : leftMargin_(setup.leftMargin),
      topMargin_(setup.topMargin),
      rightMargin_(setup.rightMargin),
      bottomMargin_(setup.bottomMargin),
      draw_(false) {
    x_ = leftMargin_;
    y_ = topMargin_;
    fontOptions_ = cairo_font_options_create();
    cairo_font_options_set_hint_style(fontOptions_, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fontOptions_, CAIRO_HINT_METRICS_OFF);
}

// The drawing document delegates first, so margins, position and font options match the layout
// pass. Its context is only made by the first addPage, and a surface that fails to open becomes
// the sticky error.
Document::Document(const PageSetup& setup, std::ostream& out, int totalPages) : Document(setup) {
    draw_ = true;
    totalPages_ = totalPages;
    sink_ = std::make_unique<Sink>(Sink{&out});
    surface_ = cairo_pdf_surface_create_for_stream(Sink::write, sink_.get(), pageWidth * pointsPerMM,
                                                   pageHeight * pointsPerMM);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        fail(std::string("cairo: ") + cairo_status_to_string(cairo_surface_status(surface_)));
    }
}

// The page's context goes before the surface it draws on.
Document::~Document() {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) {
        // An unfinished PDF is dropped, not completed on a stream that may be gone.
        sink_->out = nullptr;
        cairo_surface_destroy(surface_);
    }
    cairo_font_options_destroy(fontOptions_);
}

// Only the first message is kept; later failures are usually consequences of it.
void Document::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
}

// A cairo context keeps its error status once set, so checking after each operation catches the
// failing call. Without a context there is nothing to check.
void Document::checkCairo() {
    if (cr_ != nullptr && cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        fail(std::string("cairo: ") + cairo_status_to_string(cairo_status(cr_)));
    }
}

// A later face under the same family and style replaces the earlier one; a face that fails to load
// leaves the map unchanged.
void Document::addFont(std::string_view family, std::string_view style, std::string_view bytes) {
    if (!ok()) return;
    std::string error;
    auto entry = std::make_unique<FontEntry>(fontLibrary_.get(), bytes, error);
    if (!entry->font.ok()) {
        fail("font " + std::string(family) + " '" + std::string(style) + "': " + error);
        return;
    }
    fonts_[fontKey(family, style)] = std::move(entry);
}

void Document::setFont(std::string_view family, std::string_view style, double sizePt) {
    if (!ok()) return;
    auto it = fonts_.find(fontKey(family, style));
    if (it == fonts_.end()) {
        fail("undefined font: " + std::string(family) + " '" + std::string(style) + "'");
        return;
    }
    font_ = it->second.get();
    fontSizePt_ = sizePt;
}

Document::FontEntry* Document::currentFont() {
    if (font_ == nullptr) fail("no font set before drawing text");
    return font_;
}

double Document::textWidth(std::string_view text) {
    FontEntry* f = currentFont();
    if (f == nullptr) return 0;
    int64_t units = 0;
    size_t pos = 0;
    while (pos < text.size()) units += f->font.glyph(displayCodePoint(decodeUTF8(text, pos))).advance;
    return double(units) * ((fontSizePt_ / pointsPerMM) / f->font.unitsPerEm());
}

// The result has one entry more than the code points: widths[k] is the width of the first k of
// them. Empty text, or no font, gives {0}.
std::vector<double> Document::prefixWidths(std::string_view text) {
    std::vector<double> widths{0.0};
    FontEntry* f = currentFont();
    if (f == nullptr) return widths;
    const double scale = (fontSizePt_ / pointsPerMM) / f->font.unitsPerEm();
    int64_t units = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        units += f->font.glyph(displayCodePoint(decodeUTF8(text, pos))).advance;
        widths.push_back(double(units) * scale);
    }
    return widths;
}

// Carriage returns are dropped and one trailing newline removed, so "a\n" gives one line, not an
// empty second one. The usable width leaves the 1 mm cell margin at both sides. On overflow the
// line ends before its last space, which is dropped, and measuring restarts after it.
std::vector<std::string> Document::splitText(std::string_view raw, double w) {
    std::vector<std::string> lines;
    FontEntry* f = currentFont();
    if (f == nullptr) return lines;
    std::string s = sanitizeUTF8(raw);
    std::erase(s, '\r');
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (w == 0) w = rightEdge() - x_;
    const double scale = (fontSizePt_ / pointsPerMM) / f->font.unitsPerEm();
    const double maxWidth = w - 2 * cellMargin_;

    size_t i = 0, lineStart = 0;
    size_t lastSpace = std::string::npos;
    double width = 0;
    bool endedOnWrap = false;
    while (i < s.size()) {
        size_t next = i;
        char32_t cp = decodeUTF8(s, next);
        if (cp == U'\n') {
            lines.emplace_back(s, lineStart, i - lineStart);
            i = lineStart = next;
            lastSpace = std::string::npos;
            width = 0;
            endedOnWrap = false;
            continue;
        }
        if (cp == U' ') lastSpace = i;
        width += f->font.glyph(displayCodePoint(cp)).advance * scale;
        if (width > maxWidth) {
            if (lastSpace != std::string::npos) {
                lines.emplace_back(s, lineStart, lastSpace - lineStart);
                i = lastSpace + 1;
            } else {
                // A word longer than the line is cut; a single glyph wider than
                // the whole line still goes on a line of its own.
                if (i == lineStart) i = next;
                lines.emplace_back(s, lineStart, i - lineStart);
            }
            lineStart = i;
            lastSpace = std::string::npos;
            width = 0;
            endedOnWrap = true;
            continue;
        }
        endedOnWrap = false;
        i = next;
    }
    // Empty text yields one empty line. A wrap that used up the rest of the text adds no empty
    // line: in "abc " where the final space overflows, the line is "abc", i reaches the end and
    // nothing more is added.
    if (!(endedOnWrap && lineStart == s.size())) lines.emplace_back(s, lineStart, s.size() - lineStart);
    return lines;
}

// Glyphs are placed at pens advanced by the font's own widths, the same sums textWidth makes, so
// drawn text matches what was measured. Each cluster ties one glyph to its UTF-8 byte count, so
// text copied from the PDF reads as the displayed string. Nothing is drawn in a layout-only
// document, before the first page, or after a failure.
void Document::drawText(double x, double baseline, std::string_view raw) {
    if (!draw_ || cr_ == nullptr || !ok()) return;
    FontEntry* f = currentFont();
    if (f == nullptr) return;
    std::string text = displayText(raw);
    const double size = fontSizePt_ / pointsPerMM;
    const double scale = size / f->font.unitsPerEm();
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    glyphs.reserve(text.size());
    clusters.reserve(text.size());
    double pen = x;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = pos;
        const Glyph& g = f->font.glyph(decodeUTF8(text, pos));
        glyphs.push_back(cairo_glyph_t{g.index, pen, baseline});
        clusters.push_back(cairo_text_cluster_t{static_cast<int>(pos - start), 1});
        pen += g.advance * scale;
    }
    if (glyphs.empty()) return;
    cairo_set_font_face(cr_, f->font.cairoFace());
    cairo_set_font_size(cr_, size);
    applyColor(textColor_);
    cairo_show_text_glyphs(cr_, text.data(), static_cast<int>(text.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t(0));
    checkCairo();
}

void Document::applyColor(Color c) { cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// User space is scaled to millimetres, so every coordinate of the document is in mm. Butt caps end
// lines exactly at their endpoints.
cairo_t* Document::newContext() {
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, pointsPerMM, pointsPerMM);
    cairo_set_font_options(cr, fontOptions_);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    return cr;
}

// The page's context is closed first, then the footer gets a fresh one on the same page, so it
// starts from cairo's defaults. After a failure the page is neither footed nor shown. While the
// footer runs, inFooter_ keeps cell from breaking the page.
void Document::finishPage() {
    if (cr_ == nullptr) return;
    checkCairo();
    cairo_destroy(cr_);
    cr_ = nullptr;
    if (!ok()) return;
    // The footer draws in a fresh context on the same page; the document's
    // drawing state and position are restored for whatever follows.
    cr_ = newContext();
    if (footer_) {
        // The footer may change font, colours, line width and position; the tuple restores them
        // for the next page's content.
        auto saved = std::make_tuple(font_, fontSizePt_, textColor_, drawColor_, fillColor_, lineWidth_, x_, y_);
        inFooter_ = true;
        footer_(*this);
        inFooter_ = false;
        std::tie(font_, fontSizePt_, textColor_, drawColor_, fillColor_, lineWidth_, x_, y_) = saved;
    }
    cairo_show_page(cr_);
    checkCairo();
    cairo_destroy(cr_);
    cr_ = nullptr;
}

// On the first call finishPage does nothing, as no context exists yet. The page number and
// position advance even in a failed or layout-only document, so both passes count pages alike.
void Document::addPage() {
    if (draw_) {
        finishPage();
        if (ok()) {
            cr_ = newContext();
            checkCairo();
        }
    }
    ++pageNo_;
    x_ = leftMargin_;
    y_ = topMargin_;
}

// A page break happens only once a page exists, and never in the footer. x is kept so a cell in
// mid-row continues at the same x. Example with a 277 mm break line: a 6 mm cell at y 270 fits, at
// y 272 it would end at 278 and moves on. The baseline sits 0.3 of the font size below the cell's
// middle (9 pt ≈ 3.175 mm, so about 0.95 mm). Centred text ignores the inner margin.
void Document::cell(double w, double h, std::string_view text, Next next, Align align, bool fill) {
    if (w == 0) w = rightEdge() - x_;
    if (!inFooter_ && pageNo_ > 0 && y_ + h > pageBreakY()) {
        double keepX = x_;
        addPage();
        x_ = keepX;
    }
    if (fill) rect(x_, y_, w, h, Paint::Fill);
    if (!text.empty() && draw_) {
        double tw = textWidth(text);
        double dx = align == Align::Left    ? cellMargin_
                    : align == Align::Right ? w - cellMargin_ - tw
                                            : (w - tw) / 2;
        drawText(x_ + dx, y_ + 0.5 * h + 0.3 * (fontSizePt_ / pointsPerMM), text);
    }
    switch (next) {
        case Next::Right: x_ += w; break;
        case Next::NewLine: x_ = leftMargin_, y_ += h; break;
        case Next::Below: y_ += h; break;
    }
}

// Each line moves the position Below, so lines share the block's x and can break across pages one
// by one.
void Document::multiCell(double w, double lineHeight, std::string_view text, Align align, bool fill) {
    if (w == 0) w = rightEdge() - x_;
    for (const std::string& line : splitText(text, w)) cell(w, lineHeight, line, Next::Below, align, fill);
    x_ = leftMargin_;
}

void Document::line(double x1, double y1, double x2, double y2) {
    if (!draw_ || cr_ == nullptr || !ok()) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_set_line_width(cr_, lineWidth_);
    applyColor(drawColor_);
    cairo_stroke(cr_);
    checkCairo();
}

// For FillStroke the path is kept after filling, so the same outline is then stroked over the
// fill.
void Document::paintPath(Paint paint) {
    if (paint != Paint::Stroke) {
        applyColor(fillColor_);
        paint == Paint::Fill ? cairo_fill(cr_) : cairo_fill_preserve(cr_);
    }
    if (paint != Paint::Fill) {
        cairo_set_line_width(cr_, lineWidth_);
        applyColor(drawColor_);
        cairo_stroke(cr_);
    }
    checkCairo();
}

void Document::rect(double x, double y, double w, double h, Paint paint) {
    if (!draw_ || cr_ == nullptr || !ok()) return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    paintPath(paint);
}

// The path runs clockwise from the top-left corner. Each listed corner is a quarter arc of radius
// r; the others are square. Because y grows downward, −π/2 points up. Example: "14" rounds only
// the left side.
void Document::roundedRect(double x, double y, double w, double h, double r, std::string_view corners,
                           Paint paint) {
    if (!draw_ || cr_ == nullptr || !ok()) return;
    auto has = [corners](char c) { return corners.find(c) != std::string_view::npos; };
    constexpr double pi = std::numbers::pi;
    cairo_new_path(cr_);
    cairo_move_to(cr_, has('1') ? x + r : x, y);
    if (has('2')) {
        cairo_arc(cr_, x + w - r, y + r, r, -pi / 2, 0);
    } else {
        cairo_line_to(cr_, x + w, y);
    }
    if (has('3')) {
        cairo_arc(cr_, x + w - r, y + h - r, r, 0, pi / 2);
    } else {
        cairo_line_to(cr_, x + w, y + h);
    }
    if (has('4')) {
        cairo_arc(cr_, x + r, y + h - r, r, pi / 2, pi);
    } else {
        cairo_line_to(cr_, x, y + h);
    }
    if (has('1')) {
        cairo_arc(cr_, x + r, y + r, r, pi, 3 * pi / 2);
    } else {
        cairo_line_to(cr_, x, y);
    }
    cairo_close_path(cr_);
    paintPath(paint);
}

// A name already registered is replaced by the new image.
bool Document::registerImage(const std::string& name, std::string_view bytes, ImageType type, bool builtIn) {
    if (!ok()) return false;
    std::string error;
    Image img = Image::decode(bytes, type, error);
    if (img.surface() == nullptr) {
        fail("image " + name + ": " + (builtIn ? std::string("out of memory") : error));
        return false;
    }
    images_.insert_or_assign(name, std::move(img));
    return true;
}

// Unknown images and those with no pixel width or height both give nullopt.
std::optional<std::pair<int, int>> Document::imageSize(const std::string& name) const {
    auto it = images_.find(name);
    if (it == images_.end() || it->second.width() <= 0 || it->second.height() <= 0) return std::nullopt;
    return std::make_pair(it->second.width(), it->second.height());
}

// With both sizes 0 the width assumes 96 pixels per inch (192 px → 50.8 mm), and the height then
// follows the aspect ratio. With one size 0, that one follows the other.
void Document::image(const std::string& name, double x, double y, double w, double h) {
    if (!ok()) return;
    auto it = images_.find(name);
    if (it == images_.end()) {
        fail("image " + name + " is not registered");
        return;
    }
    const Image& img = it->second;
    if (w == 0 && h == 0) w = img.width() * 25.4 / 96;
    if (w == 0) w = h * img.width() / img.height();
    if (h == 0) h = w * img.height() / img.width();
    if (!draw_ || cr_ == nullptr) return;
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, w / img.width(), h / img.height());
    cairo_set_source_surface(cr_, img.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_paint(cr_);
    cairo_restore(cr_);
    checkCairo();
}

// The last page gets its footer and goes out first. A page count that differs from the layout's
// total is kept in error() and is not returned here. Finishing the surface flushes the rest
// through the sink. Its status is read before the surface is destroyed, and a failed stream is
// reported before cairo's status. A second call reports that the document is finished.
std::optional<std::string> Document::finish() {
    if (!draw_) return std::string("pdf document was laid out without drawing");
    if (surface_ == nullptr) return std::string("pdf document is already finished");
    finishPage();
    if (pageNo_ != totalPages_) {
        fail("pdf drew " + std::to_string(pageNo_) + " pages where its layout had " + std::to_string(totalPages_));
    }
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (sink_->failed) return std::string("write pdf: output stream failed");
    if (status != CAIRO_STATUS_SUCCESS) return std::string("write pdf: ") + cairo_status_to_string(status);
    return std::nullopt;
}

}  // namespace valmoro::report::pdf
