// Building blocks of a file section's cards: labels, the two-language
// columns, the XML preview, source references, accent bars and separators,
// and the cards themselves.
#pragma once

#include <string_view>
#include <vector>

#include "report/model.hpp"
#include "report/pdf/document.hpp"
#include "report/pdf_options.hpp"

namespace valmoro::report::pdf {

// Font style, size and colour of one column of a card section.
struct TextStyle {
    std::string_view style;
    double size;
    Color color;
};

void renderTagChip(Document& doc, std::string_view tag, const PDFOptions& opts);
void renderSectionLabel(Document& doc, std::string_view label);
// Returns the labels' y in two-column layout, 0 when one label is drawn.
double renderBilingualSectionLabel(Document& doc, std::string_view pl, std::string_view en,
                                   const PDFOptions& opts);
void renderBilingualColumns(Document& doc, std::string_view pl, std::string_view en, const TextStyle& plStyle,
                            const TextStyle& enStyle, double indent, double lineHeight, double topY);
void renderSourceSnippet(Document& doc, const std::vector<std::string>& lines, int64_t line,
                         const PDFOptions& opts);
void renderSourceRef(Document& doc, std::string_view ref, const PDFOptions& opts);
void renderBilingualSourceRef(Document& doc, std::string_view ref, const PDFOptions& opts);
void drawSectionAccent(Document& doc, double top, double bottom, Color color);
void renderCardSeparator(Document& doc);

void renderXSDError(Document& doc, const ValidationError& err, const SourceContextMap& context,
                    const PDFOptions& opts);
void renderTriggeredRule(Document& doc, const TriggeredRule& rule, const SourceContextMap& context,
                         const PDFOptions& opts);
void renderHint(Document& doc, const ValidationHint& hint, const PDFOptions& opts);
void renderLegalBasisChain(Document& doc, const std::vector<LegalBasisStep>& steps, const PDFOptions& opts);

// The preview lines of a reported line, or nullptr when there are none.
const std::vector<std::string>* previewLines(const SourceContextMap& context, int64_t line);

// Tabs expanded to 4-column stops and carriage returns dropped, for drawing a
// source line; the report data keeps the line as it was.
std::string previewText(std::string_view line);

}  // namespace valmoro::report::pdf
