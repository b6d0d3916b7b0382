// The warning about --rules IDs that name no rule. Unknown IDs are not an
// error: they simply match nothing, but a typo should not go unnoticed.
#include <algorithm>
#include <cstdio>

#include "cmd/options.hpp"
#include "logic/registry.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::cmd {

std::vector<std::string> unknownRuleIDs(std::string_view raw, const logic::Registry& registry) {
    std::vector<std::string> unknown;
    for (auto& id : parseRuleFilterIDs(raw)) {
        // Inactive rules count as known: they are real rules, merely switched off.
        if (logic::FindRule(registry, id) == nullptr) unknown.push_back(std::move(id));
    }
    std::sort(unknown.begin(), unknown.end());
    return unknown;
}

void warnUnknownRuleIDs(std::string_view raw, bool quiet) {
    if (quiet || textutil::IsBlank(raw)) return;
    const std::optional<logic::Registry> registry = logic::LoadEmbeddedRegistry();
    if (!registry) return;  // the profile step reports an unloadable registry
    const std::vector<std::string> unknown = unknownRuleIDs(raw, *registry);
    if (unknown.empty()) return;
    std::string joined;
    for (const auto& id : unknown) {
        if (!joined.empty()) joined += ", ";
        joined += id;
    }
    std::fprintf(stderr, "Warning: unknown rule IDs ignored: %s\n", joined.c_str());
}

}  // namespace valmoro::cmd
