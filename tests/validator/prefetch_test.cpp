// Validation ahead of the run: the outcomes are those of one file at a time, in
// the announced order, each file keeps its own time limit, and a request out of
// order or a clean-up in the middle of the list still behaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "validator/engine.hpp"
#include "validator/temp_folder.hpp"

namespace valmoro::validator {
namespace {

using testing::structuralFixture;

EngineOptions isolated() {
    EngineOptions options;
    options.environment = [](const std::string&) { return std::string{}; };
    return options;
}

// Everything of an outcome that a report or the business rules can see.
std::string describe(const FileValidation& v) {
    std::string out = std::to_string(v.exitCode) + "|" + v.result.Status + "|" + v.result.Filename + "|" +
                      v.result.Path + "|" + v.result.FileSHA256 + "|" + (v.content ? *v.content : "<none>");
    for (const report::ValidationError& e : v.result.Errors) {
        out += "|" + e.Code + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ":" + e.NodeName + ":" +
               e.MessageEN + ":" + e.RawLibxml2Msg;
    }
    for (const auto& [line, lines] : v.result.SourceContext) out += "|" + std::to_string(line);
    return out;
}

std::vector<std::string> mixedFiles() {
    return {structuralFixture("valid.xml"),     structuralFixture("nip-pattern.xml"),
            structuralFixture("truncated.xml"), structuralFixture("wrong-root.xml"),
            structuralFixture("no-such.xml"),   structuralFixture("bom.xml"),
            structuralFixture("signed.xml"),    structuralFixture("valid.xml")};
}

TEST(EnginePrefetch, OutcomesAreThoseOfOneFileAtATime) {
    Engine single(isolated());
    ASSERT_FALSE(single.Initialize(""));
    Engine ahead(isolated());
    ASSERT_FALSE(ahead.Initialize(""));

    const std::vector<std::string> files = mixedFiles();
    ahead.Prefetch(files);
    for (const std::string& path : files) {
        EXPECT_EQ(describe(ahead.ValidateFile(path)), describe(single.ValidateFile(path))) << path;
    }
}

// A long list announced a few files at a time, as a run announces it, gives the
// same outcomes; the files validated ahead are the announced ones only.
TEST(EnginePrefetch, ListAnnouncedInPartsGivesTheSameOutcomes) {
    Engine single(isolated());
    ASSERT_FALSE(single.Initialize(""));
    Engine ahead(isolated());
    ASSERT_FALSE(ahead.Initialize(""));

    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        for (const std::string& path : mixedFiles()) files.push_back(path);
    }
    const std::size_t step = std::max<std::size_t>(ahead.PrefetchAhead(files.size()), 1);
    std::size_t announced = std::min(step, files.size());
    ahead.Prefetch({files.begin(), files.begin() + static_cast<std::ptrdiff_t>(announced)}, files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(describe(ahead.ValidateFile(files[i])), describe(single.ValidateFile(files[i]))) << files[i];
        if (announced < files.size()) ahead.PrefetchAlso(files[announced++]);
    }
    EXPECT_EQ(ahead.PrefetchAhead(1), 0U);  // one file: nothing to validate ahead
}

TEST(EnginePrefetch, RequestOutOfOrderIsAnsweredAsAsked) {
    Engine engine(isolated());
    ASSERT_FALSE(engine.Initialize(""));
    const std::string valid = structuralFixture("valid.xml");
    const std::string broken = structuralFixture("nip-pattern.xml");
    engine.Prefetch({valid, broken});
    EXPECT_EQ(engine.ValidateFile(broken).result.Errors.at(0).NodeName, "NIP");
    EXPECT_EQ(engine.ValidateFile(valid).result.Status, "PASS");
}

TEST(EnginePrefetch, EachFileKeepsItsOwnTimeLimit) {
    // The worker on valid.xml is held until the run has given up on it, so the
    // time limit is certain to pass first whatever the machine's speed; the
    // limit leaves the other files ample time on a loaded machine.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    EngineOptions options = isolated();
    options.fileTimeout = std::chrono::seconds(1);
    options.beforePipeline = [released](const std::string& path) {
        if (path.ends_with("/valid.xml")) released.wait();
    };
    auto engine = std::make_unique<Engine>(options);
    ASSERT_FALSE(engine->Initialize(""));

    const std::string stuck = structuralFixture("valid.xml");
    const std::vector<std::string> files = {structuralFixture("nip-pattern.xml"), stuck, structuralFixture("bom.xml"),
                                            structuralFixture("wrong-root.xml")};
    engine->Prefetch(files);
    EXPECT_EQ(engine->ValidateFile(files[0]).result.Errors.at(0).NodeName, "NIP");
    const FileValidation late = engine->ValidateFile(stuck);
    EXPECT_EQ(late.exitCode, 1);
    ASSERT_EQ(late.result.Errors.size(), 1u);
    EXPECT_EQ(late.result.Errors[0].MessageEN, "File validation timed out (>1s): " + stuck);
    EXPECT_FALSE(late.content);
    // The files after it do not wait for the abandoned worker.
    EXPECT_EQ(engine->ValidateFile(files[2]).result.Errors.at(0).Code, "FA3-ENC-E002");  // validated, not timed out
    EXPECT_EQ(engine->ValidateFile(files[3]).exitCode, 1);

    engine->Cleanup();
    engine.reset();
    release.set_value();  // the abandoned worker finishes on its own
}

TEST(EnginePrefetch, CleanupInTheMiddleOfTheList) {
    Engine engine(isolated());
    ASSERT_FALSE(engine.Initialize(""));
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) files.push_back(structuralFixture(i % 2 ? "valid.xml" : "nip-pattern.xml"));
    engine.Prefetch(files);
    EXPECT_EQ(engine.ValidateFile(files[0]).exitCode, 1);
    engine.Cleanup();  // an interrupted run: the files still ahead are dropped
    const FileValidation after = engine.ValidateFile(files[1]);
    EXPECT_EQ(after.exitCode, 1);
    EXPECT_EQ(after.result.Errors.at(0).RawLibxml2Msg, "schema not parsed: call ParseSchema() first");
}

TEST(EnginePrefetch, CleanupDoesNotWaitForAFileUnderWay) {
    // An interrupted run ends with files still being validated ahead; they are
    // not in its report, so the end of the run must not wait for them.
    auto started = std::make_shared<std::promise<void>>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    EngineOptions options = isolated();
    options.fileTimeout = std::chrono::seconds(20);  // longer than the test allows Cleanup
    options.beforePipeline = [started, released](const std::string& path) {
        if (path.ends_with("/valid.xml")) {
            started->set_value();
            released.wait();
        }
    };
    auto engine = std::make_unique<Engine>(options);
    ASSERT_FALSE(engine->Initialize(""));
    const std::vector<std::string> files = {structuralFixture("nip-pattern.xml"), structuralFixture("valid.xml"),
                                            structuralFixture("bom.xml")};
    engine->Prefetch(files);
    EXPECT_EQ(engine->ValidateFile(files[0]).exitCode, 1);
    started->get_future().wait();

    auto cleanup = std::async(std::launch::async, [&engine] { engine->Cleanup(); });
    EXPECT_EQ(cleanup.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    cleanup.wait();
    engine.reset();
    release.set_value();  // the abandoned worker finishes on its own
}

}  // namespace
}  // namespace valmoro::validator
