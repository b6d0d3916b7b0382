// The schema-error suggestion table and the dynamic texts before it.
#include "hints/suggestions.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <memory>

#include "hints/evidence.hpp"

namespace valmoro::hints {
namespace {

// The structural-error code that nine of the ten rows are bound to; only the encoding row uses
// another code.
constexpr const char* kSchemaCode = "FA3-XSD-E001";

// In priority order. "\b" is RE2's ASCII word boundary, so "NIPNabywcy" in an
// XPath does not count as a NIP field.
const std::vector<HintMapping>& suggestionRules() {
    // The table is built once, on the first call. orderedRules copies and sorts it, so the order
    // written here does not decide matching.
    static const std::vector<HintMapping> rows{
        {"PL-NIP-001", 1, kSchemaCode, "", R"((?i)\bNIP\b)",
         "NIP musi mieć dokładnie 10 cyfr, bez spacji i myślników.",
         "NIP must have exactly 10 digits, no spaces or dashes."},
        {"PL-DATE-001", 2, kSchemaCode, "(?i)(xs:date|date|YYYY-MM-DD)", "(?i)Data",
         "Data musi mieć format RRRR-MM-DD i być poprawną datą kalendarzową.",
         "Date must have the format YYYY-MM-DD and be a valid calendar date."},
        {"PL-REQ-001", 3, kSchemaCode, "(?i)Missing child element", "",
         "Brakuje wymaganego elementu. Uzupełnij wymagane pole.",
         "Missing required element. Fill in the required field."},
        {"PL-ENUM-001", 4, kSchemaCode, "(?i)facet 'enumeration'|enumeration", "",
         "Wartość pola musi być jedną z dozwolonych wartości.",
         "Field value must be one of the allowed values."},
        {"PL-NUM-001", 5, kSchemaCode, "(?i)(xs:decimal|decimal|[0-9]+,[0-9]+)", "",
         "Użyj formatu liczbowego z kropką jako separatorem dziesiętnym (np. 1234.56).",
         "Use decimal format with a dot as the separator (e.g., 1234.56)."},
        {"PL-AMOUNT-001", 6, kSchemaCode, "", "(?i)(Kwota|Suma|Razem|Netto|Brutto|VAT|Podatek)",
         "Pole kwoty/sumy jest wymagane i musi być poprawną liczbą.",
         "Amount/sum field is required and must be a valid number."},
        {"PL-ENC-001", 7, "FA3-ENC-E001", "(?i)UTF-8", "",
         "Plik musi być zapisany w kodowaniu UTF-8 bez nieprawidłowych znaków.",
         "File must be saved in UTF-8 encoding without invalid characters."},
        {"PL-ORDER-001", 8, kSchemaCode, "(?i)This element is not expected", "",
         "Elementy muszą występować w wymaganej kolejności.",
         "Elements must appear in the required order."},
        {"PL-LEN-001", 9, kSchemaCode,
         "(?i)facet 'maxLength'|facet 'minLength'|allowed length|minimum length|maximum length", "",
         "Długość wartości przekracza dopuszczalny zakres (min/max liczby znaków).",
         "Value length exceeds the allowed range (min/max character count)."},
        {"PL-PAT-001", 10, kSchemaCode, "(?i)facet 'pattern'|pattern", "",
         "Wartość pola nie pasuje do wymaganego formatu.",
         "Field value does not match the required format."},
    };
    return rows;
}

// A row with its patterns compiled (absent pattern: nullptr).
struct CompiledRule {
    // Points into the static vector held by orderedRules, which lives for the whole process.
    const HintMapping* row;
    std::unique_ptr<RE2> msg;
    std::unique_ptr<RE2> xpath;
};

// An empty pattern compiles to nullptr, which matches() treats as always true. Each pattern is
// compiled once here rather than once per message.
std::unique_ptr<RE2> compile(const std::string& pattern) {
    return pattern.empty() ? nullptr : std::make_unique<RE2>(pattern);
}

// The rules are compiled lazily on the first suggestion, in orderedRules order, so iterating them
// follows priority order.
const std::vector<CompiledRule>& compiledRules() {
    static const std::vector<CompiledRule> rules = [] {
        std::vector<CompiledRule> out;
        for (const HintMapping& row : orderedRules()) {
            out.push_back({&row, compile(row.MsgPattern), compile(row.XPathPattern)});
        }
        return out;
    }();
    return rules;
}

// PartialMatch searches anywhere in the text, so a pattern need not cover the whole message or
// path.
bool matches(const RE2* re, std::string_view text) { return re == nullptr || RE2::PartialMatch(text, *re); }

// Texts per facet: Polish and English before and after the evidence's limit; a
// row without a limit has empty "after" parts and takes no limit.
struct FacetText {
    std::string_view facet;
    std::string_view plBefore, plAfter;
    std::string_view enBefore, enAfter;
    bool withLimit;
};

// Rows are looked up by the facet that the evidence parser found. A facet without a row, such as
// union, length or minExclusive, yields no dynamic text, and the table below answers instead.
constexpr std::array<FacetText, 8> kFacetTexts{{
    {"pattern", "Wartość pola nie pasuje do wymaganego formatu (wzorca)", "",
     "Field value does not match the required format (pattern)", "", false},
    {"maxLength", "Wartość jest za długa (maksymalnie ", " znaków)", "Value is too long (maximum ", " characters)", true},
    {"minLength", "Wartość jest za krótka (minimum ", " znaków)", "Value is too short (minimum ", " characters)", true},
    {"enumeration", "Wartość pola nie znajduje się na liście dozwolonych wartości", "",
     "Field value is not one of the allowed values", "", false},
    {"totalDigits", "Zbyt duża łączna liczba cyfr (maksymalnie ", ")", "Too many total digits (maximum ", ")", true},
    {"maxInclusive", "Wartość przekracza dopuszczalne maksimum (", ")", "Value exceeds allowable maximum (", ")", true},
    {"minInclusive", "Wartość jest poniżej dopuszczalnego minimum (", ")", "Value is below allowable minimum (", ")", true},
    {"fractionDigits", "Zbyt duża liczba miejsc po przecinku (maksymalnie ", ")", "Too many decimal places (maximum ",
     ")", true},
}};

Suggestion suggest(std::string_view code, std::string_view message, std::string_view xpath, bool polish) {
    // A dynamic text wins over every table row, whatever the code or XPath; the table is consulted
    // only when the message's evidence gives nothing.
    std::string dynamic = buildDynamicSuggestion(message, polish ? "pl" : "en");
    if (!dynamic.empty()) {
        return {std::move(dynamic), "DYNAMIC"};
    }
    for (const CompiledRule& rule : compiledRules()) {
        const HintMapping& row = *rule.row;
        // A row's code must equal the caller's code exactly, while a row with an empty code would
        // accept any code.
        if (!row.ErrorCode.empty() && row.ErrorCode != code) {
            continue;
        }
        if (!matches(rule.msg.get(), message) || !matches(rule.xpath.get(), xpath)) {
            continue;
        }
        // The first matching row in priority order wins. With code FA3-ENC-E001 only PL-ENC-001
        // can match, because every other row is bound to FA3-XSD-E001.
        return {polish ? row.SuggestionPL : row.SuggestionEN, row.ID};
    }
    // No row matched, so both the text and the ID are empty.
    return {};
}

}  // namespace

const std::vector<HintMapping>& orderedRules() {
    // stable_sort with ID as the tie-break fixes the order even when two rows share a priority;
    // sorting a copy leaves the source table untouched.
    static const std::vector<HintMapping> ordered = [] {
        std::vector<HintMapping> rows = suggestionRules();
        std::stable_sort(rows.begin(), rows.end(), [](const HintMapping& a, const HintMapping& b) {
            return a.Priority != b.Priority ? a.Priority < b.Priority : a.ID < b.ID;
        });
        return rows;
    }();
    return ordered;
}

std::string buildDynamicSuggestion(std::string_view message, std::string_view lang) {
    // Only the exact "pl" selects Polish; "PL" or "pl-PL" give English.
    const bool polish = lang == "pl";
    SchemaErrorEvidence ev = ParseLibxml2Evidence(message);
    // Only the first expected element is named, even when the evidence lists several.
    if (ev.Facet == "minOccurs" && !ev.Expected.empty()) {
        return (polish ? "Brak wymaganego elementu: " : "Missing required element: ") + ev.Expected.front();
    }
    // Only an element named exactly NIP gets this text; other pattern failures fall through to the
    // generic pattern row below.
    if (ev.Facet == "pattern" && ev.Element == "NIP") {
        return polish ? "Nieprawidłowy NIP (10 cyfr, bez separatorów)" : "Invalid NIP (10 digits, no separators)";
    }
    for (const FacetText& row : kFacetTexts) {
        if (row.facet != ev.Facet) {
            continue;
        }
        std::string out(polish ? row.plBefore : row.enBefore);
        // Constraint is inserted verbatim, so a maxLength message with limit 256 gives "Value is
        // too long (maximum 256 characters)".
        if (row.withLimit) {
            out += ev.Constraint;
            out += polish ? row.plAfter : row.enAfter;
        }
        return out;
    }
    return {};
}

// Both entry points share one path and differ only in the language of the text; the ID is the same
// in either.
Suggestion SuggestPL(std::string_view code, std::string_view message, std::string_view xpath) {
    return suggest(code, message, xpath, true);
}

Suggestion SuggestEN(std::string_view code, std::string_view message, std::string_view xpath) {
    return suggest(code, message, xpath, false);
}

}  // namespace valmoro::hints
