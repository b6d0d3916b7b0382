// The engine end to end on fixture files: what each kind of file yields (result,
// exit code, bytes), schema set start-up failures, clean-up, the time limit,
// the fault handler and how the run waits for a busy worker.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <thread>
#include <future>
#include <string>

#include "schema/checksum.hpp"
#include "support/official_examples.hpp"
#include "validator/engine.hpp"
#include "validator/pipeline.hpp"
#include "validator/temp_folder.hpp"

namespace valmoro::validator {
namespace {

using testing::readFile;
using testing::structuralFixture;

schema::EnvironmentLookup noEnvironment() {
    return [](const std::string&) { return std::string{}; };
}

EngineOptions isolated() {
    EngineOptions options;
    options.environment = noEnvironment();
    return options;
}

// One initialised engine (embedded set) for the suite: compiled once, as in a run.
class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine_ = new Engine(isolated());
        ASSERT_FALSE(engine_->Initialize(""));
    }
    static void TearDownTestSuite() { delete engine_; }
    static Engine* engine_;
};

Engine* EngineTest::engine_ = nullptr;

TEST_F(EngineTest, ValidInvoicePasses) {
    const std::string path = structuralFixture("valid.xml");
    const FileValidation v = engine_->ValidateFile(path);
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.result.Status, "PASS");
    EXPECT_TRUE(v.result.Errors.empty());
    EXPECT_EQ(v.result.Filename, "valid.xml");
    EXPECT_EQ(v.result.Path, path);
    const std::string bytes = readFile(path);
    EXPECT_EQ(v.result.FileSHA256, schema::ComputeSHA256(bytes));
    ASSERT_TRUE(v.content);
    EXPECT_EQ(*v.content, bytes);
    EXPECT_TRUE(v.result.SourceContext.empty());
    EXPECT_EQ(engine_->GetSchemas()->RulesetID, "FA3_XSD_2026-01-25_v1.0.0");
}

TEST_F(EngineTest, OfficialExamplesPass) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VALMORO_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        ++count;
        const FileValidation v = engine_->ValidateFile(entry.path().string());
        EXPECT_EQ(v.exitCode, 0) << entry.path() << ": "
                                 << (v.result.Errors.empty() ? "" : v.result.Errors[0].RawLibxml2Msg);
    }
    EXPECT_EQ(count, 27);
}

TEST_F(EngineTest, BundledExamples) {
    const std::string dir = std::string(VALMORO_SOURCE_DIR) + "/examples/";
    EXPECT_EQ(engine_->ValidateFile(dir + "faktura-poprawna.xml").exitCode, 0);
    const FileValidation bad = engine_->ValidateFile(dir + "faktura-bledna.xml");
    EXPECT_EQ(bad.exitCode, 1);
    ASSERT_EQ(bad.result.Errors.size(), 1u);
    EXPECT_EQ(bad.result.Errors[0].NodeName, "NIP");
    EXPECT_EQ(bad.result.Errors[0].Value, "183016613");
}

TEST_F(EngineTest, ByteOrderMarkIsNotPartOfTheDigestOrTheBytes) {
    const FileValidation v = engine_->ValidateFile(structuralFixture("bom.xml"));
    // Valid otherwise, but KSeF refuses the mark: one finding of its own, and
    // the bytes still go on to the business rules.
    EXPECT_EQ(v.exitCode, 1);
    ASSERT_EQ(v.result.Errors.size(), 1u);
    EXPECT_EQ(v.result.Errors[0].Code, "FA3-ENC-E002");
    const std::string withoutMark = readFile(structuralFixture("bom.xml")).substr(3);
    EXPECT_EQ(v.result.FileSHA256, schema::ComputeSHA256(withoutMark));
    ASSERT_TRUE(v.content);
    EXPECT_EQ(*v.content, withoutMark);
}

TEST_F(EngineTest, SignatureIsRemovedForValidationOnly) {
    const std::string signedBytes = readFile(structuralFixture("signed.xml"));
    const FileValidation v = engine_->ValidateFile(structuralFixture("signed.xml"));
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.result.FileSHA256, schema::ComputeSHA256(signedBytes));
    ASSERT_TRUE(v.content);
    EXPECT_EQ(*v.content, signedBytes);

    // Lines and source context are those of the file as it is: the NIP after
    // the five-line signature is on line 28.
    const FileValidation bad = engine_->ValidateFile(structuralFixture("signed-nip-pattern.xml"));
    ASSERT_EQ(bad.result.Errors.size(), 1u);
    EXPECT_EQ(bad.result.Errors[0].Line, 28);
    ASSERT_TRUE(bad.result.SourceContext.count(28));
    const auto& context = bad.result.SourceContext.at(28);
    EXPECT_TRUE(std::any_of(context.begin(), context.end(),
                            [](const std::string& l) { return l.find("0830166138") != std::string::npos; }));
    ASSERT_TRUE(bad.content);
    EXPECT_NE(bad.content->find("ds:Signature"), std::string::npos);
}

TEST_F(EngineTest, FailuresBeforeSchemaValidation) {
    struct Case {
        const char* fixture;
        const char* code;
        int exitCode;
        bool digest;  // FileSHA256 set
        int line;
    };
    const Case cases[] = {
        {"no-such-file.xml", "FA3-IO-E001", 12, false, 0},
        {"non-utf8.xml", "FA3-ENC-E001", 12, false, 0},
        {"windows-1250.xml", "FA3-ENC-E001", 1, true, 1},
        {"wrong-root.xml", "FA3-XML-E001", 1, true, 0},
        {"mismatched-end-tag.xml", "FA3-XML-E001", 1, true, 36},
        {"truncated.xml", "FA3-XML-E002", 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = structuralFixture(c.fixture);
        const FileValidation v = engine_->ValidateFile(path);
        EXPECT_EQ(v.exitCode, c.exitCode);
        EXPECT_EQ(v.result.Status, "FAIL");
        EXPECT_FALSE(v.result.StructuralPass);
        ASSERT_EQ(v.result.Errors.size(), 1u);
        EXPECT_EQ(v.result.Errors[0].Code, c.code);
        EXPECT_EQ(v.result.Errors[0].Line, c.line);
        EXPECT_EQ(v.result.Errors[0].SourceRef, "");
        EXPECT_EQ(v.result.Filename, c.fixture);
        EXPECT_EQ(v.result.Path, path);
        EXPECT_EQ(v.result.FileSHA256.empty(), !c.digest);
        EXPECT_FALSE(v.content);
        EXPECT_TRUE(v.result.SourceContext.empty());
    }
    const FileValidation root = engine_->ValidateFile(structuralFixture("wrong-root.xml"));
    EXPECT_EQ(root.result.Errors[0].MessageEN,
              "Document is not an FA(3) invoice. Root element: <Invoice> (expected: <Faktura>)");
    const FileValidation declared = engine_->ValidateFile(structuralFixture("windows-1250.xml"));
    EXPECT_EQ(declared.result.Errors[0].MessageEN,
              "File declares windows-1250 encoding. KSeF requires UTF-8. Re-export the invoice from your accounting "
              "software with UTF-8 encoding selected.");
}

TEST_F(EngineTest, SchemaErrorsAreLocatedAndExplained) {
    struct Case {
        const char* fixture;
        const char* node;
        int line;
        const char* facet;
        const char* constraint;
    };
    const Case cases[] = {
        {"nip-pattern.xml", "NIP", 22, "pattern", ""},
        {"missing-child.xml", "Adres", 25, "minOccurs", ""},
        {"p2-too-long.xml", "P_2", 37, "maxLength", "256"},
        {"amount-fraction.xml", "P_13_3", 41, "fractionDigits", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = structuralFixture(c.fixture);
        const FileValidation v = engine_->ValidateFile(path);
        EXPECT_EQ(v.exitCode, 1);
        ASSERT_EQ(v.result.Errors.size(), 1u);
        const report::ValidationError& e = v.result.Errors[0];
        EXPECT_EQ(e.Code, "FA3-XSD-E001");
        EXPECT_EQ(e.NodeName, c.node);
        EXPECT_EQ(e.Line, c.line);
        EXPECT_EQ(e.SchemaFacet, c.facet);
        EXPECT_EQ(e.SchemaConstraint, c.constraint);
        EXPECT_EQ(e.SourceRef, std::string("Schemat XSD FA(3), element: ") + c.node);
        EXPECT_EQ(v.result.FileSHA256, schema::ComputeSHA256(readFile(path)));
        ASSERT_TRUE(v.content);  // schema validation ran: the business rules get the bytes
        EXPECT_TRUE(v.result.SourceContext.count(c.line));
    }
    const FileValidation nip = engine_->ValidateFile(structuralFixture("nip-pattern.xml"));
    EXPECT_EQ(nip.result.Errors[0].Value, "0830166138");
    const FileValidation amount = engine_->ValidateFile(structuralFixture("amount-fraction.xml"));
    EXPECT_EQ(amount.result.Errors[0].Value, "100.123");
}

TEST_F(EngineTest, LinesPast65535AreReportedAsTheyAre) {
    testing::TempFolder dir;
    std::string xml = readFile(structuralFixture("nip-pattern.xml"));
    xml.insert(xml.find("\t<Podmiot1>"), std::string(70000, '\n'));
    const std::string path = dir.file("long.xml");
    testing::writeFile(path, xml);
    const FileValidation v = engine_->ValidateFile(path);
    ASSERT_EQ(v.result.Errors.size(), 1u);
    EXPECT_EQ(v.result.Errors[0].Line, 70022);
    EXPECT_TRUE(v.result.SourceContext.count(70022));
    EXPECT_EQ(v.result.Errors[0].Value, "0830166138");
}

TEST(EngineStartUp, UnusableSchemaFolders) {
    testing::TempFolder dir;
    Engine missing(isolated());
    const auto error = missing.Initialize(dir.file("missing"));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "--schema override: failed to read main schema: open " + dir.file("missing") +
                          "/schemat.xsd: no such file or directory");
    EXPECT_EQ(missing.GetSchemas(), nullptr);
    missing.Cleanup();

    // Never initialised: every file gets the schema-set finding and exit code 11.
    const FileValidation v = missing.ValidateFile(structuralFixture("valid.xml"));
    EXPECT_EQ(v.exitCode, 11);
    ASSERT_EQ(v.result.Errors.size(), 1u);
    EXPECT_EQ(v.result.Errors[0].Code, "FA3-SCH-E001");
    EXPECT_EQ(v.result.Filename, "valid.xml");
    EXPECT_FALSE(v.content);

    // A folder copy with one changed byte fails its checksum.
    const std::filesystem::path copy = dir.path() / "copy";
    std::filesystem::create_directory(copy);
    for (const char* name : {"schemat.xsd", "StrukturyDanych_v10-0E.xsd", "ElementarneTypyDanych_v10-0E.xsd",
                             "KodyKrajow_v10-0E.xsd", "CHECKSUM.sha256"}) {
        testing::writeFile((copy / name).string(), readFile(std::string(VALMORO_SCHEMA_DIR) + "/" + name));
    }
    std::string main = readFile((copy / "schemat.xsd").string());
    main[main.size() - 2] = main[main.size() - 2] == ' ' ? '\t' : ' ';
    testing::writeFile((copy / "schemat.xsd").string(), main);
    Engine changed(isolated());
    EXPECT_EQ(changed.Initialize(copy.string()), "--schema override: checksum mismatch for schemat.xsd");

    // A set that loads (its list verifies every file) but does not compile.
    const std::string bogus = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:bogus/></xs:schema>";
    testing::writeFile((copy / "schemat.xsd").string(), bogus);
    std::string list = readFile((copy / "CHECKSUM.sha256").string());
    list.replace(0, 64, schema::ComputeSHA256(bogus));
    testing::writeFile((copy / "CHECKSUM.sha256").string(), list);
    Engine broken(isolated());
    EXPECT_EQ(broken.Initialize(copy.string()),
              "failed to parse main schema: failed to parse input from file: failed to parse schema");
    ASSERT_NE(broken.GetSchemas(), nullptr);
    EXPECT_EQ(broken.GetSchemas()->Source, schema::SchemaSource::Option);
    EXPECT_EQ(broken.ValidateFile(structuralFixture("valid.xml")).exitCode, 11);
}

TEST(EngineCleanup, FreesTheSchemaAndStopsValidation) {
    Engine engine(isolated());
    ASSERT_FALSE(engine.Initialize(""));
    engine.Cleanup();
    engine.Cleanup();
    const FileValidation v = engine.ValidateFile(structuralFixture("valid.xml"));
    EXPECT_EQ(v.exitCode, 1);
    ASSERT_EQ(v.result.Errors.size(), 1u);
    EXPECT_EQ(v.result.Errors[0].Code, "FA3-XSD-E001");
    EXPECT_EQ(v.result.Errors[0].RawLibxml2Msg, "schema not parsed: call ParseSchema() first");
    EXPECT_EQ(v.result.Errors[0].SourceRef, "Schemat XSD FA(3)");
    EXPECT_FALSE(v.content);
}

TEST(EngineTimeLimit, AbandonedWorkerFinishesSafelyAfterCleanup) {
    // The worker is held at its start until the wait has given up, so the time
    // limit is certain to pass first whatever the machine's speed; the limit
    // leaves the next file ample time on a loaded machine.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<FileValidation> late;
    EngineOptions options = isolated();
    options.fileTimeout = std::chrono::seconds(1);
    options.beforePipeline = [released](const std::string& path) {
        if (path.ends_with("valid.xml")) {
            released.wait();
        }
    };
    options.afterPipeline = [&late](const FileValidation& outcome) {
        if (outcome.result.Filename == "valid.xml") {
            late.set_value(outcome);
        }
    };
    auto engine = std::make_unique<Engine>(options);
    ASSERT_FALSE(engine->Initialize(""));

    const std::string path = structuralFixture("valid.xml");
    const FileValidation v = engine->ValidateFile(path);
    EXPECT_EQ(v.exitCode, 1);
    ASSERT_EQ(v.result.Errors.size(), 1u);
    EXPECT_EQ(v.result.Errors[0].MessageEN, "File validation timed out (>1s): " + path);
    EXPECT_EQ(v.result.Errors[0].MessagePL, "Przekroczono limit czasu walidacji pliku (>1s): " + path);
    EXPECT_EQ(v.result.Errors[0].SourceRef, "Schemat XSD FA(3)");
    EXPECT_EQ(v.result.Filename, "valid.xml");
    EXPECT_TRUE(v.result.FileSHA256.empty());
    EXPECT_FALSE(v.content);

    // The next file does not wait for the abandoned worker.
    EXPECT_EQ(engine->ValidateFile(structuralFixture("nip-pattern.xml")).result.Errors.at(0).NodeName, "NIP");

    // The run ends while the worker still waits: the engine frees its schema
    // and goes away; the worker then validates with its own reference.
    engine->Cleanup();
    engine.reset();
    auto outcome = late.get_future();
    release.set_value();
    const FileValidation finished = outcome.get();
    EXPECT_EQ(finished.exitCode, 0);
    EXPECT_EQ(finished.result.Status, "PASS");
}

TEST(EngineFaults, ExceptionInThePipelineFailsOnlyThatFile) {
    EngineOptions options = isolated();
    options.beforePipeline = [](const std::string& path) {
        if (path.ends_with("nip-pattern.xml")) {
            throw std::runtime_error("disk on fire");
        }
    };
    Engine engine(options);
    ASSERT_FALSE(engine.Initialize(""));
    const FileValidation v = engine.ValidateFile(structuralFixture("nip-pattern.xml"));
    EXPECT_EQ(v.exitCode, 1);
    ASSERT_EQ(v.result.Errors.size(), 1u);
    EXPECT_EQ(v.result.Errors[0].MessageEN, "Internal validator error: disk on fire");
    EXPECT_EQ(v.result.Errors[0].MessagePL, "Wewnętrzny błąd walidatora: disk on fire");
    EXPECT_EQ(v.result.Filename, "nip-pattern.xml");
    EXPECT_TRUE(v.result.FileSHA256.empty());
    EXPECT_FALSE(v.content);
    EXPECT_EQ(engine.ValidateFile(structuralFixture("valid.xml")).exitCode, 0);
}

// The CPU time the calling thread has used so far.
std::chrono::nanoseconds threadCPUTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The file loop sleeps while the file it asks for is under way instead of
// spinning: each file here holds its worker for a few milliseconds and costs
// almost nothing to collect, so the loop's thread uses a small part of the wall
// time in CPU. A loop that spun while it waited would use about as much CPU as
// the files took wall time, and on a machine with one free core would take it
// from the worker.
TEST(EngineWaiting, TheFileLoopSleepsWhileAWorkerIsBusy) {
    constexpr int kFiles = 80;
    struct Case {
        const char* name;
        bool ahead;  // files announced, so that the pool validates them ahead
        std::chrono::milliseconds hold;  // long enough that the run's own work is a small part of it
    };
    for (const Case& c : {Case{"one file at a time", false, std::chrono::milliseconds(2)},
                          Case{"validated ahead", true, std::chrono::milliseconds(8)}}) {
        SCOPED_TRACE(c.name);
        EngineOptions options = isolated();
        options.beforePipeline = [hold = c.hold](const std::string&) { std::this_thread::sleep_for(hold); };
        Engine engine(options);
        ASSERT_FALSE(engine.Initialize(""));
        std::vector<std::string> paths;
        for (int i = 0; i < kFiles; ++i) paths.push_back(structuralFixture("no-such-" + std::to_string(i) + ".xml"));
        if (c.ahead) engine.Prefetch(paths);

        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = threadCPUTime();
        for (const std::string& path : paths) EXPECT_EQ(engine.ValidateFile(path).exitCode, 12);
        const auto cpu = threadCPUTime() - cpuStart;
        const auto wall = std::chrono::steady_clock::now() - wallStart;

        EXPECT_GE(wall, c.hold * kFiles / 8);  // at most eight files are held at once
        EXPECT_LT(cpu, wall / 5) << "CPU " << cpu.count() << " ns over a wall time of " << wall.count() << " ns";
    }
}

TEST(FormatDuration, AsTheMessagesWriteIt) {
    EXPECT_EQ(formatDuration(std::chrono::seconds(30)), "30s");
    EXPECT_EQ(formatDuration(std::chrono::seconds(90)), "1m30s");
    EXPECT_EQ(formatDuration(std::chrono::milliseconds(250)), "250ms");
}

}  // namespace
}  // namespace valmoro::validator
