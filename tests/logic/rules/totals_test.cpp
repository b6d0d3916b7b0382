// Totals and VAT arithmetic rules: one table of cases, each a single edit of the
// clean base invoice (lines 2 × 150.00 at 23 % and 1 × 50.00 at 8 %; P_13_1
// 300.00, P_14_1 69.00, P_13_2 50.00, P_14_2 4.00, P_15 423.00), then the
// official examples, which no rule of the group may fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../rule_test_support.hpp"
#include "invoice_edits.hpp"

namespace valmoro::logic::testing {
namespace {

// Hands every case its own copy of the clean base invoice, so the edits of one case never reach
// another.
std::string Base() { return BaseInvoice(); }
// Each call starts again from the base, so two Edit calls do not combine; to make several changes,
// nest the helpers on one result, as Total(Kind("KOR"), "430.00") does.
std::string Edit(std::string_view from, std::string_view to) { return Replace(BaseInvoice(), from, to); }
std::string Summary(std::string_view summary) { return WithSummary(BaseInvoice(), summary); }
// Only the exact text of the base total, 423.00, is the search text, so the input must still carry
// it; both the kind helpers and WithSummary leave it in place, as the cases built on them show.
std::string Total(std::string xml, std::string_view p15) {
    return Replace(std::move(xml), "<P_15>423.00</P_15>", "<P_15>" + std::string(p15) + "</P_15>");
}
// Rules compare kinds without regard to case: "upr", "UPR" and "kor" are each treated like the
// upper-case forms in the cases below.
std::string Kind(std::string_view kind) { return WithKind(BaseInvoice(), kind); }
// A summary element added right before P_15.
std::string Add(std::string xml, std::string_view element) { return InsertBefore(std::move(xml), "<P_15>", element); }

// The first line of the base with one of its children replaced.
std::string FirstLine(std::string_view from, std::string_view to) { return Edit(from, to); }

// n lines of 10.00 at 23 % and the given P_13_1 (VAT left consistent).
std::string ManyLines(int n, std::string_view p131) {
    // The one-argument WithLines swaps the base's lines for these, so SumLines in the BUS-104
    // messages counts only the n lines, e.g. 30 × 10.00 = 300.00.
    std::string lines;
    // Net-priced lines are summed as written, so the tolerance stays 0.1 whatever n is: 300.10
    // passes for 30 lines, and 300.11 or 6000.11 (600 lines) fails.
    for (int i = 0; i < n; ++i) lines += PricedLine("Usługa", "23", "10.00");
    // Only P_13_1 is given, so the summary has no VAT amounts and no other brackets; the BUS-104
    // cases built on this read bracket 1 alone.
    return WithSummary(WithLines(lines), "<P_13_1>" + std::string(p131) + "</P_13_1>");
}

// An OSS invoice: 300.00 at 23 % and a distance sale of 100.00 taxed at 19 % in
// the member state of consumption (P_12_XII), shown in P_13_5 / P_14_5.
std::string OssInvoice(std::string_view p141) {
    // The distance sale carries P_12_XII instead of P_12, so it belongs to no domestic bracket;
    // its tax is 100.00 × 19 % = 19.00, which is the P_14_5 below.
    const std::string lines =
        PricedLine("Usługa krajowa", "23", "300.00") +
        Line({{"P_7", "Sprzedaż na odległość"}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_9A", "100.00"},
              {"P_11", "100.00"}, {"P_12_XII", "19"}});
    // The BUS-106 expectation for a wrong P_14_1 of 75.00 is CalcLineVat=69.00 SumBuckets=75.00,
    // so P_14_5 and the distance sale's VAT are left out of both sides on this invoice. The
    // "P_14_5 without OSS lines" case, by contrast, counts P_14_5 (73.00 against 75.00).
    const std::string summary = "<P_13_1>300.00</P_13_1>\n\t\t<P_14_1>" + std::string(p141) +
                                "</P_14_1>\n\t\t<P_13_5>100.00</P_13_5>\n\t\t<P_14_5>19.00</P_14_5>";
    // The total is 300.00 + 69.00 + 100.00 + 19.00 = 488.00, so the totals rules stay quiet
    // whatever P_14_1 the caller passes.
    return Total(WithSummary(WithLines(lines), summary), "488.00");
}

// A margin invoice: 300.00 at 23 % and a margin sale of 100.00 without a rate code.
std::string MarginInvoice(std::string_view summary) {
    // The margin line has P_11 but no P_12, so no bracket takes it; only the 300.00 line feeds
    // SumLines, as "margin invoice with P_13_1" reports (SumLines=300.00 Bucket=200.00).
    const std::string lines =
        PricedLine("Usługa", "23", "300.00") +
        Line({{"P_7", "Wycieczka"}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_9A", "100.00"}, {"P_11", "100.00"}});
    // AsMargin's output contains <P_PMarzy>1</P_PMarzy>; the "ordinary invoice counts P_13_11"
    // case depends on that text when it swaps it for P_PMarzyN.
    return AsMargin(WithSummary(WithLines(lines), summary));
}

// n service lines of 10.37 at 23 %, each with its own VAT of 2.39 (P_11Vat),
// and the summary P_13_1 / P_14_1 given.
std::string LinesWithOwnVat(int n, std::string_view p131, std::string_view p141) {
    // The own VAT of 2.39 is 10.37 × 23 % = 2.3851 rounded up, so each line carries about half a
    // grosz more than the rate gives on its net. For n = 120, the net sum 1244.40 taxed at 23 %
    // gives 286.212, about 0.59 below the lines' 286.80.
    std::string lines;
    // n picks how far the summed line VAT drifts from the rate on the net sum; the cases use 6
    // (62.22 net, 14.34 VAT) and 120 (1244.40 net, 286.80 VAT).
    for (int i = 0; i < n; ++i) {
        // The quantity is 1, so P_9A equals P_11 and the line arithmetic rules stay quiet; only
        // the VAT comparison is tested.
        lines += Line({{"P_7", "Mycie pojazdu"}, {"P_8A", "usł."}, {"P_8B", "1"}, {"P_9A", "10.37"}, {"P_11", "10.37"},
                       {"P_11Vat", "2.39"}, {"P_12", "23"}});
    }
    // P_13_1 and P_14_1 are written with no P_15, so the total rules cannot be read from this
    // helper's output.
    return WithSummary(WithLines(lines), "<P_13_1>" + std::string(p131) + "</P_13_1><P_14_1>" + std::string(p141) +
                                             "</P_14_1>");
}

// n lines priced gross at 1.00 and 23 %, summed by the gross method (art. 106e
// ust. 7 and 8): the bracket's tax is taken from its gross total, so P_13_1 is
// 1626.02 for 2000 lines while each line's net rounds to 0.81.
std::string GrossLines(int n, std::string_view p131) {
    // Each line has a gross price and value (P_9B, P_11A) and no net, so any net a rule uses has
    // to be taken out of the gross value.
    std::string lines;
    // Worked numbers: 1.00 / 1.23 = 0.813…, rounded to 0.81 per line, gives SumLines 1620.00 for
    // 2000 lines. The gross method taxes the bracket's gross 2000.00 as 2000 × 23 / 123 = 373.98,
    // which leaves a net of 1626.02, 6.02 above the line sum.
    for (int i = 0; i < n; ++i) {
        // With 2000 gross lines the BUS-104 allowance is 0.1 + 2000 × 0.005 = 10.10, so 1626.02
        // (6.02 over) passes and 1630.11 (10.11 over) fails.
        lines += Line({{"P_7", "Długopis"}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_9B", "1.00"}, {"P_11A", "1.00"},
                       {"P_12", "23"}});
    }
    // Only P_13_1 is written; the BUS-105 case with these lines shows that the gross-method
    // summary passes the check of all nets as well.
    return WithSummary(WithLines(lines), "<P_13_1>" + std::string(p131) + "</P_13_1>");
}

// The base with a line of exempt sales (200.00, "zw") beside its taxed lines,
// the exemption marked, no P_13_7 and the given total.
std::string ExemptWithoutSum(std::string_view p15, bool marked = true) {
    // Worked numbers: the taxed part is 300.00 + 69.00 + 50.00 + 4.00 = 423.00 and the exempt line
    // adds 200.00, so 623.00 is the only total that counts both. The summary keeps the base's
    // amounts, which is why BUS-105 reports SumBuckets=350.00 when the exemption is not marked.
    std::string xml = WithLines(PricedLine("Druk", "23", "300.00") + PricedLine("Katalog", "8", "50.00") +
                                PricedLine("Szkolenie", "zw", "200.00"));
    // Without the mark the exempt line may not stand outside the summary, so BUS-043 and BUS-105
    // fail and BUS-100 expects only 423.00 (Diff=200.00 at 623.00).
    if (marked) xml = AsExempt(std::move(xml), "art. 43 ust. 1 pkt 29 lit. a ustawy");
    // With the mark, 650.00 fails BUS-043 (27.00 above 623.00), but passes once the lines are
    // removed; with no lines the summary sum is only a lower bound, so 420.00 still fails for
    // being below 423.00.
    return Total(std::move(xml), p15);
}

// A used car under the margin scheme (15000, rate-less) and a service supplied
// outside Poland (np I, 500).
std::string CarAndForeignService(std::string_view summary) {
    return AsMargin(WithSummary(
        WithLines(Line({{"P_7", "Samochód używany"}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_11A", "15000"}}) +
                  PricedLine("Transport do Niemiec", "np I", "500.00")),
        summary));
}

// One line of the base replaced by `line` (the other one kept).
std::string SecondLine(std::string_view line) {
    // The kept Druk line leaves bracket 1 at 300.00 from one line. The case line always follows
    // exactly one line, so the messages name it line=2, both with and without NrWierszaFa.
    return WithLines(PricedLine("Druk", "23", "300.00") + std::string(line));
}

// Each entry is a case name, the rule id, the invoice text and the expected reason code, or "OK"
// where the rule must pass. The array is built once, before the tests run, with every helper
// called during its initialization. Names repeat across rules (for example "total adds up"), so
// the rule id is part of what tells entries apart.
const RuleCase kCases[] = {
    // VAT per bracket, strict (0.02; absent or unreadable amounts pass). The
    // older rate (22 %, 7 %) holds only where a line carries it, or where the
    // invoice has no lines to tell.
    {"bracket 1 matches 23 %", "KSEF-BUS-040", Base(), "OK"},
    {"22 % within 0.02 without lines", "KSEF-BUS-040",
     WithLines(Summary("<P_13_1>100</P_13_1><P_14_1>22.02</P_14_1>"), ""), "OK"},
    {"0.03 off both rates", "KSEF-BUS-040", WithLines(Summary("<P_13_1>100</P_13_1><P_14_1>22.03</P_14_1>"), ""),
     "KSEF-BUS-040_VAT_MISMATCH_23PCT"},
    // Exactly 0.02 is one verdict for every amount (46.02 - 46.00 computes
    // as 0.0200000000000031 in binary floating point, 22.02 - 22.00 as 0.0199…).
    {"46.02 against 46.00", "KSEF-BUS-040", WithLines(Summary("<P_13_1>200</P_13_1><P_14_1>46.02</P_14_1>"), ""), "OK"},
    {"46.03 against 46.00", "KSEF-BUS-040", WithLines(Summary("<P_13_1>200</P_13_1><P_14_1>46.03</P_14_1>"), ""),
     "KSEF-BUS-040_VAT_MISMATCH_23PCT"},
    {"22 % where a line carries it", "KSEF-BUS-040",
     WithLines(Summary("<P_13_1>100</P_13_1><P_14_1>22.00</P_14_1>"), PricedLine("A", "22")), "OK"},
    {"22 % where every line is at 23 %", "KSEF-BUS-040",
     WithLines(Summary("<P_13_1>100</P_13_1><P_14_1>22.00</P_14_1>"), PricedLine("A", "23")),
     "KSEF-BUS-040_VAT_MISMATCH_23PCT"},
    {"VAT absent", "KSEF-BUS-040", Summary("<P_13_1>100</P_13_1>"), "OK"},
    {"VAT not a number", "KSEF-BUS-040", Summary("<P_13_1>100</P_13_1><P_14_1>x</P_14_1>"), "OK"},
    {"7.5 is 0.5 off both rates", "KSEF-BUS-041", Summary("<P_13_2>100</P_13_2><P_14_2>7.5</P_14_2>"),
     "KSEF-BUS-041_VAT_MISMATCH_8PCT"},
    {"7 % matches without lines", "KSEF-BUS-041", WithLines(Summary("<P_13_2>100</P_13_2><P_14_2>7.01</P_14_2>"), ""),
     "OK"},
    {"7 % where the lines are at 8 %", "KSEF-BUS-041", Summary("<P_13_2>50.00</P_13_2><P_14_2>3.50</P_14_2>"),
     "KSEF-BUS-041_VAT_MISMATCH_8PCT"},
    {"5 % off", "KSEF-BUS-042", Add(Base(), "<P_13_3>100</P_13_3><P_14_3>5.03</P_14_3>"),
     "KSEF-BUS-042_VAT_MISMATCH_5PCT"},
    {"5 % within 0.02", "KSEF-BUS-042", Add(Base(), "<P_13_3>100</P_13_3><P_14_3>4.98</P_14_3>"), "OK"},
    // VAT summed from the lines (art. 106e ust. 10): half a grosz per line.
    {"six lines' own VAT summed", "KSEF-BUS-040", LinesWithOwnVat(6, "62.22", "14.34"), "OK"},
    {"six lines: beyond their rounding", "KSEF-BUS-040", LinesWithOwnVat(6, "62.22", "14.37"),
     "KSEF-BUS-040_VAT_MISMATCH_23PCT"},
    {"120 lines' own VAT summed", "KSEF-BUS-040", LinesWithOwnVat(120, "1244.40", "286.80"), "OK"},
    {"120 lines: 0.03 beyond their own VAT", "KSEF-BUS-040", LinesWithOwnVat(120, "1244.40", "286.83"),
     "KSEF-BUS-040_VAT_MISMATCH_23PCT"},
    {"120 lines: the rate on their net sum", "KSEF-BUS-040", LinesWithOwnVat(120, "1244.40", "286.21"), "OK"},

    // VAT per bracket, lenient (0.5; absent amounts are 0; amounts reported).
    {"0.40 off passes leniently", "KSEF-BUS-101", Summary("<P_13_1>100</P_13_1><P_14_1>23.40</P_14_1>"), "OK"},
    {"22 % where every line is at 23 %", "KSEF-BUS-101", Summary("<P_13_1>100</P_13_1><P_14_1>22.00</P_14_1>"),
     "KSEF-BUS-101_BAD_MATH_23: Net=100.00 Vat=22.00 Expected=23.00 Diff=-1.00"},
    {"net without VAT", "KSEF-BUS-101", Summary("<P_13_1>100</P_13_1>"),
     "KSEF-BUS-101_BAD_MATH_23: Net=100.00 Vat=0.00 Expected=23.00 Diff=-23.00"},
    {"ties of %.2f round to even, -0.00 kept", "KSEF-BUS-101",
     Summary("<P_13_1>1000.125</P_13_1><P_14_1>-0.001</P_14_1>"),
     "KSEF-BUS-101_BAD_MATH_23: Net=1000.12 Vat=-0.00 Expected=230.03 Diff=-230.03"},
    {"neither amount", "KSEF-BUS-101", Summary("<P_13_2>50.00</P_13_2><P_14_2>4.00</P_14_2>"), "OK"},
    {"exactly 0.5 off passes", "KSEF-BUS-102", Summary("<P_13_2>100</P_13_2><P_14_2>7.5</P_14_2>"), "OK"},
    {"expected at today's rate, not the closer older one", "KSEF-BUS-102", Summary("<P_13_2>100</P_13_2><P_14_2>5.5</P_14_2>"),
     "KSEF-BUS-102_BAD_MATH_8: Net=100.00 Vat=5.50 Expected=8.00 Diff=-2.50"},
    {"VAT without net", "KSEF-BUS-103", Add(Base(), "<P_14_3>6</P_14_3>"),
     "KSEF-BUS-103_BAD_MATH_5: Net=0.00 Vat=6.00 Expected=0.00 Diff=6.00"},
    {"bracket 3 absent", "KSEF-BUS-103", Base(), "OK"},
    {"120 lines' own VAT summed", "KSEF-BUS-101", LinesWithOwnVat(120, "1244.40", "286.80"), "OK"},
    {"120 lines: beyond their rounding", "KSEF-BUS-101", LinesWithOwnVat(120, "1244.40", "287.40"),
     "KSEF-BUS-101_BAD_MATH_23: Net=1244.40 Vat=287.40 Expected=286.21 Diff=1.19"},

    // Total against the 18 summary amounts, unrounded, 0.02.
    {"total adds up", "KSEF-BUS-043", Base(), "OK"},
    {"0.02 off", "KSEF-BUS-043", Total(Base(), "423.02"), "OK"},
    {"0.03 off", "KSEF-BUS-043", Total(Base(), "423.03"), "KSEF-BUS-043_TOTAL_MISMATCH"},
    {"decimal comma", "KSEF-BUS-043", Total(Base(), "423,00"), "OK"},
    {"P_15 unreadable", "KSEF-BUS-043", Total(Base(), "abc"), "OK"},
    {"correction exempt", "KSEF-BUS-043", Total(Kind("KOR"), "430.00"), "OK"},
    {"simplified invoice exempt", "KSEF-BUS-043", Total(Kind("upr"), "430.00"), "OK"},
    {"every amount counts", "KSEF-BUS-043", Add(Base(), "<P_13_11>10.00</P_13_11>"), "KSEF-BUS-043_TOTAL_MISMATCH"},
    // Exempt sales may leave out their net sum (art. 106e ust. 4 pkt 3): the
    // total then holds the exempt lines beside the summary.
    {"exempt sum left out", "KSEF-BUS-043", ExemptWithoutSum("623.00"), "OK"},
    {"exempt sum left out, total above the exempt lines", "KSEF-BUS-043", ExemptWithoutSum("650.00"),
     "KSEF-BUS-043_TOTAL_MISMATCH"},
    {"exempt sum left out, no lines to tell", "KSEF-BUS-043", WithLines(ExemptWithoutSum("650.00"), ""), "OK"},
    {"exempt sum left out, total below the taxed sums", "KSEF-BUS-043", ExemptWithoutSum("420.00"),
     "KSEF-BUS-043_TOTAL_MISMATCH"},
    {"exempt sum left out without the exemption marked", "KSEF-BUS-043", ExemptWithoutSum("623.00", false),
     "KSEF-BUS-043_TOTAL_MISMATCH"},

    // Total against the rounded sum, 0.1; corrections are held to it.
    {"total adds up", "KSEF-BUS-100", Base(), "OK"},
    {"decimal comma", "KSEF-BUS-100", Total(Base(), "423,00"), "OK"},
    {"P_15 unreadable", "KSEF-BUS-100", Total(Base(), "abc"), "KSEF-BUS-100_P15_INVALID_FORMAT"},
    {"P_15 absent", "KSEF-BUS-100", RemoveElement(Base(), "P_15"), "OK"},
    {"correction not exempt", "KSEF-BUS-100", Total(Kind("KOR"), "430.00"),
     "KSEF-BUS-100_TOTAL_MISMATCH: P_15=430.00 Expected=423.00 (Diff=7.00)"},
    {"negative difference", "KSEF-BUS-100", Total(Base(), "422.50"),
     "KSEF-BUS-100_TOTAL_MISMATCH: P_15=422.50 Expected=423.00 (Diff=-0.50)"},
    {"exactly 0.1 off", "KSEF-BUS-100", WithSummary(Total(Base(), "0.1"), ""), "OK"},
    {"0.11 off", "KSEF-BUS-100", WithSummary(Total(Base(), "0.11"), ""),
     "KSEF-BUS-100_TOTAL_MISMATCH: P_15=0.11 Expected=0.00 (Diff=0.11)"},
    {"simplified invoice exempt", "KSEF-BUS-100", Total(Kind("UPR"), "430.00"), "OK"},
    {"exempt sum left out", "KSEF-BUS-100", ExemptWithoutSum("623.00"), "OK"},
    {"exempt sum left out, total below the taxed sums", "KSEF-BUS-100", ExemptWithoutSum("420.00"),
     "KSEF-BUS-100_TOTAL_MISMATCH: P_15=420.00 Expected=623.00 (Diff=-203.00)"},
    {"exempt sum left out, no lines: a lower bound", "KSEF-BUS-100", WithLines(ExemptWithoutSum("623.00"), ""), "OK"},
    {"exempt sum left out on a correction", "KSEF-BUS-100", WithKind(ExemptWithoutSum("-50.00"), "KOR"), "OK"},
    {"exempt sum left out without the exemption marked", "KSEF-BUS-100", ExemptWithoutSum("623.00", false),
     "KSEF-BUS-100_TOTAL_MISMATCH: P_15=623.00 Expected=423.00 (Diff=200.00)"},

    // Lines against the summary, 0.1 allowed, and half a grosz more for each
    // line priced gross, whose net is taken out of its gross value.
    {"lines at 23 % add up", "KSEF-BUS-104", Base(), "OK"},
    {"P_13_1 off", "KSEF-BUS-104", Edit("<P_13_1>300.00", "<P_13_1>310.00"),
     "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=300.00 Bucket=310.00"},
    {"22 % lines count", "KSEF-BUS-104", WithLines(PricedLine("A", "23", "200.00") + PricedLine("B", "22", "100.00")),
     "OK"},
    {"two lines: 0.1", "KSEF-BUS-104", Edit("<P_13_1>300.00", "<P_13_1>300.125"),
     "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=300.00 Bucket=300.13"},
    {"two lines: exactly 0.1 off", "KSEF-BUS-104", Edit("<P_13_1>300.00", "<P_13_1>300.10"), "OK"},
    // Lines priced net are summed as written: their number widens nothing.
    {"30 lines: 0.1", "KSEF-BUS-104", ManyLines(30, "300.10"), "OK"},
    {"30 lines: above 0.1", "KSEF-BUS-104", ManyLines(30, "300.11"),
     "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=300.00 Bucket=300.11"},
    {"600 lines: above 0.1", "KSEF-BUS-104", ManyLines(600, "6000.11"),
     "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=6000.00 Bucket=6000.11"},
    // 2000 gross lines whose nets all round down by 0.003.
    {"2000 gross lines summed by the gross method", "KSEF-BUS-104", GrossLines(2000, "1626.02"), "OK"},
    {"2000 gross lines: beyond half a grosz each", "KSEF-BUS-104", GrossLines(2000, "1630.11"),
     "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=1620.00 Bucket=1630.11"},
    {"advance invoice exempt", "KSEF-BUS-104", WithKind(Edit("<P_13_1>300.00", "<P_13_1>310.00"), "ZAL"), "OK"},
    {"margin invoice without P_13_1", "KSEF-BUS-104", MarginInvoice("<P_13_11>100.00</P_13_11>"), "OK"},
    {"margin invoice with P_13_1", "KSEF-BUS-104", MarginInvoice("<P_13_1>200.00</P_13_1>"),
     "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=300.00 Bucket=200.00"},

    {"all nets add up", "KSEF-BUS-105", Base(), "OK"},
    {"P_13_2 off", "KSEF-BUS-105", Edit("<P_13_2>50.00", "<P_13_2>60.00"),
     "KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=350.00 SumBuckets=360.00"},
    {"net from the gross value", "KSEF-BUS-105",
     WithLines(PricedLine("A", "23", "300.00") +
               Line({{"P_7", "B"}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_11A", "54.00"}, {"P_12", "8"}})),
     "OK"},
    {"margin sales in P_13_11", "KSEF-BUS-105",
     MarginInvoice("<P_13_1>300.00</P_13_1><P_14_1>69.00</P_14_1><P_13_11>100.00</P_13_11>"), "OK"},
    {"margin invoice: only margin lines", "KSEF-BUS-105",
     AsMargin(WithSummary(WithLines(Line({{"P_7", "Wycieczka"}, {"P_11", "100.00"}})), "")), "OK"},
    // The np lines of a margin invoice are compared with P_13_8 / P_13_9, or
    // taken to be counted with the margin sales in P_13_11.
    {"margin invoice: np lines in P_13_8", "KSEF-BUS-105",
     WithLines(MarginInvoice("<P_13_1>300.00</P_13_1><P_13_8>40.00</P_13_8>"),
               PricedLine("A", "23", "300.00") + PricedLine("B", "np I", "40.00")),
     "OK"},
    {"margin invoice: np lines with the margin sales", "KSEF-BUS-105",
     WithLines(MarginInvoice("<P_13_1>300.00</P_13_1><P_13_11>140.00</P_13_11>"),
               PricedLine("A", "23", "300.00") + PricedLine("B", "np I", "40.00")),
     "OK"},
    {"used car and a service abroad", "KSEF-BUS-105",
     CarAndForeignService("<P_13_8>500.00</P_13_8><P_13_11>15000</P_13_11>"), "OK"},
    {"used car and a service abroad, P_13_8 off", "KSEF-BUS-105",
     CarAndForeignService("<P_13_8>600.00</P_13_8><P_13_11>15000</P_13_11>"),
     "KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=500.00 SumBuckets=600.00"},
    {"exempt sum left out", "KSEF-BUS-105", ExemptWithoutSum("623.00"), "OK"},
    {"exempt sum left out without the exemption marked", "KSEF-BUS-105", ExemptWithoutSum("623.00", false),
     "KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=550.00 SumBuckets=350.00"},
    {"2000 gross lines summed by the gross method", "KSEF-BUS-105", GrossLines(2000, "1626.02"), "OK"},
    {"ordinary invoice counts P_13_11", "KSEF-BUS-105",
     Replace(MarginInvoice("<P_13_1>300.00</P_13_1><P_13_11>100.00</P_13_11>"), "<P_PMarzy>1</P_PMarzy>",
             "<P_PMarzyN>1</P_PMarzyN>"),
     "OK"},
    {"correction exempt", "KSEF-BUS-105", WithKind(Edit("<P_13_2>50.00", "<P_13_2>60.00"), "KOR_ZAL"), "OK"},

    {"line VAT adds up", "KSEF-BUS-106", Base(), "OK"},
    {"P_14_1 off", "KSEF-BUS-106", Edit("<P_14_1>69.00", "<P_14_1>70.00"),
     "KSEF-BUS-106_VAT_TOTAL_MISMATCH: CalcLineVat=73.00 SumBuckets=74.00"},
    {"OSS invoice adds up", "KSEF-BUS-106", OssInvoice("69.00"), "OK"},
    {"OSS invoice with a wrong domestic VAT", "KSEF-BUS-106", OssInvoice("75.00"),
     "KSEF-BUS-106_VAT_TOTAL_MISMATCH: CalcLineVat=69.00 SumBuckets=75.00"},
    {"P_14_5 without OSS lines", "KSEF-BUS-106", Add(Base(), "<P_13_5>10.00</P_13_5><P_14_5>2.00</P_14_5>"),
     "KSEF-BUS-106_VAT_TOTAL_MISMATCH: CalcLineVat=73.00 SumBuckets=75.00"},
    {"margin invoice without VAT amounts", "KSEF-BUS-106", MarginInvoice("<P_13_11>100.00</P_13_11>"), "OK"},
    {"settlement invoice exempt", "KSEF-BUS-106", WithKind(Edit("<P_14_1>69.00", "<P_14_1>70.00"), "ROZ"), "OK"},

    // Negative summary values.
    {"no negatives", "KSEF-BUS-107", Base(), "OK"},
    {"P_15", "KSEF-BUS-107", Total(Base(), "-1"), "KSEF-BUS-107_NEGATIVE_VALUE: P_15 < 0"},
    {"P_13_1 named with its number", "KSEF-BUS-107", Edit("<P_13_1>300.00", "<P_13_1>-300.00"),
     "KSEF-BUS-107_NEGATIVE_VALUE: P_13_1 < 0"},
    {"P_13_3 before P_13_6_2", "KSEF-BUS-107", Add(Base(), "<P_13_3>-1</P_13_3><P_13_6_2>-5</P_13_6_2>"),
     "KSEF-BUS-107_NEGATIVE_VALUE: P_13_3 < 0"},
    {"P_13_6_2", "KSEF-BUS-107", Add(Base(), "<P_13_6_2>-5</P_13_6_2>"), "KSEF-BUS-107_NEGATIVE_VALUE: P_13_6_2 < 0"},
    {"P_13_11", "KSEF-BUS-107", Add(Base(), "<P_13_11>-0.01</P_13_11>"), "KSEF-BUS-107_NEGATIVE_VALUE: P_13_11 < 0"},
    {"P_14_2", "KSEF-BUS-107", Edit("<P_14_2>4.00", "<P_14_2>-4.00"), "KSEF-BUS-107_NEGATIVE_VALUE: P_14_2 < 0"},
    {"unreadable counts as 0", "KSEF-BUS-107", Edit("<P_13_1>300.00", "<P_13_1>-x"), "OK"},
    {"correction exempt", "KSEF-BUS-107", WithKind(Total(Base(), "-1"), "KOR_ROZ"), "OK"},

    // Line arithmetic.
    {"quantity times price", "KSEF-BUS-044", Base(), "OK"},
    {"discount applied", "KSEF-BUS-044",
     SecondLine(Line({{"P_8B", "2"}, {"P_9A", "10"}, {"P_10", "1"}, {"P_11", "18"}, {"P_12", "23"}})), "OK"},
    {"line without P_11 skipped", "KSEF-BUS-044", FirstLine("<P_11>300.00</P_11>", "<P_11A>369.00</P_11A>"), "OK"},
    {"discount given for the whole line", "KSEF-BUS-044",
     SecondLine(Line({{"P_8B", "2"}, {"P_9A", "10"}, {"P_10", "2"}, {"P_11", "18"}, {"P_12", "23"}})), "OK"},
    // A correction's line may give differences: quantity +2, price +1, value +22
    // (10 × 5 corrected to 12 × 6).
    {"correction of quantity and price", "KSEF-BUS-044",
     WithKind(SecondLine(Line({{"P_8B", "2"}, {"P_9A", "1"}, {"P_11", "22"}, {"P_12", "23"}})), "KOR"), "OK"},

    {"gross line adds up", "KSEF-BUS-108",
     SecondLine(Line({{"P_8B", "2"}, {"P_9B", "12.30"}, {"P_11A", "24.60"}, {"P_12", "23"}})), "OK"},
    {"gross line off", "KSEF-BUS-108",
     SecondLine(Line({{"NrWierszaFa", "2"}, {"P_8B", "2"}, {"P_9B", "12.30"}, {"P_11A", "24.63"}, {"P_12", "23"}})),
     "KSEF-BUS-108_GROSS_QTY_PRICE_MISMATCH|line=2|P_11A=24.63|calc=24.60"},
    // Under the gross method P_10 holds the discount not in the gross price.
    {"gross line with a discount", "KSEF-BUS-108",
     SecondLine(Line({{"P_8B", "2"}, {"P_9B", "12.30"}, {"P_10", "1.23"}, {"P_11A", "22.14"}, {"P_12", "23"}})),
     "OK"},
    {"gross line with a discount for the whole line", "KSEF-BUS-108",
     SecondLine(Line({{"P_8B", "2"}, {"P_9B", "12.30"}, {"P_10", "2.46"}, {"P_11A", "22.14"}, {"P_12", "23"}})),
     "OK"},
    {"gross line with a discount not taken off", "KSEF-BUS-108",
     SecondLine(Line({{"NrWierszaFa", "2"}, {"P_8B", "2"}, {"P_9B", "12.30"}, {"P_10", "1.23"}, {"P_11A", "24.60"},
                      {"P_12", "23"}})),
     "KSEF-BUS-108_GROSS_QTY_PRICE_MISMATCH|line=2|P_11A=24.60|calc=22.14"},
    {"correction exempt", "KSEF-BUS-108",
     WithKind(SecondLine(Line({{"P_8B", "2"}, {"P_9B", "1.23"}, {"P_11A", "27.06"}, {"P_12", "23"}})), "KOR"), "OK"},
    {"quantity unreadable skipped", "KSEF-BUS-108",
     SecondLine(Line({{"P_8B", "dwa"}, {"P_9B", "12.30"}, {"P_11A", "24.63"}, {"P_12", "23"}})), "OK"},

    {"net below the maximum", "KSEF-BUS-110",
     SecondLine(Line({{"P_8B", "2"}, {"P_9A", "10"}, {"P_10", "1"}, {"P_11", "17"}, {"P_12", "23"}})), "OK"},
    {"net 0.02 above", "KSEF-BUS-110",
     SecondLine(Line({{"P_8B", "2"}, {"P_9A", "10"}, {"P_10", "1"}, {"P_11", "18.02"}, {"P_12", "23"}})), "OK"},
    {"net above the maximum", "KSEF-BUS-110",
     SecondLine(Line({{"P_8B", "2"}, {"P_9A", "10"}, {"P_10", "1"}, {"P_11", "18.03"}, {"P_12", "23"}})),
     "KSEF-BUS-110_NET_EXCEEDS_QTY_PRICE|line=2|net=18.03|max=18.00"},
    {"quantity unreadable skipped", "KSEF-BUS-110", FirstLine("<P_8B>2</P_8B>", "<P_8B>dwa</P_8B>"), "OK"},

    {"gross is net plus VAT", "KSEF-BUS-177",
     SecondLine(Line({{"P_11", "100.00"}, {"P_11Vat", "23"}, {"P_11A", "123.02"}, {"P_12", "23"}})), "OK"},
    {"gross off", "KSEF-BUS-177",
     SecondLine(Line({{"P_11", "100.00"}, {"P_11Vat", "23"}, {"P_11A", "123.03"}, {"P_12", "23"}})),
     "KSEF-BUS-177_GROSS_NET_VAT_MISMATCH|line=2|P_11A=123.03|net=100.00|vat=23"},

    // Line signs.
    {"quantities positive", "KSEF-BUS-172", Base(), "OK"},
    {"zero quantity", "KSEF-BUS-172", FirstLine("<P_8B>2</P_8B>", "<P_8B>0</P_8B>"),
     "KSEF-BUS-172_NONPOSITIVE_QUANTITY|line=1|P_8B=0"},
    {"quantity unreadable", "KSEF-BUS-172", FirstLine("<P_8B>2</P_8B>", "<P_8B>dwa</P_8B>"),
     "KSEF-BUS-172_NONPOSITIVE_QUANTITY|line=1|P_8B=dwa"},
    {"correction exempt", "KSEF-BUS-172", WithKind(FirstLine("<P_8B>2</P_8B>", "<P_8B>-2</P_8B>"), "KOR"), "OK"},
    {"line named by position", "KSEF-BUS-172",
     WithLines(PricedLine("A", "23") + PricedLine("B", "23") + Line({{"P_7", "C"}, {"P_8B", "-1"}, {"P_11", "5"}})),
     "KSEF-BUS-172_NONPOSITIVE_QUANTITY|line=3|P_8B=-1"},
    {"line without any value skipped", "KSEF-BUS-172",
     SecondLine(Line({{"P_7", "Informacja"}, {"P_8B", "0"}, {"P_12", "23"}})), "OK"},
    // A discount may stand as a line of its own (art. 106e ust. 1 pkt 10).
    {"discount line counted negative", "KSEF-BUS-172",
     SecondLine(Line({{"P_7", "Rabat"}, {"P_8B", "-1"}, {"P_9A", "30.00"}, {"P_11", "-30.00"}, {"P_12", "23"}})),
     "OK"},

    {"zero unit price", "KSEF-BUS-173", FirstLine("<P_9A>150.00</P_9A>", "<P_9A>0</P_9A>"),
     "KSEF-BUS-173_NONPOSITIVE_UNIT_PRICE|line=1|P_9A=0"},
    {"free line skipped", "KSEF-BUS-173",
     SecondLine(Line({{"P_8B", "1"}, {"P_9A", "0"}, {"P_11", "0.00"}, {"P_12", "23"}})), "OK"},
    {"a zero value is read as a number", "KSEF-BUS-173",
     SecondLine(Line({{"P_8B", "1"}, {"P_9A", "0"}, {"P_11", "0.000"}, {"P_12", "23"}})), "OK"},
    {"discount line", "KSEF-BUS-173",
     SecondLine(Line({{"P_7", "Rabat"}, {"P_8B", "1"}, {"P_9A", "-30.00"}, {"P_11", "-30.00"}, {"P_12", "23"}})),
     "OK"},
    {"discount line at a rate with no sales", "KSEF-BUS-173",
     SecondLine(Line({{"P_7", "Rabat"}, {"P_8B", "1"}, {"P_9A", "-30.00"}, {"P_11", "-30.00"}, {"P_12", "8"}})),
     "KSEF-BUS-173_NONPOSITIVE_UNIT_PRICE|line=2|P_9A=-30.00"},
    {"correction exempt", "KSEF-BUS-173", WithKind(FirstLine("<P_9A>150.00</P_9A>", "<P_9A>0</P_9A>"), "KOR"),
     "OK"},

    {"negative gross price", "KSEF-BUS-174",
     SecondLine(Line({{"P_8B", "1"}, {"P_9B", "-5"}, {"P_11A", "5.00"}, {"P_12", "23"}})),
     "KSEF-BUS-174_NONPOSITIVE_GROSS_PRICE|line=2|P_9B=-5"},
    {"gross discount line", "KSEF-BUS-174",
     SecondLine(Line({{"P_7", "Rabat"}, {"P_8B", "1"}, {"P_9B", "-36.90"}, {"P_11A", "-36.90"}, {"P_12", "23"}})),
     "OK"},
    {"positive gross price", "KSEF-BUS-174",
     SecondLine(Line({{"P_8B", "1"}, {"P_9B", "6.15"}, {"P_11A", "6.15"}, {"P_12", "23"}})), "OK"},

    {"gross 0.02 below net", "KSEF-BUS-175",
     SecondLine(Line({{"P_9A", "150.00"}, {"P_9B", "149.98"}, {"P_11", "150.00"}, {"P_12", "23"}})), "OK"},
    {"gross below net", "KSEF-BUS-175",
     SecondLine(Line({{"P_9A", "150.00"}, {"P_9B", "149.97"}, {"P_11", "150.00"}, {"P_12", "23"}})),
     "KSEF-BUS-175_GROSS_LESS_THAN_NET|line=2|P_9B=149.97|P_9A=150.00"},
    {"discount line: the gross price is the larger in size", "KSEF-BUS-175",
     SecondLine(Line({{"P_9A", "-30.00"}, {"P_9B", "-36.90"}, {"P_11", "-30.00"}, {"P_12", "23"}})), "OK"},
    {"discount line: gross smaller in size than net", "KSEF-BUS-175",
     SecondLine(Line({{"P_9A", "-30.00"}, {"P_9B", "-29.00"}, {"P_11", "-30.00"}, {"P_12", "23"}})),
     "KSEF-BUS-175_GROSS_LESS_THAN_NET|line=2|P_9B=-29.00|P_9A=-30.00"},
    {"correction not exempt", "KSEF-BUS-175",
     WithKind(SecondLine(Line({{"P_9A", "10"}, {"P_9B", "9"}, {"P_11", "10"}})), "KOR"),
     "KSEF-BUS-175_GROSS_LESS_THAN_NET|line=2|P_9B=9|P_9A=10"},

    {"zero net allowed", "KSEF-BUS-176", SecondLine(Line({{"P_11", "0"}, {"P_12", "23"}})), "OK"},
    {"negative net", "KSEF-BUS-176", FirstLine("<P_11>300.00</P_11>", "<P_11>-300</P_11>"),
     "KSEF-BUS-176_NEGATIVE_NET_ON_STANDARD|line=1|P_11=-300"},
    {"discount line", "KSEF-BUS-176",
     SecondLine(Line({{"P_7", "Rabat"}, {"P_8B", "1"}, {"P_9A", "-30.00"}, {"P_11", "-30.00"}, {"P_12", "23"}})),
     "OK"},
    {"discount larger than the sales at its rate", "KSEF-BUS-176",
     SecondLine(Line({{"P_7", "Rabat"}, {"P_8B", "1"}, {"P_9A", "-400.00"}, {"P_11", "-400.00"}, {"P_12", "23"}})),
     "KSEF-BUS-176_NEGATIVE_NET_ON_STANDARD|line=2|P_11=-400.00"},
    {"net unreadable", "KSEF-BUS-176", FirstLine("<P_11>300.00</P_11>", "<P_11>n/a</P_11>"),
     "KSEF-BUS-176_NEGATIVE_NET_ON_STANDARD|line=1|P_11=n/a"},
    {"correction exempt", "KSEF-BUS-176", WithKind(FirstLine("<P_11>300.00</P_11>", "<P_11>-300</P_11>"), "kor"),
     "OK"},
};

// The fixture only carries the RuleCase parameter; there is no per-case setup, so each case's
// outcome depends only on its own entry.
class TotalsRules : public ::testing::TestWithParam<RuleCase> {};

// ExpectOutcome runs the entry's rule on its invoice and compares the result with the expected
// text, so an expected reason code must match the message exactly, including its numbers and
// separators.
TEST_P(TotalsRules, Outcome) { ExpectOutcome(GetParam()); }

// ValuesIn makes one test per entry of kCases; gtest names them by their index in the array, so
// inserting a case renumbers every case after it.
INSTANTIATE_TEST_SUITE_P(Cases, TotalsRules, ::testing::ValuesIn(kCases));

// The location segment points at the P_11 of the failing line, counted among
// all raw P_11 tags; when earlier lines lack P_11 there may be none to point at.
TEST(TotalsRules, LineArithmeticPointsAtTheNetValue) {
    // Worked numbers: quantity 2, price 10 and a discount of 1 give 2 × (10 − 1) = 18, or 20 − 1 =
    // 19 if the discount is for the whole line; 18.03 is neither. The line carries no P_12.
    const std::string xml = SecondLine(Line({{"P_8B", "2"}, {"P_9A", "10"}, {"P_10", "1"}, {"P_11", "18.03"}}));
    // xml_line is the text line of the failing P_11 in the document, as LineOf reports it, not the
    // invoice line number used by other rules.
    EXPECT_EQ(RunRule("KSEF-BUS-044", xml).ReasonCode,
              "KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH|xml_line=" + std::to_string(LineOf(xml, "<P_11>18.03")));

    // A discount of 2 read per unit gives 16, read for the line 18: 17 is neither.
    const std::string neither =
        SecondLine(Line({{"P_8B", "2"}, {"P_9A", "10"}, {"P_10", "2"}, {"P_11", "17"}, {"P_12", "23"}}));
    // Both readings of the discount are tried before the rule fails; 18 at P_10 1 and 18 at P_10 2
    // in the table pass for that reason.
    EXPECT_EQ(RunRule("KSEF-BUS-044", neither).ReasonCode,
              "KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH|xml_line=" + std::to_string(LineOf(neither, "<P_11>17")));

    // An unreadable quantity counts as 0, so the net 300.00 cannot be right.
    const std::string word = FirstLine("<P_8B>2</P_8B>", "<P_8B>dwa</P_8B>");
    // BUS-044 flags this line, while BUS-110 skips the same unreadable quantity and BUS-172
    // reports it with the text "dwa".
    EXPECT_EQ(RunRule("KSEF-BUS-044", word).ReasonCode,
              "KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH|xml_line=" + std::to_string(LineOf(word, "<P_11>300.00")));

    // Only the third line is wrong (11 against 1 × 10), and it holds the document's single P_11
    // tag; the first line has P_11A only and the second no value at all.
    const std::string unpaired =
        WithLines(Line({{"P_8B", "1"}, {"P_9A", "10"}, {"P_11A", "12.30"}}) +
                  Line({{"P_8B", "1"}, {"P_9A", "10"}}) + Line({{"P_8B", "1"}, {"P_9A", "10"}, {"P_11", "11"}}));
    // The expected code has no xml_line segment: the rule reports the bare mismatch when the
    // failing line cannot be matched to a P_11 by its count.
    EXPECT_EQ(RunRule("KSEF-BUS-044", unpaired).ReasonCode, "KSEF-BUS-044_LINE_ARITHMETIC_MISMATCH");
}

// These 21 ids are every rule id used in kCases; a rule added to the table but not here is left
// out of the official-example check.
constexpr std::string_view kRules[] = {
    "KSEF-BUS-040", "KSEF-BUS-041", "KSEF-BUS-042", "KSEF-BUS-043", "KSEF-BUS-044", "KSEF-BUS-100",
    "KSEF-BUS-101", "KSEF-BUS-102", "KSEF-BUS-103", "KSEF-BUS-104", "KSEF-BUS-105", "KSEF-BUS-106",
    "KSEF-BUS-107", "KSEF-BUS-108", "KSEF-BUS-110", "KSEF-BUS-172", "KSEF-BUS-173", "KSEF-BUS-174",
    "KSEF-BUS-175", "KSEF-BUS-176", "KSEF-BUS-177",
};

// The two iterators of kRules build the argument in place, so each listed rule is run on every
// official example and any failure is reported.
TEST(TotalsRules, OfficialExamplesPass) { ExpectPassOnOfficialExamples({std::begin(kRules), std::end(kRules)}); }

}  // namespace
}  // namespace valmoro::logic::testing
