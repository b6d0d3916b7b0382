// Calendar days and time stamps for the date rules and the date hints: strict
// reading of YYYY-MM-DD dates and RFC 3339 time stamps, proleptic Gregorian
// arithmetic on day numbers (with the usual normalisation of overflowing months
// and days), weekdays, the machine's local time zone and Polish civil time.
// Nothing here reads a
// locale or relies on mktime/timegm normalisation; all results are exact integers.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmoro::logic {

// A day of the proleptic Gregorian calendar (year 0 is the year before 1).
struct CivilDate {
    int Year = 1970;
    int Month = 1;  // 1..12
    int Day = 1;    // 1..DaysInMonth(Year, Month)

    friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

inline constexpr std::int64_t kSecondsPerDay = 86400;

bool IsLeapYear(std::int64_t year);
// Days in a month 1..12 of that year.
int DaysInMonth(std::int64_t year, int month);

// Days since 1970-01-01 of a date. Months outside 1..12 carry into the years and
// days outside the month into the neighbouring months, so (2025, 2, 29) is
// 2025-03-01 and (2025, 13, 0) is 2025-12-31.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);
inline std::int64_t DaysFromCivil(const CivilDate& d) { return DaysFromCivil(d.Year, d.Month, d.Day); }
// The date of a day number (inverse of DaysFromCivil).
CivilDate CivilFromDays(std::int64_t days);

// Calendar arithmetic: years and months are added to the fields first, then the
// date is normalised, then days are added; 29 February plus 5 years is 1 March,
// 31 January plus 1 month is 3 March (2 March in a leap year).
CivilDate AddDate(const CivilDate& date, int years, int months, int days);

enum class Weekday { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };
Weekday WeekdayOf(const CivilDate& date);
// The English name ("Saturday").
std::string_view WeekdayName(Weekday day);

// Strict YYYY-MM-DD: four-digit year (0000 included), two-digit month and day, an
// existing calendar day, nothing before or after (no white space, no sign).
std::optional<CivilDate> ParseISODate(std::string_view text);
// YYYY-MM-DD, the year zero-padded to four digits (more when it has more).
std::string FormatISODate(const CivilDate& date);

// Seconds since 1970-01-01T00:00:00Z of a civil date and time read in UTC
// (fields outside their ranges carried like DaysFromCivil does).
std::int64_t UnixSeconds(const CivilDate& date, int hour, int minute, int second);
// 00:00:00 UTC of a day.
inline std::int64_t MidnightUTC(const CivilDate& date) { return DaysFromCivil(date) * kSecondsPerDay; }

// A time stamp as written: its civil fields in its own offset, and that offset.
struct DateTime {
    CivilDate Date;
    int Hour = 0;           // 0..23 (24:00:00 is read as 00:00:00 of the next day)
    int Minute = 0;         // 0..59
    int Second = 0;         // 0..59
    int Nanosecond = 0;     // first nine digits of the fraction
    int OffsetSeconds = 0;  // east of UTC; 0 for "Z" and for a text without offset

    // The instant, in whole seconds since the Unix epoch (the fraction dropped).
    std::int64_t UnixSeconds() const;
};

// An RFC 3339 date-time as the common readers accept it: YYYY-MM-DD "T" hour
// (one or two digits, 0-23) ":" MM ":" SS (seconds 0-59, no leap second), an
// optional fraction of the seconds after "." or "," (any number of digits), then
// "Z" or a numeric offset "+HH:MM" / "-HH:MM" (hours up to 24 and minutes up to
// 60 are tolerated, as some writers produce them). Upper-case "T" and "Z" only.
// The hour 24 is read as XML Schema reads it, at the end of a day alone:
// 24:00:00 (a fraction of zeros allowed) is 00:00:00 of the next day in the
// same offset; any other time with the hour 24 does not read.
std::optional<DateTime> ParseRFC3339(std::string_view text);
// The same without the zone part; the fields are taken as UTC (offset 0).
std::optional<DateTime> ParseDateTimeWithoutOffset(std::string_view text);

// The civil fields of an instant in UTC.
DateTime UTCDateTime(std::int64_t unixSeconds);

// ---- the machine's local time zone (the C library's zone tables, TZ included) ----

// Offset east of UTC in effect at an instant (0 where the tables cannot tell).
int LocalOffsetAt(std::int64_t unixSeconds);
// The civil fields of an instant in the local zone.
DateTime LocalDateTime(std::int64_t unixSeconds);
// The instant of a civil date and time in the local zone (fields outside their
// ranges carried first). The offset is the one in effect at the fields read as
// UTC, corrected once when the instant it gives lies outside that offset's span;
// so a time skipped by a spring-forward change is read with the offset before it
// (02:30 on that night in Warsaw is 03:30 summer time).
std::int64_t LocalCivilToUnix(const CivilDate& date, int hour, int minute, int second);

// ---- Polish civil time, the time by which KSeF counts its days ----
//
// Central European Time (UTC+1), with summer time (UTC+2) from 01:00 UTC on the
// last Sunday of March to 01:00 UTC on the last Sunday of October: the rule of
// the European Union, which Poland has kept since 1996 (earlier years are read
// by it too). Computed here, so no zone database and no TZ setting is needed.

// Offset east of UTC at an instant: 3600 or 7200.
int PolishOffsetAt(std::int64_t unixSeconds);
// The instant of a civil date and time in Poland, resolved as LocalCivilToUnix
// resolves the local zone's (a time skipped in spring is read with the winter
// offset; a repeated autumn hour is its second, winter occurrence).
std::int64_t PolishCivilToUnix(const CivilDate& date, int hour, int minute, int second);

// ---- conversions ----

CivilDate FromChrono(std::chrono::year_month_day day);

}  // namespace valmoro::logic
