// Parsing from memory, XPath look-ups and node text over libxml2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xmlaccess/document.hpp"
#include "xmlaccess/library.hpp"
#include "xmlaccess/token_reader.hpp"

namespace valmoro::xmlaccess {
namespace {

class DocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeLibrary(); }
};

TEST_F(DocumentTest, SyntaxErrorGivesTheFullErrorChain) {
    const ParseResult r = Parse("<?xml version=\"1.0\"?>\n<a>\n<b></c>\n</a>\n", kInvoiceParseOptions);
    EXPECT_FALSE(r.document);
    EXPECT_EQ(r.error,
              "failed to create parse input: failed to read document from memory: Entity: line 3: parser error : "
              "Opening and ending tag mismatch: b line 3 and c");
}

// A broken invoice is reported through the result only: nothing of it (its
// bytes may hold terminal escapes) reaches the program's standard error.
TEST_F(DocumentTest, ParseErrorsAreNotPrintedToStandardError) {
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);
    const ParseResult r = Parse("<a>\x1b[2J<b>&#27;</b></a>", kInvoiceParseOptions);
    const ParseResult warned = Parse("<?xml version='1.0'?><a xmlns='relative'/>", kInvoiceParseOptions);
    const ParseResult namespaces = Parse("<a xmlns:p=''><q:b/></a>", kInvoiceParseOptions);
    const ParseResult converted =
        Parse("<?xml version='1.0' encoding='ISO-2022-JP' a='utf8'?><a>\xef\xbb\xbf" "2</a>", kInvoiceParseOptions);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_FALSE(r.document);
    EXPECT_NE(r.error.find("xmlParseCharRef: invalid xmlChar value 27"), std::string::npos) << r.error;
    EXPECT_TRUE(warned.document) << warned.error;
    EXPECT_FALSE(warned.namespaceError);
    EXPECT_TRUE(namespaces.namespaceError);
    EXPECT_FALSE(converted.document);
    EXPECT_EQ(std::ftell(capture), 0L);
    std::fclose(capture);
}

TEST_F(DocumentTest, FindReturnsNodesInDocumentOrderWithTheirText) {
    const ParseResult r = Parse("<r xmlns='urn:x'><p>one <i>two</i></p><q/><p>three</p></r>", kInvoiceParseOptions);
    ASSERT_TRUE(r.document) << r.error;
    std::string error;
    const auto nodes = r.document.Find("//*[local-name()='p']", &error);
    ASSERT_EQ(nodes.size(), 2u) << error;
    EXPECT_EQ(nodes[0].TextContent(), "one two");
    EXPECT_EQ(nodes[1].TextContent(), "three");
    EXPECT_TRUE(r.document.Find("//*[local-name()='missing']", &error).empty());
}

TEST_F(DocumentTest, FindFailures) {
    const ParseResult r = Parse("<r/>", kInvoiceParseOptions);
    ASSERT_TRUE(r.document);
    std::string error;
    EXPECT_TRUE(r.document.Find(std::string(kMaxXPathLength + 1, '/'), &error).empty());
    EXPECT_EQ(error, "xpath expression too long");
    EXPECT_TRUE(r.document.Find("//*[", &error).empty());
    EXPECT_EQ(error, "failed to compile expression: xpath compilation failed");
    EXPECT_TRUE(Document().Find("//*", &error).empty());
    EXPECT_EQ(error, "failed to get document element: no document element found");
}

TEST_F(DocumentTest, LineNumbersPastLine65535AreKept) {
    std::string xml = "<r>";
    xml.append(70000, '\n');
    xml += "<deep>x</deep></r>";
    const ParseResult r = Parse(xml, kInvoiceParseOptions);
    ASSERT_TRUE(r.document) << r.error;
    const auto nodes = r.document.Find("//deep");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].Line(), 70001);
}

// An element's line is where its start tag begins, each kind of line end
// counted once; an element the token reader cannot reach has none.
TEST_F(DocumentTest, StartTagLinesCountEveryKindOfLineEnd) {
    struct Case {
        const char* name;
        std::string xml;
        std::vector<long> lines;  // of //b, //c
    };
    const std::vector<Case> cases{
        {"tag over three lines", "<r>\n<b\n x='1'\n>t</b><c/></r>", {2, 4}},
        {"CR LF", "<r>\r\n<b/>\r\n\r\n<c/></r>", {2, 4}},
        {"lone CR", "<r>\r<b/>\r\r<c\r/></r>", {2, 4}},
        {"one line", "<r><b/><c/></r>", {1, 1}},
        {"an entity of its own before c",
         "<!DOCTYPE r [<!ENTITY e '<x/>'>]>\n<r>\n<b/>&e;\n<c/></r>", {3, 0}},
        // Removed from the tree, passed over in the text.
        {"signatures removed before and between",
         "<r>\n<ds:Signature xmlns:ds='" + std::string(kXMLSignatureNamespace) +
             "'>\n<x/>\n<y/>\n</ds:Signature>\n<b/><Signature xmlns='" + std::string(kXMLSignatureNamespace) +
             "'><z/></Signature>\n<c/></r>",
         {6, 7}},
    };
    for (const Case& c : cases) {
        ParseResult r = Parse(c.xml, kInvoiceParseOptions);
        ASSERT_TRUE(r.document) << c.name << ": " << r.error;
        r.document.RemoveSignatures();
        std::vector<Node> elements = r.document.Find("//b");
        const std::vector<Node> more = r.document.Find("//c");
        elements.insert(elements.end(), more.begin(), more.end());
        ASSERT_EQ(elements.size(), 2u) << c.name;
        EXPECT_EQ(StartTagLines(r.document, c.xml, elements), c.lines) << c.name;
    }
}

// An enveloped signature, as libxml2 resolved its namespace, leaves the tree
// with all it holds, wherever it stands below the root; every other element
// stays, with its line.
TEST_F(DocumentTest, SignaturesRemovedFromTheTree) {
    const std::string ds = std::string(kXMLSignatureNamespace);
    struct Case {
        const char* name;
        std::string xml;
        std::size_t removed;
        std::string left;  // local names of the elements left, in document order
    };
    const std::vector<Case> cases{
        {"last child", "<r><a/><ds:Signature xmlns:ds='" + ds + "'><x/></ds:Signature></r>", 1, "r a"},
        {"first child, then deeper, then nested",
         "<r xmlns:s='" + ds + "'><s:Signature/><a><b><s:Signature><s:Signature/></s:Signature></b><c/></a></r>", 2,
         "r a b c"},
        {"two in a row", "<r><Signature xmlns='" + ds + "'/><Signature xmlns='" + ds + "'/><a/></r>", 2, "r a"},
        {"the root stays", "<Signature xmlns='" + ds + "'><a/></Signature>", 0, "Signature a"},
        {"another namespace", "<r><Signature xmlns='urn:other'/></r>", 0, "r Signature"},
        {"a prefix bound to no name binds nothing",
         "<r xmlns:ds='" + ds + "'><ds:Signature xmlns:ds=''/><a/></r>", 1, "r a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParseResult r = Parse(c.xml, kInvoiceParseOptions);
        ASSERT_TRUE(r.document) << r.error;
        EXPECT_EQ(r.document.RemoveSignatures(), c.removed);
        std::string left;
        for (const Node& n : r.document.Find("descendant-or-self::*")) {
            left += (left.empty() ? "" : " ") + std::string(n.LocalName());
        }
        EXPECT_EQ(left, c.left);
    }
}

// The chosen elements of the namespace that hold only text get what the
// rewrite makes of their text (here: the white space at its ends trimmed);
// nothing in it is read again as markup, each keeps its line, and the text as
// written stays readable for the findings.
TEST_F(DocumentTest, ElementTextsRewrittenKeepTheirWrittenText) {
    const std::string xml =
        "<r xmlns='urn:n' xmlns:o='urn:o'>\n<t>\n\t 2026-02-01T10:00:00Z </t>\n<t>&amp;lt; <!--c--> x\t</t>"
        "<t> <k/> </t><t>plain</t><u> u </u><o:t> o </o:t><t><![CDATA[ c ]]></t></r>";
    ParseResult r = Parse(xml, kInvoiceParseOptions);
    ASSERT_TRUE(r.document) << r.error;
    const auto trimmed = [](std::string_view text) -> std::optional<std::string> {
        const std::size_t first = text.find_first_not_of(" \t\n\r");
        if (first == std::string_view::npos) return std::string();
        return std::string(text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1));
    };
    EXPECT_EQ(r.document.RewriteElementTexts("urn:n", {"t"}, trimmed), 3u);
    std::vector<std::string> texts;
    std::vector<std::string> written;
    for (const Node& n : r.document.Find("/*/*")) {
        texts.push_back(std::string(n.LocalName()) + "=" + n.TextContent());
        written.push_back(std::string(r.document.WrittenText(n).value_or("-")));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"t=2026-02-01T10:00:00Z", "t=&lt;  x", "t=  ", "t=plain", "u= u ",
                                               "t= o ", "t=c"}));
    EXPECT_EQ(written, (std::vector<std::string>{"\n\t 2026-02-01T10:00:00Z ", "&lt;  x\t", "-", "-", "-", "-", " c "}));
    EXPECT_EQ(r.document.Find("//*[local-name()='t']")[0].Line(), 2);
    // What the rewrite leaves alone (nothing given, or the same text) is no change.
    EXPECT_EQ(r.document.RewriteElementTexts("urn:n", {"t"}, [](std::string_view) { return std::nullopt; }), 0u);
    EXPECT_EQ(r.document.RewriteElementTexts("urn:n", {"t"}, [](std::string_view t) { return std::string(t); }), 0u);
    // A document moved keeps what was written.
    Document moved = std::move(r.document);
    EXPECT_EQ(moved.WrittenText(moved.Find("/*/*")[0]), "\n\t 2026-02-01T10:00:00Z ");
}

// A CDATA section is read as the text it holds, one text with the text
// around it: the tree has no CDATA node.
TEST_F(DocumentTest, CDATASectionsAreText) {
    const ParseResult r = Parse("<r><a><![CDATA[]]><b/></a><c>x<![CDATA[<y>]]>z</c></r>", kInvoiceParseOptions);
    ASSERT_TRUE(r.document) << r.error;
    const std::vector<Node> c = r.document.Find("/r/c");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].TextContent(), "x<y>z");
    EXPECT_EQ(r.document.Find("/r/c/text()").size(), 1u);
}

// libxml2's lines count each line end as XML does: a line feed, a carriage
// return alone and the pair of both end one line each, in syntax errors and
// namespace errors alike; the text read is the same whatever the line ends.
TEST_F(DocumentTest, LinesCountEveryKindOfLineEnd) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
        const std::string head = "<?xml version='1.0'?>" + end + "<a>" + end + end;
        const ParseResult broken = Parse(head + "<b></c>" + end + "</a>", kInvoiceParseOptions);
        EXPECT_NE(broken.error.find("Entity: line 4: parser error : Opening and ending tag mismatch: b line 4 and c"),
                  std::string::npos)
            << broken.error;
        const ParseResult namespaces = Parse(head + "<q:b/></a>", kInvoiceParseOptions);
        ASSERT_TRUE(namespaces.namespaceError);
        EXPECT_EQ(namespaces.namespaceError->line, 4);
        const ParseResult read = Parse(head + "<b t='x" + end + "y'>1" + end + "2</b></a>", kInvoiceParseOptions);
        ASSERT_TRUE(read.document) << read.error;
        const std::vector<Node> b = read.document.Find("/a/b");
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].TextContent(), "1\n2");
        EXPECT_EQ(read.document.Find("/a/b/@t")[0].TextContent(), "x y");
        EXPECT_EQ(b[0].Line(), 5);  // where its start tag ends, after the line end in the attribute
    }
}

// A document type declaration is one whether it declares anything or not.
TEST_F(DocumentTest, DocumentTypeDeclaration) {
    for (const char* xml : {"<!DOCTYPE r><r/>", "<!DOCTYPE r []><r/>", "<!DOCTYPE r SYSTEM 'r.dtd'><r/>",
                            "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>"}) {
        const ParseResult r = Parse(xml, kInvoiceParseOptions);
        ASSERT_TRUE(r.document) << xml << ": " << r.error;
        EXPECT_TRUE(r.document.HasDocumentType()) << xml;
    }
    const ParseResult plain = Parse("<!-- <!DOCTYPE r> --><r><![CDATA[<!DOCTYPE r>]]></r>", kInvoiceParseOptions);
    ASSERT_TRUE(plain.document) << plain.error;
    EXPECT_FALSE(plain.document.HasDocumentType());
}

// Each document read gets its own first namespace error, in the terms of the
// rule it breaks, from a parser kept from one document to the next.
TEST_F(DocumentTest, FirstNamespaceErrorOfEachDocument) {
    struct Case {
        const char* xml;
        NamespaceFault fault;
        long line;
        std::string prefix, name, element, space;
    };
    const Case cases[] = {
        {"<a>\n<q:b/><r:c/></a>", NamespaceFault::UndeclaredPrefix, 2, "q", "b", "", ""},
        {"<a>\n<b q:c='1'/></a>", NamespaceFault::UndeclaredPrefix, 2, "q", "c", "b", ""},
        {"<a xmlns:p=''/>", NamespaceFault::EmptyBinding, 1, "p", "", "", ""},
        {"<a xmlns:xml='urn:other'/>", NamespaceFault::XMLPrefixRebound, 1, "", "", "", ""},
        {"<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>", NamespaceFault::XMLNamespaceToPrefix, 1, "", "", "",
         ""},
        {"<a xmlns='http://www.w3.org/XML/1998/namespace'/>", NamespaceFault::XMLNamespaceAsDefault, 1, "", "", "", ""},
        {"<a xmlns:xmlns='urn:other'/>", NamespaceFault::XMLNSPrefixDeclared, 1, "", "", "", ""},
        {"<a xmlns:p='http://www.w3.org/2000/xmlns/'/>", NamespaceFault::XMLNSNamespaceDeclared, 1, "", "", "", ""},
        {"<a><b:c:d/></a>", NamespaceFault::QualifiedName, 1, "", "", "", ""},
        {"<a xmlns:p='urn:x' xmlns:q='urn:x' p:n='1' q:n='2'/>", NamespaceFault::DuplicateAttribute, 1, "", "n", "",
         "urn:x"},
        {"<a><?p:i?></a>", NamespaceFault::ColonInName, 1, "", "p:i", "", ""},
    };
    Parser parser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const ParseResult r = parser.Parse(c.xml, kInvoiceParseOptions);
        ASSERT_TRUE(r.document) << r.error;
        ASSERT_TRUE(r.namespaceError);
        const NamespaceError& e = *r.namespaceError;
        EXPECT_EQ(e.fault, c.fault) << e.message;
        EXPECT_EQ(e.line, c.line);
        EXPECT_FALSE(e.message.empty());
        EXPECT_FALSE(e.message.ends_with('\n'));
        EXPECT_EQ(e.prefix, c.prefix);
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.element, c.element);
        EXPECT_EQ(e.space, c.space);
        // The next document starts clean.
        const ParseResult clean = parser.Parse("<a xmlns:p='urn:x'><p:b/></a>", kInvoiceParseOptions);
        ASSERT_TRUE(clean.document) << clean.error;
        EXPECT_FALSE(clean.namespaceError) << clean.namespaceError->message;
    }
    // A namespace name that is no URI breaks no namespace constraint.
    for (const char* xml : {"<a xmlns:p='urn: x'/>", "<a xmlns='urn: x'/>", "<a xmlns:p='urn:faktura-\xC4\x85'/>"}) {
        const ParseResult r = parser.Parse(xml, kInvoiceParseOptions);
        ASSERT_TRUE(r.document) << xml << ": " << r.error;
        EXPECT_FALSE(r.namespaceError) << xml << ": " << r.namespaceError->message;
    }
    // A document that is not well-formed reports its syntax error alone.
    const ParseResult broken = parser.Parse("<q:a></q:b>", kInvoiceParseOptions);
    EXPECT_FALSE(broken.document);
    EXPECT_FALSE(broken.namespaceError);
    EXPECT_NE(broken.error.find("Opening and ending tag mismatch"), std::string::npos) << broken.error;
}

// A kept parser starts a new context once its dictionary is large; trees read
// before that keep the names they were given (they hold the old dictionary).
TEST_F(DocumentTest, TreesOutliveTheParserContextThatReadThem) {
    Parser parser;
    const ParseResult first = parser.Parse("<r><early>1</early></r>", kInvoiceParseOptions);
    ASSERT_TRUE(first.document) << first.error;
    std::string many = "<r>";
    for (int i = 0; i < 25000; ++i) many += "<n" + std::to_string(i) + "/>";
    many += "</r>";
    const ParseResult large = parser.Parse(many, kInvoiceParseOptions);
    ASSERT_TRUE(large.document) << large.error;
    const ParseResult after = parser.Parse("<r><late>2</late></r>", kInvoiceParseOptions);
    ASSERT_TRUE(after.document) << after.error;
    // The context goes with its parser; the trees it read stay.
    ParseResult kept;
    {
        Parser shortLived;
        kept = shortLived.Parse("<r><kept>3</kept></r>", kInvoiceParseOptions);
    }
    ASSERT_TRUE(kept.document) << kept.error;
    EXPECT_EQ(kept.document.Find("//kept")[0].TextContent(), "3");

    ASSERT_EQ(first.document.Find("//early").size(), 1u);
    EXPECT_EQ(first.document.Find("//early")[0].TextContent(), "1");
    EXPECT_EQ(large.document.Find("//n24999").size(), 1u);
    EXPECT_EQ(after.document.Find("//late")[0].TextContent(), "2");
}

}  // namespace
}  // namespace valmoro::xmlaccess
