// The warning about --rules IDs that name no rule. Unknown IDs are not an
// error: they simply match nothing, but a typo should not go unnoticed.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cmd/options.hpp"
#include "logic/registry/registry.hpp"

namespace valmoro::cmd {

std::vector<std::string> unknownRuleIDs(const std::set<std::string>& filter, const logic::Registry& registry) {
    std::vector<std::string> unknown;
    for (const std::string& id : filter) {
        // Inactive rules count as known: they are real rules, merely switched off.
        if (logic::FindRule(registry, id) == nullptr) unknown.push_back(id);
    }
    return unknown;  // the set's order is byte-wise already
}

void warnUnknownRuleIDs(const std::set<std::string>& filter, bool quiet) {
    if (quiet || filter.empty()) return;
    const std::optional<logic::Registry> registry = logic::LoadEmbeddedRegistry();
    if (!registry) return;  // the profile step reports an unloadable registry
    const std::vector<std::string> unknown = unknownRuleIDs(filter, *registry);
    if (unknown.empty()) return;
    std::string joined;
    for (const auto& id : unknown) {
        if (!joined.empty()) joined += ", ";
        joined += id;
    }
    std::fprintf(stderr, "Warning: unknown rule IDs ignored: %s\n", joined.c_str());
}

}  // namespace valmoro::cmd
