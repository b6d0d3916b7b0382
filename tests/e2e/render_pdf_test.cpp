// render-pdf end to end: a saved JSON report becomes the PDF report; every
// refusal has its message and exit code, and a failed rendering leaves the
// output file (even when it is the input) exactly as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/run_binary.hpp"

namespace valmoro {
namespace {

namespace fs = std::filesystem;
using testing::pdfText;
using testing::RunValmoro;

const std::string kReports = std::string(VALMORO_FIXTURES_DIR) + "/reports/";

std::string slurp(const fs::path& p) { return testing::readWholeFile(p); }

class RenderPDF : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("valmoro-render-pdf-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is removed before it is made so that files left by an earlier run with the
        // same process id and test name cannot join this test's folder, whose entries some tests
        // count.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// --frobnicate and the bare word stray are passed through without complaint: the run still ends
// with 0 and prints nothing on either stream, so unknown arguments are ignored rather than
// refused.
TEST_F(RenderPDF, RendersSavedReportAndIgnoresUnknownArguments) {
    const fs::path out = dir_ / "r.pdf";
    auto r = RunValmoro({"render-pdf", "--input", kReports + "all-cards.json", "--output", out.string(),
                         "--frobnicate", "stray", "--pdf-company", "Biuro Rachunkowe Żółw"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // rfind with position 0 matches only at the start, so this checks that the file begins with
    // the PDF header.
    EXPECT_EQ(slurp(out).rfind("%PDF-", 0), 0u);
    // pdftotext shows the two spaces after a card kind as one.
    const std::string text = pdfText(out);
    for (const char* want : {"Biuro Rachunkowe Żółw", "faktura-bledna.xml", "[ERROR] KSEF-BUS-043", "[XSD] FA3-XSD-E001",
                             "[SUGGESTION] HINT-P_16", "Page 1 / "}) {
        EXPECT_NE(text.find(want), std::string::npos) << want;
    }
    // No temporary file is left beside the output.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The PDF is created with the permissions the user's file-creation mask allows
// (0666 less the mask); a report file of validate is 0644 less the mask.
TEST_F(RenderPDF, OutputPermissionsFollowTheUmask) {
    // With a mask of 0, "0666 less the mask" is exactly 0666, which the permission check below
    // expects; the previous mask is put back at once so later tests in this process create files
    // as before.
    const mode_t previous = ::umask(0);  // inherited by the child
    auto r = RunValmoro({"render-pdf", "--input", kReports + "all-cards.json", "--output", (dir_ / "r.pdf").string()});
    ::umask(previous);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fs::status(dir_ / "r.pdf").permissions(), static_cast<fs::perms>(0666));
}

TEST_F(RenderPDF, InputMayBeTheOutput) {
    const fs::path io = dir_ / "r.json";
    fs::copy_file(kReports + "all-cards.json", io);
    // Success here means the whole input was read before the output path was replaced, since both
    // name the same file.
    auto r = RunValmoro({"render-pdf", "--input", io.string(), "--output", io.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(slurp(io).rfind("%PDF-", 0), 0u);
}

TEST_F(RenderPDF, UndecodableLogoIsRefusedAndTheOutputFileKeptIntact) {
    // The logo passes the name and size checks but is no PNG: it is refused
    // before the input is read, so the output (here the input too) stays.
    const fs::path logo = dir_ / "logo.png";
    // The content is not PNG data, although the .png name gets the logo past the name check.
    std::ofstream(logo, std::ios::binary) << "\xFF\xD8\xFF\xE0 not a png";
    const fs::path io = dir_ / "r.json";
    fs::copy_file(kReports + "all-cards.json", io);
    const std::string before = slurp(io);
    auto r = RunValmoro({"render-pdf", "--input", io.string(), "--output", io.string(), "--pdf-logo", logo.string()});
    EXPECT_EQ(r.exitCode, 10);
    EXPECT_EQ(r.err, "Błąd / Error: logo file is not a usable image (not a PNG image): " + logo.string() + "\n");
    EXPECT_EQ(slurp(io), before);
    // Two entries remain, the logo and r.json, so the refused run left no temporary or partial PDF
    // in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(RenderPDF, ReportWithAByteOrderMarkIsRendered) {
    const fs::path in = dir_ / "bom.json";
    // A UTF-8 byte order mark is put in front of an otherwise valid report; the report still
    // renders.
    std::ofstream(in, std::ios::binary) << "\xEF\xBB\xBF" << slurp(kReports + "all-cards.json");
    auto r = RunValmoro({"render-pdf", "--input", in.string(), "--output", (dir_ / "r.pdf").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(pdfText(dir_ / "r.pdf").find("faktura-bledna.xml"), std::string::npos);
}

TEST_F(RenderPDF, RefusalsHaveTheirMessagesAndExitCodes) {
    const std::string good = kReports + "all-cards.json";
    const std::string out = (dir_ / "r.pdf").string();
    const std::string missing = (dir_ / "missing.json").string();
    // Only the .gif extension matters for its case: the refusal names the extension, so the
    // content is never checked.
    std::ofstream(dir_ / "logo.gif") << "GIF89a";
    // Sparse: one byte over the limit without using the disk.
    const std::string huge = (dir_ / "huge.json").string();
    std::ofstream{huge}.close();
    // (1 << 30) + 1 is 1073741825 bytes, one past the 1 GiB limit named in the expected message.
    fs::resize_file(huge, (1ull << 30) + 1);
    const std::string mistyped = (dir_ / "mistyped.json").string();
    // errors holds a text where the report format needs a list of objects.
    std::ofstream(mistyped) << R"({"results": [{"path": "a.xml", "errors": "none"}]})";
    const std::string emptyObject = (dir_ / "empty.json").string();
    std::ofstream(emptyObject) << "{}";
    const std::string otherObject = (dir_ / "other.json").string();
    std::ofstream(otherObject) << R"({"a": 1})";
    // The thirteen required keys are listed in this fixed order whether the object is empty or
    // holds only unknown keys; the unknown key "a" is not mentioned.
    const std::string allMissing =
        "Błąd / Error: cannot parse JSON: not a valmoro JSON report: missing keys validator_version, "
        "validation_timestamp, report_schema_version, sidecar_sha256, ruleset_id, ruleset_sha256, "
        "experimental_math_enabled, structural_pass, substantive_pass, rules_evaluated_count, "
        "online_dependent_unchecked, summary, results\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string err;  // exact, or a prefix when it ends in "..."
    };
    // The no-output case names a missing input yet expects the usage text with 10 rather than a
    // read error with 12, so argument checks come before the input is opened.
    const Case cases[] = {
        {"language is case-sensitive", {"--input", good, "--output", out, "--pdf-language", "EN"}, 10,
         "Error: invalid --pdf-language \"EN\" (valid: both, pl, en)\n"},
        {"no output", {"--input", missing}, 10,
         "Usage: valmoro render-pdf --input <json> --output <pdf> [options]\n"},
        {"value option last", {"--input", good, "--output"}, 10,
         "Usage: valmoro render-pdf --input <json> --output <pdf> [options]\n"},
        {"logo of another type", {"--input", good, "--output", out, "--pdf-logo", (dir_ / "logo.gif").string()}, 10,
         "Błąd / Error: logo must be PNG or JPG (got .gif)\n"},
        {"missing logo", {"--input", good, "--output", out, "--pdf-logo", (dir_ / "nope.png").string()}, 10,
         "Błąd / Error: logo file not found: " + (dir_ / "nope.png").string() + "\n"},
        {"unreadable input", {"--input", missing, "--output", out}, 12,
         "Błąd / Error: cannot read input: open " + missing + ": no such file or directory\n"},
        {"input is a folder", {"--input", dir_.string(), "--output", out}, 12,
         "Błąd / Error: cannot read input: " + dir_.string() + " is not a regular file\n"},
        {"input is a device", {"--input", "/dev/zero", "--output", out}, 12,
         "Błąd / Error: cannot read input: /dev/zero is not a regular file\n"},
        {"input over the size limit", {"--input", huge, "--output", out}, 12,
         "Błąd / Error: cannot read input: " + huge + " is larger than the limit of 1 GiB for a report\n"},
        {"field of the wrong type", {"--input", mistyped, "--output", out}, 10,
         "Błąd / Error: cannot parse JSON: field results[0].errors expects a list of objects, found a text\n"},
        {"not a JSON report", {"--input", kReports + "not-a-report.json", "--output", out}, 10,
         "Błąd / Error: cannot parse JSON: ..."},
        {"empty object", {"--input", emptyObject, "--output", out}, 10, allMissing},
        {"object of another shape", {"--input", otherObject, "--output", out}, 10, allMissing},
        {"output folder missing", {"--input", good, "--output", (dir_ / "no/such/r.pdf").string()}, 12,
         "Błąd / Error: cannot create output file: ..."},
    };
    // No case succeeds, so each one must leave the shared out path absent; for the missing-folder
    // case this checks that nothing landed at the normal path.
    for (const Case& c : cases) {
        std::vector<std::string> args{"render-pdf"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = RunValmoro(args);
        EXPECT_EQ(r.exitCode, c.code) << c.name;
        // A trailing "..." marks a prefix match: the three dots are cut off and the message must
        // begin with the rest, leaving room for a reason worded by the system.
        if (c.err.ends_with("...")) {
            EXPECT_EQ(r.err.rfind(c.err.substr(0, c.err.size() - 3), 0), 0u) << c.name << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, c.err) << c.name;
        }
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

// In the first case the type error (errors given as a text) comes before the syntax error at the
// end, yet the syntax error is the one reported. So the whole input is checked as JSON before any
// field's type is checked.
TEST_F(RenderPDF, ReportsTheFirstErrorOfTheWholeInput) {
    const fs::path in = dir_ / "in.json";
    const std::string out = (dir_ / "r.pdf").string();
    struct Case {
        const char* name;
        // An empty input in a case selects /proc/self/status in place of a written file.
        std::string input;  // empty: a file the kernel makes up, which claims no size
        std::string message;
    };
    const Case cases[] = {
        {"syntax error after a type error", R"({"results": [{"path": "a.xml"}, {"errors": "none"}], "summary": 3)",
         "unexpected end of JSON input"},
        {"type error after the results", R"({"results": [{"path": "a.xml"}], "summary": {"pass": true}})",
         "field summary.pass expects a whole number, found true"},
        {"file that claims no size", "", "invalid character 'N' looking for beginning of value"},
    };
    for (const Case& c : cases) {
        // On Linux this procfs file reports a size of 0 yet yields text when read, so the expected
        // parse error about its first character shows the renderer reads the bytes instead of
        // trusting the stated size.
        std::string path = "/proc/self/status";
        if (!c.input.empty()) {
            std::ofstream(in, std::ios::binary | std::ios::trunc) << c.input;
            path = in.string();
        }
        auto r = RunValmoro({"render-pdf", "--input", path, "--output", out});
        // Every parse failure in this test ends with 10, the same code the other JSON refusals
        // use.
        EXPECT_EQ(r.exitCode, 10) << c.name;
        EXPECT_EQ(r.err, "Błąd / Error: cannot parse JSON: " + c.message + "\n") << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

TEST_F(RenderPDF, HelpAnywhereWinsWithoutReadingTheInput) {
    // -h comes after an --input that does not exist, yet the run ends with 0, prints the help text
    // and writes nothing to stderr, so help is handled before the input is opened.
    auto r = RunValmoro({"render-pdf", "--input", (dir_ / "missing.json").string(), "-h"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("valmoro render-pdf - Render PDF from JSON validation result\n", 0), 0u);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace valmoro
