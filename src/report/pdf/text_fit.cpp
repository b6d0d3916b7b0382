// Page and text helpers of the report: space checks before a block, wrapped
// blocks, and shortening texts to a width or a number of code points.
#include <charconv>

#include "report/pdf/layout.hpp"
#include "report/pdf/utf8.hpp"

namespace valmoro::report::pdf {

void ensureSpace(Document& doc, double height) {
    if (doc.y() > breakY - height) doc.addPage();
}

void writeWrapped(Document& doc, double x, double width, std::string_view text) {
    doc.setX(x);
    doc.multiCell(width, 4, text, Align::Left, false);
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

std::string truncateStr(std::string_view text, size_t n) {
    if (codePointCount(text) <= n) return std::string(text);
    std::string out(firstCodePoints(text, n >= 3 ? n - 3 : 0));
    out += "...";
    return out;
}

std::string displayName(const FileResult& file) {
    if (file.FilePath.empty()) return file.Filename;
    std::string_view p = file.FilePath;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
    size_t cut = p.find_last_of("/\\");
    return std::string(cut == std::string_view::npos || p.size() == 1 ? p : p.substr(cut + 1));
}

std::string decimal(long long value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

}  // namespace valmoro::report::pdf
