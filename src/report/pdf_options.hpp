// Settings of the PDF report: header texts, language and the show/hide
// switches. A switch left unset takes its default, so a default-constructed
// record means "everything at its default".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace valmoro::report {

struct PDFOptions {
    std::string CompanyName;
    std::string ReportTitle;
    std::string PreparedBy;
    std::string Notes;
    std::optional<bool> ShowPassFiles;
    std::optional<bool> ShowBranding;
    std::optional<bool> ShowFooterMeta;
    std::optional<bool> ShowFooterDate;
    std::optional<bool> ShowWarnings;
    std::optional<bool> ShowEvidence;
    std::optional<bool> ShowSourcePreview;
    std::optional<bool> ShowQuotes;
    std::optional<bool> ShowLegalBasis;
    std::string Language;  // "both" (default), "pl" or "en"
    std::optional<bool> ShowFileIndex;
    std::optional<bool> PageBreakPerFile;
    std::string LogoPath;

    bool showPass() const { return ShowPassFiles.value_or(true); }
    bool showBranding() const { return ShowBranding.value_or(true); }
    bool showFooterMeta() const { return ShowFooterMeta.value_or(true); }
    bool showFooterDate() const { return ShowFooterDate.value_or(true); }
    bool showWarnings() const { return ShowWarnings.value_or(true); }
    bool showEvidence() const { return ShowEvidence.value_or(true); }
    bool showSourcePreview() const { return ShowSourcePreview.value_or(true); }
    bool showQuotes() const { return ShowQuotes.value_or(true); }
    bool showLegalBasis() const { return ShowLegalBasis.value_or(true); }
    bool showFileIndex() const { return ShowFileIndex.value_or(true); }
    bool pageBreakPerFile() const { return PageBreakPerFile.value_or(false); }

    std::string_view lang() const { return Language.empty() ? std::string_view("both") : std::string_view(Language); }
    // "Polski | English" in language both, one of the two otherwise.
    std::string biLabel(std::string_view pl, std::string_view en) const {
        if (lang() == "en") return std::string(en);
        if (lang() == "pl") return std::string(pl);
        std::string out(pl);
        out += " | ";
        out += en;
        return out;
    }
    // Texts taken from the result pass through these before they are drawn.
    std::string_view plText(std::string_view text) const { return Language == "en" ? std::string_view() : text; }
    std::string_view enText(std::string_view text) const { return Language == "pl" ? std::string_view() : text; }
};

}  // namespace valmoro::report
