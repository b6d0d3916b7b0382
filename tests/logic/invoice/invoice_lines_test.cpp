// The invoice-line model: reading FaWiersz records, line nets and the sums of
// each rate bracket, rate codes, summary amounts, invoice kinds and the margin test.
#include "logic/invoice/invoice_lines.hpp"
#include "logic/invoice/line_amounts.hpp"

#include <gtest/gtest.h>

#include "logic/engine/rule_context.hpp"
#include "logic/rule_test_support.hpp"

namespace valmoro::logic {
namespace {

using Strings = std::vector<std::string>;

TEST(ParseFaWiersze, NestedAndOddLines) {
    const RuleContext ctx(testing::ReadFixture("logic/queries/nested_lines.xml"));
    const auto& lines = parseFaWiersze(ctx);
    ASSERT_EQ(lines.size(), 3u);
    // A nested FaWiersz restarts the record; what precedes it is lost, what
    // follows its end belongs to the outer line again.
    EXPECT_EQ(lines[0].NrWierszaFa, "");
    EXPECT_EQ(lines[0].P_7, "");
    EXPECT_EQ(lines[0].P_11A, "123");
    EXPECT_EQ(lines[0].XMLLine, 5);
    // The second line: later duplicates win, the extra element is read.
    EXPECT_EQ(lines[1].P_7, "b");
    EXPECT_EQ(lines[1].P_11, "0");
    EXPECT_EQ(lines[1].P_10D, "2");
    // Records pair with raw FaWiersz tags by position: the nested tag on line 10
    // is the second one.
    EXPECT_EQ(lines[1].XMLLine, 10);
    // Only direct children count.
    EXPECT_EQ(lines[2].P_7, "");
    EXPECT_EQ(lines[2].XMLLine, 13);
}

TEST(ParseFaWiersze, RecordFields) {
    const RuleContext ctx(
        "<Fa><FaWiersz><NrWierszaFa>1</NrWierszaFa><P_7>Usługa <b>x</b>serwisowa</P_7><P_8A>h</P_8A>"
        "<P_8B>2</P_8B><P_9A>10</P_9A><P_9B>12.3</P_9B><P_11>20</P_11><P_11A>24.6</P_11A><P_11Vat>4.6</P_11Vat>"
        "<P_12>8</P_12><P_12_XII>7</P_12_XII><GTU>GTU_01</GTU><GTU></GTU><GTU>GTU_05</GTU>"
        "<P_12_Zal_15>1</P_12_Zal_15><StanPrzed>1</StanPrzed><P_10>3</P_10></FaWiersz></Fa>");
    const auto& lines = parseFaWiersze(ctx);
    ASSERT_EQ(lines.size(), 1u);
    const faWierszData& l = lines[0];
    EXPECT_EQ(l.P_7, "Usługa serwisowa");
    EXPECT_EQ(l.P_12, "XII");  // P_12_XII after P_12 wins
    EXPECT_EQ(l.GTU, Strings({"GTU_01", "", "GTU_05"}));
    EXPECT_EQ(l.P_8A + l.P_8B + l.P_9A + l.P_9B + l.P_11 + l.P_11A + l.P_11Vat, "h21012.32024.64.6");
    EXPECT_EQ(l.P_12_Zal_15 + l.StanPrzed + l.P_10 + l.NrWierszaFa, "1131");
    EXPECT_EQ(l.XMLLine, 1);
}

// Each line is located at its own start tag, prefixed or not; a FaWiersz in a
// comment is none.
TEST(ParseFaWiersze, LinesLocatedAtTheirOwnTags) {
    const RuleContext ctx(
        "<Fa xmlns:q=\"u\">\n<!-- <FaWiersz> -->\n<q:FaWiersz><P_7>a</P_7></q:FaWiersz>\n<FaWiersz><P_7>b</P_7></FaWiersz></Fa>");
    const auto& lines = parseFaWiersze(ctx);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].XMLLine, 3);
    EXPECT_EQ(lines[1].XMLLine, 4);
}

TEST(ParseFaWiersze, StopsAtReaderError) {
    const RuleContext ctx(testing::ReadFixture("logic/queries/error_in_line.xml"));
    const auto& lines = parseFaWiersze(ctx);
    ASSERT_EQ(lines.size(), 1u);  // the second line is cut inside P_11
    EXPECT_EQ(lines[0].P_11, "10");
    const RuleContext open("<Fa><FaWiersz><P_11>5</P_11>");
    EXPECT_TRUE(parseFaWiersze(open).empty());  // a line still open is dropped
}

faWierszData line(std::string p11, std::string p11a, std::string p12) {
    faWierszData l;
    l.P_11 = std::move(p11);
    l.P_11A = std::move(p11a);
    l.P_12 = std::move(p12);
    return l;
}

TEST(LineNet, FromNetOrGross) {
    EXPECT_EQ(lineNetGrosze(line("100", "", "23")), 10000);
    EXPECT_EQ(lineNetGrosze(line("", "123", "23")), 10000);
    EXPECT_EQ(lineNetGrosze(line("", "50", "zw")), 5000);
    EXPECT_EQ(lineNetGrosze(line("0", "246", "23")), 20000);  // a zero P_11 counts as absent
    EXPECT_EQ(lineNetGrosze(line("abc", "10,5", "np I")), 1050);
    EXPECT_EQ(lineNetGrosze(line("", "", "23")), 0);
    EXPECT_EQ(lineNetGrosze(line("33.335", "", "23")), 3334);  // to the grosz, half away from zero
    EXPECT_EQ(lineNetGrosze(line("", "1.00", "23")), 81);      // 0.813 rounded
    EXPECT_TRUE(isGrossPriced(line("", "1.00", "23")));
    EXPECT_FALSE(isGrossPriced(line("0.81", "1.00", "23")));
}

TEST(RateCodes, Percents) {
    EXPECT_EQ(ratePercent("23"), 23);
    EXPECT_EQ(ratePercent("3"), 3);
    for (const char* code : {"XII", "0 KR", "0 WDT", "0 EX", "zw", "oo", "np I", "np II", "", "23 ", "08"}) {
        EXPECT_EQ(ratePercent(code), 0) << code;
    }
    EXPECT_EQ(bracketOfPercent(22), 0);
    EXPECT_EQ(bracketOfPercent(7), 1);
    EXPECT_EQ(bracketOfPercent(5), 2);
    EXPECT_EQ(bracketOfPercent(3), 3);
    EXPECT_EQ(bracketOfPercent(0), -1);
}

TEST(Sums, BracketsAndSummary) {
    const RuleContext ctx(
        "<Fa><P_13_1> 300,50 </P_13_1><P_13_2>x</P_13_2><P_13_3></P_13_3>"
        "<FaWiersz><P_11>100.005</P_11><P_12>23</P_12></FaWiersz>"
        "<FaWiersz><P_11A>123</P_11A><P_12>23</P_12></FaWiersz>"
        "<FaWiersz><P_11>50</P_11><P_12>8</P_12></FaWiersz>"
        "<FaWiersz><P_11>7</P_11><P_12>zw</P_12></FaWiersz></Fa>");
    const LineAmounts& amounts = ctx.Amounts();
    EXPECT_TRUE(amounts.HasLines);
    EXPECT_EQ(amounts.Brackets[0].Net, 10001 + 10000);
    EXPECT_EQ(amounts.Brackets[0].Lines, 2);
    EXPECT_EQ(amounts.Brackets[0].GrossPricedLines, 1);
    EXPECT_EQ(amounts.Brackets[1].Net, 5000);
    EXPECT_EQ(amounts.Brackets[2].Net, 0);
    EXPECT_EQ(amounts.Brackets[2].Lines, 0);
    // 23 % of 100.01 is 23.00, and 23 of the gross 123 is 23.00 either way.
    EXPECT_EQ(amounts.Brackets[0].Taxes, std::vector<Grosze>{4600});
    EXPECT_EQ(amounts.Brackets[1].Taxes, std::vector<Grosze>{400});
    EXPECT_EQ(getBucketValue(ctx, "P_13_1"), 300.5);
    EXPECT_EQ(getBucketValue(ctx, "P_13_2"), 0);
    EXPECT_EQ(getBucketValue(ctx, "P_13_3"), 0);
    EXPECT_EQ(getBucketValue(ctx, "P_13_4"), 0);

    const RuleContext none("<Fa><P_15>1</P_15></Fa>");
    EXPECT_TRUE(parseFaWiersze(none).empty());
    EXPECT_FALSE(none.Amounts().HasLines);
    EXPECT_EQ(none.Amounts().Brackets[0].Taxes, std::vector<Grosze>{0});
}

// Each way an issuer may have computed a bracket's tax from its lines.
TEST(Sums, TaxReadingsOfTheLines) {
    std::string lines;
    // Three lines of 0.10 at 23 %: 0.02 each rounded per line, 0.07 on the sum.
    for (int i = 0; i < 3; ++i) lines += "<FaWiersz><P_11>0.10</P_11><P_12>23</P_12></FaWiersz>";
    // A line with its own VAT, 0.03 where the rate gives 0.02.
    lines += "<FaWiersz><P_11>0.10</P_11><P_11Vat>0.03</P_11Vat><P_12>23</P_12></FaWiersz>";
    // Two gross lines of 1.00: 0.19 each, 0.37 from their total of 2.00.
    lines += "<FaWiersz><P_11A>1.00</P_11A><P_12>23</P_12></FaWiersz><FaWiersz><P_11A>1.00</P_11A><P_12>23</P_12></FaWiersz>";
    // A 22 % line beside them.
    lines += "<FaWiersz><P_11>10.00</P_11><P_12>22</P_12></FaWiersz>";
    const RuleContext ctx("<Fa>" + lines + "</Fa>");
    const BracketLineAmounts& bracket = ctx.Amounts().Brackets[0];
    EXPECT_EQ(bracket.Lines, 7);
    EXPECT_EQ(bracket.GrossPricedLines, 2);
    EXPECT_TRUE(bracket.CarriesRate(0));
    EXPECT_TRUE(bracket.CarriesRate(1));
    EXPECT_EQ(bracket.Net, 40 + 81 + 81 + 1000);
    // Net side: 23 % of 0.40 (0.09) + 22 % of 10 (2.20) = 2.29, or the lines'
    // own 0.02 + 0.02 + 0.02 + 0.03 + 2.20 = 2.29; gross side 0.37 or 0.38.
    EXPECT_EQ(bracket.Taxes, (std::vector<Grosze>{229 + 37, 229 + 38}));
    EXPECT_EQ(bracket.ClosestTax(300), 229 + 38);
    EXPECT_EQ(bracket.ClosestTax(0), 229 + 37);
}

TEST(InvoiceKinds, CaseFoldedComparisons) {
    EXPECT_TRUE(isCorrection("kor"));
    EXPECT_TRUE(isCorrection("Kor_Zal"));
    EXPECT_FALSE(isCorrection("KOREKTA"));
    EXPECT_FALSE(isCorrection(""));
    EXPECT_TRUE(isInvoiceType("upr", "UPR"));
    for (const char* k : {"ZAL", "KOR", "KOR_ZAL", "KOR_ROZ", "ROZ", "upr"}) EXPECT_TRUE(isLineToSummaryExempt(k)) << k;
    EXPECT_FALSE(isLineToSummaryExempt("VAT"));
    // "KOR " read from an invoice is trimmed before it is compared.
    const RuleContext ctx("<Fa><RodzajFaktury> KOR </RodzajFaktury></Fa>");
    EXPECT_TRUE(isCorrection(FirstElementValue(ctx, "RodzajFaktury")));
}

TEST(MarginInvoice, OnlyAFlagHoldingOne) {
    EXPECT_TRUE(isMarginInvoice(RuleContext("<a><P_PMarzy_3_2>1</P_PMarzy_3_2></a>")));
    EXPECT_TRUE(isMarginInvoice(RuleContext("<a><P_PMarzy>2</P_PMarzy><P_PMarzy_2> 1 </P_PMarzy_2></a>")));
    EXPECT_FALSE(isMarginInvoice(RuleContext("<a><P_PMarzy>2</P_PMarzy></a>")));
    EXPECT_FALSE(isMarginInvoice(RuleContext("<a><P_PMarzyN>1</P_PMarzyN></a>")));
    EXPECT_FALSE(isMarginInvoice(RuleContext(testing::BaseInvoice())));
}

}  // namespace
}  // namespace valmoro::logic
