// Reading amounts (ParseDecimal) and rounding to grosze.
#include "logic/invoice/decimal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "logic/invoice/invoice_lines.hpp"

namespace valmoro::logic {
namespace {

struct DecimalCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ParseDecimal, Table) {
    const DecimalCase cases[] = {
        {"1,5", true, 1.5},
        {"+12", true, 12},
        {"++12", true, 12},
        {"+-12", true, -12},
        {"-+12", false, 0},
        {"1.5,3", false, 0},  // the comma becomes a second point
        {"1 5", false, 0},
        {"", false, 0},
        {" \t\xC2\xA0", false, 0},
        {"NaN", false, 0},
        {"Inf", false, 0},
        {"-infinity", false, 0},
        {"1e3", true, 1000},
        {"1E+3", true, 1000},
        {"5.", true, 5},
        {".5", true, 0.5},
        {".", false, 0},
        {"-.5e-3", true, -0.0005},
        {" \xC2\xA0" "100.10\n", true, 100.10},
        {"0x1.8p3", true, 12},  // hexadecimal with a binary exponent
        {"0X1P-2", true, 0.25},
        {"0x1", false, 0},  // the binary exponent is required
        {"1_000", true, 1000},  // underscores only between digits
        {"1__000", false, 0},
        {"_1", false, 0},
        {"1_", false, 0},
        {"123._5", false, 0},
        {"0x_1p0", true, 1},
        {"1e400", false, 0},  // beyond the double range
        {"-1e400", false, 0},
        {"1e-400", true, 0},  // too small: zero
        {"4.9e-324", true, 4.9406564584124654e-324},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"1.7976931348623159e308", false, 0},
        {"0e99999", true, 0},
        {"0b101", false, 0},
        {"12,34 zł", false, 0},
        {"\xD9\xA1", false, 0},  // Arabic-Indic digit one
    };
    for (const auto& c : cases) {
        const ParsedDecimal got = ParseDecimal(c.text);
        EXPECT_EQ(got.OK, c.ok) << c.text;
        EXPECT_EQ(got.Value, c.value) << c.text;
    }
}

TEST(ParseDecimal, RoundsToNearestDouble) {
    EXPECT_EQ(ParseDecimal("0.1").Value, 0.1);
    EXPECT_EQ(ParseDecimal("2.675").Value, 2.675);
    EXPECT_EQ(ParseDecimal("123456789012345678901234567890").Value, 1.2345678901234568e29);
    EXPECT_EQ(ParseDecimal("0x1.fffffffffffff8p1023").OK, false);  // rounds up past the largest double
    EXPECT_EQ(ParseDecimal("0x1.fffffffffffff7p1023").Value, std::numeric_limits<double>::max());
    EXPECT_TRUE(std::signbit(ParseDecimal("-0").Value));
}

// Plain amounts take a shorter road than other literals; it must lead to the
// same double, bit for bit, as the literal written with an exponent does.
TEST(ParseDecimal, PlainFormsReadAsTheGeneralForm) {
    std::mt19937_64 rng(7);
    std::vector<std::string> texts = {"0", "-0", "0.00", "-0.0", "1.005", "2.675", "0.1", "0.30000000000000004",
                                      "123456789012345678901234567890.125", "9007199254740993", "-1626.01"};
    for (int i = 0; i < 20000; ++i) {
        std::string t = (rng() % 4 == 0 ? "-" : "") + std::to_string(rng() % 100000000);
        if (rng() % 3 != 0) t += "." + std::to_string(rng() % 1000000);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        const ParsedDecimal plain = ParseDecimal(t);
        const ParsedDecimal general = ParseDecimal(t + "e0");
        ASSERT_TRUE(plain.OK) << t;
        ASSERT_TRUE(general.OK) << t;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.Value), std::bit_cast<std::uint64_t>(general.Value)) << t;
    }
}

TEST(RoundToGrosze, MultiplyThenRoundHalfAwayFromZero) {
    const struct {
        double in, want;
    } cases[] = {
        {0.125, 0.13}, {-0.125, -0.13}, {1.005, 1.0}, {2.675, 2.68}, {1.115, 1.12},
        {100.0 / 1.23, 81.30}, {0, 0},  {-0.004, -0.0}, {12.345, 12.35}, {1e15 + 0.5, 1e15 + 0.5},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundToGrosze(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace valmoro::logic
