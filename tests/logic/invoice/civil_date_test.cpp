// Civil dates and time stamps: strict readers, day numbers over the whole
// four-digit range, calendar arithmetic with normalisation, weekdays, and the
// local zone around clock changes (zones set through TZ rule strings).
#include "logic/invoice/civil_date.hpp"

#include <gtest/gtest.h>

#include "logic/scoped_time_zone.hpp"

namespace valmoro::logic {
namespace {

using testing::ScopedTimeZone;

// Builds a Unix second count from civil fields read as UTC, so expectations can be written as
// calendar times; hours and minutes pass through unchecked, so hour 24 carries into the next day.
std::int64_t At(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return UnixSeconds(CivilDate{y, m, d}, hh, mm, ss);
}

// The day after, by counting on the calendar page.
CivilDate NextDay(CivilDate d) {
    // Reference for the day-by-day walk in DayNumbers: it counts on the page using only
    // DaysInMonth, never the day-number conversion being checked, so the walk compares that
    // conversion with independent arithmetic.
    if (d.Day < DaysInMonth(d.Year, d.Month)) return {d.Year, d.Month, d.Day + 1};
    // Past a month's last day comes the first of the next month, e.g. 2024-02-29 goes to
    // 2024-03-01.
    if (d.Month < 12) return {d.Year, d.Month + 1, 1};
    // Only 31 December reaches this line, so the year rolls over.
    return {d.Year + 1, 1, 1};
}

// A real day in another layout still fails: only four-digit year, two-digit month and two-digit
// day joined by hyphens pass, with no padding, sign or suffix. Leap days follow the Gregorian
// rule, so 1900 has none while 2000 and 0000 have one.
TEST(CivilDate, ParsesOnlyRealDaysInTheExactLayout) {
    struct Case {
        const char* text;
        std::optional<CivilDate> want;
    };
    const Case cases[] = {
        {"2025-04-10", CivilDate{2025, 4, 10}}, {"2024-02-29", CivilDate{2024, 2, 29}},
        {"2000-02-29", CivilDate{2000, 2, 29}}, {"0000-02-29", CivilDate{0, 2, 29}},  // year 0 is a leap year
        {"0000-01-01", CivilDate{0, 1, 1}},     {"9999-12-31", CivilDate{9999, 12, 31}},
        {"2023-02-29", std::nullopt},           {"1900-02-29", std::nullopt},
        {"2024-02-30", std::nullopt},           {"2025-04-31", std::nullopt},
        {"2025-00-10", std::nullopt},           {"2025-13-01", std::nullopt},
        {"2025-01-00", std::nullopt},           {"2025-4-10", std::nullopt},
        {"10.04.2025", std::nullopt},           {"2025/04/10", std::nullopt},
        {" 2025-04-10", std::nullopt},          {"2025-04-10 ", std::nullopt},
        {"2025-04-10T00:00:00Z", std::nullopt}, {"+025-04-10", std::nullopt},
        {"20250-4-10", std::nullopt},           {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseISODate(c.text), c.want) << c.text;
}

// Day numbers count from 1970-01-01 as zero, negative before it; 2000-03-01 is 30 years of 365
// days plus 7 leap days (1972 to 1996), 10957, plus 31 + 29 days of 2000, giving 11017.
TEST(CivilDate, DayNumbers) {
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
    EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(DaysFromCivil(0, 3, 1), -719468);
    EXPECT_EQ(At(2025, 1, 1), 1735689600);
    // Overflowing fields carry over.
    EXPECT_EQ(DaysFromCivil(2025, 2, 29), DaysFromCivil(2025, 3, 1));
    // Month 13 is January of the next year, and day 0 is the day before its first, so both sides
    // name 31 December 2025.
    EXPECT_EQ(DaysFromCivil(2025, 13, 0), DaysFromCivil(2025, 12, 31));
    EXPECT_EQ(DaysFromCivil(2025, 0, 1), DaysFromCivil(2024, 12, 1));
    // Month -11 counts back twelve months from January 2025, to January 2024.
    EXPECT_EQ(DaysFromCivil(2025, -11, 1), DaysFromCivil(2024, 1, 1));
    EXPECT_EQ(At(2025, 1, 1, 24, 0, 0), At(2025, 1, 2));

    // Every day from 0000-01-01 to 9999-12-31 follows the one before it, both ways.
    CivilDate expected{0, 1, 1};
    // Covers about 3.65 million days in both directions; FAIL returns from the test at the first
    // mismatch, so one bad day reports once instead of flooding the output.
    for (std::int64_t n = DaysFromCivil(expected); n <= DaysFromCivil(9999, 12, 31); ++n) {
        const CivilDate got = CivilFromDays(n);
        if (got != expected || DaysFromCivil(expected) != n) {
            FAIL() << n << ": " << FormatISODate(got) << " instead of " << FormatISODate(expected);
        }
        // The next expected date comes from NextDay alone, never from CivilFromDays.
        expected = NextDay(expected);
    }
}

// Overflow normalises instead of clamping to the month end: 31 January 2025 plus a month is 31
// February, three days past 28 February, so 3 March; in 2024 it is two days past 29 February, so 2
// March. 29 February plus five years has no leap day and becomes 1 March, while plus four years
// keeps it.
TEST(CivilDate, AddsUnitsWithNormalisation) {
    struct Case {
        CivilDate from;
        int years, months, days;
        CivilDate want;
    };
    const Case cases[] = {
        {{2020, 2, 29}, 5, 0, 0, {2025, 3, 1}},    {{2024, 2, 29}, -5, 0, 0, {2019, 3, 1}},
        {{2024, 2, 29}, 4, 0, 0, {2028, 2, 29}},   {{2025, 1, 31}, 0, 1, 0, {2025, 3, 3}},
        {{2024, 1, 31}, 0, 1, 0, {2024, 3, 2}},    {{2025, 12, 20}, 0, 1, 0, {2026, 1, 20}},
        {{2025, 1, 15}, 0, -1, 0, {2024, 12, 15}}, {{2025, 3, 10}, 0, 0, 30, {2025, 4, 9}},
        {{2025, 3, 1}, 0, 0, -1, {2025, 2, 28}},   {{2024, 12, 31}, 0, 0, 1, {2025, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddDate(c.from, c.years, c.months, c.days), c.want)
            << FormatISODate(c.from) << " + " << c.years << "y " << c.months << "m " << c.days << "d";
    }
}

// Weekdays run back past year 1: 0000 is a leap year of 366 days, two more than whole weeks, so
// Saturday 0000-01-01 is followed a year later by Monday 0001-01-01.
TEST(CivilDate, WeekdaysAndFormat) {
    EXPECT_EQ(WeekdayOf({1970, 1, 1}), Weekday::Thursday);
    EXPECT_EQ(WeekdayOf({1969, 12, 31}), Weekday::Wednesday);
    EXPECT_EQ(WeekdayOf({2025, 3, 1}), Weekday::Saturday);
    EXPECT_EQ(WeekdayOf({2025, 3, 2}), Weekday::Sunday);
    EXPECT_EQ(WeekdayOf({2025, 3, 3}), Weekday::Monday);
    EXPECT_EQ(WeekdayOf({1, 1, 1}), Weekday::Monday);
    EXPECT_EQ(WeekdayOf({0, 1, 1}), Weekday::Saturday);
    EXPECT_EQ(WeekdayName(Weekday::Saturday), "Saturday");
    EXPECT_EQ(WeekdayName(Weekday::Sunday), "Sunday");

    // The year is padded to four digits but never cut, so 10000 prints five digits, a text
    // ParseISODate would reject.
    EXPECT_EQ(FormatISODate({2026, 1, 15}), "2026-01-15");
    EXPECT_EQ(FormatISODate({0, 1, 5}), "0000-01-05");
    EXPECT_EQ(FormatISODate({10000, 1, 15}), "10000-01-15");
}

// Offsets are seconds east of UTC; either a point or a comma opens the fraction, which becomes
// nanoseconds, and digits past the ninth are dropped rather than rounded, so .1234567891 gives
// 123456789. Offset hours up to 24 and minutes up to 60 are accepted, so -01:60 is -7200.
TEST(CivilDate, ReadsTimeStamps) {
    struct Case {
        const char* text;
        bool withOffset;  // read as RFC 3339 (true) or without offset (false)
        bool ok;
        // These defaults let rejected rows give only the text, the reader and false.
        int hour = 0;
        int offset = 0;
        int nanos = 0;
        CivilDate date = {2025, 3, 3};
    };
    // Hour 24 passes only with zero minutes, seconds and fraction and only on a real day, so
    // 2025-02-29T24:00 fails; it moves to the next day across month and year ends while keeping
    // the written offset.
    const Case cases[] = {
        {"2025-03-03T05:59:59+01:00", true, true, 5, 3600},
        {"2025-03-03T22:00:00Z", true, true, 22, 0},
        {"2025-03-03T23:30:00-02:00", true, true, 23, -7200},
        {"2025-03-03T10:00:00.123Z", true, true, 10, 0, 123000000},
        {"2025-03-03T10:00:00,5+02:00", true, true, 10, 7200, 500000000},
        {"2025-03-03T10:00:00.1234567891Z", true, true, 10, 0, 123456789},
        {"2025-03-03T5:00:00Z", true, true, 5, 0},  // one-digit hour, as common readers take it
        {"2025-03-03T10:00:00+24:00", true, true, 10, 86400},
        {"2025-03-03T10:00:00-01:60", true, true, 10, -7200},
        {"0000-02-29T00:00:00Z", true, true, 0, 0, 0, {0, 2, 29}},
        {"2025-03-03T10:00:00", true, false},
        {"2025-03-03t10:00:00Z", true, false},
        {"2025-03-03T10:00:00z", true, false},
        {"2025-03-03 10:00:00Z", true, false},
        // The end of a day is the first instant of the next, as XML Schema reads it.
        {"2025-03-02T24:00:00Z", true, true, 0, 0},
        {"2025-12-31T24:00:00.000-10:00", true, true, 0, -36000, 0, {2026, 1, 1}},
        {"2024-02-28T24:00:00,0+01:00", true, true, 0, 3600, 0, {2024, 2, 29}},
        {"2025-02-28T24:00:00", false, true, 0, 0, 0, {2025, 3, 1}},
        {"2025-03-03T24:00:01Z", true, false},
        {"2025-03-03T24:01:00Z", true, false},
        {"2025-03-03T24:00:00.0000000001Z", true, false},
        {"2025-02-29T24:00:00Z", true, false},
        {"2025-03-03T25:00:00Z", true, false},
        {"2025-03-03T10:60:00Z", true, false},
        {"2025-03-03T10:00:60Z", true, false},  // no leap second
        {"2025-03-03T10:0:00Z", true, false},
        {"2025-03-03T100:00:00Z", true, false},
        {"2025-02-29T10:00:00Z", true, false},
        {"2025-13-01T00:00:00Z", true, false},
        {"2025-03-03T10:00Z", true, false},
        {"2025-03-03T10:00:00.Z", true, false},
        {"2025-03-03T10:00:00+0100", true, false},
        {"2025-03-03T10:00:00+25:00", true, false},
        {"2025-03-03T10:00:00+01:61", true, false},
        {"2025-03-03T10:00:00 01:00", true, false},
        {"2025-03-03T10:00:00+01:00:00", true, false},
        {"2025-03-03T10:00:00Z ", true, false},
        {"2025-03-03", true, false},
        {"2025-03-03T06:00:00.5", false, true, 6, 0, 500000000},
        {"2025-03-03T06:00:00,25", false, true, 6, 0, 250000000},
        {"2025-03-03T06:00:00", false, true, 6, 0},
        {"2025-03-03T06:00:00Z", false, false},
        {"2025-03-03T06:00:00+01:00", false, false},
        {"2025-03-03T06:00", false, false},
    };
    for (const Case& c : cases) {
        const std::optional<DateTime> got = c.withOffset ? ParseRFC3339(c.text) : ParseDateTimeWithoutOffset(c.text);
        // ASSERT stops the test at a row accepted or rejected wrongly, since its fields cannot be
        // compared meaningfully.
        ASSERT_EQ(got.has_value(), c.ok) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->Date, c.date) << c.text;
        EXPECT_EQ(got->Hour, c.hour) << c.text;
        EXPECT_EQ(got->OffsetSeconds, c.offset) << c.text;
        EXPECT_EQ(got->Nanosecond, c.nanos) << c.text;
    }
    // The offset stays with the fields; the instant is the UTC one.
    const std::optional<DateTime> east = ParseRFC3339("2025-03-03T00:30:00+01:00");
    // The date stays 3 March as written, while UnixSeconds subtracts the one-hour offset, giving
    // 23:30 on 2 March UTC.
    ASSERT_TRUE(east);
    EXPECT_EQ(east->Date, (CivilDate{2025, 3, 3}));
    EXPECT_EQ(east->UnixSeconds(), At(2025, 3, 2, 23, 30));
    // One second before the epoch is a negative count; the split must floor, giving 31 December
    // and second 59 rather than a negative remainder.
    EXPECT_EQ(UTCDateTime(At(1969, 12, 31, 23, 59, 59)).Date, (CivilDate{1969, 12, 31}));
    EXPECT_EQ(UTCDateTime(At(1969, 12, 31, 23, 59, 59)).Second, 59);
}

// Each block sets its own zone, so its expectations hold only under that zone; Warsaw gives 3600
// in winter and 7200 in summer here.
TEST(CivilDateLocalZone, OffsetsAndClockChanges) {
    {
        const ScopedTimeZone zone(testing::kWarsaw);
        EXPECT_EQ(LocalOffsetAt(At(2025, 1, 15, 12)), 3600);
        EXPECT_EQ(LocalOffsetAt(At(2025, 7, 15, 12)), 7200);
        EXPECT_EQ(LocalCivilToUnix({2025, 1, 15}, 23, 59, 59), At(2025, 1, 15, 22, 59, 59));
        EXPECT_EQ(LocalCivilToUnix({2025, 7, 15}, 23, 59, 59), At(2025, 7, 15, 21, 59, 59));
        // 02:30 does not exist on 30 March: read with the winter offset, it is 03:30 summer time.
        EXPECT_EQ(LocalCivilToUnix({2025, 3, 30}, 2, 30, 0), At(2025, 3, 30, 1, 30));
        // 02:30 happens twice on 26 October: the offset at the fields read as UTC decides.
        EXPECT_EQ(LocalCivilToUnix({2025, 10, 26}, 2, 30, 0), At(2025, 10, 26, 1, 30));
        // 23:30 UTC plus 3600 seconds crosses midnight into 11 March, and the offset is recorded
        // with the fields.
        const DateTime local = LocalDateTime(At(2025, 3, 10, 23, 30));
        EXPECT_EQ(local.Date, (CivilDate{2025, 3, 11}));
        EXPECT_EQ(local.Hour, 0);
        EXPECT_EQ(local.Minute, 30);
        EXPECT_EQ(local.OffsetSeconds, 3600);
    }
    {
        const ScopedTimeZone zone(testing::kNewYork);
        EXPECT_EQ(LocalOffsetAt(At(2025, 1, 15, 12)), -18000);
        // By 10 March 2025 summer time applies, offset -14400, so 23:59:59 local is 03:59:59 UTC
        // the next day.
        EXPECT_EQ(LocalCivilToUnix({2025, 3, 10}, 23, 59, 59), At(2025, 3, 11, 3, 59, 59));
        // 01:30 occurs twice here; read as UTC that instant is still summer time, offset -14400,
        // giving 05:30 UTC, the earlier of the two.
        EXPECT_EQ(LocalCivilToUnix({2025, 11, 2}, 1, 30, 0), At(2025, 11, 2, 5, 30));
        // 02:00 UTC on 10 March is still the evening of 9 March locally.
        EXPECT_EQ(LocalDateTime(At(2025, 3, 10, 2)).Date, (CivilDate{2025, 3, 9}));
    }
    {
        // Under a zone without clock changes, 02:30 on 30 March maps straight through, so the
        // shift seen under Warsaw comes from the zone.
        const ScopedTimeZone zone("UTC0");
        EXPECT_EQ(LocalCivilToUnix({2025, 3, 30}, 2, 30, 0), At(2025, 3, 30, 2, 30));
    }
}

}  // namespace
}  // namespace valmoro::logic
