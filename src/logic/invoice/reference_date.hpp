// The evaluation date of the business rules ("today" for the date rules): an
// instant together with the time zone its calendar day is read in. The validate
// run makes one (the current time read in Poland, or --reference-date at
// midnight UTC) and hands it to every rule through the rule context; an absent
// value (std::optional) means "not set".
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace valmoro::logic {

class ReferenceDate {
public:
    // Polish civil time (KSeF counts the days of sending in it, whatever the
    // machine's own zone) or UTC (a plain day given by the user).
    enum class Zone { Poland, UTC };

    // Microseconds since the epoch: fine enough for "now" and wide enough for
    // every four-digit --reference-date (the clock's own nanoseconds only reach
    // from 1677 to 2262, and 0001-01-01 is a date a user may type).
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
    // Where "now" comes from: the system clock, or a fixed instant in tests.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    template <class Duration>
    ReferenceDate(std::chrono::time_point<std::chrono::system_clock, Duration> instant, Zone zone)
        : instant_(std::chrono::floor<std::chrono::microseconds>(instant)), zone_(zone), day_(dayOf(instant_, zone)) {}

    // The current time of `clock` (the system clock when empty), read in Poland.
    static ReferenceDate Now(const Clock& clock = {});
    // 00:00:00 UTC of the given day (the --reference-date form).
    static ReferenceDate MidnightUTC(std::chrono::year_month_day day);

    TimePoint Instant() const { return instant_; }
    Zone TimeZone() const { return zone_; }
    // The calendar day of the instant in its own zone (read once: every file's
    // date rules ask for it).
    std::chrono::year_month_day Day() const { return day_; }
    // The instant of a civil date and time in this value's zone. Out-of-range
    // fields are normalised the calendar way (day 32 of a month is a day of the
    // next one); in Poland a time skipped by the spring clock change is read
    // with the winter offset and a repeated autumn hour is its winter one.
    TimePoint CivilInstant(int year, int month, int day, int hour, int minute, int second) const;

private:
    static std::chrono::year_month_day dayOf(TimePoint instant, Zone zone);

    TimePoint instant_;
    Zone zone_;
    std::chrono::year_month_day day_;
};

}  // namespace valmoro::logic
