// One-line hints per facet and type, over the shipped knowledge base.
#include <gtest/gtest.h>

#include "hints/knowledge.hpp"
#include "hints/short_hint.hpp"

namespace valmoro::hints {
namespace {

// Looks the type up in the shipped knowledge base and throws std::out_of_range carrying the type
// name when it is absent, so a misspelt type in a row fails the test with that name instead of
// dereferencing a null entry.
const KBEntry& entry(std::string_view type) {
    const KBEntry* e = LoadKnowledgeBase().Find(type);
    if (e == nullptr) {
        throw std::out_of_range(std::string(type));
    }
    return *e;
}

// One expectation for BuildShortHint: the type and facet passed in, the Polish and English texts
// expected back, and the Params expected; empty texts mean the facet gets no hint for that type.
struct Row {
    std::string type;
    std::string facet;
    std::string pl;
    std::string en;
    std::map<std::string, std::string> params;
};

TEST(ShortHint, TextsPerFacet) {
    // Limit facets carry their limit both in the text and in Params under the facet's name, e.g.
    // TKwotowy totalDigits gives "max 18" and {"totalDigits","18"}; pattern and union rows carry
    // no Params.
    const std::vector<Row> rows{
        {"TKwotowy", "totalDigits", "Za dużo cyfr (max 18)", "Too many digits (max 18)", {{"totalDigits", "18"}}},
        {"TKwotowy", "fractionDigits", "Za dużo miejsc po przecinku (max 2)", "Too many decimal places (max 2)",
         {{"fractionDigits", "2"}}},
        {"TZnakowy512", "maxLength", "Za długa wartość (max 512 zn.)", "Value too long (max 512 chars)",
         {{"maxLength", "512"}}},
        {"TAdresEmail", "minLength", "Za krótka wartość (min 3 zn.)", "Value too short (min 3 chars)",
         {{"minLength", "3"}}},
        {"TNrDokumentu", "length", "Wymagana długość: 5 zn.", "Required length: 5 chars", {{"length", "5"}}},
        {"TProcentowy", "maxInclusive", "Wartość przekracza maksimum (100)", "Value exceeds maximum (100)",
         {{"maxInclusive", "100"}}},
        {"TDataT", "minInclusive", "Wartość poniżej minimum (2006-01-01)", "Value below minimum (2006-01-01)",
         {{"minInclusive", "2006-01-01"}}},
        {"TNaturalny", "minExclusive", "Wartość musi być większa niż 0", "Value must be greater than 0",
         {{"minExclusive", "0"}}},
        {"TNrNIP", "pattern", "NIP: tylko 10 cyfr (bez myślników)", "NIP: 10 digits only (no dashes)", {}},
        {"TNrKRS", "pattern", "KRS: dokładnie 10 cyfr", "KRS: exactly 10 digits", {}},
        // A type without its own pattern row is named by its title; "Tekst" is no
        // title, so the type name stands in.
        {"SWIFT_Type", "pattern", "Nieprawidłowy format (Kod SWIFT (BIC))", "Invalid format (SWIFT (BIC) code)", {}},
        {"TZnakowy", "pattern", "Nieprawidłowy format (TZnakowy)", "Invalid format (Text)", {}},
        {"TNrREGON", "union", "Wartość nie pasuje do formatu (Numer REGON)",
         "Value doesn't match format (REGON number)", {}},
        // Facets without a hint, and a listed facet the type does not have.
        {"TKwotowy", "maxExclusive", "", "", {}},
        {"TKwotowy", "minOccurs", "", "", {}},
        {"TProcentowy", "whiteSpace", "", "", {}},
        {"TKwotowy", "maxLength", "", "", {}},
    };
    // None of these facets is enumeration, so each row also expects Allowed to stay empty; only
    // the enumeration tests below fill it.
    for (const Row& row : rows) {
        ShortHint hint = BuildShortHint(row.type, row.facet, entry(row.type));
        EXPECT_EQ(hint.PL, row.pl) << row.type << " " << row.facet;
        EXPECT_EQ(hint.EN, row.en) << row.type << " " << row.facet;
        EXPECT_EQ(hint.Params, row.params) << row.type << " " << row.facet;
        EXPECT_TRUE(hint.Allowed.empty()) << row.type << " " << row.facet;
    }
}

// TWybor1 has a generic title, so the Polish text leaves the field name out while the English one
// names "List selection"; its single value "1" is counted in Params and listed in Allowed.
TEST(ShortHint, EnumerationWithGenericTitleSaysField) {
    ShortHint hint = BuildShortHint("TWybor1", "enumeration", entry("TWybor1"));
    EXPECT_EQ(hint.PL, "Niedozwolona wartość pola (1 opcji)");
    EXPECT_EQ(hint.EN, "Invalid value for field List selection (1 options)");
    EXPECT_EQ(hint.Params, (std::map<std::string, std::string>{{"enumeration", "1"}}));
    EXPECT_EQ(hint.Allowed, std::vector<std::string>{"1"});
}

// A specific title is put into both texts, followed by the count of the type's values.
TEST(ShortHint, EnumerationWithTitleNamesTheField) {
    ShortHint hint = BuildShortHint("TFormaPlatnosci", "enumeration", entry("TFormaPlatnosci"));
    EXPECT_EQ(hint.PL, "Niedozwolona wartość pola Forma płatności (7 opcji)");
    EXPECT_EQ(hint.EN, "Invalid value for field Payment method (7 options)");
}

// Currency and country code types get their own wording instead of the generic one, but Params
// still counts every value and Allowed lists all of them, 182 for currencies, starting with "AED".
TEST(ShortHint, CurrencyUsesItsOwnRowWithAllCodes) {
    ShortHint hint = BuildShortHint("TKodWaluty", "enumeration", entry("TKodWaluty"));
    EXPECT_EQ(hint.PL, "Nieprawidłowy kod waluty (3 litery)");
    EXPECT_EQ(hint.EN, "Invalid currency code (3 letters)");
    EXPECT_EQ(hint.Params.at("enumeration"), "182");
    ASSERT_EQ(hint.Allowed.size(), 182u);
    EXPECT_EQ(hint.Allowed.front(), "AED");
    EXPECT_EQ(BuildShortHint("TKodKraju", "enumeration", entry("TKodKraju")).PL, "Nieprawidłowy kod kraju (2 litery)");
    EXPECT_EQ(BuildShortHint("TKodyKrajowUE", "enumeration", entry("TKodyKrajowUE")).EN,
              "Invalid EU country code (2 letters)");
}

// A type with no enumeration still gets the generic enumeration text rather than an empty hint,
// with a count of "0" and an empty Allowed.
TEST(ShortHint, EntryWithoutEnumerationCountsZero) {
    ShortHint hint = BuildShortHint("TKwotowy", "enumeration", entry("TKwotowy"));
    EXPECT_EQ(hint.PL, "Niedozwolona wartość pola Kwota (0 opcji)");
    EXPECT_EQ(hint.Params.at("enumeration"), "0");
    EXPECT_TRUE(hint.Allowed.empty());
}

// The optional fourth argument is the limit the validator reported; it replaces the type's own
// limit in both the text and Params, but only for a facet the type has.
TEST(ShortHint, ReportedLimitOutranksTheTypeLimit) {
    ShortHint hint = BuildShortHint("TZnakowy", "maxLength", entry("TZnakowy"), "9");
    EXPECT_EQ(hint.PL, "Za długa wartość (max 9 zn.)");
    EXPECT_EQ(hint.Params.at("maxLength"), "9");
    // It never invents a facet the type lacks.
    EXPECT_EQ(BuildShortHint("TKwotowy", "maxLength", entry("TKwotowy"), "9").PL, "");
}

}  // namespace
}  // namespace valmoro::hints
