// Evidence lines: path parsing and the tag lines that point a finding at a
// line of the invoice file.
#include "logic/invoice/evidence_line.hpp"

#include <gtest/gtest.h>

#include "logic/invoice/invoice_index.hpp"

namespace valmoro::logic {
namespace {

using Strings = std::vector<std::string>;

const std::string kInvoice =
    "<Faktura>\n"          // 1
    "<Fa>\n"               // 2
    "<P_13_1>1</P_13_1>\n" // 3
    "<P_15A>x</P_15A>\n"   // 4
    "<!-- <P_16> -->\n"    // 5
    "<ns:P_17 xmlns:ns=\"u\">1</ns:P_17>\n" // 6
    "<FaWiersz>\n"         // 7
    "</FaWiersz>\n"        // 8
    "<FaWiersz\n"          // 9
    "></FaWiersz></Fa>\n"  // 10
    "</Faktura>";          // 11

// Only separators with spaces around them split the path, so "a+b→c" stays whole. An empty path
// still yields one empty piece, not an empty list.
TEST(EvidenceLine, SplitsCompoundPaths) {
    EXPECT_EQ(splitCompoundPath("/Faktura/Fa/P_15 vs SUM(P_13_*, P_14_*)"),
              Strings({"/Faktura/Fa/P_15", "SUM(P_13_*, P_14_*)"}));
    EXPECT_EQ(splitCompoundPath("a + b or c and d \u2192 e"), Strings({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(splitCompoundPath("a+b\u2192c"), Strings({"a+b\u2192c"}));
    EXPECT_EQ(splitCompoundPath(""), Strings({""}));
}

// Each leaf is the last segment of a piece, with '*' dropped. Text inside SUM(...) stays one leaf,
// so "P_13_, P_14_" survives as a single entry. A where clause and a "P_12=23" comparison yield
// nothing, braces are kept, and the repeated P_13_1 appears once.
TEST(EvidenceLine, Leaves) {
    EXPECT_EQ(extractLeafElements("/Faktura/Fa/FaWiersz/P_12 \u2192 /Faktura/Fa/P_13_1, P_14_1"),
              Strings({"P_12", "P_13_1", "P_14_1"}));
    EXPECT_EQ(extractLeafElements("/Faktura/Fa/P_15 vs SUM(P_13_*, P_14_*)"), Strings({"P_15", "P_13_, P_14_"}));
    EXPECT_EQ(extractLeafElements("SUM(/Faktura/Fa/FaWiersz/P_11 where P_12=23)"), Strings({"P_11"}));
    EXPECT_EQ(extractLeafElements("/Faktura/Podmiot2/{NIP,NrVatUE,NrID}"), Strings({"{NIP", "NrVatUE", "NrID}"}));
    EXPECT_EQ(extractLeafElements("P_12=23 | P_13_1 | P_13_1"), Strings({"P_13_1"}));
    EXPECT_TRUE(extractLeafElements("/").empty());
    EXPECT_TRUE(extractLeafElements("  ").empty());
}

// A '*' in a segment matches any text, so "P_14_*W" matches "P_14_W". With no matching segment,
// the segment before the last is used. A bare name has no parent and yields "".
TEST(EvidenceLine, Parent) {
    EXPECT_EQ(extractParentFromPath("/Faktura/Fa/P_14_*W", "P_14_W"), "Fa");
    EXPECT_EQ(extractParentFromPath("/Faktura/Fa/FaWiersz/P_12 \u2192 /Faktura/Fa/P_13_1", "P_12"), "FaWiersz");
    EXPECT_EQ(extractParentFromPath("/Faktura/*/P_7", "P_7"), "*");
    EXPECT_EQ(extractParentFromPath("/Faktura/Fa/X", "Y"), "Fa");  // no segment matches
    EXPECT_EQ(extractParentFromPath("P_15", "P_15"), "");
}

// The tags the index read: a prefixed one counts, one in a comment does not.
TEST(EvidenceLine, TagLines) {
    // Names must match whole: P_15 does not match P_15A.
    const InvoiceIndex index(kInvoice);
    EXPECT_EQ(index.StartLines("P_13_1"), (std::vector<std::int64_t>{3}));
    EXPECT_TRUE(index.StartLines("P_15").empty());  // only P_15A
    EXPECT_TRUE(index.StartLines("P_16").empty());  // only in a comment
    EXPECT_EQ(index.StartLines("P_17"), (std::vector<std::int64_t>{6}));
    EXPECT_TRUE(index.StartLines("").empty());
    EXPECT_EQ(index.StartLines("FaWiersz"), (std::vector<std::int64_t>{7, 9}));
    EXPECT_EQ(InvoiceIndex("<a>\r<b>\r<P_1/></b></a>").StartLines("P_1"), (std::vector<std::int64_t>{3}));  // a lone CR ends a line
    EXPECT_EQ(InvoiceIndex("<a>\r\n<a>\r<a>\n<a/></a></a></a>").StartLines("a"),
              (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Two LFs lie in the first four bytes, and the result 3 is the 1-based line at offset 4.
    EXPECT_EQ(countNewlines("a\nb\n", 4), 3);
}

// A leaf whose start tag is found gives its own line and "value". Otherwise the result is
// "missing" at the first end tag of the path's parent, or of Fa when the parent has none. A path
// with no leaf gives 0 and an empty type.
TEST(EvidenceLine, Compute) {
    const struct {
        const char* path;
        std::int64_t line;
        const char* type;
    } cases[] = {
        {"/Faktura/Fa/P_13_1", 3, "value"},
        {"/Faktura/Fa/P_15 vs SUM(P_13_*, P_14_*)", 10, "missing"},  // no P_15: the end tag of Fa
        {"/Faktura/Fa/P_14_*W", 10, "missing"},
        {"/Faktura/Fa/FaWiersz/P_99", 8, "missing"},  // parent FaWiersz: its first end tag
        {"/Faktura/Fa/P_16", 10, "missing"},          // named only in a comment
        {"/Faktura/Fa/P_17", 6, "value"},             // prefixed
        {"/Faktura/Podmiot3/NIP", 10, "missing"},     // no end tag of Podmiot3: Fa
        {"/", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        // Each case builds its own index from the same text.
        const EvidenceLine got = computeEvidenceLine(InvoiceIndex(kInvoice), c.path);
        EXPECT_EQ(got.Line, c.line) << c.path;
        EXPECT_EQ(got.Type, c.type) << c.path;
    }
    EXPECT_EQ(computeEvidenceLine(InvoiceIndex(""), "/Faktura/Fa/P_15").Line, 0);
    const EvidenceLine onlyRoot = computeEvidenceLine(InvoiceIndex("<Faktura>\n</Faktura>"), "P_15");
    EXPECT_EQ(onlyRoot.Line, 2);
    EXPECT_EQ(onlyRoot.Type, "missing");
    // With neither the leaf nor a Faktura end tag, no line is found and the type stays empty.
    EXPECT_EQ(computeEvidenceLine(InvoiceIndex("<X/>"), "P_15").Type, "");
}

}  // namespace
}  // namespace valmoro::logic
