// The cards of a file section: one per structural error, failed business
// rule and hint, each with its title line and the sections that apply.
#include <algorithm>
#include <array>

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

// One labelled section with Polish and English texts side by side and an
// accent bar beside it.
void renderTextSection(Document& doc, const PDFOptions& opts, std::string_view labelPL, std::string_view labelEN,
                       std::string_view pl, std::string_view en, Color accent) {
    pl = opts.plText(pl);
    en = opts.enText(en);
    // The label starts a page rather than end one: it keeps the first rows
    // of its text with it.
    ensureSpace(doc, std::max(8.0, 4 + columnsKeepHeight(doc, pl, en, bodyPL, bodyEN(opts), 3, 4)));
    const SectionStart top = sectionStart(doc);
    const double labelY = renderBilingualSectionLabel(doc, labelPL, labelEN, opts);
    renderBilingualColumns(doc, pl, en, bodyPL, bodyEN(opts), 3, 4, labelY,
                           [&](const PagePart& part) { drawSectionAccent(doc, top, part.bottom, accent); });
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

// The last shown row of a value that goes on, followed by the count of the
// rows left out.
std::string withMoreCount(Document& doc, std::string_view row, size_t hidden, double width,
                          const PDFOptions& opts) {
    const std::string more =
        " … (+" + decimal(static_cast<long long>(hidden)) + " " + opts.biLabel("więcej", "more") + ")";
    std::string text(row);
    const double limit = width - doc.textWidth(more);
    if (doc.textWidth(text) > limit) {
        const std::vector<double> prefix = doc.prefixWidths(text);
        size_t keep = prefix.size() - 1;
        while (keep > 0 && prefix[keep] > limit) --keep;
        text = firstCodePoints(text, keep);
    }
    return text + more;
}

// A label and its value. The value wraps beside the label, its rows starting
// where the label ends; past maxRows the last row says how many more there
// are, so a long list of files or dates is shown rather than cut after one
// line.
void renderLabelledValue(Document& doc, const std::string& label, std::string_view value, double labelSize,
                         double labelPad, Color labelColor, double valueSize, Color valueColor, size_t maxRows,
                         const PDFOptions& opts) {
    ensureSpace(doc, 4);
    doc.setX(16);
    setFont(doc, "B", labelSize);
    setColor(doc, labelColor);
    doc.cell(doc.textWidth(label) + labelPad, 4, label, Next::Right, Align::Left);
    const double valueX = doc.x();
    const double width = rightX - valueX;
    setFont(doc, "", valueSize);
    setColor(doc, valueColor);
    std::vector<std::string> rows = doc.splitText(" " + std::string(value), width);
    if (rows.size() > maxRows) {
        const size_t hidden = rows.size() - maxRows;
        rows.resize(maxRows);
        rows.back() = withMoreCount(doc, rows.back(), hidden, width - 2, opts);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            ensureSpace(doc, 4);
            setFont(doc, "", valueSize);
            setColor(doc, valueColor);
        }
        doc.setX(valueX);
        doc.cell(width, 4, rows[i], Next::NewLine, Align::Left);
    }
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

// The count a long evidence list ends with (" ... (+N more)", as the batch
// rules write it) in the report's language.
std::string localizedEvidence(std::string_view value, const PDFOptions& opts) {
    constexpr std::string_view tail = " more)";
    const size_t open = value.rfind(" (+");
    if (opts.lang() == "en" || !value.ends_with(tail) || open == std::string_view::npos) return std::string(value);
    const std::string_view number = value.substr(open + 3, value.size() - tail.size() - open - 3);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::string(value);
    return std::string(value.substr(0, open)) + " (+" + std::string(number) + " " + opts.biLabel("więcej", "more") +
           ")";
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

void renderXSDError(Document& doc, const ValidationError& err, const SourceContextMap& context,
                    const PDFOptions& opts) {
    ensureSpace(doc, 40);
    const StructuralKind& kind = structuralKind(err.Code);
    renderCardTitle(doc, "[" + std::string(kind.family) + "]  " + err.Code, colorFail);
    drawChip(doc, opts.biLabel(kind.labelPL, kind.labelEN), colorFail);
    doc.ln(6);

    renderTextSection(doc, opts, "Błąd:", "Error:", err.MessagePL, err.MessageEN, colorFail);
    if (!err.SuggestionPL.empty() || !err.SuggestionEN.empty()) {
        doc.ln(1.5);
        renderTextSection(doc, opts, "Co naprawić:", "What to fix:", err.SuggestionPL, err.SuggestionEN, colorPass);
    }
    if (opts.showSourcePreview()) {
        if (const auto* lines = previewLines(context, err.Line)) {
            doc.ln(3);
            renderSourceSnippet(doc, *lines, err.Line, opts);
        }
    }
    if (!err.SourceRef.empty()) {
        doc.ln(1.5);
        const SectionStart top = sectionStart(doc);
        renderSourceRef(doc, err.SourceRef, opts);
        drawSectionAccent(doc, top, doc.y(), colorAccent);
    }
}

void renderTriggeredRule(Document& doc, const TriggeredRule& rule, const SourceContextMap& context,
                         const PDFOptions& opts) {
    ensureSpace(doc, 40);
    const bool warning = rule.Severity == "warning";
    const Color cardColor = warning ? colorWarn : colorFail;
    renderCardTitle(doc, std::string(warning ? "[WARN]  " : "[ERROR]  ") + rule.RuleID, cardColor);
    if (!rule.ClassificationTag.empty()) renderTagChip(doc, rule.ClassificationTag, opts);
    doc.ln(6);

    if (!rule.ProblemPL.empty() || !rule.ProblemEN.empty()) {
        renderTextSection(doc, opts, "Opis:", "Problem:", rule.ProblemPL, rule.ProblemEN, cardColor);
    }
    if (!rule.FixPL.empty() || !rule.FixEN.empty()) {
        doc.ln(1.5);
        renderTextSection(doc, opts, "Co naprawić:", "What to fix:", rule.FixPL, rule.FixEN, colorPass);
    }
    if (opts.showEvidence() && (!rule.EvidencePath.empty() || !rule.EvidenceValue.empty())) {
        doc.ln(1.5);
        // The label keeps the first two rows of the evidence with it.
        ensureSpace(doc, 12);
        const SectionStart top = sectionStart(doc);
        renderSectionLabel(doc, opts.biLabel("Dowód:", "Evidence:"));
        if (!rule.EvidenceValue.empty()) {
            renderLabelledValue(doc, opts.biLabel("Wartość:", "Value:"), localizedEvidence(rule.EvidenceValue, opts),
                                7.5, 2, colorInk, 7.5, colorInk, maxValueRows, opts);
        }
        if (!rule.EvidencePath.empty()) {
            renderLabelledValue(doc, opts.biLabel("Ścieżka:", "Path:"), rule.EvidencePath, 7, 2, colorMuted, 7,
                                colorMuted, maxPathRows, opts);
        }
        drawSectionAccent(doc, top, doc.y(), cardColor);
    }
    if (opts.showSourcePreview()) {
        if (const auto* lines = previewLines(context, rule.EvidenceLine)) {
            doc.ln(3);
            renderSourceSnippet(doc, *lines, rule.EvidenceLine, opts);
        }
    }
    if (!correctionHint(rule, opts).empty()) {
        doc.ln(1);
        renderLabelledValue(doc, opts.biLabel("Poprawka:", "Fix:"), correctionHint(rule, opts), 7, 1, colorPass,
                            7.5, colorInk, maxHintRows, opts);
    }

    const bool quotes = opts.showQuotes() && (!rule.QuotePL.empty() || !rule.QuoteEN.empty());
    const bool ref = !rule.SourceRef.empty();
    if (quotes || ref) {
        std::string pl, en;
        const std::string_view quotePLText = opts.plText(rule.QuotePL);
        const std::string_view quoteENText = opts.enText(rule.QuoteEN);
        const bool descriptionPL = isDescription(quotePLText);
        const bool descriptionEN = isDescription(quoteENText);
        // The source in English, or the Polish citation said to be one.
        const std::string_view sourceEN = englishSource(rule);
        const RuleSource source{rule.SourceRef, sourceEN.empty() ? std::string_view(rule.SourceRef) : sourceEN,
                                sourceEN.empty() ? "Source (in Polish): " : "Source: "};
        double need = 5;
        if (quotes) {
            if (!quotePLText.empty()) {
                pl = std::string(stripQuotePrefix(quotePLText));
                if (!descriptionPL) pl = "„" + pl + "”";
            }
            if (!quoteENText.empty()) en = std::string(stripQuotePrefix(quoteENText));
            need = columnsKeepHeight(doc, pl, en, quotePL, quoteEN, 3, 3) + 7;
            // A short block stays whole, with its source reference.
            setFont(doc, quotePL.style, quotePL.size);
            const double hPL = measureWrappedHeight(doc, pl, 81, 3);
            setFont(doc, quoteEN.style, quoteEN.size);
            const double hEN = measureWrappedHeight(doc, en, 81, 3);
            if (ref && std::max(hPL, hEN) + 7 <= need) need += 4.5;
        } else if (ref) {
            need += 4.5;
        }
        ensureSpace(doc, need);
        doc.ln(1.5);
        const SectionStart top = sectionStart(doc);
        if (quotes) {
            const double labelY =
                renderBilingualSectionLabel(doc, descriptionPL ? "Opis reguły:" : "Cytat:",
                                            descriptionEN ? "Rule description:" : "Translation:", opts);
            renderBilingualColumns(doc, pl, en, quotePL, quoteEN, 3, 3, labelY, [&](const PagePart& part) {
                drawSectionAccent(doc, top, part.bottom, colorAccent);
            });
            if (ref) {
                doc.ln(0.5);
                renderRuleSource(doc, source, opts, !pl.empty() && !en.empty());
            }
        } else {
            renderRuleSource(doc, source, opts, false);
        }
        drawSectionAccent(doc, top, doc.y(), colorAccent);
    }

    if (opts.showLegalBasis() && !rule.LegalBasis.empty()) {
        doc.ln(1.5);
        renderLegalBasisChain(doc, rule.LegalBasis, opts);
    }
}

void renderHint(Document& doc, const ValidationHint& hint, const PDFOptions& opts) {
    ensureSpace(doc, 15);
    const SectionStart top = sectionStart(doc);
    doc.setX(16);
    setFont(doc, "B", 9);
    setColor(doc, colorAccent);
    doc.cell(0, 5, std::string(hint.Severity == "suggestion" ? "[SUGGESTION]  " : "[INFO]  ") + hint.Code,
             Next::NewLine, Align::Left);
    doc.ln(1);

    const std::string_view pl = opts.plText(hint.MessagePL);
    if (!pl.empty()) {
        doc.setX(16);
        setFont(doc, "", 8.5);
        setColor(doc, colorInk);
        writeWrapped(doc, 16, 180, pl);
    }
    const std::string_view en = opts.enText(hint.MessageEN);
    if (!en.empty() && en != pl) {
        const TextStyle& style = bodyEN(opts);
        setFont(doc, style.style, style.size);
        setColor(doc, style.color);
        writeWrapped(doc, 16, 180, en);
    }
    // Hints carry only a Polish suggestion.
    const std::string_view suggestion = opts.plText(hint.SuggestionPL);
    if (!suggestion.empty()) {
        ensureSpace(doc, 15);
        doc.ln(1.5);
        renderBilingualSectionLabel(doc, "Sugestia:", "Suggestion:", opts);
        doc.setX(16);
        setFont(doc, "", 8.5);
        setColor(doc, colorInk);
        writeWrapped(doc, 16, 180, suggestion);
    }
    drawSectionAccent(doc, top, doc.y(), colorAccent);
    doc.ln(4);
}

}  // namespace valmoro::report::pdf
