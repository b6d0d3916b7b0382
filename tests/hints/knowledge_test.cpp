// The embedded knowledge files: their lookups, their agreement with each other,
// and decoding that survives a damaged file.
#include <gtest/gtest.h>

#include <set>

#include "hints/knowledge.hpp"
#include "valmoro/embedded/hints_element_contexts_json.hpp"
#include "valmoro/embedded/hints_element_types_json.hpp"

namespace valmoro::hints {
namespace {

// Checks the lookups over the embedded knowledge tables: per-element hint texts chosen by the
// party section of an XPath, element-to-type names, and per-type entries with facets and examples.
// The embedded files are decoded and checked against each other, so every type named in the
// element-type map must have a knowledge-base entry. Decoders are also fed hand-made JSON to show
// that one damaged value empties the whole table and sets an error. Lookups return pointers into
// loaded tables, so equal pointers mean the same entry.
const std::string kNs = "{http://crd.gov.pl/wzor/2025/06/25/13775/}";

TEST(ElementContext, PartySectionComesFromTheXPath) {
    // The section is picked by which party name the path holds: Podmiot1 gives the seller text and
    // Podmiot2 gives the buyer text.
    const ElementContext* seller = LookupElementContext("NIP", "/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP");
    const ElementContext* buyer = LookupElementContext("NIP", "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP");
    const ElementContext* both = LookupElementContext("NIP", "/Podmiot2/x/Podmiot1/NIP");
    // A path that names no party, here just a qualified name, falls back to the _default texts.
    const ElementContext* none = LookupElementContext("NIP", kNs + "NIP");
    ASSERT_TRUE(seller && buyer && both && none);
    EXPECT_EQ(seller->ProblemPL,
              "NIP sprzedawcy ma nieprawidłowy format — schemat FA(3) wymaga dokładnie 10 cyfr, bez myślników i spacji.");
    EXPECT_EQ(seller->FixEN, "Check the seller's NIP in company data and enter 10 digits without separators (e.g. 1234567890).");
    EXPECT_NE(buyer->ProblemPL.find("nabywcy"), std::string::npos);
    EXPECT_EQ(both, seller);  // Podmiot1 is tried first
    EXPECT_EQ(none->ProblemPL,
              "Numer NIP ma nieprawidłowy format — schemat FA(3) wymaga dokładnie 10 cyfr, bez myślników i spacji. "
              "Pierwsza cyfra nie może być zerem.");
    EXPECT_EQ(none->ProblemEN,
              "NIP number has an invalid format — the FA(3) schema requires exactly 10 digits, without dashes or "
              "spaces. The first digit cannot be zero.");
    EXPECT_EQ(none->FixPL, "Usuń myślniki i spacje z NIP. Poprawny format: 10 cyfr bez separatorów (np. 1234567890).");
    EXPECT_EQ(none->FixEN, "Remove dashes and spaces from NIP. Correct format: 10 digits without separators (e.g. 1234567890).");
}

TEST(ElementContext, MissingSectionFallsBackToDefault) {
    // Nazwa has no Podmiot3 section, so this path gets the same _default entry as an empty path;
    // NIP does have one, hence the inequality below.
    const ElementContext* third = LookupElementContext("Nazwa", "/Faktura/Podmiot3/DaneIdentyfikacyjne/Nazwa");
    const ElementContext* plain = LookupElementContext("Nazwa", "");
    ASSERT_TRUE(third && plain);
    EXPECT_EQ(third, plain);
    EXPECT_NE(LookupElementContext("NIP", "/Podmiot3/NIP"), LookupElementContext("NIP", ""));
}

TEST(ElementContext, NamespacedNameFindsTheSameEntry) {
    // Names are reduced to their local part before lookup, whether qualified with braces or a
    // prefix; an unknown name gives nullptr, not a default entry.
    EXPECT_EQ(LookupElementContext(kNs + "P_2", ""), LookupElementContext("P_2", ""));
    EXPECT_EQ(LookupElementContext("tns:P_2", ""), LookupElementContext("P_2", ""));
    EXPECT_EQ(LookupElementContext("NieMaTakiego", ""), nullptr);
}

TEST(ElementContext, XPathSection) {
    EXPECT_EQ(extractXPathSection(""), "");
    EXPECT_EQ(extractXPathSection("/Faktura/Podmiot3/NIP"), "Podmiot3");
    // With two party names in the path, Podmiot2 is chosen over Podmiot3 even though it comes
    // later; a path with no party name gives an empty section.
    EXPECT_EQ(extractXPathSection("/Podmiot3/Podmiot2"), "Podmiot2");
    EXPECT_EQ(extractXPathSection("/Faktura/Fa/P_2"), "");
}

// Unlike LookupElementContext, GetElementType neither folds case nor strips namespaces, so any
// mismatch gives an empty string.
TEST(ElementTypes, ExactNameLookup) {
    EXPECT_EQ(GetElementType("P_15"), "TKwotowy");
    EXPECT_EQ(GetElementType("NIP"), "TNrNIP");
    EXPECT_EQ(GetElementType("p_15"), "");
    EXPECT_EQ(GetElementType(kNs + "P_15"), "");
    EXPECT_EQ(GetElementType("NieMaTakiego"), "");
}

// The map is transcribed byte for byte: 215 elements over 46 types, keys sorted,
// two-space indentation, CR LF line ends.
TEST(ElementTypes, FileIsTheTranscribedMap) {
    const std::string_view file = embedded::hints_element_types_json();
    // The size plus the exact first and last lines pin the bytes, so a re-sorted, re-indented or
    // LF-only file fails here.
    EXPECT_EQ(file.size(), 6108u);
    EXPECT_TRUE(file.starts_with("{\r\n  \"AdresL1\": \"TZnakowy512\",\r\n"));
    EXPECT_TRUE(file.ends_with("  \"ZwrotAkcyzy\": \"TWybor1\"\r\n}\r\n"));
    std::string error;
    auto map = decodeElementTypes(file, &error);
    EXPECT_EQ(error, "");
    std::set<std::string> types;
    for (const auto& [element, type] : map) {
        types.insert(type);
    }
    EXPECT_EQ(map.size(), 215u);
    EXPECT_EQ(types.size(), 46u);
    // Every distinct type in the map must resolve in the knowledge base, so no element points at a
    // type that has no hint texts.
    const KnowledgeBase& kb = LoadKnowledgeBase();
    for (const std::string& type : types) {
        EXPECT_NE(kb.Find(type), nullptr) << type;
    }
}

TEST(KnowledgeBase, LoadsEveryTypeOnce) {
    const KnowledgeBase& kb = LoadKnowledgeBase();
    EXPECT_EQ(kb.error, "");
    EXPECT_EQ(kb.entries.size(), 71u);
    // Comparing addresses checks that LoadKnowledgeBase hands back the same object on every call.
    EXPECT_EQ(&LoadKnowledgeBase(), &kb);
    const KBEntry* amount = kb.Find("TKwotowy");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->TitlePL, "Kwota");
    EXPECT_EQ(amount->InstructionPL, "Wprowadź kwotę z dokładnie dwoma miejscami po przecinku (np. 1234.56). Maksymalnie 18 cyfr.");
    EXPECT_EQ(facetValue(amount->Facets, "totalDigits"), "18");
    EXPECT_EQ(facetValue(amount->Facets, "pattern"), R"(-?([1-9]\d{0,15}|0)(\.\d{1,2})?)");
    EXPECT_EQ(amount->Examples.Valid, "1234.56");
    const KBEntry* currency = kb.Find("TKodWaluty");
    ASSERT_NE(currency, nullptr);
    // enumValues returns an optional list; here it is present with 182 currency codes.
    auto codes = enumValues(currency->Facets);
    ASSERT_TRUE(codes.has_value());
    EXPECT_EQ(codes->size(), 182u);
    EXPECT_EQ(codes->front(), "AED");
}

TEST(KnowledgeBase, FacetValuesByKind) {
    // Numbers are rendered without a needless fraction, so -3.0 gives -3 while 0.5 stays. List,
    // boolean and absent facets give empty text. enumValues keeps only string items, so the number
    // 2 is dropped.
    KnowledgeBase kb = decodeKnowledgeBase(R"({"T": {"facets": {
        "totalDigits": 18, "minInclusive": 0.5, "maxInclusive": -3.0, "pattern": ["a", "b"],
        "enumeration": ["1", 2, "3"], "whiteSpace": true}}})");
    ASSERT_EQ(kb.error, "");
    const FacetMap& f = kb.Find("T")->Facets;
    EXPECT_EQ(facetValue(f, "totalDigits"), "18");
    EXPECT_EQ(facetValue(f, "minInclusive"), "0.5");
    EXPECT_EQ(facetValue(f, "maxInclusive"), "-3");
    EXPECT_EQ(facetValue(f, "pattern"), "");
    EXPECT_EQ(facetValue(f, "whiteSpace"), "");
    EXPECT_EQ(facetValue(f, "length"), "");
    EXPECT_EQ(enumValues(f), (std::vector<std::string>{"1", "3"}));

    // An enumeration that is not a list, or an entry with no facets at all, gives no value rather
    // than an empty list.
    KnowledgeBase noList = decodeKnowledgeBase(R"({"T": {"facets": {"enumeration": "1"}}, "U": {}})");
    EXPECT_FALSE(enumValues(noList.Find("T")->Facets).has_value());
    EXPECT_FALSE(enumValues(noList.Find("U")->Facets).has_value());
}

TEST(KnowledgeBase, DamagedFilesGiveEmptyTablesAndAnError) {
    // One field of the wrong type rejects the whole file: entries stay empty and error is set.
    KnowledgeBase kb = decodeKnowledgeBase(R"({"TKwotowy": {"title_pl": 5}})");
    EXPECT_NE(kb.error, "");
    EXPECT_TRUE(kb.entries.empty());
    // A top level that is not an object, and truncated JSON, are rejected too.
    EXPECT_NE(decodeKnowledgeBase("[1, 2]").error, "");
    EXPECT_NE(decodeKnowledgeBase("{").error, "");

    std::string error;
    EXPECT_TRUE(decodeElementContexts(R"({"NIP": {"_default": "x"}})", &error).empty());
    EXPECT_NE(error, "");
    // Cleared so the next check sees only the error from decodeElementTypes.
    error.clear();
    EXPECT_TRUE(decodeElementTypes(R"({"P_1": 1})", &error).empty());
    EXPECT_NE(error, "");
}

TEST(ElementContextFile, SeventyOneElementsEachWithDefaultTexts) {
    std::string error;
    auto table = decodeElementContexts(embedded::hints_element_contexts_json(), &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(table.size(), 71u);
    for (const auto& [element, sections] : table) {
        auto d = sections.find("_default");
        ASSERT_NE(d, sections.end()) << element;
        const ElementContext& ctx = d->second;
        EXPECT_FALSE(ctx.ProblemPL.empty() || ctx.ProblemEN.empty() || ctx.FixPL.empty() || ctx.FixEN.empty())
            << element;
        // NIP has _default plus three party sections, Nazwa has _default plus two, and every other
        // element has _default alone.
        EXPECT_EQ(sections.size(), element == "NIP" ? 4u : element == "Nazwa" ? 3u : 1u) << element;
    }
}

}  // namespace
}  // namespace valmoro::hints
