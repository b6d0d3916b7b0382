// The parts that every card is made of: section labels, Polish and English
// texts side by side (or one of them across the width), the XML preview box,
// source references, and the accent bars and separators between them.
#include <algorithm>
#include <optional>

#include "report/pdf/cards.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf/palette.hpp"
#include "report/pdf/utf8.hpp"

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

namespace {

// A span of a line in bytes.
struct Span {
    size_t begin = 0;
    size_t end = 0;
};

// The element's local name from a name or a path ("/Faktura/Fa/P_12[2]",
// "{ns}P_12", "tns:P_12"); of an attribute's path, the element that holds it.
std::string_view focusElement(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string_view step = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    if (step.starts_with('@') && path.size() > step.size()) return focusElement(path.substr(0, path.size() - step.size()));
    if (const size_t bracket = step.find('['); bracket != std::string_view::npos) step = step.substr(0, bracket);
    if (const size_t brace = step.rfind('}'); brace != std::string_view::npos) step = step.substr(brace + 1);
    if (const size_t colon = step.rfind(':'); colon != std::string_view::npos) step = step.substr(colon + 1);
    return step;
}

// The value as the file may write it: as it is, or with its markup characters
// escaped.
std::string escapedValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// Where the line holds the element with the value: its start tag and the value
// after it (and its end tag when that follows), the first such element; else
// the element's first start tag; else the value. Nothing when neither is there.
std::optional<Span> findFocus(std::string_view line, const PreviewFocus& focus) {
    const std::string_view element = focusElement(focus.element);
    const std::string escaped = escapedValue(focus.value);
    // The length of the value written whole as the element's text at `at`.
    auto valueAt = [&](size_t at) -> size_t {
        if (focus.value.empty()) return 0;
        for (const std::string_view form : {std::string_view(focus.value), std::string_view(escaped)}) {
            const std::string_view rest = line.substr(at);
            if (rest.starts_with(form) && (rest.size() == form.size() || rest[form.size()] == '<')) return form.size();
        }
        return 0;
    };
    std::optional<Span> firstTag;
    for (size_t lt = element.empty() ? std::string_view::npos : line.find('<'); lt != std::string_view::npos;
         lt = line.find('<', lt + 1)) {
        size_t nameEnd = lt + 1;
        while (nameEnd < line.size() && std::string_view(" \t\r\n/>").find(line[nameEnd]) == std::string_view::npos) {
            ++nameEnd;
        }
        std::string_view name = line.substr(lt + 1, nameEnd - lt - 1);
        if (const size_t colon = name.rfind(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
        if (name != element) continue;
        const size_t gt = line.find('>', nameEnd);
        Span tag{lt, gt == std::string_view::npos ? line.size() : gt + 1};
        if (!firstTag) firstTag = tag;
        const size_t valueLength = gt == std::string_view::npos ? 0 : valueAt(gt + 1);
        if (valueLength == 0) continue;
        tag.end = gt + 1 + valueLength;
        const std::string endTag = "</" + std::string(line.substr(lt + 1, nameEnd - lt - 1)) + ">";
        if (line.substr(tag.end).starts_with(endTag)) tag.end += endTag.size();
        return tag;
    }
    if (firstTag) return firstTag;
    // Evidence written as "Element=value" ("KodWaluty=XYZ; ...") names an
    // element of its own, where the path names one the invoice lacks.
    if (const size_t eq = focus.value.find('='); eq != std::string::npos && eq > 0) {
        const std::string_view named = std::string_view(focus.value).substr(0, eq);
        const bool name = named.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.:/") ==
                          std::string_view::npos;
        const std::string_view rest = std::string_view(focus.value).substr(eq + 1);
        if (name && focusElement(named) != element) {
            if (auto found = findFocus(line, {0, std::string(named), std::string(rest.substr(0, rest.find(';')))})) {
                return found;
            }
        }
    }
    if (!focus.value.empty()) {
        if (const size_t at = line.find(focus.value); at != std::string_view::npos) {
            return Span{at, at + focus.value.size()};
        }
    }
    return std::nullopt;
}

// The focus in the line: the code point at the column, else the element and
// its value.
std::optional<Span> focusSpan(std::string_view line, const PreviewFocus& focus) {
    if (focus.column > 0) {
        const std::vector<size_t> offsets = codePointOffsets(line);
        const auto index = static_cast<size_t>(focus.column - 1);
        if (index < offsets.size()) {
            return Span{offsets[index], index + 1 < offsets.size() ? offsets[index + 1] : line.size()};
        }
    }
    return findFocus(line, focus);
}

// The code point that starts at or before a byte offset of the text.
size_t codePointAt(const std::vector<size_t>& offsets, size_t byte) {
    const auto after = std::upper_bound(offsets.begin(), offsets.end(), byte);
    return after == offsets.begin() ? 0 : static_cast<size_t>(after - offsets.begin()) - 1;
}

}  // namespace

std::string previewWindow(Document& doc, std::string_view raw, const PreviewFocus& focus, double width) {
    const std::string shown = sanitizeUTF8(previewText(raw));
    const std::vector<double> prefix = doc.prefixWidths(shown);
    const std::vector<size_t> offsets = codePointOffsets(shown);
    const size_t n = offsets.size();
    // A document that has failed measures nothing, and draws nothing either.
    if (prefix.size() != n + 1 || prefix[n] <= width) return shown;
    const std::optional<Span> span = focusSpan(raw, focus);
    if (!span) return truncateToWidth(doc, shown, width);
    // The span in the shown text, whose tabs are expanded.
    const size_t first = codePointAt(offsets, sanitizeUTF8(previewText(raw.substr(0, span->begin))).size());

    const std::string_view ellipsis = "…";
    const double e = doc.textWidth(ellipsis);
    // The focus starts a quarter into the window: what leads up to it stays
    // in sight (the parent's tags before an element), and most of the room is
    // left for the element, its value and what follows.
    size_t a = first;
    while (a > 0 && prefix[first] - prefix[a - 1] + e <= width / 4) --a;
    const double lead = a > 0 ? e : 0;
    size_t b = a;
    while (b < n && prefix[b + 1] - prefix[a] + lead + e <= width) ++b;
    if (b < n && prefix[n] - prefix[a] + lead <= width) b = n;
    // At the line's end, the room left goes to what comes before the focus.
    if (b == n) {
        while (a > 0 && prefix[n] - prefix[a - 1] + e <= width) --a;
    }
    std::string out = a > 0 ? std::string(ellipsis) : std::string();
    out.append(shown, offsets[a], (b < n ? offsets[b] : shown.size()) - offsets[a]);
    if (b < n) out += ellipsis;
    return out;
}

void renderSourceSnippet(Document& doc, const std::vector<std::string>& lines, int64_t reported,
                         const PDFOptions& opts, double keepAfter, const PreviewFocus& focus) {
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
        // The reported line shows what the card names on it, however long the
        // line (an invoice written on one line is all of it).
        const std::string text =
            highlighted ? previewWindow(doc, lines[k], focus, 167) : truncateToWidth(doc, previewText(lines[k]), 167);
        doc.cell(167, rowHeight, text, Next::Right, Align::Left);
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
