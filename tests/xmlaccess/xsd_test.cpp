// Schema compilation through the restricted entity loader, and validation with
// the capped error accumulator.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

const std::string kPlacesSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    targetNamespace="urn:t" elementFormDefault="qualified">
  <xs:element name="r"><xs:complexType>
    <xs:sequence>
      <xs:element name="a" type="xs:string"/>
      <xs:element name="b" type="xs:string"/>
      <xs:element name="c" type="xs:string" minOccurs="0"/>
      <xs:element name="d" type="xs:string"/>
    </xs:sequence>
    <xs:attribute name="v" type="xs:string" fixed="1"/>
  </xs:complexType></xs:element>
</xs:schema>)";

// An error about an attribute of an element is located at the attribute; one
// about a missing attribute, at its element.
TEST_F(XsdTest, AttributeErrorsAreLocatedAtTheAttribute) {
    const SchemaParseResult compiled = ParseSchemaFromMemory("s.xsd", {{"s.xsd", kPlacesSchema}});
    ASSERT_TRUE(compiled.schema) << compiled.error;
    const ParseResult doc =
        Parse("<r xmlns='urn:t' v='2' w=\"it's\"><a/><b/><d/></r>", kInvoiceParseOptions);
    ASSERT_TRUE(doc.document) << doc.error;
    const ValidationOutcome outcome = ValidateDocument(*compiled.schema, doc.document);
    ASSERT_EQ(outcome.errors.size(), 2u);
    EXPECT_EQ(outcome.errors[0].path, "/r/@v");
    EXPECT_EQ(outcome.errors[0].value, "2");
    EXPECT_EQ(outcome.errors[1].path, "/r/@w");
    EXPECT_EQ(outcome.errors[1].value, "it's");
    EXPECT_EQ(outcome.errors[1].element.LocalName(), "r");
}

const std::string kNestedSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    targetNamespace="urn:t" xmlns:t="urn:t" elementFormDefault="qualified">
  <xs:complexType name="Inner"><xs:sequence>
    <xs:element name="y" type="xs:string" minOccurs="0"/>
    <xs:element name="z" type="xs:string" maxOccurs="3"/>
  </xs:sequence></xs:complexType>
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="x" type="t:Inner" maxOccurs="unbounded"/>
    <xs:element name="w" type="xs:string"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)";

// The one element an XPath expression selects.
Node only(const Document& document, const std::string& expression) {
    const std::vector<Node> nodes = document.Find(expression);
    return nodes.size() == 1 ? nodes.front() : Node(nullptr);
}

// An element's content model is the one validation uses where the element
// stands: what it refuses, what starts the content, what completes it, and
// which names may come next.
TEST_F(XsdTest, ContentModelOfAnElement) {
    const SchemaParseResult compiled = ParseSchemaFromMemory("s.xsd", {{"s.xsd", kPlacesSchema}});
    ASSERT_TRUE(compiled.schema) << compiled.error;
    using Fit = ContentModel::Fit;
    const ExpandedName a{"urn:t", "a"}, b{"urn:t", "b"}, c{"urn:t", "c"}, d{"urn:t", "d"};
    const ParseResult doc = Parse("<r xmlns='urn:t'><a>1</a><c/><d/></r>", kInvoiceParseOptions);
    ASSERT_TRUE(doc.document) << doc.error;
    const Node root = only(doc.document, "/*");
    const std::optional<ContentModel> model = ContentModel::Of(*compiled.schema, root);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->Accepts({}), Fit::Begun);
    EXPECT_EQ(model->Accepts({a, b}), Fit::Begun);
    EXPECT_EQ(model->Accepts({a, b, d}), Fit::Complete);
    EXPECT_EQ(model->Accepts({a, b, c, d}), Fit::Complete);
    EXPECT_EQ(model->Accepts({a, c}), Fit::Refused);
    EXPECT_EQ(model->Accepts({{"", "a"}}), Fit::Refused);
    EXPECT_EQ(model->Next({a, b}), (std::vector<ExpandedName>{c, d}));
    EXPECT_EQ(model->Next({a}), (std::vector<ExpandedName>{b}));
    EXPECT_TRUE(model->Next({a, c}).empty());
    // The children before one of them, and all of them.
    EXPECT_EQ(ChildNames(root, only(doc.document, "/*/*[local-name()='c']")), (std::vector<ExpandedName>{a}));
    EXPECT_EQ(ChildNames(root), (std::vector<ExpandedName>{a, c, d}));
    // A value has no content model.
    EXPECT_FALSE(ContentModel::Of(*compiled.schema, only(doc.document, "/*/*[1]")));
}

// A local element's model comes from the declaration its parent's model gives
// it at its place; an element the schema does not declare there has none.
TEST_F(XsdTest, ContentModelOfALocalElement) {
    const SchemaParseResult compiled = ParseSchemaFromMemory("s.xsd", {{"s.xsd", kNestedSchema}});
    ASSERT_TRUE(compiled.schema) << compiled.error;
    using Fit = ContentModel::Fit;
    const ExpandedName y{"urn:t", "y"}, z{"urn:t", "z"};
    const ParseResult doc = Parse("<r xmlns='urn:t'><x><z/></x><x><y/></x><q/><w/></r>", kInvoiceParseOptions);
    ASSERT_TRUE(doc.document) << doc.error;
    const std::optional<ContentModel> inner = ContentModel::Of(*compiled.schema, only(doc.document, "/*/*[2]"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Accepts({y}), Fit::Begun);
    EXPECT_EQ(inner->Accepts({y, z, z, z}), Fit::Complete);
    EXPECT_EQ(inner->Accepts({y, z, z, z, z}), Fit::Refused);
    EXPECT_EQ(inner->Next({}), (std::vector<ExpandedName>{y, z}));
    EXPECT_FALSE(ContentModel::Of(*compiled.schema, only(doc.document, "/*/*[3]")));
    // The root of another namespace is not declared.
    const ParseResult other = Parse("<r xmlns='urn:other'><x/></r>", kInvoiceParseOptions);
    EXPECT_FALSE(ContentModel::Of(*compiled.schema, only(other.document, "/*")));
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

// Everything of a parse and a validation that a finding can show.
std::string describe(const ParseResult& parsed, const ValidationOutcome* outcome) {
    std::string out = parsed.document ? "parsed" : "error: " + parsed.error;
    if (outcome == nullptr) return out;
    out += outcome->valid ? "|valid" : "|invalid";
    for (const StructuredError& e : outcome->errors) {
        out += "|" + e.message + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ":" +
               (e.located ? "at " + e.path : "nowhere") + ":" + e.value;
    }
    return out + "|omitted " + std::to_string(outcome->omitted);
}

TEST_F(XsdTest, ContextsKeptFromDocumentToDocumentGiveTheResultsOfFreshOnes) {
    const SchemaParseResult compiled = ParseSchemaFromMemory("s.xsd", {{"s.xsd", kIntListSchema}});
    ASSERT_TRUE(compiled.schema) << compiled.error;
    std::string many = "<r>\n";
    for (int i = 0; i < 40; ++i) many += "<v>x" + std::to_string(i) + "</v>\n";
    many += "</r>\n";
    std::string far = "<r>";
    far.append(70000, '\n');
    far += "<v>bad</v></r>";
    // Failures right after successes and the other way round, so nothing of
    // one document (an error, a line count, a name) may reach the next.
    const std::vector<std::string> documents = {
        "<r><v>1</v></r>",
        "<r>\n  <v>1</v>\n  <v>a</v>\n  <w/>\n</r>",
        "<r>\n<v>1</v>\n</x>",
        "<r><v>2</v><v>3</v></r>",
        many,
        "<r>\n<v>1</v>",
        "",
        "<r><v>1</v></r>",
        far,
        "<q xmlns=\"urn:other\"><v>1</v></q>",
        "<r><v>9</v></r>",
    };
    Parser parser;
    SchemaValidator validator(compiled.schema);
    for (const std::string& xml : documents) {
        const ParseResult fresh = Parse(xml, kInvoiceParseOptions);
        const ParseResult kept = parser.Parse(xml, kInvoiceParseOptions);
        if (!fresh.document) {
            EXPECT_EQ(describe(kept, nullptr), describe(fresh, nullptr)) << xml.substr(0, 40);
            continue;
        }
        const ValidationOutcome expected = ValidateDocument(*compiled.schema, fresh.document);
        const ValidationOutcome actual = validator.Validate(kept.document);
        EXPECT_EQ(describe(kept, &actual), describe(fresh, &expected)) << xml.substr(0, 40);
    }
}

TEST_F(XsdTest, AKeptContextServesOneThreadAtATimeOnAnyThread) {
    const SchemaParseResult compiled = ParseSchemaFromMemory("s.xsd", {{"s.xsd", kIntListSchema}});
    ASSERT_TRUE(compiled.schema);
    // Each worker owns its parser and validator; they may run side by side.
    std::vector<std::string> seen(4);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        workers.emplace_back([&, t] {
            Parser parser;
            SchemaValidator validator(compiled.schema);
            for (int round = 0; round < 50; ++round) {
                const std::string xml = "<r>\n<v>" + std::string(round % 2 == 0 ? "1" : "z") + "</v>\n</r>";
                const ParseResult parsed = parser.Parse(xml, kInvoiceParseOptions);
                const ValidationOutcome outcome = validator.Validate(parsed.document);
                seen[t] += outcome.valid ? "v" : std::to_string(outcome.errors.size()) + ":" +
                                                     std::to_string(outcome.errors.front().line);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    std::string expected;
    for (int round = 0; round < 50; ++round) expected += round % 2 == 0 ? "v" : "1:2";
    for (const std::string& s : seen) EXPECT_EQ(s, expected);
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
