// Rewrites the structural errors of a run into explanations a bookkeeper can act
// on: completes each error's schema details from its raw libxml2 message and the
// element-to-type map, then picks its bilingual message and suggestion from the
// per-element texts, the fixed texts for malformed XML, missing elements and
// bounds, the per-type knowledge base and, last, the suggestion table.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "report/model.hpp"

namespace valmoro::hints {

// Changes only the files' Errors, in place; adds no hints and never fails.
void ApplyHints(report::ValidationResult& result);
// The same for one error (what ApplyHints does to each).
void applyHintsToError(report::ValidationError& error);

struct FacetSuggestion {
    std::string PL;
    std::string EN;
};

// "Zaokrąglij wartość do maksymalnie 2 miejsc po przecinku." for fractionDigits
// with {"fractionDigits": "2"}; the parameter is the map's value under the facet,
// else any non-empty value of the map.
FacetSuggestion buildFacetSuggestion(std::string_view facet, const std::map<std::string, std::string>& params);

// An example as a suggestion quotes it: longer than 64 bytes, its first 61 bytes
// (never splitting a UTF-8 sequence) and "...".
std::string exampleForSuggestion(const std::string& example);

// The first text contains the second, both in Unicode lower case.
bool langContains(std::string_view text, std::string_view part);

}  // namespace valmoro::hints
