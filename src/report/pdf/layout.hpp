// Internal steps of the PDF report, shared between its units: page geometry,
// fonts, the page helpers and text helpers, the page frame (header, footer),
// the summary, index and notes, and the file sections with their cards.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/model.hpp"
#include "report/pdf/document.hpp"
#include "report/pdf_options.hpp"

namespace valmoro::report::pdf {

// Page geometry, millimetres from the top left corner.
inline constexpr double marginLeft = 11;
inline constexpr double marginTop = 15;
inline constexpr double marginRight = 11;
inline constexpr double marginBottom = 23;  // page break when content would pass y 274
inline constexpr double breakY = 297 - marginBottom;
inline constexpr double rightX = 210 - marginRight;  // 199
inline constexpr double footerY = 279;

inline constexpr const char* fontFamily = "DejaVu";
inline constexpr const char* productName = "Valmoro";

// A user logo, read once per report and reused by every layout pass.
struct Logo {
    std::string bytes;
    ImageType type = ImageType::PNG;
};

// What every layout pass of one report shares: the options, the one instant
// of rendering, and the user logo.
struct ReportContext {
    const ValidationResult& result;
    const PDFOptions& options;
    const std::optional<Logo>& logo;
    std::string localDate;  // YYYY-MM-DD, machine's local time
    std::string utcStamp;   // YYYY-MM-DD HH:MM:SS UTC
};

// WritePDF with the instant of rendering given (tests pin it).
Error writePDFAt(ValidationResult& result, const PDFOptions& options, std::ostream& out,
                 std::chrono::system_clock::time_point now);

// ---- fonts and colours ----
void registerFonts(Document& doc);
inline void setFont(Document& doc, std::string_view style, double sizePt) { doc.setFont(fontFamily, style, sizePt); }
inline void setColor(Document& doc, Color c) { doc.setTextColor(c); }

// ---- page helpers ----
// New page when a block of this height would pass the page-break line.
void ensureSpace(Document& doc, double height);

// The part of one page that a block drawn across pages took.
struct PagePart {
    int page;
    double top;
    double bottom;
    bool continues = false;  // the rows go on on the next page
};

// A block of text rows, in one column or in two side by side, and where it
// may break across pages: every column keeps at least two of its lines on
// each side of a break, or all of its lines on one side. A column of up to
// three lines therefore never breaks, and a block of such columns moves whole.
struct RowBlock {
    std::vector<size_t> columnLines;  // the number of lines of each column

    size_t rows() const;
    // Whether the block may break before row k (0 < k < rows()).
    bool breakAllowed(size_t k) const;
    // The height of the rows that must stand on the page where the block
    // begins: up to its first allowed break, or the whole block and what
    // must follow it (keepAfter: a source line under its text) when it may
    // not break at all. A block of no rows keeps only what follows.
    double keepHeight(double lineHeight, double keepAfter = 0) const;
};

// keepHeight of a block of one column.
double keepHeight(size_t rows, double lineHeight, double keepAfter = 0);

// Draws a block of rows from the current y, breaking pages only where the
// block allows it, as late on each page as it can: a block that may not break
// where the page ends starts on the next page, and its last rows go on with
// keepAfter below them. drawRow draws one row at a y; onPartEnd is called for
// each page part when it is complete (before its page is left, and at the
// end), while its page is still the current one. Afterwards y is below the
// last row and x is the left margin.
void flowRows(Document& doc, const RowBlock& block, double lineHeight, double keepAfter,
              const std::function<void(size_t row, double y)>& drawRow,
              const std::function<void(const PagePart&)>& onPartEnd = {});

// A wrapped block at x in the current font and colour, 4 mm lines, kept
// together as flowRows keeps a column; afterwards x is the left margin.
void writeWrapped(Document& doc, double x, double width, std::string_view text, double keepAfter = 0);

// ---- text helpers ----
double measureWrappedHeight(Document& doc, std::string_view text, double width, double lineHeight);
std::string truncateToWidth(Document& doc, std::string_view text, double width);
// Text that comes from outside (file names, invoice values) as the page shows
// it: control characters escaped as the text report escapes them ("\x1b"),
// a byte that is not UTF-8 as U+FFFD.
std::string outsideText(std::string_view text);
// The file as the text report names it: FilePath, or Filename when FilePath
// is empty, shown as outsideText.
std::string displayName(const FileResult& file);
// A path cut from the left with "…" to the width: its end stays whole, the
// file's name and as many of the folders above it as fit ("…/luty/f.xml"), so
// that files of one name in different folders read apart as far as the width
// allows; a name too long alone keeps its end ("…-numer-2.xml").
std::string truncatePathToWidth(Document& doc, std::string_view path, double width);
// A path in lines of at most the width (the first line: firstWidth), broken
// after a "/" where one lies in the second half of the line, else where the
// line is full; no character is dropped, so the lines joined give the path
// back.
std::vector<std::string> wrapPath(Document& doc, std::string_view path, double firstWidth, double width);
// A file's path in its index row: whole, on one line or on two broken as
// wrapPath breaks it. A longer path is cut from the left at a folder with "…"
// and its end shown whole on two lines: the file's name and the folders above
// it, where the paths of one run differ ("…/luty/" over "faktura.xml").
// sharedEnd is the length in bytes of the longest end the path shares with
// another path of the report (sharedEnds): when the end shown is no longer
// than that, it would read like the other's, and the path is cut in the
// middle instead, "…" for each part left out: its start when there is room,
// the folder (or the part of the name) where it differs, and the end of the
// file's name ("/home/…/styczen/…/faktura-korygujaca-….xml").
std::vector<std::string> indexPathLines(Document& doc, const std::string& path, double width,
                                        size_t sharedEnd = 0);
// For each path, the length in bytes of the longest end it shares with
// another path of the list (0 for a path alone). Found by sorting the paths
// by their ends, not by comparing every two of them.
std::vector<size_t> sharedEnds(const std::vector<std::string>& paths);
std::string decimal(long long value);

// A file's failed rules by severity and its structural errors, as its index
// row and section header count them.
struct FileCounts {
    long long errors = 0;
    long long warnings = 0;
    long long structural = 0;
};
FileCounts countFindings(const FileResult& file);
// The colour of a file's status: a passed file with warnings is amber, as its
// section's badge is.
Color statusColor(const FileResult& file, const FileCounts& counts);

// The line that marks a report of an interrupted run: how many of the input's
// files were validated; the short form for the foot of every page.
std::string interruptedLine(const ValidationResult& result, const PDFOptions& opts, bool shortForm);

// ---- report frame ----
// A document set up as the report's: A4, margins, page breaks, fonts, footer,
// first page. Layout-only without an output stream; otherwise it draws to out,
// with totalPages (from the layout pass) in every footer.
std::unique_ptr<Document> newReportDocument(const ReportContext& ctx, std::ostream* out = nullptr,
                                            int totalPages = 0);
void renderHeader(Document& doc, const ReportContext& ctx);
void pdfFooter(Document& doc, const ReportContext& ctx);
void renderSummary(Document& doc, const ReportContext& ctx);
// The whole report in page order: header, summary, the file index when
// withIndex (with the given start pages), the shown files' sections, notes.
// When filePages is given it receives each shown file's running number -> the
// page on which its section begins.
void renderReport(Document& doc, const ReportContext& ctx, const std::vector<FileResult*>& files, bool withIndex,
                  const std::map<int, int>& indexPages, std::map<int, int>* filePages = nullptr);
void renderFileIndex(Document& doc, const ReportContext& ctx, const std::vector<FileResult*>& files,
                     const std::map<int, int>& pages);
bool shouldSkipFile(const PDFOptions& options, const FileResult& file);
void renderNotes(Document& doc, const PDFOptions& options);

// ---- file sections ----
// Draws one file's section; when startPage is given it receives the page on
// which the section begins (after any new page it starts with).
void renderFileSection(Document& doc, FileResult& file, const PDFOptions& options, bool first,
                       int* startPage = nullptr);

}  // namespace valmoro::report::pdf
