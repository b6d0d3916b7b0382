// Fallback texts for a structural error that the knowledge files do not explain:
// a text built from the schema message itself (the missing element, the broken
// limit), else the first row of a small table matched against the error code,
// the raw message and the XPath.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace valmoro::hints {

// One row of the suggestion table. An empty pattern imposes no condition.
struct HintMapping {
    std::string ID;
    int Priority = 0;  // lower first
    std::string ErrorCode;  // the row applies only to this code when not empty
    std::string MsgPattern;
    std::string XPathPattern;
    std::string SuggestionPL;
    std::string SuggestionEN;
};

// A suggestion and what produced it: "DYNAMIC", a row ID, or both empty.
struct Suggestion {
    std::string Text;
    std::string ID;
};

Suggestion SuggestPL(std::string_view code, std::string_view message, std::string_view xpath);
Suggestion SuggestEN(std::string_view code, std::string_view message, std::string_view xpath);

// The table sorted by priority, then ID (built once).
const std::vector<HintMapping>& orderedRules();

// The text built from the message's evidence; "pl" selects Polish, anything else
// English; empty when the message gives nothing to say.
std::string buildDynamicSuggestion(std::string_view message, std::string_view lang);

}  // namespace valmoro::hints
