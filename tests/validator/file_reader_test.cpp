// File intake: size limit, byte-order mark, UTF-8, and the I/O failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "validator/file_reader.hpp"
#include "validator/temp_folder.hpp"

namespace valmoro::validator {
namespace {

using testing::TempFolder;
using testing::writeFile;

// Checks the shape every failed read shares: an error with the given code and English text at line
// and column 0, exit code 12, no content, and the base name of the path still filled in.
void expectFailure(const ReadResult& r, std::string_view code, const std::string& en, const std::string& filename) {
    ASSERT_TRUE(r.Error);
    EXPECT_EQ(r.Error->Code, code);
    EXPECT_EQ(r.Error->MessageEN, en);
    EXPECT_EQ(r.Error->Line, 0);
    EXPECT_EQ(r.Error->Column, 0);
    EXPECT_EQ(r.ExitCode, 12);
    EXPECT_TRUE(r.Content.empty());
    EXPECT_EQ(r.Filename, filename);
}

// 3145728 is 3 × 1024 × 1024; a file of exactly that size is read whole, and one byte more fails
// with E003, whose message gives the actual byte count.
TEST(FileReader, SizeLimitIsExactly3MiB) {
    TempFolder dir;
    writeFile(dir.file("exact.xml"), std::string(3145728, 'a'));
    writeFile(dir.file("over.xml"), std::string(3145729, 'a'));
    const ReadResult exact = FileReader{}.Read(dir.file("exact.xml"));
    EXPECT_FALSE(exact.Error);
    EXPECT_EQ(exact.Content.size(), 3145728u);
    EXPECT_EQ(exact.ExitCode, 0);

    const ReadResult over = FileReader{}.Read(dir.file("over.xml"));
    expectFailure(over, "FA3-IO-E003", "File exceeds 3MB size limit: 3145729 bytes", "over.xml");
    EXPECT_EQ(over.Error->MessagePL, "Plik przekracza limit rozmiaru 3MB: 3145729 bajtów");
    EXPECT_EQ(over.Error->SuggestionEN, "Reduce the file size or split the invoice into smaller parts.");
}

// Paths that exist but are not readable files share the code E001 with a missing one and differ
// only in their message; /dev/null gets the base name "null".
TEST(FileReader, PathsThatAreNotReadableFiles) {
    TempFolder dir;
    const std::string missing = dir.file("missing.xml");
    const ReadResult notFound = FileReader{}.Read(missing);
    expectFailure(notFound, "FA3-IO-E001", "File not found: " + missing, "missing.xml");
    EXPECT_EQ(notFound.Error->MessagePL, "Nie znaleziono pliku: " + missing);
    EXPECT_TRUE(notFound.Missing);  // only this failure says the file is gone

    // A directory with an XML name is caught by its type, not its name, and is not reported as
    // missing.
    std::filesystem::create_directory(dir.file("folder.xml"));
    const ReadResult folder = FileReader{}.Read(dir.file("folder.xml"));
    expectFailure(folder, "FA3-IO-E001", "Path is a directory, not a file: " + dir.file("folder.xml"), "folder.xml");
    EXPECT_FALSE(folder.Missing);

    // A FIFO must fail at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo(dir.file("pipe.xml").c_str(), 0600), 0);
    expectFailure(FileReader{}.Read(dir.file("pipe.xml")), "FA3-IO-E001", "Not a regular file: " + dir.file("pipe.xml"),
                  "pipe.xml");
    expectFailure(FileReader{}.Read("/dev/null"), "FA3-IO-E001", "Not a regular file: /dev/null", "null");
}

// A path the listing found to be a regular file may be something else by the
// time it is read: whatever it has become, its outcome is that of a path not
// listed so, and a FIFO put in its place is not waited on.
TEST(FileReader, ListedRegularFileReadsAsAnyOther) {
    // Each path is read twice, once checked and once with true as the listing would pass it, and
    // every field of the two outcomes must agree for all nine paths.
    TempFolder dir;
    writeFile(dir.file("plain.xml"), "\xEF\xBB\xBF<Faktura/>");
    writeFile(dir.file("target.xml"), "<Faktura>linked</Faktura>");
    writeFile(dir.file("over.xml"), std::string(3145729, 'a'));
    writeFile(dir.file("cp1250.xml"), "<a>\xB3</a>");
    // link.xml resolves to its target and reads its content, while dangling.xml points at a file
    // never written, so it reads as missing, like missing.xml, which is never created.
    ASSERT_EQ(::symlink(dir.file("target.xml").c_str(), dir.file("link.xml").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("gone.xml").c_str(), dir.file("dangling.xml").c_str()), 0);
    std::filesystem::create_directory(dir.file("folder.xml"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.xml").c_str(), 0600), 0);
    const char* names[] = {"plain.xml", "target.xml", "over.xml",   "cp1250.xml", "link.xml",
                           "dangling.xml", "missing.xml", "folder.xml", "pipe.xml"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const ReadResult checked = FileReader{}.Read(dir.file(name));
        const ReadResult listed = FileReader{}.Read(dir.file(name), true);
        EXPECT_EQ(listed.Content, checked.Content);
        EXPECT_EQ(listed.Filename, checked.Filename);
        EXPECT_EQ(listed.ExitCode, checked.ExitCode);
        EXPECT_EQ(listed.Missing, checked.Missing);
        EXPECT_EQ(listed.ByteOrderMark, checked.ByteOrderMark);
        EXPECT_EQ(listed.SizeOnDisk, checked.SizeOnDisk);
        ASSERT_EQ(listed.Error.has_value(), checked.Error.has_value());
        if (checked.Error) {
            EXPECT_EQ(listed.Error->Code, checked.Error->Code);
            EXPECT_EQ(listed.Error->MessagePL, checked.Error->MessagePL);
            EXPECT_EQ(listed.Error->MessageEN, checked.Error->MessageEN);
        }
    }
    // The cases differ from one another as they should.
    EXPECT_EQ(FileReader{}.Read(dir.file("link.xml"), true).Content, "<Faktura>linked</Faktura>");
    EXPECT_TRUE(FileReader{}.Read(dir.file("dangling.xml"), true).Missing);
    expectFailure(FileReader{}.Read(dir.file("pipe.xml"), true), "FA3-IO-E001",
                  "Not a regular file: " + dir.file("pipe.xml"), "pipe.xml");
    expectFailure(FileReader{}.Read(dir.file("over.xml"), true), "FA3-IO-E003",
                  "File exceeds 3MB size limit: 3145729 bytes", "over.xml");
}

// A mode of 0 removes every permission, so the open fails with E002 rather than with the not-found
// code.
TEST(FileReader, PermissionDenied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    TempFolder dir;
    writeFile(dir.file("locked.xml"), "<Faktura/>");
    ::chmod(dir.file("locked.xml").c_str(), 0);
    const ReadResult r = FileReader{}.Read(dir.file("locked.xml"));
    expectFailure(r, "FA3-IO-E002", "Permission denied: " + dir.file("locked.xml"), "locked.xml");
}

TEST(FileReader, ByteOrderMarkAndEncoding) {
    // For each accepted case, content is what remains once at most one leading mark is removed;
    // every refused case must carry the same message ending in the path.
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::string content;
    };
    // The refused bytes follow the case names: a UTF-16 mark, single-byte letters, an encoded
    // surrogate, an over-long form and a sequence cut off at the end of the file. The empty and
    // mark-only files pass with empty content.
    const Case cases[] = {
        {"empty", "", true, ""},
        {"mark only", "\xEF\xBB\xBF", true, ""},
        {"one mark removed", "\xEF\xBB\xBF<a/>", true, "<a/>"},
        {"second mark kept", "\xEF\xBB\xBF\xEF\xBB\xBF<a/>", true, "\xEF\xBB\xBF<a/>"},
        {"polish letters", "<a>zażółć</a>", true, "<a>zażółć</a>"},
        {"utf-16 mark", "\xFF\xFE<\0a\0", false, ""},
        {"windows-1250 letter", "<a>\xB3\xF3\xBF</a>", false, ""},
        {"encoded surrogate", "<a>\xED\xA0\x80</a>", false, ""},
        {"over-long slash", "<a>\xC0\xAF</a>", false, ""},
        {"truncated at the end", "<a/>\xC5", false, ""},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One path is rewritten for every case, so each read sees only the bytes of that case.
        const std::string path = dir.file("f.xml");
        writeFile(path, c.bytes);
        const ReadResult r = FileReader{}.Read(path);
        if (c.ok) {
            EXPECT_FALSE(r.Error);
            EXPECT_EQ(r.Content, c.content);
            // What KSeF judges: the file as it lies on disk, mark and all.
            EXPECT_EQ(r.ByteOrderMark, c.bytes.rfind("\xEF\xBB\xBF", 0) == 0);
            // SizeOnDisk counts the mark as well, so the mark-only file reports 3 bytes while its
            // content is empty.
            EXPECT_EQ(r.SizeOnDisk, static_cast<std::int64_t>(c.bytes.size()));
        } else {
            expectFailure(r, "FA3-ENC-E001",
                          "File contains non-UTF-8 characters (possibly Windows-1250 or ISO-8859-2). KSeF requires "
                          "UTF-8 encoding. Please re-export the invoice from your accounting software with UTF-8 "
                          "encoding selected: " +
                              path,
                          "f.xml");
        }
    }
}

// baseName keeps the part after the last slash, ignores a trailing slash, and gives "." for an
// empty path.
TEST(BaseName, SlashIsTheOnlySeparator) {
    EXPECT_EQ(baseName("/a/b/faktura.xml"), "faktura.xml");
    // A backslash is part of a name on this system.
    EXPECT_EQ(baseName("dir/inv\\oice.xml"), "inv\\oice.xml");
    EXPECT_EQ(baseName("dir/"), "dir");
    EXPECT_EQ(baseName("plain.xml"), "plain.xml");
    EXPECT_EQ(baseName(""), ".");
}

}  // namespace
}  // namespace valmoro::validator
