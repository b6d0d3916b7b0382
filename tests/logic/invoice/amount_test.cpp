// Exact amounts: decimals read as written, rounding to the grosz halves away
// from zero, and comparisons that judge a difference of exactly the tolerance
// the same way for every amount.
#include "logic/invoice/amount.hpp"

#include <gtest/gtest.h>

#include <string>

namespace valmoro::logic {
namespace {

TEST(ParseGrosze, ReadsWhatParseDecimalReads) {
    const struct {
        const char* text;
        std::optional<Grosze> grosze;
    } kCases[] = {
        {"12.50", 1250},      {" 12,5 ", 1250},    {"+7", 700},        {"++7", 700},       {"-0.125", -13},
        {"1.005", 101},       {"0.004", 0},        {"-0.005", -1},     {".5", 50},         {"5.", 500},
        {"1e2", 10000},       {"1_000.25", 100025}, {"0x1p4", 1600},   {"", std::nullopt}, {"abc", std::nullopt},
        {"1.2.3", std::nullopt}, {"nan", std::nullopt}, {"  ", std::nullopt},
        {"92233720368547758.07", 9223372036854775807}, {"92233720368547758.08", std::nullopt},
    };
    for (const auto& c : kCases) EXPECT_EQ(ParseGrosze(c.text), c.grosze) << c.text;
    EXPECT_EQ(GroszeOrZero("x"), 0);
}

TEST(ExactDecimal, ArithmeticAndComparison) {
    const ExactDecimal q = *ParseExactDecimal("3.333333");
    const ExactDecimal p = *ParseExactDecimal("0.30000001");
    const std::optional<ExactDecimal> product = MultiplyExact(q, p);
    ASSERT_TRUE(product);
    EXPECT_EQ(ToGrosze(*product), 100);  // 0.9999999...
    EXPECT_EQ(CompareExact(*ParseExactDecimal("1000.50"), *ParseExactDecimal("1000.5")), 0);
    EXPECT_EQ(CompareExact(*ParseExactDecimal("-1"), ExactDecimal{}), -1);
    EXPECT_EQ(CompareExact(*ParseExactDecimal("0.02"), ExactDecimal{2, 2}), 0);
    const std::optional<ExactDecimal> diff = SubtractExact(*ParseExactDecimal("150.00"), *ParseExactDecimal("149.975"));
    ASSERT_TRUE(diff);
    EXPECT_EQ(CompareExact(*diff, ExactDecimal{25, 3}), 0);
    EXPECT_EQ(ExactOrZero("n/a").Units, 0);
}

TEST(Grosze, ScaledAndConverted) {
    EXPECT_EQ(ScaleGrosze(100000, 23, 100), 23000);
    EXPECT_EQ(ScaleGrosze(100, 23, 123), 19);     // 0.18699 of tax in 1.00 gross
    EXPECT_EQ(ScaleGrosze(100, 100, 123), 81);    // 0.81301 of net
    EXPECT_EQ(ScaleGrosze(50, 1, 100), 1);        // half a grosz away from zero
    EXPECT_EQ(ScaleGrosze(-50, 1, 100), -1);
    EXPECT_EQ(MultiplyGrosze(23000, *ParseExactDecimal("4.3")), 98900);
    EXPECT_EQ(MultiplyGrosze(1, *ParseExactDecimal("4.305")), 4);
    EXPECT_EQ(MultiplyGrosze(11, *ParseExactDecimal("0.5")), 6);
    EXPECT_EQ(FormatGrosze(0), "0.00");
    EXPECT_EQ(FormatGrosze(-5), "-0.05");
    EXPECT_EQ(FormatGrosze(123450), "1234.50");
    EXPECT_EQ(FormatGrosze(INT64_MIN), "-92233720368547758.08");
}

// In binary floating point 22.02 - 22.00 is 0.0199… and 46.02 - 46.00 is
// 0.0200000000000031: one passed a tolerance of 0.02 and the other failed.
// In grosze a difference of exactly two grosze is within two grosze, for
// every amount.
TEST(Grosze, ATolerancesEdgeIsOneVerdict) {
    for (Grosze cents = 0; cents < 200000; cents += 7) {
        const std::string base = FormatGrosze(cents);
        const std::string plusTwo = FormatGrosze(cents + 2);
        const std::string plusThree = FormatGrosze(cents + 3);
        ASSERT_EQ(ParseGrosze(base), cents);
        EXPECT_TRUE(WithinGrosze(*ParseGrosze(plusTwo), *ParseGrosze(base), 2)) << base;
        EXPECT_FALSE(WithinGrosze(*ParseGrosze(plusThree), *ParseGrosze(base), 2)) << base;
    }
}

}  // namespace
}  // namespace valmoro::logic
