// JSON report: the exact bytes for a hand-built run, omission rules, the
// all-rules switch, string escapes and write failures.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "report/json_text.hpp"
#include "report/json_writer.hpp"
#include "report/sample_result.hpp"

namespace valmoro::report {
namespace {

// Sorted, passed rules dropped, violation counts set; "<", ">" and "&" raw,
// invalid UTF-8 as \ufffd, source context keys in text order ("12" < "9").
constexpr std::string_view kSampleReport = R"json({
  "validator_version": "1.4.0",
  "validation_timestamp": "2026-01-25T10:11:12Z",
  "report_schema_version": "1.1",
  "sidecar_sha256": "",
  "ruleset_id": "FA3_XSD_2026-01-25_v1.0.0",
  "ruleset_sha256": "c0ffee",
  "preset_name": "strict",
  "experimental_math_enabled": false,
  "structural_pass": false,
  "substantive_pass": false,
  "rules_evaluated_count": 7,
  "online_dependent_unchecked": [
    "KSEF-BUS-012",
    "KSEF-BUS-090"
  ],
  "triggered_rules": [
    {
      "rule_id": "KSEF-BUS-201",
      "result": "FAIL",
      "severity": "error",
      "classification_tag": "BATCH_CHECK",
      "reason_code": "DUPLICATE_P2",
      "source_ref": "",
      "quote_hash": ""
    }
  ],
  "processing_time_ms": 42,
  "summary": {
    "total_files": 2,
    "pass": 1,
    "fail": 1,
    "hint_count": 1,
    "error_count": 2,
    "warning_count": 1,
    "xsd_error_count": 2
  },
  "coverage": {
    "rules_evaluated": 124,
    "schema_version": "FA(3) 1-0E",
    "registry_version": "2026.01"
  },
  "results": [
    {
      "filename": "a.xml",
      "file_path": "faktury/a.xml",
      "path": "faktury/a.xml",
      "file_sha256": "e3b0",
      "status": "PASS",
      "structural_pass": true,
      "substantive_pass": true,
      "rules_evaluated_count": 4,
      "violation_count": 0,
      "risk_score": 0,
      "online_dependent_unchecked": [],
      "errors": [],
      "hints": []
    },
    {
      "filename": "B.xml",
      "file_path": "faktury/B.xml",
      "path": "faktury/B.xml",
      "file_sha256": "5d41",
      "status": "FAIL",
      "structural_pass": false,
      "substantive_pass": false,
      "rules_evaluated_count": 3,
      "violation_count": 2,
      "risk_score": 65,
      "online_dependent_unchecked": [
        "KSEF-BUS-090"
      ],
      "triggered_rules": [
        {
          "rule_id": "KSEF-BUS-043",
          "result": "FAIL",
          "severity": "warning",
          "reason_code": "KSEF-BUS-043_TOTAL_MISMATCH_A",
          "source_ref": "art. 106e",
          "quote_hash": "cd34"
        },
        {
          "rule_id": "KSEF-BUS-043",
          "result": "FAIL",
          "severity": "error",
          "classification_tag": "GOV_MANDATED",
          "reason_code": "KSEF-BUS-043_TOTAL_MISMATCH_B",
          "source_ref": "art. 106e ust. 1 pkt 15",
          "quote_hash": "ab12",
          "source_url": "https://example.invalid/ustawa.pdf",
          "problem_pl": "Suma <P_15> & pozycje się nie zgadzają",
          "problem_en": "Total <P_15> & lines differ",
          "fix_pl": "Popraw P_15",
          "fix_en": "Correct P_15",
          "evidence_value": "P_15=100.00\tsum=99.99",
          "evidence_path": "/Faktura/Fa/P_15",
          "evidence_line": 12,
          "evidence_type": "value",
          "source_page": 48,
          "legal_basis": [
            {
              "title_pl": "Ustawa o VAT",
              "title_en": "VAT Act",
              "excerpt_pl": "Faktura powinna zawierać…",
              "excerpt_en": "An invoice should contain…",
              "source": "Dz.U. 2024 poz. 361",
              "page": 12,
              "source_en": "Journal of Laws 2024 item 361",
              "page_en": 3
            },
            {
              "title_pl": "Broszura FA(3)",
              "title_en": "",
              "excerpt_pl": "P_15",
              "source": "broszura"
            }
          ]
        }
      ],
      "errors": [
        {
          "code": "FA3-XSD-E001",
          "xpath": "/Faktura/Fa/P_2",
          "line": 9,
          "column": 3,
          "message_pl": "Niedozwolona wartość",
          "message_en": "Value not allowed",
          "suggestion_pl": "Użyj jednej z wartości",
          "schema_facet": "enumeration",
          "schema_allowed": [
            "1",
            "2"
          ],
          "source_url": "https://example.invalid/schemat.xsd"
        },
        {
          "code": "FA3-XSD-E001",
          "xpath": "/Faktura/Fa/P_2",
          "line": 12,
          "column": 7,
          "node_name": "P_2",
          "message_pl": "Dokument nie jest zgodny ze schematem FA(3)",
          "message_en": "Invalid value",
          "value": "bad\ufffd\u0001\b\f\u2028x",
          "raw_libxml2_message": "Element 'P_2': [facet 'maxLength'] too long.",
          "schema_type": "TZnakowy",
          "schema_facet": "maxLength",
          "schema_constraint": "256"
        }
      ],
      "hints": [
        {
          "code": "HINT-P2",
          "xpath": "/Faktura/Fa/P_2",
          "line": 9,
          "column": 3,
          "message_pl": "Numer faktury",
          "message_en": "Invoice number",
          "suggestion_pl": "Nadaj numer"
        }
      ],
      "source_context": {
        "12": [
          "<P_2>x</P_2>"
        ],
        "9": [
          "<a>",
          "<b>"
        ]
      }
    }
  ]
}
)json";

// Encode signals failure with an Error that is false on success. The expected bytes pin the key
// order, the two-space indent and the final newline. They also pin which empty fields are dropped:
// source_ref and quote_hash are printed as "" while classification_tag is left out of the first
// KSEF-BUS-043 entry.
TEST(JSONEncoderTest, WritesTheSampleReportByteForByte) {
    // SampleResult gives a run with its files unsorted and passed rules mixed in. Whatever Encode
    // changes can then be read back from `result`.
    ValidationResult result = testing::SampleResult();
    std::ostringstream out;
    EXPECT_FALSE(NewJSONEncoder().Encode(result, out));
    EXPECT_EQ(out.str(), kSampleReport);
}

// Encode changes its argument, not a copy. It reorders Results and removes PASS entries from the
// run-level TriggeredRules and from each file's TriggeredRules.
TEST(JSONEncoderTest, DropsPassedRulesFromTheCallersResult) {
    ValidationResult result = testing::SampleResult();
    std::ostringstream out;
    ASSERT_FALSE(NewJSONEncoder().Encode(result, out));
    // Only KSEF-BUS-201, the run-level failing rule in the expected JSON, is left.
    EXPECT_EQ(result.TriggeredRules.size(), 1u);
    // In byte order "B.xml" would come first, since 'B' is 0x42 and 'a' is 0x61. So the order
    // checked here is not a plain byte comparison of filenames.
    EXPECT_EQ(result.Results[0].Filename, "a.xml");  // sorted in place
    // The only rule on a.xml was a PASS, and the all-rules test shows it. Pruning leaves the list
    // empty, which prints as "triggered_rules" being absent from that file's entry.
    EXPECT_TRUE(result.Results[0].TriggeredRules.empty());
    // B.xml keeps its two failing KSEF-BUS-043 entries. Its PASS entry, KSEF-BUS-010, is removed.
    EXPECT_EQ(result.Results[1].TriggeredRules.size(), 2u);
}

// With the switch on, no rule is pruned, but ViolationCount is still worked out from failures
// alone.
TEST(JSONEncoderTest, AllRulesKeepsPassedRulesAndCountsOnlyFailures) {
    ValidationResult result = testing::SampleResult();
    JSONEncoder encoder = NewJSONEncoder();
    // Encode is where pruning happens, so the switch has to be set before calling it.
    encoder.SetIncludeAllRules(true);
    std::ostringstream out;
    ASSERT_FALSE(encoder.Encode(result, out));
    const FileResult& a = result.Results[0];
    const FileResult& b = result.Results[1];
    EXPECT_EQ(a.TriggeredRules.size(), 1u);
    EXPECT_EQ(a.ViolationCount, 0);
    // The PASS rule KSEF-BUS-010 stays on B.xml and is ordered ahead of the two KSEF-BUS-043
    // entries.
    ASSERT_EQ(b.TriggeredRules.size(), 3u);
    EXPECT_EQ(b.TriggeredRules[0].RuleID, "KSEF-BUS-010");
    // The count is 2 and not 3, because the kept PASS rule adds nothing to the violation count.
    EXPECT_EQ(b.ViolationCount, 2);
    // The run-level list now holds its PASS rule as well as KSEF-BUS-201.
    EXPECT_EQ(result.TriggeredRules.size(), 2u);
    // This is a substring search. The six-space indent ties it to a file entry rather than the run
    // level, and reason_code follows severity directly because this rule has no classification
    // tag.
    EXPECT_NE(out.str().find(R"(      "triggered_rules": [
        {
          "rule_id": "KSEF-BUS-010",
          "result": "PASS",
          "severity": "error",
          "reason_code": "OK",)"),
              std::string::npos);
}

// In a run with no files, the arrays (online_dependent_unchecked, results) are still printed as
// []. Fields that are optional or empty, such as preset_name, triggered_rules, processing_time_ms
// and coverage, are left out.
TEST(JSONEncoderTest, EmptyRunKeepsItsListsAndOmitsTheRest) {
    // The empty third argument becomes "ruleset_sha256": "". This shows the key is written even
    // when it has no value.
    ValidationResult result = NewValidationResult("1.0.0", "FA3_XSD_2026-01-25_v1.0.0", "");
    result.ValidationTimestamp = "2026-01-25T10:11:12Z";
    // NewValidationResult otherwise stores the hash of the running executable, which differs from
    // build to build. Clearing it keeps the expected bytes fixed.
    result.SidecarSHA256 = "";
    std::ostringstream out;
    ASSERT_FALSE(NewJSONEncoder().Encode(result, out));
    // structural_pass true and substantive_pass false are the constructor defaults that model_test
    // also checks.
    EXPECT_EQ(out.str(), R"({
  "validator_version": "1.0.0",
  "validation_timestamp": "2026-01-25T10:11:12Z",
  "report_schema_version": "1.1",
  "sidecar_sha256": "",
  "ruleset_id": "FA3_XSD_2026-01-25_v1.0.0",
  "ruleset_sha256": "",
  "experimental_math_enabled": false,
  "structural_pass": true,
  "substantive_pass": false,
  "rules_evaluated_count": 0,
  "online_dependent_unchecked": [],
  "summary": {
    "total_files": 0,
    "pass": 0,
    "fail": 0,
    "hint_count": 0,
    "error_count": 0,
    "warning_count": 0,
    "xsd_error_count": 0
  },
  "results": []
}
)");
}

// Go's encoder (1.22 and later, HTML escaping off) is the reference: \b and \f
// use their short escapes (before Go 1.22 they were \u0008 and \u000c), other
// controls \u00XX in lower-case hex, DEL and non-ASCII text raw except U+2028
// and U+2029, each invalid UTF-8 byte (also of an encoded surrogate or an
// overlong form) one \ufffd.
TEST(JSONQuoteTest, EscapesLikeTheEstablishedEncoder) {
    // Each case keeps views into string literals, so nothing is copied and the literals outlive
    // the loop.
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // The input that holds a NUL byte is built with an explicit length of 5. Built from the
    // literal alone, the view would end at the first zero byte.
    const Case cases[] = {
        {"plain <a> & 'b'", R"("plain <a> & 'b'")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\n\r\t", R"("\n\r\t")"},
        {"\b\f", R"("\b\f")"},
        {std::string_view("\x00\x01\x1b\x1f\x7f", 5), "\"\\u0000\\u0001\\u001b\\u001f\x7f\""},
        {"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xe2\x82\xac \xf0\x9f\x98\x80", "\"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"\u2028\u2029\u2027", "\"\\u2028\\u2029\u2027\""},
        {"a\xff" "b", R"("a\ufffdb")"},
        {"\xe2\x82", R"("\ufffd\ufffd")"},
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"\xc0\x80", R"("\ufffd\ufffd")"},
        {"", R"("")"},
        // Long texts are scanned eight bytes at a time: what needs an escape or
        // a check after a run of plain words, at the end, or split over two.
        {"abcdefghijklmnop\"q", R"("abcdefghijklmnop\"q")"},
        {"abcdefghijklmno\x01", R"("abcdefghijklmno\u0001")"},
        {"abcdefg\\hijklmn\x7f", "\"abcdefg\\\\hijklmn\x7f\""},
        {"abcdefg\xc5\xbcijklmn", "\"abcdefg\xc5\xbcijklmn\""},
        {"abcdefgh\xe2\x80\xa8ijklmnopqr", R"("abcdefgh\u2028ijklmnopqr")"},
        {"abcdefgh\xf4\x90\x80\x80", R"("abcdefgh\ufffd\ufffd\ufffd\ufffd")"},
        {"abcdefghijklmnopqrstuvwxyz0123456789 ~", R"("abcdefghijklmnopqrstuvwxyz0123456789 ~")"},
        // ... and sixteen at a time where the processor allows: a byte to look
        // at as the first, the last and a middle byte of a block, and after
        // whole blocks and words of plain bytes.
        {"\"bcdefghijklmnopqrstuvwxyz0123456", R"("\"bcdefghijklmnopqrstuvwxyz0123456")"},
        {"abcdefghijklmno\\qrstuvwxyz0123456", R"("abcdefghijklmno\\qrstuvwxyz0123456")"},
        {"abcdefg\x1fijklmnopqrstuvwxyz0123456", R"("abcdefg\u001fijklmnopqrstuvwxyz0123456")"},
        {"abcdefghijklmnopqrstuvwxyz012345\x80", R"("abcdefghijklmnopqrstuvwxyz012345\ufffd")"},
        {"abcdefghijklmnopqrstuvwxyz01234\xc3\xb3 and more after it",
         "\"abcdefghijklmnopqrstuvwxyz01234\xc3\xb3 and more after it\""},
        {"abcdefghijklmnopqrstuvwx\tz", R"("abcdefghijklmnopqrstuvwx\tz")"},
        {"0123456789abcdef\x7f\x20!#$%&'()*+,-./:;<=>?@[]^_`{|}~",
         "\"0123456789abcdef\x7f !#$%&'()*+,-./:;<=>?@[]^_`{|}~\""},
    };
    // A fresh string is used for each case. AppendQuoted appends, adding both surrounding quotes
    // itself, so `out` must equal the expected text exactly.
    for (const Case& c : cases) {
        std::string out;
        json::AppendQuoted(out, c.in);
        // On failure the raw input bytes, control and invalid bytes included, are streamed into
        // the message.
        EXPECT_EQ(out, c.out) << "input: " << c.in;
    }
}

// A stream that cannot be written makes Encode return an Error naming the report write rather than
// report success.
TEST(JSONEncoderTest, ReturnsTheWriteFailure) {
    ValidationResult result = testing::SampleResult();
    std::ostringstream out;
    // With badbit set in advance every insertion fails. An ostringstream throws no exceptions by
    // default, so the encoder has to detect the failure from the stream state.
    out.setstate(std::ios::badbit);
    // The Error is tested for truth and then searched with ->find, so it holds a std::string only
    // when something failed.
    const Error err = NewJSONEncoder().Encode(result, out);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("write report"), std::string::npos);
}

}  // namespace
}  // namespace valmoro::report
