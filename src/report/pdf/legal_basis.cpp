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

// Draws two wrapped blocks side by side from the same y, row by row so that
// a page break keeps them level, and leaves y below the longer one.
void twoBlocks(Document& doc, double lineHeight, std::string_view left, std::string_view leftStyle, double leftSize,
               Color leftColor, std::string_view right, std::string_view rightStyle, double rightSize,
               Color rightColor) {
    renderColumnRows(doc, {21, 82, left, {leftStyle, leftSize, leftColor}},
                     {109, 87, right, {rightStyle, rightSize, rightColor}}, lineHeight);
}

// Room a step needs before it starts.
double stepNeed(const LegalBasisStep& step) { return step.ExcerptPL.empty() ? 12 : 20; }

}  // namespace

void renderLegalBasisChain(Document& doc, const std::vector<LegalBasisStep>& steps, const PDFOptions& opts) {
    if (steps.empty()) return;
    const bool twoColumns = opts.lang() == "both";
    const bool english = opts.lang() == "en";
    const double textWidth = twoColumns ? 82 : 172;

    double estimate = 5;
    for (const LegalBasisStep& s : steps) estimate += 5 + (opts.plText(s.ExcerptPL).empty() ? 0 : 8) + 4 + 2;
    // The label never ends a page alone: it keeps the first step with it.
    ensureSpace(doc, std::max(std::min(estimate, 50.0), 4 + stepNeed(steps.front())));

    const SectionStart top = sectionStart(doc);
    renderBilingualSectionLabel(doc, "Podstawa prawna:", "Legal Basis:", opts);

    for (size_t i = 0; i < steps.size(); ++i) {
        const LegalBasisStep& step = steps[i];
        if (i > 0) doc.ln(1.5);
        ensureSpace(doc, stepNeed(step));
        const double y = doc.y();
        doc.setXY(16, y);
        setFont(doc, "B", 7);
        setColor(doc, colorAccent);
        doc.cell(4.5, 4, decimal(static_cast<long long>(i + 1)) + ".", Next::Right, Align::Left);

        const std::string_view titlePL = opts.plText(step.TitlePL);
        const std::string_view titleEN = opts.enText(step.TitleEN);
        if (twoColumns && !titlePL.empty() && !titleEN.empty()) {
            twoBlocks(doc, 3.5, titlePL, "B", 7.5, colorInk, titleEN, "I", 7, colorText);
        } else if (std::string_view title = titlePL.empty() ? titleEN : titlePL; !title.empty()) {
            doc.setXY(21, y);
            setFont(doc, "B", 7.5);
            setColor(doc, colorInk);
            doc.multiCell(textWidth, 3.5, title, Align::Left);
        }

        // The registry gives each step's excerpt in its own words, not as the
        // provision's wording: labelled as a summary, never between quotation
        // marks.
        const std::string_view excerptPL = stripQuotePrefix(opts.plText(step.ExcerptPL));
        const std::string_view excerptEN = stripQuotePrefix(opts.enText(step.ExcerptEN));
        const std::string summaryPL = excerptPL.empty() ? "" : "Treść przepisu (skrót): " + std::string(excerptPL);
        const std::string summaryEN = excerptEN.empty() ? "" : "Provision (summary): " + std::string(excerptEN);
        if (twoColumns && !excerptPL.empty() && !excerptEN.empty()) {
            twoBlocks(doc, 3, summaryPL, "", 6.5, colorMuted, summaryEN, "", 6.5, colorMuted);
        } else if (const std::string& summary = english && !summaryEN.empty() ? summaryEN : summaryPL;
                   !summary.empty()) {
            doc.setX(21);
            setFont(doc, "", 6.5);
            setColor(doc, colorMuted);
            doc.multiCell(textWidth, 3, summary, Align::Left);
        }

        if (!step.Source.empty()) {
            setFont(doc, "", 6.5);
            setColor(doc, colorMuted);
            const std::string sourcePL = withPage(step.Source, " — str. ", step.Page);
            const std::string sourceEN = withPage(step.SourceEN.empty() ? step.Source : step.SourceEN, " — p. ",
                                                  step.PageEN > 0 ? step.PageEN : step.Page);
            // A citation ends with the article and point, so a long one wraps
            // inside its column rather than running into the other column or
            // off the page.
            if (twoColumns && (!excerptEN.empty() || !step.SourceEN.empty())) {
                twoBlocks(doc, 3.5, sourcePL, "", 6.5, colorMuted, sourceEN, "", 6.5, colorMuted);
            } else {
                doc.setX(21);
                doc.multiCell(0, 3.5, english ? sourceEN : sourcePL, Align::Left);
            }
        }
    }
    drawSectionAccent(doc, top, doc.y(), colorLegal);
}

}  // namespace valmoro::report::pdf
