// Reading libxml2's schema-validity messages into structured evidence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hints/evidence.hpp"

namespace valmoro::hints {
namespace {

using Strings = std::vector<std::string>;

// Checks that ParseLibxml2Evidence turns one schema-validity message into a SchemaErrorEvidence
// holding the element name, type name, facet, limit, allowed enumeration values and expected child
// names. A table of Case rows pairs each message with the evidence it should give, and one loop
// parses and compares every field, so a new wording needs only a new row. Later tests pin the name
// and list helpers the parser's results depend on. Unrecognised or empty text must give default
// evidence, not an error.
struct Case {
    const char* name;
    std::string message;
    // Expected evidence; rows that give {} for the whole value or leave out trailing fields get
    // value-initialised fields, so those fields must come back empty.
    SchemaErrorEvidence want;
};

// Braced namespace prefix in the {uri}name form the messages use; rows with it check that the
// parser strips it, and rows without it check bare or colon-prefixed names.
const std::string kNs = "{http://crd.gov.pl/wzor/2025/06/25/13775/}";

TEST(ParseLibxml2Evidence, ReadsLibxml2Messages) {
    // Rules these rows pin: the limit is the allowed value, not the actual one (maxLength gives
    // 256, not 300). Missing-child and not-expected messages report minOccurs even with a [facet
    // 'x'] tag. Atomic-type failures report pattern and union failures report union, each with the
    // stripped type name. Enumeration sets drop empty items and both kinds of quotes. whiteSpace
    // and pattern get no limit. An element name wins over an attribute name, which is used only
    // when no element is named.
    const Case cases[] = {
        {"maxLength",
         "Element '" + kNs + "P_2': [facet 'maxLength'] The value has a length of '300'; this exceeds the allowed "
                             "maximum length of '256'.",
         {"P_2", "", "maxLength", "256", {}, {}}},
        {"minLength",
         "Element '" + kNs + "P_7': [facet 'minLength'] The value has a length of '0'; this underruns the allowed "
                             "minimum length of '1'.",
         {"P_7", "", "minLength", "1", {}, {}}},
        {"length",
         "Element '" + kNs + "KodKraju': [facet 'length'] The value has a length of '3'; this differs from the "
                             "allowed length of '2'.",
         {"KodKraju", "", "length", "2", {}, {}}},
        {"fractionDigits",
         "Element '" + kNs + "P_13_1': [facet 'fractionDigits'] The value '100.123' has more fractional digits "
                             "than are allowed ('2').",
         {"P_13_1", "", "fractionDigits", "2", {}, {}}},
        {"totalDigits in libxml2's wording",
         "Element '" + kNs + "P_12_Zal_15': [facet 'totalDigits'] The value '123456' has more digits than are "
                             "allowed ('5').",
         {"P_12_Zal_15", "", "totalDigits", "5", {}, {}}},
        {"maxInclusive",
         "Element '" + kNs + "KursWaluty': [facet 'maxInclusive'] The value '100' is greater than the maximum value "
                             "allowed ('99').",
         {"KursWaluty", "", "maxInclusive", "99", {}, {}}},
        {"minInclusive without quotes", "Element 'P_1': [facet 'minInclusive'] The value '1800-01-01' is less than "
                                        "the minimum value allowed (1900-01-01).",
         {"P_1", "", "minInclusive", "1900-01-01", {}, {}}},
        {"minExclusive in libxml2's wording",
         "Element '" + kNs + "P_8B': [facet 'minExclusive'] The value '0' must be greater than '0'.",
         {"P_8B", "", "minExclusive", "0", {}, {}}},
        {"maxExclusive in libxml2's wording",
         "Element '" + kNs + "Ilosc': [facet 'maxExclusive'] The value '10' must be less than '10'.",
         {"Ilosc", "", "maxExclusive", "10", {}, {}}},
        {"enumeration",
         "Element '" + kNs + "P_12': [facet 'enumeration'] The value '7' is not an element of the set {'23', "
                             "'22', '8', '', \"5\"}.",
         {"P_12", "", "enumeration", "", {"23", "22", "8", "5"}, {}}},
        {"pattern leaves the limit empty",
         "Element '" + kNs + "NIP': [facet 'pattern'] The value '0830166138' is not accepted by the pattern "
                             "'[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}'.",
         {"NIP", "", "pattern", "", {}, {}}},
        {"atomic type",
         "Element '" + kNs + "P_2': 'x' is not a valid value of the atomic type "
                             "'{http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/}TZnakowy'.",
         {"P_2", "TZnakowy", "pattern", "", {}, {}}},
        {"missing child with a facet",
         "Element '" + kNs + "Adres': [facet 'x'] Missing child element(s). Expected is ( " + kNs + "AdresL1, " + kNs +
             "AdresL2 ).",
         {"Adres", "", "minOccurs", "", {}, {"AdresL1", "AdresL2"}}},
        {"missing child, one of",
         "Element 'Fa': Missing child element(s). Expected is one of ( tns:P_1, tns:P_2 ).",
         {"Fa", "", "minOccurs", "", {}, {"P_1", "P_2"}}},
        {"not expected",
         "Element '" + kNs + "P_1': This element is not expected. Expected is ( " + kNs + "KodWaluty ).",
         {"P_1", "", "minOccurs", "", {}, {"KodWaluty"}}},
        {"not expected, one of",
         "Element 'X': This element is not expected. Expected is one of ( a:B, C ).",
         {"X", "", "minOccurs", "", {}, {"B", "C"}}},
        {"union", "Element 'REGON': '12' is not a valid value of the union type 'etd:TNrREGON'.",
         {"REGON", "TNrREGON", "union", "", {}, {}}},
        {"element beats attribute",
         "Element 'KodFormularza', attribute 'kodSystemowy': The value 'FA' does not match the fixed value "
         "constraint 'FA (3)'.",
         {"KodFormularza", "", "", "", {}, {}}},
        {"attribute alone", "attribute 'tns:wersjaSchemy': missing", {"wersjaSchemy", "", "", "", {}, {}}},
        {"whiteSpace facet has no limit", "Element 'A': [facet 'whiteSpace'] maximum length of '5'",
         {"A", "", "whiteSpace", "", {}, {}}},
        {"nothing recognisable", "No matching global declaration available for the validation root.", {}},
        {"empty", "", {}},
    };
    // SCOPED_TRACE tags any failure with the row name, and fields are compared one by one so the
    // report names the field that differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SchemaErrorEvidence got = ParseLibxml2Evidence(c.message);
        EXPECT_EQ(got.Element, c.want.Element);
        EXPECT_EQ(got.TypeName, c.want.TypeName);
        EXPECT_EQ(got.Facet, c.want.Facet);
        EXPECT_EQ(got.Constraint, c.want.Constraint);
        EXPECT_EQ(got.Allowed, c.want.Allowed);
        EXPECT_EQ(got.Expected, c.want.Expected);
    }
}

// Wordings that keep only the facet tag and a final parenthesised limit still give the limit,
// quoted or bare, and always without its quotes.
TEST(ParseLibxml2Evidence, DescriptiveFacetWordingStillMatches) {
    EXPECT_EQ(ParseLibxml2Evidence("[facet 'totalDigits'] has more total digits than are allowed ('16')").Constraint,
              "16");
    EXPECT_EQ(ParseLibxml2Evidence("[facet 'minExclusive'] below the minimum exclusive value allowed ('0.5')").Constraint,
              "0.5");
    EXPECT_EQ(ParseLibxml2Evidence("[facet 'maxExclusive'] above the maximum exclusive value allowed (10)").Constraint,
              "10");
}

// stripTypePrefix keeps what follows a closing brace when anything does; otherwise it cuts after
// the last colon, but only when that colon is neither first nor preceded by a slash.
TEST(NamePrefixes, TypePrefixAndNamespaceRules) {
    EXPECT_EQ(stripTypePrefix("{urn:x}TKwota"), "TKwota");
    EXPECT_EQ(stripTypePrefix("etd:TKwota"), "TKwota");
    EXPECT_EQ(stripTypePrefix("http://x/:T"), "http://x/:T");  // last colon follows "/"
    EXPECT_EQ(stripTypePrefix(":T"), ":T");
    EXPECT_EQ(stripTypePrefix("{urn:x}"), "x}");  // nothing after the brace: the colon rule applies
    // Unlike stripTypePrefix, a slash before the colon or a leading colon does not stop
    // normalizeNamespace from cutting after it.
    EXPECT_EQ(normalizeNamespace("http://x/:T"), "T");
    EXPECT_EQ(normalizeNamespace(":T"), "T");
    EXPECT_EQ(normalizeNamespace("{urn:x}P_1"), "P_1");
    // Cutting here would leave an empty name, so the input comes back unchanged.
    EXPECT_EQ(normalizeNamespace("P_1:"), "P_1:");
    EXPECT_EQ(normalizeNamespace(""), "");
}

// Items are split on commas. Blanks, including the no-break space U+00A0, are trimmed first and
// quotes second, so ' ' keeps its inner space and ''c'' loses both quote pairs. Items that are
// empty after trimming, such as the one between two commas, are dropped.
TEST(SplitEnumList, TrimsBlanksThenQuotes) {
    EXPECT_EQ(splitEnumList(" 'a' , \"b\",,' ' , ''c'' ,\u00a0'd'\u00a0"), (Strings{"a", "b", " ", "c", "d"}));
    // A list of only empty items gives an empty vector, not one empty string.
    EXPECT_TRUE(splitEnumList(" , ''").empty());
}

}  // namespace
}  // namespace valmoro::hints
