// The parts that every card is made of: section labels, Polish and English
// texts side by side (or one of them across the width), the XML preview box,
// source references, and the accent bars and separators between them.
#include <algorithm>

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

std::vector<std::string> wrappedLines(Document& doc, const ColumnText& column) {
    if (column.text.empty()) return {};
    setFont(doc, column.style.style, column.style.size);
    return doc.splitText(column.text, column.width);
}

namespace {

void drawRow(Document& doc, const ColumnText& column, const std::vector<std::string>& lines, size_t row, double y,
             double lineHeight) {
    if (row >= lines.size()) return;
    doc.setXY(column.x, y);
    setFont(doc, column.style.style, column.style.size);
    setColor(doc, column.style.color);
    doc.cell(column.width, lineHeight, lines[row], Next::Right, Align::Left);
}

size_t rowsOf(Document& doc, std::string_view text, const TextStyle& style, double width) {
    return wrappedLines(doc, {0, width, text, style}).size();
}

}  // namespace

void renderColumnRows(Document& doc, const ColumnText& left, const ColumnText& right, double lineHeight,
                      const std::function<void(const PagePart&)>& onPartEnd, double keepAfter) {
    const std::vector<std::string> leftLines = wrappedLines(doc, left);
    const std::vector<std::string> rightLines = wrappedLines(doc, right);
    flowRows(
        doc, {{leftLines.size(), rightLines.size()}}, lineHeight, keepAfter,
        [&](size_t row, double y) {
            drawRow(doc, left, leftLines, row, y, lineHeight);
            drawRow(doc, right, rightLines, row, y, lineHeight);
        },
        onPartEnd);
}

double columnsKeepHeight(Document& doc, std::string_view pl, std::string_view en, const TextStyle& plStyle,
                         const TextStyle& enStyle, double indent, double lineHeight, double keepAfter) {
    if (pl == en) en = {};
    if (pl.empty() || en.empty()) {
        // One text runs across the width with 4 mm lines.
        const size_t rows =
            pl.empty() ? rowsOf(doc, en, enStyle, 180 - 2 * indent) : rowsOf(doc, pl, plStyle, 180 - 2 * indent);
        return keepHeight(rows, 4, keepAfter);
    }
    const double column = 87 - 2 * indent;
    const RowBlock block{{rowsOf(doc, pl, plStyle, column), rowsOf(doc, en, enStyle, column)}};
    return block.keepHeight(lineHeight, keepAfter);
}

void renderBilingualColumns(Document& doc, std::string_view pl, std::string_view en, const TextStyle& plStyle,
                            const TextStyle& enStyle, double indent, double lineHeight, double topY,
                            const std::function<void(const PagePart&)>& onPageLeft, double keepAfter) {
    if (pl.empty() && en.empty()) return;
    if (pl == en) en = {};
    auto pageLeft = [&onPageLeft](const PagePart& part) {
        if (part.continues && onPageLeft) onPageLeft(part);
    };
    if (pl.empty() || en.empty()) {
        // One text across the width, with 4 mm lines.
        renderColumnRows(doc, {16 + indent, 180 - 2 * indent, pl.empty() ? en : pl, pl.empty() ? enStyle : plStyle},
                         {0, 0, {}, plStyle}, 4, pageLeft, keepAfter);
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
                     divider, keepAfter);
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
                         const PDFOptions& opts, double keepAfter) {
    if (lines.empty()) return;
    const double rowHeight = 3.5;
    const double h = double(lines.size()) * rowHeight + 8;
    // The box never breaks; it ends 1 mm below itself.
    ensureSpace(doc, h + 1 + std::max(1.0, keepAfter));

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

namespace {

// A card's source as rows: a label and a column of text for each language
// shown, the labels on the first row.
struct SourceRows {
    ColumnText leftLabel{}, left{}, rightLabel{}, right{};
    std::vector<std::string> leftLines, rightLines;
    bool both = false;
    RowBlock block() const { return {{leftLines.size(), rightLines.size()}}; }
};

constexpr double sourceLineHeight = 3;

SourceRows layoutSource(Document& doc, const CardSource& source, const PDFOptions& opts) {
    SourceRows rows;
    const std::string_view pl = opts.plText(source.pl);
    const std::string_view en = opts.enText(source.en);
    if (pl.empty() && en.empty()) return rows;
    auto labelColumn = [&doc](double x, std::string_view label, double size) {
        setFont(doc, "", size);
        return ColumnText{x, doc.textWidth(label) + 0.5, label, {"", size, colorMuted}};
    };
    if (pl.empty() || en.empty()) {
        const bool polish = !pl.empty();
        const double size = polish ? 7 : 6.5;
        rows.leftLabel = labelColumn(19, polish ? std::string_view("Źródło: ") : source.enLabel, size);
        const double w = rows.leftLabel.width;
        rows.left = {19 + w, 174 - w, polish ? pl : en, {"", size, colorText}};
    } else {
        // Both citations wrap in full beside their labels.
        rows.both = true;
        rows.leftLabel = labelColumn(19, "Źródło: ", 7);
        rows.rightLabel = labelColumn(112, source.enLabel, 6.5);
        rows.left = {19 + rows.leftLabel.width, 81 - rows.leftLabel.width, pl, {"", 7, colorText}};
        rows.right = {112 + rows.rightLabel.width, 81 - rows.rightLabel.width, en, {"", 6.5, colorText}};
    }
    rows.leftLines = wrappedLines(doc, rows.left);
    rows.rightLines = wrappedLines(doc, rows.right);
    return rows;
}

void drawLabel(Document& doc, const ColumnText& label, double y) {
    if (label.text.empty()) return;
    doc.setXY(label.x, y);
    setFont(doc, label.style.style, label.style.size);
    setColor(doc, label.style.color);
    doc.cell(label.width, sourceLineHeight, label.text, Next::Right, Align::Left);
}

}  // namespace

double cardSourceKeepHeight(Document& doc, const CardSource& source, const PDFOptions& opts, double keepAfter) {
    return layoutSource(doc, source, opts).block().keepHeight(sourceLineHeight, keepAfter);
}

void renderCardSource(Document& doc, const CardSource& source, const PDFOptions& opts, bool afterColumns,
                      double keepAfter) {
    const SourceRows rows = layoutSource(doc, source, opts);
    if (rows.block().rows() == 0) return;
    // The divider between the two citations continues the one of the
    // quotation above only on the page where the quotation ended.
    const int page = doc.pageNo();
    bool firstPart = true;
    flowRows(
        doc, rows.block(), sourceLineHeight, keepAfter,
        [&](size_t row, double y) {
            if (row == 0) {
                drawLabel(doc, rows.leftLabel, y);
                drawLabel(doc, rows.rightLabel, y);
            }
            drawRow(doc, rows.left, rows.leftLines, row, y, sourceLineHeight);
            drawRow(doc, rows.right, rows.rightLines, row, y, sourceLineHeight);
        },
        [&](const PagePart& part) {
            if (!rows.both) return;
            const bool continued = firstPart && afterColumns && part.page == page;
            firstPart = false;
            doc.setDrawColor(colorMuted);
            doc.setLineWidth(0.15);
            doc.line(106, continued ? part.top - 2 : part.top, 106, part.bottom);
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
