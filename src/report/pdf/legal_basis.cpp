// The legal-basis chain of a rule card: numbered steps of the legal reasoning,
// each with its title, the summary of its provision and its source, Polish and
// English side by side when both languages are shown.
#include <algorithm>

#include "report/csv.hpp"
#include "report/pdf/cards.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf/palette.hpp"

namespace valmoro::report::pdf {

namespace {

std::string withPage(std::string_view source, std::string_view pageLabel, int64_t page) {
    std::string out(source);
    if (page > 0) out += std::string(pageLabel) + decimal(page);
    return out;
}

// One block of a step: a text across the width, or the Polish and the
// English text side by side, with its line height.
struct StepBlock {
    ColumnText left{};
    ColumnText right{};
    double lineHeight = 0;
    RowBlock rows{};
};

StepBlock stepBlock(Document& doc, const ColumnText& left, const ColumnText& right, double lineHeight) {
    return {left, right, lineHeight, {{wrappedLines(doc, left).size(), wrappedLines(doc, right).size()}}};
}

// The texts of one step as the report's language shows them: its title, the
// summary of its provision and its source.
struct StepLayout {
    StepBlock title, summary, source;
    // Owned texts the blocks point into.
    std::string summaryPL, summaryEN, sourcePL, sourceEN;
};

void layoutStep(Document& doc, const LegalBasisStep& step, const PDFOptions& opts, StepLayout& out) {
    const bool twoColumns = opts.lang() == "both";
    const bool english = opts.lang() == "en";
    const double textWidth = twoColumns ? 82 : 172;
    const TextStyle titlePLStyle{"B", 7.5, colorInk}, titleENStyle{"I", 7, colorText};
    const TextStyle muted{"", 6.5, colorMuted};

    const std::string_view titlePL = opts.plText(step.TitlePL);
    const std::string_view titleEN = opts.enText(step.TitleEN);
    if (twoColumns && !titlePL.empty() && !titleEN.empty()) {
        out.title = stepBlock(doc, {21, 82, titlePL, titlePLStyle}, {109, 87, titleEN, titleENStyle}, 3.5);
    } else {
        out.title = stepBlock(doc, {21, textWidth, titlePL.empty() ? titleEN : titlePL, titlePLStyle}, {}, 3.5);
    }

    // The registry gives each step's excerpt in its own words, not as the
    // provision's wording: labelled as a summary, never between quotation
    // marks.
    const std::string_view excerptPL = stripQuotePrefix(opts.plText(step.ExcerptPL));
    const std::string_view excerptEN = stripQuotePrefix(opts.enText(step.ExcerptEN));
    out.summaryPL = excerptPL.empty() ? "" : "Treść przepisu (skrót): " + std::string(excerptPL);
    out.summaryEN = excerptEN.empty() ? "" : "Provision (summary): " + std::string(excerptEN);
    if (twoColumns && !excerptPL.empty() && !excerptEN.empty()) {
        out.summary = stepBlock(doc, {21, 82, out.summaryPL, muted}, {109, 87, out.summaryEN, muted}, 3);
    } else {
        const std::string& summary = english && !out.summaryEN.empty() ? out.summaryEN : out.summaryPL;
        out.summary = stepBlock(doc, {21, textWidth, summary, muted}, {}, 3);
    }

    if (step.Source.empty()) return;
    out.sourcePL = withPage(step.Source, " — str. ", step.Page);
    out.sourceEN = withPage(step.SourceEN.empty() ? step.Source : step.SourceEN, " — p. ",
                            step.PageEN > 0 ? step.PageEN : step.Page);
    // A citation ends with the article and point, so a long one wraps inside
    // its column rather than running into the other column or off the page.
    if (twoColumns && (!excerptEN.empty() || !step.SourceEN.empty())) {
        out.source = stepBlock(doc, {21, 82, out.sourcePL, muted}, {109, 87, out.sourceEN, muted}, 3.5);
    } else {
        out.source = stepBlock(doc, {21, rightX - 21, english ? out.sourceEN : out.sourcePL, muted}, {}, 3.5);
    }
}

void drawBlock(Document& doc, const StepBlock& block, double keepAfter) {
    renderColumnRows(doc, block.left, block.right, block.lineHeight, {}, keepAfter);
}

// Each part of a step holds on to the next: the title to the first rows of
// its summary, the summary's last rows to the source. A step of a few lines
// therefore never starts at the foot of a page without its text, and a
// citation never opens a page by itself.
struct StepKeeps {
    double source, summary, title;
};

StepKeeps stepKeeps(const StepLayout& step) {
    StepKeeps k{};
    k.source = step.source.rows.keepHeight(step.source.lineHeight);
    k.summary = step.summary.rows.keepHeight(step.summary.lineHeight, k.source);
    k.title = step.title.rows.keepHeight(step.title.lineHeight, step.summary.rows.rows() > 0 ? k.summary : k.source);
    return k;
}

}  // namespace

void renderLegalBasisChain(Document& doc, const std::vector<LegalBasisStep>& steps, const PDFOptions& opts) {
    if (steps.empty()) return;
    std::vector<StepLayout> layouts(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) layoutStep(doc, steps[i], opts, layouts[i]);

    double estimate = 5;
    for (const LegalBasisStep& s : steps) estimate += 5 + (opts.plText(s.ExcerptPL).empty() ? 0 : 8) + 4 + 2;
    // The label never ends a page alone: it keeps the first step's first rows
    // with it.
    ensureSpace(doc, std::max(std::min(estimate, 50.0), 4 + std::max(4.0, stepKeeps(layouts.front()).title)));

    const SectionStart top = sectionStart(doc);
    renderBilingualSectionLabel(doc, "Podstawa prawna:", "Legal Basis:", opts);

    for (size_t i = 0; i < steps.size(); ++i) {
        const StepLayout& step = layouts[i];
        const StepKeeps keeps = stepKeeps(step);
        if (i > 0) doc.ln(1.5);
        // The step's number stands beside the first row of its title.
        ensureSpace(doc, std::max(4.0, keeps.title));
        const double y = doc.y();
        doc.setXY(16, y);
        setFont(doc, "B", 7);
        setColor(doc, colorAccent);
        doc.cell(4.5, 4, decimal(static_cast<long long>(i + 1)) + ".", Next::Right, Align::Left);
        doc.setY(y);
        drawBlock(doc, step.title, step.summary.rows.rows() > 0 ? keeps.summary : keeps.source);
        drawBlock(doc, step.summary, keeps.source);
        drawBlock(doc, step.source, 0);
    }
    drawSectionAccent(doc, top, doc.y(), colorLegal);
}

}  // namespace valmoro::report::pdf
