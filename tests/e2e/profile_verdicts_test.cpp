// What the rule settings do to a run's verdict, on the built binary: the batch
// rules follow the profile as the single-file rules do (presets, --disable-rule,
// --enable-rule, the configuration file, severities, --warnings-as-errors), a
// warning never fails a file, and the rules that cannot be switched off run
// under every preset. --show-profile, the JSON counts and the text header
// agree with what ran.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

namespace {

const fs::path kExamples = VALMORO_EXAMPLES_DIR;
const fs::path kBase = fs::path(VALMORO_FIXTURES_DIR) / "logic" / "base_invoice.xml";

class ProfileVerdicts : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("valmoro-profile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // The settings of one case: its configuration file (none when empty).
    void configure(const std::string& yaml) const {
        fs::remove(dir_ / ".valmoro.yml");
        if (!yaml.empty()) write(".valmoro.yml", yaml);
    }
    valmoro::testing::RunResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"validate", "--no-update-check"});
        args.push_back(".");
        return RunValmoro(args, {dir_.string(), "", {}});
    }
    // The rules --show-profile prints as enabled, by ID, and whether 303 is one.
    std::map<std::string, bool> profile(std::vector<std::string> args) const {
        args.push_back("--show-profile");
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::map<std::string, bool> enabled;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            const auto colon = line.find(": ");
            if (line.rfind("  KSEF-BUS-", 0) != 0 || colon == std::string::npos) continue;
            enabled[line.substr(2, colon - 2)] = line.compare(colon + 2, 8, "enabled ") == 0;
        }
        return enabled;
    }

    fs::path dir_;
};

std::string replaced(std::string xml, const std::string& from, const std::string& to) {
    const auto at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) xml.replace(at, from.size(), to);
    return xml;
}

// The failed results of one rule in a file of a JSON report, by severity.
std::vector<std::string> severitiesOf(const nlohmann::json& file, const std::string& rule) {
    std::vector<std::string> out;
    for (const auto& r : file.value("triggered_rules", nlohmann::json::array())) {
        if (r["rule_id"] == rule && r["result"] == "FAIL") out.push_back(r["severity"]);
    }
    return out;
}

const nlohmann::json& fileNamed(const nlohmann::json& report, const std::string& path) {
    for (const auto& file : report["results"]) {
        if (file["path"] == path) return file;
    }
    ADD_FAILURE() << "no file " << path;
    return report;
}

// The Ministry's advance invoice (example 10, ZAL) and its settlement (example
// 14, ROZ) checked together: the settlement's remaining amount is far above the
// one advance, which rule 303 reports as a heuristic warning. A lawful pair:
// only a setting that makes warnings errors fails it.
TEST_F(ProfileVerdicts, AdvanceAndSettlementUnderEverySetting) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    fs::copy_file(kExamples / "FA_3_Przykład_10.xml", dir_ / "zal.xml");
    fs::copy_file(kExamples / "Fa_3_Przykład_14.xml", dir_ / "roz.xml");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string config;
        int exitCode;
        std::vector<std::string> finding303;  // the severity of 303 on the settlement, if it ran
        const char* settlement;               // its status
        int failed;                           // files failed (10 has a weekend warning of its own)
    };
    const Case cases[] = {
        {"defaults", {}, "", 0, {"warning"}, "PASS", 0},
        {"switched off on the command line", {"--disable-rule", "KSEF-BUS-303"}, "", 0, {}, "PASS", 0},
        {"switched off by its short name", {"--disable-rule", "BUS-303"}, "", 0, {}, "PASS", 0},
        {"switched off in the configuration file", {}, "rules:\n  KSEF-BUS-303: off\n", 0, {}, "PASS", 0},
        {"left out by the essential preset", {"--preset", "essential"}, "", 0, {}, "PASS", 0},
        {"essential in the configuration file", {}, "preset: essential\n", 0, {}, "PASS", 0},
        {"woken under essential", {"--preset", "essential", "--enable-rule", "KSEF-BUS-303"}, "", 0, {"warning"},
         "PASS", 0},
        {"switched off and on again", {"--disable-rule", "KSEF-BUS-303", "--enable-rule", "KSEF-BUS-303"}, "", 0,
         {"warning"}, "PASS", 0},
        {"demoted to a warning in the file", {}, "rules:\n  KSEF-BUS-303: warning\n", 0, {"warning"}, "PASS", 0},
        {"raised to an error in the file", {}, "rules:\n  KSEF-BUS-303: error\n", 2, {"error"}, "FAIL", 1},
        {"warnings as errors", {"--warnings-as-errors"}, "", 2, {"error"}, "FAIL", 2},
        {"the maximum preset", {"--preset", "maximum"}, "", 2, {"error"}, "FAIL", 2},
        {"the file's rule lines give way to --preset", {"--preset", "recommended"}, "rules:\n  KSEF-BUS-303: off\n",
         0, {"warning"}, "PASS", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.config);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "json"});
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const auto report = nlohmann::json::parse(r.out);
        const auto& roz = fileNamed(report, "roz.xml");
        EXPECT_EQ(severitiesOf(roz, "KSEF-BUS-303"), c.finding303);
        EXPECT_EQ(roz["status"], c.settlement);
        EXPECT_EQ(report["summary"]["fail"], c.failed);

        // --show-profile says what ran: 303 enabled exactly when it was
        // evaluated, and every file counts the rules the profile enables, as
        // does the coverage the header prints.
        const std::map<std::string, bool> enabled = profile(c.args);
        EXPECT_EQ(enabled.at("KSEF-BUS-303"), !c.finding303.empty());
        int enabledRules = 0;
        for (const auto& [id, on] : enabled) enabledRules += on;
        EXPECT_EQ(report["coverage"]["rules_evaluated"], enabledRules);
        for (const auto& file : report["results"]) EXPECT_EQ(file["rules_evaluated_count"], enabledRules);
        EXPECT_EQ(report["rules_evaluated_count"], 2 * enabledRules);
    }

    // The text report's header names the same count as the profile.
    configure("");
    const auto text = run({"--preset", "essential"});
    int essential = 0;
    for (const auto& [id, on] : profile({"--preset", "essential"})) essential += on;
    EXPECT_EQ(text.out.rfind("valmoro v" VALMORO_VERSION " | Preset: essential | " + std::to_string(essential) +
                                 " rules\n",
                             0),
              0u)
        << text.out.substr(0, 80);
    EXPECT_NE(text.out.find("Rules: " + std::to_string(essential) + " evaluated"), std::string::npos);
}

// The batch rules that cannot be switched off (300: an invoice number used
// twice by one seller, which KSeF refuses; 301) run under every preset and
// setting, and their findings fail the files; 302 (a date going back in a
// number series) can be switched off or demoted like any other rule.
TEST_F(ProfileVerdicts, BatchRulesThatCannotBeSwitchedOffAndOnesThatCan) {
    const std::string base = readWholeFile(kBase);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string config;
        int exitCode;
        std::string rule;                    // the batch rule the pair breaks
        std::vector<std::string> severities;  // of its finding on the second file
        std::string refusal;                  // what standard error says of the setting
    };
    const Case cases[] = {
        {"duplicate", {}, "", 2, "KSEF-BUS-300", {"error"}, ""},
        {"duplicate, rule switched off", {"--disable-rule", "KSEF-BUS-300"}, "", 2, "KSEF-BUS-300", {"error"},
         "cannot disable rule KSEF-BUS-300 (GOV_MANDATED)"},
        {"duplicate, demoted in the file", {}, "rules:\n  KSEF-BUS-300: warning\n", 2, "KSEF-BUS-300", {"error"},
         "cannot demote rule KSEF-BUS-300 (GOV_MANDATED)"},
        {"duplicate, off in the file", {}, "rules:\n  KSEF-BUS-300: off\n", 2, "KSEF-BUS-300", {"error"},
         "cannot disable rule KSEF-BUS-300 (GOV_MANDATED)"},
        {"duplicate under essential", {"--preset", "essential"}, "", 2, "KSEF-BUS-300", {"error"}, ""},
        {"regression", {}, "", 2, "KSEF-BUS-302", {"error"}, ""},
        {"regression, rule switched off", {"--disable-rule", "KSEF-BUS-302"}, "", 0, "KSEF-BUS-302", {}, ""},
        {"regression, demoted in the file", {}, "rules:\n  KSEF-BUS-302: warning\n", 0, "KSEF-BUS-302",
         {"warning"}, ""},
        {"regression, demoted, warnings as errors", {"--warnings-as-errors"}, "rules:\n  KSEF-BUS-302: warning\n",
         2, "KSEF-BUS-302", {"error"}, ""},
        {"regression under essential", {"--preset", "essential"}, "", 0, "KSEF-BUS-302", {}, ""},
        {"regression under essential, woken", {"--preset", "essential", "--enable-rule", "KSEF-BUS-302"}, "", 2,
         "KSEF-BUS-302", {"error"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        configure(c.config);
        const bool duplicate = c.rule == "KSEF-BUS-300";
        // FV/001 issued on 2026-03-10, then FV/002 (or FV/001 again) a day earlier.
        write("a.xml", replaced(base, "<P_2>FV/2026/03/017</P_2>", "<P_2>FV/001</P_2>"));
        write("b.xml", replaced(replaced(base, "<P_2>FV/2026/03/017</P_2>",
                                         duplicate ? "<P_2>FV/001</P_2>" : "<P_2>FV/002</P_2>"),
                                "<P_1>2026-03-10</P_1>", "<P_1>2026-03-09</P_1>"));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--reference-date", "2026-03-10", "--format", "json"});
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        const auto report = nlohmann::json::parse(r.out);
        EXPECT_EQ(severitiesOf(fileNamed(report, "b.xml"), c.rule), c.severities);
        EXPECT_EQ(fileNamed(report, "b.xml")["status"], c.exitCode == 0 ? "PASS" : "FAIL");
        if (c.refusal.empty()) {
            EXPECT_EQ(r.err.find("cannot "), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
        }
    }
}

// A processing instruction in the invoice (rule 202, a security check that
// cannot be switched off) fails the file under every preset.
TEST_F(ProfileVerdicts, ProcessingInstructionFailsUnderEveryPreset) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string invoice = readWholeFile(kExamples / "FA_3_Przykład_1.xml");
    write("pi.xml", replaced(invoice, "<Naglowek>", "<?app hint?><Naglowek>"));
    for (const std::vector<std::string>& settings : std::vector<std::vector<std::string>>{
             {}, {"--preset", "essential"}, {"--preset", "recommended"}, {"--preset", "maximum"},
             {"--preset", "lenient"}, {"--disable-rule", "KSEF-BUS-202"}}) {
        SCOPED_TRACE(settings.empty() ? "defaults" : settings.back());
        std::vector<std::string> args = settings;
        args.insert(args.end(), {"--reference-date", "2026-02-15", "--format", "json"});
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        const auto report = nlohmann::json::parse(r.out);
        EXPECT_EQ(severitiesOf(report["results"][0], "KSEF-BUS-202"), std::vector<std::string>{"error"});
        EXPECT_EQ(report["results"][0]["status"], "FAIL");
        EXPECT_TRUE(report["results"][0]["structural_pass"].get<bool>());
    }
}

}  // namespace
