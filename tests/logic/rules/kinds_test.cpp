// Invoice kind and correction rules: a table of failing and passing edits of the
// base invoice per rule, with the edges that matter (kinds in any letter case,
// present versus non-blank, skipped dates, the P_15ZK fall-back, the 0.02
// tolerance of the direction rules, %.2f amounts).
#include "logic/rules/kinds.hpp"

#include <gtest/gtest.h>

#include "invoice_edits.hpp"
#include "set_value.hpp"

namespace valmoro::logic::testing {
namespace {

// Returns the base invoice by value, so every edit below works on its own copy and no table row
// sees another row's changes.
std::string Base() { return BaseInvoice(); }

// The correction data that follows RodzajFaktury in a correction invoice.
std::string CorrectionData(std::string_view type = "1", std::string_view correctedDate = "2026-02-10",
                           std::string_view correctedNumber = "FV/2026/02/001") {
    // The reason, type, date and number are spliced in verbatim. An empty argument writes an empty
    // element and a blank one writes a blank element, which the BUS-010 and BUS-133 rows use. The
    // default date 2026-02-10 comes before the base's P_1 of 2026-03-10, so the default correction
    // passes BUS-012. Joining two of these blocks, as one BUS-012 row does, gives two sets of
    // correction elements, with only the second date later than P_1.
    return "\n\t\t<PrzyczynaKorekty>Błędna cena</PrzyczynaKorekty>\n\t\t<TypKorekty>" + std::string(type) +
           "</TypKorekty>\n\t\t<DaneFaKorygowanej>\n\t\t\t<DataWystFaKorygowanej>" + std::string(correctedDate) +
           "</DataWystFaKorygowanej>\n\t\t\t<NrFaKorygowanej>" + std::string(correctedNumber) +
           "</NrFaKorygowanej>\n\t\t\t<NrKSeFN>1</NrKSeFN>\n\t\t</DaneFaKorygowanej>";
}

// `xml` with correction data after RodzajFaktury.
std::string WithCorrectionData(std::string xml, std::string_view data) {
    // The anchor is the FaWiersz opening as the base writes it, newline and two tabs included. Any
    // block passed here, such as the advance reference of the settlement invoice below, lands at
    // that same spot ahead of the invoice lines.
    return InsertBefore(std::move(xml), "\n\t\t<FaWiersz>", data);
}

// A clean correction (kind KOR, type 1, corrected invoice of 2026-02-10).
std::string Correction(std::string_view kind = "KOR") {
    // Kind and data are edited at separate anchors, so their order does not matter. Passing
    // KOR_ZAL or KOR_ROZ gives the other correction kinds with the same clean data.
    return WithCorrectionData(WithKind(Base(), kind), CorrectionData());
}

// A correction of the given type whose total before correction is P_15ZK.
std::string CorrectionWithTotals(std::string_view type, std::string_view total, std::string_view before) {
    // The type decides which direction rule applies: "1" puts the invoice under BUS-210 (no
    // raise), and "2", also written " 2 ", puts it under BUS-211 (no lowering).
    std::string xml = WithCorrectionData(WithKind(Base(), "KOR"), CorrectionData(type));
    // P_15 holds the corrected total. For example, a total of 46.03 against a before-total of
    // 46.00 differs by 0.03, beyond the 0.02 tolerance, so BUS-210 reports corrected=46.03 and
    // original=46.00.
    xml = SetValue(std::move(xml), "P_15", total);
    // An empty `before` still writes an empty P_15ZK element. The fall-back row relies on this to
    // have the original total taken from the P_15 it places inside DaneFaKorygowanej.
    return InsertBefore(std::move(xml), "\n\t\t<Adnotacje>", "\n\t\t<P_15ZK>" + std::string(before) + "</P_15ZK>");
}

// Places an order block ahead of the payment section. The ZAL rows pass a Zamowienie whose
// WartoscZamowienia is either empty, which fails, or 0, which passes because the value is present.
std::string WithOrder(std::string xml, std::string_view order) {
    return InsertBefore(std::move(xml), "\n\t\t<Platnosc>", order);
}

// Each row gives a case name, the one rule it runs, the invoice text and the expected outcome.
// That outcome is "OK" or the reason code, with any details after a colon or as pipe-separated
// fields. Amounts are printed with two decimals, so "-5,5" with its comma shows as -5.50.
std::vector<RuleCase> Cases() {
    // Built once and shared by most correction rows. Rows that need a variant pass it through
    // Replace, RemoveElement or SetValue and use the returned text.
    const std::string kor = Correction();
    // A settlement invoice naming one advance invoice, inserted through WithCorrectionData only
    // for its anchor. With this reference, BUS-135 accepts a P_15 of 0.00 but still reports -1.00.
    const std::string settled =
        WithCorrectionData(WithKind(Base(), "ROZ"), "<FakturaZaliczkowa><NrKSeFZN>1</NrKSeFZN></FakturaZaliczkowa>");
    // Kinds appear in mixed case and with a trailing space ("ZAL ", "roz", "kor_zal"), and every
    // such row expects the rule to fire. This shows the rules compare kinds regardless of letter
    // case and surrounding blanks.
    return {
        // KSEF-BUS-010: a correction names the corrected invoice.
        {"clean correction", "KSEF-BUS-010", kor, "OK"},
        {"VAT invoice", "KSEF-BUS-010", Base(), "OK"},
        {"no DaneFaKorygowanej", "KSEF-BUS-010", WithKind(Base(), "KOR"), "KSEF-BUS-010_MISSING_CORRECTED_INVOICE_REF"},
        {"kor_zal in small letters is a correction", "KSEF-BUS-010", WithKind(Base(), "kor_zal"),
         "KSEF-BUS-010_MISSING_CORRECTED_INVOICE_REF"},
        {"empty NrFaKorygowanej", "KSEF-BUS-010",
         WithCorrectionData(WithKind(Base(), "KOR_ROZ"), CorrectionData("1", "2026-02-10", "")),
         "KSEF-BUS-010_MISSING_CORRECTED_INVOICE_REF"},

        // KSEF-BUS-011: correction data only on corrections, reported in order.
        {"clean VAT", "KSEF-BUS-011", Base(), "OK"},
        {"correction with its data", "KSEF-BUS-011", kor, "OK"},
        {"VAT with DaneFaKorygowanej", "KSEF-BUS-011", WithCorrectionData(Base(), CorrectionData()),
         "KSEF-BUS-011_FORBIDDEN_DANEFAKORYGOWANEJ_BLOCK"},
        {"VAT with type and reason", "KSEF-BUS-011",
         WithCorrectionData(Base(), "<PrzyczynaKorekty>x</PrzyczynaKorekty><TypKorekty>1</TypKorekty>"),
         "KSEF-BUS-011_FORBIDDEN_TYPKOREKTY"},
        {"VAT with an empty reason", "KSEF-BUS-011", WithCorrectionData(Base(), "<PrzyczynaKorekty/>"),
         "KSEF-BUS-011_FORBIDDEN_PRZYCZYNAKOREKTY"},

        // KSEF-BUS-012: the corrected invoice does not postdate the correction (P_1 2026-03-10).
        {"corrected earlier", "KSEF-BUS-012", kor, "OK"},
        {"corrected the same day", "KSEF-BUS-012",
         WithCorrectionData(WithKind(Base(), "KOR"), CorrectionData("1", "2026-03-10")), "OK"},
        {"corrected a day later", "KSEF-BUS-012",
         WithCorrectionData(WithKind(Base(), "KOR"), CorrectionData("1", "2026-03-11")),
         "KSEF-BUS-012_CORRECTED_DATE_AFTER_CORRECTION"},
        {"impossible date skipped", "KSEF-BUS-012",
         WithCorrectionData(WithKind(Base(), "KOR"), CorrectionData("1", "2024-02-30")), "OK"},
        {"later date after a skipped one", "KSEF-BUS-012",
         WithCorrectionData(WithKind(Base(), "KOR"),
                            CorrectionData("1", "2024-02-30") + CorrectionData("1", "2026-04-01")),
         "KSEF-BUS-012_CORRECTED_DATE_AFTER_CORRECTION"},
        {"unreadable P_1", "KSEF-BUS-012",
         SetValue(WithCorrectionData(WithKind(Base(), "KOR"), CorrectionData("1", "2026-04-01")), "P_1", "10.03.2026"),
         "OK"},
        {"not a correction", "KSEF-BUS-012", WithCorrectionData(Base(), CorrectionData("1", "2026-04-01")), "OK"},

        // KSEF-BUS-020: an advance invoice describes its order.
        {"VAT without order", "KSEF-BUS-020", Base(), "OK"},
        {"ZAL without order", "KSEF-BUS-020", WithKind(Base(), "ZAL "), "KSEF-BUS-020_ZAL_MISSING_ZAMOWIENIE"},
        {"ZAL with an empty order value", "KSEF-BUS-020",
         WithOrder(WithKind(Base(), "zal"), "<Zamowienie><WartoscZamowienia></WartoscZamowienia></Zamowienie>"),
         "KSEF-BUS-020_ZAL_MISSING_ORDER_AMOUNT"},
        {"ZAL with an order value", "KSEF-BUS-020",
         WithOrder(WithKind(Base(), "ZAL"), "<Zamowienie><WartoscZamowienia>0</WartoscZamowienia></Zamowienie>"), "OK"},

        // KSEF-BUS-021: a settlement invoice names its advance invoices.
        {"VAT", "KSEF-BUS-021", Base(), "OK"},
        {"ROZ without advances", "KSEF-BUS-021", WithKind(Base(), "roz"), "KSEF-BUS-021_ROZ_MISSING_ADVANCE_REF"},
        {"ROZ with an advance", "KSEF-BUS-021",
         WithCorrectionData(WithKind(Base(), "ROZ"), "<FakturaZaliczkowa><NrKSeFZN>1</NrKSeFZN></FakturaZaliczkowa>"),
         "OK"},

        // KSEF-BUS-029 and 131: presence of the reason and the type.
        {"correction with reason", "KSEF-BUS-029", kor, "OK"},
        {"correction without reason", "KSEF-BUS-029", RemoveElement(kor, "PrzyczynaKorekty"),
         "KSEF-BUS-029_CORRECTION_MISSING_REASON"},
        {"empty reason is present", "KSEF-BUS-029", Replace(kor, "Błędna cena", ""), "OK"},
        {"VAT without reason", "KSEF-BUS-029", Base(), "OK"},
        {"correction with type", "KSEF-BUS-131", kor, "OK"},
        {"correction without type", "KSEF-BUS-131", RemoveElement(kor, "TypKorekty"),
         "KSEF-BUS-131_KOR_MISSING_TYP_KOREKTY"},
        {"empty type is present", "KSEF-BUS-131", Replace(kor, "<TypKorekty>1</TypKorekty>", "<TypKorekty/>"), "OK"},

        // KSEF-BUS-133: the corrected invoice's issue date, when the block is there.
        {"with date", "KSEF-BUS-133", kor, "OK"},
        {"block without date", "KSEF-BUS-133", RemoveElement(kor, "DataWystFaKorygowanej"),
         "KSEF-BUS-133_KOR_MISSING_CORRECTION_DATE"},
        {"empty date", "KSEF-BUS-133", WithCorrectionData(WithKind(Base(), "KOR"), CorrectionData("1", " ")),
         "KSEF-BUS-133_KOR_MISSING_CORRECTION_DATE"},
        {"no block at all", "KSEF-BUS-133", WithKind(Base(), "KOR"), "OK"},

        // KSEF-BUS-135: a positive total on every other invoice.
        {"positive total", "KSEF-BUS-135", Base(), "OK"},
        {"zero total", "KSEF-BUS-135", SetValue(Base(), "P_15", "0"),
         "KSEF-BUS-135_NON_KOR_P15_NOT_POSITIVE: P_15=0.00"},
        {"negative with a comma", "KSEF-BUS-135", SetValue(Base(), "P_15", "-5,5"),
         "KSEF-BUS-135_NON_KOR_P15_NOT_POSITIVE: P_15=-5.50"},
        {"half a grosz rounds to even", "KSEF-BUS-135", SetValue(Base(), "P_15", "-0.125"),
         "KSEF-BUS-135_NON_KOR_P15_NOT_POSITIVE: P_15=-0.12"},
        {"not a number", "KSEF-BUS-135", SetValue(Base(), "P_15", "zero"), "OK"},
        {"no total", "KSEF-BUS-135", RemoveElement(Base(), "P_15"), "OK"},
        {"correction exempt", "KSEF-BUS-135", SetValue(kor, "P_15", "-100"), "OK"},
        // A settlement invoice whose advances paid everything leaves 0 to pay.
        {"settlement paid by advances", "KSEF-BUS-135", SetValue(settled, "P_15", "0.00"), "OK"},
        {"settlement without advance references", "KSEF-BUS-135",
         SetValue(WithKind(Base(), "ROZ"), "P_15", "0.00"), "KSEF-BUS-135_NON_KOR_P15_NOT_POSITIVE: P_15=0.00"},
        {"settlement with a negative total", "KSEF-BUS-135", SetValue(settled, "P_15", "-1.00"),
         "KSEF-BUS-135_NON_KOR_P15_NOT_POSITIVE: P_15=-1.00"},

        // KSEF-BUS-136: correction type 1, 2 or 3, exactly.
        {"type 1", "KSEF-BUS-136", kor, "OK"},
        {"type 4", "KSEF-BUS-136", Replace(kor, "<TypKorekty>1<", "<TypKorekty>4<"),
         "KSEF-BUS-136_INVALID_TYP_KOREKTY: 4"},
        {"type 01 is type 1", "KSEF-BUS-136", Replace(kor, "<TypKorekty>1<", "<TypKorekty>01<"), "OK"},
        {"type +3 is type 3", "KSEF-BUS-136", Replace(kor, "<TypKorekty>1<", "<TypKorekty>+3<"), "OK"},
        {"type 04", "KSEF-BUS-136", Replace(kor, "<TypKorekty>1<", "<TypKorekty>04<"),
         "KSEF-BUS-136_INVALID_TYP_KOREKTY: 4"},
        {"type 2 between spaces", "KSEF-BUS-136", Replace(kor, "<TypKorekty>1<", "<TypKorekty> 2 <"), "OK"},
        {"empty type", "KSEF-BUS-136", Replace(kor, "<TypKorekty>1<", "<TypKorekty><"), "OK"},
        {"not a correction", "KSEF-BUS-136", WithCorrectionData(Base(), "<TypKorekty>4</TypKorekty>"), "OK"},

        // KSEF-BUS-210: a type-1 correction does not raise the total beyond 0.02.
        {"within tolerance", "KSEF-BUS-210", CorrectionWithTotals("1", "100.01", "100"), "OK"},
        // Exactly 0.02 is within it whatever the amounts (46.02 - 46.00 is
        // 0.0200000000000031 in binary floating point).
        {"exactly 0.02 above", "KSEF-BUS-210", CorrectionWithTotals("1", "46.02", "46.00"), "OK"},
        {"0.03 above", "KSEF-BUS-210", CorrectionWithTotals("1", "46.03", "46.00"),
         "KSEF-BUS-210_DECREASE_CORRECTION_TOTAL_MISMATCH|corrected=46.03|original=46.00"},
        {"raised", "KSEF-BUS-210", CorrectionWithTotals("1", "100.05", "100"),
         "KSEF-BUS-210_DECREASE_CORRECTION_TOTAL_MISMATCH|corrected=100.05|original=100.00"},
        {"type 2 is not checked here", "KSEF-BUS-210", CorrectionWithTotals("2", "100.05", "100"), "OK"},
        {"no total before correction", "KSEF-BUS-210",
         SetValue(WithCorrectionData(WithKind(Base(), "KOR"), CorrectionData("1")), "P_15", "99999"), "OK"},
        {"unreadable total before correction", "KSEF-BUS-210", CorrectionWithTotals("1", "100.05", "sto"), "OK"},
        {"P_15 inside DaneFaKorygowanej", "KSEF-BUS-210",
         SetValue(WithCorrectionData(WithKind(Base(), "KOR"),
                                     Replace(CorrectionData("1"), "<NrKSeFN>", "<P_15>100</P_15><NrKSeFN>")),
                  "P_15", "100.05"),
         "KSEF-BUS-210_DECREASE_CORRECTION_TOTAL_MISMATCH|corrected=100.05|original=100.00"},
        {"P_15ZK blank falls back", "KSEF-BUS-210",
         Replace(CorrectionWithTotals("1", "100.05", ""), "<NrKSeFN>", "<P_15>100</P_15><NrKSeFN>"),
         "KSEF-BUS-210_DECREASE_CORRECTION_TOTAL_MISMATCH|corrected=100.05|original=100.00"},
        {"not a correction", "KSEF-BUS-210",
         InsertBefore(SetValue(WithCorrectionData(Base(), "<TypKorekty>1</TypKorekty>"), "P_15", "100.05"),
                      "\n\t\t<Adnotacje>", "<P_15ZK>100</P_15ZK>"),
         "OK"},

        // KSEF-BUS-211: a type-2 correction does not lower the total beyond 0.02.
        {"within tolerance", "KSEF-BUS-211", CorrectionWithTotals("2", "99.99", "100"), "OK"},
        {"lowered", "KSEF-BUS-211", CorrectionWithTotals("2", "99.90", "100"),
         "KSEF-BUS-211_INCREASE_CORRECTION_TOTAL_MISMATCH|corrected=99.90|original=100.00"},
        {"type 1 is not checked here", "KSEF-BUS-211", CorrectionWithTotals("1", "99.90", "100"), "OK"},
        {"type 2 between spaces counts", "KSEF-BUS-211", CorrectionWithTotals(" 2 ", "99.90", "100"),
         "KSEF-BUS-211_INCREASE_CORRECTION_TOTAL_MISMATCH|corrected=99.90|original=100.00"},
    };
}

// Parameterised fixture with no state of its own; each instance receives one RuleCase through
// GetParam.
class KindRules : public ::testing::TestWithParam<RuleCase> {};

// Running the row's rule and comparing its outcome with the expected text is left to
// ExpectOutcome, so each row passes or fails on its own.
TEST_P(KindRules, Outcome) { ExpectOutcome(GetParam()); }

// Cases() runs once when the suite is registered, and each row becomes an instance named
// Table/KindRules.Outcome/N after its position in the vector.
INSTANTIATE_TEST_SUITE_P(Table, KindRules, ::testing::ValuesIn(Cases()));

// Checks the parsed amounts themselves, which the table cannot see because it only compares
// outcome text.
TEST(CorrectionTotals, ReadsTheTotalBeforeCorrection) {
    // The corrected total uses a decimal comma and the earlier total a leading plus, so both
    // spellings must be read: "-12,50" gives -12.5 and "+200" gives 200.
    const std::string xml = CorrectionWithTotals("1", "-12,50", "+200");
    const RuleContext ctx(xml);
    const CorrectionTotals totals = parseCorrectionTotals(ctx);
    EXPECT_TRUE(totals.OK);
    // Exact equality is sound here because -12.5 and 200 are exactly representable as doubles.
    EXPECT_EQ(totals.Corrected, -12.5);
    EXPECT_EQ(totals.Original, 200);

    // This invoice has only the top-level P_15, so removing it leaves no corrected total. OK must
    // then be false even though P_15ZK is still present.
    const std::string noTotal = RemoveElement(xml, "P_15");
    // A new context is built over the edited text; ctx still refers to the unedited invoice.
    const RuleContext noTotalCtx(noTotal);
    EXPECT_FALSE(parseCorrectionTotals(noTotalCtx).OK);
}

}  // namespace
}  // namespace valmoro::logic::testing
