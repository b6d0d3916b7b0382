// Decoding of the embedded knowledge files and the lookups over them.
#include "hints/knowledge.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "hints/evidence.hpp"
#include "valmoro/embedded/hints_element_contexts_json.hpp"
#include "valmoro/embedded/hints_element_types_json.hpp"
#include "valmoro/embedded/hints_knowledge_base_json.hpp"

namespace valmoro::hints {
namespace {

using json = nlohmann::json;
using ContextTable = std::map<std::string, std::map<std::string, ElementContext, std::less<>>, std::less<>>;
using TypeTable = std::map<std::string, std::string, std::less<>>;

// A missing key reads as empty (as a missing JSON field would); a key holding the
// wrong kind of value makes the whole file undecodable.
std::string textField(const json& object, const char* key) {
    // A JSON null reads the same as a missing key, so an explicit null never throws here.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    return it->get<std::string>();
}

// Like textField, but the value must be an array of strings; a single non-string item throws, and
// through the callers' catch that empties the whole table being decoded.
std::vector<std::string> textList(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    return it->get<std::vector<std::string>>();
}

// Integers keep nlohmann's own digits. A float holding a whole value prints without a fraction, so
// 256.0 gives "256". Any other finite value prints in fixed notation with the shortest digits that
// read back the same, so 0.5 gives "0.5".
std::string numberText(const json& value) {
    if (value.is_number_integer()) {
        return value.dump();
    }
    double d = value.get<double>();
    char buf[64];
    std::to_chars_result r{};
    // The bound keeps the value within long long's range before the cast; a whole number beyond it
    // takes the fixed-notation branch instead.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
    } else {
        r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    }
    return std::string(buf, r.ptr);
}

// Strings and numbers both become Text, so facetValue can quote either. An array becomes List
// holding only its string items, so ["A", 1, "B"] keeps A and B. Booleans, objects and null stay
// Other, which neither lookup returns.
FacetValue decodeFacet(const json& value) {
    FacetValue f;
    if (value.is_string()) {
        f.kind = FacetValue::Kind::Text;
        f.text = value.get<std::string>();
    } else if (value.is_number()) {
        f.kind = FacetValue::Kind::Text;
        f.text = numberText(value);
    } else if (value.is_array()) {
        f.kind = FacetValue::Kind::List;
        for (const json& item : value) {
            if (item.is_string()) {
                f.items.push_back(item.get<std::string>());
            }
        }
    }
    return f;
}

void requireObject(const json& j, const char* what) {
    if (!j.is_object()) {
        throw std::runtime_error(std::string(what) + " is not a JSON object");
    }
}

// Every field is optional. An entry that is not an object, or a facets or examples value that is
// not an object, throws; decodeKnowledgeBase then drops every entry.
KBEntry decodeEntry(const json& j) {
    requireObject(j, "knowledge-base entry");
    KBEntry e;
    e.Type = textField(j, "type");
    e.Category = textField(j, "category");
    e.TitlePL = textField(j, "title_pl");
    e.TitleEN = textField(j, "title_en");
    e.InstructionPL = textField(j, "instruction_pl");
    e.InstructionEN = textField(j, "instruction_en");
    e.ChecksPL = textList(j, "checks_pl");
    e.NoTaxAdvicePL = textField(j, "no_tax_advice_pl");
    e.SourceURL = textField(j, "source_url");
    // A null facets or examples value counts as absent, like a missing key.
    if (auto it = j.find("facets"); it != j.end() && !it->is_null()) {
        requireObject(*it, "facets");
        for (const auto& [name, value] : it->items()) {
            e.Facets.emplace(name, decodeFacet(value));
        }
    }
    if (auto it = j.find("examples"); it != j.end() && !it->is_null()) {
        requireObject(*it, "examples");
        e.Examples.Valid = textField(*it, "valid");
        e.Examples.Invalid = textField(*it, "invalid");
    }
    return e;
}

// The table is decoded on the first call and, as a function-local static, initialised once even
// under concurrent first calls. No error sink is passed, so a damaged file just leaves the table
// empty and every lookup misses.
const ContextTable& elementContexts() {
    static const ContextTable table = decodeElementContexts(embedded::hints_element_contexts_json(), nullptr);
    return table;
}

const TypeTable& elementTypes() {
    static const TypeTable table = decodeElementTypes(embedded::hints_element_types_json(), nullptr);
    return table;
}

}  // namespace

// Any exception, whether a parse error or a value of the wrong kind, abandons the partly built
// local table and returns an empty one, so callers never see half a file.
ContextTable decodeElementContexts(std::string_view text, std::string* error) {
    try {
        json root = json::parse(text);
        requireObject(root, "element contexts");
        ContextTable table;
        for (const auto& [element, sections] : root.items()) {
            requireObject(sections, "element context");
            // operator[] creates the element's map even when it has no sections. An element given
            // as {} is therefore present with no texts, and LookupElementContext returns nullptr
            // for it.
            auto& bySection = table[element];
            for (const auto& [section, record] : sections.items()) {
                requireObject(record, "element context section");
                // Missing texts become empty strings rather than failing the file.
                bySection[section] = ElementContext{textField(record, "problem_pl"), textField(record, "problem_en"),
                                                    textField(record, "fix_pl"), textField(record, "fix_en")};
            }
        }
        return table;
    } catch (const std::exception& e) {
        if (error) {
            *error = e.what();
        }
        return {};
    }
}

// Unlike the other two decoders, this one keeps its error inside the result, prefixed, so the
// static returned by LoadKnowledgeBase carries it.
KnowledgeBase decodeKnowledgeBase(std::string_view text) {
    KnowledgeBase kb;
    try {
        json root = json::parse(text);
        requireObject(root, "knowledge base");
        for (const auto& [type, entry] : root.items()) {
            kb.entries.emplace(type, decodeEntry(entry));
        }
    } catch (const std::exception& e) {
        // Entries decoded before the failing one are dropped, so a non-empty error always comes
        // with an empty table.
        kb.entries.clear();
        kb.error = std::string("decoding knowledge base: ") + e.what();
    }
    return kb;
}

// The whole file must be an object whose values are all strings; get throws json::exception on
// anything else, and only that exception type is caught here.
TypeTable decodeElementTypes(std::string_view text, std::string* error) {
    try {
        return json::parse(text).get<TypeTable>();
    } catch (const json::exception& e) {
        if (error) {
            *error = e.what();
        }
        return {};
    }
}

// std::less<> lets the string_view search without building a std::string; the pointer stays valid
// as long as the KnowledgeBase lives.
const KBEntry* KnowledgeBase::Find(std::string_view type) const {
    auto it = entries.find(type);
    return it == entries.end() ? nullptr : &it->second;
}

const KnowledgeBase& LoadKnowledgeBase() {
    static const KnowledgeBase kb = decodeKnowledgeBase(embedded::hints_knowledge_base_json());
    return kb;
}

// This is a plain substring search in that fixed order, so a path holding both Podmiot2 and
// Podmiot1 yields Podmiot1. The returned view points at a string literal, not into xpath.
std::string_view extractXPathSection(std::string_view xpath) {
    for (std::string_view section : {"Podmiot1", "Podmiot2", "Podmiot3"}) {
        if (xpath.find(section) != std::string_view::npos) {
            return section;
        }
    }
    return {};
}

// The element name is stripped of its prefix, but the XPath is searched as given. A section named
// by the path but missing from the entry falls back to _default.
const ElementContext* LookupElementContext(std::string_view element, std::string_view xpath) {
    const ContextTable& table = elementContexts();
    auto it = table.find(normalizeNamespace(element));
    if (it == table.end()) {
        return nullptr;
    }
    const auto& sections = it->second;
    if (std::string_view section = extractXPathSection(xpath); !section.empty()) {
        if (auto s = sections.find(section); s != sections.end()) {
            return &s->second;
        }
    }
    auto d = sections.find("_default");
    return d == sections.end() ? nullptr : &d->second;
}

// The returned view points into the process-wide static table and stays valid for the rest of the
// run.
std::string_view GetElementType(std::string_view name) {
    const TypeTable& table = elementTypes();
    auto it = table.find(name);
    return it == table.end() ? std::string_view{} : std::string_view{it->second};
}

std::string facetValue(const FacetMap& facets, std::string_view name) {
    auto it = facets.find(name);
    if (it == facets.end() || it->second.kind != FacetValue::Kind::Text) {
        return {};
    }
    return it->second.text;
}

// The items are returned as a copy. An enumeration whose items were all non-strings yields an
// empty vector, not nullopt.
std::optional<std::vector<std::string>> enumValues(const FacetMap& facets) {
    auto it = facets.find("enumeration");
    if (it == facets.end() || it->second.kind != FacetValue::Kind::List) {
        return std::nullopt;
    }
    return it->second.items;
}

}  // namespace valmoro::hints
