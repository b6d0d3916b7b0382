// The short-hint table: one row per facet, with fixed texts for the identifier
// and code types whose generic wording would say too little.
#include "hints/short_hint.hpp"

#include <array>
#include <charconv>
#include <optional>

namespace valmoro::hints {
namespace {

// A type-specific hint that replaces the generic wording; which facet it serves is decided by the
// table that holds it.
struct TypeText {
    std::string_view type;
    std::string_view pl;
    std::string_view en;
};

// Consulted only for the enumeration facet, matched by exact type name; the option count and the
// allowed values are still attached as for any other type.
constexpr std::array<TypeText, 5> kTypeEnumHints{{
    {"TKodKraju", "Nieprawidłowy kod kraju (2 litery)", "Invalid country code (2 letters)"},
    {"TKodKrajuWydania", "Nieprawidłowy kod kraju (2 litery)", "Invalid country code (2 letters)"},
    {"TKodKrajuUrodzenia", "Nieprawidłowy kod kraju (2 litery)", "Invalid country code (2 letters)"},
    {"TKodWaluty", "Nieprawidłowy kod waluty (3 litery)", "Invalid currency code (3 letters)"},
    {"TKodyKrajowUE", "Nieprawidłowy kod kraju UE (2 litery)", "Invalid EU country code (2 letters)"},
}};

// Consulted only for the pattern facet; an unlisted type gets the generic format wording built
// from its knowledge-base title.
constexpr std::array<TypeText, 4> kTypePatternHints{{
    {"TNrNIP", "NIP: tylko 10 cyfr (bez myślników)", "NIP: 10 digits only (no dashes)"},
    {"TNrPESEL", "PESEL: dokładnie 11 cyfr", "PESEL: exactly 11 digits"},
    {"TNrREGON", "REGON: 9 lub 14 cyfr", "REGON: 9 or 14 digits"},
    {"TNrKRS", "KRS: dokładnie 10 cyfr", "KRS: exactly 10 digits"},
}};

// A linear scan comparing exact, case-sensitive names; the returned pointer refers into the static
// constexpr array.
template <std::size_t N>
const TypeText* findType(const std::array<TypeText, N>& table, std::string_view type) {
    for (const TypeText& row : table) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}

// Facets whose hint quotes their own value: facet, Polish and English format
// (one "%s" each).
struct ValueRow {
    std::string_view facet;
    std::string_view pl;
    std::string_view en;
};

// A facet not listed here and not pattern, union or enumeration gets an empty hint, for example
// maxExclusive or whiteSpace.
constexpr std::array<ValueRow, 8> kValueRows{{
    {"fractionDigits", "Za dużo miejsc po przecinku (max %s)", "Too many decimal places (max %s)"},
    {"totalDigits", "Za dużo cyfr (max %s)", "Too many digits (max %s)"},
    {"maxLength", "Za długa wartość (max %s zn.)", "Value too long (max %s chars)"},
    {"minLength", "Za krótka wartość (min %s zn.)", "Value too short (min %s chars)"},
    {"length", "Wymagana długość: %s zn.", "Required length: %s chars"},
    {"maxInclusive", "Wartość przekracza maksimum (%s)", "Value exceeds maximum (%s)"},
    {"minInclusive", "Wartość poniżej minimum (%s)", "Value below minimum (%s)"},
    {"minExclusive", "Wartość musi być większa niż %s", "Value must be greater than %s"},
}};

// Replaces the first "%s" of a format.
std::string format1(std::string_view fmt, std::string_view value) {
    // Only the first placeholder is replaced and the value is inserted verbatim, so a "%s" inside
    // the value is not expanded again; a format without "%s" comes back unchanged.
    std::string out(fmt);
    if (auto at = out.find("%s"); at != std::string::npos) {
        out.replace(at, 2, value);
    }
    return out;
}

// 24 bytes hold any 64-bit unsigned value, which has at most 20 digits.
std::string decimal(std::size_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

bool isGenericTitle(std::string_view title) { return title.empty() || title == "Wartość" || title == "Tekst"; }

// "Nieprawidłowy format (Kod SWIFT (BIC))": a generic Polish title says nothing,
// so the type name stands in for it.
std::string labelPL(std::string_view typeName, const KBEntry& e) {
    return std::string(isGenericTitle(e.TitlePL) ? typeName : std::string_view(e.TitlePL));
}

// Only an empty English title falls back to the type name; there is no generic-title list for
// English.
std::string labelEN(std::string_view typeName, const KBEntry& e) {
    return std::string(e.TitleEN.empty() ? typeName : std::string_view(e.TitleEN));
}

// An enumeration's label reads "pola X"; a generic title or the list title adds nothing, so only
// "pola" remains, as in "Niedozwolona wartość pola (5 opcji)".
std::string fieldLabelPL(const KBEntry& e) {
    if (isGenericTitle(e.TitlePL) || e.TitlePL == "Wartość z listy") {
        return "pola";
    }
    return "pola " + e.TitlePL;
}

std::string fieldLabelEN(const KBEntry& e) { return e.TitleEN.empty() ? "field" : "field " + e.TitleEN; }

}  // namespace

ShortHint BuildShortHint(std::string_view typeName, std::string_view facet, const KBEntry& entry,
                         std::string_view reportedLimit) {
    ShortHint hint;
    // Value facets are tried first. A matching row ends the search even when no value is found,
    // and the hint is then returned empty.
    for (const ValueRow& row : kValueRows) {
        if (row.facet != facet) {
            continue;
        }
        // The reported limit replaces the type's value only when the type has a value. With
        // maxLength 256 in the knowledge base and a reported 9, the hint reads "Value too long
        // (max 9 chars)"; a type with no maxLength gives no hint.
        std::string v = facetValue(entry.Facets, facet);
        if (!v.empty() && !reportedLimit.empty()) {
            v = reportedLimit;
        }
        if (!v.empty()) {
            hint.PL = format1(row.pl, v);
            hint.EN = format1(row.en, v);
            // Params records the value actually quoted, keyed by the facet name.
            hint.Params.emplace(std::string(facet), v);
        }
        return hint;
    }
    if (facet == "pattern") {
        if (const TypeText* row = findType(kTypePatternHints, typeName)) {
            hint.PL = row->pl;
            hint.EN = row->en;
        } else {
            hint.PL = "Nieprawidłowy format (" + labelPL(typeName, entry) + ")";
            hint.EN = "Invalid format (" + labelEN(typeName, entry) + ")";
        }
    } else if (facet == "union") {
        hint.PL = "Wartość nie pasuje do formatu (" + labelPL(typeName, entry) + ")";
        hint.EN = "Value doesn't match format (" + labelEN(typeName, entry) + ")";
    } else if (facet == "enumeration") {
        // A missing or non-list enumeration counts as zero options, so the generic text reads "(0
        // opcji)".
        std::vector<std::string> allowed = enumValues(entry.Facets).value_or(std::vector<std::string>{});
        std::string count = decimal(allowed.size());
        if (const TypeText* row = findType(kTypeEnumHints, typeName)) {
            hint.PL = row->pl;
            hint.EN = row->en;
        } else {
            hint.PL = "Niedozwolona wartość " + fieldLabelPL(entry) + " (" + count + " opcji)";
            hint.EN = "Invalid value for " + fieldLabelEN(entry) + " (" + count + " options)";
        }
        // The count and the allowed values are set for the listed code types too, even though
        // their fixed text quotes neither.
        hint.Params.emplace("enumeration", count);
        hint.Allowed = std::move(allowed);
    }
    return hint;
}

}  // namespace valmoro::hints
