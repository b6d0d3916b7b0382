// The next day's midnight in place of 24:00, and white space trimmed.
#include "validator/date_time_text.hpp"

#include <chrono>

namespace valmoro::validator {
namespace {

bool isXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digits(std::string_view s, std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// Whether `zone` is a time zone as xsd:dateTime writes one, or none: "Z",
// "+hh:mm" or "-hh:mm".
bool isZone(std::string_view zone) {
    if (zone.empty() || zone == "Z") return true;
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && isDigit(zone[1]) && isDigit(zone[2]) &&
           zone[3] == ':' && isDigit(zone[4]) && isDigit(zone[5]);
}

void appendTwoDigits(std::string& out, int n) {
    out += static_cast<char>('0' + n / 10);
    out += static_cast<char>('0' + n % 10);
}

// YYYY-MM-DDT24:00:00[.0...][zone] as the same instant on the next day at
// 00:00:00; nothing for any other text. Only four-digit years are read: a
// year outside them lies outside every bound of the FA(3) schema either way.
std::optional<std::string> nextDayMidnight(std::string_view value) {
    constexpr std::string_view kEndOfDay = "T24:00:00";
    if (value.size() < 19 || value.substr(10, kEndOfDay.size()) != kEndOfDay || value[4] != '-' || value[7] != '-') {
        return std::nullopt;
    }
    for (const std::size_t at : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!isDigit(value[at])) return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{digits(value, 0, 4)},
                                           std::chrono::month{static_cast<unsigned>(digits(value, 5, 2))},
                                           std::chrono::day{static_cast<unsigned>(digits(value, 8, 2))}};
    if (date.year() < std::chrono::year{1} || !date.ok()) return std::nullopt;
    std::string_view rest = value.substr(19);
    std::size_t fraction = 0;
    if (rest.starts_with('.')) {
        fraction = 1;
        while (fraction < rest.size() && rest[fraction] == '0') ++fraction;
        // The hour 24 is lawful only at the end of the day: a fraction of zeros alone.
        if (fraction == 1 || (fraction < rest.size() && isDigit(rest[fraction]))) return std::nullopt;
    }
    if (!isZone(rest.substr(fraction))) return std::nullopt;
    const std::chrono::year_month_day next{std::chrono::sys_days{date} + std::chrono::days{1}};
    std::string out = std::to_string(static_cast<int>(next.year()));
    if (out.size() < 4) out.insert(0, 4 - out.size(), '0');
    out += '-';
    appendTwoDigits(out, static_cast<int>(static_cast<unsigned>(next.month())));
    out += '-';
    appendTwoDigits(out, static_cast<int>(static_cast<unsigned>(next.day())));
    out += "T00:00:00";
    out += rest;
    return out;
}

}  // namespace

std::optional<std::string> DateTimeForValidation(std::string_view written) {
    std::string_view value = written;
    while (!value.empty() && isXMLSpace(value.front())) value.remove_prefix(1);
    while (!value.empty() && isXMLSpace(value.back())) value.remove_suffix(1);
    if (std::optional<std::string> midnight = nextDayMidnight(value)) return midnight;
    if (value.size() == written.size()) return std::nullopt;
    return std::string(value);
}

}  // namespace valmoro::validator
