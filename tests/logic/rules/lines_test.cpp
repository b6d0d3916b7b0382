// Invoice line rules: a table of failing and passing edits of the base invoice
// per rule, with the edges that matter (exempt kinds, smallest repeated line
// number, zero-net lines, the xml_line of a zero-value line, %.2f amounts).
#include <gtest/gtest.h>

#include "invoice_edits.hpp"
#include "logic/guidance/evidence_builders.hpp"
#include "logic/rules/lines.hpp"

namespace valmoro::logic::testing {
namespace {

std::string Base() { return BaseInvoice(); }

// Lines with only a number each.
std::string Numbered(std::initializer_list<std::string_view> numbers) {
    std::string lines;
    int i = 0;
    for (const std::string_view n : numbers) {
        ++i;
        lines += Line({{"NrWierszaFa", n}, {"P_7", i % 2 ? "Papier" : "Toner"}, {"P_8A", "szt."}, {"P_8B", "1"},
                       {"P_9A", "10"}, {"P_11", "10"}, {"P_12", "23"}});
    }
    return WithLines(lines);
}

// A line of goods (its CN code says so) with a quantity and no unit.
const std::string kNoUnit =
    Line({{"P_7", "Papier"}, {"CN", "4802 56 20"}, {"P_8B", "2"}, {"P_9A", "10"}, {"P_11", "20"}, {"P_12", "23"}});
// A service whose extent its name gives: no unit, once with a count of one.
const std::string kServiceByScope = Line({{"P_7", "Audyt sprawozdania finansowego za 2025 r."}, {"P_9A", "5000"},
                                          {"P_11", "5000"}, {"P_12", "23"}});
const std::string kServiceCounted = Line({{"P_7", "Przegląd instalacji gazowej w budynku przy ul. Polnej 3"},
                                          {"P_8B", "1"}, {"P_9A", "400"}, {"P_11", "400"}, {"P_12", "23"}});
// Exempt insurance (art. 43 ust. 1 pkt 37) given by its name and amount only.
const std::string kInsurance = Line({{"P_7", "Ubezpieczenie OC na 2026 r."}, {"P_11", "300"}});

const std::string kNoPrice = Line({{"P_7", "Papier"}, {"P_8A", "szt."}, {"P_8B", "2"}, {"P_11", "20"}, {"P_12", "23"}});
const std::string kNoRate = Line({{"P_7", "Papier"}, {"P_8A", "szt."}, {"P_8B", "2"}, {"P_9A", "10"}, {"P_11", "20"}});
const std::string kPaper = PricedLine("Papier", "23");

std::vector<RuleCase> Cases() {
    return {
        // KSEF-BUS-066: a quantity needs a unit.
        {"clean base", "KSEF-BUS-066", Base(), "OK"},
        // A line that rule 167 names is not reported twice: 066 keeps the lines
        // with a quantity that 167 leaves out.
        {"quantity without unit, named by 167", "KSEF-BUS-066", WithLines(kNoUnit), "OK"},
        {"quantity without unit on a period invoice", "KSEF-BUS-066",
         InsertBefore(WithLines(kNoUnit), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "KSEF-BUS-066_LINE_MISSING_UNIT"},
        {"rate-less margin line with quantity and no unit", "KSEF-BUS-066",
         AsMargin(WithLines(Line({{"P_7", "Obraz"}, {"CN", "9701 10 00"}, {"P_8B", "1"}, {"P_11A", "500"}}))),
         "KSEF-BUS-066_LINE_MISSING_UNIT"},
        {"goods group GTU_07 with quantity and no unit", "KSEF-BUS-066",
         InsertBefore(
             WithLines(Line({{"P_7", "Opona zimowa"}, {"P_8B", "4"}, {"P_9A", "75"}, {"P_11", "300"}, {"P_12", "23"},
                             {"GTU", "GTU_07"}})),
             "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"),
         "KSEF-BUS-066_LINE_MISSING_UNIT"},
        // A service's extent may be a count of what its name describes.
        {"service counted without unit", "KSEF-BUS-066",
         InsertBefore(WithLines(kServiceCounted), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "OK"},
        {"service group GTU_12 counted without unit", "KSEF-BUS-066",
         InsertBefore(WithLines(InsertBefore(kServiceCounted, "</FaWiersz>", "<GTU>GTU_12</GTU>")), "<P_13_1>",
                      "<P_6_Od>2026-03-01</P_6_Od>"),
         "OK"},
        {"quantity without unit on UPR", "KSEF-BUS-066",
         WithKind(InsertBefore(WithLines(kNoUnit), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "upr"), "OK"},
        {"quantity without unit on an advance invoice", "KSEF-BUS-066",
         WithKind(InsertBefore(WithLines(kNoUnit), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "ZAL"), "OK"},
        // A correction states the corrected amounts, no unit or quantity: every
        // kind is exempt; a settlement invoice is not.
        {"quantity without unit on a correction", "KSEF-BUS-066",
         WithKind(InsertBefore(WithLines(kNoUnit), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "KOR"), "OK"},
        {"quantity without unit on a correction of an advance invoice", "KSEF-BUS-066",
         WithKind(InsertBefore(WithLines(kNoUnit), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "kor_zal"), "OK"},
        {"quantity without unit on a correction of a settlement invoice", "KSEF-BUS-066",
         WithKind(InsertBefore(WithLines(kNoUnit), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "KOR_ROZ"), "OK"},
        {"quantity without unit on a settlement invoice", "KSEF-BUS-066",
         WithKind(InsertBefore(WithLines(kNoUnit), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "ROZ"),
         "KSEF-BUS-066_LINE_MISSING_UNIT"},
        {"no quantity, no unit", "KSEF-BUS-066", WithLines(Line({{"P_7", "Usługa"}, {"P_11", "20"}, {"P_12", "23"}})),
         "OK"},

        // KSEF-BUS-067: a quantity needs a unit net or gross price.
        {"clean base", "KSEF-BUS-067", Base(), "OK"},
        {"quantity without price", "KSEF-BUS-067", WithLines(kNoPrice), "KSEF-BUS-067_LINE_MISSING_PRICE"},
        // A margin invoice gives items 1-8 and 15-17 of art. 106e ust. 1 only.
        {"rate-less margin line without price", "KSEF-BUS-067",
         AsMargin(WithLines(Line({{"P_7", "Samochód używany"}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_11A", "15000"}}))),
         "OK"},
        {"taxed line of a margin invoice without price", "KSEF-BUS-067", AsMargin(WithLines(kNoPrice)),
         "KSEF-BUS-067_LINE_MISSING_PRICE"},
        // An exempt service may be an insurance described by name and amount.
        {"exempt service counted without price", "KSEF-BUS-067",
         AsExempt(WithLines(Line({{"P_7", "Ubezpieczenie OC"}, {"P_8B", "1"}, {"P_11", "300"}, {"P_12", "zw"}}))), "OK"},
        {"exempt rate-less service without price", "KSEF-BUS-067",
         AsExempt(WithLines(Line({{"P_7", "Ubezpieczenie OC"}, {"P_8B", "1"}, {"P_11", "300"}}))), "OK"},
        {"exempt goods without price", "KSEF-BUS-067",
         AsExempt(WithLines(Line({{"P_7", "Papier"}, {"CN", "4802 56 20"}, {"P_8A", "ryza"}, {"P_8B", "2"},
                                {"P_11", "20"}, {"P_12", "zw"}})),
                "art. 113 ust. 1 ustawy"),
         "KSEF-BUS-067_LINE_MISSING_PRICE"},
        {"rate-less line on an invoice without exemption", "KSEF-BUS-067",
         WithLines(Line({{"P_7", "Ubezpieczenie OC"}, {"P_8B", "1"}, {"P_11", "300"}})),
         "KSEF-BUS-067_LINE_MISSING_PRICE"},
        {"gross price only", "KSEF-BUS-067",
         WithLines(Line({{"P_7", "Papier"}, {"P_8A", "szt."}, {"P_8B", "2"}, {"P_9B", "12.30"}, {"P_12", "23"}})),
         "OK"},
        {"correction exempt", "KSEF-BUS-067", WithKind(WithLines(kNoPrice), "KOR_ZAL"), "OK"},
        {"UPR exempt", "KSEF-BUS-067", WithKind(WithLines(kNoPrice), "UPR"), "OK"},

        // KSEF-BUS-068: a line needs a rate code.
        {"clean base", "KSEF-BUS-068", Base(), "OK"},
        {"line without rate", "KSEF-BUS-068", WithLines(kPaper + kNoRate), "KSEF-BUS-068_LINE_MISSING_RATE"},
        {"P_12_XII is a rate", "KSEF-BUS-068",
         WithLines(Line({{"P_7", "Usługa"}, {"P_11", "20"}, {"P_12_XII", "19"}})), "OK"},
        {"blank P_12 is no rate", "KSEF-BUS-068", WithLines(Line({{"P_7", "Usługa"}, {"P_11", "20"}, {"P_12", " "}})),
         "KSEF-BUS-068_LINE_MISSING_RATE"},
        {"margin invoice exempt", "KSEF-BUS-068", AsMargin(WithLines(kNoRate)), "OK"},
        // Exempt sales may leave the rate out (art. 106e ust. 4 pkt 3).
        {"exempt insurance by name and amount", "KSEF-BUS-068", AsExempt(WithLines(kInsurance)), "OK"},
        {"small business exemption without rate", "KSEF-BUS-068",
         AsExempt(WithLines(kPaper + kNoRate), "art. 113 ust. 1 ustawy"), "OK"},
        {"rate-less line, exemption not marked", "KSEF-BUS-068", WithLines(kInsurance),
         "KSEF-BUS-068_LINE_MISSING_RATE"},
        {"correction exempt", "KSEF-BUS-068", WithKind(WithLines(kNoRate), "KOR_ROZ"), "OK"},

        // KSEF-BUS-070: the smallest repeated line number, read as a signed 64-bit integer.
        {"clean base", "KSEF-BUS-070", Base(), "OK"},
        {"3, 1, 3, 1", "KSEF-BUS-070", Numbered({"3", "1", "3", "1"}), "KSEF-BUS-070_DUPLICATE_1"},
        {"1 and 01", "KSEF-BUS-070", Numbered({"01", "1"}), "KSEF-BUS-070_DUPLICATE_1"},
        {"+2 and 2", "KSEF-BUS-070", Numbered({"+2", "2"}), "KSEF-BUS-070_DUPLICATE_2"},
        {"negative numbers", "KSEF-BUS-070", Numbered({"-5", "-5", "4", "4"}), "KSEF-BUS-070_DUPLICATE_-5"},
        {"largest 64-bit number", "KSEF-BUS-070", Numbered({"9223372036854775807", "9223372036854775807"}),
         "KSEF-BUS-070_DUPLICATE_9223372036854775807"},
        {"beyond 64 bits is no number", "KSEF-BUS-070", Numbered({"9223372036854775808", "9223372036854775808"}),
         "OK"},
        {"non-integers are left out", "KSEF-BUS-070", Numbered({"1a", "1a", "1.0", "1.0", "+-1", "+-1", "", ""}),
         "OK"},
        {"gaps allowed", "KSEF-BUS-070", Numbered({"1", "5", "3"}), "OK"},
        {"correction exempt", "KSEF-BUS-070", WithKind(Numbered({"1", "1"}), "KOR"), "OK"},
        {"no lines", "KSEF-BUS-070", WithLines(""), "OK"},

        // KSEF-BUS-071: P_7 elements counted against FaWiersz elements.
        {"clean base", "KSEF-BUS-071", Base(), "OK"},
        {"line without name", "KSEF-BUS-071",
         WithLines(kPaper + Line({{"P_8A", "szt."}, {"P_8B", "1"}, {"P_11", "5"}, {"P_12", "23"}})),
         "KSEF-BUS-071_LINE_MISSING_NAME_2_1"},
        {"empty P_7 counts", "KSEF-BUS-071", WithLines(kPaper + Line({{"P_7", ""}, {"P_11", "5"}, {"P_12", "23"}})),
         "OK"},
        {"two names make up for none", "KSEF-BUS-071",
         WithLines(Line({{"P_7", "A"}, {"P_7", "B"}, {"P_12", "23"}}) + Line({{"P_11", "5"}, {"P_12", "23"}})), "OK"},
        {"correction exempt", "KSEF-BUS-071", WithKind(WithLines(Line({{"P_11", "5"}})), "KOR"), "OK"},

        // KSEF-BUS-139: identical lines with a non-zero net.
        {"clean base", "KSEF-BUS-139", Base(), "OK"},
        {"two identical lines", "KSEF-BUS-139", WithLines(kPaper + kPaper),
         "KSEF-BUS-139_DUPLICATE_LINES: lines 1 and 2 identical (P_7='Papier', P_12='23')"},
        {"first and third identical", "KSEF-BUS-139",
         WithLines(kPaper + PricedLine("Toner", "23") + kPaper + kPaper),
         "KSEF-BUS-139_DUPLICATE_LINES: lines 1 and 3 identical (P_7='Papier', P_12='23')"},
        {"zero-net line skipped", "KSEF-BUS-139",
         WithLines(Line({{"P_7", "Papier"}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_9A", "100.00"}, {"P_11", "0"},
                         {"P_12", "23"}}) +
                   kPaper),
         "OK"},
        {"other quantity", "KSEF-BUS-139",
         WithLines(kPaper + Line({{"P_7", "Papier"}, {"P_8B", "2"}, {"P_9A", "100.00"}, {"P_11", "200.00"},
                                  {"P_12", "23"}})),
         "OK"},
        // Every child but the line number is compared.
        {"other delivery date", "KSEF-BUS-139",
         WithLines(InsertBefore(kPaper, "<P_7>", "<P_6A>2026-03-01</P_6A>") +
                   InsertBefore(kPaper, "<P_7>", "<P_6A>2026-03-02</P_6A>")),
         "OK"},
        {"other index", "KSEF-BUS-139",
         WithLines(InsertBefore(kPaper, "<P_8A>", "<Indeks>A-1</Indeks>") +
                   InsertBefore(kPaper, "<P_8A>", "<Indeks>A-2</Indeks>")),
         "OK"},
        {"index on one line only", "KSEF-BUS-139",
         WithLines(InsertBefore(kPaper, "<P_8A>", "<Indeks>A-1</Indeks>") + kPaper), "OK"},
        {"identical but for the line number", "KSEF-BUS-139",
         WithLines(InsertBefore(kPaper, "<P_7>", "<NrWierszaFa>1</NrWierszaFa><P_6A>2026-03-01</P_6A>") +
                   InsertBefore(kPaper, "<P_7>", "<NrWierszaFa>2</NrWierszaFa><P_6A>2026-03-01</P_6A>")),
         "KSEF-BUS-139_DUPLICATE_LINES: lines 1 and 2 identical (P_7='Papier', P_12='23')"},
        {"correction exempt", "KSEF-BUS-139", WithKind(WithLines(kPaper + kPaper), "KOR"), "OK"},
        // Amounts and quantities are numbers: the schema reads "1.0" as "1".
        {"quantity 1.0 for 1", "KSEF-BUS-139", WithLines(kPaper + Replace(kPaper, "<P_8B>1<", "<P_8B>1.0<")),
         "KSEF-BUS-139_DUPLICATE_LINES: lines 1 and 2 identical (P_7='Papier', P_12='23')"},
        {"price and net without their zeros", "KSEF-BUS-139",
         WithLines(kPaper + Replace(Replace(kPaper, "<P_9A>100.00<", "<P_9A>100<"), "<P_11>100.00<", "<P_11>100.0<")),
         "KSEF-BUS-139_DUPLICATE_LINES: lines 1 and 2 identical (P_7='Papier', P_12='23')"},
        {"discount 5 and 5.00", "KSEF-BUS-139",
         WithLines(InsertBefore(kPaper, "<P_11>", "<P_10>5</P_10>") + InsertBefore(kPaper, "<P_11>", "<P_10>5.00</P_10>")),
         "KSEF-BUS-139_DUPLICATE_LINES: lines 1 and 2 identical (P_7='Papier', P_12='23')"},
        {"quantity 1.5 and 15", "KSEF-BUS-139",
         WithLines(Replace(kPaper, "<P_8B>1<", "<P_8B>1.5<") + Replace(kPaper, "<P_8B>1<", "<P_8B>15<")), "OK"},
        {"discount 5 and 0.5", "KSEF-BUS-139",
         WithLines(InsertBefore(kPaper, "<P_11>", "<P_10>5</P_10>") + InsertBefore(kPaper, "<P_11>", "<P_10>0.5</P_10>")),
         "OK"},

        // KSEF-BUS-140: zero net with quantity and price at a taxable rate.
        {"clean base", "KSEF-BUS-140", Base(), "OK"},
        {"np is not taxable", "KSEF-BUS-140",
         WithLines(Line({{"P_7", "A"}, {"P_8B", "1"}, {"P_9A", "10"}, {"P_11", "0"}, {"P_12", "np"}})), "OK"},
        {"zw is not taxable", "KSEF-BUS-140",
         WithLines(Line({{"P_7", "A"}, {"P_8B", "1"}, {"P_9A", "10"}, {"P_11", "0"}, {"P_12", "zw"}})), "OK"},
        {"no rate", "KSEF-BUS-140", WithLines(Line({{"P_7", "A"}, {"P_8B", "1"}, {"P_9A", "10"}, {"P_11", "0"}})),
         "OK"},
        {"zero quantity", "KSEF-BUS-140",
         WithLines(Line({{"P_7", "A"}, {"P_8B", "0"}, {"P_9A", "10"}, {"P_11", "0"}, {"P_12", "23"}})), "OK"},

        // KSEF-BUS-167: every line names its unit (UPR, ZAL, corrections and period invoices exempt).
        {"clean base", "KSEF-BUS-167", Base(), "OK"},
        {"second line without unit", "KSEF-BUS-167", WithLines(kPaper + kNoUnit),
         "KSEF-BUS-167_MISSING_UNIT: line 2 P_8A is absent"},
        {"every offending line named, empty told from absent", "KSEF-BUS-167",
         WithLines(kNoUnit + kPaper + InsertBefore(kNoUnit, "<P_8B>", "<P_8A> </P_8A>")),
         "KSEF-BUS-167_MISSING_UNIT: line 1 P_8A is absent; line 3 P_8A is empty"},
        {"correction exempt", "KSEF-BUS-167", WithKind(WithLines(kNoUnit), "KOR"), "OK"},
        {"settlement invoice not exempt", "KSEF-BUS-167", WithKind(WithLines(kNoUnit), "ROZ"),
         "KSEF-BUS-167_MISSING_UNIT: line 1 P_8A is absent"},
        {"UPR exempt", "KSEF-BUS-167", WithKind(WithLines(kNoUnit), "UPR"), "OK"},
        {"advance invoice exempt", "KSEF-BUS-167", WithKind(WithLines(kNoUnit), "zal"), "OK"},
        {"correction of an advance invoice exempt", "KSEF-BUS-167", WithKind(WithLines(kNoUnit), "KOR_ZAL"), "OK"},
        {"correction of a settlement invoice exempt", "KSEF-BUS-167", WithKind(WithLines(kNoUnit), "KOR_ROZ"), "OK"},
        {"period invoice (OkresFa)", "KSEF-BUS-167",
         InsertBefore(WithLines(kNoUnit), "<P_13_1>",
                      "<OkresFa><P_6_Od>2026-03-01</P_6_Od><P_6_Do>2026-03-31</P_6_Do></OkresFa>"),
         "OK"},
        {"period start alone (P_6_Od)", "KSEF-BUS-167",
         InsertBefore(WithLines(kNoUnit), "<P_13_1>", "<P_6_Od>2026-03-01</P_6_Od>"), "OK"},
        {"rate-less margin line skipped", "KSEF-BUS-167",
         AsMargin(WithLines(Line({{"P_7", "Obraz"}, {"CN", "9701 10 00"}, {"P_11A", "500"}}))), "OK"},
        {"margin line with a rate is not skipped", "KSEF-BUS-167",
         AsMargin(WithLines(Line({{"P_7", "Obraz"}, {"CN", "9701 10 00"}, {"P_11A", "500"}, {"P_12", "23"}}))),
         "KSEF-BUS-167_MISSING_UNIT: line 1 P_8A is absent"},
        // Only goods need their measure: a service may be described by its scope.
        {"service described by its scope", "KSEF-BUS-167", WithLines(kServiceByScope), "OK"},
        {"service counted without unit", "KSEF-BUS-167", WithLines(kServiceCounted), "OK"},
        {"exempt insurance by name and amount", "KSEF-BUS-167", AsExempt(WithLines(kInsurance)), "OK"},
        {"goods group GTU_06 without unit", "KSEF-BUS-167",
         WithLines(kServiceByScope + Line({{"P_7", "Laptop"}, {"P_8B", "1"}, {"P_9A", "3000"}, {"P_11", "3000"},
                                          {"P_12", "23"}, {"GTU", "GTU_06"}})),
         "KSEF-BUS-167_MISSING_UNIT: line 2 P_8A is absent"},
        {"service group GTU_13 without unit", "KSEF-BUS-167",
         WithLines(InsertBefore(kServiceByScope, "</FaWiersz>", "<GTU>GTU_13</GTU>")), "OK"},

        // KSEF-BUS-195: rate-less margin lines carry no net and no VAT.
        {"clean base", "KSEF-BUS-195", Base(), "OK"},
        {"margin line with VAT", "KSEF-BUS-195",
         AsMargin(WithLines(Line({{"P_7", "Obraz"}, {"P_11", "0"}, {"P_11Vat", "5"}}))),
         "KSEF-BUS-195_MARGIN_LINE_HAS_VAT: line 1 has P_11Vat=5.00 on margin line (should be absent)"},
        {"margin line with net, %.2f of the binary value", "KSEF-BUS-195",
         AsMargin(WithLines(kPaper + Line({{"P_7", "Obraz"}, {"P_11", "2,675"}, {"P_11Vat", "5"}}))),
         "KSEF-BUS-195_MARGIN_LINE_HAS_NET: line 2 has P_11=2.67 on margin line (should be absent)"},
        {"line with a rate not looked at", "KSEF-BUS-195",
         AsMargin(WithLines(Line({{"P_7", "Obraz"}, {"P_11", "100"}, {"P_12", "zw"}}))), "OK"},
        {"unparsable net is no amount", "KSEF-BUS-195",
         AsMargin(WithLines(Line({{"P_7", "Obraz"}, {"P_11", "sto"}}))), "OK"},
        {"not a margin invoice", "KSEF-BUS-195", WithLines(Line({{"P_7", "Obraz"}, {"P_11", "100"}})), "OK"},
    };
}

class LineRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LineRules, Outcome) { ExpectOutcome(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, LineRules, ::testing::ValuesIn(Cases()));

// Rule 066 leaves the lines that 167 names to 167 only when the run evaluates
// 167 too: a run of 066 alone reports them.
TEST(MissingUnit, LeftTo167OnlyWhenItRuns) {
    const std::string xml = WithLines(kPaper + kNoUnit);
    const RunRuleIDs alone = {"KSEF-BUS-066"};
    const RunRuleIDs both = {"KSEF-BUS-066", "KSEF-BUS-167"};
    const RuleContext without167(xml, std::nullopt, &alone);
    const RuleContext with167(xml, std::nullopt, &both);
    EXPECT_EQ(evaluateBUS066(without167).ReasonCode, "KSEF-BUS-066_LINE_MISSING_UNIT");
    EXPECT_TRUE(evaluateBUS066(with167).Passed);
    EXPECT_FALSE(evaluateBUS167(with167).Passed);
    // Its evidence names the quantity of the line it reports.
    EXPECT_EQ(bus066Evidence(without167), "P_8B=2; P_8A=missing");
    EXPECT_EQ(bus066Evidence(with167), "P_8B=present; P_8A=missing");
}

// A zero-value line is located at the i-th P_11 tag of the file when there is one.
TEST(ZeroValueLine, PointsAtTheLinesNetTag) {
    const std::string zero =
        Line({{"P_7", "Gratis"}, {"P_8B", "1"}, {"P_9A", "10"}, {"P_11", "0.00"}, {"P_12", "0 KR"}});
    const std::string xml = WithLines(kPaper + zero);
    const std::string want = "KSEF-BUS-140_ZERO_VALUE_LINE: line 2 P_11=0 with taxable rate P_12='0 KR'|xml_line=" +
                             std::to_string(LineOf(xml, "<P_11>0.00"));
    ExpectOutcome({"zero net at 0 KR", "KSEF-BUS-140", xml, want});
}

// Without an i-th P_11 tag the line's own FaWiersz tag is named; a file with no
// tag to name gets no location at all.
TEST(ZeroValueLine, FallsBackToTheLinesOwnTag) {
    const std::string second = Line({{"P_7", "Gratis"}, {"P_8B", "1"}, {"P_9A", "10"}, {"P_12", "23"}});
    const std::string xml = WithLines(kPaper + second);
    const std::int64_t secondLine = LineOf(xml, "<P_7>Gratis") - 1;  // its FaWiersz tag is the line above
    ExpectOutcome({"second line without P_11", "KSEF-BUS-140", xml,
                   "KSEF-BUS-140_ZERO_VALUE_LINE: line 2 P_11=0 with taxable rate P_12='23'|xml_line=" +
                       std::to_string(secondLine)});

    // Prefixed tags are located as well.
    const std::string prefixed =
        R"(<f:Faktura xmlns:f="urn:x"><f:Fa><f:FaWiersz><f:P_8B>1</f:P_8B><f:P_9A>10</f:P_9A>)"
        R"(<f:P_12>8</f:P_12></f:FaWiersz></f:Fa></f:Faktura>)";
    ExpectOutcome({"prefixed tags", "KSEF-BUS-140", prefixed,
                   "KSEF-BUS-140_ZERO_VALUE_LINE: line 1 P_11=0 with taxable rate P_12='8'|xml_line=1"});
}

}  // namespace
}  // namespace valmoro::logic::testing
