// Rate bucket rules: for every rate group, a line at that rate with and without
// its summary elements, plus the exemptions and edges of the single rules
// (any 0 % element for KSEF-BUS-072, XII_ codes, the P_13_11 / P_13_12 bypass,
// mixed margin invoices).
#include <gtest/gtest.h>

#include "invoice_edits.hpp"
#include "set_value.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic::testing {
namespace {

std::string Base() { return BaseInvoice(); }

// The base invoice with one line at `rate` and the summary elements `summary`.
std::string RateInvoice(std::string_view rate, std::string_view summary) {
    return WithSummary(WithLines(PricedLine("Towar", rate)), summary);
}

// `xml` as a settlement invoice that refers to an advance invoice and has `total` to pay.
std::string Settlement(std::string xml, std::string_view total) {
    xml = InsertBefore(WithKind(std::move(xml), "ROZ"), "\n\t\t<FaWiersz>",
                       "<FakturaZaliczkowa><NrKSeFZN>1</NrKSeFZN></FakturaZaliczkowa>");
    return SetValue(std::move(xml), "P_15", total);
}

std::string Elements(std::initializer_list<std::string_view> names) {
    std::string xml;
    for (const std::string_view name : names) xml += "<" + std::string(name) + ">0.00</" + std::string(name) + ">";
    return xml;
}

// Summary elements holding the given amounts.
std::string Amounts(std::initializer_list<std::pair<std::string_view, std::string_view>> amounts) {
    std::string xml;
    for (const auto& [name, value] : amounts) {
        xml += "<" + std::string(name) + ">" + std::string(value) + "</" + std::string(name) + ">";
    }
    return xml;
}

// One row of a correction at `rate`: the state before it (StanPrzed 1) when
// `before`, else the state after it or, on a correction written as
// differences, the difference itself. `amount` is the child that holds the
// value (P_11, P_11A or P_11Vat), `extra` more children after the rate.
std::string CorrectionRow(std::string_view rate, std::string_view amount, std::string_view value, bool before,
                          const Fields& extra = {}) {
    Fields fields = {{"P_7", "Towar"}, {amount, value}, {"P_12", rate}};
    fields.insert(fields.end(), extra.begin(), extra.end());
    if (before) fields.push_back({"StanPrzed", "1"});
    return Line(fields);
}
std::string Before(std::string_view rate, std::string_view net) { return CorrectionRow(rate, "P_11", net, true); }
std::string After(std::string_view rate, std::string_view net) { return CorrectionRow(rate, "P_11", net, false); }

// A correction (KOR unless `kind` says otherwise) with these rows and summary elements.
std::string Correction(std::string_view rows, std::string_view summary, std::string_view kind = "KOR") {
    return WithKind(WithSummary(WithLines(rows), summary), kind);
}

// `count` rows of 9 000 000 000 000 000 at 23 %, within the schema's amounts:
// eleven of them pass what a 64-bit sum in grosze holds.
std::string HugeRows(int count, bool before) {
    std::string rows;
    for (int i = 0; i < count; ++i) rows += CorrectionRow("23", "P_11", "9000000000000000", before);
    return rows;
}

// A used car sold under the margin scheme: a line without a rate code.
const std::string kUsedCar = Line({{"P_7", "Samochód używany"}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_11A", "15000"}});

// One rule of the per-rate family as the catalogue defines it.
struct BucketRow {
    std::string_view ruleID;
    std::vector<std::string_view> rates;
    std::string_view net;
    std::string_view vat;  // empty: no VAT element
    std::string_view code;
};

const std::vector<BucketRow>& BucketRows() {
    static const std::vector<BucketRow> rows = {
        {"KSEF-BUS-080", {"23", "22"}, "P_13_1", "P_14_1", "KSEF-BUS-080_BUCKET_MISSING_23"},
        {"KSEF-BUS-081", {"8", "7"}, "P_13_2", "P_14_2", "KSEF-BUS-081_BUCKET_MISSING_8"},
        {"KSEF-BUS-082", {"5"}, "P_13_3", "P_14_3", "KSEF-BUS-082_BUCKET_MISSING_5"},
        {"KSEF-BUS-083", {"4", "3"}, "P_13_4", "P_14_4", "KSEF-BUS-083_BUCKET_MISSING_TAXI"},
        {"KSEF-BUS-085", {"0 KR"}, "P_13_6_1", "", "KSEF-BUS-085_BUCKET_MISSING_0KR"},
        {"KSEF-BUS-086", {"0 WDT"}, "P_13_6_2", "", "KSEF-BUS-086_BUCKET_MISSING_0WDT"},
        {"KSEF-BUS-087", {"0 EX"}, "P_13_6_3", "", "KSEF-BUS-087_BUCKET_MISSING_0EX"},
        {"KSEF-BUS-088", {"zw"}, "P_13_7", "", "KSEF-BUS-088_BUCKET_MISSING_ZW"},
        {"KSEF-BUS-089", {"np I"}, "P_13_8", "", "KSEF-BUS-089_BUCKET_MISSING_NPI"},
        {"KSEF-BUS-090", {"np II"}, "P_13_9", "", "KSEF-BUS-090_BUCKET_MISSING_NPII"},
        {"KSEF-BUS-091", {"oo"}, "P_13_10", "", "KSEF-BUS-091_BUCKET_MISSING_OO"},
    };
    return rows;
}

// For every rate of every family rule: missing net fails, missing VAT fails
// (taxed brackets), both present passes, a correction or UPR passes, and a line
// whose code differs in letter case or spacing does not count.
std::vector<RuleCase> FamilyCases() {
    std::vector<RuleCase> cases;
    for (const BucketRow& row : BucketRows()) {
        const std::string id(row.ruleID);
        const std::string code(row.code);
        const std::string full = row.vat.empty() ? Elements({row.net}) : Elements({row.net, row.vat});
        for (const std::string_view rate : row.rates) {
            const std::string r(rate);
            cases.push_back({"rate " + r + ", no buckets", id, RateInvoice(rate, ""), code});
            cases.push_back({"rate " + r + ", buckets present", id, RateInvoice(rate, full), "OK"});
            if (!row.vat.empty()) {
                cases.push_back(
                    {"rate " + r + ", VAT bucket missing", id, RateInvoice(rate, Elements({row.net})), code});
            }
            cases.push_back({"rate " + r + " on a correction", id, WithKind(RateInvoice(rate, ""), "KOR"), "OK"});
            cases.push_back({"rate " + r + " on UPR", id, WithKind(RateInvoice(rate, ""), "UPR"), "OK"});
            cases.push_back({"rate " + r + " upper-cased and padded", id, RateInvoice(textutil::ToUpper(r) + " ", ""),
                             r == textutil::ToUpper(r) ? code : "OK"});
        }
    }
    return cases;
}

std::vector<RuleCase> Cases() {
    return {
        // KSEF-BUS-072: one code for every rate group, net elements only.
        {"clean base", "KSEF-BUS-072", Base(), "OK"},
        {"23 without P_13_1", "KSEF-BUS-072", RateInvoice("23", Elements({"P_14_1"})),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"23 with P_13_1 but no P_14_1", "KSEF-BUS-072", RateInvoice("23", Elements({"P_13_1"})), "OK"},
        {"correction not exempt", "KSEF-BUS-072", WithKind(RateInvoice("8", Elements({"P_13_1"})), "KOR"),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"UPR exempt", "KSEF-BUS-072", WithKind(RateInvoice("8", ""), "UPR"), "OK"},
        {"3 needs P_13_4", "KSEF-BUS-072", RateInvoice("3", Elements({"P_13_3"})), "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"zw needs P_13_7", "KSEF-BUS-072", RateInvoice("zw", Elements({"P_13_1"})),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        // Exempt sales may leave their net sum out (art. 106e ust. 4 pkt 3).
        {"zw on an exemption-marked invoice without P_13_7", "KSEF-BUS-072",
         AsExempt(RateInvoice("zw", ""), "art. 113 ust. 1 ustawy"), "OK"},
        {"exemption-marked invoice still needs its taxed sums", "KSEF-BUS-072",
         AsExempt(WithSummary(WithLines(PricedLine("A", "zw") + PricedLine("B", "23")), "")),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"oo needs P_13_10", "KSEF-BUS-072", RateInvoice("oo", Elements({"P_13_7"})),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"0 KR takes any 0 % element", "KSEF-BUS-072", RateInvoice("0 KR", Elements({"P_13_6_3"})), "OK"},
        {"any code beginning with 0", "KSEF-BUS-072", RateInvoice("0 XX", Elements({"P_13_7"})),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"np I not tested here", "KSEF-BUS-072", RateInvoice("np I", ""), "OK"},
        {"XII not tested here", "KSEF-BUS-072",
         WithSummary(WithLines(Line({{"P_7", "A"}, {"P_11", "5"}, {"P_12_XII", "19"}})), ""), "OK"},
        {"second line decides", "KSEF-BUS-072",
         WithSummary(WithLines(PricedLine("A", "23") + PricedLine("B", "5")), Elements({"P_13_1", "P_14_1"})),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        // On a correction a rate owes its field only when its rows change the
        // tax base or the tax (art. 106j ust. 2 pkt 5).
        {"correction of the name only", "KSEF-BUS-072", Correction(Before("23", "100.00") + After("23", "100"), ""),
         "OK"},
        {"correction lowering the price", "KSEF-BUS-072", Correction(Before("23", "100.00") + After("23", "80.00"), ""),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"correction lowering the price with its field", "KSEF-BUS-072",
         Correction(Before("23", "100.00") + After("23", "80.00"), Elements({"P_13_1"})), "OK"},
        {"unchanged 5 % beside a lowered 23 %", "KSEF-BUS-072",
         Correction(Before("5", "50.00") + After("5", "50.00") + Before("23", "100.00") + After("23", "80.00"),
                    Elements({"P_13_1", "P_14_1"})),
         "OK"},
        {"lowered 23 % without its field beside an unchanged 5 %", "KSEF-BUS-072",
         Correction(Before("5", "50.00") + After("5", "50.00") + Before("23", "100.00") + After("23", "80.00"),
                    Elements({"P_13_3"})),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"rows compared by their sums per rate", "KSEF-BUS-072",
         Correction(Before("23", "60.00") + Before("23", "40.00") + After("23", "100.00"), ""), "OK"},
        {"tax alone corrected", "KSEF-BUS-072",
         Correction(CorrectionRow("23", "P_11", "100.00", true, {{"P_11Vat", "23.00"}}) +
                        CorrectionRow("23", "P_11", "100.00", false, {{"P_11Vat", "22.00"}}),
                    ""),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"gross-priced rows unchanged", "KSEF-BUS-072",
         Correction(CorrectionRow("8", "P_11A", "108.00", true) + CorrectionRow("8", "P_11A", "108", false), ""), "OK"},
        {"gross changed by a grosz", "KSEF-BUS-072",
         Correction(CorrectionRow("8", "P_11A", "108.00", true) + CorrectionRow("8", "P_11A", "108.01", false), ""),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"rate changed from 8 to 23", "KSEF-BUS-072",
         Correction(Before("8", "100.00") + After("23", "100.00"), Elements({"P_13_1"})),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"item taken off", "KSEF-BUS-072", Correction(Before("23", "100.00"), ""), "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"item added", "KSEF-BUS-072", Correction(Before("23", "100.00") + After("23", "100.00") + After("5", "10"),
                                                  Elements({"P_13_1"})),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"difference row", "KSEF-BUS-072", Correction(After("23", "-20.00"), "", "KOR_ROZ"),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"difference rows that cancel out", "KSEF-BUS-072",
         Correction(After("23", "-20.00") + After("23", "20.00"), "", "KOR_ROZ"), "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"difference row of zero", "KSEF-BUS-072", Correction(After("23", "0.00"), "", "kor_zal"), "OK"},
        {"an unreadable amount is a difference", "KSEF-BUS-072",
         Correction(Before("23", "100.00") + After("23", "sto"), ""), "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"an amount beyond the schema is a difference", "KSEF-BUS-072",
         Correction(Before("23", "1e17") + After("23", "1e17"), ""), "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"large sums that balance", "KSEF-BUS-072", Correction(HugeRows(2, false) + HugeRows(2, true), ""), "OK"},
        {"sums too large to add up are a difference", "KSEF-BUS-072",
         Correction(HugeRows(11, false) + HugeRows(11, true), ""), "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"a before row on an invoice that is no correction", "KSEF-BUS-072",
         WithSummary(WithLines(Before("23", "100.00") + After("23", "100.00")), ""),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},

        // Edges of the shared family not covered by the generated rows.
        {"0 KR with only P_13_6_3", "KSEF-BUS-085", RateInvoice("0 KR", Elements({"P_13_6_3"})),
         "KSEF-BUS-085_BUCKET_MISSING_0KR"},
        {"empty net element is present", "KSEF-BUS-088", RateInvoice("zw", "<P_13_7/>"), "OK"},
        {"exempt sum left out on an exemption-marked invoice", "KSEF-BUS-088",
         AsExempt(RateInvoice("zw", ""), "art. 113 ust. 1 ustawy"), "OK"},
        {"exemption marking does not excuse other rates", "KSEF-BUS-085", AsExempt(RateInvoice("0 KR", "")),
         "KSEF-BUS-085_BUCKET_MISSING_0KR"},
        {"correction in small letters", "KSEF-BUS-080", WithKind(RateInvoice("23", ""), "kor_roz"), "OK"},
        {"settlement paid by advances", "KSEF-BUS-080", Settlement(RateInvoice("23", ""), "0.00"), "OK"},
        {"settlement with an amount due", "KSEF-BUS-080", Settlement(RateInvoice("23", ""), "123.00"),
         "KSEF-BUS-080_BUCKET_MISSING_23"},
        {"settlement paid by advances", "KSEF-BUS-072", Settlement(RateInvoice("8", ""), "0"), "OK"},
        {"settlement with an amount due", "KSEF-BUS-072", Settlement(RateInvoice("8", ""), "10.80"),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH"},
        {"settlement paid by advances", "KSEF-BUS-125", Settlement(RateInvoice("23", ""), "0.00"), "OK"},
        {"settlement with an amount due", "KSEF-BUS-125", Settlement(RateInvoice("23", ""), "123.00"),
         "KSEF-BUS-125_SUMMARY_MISSING"},
        {"settlement without advance references", "KSEF-BUS-125",
         SetValue(WithKind(RateInvoice("23", ""), "ROZ"), "P_15", "0.00"), "KSEF-BUS-125_SUMMARY_MISSING"},

        // KSEF-BUS-084: XII lines (P_12_XII or an XII_ code) need P_13_5 and P_14_5.
        {"clean base", "KSEF-BUS-084", Base(), "OK"},
        {"P_12_XII without P_14_5", "KSEF-BUS-084",
         WithSummary(WithLines(Line({{"P_7", "A"}, {"P_11", "5"}, {"P_12_XII", "19"}})), Elements({"P_13_5"})),
         "KSEF-BUS-084_BUCKET_MISSING_OSS"},
        {"XII_DE code without P_13_5", "KSEF-BUS-084", RateInvoice("XII_DE", Elements({"P_14_5"})),
         "KSEF-BUS-084_BUCKET_MISSING_OSS"},
        {"XII with both buckets", "KSEF-BUS-084", RateInvoice("XII", Elements({"P_13_5", "P_14_5"})), "OK"},
        {"XIIDE is no OSS code", "KSEF-BUS-084", RateInvoice("XIIDE", ""), "OK"},
        {"correction exempt", "KSEF-BUS-084", WithKind(RateInvoice("XII", ""), "KOR"), "OK"},

        // KSEF-BUS-089: a margin bucket bypasses the np I check.
        {"np I with P_13_11", "KSEF-BUS-089", RateInvoice("np I", Elements({"P_13_11"})), "OK"},
        {"np I with P_13_12", "KSEF-BUS-089", RateInvoice("np I", Elements({"P_13_12"})), "OK"},

        // KSEF-BUS-109: a pure margin invoice keeps its net in P_13_11 only.
        {"clean base", "KSEF-BUS-109", Base(), "OK"},
        // An exempt insurance mediation sold with a used car has its own sum.
        {"exempt mediation beside a margin sale", "KSEF-BUS-109",
         AsExempt(AsMargin(WithSummary(WithLines(kUsedCar + PricedLine("Pośrednictwo ubezpieczeniowe", "zw", "300.00")),
                                       Amounts({{"P_13_7", "300.00"}, {"P_13_11", "15000"}})))),
         "OK"},
        {"margin sale put in P_13_7", "KSEF-BUS-109",
         AsMargin(WithSummary(WithLines(kUsedCar), Amounts({{"P_13_7", "15000"}, {"P_13_11", "15000"}}))),
         "KSEF-BUS-109_MARGIN_WRONG_BUCKET"},
        {"margin sale put in P_13_1", "KSEF-BUS-109",
         AsMargin(WithSummary(WithLines(kUsedCar + PricedLine("Pośrednictwo", "zw", "300.00")),
                              Amounts({{"P_13_1", "12195.12"}, {"P_13_7", "300.00"}, {"P_13_11", "15000"}}))),
         "KSEF-BUS-109_MARGIN_WRONG_BUCKET"},
        {"an element of 0 holds nothing", "KSEF-BUS-109",
         AsMargin(WithSummary(WithLines(kUsedCar), Amounts({{"P_13_1", "0.00"}, {"P_13_11", "15000"}}))), "OK"},
        {"np line does not account for P_13_10", "KSEF-BUS-109",
         AsMargin(WithSummary(WithLines(PricedLine("A", "np")), Amounts({{"P_13_11", "100"}, {"P_13_10", "100"}}))),
         "KSEF-BUS-109_MARGIN_WRONG_BUCKET"},
        {"oo line accounts for P_13_10", "KSEF-BUS-109",
         AsMargin(WithSummary(WithLines(kUsedCar + PricedLine("Złom", "oo")),
                              Amounts({{"P_13_11", "15000"}, {"P_13_10", "100.00"}}))),
         "OK"},
        {"np I line makes a mixed invoice", "KSEF-BUS-109",
         AsMargin(WithSummary(WithLines(PricedLine("A", "zw") + Line({{"P_7", "Obraz"}, {"P_11A", "500"}}) +
                                        PricedLine("B", "np I")),
                              Elements({"P_13_7", "P_13_11"}))),
         "OK"},
        {"only P_13_11", "KSEF-BUS-109",
         AsMargin(WithSummary(WithLines(PricedLine("A", "zw")), Elements({"P_13_11"}))), "OK"},
        {"margin without P_13_11", "KSEF-BUS-109",
         AsMargin(WithSummary(WithLines(PricedLine("A", "zw")), Elements({"P_13_7"}))), "OK"},
        {"not a margin invoice", "KSEF-BUS-109",
         WithSummary(WithLines(PricedLine("A", "zw")), Elements({"P_13_7", "P_13_11"})), "OK"},

        // KSEF-BUS-125: some net summary element exists.
        {"clean base", "KSEF-BUS-125", Base(), "OK"},
        {"no summary", "KSEF-BUS-125", WithSummary(Base(), ""), "KSEF-BUS-125_SUMMARY_MISSING"},
        {"P_13_6 counts", "KSEF-BUS-125", WithSummary(Base(), Elements({"P_13_6"})), "OK"},
        {"P_13_6_2 counts", "KSEF-BUS-125", WithSummary(Base(), Elements({"P_13_6_2"})), "OK"},
        {"P_13_11 counts", "KSEF-BUS-125", WithSummary(Base(), Elements({"P_13_11"})), "OK"},
        {"VAT element does not count", "KSEF-BUS-125", WithSummary(Base(), Elements({"P_14_1"})),
         "KSEF-BUS-125_SUMMARY_MISSING"},
        {"UPR exempt", "KSEF-BUS-125", WithKind(WithSummary(Base(), ""), "UPR"), "OK"},
        {"correction exempt", "KSEF-BUS-125", WithKind(WithSummary(Base(), ""), "KOR_ZAL"), "OK"},
        // Neither exempt sales (art. 106e ust. 4 pkt 3) nor a margin invoice
        // (ust. 2 and 3) owe the net sums by rate.
        {"small business exemption without sums", "KSEF-BUS-125",
         AsExempt(WithSummary(WithLines(PricedLine("Usługa", "zw")), ""), "art. 113 ust. 1 ustawy"), "OK"},
        {"margin invoice without sums", "KSEF-BUS-125", AsMargin(WithSummary(WithLines(kUsedCar), "")), "OK"},
    };
}

class BucketFamily : public ::testing::TestWithParam<RuleCase> {};
TEST_P(BucketFamily, Outcome) { ExpectOutcome(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, BucketFamily, ::testing::ValuesIn(FamilyCases()));

class BucketRules : public ::testing::TestWithParam<RuleCase> {};
TEST_P(BucketRules, Outcome) { ExpectOutcome(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, BucketRules, ::testing::ValuesIn(Cases()));

}  // namespace
}  // namespace valmoro::logic::testing
