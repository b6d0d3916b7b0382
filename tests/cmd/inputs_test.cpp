/*
 * Tests the input-path helpers and expandInputPaths, which turns command-line arguments into
 * FileEntry records. The pure helpers come first: lexical cleaning, paths relative to a working
 * folder, the case-blind .xml test, the lower-cased sort key, how a FileEntry keeps its relative
 * path, how PathBlocks shares folder text, and strict reference dates. The ExpandInputs fixture
 * then builds a real tree with links and non-XML files, runs the expansion on it and reads back
 * the notices written to a temporary FILE. The last test shows the order callers use: expand, then
 * sortPaths, then dropRepeatedFiles.
 */
#include "cmd/inputs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cmd/validate_setup.hpp"

namespace cmd = valmoro::cmd;
namespace fs = std::filesystem;

namespace {

TEST(InputPaths, CleanPathIsLexical) {
    // Cleaning never touches the disk: '..' past the root is dropped ('/../a' gives '/a') but kept
    // on a relative path, doubled slashes and '.' vanish, a trailing slash goes except on '/', and
    // an empty path becomes '.'.
    const std::pair<const char*, const char*> cases[] = {
        {"", "."},          {"a//b/./c/..", "a/b"}, {"/../a", "/a"}, {"../../a", "../../a"},
        {"a/../..", ".."},  {"/", "/"},             {"a/", "a"},     {"./", "."},
        {"//x//y//", "/x/y"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(cmd::cleanPath(in), want) << in;
}

TEST(InputPaths, RelativePathFromWorkingFolder) {
    // Both sides are cleaned first; '/w/sib/x.xml' seen from '/w/a/b' climbs out of b and a to
    // give '../../sib/x.xml', and a path equal to its base gives '.'.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/w/a/b.xml", "/w", "a/b.xml"},
        {"/x.xml", "/w", "../x.xml"},
        {"/w/sib/x.xml", "/w/a/b", "../../sib/x.xml"},
        {"/w", "/w", "."},
        {"/w/a", "/", "w/a"},
        {"/w/./a/../b.xml", "/w/", "b.xml"},
    };
    for (const auto& [path, base, want] : cases) EXPECT_EQ(cmd::normalizeRelativePath(path, base), want) << path;
    // A relative path and an empty base both start from the current folder.
    EXPECT_EQ(cmd::normalizeRelativePath("sub/../f.xml", ""), "f.xml");
}

TEST(InputPaths, XmlExtensionInAnyLetterCase) {
    // The cases fit a case-blind test that the whole string ends in '.xml': a backslash is an
    // ordinary character, the dot is required, and a bare '.xml' passes.
    for (const char* yes : {"a.XML", "b.Xml", ".xml", "dir/x.xml", "x\\y.xml", "a.b.xml"}) {
        EXPECT_TRUE(cmd::isXMLPath(yes)) << yes;
    }
    for (const char* no : {"c.xml.bak", "d", "dir.xml/file", "a.xml\\b", "xml", "a.xm"}) {
        EXPECT_FALSE(cmd::isXMLPath(no)) << no;
    }
}

TEST(InputPaths, SortKeyLowersOnlyAsciiAndSortIsStable) {
    // Only A-Z change, so 'D' becomes 'd' while the UTF-8 letters stay as they are.
    EXPECT_EQ(cmd::asciiLower("ŁÓDŹ/A.XML"), "ŁÓdŹ/a.xml");
    cmd::FileEntries entries;
    for (const auto& [path, rel] : {std::pair{"/1", "b.xml"}, {"/2", "A.xml"}, {"/3", "a.xml"}, {"/4", "Ł.xml"}}) {
        entries.emplace_back(path, rel);
    }
    // 'A.xml' and 'a.xml' share the key 'a.xml', so only a stable sort keeps /2 ahead of /3;
    // std::string compares bytes as unsigned, which puts a lead byte above 0x7F after every ASCII
    // letter.
    cmd::sortPaths(entries);
    EXPECT_EQ(entries[0].Path(), "/2");
    EXPECT_EQ(entries[1].Path(), "/3");
    EXPECT_EQ(entries[2].Path(), "/1");
    EXPECT_EQ(entries[3].Path(), "/4");  // non-ASCII bytes sort after ASCII letters
}

// An entry gives back the relative path it was given, whatever form it holds
// it in, and orders entries as their relative paths, A-Z lower-cased, would be.
TEST(InputPaths, RelativePathIsGivenBackAsItWasSet) {
    struct Case {
        const char* absolute;
        const char* relative;
        bool heldApart;
    };
    // The relatives kept inline are a run of '../' followed by a tail of the absolute path, even
    // '..//w/a.xml' whose tail keeps its slash; only '../elsewhere.xml', whose tail is not in the
    // absolute path, gets its own copy through relOwn.
    const Case cases[] = {
        {"/w/in/a.xml", "in/a.xml", false},
        {"/w/in/a.xml", "../w/in/a.xml", false},
        {"/tmp/x/B.xml", "../../tmp/x/B.xml", false},
        {"/a.xml", "/a.xml", false},              // no relative path: the path itself
        {"/w/a.xml", "../elsewhere.xml", true},   // not an end of the path
        {"/w/a.xml", "..//w/a.xml", false},      // an odd form is still given back as it was
        {"/w/in/a.xml", "a.xml", false},          // the name alone: from the end of the folder
    };
    std::vector<cmd::FileEntry> entries;
    for (const Case& c : cases) {
        cmd::FileEntry e(c.absolute, c.relative);
        EXPECT_EQ(e.RelPath(), c.relative);
        EXPECT_EQ(e.relOwn != nullptr, c.heldApart) << c.relative;
        entries.push_back(std::move(e));
    }
    // Every pair is tried, each entry with itself included, so RelPathBefore must give false on
    // equal keys whichever way either entry stores its relative path.
    for (const cmd::FileEntry& a : entries) {
        for (const cmd::FileEntry& b : entries) {
            EXPECT_EQ(cmd::RelPathBefore(a, b), cmd::asciiLower(a.RelPath()) < cmd::asciiLower(b.RelPath()))
                << a.RelPath() << " / " << b.RelPath();
        }
    }
}

// Files of one folder placed one after another share its path's characters;
// each entry still gives its whole path back.
TEST(InputPaths, FilesOfAFolderShareItsPath) {
    // The block holds a folder once per run of consecutive files: '/data/2026/01/a.xml' + 'b.xml'
    // + '/data/2026/02/c.xml' + 'd.xml' is 19+5+19+5 = 48 characters, the size checked below.
    cmd::PathBlocks blocks;
    cmd::FileEntry a, b, c, d;
    blocks.Place(a, "/data/2026/01/a.xml");
    blocks.Place(b, "/data/2026/01/b.xml");
    blocks.Place(c, "/data/2026/02/c.xml");
    blocks.Place(d, "/data/2026/02/d.xml");
    EXPECT_EQ(a.Path(), "/data/2026/01/a.xml");
    EXPECT_EQ(b.Path(), "/data/2026/01/b.xml");
    EXPECT_EQ(c.Path(), "/data/2026/02/c.xml");
    EXPECT_EQ(d.Path(), "/data/2026/02/d.xml");
    // Equal data() pointers show the Folder views point into the same characters, not into copies.
    EXPECT_EQ(a.Folder().data(), b.Folder().data());
    EXPECT_EQ(c.Folder().data(), d.Folder().data());
    EXPECT_NE(a.Folder().data(), c.Folder().data());
    EXPECT_EQ(a.pathBlock, d.pathBlock);
    EXPECT_EQ(a.pathBlock->size(), std::string("/data/2026/01/a.xmlb.xml/data/2026/02/c.xmld.xml").size());
}

TEST(InputPaths, ReferenceDateMustNameAnExistingDay) {
    EXPECT_TRUE(cmd::parseReferenceDate("2024-02-29"));
    EXPECT_TRUE(cmd::parseReferenceDate("2025-12-31"));
    // The rejects show the rule: four digits, dash, two digits, dash, two digits, nothing around
    // them, a month from 1 to 12 and a day that month has in that year.
    for (const char* bad : {"2025-02-29", "2025-02-30", "2025-13-01", "2025-2-03", " 2025-02-03", "2025-02-03x",
                            "2025/02/03", "", "20250203", "2025-00-10"}) {
        EXPECT_FALSE(cmd::parseReferenceDate(bad)) << bad;
    }
    const auto d = cmd::parseReferenceDate("2026-01-15");
    ASSERT_TRUE(d);
    EXPECT_EQ(static_cast<int>(d->year()), 2026);
    EXPECT_EQ(static_cast<unsigned>(d->month()), 1u);
    EXPECT_EQ(static_cast<unsigned>(d->day()), 15u);
}

class ExpandInputs : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test binaries running at once out of each other's tree, and
        // removing first clears leftovers of an aborted run.
        root_ = fs::temp_directory_path() / ("valmoro-inputs-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "in" / "sub" / "Deeper");
        // The set has upper- and mixed-case extensions, a name that is only '.xml', a text file, a
        // '.xml.bak' file and other.xml outside 'in', which link.xml points at; linkdir points
        // back at sub.
        for (const char* f : {"in/b.xml", "in/A.XML", "in/notes.txt", "in/sub/c.Xml", "in/sub/Deeper/d.xml",
                              "in/.xml", "in/e.xml.bak", "other.xml"}) {
            std::ofstream(root_ / f) << "<x/>";
        }
        fs::create_symlink(root_ / "other.xml", root_ / "in" / "link.xml");
        fs::create_directory_symlink(root_ / "in" / "sub", root_ / "in" / "linkdir");
        notices_ = std::tmpfile();
    }
    void TearDown() override {
        std::fclose(notices_);
        fs::remove_all(root_);
    }
    std::string notices() const {
        // The expansion leaves the position at the end, hence the rewind; the 256-byte pieces from
        // fgets are joined, so longer lines still come back whole.
        std::rewind(notices_);
        std::string s;
        char buf[256];
        while (std::fgets(buf, sizeof buf, notices_)) s += buf;
        return s;
    }
    // The reported paths below the test's folder: its arguments are absolute,
    // and so are the paths they give (the folder itself is left out here).
    std::vector<std::string> rels(const cmd::ExpandedInputs& in) const {
        const std::string root = root_.string() + "/";
        std::vector<std::string> out;
        for (const auto& e : in.entries) {
            const std::string rel = e.RelPath();
            out.push_back(rel.rfind(root, 0) == 0 ? rel.substr(root.size()) : "not absolute: " + rel);
        }
        return out;
    }

    fs::path root_;
    std::FILE* notices_ = nullptr;
};

TEST_F(ExpandInputs, FolderWalkIsDepthFirstInByteOrderAndSkipsLinksSilently) {
    // Byte order puts '.xml' before 'A.XML' before 'b.xml', and 'Deeper' before 'c.Xml' since 'D'
    // is below 'c'; notes.txt and e.xml.bak are left out, and both links are dropped with no
    // notice.
    const auto in = cmd::expandInputPaths({(root_ / "in").string()}, root_.string(), notices_);
    ASSERT_EQ(in.code, 0) << in.error;
    EXPECT_EQ(rels(in), (std::vector<std::string>{"in/.xml", "in/A.XML", "in/b.xml", "in/sub/Deeper/d.xml",
                                                    "in/sub/c.Xml"}));
    EXPECT_EQ(in.entries[1].Path(), (root_ / "in" / "A.XML").string());
    EXPECT_EQ(notices(), "");
}

// Only a folder's regular files are marked as such for their intake; a FIFO
// with an XML name is listed too, unmarked, and so is a file named on the
// command line.
TEST_F(ExpandInputs, FolderWalkMarksItsRegularFiles) {
    ASSERT_EQ(::mkfifo((root_ / "in" / "pipe.xml").c_str(), 0600), 0);
    const auto in = cmd::expandInputPaths({(root_ / "in").string(), (root_ / "other.xml").string()}, root_.string(),
                                          notices_);
    ASSERT_EQ(in.code, 0) << in.error;
    // other.xml comes last because arguments keep their order: the folder's entries, then the
    // named file.
    ASSERT_EQ(rels(in), (std::vector<std::string>{"in/.xml", "in/A.XML", "in/b.xml", "in/pipe.xml",
                                                    "in/sub/Deeper/d.xml", "in/sub/c.Xml", "other.xml"}));
    std::vector<bool> marked;
    for (const auto& e : in.entries) marked.push_back(e.listedRegular);
    EXPECT_EQ(marked, (std::vector<bool>{true, true, true, false, true, true, false}));
}

TEST_F(ExpandInputs, ArgumentsKeepOrderDuplicatesAndLinkNotices) {
    const std::string link = (root_ / "in" / "link.xml").string();
    // The file link gives no entry, the folder is walked in place, and 'in/./b.xml' becomes a
    // second 'in/b.xml', since expansion alone removes no repeats.
    const auto in = cmd::expandInputPaths(
        {(root_ / "in" / "b.xml").string(), link, (root_ / "in" / "sub").string(), (root_ / "in/./b.xml").string()},
        (root_ / "in" / "sub").string(), notices_);
    ASSERT_EQ(in.code, 0) << in.error;
    // Named by absolute paths, the files keep them (cleaned), whatever the
    // working folder.
    EXPECT_EQ(rels(in), (std::vector<std::string>{"in/b.xml", "in/sub/Deeper/d.xml", "in/sub/c.Xml", "in/b.xml"}));
    // A link named as an argument, unlike one met in a walk, is reported: one line per language,
    // each with the path as typed.
    EXPECT_EQ(notices(), "Pominieto dowiazanie symboliczne: " + link + "\nSkipping symbolic link: " + link + "\n");
}

TEST_F(ExpandInputs, FirstFailureEndsTheExpansion) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string error;
    };
    const std::string txt = (root_ / "in" / "notes.txt").string();
    const std::string missing = (root_ / "missing.xml").string();
    // Each row stops at its first bad argument: blank text counts as empty, the non-XML name fails
    // with 10 before the missing file is checked, and with the order swapped the missing file
    // fails first with 12.
    const Case cases[] = {
        {{(root_ / "other.xml").string(), " \t"}, 10, "empty path provided"},
        {{txt, missing}, 10, "non-XML input: " + txt},
        {{missing, txt}, 12, "lstat " + missing + ": no such file or directory"},
    };
    for (const auto& c : cases) {
        const auto in = cmd::expandInputPaths(c.args, root_.string(), notices_);
        EXPECT_EQ(in.code, c.code);
        EXPECT_EQ(in.error, c.error);
        // A failure keeps no entries, not even those of arguments already accepted, such as
        // other.xml in the first row.
        EXPECT_TRUE(in.entries.empty());
    }
}

TEST_F(ExpandInputs, UnreadableSubfolderIsAProblemAndTheRestIsListed) {
    // Permission bits do not stop the superuser, so there would be nothing to observe.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    fs::create_directory(root_ / "in" / "locked");
    fs::permissions(root_ / "in" / "locked", fs::perms::none);
    const auto in = cmd::expandInputPaths({(root_ / "in").string()}, root_.string(), notices_);
    // Rights are restored at once so TearDown can delete the folder.
    fs::permissions(root_ / "in" / "locked", fs::perms::owner_all);
    EXPECT_EQ(in.code, 0);
    // A folder met during the walk is only a problem, named relative to the working folder, and
    // the five XML files beside it are still listed with code 0.
    EXPECT_EQ(in.problems, std::vector<std::string>{"open in/locked: permission denied"});
    EXPECT_EQ(rels(in).size(), 5u);
}

TEST_F(ExpandInputs, NamedFolderThatCannotBeReadStillEndsTheExpansion) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    fs::permissions(root_ / "in", fs::perms::none);
    const auto in = cmd::expandInputPaths({(root_ / "in").string(), (root_ / "other.xml").string()}, root_.string(),
                                          notices_);
    fs::permissions(root_ / "in", fs::perms::owner_all);
    // The same failure on a folder named as an argument is fatal: code 12, the full path in the
    // error, and other.xml dropped too.
    EXPECT_EQ(in.code, 12);
    EXPECT_EQ(in.error, "open " + (root_ / "in").string() + ": permission denied");
    EXPECT_TRUE(in.entries.empty());
}

TEST_F(ExpandInputs, LinkedFolderTypedWithASlashIsSkippedWithANotice) {
    const std::string arg = (root_ / "in" / "linkdir").string() + "/";
    const auto in = cmd::expandInputPaths({arg}, root_.string(), notices_);
    // The trailing slash does not hide the link: the argument is skipped with the two-line notice,
    // slash included, and nothing under sub is listed.
    EXPECT_EQ(in.code, 0);
    EXPECT_TRUE(in.entries.empty());
    EXPECT_EQ(notices(), "Pominieto dowiazanie symboliczne: " + arg + "\nSkipping symbolic link: " + arg + "\n");
}

// After sorting, the first path of every file stays: the same file named
// again, found again through its folder, or reached under a second name.
TEST_F(ExpandInputs, RepeatedFilesAreDroppedAfterTheirFirstPath) {
    // Every file here holds the same text, so only file identity, not content, can pair again.xml
    // with other.xml.
    fs::create_hard_link(root_ / "other.xml", root_ / "in" / "sub" / "again.xml");
    auto in = cmd::expandInputPaths({(root_ / "in/sub").string(), (root_ / "in/b.xml").string(),
                                     (root_ / "in/./b.xml").string(), (root_ / "in/sub/c.Xml").string(),
                                     (root_ / "other.xml").string()},
                                    root_.string(), notices_);
    ASSERT_EQ(in.code, 0) << in.error;
    // Sorting decides which path is first: the lower-cased keys put 'in/sub/again.xml' before
    // 'other.xml' and 'c.xml' before 'deeper/d.xml', unlike the byte order of the walk.
    cmd::sortPaths(in);
    cmd::dropRepeatedFiles(in);
    EXPECT_EQ(rels(in), (std::vector<std::string>{"in/b.xml", "in/sub/again.xml", "in/sub/c.Xml",
                                                    "in/sub/Deeper/d.xml"}));  // other.xml is again.xml
}

}  // namespace
