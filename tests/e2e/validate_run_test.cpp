// The validate run end to end on the built binary: input order, links, input
// errors, the schema-failure report, report files, interrupts and exit codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;
using valmoro::testing::Child;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

namespace {

const std::string kUsageLines =
    "\nUsage: valmoro validate [FLAGS] <PATH> [<PATH>...]\nRun 'valmoro validate --help' for full options.\n";
const fs::path kFixtures = fs::path(VALMORO_FIXTURES_DIR) / "run";
const fs::path kExamples = VALMORO_EXAMPLES_DIR;

// The SHA-256 of the built binary, as sha256sum gives it.
std::string binaryHash() {
    return valmoro::testing::CommandOutput("sha256sum '" + std::string(VALMORO_BINARY) + "'").substr(0, 64);
}

class ValidateRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("valmoro-run-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A small invoice-shaped file that fails the root-element check.
    void addFailing(const fs::path& rel) {
        fs::create_directories((dir_ / rel).parent_path());
        fs::copy_file(kFixtures / "wrong_root.xml", dir_ / rel);
    }
    Child::Options inDir() const { return {dir_.string(), "", {}}; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

// File names in the order the CSV report lists them (the run's validation order).
std::vector<std::string> csvFileOrder(const std::string& csv) {
    std::vector<std::string> names;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const std::string name = line.substr(0, line.find(','));
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
}

TEST_F(ValidateRun, FilesAreValidatedInPathOrderWhateverTheArgumentOrder) {
    for (const char* f : {"b.xml", "A.XML", "_x.xml", "sub/D.xml", "sub/c.xml", "Sub2/e.xml", "sub/notes.txt"}) {
        addFailing(f);
    }
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "csv", "Sub2", "b.xml", "sub", "A.XML",
                               "_x.xml"},
                              inDir());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(csvFileOrder(r.out), (std::vector<std::string>{"_x.xml", "A.XML", "b.xml", "c.xml", "D.xml", "e.xml"}));
}

TEST_F(ValidateRun, OfficialExamplesPassAndReportThePathsAsGiven) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    // As one batch they reuse invoice numbers, so the checks across files fail most
    // of them (exit code 2); each file on its own is valid.
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", kExamples.string()});
    ASSERT_EQ(r.exitCode, 2) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    // The report names the program that made it by its hash.
    EXPECT_EQ(report["sidecar_sha256"], binaryHash());
    ASSERT_EQ(report["results"].size(), 27u);
    for (const auto& file : report["results"]) {
        EXPECT_TRUE(file["structural_pass"].get<bool>()) << file["path"];
        EXPECT_FALSE(file["path"].get<std::string>().empty());
        // The folder was named by its absolute path: so are its files (cleaned).
        EXPECT_EQ(file["path"].get<std::string>().rfind(kExamples.lexically_normal().string() + "/", 0), 0u) << file["path"];
    }
}

TEST_F(ValidateRun, StructuralFailureOutranksAPassingFile) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const fs::path valid = kExamples / "FA_3_Przykład_1.xml";
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "summary", valid.string(),
                               (kFixtures / "truncated.xml").string(), (kFixtures / "wrong_root.xml").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out.rfind("FAIL", 0), 0u) << r.out;
}

// An official example with its total due (P_15) changed: still valid against
// the schema, but its totals no longer add up, which the business rules reject.
void writeWrongTotalInvoice(const fs::path& target) {
    std::string invoice = readWholeFile(kExamples / "FA_3_Przykład_1.xml");
    const std::string from = "<P_15>2051</P_15>";
    const std::size_t at = invoice.find(from);
    ASSERT_NE(at, std::string::npos);
    invoice.replace(at, from.size(), "<P_15>99999.99</P_15>");
    std::ofstream(target, std::ios::binary) << invoice;
}

TEST_F(ValidateRun, BusinessRuleFailureGivesTwoUnlessAStructuralFailureOutranksIt) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    writeWrongTotalInvoice(dir_ / "total.xml");
    addFailing("broken.xml");
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"total.xml"}, 2},
        {{"total.xml", "broken.xml"}, 1},
        {{"--rules", "KSEF-BUS-126", "total.xml"}, 0},  // the failing rules are filtered out
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"validate", "--no-update-check", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunValmoro(args, inDir());
        EXPECT_EQ(r.exitCode, c.code) << c.args[0] << r.err;
    }
}

TEST_F(ValidateRun, SymbolicLinkArgumentIsSkippedWithANotice) {
    addFailing("real.xml");
    fs::create_symlink(dir_ / "real.xml", dir_ / "link.xml");
    const auto r = RunValmoro({"validate", "--no-update-check", "--quiet", "link.xml", "real.xml"}, inDir());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Pominieto dowiazanie symboliczne: link.xml\nSkipping symbolic link: link.xml\n");
}

TEST_F(ValidateRun, InputErrors) {
    fs::create_directory(dir_ / "empty");
    std::ofstream(dir_ / "notes.txt") << "x";
    fs::create_symlink(dir_ / "notes.txt", dir_ / "only-link.xml");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {{"empty"}, 10, "Błąd / Error: no XML files found to validate\n" + kUsageLines},
        {{"only-link.xml"}, 10,
         "Pominieto dowiazanie symboliczne: only-link.xml\nSkipping symbolic link: only-link.xml\n"
         "Błąd / Error: no XML files found to validate\n" +
             kUsageLines},
        {{"missing.xml"}, 12, "Błąd / Error: lstat missing.xml: no such file or directory\n"},
        {{"notes.txt"}, 10, "Błąd / Error: non-XML input: notes.txt\n" + kUsageLines},
        {{"empty", "  "}, 10, "Błąd / Error: empty path provided\n" + kUsageLines},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"validate", "--no-update-check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunValmoro(args, inDir());
        EXPECT_EQ(r.exitCode, c.code) << c.args[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ValidateRun, UnloadableSchemaFailsEveryInput) {
    addFailing("b.xml");
    addFailing("a.xml");
    const auto r = RunValmoro(
        {"validate", "--no-update-check", "--format", "json", "--schema", "/nonexistent", "b.xml", "a.xml"}, inDir());
    EXPECT_EQ(r.exitCode, 11) << r.err;
    EXPECT_EQ(r.err.rfind("Błąd / Error: Schema loading failed: ", 0), 0u) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["structural_pass"], false);
    EXPECT_EQ(report["sidecar_sha256"], binaryHash());
    ASSERT_EQ(report["results"].size(), 2u);
    for (const char* path : {"a.xml", "b.xml"}) {  // in sorted order
        const auto& file = report["results"][path == std::string("a.xml") ? 0 : 1];
        EXPECT_EQ(file["path"], path);
        ASSERT_EQ(file["errors"].size(), 1u);
        EXPECT_EQ(file["errors"][0]["code"], "FA3-SCH-E001");
        EXPECT_EQ(file["errors"][0]["message_en"].get<std::string>().rfind("Schema loading failed: ", 0), 0u);
    }
}

// --quiet keeps to its word when the schema set does not load either: without
// --output no report at all, with it the report in its file; the error is
// printed and the exit code is 11 both ways.
TEST_F(ValidateRun, UnloadableSchemaUnderQuietWritesOnlyAFile) {
    addFailing("a.xml");
    for (const bool toFile : {false, true}) {
        std::vector<std::string> args{"validate", "--no-update-check", "--quiet", "--format", "json",
                                      "--schema", "/nonexistent"};
        if (toFile) args.insert(args.end(), {"--output", "raport.json"});
        args.push_back("a.xml");
        const auto r = RunValmoro(args, inDir());
        EXPECT_EQ(r.exitCode, 11) << toFile << r.err;
        EXPECT_EQ(r.err.rfind("Błąd / Error: Schema loading failed: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "") << toFile;
        EXPECT_EQ(fs::exists(dir_ / "raport.json"), toFile);
        if (toFile) {
            const auto report = nlohmann::json::parse(readWholeFile(dir_ / "raport.json"));
            ASSERT_EQ(report["results"].size(), 1u);
            EXPECT_EQ(report["results"][0]["errors"][0]["code"], "FA3-SCH-E001");
        }
    }
}

TEST_F(ValidateRun, OutputFileIsWrittenWithoutLeftovers) {
    addFailing("a.xml");
    for (bool quiet : {false, true}) {
        std::vector<std::string> args{"validate", "--no-update-check", "--format", "json", "--output", "raport.json"};
        if (quiet) args.push_back("--quiet");
        args.push_back("a.xml");
        const auto r = RunValmoro(args, inDir());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "→ raport.json written\n");  // no redirect warning with --output
        EXPECT_EQ(nlohmann::json::parse(readWholeFile(dir_ / "raport.json"))["results"].size(), 1u);
        EXPECT_EQ(names(), (std::vector<std::string>{"a.xml", "raport.json"}));
    }
}

TEST_F(ValidateRun, UnwritableOutputMergesIoError) {
    addFailing("a.xml");
    const auto r = RunValmoro({"validate", "--no-update-check", "--output", "no/such/raport.txt", "a.xml"}, inDir());
    EXPECT_EQ(r.exitCode, 12);
    // Said before any file is validated, and as what it is: a report that
    // cannot be written, with the reason.
    EXPECT_EQ(r.err, "Błąd / Error: the report could not be written: create no/such/raport.txt: no such file or "
                     "directory\n");
}

TEST_F(ValidateRun, FifoOutputIsWrittenInPlace) {
    addFailing("a.xml");
    ASSERT_EQ(::mkfifo((dir_ / "out.fifo").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = readWholeFile(dir_ / "out.fifo"); });
    const auto r =
        RunValmoro({"validate", "--no-update-check", "--format", "summary", "--output", "out.fifo", "a.xml"}, inDir());
    reader.join();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(received.rfind("FAIL", 0), 0u) << received;
    EXPECT_TRUE(fs::is_fifo(dir_ / "out.fifo"));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.xml", "out.fifo"}));
}

TEST_F(ValidateRun, RedirectedStdoutWarnsOnceAndQuietSilencesIt) {
    addFailing("a.xml");
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "summary", "a.xml"}, inDir());
    EXPECT_EQ(r.err, "Warning: stdout redirect detected. Use --output for byte-identical output.\n");
    const auto quiet = RunValmoro({"validate", "--no-update-check", "--quiet", "a.xml"}, inDir());
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
}

TEST_F(ValidateRun, StdoutOnACharacterDeviceGivesNoRedirectWarning) {
    addFailing("a.xml");
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "a.xml"},
                              {dir_.string(), "/dev/null", {}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
}

// A line of goods (its CN code says so) without a unit is reported once: by
// rule 167, or by rule 066 when 167 is not evaluated in the run.
TEST_F(ValidateRun, LineWithoutAUnitIsReportedOnceWhateverTheRulesRun) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    std::string invoice = readWholeFile(kExamples / "FA_3_Przykład_1.xml");
    invoice.replace(invoice.find("<P_8A>szt.</P_8A>"), std::string("<P_8A>szt.</P_8A>").size(), "<CN>8418 21 91</CN>");
    std::ofstream(dir_ / "a.xml", std::ios::binary) << invoice;
    struct Case {
        std::vector<std::string> args;
        std::string reported;
    };
    const Case cases[] = {
        {{}, "KSEF-BUS-167"},
        {{"--rules", "KSEF-BUS-066"}, "KSEF-BUS-066"},
        {{"--rules", "KSEF-BUS-066,KSEF-BUS-167"}, "KSEF-BUS-167"},
        {{"--preset", "essential"}, "KSEF-BUS-167"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"validate", "--no-update-check", "--reference-date", "2026-02-15", "--format",
                                      "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("a.xml");
        const auto r = RunValmoro(args, inDir());
        EXPECT_EQ(r.exitCode, 2) << r.err;
        std::vector<std::string> unitFindings;
        const auto report = nlohmann::json::parse(r.out);
        for (const auto& rule : report["results"][0].value("triggered_rules", nlohmann::json::array())) {
            if (rule["rule_id"] == "KSEF-BUS-066" || rule["rule_id"] == "KSEF-BUS-167") {
                unitFindings.push_back(rule["rule_id"]);
            }
        }
        EXPECT_EQ(unitFindings, std::vector<std::string>{c.reported}) << (c.args.empty() ? "" : c.args.back());
    }
}

// A --rules list that names no known rule would evaluate nothing and fail every
// file: it is refused, with its IDs, before any file is validated (also with
// --quiet, which never silences errors). One known rule among them is enough.
TEST_F(ValidateRun, RuleListNamingNoKnownRuleIsRefused) {
    addFailing("a.xml");
    for (const bool quiet : {false, true}) {
        std::vector<std::string> args{"validate", "--no-update-check", "--rules", "KSEF-BUS-999,bus-998"};
        if (quiet) args.push_back("--quiet");
        args.push_back("a.xml");
        const auto r = RunValmoro(args, inDir());
        EXPECT_EQ(r.exitCode, 10);
        EXPECT_EQ(r.err, "Błąd / Error: --rules nie wskazuje zadnej znanej reguly / --rules names no known rule: "
                         "KSEF-BUS-998, KSEF-BUS-999\n");
        EXPECT_EQ(r.out, "");
    }
    const auto known = RunValmoro({"validate", "--no-update-check", "--rules", "KSEF-BUS-999,KSEF-BUS-126", "a.xml"},
                                  inDir());
    EXPECT_EQ(known.exitCode, 1) << known.err;
    EXPECT_NE(known.err.find("Warning: unknown rule IDs ignored: KSEF-BUS-999\n"), std::string::npos) << known.err;
}

// A rule that cannot be switched off is refused with its own tag, and the
// profile says which rules cannot be switched off.
TEST_F(ValidateRun, RefusalToSwitchARuleOffNamesItsTag) {
    addFailing("a.xml");
    const auto r = RunValmoro({"validate", "--no-update-check", "--disable-rule", "KSEF-BUS-128,KSEF-BUS-124",
                               "--show-profile", "a.xml"},
                              inDir());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "Warning: nie mozna wylaczyc reguly KSEF-BUS-124 (GOV_MANDATED): tej reguly nie wolno wylaczac / cannot "
              "disable rule KSEF-BUS-124 (GOV_MANDATED): the rule cannot be switched off\n"
              "Warning: nie mozna wylaczyc reguly KSEF-BUS-128 (INFERRED): tej reguly nie wolno wylaczac / cannot "
              "disable rule KSEF-BUS-128 (INFERRED): the rule cannot be switched off\n");
    EXPECT_NE(r.out.find("  KSEF-BUS-124: enabled severity=error classification=GOV_MANDATED disableable=false ksef_enforced=true\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  KSEF-BUS-128: enabled severity=error classification=INFERRED disableable=false ksef_enforced=true\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("  KSEF-BUS-010: enabled severity=error classification=GOV_MANDATED disableable=true ksef_enforced=false\n"),
              std::string::npos);
}

TEST_F(ValidateRun, ShowProfileValidatesThenPrintsOnlyTheProfile) {
    addFailing("a.xml");
    const auto r = RunValmoro({"validate", "--no-update-check", "--show-profile", "a.xml"}, inDir());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("# Resolved Validation Profile\n", 0), 0u) << r.out;
}

// A working folder that no longer exists: the paths are reported as given
// (absolute), and no configuration file is searched for, not even the
// per-user one, which the same run from an existing folder does pick up.
TEST_F(ValidateRun, UnknownWorkingFolderSearchesNoConfigurationFile) {
    addFailing("a.xml");
    const fs::path home = dir_ / "home";
    fs::create_directories(home / ".config" / "valmoro");
    std::ofstream(home / ".config" / "valmoro" / ".valmoro.yml") << "preset: maximum\n";
    const std::string input = (dir_ / "a.xml").string();
    const std::vector<std::string> args{"validate", "--no-update-check", "--format", "json", input};
    const std::vector<std::string> env{"HOME=" + home.string(), "USERPROFILE=" + home.string()};

    for (const bool removed : {false, true}) {
        fs::create_directories(dir_ / "cwd");
        Child::Options opts{(dir_ / "cwd").string(), "", env};
        opts.removeCwd = removed;
        const auto r = RunValmoro(args, opts);
        ASSERT_EQ(r.exitCode, 1) << r.err;
        const auto report = nlohmann::json::parse(r.out);
        EXPECT_EQ(report["preset_name"], removed ? "recommended" : "maximum") << r.err;
        EXPECT_EQ(r.err.find("Using config: ") != std::string::npos, !removed) << r.err;
        // A path given absolute is reported as given.
        EXPECT_EQ(report["results"][0]["path"], input);
    }
}

// The JSON report keeps the run's settings for render-pdf: the profile, the
// configuration file it read and the rules that file changed, and the day the
// date rules measured against.
TEST_F(ValidateRun, JSONReportKeepsTheRunsSettings) {
    addFailing("a.xml");
    std::ofstream(dir_ / ".valmoro.yml") << "rules:\n  KSEF-BUS-043: warning\n  KSEF-BUS-010: off\n";
    auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "--reference-date", "2026-03-31", "a.xml"},
                        inDir());
    auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["profile_source"], "registry+recommended");
    EXPECT_EQ(fs::path(report["config_file"].get<std::string>()).filename(), ".valmoro.yml");
    EXPECT_EQ(report["profile_rules_changed"], 2);
    EXPECT_EQ(report["reference_date"], "2026-03-31");
    EXPECT_EQ(report["reference_date_given"], true);
    fs::remove(dir_ / ".valmoro.yml");
    r = RunValmoro({"validate", "--no-update-check", "--format", "json", "--preset", "essential", "a.xml"}, inDir());
    report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["profile_source"], "cli-preset:essential");
    EXPECT_FALSE(report.contains("config_file"));
    EXPECT_FALSE(report.contains("profile_rules_changed"));
    EXPECT_FALSE(report.contains("reference_date_given"));
    EXPECT_EQ(report["reference_date"].get<std::string>().size(), 10u);
}

// Every message of a run on standard error, in the order the run makes them:
// input notices, the --rules warning, the profile step, progress, the batch
// rules' warning and the written line. Files and rules are worked on side by
// side, so this is where a message out of place would show.
TEST_F(ValidateRun, StandardErrorCarriesTheRunsMessagesInOrder) {
    addFailing("a.xml");
    fs::copy_file(kFixtures / "truncated.xml", dir_ / "b.xml");
    fs::create_symlink("a.xml", dir_ / "l.xml");
    std::ofstream(dir_ / ".valmoro.yml") << "preset: Bogus\n";
    const std::string config = (fs::canonical(dir_) / ".valmoro.yml").string();
    const auto r = RunValmoro({"validate", "--no-update-check", "--rules", "KSEF-BUS-999,KSEF-BUS-001", "--format",
                               "json", "--output", "r.json", "l.xml", "."},
                              {dir_.string(), "", {}, true});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "Pominieto dowiazanie symboliczne: l.xml\nSkipping symbolic link: l.xml\n"
              "Warning: unknown rule IDs ignored: KSEF-BUS-999\n"
              "Using config: " + config + "\n"
              "Warning: config file " + config +
                  ": invalid preset \"Bogus\": must be essential, recommended, or maximum\n"
              "Warning: invalid preset in config file: \"Bogus\", using recommended\n"
              "\rValidating: 1/2...\rValidating: 2/2...\rValidated: 2/2 files.   \n"
              "Uwaga: pominieto 2 plik(ow) w analizie partii: a.xml, b.xml\n"
              "Warning: 2 file(s) skipped for batch analysis: a.xml, b.xml\n"
              "\u2192 r.json written\n");
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// A system with no thread to spare (a process limit reached): the run does
// its work on the main thread alone instead of aborting.
TEST_F(ValidateRun, RunsWithoutAnyThreadToSpare) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the binary as a user of its own with a process limit";
    addFailing("a.xml");
    addFailing("b.xml");
    Child::Options opts = inDir();
    opts.processLimit = 1;
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "summary", "a.xml", "b.xml"}, opts);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find(" files=2 pass=0 fail=2 "), std::string::npos) << r.out;
}

// A file or a folder the run may not read is an input error (exit 12) that
// names it. Root reads everything, so as root the binary runs as a user of its own.
TEST_F(ValidateRun, UnreadableFileOrFolderIsAnInputError) {
    addFailing("in/a.xml");
    fs::create_directories(dir_ / "in" / "locked");
    fs::copy_file(kFixtures / "wrong_root.xml", dir_ / "locked.xml");
    fs::permissions(dir_ / "in" / "locked", fs::perms::none);
    fs::permissions(dir_ / "locked.xml", fs::perms::none);
    Child::Options opts = inDir();
    opts.otherUser = ::geteuid() == 0;

    const auto file = RunValmoro({"validate", "--no-update-check", "--format", "json", "locked.xml"}, opts);
    const auto folder = RunValmoro({"validate", "--no-update-check", "--format", "summary", "in"}, opts);
    fs::permissions(dir_ / "in" / "locked", fs::perms::owner_all);
    fs::permissions(dir_ / "locked.xml", fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(file.exitCode, 12) << file.err;
    EXPECT_NE(file.out.find("\"FA3-IO-E002\""), std::string::npos) << file.out;
    EXPECT_NE(file.out.find("Permission denied"), std::string::npos) << file.out;
    EXPECT_EQ(folder.exitCode, 12) << folder.err;
    EXPECT_NE(folder.err.find("Błąd / Error: open in/locked: permission denied\n"), std::string::npos) << folder.err;
    EXPECT_NE(folder.out.find(" files=1 pass=0 fail=1 "), std::string::npos) << folder.out;  // in/a.xml still validated
}

// Waits until the child's standard error holds `text`.
void waitForText(const Child& child, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (child.ErrSoFar().find(text) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "never printed: " << text;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Enough files that a run is still under way when the signal sent on its
// second progress line arrives: files that fail at their root element go fast.
constexpr int kManyFiles = 3000;

class InterruptedRun : public ValidateRun {
protected:
    void SetUp() override {
        ValidateRun::SetUp();
        for (int i = 0; i < kManyFiles; ++i) addFailing("f" + std::to_string(1000 + i) + ".xml");
    }
    // Standard error on a terminal, so the progress line shows when files are done.
    Child::Options onTerminal() const { return {dir_.string(), "", {}, true}; }
};

TEST_F(InterruptedRun, ProgressOnlyOnATerminalForMoreThanOneFile) {
    auto r = RunValmoro({"validate", "--no-update-check", "--format", "summary", "f1000.xml", "f1001.xml"},
                        onTerminal());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("\rValidating: 1/2...\rValidating: 2/2...\rValidated: 2/2 files.   \n"), std::string::npos)
        << r.err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"validate", "--no-update-check", "f1000.xml"},
          {"validate", "--no-update-check", "--quiet", "f1000.xml", "f1001.xml"}}) {
        r = RunValmoro(args, onTerminal());
        EXPECT_EQ(r.err.find("Validat"), std::string::npos) << r.err;
    }
}

TEST_F(InterruptedRun, FirstSignalStillWritesAWellFormedPartialReport) {
    Child child({"validate", "--no-update-check", "--format", "json", "."}, onTerminal());
    waitForText(child, "Validating: 2/");
    child.Signal(SIGINT);
    const auto r = child.Wait();
    // Cut short is never a success, whatever the files done so far gave.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("\nPrzerwano walidacje (interrupt). Zamykanie...\nValidation interrupted (interrupt). "
                         "Shutting down...\n"),
              std::string::npos)
        << r.err;
    // The last progress line counts the whole list, also after an early stop.
    const std::string total = std::to_string(kManyFiles);
    EXPECT_NE(r.err.find("\rValidated: " + total + "/" + total + " files.   \n"), std::string::npos) << r.err;
    // The report holds exactly the files that progress counted, in order:
    // none of the files that were being validated ahead when the run stopped.
    const std::size_t last = r.err.rfind("\rValidating: ");
    ASSERT_NE(last, std::string::npos);
    const std::size_t done = std::stoul(r.err.substr(last + 13));
    const auto report = nlohmann::json::parse(r.out);
    ASSERT_EQ(report["results"].size(), done);
    EXPECT_GE(done, 2u);
    EXPECT_LT(done, static_cast<std::size_t>(kManyFiles));
    for (std::size_t i = 0; i < done; ++i) {
        EXPECT_EQ(report["results"][i]["path"], "f" + std::to_string(1000 + i) + ".xml");
    }
    EXPECT_EQ(report["interrupted"], true);
    EXPECT_EQ(report["files_not_validated"], kManyFiles - done);
}

// Every format says that the report is partial, and SIGTERM gives 143; a JSON
// report read back by render-pdf keeps the mark.
TEST_F(InterruptedRun, EveryFormatMarksThePartialReport) {
    struct Case {
        std::string format;
        int signal;
        int exitCode;
        std::string mark;
    };
    const Case cases[] = {
        {"text", SIGTERM, 143, "INTERRUPTED: files not validated: "},
        {"summary", SIGINT, 130, "INTERRUPTED valmoro="},
        {"csv", SIGTERM, 143, ",INTERRUPTED,,-,-,-,-,Walidacja przerwana; nie sprawdzono plików: "},
        {"pdf", SIGINT, 130, "INCOMPLETE REPORT: validation interrupted, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        Child child({"validate", "--no-update-check", "--format", c.format, "--output", "report." + c.format, "."},
                    onTerminal());
        waitForText(child, "Validating: 2/");
        child.Signal(c.signal);
        const auto r = child.Wait();
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const std::string report = c.format == "pdf" ? valmoro::testing::pdfText(dir_ / "report.pdf")
                                                     : readWholeFile(dir_ / ("report." + c.format));
        EXPECT_NE(report.find(c.mark), std::string::npos) << report.substr(0, 2000);
        if (c.format == "summary") {
            EXPECT_EQ(report.rfind("INTERRUPTED ", 0), 0u) << report;
            EXPECT_NE(report.find(" not_validated="), std::string::npos) << report;
        }
    }

    // The JSON mark survives render-pdf.
    Child child({"validate", "--no-update-check", "--format", "json", "--output", "report.json", "."}, onTerminal());
    waitForText(child, "Validating: 2/");
    child.Signal(SIGTERM);
    ASSERT_EQ(child.Wait().exitCode, 143);
    const auto json = nlohmann::json::parse(readWholeFile(dir_ / "report.json"));
    const auto notValidated = json["files_not_validated"].get<std::size_t>();
    EXPECT_EQ(notValidated + json["results"].size(), static_cast<std::size_t>(kManyFiles));
    const auto r = RunValmoro({"render-pdf", "--input", "report.json", "--output", "again.pdf"}, inDir());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(valmoro::testing::pdfText(dir_ / "again.pdf")
                  .find("files not validated: " + std::to_string(notValidated)),
              std::string::npos);
}

// A signal that arrives after the last file was validated, while the PDF is
// written, stops nothing: the report is whole and unmarked, and the run ends
// with the code its validation gave (every file fails at its root: 1), not
// with 130 beside a report that looks complete.
TEST_F(InterruptedRun, SignalAfterTheLastFileLeavesAWholeReportAndTheRunsOwnCode) {
    ASSERT_EQ(::mkfifo((dir_ / "out.pdf").c_str(), 0600), 0);
    std::vector<std::string> args{"validate", "--no-update-check", "--format", "pdf", "--output", "out.pdf"};
    for (int i = 0; i < 300; ++i) args.push_back("f" + std::to_string(1000 + i) + ".xml");
    Child child(args, inDir());
    // The first bytes come once every file is validated and the PDF laid out;
    // the rest waits for this reader, far more than a pipe holds.
    const int fd = ::open((dir_ / "out.pdf").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string received(4096, '\0');
    ssize_t got = 0;
    while (got < 4096) {
        const ssize_t n = ::read(fd, received.data() + got, 4096 - static_cast<size_t>(got));
        ASSERT_GT(n, 0);
        got += n;
    }
    child.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) received.append(buf, static_cast<size_t>(n));
    ::close(fd);
    const auto r = child.Wait();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("Every file was validated; the report is complete."), std::string::npos) << r.err;
    const fs::path copy = dir_ / "copy.pdf";
    std::ofstream(copy, std::ios::binary) << received;
    const std::string text = valmoro::testing::pdfText(copy);
    // Whole: the PDF's end, and the last section of the 300.
    EXPECT_NE(received.rfind("%%EOF"), std::string::npos);
    EXPECT_NE(text.find("f1299.xml"), std::string::npos);
    EXPECT_EQ(text.find("INCOMPLETE"), std::string::npos);
    EXPECT_EQ(text.find("interrupted"), std::string::npos);
}

// A complete run carries no mark at all.
TEST_F(InterruptedRun, CompleteRunHasNoMark) {
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "f1000.xml", "f1001.xml"}, inDir());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_FALSE(report.contains("interrupted"));
    EXPECT_FALSE(report.contains("files_not_validated"));
}

TEST_F(InterruptedRun, SecondSignalEndsTheProcessWith130) {
    // A private temporary folder shows that nothing is left there either.
    const fs::path tmp = dir_ / "tmp";
    fs::create_directory(tmp);
    Child::Options opts = onTerminal();
    opts.env = {"TMPDIR=" + tmp.string()};
    Child child({"validate", "--no-update-check", "--format", "json", "--output", "raport.json", "."}, opts);
    waitForText(child, "Validating: 1/");
    child.Signal(SIGTERM);
    child.Signal(SIGINT);
    const auto r = child.Wait();
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_FALSE(fs::exists(dir_ / "raport.json"));
    EXPECT_TRUE(fs::is_empty(tmp));
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_NE(entry.path().filename().string().rfind("raport.json", 0), 0u) << "left behind: " << entry.path();
    }
}

// A FIFO named as the report with no reader: the run neither hangs in the open
// nor ignores signals while it waits. One signal ends the wait with the
// interrupted exit code, a second one ends the process at once.
TEST_F(InterruptedRun, SignalsEndTheWaitForAFIFOReader) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    for (const int signals : {1, 2}) {
        SCOPED_TRACE(signals);
        Child child({"validate", "--no-update-check", "--format", "json", "--output", "pipe", "f1000.xml"},
                    onTerminal());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well into the wait for a reader
        const auto sent = std::chrono::steady_clock::now();
        child.Signal(SIGTERM);
        if (signals == 2) child.Signal(SIGINT);
        const auto r = child.Wait();
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
        EXPECT_EQ(r.exitCode, signals == 1 ? 143 : 130) << r.err;
        EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
    }
}

}  // namespace
