// Page one of the report after the header: the executive summary box and the
// file index with the page of each file's section; and the closing notes.
#include <algorithm>

#include "report/pdf/layout.hpp"
#include "report/pdf/palette.hpp"
#include "report/pdf/utf8.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::report::pdf {

namespace {

// One column title. In language both a joined title ("Błędy | Errors") is
// wider than the narrow count columns; it is then set as two small lines,
// Polish above English, inside the same row, rather than overprinting the
// neighbouring titles.
void indexTitle(Document& doc, const PDFOptions& opts, double width, std::string_view pl, std::string_view en,
                Align align, Next next) {
    const std::string joined = opts.biLabel(pl, en);
    setFont(doc, "B", 7);
    if (opts.lang() != "both" || doc.textWidth(joined) <= width - 2) {
        doc.cell(width, 5.5, joined, next, align);
        return;
    }
    const double x = doc.x();
    const double y = doc.y();
    setFont(doc, "B", 5.5);
    doc.setXY(x, y + 0.2);
    doc.cell(width, 2.6, pl, Next::Right, align);
    doc.setXY(x, y + 2.7);
    doc.cell(width, 2.6, en, Next::Right, align);
    doc.setXY(x, y);
    setFont(doc, "B", 7);
    doc.cell(width, 5.5, "", next, align);
}

// Header row of the index: panel band and the column titles.
void renderIndexHeader(Document& doc, const PDFOptions& opts, double fileWidth, bool pageColumn) {
    doc.setFillColor(colorPanel);
    doc.rect(marginLeft, doc.y(), 188, 5.5, Paint::Fill);
    setFont(doc, "B", 7);
    setColor(doc, colorText);
    doc.setX(12);
    doc.cell(8, 5.5, "#", Next::Right, Align::Center);
    doc.cell(14, 5.5, "Status", Next::Right, Align::Center);
    indexTitle(doc, opts, fileWidth, "Plik", "Filename", Align::Left, Next::Right);
    indexTitle(doc, opts, 14, "Błędy", "Errors", Align::Center, Next::Right);
    indexTitle(doc, opts, 18, "Ostrzeżenia", "Warnings", Align::Center, Next::Right);
    doc.cell(12, 5.5, "XSD", Next::Right, Align::Center);
    doc.cell(14, 5.5, "Risk", Next::Right, Align::Center);
    if (pageColumn) {
        indexTitle(doc, opts, 12, "Str.", "Page", Align::Center, Next::NewLine);
    } else {
        doc.ln(5.5);
    }
}

void countCell(Document& doc, double width, long long n, Color nonZero) {
    setFont(doc, "B", 7);
    setColor(doc, n == 0 ? colorPass : nonZero);
    doc.cell(width, 5.5, decimal(n), Next::Right, Align::Center);
}

}  // namespace

void renderSummary(Document& doc, const ReportContext& ctx) {
    const PDFOptions& opts = ctx.options;
    const Summary& s = ctx.result.Summary;
    setFont(doc, "B", 13);
    setColor(doc, colorInk);
    doc.cell(0, 8, opts.biLabel("Podsumowanie", "Executive Summary"), Next::NewLine, Align::Left);
    doc.ln(2);

    double passRate = s.TotalFiles > 0 ? double(s.Pass) / double(s.TotalFiles) * 100 : 0;

    const double y0 = doc.y();
    doc.setFillColor(colorPanel);
    doc.setDrawColor(colorAccent);
    doc.setLineWidth(0.3);
    doc.roundedRect(marginLeft, y0, 188, 28, 2, "1234", Paint::FillStroke);

    struct Column {
        double x;
        std::string label;
        std::string value;
        Color color;
    };
    // The rate is printed rounded half to even, so 12.5 % reads 12 %.
    Color rateColor = passRate >= 100 ? colorPass : passRate >= 50 ? colorWarn : colorFail;
    const Column columns[] = {
        {15, opts.biLabel("Pliki", "Files"), decimal(s.TotalFiles), colorInk},
        {60, "PASS", decimal(s.Pass), colorPass},
        {105, "FAIL", decimal(s.Fail), colorFail},
        {150, opts.biLabel("Wskaźnik PASS", "Pass Rate"), textutil::FormatFixed(passRate, 0) + "%", rateColor},
    };
    for (const Column& c : columns) {
        doc.setXY(c.x, y0 + 3);
        setFont(doc, "", 8);
        setColor(doc, colorMuted);
        doc.cell(45, 4, c.label, Next::Right, Align::Left);
        doc.setXY(c.x, y0 + 9);
        setFont(doc, "B", 14);
        setColor(doc, c.color);
        doc.cell(45, 7, c.value, Next::Right, Align::Left);
    }

    long long rules = ctx.result.Coverage && ctx.result.Coverage->RulesEvaluated > 0
                          ? ctx.result.Coverage->RulesEvaluated
                          : ctx.result.RulesEvaluatedCount;
    std::string detail = opts.biLabel("Reguły", "Rules evaluated") + ": " + decimal(rules);
    if (s.ErrorCount > 0 || s.WarningCount > 0) {
        detail += "  |  " + opts.biLabel("Błędy", "Errors") + ": " + decimal(s.ErrorCount) + "  |  " +
                  opts.biLabel("Ostrzeżenia", "Warnings") + ": " + decimal(s.WarningCount);
    }
    if (s.XSDErrorCount > 0) detail += "  |  XSD: " + decimal(s.XSDErrorCount);
    doc.setXY(15, y0 + 19);
    setFont(doc, "", 9);
    setColor(doc, colorText);
    if (doc.textWidth(detail) > 180) {
        doc.multiCell(180, 5, detail, Align::Left);
    } else {
        doc.cell(0, 5, detail, Next::NewLine, Align::Left);
    }
    doc.setY(y0 + 30);
    // A run stopped by a signal covers only part of its input: said under the
    // figures, so that nobody reads them as the whole batch.
    if (ctx.result.Interrupted) {
        setFont(doc, "B", 9);
        setColor(doc, colorFail);
        const std::string count = decimal(ctx.result.FilesNotValidated);
        doc.cell(0, 5,
                 opts.biLabel("Walidacja przerwana; nie sprawdzono plików: " + count,
                              "Validation interrupted; files not validated: " + count),
                 Next::NewLine, Align::Left);
    }
    doc.ln(4);
}

bool shouldSkipFile(const PDFOptions& options, const FileResult& file) {
    if (options.showPass() || file.Status != "PASS" || !file.Hints.empty()) return false;
    if (!options.showWarnings()) return true;
    for (const TriggeredRule& r : file.TriggeredRules) {
        if (r.Result == "FAIL" && r.Severity == "warning") return false;
    }
    return true;
}

void renderFileIndex(Document& doc, const ReportContext& ctx, const std::vector<FileResult*>& files,
                     const std::map<int, int>& pages) {
    const PDFOptions& opts = ctx.options;
    setFont(doc, "B", 11);
    setColor(doc, colorInk);
    doc.cell(0, 6, opts.biLabel("Indeks plików", "File Index"), Next::NewLine, Align::Left);
    doc.ln(2);

    const auto shown = std::count_if(files.begin(), files.end(),
                                     [&opts](const FileResult* f) { return !shouldSkipFile(opts, *f); });
    if (shown == 0) {
        // Every file passed with nothing to show and passed files are hidden:
        // an empty table would not say why.
        const std::string n = decimal(static_cast<long long>(files.size()));
        setFont(doc, "", 8.5);
        setColor(doc, colorText);
        const std::string pl = "Wszystkie pliki (" + n + ") przeszły walidację bez uwag; pliki bez uwag są ukryte.";
        const std::string en = "All " + n + " files passed without findings; passed files are hidden.";
        if (!opts.plText(pl).empty()) writeWrapped(doc, marginLeft, 188, pl);
        if (!opts.enText(en).empty()) writeWrapped(doc, marginLeft, 188, en);
        doc.ln(4);
        return;
    }

    const bool pageColumn = !pages.empty();
    const double fileWidth = pageColumn ? 96 : 108;
    renderIndexHeader(doc, opts, fileWidth, pageColumn);

    int number = 0;
    for (const FileResult* file : files) {
        if (shouldSkipFile(opts, *file)) continue;
        ++number;
        int page = doc.pageNo();
        ensureSpace(doc, 6.5);
        if (doc.pageNo() != page) renderIndexHeader(doc, opts, fileWidth, pageColumn);

        doc.setX(12);
        setFont(doc, "", 7);
        setColor(doc, colorMuted);
        doc.cell(8, 5.5, decimal(number), Next::Right, Align::Center);

        setFont(doc, "B", 7);
        bool passed = file->Status == "PASS";
        setColor(doc, passed ? colorPass : colorFail);
        doc.cell(14, 5.5, passed ? "PASS" : "FAIL", Next::Right, Align::Center);

        setFont(doc, "", 7);
        setColor(doc, colorInk);
        doc.cell(fileWidth, 5.5, truncateLeftToWidth(doc, displayName(*file), fileWidth - 2), Next::Right, Align::Left);

        FileCounts counts = countFindings(*file);
        countCell(doc, 14, counts.errors, colorFail);
        countCell(doc, 18, counts.warnings, colorWarn);
        countCell(doc, 12, counts.structural, colorFail);

        setFont(doc, "B", 7);
        setColor(doc, file->RiskScore >= 70 ? colorFail : file->RiskScore >= 20 ? colorWarn : colorPass);
        doc.cell(14, 5.5, decimal(file->RiskScore), Next::Right, Align::Center);

        if (pageColumn) {
            setFont(doc, "", 7);
            setColor(doc, colorAccent);
            auto it = pages.find(number);
            doc.cell(12, 5.5, it == pages.end() ? "" : decimal(it->second), Next::NewLine, Align::Center);
        } else {
            doc.ln(5.5);
        }
    }
    doc.ln(4);
}

void renderNotes(Document& doc, const PDFOptions& options) {
    ensureSpace(doc, 25);
    setFont(doc, "B", 13);
    setColor(doc, colorInk);
    doc.cell(0, 8, options.biLabel("Uwagi", "Notes"), Next::NewLine, Align::Left);
    doc.ln(2);
    setFont(doc, "", 8.5);
    setColor(doc, colorText);
    writeWrapped(doc, marginLeft, 188, options.Notes);
    doc.ln(4);
}

FileCounts countFindings(const FileResult& file) {
    FileCounts c;
    for (const TriggeredRule& r : file.TriggeredRules) {
        if (r.Result != "FAIL") continue;
        (r.Severity == "warning" ? c.warnings : c.errors) += 1;
    }
    c.structural = static_cast<long long>(file.Errors.size());
    return c;
}

}  // namespace valmoro::report::pdf
