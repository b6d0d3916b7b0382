// The run-time values the guidance rows insert into their texts (the "${name}"
// placeholders of data/guidance.json): values cut from the reason code or read
// from the invoice, and the dates of the date hints. Each row names its value
// source; the guidance table resolves the names once, when it is loaded.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valmoro::logic {

class RuleContext;

// Placeholder name → value.
using GuidanceVars = std::vector<std::pair<std::string, std::string>>;

// What a value source may read.
struct GuidanceInput {
    std::string_view Code;    // the reason code as the evaluator returned it
    std::string_view Key;     // the table key cut from it
    std::string_view Detail;  // the code without its row name and "|" (ordered rows), else the code
    const RuleContext& Invoice;
};

using GuidanceParamsFn = void (*)(const GuidanceInput& in, GuidanceVars& out);

struct GuidanceParamsSource {
    std::string_view Name;
    GuidanceParamsFn Compute;
    std::span<const std::string_view> Provides;  // the placeholder names it sets
};

// The value source of that name, or nullptr.
const GuidanceParamsSource* FindGuidanceParams(std::string_view name);

// Evidence builders and hint builders by the names the table uses.
using GuidanceTextBuilder = std::string (*)(const RuleContext&);
GuidanceTextBuilder FindEvidenceBuilder(std::string_view name);
GuidanceTextBuilder FindHintBuilder(std::string_view name);

}  // namespace valmoro::logic
