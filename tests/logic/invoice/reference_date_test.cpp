// The evaluation date: its calendar day in its own zone and civil times in that
// zone with calendar normalisation.
#include "logic/invoice/reference_date.hpp"

#include <gtest/gtest.h>

namespace valmoro::logic {
namespace {

using namespace std::chrono;

TEST(ReferenceDate, MidnightUTC) {
    const ReferenceDate d = ReferenceDate::MidnightUTC(2026y / March / 15d);
    EXPECT_EQ(d.TimeZone(), ReferenceDate::Zone::UTC);
    EXPECT_EQ(d.Day(), 2026y / March / 15d);
    EXPECT_EQ(d.Instant(), sys_days(2026y / March / 15d));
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

// Every four-digit --reference-date is a day the rules can work with, far
// beyond the 1677-2262 span of the clock's nanoseconds.
TEST(ReferenceDate, EveryFourDigitYearKeepsItsDay) {
    for (const year_month_day day : {0y / January / 1d, 1y / January / 1d, 1600y / February / 29d, 9999y / December / 31d}) {
        const ReferenceDate utc = ReferenceDate::MidnightUTC(day);
        EXPECT_EQ(utc.Day(), day);
        EXPECT_EQ(utc.CivilInstant(int(day.year()), static_cast<int>(unsigned(day.month())),
                                   static_cast<int>(unsigned(day.day())) + 1, 0, 0, 0) - utc.Instant(),
                  days(1));
        const ReferenceDate local(utc.CivilInstant(int(day.year()), static_cast<int>(unsigned(day.month())),
                                                   static_cast<int>(unsigned(day.day())), 12, 0, 0),
                                  ReferenceDate::Zone::Local);
        const ReferenceDate localNoon(local.CivilInstant(int(day.year()), static_cast<int>(unsigned(day.month())),
                                                         static_cast<int>(unsigned(day.day())), 12, 0, 0),
                                      ReferenceDate::Zone::Local);
        EXPECT_EQ(localNoon.Day(), day);
    }
    EXPECT_LT(ReferenceDate::MidnightUTC(1y / January / 1d).Instant(),
              ReferenceDate::MidnightUTC(9999y / December / 31d).Instant());
}

TEST(ReferenceDate, LocalZoneRoundTrip) {
    const ReferenceDate now = ReferenceDate::Now();
    EXPECT_EQ(now.TimeZone(), ReferenceDate::Zone::Local);
    const year_month_day day = now.Day();
    const auto noon = now.CivilInstant(int(day.year()), static_cast<int>(unsigned(day.month())),
                                       static_cast<int>(unsigned(day.day())), 12, 0, 0);
    EXPECT_EQ(ReferenceDate(noon, ReferenceDate::Zone::Local).Day(), day);
}

}  // namespace
}  // namespace valmoro::logic
