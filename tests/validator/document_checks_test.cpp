// The root-element check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "validator/document_checks.hpp"

namespace valmoro::validator {
namespace {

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
