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

namespace {

constexpr std::string_view ellipsis = "…";

// A path with parts left out: the kept byte ranges in order, "…" in each gap
// (and before the first when it does not start the path).
std::string elided(std::string_view path, const std::vector<std::pair<size_t, size_t>>& kept) {
    std::string out;
    size_t at = 0;
    for (const auto& [from, to] : kept) {
        if (from >= to) continue;
        if (from > at) out += ellipsis;
        out.append(path.substr(std::max(from, at), to - std::max(from, at)));
        at = std::max(at, to);
    }
    if (at < path.size()) out += ellipsis;
    return out;
}

// The largest of the candidates lo..hi (lo fits) for which fits holds, found
// by halving: fits holds for a prefix of the candidates.
template <typename Fits>
size_t largestFitting(size_t lo, size_t hi, Fits fits) {
    while (lo < hi) {
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

// A path cut in the middle to two lines: the folder (or the part of the name)
// where it differs from the path that shares the longest end with it, the end
// of the file's name, and then, as room allows, more of that end (whole
// folders first), more of the differing part, and the path's start up to a
// folder. Empty when not even the differing code point and the name's last
// ones fit.
std::vector<std::string> cutAtDifference(Document& doc, const std::string& path, double width, size_t sharedEnd) {
    const std::vector<size_t> offsets = codePointOffsets(path);
    const size_t count = offsets.size();
    if (count == 0) return {};
    auto byteOf = [&](size_t cp) { return cp < count ? offsets[cp] : path.size(); };
    auto cpOf = [&](size_t byte) {
        return static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), byte) - offsets.begin());
    };
    auto cpAt = [&](size_t byte) {  // the code point that holds the byte
        return static_cast<size_t>(std::upper_bound(offsets.begin(), offsets.end(), byte) - offsets.begin()) - 1;
    };
    // The last code point before the shared end; of a path that is all the
    // end of another, its start. A folder's "/" stands for the folder.
    size_t differsAt = sharedEnd < path.size() ? cpAt(path.size() - sharedEnd - 1) : 0;
    if (differsAt > 0 && path[offsets[differsAt]] == '/') --differsAt;
    const size_t differs = offsets[differsAt];
    // The element that holds the difference, from the "/" before it.
    const size_t slashBefore = differs == 0 ? std::string::npos : path.rfind('/', differs - 1);
    const size_t midFrom = slashBefore == std::string::npos ? 0 : slashBefore;
    const size_t slashAfter = path.find('/', differs);
    const size_t midTo = slashAfter == std::string::npos ? path.size() : slashAfter + 1;
    const size_t lastSlash = path.rfind('/');
    const size_t nameFrom = lastSlash == std::string::npos ? 0 : lastSlash + 1;

    struct Cut {
        size_t start = 0;    // the path's start kept: 0..start
        size_t midEnd = 0;   // the differing part kept: midFrom..midEnd
        size_t endFrom = 0;  // the end kept: endFrom..size
    };
    auto lines = [&](const Cut& c) {
        return wrapPath(doc, elided(path, {{0, c.start}, {midFrom, c.midEnd}, {c.endFrom, path.size()}}), width, width);
    };
    auto fits = [&](const Cut& c) { return lines(c).size() <= 2; };

    // The least: the differing code point with a few after it, and the name's
    // last code points; with less room, fewer of both.
    const size_t tailFloor = cpOf(std::max(nameFrom, differs + 1));
    Cut cut;
    bool found = false;
    for (const size_t around : {size_t{24}, size_t{12}, size_t{4}}) {
        cut.midEnd = std::min(midTo, byteOf(differsAt + 1 + around / 2));
        cut.endFrom = std::max(cut.midEnd, byteOf(std::max(tailFloor, count > around ? count - around : 0)));
        if (fits(cut)) {
            found = true;
            break;
        }
    }
    if (!found) return {};
    auto growMid = [&](double most) {
        cut.midEnd = byteOf(largestFitting(cpOf(cut.midEnd), cpOf(std::min(midTo, cut.endFrom)), [&](size_t cp) {
            Cut longer = cut;
            longer.midEnd = byteOf(cp);
            return doc.textWidth(path.substr(midFrom, longer.midEnd - midFrom)) <= most && fits(longer);
        }));
    };
    auto growEndBy = [&](size_t slash) {
        Cut longer = cut;
        longer.endFrom = std::min(cut.endFrom, slash);
        if (!fits(longer)) return false;
        cut = longer;
        return true;
    };
    // The file's name whole; else the part of it where it differs, up to half
    // the room, and then as much of its end as fits.
    if (lastSlash == std::string::npos || lastSlash < cut.midEnd || !growEndBy(lastSlash)) {
        growMid(width / 2);
        const size_t kept = largestFitting(count - cpOf(cut.endFrom), count - cpOf(cut.midEnd), [&](size_t k) {
            Cut longer = cut;
            longer.endFrom = byteOf(count - k);
            return fits(longer);
        });
        cut.endFrom = byteOf(count - kept);
    }
    // The differing folder whole, then the folders above the name.
    growMid(2 * width);
    for (size_t slash = lastSlash == std::string::npos || lastSlash == 0 ? std::string::npos : path.rfind('/', lastSlash - 1);
         slash != std::string::npos && slash >= cut.midEnd && cut.endFrom <= lastSlash;
         slash = slash == 0 ? std::string::npos : path.rfind('/', slash - 1)) {
        if (!growEndBy(slash)) break;
    }
    // The path's start, whole folders of it, when the difference lies later.
    for (size_t slash = path.find('/', 1); midFrom > 0 && slash != std::string::npos && slash < midFrom;
         slash = path.find('/', slash + 1)) {
        Cut longer = cut;
        longer.start = slash + 1;
        if (!fits(longer)) break;
        cut = longer;
    }
    return lines(cut);
}

}  // namespace

std::vector<std::string> indexPathLines(Document& doc, const std::string& path, double width, size_t sharedEnd) {
    std::vector<std::string> lines = wrapPath(doc, path, width, width);
    if (lines.size() <= 2) return lines;
    // Folders are added from the file's name up while the end still fits.
    std::vector<std::string> end;
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1)) {
        std::vector<std::string> longer = wrapPath(doc, "…" + path.substr(slash), width, width);
        if (longer.size() > 2) break;
        end = std::move(longer);
    }
    if (end.empty()) {
        // Not even the file's name fits on two lines: its end does.
        std::string before;
        for (size_t i = 0; i + 1 < lines.size(); ++i) before += lines[i];
        end = {truncatePathToWidth(doc, before, width), lines.back()};
    }
    // The end reads apart from every other path's when it is longer than any
    // end they share.
    size_t shown = 0;
    for (const std::string& line : end) shown += line.size();
    if (shown > sharedEnd + ellipsis.size()) return end;
    if (std::vector<std::string> cut = cutAtDifference(doc, path, width, sharedEnd); !cut.empty()) return cut;
    return end;
}

std::vector<size_t> sharedEnds(const std::vector<std::string>& paths) {
    std::vector<size_t> order(paths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&paths](size_t a, size_t b) {
        return std::lexicographical_compare(paths[a].rbegin(), paths[a].rend(), paths[b].rbegin(), paths[b].rend());
    });
    // The longest end a path shares with any other is the one it shares with
    // a neighbour in that order.
    std::vector<size_t> shared(paths.size(), 0);
    for (size_t k = 0; k + 1 < order.size(); ++k) {
        const std::string& a = paths[order[k]];
        const std::string& b = paths[order[k + 1]];
        const size_t most = std::min(a.size(), b.size());
        const size_t common = static_cast<size_t>(std::mismatch(a.rbegin(), a.rbegin() + static_cast<std::ptrdiff_t>(most), b.rbegin()).first - a.rbegin());
        shared[order[k]] = std::max(shared[order[k]], common);
        shared[order[k + 1]] = std::max(shared[order[k + 1]], common);
    }
    return shared;
}

std::string decimal(long long value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

}  // namespace valmoro::report::pdf
