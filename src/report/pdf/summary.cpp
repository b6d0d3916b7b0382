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
void renderIndexHeader(Document& doc, const PDFOptions& opts, double fileWidth) {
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
    indexTitle(doc, opts, 14, "Ryzyko", "Risk", Align::Center, Next::Right);
    indexTitle(doc, opts, 12, "Str.", "Page", Align::Center, Next::NewLine);
}

// An index row is 5.5 mm high, and 3.5 mm more for a path on two lines.
constexpr double indexRowHeight = 5.5;
constexpr double indexLineHeight = 3.5;

void countCell(Document& doc, double width, long long n, Color nonZero) {
    setFont(doc, "B", 7);
    setColor(doc, n == 0 ? colorPass : nonZero);
    doc.cell(width, 5.5, decimal(n), Next::Right, Align::Center);
}

// The number of rules the run evaluated on a file: every file evaluated gets
// the same set, a file refused before the rules gets none.
int64_t rulesEvaluated(const ValidationResult& result) {
    if (result.Results.empty()) return result.RulesEvaluatedCount;
    int64_t evaluated = 0;
    for (const FileResult& file : result.Results) evaluated = std::max(evaluated, file.RulesEvaluatedCount);
    return evaluated;
}

// Passed files the options leave out are counted where the report begins, so
// that a short report does not read as the whole run.
void renderOmittedFiles(Document& doc, const ReportContext& ctx) {
    const PDFOptions& opts = ctx.options;
    const auto omitted = std::count_if(ctx.result.Results.begin(), ctx.result.Results.end(),
                                       [&opts](const FileResult& f) { return shouldSkipFile(opts, f); });
    if (omitted == 0) return;
    const std::string n = decimal(static_cast<long long>(omitted));
    const std::string text =
        opts.showWarnings()
            ? opts.biLabel("Pominięte pliki, które przeszły walidację bez ostrzeżeń i wskazówek (--pdf-hide-pass): " + n,
                           "Files left out that passed without warnings or hints (--pdf-hide-pass): " + n)
            : opts.biLabel("Pominięte pliki, które przeszły walidację bez wskazówek, a ich ostrzeżenia są ukryte "
                           "(--pdf-hide-pass, --pdf-hide-warnings): " + n,
                           "Files left out that passed without hints, their warnings hidden "
                           "(--pdf-hide-pass, --pdf-hide-warnings): " + n);
    setFont(doc, "B", 8.5);
    setColor(doc, colorText);
    writeWrapped(doc, marginLeft, 188, text);
}

// One row of the run's parameters: its label, then the value wrapped beside it.
void parameterRow(Document& doc, const std::string& label, const std::string& value) {
    constexpr double labelWidth = 46;
    setFont(doc, "B", 7.5);
    setColor(doc, colorMuted);
    const std::vector<std::string> labelLines = doc.splitText(label, labelWidth);
    setFont(doc, "", 7.5);
    const std::vector<std::string> valueLines = doc.splitText(value, 188 - labelWidth);
    ensureSpace(doc, 3.8 * double(std::max(labelLines.size(), valueLines.size())));
    const double top = doc.y();
    setFont(doc, "B", 7.5);
    for (size_t i = 0; i < labelLines.size(); ++i) {
        doc.setXY(marginLeft, top + 3.8 * double(i));
        doc.cell(labelWidth, 3.8, labelLines[i], Next::Right, Align::Left);
    }
    setFont(doc, "", 7.5);
    setColor(doc, colorText);
    for (size_t i = 0; i < valueLines.size(); ++i) {
        doc.setXY(marginLeft + labelWidth, top + 3.8 * double(i));
        doc.cell(188 - labelWidth, 3.8, valueLines[i], Next::Right, Align::Left);
    }
    doc.setY(top + 3.8 * double(std::max(labelLines.size(), valueLines.size())));
}

// The settings the run was made under, as its JSON report keeps them: the day
// the date rules measured against, the profile, the schema and rule registry,
// the program's version and the time of the validation. Rows the result does
// not carry (a report of an older version) are left out.
void renderRunParameters(Document& doc, const ReportContext& ctx) {
    const ValidationResult& r = ctx.result;
    const PDFOptions& opts = ctx.options;
    doc.ln(2);
    ensureSpace(doc, 14);
    setFont(doc, "B", 9);
    setColor(doc, colorInk);
    doc.cell(0, 5, opts.biLabel("Parametry przebiegu", "Run parameters"), Next::NewLine, Align::Left);
    if (!r.ReferenceDate.empty()) {
        parameterRow(doc, opts.biLabel("Dzień oceny reguł dat", "Evaluation day of date rules"),
                     r.ReferenceDate + " (" +
                         (r.ReferenceDateGiven ? std::string("--reference-date")
                                               : opts.biLabel("dzień uruchomienia w Polsce", "the day of the run in Poland")) +
                         ")");
    }
    if (!r.PresetName.empty() || !r.ProfileSource.empty()) {
        std::string profile = "preset " + (r.PresetName.empty() ? std::string("—") : r.PresetName);
        if (!r.ProfileSource.empty()) profile += "; " + opts.biLabel("źródło", "source") + ": " + r.ProfileSource;
        if (!r.ConfigFile.empty()) {
            profile += "; " + opts.biLabel("plik konfiguracji", "configuration file") + ": " + r.ConfigFile;
        }
        if (!r.ProfileSource.empty()) {
            profile += "; " +
                       opts.biLabel("reguły zmienione względem presetu", "rules changed from the preset") + ": " +
                       decimal(r.ProfileRulesChanged);
        }
        parameterRow(doc, opts.biLabel("Profil walidacji", "Validation profile"), profile);
    }
    if (r.Coverage || !r.RulesetID.empty()) {
        std::string schema = r.Coverage ? r.Coverage->SchemaVersion : std::string();
        if (!r.RulesetID.empty()) schema += (schema.empty() ? "" : " — ") + r.RulesetID;
        if (!r.RulesetSHA256.empty()) schema += ", SHA-256 " + r.RulesetSHA256;
        parameterRow(doc, opts.biLabel("Schemat", "Schema"), schema);
    }
    if (r.Coverage && !r.Coverage->RegistryVersion.empty()) {
        // What the run's settings select beside what a file was checked
        // against: a single file gets no batch rules, a file the rules could
        // not read gets none at all.
        const std::string evaluated = decimal(rulesEvaluated(r));
        const std::string selected = decimal(r.Coverage->RulesEvaluated);
        parameterRow(doc, opts.biLabel("Rejestr reguł", "Rule registry"),
                     r.Coverage->RegistryVersion + "; " +
                         opts.biLabel("reguły sprawdzone: " + evaluated + " z " + selected + " wybranych",
                                      "rules evaluated: " + evaluated + " of " + selected + " selected"));
    }
    if (!r.ValidatorVersion.empty()) {
        parameterRow(doc, opts.biLabel("Wersja programu", "Program version"), "valmoro " + r.ValidatorVersion);
    }
    if (!r.ValidationTimestamp.empty()) {
        parameterRow(doc, opts.biLabel("Czas walidacji", "Validated at"), r.ValidationTimestamp);
    }
}

}  // namespace

std::string interruptedLine(const ValidationResult& result, const PDFOptions& opts, bool shortForm) {
    const std::string done = decimal(result.Summary.TotalFiles);
    const std::string all = decimal(result.Summary.TotalFiles + result.FilesNotValidated);
    const std::string left = decimal(result.FilesNotValidated);
    if (shortForm) {
        return opts.biLabel("RAPORT NIEPEŁNY: walidację przerwano, sprawdzono " + done + " z " + all + " plików",
                            "INCOMPLETE REPORT: validation interrupted, " + done + " of " + all + " files validated");
    }
    return opts.biLabel("Walidacja przerwana: sprawdzono " + done + " z " + all +
                            " plików; nie sprawdzono plików: " + left,
                        "Validation interrupted: " + done + " of " + all + " files validated; files not validated: " +
                            left);
}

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
        // No failure is good news, in the colour of every other zero count.
        {105, "FAIL", decimal(s.Fail), s.Fail == 0 ? colorPass : colorFail},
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

    std::string detail = opts.biLabel("Reguły", "Rules evaluated") + ": " + decimal(rulesEvaluated(ctx.result));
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
        writeWrapped(doc, marginLeft, 188, interruptedLine(ctx.result, opts, false));
    }
    renderOmittedFiles(doc, ctx);
    renderRunParameters(doc, ctx);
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
    // Every file is left out: page one says how many and why, and an empty
    // table would say nothing more.
    if (std::all_of(files.begin(), files.end(), [&opts](const FileResult* f) { return shouldSkipFile(opts, *f); })) {
        return;
    }
    setFont(doc, "B", 11);
    setColor(doc, colorInk);
    doc.cell(0, 6, opts.biLabel("Indeks plików", "File Index"), Next::NewLine, Align::Left);
    doc.ln(2);

    // The layout pass, which learns the pages, lays the table out as the
    // drawing pass does: with the page column, so that its rows break alike.
    const double fileWidth = 96;
    renderIndexHeader(doc, opts, fileWidth);

    // A row that must cut its path keeps what tells it apart from the other
    // rows' paths: how much of its end another path shares.
    std::vector<std::string> names;
    for (const FileResult* file : files) {
        if (!shouldSkipFile(opts, *file)) names.push_back(displayName(*file));
    }
    const std::vector<size_t> shared = sharedEnds(names);

    int number = 0;
    for (const FileResult* file : files) {
        if (shouldSkipFile(opts, *file)) continue;
        ++number;
        setFont(doc, "", 7);
        const size_t row = static_cast<size_t>(number - 1);
        const std::vector<std::string> name = indexPathLines(doc, names[row], fileWidth - 2, shared[row]);
        const double rowHeight = indexRowHeight + indexLineHeight * double(name.size() - 1);
        const int page = doc.pageNo();
        ensureSpace(doc, rowHeight + 1);
        if (doc.pageNo() != page) renderIndexHeader(doc, opts, fileWidth);

        const double y = doc.y();
        doc.setX(12);
        setFont(doc, "", 7);
        setColor(doc, colorMuted);
        doc.cell(8, 5.5, decimal(number), Next::Right, Align::Center);

        const FileCounts counts = countFindings(*file);
        setFont(doc, "B", 7);
        setColor(doc, statusColor(*file, counts));
        doc.cell(14, 5.5, file->Status == "PASS" ? "PASS" : "FAIL", Next::Right, Align::Center);

        // The section the row points to has the path whole, however long.
        const double nameX = doc.x();
        setFont(doc, "", 7);
        setColor(doc, colorInk);
        doc.cell(fileWidth, 5.5, name[0], Next::Right, Align::Left);

        countCell(doc, 14, counts.errors, colorFail);
        countCell(doc, 18, counts.warnings, colorWarn);
        countCell(doc, 12, counts.structural, colorFail);

        setFont(doc, "B", 7);
        setColor(doc, file->RiskScore >= 70 ? colorFail : file->RiskScore >= 20 ? colorWarn : colorPass);
        doc.cell(14, 5.5, decimal(file->RiskScore), Next::Right, Align::Center);

        setFont(doc, "", 7);
        setColor(doc, colorAccent);
        auto it = pages.find(number);
        doc.cell(12, 5.5, it == pages.end() ? "" : decimal(it->second), Next::Right, Align::Center);

        setColor(doc, colorInk);
        for (size_t i = 1; i < name.size(); ++i) {
            doc.setXY(nameX, y + indexLineHeight * double(i));
            doc.cell(fileWidth, 5.5, name[i], Next::Right, Align::Left);
        }
        doc.setY(y + rowHeight);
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

Color statusColor(const FileResult& file, const FileCounts& counts) {
    if (file.Status != "PASS") return colorFail;
    return counts.warnings > 0 ? colorWarn : colorPass;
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
