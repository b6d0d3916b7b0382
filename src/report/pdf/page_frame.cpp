// The frame of the report: document set-up with the embedded fonts, the
// header of page one (logo, company, title, date, branding badge) and the
// footer of every page.
#include <string>
#include <vector>

#include "report/pdf/layout.hpp"
#include "report/pdf/palette.hpp"
#include "valmoro/embedded/font_dejavu_sans.hpp"
#include "valmoro/embedded/font_dejavu_sans_bold.hpp"
#include "valmoro/embedded/font_dejavu_sans_oblique.hpp"
#include "valmoro/embedded/pdf_brand_logo.hpp"

namespace valmoro::report::pdf {

namespace {

constexpr const char* customLogoName = "custom-logo";
constexpr const char* brandLogoName = "brand-logo";

// A logo is 20 mm high; a very wide one is narrowed to this width (and then
// drawn lower) so that it cannot push the header off the page.
constexpr double maxLogoWidth = 60;

// Returns the drawn width of the logo, 0 when none is drawn.
double renderCustomLogo(Document& doc, const Logo& logo) {
    if (logo.bytes.empty()) return 0;
    if (!doc.registerImage(customLogoName, logo.bytes, logo.type)) return 0;
    auto size = doc.imageSize(customLogoName);
    if (!size) {
        doc.image(customLogoName, marginLeft, marginTop, 0, 20);
        return 20;
    }
    double width = 20.0 * size->first / size->second;
    if (width <= maxLogoWidth) {
        doc.image(customLogoName, marginLeft, marginTop, 0, 20);
        return width;
    }
    doc.image(customLogoName, marginLeft, marginTop, maxLogoWidth, 0);
    return maxLogoWidth;
}

// Sets the font and returns the text wrapped to the width: a text that does
// not fit on two lines steps down in size, to the smallest allowed, and then
// takes as many lines as it needs. A long company name, title or name of the
// preparer stays clear of the logo and of the branding badge and is read in
// full.
std::vector<std::string> fitHeaderText(Document& doc, std::string_view style, double size, double minSize,
                                       std::string_view text, double width) {
    setFont(doc, style, size);
    std::vector<std::string> lines = doc.splitText(text, width);
    while (size > minSize && lines.size() > 2) {
        size -= 0.5;
        setFont(doc, style, size);
        lines = doc.splitText(text, width);
    }
    return lines;
}

// Draws the lines of a header text, each in a cell of the given height at the
// text's full size, lower in proportion when the text was set smaller.
void headerLines(Document& doc, const std::vector<std::string>& lines, double x, double width, double fullSize,
                 double fullHeight) {
    const double height = fullHeight * doc.fontSizePt() / fullSize;
    for (const std::string& line : lines) {
        doc.setX(x);
        doc.cell(width, height, line, Next::NewLine, Align::Left);
    }
}

// The product's line: Polish in a Polish or bilingual report, English in an
// English one.
std::string productLine(const PDFOptions& opts) {
    return opts.lang() == "en" ? "FA(3) Validator" : "Walidator FA(3)";
}

void renderBrandingBadge(Document& doc, const PDFOptions& opts) {
    if (doc.registerImage(brandLogoName, embedded::pdf_brand_logo(), ImageType::PNG, /*builtIn=*/true)) {
        doc.image(brandLogoName, 159, 15, 10, 10);
    }
    doc.setXY(170.5, 16.5);
    setFont(doc, "B", 9);
    setColor(doc, colorMuted);
    doc.cell(28, 4.5, productName, Next::NewLine, Align::Left);
    doc.setXY(170.5, 21.5);
    setFont(doc, "", 7);
    setColor(doc, colorMuted);
    doc.cell(28, 3.5, productLine(opts), Next::Right, Align::Left);
}

}  // namespace

void registerFonts(Document& doc) {
    doc.addFont(fontFamily, "", embedded::font_dejavu_sans());
    doc.addFont(fontFamily, "B", embedded::font_dejavu_sans_bold());
    doc.addFont(fontFamily, "I", embedded::font_dejavu_sans_oblique());
    doc.addFont(fontFamily, "BI", embedded::font_dejavu_sans_oblique());
}

std::unique_ptr<Document> newReportDocument(const ReportContext& ctx, std::ostream* out, int totalPages) {
    PageSetup setup;
    setup.leftMargin = marginLeft;
    setup.topMargin = marginTop;
    setup.rightMargin = marginRight;
    setup.bottomMargin = marginBottom;
    auto doc = out == nullptr ? std::make_unique<Document>(setup) : std::make_unique<Document>(setup, *out, totalPages);
    registerFonts(*doc);
    doc->setFooter([&ctx](Document& d) { pdfFooter(d, ctx); });
    doc->addPage();
    return doc;
}

void renderHeader(Document& doc, const ReportContext& ctx) {
    const PDFOptions& opts = ctx.options;
    // The total page count is known to the footer from the layout pass, so no
    // placeholder text is ever substituted in the content.
    double logoWidth = 0;
    if (!opts.LogoPath.empty() && ctx.logo) logoWidth = renderCustomLogo(doc, *ctx.logo);
    if (opts.showBranding()) renderBrandingBadge(doc, opts);

    // Header texts start right of a logo and end before the branding badge,
    // so nothing is drawn over anything else.
    const double textX = logoWidth > 0 ? marginLeft + logoWidth + 3 : marginLeft;
    const double textEnd = opts.showBranding() ? marginLeft + 138 : rightX;
    doc.setXY(textX, marginTop);
    const auto company = fitHeaderText(doc, "B", 16, 10, opts.CompanyName.empty() ? productName : opts.CompanyName,
                                       textEnd - textX);
    setColor(doc, colorInk);
    headerLines(doc, company, textX, textEnd - textX, 16, 8);

    const auto title = fitHeaderText(
        doc, "", 11, 8,
        opts.ReportTitle.empty() ? opts.biLabel("Raport walidacji", "Validation Report") : opts.ReportTitle,
        textEnd - textX);
    setColor(doc, colorText);
    headerLines(doc, title, textX, rightX - textX, 11, 6);
    doc.ln(1);

    std::string dateLine = opts.biLabel("Data", "Date") + ": " + ctx.localDate;
    if (!opts.PreparedBy.empty()) dateLine += "  |  " + opts.biLabel("Przygotował", "Prepared by") + ": " + opts.PreparedBy;
    const auto date = fitHeaderText(doc, "", 8, 7, dateLine, rightX - textX);
    setColor(doc, colorMuted);
    headerLines(doc, date, textX, rightX - textX, 8, 5);
    doc.ln(2);

    doc.setDrawColor(colorAccent);
    doc.setLineWidth(0.5);
    doc.line(marginLeft, doc.y(), rightX, doc.y());
    doc.setY(doc.y() + 4);
}

void pdfFooter(Document& doc, const ReportContext& ctx) {
    const PDFOptions& opts = ctx.options;
    // A report of an interrupted run says so on every page, since a page is
    // read, copied and filed on its own.
    if (ctx.result.Interrupted) {
        const std::string mark = interruptedLine(ctx.result, opts, true);
        setFont(doc, "B", 7);
        if (doc.textWidth(mark) > 186) setFont(doc, "B", 6);
        setColor(doc, colorFail);
        doc.setXY(marginLeft, footerY - 4.2);
        doc.cell(188, 3.8, mark, Next::NewLine, Align::Center);
    }
    doc.setXY(marginLeft, footerY);
    setFont(doc, "", 7);
    setColor(doc, colorMuted);
    std::string page = opts.biLabel("Strona", "Page") + " " + decimal(doc.pageNo()) + " / " + decimal(doc.totalPages());
    if (opts.showFooterDate()) {
        doc.cell(94, 4, ctx.utcStamp, Next::Right, Align::Left);
        doc.cell(94, 4, page, Next::NewLine, Align::Right);
    } else {
        doc.cell(188, 4, page, Next::NewLine, Align::Right);
    }
    if (opts.showFooterMeta()) {
        setFont(doc, "", 6);
        doc.cell(188, 4, "Valmoro | " + productLine(opts) + " | v" + ctx.result.ValidatorVersion, Next::Right,
                 Align::Center);
    }
}

}  // namespace valmoro::report::pdf
