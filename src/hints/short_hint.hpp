// One-line bilingual hints for a violated facet of a knowledge-base type
// ("Za dużo miejsc po przecinku (max 2)"), with the facet's parameter and the
// type's allowed values, so an error can say what the limit is without the
// schema's own wording.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hints/knowledge.hpp"

namespace valmoro::hints {

struct ShortHint {
    std::string PL;  // empty: there is no short hint for this facet and type
    std::string EN;
    std::map<std::string, std::string> Params;  // facet name -> its parameter; empty when none
    std::vector<std::string> Allowed;           // allowed values; empty when none
};

// reportedLimit, when not empty, is the limit the validator itself reported; it
// outranks the type's value, because an element may narrow its type (BDO is a
// 256-character text type restricted to 9 characters).
ShortHint BuildShortHint(std::string_view typeName, std::string_view facet, const KBEntry& entry,
                         std::string_view reportedLimit = {});

}  // namespace valmoro::hints
