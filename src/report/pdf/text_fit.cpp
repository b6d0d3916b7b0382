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

std::string displayName(const FileResult& file) { return file.FilePath.empty() ? file.Filename : file.FilePath; }

std::string truncateLeftToWidth(Document& doc, std::string_view text, double width) {
    std::vector<double> prefix = doc.prefixWidths(text);
    const double total = prefix.back();
    if (total <= width) return std::string(text);
    const double ellipsis = doc.textWidth("…");
    // Drop code points from the start until the rest fits after "…"; the
    // file's own name at the end stays longest.
    size_t drop = 1;
    while (drop + 1 < prefix.size() && total - prefix[drop] + ellipsis > width) ++drop;
    std::string_view rest = text.substr(firstCodePoints(text, drop).size());
    return "…" + std::string(rest);
}

std::string decimal(long long value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

}  // namespace valmoro::report::pdf
