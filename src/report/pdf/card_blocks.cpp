// The parts that every card is made of: section labels, Polish and English
// texts side by side (or one of them across the width), the XML preview box,
// source references, and the accent bars and separators between them.
#include <algorithm>
#include <optional>

#include "report/pdf/cards.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf/palette.hpp"

namespace valmoro::report::pdf {

void renderSectionLabel(Document& doc, std::string_view label) {
    doc.setX(16);
    setFont(doc, "B", 8);
    setColor(doc, colorText);
    doc.cell(0, 4, label, Next::NewLine, Align::Left);
}

double renderBilingualSectionLabel(Document& doc, std::string_view pl, std::string_view en, const PDFOptions& opts) {
    setFont(doc, "B", 8);
    setColor(doc, colorText);
    if (opts.lang() == "pl" || opts.lang() == "en") {
        doc.setX(16);
        doc.cell(0, 4, opts.lang() == "pl" ? pl : en, Next::NewLine, Align::Left);
        return 0;
    }
    const double y = doc.y();
    doc.setXY(16, y);
    doc.cell(87, 4, pl, Next::Right, Align::Left);
    doc.setXY(109, y);
    doc.cell(87, 4, en, Next::NewLine, Align::Left);
    return y;
}

namespace {

std::vector<std::string> wrappedLines(Document& doc, const ColumnText& column) {
    if (column.text.empty()) return {};
    setFont(doc, column.style.style, column.style.size);
    return doc.splitText(column.text, column.width);
}

void drawRow(Document& doc, const ColumnText& column, const std::vector<std::string>& lines, size_t row, double y,
             double lineHeight) {
    if (row >= lines.size()) return;
    doc.setXY(column.x, y);
    setFont(doc, column.style.style, column.style.size);
    setColor(doc, column.style.color);
    doc.cell(column.width, lineHeight, lines[row], Next::Right, Align::Left);
}

size_t rowsOf(Document& doc, std::string_view text, const TextStyle& style, double width) {
    if (text.empty()) return 0;
    setFont(doc, style.style, style.size);
    return doc.splitText(text, width).size();
}

}  // namespace

void renderColumnRows(Document& doc, const ColumnText& left, const ColumnText& right, double lineHeight,
                      const std::function<void(const PagePart&)>& onPartEnd) {
    const std::vector<std::string> leftLines = wrappedLines(doc, left);
    const std::vector<std::string> rightLines = wrappedLines(doc, right);
    const size_t rows = std::max(leftLines.size(), rightLines.size());
    std::optional<PagePart> part;
    size_t partStart = 0;
    for (size_t row = 0; row < rows; ++row) {
        bool breakHere = doc.y() + lineHeight > breakY;
        // No last row alone at the top of a page: when only it would go on,
        // the row before goes with it, as long as two stay behind.
        if (!breakHere && rows - row == 2 && doc.y() + 2 * lineHeight > breakY && row - partStart >= 2) {
            breakHere = true;
        }
        if (breakHere) {
            partStart = row;
            if (part) part->continues = true;
            if (part && onPartEnd) onPartEnd(*part);
            part.reset();
            doc.addPage();
        }
        const double y = doc.y();
        if (!part) part = PagePart{doc.pageNo(), y, y};
        drawRow(doc, left, leftLines, row, y, lineHeight);
        drawRow(doc, right, rightLines, row, y, lineHeight);
        doc.setY(y + lineHeight);
        part->bottom = doc.y();
    }
    if (part && onPartEnd) onPartEnd(*part);
}

double columnsKeepHeight(Document& doc, std::string_view pl, std::string_view en, const TextStyle& plStyle,
                         const TextStyle& enStyle, double indent, double lineHeight) {
    if (pl == en) en = {};
    size_t rows = 0;
    if (pl.empty() || en.empty()) {
        // One text runs across the width with 4 mm lines.
        rows = pl.empty() ? rowsOf(doc, en, enStyle, 180 - 2 * indent) : rowsOf(doc, pl, plStyle, 180 - 2 * indent);
        lineHeight = 4;
    } else {
        const double column = 87 - 2 * indent;
        rows = std::max(rowsOf(doc, pl, plStyle, column), rowsOf(doc, en, enStyle, column));
    }
    return double(rows <= 3 ? rows : 2) * lineHeight;
}

void renderBilingualColumns(Document& doc, std::string_view pl, std::string_view en, const TextStyle& plStyle,
                            const TextStyle& enStyle, double indent, double lineHeight, double topY,
                            const std::function<void(const PagePart&)>& onPageLeft) {
    if (pl.empty() && en.empty()) return;
    if (pl == en) en = {};
    auto pageLeft = [&onPageLeft](const PagePart& part) {
        if (part.continues && onPageLeft) onPageLeft(part);
    };
    if (pl.empty() || en.empty()) {
        // One text across the width, with 4 mm lines.
        renderColumnRows(doc, {16 + indent, 180 - 2 * indent, pl.empty() ? en : pl, pl.empty() ? enStyle : plStyle},
                         {0, 0, {}, plStyle}, 4, pageLeft);
        return;
    }
    const double column = 87 - 2 * indent;
    // The divider between the columns is drawn on every page the texts take,
    // beside that page's rows only; on the labels' page it starts at the
    // label row.
    const int labelPage = doc.pageNo();
    bool firstPart = true;
    auto divider = [&](const PagePart& part) {
        pageLeft(part);
        const double top = firstPart && part.page == labelPage && topY > 0 ? topY : part.top + 1;
        firstPart = false;
        if (top >= part.bottom - 1) return;
        doc.setDrawColor(colorMuted);
        doc.setLineWidth(0.15);
        doc.line(106, top, 106, part.bottom - 1);
    };
    renderColumnRows(doc, {16 + indent, column, pl, plStyle}, {109 + indent, column, en, enStyle}, lineHeight,
                     divider);
}

const std::vector<std::string>* previewLines(const SourceContextMap& context, int64_t line) {
    if (line <= 0) return nullptr;
    auto it = context.find(line);
    if (it == context.end() || it->second.empty()) return nullptr;
    return &it->second;
}

std::string previewText(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    size_t column = 0;
    for (char c : line) {
        if (c == '\r') continue;
        if (c == '\t') {
            size_t spaces = 4 - column % 4;
            out.append(spaces, ' ');
            column += spaces;
            continue;
        }
        out += c;
        // Columns count code points: continuation bytes do not advance.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    }
    return out;
}

void renderSourceSnippet(Document& doc, const std::vector<std::string>& lines, int64_t reported,
                         const PDFOptions& opts) {
    if (lines.empty()) return;
    const double rowHeight = 3.5;
    const double h = double(lines.size()) * rowHeight + 8;
    ensureSpace(doc, h + 2);

    const double y0 = doc.y();
    doc.setFillColor(colorCodeBg);
    doc.setDrawColor(colorMuted);
    doc.setLineWidth(0.2);
    doc.roundedRect(16, y0, 180, h, 1.5, "1234", Paint::FillStroke);
    doc.setFillColor(colorCodeBar);
    doc.rect(16.1, y0 + 0.1, 179.8, 6, Paint::Fill);

    doc.setXY(19, y0 + 0.8);
    setFont(doc, "B", 7);
    setColor(doc, colorMuted);
    doc.cell(60, 4.5, opts.biLabel("Podgląd XML", "XML Preview"), Next::Right, Align::Left);

    setFont(doc, "B", 6);
    const std::string badge = opts.biLabel("Wiersz", "Line") + " " + decimal(reported);
    const double bw = doc.textWidth(badge) + 4;
    const double bx = 196 - bw - 3;
    const double by = y0 + 1.2;
    doc.setFillColor(colorWhite);
    doc.setDrawColor(colorMuted);
    doc.setLineWidth(0.15);
    doc.roundedRect(bx, by, bw, 3.5, 1, "1234", Paint::FillStroke);
    setColor(doc, colorText);
    doc.setXY(bx + 2, by + 0.1);
    doc.cell(bw - 4, 3.3, badge, Next::Right, Align::Center);

    doc.setDrawColor(colorMuted);
    doc.setLineWidth(0.15);
    doc.line(17, y0 + 6, 195, y0 + 6);

    // The context starts two lines before the reported one, cut at line 1.
    const int64_t first = std::max<int64_t>(1, reported - 2);
    for (size_t k = 0; k < lines.size(); ++k) {
        const int64_t number = first + static_cast<int64_t>(k);
        const bool highlighted = number == reported;
        const double top = y0 + 7 + double(k) * rowHeight;
        if (highlighted) {
            doc.setFillColor(colorPreviewHighlight);
            doc.rect(17, top, 178, rowHeight, Paint::Fill);
            doc.setFillColor(colorAccent);
            doc.rect(17, top, 2, rowHeight, Paint::Fill);
        }
        doc.setXY(18, top);
        setFont(doc, highlighted ? "B" : "", 6);
        setColor(doc, highlighted ? colorAccent : colorMuted);
        doc.cell(8, rowHeight, decimal(number), Next::Right, Align::Right);
        doc.setDrawColor(colorCodeBar);
        doc.setLineWidth(0.1);
        doc.line(26, top, 26, top + rowHeight);
        doc.setXY(27.5, top);
        setFont(doc, "", 7);
        setColor(doc, highlighted ? colorInk : colorText);
        doc.cell(167, rowHeight, truncateToWidth(doc, previewText(lines[k]), 167), Next::Right, Align::Left);
    }
    doc.setY(y0 + h + 1);
}

void renderSourceRef(Document& doc, std::string_view ref, const PDFOptions& opts) {
    doc.setX(19);
    setFont(doc, "", 7);
    setColor(doc, colorMuted);
    const std::string label = opts.biLabel("Źródło", "Source") + ": ";
    const double w = doc.textWidth(label) + 0.5;
    doc.cell(w, 4, label, Next::Right, Align::Left);
    setColor(doc, colorText);
    doc.multiCell(174 - w, 4, ref, Align::Left);
}

void renderRuleSource(Document& doc, const RuleSource& source, const PDFOptions& opts, bool afterColumns) {
    const std::string_view pl = opts.plText(source.pl);
    const std::string_view en = opts.enText(source.en);
    if (pl.empty() && en.empty()) return;
    if (pl.empty() || en.empty()) {
        const bool polish = !pl.empty();
        const double size = polish ? 7 : 6.5;
        doc.setX(19);
        setFont(doc, "", size);
        setColor(doc, colorMuted);
        const std::string_view label = polish ? "Źródło: " : source.enLabel;
        const double w = doc.textWidth(label) + 0.5;
        doc.cell(w, 3, label, Next::Right, Align::Left);
        setColor(doc, colorText);
        doc.multiCell(174 - w, 3, polish ? pl : en, Align::Left);
        return;
    }
    // Both citations wrap in full beside their labels; the divider between
    // them continues the one of the quotation above only on the page where
    // the quotation ended.
    const int page = doc.pageNo();
    ensureSpace(doc, 3);
    const bool continued = afterColumns && doc.pageNo() == page;
    const double y = doc.y();
    setFont(doc, "", 7);
    setColor(doc, colorMuted);
    const double w1 = doc.textWidth("Źródło: ") + 0.5;
    doc.setXY(19, y);
    doc.cell(w1, 3, "Źródło: ", Next::Right, Align::Left);
    setFont(doc, "", 6.5);
    const double w2 = doc.textWidth(source.enLabel) + 0.5;
    doc.setXY(112, y);
    doc.cell(w2, 3, source.enLabel, Next::Right, Align::Left);

    bool firstPart = true;
    renderColumnRows(doc, {19 + w1, 81 - w1, pl, {"", 7, colorText}}, {112 + w2, 81 - w2, en, {"", 6.5, colorText}},
                     3, [&](const PagePart& part) {
                         const double top = firstPart && continued ? part.top - 2 : part.top;
                         firstPart = false;
                         doc.setDrawColor(colorMuted);
                         doc.setLineWidth(0.15);
                         doc.line(106, top, 106, part.bottom);
                     });
}

void drawSectionAccent(Document& doc, SectionStart top, double bottom, Color color) {
    const double from = top.page == doc.pageNo() ? top.y : marginTop;
    if (from >= bottom) return;
    doc.setDrawColor(color);
    doc.setLineWidth(0.3);
    doc.line(14.5, from, 14.5, bottom);
}

void renderCardSeparator(Document& doc) {
    doc.ln(2);
    doc.setDrawColor(colorMuted);
    doc.setLineWidth(0.1);
    doc.line(30, doc.y(), 180, doc.y());
    doc.ln(2);
}

}  // namespace valmoro::report::pdf
