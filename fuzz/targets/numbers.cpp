// Fuzz target: the number and date readers - ParseDecimal, the ISO date and
// RFC 3339 readers of the date rules, the --reference-date reader - and the
// calendar arithmetic on what they read.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/validate_setup.hpp"
#include "fuzz_support.hpp"
#include "logic/invoice/civil_date.hpp"
#include "logic/invoice/decimal.hpp"
#include "logic/invoice/reference_date.hpp"

namespace {

using valmoro::fuzz::Fail;
namespace logic = valmoro::logic;

// [-]digits[.digits] with at most 17 significant digits in all: such a text
// has one nearest double, which from_chars gives too.
bool isPlainDecimal(std::string_view s) {
    // A leading minus is skipped; every digit on either side of the dot counts toward the limit.
    std::size_t i = s.starts_with('-') ? 1 : 0;
    std::size_t digits = 0, dots = 0;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            ++digits;
        } else if (s[i] == '.' && dots == 0 && digits > 0) {
            ++dots;
        } else {
            return false;
        }
    }
    // For "-12.5" there are three digits and one dot, so it is plain; a trailing dot such as "12."
    // is refused, as is a lone "-".
    return digits > 0 && digits <= 17 && !s.ends_with('.');
}

void checkDecimal(std::string_view text) {
    const logic::ParsedDecimal parsed = logic::ParseDecimal(text);
    if (!parsed.OK) {
        // A refused number must leave Value at zero, so callers can rely on it.
        if (parsed.Value != 0) Fail("a value beside a refused number");
    } else if (!std::isfinite(parsed.Value)) {
        Fail("ParseDecimal accepted a non-finite value");
    }
    // Only plain decimals have a known answer: the nearest double, which from_chars gives. For
    // "0.1", ParseDecimal must give exactly that double, not one a rounding step away.
    if (isPlainDecimal(text)) {
        double expected = 0;
        // The text already passed isPlainDecimal, so from_chars reads all of it and its result
        // needs no check.
        std::from_chars(text.data(), text.data() + text.size(), expected);
        if (!parsed.OK || parsed.Value != expected) Fail("ParseDecimal misread a plain decimal");
    }
}

void checkDates(std::string_view text) {
    const auto iso = logic::ParseISODate(text);
    if (iso) {
        // The reader accepts only texts that the formatter would write back unchanged.
        if (logic::FormatISODate(*iso) != text) Fail("ISO date does not format back to its text");
        const std::int64_t days = logic::DaysFromCivil(*iso);
        // The day number and the calendar date must convert into each other without loss.
        if (logic::CivilFromDays(days) != *iso) Fail("day number does not convert back");
        if (logic::WeekdayName(logic::WeekdayOf(*iso)).empty()) Fail("weekday without a name");
        (void)logic::AddDate(*iso, 5, -13, 400);
        (void)logic::AddDate(*iso, -5, 13, -400);
    }
    const auto reference = valmoro::cmd::parseReferenceDate(text);
    // Both readers must accept exactly the same texts.
    if (reference.has_value() != iso.has_value()) Fail("--reference-date and the ISO reader disagree");
    if (reference) {
        if (!reference->ok()) Fail("--reference-date gave a day that does not exist");
        const auto midnight = logic::ReferenceDate::MidnightUTC(*reference);
        if (midnight.Day() != *reference) Fail("reference day changes at midnight UTC");
        (void)midnight.CivilInstant(iso->Year, iso->Month, 40, 25, 61, 61);
    }
    // Both time-stamp readers go through the same range and round-trip checks.
    for (const auto& stamp : {logic::ParseRFC3339(text), logic::ParseDateTimeWithoutOffset(text)}) {
        if (!stamp) continue;
        const logic::DateTime& t = *stamp;
        // The day is bounded by DaysInMonth, so a text such as the 30th of February must never be
        // accepted.
        if (t.Hour < 0 || t.Hour > 23 || t.Minute < 0 || t.Minute > 59 || t.Second < 0 || t.Second > 59 ||
            t.Nanosecond < 0 || t.Nanosecond > 999'999'999 || t.Date.Month < 1 || t.Date.Month > 12 ||
            t.Date.Day < 1 || t.Date.Day > logic::DaysInMonth(t.Date.Year, t.Date.Month)) {
            Fail("a time stamp field out of range");
        }
        // UnixSeconds is the UTC instant, and adding the offset gives back the local wall time.
        // For 01:00:00 at +01:00, the instant is midnight UTC, and 3600 seconds added gives 01:00
        // again; nanoseconds are not compared.
        const std::int64_t seconds = t.UnixSeconds();
        const logic::DateTime back = logic::UTCDateTime(seconds + t.OffsetSeconds);
        if (back.Date != t.Date || back.Hour != t.Hour || back.Minute != t.Minute || back.Second != t.Second) {
            Fail("time stamp does not convert back");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Each input goes through both checkers, since one text may be read as a number and as a date.
    checkDecimal(text);
    checkDates(text);
    return 0;
}
