// The command line as a user meets it: dispatch, help texts and argument errors,
// checked on the built binary.
#include <gtest/gtest.h>

#include "e2e/run_binary.hpp"

using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

namespace {

// Every validate parse error ends with these two lines, while a rejected option value ends without
// them, so the expected tail separates the two kinds of failure.
const std::string kUsageLines =
    "\nUsage: valmoro validate [FLAGS] <PATH> [<PATH>...]\nRun 'valmoro validate --help' for full options.\n";

// Help output is compared byte for byte with these fixtures, so any change to a help text needs
// the matching file under cli/ updated as well.
std::string golden(const char* name) { return readWholeFile(std::string(VALMORO_FIXTURES_DIR) + "/cli/" + name); }

TEST(CommandLine, HelpTexts) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    };
    // A help flag wins wherever it stands, even after an invalid --preset value or before a
    // missing --input. Every case writes help to stdout and leaves stderr empty.
    const Case cases[] = {
        {{}, 10, "help_main.txt"},  // misuse, though the help is not an error message
        {{"--help"}, 0, "help_main.txt"},
        {{"-h", "validate"}, 0, "help_main.txt"},
        {{"validate", "--help"}, 0, "help_validate.txt"},
        {{"validate", "--preset", "bogus", "-h"}, 0, "help_validate.txt"},
        {{"render-pdf", "--input", "a.json", "-h"}, 0, "help_render_pdf.txt"},
        {{"render-pdf", "--help"}, 0, "help_render_pdf.txt"},
    };
    for (const auto& c : cases) {
        const auto r = RunValmoro(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.text;
        EXPECT_EQ(r.out, golden(c.text)) << c.text;
        EXPECT_EQ(r.err, "") << c.text;
    }
}

// render-pdf draws the PDF report from a saved JSON report and takes the same
// PDF options as validate: its help lists every one of them that validate's
// help lists (--pdf-logo among them, which render-pdf checks as validate does).
TEST(CommandLine, RenderPDFHelpListsEveryPDFOptionOfValidate) {
    const std::string validate = RunValmoro({"validate", "--help"}).out;
    const std::string render = RunValmoro({"render-pdf", "--help"}).out;
    std::size_t options = 0;
    // Each match is a help line that starts with a newline, four spaces and "--pdf-". Adding 5 to
    // its position skips the newline and the spaces, so the option name (for example "--pdf-logo")
    // runs up to the next space.
    for (std::size_t at = validate.find("\n    --pdf-"); at != std::string::npos;
         at = validate.find("\n    --pdf-", at + 1)) {
        const std::size_t start = at + 5;
        const std::string option = validate.substr(start, validate.find(' ', start) - start);
        // The trailing space makes the match exact, so a longer option in render-pdf's help that
        // only starts with the same name does not count.
        EXPECT_NE(render.find("\n    " + option + " "), std::string::npos) << option;
        ++options;
    }
    // Without this floor, a change to the help's indentation would leave the loop with nothing to
    // check, and the test would pass anyway.
    EXPECT_GE(options, 17u);
    // And it does check the logo it lists.
    const auto r =
        RunValmoro({"render-pdf", "--input", "a.json", "--output", "a.pdf", "--pdf-logo", "/nonexistent.png"});
    EXPECT_EQ(r.exitCode, 10) << r.err;
    EXPECT_NE(r.err.find("/nonexistent.png"), std::string::npos) << r.err;
}

// This test reads only the fixtures. HelpTexts ties those fixtures to the binary's real output, so
// together the two tests cover what users see.
TEST(CommandLine, HelpNeverMentionsTheHiddenGuiOption) {
    for (const char* name : {"help_main.txt", "help_validate.txt", "help_render_pdf.txt"}) {
        EXPECT_EQ(golden(name).find("internal-gui"), std::string::npos) << name;
    }
}

TEST(CommandLine, UnknownCommandsAreCaseSensitiveAndPositional) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"VALIDATE"}, {"faktura.xml", "validate"}, {"--list"}, {""}}) {
        const auto r = RunValmoro(args);
        EXPECT_EQ(r.exitCode, 10);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Błąd / Error: unknown command: " + args[0] +
                             "\nRun 'valmoro --help' for usage information.\n");
    }
}

TEST(CommandLine, VersionIgnoresLaterArguments) {
    const auto r = RunValmoro({"--version", "whatever"});
    EXPECT_EQ(r.exitCode, 0);
    // rfind at position 0 returns 0 only when the output starts with "valmoro ", so this line
    // checks a prefix, not a full match.
    EXPECT_EQ(r.out.rfind("valmoro ", 0), 0u) << r.out;
    EXPECT_EQ(RunValmoro({"-v"}).out, r.out);
}

TEST(CommandLine, ValidateArgumentErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // In the " XML " case the value is trimmed and lowercased before it is judged, so the message
    // quotes xml. "PDF" is taken as pdf, and an --output of only blanks counts as missing.
    const Case cases[] = {
        {{}, "Błąd / Error: missing required argument: <PATH>\n" + kUsageLines},
        {{"--bogus", "a.xml", "--other"}, "Błąd / Error: unknown flag: --other\n" + kUsageLines},
        {{"--bogus", "a.xml", "--format"}, "Błąd / Error: --format requires a value\n" + kUsageLines},
        {{"-", "a.xml"}, "Błąd / Error: unknown flag: -\n" + kUsageLines},
        // Option values are judged before a parse error is reported.
        {{"--preset", "bogus", "--schema"},
         "Błąd / Error: invalid --preset value: bogus (valid: essential, recommended, maximum)\n"},
        {{"--pdf-language", "DE", "--preset", "bogus"},
         "Błąd / Error: invalid --pdf-language \"DE\" (valid: both, pl, en)\n"},
        {{"--reference-date", "2025-02-30", "a.xml"},
         "Błąd / Error: nieprawidlowy format daty / invalid date format: 2025-02-30 (YYYY-MM-DD)\n"},
        // An empty date (an unset variable in a script) is refused as a blank one
        // is, not taken for today.
        {{"--reference-date", "", "a.xml"},
         "Błąd / Error: nieprawidlowy format daty / invalid date format:  (YYYY-MM-DD)\n"},
        {{"--reference-date", " ", "a.xml"},
         "Błąd / Error: nieprawidlowy format daty / invalid date format:   (YYYY-MM-DD)\n"},
        {{"--format", " XML ", "--bogus"},
         "Błąd / Error: nieprawidlowa wartosc / invalid --format value: xml (valid: text, summary, json, csv, pdf)\n"},
        {{"--format", "PDF", "a.xml"},
         "Błąd / Error: --format pdf wymaga --output <PATH> / --format pdf requires --output <PATH>\n"},
        {{"--format", "pdf", "--output", " ", "a.xml"},
         "Błąd / Error: --format pdf wymaga --output <PATH> / --format pdf requires --output <PATH>\n"},
        {{"--internal-gui", "--output", "r.json", "a.xml"}, "Błąd / Error: --internal-gui requires --format json\n"},
        {{"--internal-gui", "--format", "json", "--output", "  ", "a.xml"},
         "Błąd / Error: --internal-gui requires --output <PATH>\n"},
    };
    for (const auto& c : cases) {
        // The cases list only what follows the command, and "validate" is put in front here. Every
        // case must fail with exit code 10 and print nothing on stdout.
        std::vector<std::string> args{"validate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunValmoro(args);
        EXPECT_EQ(r.exitCode, 10) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
