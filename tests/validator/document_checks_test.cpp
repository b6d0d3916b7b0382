// Signature removal and the root-element check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "validator/document_checks.hpp"

namespace valmoro::validator {
namespace {

const std::string kDsig = "http://www.w3.org/2000/09/xmldsig#";

// The input with each of `spans` (found in order) blanked: spaces for every
// byte but line breaks.
std::string blanked(std::string in, const std::vector<std::string>& spans) {
    std::size_t from = 0;
    for (const std::string& span : spans) {
        const std::size_t at = in.find(span, from);
        for (std::size_t i = at; i < at + span.size(); ++i) {
            if (in[i] != '\n' && in[i] != '\r') in[i] = ' ';
        }
        from = at + span.size();
    }
    return in;
}

// A signature is found by its namespace as a parser resolves it, however the
// declaration is written and wherever it stands.
TEST(StripXMLSignature, BlanksEverySignatureOfItsNamespace) {
    struct Case {
        const char* name;
        std::string in;
        std::vector<std::string> signatures;  // the parts blanked
    };
    const std::string prefixed = "<ds:Signature xmlns:ds=\"" + kDsig + "\" Id=\"s\">\r\n<ds:X/>\n</ds:Signature>";
    const std::string plain = "<Signature xmlns=\"" + kDsig + "\"><V>1</V></Signature>";
    const std::string a = "<Signature xmlns=\"" + kDsig + "\">a</Signature>";
    const std::string c = "<Signature xmlns=\"" + kDsig + "\">c</Signature>";
    const std::string nested = "<Signature xmlns=\"" + kDsig + "\"><Signature>in</Signature>rest</Signature>";
    const std::string single = "<Signature xmlns='" + kDsig + "'>x</Signature>";
    const std::string spaced = "<ds:Signature xmlns:ds = \"" + kDsig + "\" >x</ds:Signature>";
    const std::string empty = "<Signature xmlns=\"" + kDsig + "\"/>";
    const Case cases[] = {
        // Line breaks stay, so what follows keeps its line and column.
        {"prefixed, multi-line", "<F>" + prefixed + "</F>", {prefixed}},
        {"default namespace", "<F>" + plain + "x</F>", {plain}},
        {"two signatures", "<F>" + a + "b" + c + "</F>", {a, c}},
        {"nested: the outer one whole", "<F>" + nested + "</F>", {nested}},
        {"namespace declared on an ancestor", "<F xmlns:ds=\"" + kDsig + "\"><ds:Signature>x</ds:Signature></F>",
         {"<ds:Signature>x</ds:Signature>"}},
        {"single quotes", "<F>" + single + "</F>", {single}},
        {"blanks around =", "<F>" + spaced + "</F>", {spaced}},
        {"empty element", "<F>" + empty + "</F>", {empty}},
        {"other namespace", "<F><Signature xmlns=\"urn:other\">x</Signature></F>", {}},
        {"prefix bound to another namespace",
         "<F xmlns:ds=\"urn:other\" xmlns:d=\"" + kDsig + "\"><ds:Signature>x</ds:Signature></F>", {}},
        {"no xmldsig at all", "<F><Signature a=\"1\">x</Signature></F>", {}},
        // The parse reports a document that is not well-formed; nothing is blanked past the fault.
        {"after a fault", "<F><a></b>" + plain + "</F>", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripXMLSignature(c.in), blanked(c.in, c.signatures)) << c.name;
    }
    EXPECT_EQ(StripXMLSignature("<F>" + prefixed + "</F>"), "<F>" + std::string(67, ' ') + "\r\n" +
                                                                std::string(7, ' ') + "\n" + std::string(15, ' ') + "</F>");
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
    // What to do about it, not the name of the fault again.
    EXPECT_NE(err->SuggestionEN.find("begins with the element <Faktura>"), std::string::npos) << err->SuggestionEN;
    EXPECT_NE(err->SuggestionPL.find("zaczyna się elementem <Faktura>"), std::string::npos) << err->SuggestionPL;
}

}  // namespace
}  // namespace valmoro::validator
