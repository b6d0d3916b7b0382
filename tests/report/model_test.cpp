// Result model operations: run and file constructors, adding file results,
// source context around reported lines, and the risk score.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <limits>
#include <regex>
#include <string>

#include "report/model.hpp"

namespace valmoro::report {
namespace {

TEST(NewValidationResultTest, StampsUtcTimeAndDefaults) {
    // The call is bracketed between two time() readings. This proves the stamp is the current
    // second in UTC and not a fixed or local-zone value.
    const std::time_t before = std::time(nullptr);
    const ValidationResult r = NewValidationResult("1.2.3", "FA3_XSD_2026-01-25_v1.0.0", "abc");
    const std::time_t after = std::time(nullptr);

    ASSERT_TRUE(std::regex_match(r.ValidationTimestamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << r.ValidationTimestamp;
    std::tm parsed{};
    ASSERT_NE(strptime(r.ValidationTimestamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parsed), nullptr);
    // timegm reads the parsed fields as UTC. mktime would apply the local zone and could move the
    // value outside the bracket.
    const std::time_t stamped = timegm(&parsed);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);

    EXPECT_EQ(r.ValidatorVersion, "1.2.3");
    EXPECT_EQ(r.RulesetID, "FA3_XSD_2026-01-25_v1.0.0");
    EXPECT_EQ(r.RulesetSHA256, "abc");
    EXPECT_EQ(r.ReportSchemaVersion, "1.1");
    EXPECT_TRUE(r.StructuralPass);
    EXPECT_FALSE(r.SubstantivePass);
    // Coverage is an optional that stays empty until it is set, which is why the empty-run report
    // has no "coverage" key.
    EXPECT_FALSE(r.Coverage.has_value());
    EXPECT_TRUE(r.Results.empty());
}

// The expected digest comes from sha256sum run on the test binary itself, found through
// /proc/self/exe. The test therefore needs Linux and the coreutils tool.
TEST(ComputeSidecarSHA256Test, HashesTheRunningExecutable) {
    std::array<char, 4096> path{};
    // readlink writes no terminating NUL, so the returned length is used and one byte of the
    // buffer is kept spare.
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    ASSERT_GT(n, 0);
    const std::string command = "sha256sum '" + std::string(path.data(), static_cast<std::size_t>(n)) + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 65> expected{};
    // Only the 64 hex characters of the digest are read. The file name that sha256sum prints after
    // them is ignored.
    const std::size_t got = std::fread(expected.data(), 1, 64, pipe);
    pclose(pipe);
    ASSERT_EQ(got, 64u);
    EXPECT_EQ(ComputeSidecarSHA256(), std::string(expected.data(), 64));
}

// The fourth argument defaults to computing the hash. Passing false leaves SidecarSHA256 empty, as
// the report tests rely on.
TEST(ComputeSidecarSHA256Test, NewResultCarriesTheHashUnlessToldItIsNotShown) {
    EXPECT_EQ(NewValidationResult("1.0.0", "id", "").SidecarSHA256, ComputeSidecarSHA256());
    EXPECT_EQ(NewValidationResult("1.0.0", "id", "", false).SidecarSHA256, "");
}

// A passed XSD check sets only StructuralPass. SubstantivePass stays false until later checks
// change it.
TEST(FileResultConstructorsTest, PassAndStructuralFail) {
    const FileResult pass = NewXSDPassResult("a.xml");
    EXPECT_EQ(pass.Filename, "a.xml");
    EXPECT_EQ(pass.Status, "PASS");
    EXPECT_TRUE(pass.StructuralPass);
    EXPECT_FALSE(pass.SubstantivePass);
    EXPECT_TRUE(pass.SourceContext.empty());

    ValidationError error;
    error.Code = "FA3-XML-E001";
    const FileResult fail = NewStructuralFailResult("b.xml", {error});
    EXPECT_EQ(fail.Status, "FAIL");
    EXPECT_FALSE(fail.StructuralPass);
    ASSERT_EQ(fail.Errors.size(), 1u);
    EXPECT_EQ(fail.Errors[0].Code, "FA3-XML-E001");
}

// Paths are kept as given: on this system a backslash is part of a name.
TEST(AddFileResultTest, KeepsPathsAsGivenAndCounts) {
    // AddFileResult stores a copy of the result. Renaming `file` after the call leaves Results[0]
    // as "a.xml".
    ValidationResult run = NewValidationResult("1", "id", "");
    FileResult file = NewStructuralFailResult("a.xml", {ValidationError{}, ValidationError{}});
    file.Path = "in\\sub\\a.xml";
    file.Hints = {ValidationHint{}};
    run.AddFileResult(file);
    file.Filename = "changed later";

    FileResult lowerPass = NewXSDPassResult("b.xml");
    // Status is compared case-sensitively: "pass" counts as a failure, so Fail is 2 (a.xml and
    // b.xml) and Pass is 1 (c.xml).
    lowerPass.Status = "pass";  // only the exact upper-case word counts as a pass
    lowerPass.FilePath = "given\\b.xml";
    lowerPass.Path = "b.xml";
    run.AddFileResult(lowerPass);
    run.AddFileResult(NewXSDPassResult("c.xml"));

    ASSERT_EQ(run.Results.size(), 3u);
    EXPECT_EQ(run.Results[0].Filename, "a.xml");
    EXPECT_EQ(run.Results[0].Path, "in\\sub\\a.xml");
    // FilePath was never set on this result, so it is filled from Path. When FilePath is already
    // set, as on b.xml, it is kept even though Path differs.
    EXPECT_EQ(run.Results[0].FilePath, "in\\sub\\a.xml");
    EXPECT_EQ(run.Results[1].FilePath, "given\\b.xml");
    EXPECT_EQ(run.Summary.TotalFiles, 3);
    EXPECT_EQ(run.Summary.Pass, 1);
    EXPECT_EQ(run.Summary.Fail, 2);
    // The two ValidationErrors of a.xml count toward XSDErrorCount and not toward ErrorCount,
    // which stays 0. The single hint gives HintCount 1.
    EXPECT_EQ(run.Summary.XSDErrorCount, 2);
    EXPECT_EQ(run.Summary.HintCount, 1);
    EXPECT_EQ(run.Summary.ErrorCount, 0);
}

TEST(BuildSourceContextTest, LinesAroundEachRequestedLine) {
    const std::string tenLines = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10";
    struct Case {
        std::string content;
        std::vector<int64_t> lines;
        SourceContextMap expected;
    };
    // In "a\n\rb\r\r\n" the CR after the LF ends an empty line and the CR after "b" ends "b". The
    // CR before the final LF is kept, giving "\r", and an empty last line follows.
    const Case cases[] = {
        {"a\nb\nc", {1}, {{1, {"a", "b", "c"}}}},
        {tenLines, {2}, {{2, {"1", "2", "3", "4"}}}},
        {tenLines, {10, 6}, {{6, {"4", "5", "6", "7", "8"}}, {10, {"8", "9", "10"}}}},
        {tenLines, {11, 0, -3}, {}},
        {tenLines, {5, 5}, {{5, {"3", "4", "5", "6", "7"}}}},
        // Carriage returns stay; a final line feed opens an empty last line.
        {"a\r\nb\r\n", {3}, {{3, {"a\r", "b\r", ""}}}},
        // A carriage return alone ends its line, as in files of old Macs.
        {"a\rb\rc\rd", {2}, {{2, {"a", "b", "c", "d"}}}},
        {"a\r\nb\rc\nd\r", {3}, {{3, {"a\r", "b", "c", "d", ""}}}},
        {"a\n\rb\r\r\n", {3}, {{3, {"a", "", "b", "\r", ""}}}},
        {"", {1}, {}},
        {"a", {}, {}},
        // Lines are looked for only as far as the last one shown needs.
        {tenLines, {3}, {{3, {"1", "2", "3", "4", "5"}}}},
        {tenLines, {1, 8}, {{1, {"1", "2", "3"}}, {8, {"6", "7", "8", "9", "10"}}}},
        {tenLines, {7}, {{7, {"5", "6", "7", "8", "9"}}}},
        {tenLines + "\n", {9, 11}, {{9, {"7", "8", "9", "10", ""}}, {11, {"9", "10", ""}}}},
        {tenLines, {3, std::numeric_limits<int64_t>::max()}, {{3, {"1", "2", "3", "4", "5"}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildSourceContext(c.content, c.lines), c.expected) << c.content;
    }
}

// AddSourceContext merges into the existing map. A key already present keeps its old lines, new
// keys are added, and content that yields no lines leaves the map unchanged.
TEST(AddSourceContextTest, KeepsEntriesAlreadyPresent) {
    FileResult file = NewXSDPassResult("a.xml");
    file.AddSourceContext("old1\nold2", {1});
    file.AddSourceContext("new1\nnew2\nnew3", {1, 3});
    file.AddSourceContext("x", {7});  // nothing applies: no change
    const SourceContextMap expected{{1, {"old1", "old2"}}, {3, {"new1", "new2", "new3"}}};
    EXPECT_EQ(file.SourceContext, expected);
}

// Each failing rule whose severity is exactly "warning" adds 5, any other failing severity adds
// 20, and each ValidationError adds 20. Two errors and a warning give 45, six errors give 120
// capped to 100, and rules whose result is PASS or pass add nothing.
TEST(ComputeRiskScoreTest, WeightsAndCap) {
    const auto rule = [](std::string result, std::string severity) {
        TriggeredRule r;
        r.Result = std::move(result);
        r.Severity = std::move(severity);
        return r;
    };
    struct Case {
        std::vector<TriggeredRule> rules;
        std::size_t errors;
        int64_t score;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{rule("FAIL", "error"), rule("FAIL", "error"), rule("FAIL", "warning")}, 0, 45},
        {{rule("FAIL", "")}, 0, 20},
        {{rule("FAIL", "Warning")}, 0, 20},
        {{rule("PASS", "error"), rule("pass", "warning")}, 0, 0},
        {{rule("FAIL", "warning")}, 1, 25},
        {{}, 6, 100},
        {{rule("FAIL", "error"), rule("FAIL", "error"), rule("FAIL", "error"), rule("FAIL", "error"),
          rule("FAIL", "error"), rule("FAIL", "warning")},
         0,
         100},
    };
    for (const Case& c : cases) {
        FileResult file = NewXSDPassResult("a.xml");
        file.TriggeredRules = c.rules;
        // resize adds default-built ValidationErrors. Only how many there are affects the score.
        file.Errors.resize(c.errors);
        EXPECT_EQ(file.ComputeRiskScore(), c.score) << c.rules.size() << " rules, " << c.errors << " errors";
    }
}

}  // namespace
}  // namespace valmoro::report
