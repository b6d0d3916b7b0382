// The invoice queries: local names, values as the schema reads them,
// consumption of read elements, parent scope, presence from the tags read, and
// what is seen when the token reader stops at an error; the index's table of
// names.
#include "logic/invoice/queries.hpp"

#include <gtest/gtest.h>

#include "logic/invoice/invoice_index.hpp"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace valmoro::logic {
namespace {

using Strings = std::vector<std::string>;

// The table of names grows as an invoice brings more of them: every name keeps
// its id (ids in order of first use), and a name that never occurs is not found.
TEST(InvoiceIndexNames, EveryNameFoundWhateverTheirNumber) {
    for (const int count : {1, 127, 128, 129, 600}) {
        std::string xml = "<Faktura>";
        for (int i = 0; i < count; ++i) xml += "<E" + std::to_string(i) + ">v</E" + std::to_string(i) + ">";
        xml += "<E0/></Faktura>";
        const InvoiceIndex index(xml);
        ASSERT_EQ(index.NameCount(), static_cast<std::uint32_t>(count + 1)) << count;
        EXPECT_EQ(index.NameID("Faktura"), 0u);
        for (int i = 0; i < count; ++i) {
            const std::string name = "E" + std::to_string(i);
            ASSERT_EQ(index.NameID(name), static_cast<std::uint32_t>(i + 1)) << name;
            EXPECT_EQ(index.Name(i + 1), name);
        }
        EXPECT_EQ(index.Tags(*index.NameID("E0")).size(), 4u);  // two start tags and two end tags
        EXPECT_FALSE(index.NameID("E" + std::to_string(count)));
        EXPECT_FALSE(index.NameID(""));
        EXPECT_FALSE(index.NameID("faktura"));
    }
}

// Names alike at both ends, differing only inside, of every length class the
// table's hash reads differently, are all told apart.
TEST(InvoiceIndexNames, NamesAlikeAtBothEndsToldApart) {
    Strings names;
    for (int i = 0; i < 200; ++i) {
        const std::string middle = std::to_string(i);
        names.push_back("Podmiot1_" + middle + "_Adresowy");  // same first and last eight bytes
        names.push_back("P" + middle + "_1");
    }
    for (const char* shortName : {"a", "ab", "ac", "abc", "aXc", "abcd", "abcde", "abXde", "abcdefg", "abcXefg"}) {
        names.push_back(shortName);
    }
    std::string xml = "<Faktura>";
    for (const std::string& name : names) xml += "<" + name + ">v</" + name + ">";
    xml += "</Faktura>";
    const InvoiceIndex index(xml);
    ASSERT_EQ(index.NameCount(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(index.NameID(names[i]), static_cast<std::uint32_t>(i + 1)) << names[i];
        EXPECT_EQ(index.Tags(static_cast<std::uint32_t>(i + 1)).size(), 2u) << names[i];
    }
    EXPECT_FALSE(index.NameID("Podmiot1_X_Adresowy"));
    EXPECT_FALSE(index.NameID("aYc"));
}

TEST(Queries, PrefixedElementFoundByLocalName) {
    const RuleContext ctx("<f:Faktura xmlns:f=\"u\"><f:P_15>12</f:P_15></f:Faktura>");
    EXPECT_EQ(FirstElementValue(ctx, "P_15"), "12");
    EXPECT_TRUE(ElementExists(ctx, "P_15"));
    EXPECT_EQ(CountElements(ctx, "P_15"), 1);
    EXPECT_FALSE(ElementExists(ctx, "f:P_15"));
}

TEST(Queries, ValueIsOwnTextTrimmed) {
    const RuleContext ctx(
        "<a><v>1<c>9</c>2</v><w>\xC2\xA0 x\t\n</w><e/><cd><![CDATA[ <b>&amp; ]]></cd><r>&lt;&#x41;</r></a>");
    EXPECT_EQ(FirstElementValue(ctx, "v"), "12");
    EXPECT_EQ(FirstElementValue(ctx, "w"), "x");  // the no-break space is white space too
    EXPECT_EQ(FirstElementValue(ctx, "e"), "");
    EXPECT_EQ(FirstElementValue(ctx, "cd"), "<b>&amp;");
    EXPECT_EQ(FirstElementValue(ctx, "r"), "<A");
    EXPECT_EQ(FirstElementValue(ctx, "a"), "");
    EXPECT_EQ(FirstElementValue(ctx, "missing"), "");
}

TEST(Queries, ValuesAskedAgainAreEachInvoiceOwn) {
    // Two invoices open side by side on one thread, asked in turns; the second
    // has its names in another order, so the same name has another number.
    const RuleContext first("<a><P_1>2026-01-01</P_1><P_15>10</P_15><open>");
    const RuleContext second("<a><P_15>20</P_15><P_1>2026-02-02</P_1></a>");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(FirstElementValue(first, "P_15"), "10");
        EXPECT_EQ(FirstElementValue(second, "P_15"), "20");
        EXPECT_EQ(FirstElementValue(first, "P_1"), "2026-01-01");
        EXPECT_EQ(FirstElementValue(second, "P_1"), "2026-02-02");
        EXPECT_EQ(FirstElementValue(first, "open"), "");  // never closed: no value
        EXPECT_EQ(FirstElementValue(second, "open"), "");
    }
    // Asked on another thread, the same answers.
    std::string fromThread;
    std::thread([&] { fromThread = FirstElementValue(first, "P_15") + FirstElementValue(second, "P_15"); }).join();
    EXPECT_EQ(fromThread, "1020");
}

TEST(Queries, TagsAreNumberedByTheirLocalNames) {
    const RuleContext ctx("<f:a xmlns:f=\"u\"><b>1</b><f:b/><c/></f:a>");
    TokenScan scan(ctx);
    std::vector<std::uint32_t> numbers;
    while (scan.Next()) {
        EXPECT_EQ(scan.NameNumber(), NameNumber(ctx, scan.Name())) << scan.Name();
        numbers.push_back(scan.NameNumber());
    }
    ASSERT_EQ(numbers.size(), 8u);
    EXPECT_EQ(numbers[1], numbers[2]);  // <b> and </b>
    EXPECT_EQ(numbers[1], numbers[3]);  // b and f:b share their local name
    EXPECT_NE(numbers[5], numbers[1]);  // c
    EXPECT_EQ(NameNumber(ctx, "f:b"), InvoiceIndex::kNone);
    EXPECT_EQ(NameNumber(ctx, "missing"), InvoiceIndex::kNone);
    EXPECT_EQ(scan.NameNumber(), InvoiceIndex::kNone);  // past the end
}

TEST(Queries, EmptyValuesLeftOutOrKept) {
    const RuleContext ctx("<a><x></x><x> x </x><x/></a>");
    EXPECT_EQ(AllElementValues(ctx, "x"), Strings({"x"}));
    EXPECT_EQ(AllElementValuesRaw(ctx, "x"), Strings({"", "x", ""}));
}

TEST(Queries, ReadingConsumesNestedElementsOfTheSameNameCountingDoesNot) {
    const RuleContext ctx("<r><n>a<n>b</n></n><n>c</n></r>");
    EXPECT_EQ(AllElementValues(ctx, "n"), Strings({"a", "c"}));
    EXPECT_EQ(FirstElementValue(ctx, "n"), "a");
    EXPECT_EQ(CountElements(ctx, "n"), 3);
}

// An element is there when its start tag was read: its name in a comment, a
// text, CDATA or an instruction makes none.
TEST(Queries, PresenceIsATagRead) {
    const RuleContext ctx(
        "<a><P_15A>1</P_15A><!-- <P_16> --><t>&lt;P_17&gt;<![CDATA[<P_18>]]></t><?pi <P_19>?><f:P_20 xmlns:f=\"u\"/></a>");
    EXPECT_FALSE(ElementExists(ctx, "P_15"));
    EXPECT_TRUE(ElementExists(ctx, "P_15A"));
    for (const char* name : {"P_16", "P_17", "P_18", "P_19"}) EXPECT_FALSE(ElementExists(ctx, name)) << name;
    EXPECT_TRUE(ElementExists(ctx, "P_20"));
    EXPECT_FALSE(ElementExists(ctx, ""));
}

// The queries give every rule the schema's value, whether an element holds one
// text or several (split by a comment, CDATA or references).
TEST(ValueForms, QueriesReadValuesInTheirForm) {
    const RuleContext ctx(
        "<Faktura><P_12>0 <!-- x -->&#9;<![CDATA[WDT]]></P_12><P_16>0<!---->2</P_16><JST>+1</JST>"
        "<NIP> 5270143628</NIP><KodKraju>P&#10;L</KodKraju><P_2>FV  1</P_2><P_2>FV\n1</P_2></Faktura>");
    EXPECT_EQ(FirstElementValue(ctx, "P_12"), "0 WDT");
    EXPECT_EQ(FirstElementValue(ctx, "P_16"), "2");
    EXPECT_EQ(FirstElementValue(ctx, "JST"), "1");
    EXPECT_EQ(FirstElementValue(ctx, "NIP"), " 5270143628");
    EXPECT_EQ(FirstElementValue(ctx, "KodKraju"), "P L");
    EXPECT_EQ(AllElementValues(ctx, "P_2"), (std::vector<std::string>{"FV 1", "FV 1"}));
}

TEST(Queries, ParentScope) {
    const RuleContext ctx(
        "<Fa><P_7>outside</P_7>"
        "<FaWiersz><P_7></P_7></FaWiersz>"
        "<FaWiersz><P_8A>szt</P_8A></FaWiersz>"
        "<FaWiersz><x><P_7>deep</P_7></x></FaWiersz></Fa>");
    EXPECT_EQ(CountChildElements(ctx, "FaWiersz", "P_7"), 2);
    EXPECT_EQ(AllChildValues(ctx, "FaWiersz", "P_7"), Strings({"deep"}));
    EXPECT_EQ(AllChildValuesRaw(ctx, "FaWiersz", "P_7"), Strings({"", "deep"}));
    EXPECT_EQ(CountChildElements(ctx, "Nothing", "P_7"), 0);
}

TEST(Queries, NestedParentsKeepScopeUntilOutermostCloses) {
    const RuleContext ctx("<r><p><p></p><c>1</c></p><c>2</c></r>");
    EXPECT_EQ(AllChildValues(ctx, "p", "c"), Strings({"1"}));
    EXPECT_EQ(CountChildElements(ctx, "p", "c"), 1);
}

TEST(Queries, ParentThatIsAlsoTheChildIsReadWhole) {
    // The scope opens at the first <p>, which is then read as a child: its end tag
    // is consumed with it, so the scope never closes.
    const RuleContext ctx("<r><p>1</p><q><p>2</p></q></r>");
    EXPECT_EQ(AllChildValues(ctx, "p", "p"), Strings({"1", "2"}));
    EXPECT_EQ(CountChildElements(ctx, "p", "p"), 2);
}

TEST(Queries, MismatchedEndTagHalfway) {
    const RuleContext ctx("<r><n>1</n><n>2</n><m></x><n>3</n></r>");
    EXPECT_EQ(CountElements(ctx, "n"), 2);
    EXPECT_EQ(AllElementValues(ctx, "n"), Strings({"1", "2"}));
    EXPECT_TRUE(ElementExists(ctx, "m"));
    EXPECT_EQ(FirstElementValue(ctx, "m"), "");
}

TEST(Queries, ValueCutByReaderErrorIsLostAndEndsTheQuery) {
    const RuleContext ctx("<r><n>1</n><n>2&bogus;</n><n>3</n></r>");
    EXPECT_EQ(AllElementValues(ctx, "n"), Strings({"1"}));
    EXPECT_EQ(AllElementValuesRaw(ctx, "n"), Strings({"1"}));
    EXPECT_EQ(CountElements(ctx, "n"), 2);
    EXPECT_EQ(FirstElementValue(ctx, "r"), "");  // cut: the reader stopped inside it
    const RuleContext truncated("<r><a>1</a><b>2");
    EXPECT_EQ(FirstElementValue(truncated, "a"), "1");
    EXPECT_EQ(FirstElementValue(truncated, "b"), "");
    EXPECT_TRUE(ElementExists(truncated, "b"));
}

// An enveloped signature is no part of the invoice: no query finds what it
// holds. One that is the root, or in another namespace, is read as any element,
// and a fault inside one stops the reader as anywhere else.
TEST(Queries, EnvelopedSignatureIsPassedOver) {
    const std::string ds = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
    // The contexts read these texts in place: they must outlive them.
    const std::string signedInvoice =
        "<F><P_15>1</P_15><ds:Signature " + ds + "><P_15>9</P_15><ds:Signature/></ds:Signature><P_7>a</P_7></F>";
    const std::string textAround = "<F><P_7>a<ds:Signature " + ds + ">b</ds:Signature>c</P_7></F>";
    const std::string otherNamespace = "<F><Signature xmlns=\"urn:x\"><P_15>9</P_15></Signature></F>";
    const std::string signatureRoot = "<ds:Signature " + ds + "><P_15>9</P_15></ds:Signature>";
    const std::string faultInside = "<F><ds:Signature " + ds + ">&n;</ds:Signature><P_7>a</P_7></F>";

    const RuleContext ctx(signedInvoice);
    EXPECT_EQ(AllElementValues(ctx, "P_15"), Strings({"1"}));
    EXPECT_FALSE(ElementExists(ctx, "Signature"));
    EXPECT_EQ(FirstElementValue(ctx, "P_7"), "a");
    EXPECT_FALSE(ctx.Index().StoppedByError());
    // Text on both sides of one is the element's own text.
    EXPECT_EQ(FirstElementValue(RuleContext(textAround), "P_7"), "ac");

    EXPECT_EQ(AllElementValues(RuleContext(otherNamespace), "P_15"), Strings({"9"}));
    EXPECT_EQ(FirstElementValue(RuleContext(signatureRoot), "P_15"), "9");
    const RuleContext broken(faultInside);
    EXPECT_TRUE(broken.Index().StoppedByError());
    EXPECT_FALSE(ElementExists(broken, "P_7"));
}

// Each complete record with what lies inside it, an element inside one read
// whole; a record still open where the reader stopped is left out.
TEST(Queries, RecordChildren) {
    const RuleContext ctx("<r><w><a>1</a><b><c>2</c>3</b></w><x/><w><a/></w><w><a>4</a></r>");
    const std::vector<RecordChildren> records = AllRecordChildren(ctx, "w");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (RecordChildren{{"a", "1"}, {"b", "3"}}));
    EXPECT_EQ(records[1], (RecordChildren{{"a", ""}}));
    EXPECT_TRUE(AllRecordChildren(ctx, "none").empty());
}

TEST(Queries, ChildValueCutByReaderError) {
    const RuleContext ctx("<r><p><c>1</c><c>2\x01</c></p></r>");
    EXPECT_EQ(AllChildValues(ctx, "p", "c"), Strings({"1"}));
    EXPECT_EQ(CountChildElements(ctx, "p", "c"), 2);
}

TEST(Queries, OtherEncodingDeclaredFindsNothing) {
    const RuleContext ctx("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><Faktura><P_15>1</P_15></Faktura>");
    EXPECT_EQ(FirstElementValue(ctx, "P_15"), "");
    EXPECT_FALSE(ElementExists(ctx, "Faktura"));
    EXPECT_FALSE(ElementExists(ctx, "P_15"));
    EXPECT_TRUE(AllElementValues(ctx, "P_15").empty());
    EXPECT_EQ(CountElements(ctx, "P_15"), 0);
    EXPECT_TRUE(ctx.Index().StoppedByError());
}

TEST(Queries, IllegalCharacterNeverReachesAValue) {
    const RuleContext direct("<r><a>ok</a><b>x\x0By</b></r>");
    EXPECT_EQ(FirstElementValue(direct, "a"), "ok");
    EXPECT_EQ(FirstElementValue(direct, "b"), "");
    const RuleContext reference("<r><b>x&#xFFFF;y</b></r>");
    EXPECT_EQ(FirstElementValue(reference, "b"), "");
}

TEST(TokenScan, WalksTagsAndConsumesWhatItReads) {
    const RuleContext ctx("<r><B><Z> k1 </Z><x><Z>k2</Z></x></B><Z>k3</Z><tail/></r>");
    TokenScan scan(ctx);
    std::vector<std::string> seen;
    while (scan.Next()) {
        if (scan.IsStart() && scan.Name() == "B") {
            seen.push_back("B@" + std::to_string(scan.Offset()));
        } else if (scan.IsStart() && scan.Name() == "x") {
            seen.push_back("x=" + scan.ReadValue().value_or("?"));  // consumes the inner Z
        } else if (scan.IsStart() && scan.Name() == "Z") {
            seen.push_back("Z=" + scan.ReadValue().value_or("?"));
        } else if (scan.IsEnd()) {
            seen.push_back("/" + std::string(scan.Name()));
        }
    }
    EXPECT_EQ(seen, Strings({"B@3", "Z=k1", "x=", "/B", "Z=k3", "/tail", "/r"}));
    EXPECT_FALSE(scan.Next());
}

// A scan of a few names meets exactly the tags the full scan meets with those
// names, and reads and consumes them the same way.
TEST(TokenScan, ScanOfSomeNamesMeetsTheirTagsAsTheFullScan) {
    const char* docs[] = {
        "<r><B><Z> k1 </Z><x><Z>k2</Z><B/></x></B><Z>k3</Z><tail/></r>",
        "<r><x><Z>1</Z></x><Z>2</Z><x>3<B>4</B></x></r>",
        "<r><Z>1</Z><x><Z>2</Z>",  // cut inside x: its value cannot be read
        "<r><B>",
    };
    const auto walk = [](TokenScan& scan, const RuleContext& ctx, const std::vector<std::uint32_t>& names) {
        std::vector<std::string> seen;
        while (scan.Next()) {
            const std::uint32_t n = scan.NameNumber();
            if (std::find(names.begin(), names.end(), n) == names.end()) continue;
            std::string tag = (scan.IsStart() ? "" : "/") + std::string(scan.Name()) + "@" +
                              std::to_string(scan.Offset());
            // Reading x consumes what lies inside it.
            if (scan.IsStart() && n == NameNumber(ctx, "x")) tag += "=" + scan.ReadValue().value_or("<cut>");
            seen.push_back(tag);
        }
        return seen;
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        const RuleContext ctx(doc);
        for (const std::vector<std::string>& names : {Strings({"Z", "x"}), Strings({"B", "x", "missing"}),
                                                      Strings({"B", "B"}), Strings({"tail"}), Strings({})}) {
            std::vector<std::uint32_t> numbers;
            for (const std::string& name : names) numbers.push_back(NameNumber(ctx, name));
            TokenScan full(ctx);
            TokenScan some(ctx, numbers);
            EXPECT_EQ(walk(some, ctx, numbers), walk(full, ctx, numbers));
            EXPECT_FALSE(some.Next());
        }
    }
}

TEST(TokenScan, ReadValueCutEndsTheScan) {
    const RuleContext ctx("<r><a>1</a><b>2</r>");
    TokenScan scan(ctx);
    std::vector<std::string> seen;
    while (scan.Next()) {
        if (!scan.IsStart() || scan.Name() == "r") continue;
        const auto value = scan.ReadValue();
        seen.push_back(value.value_or("<cut>"));
        if (!value) {
            EXPECT_FALSE(scan.Next());
        }
    }
    EXPECT_EQ(seen, Strings({"1", "<cut>"}));
}

}  // namespace
}  // namespace valmoro::logic
