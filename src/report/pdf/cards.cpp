// The cards of a file section: one per structural error, failed business
// rule and hint, each with its title line and the sections that apply.
#include <algorithm>
#include <array>
#include <optional>

#include "report/csv.hpp"
#include "report/pdf/cards.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf/palette.hpp"
#include "report/pdf/utf8.hpp"

namespace valmoro::report::pdf {

namespace {

struct TagChipStyle {
    std::string_view tag;
    std::string_view labelPL;
    std::string_view labelEN;
    Color text;
};

constexpr std::array<TagChipStyle, 7> tagChipStyles = {{
    {"GOV_MANDATED", "Prawny", "Legal", {200, 40, 40}},
    {"BEST_PRACTICE", "Zalecany", "Best practice", {22, 135, 67}},
    {"HEURISTIC", "Heurystyczny", "Heuristic", {140, 100, 10}},
    {"SECURITY", "Bezpiecz.", "Security", {180, 110, 10}},
    {"BATCH_CHECK", "Wsadowy", "Batch", {139, 92, 246}},
    {"INFERRED", "Wnioskowany", "Inferred", {60, 60, 72}},
    {"XSD_ENFORCED", "Schemat", "Schema", {200, 40, 40}},
}};

// Problem, fix and message texts; quotations are smaller and muted. Italics
// mark the second language of a report in both languages; an English report
// is set upright like a Polish one.
constexpr TextStyle bodyPL{"", 8.5, colorInk};
constexpr TextStyle bodyENSecond{"I", 8, colorText};
constexpr TextStyle bodyENOnly{"", 8.5, colorInk};
constexpr TextStyle quotePL{"", 7, colorMuted};
constexpr TextStyle quoteEN{"", 6.5, colorMuted};

const TextStyle& bodyEN(const PDFOptions& opts) { return opts.lang() == "en" ? bodyENOnly : bodyENSecond; }

// The kind of a structural finding, from the family of its code: a file that
// is not well-formed or not UTF-8 has broken no schema rule.
struct StructuralKind {
    std::string_view family;  // FA3-<family>-...
    std::string_view labelPL;
    std::string_view labelEN;
};

constexpr std::array<StructuralKind, 5> structuralKinds = {{
    {"XSD", "Schemat", "Schema"},
    {"XML", "Składnia XML", "XML syntax"},
    {"ENC", "Kodowanie", "Encoding"},
    {"IO", "Odczyt pliku", "File access"},
    {"SCH", "Zestaw schematów", "Schema set"},
}};

// A code of another shape (a report from elsewhere) keeps the schema's kind.
const StructuralKind& structuralKind(std::string_view code) {
    for (const StructuralKind& kind : structuralKinds) {
        const std::string prefix = "FA3-" + std::string(kind.family) + "-";
        if (code.starts_with(prefix)) return kind;
    }
    return structuralKinds.front();
}

// The height a labelled text section needs on the page where it begins: its
// label and the first rows of its text (all of them, and what must follow,
// when the text may not break).
double textSectionLeastHeight(Document& doc, const PDFOptions& opts, std::string_view pl, std::string_view en,
                              double keepAfter) {
    return std::max(8.0, 4 + columnsKeepHeight(doc, opts.plText(pl), opts.enText(en), bodyPL, bodyEN(opts), 3, 4,
                                               keepAfter));
}

// One labelled section with Polish and English texts side by side and an
// accent bar beside it. keepAfter: what must follow its last rows on their page.
void renderTextSection(Document& doc, const PDFOptions& opts, std::string_view labelPL, std::string_view labelEN,
                       std::string_view pl, std::string_view en, Color accent, double keepAfter = 0) {
    // The label starts a page rather than end one: it keeps the first rows
    // of its text with it.
    ensureSpace(doc, textSectionLeastHeight(doc, opts, pl, en, keepAfter));
    pl = opts.plText(pl);
    en = opts.enText(en);
    const SectionStart top = sectionStart(doc);
    const double labelY = renderBilingualSectionLabel(doc, labelPL, labelEN, opts);
    renderBilingualColumns(
        doc, pl, en, bodyPL, bodyEN(opts), 3, 4, labelY,
        [&](const PagePart& part) { drawSectionAccent(doc, top, part.bottom, accent); }, keepAfter);
    drawSectionAccent(doc, top, doc.y(), accent);
}

// Title line of a card: "[KIND]  CODE" in bold, then the classification chip.
void renderCardTitle(Document& doc, const std::string& title, Color color) {
    doc.setX(16);
    setFont(doc, "B", 9);
    setColor(doc, color);
    doc.cell(doc.textWidth(title) + 2, 5, title, Next::Right, Align::Left);
}

// How many rows a labelled value may take before the rest is counted instead.
constexpr size_t maxValueRows = 8;
constexpr size_t maxPathRows = 3;
constexpr size_t maxHintRows = 3;

// "+N wiersze więcej" / "+N more lines": the count names its unit, so that it
// is not read as a number of files where the value lists files and ends in a
// count of its own.
std::string moreRowsCount(size_t rows, const PDFOptions& opts) {
    const size_t tens = rows % 100;
    const std::string_view pl = rows == 1                                                   ? "wiersz"
                                : rows % 10 >= 2 && rows % 10 <= 4 && (tens < 12 || tens > 14) ? "wiersze"
                                                                                              : "wierszy";
    const std::string n = decimal(static_cast<long long>(rows));
    return " … (+" + n + " " + opts.biLabel(std::string(pl) + " więcej", rows == 1 ? "more line" : "more lines") +
           ")";
}

// The last shown row of a value that goes on, followed by the count of the
// rows not shown: those left out, and this one when its end has to make room
// for the count (a path cut there is not shown either).
std::string withMoreCount(Document& doc, std::string_view row, size_t hidden, double width,
                          const PDFOptions& opts) {
    const std::string count = moreRowsCount(hidden, opts);
    if (doc.textWidth(row) + doc.textWidth(count) <= width) return std::string(row) + count;
    const std::string more = moreRowsCount(hidden + 1, opts);
    const double limit = width - doc.textWidth(more);
    const std::vector<double> prefix = doc.prefixWidths(row);
    size_t keep = prefix.size() - 1;
    while (keep > 0 && prefix[keep] > limit) --keep;
    return std::string(firstCodePoints(row, keep)) + more;
}

}  // namespace

std::vector<std::string> valueRows(Document& doc, std::string_view value, double width, size_t maxRows,
                                   const PDFOptions& opts) {
    std::vector<std::string> rows = doc.splitText(value, width);
    if (rows.size() > maxRows) {
        const size_t hidden = rows.size() - maxRows;
        rows.resize(maxRows);
        rows.back() = withMoreCount(doc, rows.back(), hidden, width - 2, opts);
    }
    return rows;
}

namespace {

// A label and its value. The value wraps beside the label, its rows starting
// where the label ends; past maxRows the last row says how many more there
// are, so a long list of files or dates is shown rather than cut after one
// line.
struct LabelledValue {
    std::string label;
    TextStyle labelStyle;
    double labelWidth;
    TextStyle valueStyle;
    std::vector<std::string> rows;
};

LabelledValue layoutLabelledValue(Document& doc, const std::string& label, std::string_view value,
                                  const TextStyle& labelStyle, double labelPad, const TextStyle& valueStyle,
                                  size_t maxRows, const PDFOptions& opts) {
    LabelledValue out{label, labelStyle, 0, valueStyle, {}};
    setFont(doc, labelStyle.style, labelStyle.size);
    out.labelWidth = doc.textWidth(label) + labelPad;
    const double width = rightX - 16 - out.labelWidth;
    setFont(doc, valueStyle.style, valueStyle.size);
    out.rows = valueRows(doc, " " + std::string(value), width, maxRows, opts);
    return out;
}

constexpr double valueLineHeight = 4;

// keepAfter: what must follow the value's last row on its page.
void renderLabelledValue(Document& doc, const LabelledValue& value, double keepAfter = 0) {
    const double valueX = 16 + value.labelWidth;
    flowRows(doc, {{value.rows.size()}}, valueLineHeight, keepAfter, [&](size_t row, double y) {
        if (row == 0) {
            doc.setXY(16, y);
            setFont(doc, value.labelStyle.style, value.labelStyle.size);
            setColor(doc, value.labelStyle.color);
            doc.cell(value.labelWidth, valueLineHeight, value.label, Next::Right, Align::Left);
        }
        doc.setXY(valueX, y);
        setFont(doc, value.valueStyle.style, value.valueStyle.size);
        setColor(doc, value.valueStyle.color);
        doc.cell(rightX - valueX, valueLineHeight, value.rows[row], Next::Right, Align::Left);
    });
}

// A labelled section of labelled values, one under another, with an accent
// bar beside it. The values are one piece of evidence: each one's last rows
// stay with the next one's first, and the section's label with the first rows.
// keepAfter: what must follow the last value on its page.
void renderValueSection(Document& doc, const std::string& label, const std::vector<LabelledValue>& values,
                        Color accent, double keepAfter) {
    if (values.empty()) return;
    std::vector<double> after(values.size(), keepAfter);
    for (size_t i = values.size() - 1; i > 0; --i) {
        after[i - 1] = keepHeight(values[i].rows.size(), valueLineHeight, after[i]);
    }
    ensureSpace(doc, 4 + keepHeight(values.front().rows.size(), valueLineHeight, after.front()));
    const SectionStart top = sectionStart(doc);
    renderSectionLabel(doc, label);
    for (size_t i = 0; i < values.size(); ++i) renderLabelledValue(doc, values[i], after[i]);
    drawSectionAccent(doc, top, doc.y(), accent);
}

// The count that ends a list cut short in a message ("FP, KOR, ZAL (+5
// więcej)", "(+5 more)") stays on one line with the name before it: the
// spaces are no-break spaces, so that no row ends in "(+5" or starts with the
// count alone.
std::string holdListCounts(std::string text) {
    constexpr std::string_view nbsp = "\u00a0";
    for (size_t open = text.find("(+"); open != std::string::npos; open = text.find("(+", open + 2)) {
        size_t digits = open + 2;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        if (digits == open + 2 || digits >= text.size() || text[digits] != ' ') continue;
        const std::string_view rest = std::string_view(text).substr(digits + 1);
        if (!rest.starts_with("więcej)") && !rest.starts_with("more)")) continue;
        text.replace(digits, 1, nbsp);
        if (open > 0 && text[open - 1] == ' ') {
            text.replace(open - 1, 1, nbsp);
            open += nbsp.size() - 1;
        }
    }
    return text;
}

// The quotation block shows verbatim quotes of the law between quotation
// marks. A text marked as the registry's own description of the rule is not
// a quote: it is shown without the mark and without quotation marks, under
// its own label. The English text of a verbatim Polish quote is a translation:
// labelled so, and without quotation marks either.
bool isDescription(std::string_view quote) { return stripQuotePrefix(quote).size() != quote.size(); }

// The correction hint in the report's language: a hint with words has an
// English form, shown in English and beside the Polish one in both languages.
std::string correctionHint(const TriggeredRule& rule, const PDFOptions& opts) {
    const std::string& en = rule.CorrectionHintEN.empty() ? rule.CorrectionHint.str() : rule.CorrectionHintEN;
    if (opts.lang() == "en") return en;
    if (opts.lang() == "pl" || en == rule.CorrectionHint) return rule.CorrectionHint;
    return rule.CorrectionHint + " | " + en;
}

// The English form of the rule's source: the one its legal basis gives for
// the same citation. Empty when the legal basis has none.
std::string_view englishSource(const TriggeredRule& rule) {
    for (const LegalBasisStep& step : rule.LegalBasis) {
        if (step.Source == rule.SourceRef.str() && !step.SourceEN.empty()) return step.SourceEN;
    }
    return {};
}

constexpr std::string_view englishSourceLabel = "Source: ";
constexpr std::string_view polishSourceLabel = "Source (in Polish): ";

// Whether an English citation quotes the Polish title of the document that
// the Polish citation names between „ and ” ("Weryfikacja faktury"): the
// document is then a Polish one, and the English report says so.
bool quotesPolishTitle(std::string_view pl, std::string_view en) {
    constexpr std::string_view open = "„", close = "”";
    for (size_t at = pl.find(open); at != std::string_view::npos; at = pl.find(open, at + 1)) {
        const size_t start = at + open.size();
        const size_t end = pl.find(close, start);
        if (end == std::string_view::npos) break;
        const std::string quoted = "\"" + std::string(pl.substr(start, end - start)) + "\"";
        if (end > start && en.find(quoted) != std::string_view::npos) return true;
    }
    return false;
}

// The source in the two languages, with the English label: a citation that
// has no English form is shown as it is, said to be the Polish one.
CardSource cardSource(std::string pl, std::string en) {
    if (en.empty()) return {pl, pl, polishSourceLabel};
    const bool polishTitle = quotesPolishTitle(pl, en);
    return {std::move(pl), std::move(en), polishTitle ? polishSourceLabel : englishSourceLabel};
}

// Terms of the schema's source as a structural finding records it, in Polish
// ("Schemat XSD FA(3), element: KodWaluty"), and the same in English.
struct SourceTerm {
    std::string_view pl;
    std::string_view en;
};

constexpr SourceTerm schemaSource{"Schemat XSD FA(3)", "FA(3) XSD schema"};
constexpr std::array<SourceTerm, 2> schemaSourceParts = {{
    {", element: ", ", element: "},
    {", typ: ", ", type: "},
}};

// The English form of a schema source, empty for a text of another shape.
std::string englishSchemaSource(std::string_view ref) {
    if (!ref.starts_with(schemaSource.pl)) return {};
    const std::string_view rest = ref.substr(schemaSource.pl.size());
    if (rest.empty()) return std::string(schemaSource.en);
    for (const SourceTerm& part : schemaSourceParts) {
        if (rest.starts_with(part.pl)) {
            return std::string(schemaSource.en) + std::string(part.en) + std::string(rest.substr(part.pl.size()));
        }
    }
    return {};
}

// The source of a structural finding in each language. The report records
// the schema's source in Polish, and a document that KSeF's own rules come
// from in both languages, Polish first, joined by " / "; each report shows the
// form of its language. A text of any other shape (a report from elsewhere)
// is the Polish citation.
CardSource structuralSource(const std::string& ref) {
    if (std::string en = englishSchemaSource(ref); !en.empty()) return cardSource(ref, std::move(en));
    constexpr std::string_view joint = " / ";
    if (const size_t at = ref.find(joint); at != std::string::npos) {
        return cardSource(ref.substr(0, at), ref.substr(at + joint.size()));
    }
    return cardSource(ref, {});
}

// The count a long evidence list ends with (" ... (+N more)", as the batch
// rules write it) in the report's language, held on one line: its words are
// joined by no-break spaces, so that no row ends in "(+2" or "...".
std::string localizedEvidence(std::string_view value, const PDFOptions& opts) {
    constexpr std::string_view tail = " more)";
    constexpr std::string_view ellipsis = " ...";
    constexpr std::string_view nbsp = "\u00a0";
    const size_t open = value.rfind(" (+");
    if (!value.ends_with(tail) || open == std::string_view::npos) return std::string(value);
    const std::string_view number = value.substr(open + 3, value.size() - tail.size() - open - 3);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::string(value);
    std::string count = "(+" + std::string(number) + " " + opts.biLabel("więcej", "more") + ")";
    for (size_t at = count.find(' '); at != std::string::npos; at = count.find(' ', at + nbsp.size())) {
        count.replace(at, 1, nbsp);
    }
    std::string shown(value.substr(0, open));
    if (shown.ends_with(ellipsis)) {
        shown.resize(shown.size() - ellipsis.size());
        return shown + " ..." + std::string(nbsp) + count;
    }
    return shown + " " + count;
}

}  // namespace

namespace {

void drawChip(Document& doc, const std::string& label, Color color) {
    setFont(doc, "B", 6);
    const double x = doc.x() + 2;
    doc.setXY(x, doc.y() + 0.5);
    setColor(doc, color);
    doc.cell(doc.textWidth(label) + 1, 4, label, Next::Right, Align::Left);
}

}  // namespace

void renderTagChip(Document& doc, std::string_view tag, const PDFOptions& opts) {
    auto it = std::find_if(tagChipStyles.begin(), tagChipStyles.end(),
                           [tag](const TagChipStyle& s) { return s.tag == tag; });
    if (it == tagChipStyles.end()) {
        drawChip(doc, std::string(tag), colorMuted);
    } else {
        drawChip(doc, opts.biLabel(it->labelPL, it->labelEN), it->text);
    }
}

namespace {

// The parts of a structural-error card and what each must keep after its
// last rows: the source line goes on the page of the part above it, and the
// card's last part keeps what follows the card (a notice under it).
struct StructuralCard {
    std::string messagePL, messageEN, suggestionPL, suggestionEN;
    // Where the finding is: the value found, the element's path, the line
    // (and column) it was read at.
    std::vector<LabelledValue> location;
    const std::vector<std::string>* preview = nullptr;
    bool suggestion = false;
    std::optional<CardSource> source;
    double afterMessage = 0;
    double afterSuggestion = 0;
    double afterLocation = 0;
    double afterPreview = 0;
    double leastHeight = 0;  // the title and the first section's first rows
};

StructuralCard planStructuralCard(Document& doc, const ValidationError& err, const SourceContextMap& context,
                                  const PDFOptions& opts, double keepAfter) {
    StructuralCard card;
    // A message may name the file (one that is not UTF-8, say) or quote a
    // value: control characters in it are shown escaped, as in the header.
    card.messagePL = holdListCounts(outsideText(err.MessagePL));
    card.messageEN = holdListCounts(outsideText(err.MessageEN));
    card.suggestionPL = holdListCounts(outsideText(err.SuggestionPL));
    card.suggestionEN = holdListCounts(outsideText(err.SuggestionEN));
    // The value and the path are shown as the invoice has them (control
    // characters escaped), whatever the evidence switch: they are what the
    // auditor looks for in the file, with the line.
    if (!err.Value.empty()) {
        card.location.push_back(layoutLabelledValue(doc, opts.biLabel("Wartość:", "Value:"), outsideText(err.Value),
                                                    {"B", 7.5, colorInk}, 2, {"", 7.5, colorInk}, maxValueRows,
                                                    opts));
    }
    if (!err.XPath.empty()) {
        card.location.push_back(layoutLabelledValue(doc, opts.biLabel("Ścieżka:", "Path:"), outsideText(err.XPath),
                                                    {"B", 7, colorMuted}, 2, {"", 7, colorMuted}, maxPathRows, opts));
    }
    if (err.Line > 0) {
        std::string line = decimal(err.Line);
        if (err.Column > 0) line += ", " + opts.biLabel("kolumna", "column") + " " + decimal(err.Column);
        card.location.push_back(layoutLabelledValue(doc, opts.biLabel("Wiersz:", "Line:"), line, {"B", 7, colorMuted},
                                                    2, {"", 7, colorMuted}, 1, opts));
    }
    if (opts.showSourcePreview()) card.preview = previewLines(context, err.Line);
    card.suggestion = !card.suggestionPL.empty() || !card.suggestionEN.empty();
    if (!err.SourceRef.empty()) card.source = structuralSource(err.SourceRef);
    card.afterPreview = card.source ? 1.5 + cardSourceKeepHeight(doc, *card.source, opts, keepAfter) : keepAfter;
    card.afterLocation = card.preview != nullptr ? 0 : card.afterPreview;
    // The location is a few short rows: it stays on the page of the part
    // above it, so that no page opens with its label cut off from the card.
    double locationHeight = card.afterLocation;
    if (!card.location.empty()) locationHeight += 1.5 + 4;
    for (const LabelledValue& value : card.location) locationHeight += double(value.rows.size()) * valueLineHeight;
    card.afterSuggestion = card.location.empty() ? card.afterLocation : locationHeight;
    card.afterMessage = card.suggestion ? 0 : card.afterSuggestion;
    card.leastHeight = std::max(cardLeastHeight,
                                6 + textSectionLeastHeight(doc, opts, card.messagePL, card.messageEN,
                                                           card.afterMessage));
    return card;
}

}  // namespace

double structuralCardLeastHeight(Document& doc, const ValidationError& err, const SourceContextMap& context,
                                 const PDFOptions& opts, double keepAfter) {
    return planStructuralCard(doc, err, context, opts, keepAfter).leastHeight;
}

void renderXSDError(Document& doc, const ValidationError& err, const SourceContextMap& context,
                    const PDFOptions& opts, double keepAfter) {
    const StructuralCard card = planStructuralCard(doc, err, context, opts, keepAfter);
    ensureSpace(doc, card.leastHeight);
    const StructuralKind& kind = structuralKind(err.Code);
    renderCardTitle(doc, "[" + std::string(kind.family) + "]  " + err.Code, colorFail);
    drawChip(doc, opts.biLabel(kind.labelPL, kind.labelEN), colorFail);
    doc.ln(6);

    renderTextSection(doc, opts, "Błąd:", "Error:", card.messagePL, card.messageEN, colorFail, card.afterMessage);
    if (card.suggestion) {
        doc.ln(1.5);
        renderTextSection(doc, opts, "Co naprawić:", "What to fix:", card.suggestionPL, card.suggestionEN, colorPass,
                          card.afterSuggestion);
    }
    if (!card.location.empty()) {
        doc.ln(1.5);
        renderValueSection(doc, opts.biLabel("Miejsce:", "Location:"), card.location, colorFail, card.afterLocation);
    }
    if (card.preview != nullptr) {
        doc.ln(3);
        renderSourceSnippet(doc, *card.preview, err.Line, opts, card.afterPreview,
                            {err.Column, err.XPath.empty() ? err.NodeName : err.XPath, err.Value});
    }
    if (card.source) {
        doc.ln(1.5);
        ensureSpace(doc, cardSourceKeepHeight(doc, *card.source, opts, keepAfter));
        const SectionStart top = sectionStart(doc);
        renderCardSource(doc, *card.source, opts, false, keepAfter);
        drawSectionAccent(doc, top, doc.y(), colorAccent);
    }
}

void renderTriggeredRule(Document& doc, const TriggeredRule& rule, const SourceContextMap& context,
                         const PDFOptions& opts) {
    ensureSpace(doc, cardLeastHeight);
    const bool warning = rule.Severity == "warning";
    const Color cardColor = warning ? colorWarn : colorFail;
    renderCardTitle(doc, std::string(warning ? "[WARN]  " : "[ERROR]  ") + rule.RuleID, cardColor);
    if (!rule.ClassificationTag.empty()) renderTagChip(doc, rule.ClassificationTag, opts);
    doc.ln(6);

    const bool problem = !rule.ProblemPL.empty() || !rule.ProblemEN.empty();
    const bool fix = !rule.FixPL.empty() || !rule.FixEN.empty();
    const bool evidence = opts.showEvidence() && (!rule.EvidencePath.empty() || !rule.EvidenceValue.empty());
    const std::vector<std::string>* preview =
        opts.showSourcePreview() ? previewLines(context, rule.EvidenceLine) : nullptr;
    const std::string hint = correctionHint(rule, opts);
    const bool quotes = opts.showQuotes() && (!rule.QuotePL.empty() || !rule.QuoteEN.empty());
    const bool ref = !rule.SourceRef.empty();
    const CardSource source = cardSource(rule.SourceRef.str(), std::string(englishSource(rule)));
    // Without a quotation the source line comes right after the part above
    // it, and goes on that part's page with its last rows.
    const double afterHint = ref && !quotes ? 1.5 + cardSourceKeepHeight(doc, source, opts) : 0;
    const double afterPreview = hint.empty() ? afterHint : 0;
    const double afterEvidence = preview == nullptr ? afterPreview : 0;
    const double afterFix = evidence ? 0 : afterEvidence;
    const double afterProblem = fix ? 0 : afterFix;

    if (problem) {
        renderTextSection(doc, opts, "Opis:", "Problem:", holdListCounts(rule.ProblemPL), holdListCounts(rule.ProblemEN),
                          cardColor, afterProblem);
    }
    if (fix) {
        doc.ln(1.5);
        renderTextSection(doc, opts, "Co naprawić:", "What to fix:", holdListCounts(rule.FixPL),
                          holdListCounts(rule.FixEN), colorPass, afterFix);
    }
    if (evidence) {
        doc.ln(1.5);
        std::optional<LabelledValue> value, path;
        if (!rule.EvidenceValue.empty()) {
            // A value may name files (a batch finding lists them): control
            // characters in it are shown escaped, as in the files' headers.
            value = layoutLabelledValue(doc, opts.biLabel("Wartość:", "Value:"),
                                        outsideText(localizedEvidence(rule.EvidenceValue, opts)),
                                        {"B", 7.5, colorInk}, 2, {"", 7.5, colorInk}, maxValueRows, opts);
        }
        if (!rule.EvidencePath.empty()) {
            path = layoutLabelledValue(doc, opts.biLabel("Ścieżka:", "Path:"), rule.EvidencePath,
                                       {"B", 7, colorMuted}, 2, {"", 7, colorMuted}, maxPathRows, opts);
        }
        std::vector<LabelledValue> values;
        if (value) values.push_back(std::move(*value));
        if (path) values.push_back(std::move(*path));
        renderValueSection(doc, opts.biLabel("Dowód:", "Evidence:"), values, cardColor, afterEvidence);
    }
    if (preview != nullptr) {
        doc.ln(3);
        renderSourceSnippet(doc, *preview, rule.EvidenceLine, opts, afterPreview,
                            {0, rule.EvidencePath, rule.EvidenceValue.str()});
    }
    if (!hint.empty()) {
        doc.ln(1);
        renderLabelledValue(doc,
                            layoutLabelledValue(doc, opts.biLabel("Poprawka:", "Fix:"), hint, {"B", 7, colorPass}, 1,
                                                {"", 7.5, colorInk}, maxHintRows, opts),
                            afterHint);
    }

    if (quotes || ref) {
        std::string pl, en;
        const std::string_view quotePLText = opts.plText(rule.QuotePL);
        const std::string_view quoteENText = opts.enText(rule.QuoteEN);
        const bool descriptionPL = isDescription(quotePLText);
        const bool descriptionEN = isDescription(quoteENText);
        // The source stays with the last rows of the quotation it names, and
        // a short quotation stays whole with it.
        const double sourceKeep = ref ? cardSourceKeepHeight(doc, source, opts) : 0;
        double need = sourceKeep;
        if (quotes) {
            if (!quotePLText.empty()) {
                pl = std::string(stripQuotePrefix(quotePLText));
                if (!descriptionPL) pl = "„" + pl + "”";
            }
            if (!quoteENText.empty()) en = std::string(stripQuotePrefix(quoteENText));
            need = 4 + columnsKeepHeight(doc, pl, en, quotePL, quoteEN, 3, 3, ref ? 0.5 + sourceKeep : 0);
        }
        ensureSpace(doc, 1.5 + need);
        doc.ln(1.5);
        const SectionStart top = sectionStart(doc);
        if (quotes) {
            const double labelY =
                renderBilingualSectionLabel(doc, descriptionPL ? "Opis reguły:" : "Cytat:",
                                            descriptionEN ? "Rule description:" : "Translation:", opts);
            renderBilingualColumns(
                doc, pl, en, quotePL, quoteEN, 3, 3, labelY,
                [&](const PagePart& part) { drawSectionAccent(doc, top, part.bottom, colorAccent); },
                ref ? 0.5 + sourceKeep : 0);
            if (ref) {
                doc.ln(0.5);
                renderCardSource(doc, source, opts, !pl.empty() && !en.empty());
            }
        } else {
            renderCardSource(doc, source, opts, false);
        }
        drawSectionAccent(doc, top, doc.y(), colorAccent);
    }

    if (opts.showLegalBasis() && !rule.LegalBasis.empty()) {
        doc.ln(1.5);
        renderLegalBasisChain(doc, rule.LegalBasis, opts);
    }
}

namespace {

struct HintTexts {
    std::string pl, en, suggestion;
};

HintTexts hintTexts(const ValidationHint& hint, const PDFOptions& opts) {
    HintTexts t{holdListCounts(std::string(opts.plText(hint.MessagePL))),
                holdListCounts(std::string(opts.enText(hint.MessageEN))),
                holdListCounts(std::string(opts.plText(hint.SuggestionPL)))};
    if (t.en == t.pl) t.en.clear();
    return t;
}

constexpr TextStyle hintBody{"", 8.5, colorInk};

size_t hintRows(Document& doc, std::string_view text, const TextStyle& style) {
    return wrappedLines(doc, {16, 180, text, style}).size();
}

void writeHintText(Document& doc, std::string_view text, const TextStyle& style) {
    if (text.empty()) return;
    setFont(doc, style.style, style.size);
    setColor(doc, style.color);
    writeWrapped(doc, 16, 180, text);
}

}  // namespace

double hintLeastHeight(Document& doc, const ValidationHint& hint, const PDFOptions& opts) {
    // The title keeps the first rows of the first message with it.
    const HintTexts t = hintTexts(hint, opts);
    const bool polish = !t.pl.empty();
    const size_t rows = hintRows(doc, polish ? t.pl : t.en, polish ? hintBody : bodyEN(opts));
    return std::max(15.0, 6 + keepHeight(rows, 4));
}

void renderHint(Document& doc, const ValidationHint& hint, const PDFOptions& opts) {
    const HintTexts t = hintTexts(hint, opts);
    ensureSpace(doc, hintLeastHeight(doc, hint, opts));
    const SectionStart top = sectionStart(doc);
    doc.setX(16);
    setFont(doc, "B", 9);
    setColor(doc, colorAccent);
    doc.cell(0, 5, std::string(hint.Severity == "suggestion" ? "[SUGGESTION]  " : "[INFO]  ") + hint.Code,
             Next::NewLine, Align::Left);
    doc.ln(1);
    writeHintText(doc, t.pl, hintBody);
    writeHintText(doc, t.en, bodyEN(opts));
    // Hints carry only a Polish suggestion; its label keeps its first rows.
    if (!t.suggestion.empty()) {
        ensureSpace(doc, 1.5 + 4 + keepHeight(hintRows(doc, t.suggestion, hintBody), 4));
        doc.ln(1.5);
        renderBilingualSectionLabel(doc, "Sugestia:", "Suggestion:", opts);
        writeHintText(doc, t.suggestion, hintBody);
    }
    drawSectionAccent(doc, top, doc.y(), colorAccent);
    doc.ln(4);
}

}  // namespace valmoro::report::pdf
