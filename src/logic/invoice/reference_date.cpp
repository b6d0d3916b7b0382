// The evaluation date: Polish civil time is computed (civil_date.hpp), never
// taken from the machine's zone, so a server on UTC or east of Poland counts
// the same days as KSeF does.
#include "logic/invoice/reference_date.hpp"

#include <cstdint>

#include "logic/invoice/civil_date.hpp"

namespace valmoro::logic {

using namespace std::chrono;

ReferenceDate ReferenceDate::Now(const Clock& clock) {
    return ReferenceDate(clock ? clock() : system_clock::now(), Zone::Poland);
}

ReferenceDate ReferenceDate::MidnightUTC(year_month_day day) {
    return ReferenceDate(sys_days(day), Zone::UTC);
}

year_month_day ReferenceDate::dayOf(TimePoint instant, Zone zone) {
    if (zone == Zone::UTC) return year_month_day(floor<days>(instant));
    // Straight to whole seconds: the clock's own conversion goes through
    // nanoseconds, which overflow before the year 1678.
    const std::int64_t t = floor<seconds>(instant).time_since_epoch().count();
    const CivilDate day = UTCDateTime(t + PolishOffsetAt(t)).Date;
    return year_month_day(std::chrono::year{day.Year}, std::chrono::month{static_cast<unsigned>(day.Month)},
                          std::chrono::day{static_cast<unsigned>(day.Day)});
}

ReferenceDate::TimePoint ReferenceDate::CivilInstant(int year, int month, int day, int hour, int minute,
                                                     int second) const {
    // Both conversions carry fields outside their ranges into the next ones.
    const CivilDate date{year, month, day};
    return TimePoint(seconds(zone_ == Zone::UTC ? UnixSeconds(date, hour, minute, second)
                                                : PolishCivilToUnix(date, hour, minute, second)));
}

}  // namespace valmoro::logic
