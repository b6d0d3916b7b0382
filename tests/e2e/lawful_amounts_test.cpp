// Lawful invoices whose lines, amounts, rates and margin or exempt sales the
// Act allows, built at run time from the official examples (never copied into
// the project): each must pass without an error finding, and the near variant
// that really breaks the law must still fail. Each is validated on its own,
// with its own P_1 as the reference date.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "e2e/lawful_support.hpp"
#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;

namespace valmoro::testing {
namespace {

using lawful::Edits;
using lawful::Finding;
using lawful::numberedLines;
using lawful::with;

// A car wash at 10.37 net whose VAT, 2.39, is computed on the line (P_11Vat).
const std::string kWashWithOwnVat =
    "<P_7>mycie samochodu</P_7><P_8A>usł.</P_8A><P_8B>1</P_8B><P_9A>10.37</P_9A><P_11>10.37</P_11>"
    "<P_11Vat>2.39</P_11Vat><P_12>23</P_12>";

// Example 1's summary: 1666.66 and 383.33 at 23 %, 0.95 and 0.05 at 5 %, 2051 in all.
const std::string kSummaryOf1 =
    "<P_13_1>1666.66</P_13_1>\n\t\t<P_14_1>383.33</P_14_1>\n\t\t<P_13_3>0.95</P_13_3>\n\t\t<P_14_3>0.05</P_14_3>\n\t\t"
    "<P_15>2051</P_15>";

// Example 9's period (an insurance and a leasing instalment of January).
const std::string kPeriodOf9 =
    "<OkresFa>\n\t\t\t<P_6_Od>2026-01-01</P_6_Od>\n\t\t\t<P_6_Do>2026-01-01</P_6_Do>\n\t\t</OkresFa>";
// Example 9's leasing line (23 %) with the note before it.
const std::string kLeasingOf9 =
    "<DodatkowyOpis>\n\t\t\t<Klucz>część odsetkowa raty</Klucz>\n\t\t\t<Wartosc>netto 200, vat 46</Wartosc>\n\t\t"
    "</DodatkowyOpis>\n\t\t<FaWiersz>\n\t\t\t<NrWierszaFa>1</NrWierszaFa>\n\t\t\t<UU_ID>aaaa111133339990</UU_ID>\n\t\t\t"
    "<P_7>rata leasingowa za 01/2026</P_7>\n\t\t\t<P_8A>szt.</P_8A>\n\t\t\t<P_8B>1</P_8B>\n\t\t\t<P_9A>2000</P_9A>\n\t\t\t"
    "<P_11>2000</P_11>\n\t\t\t<P_12>23</P_12>\n\t\t</FaWiersz>";
// Example 9's exempt insurance line, up to its end tag.
const std::string kInsuranceOf9 =
    "<P_7>pakiet ubezpieczeń za 01/2026</P_7>\n\t\t\t<P_8A>szt.</P_8A>\n\t\t\t<P_8B>1</P_8B>\n\t\t\t<P_9A>300</P_9A>\n"
    "\t\t\t<P_11>300</P_11>\n\t\t\t<P_12>zw</P_12>";
const std::string kExemptSumOf9 = "<P_13_7>300</P_13_7>\n\t\t";
const std::string kExemptionOf9 = "<P_19>1</P_19>\n\t\t\t\t<P_19A>art. 43 ust. 1 pkt 37 ustawy VAT</P_19A>";

// Example 9 reduced to its exempt sale of 300 on 1 February, without the
// leasing line, its 23 % summary or a period (so no rule skips it as a period
// invoice), with the insurance line written as `line`.
Edits exemptSaleOf9(const std::string& line) {
    return {{kPeriodOf9, "<P_6>2026-02-01</P_6>"},
            {"<P_13_1>2000</P_13_1>\n\t\t<P_14_1>460</P_14_1>\n\t\t", ""},
            {"<P_15>2760</P_15>", "<P_15>300</P_15>"},
            {kLeasingOf9, ""},
            {kInsuranceOf9, line}};
}

// Example 8 (a used car sold under the margin scheme, 15000) with one more
// line after the car's and the summary elements `summary` before P_13_11.
Edits carAndLine(const std::string& line, const std::string& summary, const std::string& total) {
    return {{"<GTU>GTU_07</GTU>\n\t\t</FaWiersz>", "<GTU>GTU_07</GTU>\n\t\t</FaWiersz>\n\t\t" + line},
            {"<P_13_11>15000</P_13_11>", summary + "<P_13_11>15000</P_13_11>"},
            {"<P_15>15000</P_15>", "<P_15>" + total + "</P_15>"}};
}

const std::string kForeignService =
    "<FaWiersz><NrWierszaFa>2</NrWierszaFa><P_7>rejestracja pojazdu w Niemczech</P_7><P_8A>usł.</P_8A>"
    "<P_8B>1</P_8B><P_9A>500</P_9A><P_11>500</P_11><P_12>np I</P_12></FaWiersz>";
const std::string kInsuranceMediation =
    "<FaWiersz><NrWierszaFa>2</NrWierszaFa><P_7>pośrednictwo w ubezpieczeniu OC pojazdu</P_7><P_8A>usł.</P_8A>"
    "<P_8B>1</P_8B><P_9A>300</P_9A><P_11>300</P_11><P_12>zw</P_12></FaWiersz>";
const Edits kExemptionMarkedOn8 = {
    {"<P_19N>1</P_19N>", "<P_19>1</P_19><P_19A>art. 43 ust. 1 pkt 37 ustawy</P_19A>"}};

// Example 1 with a discount line of its own: -26.01 at 23 %, so P_13_1
// 1640.65, P_14_1 377.35 and P_15 2019.00.
Edits discountLineOn1(const std::string& amount, const std::string& rate) {
    return {{"<P_13_1>1666.66</P_13_1>\n\t\t<P_14_1>383.33</P_14_1>",
             "<P_13_1>1640.65</P_13_1>\n\t\t<P_14_1>377.35</P_14_1>"},
            {"<P_15>2051</P_15>", "<P_15>2019.00</P_15>"},
            {"<P_12>5</P_12>\n\t\t</FaWiersz>",
             "<P_12>5</P_12>\n\t\t</FaWiersz>\n\t\t<FaWiersz><NrWierszaFa>4</NrWierszaFa><P_7>rabat lojalnościowy</P_7>"
             "<P_8A>szt.</P_8A><P_8B>1</P_8B><P_9A>" + amount + "</P_9A><P_11>" + amount + "</P_11><P_12>" + rate +
                 "</P_12></FaWiersz>"}};
}

// Example 19's own tour service priced gross: 2 × 1000 less 100 a unit, so
// 1800 gross, 1463.41 net and 336.59 VAT (by the gross method).
Edits grossDiscountOn19(const std::string& grossValue) {
    return {{"<P_8B>1</P_8B>\n\t\t\t<P_9B>1000</P_9B>\n\t\t\t<P_11A>1000</P_11A>",
             "<P_8B>2</P_8B>\n\t\t\t<P_9B>1000</P_9B>\n\t\t\t<P_10>100</P_10>\n\t\t\t<P_11A>" + grossValue + "</P_11A>"},
            {"<P_13_1>813</P_13_1>", "<P_13_1>1463.41</P_13_1>"},
            {"<P_14_1>187</P_14_1>", "<P_14_1>336.59</P_14_1>"},
            {"<P_15>3000</P_15>", "<P_15>3800</P_15>"}};
}

struct LawfulCase {
    std::string name;
    std::string example;
    Edits edits;
    std::string lines;          // when not empty, every FaWiersz of the example is replaced by it
    std::string referenceDate;  // the invoice's own P_1
    int exitCode;
    std::vector<std::string> notFailed;  // rule IDs that must not be reported
    std::vector<Finding> reported;       // findings that must be reported
};

void PrintTo(const LawfulCase& c, std::ostream* os) { *os << c.name; }

const LawfulCase kCases[] = {
    // A service is described by its extent (art. 106e ust. 1 pkt 8): its name
    // may say it all, with or without a count.
    {"service described by its name alone",
     "FA_3_Przykład_1.xml",
     {{"<P_7>wniesienie sprzętu</P_7>\n\t\t\t<P_8A>szt.</P_8A>\n\t\t\t<P_8B>1</P_8B>",
       "<P_7>wniesienie sprzętu na trzecie piętro</P_7>"}},
     "",
     "2026-02-15",
     0,
     {"KSEF-BUS-066", "KSEF-BUS-067", "KSEF-BUS-167"},
     {}},
    {"service counted without a unit",
     "FA_3_Przykład_1.xml",
     {{"<P_7>wniesienie sprzętu</P_7>\n\t\t\t<P_8A>szt.</P_8A>", "<P_7>wniesienie sprzętu</P_7>"}},
     "",
     "2026-02-15",
     0,
     {"KSEF-BUS-066", "KSEF-BUS-167"},
     {}},
    {"goods known by their CN code without a unit still fail",
     "FA_3_Przykład_1.xml",
     {{"<P_7>lodówka Zimnotech mk1</P_7>\n\t\t\t<P_8A>szt.</P_8A>", "<P_7>lodówka Zimnotech mk1</P_7><CN>8418 21 91</CN>"}},
     "",
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-167", "error", "KSEF-BUS-167_MISSING_UNIT: line 1 P_8A is absent"}}},

    // Insurance exempt under art. 43 ust. 1 pkt 37, given by its name and amount.
    {"exempt insurance by name and amount",
     "FA_3_Przykład_9.xml",
     exemptSaleOf9("<P_7>pakiet ubezpieczeń za 01/2026</P_7>\n\t\t\t<P_11>300</P_11>"),
     "",
     "2026-02-15",
     0,
     {"KSEF-BUS-066", "KSEF-BUS-067", "KSEF-BUS-068", "KSEF-BUS-167", "KSEF-BUS-043", "KSEF-BUS-100", "KSEF-BUS-105"},
     {}},
    // A small business exempt under art. 113: no rate and no exempt sum
    // (art. 106e ust. 4 pkt 3 lets it leave out items 12 to 14).
    {"small business exemption without rate or sum",
     "FA_3_Przykład_9.xml",
     with(exemptSaleOf9("<P_7>projekt graficzny ulotki</P_7>\n\t\t\t<P_8A>szt.</P_8A>\n\t\t\t<P_8B>1</P_8B>\n\t\t\t"
                        "<P_9A>300</P_9A>\n\t\t\t<P_11>300</P_11>"),
          {{kExemptionOf9, "<P_19>1</P_19>\n\t\t\t\t<P_19A>art. 113 ust. 1 ustawy</P_19A>"}, {kExemptSumOf9, ""}}),
     "",
     "2026-02-15",
     0,
     {"KSEF-BUS-043", "KSEF-BUS-068", "KSEF-BUS-072", "KSEF-BUS-088", "KSEF-BUS-100", "KSEF-BUS-105", "KSEF-BUS-125"},
     {}},
    {"no exemption marked: the rate is missing",
     "FA_3_Przykład_9.xml",
     with(exemptSaleOf9("<P_7>projekt graficzny ulotki</P_7>\n\t\t\t<P_8A>szt.</P_8A>\n\t\t\t<P_8B>1</P_8B>\n\t\t\t"
                        "<P_9A>300</P_9A>\n\t\t\t<P_11>300</P_11>"),
          {{kExemptionOf9, "<P_19N>1</P_19N>"}, {kExemptSumOf9, ""}}),
     "",
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-068", "error", "KSEF-BUS-068_LINE_MISSING_RATE"}, {"KSEF-BUS-043", "error", "KSEF-BUS-043_TOTAL_MISMATCH"}}},

    // VAT summed from the lines (art. 106e ust. 10, P_11Vat).
    {"six lines with their own VAT",
     "FA_3_Przykład_1.xml",
     {{kSummaryOf1, "<P_13_1>62.22</P_13_1>\n\t\t<P_14_1>14.34</P_14_1>\n\t\t<P_15>76.56</P_15>"}},
     numberedLines(6, kWashWithOwnVat),
     "2026-02-15",
     0,
     {"KSEF-BUS-040", "KSEF-BUS-101", "KSEF-BUS-043", "KSEF-BUS-100", "KSEF-BUS-104", "KSEF-BUS-106"},
     {}},
    {"120 lines with their own VAT",
     "FA_3_Przykład_1.xml",
     {{kSummaryOf1, "<P_13_1>1244.40</P_13_1>\n\t\t<P_14_1>286.80</P_14_1>\n\t\t<P_15>1531.20</P_15>"}},
     numberedLines(120, kWashWithOwnVat),
     "2026-02-15",
     0,
     {"KSEF-BUS-040", "KSEF-BUS-101", "KSEF-BUS-043", "KSEF-BUS-100", "KSEF-BUS-104", "KSEF-BUS-106"},
     {}},
    {"six lines: a VAT beyond their rounding",
     "FA_3_Przykład_1.xml",
     {{kSummaryOf1, "<P_13_1>62.22</P_13_1>\n\t\t<P_14_1>14.37</P_14_1>\n\t\t<P_15>76.59</P_15>"}},
     numberedLines(6, kWashWithOwnVat),
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-040", "error", "KSEF-BUS-040_VAT_MISMATCH_23PCT"}}},

    // Margin sales beside other supplies.
    {"used car and a service abroad (np I)",
     "FA_3_Przykład_8.xml",
     carAndLine(kForeignService, "<P_13_8>500</P_13_8>", "15500"),
     "",
     "2026-02-27",
     0,
     {"KSEF-BUS-043", "KSEF-BUS-089", "KSEF-BUS-100", "KSEF-BUS-105", "KSEF-BUS-109"},
     {}},
    {"used car and a service abroad, P_13_8 off",
     "FA_3_Przykład_8.xml",
     carAndLine(kForeignService, "<P_13_8>600</P_13_8>", "15600"),
     "",
     "2026-02-27",
     2,
     {},
     {{"KSEF-BUS-105", "error", "KSEF-BUS-105_NET_TOTAL_MISMATCH: SumLines=500.00 SumBuckets=600.00"}}},
    {"used car and an exempt insurance mediation",
     "FA_3_Przykład_8.xml",
     with(carAndLine(kInsuranceMediation, "<P_13_7>300</P_13_7>", "15300"), kExemptionMarkedOn8),
     "",
     "2026-02-27",
     0,
     {"KSEF-BUS-043", "KSEF-BUS-100", "KSEF-BUS-105", "KSEF-BUS-109"},
     {}},
    {"used car with its margin sale put in P_13_1 as well",
     "FA_3_Przykład_8.xml",
     carAndLine("", "<P_13_1>12195.12</P_13_1><P_14_1>2804.88</P_14_1>", "30000"),
     "",
     "2026-02-27",
     2,
     {},
     {{"KSEF-BUS-109", "error", "KSEF-BUS-109_MARGIN_WRONG_BUCKET"}}},

    // A discount shown as a line of its own (art. 106e ust. 1 pkt 10).
    {"discount line on a VAT invoice",
     "FA_3_Przykład_1.xml",
     discountLineOn1("-26.01", "23"),
     "",
     "2026-02-15",
     0,
     {"KSEF-BUS-044", "KSEF-BUS-172", "KSEF-BUS-173", "KSEF-BUS-175", "KSEF-BUS-176", "KSEF-BUS-104", "KSEF-BUS-105"},
     {}},
    {"negative line larger than the sales at its rate",
     "FA_3_Przykład_1.xml",
     discountLineOn1("-26.01", "5"),
     "",
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-176", "error", "KSEF-BUS-176_NEGATIVE_NET_ON_STANDARD|line=4|P_11=-26.01"}}},

    // Gross pricing with a discount in P_10 (the schema's note on P_10).
    {"gross line with a discount",
     "Fa_3_Przykład_19.xml",
     grossDiscountOn19("1800"),
     "",
     "2026-02-15",
     0,
     {"KSEF-BUS-108", "KSEF-BUS-040", "KSEF-BUS-043", "KSEF-BUS-104", "KSEF-BUS-105", "KSEF-BUS-106"},
     {}},
    {"gross line with a discount not taken off",
     "Fa_3_Przykład_19.xml",
     grossDiscountOn19("2000"),
     "",
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-108", "error", "KSEF-BUS-108_GROSS_QTY_PRICE_MISMATCH|line=2|P_11A=2000|calc=1800.00"}}},
};

class LawfulAmounts : public ::testing::TestWithParam<LawfulCase> {
protected:
    void SetUp() override { SKIP_WITHOUT_OFFICIAL_EXAMPLES(); }
};

TEST_P(LawfulAmounts, FindingsAsTheLawHasThem) {
    const LawfulCase& c = GetParam();
    const lawful::CaseFolder dir("amounts");
    lawful::expectFindings(dir.path(), lawful::editedWithLines(c.example, c.lines, c.edits), c.referenceDate, c.exitCode, c.notFailed, c.reported);
}

INSTANTIATE_TEST_SUITE_P(OfficialExamples, LawfulAmounts, ::testing::ValuesIn(kCases), lawful::CaseName<LawfulCase>);

}  // namespace
}  // namespace valmoro::testing
