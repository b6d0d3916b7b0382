// Building blocks of a file section's cards: labels, the two-language
// columns, the XML preview, source references, accent bars and separators,
// and the cards themselves.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/model.hpp"
#include "report/pdf/document.hpp"
#include "report/pdf/layout.hpp"
#include "report/pdf_options.hpp"

namespace valmoro::report::pdf {

// Font style, size and colour of one column of a card section.
struct TextStyle {
    std::string_view style;
    double size;
    Color color;
};

// One column of a two-column block: where it is drawn and how.
struct ColumnText {
    double x;
    double width;
    std::string_view text;
    TextStyle style;
};

// The least height a structural-error or rule card needs on the page where
// it begins: its title and the first rows of its first section.
inline constexpr double cardLeastHeight = 40;

// The rows of a wrapped text in its style at the width (none when empty).
std::vector<std::string> wrappedLines(Document& doc, const ColumnText& column);

// Draws two wrapped texts side by side row by row from the current y, kept
// together across pages as flowRows keeps rows (keepAfter: what must follow
// the last row on its page). A page break carries both columns to the next
// page together, so their rows stay level; onPartEnd is called for each page
// part as flowRows calls it. Afterwards y is below the longer text.
void renderColumnRows(Document& doc, const ColumnText& left, const ColumnText& right, double lineHeight,
                      const std::function<void(const PagePart&)>& onPartEnd = {}, double keepAfter = 0);

// The height of the first rows of a section's texts that must stay on the
// page of its label (keepHeight of its rows), so that a label never ends a
// page alone.
double columnsKeepHeight(Document& doc, std::string_view pl, std::string_view en, const TextStyle& plStyle,
                         const TextStyle& enStyle, double indent, double lineHeight, double keepAfter = 0);

void renderTagChip(Document& doc, std::string_view tag, const PDFOptions& opts);
void renderSectionLabel(Document& doc, std::string_view label);
// Returns the labels' y in two-column layout, 0 when one label is drawn.
double renderBilingualSectionLabel(Document& doc, std::string_view pl, std::string_view en,
                                   const PDFOptions& opts);
// Draws the texts of a card section: side by side in two columns, or one of
// them across the width. onPageLeft is called for each page part of the rows
// that a page break ends, while that page is still the current one (so the
// caller can draw its accent bar there).
void renderBilingualColumns(Document& doc, std::string_view pl, std::string_view en, const TextStyle& plStyle,
                            const TextStyle& enStyle, double indent, double lineHeight, double topY,
                            const std::function<void(const PagePart&)>& onPageLeft = {}, double keepAfter = 0);
// What a card names on its reported line: the column a finding was read at
// (from 1; 0 when not known), else the element and the value found in it. A
// reported line too long for the preview is shown around it.
struct PreviewFocus {
    int64_t column = 0;
    std::string element;  // a local name, or a path whose last element counts
    std::string value;
};
// keepAfter: what must follow the box on its page.
void renderSourceSnippet(Document& doc, const std::vector<std::string>& lines, int64_t line,
                         const PDFOptions& opts, double keepAfter = 0, const PreviewFocus& focus = {});
// A source line as wide as the width at most: whole when it fits; else the
// part around the focus, with "…" at each end that is cut (the start of the
// line when nothing of the focus is found in it).
std::string previewWindow(Document& doc, std::string_view line, const PreviewFocus& focus, double width);
// A card's source in Polish and in English, each after its label, wrapped in
// full: side by side in both languages, else the one of the report.
struct CardSource {
    std::string pl;
    std::string en;
    // "Source: ", or "Source (in Polish): " for a Polish citation, or an
    // English one that quotes a Polish document's title.
    std::string_view enLabel;
};
// The height of the source's first rows that must stand on one page (all of
// them, and keepAfter, when the source may not break).
double cardSourceKeepHeight(Document& doc, const CardSource& source, const PDFOptions& opts, double keepAfter = 0);
// afterColumns: the rows continue the divider of the two columns above them;
// keepAfter: what must follow the last row on its page.
void renderCardSource(Document& doc, const CardSource& source, const PDFOptions& opts, bool afterColumns,
                      double keepAfter = 0);
// Where a card section begins: the accent bar beside it runs from there.
struct SectionStart {
    int page;
    double y;
};
inline SectionStart sectionStart(const Document& doc) { return {doc.pageNo(), doc.y()}; }
// The accent bar beside a section, on the page where it ends: from its start,
// or from the top of the page when the section began on an earlier one.
void drawSectionAccent(Document& doc, SectionStart top, double bottom, Color color);
void renderCardSeparator(Document& doc);

// A structural error's card. keepAfter: what must follow the card's last
// rows on their page (a notice under it), as a source line follows the part
// above it.
void renderXSDError(Document& doc, const ValidationError& err, const SourceContextMap& context,
                    const PDFOptions& opts, double keepAfter = 0);
// The least height that card needs on the page where it begins: its title and
// the first rows of its message, or all of them and what they keep after them.
double structuralCardLeastHeight(Document& doc, const ValidationError& err, const SourceContextMap& context,
                                 const PDFOptions& opts, double keepAfter = 0);
void renderTriggeredRule(Document& doc, const TriggeredRule& rule, const SourceContextMap& context,
                         const PDFOptions& opts);
void renderHint(Document& doc, const ValidationHint& hint, const PDFOptions& opts);
// The least height a hint card needs on the page where it begins.
double hintLeastHeight(Document& doc, const ValidationHint& hint, const PDFOptions& opts);
void renderLegalBasisChain(Document& doc, const std::vector<LegalBasisStep>& steps, const PDFOptions& opts);

// The rows of a value wrapped at the width in the current font, at most
// maxRows of them: the last row of a longer value ends with " … (+N more
// lines)" in the report's language, N counting the rows not shown whole (the
// last one shown too, when its end gives way to the count).
std::vector<std::string> valueRows(Document& doc, std::string_view value, double width, size_t maxRows,
                                   const PDFOptions& opts);

// The preview lines of a reported line, or nullptr when there are none.
const std::vector<std::string>* previewLines(const SourceContextMap& context, int64_t line);

// Tabs expanded to 4-column stops and carriage returns dropped, for drawing a
// source line; the report data keeps the line as it was.
std::string previewText(std::string_view line);

}  // namespace valmoro::report::pdf
