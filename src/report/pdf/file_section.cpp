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

// How a file's name and counts share its header: the name in lines of the
// width it has, beside the counts or, when it does not fit there on one line,
// across the bar's whole width with the counts on a row of their own under it.
struct HeaderLayout {
    std::vector<std::string> lines;
    double nameWidth = fullNameWidth;
    bool countsBelow = false;

    // The height of the tinted bar: the name's rows and the counts' own row.
    double height() const { return headerHeight(lines.size()) + (countsBelow ? nameLineHeight : 0); }
};

HeaderLayout layoutHeader(Document& doc, const std::string& name, const std::string& counts) {
    HeaderLayout layout;
    if (!counts.empty()) {
        layout.nameWidth = nameWidthBeside(doc, counts);
        layout.lines = nameLines(doc, name, layout.nameWidth);
        if (layout.lines.size() == 1) return layout;
        layout.nameWidth = fullNameWidth;
        layout.countsBelow = true;
    }
    layout.lines = nameLines(doc, name, layout.nameWidth);
    return layout;
}

// Header of a file with findings: badge, tinted bar with the name, counts.
// The path is never cut: it reads (and is copied) in one piece, and never runs
// under the counts.
void renderFindingsHeader(Document& doc, const FileResult& file, const HeaderLayout& layout,
                          const std::string& counts, Color badge, Color bar, Color countsColor) {
    const double y0 = doc.y();
    const std::vector<std::string>& lines = layout.lines;
    const double height = layout.height();
    doc.setFillColor(bar);
    doc.rect(29, y0, 170, height, Paint::Fill);
    statusBadge(doc, y0, file.Status, badge);
    drawNameLines(doc, lines, y0, layout.nameWidth);
    setFont(doc, "B", 8);
    setColor(doc, countsColor);
    if (layout.countsBelow) {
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
std::string hiddenWarningsNote(long long warnings, const PDFOptions& opts) {
    const std::string n = decimal(warnings);
    return opts.biLabel("Ostrzeżenia ukryte (--pdf-hide-warnings): " + n, "Warnings hidden (--pdf-hide-warnings): " + n);
}

double hiddenWarningsNoteHeight(Document& doc, long long warnings, const PDFOptions& opts) {
    setFont(doc, "", 8);
    return measureWrappedHeight(doc, hiddenWarningsNote(warnings, opts), 180, 4);
}

void renderHiddenWarningsNote(Document& doc, long long warnings, const PDFOptions& opts) {
    setFont(doc, "", 8);
    setColor(doc, colorWarn);
    writeWrapped(doc, 16, 180, hiddenWarningsNote(warnings, opts));
}

// Whether the section draws a card for the rule (step 6b of the cards).
bool showsRule(const FileResult& file, const TriggeredRule& rule, const PDFOptions& opts) {
    if (rule.Result != "FAIL") return false;
    const bool warning = rule.Severity == "warning";
    if (warning && !opts.showWarnings()) return false;
    return file.Status != "PASS" || warning;
}

// Schema errors in the order of the file, line by line: the order a run keeps
// them in, restored when they come back from a JSON report (which sorts them
// by code and place), so that both PDFs of one run read alike.
bool errorBefore(const ValidationError& a, const ValidationError& b) {
    return std::tie(a.Line, a.Column, a.Code, a.XPath) < std::tie(b.Line, b.Column, b.Code, b.XPath);
}

void orderByLine(std::vector<ValidationError>& errors) { std::stable_sort(errors.begin(), errors.end(), errorBefore); }

// The note rows of a file whose schema errors or rules the report cannot
// show, in bold across the width or side by side.
constexpr TextStyle failNoteStyle{"B", 8, colorFail};
constexpr TextStyle warnNoteStyle{"B", 8, colorWarn};

double noteKeepHeight(Document& doc, const Note& note, const TextStyle& style, const PDFOptions& opts,
                      double keepAfter = 0) {
    return columnsKeepHeight(doc, opts.plText(note.PL), opts.enText(note.EN), style, style, 0, 4, keepAfter);
}

// The height of a card separator: 2 mm, its line, 2 mm.
constexpr double separatorHeight = 4;

// The notes under a file's structural cards, and what each must keep after
// its last rows: a note never opens a page cut off from the card above it,
// so the last card keeps the first note (and the first the second) with it.
struct StructuralNotes {
    std::optional<Note> schemaErrorsNotShown;
    std::optional<Note> rulesNotEvaluated;
    double afterLastCard = 0;
    double afterSchemaNote = 0;
};

StructuralNotes structuralNotes(Document& doc, const FileResult& file, const PDFOptions& opts) {
    StructuralNotes notes;
    if (file.SchemaErrorsNotShown > 0) notes.schemaErrorsNotShown = SchemaErrorsNotShownNote(file.SchemaErrorsNotShown);
    notes.rulesNotEvaluated = RulesNotEvaluatedNote(file.RulesNotEvaluated);
    if (notes.rulesNotEvaluated) {
        notes.afterSchemaNote = separatorHeight + noteKeepHeight(doc, *notes.rulesNotEvaluated, warnNoteStyle, opts);
    }
    notes.afterLastCard = notes.schemaErrorsNotShown
                              ? separatorHeight + noteKeepHeight(doc, *notes.schemaErrorsNotShown, failNoteStyle,
                                                                 opts, notes.afterSchemaNote)
                              : notes.afterSchemaNote;
    return notes;
}

// The least height of what the section draws first under its header: a
// card's, or the first rows of a note.
double firstBlockHeight(Document& doc, const FileResult& file, const PDFOptions& opts) {
    if (file.Status != "PASS") {
        const StructuralNotes notes = structuralNotes(doc, file, opts);
        if (!file.Errors.empty()) {
            // The section draws its errors in the order of their lines.
            const auto first = std::min_element(file.Errors.begin(), file.Errors.end(), errorBefore);
            return structuralCardLeastHeight(doc, *first, file.SourceContext, opts,
                                             file.Errors.size() == 1 ? notes.afterLastCard : 0);
        }
        if (notes.schemaErrorsNotShown) {
            return noteKeepHeight(doc, *notes.schemaErrorsNotShown, failNoteStyle, opts, notes.afterSchemaNote);
        }
        if (notes.rulesNotEvaluated) return noteKeepHeight(doc, *notes.rulesNotEvaluated, warnNoteStyle, opts);
    }
    for (const TriggeredRule& rule : file.TriggeredRules) {
        if (showsRule(file, rule, opts)) return cardLeastHeight;
    }
    // Hints are put in order only once the header is drawn: enough for any.
    double least = 0;
    for (const ValidationHint& hint : file.Hints) least = std::max(least, hintLeastHeight(doc, hint, opts));
    return least;
}


}  // namespace

void renderFileSection(Document& doc, FileResult& file, const PDFOptions& opts, bool first, int* startPage) {
    const std::string name = displayName(file);
    const FileCounts counts = countFindings(file);
    const std::string line = countsLine(counts, opts);
    const bool compact = file.Status == "PASS" && counts.warnings == 0 && file.Hints.empty();
    const HeaderLayout header = layoutHeader(doc, name, line);
    const bool warningsHidden = counts.warnings > 0 && !opts.showWarnings();
    const bool separated = !first && !opts.pageBreakPerFile();

    // The header stays whole on the page it starts, together with what follows
    // it up to the least height of the first card, which would otherwise move
    // on by itself and leave the header alone at the foot of the page.
    double needed = compact ? header.height() + 12 : header.height() + 2 + firstBlockHeight(doc, file, opts);
    if (warningsHidden) needed += hiddenWarningsNoteHeight(doc, counts.warnings, opts) + 1;
    if (separated) needed += 7;

    if (!first && opts.pageBreakPerFile()) {
        doc.addPage();
    } else if (doc.y() > 219 || doc.y() + needed > breakY) {
        doc.addPage();
    }
    if (separated) {
        doc.ln(3);
        doc.setDrawColor(colorMuted);
        doc.setLineWidth(0.15);
        doc.line(marginLeft, doc.y(), rightX, doc.y());
        doc.ln(4);
    }
    if (startPage != nullptr) *startPage = doc.pageNo();
    const double y0 = doc.y();
    const std::vector<std::string>& lines = header.lines;

    if (compact) {
        // Compact pass card: nothing to show but the good news.
        const double h = headerHeight(lines.size());
        doc.setFillColor(colorPassTint);
        doc.roundedRect(marginLeft, y0, 188, 8 + h, 2, "1234", Paint::Fill);
        statusBadge(doc, y0 + 1, file.Status, colorPass);
        drawNameLines(doc, lines, y0 + 1, header.nameWidth);
        doc.setXY(15, y0 + 2 + h);
        setFont(doc, "", 8);
        setColor(doc, colorText);
        doc.cell(0, 4, opts.biLabel("Brak naruszeń", "No violations"), Next::NewLine, Align::Left);
        doc.setY(y0 + 10 + h);
        doc.ln(2);
        return;
    }
    if (file.Status == "FAIL") {
        renderFindingsHeader(doc, file, header, line, colorFail, colorFailTint, colorText);
    } else if (!line.empty()) {
        renderFindingsHeader(doc, file, header, line, colorWarn, colorWarnTint, colorWarn);
    } else {
        statusBadge(doc, y0, file.Status, file.Status == "PASS" ? colorPass : colorFail);
        drawNameLines(doc, lines, y0, header.nameWidth);
        doc.setY(y0 + header.height());
    }
    doc.ln(2);
    if (warningsHidden) {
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
        const StructuralNotes notes = structuralNotes(doc, file, opts);
        for (size_t i = 0; i < file.Errors.size(); ++i) {
            beforeCard();
            renderXSDError(doc, file.Errors[i], file.SourceContext, opts,
                           i + 1 == file.Errors.size() ? notes.afterLastCard : 0);
        }
        if (const std::optional<Note>& note = notes.schemaErrorsNotShown) {
            beforeCard();
            renderBilingualColumns(doc, opts.plText(note->PL), opts.enText(note->EN), failNoteStyle, failNoteStyle, 0,
                                   4, 0, {}, notes.afterSchemaNote);
        }
        if (const std::optional<Note>& note = notes.rulesNotEvaluated) {
            beforeCard();
            renderBilingualColumns(doc, opts.plText(note->PL), opts.enText(note->EN), warnNoteStyle, warnNoteStyle, 0,
                                   4, 0);
        }
    }
    for (const TriggeredRule& rule : file.TriggeredRules) {
        if (!showsRule(file, rule, opts)) continue;
        beforeCard();
        renderTriggeredRule(doc, rule, file.SourceContext, opts);
    }
    for (const ValidationHint& hint : file.Hints) renderHint(doc, hint, opts);
    doc.ln(4);
}

}  // namespace valmoro::report::pdf
