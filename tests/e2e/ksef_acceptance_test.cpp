// What KSeF itself refuses, on the built binary: a byte-order mark, a file over
// KSeF's size limit (with and without an attachment), a bad NIP inside a third
// party's IDWew, an issue date after the day of sending, and invoice numbers
// repeated by one seller (but not across sellers). Each case writes variants of
// the official examples into a folder and validates it as one run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "e2e/run_binary.hpp"
#include "logic/scoped_time_zone.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;

namespace {

const fs::path kExamples = VALMORO_EXAMPLES_DIR;

// Read when the cases are registered, before any test runs: without the
// examples the cases are still listed, with empty invoices, and each skips.
std::string example(const std::string& number) {
    if (!valmoro::testing::OfficialExamplesPresent()) return {};
    const std::string text = readWholeFile(kExamples / ("FA_3_Przykład_" + number + ".xml"));
    EXPECT_FALSE(text.empty()) << number;
    return text;
}

std::string replaced(std::string xml, const std::string& from, const std::string& to) {
    if (xml.empty()) return xml;  // an example that is not there
    const auto at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) xml.replace(at, from.size(), to);
    return xml;
}

// The invoice followed by a comment that brings the file to exactly `size` bytes.
std::string paddedTo(std::string xml, std::size_t size) {
    const std::size_t frame = std::string("\n<!---->").size();
    EXPECT_GE(size, xml.size() + frame);
    xml += "\n<!--" + std::string(size - xml.size() - frame, 'x') + "-->";
    return xml;
}

const std::string kBOM = "\xEF\xBB\xBF";

// The findings this test is about; anything else an example may have is left out.
const std::set<std::string> kWatched = {"FA3-ENC-E002", "FA3-IO-E004",  "KSEF-BUS-030",
                                        "KSEF-BUS-124", "KSEF-BUS-300", "KSEF-BUS-301"};

struct AcceptanceCase {
    std::string name;
    std::map<std::string, std::string> files;  // file name -> bytes
    std::vector<std::string> extraArgs;
    int wantExit;
    // Per file: the watched codes it gets ("code" for structural errors, "rule
    // reason" for failed rules).
    std::map<std::string, std::set<std::string>> want;
};

void PrintTo(const AcceptanceCase& c, std::ostream* os) { *os << c.name; }

std::vector<AcceptanceCase> Cases() {
    const std::string one = example("1");  // P_1 2026-02-15, seller 9999999999, P_2 FV2026/02/150
    const std::string withAttachment = example("24");
    const std::string thirdParty = example("4");
    const std::string otherSeller = replaced(one, "<NIP>9999999999</NIP>", "<NIP>2222222222</NIP>");
    return {
        {"an official example as it is", {{"a.xml", one}}, {}, 0, {{"a.xml", {}}}},
        {"a byte-order mark in front", {{"a.xml", kBOM + one}}, {}, 1, {{"a.xml", {"FA3-ENC-E002"}}}},
        {"1,000,000 bytes without an attachment", {{"a.xml", paddedTo(one, 1'000'000)}}, {}, 0, {{"a.xml", {}}}},
        {"1,000,001 bytes without an attachment",
         {{"a.xml", paddedTo(one, 1'000'001)}}, {}, 1, {{"a.xml", {"FA3-IO-E004"}}}},
        {"a byte-order mark counts towards the size",
         {{"a.xml", kBOM + paddedTo(one, 999'998)}}, {}, 1, {{"a.xml", {"FA3-ENC-E002", "FA3-IO-E004"}}}},
        {"3,000,000 bytes with an attachment",
         {{"a.xml", paddedTo(withAttachment, 3'000'000)}}, {}, 0, {{"a.xml", {}}}},
        {"3,000,001 bytes with an attachment",
         {{"a.xml", paddedTo(withAttachment, 3'000'001)}}, {}, 1, {{"a.xml", {"FA3-IO-E004"}}}},
        {"a valid NIP in a third party's IDWew",
         {{"a.xml", replaced(thirdParty, "<NIP>2222222222</NIP>", "<IDWew>2222222222-00001</IDWew>")}}, {}, 0,
         {{"a.xml", {}}}},
        {"an invalid NIP in a third party's IDWew",
         {{"a.xml", replaced(thirdParty, "<NIP>2222222222</NIP>", "<IDWew>2222222223-00001</IDWew>")}}, {}, 2,
         {{"a.xml", {"KSEF-BUS-124 KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot3/IDWew=2222222223-00001"}}}},
        // KSeF refuses it whatever the preset: essential runs the rule, and
        // it cannot be switched off.
        {"an invalid NIP in a third party's IDWew under the essential preset",
         {{"a.xml", replaced(thirdParty, "<NIP>2222222222</NIP>", "<IDWew>2222222223-00001</IDWew>")}},
         {"--preset", "essential"}, 2,
         {{"a.xml", {"KSEF-BUS-124 KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot3/IDWew=2222222223-00001"}}}},
        {"an invalid NIP with the rule switched off",
         {{"a.xml", replaced(thirdParty, "<NIP>2222222222</NIP>", "<IDWew>2222222223-00001</IDWew>")}},
         {"--disable-rule", "KSEF-BUS-124"}, 2,
         {{"a.xml", {"KSEF-BUS-124 KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot3/IDWew=2222222223-00001"}}}},
        // A carrier's NIP is neither required by the Act nor checked by KSeF.
        {"a carrier's invalid NIP is not judged",
         {{"a.xml", replaced(thirdParty, "<NIP>6666666666</NIP>", "<NIP>6666666667</NIP>")}}, {}, 0,
         {{"a.xml", {}}}},
        {"every invalid NIP named with its party",
         {{"a.xml", replaced(replaced(thirdParty, "<NIP>1111111111</NIP>", "<NIP>1111111112</NIP>"),
                             "<NIP>2222222222</NIP>", "<NIP>2222222223</NIP>")}},
         {}, 2,
         {{"a.xml", {"KSEF-BUS-124 KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot2/NIP=1111111112; "
                     "Podmiot3/NIP=2222222223"}}}},
        {"issued on the day of sending", {{"a.xml", one}}, {"--reference-date", "2026-02-15"}, 0, {{"a.xml", {}}}},
        {"issued the day after sending",
         {{"a.xml", one}}, {"--reference-date", "2026-02-14"}, 2, {{"a.xml", {"KSEF-BUS-030 KSEF-BUS-030_FUTURE_DATE"}}}},
        {"one seller, one number, twice",
         {{"a.xml", one}, {"b.xml", one}}, {}, 2,
         {{"a.xml", {"KSEF-BUS-300 DUPLICATE_P2"}}, {"b.xml", {"KSEF-BUS-300 DUPLICATE_P2"}}}},
        {"two sellers sharing a number, one file each",
         {{"a.xml", one}, {"b.xml", otherSeller}}, {}, 2,
         {{"a.xml", {"KSEF-BUS-301 NIP_NO_MAJORITY"}}, {"b.xml", {"KSEF-BUS-301 NIP_NO_MAJORITY"}}}},
        {"a clear majority names the odd seller only",
         {{"a.xml", one}, {"b.xml", replaced(one, "FV2026/02/150", "FV2026/02/151")}, {"c.xml", otherSeller}}, {}, 2,
         {{"a.xml", {}}, {"b.xml", {}}, {"c.xml", {"KSEF-BUS-301 NIP_MISMATCH"}}}},
    };
}

class KSeFAcceptance : public ::testing::TestWithParam<AcceptanceCase> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OFFICIAL_EXAMPLES();
        dir_ = fs::temp_directory_path() / ("valmoro-ksef-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                            std::to_string(counter_++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static inline int counter_ = 0;
    fs::path dir_;
};

// Structural codes and failed watched rules of each file of a JSON report. Rule
// 124's reason names the numbers, so it is kept whole; the others by reason.
std::map<std::string, std::set<std::string>> watchedFindings(const nlohmann::json& report) {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& file : report["results"]) {
        auto& found = out[file["path"].get<std::string>()];
        for (const auto& e : file.value("errors", nlohmann::json::array())) {
            const std::string code = e["code"];
            if (kWatched.count(code)) found.insert(code);
        }
        for (const auto& r : file.value("triggered_rules", nlohmann::json::array())) {
            const std::string id = r["rule_id"];
            if (r["result"] == "FAIL" && kWatched.count(id)) found.insert(id + " " + r["reason_code"].get<std::string>());
        }
    }
    return out;
}

TEST_P(KSeFAcceptance, ExitCodeAndFindings) {
    const AcceptanceCase& c = GetParam();
    for (const auto& [name, bytes] : c.files) std::ofstream(dir_ / name, std::ios::binary) << bytes;
    std::vector<std::string> args = {"validate", "--no-update-check", "--format", "json"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    args.push_back(".");
    const auto r = RunValmoro(args, {dir_.string(), "", {}});
    EXPECT_EQ(r.exitCode, c.wantExit) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(watchedFindings(report), c.want);
    for (const auto& file : report["results"]) {
        // A file KSeF would refuse is still validated in full: its rules ran.
        EXPECT_GT(file["rules_evaluated_count"].get<int>(), 0) << file["path"];
        EXPECT_EQ(file["status"] == "PASS", c.want.at(file["path"].get<std::string>()).empty()) << file["path"];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KSeFAcceptance, ::testing::ValuesIn(Cases()));

// Without --reference-date the day of sending is today in Poland, where KSeF
// counts it, whatever zone the machine is set to. At every moment at least one
// of a machine on UTC-12 and one on UTC+14 is on another calendar day than
// Poland, so an issue date of Poland's today must pass on both and
// tomorrow's fail on both.
TEST(KSeFAcceptanceToday, DayOfSendingIsTodayInPoland) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    // Poland's day, by the C library's own reading of the European rule.
    const auto polishDay = [](int daysAhead) {
        const valmoro::logic::testing::ScopedTimeZone zone(valmoro::logic::testing::kWarsaw);
        const std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        day.tm_mday += daysAhead;  // a calendar day on, at noon, normalised
        day.tm_hour = 12;
        day.tm_isdst = -1;
        const std::time_t noon = std::mktime(&day);
        localtime_r(&noon, &day);
        char text[11];
        std::strftime(text, sizeof text, "%Y-%m-%d", &day);
        return std::string(text);
    };
    const fs::path dir = fs::temp_directory_path() / ("valmoro-ksef-today-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string one = example("1");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string today = polishDay(0);
        const std::string tomorrow = polishDay(1);
        std::ofstream(dir / "today.xml", std::ios::binary)
            << replaced(one, "<P_1>2026-02-15</P_1>", "<P_1>" + today + "</P_1>");
        std::ofstream(dir / "tomorrow.xml", std::ios::binary)
            << replaced(one, "<P_1>2026-02-15</P_1>", "<P_1>" + tomorrow + "</P_1>");
        std::map<std::string, std::map<std::string, int>> exits;  // zone -> file -> exit code
        for (const std::string tz : {"TZ=<-12>12", "TZ=<+14>-14"}) {
            for (const std::string file : {"today.xml", "tomorrow.xml"}) {
                const auto r = RunValmoro({"validate", "--no-update-check", "--quiet", "--rules", "KSEF-BUS-030", file},
                                          {dir.string(), "", {tz}});
                exits[tz][file] = r.exitCode;
            }
        }
        // A run that crossed Polish midnight is tried once more.
        if (attempt == 0 && polishDay(0) != today) continue;
        for (const auto& [tz, byFile] : exits) {
            EXPECT_EQ(byFile.at("today.xml"), 0) << tz << " " << today;
            EXPECT_EQ(byFile.at("tomorrow.xml"), 2) << tz << " " << tomorrow;
        }
        break;
    }
    fs::remove_all(dir);
}

// The intake findings in a reader's words: what is wrong, how to fix it, and
// where KSeF says so.
TEST(KSeFAcceptanceTexts, ByteOrderMarkAndSize) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const fs::path dir = fs::temp_directory_path() / ("valmoro-ksef-texts-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "a.xml", std::ios::binary) << kBOM + paddedTo(example("1"), 999'998);
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "a.xml"}, {dir.string(), "", {}});
    fs::remove_all(dir);
    ASSERT_EQ(r.exitCode, 1) << r.err;
    const auto errors = nlohmann::json::parse(r.out)["results"][0]["errors"];
    ASSERT_EQ(errors.size(), 2u) << errors.dump(1);
    EXPECT_EQ(errors[0]["code"], "FA3-ENC-E002");
    EXPECT_NE(errors[0]["message_en"].get<std::string>().find("KSeF rejects"), std::string::npos);
    EXPECT_NE(errors[0]["suggestion_en"].get<std::string>().find("without BOM"), std::string::npos);
    EXPECT_NE(errors[0]["suggestion_pl"].get<std::string>().find("bez BOM"), std::string::npos);
    EXPECT_EQ(errors[1]["code"], "FA3-IO-E004");
    EXPECT_NE(errors[1]["message_en"].get<std::string>().find("1000001 bytes"), std::string::npos);
    EXPECT_NE(errors[1]["message_pl"].get<std::string>().find("1 000 000"), std::string::npos);
    for (const auto& e : errors) {
        EXPECT_NE(e["source_ref"].get<std::string>().find("Weryfikacja faktury"), std::string::npos) << e.dump();
    }
}

// Real, correct invoices pass one by one against today's date, the day a user
// would send them.
TEST(KSeFAcceptanceExamples, EachOfficialExamplePassesToday) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(kExamples)) {
        if (entry.path().extension() != ".xml") continue;
        ++seen;
        const auto r = RunValmoro({"validate", "--no-update-check", "--format", "summary", entry.path().string()});
        EXPECT_EQ(r.exitCode, 0) << entry.path().filename() << "\n" << r.out << r.err;
    }
    EXPECT_EQ(seen, 27);
}

}  // namespace
