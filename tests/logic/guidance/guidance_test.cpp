// Failure guidance on failed findings: the key of a reason code, constant rows,
// rows formatted at run time, date hints, evidence lines and the generic
// fallback, each on a small invoice derived from the clean base invoice.
#include "logic/guidance/guidance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include "logic/engine/evaluation.hpp"
#include "logic/guidance/guidance_table.hpp"
#include "logic/rule_test_support.hpp"

namespace valmoro::logic {
namespace {

using testing::BaseInvoice;
using testing::Day;
using testing::RemoveElement;
using testing::Replace;

// A registry entry with its own problem and what-to-fix texts (what the
// evaluation contract copies into every result before the guidance runs).
RegistryRule registryRule(std::string id = "KSEF-BUS-900") {
    // The texts are distinctive so a test can tell whether guidance replaced them. The row cases
    // require that ProblemPL and FixEN no longer equal these.
    RegistryRule r;
    r.RuleID = std::move(id);
    r.ValidationType = "LOGIC_RULE";
    r.TitlePL = "Tytuł reguły";
    r.TitleEN = "Rule title";
    r.ProblemPL = "problem z rejestru";
    r.ProblemEN = "registry problem";
    r.WhatToFixPL = "poprawka z rejestru";
    r.WhatToFixEN = "registry fix";
    return r;
}

// The finding of a rule that failed with `code` on `xml`, completed by the guidance.
report::TriggeredRule finding(std::string_view code, const std::string& xml,
                              std::optional<ReferenceDate> reference = std::nullopt,
                              const RegistryRule& rule = registryRule()) {
    // The reference date, when given, reaches the context, so date rules count from it.
    const RuleContext ctx(xml, reference);
    // This fills the result the way the evaluation contract does: registry texts are copied first,
    // then the guidance runs. Result is "FAIL" because a passed result is left alone (see
    // PassedResultsAreLeftAlone).
    report::TriggeredRule r;
    r.RuleID = rule.RuleID;
    r.Result = "FAIL";
    r.ReasonCode = std::string(code);
    r.ProblemPL = rule.ProblemPL;
    r.ProblemEN = rule.ProblemEN;
    r.FixPL = rule.WhatToFixPL;
    r.FixEN = rule.WhatToFixEN;
    applyTriggeredRuleGuidance(r, rule, ctx);
    return r;
}

// Gives the 1-based line of the first occurrence of text by counting the newlines before it. The
// text must occur in xml.
std::int64_t lineOf(const std::string& xml, std::string_view text) {
    const std::size_t at = xml.find(text);
    return 1 + std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(at), '\n');
}

// Switches the base invoice to EUR and adds a PLN VAT amount only for bracket 1. P_14_2W stays
// absent, which the 003 and 114 cases depend on.
std::string euroInvoice() {
    std::string xml = Replace(BaseInvoice(), "<KodWaluty>PLN</KodWaluty>", "<KodWaluty>EUR</KodWaluty>");
    return Replace(xml, "<P_14_1>69.00</P_14_1>", "<P_14_1>69.00</P_14_1>\n\t\t<P_14_1W>293.25</P_14_1W>");
}

TEST(GuidanceKey, CutAtTheLineMarkerThenAtTheFirstColon) {
    // The key is cut at the first colon, dropping the free text after it.
    EXPECT_EQ(guidanceKey("KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=10.00 Bucket=9.00"),
              "KSEF-BUS-104_LINE_SUM_MISMATCH_23");
    EXPECT_EQ(guidanceKey("KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH|xml_line=12"), "KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH");
    // Pipe parts other than xml_line are kept, so this whole code is its own key.
    EXPECT_EQ(guidanceKey("KSEF-BUS-172_NONPOSITIVE_QUANTITY|line=2|P_8B=0"), "KSEF-BUS-172_NONPOSITIVE_QUANTITY|line=2|P_8B=0");
    // The code has both a colon and an xml_line marker. The key is cut at the colon either way.
    EXPECT_EQ(guidanceKey("KSEF-BUS-140_ZERO_VALUE_LINE: line 3 P_11=0|xml_line=41"), "KSEF-BUS-140_ZERO_VALUE_LINE");
}

TEST(Guidance, ConstantRowThroughTheEvaluationContract) {
    std::string error;
    // This case uses the real embedded registry and safeEvaluateRule, not the finding() helper, so
    // the whole path from evaluation to guidance is checked.
    const std::optional<Registry> registry = LoadEmbeddedRegistry(&error);
    ASSERT_TRUE(registry) << error;
    const auto rule = std::find_if(registry->Rules.begin(), registry->Rules.end(),
                                   [](const RegistryRule& r) { return r.RuleID == "KSEF-BUS-126"; });
    ASSERT_NE(rule, registry->Rules.end());
    RegistryRule enforced = *rule;
    enforced.ValidationType = "LOGIC_RULE";

    // Removing Podmiot2 is what makes rule 126 fail with the asserted code.
    const std::string xml = RemoveElement(BaseInvoice(), "Podmiot2");
    const RuleContext ctx(xml);
    const report::TriggeredRule r = safeEvaluateRule(enforced, &ctx);
    ASSERT_EQ(r.ReasonCode, "KSEF-BUS-126_PODMIOT2_MISSING");
    EXPECT_NE(r.ProblemPL.find("Podmiot2"), std::string::npos);
    EXPECT_NE(r.FixEN.find("Podmiot2"), std::string::npos);
    EXPECT_EQ(r.EvidencePath, "/Faktura/Podmiot2");
    EXPECT_EQ(r.EvidenceValue, "Podmiot2=brak / missing");
    EXPECT_EQ(r.CorrectionHint, "+ <Podmiot2>");
    // The element is absent: the line is the end tag of the element it belongs in.
    EXPECT_EQ(r.EvidenceLine, lineOf(xml, "</Faktura>"));
    EXPECT_EQ(r.EvidenceType, "missing");
}

TEST(Guidance, ConstantRowWithItsEvidence) {
    // P_15 is raised from 423.00 to 500.00, so the 043 evidence gives delta 500 − 423 = 77.00.
    const std::string xml = Replace(BaseInvoice(), "<P_15>423.00</P_15>", "<P_15>500.00</P_15>");
    const report::TriggeredRule r = finding("KSEF-BUS-043_TOTAL_MISMATCH", xml);
    EXPECT_EQ(r.ProblemEN,
              "Invoice gross amount (P_15 — total payable) is not consistent with the sum of all net buckets (P_13_x — "
              "net amounts by rate) and VAT buckets (P_14_x — VAT amounts by rate).");
    EXPECT_EQ(r.FixPL,
              "Przelicz podsumowanie faktury i uzgodnij: P_15 (brutto) = suma kwot netto (P_13_x) + suma kwot VAT "
              "(P_14_x). Tolerancja zaokrągleń: 0,02 PLN łącznie.");
    EXPECT_EQ(r.EvidencePath, "/Faktura/Fa/P_15");
    EXPECT_EQ(r.EvidenceValue, "P_15=500.00; expected=423.00; delta=77.00");
    EXPECT_EQ(r.CorrectionHint, "P_15 = Σ P_13_x + Σ P_14_x");
    // A fixed line of BaseInvoice's text. Changing that invoice's layout changes this expectation.
    EXPECT_EQ(r.EvidenceLine, 43);
    EXPECT_EQ(r.EvidenceType, "value");
}

// One row case: the reason code, the invoice, the expected English problem, and the evidence path,
// value and hint.
struct RowCase {
    std::string name;
    std::string code;
    std::string xml;
    std::string problemEN;  // expected text, or a fragment when `fragment` is set
    std::string path;
    std::string value;
    std::string hint;
    // When set, problemEN only has to occur somewhere in the produced text.
    bool fragment = false;
};

// gtest uses this overload to print a parameter, so failures show the case name instead of raw
// bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class GuidanceRows : public ::testing::TestWithParam<RowCase> {};

// Besides the listed fields, every row must overwrite the registry's Polish problem and English
// fix.
TEST_P(GuidanceRows, FillTheFinding) {
    const RowCase& c = GetParam();
    const report::TriggeredRule r = finding(c.code, c.xml);
    if (c.fragment) {
        EXPECT_NE(r.ProblemEN.find(c.problemEN), std::string::npos) << r.ProblemEN;
    } else {
        EXPECT_EQ(r.ProblemEN, c.problemEN);
    }
    EXPECT_EQ(r.EvidencePath, c.path);
    EXPECT_EQ(r.EvidenceValue, c.value);
    EXPECT_EQ(r.CorrectionHint, c.hint);
    EXPECT_NE(r.ProblemPL, "problem z rejestru");
    EXPECT_NE(r.FixEN, "registry fix");
}

// Points worth tracing. 071 reads its counts from the code's suffix: "_5_3" gives 5 lines, 3 with
// P_7, and "_5" alone gives "?". 115 switches to P_6_Do when OkresFa replaces P_6. 074 keeps empty
// places as "; ; ". 114 without a bucket shows the whole code as its value. 100 without P_15 gives
// Diff = 0 − 423 = −423.00. 072 names the line whose bucket is missing, or else the first line
// with the generic hint.
const RowCase kRowCases[] = {
    {"003 names the missing PLN field", "KSEF-BUS-003_MISSING_P_14_2W", euroInvoice(),
     "Foreign currency invoice is missing the P_14_2W field (VAT amount converted to PLN). This field is required "
     "for each rate bracket with a non-zero VAT amount; a bracket with zero VAT needs no conversion.",
     "/Faktura/Fa/P_14_2W", "KodWaluty=EUR", "+ <P_14_2W>"},
    {"007 bracket with the rate element found", "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1",
     Replace(euroInvoice(), "<P_1>", "<KursWalutyZ>4.25</KursWalutyZ>\n\t\t<P_1>"),
     "VAT conversion to PLN is incorrect: the PLN VAT amount (P_14_1W) matches none of the amounts the invoice's own "
     "figures give at the exchange rate (KursWalutyZ): the foreign currency VAT amount (P_14_1) converted, the tax on "
     "the converted net at the rate the invoice shows, or the sum of the lines' taxes converted. Difference exceeds "
     "PLN 0.02.",
     "/Faktura/Fa/P_14_1W", "KursWalutyZ=4.25; KodWaluty=EUR", "P_14_1W = P_14_1 × KursWalutyZ"},
    {"008 on a PLN invoice with a line rate", "KSEF-BUS-008_EXCHANGE_RATE_REDUNDANT_ON_PLN",
     Replace(BaseInvoice(), "<P_12>23</P_12>", "<P_12>23</P_12>\n\t\t\t<KursWaluty>1.0</KursWaluty>"),
     "PLN invoice contains KursWaluty field, which usually belongs on foreign currency invoices.", "/Faktura/Fa/KursWaluty",
     "KursWaluty=1.0; KodWaluty=PLN", "- <KursWaluty>"},
    {"041 VAT per bracket", "KSEF-BUS-041_VAT_MISMATCH_8PCT",
     Replace(BaseInvoice(), "<P_14_2>4.00</P_14_2>", "<P_14_2>9.00</P_14_2>"),
     "VAT amount for 8%/7% rate (P_14_2 — VAT amount) does not match net value (P_13_2 — net amount). Check the "
     "summary calculations.",
     "/Faktura/Fa/P_13_2 + /Faktura/Fa/P_14_2", "P_13_2=50.00; P_14_2=9.00", "P_14_2 = P_13_2 × 8%/7%"},
    {"070 names the repeated number", "KSEF-BUS-070_DUPLICATE_2",
     Replace(BaseInvoice(), "<NrWierszaFa>1</NrWierszaFa>", "<NrWierszaFa>2</NrWierszaFa>"),
     "Duplicate invoice line number (NrWierszaFa) detected: 2. Each line must have a unique number. This rule does "
     "not apply to correction invoices.",
     "/Faktura/Fa/FaWiersz/NrWierszaFa", "NrWierszaFa=2", "NrWiersza: unikalne"},
    {"071 with both counts", "KSEF-BUS-071_LINE_MISSING_NAME_5_3", BaseInvoice(), "Lines: 5, with P_7: 3",
     "/Faktura/Fa/FaWiersz/P_7", "lineCount=5; nameCount=3", "+ <P_7> (opis)", true},
    {"071 without counts", "KSEF-BUS-071_LINE_MISSING_NAME_5", BaseInvoice(), "Lines: ?, with P_7: ?",
     "/Faktura/Fa/FaWiersz/P_7", "lineCount=?; nameCount=?", "+ <P_7> (opis)", true},
    {"107 points at the negative element", "KSEF-BUS-107_NEGATIVE_VALUE: P_13_1 -100.00", BaseInvoice(),
     "Detected negative value in summary field P_13_1 on a non-correction invoice. Negative summary amounts indicate "
     "a data error.",
     "/Faktura/Fa/P_13_1", "P_13_1 -100.00", "≥ 0"},
    {"115 with the sale date", "KSEF-BUS-115_EXCESSIVE_DATE_GAP", BaseInvoice(),
     "Gap between delivery/service date (P_6 — sale date) and invoice issue date (P_1 — issue date) exceeds 30 days. "
     "The invoice should be issued closer to the transaction date.",
     "/Faktura/Fa/P_6", "P_1=2026-03-10; P_6=2026-03-09", "|P_1 − P_6| ≤ 30 dni"},
    {"115 with the period end", "KSEF-BUS-115_EXCESSIVE_DATE_GAP",
     Replace(BaseInvoice(), "<P_6>2026-03-09</P_6>", "<OkresFa><P_6_Od>2026-01-01</P_6_Od><P_6_Do>2026-01-31</P_6_Do></OkresFa>"),
     "(P_6_Do — sale date)", "/Faktura/Fa/OkresFa/P_6_Do", "P_1=2026-03-10; P_6_Do=2026-01-31",
     "|P_1 − P_6| ≤ 30 dni", true},
    {"124 names every NIP with its party, placed at the first",
     "KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot2/NIP=7815203944; Podmiot3/IDWew=2222222223-00001", BaseInvoice(),
     "Invalid NIP (tax identification number — wrong format or check digit): Podmiot2/NIP=7815203944; "
     "Podmiot3/IDWew=2222222223-00001. A NIP should consist of 10 digits and pass the weighted checksum validation; "
     "in an internal identifier IDWew the NIP before the dash is checked. KSeF rejects an invoice with such a NIP.",
     "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP", "Podmiot2/NIP=7815203944; Podmiot3/IDWew=2222222223-00001",
     "NIP: 10 cyfr z poprawną cyfrą kontrolną"},
    {"127 invalid flag", "KSEF-BUS-127_INVALID_BOOLEAN: P_23=3", BaseInvoice(),
     "Field P_23 has invalid value '3' (expected '1' or '2').", "/Faktura/Fa/Adnotacje/P_23", "P_23=3",
     "P_23 = 1 lub 2"},
    {"127 empty flag", "KSEF-BUS-127_EMPTY_BOOLEAN: P_17", BaseInvoice(), "Field P_17 is empty (expected '1' or '2').",
     "/Faktura/Fa/Adnotacje/P_17", "P_17=(empty)", "P_17 = 1 lub 2"},
    {"170 names the PLN field found", "KSEF-BUS-170_INCONSISTENT_CURRENCY_STATE|field=P_14_1W",
     Replace(RemoveElement(euroInvoice(), "KodWaluty"), "<P_1>", "<KursWaluty>4.2</KursWaluty>\n\t\t<P_1>"),
     "Invoice with currency (missing) contains exchange-rate field (P_14_1W or P_14_*W) — inconsistent state.",
     "/Faktura/Fa/P_14_1W", "P_14_1W=293.25; KodWaluty=(missing)", "- <P_14_1W>"},
    {"170 with a rate element", "KSEF-BUS-170_INCONSISTENT_CURRENCY_STATE|field=ExchangeRatePresent",
     Replace(BaseInvoice(), "<P_1>", "<KursWalutyZ>4.2</KursWalutyZ>\n\t\t<P_1>"),
     "Invoice with currency PLN contains exchange-rate field (KursWalutyZ or P_14_*W) — inconsistent state.",
     "/Faktura/Fa/KursWalutyZ", "KursWalutyZ=4.2; KodWaluty=PLN", "- <KursWalutyZ>"},
    {"200 from the code's parts", "KSEF-BUS-200_EXCHANGE_RATE_OUT_OF_BOUNDS|field=KursWaluty|value=0",
     BaseInvoice(), "Exchange rate (KursWaluty) is outside reasonable bounds (0.0001–10000).",
     "/Faktura/Fa/KursWaluty", "KursWaluty=0", "KursWaluty ∈ [0,0001; 10 000]"},
    {"114 with a bucket", "KSEF-BUS-114_MISSING_PLN_CONVERSION|bucket=P_14_2W", euroInvoice(), "P_14_2W",
     "/Faktura/Fa/P_14_*W", "KodWaluty=EUR; bucket=P_14_2W", "+ <P_14_2W>", true},
    {"114 without a bucket", "KSEF-BUS-114_MISSING_PLN_CONVERSION", euroInvoice(), "P_14_*W", "/Faktura/Fa/P_14_*W",
     "KodWaluty=EUR; KSEF-BUS-114_MISSING_PLN_CONVERSION", "+ <P_14_*W>", true},
    {"110 renames the pipe parts", "KSEF-BUS-110_NET_EXCEEDS_QTY_PRICE|line=3|net=120.00|max=100.00", BaseInvoice(),
     "P_11", "/Faktura/Fa/FaWiersz/P_11", "NrWierszaFa=3; P_11=120.00; P_8B×P_9A=100.00", "P_11 ≤ P_8B × P_9A", true},
    {"210 renames the amounts", "KSEF-BUS-210_DECREASE_CORRECTION_TOTAL_MISMATCH|corrected=120.00|original=100.00",
     BaseInvoice(), "TypKorekty = 1", "/Faktura/Fa/P_15", "P_15=120.00; P_15_original=100.00",
     "P_15 ≤ kwota pierwotna (TypKorekty=1)", true},
    {"172 without parts shows the whole code", "KSEF-BUS-172_NONPOSITIVE_QUANTITY", BaseInvoice(), "P_8B",
     "/Faktura/Fa/FaWiersz/P_8B", "KSEF-BUS-172_NONPOSITIVE_QUANTITY", "P_8B > 0", true},
    {"105 shows the sums", "KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=100.00 SumBuckets=90.00", BaseInvoice(),
     "P_13_x", "/Faktura/Fa", "SumLines=100.00 SumBuckets=90.00", "Σ P_13_x = Σ P_11 wierszy", true},
    {"100 with P_15", "KSEF-BUS-100_TOTAL_MISMATCH: P_15=500.00 Expected=423.00 (Diff=77.00)",
     Replace(BaseInvoice(), "<P_15>423.00</P_15>", "<P_15>500.00</P_15>"), "0.10", "/Faktura/Fa/P_15 vs SUM(P_13_*, P_14_*)",
     "P_15=500.00; Expected=423.00; Diff=77.00", "P_15 = Σ P_13_x + Σ P_14_x", true},
    {"100 without P_15", "KSEF-BUS-100_TOTAL_MISMATCH", RemoveElement(BaseInvoice(), "P_15"), "0.10",
     "/Faktura/Fa/P_15 vs SUM(P_13_*, P_14_*)", "Expected=423.00; Diff=-423.00", "P_15 = Σ P_13_x + Σ P_14_x", true},
    {"121 empty IDs is a constant", "KSEF-BUS-121_BUYER_ID_EMPTY", BaseInvoice(), "Podmiot2",
     "/Faktura/Podmiot2/DaneIdentyfikacyjne", "ID=pusty / empty", "NIP/NrVatUE ≠ puste", true},
    {"072 hint from the failing line", "KSEF-BUS-072_RATE_BUCKET_MISMATCH", RemoveElement(BaseInvoice(), "P_13_2"),
     "P_12", "/Faktura/Fa/FaWiersz/P_12", "NrWierszaFa=2; P_12=8; missingBucket=P_13_2", "+ <P_13_2>", true},
    {"072 hint without a failing line", "KSEF-BUS-072_RATE_BUCKET_MISMATCH", BaseInvoice(), "P_12",
     "/Faktura/Fa/FaWiersz/P_12", "NrWierszaFa=1; P_12=23", "+ <P_13_*>", true},
    {"081 bucket evidence", "KSEF-BUS-081_BUCKET_MISSING_8", RemoveElement(BaseInvoice(), "P_14_2"),
     "P_14_2", "/Faktura/Fa/FaWiersz/P_12 → /Faktura/Fa/P_13_2, P_14_2",
     "NrWierszaFa=2; P_12=8; P_13_2=50.00; P_14_2=missing", "+ <P_13_2> + <P_14_2>", true},
    {"059 formats the line number", "KSEF-BUS-059_GTU01_NO_DESCRIPTION: line 3", BaseInvoice(), "GTU_01",
     "/Faktura/Fa/FaWiersz/P_7", "line=3; GTU=GTU_01; P_7=(empty)", "+ <P_7> (GTU)", true},
    {"074 keeps empty places", "KSEF-BUS-074_EXEMPTION_BASIS_EMPTY",
     Replace(BaseInvoice(), "<P_19N>1</P_19N>", "<P_19>1</P_19>"), "P_19A", "/Faktura/Fa/Adnotacje/Zwolnienie",
     "P_19=1; ; ; ", "+ P_19A/P_19B/P_19C", true},
    {"094 without the country", "KSEF-BUS-094_TRIANGULAR_BUYER_COUNTRY_MISSING",
     Replace(BaseInvoice(), "<P_23>2</P_23>", "<P_23>1</P_23>"), "KodUE", "/Faktura/Podmiot2/DaneIdentyfikacyjne",
     "P_23=1; KodUE=(missing)", "+ KodUE=<UE poza PL> + NrVatUE", true},
    {"094 with a Polish buyer", "KSEF-BUS-094_TRIANGULAR_PL_BUYER",
     Replace(BaseInvoice(), "<P_23>2</P_23>", "<P_23>1</P_23>"), "identified in Poland",
     "/Faktura/Podmiot2/Adres/KodKraju", "P_23=1; KodKraju=PL", "KodUE=<UE poza PL>", true},
    {"045 names the first reverse-charge line", "KSEF-BUS-045_RC_FLAG_MISSING",
     Replace(BaseInvoice(), "<P_12>8</P_12>", "<P_12>oo</P_12>"), "'oo'", "/Faktura/Fa/Adnotacje/P_18",
     "NrWierszaFa=2; P_12=oo; P_18=2", "+ P_18=1", true},
    {"060 shows the role", "KSEF-BUS-060_JST_MISSING_PODMIOT3_ROLE_8",
     Replace(BaseInvoice(), "<JST>2</JST>", "<JST>1</JST>"), "JST", "/Faktura/Podmiot2/JST",
     "JST=1; Podmiot3.Rola=missing", "+ <Podmiot3> Rola=8", true},
    {"012 shows the later corrected date", "KSEF-BUS-012_CORRECTED_DATE_AFTER_CORRECTION",
     Replace(BaseInvoice(), "<RodzajFaktury>VAT</RodzajFaktury>",
             "<RodzajFaktury>KOR</RodzajFaktury><DaneFaKorygowanej><DataWystFaKorygowanej>2026-01-05"
             "</DataWystFaKorygowanej></DaneFaKorygowanej><DaneFaKorygowanej><DataWystFaKorygowanej>2026-04-01"
             "</DataWystFaKorygowanej></DaneFaKorygowanej>"),
     "DataWystFaKorygowanej", "/Faktura/Fa/DaneFaKorygowanej/DataWystFaKorygowanej",
     "P_1=2026-03-10; DataWystFaKorygowanej=2026-04-01", "DataWystFaKorygowanej ≤ P_1", true},
    {"032 has no evidence value", "KSEF-BUS-032_DATE_AND_PERIOD_COEXIST", BaseInvoice(), "OkresFa",
     "/Faktura/Fa/P_6 or /Faktura/Fa/OkresFa", "", "- P_6 lub - OkresFa", true},
};

// Runs FillTheFinding once for each entry of kRowCases.
INSTANTIATE_TEST_SUITE_P(Table, GuidanceRows, ::testing::ValuesIn(kRowCases));

TEST(Guidance, OneRowServesTwoCodes) {
    // Both codes resolve to one row, so their texts and hint match. Because the code has no pipe
    // parts, the evidence value is the whole code.
    const report::TriggeredRule net =
        finding("KSEF-BUS-195_MARGIN_LINE_HAS_NET: line 1 has P_11=10.00 on margin line (should be absent)", BaseInvoice());
    const report::TriggeredRule vat =
        finding("KSEF-BUS-195_MARGIN_LINE_HAS_VAT: line 2 has P_11Vat=5.00 on margin line (should be absent)", BaseInvoice());
    EXPECT_EQ(net.ProblemPL, vat.ProblemPL);
    EXPECT_EQ(net.FixEN, vat.FixEN);
    EXPECT_EQ(net.CorrectionHint, vat.CorrectionHint);
    EXPECT_EQ(vat.EvidencePath, "/Faktura/Fa/FaWiersz/FaWierszTyp");
    EXPECT_EQ(vat.EvidenceValue, "KSEF-BUS-195_MARGIN_LINE_HAS_VAT: line 2 has P_11Vat=5.00 on margin line (should be absent)");
}

// A hint with words has an English form; a formula reads the same in every
// language and has none.
TEST(Guidance, HintsWithWordsHaveAnEnglishForm) {
    struct Case {
        std::string code, hint, hintEN;
    };
    const Case cases[] = {
        {"KSEF-BUS-198_NIGHT_HOURS", "godz. ∉ 22:00–05:59", "time ∉ 22:00–05:59"},
        {"KSEF-BUS-043_TOTAL_MISMATCH", "P_15 = Σ P_13_x + Σ P_14_x", ""},
        // Decimals are written the Polish way in the Polish form.
        {"KSEF-BUS-101_BAD_MATH_23", "P_14_1 = P_13_1 × 0,23", "P_14_1 = P_13_1 × 0.23"},
        {"KSEF-BUS-124_INVALID_NIP_FORMAT", "NIP: 10 cyfr z poprawną cyfrą kontrolną",
         "NIP: 10 digits with a valid check digit"},
    };
    // Each code is checked for both the Polish hint and the English one. An empty English hint
    // means the hint has no English form.
    for (const Case& c : cases) {
        const report::TriggeredRule r = finding(c.code, BaseInvoice());
        EXPECT_EQ(r.CorrectionHint, c.hint) << c.code;
        EXPECT_EQ(r.CorrectionHintEN, c.hintEN) << c.code;
    }
    // The Polish form of every hint of the table is Polish: no English word
    // and no decimal point where Polish writes a comma.
    const std::regex english(R"(\b(or|and|lines|days|chars|empty|original|decimal|content|non-PL|weekday)\b|\d\.\d)");
    // The \d\.\d branch catches decimals such as 0.23 written with a point. The word boundaries
    // stop words like "order" from matching "or".
    for (const GuidanceRow& row : EmbeddedGuidanceTable().Rows()) {
        EXPECT_FALSE(std::regex_search(row.CorrectionHint, english)) << row.CorrectionHint;
    }
}

TEST(Guidance, DateHintsCountFromTheDateTheRuleUsed) {
    // 030: the run's reference date itself, whatever the clock says.
    const report::TriggeredRule future = finding("KSEF-BUS-030_FUTURE_DATE", BaseInvoice(), Day(2026, 1, 10));
    // The bound is the reference date passed in, 2026-01-10.
    EXPECT_EQ(future.CorrectionHint, "P_1 ≤ 2026-01-10");
    EXPECT_EQ(future.EvidenceValue, "P_1=2026-03-10");
    EXPECT_EQ(future.EvidencePath, "/Faktura/Fa/P_1");
    EXPECT_EQ(future.EvidenceLine, 35);

    // 168 and 169 count from the creation date (DataWytworzeniaFa 2026-03-10), as
    // their rules do, not from the reference date or the clock.
    const report::TriggeredRule farFuture = finding("KSEF-BUS-168_FAR_FUTURE_DATE", BaseInvoice(), Day(2020, 1, 1));
    // 60 days after the creation date 2026-03-10: 21 days to the end of March, 30 in April and 9
    // in May, giving 2026-05-09.
    EXPECT_EQ(farFuture.CorrectionHint, "P_1 ≤ 2026-05-09");
    EXPECT_EQ(farFuture.EvidenceValue, "P_1=2026-03-10");
    const report::TriggeredRule farPast = finding("KSEF-BUS-169_FAR_PAST_DATE", BaseInvoice(), Day(2020, 1, 1));
    // Five years before 2026-03-10 gives 2021-03-10.
    EXPECT_EQ(farPast.CorrectionHint, "P_1 ≥ 2021-03-10");

    // Without DataWytworzeniaFa the rules use the reference date's day.
    const std::string noStamp = RemoveElement(BaseInvoice(), "DataWytworzeniaFa");
    // 2026-01-10 plus 60 days: 21 days in January, 28 in February and 11 in March, giving
    // 2026-03-11.
    EXPECT_EQ(finding("KSEF-BUS-168_FAR_FUTURE_DATE", noStamp, Day(2026, 1, 10)).CorrectionHint, "P_1 ≤ 2026-03-11");
    EXPECT_EQ(finding("KSEF-BUS-169_FAR_PAST_DATE", noStamp, Day(2026, 1, 10)).CorrectionHint, "P_1 ≥ 2021-01-10");

    // The earliest passing P_1 for a creation date of 1 March 2025 is 29 February
    // 2020 (plus five years rolls over to 1 March 2025).
    const std::string march =
        Replace(BaseInvoice(), "2026-03-10T10:15:00Z", "2025-03-01T23:30:00-02:00");
    // In UTC the timestamp falls on 2 March. The expected bound shows the written date, 1 March,
    // is the one counted from.
    EXPECT_EQ(finding("KSEF-BUS-169_FAR_PAST_DATE", march).CorrectionHint, "P_1 ≥ 2020-02-29");
}

TEST(Guidance, FallbackForCodesWithoutARow) {
    RegistryRule rule = registryRule("KSEF-BUS-157");
    // A blank Polish title makes the Polish text name the rule ID instead. The English text uses
    // TitleEN, hence "Rule Rule title".
    rule.TitlePL = "  ";
    const std::string code = "KSEF-BUS-157_EMPTY_ZNAGLOWEK: empty ZNaglowek in BlokDanych";
    const RuleGuidance g = fallbackGuidance(rule, code);
    EXPECT_EQ(g.ProblemPL,
              "Reguła KSEF-BUS-157 nie została spełniona. Kod: KSEF-BUS-157_EMPTY_ZNAGLOWEK: empty ZNaglowek in "
              "BlokDanych.");
    EXPECT_EQ(g.ProblemEN, "Rule Rule title was not satisfied. Code: " + code + ".");
    // Without a context, a code with no row gets the same fallback.
    EXPECT_EQ(guidanceForFailure(rule, code, nullptr), g);

    // "OK" and whitespace-only codes add no "Code:" sentence.
    EXPECT_EQ(fallbackGuidance(rule, "OK").ProblemEN, "Rule Rule title was not satisfied.");
    EXPECT_EQ(fallbackGuidance(rule, "   ").ProblemPL, "Reguła KSEF-BUS-157 nie została spełniona.");

    // Applied: the generic problem replaces the registry's, but the registry's
    // what-to-fix text stays (an empty guidance text wipes nothing).
    const report::TriggeredRule r = finding(code, BaseInvoice(), std::nullopt, rule);
    EXPECT_EQ(r.ProblemPL, g.ProblemPL);
    EXPECT_EQ(r.FixPL, "poprawka z rejestru");
    EXPECT_EQ(r.FixEN, "registry fix");
    EXPECT_TRUE(r.EvidencePath.empty());
    EXPECT_EQ(r.EvidenceLine, 0);

    // 029 matches only as the whole code.
    const report::TriggeredRule withText = finding("KSEF-BUS-029_CORRECTION_MISSING_REASON: none", BaseInvoice());
    EXPECT_EQ(withText.ProblemEN,
              "Rule Rule title was not satisfied. Code: KSEF-BUS-029_CORRECTION_MISSING_REASON: none.");
    EXPECT_EQ(finding("KSEF-BUS-029_CORRECTION_MISSING_REASON", BaseInvoice()).EvidencePath,
              "/Faktura/Fa/PrzyczynaKorekty");
}

TEST(Guidance, EvidenceLineFromTheCode) {
    const report::TriggeredRule atLine = finding("KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH|xml_line=12", BaseInvoice());
    // A positive xml_line is taken as the evidence line as it stands.
    EXPECT_EQ(atLine.EvidenceLine, 12);
    EXPECT_EQ(atLine.EvidenceType, "value");
    EXPECT_EQ(atLine.EvidencePath, "/Faktura/Fa/FaWiersz/P_11");

    // No usable line in the code: the first P_11 of the file.
    const std::string xml = Replace(BaseInvoice(), "<P_11>300.00</P_11>", "<P_11>310.00</P_11>");
    // With xml_line=0 the line falls back to the first P_11 of the file. The hint's 300.00 is 2 ×
    // 150.00, from P_8B and P_9A. 67 is a fixed line of BaseInvoice's text.
    const report::TriggeredRule zero = finding("KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH|xml_line=0", xml);
    EXPECT_EQ(zero.EvidenceLine, 67);
    EXPECT_EQ(zero.EvidenceType, "value");
    EXPECT_EQ(zero.EvidenceValue, "NrWierszaFa=1; P_8B=2; P_9A=150.00; P_11=310.00");
    EXPECT_EQ(zero.CorrectionHint, "P_11 = 300.00");

    const report::TriggeredRule zeroLine =
        finding("KSEF-BUS-140_ZERO_VALUE_LINE: line 3 P_11=0 with taxable rate P_12='23'|xml_line=41", BaseInvoice());
    EXPECT_EQ(zeroLine.EvidenceLine, 41);
    EXPECT_EQ(zeroLine.EvidenceType, "value");
    // The evidence value is the text after the colon, with the xml_line marker taken off.
    EXPECT_EQ(zeroLine.EvidenceValue, "line 3 P_11=0 with taxable rate P_12='23'");
}

TEST(Guidance, PassedResultsAreLeftAlone) {
    const std::string xml = BaseInvoice();
    const RuleContext ctx(xml);
    report::TriggeredRule r;
    // The result is not "FAIL", so the guidance changes neither the texts nor the evidence.
    r.Result = "pass";
    r.ReasonCode = "KSEF-BUS-043_TOTAL_MISMATCH";
    r.ProblemPL = "problem z rejestru";
    applyTriggeredRuleGuidance(r, registryRule(), ctx);
    EXPECT_EQ(r.ProblemPL, "problem z rejestru");
    EXPECT_TRUE(r.EvidencePath.empty());
}

TEST(Guidance, AbsentContentReadsAsAnEmptyDocument) {
    // A null content is read as an empty document: P_15 is empty and the expected sum is 0.00.
    const RuleGuidance g = guidanceForFailure(registryRule(), "KSEF-BUS-043_TOTAL_MISMATCH", nullptr);
    EXPECT_EQ(g.EvidencePath, "/Faktura/Fa/P_15");
    EXPECT_EQ(g.EvidenceValue, "P_15=; expected=0.00; delta=0.00");
    // The READ_ERROR code gets its own problem and hint but no evidence path.
    const RuleGuidance read = guidanceForFailure(registryRule(), "KSEF-BUS-999_READ_ERROR", nullptr);
    EXPECT_EQ(read.ProblemEN, "Failed to read XML file while evaluating rule.");
    EXPECT_EQ(read.CorrectionHint, "sprawdź plik XML");
    EXPECT_TRUE(read.EvidencePath.empty());
}

TEST(Guidance, VatMismatchHelperBuildsTheBracketRow) {
    const std::string xml = Replace(BaseInvoice(), "<P_14_2>4.00</P_14_2>", "<P_14_2>9.00</P_14_2>");
    const RuleContext ctx(xml);
    // The helper builds the bracket row from the bracket number and the rate label. It must equal
    // what the 041 code's own row gives.
    const RuleGuidance g = guidanceForVatMismatch(ctx, "2", "8%/7%");
    EXPECT_EQ(g, guidanceForFailure(registryRule(), "KSEF-BUS-041_VAT_MISMATCH_8PCT", &ctx));
    EXPECT_EQ(g.FixEN,
              "Recalculate the invoice summary: VAT amount (P_14_2) should equal net amount (P_13_2) × 8%/7% rounded "
              "to grosz. Tolerance: 0.02 PLN.");
}

TEST(Guidance, NightHintNamesTheHoursTheRuleChecks) {
    // Rule 198 flags hours before 06:00 and from 22:00 on.
    const report::TriggeredRule r =
        finding("KSEF-BUS-198_NIGHT_HOURS: DataWytworzeniaFa=2026-03-10T22:15:00Z (hour=22)", BaseInvoice());
    EXPECT_NE(r.CorrectionHint.find("22:00"), std::string::npos) << r.CorrectionHint;
    EXPECT_NE(r.CorrectionHint.find("05:59"), std::string::npos) << r.CorrectionHint;
    // A fixed line of BaseInvoice's text, so it moves if that invoice's layout changes.
    EXPECT_EQ(r.EvidenceLine, 6);
}

}  // namespace
}  // namespace valmoro::logic
