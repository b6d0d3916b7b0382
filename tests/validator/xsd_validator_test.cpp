// Compiling the schema set in its temporary folder, and turning libxml2's
// validity errors into findings with element, line and value.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "schema/loader.hpp"
#include "support/official_examples.hpp"
#include "validator/error_conversion.hpp"
#include "validator/pipeline.hpp"
#include "validator/temp_folder.hpp"
#include "validator/xsd_validator.hpp"
#include "xmlaccess/document.hpp"
#include "xmlaccess/library.hpp"

namespace valmoro::validator {
namespace {

// The published location prefix; rewriteSchemaLocation replaces it with a bare file name so that
// includes resolve within the loaded set.
const std::string kRemote = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/";

// One compiled FA(3) set for the whole suite.
class XSDValidatorTest : public ::testing::Test {
protected:
    // Compiles the embedded set once for every test in the suite; ParseSchema yields nothing on
    // success and an error message otherwise, as the check further down prints.
    static void SetUpTestSuite() {
        xmlaccess::InitializeLibrary();
        // The set is copied onto the heap so that it lasts for the whole suite, as long as the
        // validator built from it; TearDownTestSuite deletes the two in the reverse order of their
        // creation.
        schemas_ = new schema::LoadedSchemas(*schema::LoadEmbedded());
        validator_ = new XSDValidator(EntityLoader(*schemas_));
        ASSERT_FALSE(validator_->ParseSchema());
    }
    static void TearDownTestSuite() {
        delete validator_;
        delete schemas_;
    }
    // Reads the named structural fixture's bytes and validates them with the shared suite
    // validator.
    static XSDValidation validateFixture(const char* name) {
        return validator_->Validate(testing::readFile(testing::structuralFixture(name)));
    }
    static schema::LoadedSchemas* schemas_;
    static XSDValidator* validator_;
};

schema::LoadedSchemas* XSDValidatorTest::schemas_ = nullptr;
XSDValidator* XSDValidatorTest::validator_ = nullptr;

// Only the first include that carries the published prefix is rewritten; a second identical
// include keeps its prefix, and a location without the prefix is left as it is.
TEST(RewriteSchemaLocation, FirstPublishedLocationOnly) {
    const std::string text = "<include schemaLocation=\"" + kRemote + "A.xsd\"/><include schemaLocation=\"" + kRemote +
                             "A.xsd\"/>";
    EXPECT_EQ(rewriteSchemaLocation(text, "A.xsd"),
              "<include schemaLocation=\"A.xsd\"/><include schemaLocation=\"" + kRemote + "A.xsd\"/>");
    EXPECT_EQ(rewriteSchemaLocation("<include schemaLocation=\"local/A.xsd\"/>", "A.xsd"),
              "<include schemaLocation=\"local/A.xsd\"/>");
}

// CommonValuesFirst moves the enumeration elements of the one named simple type so that the given
// values come first, in the given order, while the others keep their relative order; other types
// in the same text are untouched.
TEST(CommonValuesFirst, MovesTheValuesOfOneTypeToTheFront) {
    const std::string other = "<xsd:simpleType name=\"TInne\"><xsd:restriction><xsd:enumeration value=\"B\"/>"
                              "<xsd:enumeration value=\"A\"/></xsd:restriction></xsd:simpleType>";
    // TKod lists AA (annotated), PLN (self-closed), PL (annotated) and ZZ; the text wraps it in
    // TInne on both sides, so every order begins and ends with B, A.
    const std::string type =
        "<xsd:simpleType name=\"TKod\">\n<xsd:restriction base=\"xsd:normalizedString\">\n"
        "<xsd:enumeration value=\"AA\">\n<xsd:annotation><xsd:documentation>a</xsd:documentation></xsd:annotation>\n"
        "</xsd:enumeration>\n<xsd:enumeration value=\"PLN\"/>\n"
        "<xsd:enumeration value=\"PL\">\n<xsd:annotation><xsd:documentation>p</xsd:documentation></xsd:annotation>\n"
        "</xsd:enumeration>\n<xsd:enumeration value=\"ZZ\"/>\n</xsd:restriction>\n</xsd:simpleType>";
    const std::string text = other + type + other;
    const std::string pl =
        "<xsd:enumeration value=\"PL\">\n<xsd:annotation><xsd:documentation>p</xsd:documentation></xsd:annotation>\n"
        "</xsd:enumeration>";
    const std::string aa =
        "<xsd:enumeration value=\"AA\">\n<xsd:annotation><xsd:documentation>a</xsd:documentation></xsd:annotation>\n"
        "</xsd:enumeration>";
    // The values in the order the text lists them, and the text around the type.
    auto order = [](const std::string& xml) {
        // Collects every value="..." in text order; 7 is the length of value=" itself, so the
        // substring starts at the value's first character.
        std::vector<std::string> values;
        for (std::size_t at = xml.find("value=\""); at != std::string::npos; at = xml.find("value=\"", at + 1)) {
            values.push_back(xml.substr(at + 7, xml.find('"', at + 7) - at - 7));
        }
        return values;
    };
    using Values = std::vector<std::string>;
    // Element for element, annotations along: "PL" and "PLN" are told apart.
    const std::string plFirst = CommonValuesFirst(text, "TKod", {"PL"});
    EXPECT_NE(plFirst.find(pl + aa), std::string::npos);
    EXPECT_EQ(order(plFirst), (Values{"B", "A", "PL", "AA", "PLN", "ZZ", "B", "A"}));
    struct Case {
        const char* name;
        std::string_view type;
        std::initializer_list<std::string_view> values;
        Values expected;
    };
    // With ZZ then PL the result is ZZ, PL, then AA and PLN in their original order; XX, which
    // TKod does not list, is skipped without disturbing PL; with TInne named, A moves before B
    // there while TKod keeps AA, PLN, PL, ZZ.
    const Case cases[] = {
        {"in the order given", "TKod", {"ZZ", "PL"}, {"B", "A", "ZZ", "PL", "AA", "PLN", "B", "A"}},
        {"a self-closed value", "TKod", {"PLN"}, {"B", "A", "PLN", "AA", "PL", "ZZ", "B", "A"}},
        {"one already first", "TKod", {"AA", "PL"}, {"B", "A", "AA", "PL", "PLN", "ZZ", "B", "A"}},
        {"a value it does not list", "TKod", {"XX", "PL"}, {"B", "A", "PL", "AA", "PLN", "ZZ", "B", "A"}},
        {"only the type named", "TInne", {"A"}, {"A", "B", "AA", "PLN", "PL", "ZZ", "B", "A"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(order(CommonValuesFirst(text, c.type, c.values)), c.expected) << c.name;
    }
    // A type that is not in the text, or an empty list of values, returns the text unchanged.
    EXPECT_EQ(CommonValuesFirst(text, "TBrak", {"PL"}), text);
    EXPECT_EQ(CommonValuesFirst(text, "TKod", {}), text);
}

// The embedded set's screen holds every value of the published lists, the common
// ones first.
TEST(CommonValuesFirst, PublishedListsKeepTheirValues) {
    const std::optional<schema::LoadedSchemas> set = schema::LoadEmbedded();
    ASSERT_TRUE(set);
    // Finds the named simpleType block and reads each enumeration value; 24 is the length of the
    // text <xsd:enumeration value=" that precedes a value.
    auto values = [](std::string_view xml, std::string_view type) {
        const std::size_t begin = xml.find("<xsd:simpleType name=\"" + std::string(type) + "\"");
        const std::string_view block = xml.substr(begin, xml.find("</xsd:simpleType>", begin) - begin);
        std::vector<std::string> out;
        for (std::size_t at = block.find("<xsd:enumeration value=\""); at != std::string_view::npos;
             at = block.find("<xsd:enumeration value=\"", at + 1)) {
            const std::size_t from = at + 24;
            out.emplace_back(block.substr(from, block.find('"', from) - from));
        }
        return out;
    };
    // The published counts: 254 country codes, 182 currencies and 28 EU country codes.
    const struct {
        std::string_view text;
        std::string_view type;
        std::initializer_list<std::string_view> common;
        std::size_t count;
    } lists[] = {{set->CountryCodesSchema, "TKodKraju", {"PL"}, 254},
                 {set->MainSchema, "TKodWaluty", {"PLN", "EUR"}, 182},
                 {set->MainSchema, "TKodyKrajowUE", {"PL"}, 28}};
    for (const auto& list : lists) {
        std::vector<std::string> published = values(list.text, list.type);
        std::vector<std::string> screen = values(CommonValuesFirst(list.text, list.type, list.common), list.type);
        ASSERT_EQ(published.size(), list.count) << list.type;
        // The given common values must open the reordered list in the given order; sorting both
        // lists then shows that the screen neither loses nor repeats any published value.
        EXPECT_TRUE(std::equal(list.common.begin(), list.common.end(), screen.begin())) << list.type;
        std::sort(published.begin(), published.end());
        std::sort(screen.begin(), screen.end());
        EXPECT_EQ(screen, published) << list.type;
    }
}

// A worker's one read checks a file against the screen; the published set is
// compiled only when a file the screen refuses is validated again, and its
// messages list an enumeration in its published order.
TEST(CompiledSchemas, PublishedSetCompiledForTheFirstFileTheScreenRefuses) {
    xmlaccess::InitializeLibrary();
    const std::optional<schema::LoadedSchemas> set = schema::LoadEmbedded();
    ASSERT_TRUE(set);
    XSDValidator own{EntityLoader(*set)};
    ASSERT_FALSE(own.ParseSchema());
    const std::shared_ptr<const CompiledSchemas> compiled = own.Compiled();
    // Right after ParseSchema on the embedded set only the screen exists; the published set is
    // still uncompiled.
    EXPECT_FALSE(compiled->PublishedCompiled());

    testing::TempFolder tmp;
    const std::string valid = testing::readFile(testing::structuralFixture("valid.xml"));
    std::string foreign = valid;
    // Swaps 13 characters for 13: <KodKraju> is 10, PL is 2 and < is 1, so the XX code takes PL's
    // place and the rest of the file is unchanged.
    foreign.replace(foreign.find("<KodKraju>PL<"), 13, "<KodKraju>XX<");
    testing::writeFile(tmp.file("valid.xml"), valid);
    testing::writeFile(tmp.file("foreign.xml"), foreign);
    // One WorkerContexts object is reused across the calls below, as a worker reuses its own over
    // many files.
    const PipelineInputs inputs{true, compiled, {}};
    WorkerContexts contexts;
    // A valid file passes on the screen alone, so the published set stays uncompiled after it.
    EXPECT_EQ(validateFileInternal(inputs, tmp.file("valid.xml"), nullptr, &contexts).exitCode, errors::kExitPass);
    EXPECT_FALSE(compiled->PublishedCompiled());

    // The screen refuses XX, so this file is validated again and the published set is compiled at
    // that moment.
    const FileValidation refused = validateFileInternal(inputs, tmp.file("foreign.xml"), nullptr, &contexts);
    EXPECT_TRUE(compiled->PublishedCompiled());
    ASSERT_EQ(refused.exitCode, errors::kExitStructural);
    ASSERT_EQ(refused.result.Errors.size(), 1u);
    const std::string& message = refused.result.Errors[0].RawLibxml2Msg;
    // The listed set opens with AF, not PL: the message comes from the published set in its
    // published order, not from the screen with PL first.
    EXPECT_NE(message.find("is not an element of the set {'AF', "), std::string::npos) << message;
    EXPECT_EQ(message.find("{'PL', "), std::string::npos) << message;

    // Repeated calls return the same pointer, so the set is compiled once; it is a different
    // schema from the screen, and the validator's own CompiledSchema now returns it.
    const std::shared_ptr<const xmlaccess::Schema> published = compiled->Published();
    EXPECT_EQ(compiled->Published(), published);
    EXPECT_NE(published, compiled->Screen());
    EXPECT_EQ(own.CompiledSchema(), published);
    // A worker validates the next files as before.
    EXPECT_EQ(validateFileInternal(inputs, tmp.file("valid.xml"), nullptr, &contexts).exitCode, errors::kExitPass);
}

// A set from a folder is compiled once, as it is, for both uses.
TEST(CompiledSchemas, AFolderSetIsCompiledOnce) {
    // With the source set to Option the set is not embedded, so ParseSchema compiles one schema
    // that serves as both screen and published set, and PublishedCompiled is already true.
    xmlaccess::InitializeLibrary();
    std::optional<schema::LoadedSchemas> set = schema::LoadEmbedded();
    ASSERT_TRUE(set);
    set->Source = schema::SchemaSource::Option;
    XSDValidator own{EntityLoader(*set)};
    ASSERT_FALSE(own.ParseSchema());
    EXPECT_TRUE(own.Compiled()->PublishedCompiled());
    EXPECT_EQ(own.Compiled()->Screen(), own.Compiled()->Published());
}

TEST_F(XSDValidatorTest, ValidInvoiceHasNoFindings) {
    const XSDValidation r = validateFixture("valid.xml");
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(r.errors.empty());
}

// Each fixture yields one finding, checked first as it comes from the validator and then as the
// report entry it becomes.
TEST_F(XSDValidatorTest, FindingsCarryElementLineAndValue) {
    struct Case {
        const char* fixture;
        const char* node;
        const char* path;
        int line;
        const char* value;
        const char* facet;
        const char* constraint;
    };
    const Case cases[] = {
        {"nip-pattern.xml", "NIP", "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP", 22, "0830166138", "pattern", ""},
        // Two errors (facet, then pattern) on the same element give one finding.
        {"amount-fraction.xml", "P_13_3", "/Faktura/Fa/P_13_3", 41, "100.123", "fractionDigits", "2"},
        // The length message quotes no value: it is the element's own text.
        {"p2-too-long.xml", "P_2", "/Faktura/Fa/P_2", 37, "FV/2026/11/0042-", "maxLength", "256"},
        // An element with child elements has no value of its own.
        {"missing-child.xml", "Adres", "/Faktura/Podmiot2/Adres", 25, nullptr, "minOccurs", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const XSDValidation r = validateFixture(c.fixture);
        ASSERT_FALSE(r.error);
        ASSERT_EQ(r.errors.size(), 1u);
        const XSDError& e = r.errors[0];
        EXPECT_EQ(e.Node, c.node);
        EXPECT_EQ(e.Line, c.line);
        // starts_with, because a long value is cut short in a finding; p2-too-long gives only its
        // opening characters here.
        if (c.value != nullptr) {
            EXPECT_TRUE(e.Value.starts_with(c.value)) << e.Value;
        } else {
            EXPECT_EQ(e.Value, "");
        }
        // Converts in two steps, to the validation error and then to the report entry, as a
        // finding reaches a report; the raw libxml2 text is carried through unchanged.
        const report::ValidationError converted = errorToReportError(schemaErrorToValidationError(e));
        EXPECT_EQ(converted.Code, "FA3-XSD-E001");
        EXPECT_EQ(converted.NodeName, c.node);
        EXPECT_EQ(converted.XPath, c.path);
        EXPECT_EQ(converted.SchemaFacet, c.facet);
        EXPECT_EQ(converted.SchemaConstraint, c.constraint);
        EXPECT_EQ(converted.SourceRef, "Schemat XSD FA(3), element: " + std::string(c.node));
        EXPECT_EQ(converted.RawLibxml2Msg, e.Message);
        EXPECT_EQ(converted.MessageEN, "Document does not conform to FA(3) schema");
    }
}

// Uwagi is not allowed before P_1M, so it yields the one finding; its value comes from the element
// node, newline included.
TEST_F(XSDValidatorTest, ValueOfAMultiLineElementIsItsOwnText) {
    // An unexpected element whose text spans lines: the message quotes no
    // value; the element libxml2 names supplies it, whatever its lines.
    std::string xml = testing::readFile(testing::structuralFixture("valid.xml"));
    // A replace of length 0 inserts the new element before the first P_1M indented by two tabs,
    // leaving the rest of the invoice intact.
    xml.replace(xml.find("\t\t<P_1M>"), 0, "\t\t<Uwagi>pierwsza\n druga</Uwagi>\n");
    const XSDValidation r = validator_->Validate(xml);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].Node, "Uwagi");
    EXPECT_EQ(r.errors[0].Value, "pierwsza\n druga");
    EXPECT_EQ(r.errors[0].Path, "/Faktura/Fa/Uwagi");
}

// 300 copies of a two-byte letter make 600 bytes; the value is cut to 400 bytes, which is exactly
// 200 whole letters, and the ellipsis U+2026 is appended.
TEST_F(XSDValidatorTest, LongValuesAreCutOnACharacterBoundary) {
    std::string xml = testing::readFile(testing::structuralFixture("valid.xml"));
    std::string longName;
    for (int i = 0; i < 300; ++i) longName += "\u017c";  // ż, two bytes each
    // 5 is the length of <P_2>, so at points at the first character of the invoice number.
    const std::size_t at = xml.find("<P_2>") + 5;
    xml.replace(at, xml.find("</P_2>") - at, longName);
    const XSDValidation r = validator_->Validate(xml);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].Value, longName.substr(0, 400) + "\u2026");
}

// The one read without a tree must accept exactly what a full parse and
// validation find valid, or the file would pass unchecked: over the fixtures,
// the official examples and changes to a valid invoice that reach the places
// where a stream of events and a tree could differ. One parser and one
// validator serve every document, full validations in between, as a worker's
// do.
TEST_F(XSDValidatorTest, OneReadWithoutATreeAcceptsWhatTheFullValidationFindsValid) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string valid = testing::readFile(testing::structuralFixture("valid.xml"));
    // Replaces the first occurrence of from; if from is absent a failure is recorded and the valid
    // invoice is returned unchanged.
    auto changed = [&](std::string_view from, std::string_view to) {
        std::string xml = valid;
        const std::size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? xml : xml.replace(at, from.size(), to);
    };
    // Replaces the first line, the XML declaration, with one followed by an internal DTD declaring
    // entity n; then the 15-character invoice number after the > (hence +1) becomes the reference
    // &n;.
    std::string withDoctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE Faktura [<!ENTITY n \"FV/2026/11/0042\">]>\n" +
                              valid.substr(valid.find('\n') + 1);
    withDoctype.replace(withDoctype.find(">FV/2026/11/0042<") + 1, 15, "&n;");
    std::vector<std::pair<std::string, std::string>> documents = {
        {"valid", valid},
        {"another country", changed("<KodKraju>PL</KodKraju>", "<KodKraju>DE</KodKraju>")},
        {"no such country", changed("<KodKraju>PL</KodKraju>", "<KodKraju>XX</KodKraju>")},
        {"country in lower case", changed("<KodKraju>PL</KodKraju>", "<KodKraju>pl</KodKraju>")},
        {"country with a blank", changed("<KodKraju>PL</KodKraju>", "<KodKraju>PL </KodKraju>")},
        {"the euro", changed("<KodWaluty>PLN</KodWaluty>", "<KodWaluty>EUR</KodWaluty>")},
        {"the dollar", changed("<KodWaluty>PLN</KodWaluty>", "<KodWaluty>USD</KodWaluty>")},
        {"no such currency", changed("<KodWaluty>PLN</KodWaluty>", "<KodWaluty>PLZ</KodWaluty>")},
        {"bad date", changed("<P_1>2026-11-30", "<P_1>2026-13-30")},
        {"missing child", changed("<P_1>2026-11-30</P_1>", "")},
        {"unexpected element", changed("<P_1M>", "<Uwagi>x</Uwagi><P_1M>")},
        {"comment inside a value", changed("<P_2>FV/2026", "<P_2>FV<!-- c -->/2026")},
        {"CDATA value", changed("<P_2>FV/2026/11/0042", "<P_2><![CDATA[FV/2026/11/0042]]>")},
        {"character references", changed("<P_2>FV/", "<P_2>&#x46;&#86;&amp;/")},
        {"undefined entity", changed("<P_2>FV/", "<P_2>&nieznana;/")},
        {"undeclared prefix", changed("<P_1M>", "<x:Uwagi/><P_1M>")},
        {"foreign namespace", changed("<P_1M>Kraków</P_1M>", "<P_1M xmlns=\"urn:inny\">Kraków</P_1M>")},
        {"attribute not allowed", changed("<P_2>", "<P_2 nowy=\"1\">")},
        {"xsi:nil", changed("<P_2>FV/2026/11/0042</P_2>",
                            "<P_2 xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>")},
        {"xsi:type", changed("<P_15>", "<P_15 xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                       "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xsi:type=\"xs:string\">")},
        {"blanks around a pattern value", changed("<NIP>6260181591</NIP>", "<NIP> 6260181591 </NIP>")},
        {"text between elements", changed("<P_1M>", "tekst<P_1M>")},
        {"entity of a document type", withDoctype},
        {"mismatched end tag", changed("</P_1M>", "</P_1>")},
        {"truncated", valid.substr(0, valid.size() / 2)},
    };
    // Adds every structural fixture and every .xml official example to the hand-made changes
    // above.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VALMORO_FIXTURES_DIR) + "/structural")) {
        documents.emplace_back(entry.path().filename().string(), testing::readFile(entry.path().string()));
    }
    for (const auto& entry : std::filesystem::directory_iterator(VALMORO_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".xml") {
            documents.emplace_back(entry.path().filename().string(), testing::readFile(entry.path().string()));
        }
    }

    // The one read checks against the screen, the full validation against the
    // set as published.
    xmlaccess::Parser parser;
    // The screen stands for the one read without a tree and the published set for the full
    // validation; for the embedded set they are different schemas, which ASSERT_NE confirms.
    xmlaccess::SchemaValidator screen(validator_->Compiled()->Screen());
    xmlaccess::SchemaValidator validator(validator_->CompiledSchema());
    ASSERT_NE(screen.schema(), validator.schema());
    std::size_t accepted = 0;
    for (const auto& [name, xml] : documents) {
        const xmlaccess::ParseResult full = parser.Parse(xml, xmlaccess::kInvoiceParseOptions);
        // A document that fails to parse counts as invalid in full, with no validation attempted.
        const bool validInFull = full.document && validator.Validate(full.document).valid;
        const bool acceptedAtOnce = screen.Accepts(parser, xml, xmlaccess::kInvoiceParseOptions);
        if (acceptedAtOnce) ++accepted;
        // The screen refuses a document that carries a DTD entity whatever its content, so this
        // document is left out of the agreement check.
        if (name == "entity of a document type") {
            EXPECT_FALSE(acceptedAtOnce) << "a document type's entities are left to the full parse";
            continue;
        }
        EXPECT_EQ(acceptedAtOnce, validInFull) << name;
    }
    // Not a check that accepts nothing: the valid invoice, another country,
    // other currencies, the other valid fixtures and every official example went
    // through it.
    EXPECT_GE(accepted, 30u);
}

// TMPDIR points at an empty folder while ParseSchema runs, so any file written in the temporary
// directory would show up in it.
TEST_F(XSDValidatorTest, CompiledFromMemoryAndFreedOnDemand) {
    // Nothing of the set goes to disk: the temporary folder stays empty, so no
    // way of ending the process can leave a schema copy behind.
    testing::TempFolder tmp;
    // The value is copied before setenv, which may change the storage that getenv's pointer refers
    // to.
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous == nullptr ? "" : previous;
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    XSDValidator own{EntityLoader(*schemas_)};
    // Before ParseSchema, Validate returns this error message rather than a result.
    EXPECT_EQ(own.Validate("<Faktura/>").error, "schema not parsed: call ParseSchema() first");
    const auto parsed = own.ParseSchema();
    // TMPDIR is restored before the assertion, so an early return cannot leave it pointing at a
    // folder that is removed when tmp goes out of scope.
    if (previous == nullptr) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", saved.c_str(), 1);
    ASSERT_FALSE(parsed) << *parsed;
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));

    // held shares the compiled schema; after Free the validator no longer validates, yet
    // ValidateParsed with held still returns no errors for the valid invoice.
    const auto held = own.CompiledSchema();
    own.Free();
    own.Free();  // a second call changes nothing
    EXPECT_EQ(own.Validate("<Faktura/>").error, "schema not parsed: call ParseSchema() first");

    // Whoever still holds the compiled schema can keep validating with it.
    const std::string xml = testing::readFile(testing::structuralFixture("valid.xml"));
    const xmlaccess::ParseResult doc = xmlaccess::Parse(xml, xmlaccess::kInvoiceParseOptions);
    EXPECT_TRUE(ValidateParsed(held, doc.document, xml).errors.empty());
}

// What the content model of an element's parent tells of an element out of
// place, and of content that ends too soon: the optional elements that may come
// first are not named as missing, a choice gives its branches' first elements
// and what each branch needs.
TEST(ValidateParsed, ContentModelsNameWhatIsMissing) {
    xmlaccess::InitializeLibrary();
    // The content of r is o?, q, p (0 to 3 times), then a choice of x or the sequence y z v, then
    // w, all in urn:t.
    const std::string schema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
        targetNamespace="urn:t" elementFormDefault="qualified">
      <xs:element name="r"><xs:complexType><xs:sequence>
        <xs:element name="o" type="xs:string" minOccurs="0"/>
        <xs:element name="q" type="xs:string"/>
        <xs:element name="p" type="xs:string" minOccurs="0" maxOccurs="3"/>
        <xs:choice>
          <xs:element name="x" type="xs:string"/>
          <xs:sequence>
            <xs:element name="y" type="xs:string"/><xs:element name="z" type="xs:string"/>
            <xs:element name="v" type="xs:string"/>
          </xs:sequence>
        </xs:choice>
        <xs:element name="w" type="xs:string"/>
      </xs:sequence></xs:complexType></xs:element>
    </xs:schema>)";
    // Compiled from a map of file name to text, with s.xsd as the entry point.
    const xmlaccess::SchemaParseResult compiled = xmlaccess::ParseSchemaFromMemory("s.xsd", {{"s.xsd", schema}});
    ASSERT_TRUE(compiled.schema) << compiled.error;
    struct Row {
        std::string content;  // of r
        std::vector<std::string> missingBefore;
        bool beforeOneOf;
        std::vector<std::string> missingChildren;
        bool childOneOf;
        std::string expectedNamespace;
        std::vector<std::string> misplacedBefore = {};
        std::vector<std::vector<std::string>> branches = {};  // of a choice: what each branch needs
    };
    // For example, in <o/><x/><w/> x arrives where q is required, so q is missing before it; in <q
    // xmlns=''/> q has no namespace, so urn:t is reported as expected; and in <q/><p/> the content
    // ends at the choice, so either y z v w or x w would complete it.
    const std::vector<Row> rows{
        // Out of place: what is missing right before the element.
        {"<o/><x/><w/>", {"q"}, false, {}, false, ""},
        {"<q/><p/><y/><w/>", {"z", "v"}, false, {}, false, ""},
        {"<o/><q/><w/>", {"y", "x"}, true, {}, false, "", {}, {{"y", "z", "v"}, {"x"}}},  // in the order libxml2 lists them
        {"<w/>", {"q"}, false, {}, false, ""},  // then one of a choice: q comes first
        // An element expected there is present, later: out of order, nothing missing.
        {"<q/><w/><x/>", {}, false, {}, false, ""},
        {"<x/><q/><w/>", {}, false, {}, false, ""},
        {"<q xmlns=''/><x/><w/>", {}, false, {}, false, "urn:t"},
        // Of those that must come before it, the ones standing after it are
        // misplaced, not missing; of a choice, the branch they begin.
        {"<w/><x/>", {"q", "x"}, false, {}, false, "", {"x"}},
        {"<q/><w/><y/><z/><v/>", {"y", "z", "v"}, false, {}, false, "", {"y", "z", "v"}},
        {"<q/><w/><z/>", {"y", "z", "v"}, false, {}, false, "", {"z"}},
        {"<q/><w/><p/>", {"y", "x"}, true, {}, false, "", {}, {{"y", "z", "v"}, {"x"}}},
        // Content that ends too soon: what completes it.
        {"<o/><q/><p/><x/>", {}, false, {"w"}, false, ""},
        {"<o/><q/><y/>", {}, false, {"z", "v", "w"}, false, ""},
        {"<q/><p/>", {}, false, {"y", "x"}, true, "", {}, {{"y", "z", "v", "w"}, {"x", "w"}}},
        {"", {}, false, {"q"}, false, ""},
    };
    // Each row is wrapped in r with urn:t as its default namespace and must give exactly one
    // error, whose fields are compared with the row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        const std::string xml = "<r xmlns='urn:t'>" + row.content + "</r>";
        const xmlaccess::ParseResult doc = xmlaccess::Parse(xml, xmlaccess::kInvoiceParseOptions);
        ASSERT_TRUE(doc.document) << doc.error;
        const XSDValidation result = ValidateParsed(compiled.schema, doc.document, xml);
        ASSERT_EQ(result.errors.size(), 1u);
        const XSDError& e = result.errors.front();
        EXPECT_EQ(e.MissingBefore, row.missingBefore) << e.Message;
        EXPECT_EQ(e.MissingBeforeIsOneOf, row.beforeOneOf);
        EXPECT_EQ(e.MisplacedBefore, row.misplacedBefore);
        EXPECT_EQ(e.MissingChildren, row.missingChildren) << e.Message;
        EXPECT_EQ(e.MissingChildIsOneOf, row.childOneOf);
        EXPECT_EQ(e.ExpectedNamespace, row.expectedNamespace);
        EXPECT_EQ(e.MissingBranches, row.branches);
    }
}

TEST(ReduceErrors, OneFindingPerPlaceAndMessage) {
    // Builds the node part of a raw error: a flag set to true, a path and an optional value,
    // placed after the message, the line and a column of 0.
    auto at = [](std::string path, std::string value = {}) {
        return std::make_tuple(true, std::move(path), std::move(value));
    };
    struct Raw {
        std::string message;
        long line;
        std::tuple<bool, std::string, std::string> node;
    };
    const std::vector<Raw> input = {
        {"Element '{urn:x}P_7': [facet 'maxLength'] first", 30, at("/F/W[1]/P_7", "a")},
        {"Element '{urn:x}P_7': 'a' is not a valid value of the atomic type 'T'.", 30, at("/F/W[1]/P_7", "a")},
        {"Element '{urn:x}P_7': [facet 'maxLength'] first", 40, at("/F/W[2]/P_7", "b")},
        {"Element '{urn:x}P_7': [facet 'maxLength'] first", 40, at("/F/W[2]/P_7", "b")},
        {"Element '{urn:x}W': This element is not expected.", 41, at("/F/W[2]")},
        {"nothing to locate", 12, {}},
        {"nor here", 12, {}},
        {"nor here", 12, {}},
        {"  schema validation failed  ", 14, {}},
        {"   ", 15, {}},
        {"nameless, position only in the text: line 77, column 5", 0, {}},
    };
    std::vector<xmlaccess::StructuredError> raw;
    for (const Raw& r : input) {
        raw.push_back({r.message, r.line, 0, std::get<0>(r.node), std::get<1>(r.node), std::get<2>(r.node)});
    }
    const std::vector<XSDError> kept = reduceErrors(raw);
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_EQ(kept[0].Path, "/F/W[1]/P_7");
    EXPECT_EQ(kept[0].Value, "a");
    EXPECT_EQ(kept[1].Path, "/F/W[2]/P_7");
    EXPECT_EQ(kept[1].Line, 40);
    EXPECT_EQ(kept[2].Path, "/F/W[2]");
    EXPECT_EQ(kept[3].Message, "nothing to locate");
    EXPECT_EQ(kept[4].Message, "nor here");
    EXPECT_EQ(kept[5].Line, 77);
    EXPECT_EQ(kept[5].Column, 5);

    // A finding without a node gets the bare schema reference and an empty XPath; one with a node
    // keeps its path.
    const report::ValidationError nameless = errorToReportError(schemaErrorToValidationError(kept[3]));
    EXPECT_EQ(nameless.SourceRef, "Schemat XSD FA(3)");
    EXPECT_EQ(nameless.XPath, "");
    EXPECT_EQ(errorToReportError(schemaErrorToValidationError(kept[1])).XPath, "/F/W[2]/P_7");
}

TEST(ExpectedNames, NamespaceAndLocalNameOfEachNameListed) {
    // Each {namespace}name entry of the Expected list gives its namespace and local name, a bare
    // name has an empty namespace, and the ##other wildcard gives no entry, so four entries yield
    // three names.
    const std::vector<ExpectedName> names = expectedNames(
        "Element 'Foo': This element is not expected. Expected is one of ( {urn:a}P_1, P_2, ##other{urn:a}*, {urn:b}P_3 ).");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].ns, "urn:a");
    EXPECT_EQ(names[0].local, "P_1");
    EXPECT_EQ(names[1].ns, "");
    EXPECT_EQ(names[1].local, "P_2");
    EXPECT_EQ(names[2].local, "P_3");
    // A message without an Expected list yields no names.
    EXPECT_TRUE(expectedNames("Element '{urn:a}Foo': This element is not expected.").empty());
}

TEST(ExtractValueAtLine, TakesTheNamedElementInTheWindow) {
    std::string doc;
    for (int line = 1; line <= 30; ++line) {
        if (line == 16) {
            doc += "<P_13>wrong</P_13>\n";
        } else if (line == 20) {
            doc += "  <tns:P_1 a=\"b\">  2026-01-01 </tns:P_1>\r\n";
        } else if (line == 2) {
            doc += "<P_1>early</P_1>\n";
        } else {
            doc += "<Other>x</Other>\n";
        }
    }
    EXPECT_EQ(extractValueAtLine(doc, "P_1", 20), "2026-01-01");
    EXPECT_EQ(extractValueAtLine(doc, "P_1", 3), "early");  // window starts at line 1
    EXPECT_EQ(extractValueAtLine(doc, "P_1", 8), std::nullopt);
    EXPECT_EQ(extractValueAtLine(doc, "P_13", 20), "wrong");
    // A dot in the name is matched as a dot, not as any character, so P_1. finds nothing.
    EXPECT_EQ(extractValueAtLine(doc, "P_1.", 20), std::nullopt);  // the name is literal text
}

TEST(ExtractXPathFromError, QuotedElementThenBareWords) {
    // A name quoted after Element is returned as written, namespace included; an empty quote falls
    // back to the word after a later element.
    EXPECT_EQ(extractXPathFromError("Element '{urn:x}P_1': bad"), "{urn:x}P_1");
    EXPECT_EQ(extractXPathFromError("Element '': then element Fa/P_1 here"), "Fa/P_1");
    EXPECT_EQ(extractXPathFromError("the Element Podmiot1/NIP x"), "Podmiot1/NIP");
    // The first element is followed by two blanks, so no word is taken there and the later Element
    // Z gives Z.
    EXPECT_EQ(extractXPathFromError("element  and Element Z"), "Z");
    EXPECT_EQ(extractXPathFromError("nothing"), "");
}

// A finding that names a schema type gets a reference naming that type; a malformed-XML finding
// gets no schema reference at all.
TEST(ErrorToReportError, SourceReferenceByWhatTheFindingNames) {
    errors::ValidationError typed = errors::NewValidationError(errors::kXSDValidation, 3, 0);
    typed.SchemaType = "TKwotowy";
    EXPECT_EQ(errorToReportError(typed).SourceRef, "Schemat XSD FA(3), typ: TKwotowy");
    EXPECT_EQ(errorToReportError(errors::NewValidationError(errors::kXMLMalformed, 0, 0)).SourceRef, "");
}

}  // namespace
}  // namespace valmoro::validator
