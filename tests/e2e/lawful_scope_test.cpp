// Lawful invoices that lie at the edge of a duty's scope, built at run time
// from the official examples (never copied into the project): each must pass
// without an error finding, and the near variant that really breaks the
// provision must still fail. Single invoices are validated alone, with their
// own P_1 as the reference date; the batch cases run a folder of two.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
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

using lawful::edited;
using lawful::Edits;
using lawful::Finding;
using lawful::with;

// ---- edits of the examples ----

const std::string kAnnex15 = "<P_12_Zal_15>1</P_12_Zal_15>";
// The first invoice line at 23 % marked as annex-15 goods.
const Edits kFirstLineAnnex15 = {{"<P_12>23</P_12>", "<P_12>23</P_12>" + kAnnex15}};
const Edits kSplitPaymentMarked = {{"<P_18A>2</P_18A>", "<P_18A>1</P_18A>"}};

// Example 10 (an advance on a flat) whose first order line is annex-15 goods.
const Edits kAnnex15OrderLine = {{"<P_12Z>23</P_12Z>", "<P_12Z>23</P_12Z><P_12Z_Zal_15>1</P_12Z_Zal_15>"}};

// Example 1's first line turned into a service invoiced some weeks after the
// end of January, without the receipt marking (FP) that exempts it anyway.
Edits serviceInvoicedOn(const std::string& service, const std::string& issued) {
    return {{"<FP>1</FP>", ""},
            {"<P_7>lodówka Zimnotech mk1</P_7>", "<P_7>" + service + "</P_7>"},
            {"<P_6>2026-01-27</P_6>", "<P_6>2026-01-31</P_6>"},
            {"<P_1>2026-02-15</P_1>", "<P_1>" + issued + "</P_1>"}};
}

// Example 20 (euro, all lines at 4.5005) in pounds at 5.40, its first line
// 2 grosze dearer so that the pound VAT (3118.80) carries a rounding: that VAT
// converted gives 16841.52 PLN, the VAT on the converted net (13560.02 × 5.40 =
// 73224.11, × 23 %) gives 16841.55.
Edits poundsWithPlnVat(const std::string& vatPln) {
    return {{"<KodWaluty>EUR</KodWaluty>", "<KodWaluty>GBP</KodWaluty>"},
            {"<KursWaluty>4.5005</KursWaluty>", "<KursWaluty>5.40</KursWaluty>"},
            {"<KursWaluty>4.5005</KursWaluty>", "<KursWaluty>5.40</KursWaluty>"},
            {"<KursWaluty>4.5005</KursWaluty>", "<KursWaluty>5.40</KursWaluty>"},
            {"<P_9A>406</P_9A>", "<P_9A>406.002</P_9A>"},
            {"<P_11>4060</P_11>", "<P_11>4060.02</P_11>"},
            {"<P_13_1>13560</P_13_1>", "<P_13_1>13560.02</P_13_1>"},
            {"<P_15>16678.80</P_15>", "<P_15>16678.82</P_15>"},
            {"<P_14_1W>14036.16</P_14_1W>", "<P_14_1W>" + vatPln + "</P_14_1W>"}};
}

// Example 16 (a simplified invoice) in yen, at 0.0260 PLN when `rated`.
Edits yenSimplified(const std::string& total, bool rated) {
    Edits edits = {{"<KodWaluty>PLN</KodWaluty>", "<KodWaluty>JPY</KodWaluty>"},
                   {"<P_15>450</P_15>", "<P_15>" + total + "</P_15>"}};
    if (rated) edits.push_back({"<P_12>23</P_12>", "<P_12>23</P_12><KursWaluty>0.0260</KursWaluty>"});
    return edits;
}

// Example 22 (an intra-Community supply to a German company) sold to a private
// buyer without a VAT number.
const Edits kPrivateBuyer = {{"<KodUE>DE</KodUE>\n\t\t\t<NrVatUE>999999999</NrVatUE>", "<BrakID>1</BrakID>"}};
// ... as a new car, which the transport entry names by its line.
const Edits kNewCar = {{"<P_7>lodówka Zimnotech mk1</P_7>", "<P_7>samochód osobowy Autex</P_7>"},
                       {"<P_22N>1</P_22N>",
                        "<P_22>1</P_22><P_42_5>2</P_42_5><NowySrodekTransportu><P_22A>2026-01-02</P_22A>"
                        "<P_NrWierszaNST>1</P_NrWierszaNST><P_22BMK>Autex</P_22BMK><P_22B>12</P_22B>"
                        "</NowySrodekTransportu>"}};

// Example 23 (an export to a US company) to a buyer whose own tax number is `ids`.
Edits exportBuyer(const std::string& ids) {
    return {{"<KodKraju>US</KodKraju>\n\t\t\t<NrID>999999999</NrID>", ids}};
}

struct ScopeCase {
    std::string name;
    std::string example;
    Edits edits;
    std::string referenceDate;           // the invoice's own P_1
    int exitCode;
    std::vector<std::string> notFailed;  // rule IDs that must not be reported as errors
    std::vector<Finding> reported;       // findings that must be reported
};

void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

const ScopeCase kCases[] = {
    // Split payment covers a taxed supply of annex-15 goods to a taxpayer.
    {"annex-15 goods to a consumer", "FA_3_Przykład_4.xml",
     with(kFirstLineAnnex15, {{"<NIP>1111111111</NIP>", "<BrakID>1</BrakID>"}}), "2026-02-15", 0,
     {"KSEF-BUS-055"}, {}},
    {"annex-15 goods to a taxpayer still need the marking", "FA_3_Przykład_4.xml", kFirstLineAnnex15,
     "2026-02-15", 2, {}, {{"KSEF-BUS-055", "error", "KSEF-BUS-055_MPP_REQUIRED"}}},
    {"intra-Community supply of annex-15 goods", "FA_3_Przykład_22.xml",
     {{"<P_12>0 WDT</P_12>", "<P_12>0 WDT</P_12>" + kAnnex15}}, "2026-02-15", 0,
     {"KSEF-BUS-055", "KSEF-BUS-057"}, {}},
    {"split payment marked on an intra-Community supply still fails", "FA_3_Przykład_22.xml",
     with({{"<P_12>0 WDT</P_12>", "<P_12>0 WDT</P_12>" + kAnnex15}}, kSplitPaymentMarked), "2026-02-15", 2, {},
     {{"KSEF-BUS-057", "error", "KSEF-BUS-057_MPP_EXEMPT_CONFLICT"}}},
    {"advance for annex-15 goods marked in its order line", "FA_3_Przykład_10.xml",
     with(kAnnex15OrderLine, kSplitPaymentMarked), "2026-02-15", 0, {"KSEF-BUS-053", "KSEF-BUS-055"}, {}},
    {"advance for annex-15 goods without the marking still fails", "FA_3_Przykład_10.xml", kAnnex15OrderLine,
     "2026-02-15", 2, {}, {{"KSEF-BUS-055", "error", "KSEF-BUS-055_MPP_REQUIRED"}}},
    // The euro total is converted at the rate all lines share; lines at
    // different rates leave the threshold unchecked.
    {"euro annex-15 goods marked", "Fa_3_Przykład_20.xml", with(kFirstLineAnnex15, kSplitPaymentMarked),
     "2026-02-15", 0, {"KSEF-BUS-053", "KSEF-BUS-055"}, {}},
    {"euro annex-15 goods at the lines' rate without the marking fail", "Fa_3_Przykład_20.xml", kFirstLineAnnex15,
     "2026-02-15", 2, {}, {{"KSEF-BUS-055", "error", "KSEF-BUS-055_MPP_REQUIRED"}}},
    {"euro annex-15 goods at several rates stay unchecked", "FA_3_Przykład_21.xml", kFirstLineAnnex15,
     "2026-02-15", 0, {"KSEF-BUS-055"}, {}},

    // Deadlines of art. 106i ust. 3: the rule cannot tell them apart from the
    // invoice, so only goods with a CN code are held to the 15th.
    {"construction work invoiced on day 30", "FA_3_Przykład_1.xml",
     serviceInvoicedOn("roboty budowlano-montażowe, etap I", "2026-03-02"), "2026-03-02", 0, {"KSEF-BUS-194"}, {}},
    {"rental invoiced by its payment deadline", "FA_3_Przykład_1.xml",
     with(serviceInvoicedOn("najem lokalu za styczeń 2026", "2026-03-10"),
          {{"<Zaplacono>1</Zaplacono>\n\t\t\t<DataZaplaty>2026-01-27</DataZaplaty>",
            "<TerminPlatnosci>\n\t\t\t\t<Termin>2026-03-10</Termin>\n\t\t\t</TerminPlatnosci>"}}),
     "2026-03-10", 0, {"KSEF-BUS-194"}, {}},
    {"goods delivered in January and invoiced on 20 April fail", "FA_3_Przykład_4.xml",
     {{"<P_1>2026-02-15</P_1>", "<P_1>2026-04-20</P_1>"}}, "2026-04-20", 2, {},
     {{"KSEF-BUS-194", "error",
       "KSEF-BUS-194_LATE_ISSUE: P_1=2026-04-20 exceeds 15th-of-next-month deadline after P_6A=2026-01-03 (line 1) "
       "(deadline=2026-02-15)"}}},

    // Foreign currency: PLN tax from the converted net (art. 31a), the
    // simplified-invoice limit in another currency, the rate that the Act does
    // not require.
    {"pound tax computed on the converted net", "Fa_3_Przykład_20.xml", poundsWithPlnVat("16841.55"), "2026-02-15",
     0, {"KSEF-BUS-007"}, {}},
    {"pound tax off both ways still fails", "Fa_3_Przykład_20.xml", poundsWithPlnVat("16841.58"), "2026-02-15", 2,
     {}, {{"KSEF-BUS-007", "error", "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"}}},
    {"simplified invoice for 10 000 yen", "FA_3_Przykład_16.xml", yenSimplified("10000", true), "2026-02-15", 0,
     {"KSEF-BUS-130"}, {}},
    {"simplified invoice for 10 000 yen without a rate stays unchecked", "FA_3_Przykład_16.xml",
     yenSimplified("10000", false), "2026-02-15", 0, {"KSEF-BUS-130"}, {}},
    {"simplified invoice for 20 000 yen fails", "FA_3_Przykład_16.xml", yenSimplified("20000", true), "2026-02-15",
     2, {}, {{"KSEF-BUS-130", "error", "KSEF-BUS-130_UPR_OVER_LIMIT: P_15=20000.00 JPY = 520.00 PLN (max 450.00 PLN)"}}},
    {"euro tax in PLN without a rate is a warning", "Fa_3_Przykład_20.xml",
     {{"<KursWaluty>4.5005</KursWaluty>", ""},
      {"<KursWaluty>4.5005</KursWaluty>", ""},
      {"<KursWaluty>4.5005</KursWaluty>", ""}},
     "2026-02-15", 0, {}, {{"KSEF-BUS-006", "warning", "KSEF-BUS-006_EXCHANGE_RATE_MISSING"}}},

    // A new car may go to another member state's private buyer; other goods need the VAT number.
    {"new car to a private buyer", "FA_3_Przykład_22.xml", with(kPrivateBuyer, kNewCar), "2026-02-15", 0,
     {"KSEF-BUS-122"}, {}},
    {"other goods to a private buyer still fail", "FA_3_Przykład_22.xml", kPrivateBuyer, "2026-02-15", 2, {},
     {{"KSEF-BUS-122", "error", "KSEF-BUS-122_WDT_MISSING_NRVATUE"}}},

    // A correction states the order as it stands after it.
    {"correction of an advance after the contract is cancelled", "FA_3_Przykład_13.xml",
     {{"<WartoscZamowienia>337635</WartoscZamowienia>", "<WartoscZamowienia>0</WartoscZamowienia>"}}, "2026-03-17",
     0, {"KSEF-BUS-159"}, {}},
    {"a negative order value still fails", "FA_3_Przykład_13.xml",
     {{"<WartoscZamowienia>337635</WartoscZamowienia>", "<WartoscZamowienia>-1</WartoscZamowienia>"}}, "2026-03-17",
     2, {}, {{"KSEF-BUS-159", "error", "KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia negative"}}},

    // A number declared foreign is not a Polish NIP, even when its digits pass the check.
    {"Ukrainian buyer's ten-digit tax number", "FA_3_Przykład_23.xml",
     exportBuyer("<KodKraju>UA</KodKraju>\n\t\t\t<NrID>9876543210</NrID>"), "2026-06-15", 0, {"KSEF-BUS-062"}, {}},
    {"the same number declared Polish still fails", "FA_3_Przykład_23.xml",
     exportBuyer("<KodKraju>PL</KodKraju>\n\t\t\t<NrID>9876543210</NrID>"), "2026-06-15", 2, {},
     {{"KSEF-BUS-062", "error", "KSEF-BUS-062_NIP_IN_WRONG_FIELD"}}},
};

class LawfulScope : public ::testing::TestWithParam<ScopeCase> {
protected:
    void SetUp() override { SKIP_WITHOUT_OFFICIAL_EXAMPLES(); }
};

TEST_P(LawfulScope, FindingsAsTheLawHasThem) {
    const ScopeCase& c = GetParam();
    const lawful::CaseFolder dir("scope");
    lawful::expectFindings(dir.path(), edited(c.example, c.edits), c.referenceDate, c.exitCode, c.notFailed,
                           c.reported, lawful::Absent::AsError);
}

INSTANTIATE_TEST_SUITE_P(OfficialExamples, LawfulScope, ::testing::ValuesIn(kCases), lawful::CaseName<ScopeCase>);

// ---- runs of several invoices ----

class LawfulScopeBatch : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OFFICIAL_EXAMPLES();
        dir_ = fs::temp_directory_path() /
               ("valmoro-scope-batch-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Example 4 sold by `seller` under `number`, issued on `issued`,
    // self-billed by its buyer when `selfBilled`.
    void addInvoice(const std::string& name, const std::string& seller, const std::string& number,
                    const std::string& issued, bool selfBilled) {
        Edits edits = {{"<NIP>9999999999</NIP>", "<NIP>" + seller + "</NIP>"},
                       {"<P_2>FV2026/02/150</P_2>", "<P_2>" + number + "</P_2>"},
                       {"<P_1>2026-02-15</P_1>", "<P_1>" + issued + "</P_1>"}};
        if (selfBilled) edits.push_back({"<P_17>2</P_17>", "<P_17>1</P_17>"});
        std::ofstream(dir_ / name, std::ios::binary) << edited("FA_3_Przykład_4.xml", edits);
    }

    // The batch findings (rule and reason) of each file of a run of the folder.
    std::map<std::string, std::vector<std::string>> run(int wantExit) {
        const RunResult r = RunValmoro({"validate", "--no-update-check", "--reference-date", "2026-02-15", "--format",
                                        "json", dir_.string()});
        EXPECT_EQ(r.exitCode, wantExit) << r.out << r.err;
        std::map<std::string, std::vector<std::string>> found;
        const nlohmann::json report = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_FALSE(report.is_discarded()) << r.out;
        if (report.is_discarded()) return found;
        for (const nlohmann::json& file : report["results"]) {
            auto& rules = found[fs::path(file["path"].get<std::string>()).filename().string()];
            for (const nlohmann::json& rule : file.value("triggered_rules", nlohmann::json::array())) {
                const std::string id = rule["rule_id"];
                if (id.rfind("KSEF-BUS-30", 0) == 0) rules.push_back(id + " " + rule["reason_code"].get<std::string>());
            }
        }
        return found;
    }

    fs::path dir_;
};

using FileFindings = std::map<std::string, std::vector<std::string>>;

// A buyer that self-bills (art. 106d) for two suppliers issues both invoices.
TEST_F(LawfulScopeBatch, SelfBilledInvoicesOfTwoSuppliersAreOneIssuers) {
    addInvoice("a.xml", "9999999999", "SF/2026/1", "2026-02-14", true);
    addInvoice("b.xml", "5270143628", "SF/2026/2", "2026-02-15", true);
    EXPECT_EQ(run(0), (FileFindings{{"a.xml", {}}, {"b.xml", {}}}));
}

TEST_F(LawfulScopeBatch, TwoSellersInOneRunStillDiffer) {
    addInvoice("a.xml", "9999999999", "SF/2026/1", "2026-02-14", false);
    addInvoice("b.xml", "5270143628", "SF/2026/2", "2026-02-15", false);
    EXPECT_EQ(run(2), (FileFindings{{"a.xml", {"KSEF-BUS-301 NIP_NO_MAJORITY"}},
                                    {"b.xml", {"KSEF-BUS-301 NIP_NO_MAJORITY"}}}));
}

// A series is one seller's: two sellers' FV/10 and FV/11 are not compared.
TEST_F(LawfulScopeBatch, TwoSellersNumbersAreNoSeries) {
    addInvoice("a.xml", "9999999999", "FV/10", "2026-02-15", true);
    addInvoice("b.xml", "5270143628", "FV/11", "2026-02-10", true);
    EXPECT_EQ(run(0), (FileFindings{{"a.xml", {}}, {"b.xml", {}}}));
}

TEST_F(LawfulScopeBatch, OneSellersSeriesGoingBackStillFails) {
    addInvoice("a.xml", "9999999999", "FV/10", "2026-02-15", false);
    addInvoice("b.xml", "9999999999", "FV/11", "2026-02-10", false);
    EXPECT_EQ(run(2), (FileFindings{{"a.xml", {}}, {"b.xml", {"KSEF-BUS-302 DATE_REGRESSION"}}}));
}

}  // namespace
}  // namespace valmoro::testing
