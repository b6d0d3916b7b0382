// Schema compilation through the restricted entity loader, and validation with
// the capped error accumulator.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "validator/temp_folder.hpp"
#include "xmlaccess/document.hpp"
#include "xmlaccess/library.hpp"
#include "xmlaccess/xsd.hpp"

namespace valmoro::xmlaccess {
namespace {

// A temporary folder named like the validator's schema folder, the only place
// the entity loader reads from.
class SchemaFolder {
public:
    SchemaFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "valmoro-schemas-testXXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~SchemaFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string file = (path_ / name).string();
        testing::writeFile(file, text);
        return file;
    }

private:
    std::filesystem::path path_;
};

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
    SchemaFolder dir;
    const SchemaParseResult compiled = ParseSchemaFromFile(dir.write("s.xsd", kIntListSchema));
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
    SchemaFolder dir;
    const SchemaParseResult compiled = ParseSchemaFromFile(dir.write("s.xsd", kIntListSchema));
    ASSERT_TRUE(compiled.schema);
    std::string xml = "<r>";
    xml.append(70000, '\n');
    xml += "<v>bad</v></r>";
    const ParseResult doc = Parse(xml, kInvoiceParseOptions);
    const ValidationOutcome outcome = ValidateDocument(*compiled.schema, doc.document);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_EQ(outcome.errors[0].line, 70001);
}

TEST_F(XsdTest, SchemaCompilerReadsOnlyTheSchemaFolder) {
    SchemaFolder dir;
    dir.write("types.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
      <xs:simpleType name="T"><xs:restriction base="xs:int"/></xs:simpleType></xs:schema>)");
    const std::string including = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
      <xs:include schemaLocation="LOCATION"/><xs:element name="r" type="T"/></xs:schema>)";
    auto withLocation = [&](const std::string& location) {
        std::string text = including;
        text.replace(text.find("LOCATION"), 8, location);
        return text;
    };
    // A sibling in the folder is read.
    EXPECT_TRUE(ParseSchemaFromFile(dir.write("local.xsd", withLocation("types.xsd"))).schema);

    // A file outside the folder and a remote location are refused, so the
    // schema does not compile (and nothing is fetched).
    testing::TempFolder outside;
    testing::writeFile(outside.file("types.xsd"), testing::readFile(dir.write("types.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
      <xs:simpleType name="T"><xs:restriction base="xs:int"/></xs:simpleType></xs:schema>)")));
    const SchemaParseResult outsideResult = ParseSchemaFromFile(dir.write("outside.xsd", withLocation(outside.file("types.xsd"))));
    EXPECT_FALSE(outsideResult.schema);
    EXPECT_EQ(outsideResult.error, "failed to parse input from file: failed to parse schema");
    EXPECT_FALSE(ParseSchemaFromFile(dir.write("remote.xsd", withLocation("http://192.0.2.1/types.xsd"))).schema);
    // The main schema itself must lie in such a folder.
    EXPECT_FALSE(ParseSchemaFromFile(outside.file("types.xsd")).schema);
}

TEST(IsLoadableResource, OnlyLocalFilesInASchemaFolder) {
    struct Case {
        const char* resource;
        bool loadable;
    };
    const Case cases[] = {
        {"/tmp/valmoro-schemas-abc123/schemat.xsd", true},
        {"file:///tmp/valmoro-schemas-abc123/schemat.xsd", true},
        {"/var/tmp/valmoro-schemas-x/KodyKrajow_v10-0E.xsd", true},
        {"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/KodyKrajow_v10-0E.xsd", false},
        {"https://example.com/valmoro-schemas-x/a.xsd", false},
        {"ftp://example.com/valmoro-schemas-x/a.xsd", false},
        {"/tmp/valmoro-schemas-abc123/../../etc/passwd", false},
        {"/tmp/valmoro-schemas-/a.xsd", false},
        {"/tmp/valmoro-schemas-abc/sub/a.xsd", false},
        {"/etc/passwd", false},
        {"schemat.xsd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLoadableResource(c.resource), c.loadable) << c.resource;
    }
}

}  // namespace
}  // namespace valmoro::xmlaccess
