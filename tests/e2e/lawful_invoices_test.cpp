// Legally correct invoices that real issuers send, built at run time from the
// official examples (never copied into the project): each must pass without an
// error finding, and the near variant that is really wrong must still fail.
// Each is validated on its own, with its own P_1 as the reference date.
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

// One line of official example 21 (the goods and amounts of its first two
// lines merged into two equal halves, so every total of the example still
// holds), with the delivery date given.
std::string exampleLine21(const std::string& number, const std::string& deliveryDate) {
    return "<FaWiersz><NrWierszaFa>" + number +
           "</NrWierszaFa><UU_ID>aaaa111133339990</UU_ID><P_6A>" + deliveryDate +
           "</P_6A><P_7>lodówka Zimnotech mk1</P_7><CN>8418 21 91</CN><P_8A>szt.</P_8A><P_8B>15</P_8B>"
           "<P_9A>302</P_9A><P_11>4530</P_11><P_12>23</P_12><KursWaluty>4.4080</KursWaluty></FaWiersz>";
}

// Example 21's first two lines, as they stand in the file.
const std::string kLines12Of21 = R"(<FaWiersz>
			<NrWierszaFa>1</NrWierszaFa>
			<UU_ID>aaaa111133339990</UU_ID>
			<P_6A>2026-02-05</P_6A>
			<P_7>lodówka Zimnotech mk1</P_7>
			<CN>8418 21 91</CN>
			<P_8A>szt.</P_8A>
			<P_8B>10</P_8B>
			<P_9A>406</P_9A>
			<P_11>4060</P_11>
			<P_12>23</P_12>
			<KursWaluty>4.4080</KursWaluty>
		</FaWiersz>
		<FaWiersz>
			<NrWierszaFa>2</NrWierszaFa>
			<UU_ID>aaaa111133339991</UU_ID>
			<P_6A>2026-02-10</P_6A>
			<P_7>zamrażarka Zimnotech mk2</P_7>
			<CN>8418 40 20</CN>
			<P_8A>szt.</P_8A>
			<P_8B>20</P_8B>
			<P_9A>250</P_9A>
			<P_11>5000</P_11>
			<P_12>23</P_12>
			<KursWaluty>4.5005</KursWaluty>
		</FaWiersz>)";

// An advance paid on example 10's order, as an ERP writes its line: a quantity
// and a price, no unit. The flat is a building (GTU_10): goods, which need
// their unit of measure on an invoice that is no advance.
const std::string kAdvanceLine =
    "</DodatkowyOpis><FaWiersz><NrWierszaFa>1</NrWierszaFa><P_7>zaliczka na mieszkanie 50m^2</P_7>"
    "<P_8B>1</P_8B><P_9A>16260.16</P_9A><P_11>16260.16</P_11><P_12>23</P_12><GTU>GTU_10</GTU></FaWiersz>";

// Example 17 (a settlement invoice) with its four brackets removed.
const Edits kSettlementWithoutBrackets = {{"<P_13_1>3998.40</P_13_1>", ""},
                                          {"<P_14_1>919.63</P_14_1>", ""},
                                          {"<P_13_2>273224.05</P_13_2>", ""},
                                          {"<P_14_2>21857.92</P_14_2>", ""}};

struct LawfulCase {
    std::string name;
    std::string example;
    Edits edits;
    std::string referenceDate;           // the invoice's own P_1
    int exitCode;
    std::vector<std::string> notFailed;  // rule IDs that must not be reported
    std::vector<Finding> reported;       // findings that must be reported
};

void PrintTo(const LawfulCase& c, std::ostream* os) { *os << c.name; }

const LawfulCase kCases[] = {
    // Reverse charge: services to a business in another EU state (np II, P_13_9).
    {"np II service to an EU buyer with P_18=1",
     "FA_3_Przykład_22.xml",
     {{"<P_13_6_2>4000</P_13_6_2>", "<P_13_9>4000</P_13_9>"},
      {"<P_18>2</P_18>", "<P_18>1</P_18>"},
      {"<P_7>lodówka Zimnotech mk1</P_7>", "<P_7>usługa serwisowa</P_7>"},
      {"<P_12>0 WDT</P_12>", "<P_12>np II</P_12>"}},
     "2026-02-15",
     0,
     {"KSEF-BUS-046", "KSEF-BUS-051"},
     {}},
    {"P_18=1 on a 0 WDT supply still fails",
     "FA_3_Przykład_22.xml",
     {{"<P_18>2</P_18>", "<P_18>1</P_18>"}},
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-046", "error", "KSEF-BUS-046_RC_NO_OO_RATE", "P_18=1; all_line_P_12=0 WDT"},
      {"KSEF-BUS-051", "error", "KSEF-BUS-051_REVERSE_CHARGE_MISSING_BUCKET", ""}}},

    // A zero rate bracket of a foreign-currency invoice has no VAT to convert.
    {"zero bracket on a EUR invoice",
     "FA_3_Przykład_21.xml",
     {{"<P_14_1W>13768.14</P_14_1W>", "<P_14_1W>13768.14</P_14_1W><P_13_4>0.00</P_13_4><P_14_4>0.00</P_14_4>"}},
     "2026-02-15",
     0,
     {"KSEF-BUS-003", "KSEF-BUS-005", "KSEF-BUS-114"},
     {}},
    {"bracket with VAT and no PLN amount still fails",
     "FA_3_Przykład_21.xml",
     {{"<P_14_1W>13768.14</P_14_1W>", "<P_14_1W>13768.14</P_14_1W><P_13_4>0.00</P_13_4><P_14_4>0.01</P_14_4>"}},
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-003", "error", "KSEF-BUS-003_MISSING_P_14_4W", ""},
      {"KSEF-BUS-114", "error", "KSEF-BUS-114_MISSING_PLN_CONVERSION|bucket=P_14_4W", ""}}},

    // Repeated lines: separate deliveries differ in P_6A; a true copy only warns.
    {"same goods delivered on two dates",
     "FA_3_Przykład_21.xml",
     {{kLines12Of21, exampleLine21("1", "2026-02-05") + exampleLine21("2", "2026-02-10")}},
     "2026-02-15",
     0,
     {"KSEF-BUS-139"},
     {}},
    {"two lines identical but for their number warn",
     "FA_3_Przykład_21.xml",
     {{kLines12Of21, exampleLine21("1", "2026-02-05") + exampleLine21("2", "2026-02-05")}},
     "2026-02-15",
     0,
     {},
     {{"KSEF-BUS-139", "warning",
       "KSEF-BUS-139_DUPLICATE_LINES: lines 1 and 2 identical (P_7='lodówka Zimnotech mk1', P_12='23')", ""}}},

    // A settlement invoice whose advances paid the whole price.
    {"settlement fully paid by advances",
     "Fa_3_Przykład_17.xml",
     lawful::with(kSettlementWithoutBrackets, {{"<P_15>300000</P_15>", "<P_15>0.00</P_15>"}}),
     "2026-08-17",
     0,
     {"KSEF-BUS-072", "KSEF-BUS-080", "KSEF-BUS-081", "KSEF-BUS-125", "KSEF-BUS-135", "KSEF-BUS-043",
      "KSEF-BUS-100"},
     {}},
    {"settlement with an amount due and no brackets still fails",
     "Fa_3_Przykład_17.xml",
     kSettlementWithoutBrackets,
     "2026-08-17",
     2,
     {},
     {{"KSEF-BUS-125", "error", "KSEF-BUS-125_SUMMARY_MISSING", ""},
      {"KSEF-BUS-080", "error", "KSEF-BUS-080_BUCKET_MISSING_23", ""}}},

    // Lines of an advance invoice need no unit; elsewhere a missing unit is one error.
    {"advance invoice line without a unit",
     "FA_3_Przykład_10.xml",
     {{"</DodatkowyOpis>", kAdvanceLine}},
     "2026-02-15",
     0,
     {"KSEF-BUS-066", "KSEF-BUS-167"},
     {}},
    {"missing unit on an ordinary invoice is one error naming the absent element",
     "FA_3_Przykład_10.xml",
     {{"</DodatkowyOpis>", kAdvanceLine}, {"<RodzajFaktury>ZAL</RodzajFaktury>", "<RodzajFaktury>VAT</RodzajFaktury>"}},
     "2026-02-15",
     2,
     {"KSEF-BUS-066"},
     {{"KSEF-BUS-167", "error", "KSEF-BUS-167_MISSING_UNIT: line 1 P_8A is absent", ""}}},

    // A correction's content is its amounts and reason, no unit or quantity;
    // a settlement invoice is still checked.
    {"collective discount correction without a unit",
     "FA_3_Przykład_7.xml",
     {{"<P_8A>szt.</P_8A>", ""}},
     "2026-07-15",
     0,
     {"KSEF-BUS-066", "KSEF-BUS-167"},
     {}},
    {"settlement invoice without a unit still fails",
     "Fa_3_Przykład_17.xml",
     {{"<P_8A>szt.</P_8A>", ""}},
     "2026-08-17",
     2,
     {"KSEF-BUS-066"},
     {{"KSEF-BUS-167", "error", "KSEF-BUS-167_MISSING_UNIT: line 1 P_8A is absent", ""}}},

    // Reverse charge on an advance invoice: the summary brackets are judged
    // without invoice lines, the order lines' rates in their place.
    {"reverse charge on an advance charging 23 % fails",
     "FA_3_Przykład_10.xml",
     {{"<P_18>2</P_18>", "<P_18>1</P_18>"}},
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-051", "error", "KSEF-BUS-051_REVERSE_CHARGE_MISSING_BUCKET",
       "P_18=1; P_13_10=missing; P_13_8=missing; P_13_9=missing"},
      {"KSEF-BUS-046", "error", "KSEF-BUS-046_RC_NO_OO_RATE",
       "P_18=1; all_order_line_P_12Z=23; accepted_P_12Z=oo (P_13_10), np I (P_13_8), np II (P_13_9)"}}},
    {"reverse-charge advance in P_13_10 for an oo order",
     "FA_3_Przykład_10.xml",
     {{"<P_18>2</P_18>", "<P_18>1</P_18>"},
      {"<P_13_1>16260.16</P_13_1>\n\t\t<P_14_1>3739.84</P_14_1>", "<P_13_10>20000</P_13_10>"},
      {"<P_11VatZ>69000</P_11VatZ>\n\t\t\t\t<P_12Z>23</P_12Z>", "<P_12Z>oo</P_12Z>"},
      {"<P_11VatZ>1150</P_11VatZ>\n\t\t\t\t<P_12Z>23</P_12Z>", "<P_12Z>oo</P_12Z>"}},
     "2026-02-15",
     0,
     {"KSEF-BUS-046", "KSEF-BUS-051"},
     {}},

    // Evidence carries the computed amounts.
    {"wrong VAT in the 23 % bracket",
     "FA_3_Przykład_1.xml",
     {{"<P_14_1>383.33</P_14_1>", "<P_14_1>200.00</P_14_1>"}},
     "2026-02-15",
     2,
     {},
     {{"KSEF-BUS-100", "error", "", "Expected=1867.66; Diff=183.34"},
      {"KSEF-BUS-101", "error", "", "Net=1666.66 Vat=200.00 Expected=383.33 Diff=-183.33"}}},
    {"23 % bracket net below its lines",
     "FA_3_Przykład_1.xml",
     {{"<P_13_1>1666.66</P_13_1>", "<P_13_1>1000.00</P_13_1>"}},
     "2026-02-15",
     2,
     {},
     // P_14_1 is still the tax of the lines, one of the readings rule 101
     // accepts: the net is what is wrong.
     {{"KSEF-BUS-104", "error", "", "P_13_1=1000.00; SumLines=1666.66; Diff=-666.66"},
      {"KSEF-BUS-105", "error", "", ""}}},

    // Every offending line is named.
    {"two lines without unit and price",
     "FA_3_Przykład_21.xml",
     {{"<P_8A>szt.</P_8A>\n\t\t\t<P_8B>10</P_8B>\n\t\t\t<P_9A>406</P_9A>", "<P_8B>10</P_8B>"},
      {"<P_8A>szt.</P_8A>\n\t\t\t<P_8B>15</P_8B>\n\t\t\t<P_9A>300</P_9A>", "<P_8B>15</P_8B>"}},
     "2026-02-15",
     2,
     {"KSEF-BUS-066"},
     {{"KSEF-BUS-167", "error", "KSEF-BUS-167_MISSING_UNIT: line 1 P_8A is absent; line 3 P_8A is absent", ""},
      {"KSEF-BUS-067", "error", "KSEF-BUS-067_LINE_MISSING_PRICE", "NrWierszaFa=1, 3; P_8B=10, 15"}}},
};

class LawfulInvoices : public ::testing::TestWithParam<LawfulCase> {
protected:
    void SetUp() override { SKIP_WITHOUT_OFFICIAL_EXAMPLES(); }
};

TEST_P(LawfulInvoices, FindingsAsTheLawHasThem) {
    const LawfulCase& c = GetParam();
    const lawful::CaseFolder dir("lawful");
    lawful::expectFindings(dir.path(), lawful::edited(c.example, c.edits), c.referenceDate, c.exitCode, c.notFailed,
                           c.reported);
}

INSTANTIATE_TEST_SUITE_P(OfficialExamples, LawfulInvoices, ::testing::ValuesIn(kCases),
                         lawful::CaseName<LawfulCase>);

// A flag that is not backed by its Podmiot3 is pointed at where it is set.
TEST(LawfulInvoicesLocation, JstAndGvFindingsPointAtTheirFlag) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const lawful::CaseFolder dir("flag");
    const fs::path file = dir.path() / "invoice.xml";
    std::ofstream(file, std::ios::binary)
        << lawful::edited("FA_3_Przykład_1.xml", {{"<JST>2</JST>", "<JST>1</JST>"}, {"<GV>2</GV>", "<GV>1</GV>"}});
    const RunResult r = RunValmoro(
        {"validate", "--no-update-check", "--reference-date", "2026-02-15", "--format", "json", file.string()});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    const nlohmann::json& rules = report["results"][0]["triggered_rules"];
    // Example 1 sets JST on line 40 and GV on line 41.
    for (const auto& [id, line] : {std::pair{"KSEF-BUS-060", 40}, std::pair{"KSEF-BUS-061", 41}}) {
        const nlohmann::json* rule = lawful::findRule(rules, id);
        ASSERT_NE(rule, nullptr) << id;
        EXPECT_EQ((*rule)["evidence_line"], line) << id;
    }
}

}  // namespace
}  // namespace valmoro::testing
