// The date and time libxml2 is given in place of one it reads otherwise than
// the schema: trimmed of white space, the hour 24 as the next day's midnight.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "validator/date_time_text.hpp"

namespace valmoro::validator {
namespace {

TEST(DateTimeForValidation, GivesTheSchemasReadingWhereLibxml2ReadsAnother) {
    struct Case {
        std::string written;
        std::optional<std::string> given;  // nothing: validated as written
    };
    const Case cases[] = {
        {"2025-09-01T00:00:00Z", std::nullopt},
        {"2026-03-22T03:27:54.0792168Z", std::nullopt},
        {"", std::nullopt},
        {" 2025-08-31T23:59:59Z \n", "2025-08-31T23:59:59Z"},
        {"\r\n\t2025-08-31T23:59:59+02:00", "2025-08-31T23:59:59+02:00"},
        {"   ", ""},
        // The end of a day is the next day's first instant, in the same offset
        // and with the same fraction, across months, years and 29 February.
        {"2025-08-31T24:00:00Z", "2025-09-01T00:00:00Z"},
        {"2030-12-31T24:00:00.000-05:00", "2031-01-01T00:00:00.000-05:00"},
        {"2028-02-28T24:00:00+01:00", "2028-02-29T00:00:00+01:00"},
        {"2027-02-28T24:00:00", "2027-03-01T00:00:00"},
        {"2025-04-30T24:00:00Z", "2025-05-01T00:00:00Z"},
        {" \t2026-01-31T24:00:00Z ", "2026-02-01T00:00:00Z"},
        {"9999-12-31T24:00:00Z", "10000-01-01T00:00:00Z"},
        // Not the end of a day, or not a date and time the schema reads: as written.
        {"2030-01-01T24:00:01Z", std::nullopt},
        {"2030-01-01T24:30:00Z", std::nullopt},
        {"2030-01-01T24:00:00.5Z", std::nullopt},
        {"2030-01-01T24:00:00.Z", std::nullopt},
        {"2030-01-01T24:00:00.0001Z", std::nullopt},
        {"2030-02-29T24:00:00Z", std::nullopt},
        {"2030-13-01T24:00:00Z", std::nullopt},
        {"2030-01-01T24:00:00+1:00", std::nullopt},
        {"2030-01-01T24:00:00z", std::nullopt},
        {"0000-12-31T24:00:00Z", std::nullopt},
        {"-2030-01-01T24:00:00Z", std::nullopt},
        {" 2030-01-01T24:00:00,0Z", "2030-01-01T24:00:00,0Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeForValidation(c.written), c.given) << "'" << c.written << "'";
    }
}

}  // namespace
}  // namespace valmoro::validator
