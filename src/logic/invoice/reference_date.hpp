// The evaluation date of the business rules ("today" for the date rules): an
// instant together with the time zone its calendar day is read in. The validate
// run makes one (the current local time, or --reference-date at midnight UTC)
// and hands it to every rule through the rule context; an absent value
// (std::optional) means "not set".
#pragma once

#include <chrono>
#include <optional>

namespace valmoro::logic {

class ReferenceDate {
public:
    // The machine's local time zone (with its daylight-saving rules) or UTC.
    enum class Zone { Local, UTC };

    // Microseconds since the epoch: fine enough for "now" and wide enough for
    // every four-digit --reference-date (the clock's own nanoseconds only reach
    // from 1677 to 2262, and 0001-01-01 is a date a user may type).
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    template <class Duration>
    ReferenceDate(std::chrono::time_point<std::chrono::system_clock, Duration> instant, Zone zone)
        : instant_(std::chrono::floor<std::chrono::microseconds>(instant)), zone_(zone), day_(dayOf(instant_, zone)) {}

    // The current time, read in the local time zone.
    static ReferenceDate Now();
    // 00:00:00 UTC of the given day (the --reference-date form).
    static ReferenceDate MidnightUTC(std::chrono::year_month_day day);

    TimePoint Instant() const { return instant_; }
    Zone TimeZone() const { return zone_; }
    // The calendar day of the instant in its own zone (read once: every file's
    // date rules ask for it, and the C library's local-time conversion takes a
    // lock shared by all threads).
    std::chrono::year_month_day Day() const { return day_; }
    // The instant of a civil date and time in this value's zone. Out-of-range
    // fields are normalised the calendar way (day 32 of a month is a day of the
    // next one); in the local zone a time skipped or repeated by a clock change
    // resolves as the C library does.
    TimePoint CivilInstant(int year, int month, int day, int hour, int minute, int second) const;

private:
    static std::chrono::year_month_day dayOf(TimePoint instant, Zone zone);

    TimePoint instant_;
    Zone zone_;
    std::chrono::year_month_day day_;
};

}  // namespace valmoro::logic
