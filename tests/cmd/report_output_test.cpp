/*
 * Tests renderResultBytes, which renders a ValidationResult into a byte buffer by format name or
 * returns an error, and RedirectWarning, which warns at most once when text-like output goes to a
 * redirected standard output.
 */
#include "cmd/report_output.hpp"

#include <gtest/gtest.h>

#include "cmd/console.hpp"

namespace cmd = valmoro::cmd;

namespace {

TEST(ReportOutput, UnknownFormatRendersNothing) {
    valmoro::report::ValidationResult result = valmoro::report::NewValidationResult("1.0.0", "r", "");
    const auto rendered = cmd::renderResultBytes(result, "xml", false, nullptr);
    ASSERT_TRUE(rendered.error);
    EXPECT_EQ(*rendered.error, "unknown format: xml");
    EXPECT_TRUE(rendered.bytes.empty());
}

TEST(ReportOutput, RendersEachFormatIntoMemory) {
    valmoro::report::ValidationResult result = valmoro::report::NewValidationResult("1.0.0", "r", "");
    for (const char* format : {"text", "summary", "json", "csv", "pdf"}) {
        // Even an empty result gives bytes in each of the five known formats.
        const auto rendered = cmd::renderResultBytes(result, format, false, nullptr);
        EXPECT_FALSE(rendered.error) << format << ": " << rendered.error.value_or("");
        EXPECT_FALSE(rendered.bytes.empty()) << format;
    }
}

TEST(ReportOutput, RedirectWarningOnlyForTextLikeFormatsWithoutOutputAndOnlyOnce) {
    // The warning depends on standard output not being a terminal, so nothing can be checked
    // otherwise.
    if (cmd::StdoutIsTerminal()) GTEST_SKIP() << "needs standard output redirected";
    cmd::RedirectWarning latch;
    ::testing::internal::CaptureStderr();
    // PDF output and an explicit output file draw no warning and leave the latch unused; the empty
    // format then warns once and csv stays silent.
    latch.warnIfStdoutRedirectedOnce("pdf", "");
    latch.warnIfStdoutRedirectedOnce("json", "r.json");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ::testing::internal::CaptureStderr();
    latch.warnIfStdoutRedirectedOnce("", "");
    latch.warnIfStdoutRedirectedOnce("csv", "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: stdout redirect detected. Use --output for byte-identical output.\n");
}

}  // namespace
