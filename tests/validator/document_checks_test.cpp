// Signature removal and the root-element check.
#include <gtest/gtest.h>

#include <string>

#include "validator/document_checks.hpp"

namespace valmoro::validator {
namespace {

const std::string kDsig = "http://www.w3.org/2000/09/xmldsig#";

// The text with each signature shown as its line structure only: "." for a
// blanked byte, so the expected texts stay readable.
std::string blanked(const std::string& out) {
    std::string s = out;
    for (char& c : s) {
        if (c == '.') c = ' ';
    }
    return s;
}

TEST(StripXMLSignature, BlanksOnlySignaturesThatDeclareTheirNamespace) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;  // "." stands for a blanked byte
    };
    const std::string dots(kDsig.size(), '.');
    const Case cases[] = {
        // Line breaks stay, so what follows keeps its line and column.
        {"prefixed, multi-line", "<F><ds:Signature xmlns:ds=\"" + kDsig + "\" Id=\"s\">\n<ds:X/>\n</ds:Signature></F>",
         "<F>" + std::string(25, '.') + dots + std::string(9, '.') + "\n" + std::string(7, '.') + "\n" +
             std::string(15, '.') + "</F>"},
        {"default namespace", "<F><Signature xmlns=\"" + kDsig + "\"><V>1</V></Signature>x</F>",
         "<F>" + std::string(19, '.') + dots + std::string(2, '.') + std::string(20, '.') + "x</F>"},
        {"two signatures", "<F><Signature xmlns=\"" + kDsig + "\">a</Signature>b<Signature xmlns=\"" + kDsig +
                               "\">c</Signature></F>",
         "<F>" + std::string(19 + kDsig.size() + 15, '.') + "b" + std::string(19 + kDsig.size() + 15, '.') + "</F>"},
        {"nested: ends at the first closing tag",
         "<F><Signature xmlns=\"" + kDsig + "\"><Signature>in</Signature>rest</Signature></F>",
         "<F>" + std::string(19 + kDsig.size() + 2 + 25, '.') + "rest</Signature></F>"},
        {"no attributes", "<F xmlns:ds=\"" + kDsig + "\"><ds:Signature>x</ds:Signature></F>",
         "<F xmlns:ds=\"" + kDsig + "\"><ds:Signature>x</ds:Signature></F>"},
        {"single quotes", "<F><Signature xmlns='" + kDsig + "'>x</Signature></F>",
         "<F><Signature xmlns='" + kDsig + "'>x</Signature></F>"},
        {"other namespace", "<F><Signature xmlns=\"urn:other\">x</Signature></F>",
         "<F><Signature xmlns=\"urn:other\">x</Signature></F>"},
        {"no xmldsig at all", "<F><Signature a=\"1\">x</Signature></F>", "<F><Signature a=\"1\">x</Signature></F>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripXMLSignature(c.in), blanked(c.out)) << c.name;
    }
}

TEST(RootElement, OnlyFakturaPasses) {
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
}

}  // namespace
}  // namespace valmoro::validator
