// Hostile inputs end to end on the built binary: documents built to exhaust a
// parser (deep nesting, entity expansion, one huge text node, many siblings,
// many invoice lines), control characters and invalid UTF-8 in file names and
// values, inputs that are not regular files, and report targets that cannot be
// written. Whatever the input, valmoro answers with a result and an exit code
// in bounded time, and a report file is either whole or not written. The large
// inputs are generated here, not kept as fixtures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/csv_records.hpp"

namespace fs = std::filesystem;
using valmoro::testing::Child;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunResult;

namespace {

const fs::path kInvoice = fs::path(VALMORO_FIXTURES_DIR) / "hostile" / "invoice.xml";
constexpr std::size_t kMaxFileSize = 3 * 1024 * 1024;
// Far above what any of these runs needs (about a second each under the
// sanitizers); a run that reaches it hangs or has gone quadratic.
constexpr std::chrono::seconds kRunLimit{180};

const std::vector<std::string> kValidate = {"validate", "--no-update-check", "--reference-date", "2026-03-15"};

std::vector<std::string> validateArgs(std::vector<std::string> more) {
    std::vector<std::string> args = kValidate;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Runs valmoro and kills it once it passes kRunLimit, so a hang fails the test
// instead of stalling the suite.
RunResult runBounded(const std::vector<std::string>& args, const Child::Options& opts = {}) {
    Child child(args, opts);
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, kRunLimit, [&] { return done; })) child.Signal(SIGKILL);
    });
    RunResult result = child.Wait();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return result;
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string invoice() { return readWholeFile(kInvoice); }

// The invoice with the first occurrence of `from` replaced.
std::string invoiceWith(std::string_view from, std::string_view to) {
    std::string text = invoice();
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

bool validUTF8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

// Bytes a terminal would act on: C0 controls other than line feed and tab,
// DEL, C1 controls (U+0080-U+009F) and the bidirectional overrides.
std::string firstTerminalControl(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f ||
            (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9f) ||
            s.substr(i, 3) == "\xe2\x80\xae" || s.substr(i, 3) == "\xe2\x80\xa8") {
            return "byte " + std::to_string(c) + " at " + std::to_string(i) + " in: " +
                   std::string(s.substr(i >= 40 ? i - 40 : 0, 80));
        }
    }
    return "";
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name holds a "/": one folder, not a folder in a folder
        // that the clean-up would leave behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir_ = fs::temp_directory_path() / ("valmoro-hostile-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& e : fs::recursive_directory_iterator(dir_, ignored)) {
            if (e.is_directory(ignored)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(dir_, ignored);
    }
    Child::Options inDir() const { return {dir_.string(), "", {}}; }
    std::vector<std::string> entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// ---- documents built to exhaust a parser ----

struct LargeInput {
    const char* name;
    std::function<std::string()> make;
    int exitCode;
    const char* firstErrorCode;
};

std::string oneTextNode(std::size_t total) {
    const std::string head = "<Faktura xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\">";
    const std::string tail = "</Faktura>";
    return head + std::string(total - head.size() - tail.size(), 'x') + tail;
}

std::string invoiceLines(std::size_t count) {
    const std::string text = invoice();
    const std::size_t first = text.find("<FaWiersz>");
    const std::size_t last = text.rfind("</FaWiersz>") + std::string_view("</FaWiersz>").size();
    std::string lines;
    lines.reserve(count * 140);
    for (std::size_t i = 1; i <= count; ++i) {
        lines += "<FaWiersz><NrWierszaFa>" + std::to_string(i) +
                 "</NrWierszaFa><P_7>Druk</P_7><P_8A>szt.</P_8A><P_8B>1</P_8B><P_9A>0.01</P_9A><P_11>0.01</P_11>"
                 "<P_12>23</P_12></FaWiersz>";
    }
    return text.substr(0, first) + lines + text.substr(last);
}

std::string billionLaughs() {
    std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE Faktura [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"" + repeat("&lol" + std::to_string(i - 1) + ";", 10) + "\">\n";
    }
    return dtd + "]>\n<Faktura xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\">&lol9;</Faktura>\n";
}

const LargeInput kLargeInputs[] = {
    // Unclosed, so that a million levels fit the 3 MiB limit.
    {"nesting_one_million_deep", [] { return repeat("<a>", 1'000'000); }, 1, "FA3-XML-E001"},
    {"billion_laughs", billionLaughs, 1, "FA3-XML-E001"},
    {"one_text_node_of_3_MiB", [] { return oneTextNode(kMaxFileSize); }, 1, "FA3-XSD-E001"},
    {"one_byte_over_3_MiB", [] { return oneTextNode(kMaxFileSize + 1); }, 12, "FA3-IO-E003"},
    {"invoice_number_of_3_MiB",
     [] {
         const std::string text = invoice();
         return invoiceWith("<P_2>FV/2026/03/017</P_2>",
                            "<P_2>" + std::string(kMaxFileSize - text.size() - 20, 'A') + "</P_2>");
     },
     1, "FA3-XSD-E001"},
    {"hundred_thousand_siblings",
     [] { return invoiceWith("<RodzajFaktury>", repeat("<x/>", 100'000) + "<RodzajFaktury>"); }, 1, "FA3-XSD-E001"},
    // libxml2 checks attributes pairwise (minutes for this one tag): refused
    // before it, rather than after the 30-second limit with a busy worker left.
    {"two_hundred_thousand_attributes",
     [] {
         std::string tag = "<Faktura xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\"";
         for (int i = 0; i < 200'000; ++i) tag += " a" + std::to_string(i) + "=\"1\"";
         return tag + "/>";
     },
     1, "FA3-XML-E001"},
    // More lines than the schema allows (10,000): the rules read them all anyway.
    {"twenty_thousand_invoice_lines", [] { return invoiceLines(20'000); }, 1, "FA3-XSD-E001"},
};

class LargeInputs : public Hostile, public ::testing::WithParamInterface<LargeInput> {};

TEST_P(LargeInputs, AnswerWithAResultInBoundedTime) {
    const LargeInput& c = GetParam();
    const std::string content = c.make();
    ASSERT_LE(content.size(), kMaxFileSize + 1);
    writeFile(dir_ / "input.xml", content);

    const RunResult r = runBounded(validateArgs({"--format", "json", "input.xml"}), inDir());
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err.substr(0, 2000);
    const auto report = nlohmann::json::parse(r.out);
    ASSERT_EQ(report["results"].size(), 1u);
    const auto& file = report["results"][0];
    EXPECT_EQ(file["status"], "FAIL");
    // A file this large is also over KSeF's own size limit: that finding comes
    // beside the one the input provokes.
    std::vector<std::string> codes;
    for (const auto& e : file["errors"]) codes.push_back(e["code"]);
    const bool overKSeFLimit = content.size() > 1'000'000 && content.size() <= kMaxFileSize;  // larger ones are not read
    const auto sizeFinding = std::find(codes.begin(), codes.end(), "FA3-IO-E004");
    EXPECT_EQ(sizeFinding != codes.end(), overKSeFLimit);
    if (sizeFinding != codes.end()) codes.erase(sizeFinding);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), c.firstErrorCode);
    // Entities are never expanded into the report.
    EXPECT_LT(r.out.size(), 2 * kMaxFileSize + 1'000'000);
    if (c.exitCode == 1 && std::string_view(c.firstErrorCode) == "FA3-XML-E001") {
        // A file that is not well-formed gives the rules nothing true to read:
        // none ran, and the report says why.
        EXPECT_EQ(file["rules_evaluated_count"].get<int64_t>(), 0);
        EXPECT_FALSE(file.value("rules_not_evaluated", std::string()).empty());
    } else if (c.exitCode == 1) {
        // The business rules ran on the file as well.
        EXPECT_GT(file["rules_evaluated_count"].get<int64_t>(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, LargeInputs, ::testing::ValuesIn(kLargeInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- control characters and invalid UTF-8 ----

// File names with a terminal escape, a bell, line ends, a tab, DEL, a C1
// control, a bidirectional override, invalid UTF-8 and CSV syntax; values with
// C1 controls, line separators and bidi overrides (all legal in XML), a
// character reference to ESC (not legal) and a file that is not UTF-8.
const char* const kHostileNames[] = {
    "esc\x1b[31mred\x07.xml", "bad\xff\xfe.xml", "new\nline.xml", "cr\rtab\t.xml",    "del\x7f.xml",
    "c1\xc2\x9b" "31m.xml",   "bidi\xe2\x80\xaegpj.xml", "quote\"comma,.xml",
};

class HostileText : public Hostile {
protected:
    void SetUp() override {
        Hostile::SetUp();
        fs::create_directories(dir_ / "in");
        // The amount fails the schema and a total rule, so it shows as a
        // finding's value and as evidence too.
        std::string hostile = invoiceWith("<P_2>FV/2026/03/017</P_2>",
                                          "<P_2>FV\xc2\x85\xc2\x9b[2J\xe2\x80\xa8\xe2\x80\xae/2026</P_2>");
        hostile.replace(hostile.find("<P_15>423.00"), 12, "<P_15>4\xc2\x9b[2J23.00");
        for (const char* name : kHostileNames) writeFile(dir_ / "in" / name, hostile);
        writeFile(dir_ / "in" / "charref\x1b.xml", invoiceWith("<P_2>FV/2026/03/017</P_2>", "<P_2>&#27;[2J</P_2>"));
        writeFile(dir_ / "in" / "latin2\x1b.xml", invoiceWith("FV/2026/03/017", "FV\xb3\x1b[2J"));
        files_ = std::size(kHostileNames) + 2;
    }
    std::size_t files_ = 0;
};

TEST_F(HostileText, TextReportAndMessagesCarryNoTerminalControls) {
    const RunResult r = runBounded(validateArgs({"in"}), inDir());
    EXPECT_EQ(r.exitCode, 12);  // the file that is not UTF-8 fails at intake
    EXPECT_TRUE(validUTF8(r.out));
    EXPECT_EQ(firstTerminalControl(r.out), "");
    EXPECT_EQ(firstTerminalControl(r.err), "");
    EXPECT_NE(r.out.find("in/esc\\x1b[31mred\\x07.xml"), std::string::npos) << r.out.substr(0, 3000);
    EXPECT_NE(r.out.find("in/bad\\xff\\xfe.xml"), std::string::npos);
    EXPECT_NE(r.out.find("in/cr\\rtab\\t.xml"), std::string::npos);  // a tab escaped like the rest
    EXPECT_NE(r.out.find("Value: 4\\u009b[2J23.00"), std::string::npos);
}

TEST_F(HostileText, JSONReportIsValidAndKeepsEveryName) {
    const RunResult r = runBounded(validateArgs({"--format", "json", "--output", "report.json", "in"}), inDir());
    EXPECT_EQ(r.exitCode, 12);
    const std::string text = readWholeFile(dir_ / "report.json");
    ASSERT_TRUE(validUTF8(text));
    const auto report = nlohmann::json::parse(text);
    ASSERT_EQ(report["results"].size(), files_);
    std::vector<std::string> names;
    for (const auto& file : report["results"]) names.push_back(file["filename"]);
    // Named as the text report names them, so that no two read alike.
    EXPECT_NE(std::find(names.begin(), names.end(), "esc\\x1b[31mred\\x07.xml"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "new\\nline.xml"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "bad\\xff\\xfe.xml"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "cr\\rtab\\t.xml"), names.end());
}

TEST_F(HostileText, CSVReportIsValidUTF8WithOneFieldPerColumn) {
    const RunResult r = runBounded(validateArgs({"--format", "csv", "--output", "report.csv", "in"}), inDir());
    EXPECT_EQ(r.exitCode, 12);
    const std::string text = readWholeFile(dir_ / "report.csv");
    ASSERT_TRUE(validUTF8(text));
    const auto rows = valmoro::testing::ParseCSVRecords(text);
    ASSERT_GT(rows.size(), files_);
    std::set<std::string> names;
    for (const auto& row : rows) {
        EXPECT_EQ(row.size(), 18u) << row[0];
        names.insert(row[0]);
    }
    EXPECT_EQ(names.size(), files_ + 1);  // and the header
    // Control characters in a name are escaped, as the text report shows them.
    EXPECT_EQ(names.count("new\\nline.xml"), 1u);
    EXPECT_EQ(names.count("esc\\x1b[31mred\\x07.xml"), 1u);
    EXPECT_EQ(names.count("quote\"comma,.xml"), 1u);
    EXPECT_EQ(names.count("cr\\rtab\\t.xml"), 1u);  // a tab too
}

TEST_F(HostileText, PDFReportIsWrittenAndReadable) {
    const RunResult r = runBounded(validateArgs({"--format", "pdf", "--output", "report.pdf", "in"}), inDir());
    EXPECT_EQ(r.exitCode, 12);
    EXPECT_EQ(firstTerminalControl(r.err), "");
    const std::string pdf = readWholeFile(dir_ / "report.pdf");
    ASSERT_TRUE(pdf.starts_with("%PDF-"));
    FILE* p = popen(("pdftotext -enc UTF-8 '" + (dir_ / "report.pdf").string() + "' - 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << text.substr(0, 2000);
    EXPECT_NE(text.find("gpj.xml"), std::string::npos);
}

// Names unpacked from a Windows archive with Polish letters hold bytes that
// are not UTF-8. Each file keeps a name of its own, the same in every format
// and in the messages and findings that name it: two names that differ by one
// such byte are two names, and a name that holds those escapes literally is a
// third one.
class NamesApart : public Hostile {
protected:
    void SetUp() override {
        Hostile::SetUp();
        fs::create_directories(dir_ / "in");
        writeFile(dir_ / "in" / "name\xb3.xml", invoice());
        writeFile(dir_ / "in" / "name\xb9.xml", invoice());  // the same number: one finding names both
        writeFile(dir_ / "in" / "name\\xb3.xml", invoiceWith("FV/2026/03/017", "FV/2026/03/018"));
        writeFile(dir_ / "in" / "tab\t.xml", invoiceWith("FV/2026/03/017", "FV/\xb3"));  // refused as read
    }
    // As every report names them, in the order of the files (by their bytes:
    // a backslash before the byte 0xb3).
    const std::vector<std::string> shown_ = {"in/name\\\\xb3.xml", "in/name\\xb3.xml", "in/name\\xb9.xml",
                                             "in/tab\\t.xml"};
    static std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
};

TEST_F(NamesApart, TextAndSummaryReports) {
    const RunResult text = runBounded(validateArgs({"in"}), inDir());
    EXPECT_EQ(text.exitCode, 12);  // the file that is not UTF-8
    for (const std::string& name : shown_) EXPECT_NE(text.out.find(" " + name + " \u2014 "), std::string::npos) << name;
    EXPECT_NE(text.out.find("with UTF-8 encoding selected: in/tab\\t.xml"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("appears in 2 files: in/name\\xb3.xml, in/name\\xb9.xml\n"), std::string::npos) << text.out;
    EXPECT_TRUE(validUTF8(text.out));
    const RunResult summary = runBounded(validateArgs({"--format", "summary", "in"}), inDir());
    EXPECT_NE(summary.out.find(" files=4 pass=1 fail=3 "), std::string::npos) << summary.out;
}

TEST_F(NamesApart, JSONAndCSVReports) {
    ASSERT_EQ(runBounded(validateArgs({"--format", "json", "--output", "r.json", "in"}), inDir()).exitCode, 12);
    const auto report = nlohmann::json::parse(readWholeFile(dir_ / "r.json"));
    std::vector<std::string> paths, filePaths, names;
    for (const auto& file : report["results"]) {
        paths.push_back(file["path"]);
        filePaths.push_back(file["file_path"]);
        names.push_back(file["filename"]);
    }
    std::vector<std::string> baseNames;
    for (const std::string& name : shown_) baseNames.push_back(baseName(name));
    EXPECT_EQ(paths, shown_);
    EXPECT_EQ(filePaths, shown_);
    EXPECT_EQ(names, baseNames);
    std::string duplicate;
    for (const auto& rule : report["results"][1]["triggered_rules"]) {
        if (rule["rule_id"] == "KSEF-BUS-300") duplicate = rule["evidence_value"];
    }
    EXPECT_TRUE(duplicate.ends_with(" appears in 2 files: in/name\\xb3.xml, in/name\\xb9.xml")) << duplicate;
    const std::string message = report["results"][3]["errors"][0]["message_en"];
    EXPECT_TRUE(message.ends_with(" in/tab\\t.xml")) << message;

    ASSERT_EQ(runBounded(validateArgs({"--format", "csv", "--output", "r.csv", "in"}), inDir()).exitCode, 12);
    std::set<std::string> csvNames;
    const auto rows = valmoro::testing::ParseCSVRecords(readWholeFile(dir_ / "r.csv"));
    for (std::size_t i = 1; i < rows.size(); ++i) csvNames.insert(rows[i][0]);
    EXPECT_EQ(csvNames, std::set<std::string>(baseNames.begin(), baseNames.end()));
}

// The PDF of the run and the PDF render-pdf draws from its JSON report name
// the files alike, each apart from the others.
TEST_F(NamesApart, PDFReportsOfTheRunAndOfItsJSON) {
    ASSERT_EQ(runBounded(validateArgs({"--format", "pdf", "--output", "run.pdf", "in"}), inDir()).exitCode, 12);
    ASSERT_EQ(runBounded(validateArgs({"--format", "json", "--output", "r.json", "in"}), inDir()).exitCode, 12);
    const RunResult drawn = runBounded({"render-pdf", "--input", "r.json", "--output", "drawn.pdf"}, inDir());
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    for (const char* pdf : {"run.pdf", "drawn.pdf"}) {
        const std::string text = valmoro::testing::pdfText(dir_ / pdf);
        for (const std::string& name : shown_) {
            // In the index and in the file's section.
            std::size_t count = 0;
            const std::string line = name + "\n";
            for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
            EXPECT_GE(count, 2u) << pdf << " " << name << "\n" << text.substr(0, 3000);
        }
        EXPECT_EQ(text.find("\uFFFD"), std::string::npos) << pdf;
    }
}

// Every message on standard error that quotes a name or a value shows a control
// character escaped, as the text report does: a folder named "sub\e[31m" must
// not recolour the terminal. Each row provokes one message.
TEST_F(Hostile, MessagesEscapeTheNamesAndValuesTheyQuote) {
    const std::string esc = "\x1b[31m";
    const std::string shown = "\\x1b[31m";
    fs::copy_file(kInvoice, dir_ / "a.xml");
    fs::create_directories(dir_ / "in" / ("sub" + esc));
    fs::copy_file(kInvoice, dir_ / "in" / ("sub" + esc) / "b.xml");
    fs::permissions(dir_ / "in" / ("sub" + esc), fs::perms::none);
    fs::create_symlink("a.xml", dir_ / ("link" + esc + ".xml"));
    writeFile(dir_ / ("notes" + esc + ".txt"), "x");
    writeFile(dir_ / ("old" + esc + ".xml"), "x");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {validateArgs({"in"}), 12, "open in/sub" + shown + ": permission denied"},
        {validateArgs({"gone" + esc + ".xml"}), 12, "gone" + shown + ".xml: no such file"},
        {validateArgs({"notes" + esc + ".txt"}), 10, "non-XML input: notes" + shown + ".txt"},
        {validateArgs({"link" + esc + ".xml", "a.xml"}), 0, "Skipping symbolic link: link" + shown + ".xml"},
        {validateArgs({"--output", "rep" + esc + ".json", "a.xml"}), 0, "rep" + shown + ".json written"},
        {validateArgs({"--output", "old" + esc + ".xml", "a.xml"}), 10, "--output old" + shown + ".xml names"},
        {validateArgs({"--preset", "x" + esc, "a.xml"}), 10, "invalid --preset value: x" + shown},
        {validateArgs({"--reference-date", "2026" + esc, "a.xml"}), 10, "2026" + shown + " (YYYY-MM-DD)"},
        {validateArgs({"--rules", "KSEF-BUS-030,X\x1b[2J", "a.xml"}), 0, "unknown rule IDs ignored: KSEF-X\\x1b[2J"},
        {validateArgs({"--enable-rule", "KSEF-BUS-X" + esc, "a.xml"}), 0, "--enable-rule: KSEF-BUS-X" + shown},
        {validateArgs({"--config", "cfg" + esc + ".yml", "a.xml"}), 10, "config file cfg" + shown + ".yml"},
        {validateArgs({"--schema", "none" + esc, "a.xml"}), 11, "none" + shown},
        {{"validat" + esc}, 10, "unknown command: validat" + shown},
        {{"render-pdf", "--input", "in" + esc + ".json", "--output", "r.pdf"}, 12, "open in" + shown + ".json"},
    };
    // Root reads any folder: as root the runs are made as a user of its own,
    // who may write the report beside the inputs.
    Child::Options opts = inDir();
    opts.otherUser = ::geteuid() == 0;
    fs::permissions(dir_, fs::perms::all);
    for (const Case& c : cases) {
        const RunResult r = runBounded(c.args, opts);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(firstTerminalControl(r.err), "") << c.message;
    }
}

// ---- inputs that are not regular files ----

TEST_F(Hostile, FIFONamedXmlIsRefusedWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.xml").c_str(), 0644), 0);
    for (const std::string arg : {"pipe.xml", "."}) {
        const RunResult r = runBounded(validateArgs({"--format", "json", arg}), inDir());
        EXPECT_EQ(r.exitCode, 12) << arg;
        const auto report = nlohmann::json::parse(r.out);
        ASSERT_EQ(report["results"].size(), 1u) << arg;
        EXPECT_EQ(report["results"][0]["errors"][0]["code"], "FA3-IO-E001") << arg;
    }
}

TEST_F(Hostile, DirectoryNamedXmlIsAFolderToWalk) {
    fs::create_directories(dir_ / "d.xml" / "empty.xml");
    fs::copy_file(kInvoice, dir_ / "d.xml" / "inner.xml");
    for (const std::string arg : {"d.xml", "."}) {
        const RunResult r = runBounded(validateArgs({"--format", "json", arg}), inDir());
        EXPECT_NE(r.exitCode, 12) << r.err;
        const auto report = nlohmann::json::parse(r.out);
        ASSERT_EQ(report["results"].size(), 1u) << arg;
        EXPECT_EQ(report["results"][0]["path"], "d.xml/inner.xml");
    }
}

// ---- report targets that cannot be written ----

const std::string kPrevious = "{\"previous\": \"report\"}\n";

TEST_F(Hostile, ReportIntoAFolderThatIsARegularFileFails) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    writeFile(dir_ / "not-a-folder", "x");
    const RunResult r = runBounded(validateArgs({"--format", "json", "--output", "not-a-folder/report.json",
                                                 "invoice.xml"}),
                                   inDir());
    EXPECT_EQ(r.exitCode, 12);
    EXPECT_NE(r.err.find("not-a-folder/report.json"), std::string::npos) << r.err;
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"invoice.xml", "not-a-folder"}));
    EXPECT_EQ(readWholeFile(dir_ / "not-a-folder"), "x");
}

TEST_F(Hostile, ReportOverAFolderLeavesItAsItWas) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    fs::create_directories(dir_ / "report.json");
    writeFile(dir_ / "report.json" / "keep", kPrevious);
    const RunResult r =
        runBounded(validateArgs({"--format", "json", "--output", "report.json", "invoice.xml"}), inDir());
    EXPECT_EQ(r.exitCode, 12);
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"invoice.xml", "report.json"}));
    EXPECT_EQ(readWholeFile(dir_ / "report.json" / "keep"), kPrevious);
}

// A write that fails half-way (the file size limit stops it, for root too):
// the previous report stays whole and no partial file is left behind, and the
// message names the report, not a temporary file. The limit is below the size
// of a report with every rule's result (about 400 KB).
TEST_F(Hostile, ReportCutShortLeavesThePreviousReportIntact) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    writeFile(dir_ / "report.json", kPrevious);
    const std::string errPath = dir_.string() + ".err";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(dir_.c_str()) != 0) ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing the process
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<std::string> args = validateArgs({"--quiet", "--format", "json", "--all-rules", "--output",
                                                      "report.json", "invoice.xml"});
        args.insert(args.begin(), VALMORO_BINARY);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 12);
    EXPECT_EQ(readWholeFile(dir_ / "report.json"), kPrevious);
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"invoice.xml", "report.json"}));
    const std::string err = readWholeFile(errPath);
    fs::remove(errPath);
    EXPECT_NE(err.find("Error: the report could not be written: write report.json: file too large"), std::string::npos) << err;
    EXPECT_EQ(err.find(".tmp."), std::string::npos) << err;
}

TEST_F(Hostile, ReportIntoAFolderWithoutWritePermissionFails) {
    fs::copy_file(kInvoice, dir_ / "invoice.xml");
    fs::create_directories(dir_ / "out");
    writeFile(dir_ / "out" / "report.json", kPrevious);
    // Root writes into any folder: as root the run is made as a user of its own,
    // for whom the folder is read-only like for everyone else.
    Child::Options opts = inDir();
    opts.otherUser = ::geteuid() == 0;
    fs::permissions(dir_ / "out", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const RunResult r = runBounded(validateArgs({"--format", "json", "--output", "out/report.json", "invoice.xml"}), opts);
    fs::permissions(dir_ / "out", fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 12) << r.err;
    EXPECT_NE(r.err.find("out/report.json"), std::string::npos) << r.err;
    EXPECT_EQ(readWholeFile(dir_ / "out" / "report.json"), kPrevious);
    EXPECT_EQ(entries(dir_ / "out"), (std::vector<std::string>{"report.json"}));
}

}  // namespace
