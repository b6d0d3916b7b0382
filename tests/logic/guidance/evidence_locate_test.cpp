// Evidence that points at the element a rule judged when the guidance row's
// path names an element that occurs more than once: the party whose NIP is
// wrong, the buyer's blocks rather than the seller's, the field of the invoice
// line the finding names, the element a text finding was made in. Each case
// runs the real rule and its guidance on the base invoice with one change that
// puts the offending element after another of the same name.
#include "logic/guidance/evidence_locate.hpp"

#include <gtest/gtest.h>

#include <string>

#include "logic/guidance/guidance.hpp"
#include "logic/rule_test_support.hpp"

namespace valmoro::logic {
namespace {

using testing::BaseInvoice;
using testing::Replace;

// Line `n` (1-based) of `xml`, "" when there is none.
std::string lineText(const std::string& xml, std::int64_t n) {
    // Skips n-1 newlines and returns "" once one is missing. For n below 1 the loop never runs and
    // the first line is returned. For example, n=2 starts just after the first '\n'.
    std::size_t start = 0;
    for (std::int64_t k = 1; k < n; ++k) {
        start = xml.find('\n', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    // On the last line find gives npos, and substr clamps the count, so the rest of the text is
    // returned.
    return xml.substr(start, xml.find('\n', start) - start);
}

// Each case is one rule run on a rewritten invoice, plus where its evidence must point.
struct LocateCase {
    std::string name;
    std::string ruleID;
    std::string xml;
    std::string wantCodePrefix;
    std::string wantPath;
    std::string wantLineHolds;  // a text the evidence line must contain
    // "missing" marks evidence that stands on the end tag of the closest enclosing element,
    // because the judged element is absent.
    std::string wantType = "value";
    std::int64_t wantLine = 0;  // checked when the text alone does not tell the lines apart
};

// Gives gtest a readable name for each parameter instead of a byte dump of the struct.
void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.ruleID << " / " << c.name; }

// These are exact texts from the base invoice that the cases rewrite, one party's NIP each and the
// second line's rate.
const std::string kBuyerNIP = "<NIP>7815203944</NIP>";
const std::string kSellerNIP = "<NIP>5270143628</NIP>";
const std::string kSecondLineRate = "<P_12>8</P_12>";

// Builds each case from a fresh copy of the base invoice. The fixed line numbers (13, 21, 24, 78)
// follow from the base invoice's layout together with that case's edits.
std::vector<LocateCase> Cases() {
    const std::string base = BaseInvoice();
    // In the KSEF-BUS-185 case the trailing tab makes the buyer's NIP line differ from the
    // seller's identical value. The prefixed-NIP case still expects the path without the prefix.
    // The processing-instruction case expects the path "/".
    return {
        {"invalid buyer NIP", "KSEF-BUS-124", Replace(base, kBuyerNIP, "<NIP>7815203945</NIP>"),
         "KSEF-BUS-124_INVALID_NIP_FORMAT", "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP", "7815203945"},
        {"invalid seller NIP", "KSEF-BUS-124", Replace(base, kSellerNIP, "<NIP>5270143629</NIP>"),
         "KSEF-BUS-124_INVALID_NIP_FORMAT", "/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", "5270143629"},
        {"invalid NIP written with a prefix", "KSEF-BUS-124",
         Replace(base, kBuyerNIP, R"(<p:NIP xmlns:p="urn:x">7815203945</p:NIP>)"),
         "KSEF-BUS-124_INVALID_NIP_FORMAT", "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP", "7815203945"},
        {"third party's IDWew with an invalid NIP", "KSEF-BUS-124",
         Replace(base, "<Fa>",
                 "<Podmiot3><DaneIdentyfikacyjne><IDWew>2222222223-00001</IDWew><Nazwa>O</Nazwa>"
                 "</DaneIdentyfikacyjne><Rola>2</Rola></Podmiot3><Fa>"),
         "KSEF-BUS-124_INVALID_NIP_FORMAT", "/Faktura/Podmiot3/DaneIdentyfikacyjne/IDWew", "2222222223-00001"},
        {"seller without NIP, buyer with one", "KSEF-BUS-120",
         Replace(base, kSellerNIP, "<NrID>5270143628</NrID>"), "KSEF-BUS-120_SELLER_NIP_MISSING",
         "/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", "</DaneIdentyfikacyjne>", "missing", 13},
        {"buyer identifier empty", "KSEF-BUS-121", Replace(base, kBuyerNIP, "<NIP></NIP>"),
         "KSEF-BUS-121_BUYER_ID_EMPTY", "/Faktura/Podmiot2/DaneIdentyfikacyjne", "<DaneIdentyfikacyjne>", "value", 21},
        {"intra-EU supply without the buyer's VAT number", "KSEF-BUS-122",
         Replace(base, kSecondLineRate, "<P_12>0 WDT</P_12>"), "KSEF-BUS-122_WDT_MISSING_NRVATUE",
         "/Faktura/Podmiot2/DaneIdentyfikacyjne/NrVatUE", "</DaneIdentyfikacyjne>", "missing", 24},
        {"buyer's NIP equals the seller's", "KSEF-BUS-185", Replace(base, kBuyerNIP, "<NIP>5270143628</NIP>\t"),
         "KSEF-BUS-185_SELLER_EQUALS_BUYER", "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP", "5270143628</NIP>\t"},
        {"triangular supply to a buyer outside the EU", "KSEF-BUS-094",
         Replace(Replace(base, "<P_23>2</P_23>", "<P_23>1</P_23>"),
                 "<KodKraju>PL</KodKraju>\n\t\t\t<AdresL1>ul. Lipowa 3", "<KodKraju>NO</KodKraju>\n\t\t\t<AdresL1>ul. Lipowa 3"),
         "KSEF-BUS-094_TRIANGULAR_PL_BUYER", "/Faktura/Podmiot2/Adres/KodKraju", "<KodKraju>NO</KodKraju>"},
        {"second line without rate", "KSEF-BUS-068", Replace(base, kSecondLineRate, "<P_12> </P_12>"),
         "KSEF-BUS-068_LINE_MISSING_RATE", "/Faktura/Fa/FaWiersz/P_12", "<P_12> </P_12>"},
        {"second line without the P_12 element", "KSEF-BUS-068", Replace(base, kSecondLineRate, "<P_12A/>"),
         "KSEF-BUS-068_LINE_MISSING_RATE", "/Faktura/Fa/FaWiersz/P_12", "</FaWiersz>", "missing", 78},
        {"repeated line number", "KSEF-BUS-070",
         Replace(base, "<NrWierszaFa>2</NrWierszaFa>", "<NrWierszaFa>01</NrWierszaFa>"), "KSEF-BUS-070_DUPLICATE_1",
         "/Faktura/Fa/FaWiersz/NrWierszaFa", "<NrWierszaFa>01</NrWierszaFa>"},
        {"second line's rate without its bucket", "KSEF-BUS-072", Replace(base, kSecondLineRate, "<P_12>5</P_12>"),
         "KSEF-BUS-072_RATE_BUCKET_MISMATCH", "/Faktura/Fa/FaWiersz/P_12", "<P_12>5</P_12>"},
        {"second line's net above quantity times price", "KSEF-BUS-110",
         Replace(base, "<P_11>50.00</P_11>", "<P_11>60.00</P_11>"), "KSEF-BUS-110_NET_EXCEEDS_QTY_PRICE|line=2",
         "/Faktura/Fa/FaWiersz/P_11", "<P_11>60.00</P_11>"},
        {"second line's quantity zero", "KSEF-BUS-172", Replace(base, "<P_8B>1</P_8B>", "<P_8B>0</P_8B>"),
         "KSEF-BUS-172_NONPOSITIVE_QUANTITY|line=2", "/Faktura/Fa/FaWiersz/P_8B", "<P_8B>0</P_8B>"},
        {"second line's unit empty", "KSEF-BUS-167", Replace(base, "<P_8A>szt.</P_8A>", "<CN>4901 99 00</CN>\n\t\t\t<P_8A></P_8A>"),
         "KSEF-BUS-167_MISSING_UNIT: line 2", "/Faktura/Fa/FaWiersz/P_8A", "<P_8A></P_8A>"},
        {"invalid GTU after a valid one", "KSEF-BUS-058",
         Replace(Replace(base, "<P_8A>usł.</P_8A>", "<GTU>GTU_02</GTU><P_8A>usł.</P_8A>"), "<P_8A>szt.</P_8A>",
                 "<GTU>GTU_14</GTU><P_8A>szt.</P_8A>"),
         "KSEF-BUS-058_INVALID_GTU: GTU_14", "/Faktura/Fa/FaWiersz/GTU", "GTU_14"},
        {"second payment term before issue", "KSEF-BUS-193",
         Replace(Replace(base, "<Termin>2026-03-24</Termin>", "<Termin>2026-03-01</Termin>"), "<TerminPlatnosci>",
                 "<TerminPlatnosci><Termin>2026-03-24</Termin></TerminPlatnosci><TerminPlatnosci>"),
         "KSEF-BUS-193_PAYMENT_BEFORE_ISSUE", "/Faktura/Fa/Platnosc/TerminPlatnosci/Termin", "2026-03-01"},
        {"buyer's e-mail without an at sign after the seller's", "KSEF-BUS-128",
         Replace(Replace(base, "<JST>", "<DaneKontaktowe><Email>biuro.example.pl</Email></DaneKontaktowe><JST>"),
                 "\t</Podmiot1>", "\t<DaneKontaktowe><Email>biuro@example.pl</Email></DaneKontaktowe></Podmiot1>"),
         "KSEF-BUS-128_INVALID_EMAIL_FORMAT", "/Faktura/Podmiot2/DaneKontaktowe/Email", "biuro.example.pl"},
        {"buyer's phone too long", "KSEF-BUS-129",
         Replace(Replace(base, "<JST>", "<DaneKontaktowe><Telefon>12345678901234567</Telefon></DaneKontaktowe><JST>"),
                 "\t</Podmiot1>", "\t<DaneKontaktowe><Telefon>123456789</Telefon></DaneKontaktowe></Podmiot1>"),
         "KSEF-BUS-129_PHONE_TOO_LONG", "/Faktura/Podmiot2/DaneKontaktowe/Telefon", "12345678901234567"},
        {"SQL in the buyer's address", "KSEF-BUS-191",
         Replace(base, "<AdresL1>ul. Lipowa 3</AdresL1>", "<AdresL1>ul. Lipowa 3 UNION SELECT x</AdresL1>"),
         "KSEF-BUS-191_SQL_PATTERN", "/Faktura/Podmiot2/Adres/AdresL1", "UNION SELECT"},
        {"markup in the second line's name", "KSEF-BUS-190",
         Replace(base, "<P_7>Katalog wydawniczy (książka)</P_7>", "<P_7>Katalog &lt;b&gt;</P_7>"),
         "KSEF-BUS-190_HTML_TAGS", "/Faktura/Fa/FaWiersz/P_7", "Katalog &lt;b&gt;"},
        {"processing instruction", "KSEF-BUS-202", Replace(base, "<Fa>", "<?pi x?><Fa>"),
         "KSEF-BUS-202_PROCESSING_INSTRUCTION", "/", "<?pi x?>"},
    };
}

class EvidenceLocation : public ::testing::TestWithParam<LocateCase> {};

TEST_P(EvidenceLocation, PointsAtTheJudgedElement) {
    const LocateCase& c = GetParam();
    // Every case evaluates against the same fixed day, so results do not depend on when the test
    // runs.
    const report::TriggeredRule r = testing::EvaluateThroughContract(c.ruleID, c.xml, testing::Day(2026, 3, 20));
    ASSERT_EQ(r.Result, "FAIL");
    // rfind at position 0 equal to 0 tests "starts with", so codes carrying suffixes such as
    // "|line=2" or ": GTU_14" still match.
    EXPECT_EQ(r.ReasonCode.rfind(c.wantCodePrefix, 0), 0u) << r.ReasonCode;
    EXPECT_EQ(r.EvidencePath, c.wantPath);
    EXPECT_EQ(r.EvidenceType, c.wantType);
    // An out-of-range EvidenceLine yields "" from lineText, which makes this check fail.
    EXPECT_NE(lineText(c.xml, r.EvidenceLine).find(c.wantLineHolds), std::string::npos)
        << "line " << r.EvidenceLine << ": " << lineText(c.xml, r.EvidenceLine);
    // A wantLine of 0 skips the exact check; the line-text check alone then decides.
    if (c.wantLine > 0) {
        EXPECT_EQ(r.EvidenceLine, c.wantLine);
    }
}

INSTANTIATE_TEST_SUITE_P(Guidance, EvidenceLocation, ::testing::ValuesIn(Cases()));

// A code that names nothing in the invoice keeps the row's own path and the
// line that path gives.
TEST(EvidenceLocationFallback, NothingFoundKeepsTheRowPath) {
    // The rule carries only an ID, so the guidance comes from the row that ID selects.
    RegistryRule rule;
    rule.RuleID = "KSEF-BUS-124";
    const std::string xml = BaseInvoice();
    const RuleContext ctx(xml);
    report::TriggeredRule r;
    r.RuleID = rule.RuleID;
    r.Result = "FAIL";
    // No element holds this NIP, so the evidence keeps the row's path and its line (11).
    // EvidenceValue is the text after ": " in the code.
    r.ReasonCode = "KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot1/NIP=0000000000";
    applyTriggeredRuleGuidance(r, rule, ctx);
    EXPECT_EQ(r.EvidencePath, "/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP");
    EXPECT_EQ(r.EvidenceValue, "Podmiot1/NIP=0000000000");
    EXPECT_EQ(r.EvidenceLine, 11);
}

TEST(EvidenceLocate, PathsValuesAndLines) {
    const std::string xml = BaseInvoice();
    const RuleContext ctx(xml);
    // The buyer's block, not the seller's that comes first.
    const auto buyer = locateByPath(ctx, "/Faktura/Podmiot2/DaneIdentyfikacyjne");
    ASSERT_TRUE(buyer);
    EXPECT_EQ(buyer->Line, 21);
    // Alternatives: the first path that exists; a braced last segment tries each name.
    EXPECT_EQ(locateByPath(ctx, "/Faktura/Podmiot2/X or /Faktura/Podmiot2/Adres/KodKraju")->Line, 26);
    EXPECT_EQ(locateByPath(ctx, "/Faktura/Podmiot2/DaneIdentyfikacyjne/{NrVatUE,NIP}")->Path,
              "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP");
    // Absent: the end tag of the deepest element of the path that is there.
    const auto absent = locateByPath(ctx, "/Faktura/Podmiot2/Adres/AdresL3");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->Line, 29);
    EXPECT_EQ(absent->Type, "missing");
    // Only the root matches: nothing to say.
    EXPECT_FALSE(locateByPath(ctx, "/Faktura/Podmiot9/NIP"));
    EXPECT_FALSE(locateByPath(ctx, "/"));

    const auto nip = locateByValue(ctx, "NIP", "7815203944");
    ASSERT_TRUE(nip);
    EXPECT_EQ(nip->Path, "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP");
    EXPECT_EQ(nip->Line, 22);
    EXPECT_FALSE(locateByValue(ctx, "NIP", "1"));

    // The index counts invoice lines from 0, so 1 is the second line. A name list split by '|'
    // picks the name present there.
    EXPECT_EQ(locateInLine(ctx, 1, "P_11")->Line, 76);
    EXPECT_EQ(locateInLine(ctx, 1, "P_12_XII|P_12")->Path, "/Faktura/Fa/FaWiersz/P_12");
    EXPECT_EQ(locateInLine(ctx, 0, "")->Line, 61);
    // A field absent from the first line points at that line's end tag (69) as "missing".
    const auto noUnitPrice = locateInLine(ctx, 0, "P_9B");
    ASSERT_TRUE(noUnitPrice);
    EXPECT_EQ(noUnitPrice->Line, 69);
    EXPECT_EQ(noUnitPrice->Type, "missing");
    // Index 2 finds nothing in the base invoice.
    EXPECT_FALSE(locateInLine(ctx, 2, "P_11"));

    // Gives the same end tag (69) as the P_9B lookup above, and nothing when asked for P_7.
    EXPECT_EQ(locateLineWithout(ctx, "P_9B")->Line, 69);
    EXPECT_FALSE(locateLineWithout(ctx, "P_7"));
}

}  // namespace
}  // namespace valmoro::logic
