// The root-element and document type checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "validator/document_checks.hpp"
#include "xmlaccess/document.hpp"
#include "xmlaccess/library.hpp"

namespace valmoro::validator {
namespace {

// A document type declaration is refused at its own line, whatever it
// declares; one in a comment or a CDATA section is none.
TEST(DocumentType, RefusedAtItsLine) {
    // Each case gives the name shown in failure traces, the text that is parsed, and the line the
    // finding must report, counted in the raw text rather than in the parsed tree.
    struct Case {
        const char* name;
        std::string xml;
        int line;  // 0: no finding
    };
    const Case cases[] = {
        {"bare", "<!DOCTYPE Faktura><Faktura/>", 1},
        {"after the declaration and a comment", "<?xml version=\"1.0\"?>\n<!-- <!DOCTYPE x> -->\n<!DOCTYPE Faktura>\n<Faktura/>", 3},
        {"lone carriage returns", "<?xml version=\"1.0\"?>\r<?pi ?>\r\n\r<!DOCTYPE Faktura []><Faktura/>", 4},
        {"with entities", "<!DOCTYPE Faktura [<!ENTITY n \"Napój\">]>\n<Faktura>&n;</Faktura>", 1},
        {"external subset, never read", "\n<!DOCTYPE Faktura SYSTEM \"file:///etc/passwd\"><Faktura/>", 2},
        {"none", "<Faktura><![CDATA[<!DOCTYPE Faktura>]]></Faktura>", 0},
    };
    xmlaccess::InitializeLibrary();  // no external resource is ever loaded
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xmlaccess::ParseResult parsed = xmlaccess::Parse(c.xml, xmlaccess::kInvoiceParseOptions);
        ASSERT_TRUE(parsed.document) << parsed.error;
        const std::optional<errors::ValidationError> err = checkDocumentType(parsed.document, c.xml);
        // A finding must exist exactly when a line is expected, and only then are its code, line
        // and wording in both languages checked.
        ASSERT_EQ(err.has_value(), c.line > 0);
        if (!err) continue;
        EXPECT_EQ(err->Code, "FA3-XML-E003");
        EXPECT_EQ(err->Line, c.line);
        EXPECT_NE(err->MessageEN.find("document type declaration (<!DOCTYPE>)"), std::string::npos);
        EXPECT_NE(err->SuggestionEN.find("Remove the <!DOCTYPE"), std::string::npos);
        EXPECT_NE(err->SuggestionPL.find("Usuń deklarację <!DOCTYPE"), std::string::npos);
    }
}

TEST(RootElement, OnlyFakturaPasses) {
    // Each case pairs the raw bytes with the root name extractRootElementName must give and
    // whether checkRootElement lets them through.
    struct Case {
        const char* name;
        std::string bytes;
        std::string root;
        bool passes;
    };
    const Case cases[] = {
        {"plain", "<?xml version=\"1.0\"?><Faktura xmlns=\"urn:x\"/>", "Faktura", true},
        {"prefixed", "<!-- c --><tns:Faktura xmlns:tns=\"urn:y\"></tns:Faktura>", "Faktura", true},
        {"other root", "<Invoice/>", "Invoice", false},
        {"lower case", "<faktura/>", "faktura", false},
        {"no start tag before an error", "<!-- unterminated", "", true},
        {"empty", "", "", true},
    };
    // An empty name, from empty input or input that breaks off before any start tag, passes; the
    // prefixed case shows the prefix is dropped before comparing, and the lower-case case shows
    // the comparison keeps case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extractRootElementName(c.bytes), c.root);
        const auto err = checkRootElement(c.bytes);
        EXPECT_EQ(!err, c.passes);
    }
    const auto err = checkRootElement("<Invoice/>");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Code, "FA3-XML-E001");
    EXPECT_EQ(err->Line, 0);
    EXPECT_EQ(err->MessageEN, "Document is not an FA(3) invoice. Root element: <Invoice> (expected: <Faktura>)");
    EXPECT_EQ(err->MessagePL, "Dokument nie jest fakturą FA(3). Element główny: <Invoice> (oczekiwano: <Faktura>)");
    // What to do about it, not the name of the fault again.
    EXPECT_NE(err->SuggestionEN.find("begins with the element <Faktura>"), std::string::npos) << err->SuggestionEN;
    EXPECT_NE(err->SuggestionPL.find("zaczyna się elementem <Faktura>"), std::string::npos) << err->SuggestionPL;
}

}  // namespace
}  // namespace valmoro::validator
