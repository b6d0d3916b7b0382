// The README's recipes, taken from README.md as they are written and run with
// the built binary under the shell CI runs them with (bash -e -o pipefail) and
// under plain bash, on folders of passing and failing invoices: what they
// print and how they end. A recipe that drifts from what valmoro does fails
// here, and so does an edit of the README that breaks a recipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_binary.hpp"

namespace fs = std::filesystem;
using valmoro::testing::readWholeFile;

namespace {

const fs::path kInvoice = fs::path(VALMORO_FIXTURES_DIR) / "hostile" / "invoice.xml";
constexpr const char* kSeller = "5270143628";
constexpr const char* kBuyer = "7815203944";

// The shells a recipe must work under.
const char* const kShells[] = {"bash -e -o pipefail", "bash"};

// The first code block (lines indented by four spaces) after the README's
// heading, without its indent.
std::string recipe(const std::string& heading) {
    std::istringstream readme(readWholeFile(fs::path(VALMORO_SOURCE_DIR) / "README.md"));
    std::string line;
    while (std::getline(readme, line) && line != heading) {
    }
    std::string block;
    bool inBlock = false;
    while (std::getline(readme, line)) {
        const bool code = line.rfind("    ", 0) == 0;
        if (!inBlock && line.rfind("#", 0) == 0) break;  // the next section: no block
        if (code) {
            inBlock = true;
            block += line.substr(4) + "\n";
        } else if (inBlock && !line.empty()) {
            break;
        } else if (inBlock) {
            block += "\n";
        }
    }
    while (block.ends_with("\n\n")) block.pop_back();
    return block;
}

// The invoice with each `from` replaced by its `to` (first occurrence).
std::string invoiceWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::string text = readWholeFile(kInvoice);
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// An invoice of the seller's own with a number of its own.
std::string ownInvoice(const std::string& number) { return invoiceWith({{"FV/2026/03/017", number}}); }
// One the buyer self-billed for the seller (P_17 1): the buyer is its issuer.
std::string selfBilled(const std::string& number) {
    return invoiceWith({{"FV/2026/03/017", number}, {"<P_17>2</P_17>", "<P_17>1</P_17>"}});
}
// One whose buyer's NIP has a wrong check digit: a business rule fails.
std::string failing(const std::string& number) {
    return invoiceWith({{"FV/2026/03/017", number}, {"7815203944", "7815203945"}});
}

struct ScriptRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ReadmeRecipes : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("valmoro-recipes-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "home");
        fs::create_symlink(VALMORO_BINARY, dir_ / "bin" / "valmoro");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative, std::ios::binary) << text;
    }

    // Runs the script in the test's folder, valmoro found on PATH as a user
    // has it, with a home of the test's own (GNU parallel keeps its files
    // there) and the environment's `extra` settings.
    ScriptRun run(const std::string& script, const std::string& shell, const std::string& extra = "") const {
        write("recipe.sh", script);
        for (const char* left : {"recipe.out", "recipe.err"}) fs::remove(dir_ / left);
        const std::string command = "cd '" + dir_.string() + "' && env PATH='" + (dir_ / "bin").string() +
                                    "':\"$PATH\" HOME='" + (dir_ / "home").string() + "' " + extra + " " + shell +
                                    " recipe.sh </dev/null >recipe.out 2>recipe.err";
        const int status = std::system(command.c_str());
        ScriptRun r;
        if (status != -1 && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        r.out = readWholeFile(dir_ / "recipe.out");
        r.err = readWholeFile(dir_ / "recipe.err");
        return r;
    }

    fs::path dir_;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- what the README counts ----

// The README gives the number of rules --preset essential runs in two places;
// both are the number a run under that preset counts.
TEST_F(ReadmeRecipes, EssentialRuleCountIsTheRunsOwn) {
    write("a.xml", ownInvoice("FV/1"));
    const auto r = valmoro::testing::RunValmoro(
        {"validate", "--no-update-check", "--preset", "essential", "--format", "summary", "a.xml"}, {dir_.string(), "", {}});
    const std::size_t at = r.out.find(" rules=");
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    const std::string count = r.out.substr(at + 7, r.out.find(' ', at + 7) - at - 7);
    // The README's text with its line breaks and indents read as spaces.
    std::string readme;
    for (const char c : readWholeFile(fs::path(VALMORO_SOURCE_DIR) / "README.md")) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!readme.empty() && readme.back() != ' ')) readme.push_back(space ? ' ' : c);
    }
    EXPECT_NE(readme.find(count + " under `--preset essential`"), std::string::npos) << count;
    EXPECT_NE(readme.find("cannot be switched off (" + count + " rules,"), std::string::npos) << count;
}

// ---- Several sellers in one folder ----

// The inbox as valmoro reads it: a failing BIZ.XML in a sub-folder counts; a
// link to a failing file does not; the buyer's self-billed invoice for the
// seller is the buyer's run, not the seller's.
TEST_F(ReadmeRecipes, BySellerGroupsTheInboxByIssuer) {
    const std::string script = recipe("### Several sellers in one folder");
    ASSERT_NE(script.find("valmoro validate"), std::string::npos) << script;
    write("inbox/a.xml", ownInvoice("FV/1"));
    write("inbox/sub/BIZ.XML", failing("FV/2"));
    write("inbox/self.xml", selfBilled("SF/1"));
    write("outside/bad.xml", failing("FV/3"));
    fs::create_symlink("../outside/bad.xml", dir_ / "inbox" / "link.xml");
    fs::create_hard_link(dir_ / "inbox" / "a.xml", dir_ / "inbox" / "a-again.xml");  // one file, two names
    for (const char* shell : kShells) {
        const ScriptRun r = run(script, shell);
        EXPECT_EQ(r.exitCode, 2) << shell << "\n" << r.out << r.err;
        const std::vector<std::string> lines = linesOf(r.out);
        ASSERT_EQ(lines.size(), 2u) << shell << "\n" << r.out << r.err;
        EXPECT_EQ(lines[0].rfind(std::string(kSeller) + "  FAIL ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(" files=2 pass=1 fail=1 "), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind(std::string(kBuyer) + "  PASS ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(" files=1 pass=1 fail=0 "), std::string::npos) << lines[1];
        EXPECT_TRUE(fs::exists(dir_ / "by-seller" / kSeller / "sub" / "BIZ.XML"));
    }
    // Each of the two passes alone, and so does the run of the seller's own
    // passing invoices: no KSEF-BUS-301 between seller and self-billing buyer.
    fs::remove(dir_ / "inbox" / "sub" / "BIZ.XML");
    for (const char* shell : kShells) {
        const ScriptRun r = run(script, shell);
        EXPECT_EQ(r.exitCode, 0) << shell << "\n" << r.out << r.err;
        EXPECT_EQ(linesOf(r.out).size(), 2u) << r.out;
        EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
    }
}

// An authorised party with its NIP (RolaPU 1 to 3) issues the invoice; with
// another role, or without a NIP, the seller does. No issuer's NIP: "unknown".
TEST_F(ReadmeRecipes, BySellerReadsTheIssuerAsTheBatchRuleDoes) {
    const std::string script = recipe("### Several sellers in one folder");
    const std::string authorised = "<PodmiotUpowazniony><DaneIdentyfikacyjne><NIP>1111111111</NIP>"
                                   "<Nazwa>Komornik</Nazwa></DaneIdentyfikacyjne><Adres><KodKraju>PL</KodKraju>"
                                   "<AdresL1>ul. Sadowa 1</AdresL1></Adres><RolaPU>ROLE</RolaPU></PodmiotUpowazniony>";
    const auto withParty = [&](const std::string& number, const std::string& role) {
        std::string party = authorised;
        party.replace(party.find("ROLE"), 4, role);
        return invoiceWith({{"FV/2026/03/017", number}, {"<Fa>", party + "<Fa>"}});
    };
    write("inbox/bailiff.xml", withParty("K/1", " +2 "));  // 2 as the schema reads it
    write("inbox/other-role.xml", withParty("K/2", " 04 "));
    write("inbox/prefixed.xml", invoiceWith({{"FV/2026/03/017", "P/1"},
                                             {"<Faktura xmlns=", "<fa:Faktura xmlns:fa="},
                                             {"</Faktura>", "</fa:Faktura>"}}));
    write("inbox/no-nip.xml", "<Faktura/>");
    const ScriptRun r = run(script, "bash -e -o pipefail");
    EXPECT_TRUE(fs::exists(dir_ / "by-seller" / "1111111111" / "bailiff.xml")) << r.out << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "by-seller" / kSeller / "other-role.xml")) << r.out << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "by-seller" / kSeller / "prefixed.xml")) << r.out << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "by-seller" / "unknown" / "no-nip.xml")) << r.out << r.err;
    EXPECT_EQ(linesOf(r.out).size(), 3u) << r.out;
}

TEST_F(ReadmeRecipes, BySellerEndsAnEmptyOrMissingInboxWithNoInvoices) {
    const std::string script = recipe("### Several sellers in one folder");
    for (const bool exists : {true, false}) {
        if (exists) fs::create_directories(dir_ / "inbox" / "empty-sub");
        if (!exists) fs::remove_all(dir_ / "inbox");
        if (exists) write("inbox/notes.txt", "not an invoice");
        for (const char* shell : kShells) {
            const ScriptRun r = run(script, shell);
            EXPECT_EQ(r.exitCode, 10) << shell << " " << exists << "\n" << r.err;
            EXPECT_EQ(r.out, "no invoices\n") << shell << " " << exists;
            if (exists) {
                EXPECT_EQ(r.err, "") << shell;
            } else {
                EXPECT_NE(r.err.find("find: "), std::string::npos) << r.err;  // find says what is missing
            }
        }
    }
}

// ---- Archives larger than one machine ----

TEST_F(ReadmeRecipes, ArchivesMergeTheRunsAndFailWithoutAnArchive) {
    const std::string script = recipe("### Archives larger than one machine");
    ASSERT_NE(script.find("parallel"), std::string::npos) << script;
    write("archive/2026-01/a.xml", ownInvoice("FV/1"));
    write("archive/2026-02/b.xml", failing("FV/2"));
    write("archive/2026-02/c.xml", ownInvoice("FV/3"));
    for (const char* shell : kShells) {
        const ScriptRun r = run(script, shell);
        EXPECT_EQ(r.exitCode, 1) << shell << "\n" << r.out << r.err;  // one run did not pass
        EXPECT_NE(r.out.find("\"files\": 3"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"failed\": 1"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"archive/2026-02/b.xml\""), std::string::npos) << r.out;
    }
    fs::remove_all(dir_ / "archive");
    for (const char* shell : kShells) {
        const ScriptRun r = run(script, shell);
        EXPECT_NE(r.exitCode, 0) << shell << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("archive"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << shell;
    }
}

// ---- In CI ----

// The recipe's own words for exit code 12 follow its cause: an invoice whose
// bytes are not UTF-8, or an input valmoro could not read; a file that only
// declares another encoding is a structural failure (1), not the former.
TEST_F(ReadmeRecipes, CIRecipeTellsItsExitCodes) {
    const std::string script = recipe("### In CI");
    ASSERT_NE(script.find("valmoro validate"), std::string::npos) << script;
    const std::string declared =
        invoiceWith({{"encoding=\"UTF-8\"", "encoding=\"windows-1250\""}, {"FV/2026/03/017", "FV/9"}});
    const std::string notUTF8 = invoiceWith({{"FV/2026/03/017", "FV/\xb3"}});
    const std::string notUTF8Said = "an invoice is not UTF-8 or is over 3 MiB (listed above)";
    const std::string unreadSaid = "valmoro could not read an input or write its report (exit 12, see above)";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // below invoices/
        bool fifo;  // and invoices/pipe.xml, which is no regular file
        int exitCode;
        std::vector<std::string> said;
        std::vector<std::string> notSaid;
    };
    const Case cases[] = {
        {"passing", {{"a.xml", ownInvoice("FV/1")}}, false, 0, {}, {notUTF8Said, unreadSaid}},
        {"rule failed", {{"a.xml", ownInvoice("FV/1")}, {"b.xml", failing("FV/2")}}, false, 2,
         {"invoices/b.xml\tKSEF-BUS-124\terror\t"}, {notUTF8Said, unreadSaid}},
        {"declared encoding", {{"a.xml", declared}}, false, 1, {"invoices/a.xml\tFA3-ENC-E001\tline 1\t"},
         {notUTF8Said, unreadSaid}},
        {"bytes not UTF-8", {{"a.xml", notUTF8}}, false, 12, {"FA3-ENC-E001\tline 0\t", notUTF8Said}, {unreadSaid}},
        {"unreadable input beside a declared encoding", {{"a.xml", declared}}, true, 12,
         {"invoices/pipe.xml\tFA3-IO-E001\t", unreadSaid}, {notUTF8Said}},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_ / "invoices");
        fs::create_directories(dir_ / "invoices");
        for (const auto& [name, text] : c.files) write(fs::path("invoices") / name, text);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo((dir_ / "invoices" / "pipe.xml").c_str(), 0644), 0);
        }
        for (const char* shell : kShells) {
            const ScriptRun r = run(script, shell, "SEND_DATE=2026-03-15");
            EXPECT_EQ(r.exitCode, c.exitCode) << c.name << " " << shell << "\n" << r.out << r.err;
            for (const std::string& said : c.said) EXPECT_NE(r.out.find(said), std::string::npos) << c.name << "\n" << r.out;
            for (const std::string& not_ : c.notSaid) EXPECT_EQ(r.out.find(not_), std::string::npos) << c.name << "\n" << r.out;
        }
    }
}

}  // namespace
