// A test's local time zone: sets TZ (a POSIX rule string, so no zone database
// is needed) for the scope and restores the previous value after it.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace valmoro::logic::testing {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

// Central Europe (CET, summer time from the last Sunday of March 02:00 to the
// last Sunday of October 03:00) and the US east coast (EST, summer time from the
// second Sunday of March to the first Sunday of November, both at 02:00).
inline constexpr const char* kWarsaw = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

}  // namespace valmoro::logic::testing
