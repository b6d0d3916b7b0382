// The dynamic texts and the ten-row suggestion table.
#include <gtest/gtest.h>

#include "hints/libxml2_cases.hpp"
#include "hints/suggestions.hpp"

namespace valmoro::hints {
namespace {

using testdata::libxmlMessage;

// Error code passed for schema-validation cases; of the table rows tested here, only the encoding
// row depends on the code, and it needs FA3-ENC-E001.
constexpr const char* kXsd = "FA3-XSD-E001";

// The rows are tried in this order and the first match wins, so a specific row such as the NIP one
// must stay ahead of the general pattern row.
TEST(SuggestionTable, RowsInPriorityOrder) {
    const auto& rows = orderedRules();
    std::vector<std::string> ids;
    for (const HintMapping& row : rows) {
        ids.push_back(row.ID);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"PL-NIP-001", "PL-DATE-001", "PL-REQ-001", "PL-ENUM-001", "PL-NUM-001",
                                             "PL-AMOUNT-001", "PL-ENC-001", "PL-ORDER-001", "PL-LEN-001",
                                             "PL-PAT-001"}));
    // The same reference comes back from each call, so the table is one shared instance and is not
    // rebuilt per call.
    EXPECT_EQ(&orderedRules(), &rows);
}

// A libxml2 message and the texts buildDynamicSuggestion should build from it in each language;
// empty texts mean the message has no dynamic text.
struct DynamicRow {
    std::string message;
    std::string pl;
    std::string en;
};

TEST(DynamicSuggestion, FromRealMessages) {
    // The texts reuse names and limits taken from the messages, e.g. the length message for line
    // names yields "maksymalnie 512 znaków"; an empty message yields nothing.
    const std::vector<DynamicRow> rows{
        {libxmlMessage("MissingChildOneOf"), "Brak wymaganego elementu: P_19", "Missing required element: P_19"},
        {libxmlMessage("UnexpectedElement"), "Brak wymaganego elementu: P_2", "Missing required element: P_2"},
        {libxmlMessage("NipPattern"), "Nieprawidłowy NIP (10 cyfr, bez separatorów)",
         "Invalid NIP (10 digits, no separators)"},
        {libxmlMessage("OrderDateFormat"), "Wartość pola nie pasuje do wymaganego formatu (wzorca)",
         "Field value does not match the required format (pattern)"},
        {libxmlMessage("LineNameMaxLength"), "Wartość jest za długa (maksymalnie 512 znaków)",
         "Value is too long (maximum 512 characters)"},
        {libxmlMessage("CustomerNumberMinLength"), "Wartość jest za krótka (minimum 1 znaków)",
         "Value is too short (minimum 1 characters)"},
        {libxmlMessage("TransportEnumeration"), "Wartość pola nie znajduje się na liście dozwolonych wartości",
         "Field value is not one of the allowed values"},
        {libxmlMessage("AmountTotalDigits"), "Zbyt duża łączna liczba cyfr (maksymalnie 18)",
         "Too many total digits (maximum 18)"},
        {libxmlMessage("OrderDateMaxInclusive"), "Wartość przekracza dopuszczalne maksimum (2050-01-01)",
         "Value exceeds allowable maximum (2050-01-01)"},
        {libxmlMessage("OrderDateMinInclusive"), "Wartość jest poniżej dopuszczalnego minimum (1990-01-01)",
         "Value is below allowable minimum (1990-01-01)"},
        {libxmlMessage("AmountFractionDigits"), "Zbyt duża liczba miejsc po przecinku (maksymalnie 2)",
         "Too many decimal places (maximum 2)"},
        // Facets without a dynamic text.
        {libxmlMessage("LineNumberMinExclusive"), "", ""},
        {libxmlMessage("RegonUnion"), "", ""},
        {libxmlMessage("FormCodeFixedAttribute"), "", ""},
        {"", "", ""},
    };
    // Each message is tried with "pl", "en" and "PL"; the last getting English shows that the
    // language code is compared case-sensitively and anything but "pl" gives English.
    for (const DynamicRow& row : rows) {
        EXPECT_EQ(buildDynamicSuggestion(row.message, "pl"), row.pl) << row.message;
        EXPECT_EQ(buildDynamicSuggestion(row.message, "en"), row.en) << row.message;
        // Only "pl" selects Polish.
        EXPECT_EQ(buildDynamicSuggestion(row.message, "PL"), row.en) << row.message;
    }
}

// SuggestPL tries the dynamic text before the table and marks such a result with ID "DYNAMIC".
TEST(SuggestPL, DynamicTextWinsOverTheTable) {
    Suggestion s = SuggestPL(kXsd, libxmlMessage("MissingChildName"), "{ns}DaneIdentyfikacyjne");
    EXPECT_EQ(s.Text, "Brak wymaganego elementu: Nazwa");
    EXPECT_EQ(s.ID, "DYNAMIC");
    // A NIP pattern error gets the dynamic NIP text, not row PL-NIP-001.
    EXPECT_EQ(SuggestPL(kXsd, libxmlMessage("NipPattern"), "/Faktura/Podmiot1/NIP").ID, "DYNAMIC");
}

// An error code, message and XPath for SuggestPL and SuggestEN, with the table row ID expected; an
// empty ID means no row matches.
struct TableRow {
    std::string code;
    std::string message;
    std::string xpath;
    std::string id;
};

TEST(SuggestPL, FirstMatchingRow) {
    // This message yields no dynamic text, so in the rows using it the table alone decides, mostly
    // by the XPath: NIP in any letter case matches, NIP followed by letters or an underscore does
    // not, and KwotaAkcyzy matches the amount row.
    const std::string fixedValue = libxmlMessage("FormCodeFixedAttribute");  // names no facet
    const std::vector<TableRow> rows{
        {kXsd, fixedValue, "/Faktura/Podmiot1/NIP", "PL-NIP-001"},
        {kXsd, fixedValue, "/Faktura/Podmiot1/nip", "PL-NIP-001"},
        // NIP followed directly by letters is a longer name, not NIP.
        {kXsd, fixedValue, "/Faktura/NIPNabywcy", ""},
        {kXsd, fixedValue, "/Faktura/NIP_Nabywcy", ""},
        {kXsd, libxmlMessage("RegonUnion"), "/Faktura/Fa/DataZaplaty", ""},
        {kXsd, "The value '2026-02-30' is not a valid date", "/Faktura/Fa/DataZaplaty", "PL-DATE-001"},
        {kXsd, "Missing child element(s).", "/Faktura/Fa", "PL-REQ-001"},
        {kXsd, "value not in enumeration", "/Faktura/Fa/X", "PL-ENUM-001"},
        {kXsd, libxmlMessage("LineNumberMinExclusive"), "/Faktura/Fa/X", ""},
        {kXsd, "'12,50' is not accepted", "/Faktura/Fa/X", "PL-NUM-001"},
        {kXsd, fixedValue, "/Faktura/Fa/KwotaAkcyzy", "PL-AMOUNT-001"},
        {kXsd, "This element is not expected.", "/Faktura/Fa", "PL-ORDER-001"},
        {kXsd, "the allowed length of 5", "/Faktura/Fa", "PL-LEN-001"},
        {kXsd, "does not match pattern", "/Faktura/Fa", "PL-PAT-001"},
        // Encoding: only for its own code, any letter case.
        {"FA3-ENC-E001", "invalid utf-8 sequence", "", "PL-ENC-001"},
        {kXsd, "invalid utf-8 sequence", "", ""},
        {"FA3-IO-E001", "open faktura.xml: no such file or directory", "", ""},
    };
    // Both languages must pick the same row, and the Polish text is empty exactly when no row
    // matched.
    for (const TableRow& row : rows) {
        Suggestion pl = SuggestPL(row.code, row.message, row.xpath);
        Suggestion en = SuggestEN(row.code, row.message, row.xpath);
        EXPECT_EQ(pl.ID, row.id) << row.message << " @ " << row.xpath;
        EXPECT_EQ(en.ID, row.id) << row.message << " @ " << row.xpath;
        EXPECT_EQ(pl.Text.empty(), row.id.empty());
    }
}

TEST(SuggestPL, RowTexts) {
    // Row texts come in each language; the NIP row matches on the XPath even though the message
    // "x" says nothing about NIP.
    Suggestion pl = SuggestPL("FA3-ENC-E001", "not valid UTF-8", "");
    Suggestion en = SuggestEN("FA3-ENC-E001", "not valid UTF-8", "");
    EXPECT_EQ(pl.Text, "Plik musi być zapisany w kodowaniu UTF-8 bez nieprawidłowych znaków.");
    EXPECT_EQ(en.Text, "File must be saved in UTF-8 encoding without invalid characters.");
    EXPECT_EQ(SuggestPL(kXsd, "x", "/Faktura/Podmiot2/NIP").Text,
              "NIP musi mieć dokładnie 10 cyfr, bez spacji i myślników.");
    EXPECT_EQ(SuggestEN(kXsd, "x", "/Faktura/Podmiot2/NIP").Text, "NIP must have exactly 10 digits, no spaces or dashes.");
}

}  // namespace
}  // namespace valmoro::hints
