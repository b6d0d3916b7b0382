// The three embedded knowledge files that explain schema errors: per-element
// problem/fix texts (per party section where it matters), the per-type knowledge
// base (titles, instructions, facets, examples) and the element-to-type map.
// Each file is decoded once per process on first use and never changes after.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::hints {

struct ElementContext {
    std::string ProblemPL;
    std::string ProblemEN;
    std::string FixPL;
    std::string FixEN;
};

// A facet as the knowledge base holds it: a text ("maxLength": "256"), a list
// ("enumeration": [...]), or something else that no lookup can use.
struct FacetValue {
    enum class Kind { Text, List, Other };
    Kind kind = Kind::Other;
    std::string text;                // Kind::Text; a JSON number is kept in decimal
    std::vector<std::string> items;  // Kind::List: the items that are texts, in order
};
using FacetMap = std::map<std::string, FacetValue, std::less<>>;

struct KBExamples {
    std::string Valid;
    std::string Invalid;
};

struct KBEntry {
    std::string Type;
    std::string Category;
    std::string TitlePL;
    std::string TitleEN;
    std::string InstructionPL;
    std::string InstructionEN;
    std::vector<std::string> ChecksPL;
    std::string NoTaxAdvicePL;
    std::string SourceURL;
    FacetMap Facets;
    KBExamples Examples;
};

// The knowledge base by XSD type name, with the error of decoding its file
// (empty when it decoded; the table is then empty).
struct KnowledgeBase {
    std::map<std::string, KBEntry, std::less<>> entries;
    std::string error;

    const KBEntry* Find(std::string_view type) const;
};

// Decoded on the first call (exactly once, also under concurrent first calls).
const KnowledgeBase& LoadKnowledgeBase();

// The element's texts for the party section the XPath names, else its "_default"
// texts; nullptr when the element (local name taken) has no entry.
const ElementContext* LookupElementContext(std::string_view element, std::string_view xpath);

// The XSD type of an element by its exact local name; empty when unknown.
std::string_view GetElementType(std::string_view name);

// "Podmiot1", "Podmiot2" or "Podmiot3", the first found anywhere in the XPath in
// that order; empty when none.
std::string_view extractXPathSection(std::string_view xpath);

// A facet's value as text: empty when the facet is absent or a list.
std::string facetValue(const FacetMap& facets, std::string_view name);

// The "enumeration" facet's text items; nullopt when it is absent or not a list.
std::optional<std::vector<std::string>> enumValues(const FacetMap& facets);

// Decoders of the three file formats, exposed so that a damaged file can be
// tested; each returns an empty table and sets *error when the text is not a
// valid file of its kind.
std::map<std::string, std::map<std::string, ElementContext, std::less<>>, std::less<>>
decodeElementContexts(std::string_view json, std::string* error);
KnowledgeBase decodeKnowledgeBase(std::string_view json);
std::map<std::string, std::string, std::less<>> decodeElementTypes(std::string_view json,
                                                                   std::string* error);

}  // namespace valmoro::hints
