// Page and text helpers of the report: space checks before a block, wrapped
// blocks, and shortening texts to a width or a number of code points.
#include <algorithm>
#include <charconv>

#include "report/pdf/layout.hpp"
#include "report/pdf/utf8.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::report::pdf {

void ensureSpace(Document& doc, double height) {
    if (doc.y() > breakY - height) doc.addPage();
}

size_t RowBlock::rows() const {
    size_t rows = 0;
    for (size_t lines : columnLines) rows = std::max(rows, lines);
    return rows;
}

bool RowBlock::breakAllowed(size_t k) const {
    if (k == 0 || k >= rows()) return false;
    return std::all_of(columnLines.begin(), columnLines.end(),
                       [k](size_t lines) { return k >= lines || (k >= 2 && lines - k >= 2); });
}

double RowBlock::keepHeight(double lineHeight, double keepAfter) const {
    const size_t n = rows();
    for (size_t k = 1; k < n; ++k) {
        if (breakAllowed(k)) return double(k) * lineHeight;
    }
    return double(n) * lineHeight + keepAfter;
}

double keepHeight(size_t rows, double lineHeight, double keepAfter) {
    return RowBlock{{rows}}.keepHeight(lineHeight, keepAfter);
}

void flowRows(Document& doc, const RowBlock& block, double lineHeight, double keepAfter,
              const std::function<void(size_t row, double y)>& drawRow,
              const std::function<void(const PagePart&)>& onPartEnd) {
    const size_t rows = block.rows();
    size_t row = 0;
    bool moved = false;
    while (row < rows) {
        // The rows that fit on this page from here, added up as they are drawn.
        size_t fit = 0;
        double y = doc.y();
        while (row + fit < rows && y + lineHeight <= breakY) {
            y += lineHeight;
            ++fit;
        }
        size_t end = rows;
        if (row + fit < rows || y + keepAfter > breakY) {
            // A break on this page, at the last place the block allows one;
            // the rest (and what follows) go on on the next page.
            end = 0;
            for (size_t k = std::min(row + fit, rows - 1); k > row; --k) {
                if (block.breakAllowed(k)) {
                    end = k;
                    break;
                }
            }
            if (end == 0) {
                // No place to break here: the block starts on the next page,
                // unless it stands at the top of one already; a block longer
                // than a page breaks where the page ends.
                if (row == 0 && !moved && doc.y() > marginTop) {
                    moved = true;
                    doc.addPage();
                    continue;
                }
                end = row + fit < rows ? std::max(row + 1, row + fit) : rows;
            }
        }
        PagePart part{doc.pageNo(), doc.y(), doc.y()};
        for (; row < end; ++row) {
            const double at = doc.y();
            drawRow(row, at);
            doc.setY(at + lineHeight);
        }
        part.bottom = doc.y();
        part.continues = row < rows;
        if (onPartEnd) onPartEnd(part);
        if (part.continues) doc.addPage();
    }
}

void writeWrapped(Document& doc, double x, double width, std::string_view text, double keepAfter) {
    const std::vector<std::string> lines = doc.splitText(text, width);
    flowRows(doc, {{lines.size()}}, 4, keepAfter, [&](size_t row, double y) {
        doc.setXY(x, y);
        doc.cell(width, 4, lines[row], Next::Right, Align::Left);
    });
}

double measureWrappedHeight(Document& doc, std::string_view text, double width, double lineHeight) {
    if (text.empty()) return 0;
    size_t lines = doc.splitText(text, width).size();
    return double(lines == 0 ? 1 : lines) * lineHeight;
}

std::string truncateToWidth(Document& doc, std::string_view text, double width) {
    std::vector<double> prefix = doc.prefixWidths(text);
    const size_t count = prefix.size() - 1;
    if (prefix.back() <= width) return std::string(text);
    // Prefix widths are sums of the same advances textWidth adds, so this
    // matches measuring every candidate and stays linear on very long lines
    // (a minified invoice is one line).
    const double ellipsis = doc.textWidth("...");
    size_t n = count == 0 ? 0 : count - 1;
    while (n > 10) {
        if (prefix[n] + ellipsis <= width) break;
        --n;
    }
    // Ten code points are always kept; a text of at most ten that is still too
    // wide keeps all of them and gets the ellipsis: nothing shorter would be
    // readable.
    if (n < 10) n = count;
    std::string out(firstCodePoints(text, n));
    out += "...";
    return out;
}

std::string outsideText(std::string_view text) {
    // A byte that is not UTF-8 becomes U+FFFD first, as the JSON report keeps
    // it: render-pdf then draws from the report what the run drew.
    return textutil::EscapeControls(sanitizeUTF8(text));
}

std::string displayName(const FileResult& file) {
    // A file's name may hold anything the file system allows: a control
    // character or a byte that is not UTF-8 in it is shown escaped ("\x1b",
    // "\xb3"), as every report names the file, not as the blank or the U+FFFD
    // the page would draw, which two files could share.
    return textutil::EscapeName(file.FilePath.empty() ? file.Filename : file.FilePath);
}

std::string truncatePathToWidth(Document& doc, std::string_view path, double width) {
    const std::vector<double> prefix = doc.prefixWidths(path);
    const std::vector<size_t> offsets = codePointOffsets(path);
    const size_t count = offsets.size();
    // A document that has failed measures nothing, and draws nothing either.
    if (prefix.size() != count + 1 || prefix.back() <= width) return std::string(path);
    const double room = width - doc.textWidth("…");
    // The longest end of the path that fits beside the ellipsis...
    size_t from = count;
    while (from > 0 && prefix[count] - prefix[from - 1] <= room) --from;
    // ...from the first "/" in it, so that it shows whole folder names; an end
    // without one is part of the file's name, too long to show whole.
    for (size_t k = from; k < count; ++k) {
        if (path[offsets[k]] == '/') {
            from = k;
            break;
        }
    }
    return "…" + std::string(path.substr(from < count ? offsets[from] : path.size()));
}

std::vector<std::string> wrapPath(Document& doc, std::string_view path, double firstWidth, double width) {
    std::vector<std::string> lines;
    const std::vector<size_t> offsets = codePointOffsets(path);
    const std::vector<double> prefix = doc.prefixWidths(path);
    const size_t count = offsets.size();
    // A document that has failed measures nothing, and draws nothing either.
    if (prefix.size() != count + 1) return {std::string(path)};
    size_t start = 0;
    while (start < count) {
        const double room = lines.empty() ? firstWidth : width;
        // The most code points from `start` that fit, at least one.
        size_t end = start + 1;
        while (end < count && prefix[end + 1] - prefix[start] <= room) ++end;
        if (end < count) {
            // Break after the last "/" of the line's second half, if any.
            for (size_t k = end; k > start + (end - start) / 2; --k) {
                if (path[offsets[k - 1]] == '/') {
                    end = k;
                    break;
                }
            }
        }
        const size_t from = offsets[start];
        const size_t to = end < count ? offsets[end] : path.size();
        lines.emplace_back(path.substr(from, to - from));
        start = end;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

std::vector<std::string> indexPathLines(Document& doc, const std::string& path, double width) {
    std::vector<std::string> lines = wrapPath(doc, path, width, width);
    if (lines.size() <= 2) return lines;
    // Folders are added from the file's name up while the end still fits.
    std::vector<std::string> end;
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1)) {
        std::vector<std::string> longer = wrapPath(doc, "…" + path.substr(slash), width, width);
        if (longer.size() > 2) break;
        end = std::move(longer);
    }
    if (!end.empty()) return end;
    // Not even the file's name fits on two lines: its end does.
    std::string before;
    for (size_t i = 0; i + 1 < lines.size(); ++i) before += lines[i];
    return {truncatePathToWidth(doc, before, width), lines.back()};
}

std::string decimal(long long value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

}  // namespace valmoro::report::pdf
