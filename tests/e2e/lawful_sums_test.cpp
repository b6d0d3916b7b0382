// Sums an invoice can honestly produce, and the plainly wrong ones beside
// them: each wrong total must fail however many lines the invoice has, and
// each lawful near variant must pass. Built at run time from the official
// examples (never copied into the project) and validated alone, with the
// invoice's own P_1 as the reference date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/lawful_support.hpp"
#include "support/official_examples.hpp"

namespace valmoro::testing {
namespace {

using lawful::Edits;
using lawful::Finding;
using lawful::numberedLines;

// Example 1's summary: 1666.66 and 383.33 at 23 %, 0.95 and 0.05 at 5 %, 2051 in all.
const std::string kSummaryOf1 =
    "<P_13_1>1666.66</P_13_1>\n\t\t<P_14_1>383.33</P_14_1>\n\t\t<P_13_3>0.95</P_13_3>\n\t\t<P_14_3>0.05</P_14_3>\n\t\t"
    "<P_15>2051</P_15>";
// Example 24's (a period invoice with an attachment): 43.60 and 10.03 at 23 %.
const std::string kSummaryOf24 = "<P_13_1>43.60</P_13_1>\n\t\t<P_14_1>10.03</P_14_1>\n\t\t<P_15>53.63</P_15>";
// Example 20's (in euro at 4.5005): 13560 and 3118.80 at 23 %, 14036.16 PLN of VAT.
const std::string kSummaryOf20 =
    "<P_13_1>13560</P_13_1>\n\t\t<P_14_1>3118.80</P_14_1>\n\t\t<P_14_1W>14036.16</P_14_1W>\n\t\t<P_15>16678.80</P_15>";

// A pen at 1.00 net and 23 %, or priced gross at 1.00.
const std::string kPenNet =
    "<P_7>długopis</P_7><P_8A>szt.</P_8A><P_8B>1</P_8B><P_9A>1.00</P_9A><P_11>1.00</P_11><P_12>23</P_12>";
const std::string kPenGross =
    "<P_7>długopis</P_7><P_8A>szt.</P_8A><P_8B>1</P_8B><P_9B>1.00</P_9B><P_11A>1.00</P_11A><P_12>23</P_12>";
// A kWh of energy at 1.00 net and 23 % (example 24 sells energy).
const std::string kEnergy =
    "<P_7>energia czynna</P_7><P_8A>kWh</P_8A><P_8B>1</P_8B><P_9A>1.00</P_9A><P_11>1.00</P_11><P_12>23</P_12>";

// n lines of 0.20 at 5 % and one line of 1000.00 at 23 %.
std::string bigAndSmall(int small) {
    return numberedLines(small, "<P_7>koperta</P_7><P_8A>szt.</P_8A><P_8B>1</P_8B><P_9A>0.20</P_9A><P_11>0.20</P_11>"
                                "<P_12>5</P_12>") +
           "<FaWiersz><NrWierszaFa>" + std::to_string(small + 1) +
           "</NrWierszaFa><P_7>drukarka</P_7><P_8A>szt.</P_8A><P_8B>1</P_8B><P_9A>1000.00</P_9A><P_11>1000.00</P_11>"
           "<P_12>23</P_12></FaWiersz>\n";
}

// n euro lines of `net` at `rate` % and the exchange rate `kurs`.
std::string euroLines(int n, const std::string& net, const std::string& rate, const std::string& kurs) {
    return numberedLines(n, "<P_7>usługa serwisowa</P_7><P_8A>usł.</P_8A><P_8B>1</P_8B><P_9A>" + net + "</P_9A><P_11>" +
                                net + "</P_11><P_12>" + rate + "</P_12><KursWaluty>" + kurs + "</KursWaluty>");
}

// Example 20's three exchange rates written 1000.50, 1000.5 and 1000.5, and
// its PLN VAT `vatPln`.
Edits thousandRates(const std::string& vatPln) {
    return {{"<KursWaluty>4.5005</KursWaluty>", "<KursWaluty>1000.50</KursWaluty>"},
            {"<KursWaluty>4.5005</KursWaluty>", "<KursWaluty>1000.5</KursWaluty>"},
            {"<KursWaluty>4.5005</KursWaluty>", "<KursWaluty>1000.5</KursWaluty>"},
            {"<P_14_1W>14036.16</P_14_1W>", "<P_14_1W>" + vatPln + "</P_14_1W>"}};
}

// Example 9 (insurance exempt under art. 43 ust. 1 pkt 37) reduced to two
// rate-less lines, an insurance of 50.00 and `second`, without any P_13 or
// P_14 and a total of 173.00.
Edits exemptPair() {
    return {{"<OkresFa>\n\t\t\t<P_6_Od>2026-01-01</P_6_Od>\n\t\t\t<P_6_Do>2026-01-01</P_6_Do>\n\t\t</OkresFa>",
             "<P_6>2026-02-01</P_6>"},
            {"<P_13_1>2000</P_13_1>\n\t\t<P_14_1>460</P_14_1>\n\t\t<P_13_7>300</P_13_7>\n\t\t<P_15>2760</P_15>",
             "<P_15>173.00</P_15>"}};
}
std::string exemptLines(const std::string& second) {
    return "<FaWiersz><NrWierszaFa>1</NrWierszaFa><P_7>pakiet ubezpieczeń za 01/2026</P_7><P_11>50.00</P_11>"
           "</FaWiersz>\n<FaWiersz><NrWierszaFa>2</NrWierszaFa>" +
           second + "</FaWiersz>";
}

// Example 19 (a tour under the margin scheme for travel agencies, art. 119)
// with its one margin line of 5000.00 and no P_13 element: art. 106e ust. 2
// keeps only items 1-8 and 15-17 of such an invoice.
Edits tourWithoutSums(const std::string& total) {
    return {{"<P_13_1>813</P_13_1>\n\t\t<P_14_1>187</P_14_1>\n\t\t<P_13_11>2000</P_13_11>\n\t\t<P_15>3000</P_15>",
             "<P_15>" + total + "</P_15>"}};
}
const std::string kTourLine =
    "<FaWiersz><NrWierszaFa>1</NrWierszaFa><P_7>wycieczka na Mazury</P_7><P_8A>szt.</P_8A><P_8B>1</P_8B>"
    "<P_9B>5000</P_9B><P_11A>5000</P_11A></FaWiersz>";

struct SumCase {
    std::string name;
    std::string example;
    std::string lines;  // when not empty, every FaWiersz of the example is replaced by it
    Edits edits;
    std::string referenceDate;  // the invoice's own P_1
    int exitCode;
    std::vector<std::string> notFailed;  // rule IDs that must not be reported
    std::vector<Finding> reported;       // findings that must be reported
};

void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kSumRules = {"KSEF-BUS-040", "KSEF-BUS-043", "KSEF-BUS-100", "KSEF-BUS-101",
                                            "KSEF-BUS-104", "KSEF-BUS-105", "KSEF-BUS-106"};

const SumCase kCases[] = {
    // 6,000 lines of 1.00 at 23 %: every line's VAT is 0.23, so 1,380.00.
    {"6000 lines at 23 %", "FA_3_Przykład_1.xml", numberedLines(6000, kPenNet),
     {{kSummaryOf1, "<P_13_1>6000.00</P_13_1><P_14_1>1380.00</P_14_1><P_15>7380.00</P_15>"}}, "2026-02-15", 0,
     kSumRules, {}},
    {"6000 lines taxed at 22 %, 60.00 short", "FA_3_Przykład_1.xml", numberedLines(6000, kPenNet),
     {{kSummaryOf1, "<P_13_1>6000.00</P_13_1><P_14_1>1320.00</P_14_1><P_15>7320.00</P_15>"}}, "2026-02-15", 2, {},
     {{"KSEF-BUS-040", "error", "KSEF-BUS-040_VAT_MISMATCH_23PCT"},
      {"KSEF-BUS-101", "error", "KSEF-BUS-101_BAD_MATH_23: Net=6000.00 Vat=1320.00 Expected=1380.00 Diff=-60.00"},
      {"KSEF-BUS-106", "error", "KSEF-BUS-106_VAT_TOTAL_MISMATCH: CalcLineVat=1380.00 SumBuckets=1320.00"}}},
    {"6000 lines, VAT 36.90 short", "FA_3_Przykład_1.xml", numberedLines(6000, kPenNet),
     {{kSummaryOf1, "<P_13_1>6000.00</P_13_1><P_14_1>1343.10</P_14_1><P_15>7343.10</P_15>"}}, "2026-02-15", 2, {},
     {{"KSEF-BUS-040", "error", "KSEF-BUS-040_VAT_MISMATCH_23PCT"},
      {"KSEF-BUS-106", "error", "KSEF-BUS-106_VAT_TOTAL_MISMATCH: CalcLineVat=1380.00 SumBuckets=1343.10"}}},
    {"6000 lines, net 59.99 short", "FA_3_Przykład_1.xml", numberedLines(6000, kPenNet),
     {{kSummaryOf1, "<P_13_1>5940.01</P_13_1><P_14_1>1380.00</P_14_1><P_15>7320.01</P_15>"}}, "2026-02-15", 2, {},
     {{"KSEF-BUS-104", "error", "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=6000.00 Bucket=5940.01"},
      {"KSEF-BUS-105", "error", "KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=6000.00 SumBuckets=5940.01"}}},

    // 10,000 lines and an attachment.
    {"10000 lines at 23 % with an attachment", "FA_3_Przykład_24.xml", numberedLines(10000, kEnergy),
     {{kSummaryOf24, "<P_13_1>10000.00</P_13_1>\n\t\t<P_14_1>2300.00</P_14_1>\n\t\t<P_15>12300.00</P_15>"}},
     "2026-02-28", 0, kSumRules, {}},
    {"10000 lines taxed at 22 %, 100.00 short", "FA_3_Przykład_24.xml", numberedLines(10000, kEnergy),
     {{kSummaryOf24, "<P_13_1>10000.00</P_13_1>\n\t\t<P_14_1>2200.00</P_14_1>\n\t\t<P_15>12200.00</P_15>"}},
     "2026-02-28", 2, {},
     {{"KSEF-BUS-040", "error", "KSEF-BUS-040_VAT_MISMATCH_23PCT"}, {"KSEF-BUS-106", "error", ""}}},
    {"10000 lines, net 99.99 short", "FA_3_Przykład_24.xml", numberedLines(10000, kEnergy),
     {{kSummaryOf24, "<P_13_1>9900.01</P_13_1>\n\t\t<P_14_1>2300.00</P_14_1>\n\t\t<P_15>12200.01</P_15>"}},
     "2026-02-28", 2, {},
     {{"KSEF-BUS-104", "error", "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=10000.00 Bucket=9900.01"},
      {"KSEF-BUS-105", "error", ""}}},

    // One 23 % line of 1,000.00 beside 5,999 lines of 0.20 at 5 %.
    {"a 23 % line beside 5999 small 5 % lines", "FA_3_Przykład_1.xml", bigAndSmall(5999),
     {{kSummaryOf1,
       "<P_13_1>1000.00</P_13_1><P_14_1>230.00</P_14_1><P_13_3>1199.80</P_13_3><P_14_3>59.99</P_14_3>"
       "<P_15>2489.79</P_15>"}},
     "2026-02-15", 0, kSumRules, {}},
    {"the 23 % line declared as 940.01", "FA_3_Przykład_1.xml", bigAndSmall(5999),
     {{kSummaryOf1,
       "<P_13_1>940.01</P_13_1><P_14_1>230.00</P_14_1><P_13_3>1199.80</P_13_3><P_14_3>59.99</P_14_3>"
       "<P_15>2429.80</P_15>"}},
     "2026-02-15", 2, {},
     {{"KSEF-BUS-104", "error", "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=1000.00 Bucket=940.01"},
      {"KSEF-BUS-105", "error", "KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=2199.80 SumBuckets=2139.81"}}},

    // Priced gross (art. 106e ust. 7 and 8), the summary taken from the
    // gross total: 6000.00 holds 1121.95 of tax, while each line's net
    // rounds to 0.81.
    {"6000 gross lines summed from their gross total", "FA_3_Przykład_1.xml", numberedLines(6000, kPenGross),
     {{kSummaryOf1, "<P_13_1>4878.05</P_13_1><P_14_1>1121.95</P_14_1><P_15>6000.00</P_15>"}}, "2026-02-15", 0,
     kSumRules, {}},
    {"6000 gross lines summed line by line", "FA_3_Przykład_1.xml", numberedLines(6000, kPenGross),
     {{kSummaryOf1, "<P_13_1>4860.00</P_13_1><P_14_1>1140.00</P_14_1><P_15>6000.00</P_15>"}}, "2026-02-15", 0,
     kSumRules, {}},
    {"6000 gross lines with a tax of neither reading", "FA_3_Przykład_1.xml", numberedLines(6000, kPenGross),
     {{kSummaryOf1, "<P_13_1>4900.00</P_13_1><P_14_1>1100.00</P_14_1><P_15>6000.00</P_15>"}}, "2026-02-15", 2, {},
     {{"KSEF-BUS-040", "error", "KSEF-BUS-040_VAT_MISMATCH_23PCT"},
      {"KSEF-BUS-104", "error", "KSEF-BUS-104_LINE_SUM_MISMATCH_23: SumLines=4860.00 Bucket=4900.00"}}},

    // A rate-less line on an invoice that marks an exemption is exempt only
    // when it shows no tax of its own.
    {"two exempt lines without a rate", "FA_3_Przykład_9.xml",
     exemptLines("<P_7>pakiet assistance za 01/2026</P_7><P_11>123.00</P_11>"), exemptPair(), "2026-02-15", 0,
     {"KSEF-BUS-068", "KSEF-BUS-043", "KSEF-BUS-100", "KSEF-BUS-105"}, {}},
    {"a rate-less line with its own VAT", "FA_3_Przykład_9.xml",
     exemptLines("<P_7>serwis klimatyzacji</P_7><P_11>100.00</P_11><P_11A>123.00</P_11A><P_11Vat>23.00</P_11Vat>"),
     exemptPair(), "2026-02-15", 2, {},
     {{"KSEF-BUS-068", "error", "KSEF-BUS-068_LINE_MISSING_RATE"},
      {"KSEF-BUS-043", "error", "KSEF-BUS-043_TOTAL_MISMATCH"},
      {"KSEF-BUS-100", "error", "KSEF-BUS-100_TOTAL_MISMATCH: P_15=173.00 Expected=50.00 (Diff=123.00)"},
      {"KSEF-BUS-105", "error", "KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=100.00 SumBuckets=0.00"}}},

    // PLN tax of a euro invoice at 4.30 follows the rate the euro amounts
    // show: 230.00 of 1000.00 is 23 %, so 989.00; 946.00 is 22 % of the
    // converted net.
    {"euro VAT at 23 % in PLN", "Fa_3_Przykład_20.xml", euroLines(1, "1000.00", "23", "4.30"),
     {{kSummaryOf20, "<P_13_1>1000.00</P_13_1><P_14_1>230.00</P_14_1><P_14_1W>989.00</P_14_1W><P_15>1230.00</P_15>"}},
     "2026-02-15", 0, {"KSEF-BUS-007", "KSEF-BUS-040"}, {}},
    {"euro VAT at 23 %, PLN at 22 %", "Fa_3_Przykład_20.xml", euroLines(1, "1000.00", "23", "4.30"),
     {{kSummaryOf20, "<P_13_1>1000.00</P_13_1><P_14_1>230.00</P_14_1><P_14_1W>946.00</P_14_1W><P_15>1230.00</P_15>"}},
     "2026-02-15", 2, {}, {{"KSEF-BUS-007", "error", "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"}}},
    {"euro VAT at 8 % in PLN", "Fa_3_Przykład_20.xml", euroLines(1, "1000.00", "8", "4.30"),
     {{kSummaryOf20, "<P_13_2>1000.00</P_13_2><P_14_2>80.00</P_14_2><P_14_2W>344.00</P_14_2W><P_15>1080.00</P_15>"}},
     "2026-02-15", 0, {"KSEF-BUS-007", "KSEF-BUS-041"}, {}},
    {"euro VAT at 8 %, PLN at 7 %", "Fa_3_Przykład_20.xml", euroLines(1, "1000.00", "8", "4.30"),
     {{kSummaryOf20, "<P_13_2>1000.00</P_13_2><P_14_2>80.00</P_14_2><P_14_2W>301.00</P_14_2W><P_15>1080.00</P_15>"}},
     "2026-02-15", 2, {}, {{"KSEF-BUS-007", "error", "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_2"}}},
    // One exchange rate written two ways is one rate: the amounts are checked.
    {"1000.50 and 1000.5, PLN VAT right", "Fa_3_Przykład_20.xml", "", thousandRates("3120359.40"), "2026-02-15", 0,
     {"KSEF-BUS-007"}, {}},
    {"1000.50 and 1000.5, PLN VAT at the old rate", "Fa_3_Przykład_20.xml", "", thousandRates("14036.16"),
     "2026-02-15", 2, {}, {{"KSEF-BUS-007", "error", "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"}}},
    // 20 lines of 5.09 EUR at 4.2007: each line's VAT of 1.17 converted is
    // 4.91, 98.20 in all, where the euro total converted gives 98.30; the tax
    // on each line's converted net is 4.92, 98.40 in all.
    {"20 euro lines, each line's VAT converted", "Fa_3_Przykład_20.xml", euroLines(20, "5.09", "23", "4.2007"),
     {{kSummaryOf20, "<P_13_1>101.80</P_13_1><P_14_1>23.40</P_14_1><P_14_1W>98.20</P_14_1W><P_15>125.20</P_15>"}},
     "2026-02-15", 0, {"KSEF-BUS-007", "KSEF-BUS-040"}, {}},
    {"20 euro lines, the tax of each converted net", "Fa_3_Przykład_20.xml", euroLines(20, "5.09", "23", "4.2007"),
     {{kSummaryOf20, "<P_13_1>101.80</P_13_1><P_14_1>23.40</P_14_1><P_14_1W>98.40</P_14_1W><P_15>125.20</P_15>"}},
     "2026-02-15", 0, {"KSEF-BUS-007"}, {}},
    {"20 euro lines, PLN VAT of no reading", "Fa_3_Przykład_20.xml", euroLines(20, "5.09", "23", "4.2007"),
     {{kSummaryOf20, "<P_13_1>101.80</P_13_1><P_14_1>23.40</P_14_1><P_14_1W>98.26</P_14_1W><P_15>125.20</P_15>"}},
     "2026-02-15", 2, {}, {{"KSEF-BUS-007", "error", "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"}}},

    // A margin invoice may leave out its margin sum (art. 106e ust. 2 and 3):
    // the total is then its margin lines'. Rule 052 only warns.
    {"tour without P_13_11", "Fa_3_Przykład_19.xml", kTourLine, tourWithoutSums("5000.00"), "2026-02-15", 0,
     {"KSEF-BUS-043", "KSEF-BUS-100", "KSEF-BUS-105", "KSEF-BUS-125"},
     {{"KSEF-BUS-052", "warning", "KSEF-BUS-052_MARGIN_MISSING_BUCKET"}}},
    {"tour without P_13_11, total above its line", "Fa_3_Przykład_19.xml", kTourLine, tourWithoutSums("5500.00"),
     "2026-02-15", 2, {},
     {{"KSEF-BUS-043", "error", "KSEF-BUS-043_TOTAL_MISMATCH"},
      {"KSEF-BUS-100", "error", "KSEF-BUS-100_TOTAL_MISMATCH: P_15=5500.00 Expected=5000.00 (Diff=500.00)"}}},
};

class LawfulSums : public ::testing::TestWithParam<SumCase> {
protected:
    void SetUp() override { SKIP_WITHOUT_OFFICIAL_EXAMPLES(); }
};

TEST_P(LawfulSums, FindingsAsTheLawHasThem) {
    const SumCase& c = GetParam();
    const lawful::CaseFolder dir("sums");
    lawful::expectFindings(dir.path(), lawful::editedWithLines(c.example, c.lines, c.edits), c.referenceDate,
                           c.exitCode, c.notFailed, c.reported);
}

INSTANTIATE_TEST_SUITE_P(OfficialExamples, LawfulSums, ::testing::ValuesIn(kCases), lawful::CaseName<SumCase>);

}  // namespace
}  // namespace valmoro::testing
