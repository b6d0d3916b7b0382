// Checksum lists and SHA-256 digests.
#include <gtest/gtest.h>

#include <string>

#include "schema/checksum.hpp"

namespace valmoro::schema {
namespace {

// A well-formed 64-hex-digit digest used as the expected hash in every parsed line. The input it
// came from does not matter here.
const std::string kDigest = "b646b6b525f51adf1bb2545f111fc8ca6e7aa6dd2f98948f1667d3695c06d958";

// Digests come back as lowercase hex, including the one for empty input.
TEST(ComputeSHA256, KnownDigests) {
    EXPECT_EQ(ComputeSHA256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ComputeSHA256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The expected digest is compared without regard to letter case, and a one-letter change in the
// input fails.
TEST(VerifyChecksum, IgnoresLetterCase) {
    EXPECT_TRUE(VerifyChecksum("abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    EXPECT_FALSE(VerifyChecksum("abd", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// Comments, blank lines, CR LF, uppercase hex, one to three spaces, a "*" binary marker,
// surrounding blanks and a missing final newline are all accepted. Hashes come out lowercase,
// since each compares equal to kDigest.
TEST(ParseChecksumFile, AcceptsTheUsualVariants) {
    std::string upper = kDigest;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string list = "# published set\r\n"
                             "\r\n" +
                             upper + "  schemat.xsd\r\n" +        // upper case, CR LF
                             kDigest + "   three-spaces.xsd\n" +  // three spaces
                             kDigest + " one-space.xsd\n" +       // one space
                             kDigest + " *binary.xsd\n" +         // sha256sum -b
                             "   " + kDigest + "  padded.xsd   ";  // blanks around, no final LF
    std::string error;
    const auto entries = ParseChecksumFile(list, &error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 5u);
    const char* names[] = {"schemat.xsd", "three-spaces.xsd", "one-space.xsd", "binary.xsd", "padded.xsd"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ((*entries)[i].Hash, kDigest);
        EXPECT_EQ((*entries)[i].Filename, names[i]);
    }
}

// A list with no entries is a success with an empty list, not a failure.
TEST(ParseChecksumFile, OnlyCommentsAndBlankLinesGiveNoEntries) {
    const auto entries = ParseChecksumFile("# nothing\n\n   \n# more\n");
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->empty());
}

// Line numbers count comments and blank lines. A short hex string gets a length error, but 64
// non-hex characters, a missing name after "*" or a tab get a format error quoting the line with
// escapes. A 70000-character line fails as too long.
TEST(ParseChecksumFile, ReportsBrokenLinesWithTheirNumber) {
    struct Case {
        std::string list;
        std::string error;
    };
    const Case cases[] = {
        {"abc  schemat.xsd", "invalid hash length at line 1: expected 64 hex chars, got 3"},
        {"# comment\n\n" + kDigest, "invalid checksum format at line 3: \"" + kDigest + "\""},
        {"x\ty", "invalid checksum format at line 1: \"x\\ty\""},
        {std::string(64, 'g') + "  schemat.xsd", "invalid checksum format at line 1: \"" + std::string(64, 'g') + "  schemat.xsd\""},
        {kDigest + " *", "invalid checksum format at line 1: \"" + kDigest + " *\""},
        {std::string(70000, 'a'), "error reading checksum file: bufio.Scanner: token too long"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseChecksumFile(c.list, &error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace valmoro::schema
