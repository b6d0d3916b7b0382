// Canonical report order: file results by path or name, errors, hints, rules
// and texts, all stable and byte-wise.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/order.hpp"

namespace valmoro::report {
namespace {

// Builds a FileResult with only Filename and Path set, leaving every other field at its default,
// so each case in the tests varies just the sort keys.
FileResult file(std::string filename, std::string path) {
    FileResult f;
    f.Filename = std::move(filename);
    f.Path = std::move(path);
    return f;
}

// Projects the results to their Filename values in their current order, so one EXPECT_EQ on the
// returned vector checks the whole order.
std::vector<std::string> filenames(const std::vector<FileResult>& files) {
    std::vector<std::string> names;
    for (const FileResult& f : files) names.push_back(f.Filename);
    return names;
}

TEST(SortFileResultsTest, OrderTable) {
    struct Case {
        std::string name;
        std::vector<FileResult> in;
        std::vector<std::string> out;  // file names after sorting
    };
    // The rows pin the comparison rules. Paths are compared after ASCII lower-casing, so "a.xml"
    // sorts before "B.xml". Paths that are equal after lower-casing keep their input order.
    // Non-ASCII bytes are left as they are and compared raw, so the path starting C5 81 comes
    // before the one starting C5 82, and a lead byte C5 sorts after 'z' (7A).
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"one", {file("x", "x")}, {"x"}},
        {"capital B after small a", {file("1", "B.xml"), file("2", "a.xml")}, {"2", "1"}},
        {"ASCII case only: stable", {file("1", "dir/A.xml"), file("2", "dir/a.xml")}, {"1", "2"}},
        {"Polish capital after ASCII", {file("1", "\xC5\xBB" "aba.xml"), file("2", "zebra.xml")}, {"2", "1"}},
        {"L-stroke case kept by bytes", {file("1", "\xC5\x82.xml"), file("2", "\xC5\x81.xml")}, {"2", "1"}},
        {"no paths: lower-cased names", {file("Beta.xml", ""), file("alpha.xml", ""), file("ALPHA.xml", "")},
         {"alpha.xml", "ALPHA.xml", "Beta.xml"}},
        {"path beats name when both have one", {file("a", "z/1.xml"), file("z", "a/1.xml")}, {"z", "a"}},
    };
    // Each case is copied because the table is const and SortFileResults sorts in place. Streaming
    // c.name makes a failure name its row.
    for (const Case& c : cases) {
        std::vector<FileResult> files = c.in;
        SortFileResults(files);
        EXPECT_EQ(filenames(files), c.out) << c.name;
    }
}

// Mixed lists: names are compared whenever one side lacks a path, paths when
// both have one. Here that is a cycle (z before m by path, m before q and q
// before z by name), which std::sort may not be given; the merge sort only
// asks "is right before left" and so stays defined. Its answer is pinned.
TEST(SortFileResultsTest, MixedPathsAndNoPathsGiveADefinedOrder) {
    std::vector<FileResult> files = {file("m.xml", "b/1.xml"), file("q.xml", ""), file("z.xml", "a/1.xml"),
                                     file("a.xml", "")};
    SortFileResults(files);
    EXPECT_EQ(filenames(files), (std::vector<std::string>{"a.xml", "z.xml", "m.xml", "q.xml"}));

    // A larger mixed list is a permutation of the input (nothing lost or
    // duplicated) and sorting is repeatable.
    std::vector<FileResult> many;
    // 37 and 91 share no factor with 200, so the names and the paths each run through 0..199
    // without repeats. For example, i=1 gives "37.xml" with path "p/91". Every third entry (i=0,
    // 3, ...) has an empty path, which mixes both kinds of comparison.
    for (int i = 0; i < 200; ++i) {
        const std::string name = std::to_string((i * 37) % 200) + ".xml";
        many.push_back(file(name, i % 3 == 0 ? "" : "p/" + std::to_string((i * 91) % 200)));
    }
    std::vector<FileResult> once = many;
    SortFileResults(once);
    std::vector<FileResult> twice = many;
    SortFileResults(twice);
    // Two separate copies sorted to the same order show that the result depends only on the input.
    EXPECT_EQ(filenames(once), filenames(twice));
    std::vector<std::string> before = filenames(many);
    std::vector<std::string> after = filenames(once);
    // Sorting both name lists removes their order, so equal lists mean the sorted output holds
    // exactly the input's names.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

TEST(FileResultOrderTest, GivesTheSortOrderWithoutMovingAnything) {
    const std::vector<FileResult> files = {file("b", "B"), file("a", "a"), file("c", "c")};
    // The result lists original positions in sorted order: "B" lower-cases to "b", so a (index 1),
    // then b (0), then c (2). The const input shows the call works without reordering its
    // argument.
    EXPECT_EQ(FileResultOrder(files), (std::vector<std::size_t>{1, 0, 2}));
}

TEST(SortErrorsTest, CodeThenXPathThenLineStable) {
    const auto error = [](std::string code, std::string xpath, int64_t line, int64_t column) {
        ValidationError e;
        e.Code = std::move(code);
        e.XPath = std::move(xpath);
        e.Line = line;
        e.Column = column;
        return e;
    };
    std::vector<ValidationError> errors = {error("E2", "/a", 1, 0), error("E1", "/b", 10, 0),
                                           error("E1", "/b", 9, 0),  error("E1", "/a", 50, 0),
                                           error("E1", "/b", 9, 7),  error("E1", "/b", 9, 2)};
    SortErrors(errors);
    std::vector<std::string> got;
    for (const auto& e : errors) {
        got.push_back(e.Code + e.XPath + ":" + std::to_string(e.Line) + "," + std::to_string(e.Column));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"E1/a:50,0", "E1/b:9,0", "E1/b:9,7", "E1/b:9,2", "E1/b:10,0",
                                             "E2/a:1,0"}));
}

TEST(SortHintsTest, CodeThenXPathThenLine) {
    const auto hint = [](std::string code, int64_t line, std::string value) {
        ValidationHint h;
        h.Code = std::move(code);
        h.XPath = "/x";
        h.Line = line;
        h.Value = std::move(value);
        return h;
    };
    // Every hint shares XPath "/x", so only Code and Line decide. Value records each hint's input
    // position, and the two H1 line-9 hints keep theirs, giving "cdba".
    std::vector<ValidationHint> hints = {hint("H2", 1, "a"), hint("H1", 10, "b"), hint("H1", 9, "c"),
                                         hint("H1", 9, "d")};
    SortHints(hints);
    std::string order;
    for (const auto& h : hints) order += h.Value;
    EXPECT_EQ(order, "cdba");
}

TEST(SortTriggeredRulesTest, RuleIdThenReasonCodeStable) {
    const auto rule = [](std::string id, std::string reason, std::string tag) {
        TriggeredRule r;
        r.RuleID = std::move(id);
        r.ReasonCode = std::move(reason);
        r.ClassificationTag = std::move(tag);
        return r;
    };
    // The tag records input position. Sorting by RuleID then ReasonCode puts 010 first, then
    // 043/X_A, then the two 043/X_B rules in input order, giving "2314".
    std::vector<TriggeredRule> rules = {rule("KSEF-BUS-043", "X_B", "1"), rule("KSEF-BUS-010", "OK", "2"),
                                        rule("KSEF-BUS-043", "X_A", "3"), rule("KSEF-BUS-043", "X_B", "4")};
    SortTriggeredRules(rules);
    std::string order;
    for (const auto& r : rules) order += r.ClassificationTag;
    EXPECT_EQ(order, "2314");
}

TEST(SortResultTest, SortsFilesAndEveryListButLeavesTexts) {
    ValidationResult result;
    result.OnlineDependentUnchecked = {"KSEF-BUS-090", "KSEF-BUS-012"};
    TriggeredRule late;
    late.RuleID = "KSEF-BUS-201";
    TriggeredRule early;
    early.RuleID = "KSEF-BUS-200";
    result.TriggeredRules = {late, early};
    FileResult second = file("b.xml", "b.xml");
    second.OnlineDependentUnchecked = {"Z", "A"};
    second.TriggeredRules = {late, early};
    ValidationError e2;
    e2.Code = "E2";
    ValidationError e1;
    e1.Code = "E1";
    second.Errors = {e2, e1};
    result.Results = {second, file("a.xml", "a.xml")};

    SortResult(result);
    EXPECT_EQ(result.OnlineDependentUnchecked, (std::vector<std::string>{"KSEF-BUS-012", "KSEF-BUS-090"}));
    EXPECT_EQ(result.TriggeredRules[0].RuleID, "KSEF-BUS-200");
    // ASSERT rather than EXPECT, because the next lines index TriggeredRules[0] and Errors[0] of
    // Results[1], which a.xml does not have.
    ASSERT_EQ(result.Results[1].Filename, "b.xml");
    EXPECT_EQ(result.Results[1].OnlineDependentUnchecked, (std::vector<std::string>{"A", "Z"}));
    EXPECT_EQ(result.Results[1].TriggeredRules[0].RuleID, "KSEF-BUS-200");
    EXPECT_EQ(result.Results[1].Errors[0].Code, "E1");
}

}  // namespace
}  // namespace valmoro::report
