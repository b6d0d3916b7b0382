/*
 * Tests the validate command's argument parsing and the run setup built from it. parseValidateArgs
 * fills ValidateOptions and reports at most one error while keeping what it parsed before it;
 * parseRuleFilterIDs and parseRuleFilter normalise --rules text; prepareValidateRun turns a parse
 * result into a RunSetup, reading the rule filter once and fixing the reference day from a clock
 * that tests can pass in.
 */
#include "cmd/options.hpp"

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "cmd/validate_setup.hpp"
#include "logic/scoped_time_zone.hpp"

#include <gtest/gtest.h>

namespace cmd = valmoro::cmd;
using Args = std::vector<std::string>;

namespace {

TEST(ValidateOptionsParse, ValueOptionTakesNextArgumentVerbatim) {
    // A value option takes the next argument whatever it looks like, so '--quiet' becomes the
    // output path and quiet mode stays off.
    const auto p = cmd::parseValidateArgs({"--output", "--quiet", "a.xml"});
    ASSERT_FALSE(p.error);
    EXPECT_EQ(p.options.outputPath, "--quiet");
    EXPECT_FALSE(p.options.quietMode);
    EXPECT_EQ(p.options.paths, (Args{"a.xml"}));
}

TEST(ValidateOptionsParse, RepeatedValueOverwritesButRuleListsAccumulate) {
    // The last --format and --rules win; the disable and enable lists are split on commas,
    // trimmed, cleared of blank items and appended across repeats, still in their raw spelling
    // with no KSEF- prefix.
    const auto p = cmd::parseValidateArgs({"--format", "json", "--rules", "BUS-001", "--format", "csv", "--rules",
                                           "BUS-002", "--disable-rule", "BUS-001, ,BUS-002", "--disable-rule",
                                           "BUS-003", "--enable-rule", " BUS-9 ,BUS-9", "x.xml"});
    ASSERT_FALSE(p.error);
    EXPECT_EQ(p.options.format, "csv");
    EXPECT_EQ(p.options.ruleFilter, "BUS-002");
    EXPECT_EQ(p.options.disableRules, (Args{"BUS-001", "BUS-002", "BUS-003"}));
    EXPECT_EQ(p.options.enableRules, (Args{"BUS-9", "BUS-9"}));  // duplicates remain
}

TEST(ValidateOptionsParse, ErrorsAndWhatWasParsedBeforeThem) {
    struct Case {
        Args args;
        std::string error;
    };
    // Unknown flags are remembered while parsing goes on, so the last one is reported, but a
    // missing value ends parsing at once and takes over; a lone '-', a '--name=value' form and a
    // wrong letter case are all unknown flags.
    const Case cases[] = {
        {{}, "missing required argument: <PATH>"},
        {{"--quiet"}, "missing required argument: <PATH>"},
        {{"--bogus", "a.xml", "--other"}, "unknown flag: --other"},  // only the last unknown flag
        {{"-", "a.xml"}, "unknown flag: -"},
        {{"--bogus", "--format"}, "--format requires a value"},  // a missing value returns at once
        {{"--format=json", "a.xml"}, "unknown flag: --format=json"},
        {{"--Help", "a.xml"}, "unknown flag: --Help"},
        {{"a.xml", "--schema"}, "--schema requires a path argument"},
        {{"a.xml", "--output"}, "--output requires a path argument"},
        {{"a.xml", "--rules"}, "--rules requires a comma-separated list of rule IDs"},
        {{"a.xml", "--reference-date"}, "--reference-date requires a YYYY-MM-DD value"},
        {{"a.xml", "--config"}, "--config requires a path to .valmoro.yml"},
        {{"a.xml", "--preset"}, "--preset requires a value: essential, recommended, or maximum"},
        {{"a.xml", "--disable-rule"}, "--disable-rule requires a comma-separated list of rule IDs"},
        {{"a.xml", "--enable-rule"}, "--enable-rule requires a comma-separated list of rule IDs"},
        {{"a.xml", "--pdf-company"}, "--pdf-company requires a company name"},
        {{"a.xml", "--pdf-logo"}, "--pdf-logo requires a file path"},
        {{"a.xml", "--pdf-title"}, "--pdf-title requires a text value"},
        {{"a.xml", "--pdf-prepared-by"}, "--pdf-prepared-by requires a text value"},
        {{"a.xml", "--pdf-notes"}, "--pdf-notes requires a text value"},
        {{"a.xml", "--pdf-language"}, "--pdf-language requires a value (both, pl, en)"},
    };
    for (const auto& c : cases) {
        const auto p = cmd::parseValidateArgs(c.args);
        ASSERT_TRUE(p.error) << c.error;
        EXPECT_EQ(*p.error, c.error);
    }
}

TEST(ValidateOptionsParse, HelpSeenBeforeAFailureIsKept) {
    // '-h' is set before '--preset' fails, and the options returned with the error still carry it.
    const auto p = cmd::parseValidateArgs({"-h", "--preset"});
    ASSERT_TRUE(p.error);
    EXPECT_TRUE(p.options.showHelp);
    // Help alone needs no path.
    EXPECT_FALSE(cmd::parseValidateArgs({"--help"}).error);
}

TEST(ValidateOptionsParse, EmptyArgumentIsAPath) {
    // An empty argument is not a flag, so parsing accepts it as a path; blank paths are refused
    // later, by expandInputPaths.
    const auto p = cmd::parseValidateArgs({""});
    ASSERT_FALSE(p.error);
    EXPECT_EQ(p.options.paths, (Args{""}));
}

TEST(ValidateOptionsParse, EveryFlagSetsItsField) {
    using Flag = bool cmd::ValidateOptions::*;
    // Pointers to members let one loop check every flag against its bool.
    const std::pair<const char*, Flag> flags[] = {
        {"-h", &cmd::ValidateOptions::showHelp},
        {"--help", &cmd::ValidateOptions::showHelp},
        {"--quiet", &cmd::ValidateOptions::quietMode},
        {"--no-update-check", &cmd::ValidateOptions::noUpdateCheck},
        {"--internal-gui", &cmd::ValidateOptions::internalGUI},
        {"--warnings-as-errors", &cmd::ValidateOptions::warningsAsErrors},
        {"--all-rules", &cmd::ValidateOptions::allRules},
        {"--show-profile", &cmd::ValidateOptions::showProfile},
        {"--pdf-no-branding", &cmd::ValidateOptions::pdfNoBranding},
        {"--pdf-hide-pass", &cmd::ValidateOptions::pdfHidePass},
        {"--pdf-no-footer-meta", &cmd::ValidateOptions::pdfNoFooterMeta},
        {"--pdf-no-footer-date", &cmd::ValidateOptions::pdfNoFooterDate},
        {"--pdf-hide-warnings", &cmd::ValidateOptions::pdfHideWarnings},
        {"--pdf-hide-evidence", &cmd::ValidateOptions::pdfHideEvidence},
        {"--pdf-hide-source", &cmd::ValidateOptions::pdfHideSource},
        {"--pdf-hide-quotes", &cmd::ValidateOptions::pdfHideQuotes},
        {"--pdf-hide-legal-basis", &cmd::ValidateOptions::pdfHideLegalBasis},
        {"--pdf-hide-file-index", &cmd::ValidateOptions::pdfHideFileIndex},
        {"--pdf-page-break-per-file", &cmd::ValidateOptions::pdfPageBreakPerFile},
    };
    for (const auto& [name, field] : flags) {
        // Giving each flag twice shows that a repeat is not an error.
        const auto p = cmd::parseValidateArgs({name, name, "a.xml"});
        EXPECT_FALSE(p.error) << name;
        EXPECT_TRUE(p.options.*field) << name;
    }
}

TEST(RuleFilter, IdsAreNormalisedAndDeduplicated) {
    // IDs are upper-cased and get the KSEF- prefix when it is missing, so all three spellings meet
    // as KSEF-BUS-043; a bare '043' becomes 'KSEF-043', and first appearances keep their order.
    EXPECT_EQ(cmd::parseRuleFilterIDs("ksef-bus-043,BUS-043, bus-043"), (Args{"KSEF-BUS-043"}));
    EXPECT_EQ(cmd::parseRuleFilterIDs("BUS-002,043,bus-001,BUS-002"), (Args{"KSEF-BUS-002", "KSEF-043", "KSEF-BUS-001"}));
    // Non-breaking and ideographic spaces are trimmed like ASCII blanks.
    EXPECT_EQ(cmd::parseRuleFilterIDs("\u00a0bus-007\u3000"), (Args{"KSEF-BUS-007"}));
    EXPECT_TRUE(cmd::parseRuleFilterIDs("").empty());
    // Only commas and blanks: no filter at all, which means every rule.
    EXPECT_TRUE(cmd::parseRuleFilter(" , ,").empty());
    // parseRuleFilter drops repeats too: three IDs, two distinct.
    EXPECT_EQ(cmd::parseRuleFilter("bus-2,BUS-1,bus-2").size(), 2u);
}

}  // namespace

namespace {

// The run reads --rules once, when it is set up; every later step takes that set.
TEST(ValidateRunSetup, RuleFilterIsReadOnceIntoTheSetup) {
    const std::string file = std::string(VALMORO_FIXTURES_DIR) + "/run/wrong_root.xml";
    struct Case {
        std::string rules;
        std::set<std::string> want;
    };
    const std::vector<Case> cases = {
        {"bus-2,BUS-1, bus-2", {"KSEF-BUS-1", "KSEF-BUS-2"}},
        {" , ,", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // prepareValidateRun takes the whole parse result and returns a variant; its RunSetup
        // holds the filter as a set of normalised IDs, empty when --rules names nothing.
        auto prepared = cmd::prepareValidateRun(cmd::parseValidateArgs({"--rules", c.rules, "--quiet", file}));
        ASSERT_TRUE(std::holds_alternative<cmd::RunSetup>(prepared)) << c.rules;
        EXPECT_EQ(std::get<cmd::RunSetup>(prepared).ruleFilter, c.want) << c.rules;
    }
}

// Without --reference-date the run's day is today in Poland, the day KSeF counts
// the sending by: a machine west of Poland is already on it before its own
// midnight, one east of Poland still on it after its own. --reference-date
// stays the plain day it names.
TEST(ValidateRunSetup, ReferenceDayIsTodayInPoland) {
    using namespace std::chrono;
    const std::string file = std::string(VALMORO_FIXTURES_DIR) + "/run/wrong_root.xml";
    const auto referenceAt = [&](std::vector<std::string> args, sys_seconds now) {
        args.push_back(file);
        // The clock passed here returns the fixed instant, so the day depends only on that instant
        // and the zone under test.
        auto prepared =
            cmd::prepareValidateRun(cmd::parseValidateArgs(args), [now] { return system_clock::time_point(now); });
        EXPECT_TRUE(std::holds_alternative<cmd::RunSetup>(prepared));
        return *std::get<cmd::RunSetup>(prepared).referenceDate;
    };
    // Polish midnight: 23:00 UTC in winter, 22:00 UTC in summer.
    const sys_seconds winterEve = sys_days(2026y / January / 14d) + 22h + 59min + 59s;
    const sys_seconds summerEve = sys_days(2026y / July / 14d) + 21h + 59min + 59s;
    // The zones lie west of, far east of and at UTC ('<+14>-14' is fourteen hours ahead in POSIX
    // TZ form), so one answer in all three shows the machine's zone is not used.
    for (const char* tz : {valmoro::logic::testing::kNewYork, "<+14>-14", "UTC0"}) {
        SCOPED_TRACE(tz);
        const valmoro::logic::testing::ScopedTimeZone zone(tz);
        EXPECT_EQ(referenceAt({}, winterEve).Day(), 2026y / January / 14d);
        EXPECT_EQ(referenceAt({}, winterEve + 1s).Day(), 2026y / January / 15d);
        EXPECT_EQ(referenceAt({}, summerEve).Day(), 2026y / July / 14d);
        EXPECT_EQ(referenceAt({}, summerEve + 1s).Day(), 2026y / July / 15d);
        // A given date holds even with the clock already on the next Polish day, and its instant
        // is midnight UTC of that date.
        const auto given = referenceAt({"--reference-date", "2026-01-10"}, winterEve + 1s);
        EXPECT_EQ(given.Day(), 2026y / January / 10d);
        EXPECT_EQ(given.Instant(), sys_days(2026y / January / 10d));
    }
}

}  // namespace
