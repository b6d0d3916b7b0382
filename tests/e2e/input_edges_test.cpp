// Inputs that are awkward rather than wrong, end to end on the built binary:
// folders that change or cannot be fully read while they are scanned, one file
// reached by several paths, linked folders, many undecodable files, a schema
// set that does not load, and the script that seals a schema folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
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

const fs::path kFixtures = fs::path(VALMORO_FIXTURES_DIR) / "run";
const fs::path kValidInvoice = fs::path(VALMORO_EXAMPLES_DIR) / "FA_3_Przykład_1.xml";

// Removes a tree through descriptors, so that paths longer than the system
// takes are removed too.
void removeTreeAt(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        (void)::unlinkat(parent, name, 0);
        return;
    }
    std::vector<std::string> names;
    if (DIR* d = ::fdopendir(::dup(fd))) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    for (const auto& n : names) removeTreeAt(fd, n.c_str());
    ::close(fd);
    (void)::unlinkat(parent, name, AT_REMOVEDIR);
}

class InputEdges : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("valmoro-edges-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        removeTreeAt(AT_FDCWD, dir_.c_str());
        fs::create_directories(dir_);
    }
    void TearDown() override { removeTreeAt(AT_FDCWD, dir_.c_str()); }

    void add(const fs::path& from, const fs::path& rel) {
        fs::create_directories((dir_ / rel).parent_path());
        fs::copy_file(from, dir_ / rel);
    }
    Child::Options inDir() const { return {dir_.string(), "", {}}; }
    static std::vector<std::string> paths(const nlohmann::json& report) {
        std::vector<std::string> out;
        for (const auto& f : report["results"]) out.push_back(f["path"]);
        return out;
    }

    fs::path dir_;
};

// Temporary files of an editor or a sync tool come and go while the folder is
// scanned: the run neither stops nor reports them as missing.
TEST_F(InputEdges, FilesComingAndGoingDuringTheScanDoNotStopTheRun) {
    add(kFixtures / "wrong_root.xml", "in/a.xml");
    const std::string content = readWholeFile(kFixtures / "wrong_root.xml");
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int i = 0; !stop; i = (i + 1) % 50) {
            for (const char* ext : {".xml", ".tmp"}) {
                const fs::path p = dir_ / "in" / ("~edit" + std::to_string(i) + ext);
                std::ofstream(p) << content;
                fs::remove(p);
            }
        }
    });
    for (int run = 0; run < 10; ++run) {
        const auto r = RunValmoro({"validate", "--no-update-check", "--format", "json", "in"}, inDir());
        EXPECT_EQ(r.exitCode, 1) << r.err;  // the failing a.xml, whatever came and went
        EXPECT_EQ(r.err.find("no such file"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("FA3-IO-E001"), std::string::npos);
        const auto report = nlohmann::json::parse(r.out);
        EXPECT_EQ(paths(report).front(), "in/a.xml");
    }
    stop = true;
    churn.join();
}

// A path longer than the system takes, deep inside a named folder: named as an
// input error, the other files still validated and reported, exit 12.
TEST_F(InputEdges, OverLongPathInsideAFolderIsNamedAndTheRestValidated) {
    add(kFixtures / "wrong_root.xml", "in/a.xml");
    const std::string part(200, 'd');
    int fd = ::open((dir_ / "in").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int depth = 0; depth < 25; ++depth) {  // 25 x 201 bytes: past PATH_MAX
        ASSERT_EQ(::mkdirat(fd, part.c_str(), 0700), 0);
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = ::openat(fd, "deep.xml", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "summary", "in"}, inDir());
    EXPECT_EQ(r.exitCode, 12) << r.err;
    EXPECT_EQ(r.err.rfind("Błąd / Error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(": file name too long\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(" files=1 pass=0 fail=1 "), std::string::npos) << r.out;
}

// One file reached by several arguments is validated once, at its first path
// in the run's order: a valid invoice does not fail as its own duplicate.
TEST_F(InputEdges, AFileReachedTwiceIsValidatedOnce) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    add(kValidInvoice, "d/a.xml");
    fs::create_hard_link(dir_ / "d" / "a.xml", dir_ / "b.xml");
    struct Case {
        std::vector<std::string> args;
        std::string path;
    };
    const Case cases[] = {
        {{"d", "d/a.xml"}, "d/a.xml"},
        {{"d/a.xml", "d/a.xml"}, "d/a.xml"},
        {{"d", "./d/../d"}, "d/a.xml"},
        {{"d/a.xml", "b.xml"}, "b.xml"},  // a second name of the same file: "b.xml" sorts first
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"validate", "--no-update-check", "--format", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunValmoro(args, inDir());
        EXPECT_EQ(r.exitCode, 0) << c.args[1] << "\n" << r.err;
        EXPECT_EQ(paths(nlohmann::json::parse(r.out)), std::vector<std::string>{c.path}) << c.args[1];
    }
}

// A file refused at intake (here: its last byte, C3, begins a character that
// never comes) is named in its message as in the rest of the report: relative
// to the working folder, or as given when given absolute, in every format.
TEST_F(InputEdges, IntakeMessagesNameTheFileAsGiven) {
    const std::string notUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura>Zak\xC3";
    for (const char* rel : {"in/bad.xml", "in/sub/bad.xml"}) {
        fs::create_directories((dir_ / rel).parent_path());
        std::ofstream(dir_ / rel, std::ios::binary) << notUTF8;
    }
    const std::string absolute = (dir_ / "in" / "sub" / "bad.xml").string();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{"in/bad.xml"}, {"in/bad.xml"}},
        {{"./in//sub/"}, {"in/sub/bad.xml"}},
        {{"in"}, {"in/bad.xml", "in/sub/bad.xml"}},
        {{absolute}, {absolute}},
    };
    for (const Case& c : cases) {
        for (const char* format : {"text", "json", "csv"}) {
            std::vector<std::string> args{"validate", "--no-update-check", "--format", format};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const auto r = RunValmoro(args, inDir());
            const std::string what = c.args[0] + " as " + format;
            EXPECT_EQ(r.exitCode, 12) << what << "\n" << r.err;
            for (const std::string& shown : c.shown) {
                EXPECT_NE(r.out.find("with UTF-8 encoding selected: " + shown), std::string::npos) << what << "\n" << r.out;
                EXPECT_NE(r.out.find("z kodowaniem UTF-8: " + shown), std::string::npos) << what << "\n" << r.out;
            }
            if (c.shown.front() != absolute) {
                EXPECT_EQ(r.out.find(dir_.string()), std::string::npos) << what << "\n" << r.out;
            }
        }
    }
}

TEST_F(InputEdges, FolderNamedThroughALinkGivesTheLinkNotice) {
    add(kFixtures / "wrong_root.xml", "real/a.xml");
    fs::create_directory_symlink(dir_ / "real", dir_ / "linked");
    for (const std::string arg : {"linked", "linked/", "linked/."}) {
        const auto r = RunValmoro({"validate", "--no-update-check", arg}, inDir());
        EXPECT_EQ(r.exitCode, 10) << arg;
        EXPECT_EQ(r.err.rfind("Pominieto dowiazanie symboliczne: " + arg + "\nSkipping symbolic link: " + arg +
                                  "\nBłąd / Error: no XML files found to validate\n",
                              0),
                  0u)
            << r.err;
    }
}

// Many undecodable files: the batch warning names the first ten and counts the rest.
TEST_F(InputEdges, SkippedFilesWarningNamesTheFirstTen) {
    for (int i = 10; i < 22; ++i) add(kFixtures / "truncated.xml", "f" + std::to_string(i) + ".xml");
    const auto r = RunValmoro({"validate", "--no-update-check", "--quiet", "."}, inDir());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string ten = "f10.xml, f11.xml, f12.xml, f13.xml, f14.xml, f15.xml, f16.xml, f17.xml, f18.xml, f19.xml";
    EXPECT_EQ(r.err, "Uwaga: pominieto 12 plik(ow) w analizie partii: " + ten + " ... (+2 wiecej)\n" +
                         "Warning: 12 file(s) skipped for batch analysis: " + ten + " ... (+2 more)\n");
}

// The schema set does not load: the reason is printed, and every input is
// counted and reported as not validated.
TEST_F(InputEdges, UnloadableSchemaIsPrintedAndEveryInputCounted) {
    for (const char* name : {"c.xml", "a.xml", "b.xml"}) add(kFixtures / "wrong_root.xml", name);
    const auto r = RunValmoro({"validate", "--no-update-check", "--format", "summary", "--schema",
                               (dir_ / "no-schema").string(), "."},
                              inDir());
    EXPECT_EQ(r.exitCode, 11);
    EXPECT_EQ(r.err.rfind("Błąd / Error: Schema loading failed: ", 0), 0u) << r.err;
    EXPECT_NE(r.out.find(" files=3 pass=0 fail=3 "), std::string::npos) << r.out;
}

// Every logo problem is found before anything else is done, in both commands,
// with one exit code and a message saying what is wrong. validate is given a
// schema folder that does not exist: exit 10, not 11, shows that the logo was
// refused before the schema was loaded or any file validated.
TEST_F(InputEdges, BadLogosAreRefusedUpFrontWithOneExitCode) {
    const fs::path logos = fs::path(VALMORO_FIXTURES_DIR) / "logos";
    add(kFixtures / "wrong_root.xml", "a.xml");
    std::ofstream(dir_ / "empty.png").close();
    std::ofstream(dir_ / "jpeg.png", std::ios::binary) << "\xFF\xD8\xFF\xE0 not a png";
    fs::copy_file(logos / "bad-checksum.png", dir_ / "bad-checksum.png");
    std::ofstream{dir_ / "big.png"}.close();
    fs::resize_file(dir_ / "big.png", 2097153);
    struct Case {
        std::string logo;
        std::string err;
    };
    const Case cases[] = {
        {"empty.png", "logo file is empty: empty.png"},
        {"jpeg.png", "logo file is not a usable image (not a PNG image): jpeg.png"},
        {"bad-checksum.png",
         "logo file is not a usable image (PNG chunk IDAT is damaged (checksum mismatch)): bad-checksum.png"},
        {"big.png", "logo file too large (max 2MB, got 2097153 bytes)"},
    };
    fs::copy_file(fs::path(VALMORO_FIXTURES_DIR) / "reports" / "all-cards.json", dir_ / "r.json");
    for (const auto& c : cases) {
        const auto v = RunValmoro({"validate", "--no-update-check", "--format", "pdf", "--output", "r.pdf", "--schema",
                                   "no-schema", "--pdf-logo", c.logo, "a.xml"},
                                  inDir());
        EXPECT_EQ(v.exitCode, 10) << c.logo;
        EXPECT_EQ(v.err, "Błąd / Error: " + c.err + "\n");
        const auto r =
            RunValmoro({"render-pdf", "--input", "r.json", "--output", "r.pdf", "--pdf-logo", c.logo}, inDir());
        EXPECT_EQ(r.exitCode, 10) << c.logo;
        EXPECT_EQ(r.err, "Błąd / Error: " + c.err + "\n");
        EXPECT_FALSE(fs::exists(dir_ / "r.pdf")) << c.logo;
    }
    // The good logo is used.
    const auto ok = RunValmoro(
        {"render-pdf", "--input", "r.json", "--output", "r.pdf", "--pdf-logo", (logos / "logo.png").string()},
        inDir());
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

// Runs a shell command; its exit code, standard output and error together.
std::pair<int, std::string> shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return {-1, out};
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// make schema-checksum seals a folder of the four schema files, and refuses a
// main schema of another structure or a folder without all four.
TEST_F(InputEdges, SchemaChecksumTargetSealsOnlyACompleteFA3SchemaSet) {
    const fs::path schemas = VALMORO_SCHEMA_DIR;
    for (const char* f :
         {"schemat.xsd", "StrukturyDanych_v10-0E.xsd", "ElementarneTypyDanych_v10-0E.xsd", "KodyKrajow_v10-0E.xsd"}) {
        add(schemas / f, fs::path("set") / f);
    }
    const fs::path set = dir_ / "set";
    const std::string make =
        "make -s -C '" + std::string(VALMORO_SOURCE_DIR) + "' schema-checksum SCHEMA_DIR='" + set.string() + "'";

    const auto [code, out] = shell(make);
    ASSERT_EQ(code, 0) << out;
    // The same list as the one the build embeds, line for line.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty()) out.push_back(l);
        }
        return out;
    };
    EXPECT_EQ(lines(readWholeFile(set / "CHECKSUM.sha256")), lines(readWholeFile(schemas / "CHECKSUM.sha256")));

    // The FA(2) namespace in the main schema: refused, the old list left as it was.
    fs::remove(set / "CHECKSUM.sha256");
    std::string main = readWholeFile(set / "schemat.xsd");
    const std::string fa3 = "targetNamespace=\"http://crd.gov.pl/wzor/2025/06/25/13775/\"";
    ASSERT_NE(main.find(fa3), std::string::npos);
    main.replace(main.find(fa3), fa3.size(), "targetNamespace=\"http://crd.gov.pl/wzor/2023/06/29/12648/\"");
    std::ofstream(set / "schemat.xsd", std::ios::trunc) << main;
    const auto [wrongCode, wrongOut] = shell(make);
    EXPECT_NE(wrongCode, 0);
    EXPECT_NE(wrongOut.find("not the FA(3) one"), std::string::npos) << wrongOut;
    EXPECT_FALSE(fs::exists(set / "CHECKSUM.sha256"));

    fs::remove(set / "KodyKrajow_v10-0E.xsd");
    const auto [missingCode, missingOut] = shell(make);
    EXPECT_NE(missingCode, 0);
    EXPECT_NE(missingOut.find("KodyKrajow_v10-0E.xsd not found"), std::string::npos) << missingOut;
    EXPECT_EQ(std::distance(fs::directory_iterator(set), fs::directory_iterator()), 3);  // nothing written
}

}  // namespace
