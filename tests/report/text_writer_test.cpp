// Text and summary reports: exact layout without and with colours, the colour
// decision, risk colours, the summary line and write failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "report/sample_result.hpp"
#include "report/text_writer.hpp"

namespace valmoro::report {
namespace {

// Builds the rule line the report draws: the same three-byte UTF-8 character 56 times, then a
// newline.
std::string separator() {
    std::string line;
    for (int i = 0; i < 56; ++i) line += "\xE2\x94\x80";
    return line + "\n";
}

// Renders a report to a string and also checks that WriteText returned no Error. Error tests true
// only on failure.
std::string textOf(const ValidationResult& result, bool color) {
    std::ostringstream out;
    EXPECT_FALSE(WriteText(out, &result, color));
    return out.str();
}

// In the plain report the header takes its rule count from coverage, and the files appear as a,
// then B. Blank lines separate the file blocks, and a multi-file run ends with a separator, the
// summary line and the schema line.
TEST(WriteTextTest, PlainReportOfTheSampleRun) {
    const std::string expected =
        "valmoro v1.4.0 | Preset: strict | 124 rules\n" + separator() +
        "\n"
        "\u2713 faktury/a.xml \u2014 PASS\n"
        "  XSD: pass | Rules: 4 evaluated, 0 error(s), 0 warning(s)\n"
        "\n"
        "\u2717 faktury/B.xml \u2014 FAIL\n"
        "  XSD: fail | Rules: 3 evaluated, 1 error(s), 1 warning(s)\n"
        "  Risk: 65/100\n"
        "    [FAIL] KSEF-BUS-043 [GOV_MANDATED]\n"
        "      Problem: Suma <P_15> & pozycje się nie zgadzają\n"
        "               Total <P_15> & lines differ\n"
        "      Fix:     Popraw P_15\n"
        "               Correct P_15\n"
        "      Evidence: P_15=100.00\tsum=99.99\n"
        "      Path:     /Faktura/Fa/P_15\n"
        "      Source:   art. 106e ust. 1 pkt 15\n"
        "    [WARN] KSEF-BUS-043\n"
        "      Source:   art. 106e\n"
        "  Error FA3-XSD-E001 (line 12, col 7): Element 'P_2': [facet 'maxLength'] too long.\n"
        "    Invalid value\n"
        // Control characters and invalid bytes of a value are shown as escapes.
        "    Value: bad\\xff\\x01\\x08\\x0c\\u2028x\n"
        "    XPath: /Faktura/Fa/P_2\n"
        "  Error FA3-XSD-E001 (line 9, col 3): Niedozwolona wartość\n"
        "    Value not allowed\n"
        "    Suggestion: Użyj jednej z wartości\n"
        "    XPath: /Faktura/Fa/P_2\n"
        "  Hints:\n"
        "    - [INFO] HINT-P2: Numer faktury\n"
        "      Invoice number\n"
        "      Sugestia: Nadaj numer\n"
        "\n" +
        separator() +
        "Summary: 1 pass, 1 fail (2 files) in 42ms\n"
        "Schema: FA(3) 1-0E | Registry: 2026.01\n";
    const ValidationResult result = testing::SampleResult();
    EXPECT_EQ(textOf(result, false), expected);
    // The text report orders a copy: the result keeps its order.
    EXPECT_EQ(result.Results[0].Filename, "B.xml");
}

// A single failing file with XSD pass and risk 20. It has a failed rule with empty severity
// (printed as an error), a warning rule, an error without line or column, and a hint of severity
// warning. There is no coverage, so the header uses the run's count of 5.
ValidationResult compactFailure() {
    ValidationResult r;
    r.ValidatorVersion = "1.0";
    r.RulesEvaluatedCount = 5;
    FileResult file = NewXSDPassResult("x.xml");
    file.Status = "FAIL";
    file.RulesEvaluatedCount = 5;
    file.RiskScore = 20;
    TriggeredRule failed = testing::FailedRule("KSEF-BUS-001", "KSEF-BUS-001_X", "");
    failed.ProblemPL = "P";
    failed.FixPL = "F";
    file.TriggeredRules = {failed, testing::FailedRule("KSEF-BUS-002", "KSEF-BUS-002_Y", "warning")};
    ValidationError error;
    error.Code = "FA3-XML-E001";
    error.MessagePL = "Błąd składni";
    error.SuggestionPL = "Popraw";
    file.Errors = {error};
    ValidationHint hint;
    hint.Code = "H";
    hint.Severity = "warning";
    hint.MessagePL = "M";
    hint.SuggestionPL = "S";
    file.Hints = {hint};
    r.AddFileResult(file);
    return r;
}

// Colours: the header is bold, the failed file line red, the XSD "pass" green, the error count
// red, the warning count yellow and the labels cyan. Every coloured span ends in a reset.
TEST(WriteTextTest, ColouredReportOfOneFailedFile) {
    const std::string expected =
        "\x1b[1mvalmoro v1.0 | 5 rules\x1b[0m\n" + separator() +
        "\n"
        "\x1b[31m\u2717 x.xml \u2014 FAIL\x1b[0m\n"
        "  XSD: \x1b[32mpass\x1b[0m | Rules: 5 evaluated, \x1b[31m1 error(s)\x1b[0m, \x1b[33m1 warning(s)\x1b[0m\n"
        "  Risk: \x1b[33m20/100\x1b[0m\n"
        "    \x1b[31m[FAIL]\x1b[0m KSEF-BUS-001\n"
        "      \x1b[36mProblem\x1b[0m: P\n"
        "      \x1b[36mFix\x1b[0m:     F\n"
        "    \x1b[33m[WARN]\x1b[0m KSEF-BUS-002\n"
        "  \x1b[31mError FA3-XML-E001\x1b[0m: Błąd składni\n"
        "    \x1b[36mSuggestion\x1b[0m: Popraw\n"
        "  Hints:\n"
        "    - \x1b[36m[WARNING]\x1b[0m H: M\n"
        "      \x1b[36mSugestia\x1b[0m: S\n"
        "\n";
    // One file: no summary line and no second separator; no coverage line.
    EXPECT_EQ(textOf(compactFailure(), true), expected);
}

// A single file prints no summary line, but the schema line still follows the last file block
// after a blank line. The header takes the coverage count of 124 instead of 5.
TEST(WriteTextTest, SingleFileStillShowsTheCoverageLine) {
    ValidationResult r = compactFailure();
    r.Coverage = Coverage{124, "FA(3)", "2026.01"};
    const std::string text = textOf(r, false);
    EXPECT_EQ(text.find("Summary:"), std::string::npos);
    EXPECT_EQ(text.rfind("valmoro v1.0 | 124 rules\n", 0), 0u);
    const std::string tail = "      Sugestia: S\n\nSchema: FA(3) | Registry: 2026.01\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// The added file fails XSD and has no evaluated rules, so its XSD line ends after "fail". "0 pass"
// gets no colour, yet a reset still follows it. The coverage rule count of 0 falls back to the
// run's 5.
TEST(WriteTextTest, ResetFollowsEveryColourSlotEvenWhenTheColourIsLeftOut) {
    ValidationResult r = compactFailure();
    FileResult clean = NewXSDPassResult("y.xml");
    clean.StructuralPass = false;
    clean.Status = "FAIL";
    r.AddFileResult(clean);
    r.Coverage = Coverage{0, "S", "R"};
    const std::string text = textOf(r, true);
    EXPECT_NE(text.find("  XSD: \x1b[31mfail\x1b[0m\n"), std::string::npos);  // rules not evaluated
    EXPECT_NE(text.find(separator() + "Summary: 0 pass\x1b[0m, \x1b[31m2 fail\x1b[0m (2 files)\n"),
              std::string::npos)
        << text;
    // Coverage without a rule count falls back to the run's count.
    EXPECT_EQ(text.rfind("\x1b[1mvalmoro v1.0 | 5 rules\x1b[0m\n", 0), 0u);
    EXPECT_NE(text.find("Schema: S | Registry: R\n"), std::string::npos);
}

// Traced through the cases, 70 to 100 prints red, 20 to 69 yellow, 1 to 19 green, and 0 prints no
// Risk line at all.
TEST(WriteTextTest, RiskColourBands) {
    struct Case {
        int64_t score;
        std::string line;  // empty: no risk line
    };
    const Case cases[] = {{100, "  Risk: \x1b[31m100/100\x1b[0m\n"}, {70, "  Risk: \x1b[31m70/100\x1b[0m\n"},
                          {69, "  Risk: \x1b[33m69/100\x1b[0m\n"},   {20, "  Risk: \x1b[33m20/100\x1b[0m\n"},
                          {19, "  Risk: \x1b[32m19/100\x1b[0m\n"},   {1, "  Risk: \x1b[32m1/100\x1b[0m\n"},
                          {0, ""}};
    // Each case starts from a fresh compactFailure, so only the score differs between runs.
    for (const Case& c : cases) {
        ValidationResult r = compactFailure();
        r.Results[0].RiskScore = c.score;
        const std::string text = textOf(r, true);
        if (c.line.empty()) {
            EXPECT_EQ(text.find("Risk:"), std::string::npos);
        } else {
            EXPECT_NE(text.find(c.line), std::string::npos) << c.score;
        }
    }
}

// With an empty MessagePL the raw message is shown. An English message equal to it is not
// repeated, so a blank line follows at once. A column of 0 is still printed once the line is set.
TEST(WriteTextTest, EnglishErrorMessageOnlyWhenItDiffersFromTheShownOne) {
    ValidationResult r;
    FileResult file = NewXSDPassResult("x.xml");
    ValidationError error;
    error.Code = "FA3-XSD-E001";
    error.Line = 3;
    error.Column = 0;
    error.MessagePL = "";
    error.RawLibxml2Msg = "raw";
    error.MessageEN = "raw";
    file.Errors = {error};
    r.AddFileResult(file);
    const std::string text = textOf(r, false);
    EXPECT_NE(text.find("  Error FA3-XSD-E001 (line 3, col 0): raw\n\n"), std::string::npos) << text;
}

// A finding's suggestion in both languages, the English one under the Polish
// one, as its message; one line when they are the same or there is one only.
TEST(WriteTextTest, SuggestionInBothLanguages) {
    // Sixteen spaces put the English suggestion under the Polish one, past "    Suggestion: ".
    struct Case {
        std::string pl, en, lines;
    };
    const std::vector<Case> cases{
        {"Usuń atrybut id.", "Remove the attribute id.",
         "    Suggestion: Usuń atrybut id.\n                Remove the attribute id.\n"},
        {"Popraw", "", "    Suggestion: Popraw\n"},
        {"", "Correct it", "    Suggestion: Correct it\n"},
        {"Same", "Same", "    Suggestion: Same\n"},
    };
    for (const Case& c : cases) {
        ValidationResult r;
        FileResult file = NewXSDPassResult("x.xml");
        ValidationError error;
        error.Code = "FA3-XSD-E001";
        error.MessagePL = "M";
        error.SuggestionPL = c.pl;
        error.SuggestionEN = c.en;
        file.Errors = {error};
        r.AddFileResult(file);
        const std::string text = textOf(r, false);
        // No line is set, so the error line has no location. The trailing newline is the blank
        // line that ends the file block.
        EXPECT_NE(text.find("  Error FA3-XSD-E001: M\n" + c.lines + "\n"), std::string::npos) << text;
    }
}

// Whatever an invoice, its name or a message holds, the report on a console
// carries no control character but its own line ends and colours (a tab only
// moves the cursor on, it stays), and stays UTF-8: such characters and invalid
// bytes are shown as escapes.
TEST(WriteTextTest, ControlCharactersAndInvalidBytesAreShownAsEscapes) {
    // Holds an escape sequence, carriage return, newline, C0 controls, DEL, multi-byte characters
    // the report must escape, an invalid byte, a backslash, and valid UTF-8 that must pass through
    // unchanged.
    const std::string hostile = "a\x1b[2J\rb\x01" "c\nd\x7f e\xc2\x9b f\xe2\x80\xae g\xff h\\i \xc5\x81\xef\xbf\xbd";
    // The backslash stays single in this form. Only the file name doubles it, as nameShown below
    // shows.
    const std::string shown = "a\\x1b[2J\\rb\\x01c\\nd\\x7f e\\u009b f\\u202e g\\xff h\\i \xc5\x81\xef\xbf\xbd";
    ValidationResult r;
    FileResult file = NewStructuralFailResult("n.xml", {});
    file.FilePath = hostile;
    ValidationError error;
    error.Code = "FA3-XSD-E001";
    error.MessagePL = hostile;
    // The English message differs by its final "!", so it is printed too, and it still begins with
    // the escaped form.
    error.MessageEN = hostile + "!";
    error.SuggestionPL = hostile;
    error.Value = hostile;
    error.XPath = hostile;
    file.Errors = {error};
    TriggeredRule rule;
    rule.RuleID = "KSEF-BUS-001";
    rule.Result = "FAIL";
    rule.ProblemPL = rule.ProblemEN = rule.FixPL = rule.FixEN = hostile;
    rule.EvidenceValue = rule.EvidencePath = rule.SourceRef = hostile;
    file.TriggeredRules = {rule};
    file.Hints = {ValidationHint{}};
    file.Hints[0].Code = file.Hints[0].MessagePL = file.Hints[0].MessageEN = file.Hints[0].SuggestionPL = hostile;
    file.BlockerReason = hostile;
    r.AddFileResult(file);
    for (const bool color : {false, true}) {
        const std::string text = textOf(r, color);
        std::size_t shownCount = 0;
        for (std::size_t at = text.find(shown); at != std::string::npos; at = text.find(shown, at + 1)) ++shownCount;
        // This is the number of places the escaped form must appear in each mode, counted over
        // overlapping matches from every hostile field.
        EXPECT_EQ(shownCount, 17u) << text;
        // The file's name as every report names it: its backslash doubled too.
        const std::string nameShown =
            "a\\x1b[2J\\rb\\x01c\\nd\\x7f e\\u009b f\\u202e g\\xff h\\\\i \xc5\x81\xef\xbf\xbd";
        EXPECT_NE(text.find("\u2717 " + nameShown + " \u2014 FAIL"), std::string::npos) << text;
        // Each byte below 0x20 must be a newline, a tab or the ESC that starts a colour code. ESC
        // counts as a colour code only when "ESC[" is followed by digits and the first non-digit
        // is the first 'm'.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const bool colourCode = color && c == 0x1b && text.compare(i, 2, "\x1b[") == 0 &&
                                    text.find_first_not_of("0123456789", i + 2) == text.find('m', i + 2);
            EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t' || colourCode) << "byte " << int(c) << " at " << i << ":\n" << text;
            EXPECT_NE(c, 0x7f);
        }
        // The raw multi-byte sequences and the invalid byte must be gone, not just surrounded by
        // escapes.
        EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
        EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos);
        EXPECT_EQ(text.find("\xff"), std::string::npos);
    }
}

// With a null result, both writers return no error and write nothing.
TEST(WriteTextTest, AbsentResultWritesNothing) {
    std::ostringstream out;
    EXPECT_FALSE(WriteText(out, nullptr, true));
    EXPECT_FALSE(WriteSummary(out, nullptr));
    EXPECT_EQ(out.str(), "");
}

// A stream that takes `room` bytes and then fails, like a full disk.
class FullDevice : public std::streambuf {
public:
    explicit FullDevice(std::size_t room) : room_(room) {}
    std::string written;

protected:
    // Takes only the room left and returns fewer bytes than asked. An ostream that gets a short
    // count from sputn sets badbit, which is the write failure WriteText must report. written
    // never exceeds room_, so the subtraction cannot wrap.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const auto take = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_ - written.size()));
        written.append(s, static_cast<std::size_t>(take));
        return take;
    }
    // Single characters come here. Returning eof once full makes the stream fail the same way.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()) || written.size() >= room_) return traits_type::eof();
        written.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    std::size_t room_;
};

// Exactly the first 100 bytes of the full plain report reach the device before the error. A 5-byte
// device is too small for the summary line, so WriteSummary fails too.
TEST(WriteTextTest, StopsAtTheFirstFailedWriteAndKeepsWhatWasWritten) {
    FullDevice device(100);
    std::ostream out(&device);
    const ValidationResult result = testing::SampleResult();
    const Error err = WriteText(out, &result, false);
    ASSERT_TRUE(err);
    EXPECT_EQ(device.written, textOf(result, false).substr(0, 100));

    FullDevice tiny(5);
    std::ostream summaryOut(&tiny);
    EXPECT_TRUE(WriteSummary(summaryOut, &result));
}

// xsd_errors counts B's two errors anew instead of using Summary.XSDErrorCount, and rules=124
// comes from coverage.
TEST(WriteSummaryTest, OneLineWithFreshStructuralErrorCount) {
    ValidationResult result = testing::SampleResult();
    result.Summary.XSDErrorCount = 99;  // not what the line shows
    std::ostringstream out;
    ASSERT_FALSE(WriteSummary(out, &result));
    EXPECT_EQ(out.str(),
              "FAIL valmoro=1.4.0 files=2 pass=1 fail=1 errors=2 warnings=1 xsd_errors=2 rules=124 time_ms=42\n");
}

// Each word includes its trailing space. With no files and no coverage, every count is 0 and rules
// falls back to the run's 3.
TEST(WriteSummaryTest, PassOnlyWhenBothRunFlagsHold) {
    struct Case {
        bool structural, substantive;
        std::string_view word;
    };
    for (const Case c : {Case{true, true, "PASS "}, Case{true, false, "FAIL "}, Case{false, true, "FAIL "}}) {
        ValidationResult result;
        result.ValidatorVersion = "1.0";
        result.RulesEvaluatedCount = 3;
        result.StructuralPass = c.structural;
        result.SubstantivePass = c.substantive;
        std::ostringstream out;
        ASSERT_FALSE(WriteSummary(out, &result));
        EXPECT_EQ(out.str(), std::string(c.word) +
                                 "valmoro=1.0 files=0 pass=0 fail=0 errors=0 warnings=0 xsd_errors=0 rules=3 "
                                 "time_ms=0\n");
    }
}

// Points standard output at `path` for the lifetime of the object.
class StdoutRedirect {
public:
    // Both the C++ and C buffers are flushed first, so pending output reaches the old target. dup
    // keeps the original descriptor. If open fails, standard output is left as it was.
    explicit StdoutRedirect(const char* path, int flags) {
        std::cout.flush();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int fd = open(path, flags, 0600);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
    }
    // Flushes before restoring, so output written while redirected lands in the file and not on
    // the console.
    ~StdoutRedirect() {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

// Removes NO_COLOR for each test, so the tests do not depend on the caller's environment, and
// TearDown puts back the saved value or its absence.
class UseColorTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* value = std::getenv("NO_COLOR");
        if (value != nullptr) saved_ = value;
        unsetenv("NO_COLOR");
    }
    void TearDown() override {
        if (saved_) {
            setenv("NO_COLOR", saved_->c_str(), 1);
        } else {
            unsetenv("NO_COLOR");
        }
    }

private:
    std::optional<std::string> saved_;
};

// /dev/null counts as a character device, so standard output pointed there gets colour. A string
// buffer and std::cerr get none. An empty NO_COLOR keeps colour, a non-empty one turns it off.
TEST_F(UseColorTest, OnlyStandardOutputOnACharacterDeviceWithoutNoColor) {
    {
        StdoutRedirect toDevice("/dev/null", O_WRONLY);  // a character device
        EXPECT_TRUE(UseColor(std::cout));
        std::ostringstream buffer;
        EXPECT_FALSE(UseColor(buffer));
        EXPECT_FALSE(UseColor(std::cerr));
        setenv("NO_COLOR", "", 1);
        EXPECT_TRUE(UseColor(std::cout));
        setenv("NO_COLOR", "1", 1);
        EXPECT_FALSE(UseColor(std::cout));
        unsetenv("NO_COLOR");
    }
    const std::string file = ::testing::TempDir() + "valmoro_use_color.txt";
    {
        // A regular file is not a character device, so the same standard output gets no colour.
        StdoutRedirect toFile(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        EXPECT_FALSE(UseColor(std::cout));
    }
    std::remove(file.c_str());
}

// Without a colour argument, a report written to a string buffer carries no escape byte.
TEST_F(UseColorTest, ReportToABufferHasNoEscapes) {
    const ValidationResult result = compactFailure();
    std::ostringstream out;
    ASSERT_FALSE(WriteText(out, &result));
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace valmoro::report
