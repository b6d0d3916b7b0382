// The section of one file: separator or new page, a status header in one of
// four looks (compact pass card, failed, warned, passed with hints), then the
// cards of its structural errors, failed rules and hints.
#include <algorithm>
#include <tuple>

#include "report/order.hpp"
#include "report/pdf/cards.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf/palette.hpp"

namespace valmoro::report::pdf {

namespace {

std::string countsLine(const FileCounts& c, const PDFOptions& opts) {
    std::string line;
    auto add = [&line](const std::string& part) {
        if (!line.empty()) line += "  |  ";
        line += part;
    };
    if (c.errors > 0) add(opts.biLabel("Błędy", "Errors") + ": " + decimal(c.errors));
    if (c.warnings > 0) add(opts.biLabel("Ostrzeżenia", "Warnings") + ": " + decimal(c.warnings));
    if (c.structural > 0) add("XSD: " + decimal(c.structural));
    return line;
}

void statusBadge(Document& doc, double y, const std::string& status, Color fill) {
    doc.setFillColor(fill);
    doc.roundedRect(marginLeft, y, 16, 6, 2, "1234", Paint::Fill);
    doc.setXY(marginLeft, y);
    setFont(doc, "B", 9);
    setColor(doc, colorWhite);
    doc.cell(16, 6, status, Next::Right, Align::Center);
}

// The file's path, whole, in the lines of its header: files of the same name
// in different folders are told apart by it, however long it is.
constexpr double nameLineHeight = 4.5;
constexpr double nameIndent = 2;  // from the name's x, where the first line starts after two spaces
constexpr double nameX = 27;
constexpr double fullNameWidth = rightX - 2 - nameX;  // to the end of the header's bar, less its margin

std::vector<std::string> nameLines(Document& doc, const std::string& name, double width) {
    setFont(doc, "B", 9);
    return wrapPath(doc, name, width - 2 - nameIndent, width - 2 - nameIndent);
}

// The height a header of that many name lines takes: the 6 mm row of the
// badge, then a line for each further line of the name.
double headerHeight(size_t lines) { return 6 + nameLineHeight * double(lines - 1); }

void drawNameLines(Document& doc, const std::vector<std::string>& lines, double y, double width) {
    setFont(doc, "B", 9);
    setColor(doc, colorInk);
    for (size_t i = 0; i < lines.size(); ++i) {
        doc.setXY(nameX + nameIndent, i == 0 ? y : y + 6 + nameLineHeight * double(i - 1) - 0.75);
        doc.cell(width - nameIndent, i == 0 ? 6 : nameLineHeight, lines[i], Next::Right, Align::Left);
    }
}

// The width the name may take beside the counts, which are right-aligned in
// their cell (x 129 to 197) and, in both languages, may be wider than it.
double nameWidthBeside(Document& doc, const std::string& counts) {
    setFont(doc, "B", 8);
    const double countsLeft = 197 - 1 - doc.textWidth(counts) - 2;
    return std::min(102.0, countsLeft - nameX);
}

// Header of a file with findings: badge, tinted bar with the name, counts.
// A name that needs more than one line takes the bar's whole width, and the
// counts get a row of their own under it, so that the path reads (and is
// copied) in one piece.
void renderFindingsHeader(Document& doc, const FileResult& file, const std::vector<std::string>& lines,
                          double nameWidth, const std::string& counts, Color badge, Color bar, Color countsColor) {
    const double y0 = doc.y();
    const bool countsBelow = lines.size() > 1;
    const double height = headerHeight(lines.size()) + (countsBelow ? nameLineHeight : 0);
    doc.setFillColor(bar);
    doc.rect(29, y0, 170, height, Paint::Fill);
    statusBadge(doc, y0, file.Status, badge);
    drawNameLines(doc, lines, y0, nameWidth);
    setFont(doc, "B", 8);
    setColor(doc, countsColor);
    if (countsBelow) {
        doc.setXY(129, y0 + headerHeight(lines.size()) - 0.75);
        doc.cell(68, nameLineHeight, counts, Next::NewLine, Align::Right);
    } else {
        doc.setXY(129, y0);
        doc.cell(68, 6, counts, Next::NewLine, Align::Right);
    }
    doc.setY(y0 + height);
}

// The section says that it leaves its warnings out, rather than showing a
// count of warnings with no card under it.
void renderHiddenWarningsNote(Document& doc, long long warnings, const PDFOptions& opts) {
    const std::string n = decimal(warnings);
    setFont(doc, "", 8);
    setColor(doc, colorWarn);
    writeWrapped(doc, 16, 180,
                 opts.biLabel("Ostrzeżenia ukryte (--pdf-hide-warnings): " + n,
                              "Warnings hidden (--pdf-hide-warnings): " + n));
}

// Schema errors in the order of the file, line by line: the order a run keeps
// them in, restored when they come back from a JSON report (which sorts them
// by code and place), so that both PDFs of one run read alike.
void orderByLine(std::vector<ValidationError>& errors) {
    std::stable_sort(errors.begin(), errors.end(), [](const ValidationError& a, const ValidationError& b) {
        return std::tie(a.Line, a.Column, a.Code, a.XPath) < std::tie(b.Line, b.Column, b.Code, b.XPath);
    });
}

}  // namespace

void renderFileSection(Document& doc, FileResult& file, const PDFOptions& opts, bool first, int* startPage) {
    const std::string name = displayName(file);
    const FileCounts counts = countFindings(file);
    const std::string line = countsLine(counts, opts);
    const bool compact = file.Status == "PASS" && counts.warnings == 0 && file.Hints.empty();
    const bool withCounts = file.Status == "FAIL" || !line.empty();
    double nameWidth = withCounts ? nameWidthBeside(doc, line) : fullNameWidth;
    std::vector<std::string> lines = nameLines(doc, name, nameWidth);
    if (lines.size() > 1 && nameWidth < fullNameWidth) {
        // Too long for the room beside the counts: the name takes the whole
        // width and the counts go under it.
        nameWidth = fullNameWidth;
        lines = nameLines(doc, name, nameWidth);
    }
    // The header stays whole on the page it starts, with room for what follows.
    const double needed = headerHeight(lines.size()) + nameLineHeight + (compact ? 10 : 20);

    if (!first && opts.pageBreakPerFile()) {
        doc.addPage();
    } else if (doc.y() > 219 || doc.y() + needed > breakY) {
        doc.addPage();
    }
    if (!first && !opts.pageBreakPerFile()) {
        doc.ln(3);
        doc.setDrawColor(colorMuted);
        doc.setLineWidth(0.15);
        doc.line(marginLeft, doc.y(), rightX, doc.y());
        doc.ln(4);
    }
    if (startPage != nullptr) *startPage = doc.pageNo();
    const double y0 = doc.y();

    if (compact) {
        // Compact pass card: nothing to show but the good news.
        const double h = headerHeight(lines.size());
        doc.setFillColor(colorPassTint);
        doc.roundedRect(marginLeft, y0, 188, 8 + h, 2, "1234", Paint::Fill);
        statusBadge(doc, y0 + 1, file.Status, colorPass);
        drawNameLines(doc, lines, y0 + 1, nameWidth);
        doc.setXY(15, y0 + 2 + h);
        setFont(doc, "", 8);
        setColor(doc, colorText);
        doc.cell(0, 4, opts.biLabel("Brak naruszeń", "No violations"), Next::NewLine, Align::Left);
        doc.setY(y0 + 10 + h);
        doc.ln(2);
        return;
    }
    if (file.Status == "FAIL") {
        renderFindingsHeader(doc, file, lines, nameWidth, line, colorFail, colorFailTint, colorText);
    } else if (!line.empty()) {
        renderFindingsHeader(doc, file, lines, nameWidth, line, colorWarn, colorWarnTint, colorWarn);
    } else {
        statusBadge(doc, y0, file.Status, file.Status == "PASS" ? colorPass : colorFail);
        drawNameLines(doc, lines, y0, nameWidth);
        doc.setY(y0 + headerHeight(lines.size()));
    }
    doc.ln(2);
    if (counts.warnings > 0 && !opts.showWarnings()) {
        renderHiddenWarningsNote(doc, counts.warnings, opts);
        doc.ln(1);
    }

    SortTriggeredRules(file.TriggeredRules);
    orderByLine(file.Errors);
    SortHints(file.Hints);

    bool separate = false;
    auto beforeCard = [&]() {
        if (separate) renderCardSeparator(doc);
        separate = true;
    };
    if (file.Status != "PASS") {
        for (const ValidationError& err : file.Errors) {
            beforeCard();
            renderXSDError(doc, err, file.SourceContext, opts);
        }
        if (file.SchemaErrorsNotShown > 0) {
            const Note note = SchemaErrorsNotShownNote(file.SchemaErrorsNotShown);
            const TextStyle style{"B", 8, colorFail};
            beforeCard();
            renderBilingualColumns(doc, opts.plText(note.PL), opts.enText(note.EN), style, style, 0, 4, 0);
        }
        if (const std::optional<Note> note = RulesNotEvaluatedNote(file.RulesNotEvaluated)) {
            const TextStyle style{"B", 8, colorWarn};
            beforeCard();
            renderBilingualColumns(doc, opts.plText(note->PL), opts.enText(note->EN), style, style, 0, 4, 0);
        }
    }
    for (const TriggeredRule& rule : file.TriggeredRules) {
        if (rule.Result != "FAIL") continue;
        const bool warning = rule.Severity == "warning";
        if (warning && !opts.showWarnings()) continue;
        if (file.Status == "PASS" && !warning) continue;
        beforeCard();
        renderTriggeredRule(doc, rule, file.SourceContext, opts);
    }
    for (const ValidationHint& hint : file.Hints) renderHint(doc, hint, opts);
    doc.ln(4);
}

}  // namespace valmoro::report::pdf
