// The evaluation date: its calendar day in its own zone (Poland's civil time or
// UTC, never the machine's) and civil times in that zone with calendar
// normalisation.
#include "logic/invoice/reference_date.hpp"

#include <gtest/gtest.h>

#include "logic/scoped_time_zone.hpp"

namespace valmoro::logic {
namespace {

using namespace std::chrono;
using testing::ScopedTimeZone;

// Machines' zones west and east of Poland, and Poland's own.
constexpr const char* kMachineZones[] = {testing::kNewYork, "<-12>12", "UTC0", testing::kWarsaw, "<+14>-14"};

ReferenceDate::Clock fixedClock(sys_seconds instant) {
    return [instant] { return system_clock::time_point(instant); };
}

TEST(ReferenceDate, MidnightUTC) {
    const ReferenceDate d = ReferenceDate::MidnightUTC(2026y / March / 15d);
    EXPECT_EQ(d.TimeZone(), ReferenceDate::Zone::UTC);
    EXPECT_EQ(d.Day(), 2026y / March / 15d);
    EXPECT_EQ(d.Instant(), sys_days(2026y / March / 15d));
}

// "Today" is the Polish calendar day of the clock's instant, on both sides of
// Polish midnight (23:00 UTC in winter, 22:00 UTC in summer) and of the clock
// changes, whatever zone the machine is set to.
TEST(ReferenceDate, NowIsTodayInPolandWhateverTheMachinesZone) {
    struct Case {
        sys_seconds instant;
        year_month_day day;
    };
    const Case cases[] = {
        {sys_days(2026y / January / 14d) + 22h + 59min + 59s, 2026y / January / 14d},
        {sys_days(2026y / January / 14d) + 23h, 2026y / January / 15d},
        {sys_days(2026y / July / 14d) + 21h + 59min + 59s, 2026y / July / 14d},
        {sys_days(2026y / July / 14d) + 22h, 2026y / July / 15d},
        // Summer time begins at 01:00 UTC on the last Sunday of March...
        {sys_days(2026y / March / 28d) + 22h + 59min, 2026y / March / 28d},
        {sys_days(2026y / March / 28d) + 23h, 2026y / March / 29d},
        {sys_days(2026y / March / 29d) + 21h + 59min, 2026y / March / 29d},
        {sys_days(2026y / March / 29d) + 22h, 2026y / March / 30d},
        // ... and ends at 01:00 UTC on the last Sunday of October.
        {sys_days(2026y / October / 24d) + 21h + 59min, 2026y / October / 24d},
        {sys_days(2026y / October / 24d) + 22h, 2026y / October / 25d},
        {sys_days(2026y / October / 25d) + 22h + 59min, 2026y / October / 25d},
        {sys_days(2026y / October / 25d) + 23h, 2026y / October / 26d},
        // New Year's Eve.
        {sys_days(2026y / December / 31d) + 23h, 2027y / January / 1d},
    };
    for (const char* tz : kMachineZones) {
        const ScopedTimeZone zone(tz);
        for (const Case& c : cases) {
            const ReferenceDate today = ReferenceDate::Now(fixedClock(c.instant));
            EXPECT_EQ(today.TimeZone(), ReferenceDate::Zone::Poland);
            EXPECT_EQ(today.Instant(), c.instant);
            EXPECT_EQ(today.Day(), c.day) << tz << " " << c.instant.time_since_epoch().count();
        }
    }
}

// Without a clock of its own, "now" is the system clock's, read in Poland.
TEST(ReferenceDate, NowReadsTheSystemClock) {
    const auto before = floor<microseconds>(system_clock::now());
    const ReferenceDate now = ReferenceDate::Now();
    const auto after = floor<microseconds>(system_clock::now());
    EXPECT_EQ(now.TimeZone(), ReferenceDate::Zone::Poland);
    EXPECT_LE(before, now.Instant());
    EXPECT_LE(now.Instant(), after);
}

TEST(ReferenceDate, CivilInstantNormalisesLikeACalendar) {
    const ReferenceDate d = ReferenceDate::MidnightUTC(2026y / January / 31d);
    // 31 January + 30 days, end of day.
    EXPECT_EQ(d.CivilInstant(2026, 1, 31 + 30, 23, 59, 59), sys_days(2026y / March / 2d) + 23h + 59min + 59s);
    // 29 February + 5 years is 1 March.
    EXPECT_EQ(d.CivilInstant(2024 + 5, 2, 29, 0, 0, 0), sys_days(2029y / March / 1d));
    // Month 13 is January of the next year.
    EXPECT_EQ(d.CivilInstant(2026, 13, 15, 23, 59, 59), sys_days(2027y / January / 15d) + 23h + 59min + 59s);
}

TEST(ReferenceDate, CivilInstantInPoland) {
    const ScopedTimeZone zone(testing::kNewYork);  // the machine's zone plays no part
    const ReferenceDate d = ReferenceDate::Now(fixedClock(sys_days(2026y / May / 1d)));
    EXPECT_EQ(d.CivilInstant(2026, 1, 15, 23, 59, 59), sys_days(2026y / January / 15d) + 22h + 59min + 59s);
    EXPECT_EQ(d.CivilInstant(2026, 7, 15, 0, 0, 0), sys_days(2026y / July / 14d) + 22h);
    // 02:30 does not exist on 29 March: read with the winter offset, it is 03:30 summer time.
    EXPECT_EQ(d.CivilInstant(2026, 3, 29, 2, 30, 0), sys_days(2026y / March / 29d) + 1h + 30min);
    // 02:30 happens twice on 25 October: the second, winter one.
    EXPECT_EQ(d.CivilInstant(2026, 10, 25, 2, 30, 0), sys_days(2026y / October / 25d) + 1h + 30min);
    // Carried like a calendar: 32 December is 1 January, in winter time.
    EXPECT_EQ(d.CivilInstant(2026, 12, 32, 0, 0, 0), sys_days(2026y / December / 31d) + 23h);
}

// Every four-digit --reference-date is a day the rules can work with, far
// beyond the 1677-2262 span of the clock's nanoseconds.
TEST(ReferenceDate, EveryFourDigitYearKeepsItsDay) {
    for (const year_month_day day : {0y / January / 1d, 1y / January / 1d, 1600y / February / 29d, 9999y / December / 31d}) {
        const ReferenceDate utc = ReferenceDate::MidnightUTC(day);
        EXPECT_EQ(utc.Day(), day);
        EXPECT_EQ(utc.CivilInstant(int(day.year()), static_cast<int>(unsigned(day.month())),
                                   static_cast<int>(unsigned(day.day())) + 1, 0, 0, 0) - utc.Instant(),
                  days(1));
        const ReferenceDate polishNoon(utc.CivilInstant(int(day.year()), static_cast<int>(unsigned(day.month())),
                                                        static_cast<int>(unsigned(day.day())), 12, 0, 0),
                                       ReferenceDate::Zone::Poland);
        EXPECT_EQ(polishNoon.Day(), day);
        EXPECT_EQ(polishNoon.CivilInstant(int(day.year()), static_cast<int>(unsigned(day.month())),
                                          static_cast<int>(unsigned(day.day())), 12, 0, 0),
                  polishNoon.Instant() - hours(1));
    }
    EXPECT_LT(ReferenceDate::MidnightUTC(1y / January / 1d).Instant(),
              ReferenceDate::MidnightUTC(9999y / December / 31d).Instant());
}

}  // namespace
}  // namespace valmoro::logic
