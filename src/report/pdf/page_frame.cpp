// The frame of the report: document set-up with the embedded fonts, the
// header of page one (logo, company, title, date, branding badge) and the
// footer of every page.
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

// Returns the drawn width of the logo, 0 when none is drawn.
double renderCustomLogo(Document& doc, const Logo& logo) {
    if (logo.bytes.empty()) return 0;
    if (!doc.registerImage(customLogoName, logo.bytes, logo.type)) return 0;
    doc.image(customLogoName, marginLeft, marginTop, 0, 20);
    auto size = doc.imageSize(customLogoName);
    if (!size) return 20;
    return 20.0 * size->first / size->second;
}

void renderBrandingBadge(Document& doc) {
    if (doc.registerImage(brandLogoName, embedded::pdf_brand_logo(), ImageType::PNG)) {
        doc.image(brandLogoName, 159, 15, 10, 10);
    }
    doc.setXY(170.5, 16.5);
    setFont(doc, "B", 9);
    setColor(doc, colorMuted);
    doc.cell(28, 4.5, productName, Next::NewLine, Align::Left);
    doc.setXY(170.5, 21.5);
    setFont(doc, "", 7);
    setColor(doc, colorMuted);
    doc.cell(28, 3.5, "Walidator FA(3)", Next::Right, Align::Left);
}

}  // namespace

void registerFonts(Document& doc) {
    doc.addFont(fontFamily, "", embedded::font_dejavu_sans());
    doc.addFont(fontFamily, "B", embedded::font_dejavu_sans_bold());
    doc.addFont(fontFamily, "I", embedded::font_dejavu_sans_oblique());
    doc.addFont(fontFamily, "BI", embedded::font_dejavu_sans_oblique());
}

std::unique_ptr<Document> newReportDocument(const ReportContext& ctx, bool draw) {
    PageSetup setup;
    setup.leftMargin = marginLeft;
    setup.topMargin = marginTop;
    setup.rightMargin = marginRight;
    setup.bottomMargin = marginBottom;
    setup.draw = draw;
    auto doc = std::make_unique<Document>(setup);
    registerFonts(*doc);
    doc->setFooter([&ctx](Document& d) { pdfFooter(d, ctx); });
    doc->addPage();
    return doc;
}

void renderHeader(Document& doc, const ReportContext& ctx) {
    const PDFOptions& opts = ctx.options;
    // The total page count is given to the footer when the pages are written
    // out, so no placeholder text is ever substituted in the content.
    double logoWidth = 0;
    if (!opts.LogoPath.empty() && ctx.logo) logoWidth = renderCustomLogo(doc, *ctx.logo);
    if (opts.showBranding()) renderBrandingBadge(doc);

    doc.setXY(logoWidth > 0 ? marginLeft + logoWidth + 3 : marginLeft, marginTop);
    setFont(doc, "B", 16);
    setColor(doc, colorInk);
    doc.cell(opts.showBranding() ? 138 : 188, 8, opts.CompanyName.empty() ? productName : opts.CompanyName,
             Next::NewLine, Align::Left);

    setFont(doc, "", 11);
    setColor(doc, colorText);
    doc.cell(0, 6, opts.ReportTitle.empty() ? opts.biLabel("Raport walidacji", "Validation Report") : opts.ReportTitle,
             Next::NewLine, Align::Left);
    doc.ln(1);

    setFont(doc, "", 8);
    setColor(doc, colorMuted);
    std::string dateLine = opts.biLabel("Data", "Date") + ": " + ctx.localDate;
    if (!opts.PreparedBy.empty()) dateLine += "  |  " + opts.biLabel("Przygotował", "Prepared by") + ": " + opts.PreparedBy;
    doc.cell(0, 5, dateLine, Next::NewLine, Align::Left);
    doc.ln(2);

    doc.setDrawColor(colorAccent);
    doc.setLineWidth(0.5);
    doc.line(marginLeft, doc.y(), rightX, doc.y());
    doc.setY(doc.y() + 4);
}

void pdfFooter(Document& doc, const ReportContext& ctx) {
    const PDFOptions& opts = ctx.options;
    doc.setXY(marginLeft, footerY);
    setFont(doc, "", 7);
    setColor(doc, colorMuted);
    std::string page = "Page " + decimal(doc.pageNo()) + " / " + decimal(doc.totalPages());
    if (opts.showFooterDate()) {
        doc.cell(94, 4, ctx.utcStamp, Next::Right, Align::Left);
        doc.cell(94, 4, page, Next::NewLine, Align::Right);
    } else {
        doc.cell(188, 4, page, Next::NewLine, Align::Right);
    }
    if (opts.showFooterMeta()) {
        setFont(doc, "", 6);
        doc.cell(188, 4, "Valmoro | Walidator FA(3) | v" + ctx.result.ValidatorVersion, Next::Right, Align::Center);
    }
}

}  // namespace valmoro::report::pdf
