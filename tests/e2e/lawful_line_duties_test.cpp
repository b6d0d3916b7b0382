// Lawful invoices whose lines owe a duty only in part, built at run time from
// the official examples (never copied into the project), each beside the near
// variant that really breaks the duty and must still fail:
//  - a correction states the amounts of the correction by rate only where it
//    changes the tax base or the tax (art. 106j ust. 2 pkt 5 VAT Act), so a
//    rate whose rows it leaves unchanged needs no summary field (rule 072);
//  - only an advance invoice and its correction describe their goods in the
//    order lines (art. 106f ust. 1 pkt 4), so only there do the order lines'
//    annex-15 marks stand for the invoice's own (rules 053 and 055).
// Each invoice is validated alone, with its own P_1 as the reference date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/lawful_support.hpp"
#include "support/official_examples.hpp"

namespace valmoro::testing {
namespace {

using lawful::edited;
using lawful::Edits;
using lawful::Finding;
using lawful::with;

// ---- example 2: a correction lowering the price of a fridge at 23 % from
// 1626.01 to 1463.41, written as a row before (StanPrzed) and a row after ----

// Its summary of the correction, left out.
const Edits kNoCorrectionSummary = {{"<P_13_1>-162.60</P_13_1>\n\t\t<P_14_1>-37.40</P_14_1>\n\t\t", ""}};

// The correction puts right only the goods' name: the row after has the price
// of the row before, and nothing is to be paid or refunded.
const Edits kNameOnly = {{"<P_13_1>-162.60</P_13_1>\n\t\t<P_14_1>-37.40</P_14_1>\n\t\t<P_15>-200</P_15>",
                          "<P_15>0</P_15>"},
                         {"obniżka ceny o 200 zł z uwagi na uszkodzenia estetyczne", "błędna nazwa towaru"},
                         {"<P_7>lodówka Zimnotech mk1</P_7>", "<P_7>lodówka Zimnotek mk1</P_7>"},
                         {"<P_9A>1463.41</P_9A>", "<P_9A>1626.01</P_9A>"},
                         {"<P_11>1463.41</P_11>", "<P_11>1626.01</P_11>"}};

// The same, but the row after still shows the price lowered: the summary of
// the correction says nothing changed where the rows say the base did.
const Edits kNameAndPriceSummedAsNothing = {
    {"<P_13_1>-162.60</P_13_1>\n\t\t<P_14_1>-37.40</P_14_1>\n\t\t<P_15>-200</P_15>", "<P_15>0</P_15>"},
    {"<P_7>lodówka Zimnotech mk1</P_7>", "<P_7>lodówka Zimnotek mk1</P_7>"}};

// A cookery book at 5 % shown before and after, unchanged, ahead of the fridge.
std::string bookRow(bool before) {
    return "<FaWiersz>\n\t\t\t<NrWierszaFa>2</NrWierszaFa>\n\t\t\t<P_7>książka kucharska</P_7>\n\t\t\t"
           "<P_8A>szt.</P_8A>\n\t\t\t<P_8B>1</P_8B>\n\t\t\t<P_9A>100</P_9A>\n\t\t\t<P_11>100</P_11>\n\t\t\t"
           "<P_12>5</P_12>" +
           std::string(before ? "\n\t\t\t<StanPrzed>1</StanPrzed>" : "") + "\n\t\t</FaWiersz>\n\t\t";
}
const Edits kUnchangedBook = {
    {"<FaWiersz>\n\t\t\t<NrWierszaFa>1</NrWierszaFa>", bookRow(true) + bookRow(false) +
                                                           "<FaWiersz>\n\t\t\t<NrWierszaFa>1</NrWierszaFa>"}};

// ---- example 10: an advance on a flat, its order in ZamowienieWiersz ----

const Edits kSplitPaymentMarked = {{"<P_18A>2</P_18A>", "<P_18A>1</P_18A>"}};
// The flat of the order marked as annex-15 goods.
const Edits kAnnex15OrderLine = {{"<P_12Z>23</P_12Z>", "<P_12Z>23</P_12Z><P_12Z_Zal_15>1</P_12Z_Zal_15>"}};
// The advance turned into a VAT invoice for a down payment, with an invoice line
// of its own (marked with `marker`) and the order block kept.
Edits asVatInvoiceWithOwnLine(const std::string& marker) {
    return {{"<RodzajFaktury>ZAL</RodzajFaktury>", "<RodzajFaktury>VAT</RodzajFaktury>"},
            {"\t\t<Platnosc>",
             "\t\t<FaWiersz>\n\t\t\t<NrWierszaFa>1</NrWierszaFa>\n\t\t\t<P_7>zadatek na mieszkanie</P_7>\n\t\t\t"
             "<P_8A>szt.</P_8A>\n\t\t\t<P_8B>1</P_8B>\n\t\t\t<P_9A>16260.16</P_9A>\n\t\t\t<P_11>16260.16</P_11>\n\t\t\t"
             "<P_12>23</P_12>" +
                 marker + "\n\t\t</FaWiersz>\n\t\t<Platnosc>"}};
}

// ---- example 12: a correction of an advance invoice, its order rows before and after ----

const Edits kAnnex15CorrectedOrderLine = {{"<P_12Z>8</P_12Z>", "<P_12Z>8</P_12Z><P_12Z_Zal_15>1</P_12Z_Zal_15>"}};

struct DutyCase {
    std::string name;
    std::string example;
    Edits edits;
    std::string referenceDate;           // the invoice's own P_1
    int exitCode;
    std::vector<std::string> notFailed;  // rule IDs that must not be reported as errors
    std::vector<Finding> reported;       // findings that must be reported
};

void PrintTo(const DutyCase& c, std::ostream* os) { *os << c.name; }

const DutyCase kCases[] = {
    // Rule 072 on corrections.
    {"correction of the goods' name only", "FA_3_Przykład_2.xml", kNameOnly, "2026-03-15", 0, {"KSEF-BUS-072"}, {}},
    {"name and price corrected with no summary still fails", "FA_3_Przykład_2.xml", kNameAndPriceSummedAsNothing,
     "2026-03-15", 2, {},
     {{"KSEF-BUS-072", "error", "KSEF-BUS-072_RATE_BUCKET_MISMATCH", "P_12=23; missingBucket=P_13_1"}}},
    {"price lowered at 23 % beside an unchanged item at 5 %", "FA_3_Przykład_2.xml", kUnchangedBook, "2026-03-15", 0,
     {"KSEF-BUS-072"}, {}},
    {"price lowered at 23 % without P_13_1 beside an unchanged 5 % still fails", "FA_3_Przykład_2.xml",
     with(kUnchangedBook, kNoCorrectionSummary), "2026-03-15", 2, {},
     {{"KSEF-BUS-072", "error", "KSEF-BUS-072_RATE_BUCKET_MISMATCH", "P_12=23; missingBucket=P_13_1"}}},
    {"correction written as a difference", "FA_3_Przykład_3.xml", {}, "2026-03-15", 0, {"KSEF-BUS-072"}, {}},
    {"difference without P_13_1 still fails", "FA_3_Przykład_3.xml", kNoCorrectionSummary, "2026-03-15", 2, {},
     {{"KSEF-BUS-072", "error", "KSEF-BUS-072_RATE_BUCKET_MISMATCH", "P_12=23; missingBucket=P_13_1"}}},

    // Rules 053 and 055 on the order lines' marks.
    {"VAT invoice whose own line is marked", "FA_3_Przykład_10.xml",
     with(asVatInvoiceWithOwnLine("<P_12_Zal_15>1</P_12_Zal_15>"), kSplitPaymentMarked), "2026-02-15", 0,
     {"KSEF-BUS-053", "KSEF-BUS-055"}, {}},
    {"VAT invoice with unmarked lines and a marked order still fails", "FA_3_Przykład_10.xml",
     with(with(asVatInvoiceWithOwnLine(""), kAnnex15OrderLine), kSplitPaymentMarked), "2026-02-15", 2, {},
     {{"KSEF-BUS-053", "error", "KSEF-BUS-053_MPP_MISSING_ANNEX15_MARKER"}}},
    {"VAT invoice with unmarked lines and a marked order needs no split payment", "FA_3_Przykład_10.xml",
     with(asVatInvoiceWithOwnLine(""), kAnnex15OrderLine), "2026-02-15", 0, {"KSEF-BUS-053", "KSEF-BUS-055"}, {}},
    {"correction of an advance marked in its order lines", "FA_3_Przykład_12.xml",
     with(kAnnex15CorrectedOrderLine, kSplitPaymentMarked), "2026-03-17", 0, {"KSEF-BUS-053"}, {}},
    {"correction of an advance with unmarked order lines still fails", "FA_3_Przykład_12.xml", kSplitPaymentMarked,
     "2026-03-17", 2, {}, {{"KSEF-BUS-053", "error", "KSEF-BUS-053_MPP_MISSING_ANNEX15_MARKER"}}},
};

class LawfulLineDuties : public ::testing::TestWithParam<DutyCase> {
protected:
    void SetUp() override { SKIP_WITHOUT_OFFICIAL_EXAMPLES(); }
};

TEST_P(LawfulLineDuties, FindingsAsTheLawHasThem) {
    const DutyCase& c = GetParam();
    const lawful::CaseFolder dir("line-duties");
    lawful::expectFindings(dir.path(), edited(c.example, c.edits), c.referenceDate, c.exitCode, c.notFailed,
                           c.reported, lawful::Absent::AsError);
}

INSTANTIATE_TEST_SUITE_P(OfficialExamples, LawfulLineDuties, ::testing::ValuesIn(kCases),
                         lawful::CaseName<DutyCase>);

}  // namespace
}  // namespace valmoro::testing
