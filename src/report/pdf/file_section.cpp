// The section of one file: separator or new page, a status header in one of
// four looks (compact pass card, failed, warned, passed with hints), then the
// cards of its structural errors, failed rules and hints.
#include <algorithm>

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

// The file's path after two spaces, cut from the left to the width it may
// take in the current font: a long path must not run under the counts or off
// the page, and two files of the same name in different folders stay apart.
std::string headerName(Document& doc, const std::string& name, double width) {
    return "  " + truncateLeftToWidth(doc, name, width - 2 - doc.textWidth("  "));
}

// Header of a file with findings: badge, tinted bar with the name, counts.
void renderFindingsHeader(Document& doc, const FileResult& file, const std::string& name, const std::string& counts,
                          Color badge, Color bar, Color countsColor) {
    const double y0 = doc.y();
    statusBadge(doc, y0, file.Status, badge);
    doc.setFillColor(bar);
    doc.rect(29, y0, 170, 6, Paint::Fill);
    // The counts are right-aligned in their cell (x 129 to 197) and, in both
    // languages, may be wider than it; the name gives way to them.
    setFont(doc, "B", 8);
    const double countsLeft = 197 - 1 - doc.textWidth(counts) - 2;
    doc.setXY(27, y0);
    setFont(doc, "B", 9);
    setColor(doc, colorInk);
    doc.cell(102, 6, headerName(doc, name, std::min(102.0, countsLeft - 27)), Next::Right, Align::Left);
    setFont(doc, "B", 8);
    setColor(doc, countsColor);
    doc.cell(68, 6, counts, Next::NewLine, Align::Right);
}

}  // namespace

void renderFileSection(Document& doc, FileResult& file, const PDFOptions& opts, bool first, int* startPage) {
    if (!first && opts.pageBreakPerFile()) {
        doc.addPage();
    } else if (doc.y() > 219) {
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

    const std::string name = displayName(file);
    const FileCounts counts = countFindings(file);
    const std::string line = countsLine(counts, opts);
    const double y0 = doc.y();

    if (file.Status == "PASS" && counts.warnings == 0 && file.Hints.empty()) {
        // Compact pass card: nothing to show but the good news.
        doc.setFillColor(colorPassTint);
        doc.roundedRect(marginLeft, y0, 188, 14, 2, "1234", Paint::Fill);
        statusBadge(doc, y0 + 1, file.Status, colorPass);
        setFont(doc, "B", 9);
        setColor(doc, colorInk);
        doc.cell(0, 6, headerName(doc, name, rightX - 27), Next::NewLine, Align::Left);
        doc.setXY(15, y0 + 8);
        setFont(doc, "", 8);
        setColor(doc, colorText);
        doc.cell(0, 4, opts.biLabel("Brak naruszeń", "No violations"), Next::NewLine, Align::Left);
        doc.setY(y0 + 16);
        doc.ln(2);
        return;
    }
    if (file.Status == "FAIL") {
        renderFindingsHeader(doc, file, name, line, colorFail, colorFailTint, colorText);
    } else if (!line.empty()) {
        renderFindingsHeader(doc, file, name, line, colorWarn, colorWarnTint, colorWarn);
    } else {
        statusBadge(doc, y0, file.Status, file.Status == "PASS" ? colorPass : colorFail);
        doc.setX(27);
        setFont(doc, "B", 9);
        setColor(doc, colorInk);
        doc.cell(0, 6, headerName(doc, name, rightX - 27), Next::NewLine, Align::Left);
    }
    doc.ln(2);

    SortTriggeredRules(file.TriggeredRules);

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
