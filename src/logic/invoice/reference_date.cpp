// The evaluation date: local-zone conversions go through the C library
// (localtime_r, mktime), which knows the machine's zone rules.
#include "logic/invoice/reference_date.hpp"

#include <ctime>

namespace valmoro::logic {

namespace {

using namespace std::chrono;

// Days since 1970-01-01 of a civil date, months and days outside their range
// carried into the neighbouring ones.
sys_days normalisedDays(int year, int month, int day) {
    int m0 = month - 1;
    year += m0 / 12;
    m0 %= 12;
    if (m0 < 0) {
        m0 += 12;
        --year;
    }
    const year_month_day first{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(m0 + 1)},
                               std::chrono::day{1}};
    return sys_days(first) + days(day - 1);
}

}  // namespace

ReferenceDate ReferenceDate::Now() {
    return ReferenceDate(system_clock::now(), Zone::Local);
}

ReferenceDate ReferenceDate::MidnightUTC(year_month_day day) {
    return ReferenceDate(sys_days(day), Zone::UTC);
}

year_month_day ReferenceDate::dayOf(TimePoint instant, Zone zone) {
    if (zone == Zone::UTC) return year_month_day(floor<days>(instant));
    // Straight to time_t: the clock's own conversion goes through nanoseconds,
    // which overflow before the year 1678.
    const std::time_t t = floor<seconds>(instant).time_since_epoch().count();
    std::tm local{};
    localtime_r(&t, &local);
    return year_month_day(std::chrono::year{local.tm_year + 1900},
                          std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                          std::chrono::day{static_cast<unsigned>(local.tm_mday)});
}

ReferenceDate::TimePoint ReferenceDate::CivilInstant(int year, int month, int day, int hour, int minute,
                                                     int second) const {
    if (zone_ == Zone::UTC) {
        return normalisedDays(year, month, day) + hours(hour) + minutes(minute) + seconds(second);
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return TimePoint(seconds(std::mktime(&local)));
}

}  // namespace valmoro::logic
