// Declared encoding, empty and malformed documents, and reading line and column
// from parser messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "validator/temp_folder.hpp"
#include "validator/xml_parser.hpp"
#include "xmlaccess/library.hpp"

namespace valmoro::validator {
namespace {

const std::string kEncodingEN =
    " encoding. KSeF requires UTF-8. Re-export the invoice from your accounting software with UTF-8 encoding selected.";

TEST(CheckEncoding, DeclarationsThatNameAnotherEncodingFail) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string declared;  // "" = passes
    };
    const Case cases[] = {
        {"utf-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", "utf-16"},
        {"single quotes, standalone after", "<?xml version='1.0' encoding='ISO-8859-2' standalone=\"yes\"?><a/>",
         "iso-8859-2"},
        {"windows-1250", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>", "windows-1250"},
        {"no quoted value", "<?xml version=\"1.0\" encoding=latin2?><a/>", "non-UTF-8"},
        {"empty value", "<?xml version=\"1.0\" encoding=\"\"?><a/>", "non-UTF-8"},
        {"UTF8 any case", "<?xml version=\"1.0\" encoding=\"Utf8\"?><a/>", ""},
        {"utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", ""},
        {"no encoding", "<?xml version=\"1.0\"?><a/>", ""},
        {"blank before the declaration", " <?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", ""},
        // The whole declaration is read, however long.
        {"?> at index 200", "<?xml version=\"1.0\" encoding=\"UTF-16\"" + std::string(200 - 37, ' ') + "?><a/>",
         "utf-16"},
        {"encoding after index 200", "<?xml version=\"1.0\"" + std::string(300, ' ') + "encoding=\"windows-1250\"?><a/>",
         "windows-1250"},
        {"spaces around =", "<?xml version=\"1.0\" encoding = \"UTF-8\"?><a/>", ""},
        {"?> at index 199", "<?xml version=\"1.0\" encoding=\"UTF-16\"" + std::string(199 - 37, ' ') + "?><a/>",
         "utf-16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto err = XMLParser{}.CheckEncoding(c.bytes);
        if (c.declared.empty()) {
            EXPECT_FALSE(err);
            continue;
        }
        ASSERT_TRUE(err);
        EXPECT_EQ(err->Code, "FA3-ENC-E001");
        EXPECT_EQ(err->Line, 1);
        EXPECT_EQ(err->Column, 0);
        EXPECT_EQ(err->MessageEN, "File declares " + c.declared + kEncodingEN);
    }
    // Only XML 1.0 is read by every reader of an invoice.
    const auto version = XMLParser{}.CheckEncoding("<?xml version=\"1.1\" encoding=\"UTF-8\"?><a/>");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->Code, "FA3-XML-E001");
    EXPECT_EQ(version->MessageEN, "File declares XML version 1.1. A KSeF invoice must be an XML 1.0 document.");
    EXPECT_FALSE(XMLParser{}.CheckEncoding("<?xml version='1.0'?><a/>"));
    const auto err = XMLParser{}.CheckEncoding("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->MessagePL,
              "Plik deklaruje kodowanie utf-16. KSeF wymaga UTF-8. Wyeksportuj ponownie fakturę z oprogramowania "
              "księgowego z kodowaniem UTF-8.");
}

class XMLParserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { xmlaccess::InitializeLibrary(); }
};

TEST_F(XMLParserTest, ClassifiesParseFailures) {
    const ParseResult blank = XMLParser{}.Parse(" \n\t\u00a0 ");
    ASSERT_TRUE(blank.Error);
    EXPECT_EQ(blank.Error->Code, "FA3-XML-E002");
    EXPECT_EQ(blank.Error->MessageEN, "Empty XML document");
    EXPECT_EQ(blank.Error->MessagePL, "Pusty dokument XML");

    const ParseResult truncated =
        XMLParser{}.Parse(testing::readFile(testing::structuralFixture("truncated.xml")));
    ASSERT_TRUE(truncated.Error);
    EXPECT_EQ(truncated.Error->Code, "FA3-XML-E002");
    EXPECT_EQ(truncated.Error->Line, 0);
    EXPECT_EQ(truncated.Error->MessageEN, "Unexpected end of XML document");
    EXPECT_EQ(truncated.Error->RawLibxml2Msg,
              "failed to create parse input: failed to read document from memory: Entity: line 39: parser error : "
              "Premature end of data in tag P_13_1 line 39");

    const ParseResult mismatched =
        XMLParser{}.Parse(testing::readFile(testing::structuralFixture("mismatched-end-tag.xml")));
    ASSERT_TRUE(mismatched.Error);
    EXPECT_EQ(mismatched.Error->Code, "FA3-XML-E001");
    EXPECT_EQ(mismatched.Error->Line, 36);
    EXPECT_EQ(mismatched.Error->Column, 0);
    EXPECT_EQ(mismatched.Error->SuggestionEN, "Check XML syntax, especially that all tags are properly closed.");

    // A declaration after blanks is not checked for its encoding, but libxml2
    // rejects it where it stands.
    const ParseResult misplaced = XMLParser{}.Parse("\n<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>");
    ASSERT_TRUE(misplaced.Error);
    EXPECT_EQ(misplaced.Error->Code, "FA3-XML-E001");

    const ParseResult ok = XMLParser{}.Parse(testing::readFile(testing::structuralFixture("valid.xml")));
    EXPECT_FALSE(ok.Error);
    EXPECT_TRUE(ok.Document);
}

// libxml2 would take a NUL after the root element for the end of the input and
// accept whatever follows; a NUL anywhere is malformed XML, found at its line.
TEST_F(XMLParserTest, NulByteAnywhereIsMalformed) {
    const std::string valid = testing::readFile(testing::structuralFixture("valid.xml"));
    const std::string afterRoot = valid + std::string("\0<Faktura>not checked", 21);
    const std::string inText = "<a>\n<b>x" + std::string(1, '\0') + "</b></a>";
    for (const auto& [bytes, line] : {std::pair{afterRoot, 1 + std::count(valid.begin(), valid.end(), '\n')},
                                      std::pair{inText, std::ptrdiff_t{2}}}) {
        const ParseResult r = XMLParser{}.Parse(bytes);
        ASSERT_TRUE(r.Error);
        EXPECT_EQ(r.Error->Code, "FA3-XML-E001");
        EXPECT_EQ(r.Error->Line, line);
        EXPECT_EQ(r.Error->RawLibxml2Msg,
                  "failed to create parse input: failed to read document from memory: Entity: line " +
                      std::to_string(line) + ": parser error : Char 0x0 out of allowed range");
    }
}

// libxml2 checks attributes for duplicates pairwise; a tag with thousands of
// them is refused before it gets there (values holding "=" do not count).
TEST_F(XMLParserTest, TagWithTooManyAttributesIsMalformed) {
    auto tag = [](int count) {
        std::string t = "<?xml version=\"1.0\"?>\n<!-- <x a=1> -->\n<a b=\"x=y\" c='=>'";
        for (int i = 0; i < count - 2; ++i) t += " a" + std::to_string(i) + "=\"1\"";
        return t + ">\n</a>";
    };
    const ParseResult most = XMLParser{}.Parse(tag(1000));
    EXPECT_FALSE(most.Error) << most.Error->RawLibxml2Msg;
    const ParseResult over = XMLParser{}.Parse(tag(1001));
    ASSERT_TRUE(over.Error);
    EXPECT_EQ(over.Error->Code, "FA3-XML-E001");
    EXPECT_EQ(over.Error->Line, 3);
    EXPECT_EQ(over.Error->RawLibxml2Msg,
              "failed to create parse input: failed to read document from memory: Entity: line 3: parser error : "
              "more than 1000 attributes on one element");
    // The file may be well-formed: the message names valmoro's own limit instead.
    EXPECT_EQ(over.Error->MessageEN,
              "An element has more than 1000 attributes: valmoro does not read a file in which one tag has more (an "
              "FA(3) invoice element has a few at most).");
    EXPECT_EQ(over.Error->MessagePL.find("niepoprawnie sformatowany"), std::string::npos) << over.Error->MessagePL;
    EXPECT_NE(over.Error->MessagePL.find("więcej niż 1000 atrybutów"), std::string::npos) << over.Error->MessagePL;
}

// Every finding of the reading counts lines as XML does (XML 1.0, 2.11): a
// line feed, a carriage return alone and the pair of both end one line each,
// in valmoro's own checks and in libxml2's errors alike.
TEST_F(XMLParserTest, FindingsCountEveryKindOfLineEnd) {
    std::string attributes;
    for (int i = 0; i < 1001; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
        // The finding stands on line 4.
        const std::string head = "<?xml version=\"1.0\"?>" + end + "<a>" + end + end;
        const std::pair<std::string, std::string> cases[] = {
            {head + "<b>x" + std::string(1, '\0') + "</b></a>", "parser error : Char 0x0 out of allowed range"},
            {head + "<b></c></a>", "parser error : Opening and ending tag mismatch: b line 4 and c"},
            {head + "<b" + attributes + "/></a>", "parser error : more than 1000 attributes on one element"},
            {head + "<q:b/></a>", "namespace error : Namespace prefix q on b is not defined"},
        };
        for (const auto& [bytes, raw] : cases) {
            SCOPED_TRACE(raw);
            const ParseResult r = XMLParser{}.Parse(bytes);
            ASSERT_TRUE(r.Error);
            EXPECT_EQ(r.Error->Code, "FA3-XML-E001");
            EXPECT_EQ(r.Error->Line, 4);
            EXPECT_NE(r.Error->RawLibxml2Msg.find("line 4: " + raw), std::string::npos) << r.Error->RawLibxml2Msg;
        }
    }
}

// Only start tags have attributes: a "<" followed by many "=" in character
// data, a comment, an instruction or a declaration is no tag, and libxml2
// reads the file (a start tag after such text is still counted).
TEST_F(XMLParserTest, AttributesAreCountedInStartTagsOnly) {
    const std::string many = "<" + std::string(1001, '=');
    auto attributes = [](int count) {
        std::string t;
        for (int i = 0; i < count; ++i) t += " a" + std::to_string(i) + "=\"1\"";
        return t;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"CDATA section", "<a><![CDATA[" + many + "]]></a>", false},
        {"CDATA section with > inside", "<a><![CDATA[>" + many + "]]></a>", false},
        {"comment", "<a><!--" + many + "--></a>", false},
        {"comment before the root", "<!--" + many + "-->\n<a/>", false},
        {"processing instruction", "<a><?pi " + many + "?></a>", false},
        {"entity value of a document type", "<!DOCTYPE a [<!ENTITY e \"" + many + ">\">]><a/>", false},
        {"attribute value", "<a b=\"" + std::string(1001, '=') + "\"/>", false},
        {"element after a CDATA section", "<a><![CDATA[" + many + "]]>\n<b" + attributes(1001) + "/></a>", true},
        {"element after a comment", "<!-- <x -->\n<a" + attributes(1001) + "/>", true},
        {"element after a declaration", "<!DOCTYPE a [<!ENTITY e \"<\">]>\n<a" + attributes(1001) + "/>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult r = XMLParser{}.Parse(c.bytes);
        if (!c.refused) {
            EXPECT_FALSE(r.Error) << r.Error->RawLibxml2Msg;
            continue;
        }
        ASSERT_TRUE(r.Error);
        EXPECT_EQ(r.Error->Code, "FA3-XML-E001");
        EXPECT_EQ(r.Error->Line, 2);
        EXPECT_NE(r.Error->RawLibxml2Msg.find("more than 1000 attributes on one element"), std::string::npos);
    }
}

// A document libxml2 reads although it breaks the rules of namespaces is
// malformed all the same, at the line of the first such fault, named in both
// languages; a warning (a relative namespace name) is no fault.
TEST_F(XMLParserTest, NamespaceErrorsAreMalformed) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string messageEN;  // after the common opening; "" = passes
        std::string raw;        // libxml2's text
    };
    const std::string opening = "The document breaks the rules of XML namespaces (Namespaces in XML 1.0): ";
    const Case cases[] = {
        {"undeclared prefix of an element", "<a>\n<b>\n<q:c/></b></a>", "the prefix q of element q:c is not declared.",
         "Namespace prefix q on c is not defined"},
        {"the first of two", "<a>\n<b>\n<q:c/></b><r:c/></a>", "the prefix q of element q:c is not declared.",
         "Namespace prefix q on c is not defined"},
        {"a malformed name before an undeclared prefix", "<a>\n<b>\n<q:c:d/></b></a>",
         "a name of an element or attribute has a colon where none may stand (a prefixed name has the form "
         "prefix:name).",
         "Failed to parse QName 'q:c:'"},
        {"relative namespace name", "<a xmlns=\"rel/uri\"/>", "", ""},
        {"xml prefix bound as it is", "<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult r = XMLParser{}.Parse(c.bytes);
        if (c.messageEN.empty()) {
            EXPECT_FALSE(r.Error) << r.Error->RawLibxml2Msg;
            EXPECT_TRUE(r.Document);
            continue;
        }
        ASSERT_TRUE(r.Error);
        EXPECT_FALSE(r.Document);
        EXPECT_EQ(r.Error->Code, "FA3-XML-E001");
        EXPECT_EQ(r.Error->Line, 3);
        EXPECT_EQ(r.Error->Column, 0);
        EXPECT_EQ(r.Error->MessageEN, opening + c.messageEN);
        EXPECT_EQ(r.Error->RawLibxml2Msg, "Entity: line 3: namespace error : " + c.raw);
    }
}

TEST(ExtractLineColumn, ReadsNumbersAfterLineAndColumn) {
    struct Case {
        const char* message;
        int line;
        int column;
    };
    const Case cases[] = {
        {"Entity: line 36: parser error : Opening and ending tag mismatch", 36, 0},
        {"error at Line 5, Column 7", 5, 7},
        {"line :: 0012 column : 3x", 12, 3},
        {"line 12 column:3", 12, 0},  // "column" must be followed by a blank
        {"column 4 before line 9", 9, 0},
        {"line 0 column 5", 0, 0},
        {"line x12", 0, 0},
        {"no position", 0, 0},
        {"line 7 column -2", 7, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extractLineColumn(c.message), std::make_pair(c.line, c.column)) << c.message;
    }
}

TEST(ParseNumber, SkipsLeadingBlanksAndColonsOnly) {
    EXPECT_EQ(parseNumber("  : 42 rest"), 42);
    EXPECT_EQ(parseNumber("4 2"), 4);
    EXPECT_EQ(parseNumber("0 7"), 7);  // a blank while the number is still 0 is skipped
    EXPECT_EQ(parseNumber("x1"), 0);
    EXPECT_EQ(parseNumber(""), 0);
}

}  // namespace
}  // namespace valmoro::validator
