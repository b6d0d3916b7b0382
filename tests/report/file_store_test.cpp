// The store of a large run's files: every report written from a run whose files
// are kept in the store is byte for byte the report of the same run held in
// memory, batch findings attached after the files were kept included.
#include "report/file_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "report/csv.hpp"
#include "report/json_writer.hpp"
#include "report/order.hpp"
#include "report/pdf/layout.hpp"
#include "report/sample_result.hpp"
#include "report/text_writer.hpp"

namespace valmoro::report {
namespace {

using testing::FailedRule;

// A text long enough to be kept as a reference when several findings share it.
const SharedText kSharedProse =
    SharedText(std::string("Faktura powinna zawierać numer nadany w ramach jednej lub więcej serii."));

// The sample run with a third file, the files' rules sharing prose, and the
// run's merged list as the run builds it (every file's rules in file order,
// stably sorted by rule ID and reason code).
ValidationResult sampleRun() {
    ValidationResult r = testing::SampleResult();
    FileResult c = NewXSDPassResult("C.xml");
    c.Path = "C.xml";
    c.TriggeredRules = {FailedRule("KSEF-BUS-043", "KSEF-BUS-043_TOTAL_MISMATCH_A", "info")};
    r.AddFileResult(c);
    for (FileResult& file : r.Results) {
        for (TriggeredRule& rule : file.TriggeredRules) rule.QuotePL = kSharedProse;
    }
    return r;
}

// A batch finding attached to file i after the files' own rules.
TriggeredRule batchFinding() {
    TriggeredRule finding = FailedRule("KSEF-BUS-201", "DUPLICATE_P2", "error");
    finding.ClassificationTag = "BATCH_CHECK";
    finding.EvidenceValue = "faktury/B.xml, C.xml";
    return finding;
}

void attachBatchFinding(ValidationResult& r, std::size_t i) { r.Results[i].TriggeredRules.push_back(batchFinding()); }

void mergeInMemory(ValidationResult& r) {
    r.TriggeredRules.clear();
    for (const FileResult& file : r.Results) {
        r.TriggeredRules.insert(r.TriggeredRules.end(), file.TriggeredRules.begin(), file.TriggeredRules.end());
    }
    std::stable_sort(r.TriggeredRules.begin(), r.TriggeredRules.end(), [](const auto& a, const auto& b) {
        return std::tie(a.RuleID, a.ReasonCode) < std::tie(b.RuleID, b.ReasonCode);
    });
}

// The same run with its first `keptFiles` files in a store, the batch findings
// attached afterwards as the run attaches them (a kept file gets them through
// its light record); with `twice`, file 0 gets one more in a second round.
ValidationResult keptRun(std::size_t keptFiles, bool twice = false, bool sorted = false) {
    ValidationResult r = sampleRun();
    if (sorted) SortFileResults(r.Results);
    r.TriggeredRules.clear();  // a run with a store holds its merged list as positions
    r.Store = FileStore::Open();
    EXPECT_NE(r.Store, nullptr);
    std::vector<FileResult> rest(r.Results.begin() + static_cast<std::ptrdiff_t>(keptFiles), r.Results.end());
    r.Results.resize(keptFiles);
    r.Store->Keep(r.Results);
    EXPECT_TRUE(r.Results.empty());
    r.Results = rest;
    ForEachFile(r, [twice](std::size_t i, FileResult& file) {
        if (i == 0 || i == 2) file.TriggeredRules.push_back(batchFinding());
        if (twice && i == 1) file.RulesEvaluatedCount += 4;
    });
    if (twice) {
        ForEachFile(r, [](std::size_t i, FileResult& file) {
            if (i == 0) file.TriggeredRules.push_back(batchFinding());
        });
    }
    r.Store->BuildMergedOrder(r);
    return r;
}

ValidationResult heldRun(bool twice = false, bool sorted = false) {
    ValidationResult r = sampleRun();
    if (sorted) SortFileResults(r.Results);
    attachBatchFinding(r, 0);
    attachBatchFinding(r, 2);
    if (twice) {
        attachBatchFinding(r, 0);
        r.Results[1].RulesEvaluatedCount += 4;
    }
    mergeInMemory(r);
    return r;
}

using Render = std::function<std::string(ValidationResult&)>;

// The PDF library stamps the moment of writing into the document's
// information dictionary; two renders a second apart differ only there.
std::string render(ValidationResult& r, const std::function<Error(ValidationResult&, std::ostream&)>& write) {
    std::ostringstream out;
    const Error error = write(r, out);
    EXPECT_FALSE(error) << *error;
    static const std::regex stamp(R"(/(CreationDate|ModDate) \(D:[^)]*\))");
    return std::regex_replace(out.str(), stamp, "/$1 (D:-)");
}

struct FormatCase {
    const char* name;
    std::function<Error(ValidationResult&, std::ostream&)> write;
};

const std::vector<FormatCase>& formats() {
    static const std::vector<FormatCase> cases = {
        {"json", [](ValidationResult& r, std::ostream& out) { return NewJSONEncoder().Encode(r, out); }},
        {"json all rules",
         [](ValidationResult& r, std::ostream& out) {
             JSONEncoder encoder = NewJSONEncoder();
             encoder.SetIncludeAllRules(true);
             return encoder.Encode(r, out);
         }},
        {"text", [](ValidationResult& r, std::ostream& out) { return WriteText(out, &r, false); }},
        {"summary", [](ValidationResult& r, std::ostream& out) { return WriteSummary(out, &r); }},
        {"csv", [](ValidationResult& r, std::ostream& out) { return WriteCSV(r, out); }},
        {"pdf",
         [](ValidationResult& r, std::ostream& out) {
             return pdf::writePDFAt(r, PDFOptions{}, out, std::chrono::system_clock::time_point{});
         }},
    };
    return cases;
}

TEST(FileStoreTest, EveryReportOfAKeptRunIsTheHeldRunsReport) {
    struct Layout {
        std::size_t keptFiles;
        bool twice;
        bool sorted;
    };
    // All files kept; the first only (the others held after it); none; all
    // kept with findings attached in two rounds; files that come in report
    // order (their names are then never read back), all kept or one.
    for (const Layout layout : {Layout{3, false, false}, Layout{1, false, false}, Layout{0, false, false},
                                Layout{3, true, false}, Layout{3, false, true}, Layout{1, false, true}}) {
        for (const FormatCase& format : formats()) {
            SCOPED_TRACE(std::string(format.name) + ", kept files " + std::to_string(layout.keptFiles) +
                         (layout.twice ? ", attached twice" : "") + (layout.sorted ? ", in order" : ""));
            ValidationResult held = heldRun(layout.twice, layout.sorted);
            ValidationResult kept = keptRun(layout.keptFiles, layout.twice, layout.sorted);
            const std::string expected = render(held, format.write);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(render(kept, format.write), expected);
        }
    }
}

TEST(FileStoreTest, KeptFilesAreLightAndCountedAsBefore) {
    ValidationResult held = heldRun();
    ValidationResult kept = keptRun(3);
    ASSERT_EQ(kept.Store->Count(), 3U);
    EXPECT_TRUE(kept.Results.empty());
    EXPECT_EQ(kept.FileCount(), 3U);
    for (std::size_t i = 0; i < held.Results.size(); ++i) {
        const FileResult light = kept.Store->Light(i);
        const FileResult& whole = held.Results[i];
        EXPECT_EQ(std::tie(light.Status, light.BlockerReason, light.StructuralPass, light.SubstantivePass),
                  std::tie(whole.Status, whole.BlockerReason, whole.StructuralPass, whole.SubstantivePass));
        EXPECT_TRUE(light.Path.empty() && light.TriggeredRules.empty() && light.Errors.empty() &&
                    light.Hints.empty() && light.SourceContext.empty() && light.FileSHA256.empty());
        FileResult loaded;
        ASSERT_FALSE(kept.Store->Load(i, loaded));
        EXPECT_EQ(std::tie(loaded.Filename, loaded.FilePath, loaded.Path),
                  std::tie(whole.Filename, whole.FilePath, whole.Path));
        const FileCounts a = CountFile(held, i);
        const FileCounts b = CountFile(kept, i);
        EXPECT_EQ(std::tie(a.errors, a.hints, a.failedErrors, a.failedWarnings, a.failedOther),
                  std::tie(b.errors, b.hints, b.failedErrors, b.failedWarnings, b.failedOther));
        EXPECT_EQ(RiskScoreOf(a), whole.ComputeRiskScore());
    }
    // The run's union of unchecked online rules survives the files' lists.
    EXPECT_EQ(kept.Store->OnlineDependentUnchecked(), std::vector<std::string>{"KSEF-BUS-090"});
}

TEST(FileStoreTest, ProseSharedByManyFindingsIsReadBackAsOneCopy) {
    ValidationResult kept = keptRun(3);
    FileResult b;
    FileResult c;
    ASSERT_FALSE(kept.Store->Load(0, b));
    ASSERT_FALSE(kept.Store->Load(2, c));
    ASSERT_FALSE(b.TriggeredRules.empty());
    ASSERT_FALSE(c.TriggeredRules.empty());
    EXPECT_EQ(b.TriggeredRules.front().QuotePL, kSharedProse);
    EXPECT_TRUE(b.TriggeredRules.front().QuotePL.sharesWith(c.TriggeredRules.front().QuotePL));
    // A file's own text is read back whole, not shared.
    EXPECT_EQ(b.TriggeredRules.front().EvidenceValue, "P_15=100.00\tsum=99.99");
}

TEST(FileStoreTest, NoStoreWithoutAWritableTemporaryFolder) {
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TMPDIR", "/nonexistent/valmoro-store-test", 1);
    const std::unique_ptr<FileStore> store = FileStore::Open();
    if (before != nullptr) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(store, nullptr);
}

TEST(FileStoreTest, LoadingEveryFileBackGivesTheHeldRun) {
    ValidationResult held = heldRun();
    ValidationResult kept = keptRun(3);
    ASSERT_FALSE(LoadAllFiles(kept));
    EXPECT_EQ(kept.Store, nullptr);
    EXPECT_EQ(MarshalReport(kept), MarshalReport(held));
}

}  // namespace
}  // namespace valmoro::report
