// Schema compilation through the restricted entity loader, and validation with
// the capped error accumulator.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>

#include "validator/temp_folder.hpp"
#include "xmlaccess/document.hpp"
#include "xmlaccess/library.hpp"
#include "xmlaccess/xsd.hpp"

namespace valmoro::xmlaccess {
namespace {

const std::string kIntListSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="v" type="xs:int" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)";

class XsdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeLibrary(); }
};

TEST_F(XsdTest, KeepsTheFirst32ErrorsInReportingOrder) {
    const SchemaParseResult compiled = ParseSchemaFromMemory("s.xsd", {{"s.xsd", kIntListSchema}});
    ASSERT_TRUE(compiled.schema) << compiled.error;

    std::string xml = "<r>\n";
    for (int i = 0; i < 40; ++i) {
        xml += "<v>x" + std::to_string(i) + "</v>\n";
    }
    xml += "</r>\n";
    const ParseResult doc = Parse(xml, kInvoiceParseOptions);
    ASSERT_TRUE(doc.document);
    const ValidationOutcome outcome = ValidateDocument(*compiled.schema, doc.document);
    EXPECT_FALSE(outcome.valid);
    ASSERT_EQ(outcome.errors.size(), kMaxValidationErrors);
    EXPECT_EQ(outcome.errors[0].message, "Element 'v': 'x0' is not a valid value of the atomic type 'xs:int'.");
    EXPECT_EQ(outcome.errors[0].line, 2);
    EXPECT_NE(outcome.errors[31].message.find("'x31'"), std::string::npos);
    EXPECT_EQ(outcome.errors[31].line, 33);
    // Each error names its own element: path with position, own text.
    EXPECT_TRUE(outcome.errors[31].located);
    EXPECT_EQ(outcome.errors[31].path, "/r/v[32]");
    EXPECT_EQ(outcome.errors[31].value, "x31");
    // The eight errors past the cap are counted, not kept.
    EXPECT_EQ(outcome.omitted, 8u);

    const ParseResult valid = Parse("<r><v>1</v></r>", kInvoiceParseOptions);
    EXPECT_TRUE(ValidateDocument(*compiled.schema, valid.document).valid);
}

TEST_F(XsdTest, ErrorLinesPastLine65535AreReal) {
    const SchemaParseResult compiled = ParseSchemaFromMemory("s.xsd", {{"s.xsd", kIntListSchema}});
    ASSERT_TRUE(compiled.schema);
    std::string xml = "<r>";
    xml.append(70000, '\n');
    xml += "<v>bad</v></r>";
    const ParseResult doc = Parse(xml, kInvoiceParseOptions);
    const ValidationOutcome outcome = ValidateDocument(*compiled.schema, doc.document);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0].line, 70001);
}

TEST_F(XsdTest, SchemaCompilerReadsOnlyTheTextsItIsGiven) {
    const std::string types = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
      <xs:simpleType name="T"><xs:restriction base="xs:int"/></xs:simpleType></xs:schema>)";
    auto including = [](const std::string& location) {
        return R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:include schemaLocation=")" + location +
               R"("/><xs:element name="r" type="T"/></xs:schema>)";
    };
    // A sibling in the set is served from memory.
    const std::string local = including("types.xsd");
    const SchemaParseResult compiled = ParseSchemaFromMemory("main.xsd", {{"main.xsd", local}, {"types.xsd", types}});
    ASSERT_TRUE(compiled.schema) << compiled.error;
    EXPECT_TRUE(ValidateDocument(*compiled.schema, Parse("<r>7</r>", kInvoiceParseOptions).document).valid);

    // A file on disk (even one holding the right text), a remote location and
    // a name outside the set are refused, so the schema does not compile and
    // nothing is read or fetched.
    testing::TempFolder outside;
    testing::writeFile(outside.file("types.xsd"), types);
    for (const std::string& location : {outside.file("types.xsd"), "file://" + outside.file("types.xsd"),
                                        std::string("http://192.0.2.1/types.xsd"), std::string("other.xsd")}) {
        const std::string text = including(location);
        const SchemaParseResult refused = ParseSchemaFromMemory("main.xsd", {{"main.xsd", text}, {"types.xsd", types}});
        EXPECT_FALSE(refused.schema) << location;
        EXPECT_EQ(refused.error, "failed to parse input from file: failed to parse schema") << location;
    }
    // The main schema itself must be one of the texts.
    EXPECT_FALSE(ParseSchemaFromMemory("absent.xsd", {{"types.xsd", types}}).schema);
}

TEST_F(XsdTest, TextsAreServedOnlyDuringTheirCompilation) {
    const std::string text = "<x/>";
    const std::string address = std::string(kMemorySchemaBase) + "a.xsd";
    {
        const SchemaTexts texts{{"a.xsd", text}};
        const ServedSchemaTexts served(texts);
        ASSERT_NE(ServedResource(address), nullptr);
        EXPECT_EQ(*ServedResource(address), "<x/>");
        EXPECT_EQ(ServedResource(std::string(kMemorySchemaBase) + "b.xsd"), nullptr);
        EXPECT_EQ(ServedResource("/tmp/a.xsd"), nullptr);
        // Another thread (a worker parsing an invoice) is served nothing.
        const std::string_view* elsewhere = &texts.begin()->second;
        std::thread([&] { elsewhere = ServedResource(address); }).join();
        EXPECT_EQ(elsewhere, nullptr);
    }
    EXPECT_EQ(ServedResource(address), nullptr);
}

}  // namespace
}  // namespace valmoro::xmlaccess
