// A large run keeps its evaluated files in a temporary store instead of in
// memory; on the built binary, every report format of a run that does so is the
// report of the same run held in memory: official examples, batch findings,
// schema errors with their explanations, and a store that cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;
using valmoro::testing::Child;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

namespace {

const fs::path kBase = fs::path(VALMORO_FIXTURES_DIR) / "logic" / "base_invoice.xml";
const fs::path kStructural = fs::path(VALMORO_FIXTURES_DIR) / "structural";
const fs::path kExamples = VALMORO_EXAMPLES_DIR;

// The parts of a report that differ from run to run: the time stamp and the
// processing time.
std::string stable(std::string report) {
    static const std::regex kVolatile(
        R"re("validation_timestamp": "[^"]*"|"processing_time_ms": [0-9]+|time_ms=[0-9]+| in [0-9]+ms)re");
    return std::regex_replace(report, kVolatile, "<volatile>");
}

class ResultStoreRun : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OFFICIAL_EXAMPLES();
        dir_ = fs::temp_directory_path() / ("valmoro-store-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "batch");
        // Two invoices with one number: a batch finding on each.
        fs::copy_file(kBase, dir_ / "batch" / "first.xml");
        fs::copy_file(kBase, dir_ / "batch" / "second.xml");
    }
    void TearDown() override { fs::remove_all(dir_); }

    struct Report {
        int exitCode;
        std::string text;
    };

    Report run(const std::vector<std::string>& formatArgs, const std::vector<std::string>& env) {
        const fs::path out = dir_ / "report.out";
        fs::remove(out);
        std::vector<std::string> args = {"validate", "--no-update-check", "--quiet"};
        args.insert(args.end(), formatArgs.begin(), formatArgs.end());
        for (const char* input : {"p2-too-long.xml", "missing-child.xml", "truncated.xml"}) {
            args.push_back((kStructural / input).string());
        }
        args.push_back(kExamples.string());
        args.push_back((dir_ / "batch").string());
        args.push_back("--output");
        args.push_back(out.string());
        Child::Options opts;
        opts.env = env;
        const auto result = RunValmoro(args, opts);
        return {result.exitCode, stable(readWholeFile(out))};
    }

    fs::path dir_;
};

TEST_F(ResultStoreRun, EveryFormatIsTheSameWithAndWithoutTheStore) {
    const std::vector<std::vector<std::string>> formats = {
        {"--format", "json"}, {"--format", "json", "--all-rules"}, {"--format", "text"},
        {"--format", "summary"}, {"--format", "csv"},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.back());
        const Report held = run(format, {"VALMORO_RESULT_STORE_FILES=1000000"});
        ASSERT_EQ(held.exitCode, 1);  // the structural fixtures fail their files
        ASSERT_GT(held.text.size(), 50U);
        const Report kept = run(format, {"VALMORO_RESULT_STORE_FILES=1"});
        EXPECT_EQ(kept.exitCode, held.exitCode);
        EXPECT_EQ(kept.text, held.text);
        // Without a temporary folder to write to, the run holds its files.
        const Report fallback = run(format, {"VALMORO_RESULT_STORE_FILES=1", "TMPDIR=/nonexistent/valmoro-test"});
        EXPECT_EQ(fallback.exitCode, held.exitCode);
        EXPECT_EQ(fallback.text, held.text);
    }
}

TEST_F(ResultStoreRun, KeptRunStillShowsBatchFindingsAndExplainedSchemaErrors) {
    const Report kept = run({"--format", "json"}, {"VALMORO_RESULT_STORE_FILES=1"});
    // A batch finding, attached after the files were put away, and the
    // knowledge base's explanation of a schema error, added before.
    EXPECT_NE(kept.text.find("\"classification_tag\": \"BATCH_CHECK\""), std::string::npos);
    EXPECT_NE(kept.text.find("\"suggestion_pl\""), std::string::npos);
}

}  // namespace
