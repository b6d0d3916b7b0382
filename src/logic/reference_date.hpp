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

    ReferenceDate(std::chrono::system_clock::time_point instant, Zone zone)
        : instant_(instant), zone_(zone) {}

    // The current time, read in the local time zone.
    static ReferenceDate Now();
    // 00:00:00 UTC of the given day (the --reference-date form).
    static ReferenceDate MidnightUTC(std::chrono::year_month_day day);

    std::chrono::system_clock::time_point Instant() const { return instant_; }
    Zone TimeZone() const { return zone_; }
    // The calendar day of the instant in its own zone.
    std::chrono::year_month_day Day() const;
    // The instant of a civil date and time in this value's zone. Out-of-range
    // fields are normalised the calendar way (day 32 of a month is a day of the
    // next one); in the local zone a time skipped or repeated by a clock change
    // resolves as the C library does.
    std::chrono::system_clock::time_point CivilInstant(int year, int month, int day, int hour,
                                                       int minute, int second) const;

private:
    std::chrono::system_clock::time_point instant_;
    Zone zone_;
};

}  // namespace valmoro::logic
