// Invoice kind and correction rules (art. 106j VAT Act for corrections). The
// kind is the first RodzajFaktury, compared ignoring letter case. "Present"
// means the element occurs at all (an empty element counts); the checks that
// need content look for a non-blank value inside the named block. A date or
// amount that does not read makes its rule pass: a malformed value is the
// schema's finding, not a business-rule one.
#include "logic/rules/kinds.hpp"

#include <optional>
#include <string>
#include <vector>

#include "logic/invoice/amount.hpp"
#include "logic/invoice/civil_date.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// Amounts within 0.02 of each other count as equal: corrections are written in
// the invoice's own currency with two decimals, and rounding of lines may move
// a total by a grosz or two. Compared in whole grosze.
constexpr Grosze kCorrectionTotalTolerance = 2;

std::string invoiceKind(const RuleContext& ctx) { return FirstElementValue(ctx, "RodzajFaktury"); }

bool isCorrectionInvoice(const RuleContext& ctx) { return isCorrection(invoiceKind(ctx)); }

bool hasChildValue(const RuleContext& ctx, std::string_view parent, std::string_view child) {
    return !AllChildValues(ctx, parent, child).empty();
}

// Direction check shared by 210 and 211: `type` is the TypKorekty it applies to,
// `direction` +1 when the correction must not raise the total beyond the
// tolerance, -1 when it must not lower it.
Outcome evaluateCorrectionDirection(const RuleContext& ctx, std::string_view type, int direction,
                                    std::string_view reason) {
    if (!isCorrectionInvoice(ctx) || FirstElementValue(ctx, "TypKorekty") != type) return Outcome::Pass();
    const CorrectionTotals totals = parseCorrectionTotals(ctx);
    if (!totals.OK) return Outcome::Pass();
    const Grosze corrected = *ToGrosze(totals.CorrectedExact);
    const Grosze original = *ToGrosze(totals.OriginalExact);
    const bool violated = direction > 0 ? corrected > original + kCorrectionTotalTolerance
                                        : corrected < original - kCorrectionTotalTolerance;
    if (!violated) return Outcome::Pass();
    return Outcome::Fail(std::string(reason) + "|corrected=" + textutil::FormatFixed(totals.Corrected, 2) +
                         "|original=" + textutil::FormatFixed(totals.Original, 2));
}

}  // namespace

CorrectionTotals parseCorrectionTotals(const RuleContext& ctx) {
    CorrectionTotals totals;
    const std::string corrected = FirstElementValue(ctx, "P_15");
    if (corrected.empty()) return totals;
    const ParsedDecimal correctedValue = ParseDecimal(corrected);
    const std::optional<ExactDecimal> correctedExact = ParseExactDecimal(corrected);
    if (!correctedValue.OK || !correctedExact || !ToGrosze(*correctedExact)) return totals;
    totals.Corrected = correctedValue.Value;
    totals.CorrectedExact = *correctedExact;

    // The schema keeps the total before correction in P_15ZK; a P_15 inside
    // DaneFaKorygowanej is read as well for writers that put it there.
    std::string original = FirstElementValue(ctx, "P_15ZK");
    if (original.empty()) {
        const std::vector<std::string> inside = AllChildValues(ctx, "DaneFaKorygowanej", "P_15");
        if (!inside.empty()) original = inside.front();
    }
    if (original.empty()) return totals;
    const ParsedDecimal originalValue = ParseDecimal(original);
    const std::optional<ExactDecimal> originalExact = ParseExactDecimal(original);
    if (!originalValue.OK || !originalExact || !ToGrosze(*originalExact)) return totals;
    totals.Original = originalValue.Value;
    totals.OriginalExact = *originalExact;
    totals.OK = true;
    return totals;
}

Outcome evaluateBUS010(const RuleContext& ctx) {
    if (!isCorrectionInvoice(ctx)) return Outcome::Pass();
    if (!ElementExists(ctx, "DaneFaKorygowanej") || !hasChildValue(ctx, "DaneFaKorygowanej", "NrFaKorygowanej")) {
        return Outcome::Fail("KSEF-BUS-010_MISSING_CORRECTED_INVOICE_REF");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS011(const RuleContext& ctx) {
    if (isCorrectionInvoice(ctx)) return Outcome::Pass();
    if (ElementExists(ctx, "DaneFaKorygowanej")) return Outcome::Fail("KSEF-BUS-011_FORBIDDEN_DANEFAKORYGOWANEJ_BLOCK");
    if (ElementExists(ctx, "TypKorekty")) return Outcome::Fail("KSEF-BUS-011_FORBIDDEN_TYPKOREKTY");
    if (ElementExists(ctx, "PrzyczynaKorekty")) return Outcome::Fail("KSEF-BUS-011_FORBIDDEN_PRZYCZYNAKOREKTY");
    return Outcome::Pass();
}

Outcome evaluateBUS012(const RuleContext& ctx) {
    if (!isCorrectionInvoice(ctx)) return Outcome::Pass();
    const std::optional<CivilDate> issued = ParseISODate(FirstElementValue(ctx, "P_1"));
    if (!issued) return Outcome::Pass();
    for (const std::string& text : AllChildValues(ctx, "DaneFaKorygowanej", "DataWystFaKorygowanej")) {
        const std::optional<CivilDate> corrected = ParseISODate(text);
        if (corrected && *corrected > *issued) return Outcome::Fail("KSEF-BUS-012_CORRECTED_DATE_AFTER_CORRECTION");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS020(const RuleContext& ctx) {
    if (!isInvoiceType(invoiceKind(ctx), "ZAL")) return Outcome::Pass();
    if (!ElementExists(ctx, "Zamowienie")) return Outcome::Fail("KSEF-BUS-020_ZAL_MISSING_ZAMOWIENIE");
    if (!hasChildValue(ctx, "Zamowienie", "WartoscZamowienia")) {
        return Outcome::Fail("KSEF-BUS-020_ZAL_MISSING_ORDER_AMOUNT");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS021(const RuleContext& ctx) {
    if (!isInvoiceType(invoiceKind(ctx), "ROZ")) return Outcome::Pass();
    if (!ElementExists(ctx, "FakturaZaliczkowa")) return Outcome::Fail("KSEF-BUS-021_ROZ_MISSING_ADVANCE_REF");
    return Outcome::Pass();
}

Outcome evaluateBUS029(const RuleContext& ctx) {
    if (!isCorrectionInvoice(ctx)) return Outcome::Pass();
    if (!ElementExists(ctx, "PrzyczynaKorekty")) return Outcome::Fail("KSEF-BUS-029_CORRECTION_MISSING_REASON");
    return Outcome::Pass();
}

Outcome evaluateBUS131(const RuleContext& ctx) {
    // Presence only: an empty TypKorekty is the schema's and rule 136's concern.
    if (!isCorrectionInvoice(ctx)) return Outcome::Pass();
    if (!ElementExists(ctx, "TypKorekty")) return Outcome::Fail("KSEF-BUS-131_KOR_MISSING_TYP_KOREKTY");
    return Outcome::Pass();
}

Outcome evaluateBUS133(const RuleContext& ctx) {
    // A correction without the block at all is rule 010's finding, not this one's.
    if (!isCorrectionInvoice(ctx) || !ElementExists(ctx, "DaneFaKorygowanej")) return Outcome::Pass();
    if (!hasChildValue(ctx, "DaneFaKorygowanej", "DataWystFaKorygowanej")) {
        return Outcome::Fail("KSEF-BUS-133_KOR_MISSING_CORRECTION_DATE");
    }
    return Outcome::Pass();
}

Outcome evaluateBUS135(const RuleContext& ctx) {
    if (isCorrectionInvoice(ctx) || isSettledByAdvances(ctx)) return Outcome::Pass();
    const std::string total = FirstElementValue(ctx, "P_15");
    if (total.empty()) return Outcome::Pass();
    const ParsedDecimal value = ParseDecimal(total);
    if (!value.OK || value.Value > 0) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-135_NON_KOR_P15_NOT_POSITIVE: P_15=" + textutil::FormatFixed(value.Value, 2));
}

Outcome evaluateBUS136(const RuleContext& ctx) {
    if (!isCorrectionInvoice(ctx)) return Outcome::Pass();
    const std::string type = FirstElementValue(ctx, "TypKorekty");
    if (type.empty() || type == "1" || type == "2" || type == "3") return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-136_INVALID_TYP_KOREKTY: " + type);
}

Outcome evaluateBUS210(const RuleContext& ctx) {
    return evaluateCorrectionDirection(ctx, "1", +1, "KSEF-BUS-210_DECREASE_CORRECTION_TOTAL_MISMATCH");
}

Outcome evaluateBUS211(const RuleContext& ctx) {
    return evaluateCorrectionDirection(ctx, "2", -1, "KSEF-BUS-211_INCREASE_CORRECTION_TOTAL_MISMATCH");
}

}  // namespace valmoro::logic
