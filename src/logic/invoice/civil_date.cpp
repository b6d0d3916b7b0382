// Civil dates and time stamps: day numbers by the era algorithm (exact for every
// year, negative ones too), strict fixed-layout readers, and the local zone's
// offsets read with localtime_r, never through mktime's own normalisation.
#include "logic/invoice/civil_date.hpp"

#include <ctime>
#include <limits>

namespace valmoro::logic {

namespace {

// C++ division truncates toward zero; this rounds toward negative infinity, so dates before the
// epoch land in the right era. For example, floorDiv(-1, 400) is -1 rather than 0, because the
// remainder is nonzero and the signs differ. b must not be 0.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The result always takes the sign of b, so floorMod(-1, 7) is 6; IsLeapYear, WeekdayOf and
// lastSundayOneAMUTC rely on this for negative years and day numbers.
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// Days since 1970-01-01 of a valid date (month 1..12, day within the month or
// beyond it: the day is added linearly).
constexpr std::int64_t daysFromValidMonth(std::int64_t y, std::int64_t m, std::int64_t d) {
    // The year is counted from 1 March, so the leap day comes last and January and February belong
    // to the year before. For 2024-02-29, y becomes 2023, the month index is 11 and doy is 337 +
    // 28 = 365, the last day of that March year.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;                                    // [0, 399]
    // (153 * index + 2) / 5 gives the days before each March-based month: 0 for March, 31 for
    // April, 61 for May.
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // from 1 March
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096] for valid days
    // Trace 1970-01-01: y is 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of exactly n digits at `at`, or -1.
int fixedDigits(std::string_view s, std::size_t at, std::size_t n) {
    // A text too short for n digits fails here instead of being read out of range.
    if (at + n > s.size()) return -1;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!isDigit(s[i])) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// YYYY-MM-DD at the start of `s`, validated; `rest` gets what follows.
std::optional<CivilDate> readDate(std::string_view s, std::string_view& rest) {
    // The length check comes before s[4] and s[7] are read. A -1 from fixedDigits then fails the
    // range tests below.
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    const int year = fixedDigits(s, 0, 4);
    const int month = fixedDigits(s, 5, 2);
    const int day = fixedDigits(s, 8, 2);
    // The month is checked first because of short-circuit order: DaysInMonth indexes its table by
    // month without a check of its own.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    rest = s.substr(10);
    return CivilDate{year, month, day};
}

// "T" H[H] ":" MM ":" SS [("." | ",") digits...] at the start of `s`. The
// hour 24 only at the end of the day (24:00:00, a fraction of zeros alone),
// left in out.Hour for the caller to carry into the next day.
bool readClock(std::string_view& s, DateTime& out) {
    // s is taken by reference and advanced past everything read, so that readDateTime sees only
    // the zone part afterwards.
    if (s.empty() || s[0] != 'T') return false;
    s.remove_prefix(1);
    if (s.empty() || !isDigit(s[0])) return false;
    int hour = s[0] - '0';
    std::size_t at = 1;
    // The hour has one or two digits: "T9:05:00" reads hour 9 with at = 1, and "T09:05:00" reads
    // it with at = 2.
    if (s.size() > 1 && isDigit(s[1])) {
        hour = hour * 10 + (s[1] - '0');
        at = 2;
    }
    // s.size() < at + 6 makes sure ":MM:SS" exists before s[at + 3] is indexed.
    if (hour > 24 || s.size() < at + 6 || s[at] != ':' || s[at + 3] != ':') return false;
    const int minute = fixedDigits(s, at + 1, 2);
    const int second = fixedDigits(s, at + 4, 2);
    if (minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    s.remove_prefix(at + 6);
    int nanos = 0;
    bool fractionOfZeros = true;
    // A separator needs a digit after it. Otherwise "." or "," stays in s, and the later zone or
    // emptiness check rejects the text.
    if (s.size() >= 2 && (s[0] == '.' || s[0] == ',') && isDigit(s[1])) {
        std::size_t n = 1;
        // Only the first nine digits add to nanos (".5" gives 500000000). Digits past that are
        // still consumed and checked for zero.
        int scale = 100000000;
        for (; n < s.size() && isDigit(s[n]); ++n) {
            fractionOfZeros = fractionOfZeros && s[n] == '0';
            if (scale > 0) {
                nanos += (s[n] - '0') * scale;
                scale /= 10;
            }
        }
        s.remove_prefix(n);
    }
    // This runs after the fraction is read, so "24:00:00.000" passes and "24:00:00.5" fails.
    if (hour == 24 && (minute != 0 || second != 0 || !fractionOfZeros)) return false;
    out.Hour = hour;
    out.Minute = minute;
    out.Second = second;
    out.Nanosecond = nanos;
    return true;
}

std::optional<DateTime> readDateTime(std::string_view text, bool withZone) {
    DateTime out;
    std::string_view rest;
    const std::optional<CivilDate> date = readDate(text, rest);
    if (!date) return std::nullopt;
    out.Date = *date;
    if (!readClock(rest, out)) return std::nullopt;
    if (out.Hour == 24) {
        // XML Schema's reading: the first instant of the next day, in the same offset.
        out.Date = CivilFromDays(DaysFromCivil(out.Date) + 1);
        out.Hour = 0;
    }
    if (!withZone) {
        if (!rest.empty()) return std::nullopt;
        return out;
    }
    if (rest == "Z") return out;
    if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':') return std::nullopt;
    const int hours = fixedDigits(rest, 1, 2);
    const int minutes = fixedDigits(rest, 4, 2);
    if (hours < 0 || minutes < 0 || hours > 24 || minutes > 60) return std::nullopt;
    // For example, "-05:30" gives (5 * 60 + 30) * 60 * -1 = -19800.
    out.OffsetSeconds = (hours * 60 + minutes) * 60 * (rest[0] == '-' ? -1 : 1);
    return out;
}

// The array is indexed by the Weekday value, so its order must match the enum: Sunday is 0.
constexpr std::string_view kWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};

}  // namespace

bool IsLeapYear(std::int64_t year) {
    // floorMod keeps negative years right: year -4 gives 0 mod 4 and 96 mod 100, so it is a leap
    // year.
    return floorMod(year, 4) == 0 && (floorMod(year, 100) != 0 || floorMod(year, 400) == 0);
}

int DaysInMonth(std::int64_t year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) return 29;
    // The table is indexed by month - 1 without a check, so callers must pass a month from 1 to
    // 12.
    return kDays[month - 1];
}

std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Months outside the range carry into the year before the day is added. For (2025, 13, 0): m0
    // is 12, the year becomes 2026, the month becomes 1, and adding 0 - 1 days gives 2025-12-31.
    const std::int64_t m0 = month - 1;
    year += floorDiv(m0, 12);
    return daysFromValidMonth(year, floorMod(m0, 12) + 1, 1) + (day - 1);
}

CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;                                       // [0, 146096]
    // The subtractions remove the era's leap days before dividing by 365. The doe / 146096 term
    // keeps the era's final day, a 29 February, at yoe 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
    const std::int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February are moved back into their calendar year, undoing the March-based count.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

CivilDate AddDate(const CivilDate& date, int years, int months, int days) {
    // The sums are widened to int64 before adding. The day offset goes straight into
    // DaysFromCivil, which adds it linearly after normalising the month: 2024-01-31 plus one month
    // is DaysFromCivil(2024, 2, 31), which is 2024-03-02.
    return CivilFromDays(DaysFromCivil(static_cast<std::int64_t>(date.Year) + years,
                                       static_cast<std::int64_t>(date.Month) + months,
                                       static_cast<std::int64_t>(date.Day) + days));
}

// Thursday is 4 in Weekday, hence the + 4. floorMod keeps days before 1970 in the range 0..6.
Weekday WeekdayOf(const CivilDate& date) {
    // 1970-01-01 was a Thursday.
    return static_cast<Weekday>(floorMod(DaysFromCivil(date) + 4, 7));
}

// The index is not checked, so day must be one of the seven enumerators.
std::string_view WeekdayName(Weekday day) { return kWeekdayNames[static_cast<int>(day)]; }

std::optional<CivilDate> ParseISODate(std::string_view text) {
    std::string_view rest;
    const std::optional<CivilDate> date = readDate(text, rest);
    // A non-empty rest rejects trailing text, such as a time after the date.
    if (!date || !rest.empty()) return std::nullopt;
    return date;
}

std::string FormatISODate(const CivilDate& date) {
    std::string out;
    std::int64_t year = date.Year;
    // Negative years get a sign followed by padded digits: -5 becomes "-0005". Negating the int64
    // copy avoids int overflow.
    if (year < 0) {
        out += '-';
        year = -year;
    }
    std::string digits = std::to_string(year);
    // Years shorter than four digits are zero-padded; 12345 stays five digits.
    if (digits.size() < 4) out.append(4 - digits.size(), '0');
    out += digits;
    out += '-';
    // Month and Day are written as exactly two digits, so they must be 0..99.
    out += static_cast<char>('0' + date.Month / 10);
    out += static_cast<char>('0' + date.Month % 10);
    out += '-';
    out += static_cast<char>('0' + date.Day / 10);
    out += static_cast<char>('0' + date.Day % 10);
    return out;
}

std::int64_t UnixSeconds(const CivilDate& date, int hour, int minute, int second) {
    // Each field is widened before multiplying, and fields out of range carry linearly into the
    // total.
    return DaysFromCivil(date) * kSecondsPerDay + static_cast<std::int64_t>(hour) * 3600 +
           static_cast<std::int64_t>(minute) * 60 + second;
}

// The offset is east of UTC, so it is subtracted: 12:00 at +02:00 is 10:00 UTC.
std::int64_t DateTime::UnixSeconds() const { return logic::UnixSeconds(Date, Hour, Minute, Second) - OffsetSeconds; }

std::optional<DateTime> ParseRFC3339(std::string_view text) { return readDateTime(text, true); }

std::optional<DateTime> ParseDateTimeWithoutOffset(std::string_view text) { return readDateTime(text, false); }

int LocalOffsetAt(std::int64_t unixSeconds) {
    // Where time_t is narrower than int64, an instant outside its range gets offset 0, the same as
    // a lookup failure.
    if (unixSeconds < std::numeric_limits<std::time_t>::min() ||
        unixSeconds > std::numeric_limits<std::time_t>::max()) {
        return 0;
    }
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    // tm_gmtoff, a BSD and glibc field, holds the seconds east of UTC.
    return static_cast<int>(local.tm_gmtoff);
}

DateTime UTCDateTime(std::int64_t unixSeconds) {
    // floorDiv keeps secondOfDay in 0..86399 before 1970: -1 gives day -1 and second 86399, which
    // is 1969-12-31 23:59:59.
    const std::int64_t days = floorDiv(unixSeconds, kSecondsPerDay);
    const std::int64_t secondOfDay = unixSeconds - days * kSecondsPerDay;
    DateTime out;
    out.Date = CivilFromDays(days);
    out.Hour = static_cast<int>(secondOfDay / 3600);
    out.Minute = static_cast<int>(secondOfDay / 60 % 60);
    out.Second = static_cast<int>(secondOfDay % 60);
    return out;
}

DateTime LocalDateTime(std::int64_t unixSeconds) {
    const int offset = LocalOffsetAt(unixSeconds);
    // Shifting the instant by its offset and reading it as UTC gives the local wall-clock fields.
    DateTime out = UTCDateTime(unixSeconds + offset);
    out.OffsetSeconds = offset;
    return out;
}

std::int64_t LocalCivilToUnix(const CivilDate& date, int hour, int minute, int second) {
    const std::int64_t asUTC = UnixSeconds(date, hour, minute, second);
    int offset = LocalOffsetAt(asUTC);
    // The second lookup is made at the instant the first offset gives. For Warsaw at 02:30 on
    // 2025-03-30, 02:30Z is +2, but 00:30Z is +1, so the result is 01:30Z. When the offset is zero
    // the guess is already exact.
    if (offset != 0) offset = LocalOffsetAt(asUTC - offset);
    return asUTC - offset;
}

namespace {

// 01:00 UTC on the last Sunday of a month, when the summer time of the
// European Union begins (March) and ends (October).
std::int64_t lastSundayOneAMUTC(std::int64_t year, int month) {
    const std::int64_t lastDay = DaysFromCivil(year, month, DaysInMonth(year, month));
    // floorMod(lastDay + 4, 7) is the weekday with Sunday as 0, so subtracting it steps back to
    // that Sunday. Monday 2025-03-31 steps back one day, to 30 March.
    const std::int64_t sunday = lastDay - floorMod(lastDay + 4, 7);  // 1970-01-01 was a Thursday
    return sunday * kSecondsPerDay + 3600;
}

}  // namespace

int PolishOffsetAt(std::int64_t unixSeconds) {
    // The change instants fall in March and October, far from New Year, so the UTC year is the
    // right one.
    const std::int64_t year = UTCDateTime(unixSeconds).Date.Year;
    // The interval is half-open: 01:00 UTC on the March Sunday is already summer time, and 01:00
    // UTC on the October Sunday is already winter time.
    const bool summer = unixSeconds >= lastSundayOneAMUTC(year, 3) && unixSeconds < lastSundayOneAMUTC(year, 10);
    return summer ? 7200 : 3600;
}

std::int64_t PolishCivilToUnix(const CivilDate& date, int hour, int minute, int second) {
    const std::int64_t asUTC = UnixSeconds(date, hour, minute, second);
    // This uses the same two steps as LocalCivilToUnix: first the offset at the fields read as
    // UTC, then the offset at the instant that first offset gives.
    return asUTC - PolishOffsetAt(asUTC - PolishOffsetAt(asUTC));
}

CivilDate FromChrono(std::chrono::year_month_day day) {
    // The chrono year converts to int directly, but month and day convert only through unsigned.
    return CivilDate{static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                     static_cast<int>(static_cast<unsigned>(day.day()))};
}

}  // namespace valmoro::logic
