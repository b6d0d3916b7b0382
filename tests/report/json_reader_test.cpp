// Reading a JSON report back: round trip through the writer, the lenient key
// rules, the exact diagnostics for malformed or mistyped input, and the files
// of a long report decoded one by one as the text is read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/json_reader.hpp"
#include "report/json_writer.hpp"
#include "report/sample_result.hpp"

namespace valmoro::report {
namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(DecodeJSONReportTest, RoundTripsWhatTheWriterWrote) {
    ValidationResult original = testing::SampleResult();
    JSONEncoder encoder = NewJSONEncoder();
    encoder.SetIncludeAllRules(true);
    std::ostringstream out;
    ASSERT_FALSE(encoder.Encode(original, out));

    ValidationResult decoded;
    ASSERT_EQ(DecodeJSONReport(out.str(), decoded), std::nullopt);
    // Writing the decoded result again gives the same text, except that the
    // invalid byte, now decoded to U+FFFD, is written as the character itself.
    EXPECT_EQ(MarshalReport(decoded), replaceAll(out.str(), "\\ufffd", "\uFFFD"));

    ASSERT_EQ(decoded.Results.size(), 2u);
    const FileResult& b = decoded.Results[1];
    EXPECT_EQ(b.RiskScore, 65);
    EXPECT_EQ(b.Errors[1].Value, "bad\uFFFD\x01\b\f\u2028x");
    EXPECT_EQ(b.SourceContext.at(9), (std::vector<std::string>{"<a>", "<b>"}));
    EXPECT_EQ(b.TriggeredRules[2].LegalBasis[0].PageEN, 3);
    ASSERT_TRUE(decoded.Coverage.has_value());
    EXPECT_EQ(decoded.Coverage->RulesEvaluated, 124);
}

// A file's name is written as every report names it (escapes for control
// characters, tabs and bytes that are not UTF-8, a backslash doubled) and read
// back as the name's own bytes, so that render-pdf names the files as the run
// did: two names that differ by one byte stay two names.
TEST(DecodeJSONReportTest, FileNamesReadBackAsTheirBytes) {
    struct Case {
        std::string name;
        std::string written;
    };
    const Case cases[] = {
        {"in/name\xb3.xml", "in/name\\xb3.xml"},
        {"in/name\xb9.xml", "in/name\\xb9.xml"},
        {"in/name\\xb3.xml", "in/name\\\\xb3.xml"},
        {"in/tab\t\x1b.xml", "in/tab\\t\\x1b.xml"},
    };
    ValidationResult original = testing::SampleResult();
    original.Results.resize(1);
    std::vector<FileResult> files;
    for (const Case& c : cases) {
        FileResult file = original.Results[0];
        file.Path = file.FilePath = c.name;
        file.Filename = c.name.substr(3);
        files.push_back(file);
    }
    original.Results = files;
    const std::string text = MarshalReport(original);
    ValidationResult decoded;
    ASSERT_EQ(DecodeJSONReport(text, decoded), std::nullopt);
    ASSERT_EQ(decoded.Results.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string quoted = "\"" + replaceAll(c.written, "\\", "\\\\") + "\"";  // as JSON writes it
        EXPECT_NE(text.find("\"path\": " + quoted), std::string::npos) << c.written;
        EXPECT_EQ(decoded.Results[i].Path, c.name);
        EXPECT_EQ(decoded.Results[i].FilePath, c.name);
        EXPECT_EQ(decoded.Results[i].Filename, c.name.substr(3));
    }
    // The same text again, but for the sample's invalid byte in a value, which
    // is written as the character U+FFFD it was read as.
    EXPECT_EQ(MarshalReport(decoded), replaceAll(text, "\\ufffd", "\uFFFD"));
}

// A saved report repeats a rule's prose on every file it failed; read back for
// render-pdf, the repeats are one copy in memory.
TEST(DecodeJSONReportTest, RepeatedTextsAreReadIntoOneCopy) {
    const std::string rule =
        R"({"rule_id": "KSEF-BUS-300", "result": "FAIL", "quote_pl": "Kolejny numer faktury",)"
        R"( "legal_basis": [{"title_pl": "Numer faktury", "excerpt_pl": "Kolejny numer"}]})";
    const std::string json = R"({"results": [{"triggered_rules": [)" + rule + R"(]}, {"triggered_rules": [)" + rule +
                             R"(]}], "triggered_rules": [)" + rule + "]}";
    ValidationResult decoded;
    ASSERT_EQ(DecodeJSONReport(json, decoded), std::nullopt);
    ASSERT_EQ(decoded.Results.size(), 2u);
    const TriggeredRule& a = decoded.Results[0].TriggeredRules.at(0);
    const TriggeredRule& b = decoded.Results[1].TriggeredRules.at(0);
    EXPECT_EQ(b.QuotePL, "Kolejny numer faktury");
    EXPECT_TRUE(b.QuotePL.sharesWith(a.QuotePL));
    EXPECT_TRUE(decoded.TriggeredRules.at(0).QuotePL.sharesWith(a.QuotePL));
    EXPECT_TRUE(b.LegalBasis.at(0).ExcerptPL.sharesWith(a.LegalBasis.at(0).ExcerptPL));
    EXPECT_FALSE(b.QuotePL.sharesWith(b.LegalBasis.at(0).TitlePL));
}

// The interrupted mark sits right after processing_time_ms, only when set, and
// reads back as written.
TEST(DecodeJSONReportTest, InterruptedMarkRoundTrips) {
    ValidationResult original = testing::SampleResult();
    original.Interrupted = true;
    original.FilesNotValidated = 41;
    const std::string text = MarshalReport(original);
    const std::size_t time = text.find("\n  \"processing_time_ms\": ");
    const std::size_t mark = text.find("\n  \"interrupted\": true,\n  \"files_not_validated\": 41,\n  \"summary\": ");
    ASSERT_NE(mark, std::string::npos) << text;
    EXPECT_LT(time, mark);
    ValidationResult decoded;
    ASSERT_EQ(DecodeJSONReport(text, decoded), std::nullopt);
    EXPECT_TRUE(decoded.Interrupted);
    EXPECT_EQ(decoded.FilesNotValidated, 41);
    EXPECT_EQ(MarshalReport(testing::SampleResult()).find("interrupted"), std::string::npos);
}

TEST(DecodeJSONReportTest, MatchesKeysIgnoringCaseAndSkipsUnknownOnes) {
    // "ſ" (long s) and the Kelvin sign fold to ASCII letters, as they always
    // did for this format; "İ" does not match "i" by simple folding either way.
    const std::string input = R"({
        "VALIDATOR_VERSION": "2.0",
        "Summary": {"Pa\u017fs": 3, "fail": 1},
        "extra": {"deep": [1, {"x": null}]},
        "results": [{"filename": "a.xml", "RIS\u212a_SCORE": 40, "Status": "FAIL"}]
    })";
    ValidationResult decoded;
    ASSERT_EQ(DecodeJSONReport(input, decoded), std::nullopt);
    EXPECT_EQ(decoded.ValidatorVersion, "2.0");
    EXPECT_EQ(decoded.Summary.Pass, 3);
    EXPECT_EQ(decoded.Summary.Fail, 1);
    ASSERT_EQ(decoded.Results.size(), 1u);
    EXPECT_EQ(decoded.Results[0].RiskScore, 40);
    EXPECT_EQ(decoded.Results[0].Status, "FAIL");
}

TEST(DecodeJSONReportTest, NullLeavesValuesAlone) {
    ValidationResult decoded;
    decoded.StructuralPass = true;
    const std::string input = R"({"validator_version": null, "structural_pass": null, "coverage": null,
        "summary": null, "results": [{"filename": "x", "errors": null, "line": null}],
        "online_dependent_unchecked": null})";
    ASSERT_EQ(DecodeJSONReport(input, decoded), std::nullopt);
    EXPECT_EQ(decoded.ValidatorVersion, "");
    EXPECT_TRUE(decoded.StructuralPass);
    EXPECT_FALSE(decoded.Coverage.has_value());
    ASSERT_EQ(decoded.Results.size(), 1u);
    EXPECT_TRUE(decoded.Results[0].Errors.empty());
}

TEST(DecodeJSONReportTest, SkipsOneLeadingByteOrderMark) {
    ValidationResult decoded;
    ASSERT_EQ(DecodeJSONReport("\xEF\xBB\xBF{\"validator_version\": \"1.2\"}", decoded), std::nullopt);
    EXPECT_EQ(decoded.ValidatorVersion, "1.2");
}

TEST(DecodeJSONReportTest, ReportsMalformedAndMistypedInput) {
    struct Case {
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"", "unexpected end of JSON input"},
        {"   ", "unexpected end of JSON input"},
        {R"({"results": [)", "unexpected end of JSON input"},
        {R"({"a": "abc)", "unexpected end of JSON input"},
        {"[-", "invalid character ' ' in numeric literal"},
        {"\xEF\xBB\xBF", "unexpected end of JSON input"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "invalid character '\xC3\xAF' looking for beginning of value"},
        {"\x85", "invalid character '\\u0085' looking for beginning of value"},
        {"\xA0", "invalid character '\\u00a0' looking for beginning of value"},
        {"{} x", "invalid character 'x' after top-level value"},
        {"{1: 2}", "invalid character '1' looking for beginning of object key string"},
        {R"({"a" 1})", "invalid character '1' after object key"},
        {R"({"a": 1 "b": 2})", "invalid character '\"' after object key:value pair"},
        {"[1 2]", "invalid character '2' after array element"},
        {R"({"a": tru})", "invalid character '}' in literal true (expecting 'e')"},
        {R"({"a": nul)", "invalid character ' ' in literal null (expecting 'l')"},
        {R"({"a": -})", "invalid character '}' in numeric literal"},
        {R"({"a": 1.})", "invalid character '}' after decimal point in numeric literal"},
        {R"({"a": 1e+})", "invalid character '}' in exponent of numeric literal"},
        {R"({"a": 01})", "invalid character '1' after object key:value pair"},
        {R"({"a": "\x"})", "invalid character 'x' in string escape code"},
        {R"({"a": "\u12g4"})", "invalid character 'g' in \\u hexadecimal character escape"},
        {"{\"a\": \"x\ny\"}", "invalid character '\\n' in string literal"},
        {"{\"a\": \x01}", "invalid character '\\x01' looking for beginning of value"},
        {std::string(10001, '['), "invalid character '[' exceeded max depth"},
        {"[]", "a report must be a JSON object, found a list"},
        {"\"report\"", "a report must be a JSON object, found a text"},
        {"null", "a report must be a JSON object, found null"},
        {R"({"rules_evaluated_count": 1.5})",
         "field rules_evaluated_count expects a whole number, found the number 1.5"},
        {R"({"rules_evaluated_count": 1e3})",
         "field rules_evaluated_count expects a whole number, found the number 1e3"},
        {R"({"processing_time_ms": 9223372036854775808})",
         "field processing_time_ms expects a whole number, found the number 9223372036854775808"},
        {R"({"summary": {"pass": "3"}})", "field summary.pass expects a whole number, found a text"},
        {R"({"structural_pass": 1})", "field structural_pass expects true or false, found the number 1"},
        {R"({"results": {}})", "field results expects a list of objects, found an object"},
        {R"({"results": [{}, "a.xml"]})", "field results[1] expects an object, found a text"},
        {R"({"online_dependent_unchecked": [1]})",
         "field online_dependent_unchecked[0] expects a text, found the number 1"},
        {R"({"coverage": []})", "field coverage expects an object, found a list"},
        {R"({"results": [{"errors": [{}, {"line": true}]}]})",
         "field results[0].errors[1].line expects a whole number, found true"},
        {R"({"results": [{"source_context": {"x": []}}]})",
         "field results[0].source_context is keyed by line numbers, found the key \"x\""},
        {R"({"results": [{"source_context": {"+-3": []}}]})",
         "field results[0].source_context is keyed by line numbers, found the key \"+-3\""},
        {R"({"results": [{"source_context": {"3": "line"}}]})",
         "field results[0].source_context expects a list of texts, found a text"},
    };
    for (const Case& c : cases) {
        ValidationResult decoded;
        const Error err = DecodeJSONReport(c.input, decoded);
        ASSERT_TRUE(err) << "input: " << c.input;
        EXPECT_EQ(*err, c.message) << "input: " << c.input.substr(0, 80);
    }
}

// render-pdf reads a report saved by validate: an object without the keys
// every such report has is refused, its missing keys named in the order a
// report writes them; a key in another letter case or given as null is there.
TEST(DecodeSavedReportTest, RefusesAnObjectWithoutTheReportsOwnKeys) {
    const std::string allMissing =
        "not a valmoro JSON report: missing keys validator_version, validation_timestamp, report_schema_version, "
        "sidecar_sha256, ruleset_id, ruleset_sha256, experimental_math_enabled, structural_pass, substantive_pass, "
        "rules_evaluated_count, online_dependent_unchecked, summary, results";
    const std::string saved = MarshalReport(testing::SampleResult());
    // The report without one of its members (and the comma that parted it).
    const auto without = [&saved](std::string_view key) {
        std::size_t at = saved.find("\n  \"" + std::string(key) + "\": ");
        std::size_t end = saved.find("\n  \"", at + 1);
        if (end == std::string::npos) {
            --at;  // the last member: the comma before it goes
            end = saved.rfind("\n}");
        }
        return saved.substr(0, at) + saved.substr(end);
    };
    struct Case {
        const char* name;
        std::string input;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"empty object", "{}", allMissing},
        {"object of another shape", R"({"a": 1})", allMissing},
        {"a report as validate wrote it", saved, std::nullopt},
        {"without its summary", without("summary"), "not a valmoro JSON report: missing key summary"},
        {"without its list of files", without("results"), "not a valmoro JSON report: missing key results"},
        {"a key in capitals", replaceAll(saved, "\"ruleset_id\"", "\"RULESET_ID\""), std::nullopt},
        {"a key given as null", replaceAll(without("summary"), "\"coverage\"", "\"summary\": null, \"coverage\""),
         std::nullopt},
        // What is wrong in the text itself is told first.
        {"mistyped field", R"({"summary": {"pass": "1"}})", "field summary.pass expects a whole number, found a text"},
        {"text cut short", "{", "unexpected end of JSON input"},
        {"not an object", "[]", "a report must be a JSON object, found a list"},
    };
    for (const Case& c : cases) {
        ValidationResult decoded;
        EXPECT_EQ(DecodeSavedReport(c.input, decoded), c.error) << c.name;
    }
    // The lenient reader of the format itself takes any object.
    ValidationResult decoded;
    EXPECT_EQ(DecodeJSONReport("{}", decoded), std::nullopt);
}

TEST(DecodeJSONReportTest, AcceptsNestingUpToTheLimit) {
    // 10000 levels parse; the error is then only about the shape.
    const std::string input = std::string(10000, '[') + std::string(10000, ']');
    ValidationResult decoded;
    const Error err = DecodeJSONReport(input, decoded);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "a report must be a JSON object, found a list");
}

TEST(DecodeJSONReportTest, DecodesEscapesAndRepairsText) {
    ValidationResult decoded;
    const std::string input =
        "{\"validator_version\": \"\\u017c\\ud83d\\ude00\\/\\ud800x\", \"preset_name\": \"a\xff" "b\"}";
    ASSERT_EQ(DecodeJSONReport(input, decoded), std::nullopt);
    EXPECT_EQ(decoded.ValidatorVersion, "\u017c\U0001F600/\uFFFDx");
    EXPECT_EQ(decoded.PresetName, "a\uFFFDb");
}

// The files of a report are decoded while the rest of the text is still being
// read; the error reported is the same as if the whole text had been read
// first: a syntax error anywhere, else the first type error in the text.
TEST(DecodeJSONReportTest, ReportsTheFirstErrorWhereverItStands) {
    struct Case {
        const char* name;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"type error before the results",
         R"({"summary": {"pass": "1"}, "results": [{"risk_score": "x"}], "interrupted": 1})",
         "field summary.pass expects a whole number, found a text"},
        {"type error inside the results",
         R"({"summary": {"pass": 1}, "results": [{}, {"risk_score": "x"}, {"status": 1}], "interrupted": 1})",
         "field results[1].risk_score expects a whole number, found a text"},
        {"type error after the results", R"({"results": [{}, {}], "interrupted": 1})",
         "field interrupted expects true or false, found the number 1"},
        {"list element that is no object after good ones", R"({"results": [{}, null, 7]})",
         "field results[2] expects an object, found the number 7"},
        {"syntax error after a type error in the results", R"({"results": [{"risk_score": "x"}], "summary": {]})",
         "invalid character ']' looking for beginning of object key string"},
        {"syntax error after a type error before the results", R"({"interrupted": 1, "results": [{}] x)",
         "invalid character 'x' after object key:value pair"},
        {"text cut short after a type error", R"({"results": [{"risk_score": "x"}, {)",
         "unexpected end of JSON input"},
        {"results named in another case", R"({"Results": [{}, {"RISK_SCORE": true}]})",
         "field results[1].risk_score expects a whole number, found true"},
        {"a second results list", R"({"results": [{}], "results": [{}, {}, {"path": 1}]})",
         "field results[2].path expects a text, found the number 1"},
        {"results of a file inside the results", R"({"results": [{"results": [{"path": 1}]}], "coverage": 1})",
         "field coverage expects an object, found the number 1"},
    };
    for (const Case& c : cases) {
        ValidationResult decoded;
        const Error err = DecodeJSONReport(c.input, decoded);
        ASSERT_TRUE(err) << c.name;
        EXPECT_EQ(*err, c.message) << c.name;
    }
}

// A results list decodes over what is there and is cut to its own length,
// null elements and null lists included.
TEST(DecodeJSONReportTest, ResultsListsReplaceOneAnother) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"longer list then shorter", R"({"results": [{"path": "a"}, {"path": "b"}, {}], "results": [{}, null]})",
         {"a", "b"}},
        {"shorter list then longer", R"({"results": [{"path": "a"}], "results": [null, {"path": "c"}]})", {"a", "c"}},
        {"empty list", R"({"results": [{"path": "a"}], "results": []})", {}},
        {"null list", R"({"results": [{"path": "a"}], "results": null})", {}},
        {"other keys around", R"({"x": [1, {"results": 2}], "results": [{"path": "a"}], "summary": {"pass": 4}})",
         {"a"}},
    };
    for (const Case& c : cases) {
        ValidationResult decoded;
        ASSERT_EQ(DecodeJSONReport(c.input, decoded), std::nullopt) << c.name;
        std::vector<std::string> paths;
        for (const FileResult& f : decoded.Results) paths.push_back(f.Path);
        EXPECT_EQ(paths, c.paths) << c.name;
    }
}

// The caller is told how far the text has been read for good: overwriting
// that part as soon as it is told changes nothing in what is decoded.
TEST(DecodeJSONReportTest, TellsHowFarTheTextIsReadForGood) {
    ValidationResult sample = testing::SampleResult();
    const FileResult file = sample.Results.at(0);
    // Enough files for the text to pass the step a few times.
    sample.Results.assign(1, file);
    const std::size_t perFile = MarshalReport(sample).size();
    sample.Results.assign(3 * kProgressStep / perFile + 1, file);
    std::string text = "\xEF\xBB\xBF" + MarshalReport(sample);
    ValidationResult whole;
    ASSERT_EQ(DecodeJSONReport(text, whole), std::nullopt);
    std::vector<std::size_t> told;
    ValidationResult decoded;
    const Error err = DecodeJSONReport(text, decoded, [&](std::size_t consumed) {
        told.push_back(consumed);
        text.replace(0, consumed, consumed, '#');
    });
    ASSERT_EQ(err, std::nullopt);
    ASSERT_GE(told.size(), 2u);
    for (std::size_t k = 0; k < told.size(); ++k) {
        EXPECT_LE(told[k], text.size());
        if (k > 0) {
            EXPECT_GE(told[k] - told[k - 1], kProgressStep);
        }
    }
    ASSERT_EQ(decoded.Results.size(), sample.Results.size());
    EXPECT_TRUE(MarshalReport(decoded) == MarshalReport(whole));  // too long for a readable difference
}

}  // namespace
}  // namespace valmoro::report
