// The --rules IDs that name no rule. A few unknown IDs among known ones are a
// typo worth a warning: they simply match nothing. A list of only unknown IDs
// would evaluate no rule and fail every file, so it is refused up front.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cmd/options.hpp"
#include "logic/registry/registry.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::cmd {

namespace {

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) {
        if (!out.empty()) out += ", ";
        out += id;
    }
    return out;
}

}  // namespace

std::vector<std::string> unknownRuleIDs(const std::set<std::string>& filter, const logic::Registry& registry) {
    std::vector<std::string> unknown;
    for (const std::string& id : filter) {
        // Inactive rules count as known: they are real rules, merely switched off.
        if (logic::FindRule(registry, id) == nullptr) unknown.push_back(id);
    }
    return unknown;  // the set's order is byte-wise already
}

std::optional<errors::ExitCode> checkRuleFilter(const std::set<std::string>& filter, bool quiet) {
    if (filter.empty()) return std::nullopt;
    const std::optional<logic::Registry> registry = logic::LoadEmbeddedRegistry();
    if (!registry) return std::nullopt;  // the profile step reports an unloadable registry
    const std::vector<std::string> unknown = unknownRuleIDs(filter, *registry);
    if (unknown.empty()) return std::nullopt;
    if (unknown.size() == filter.size()) {
        std::fprintf(stderr,
                     "Błąd / Error: --rules nie wskazuje zadnej znanej reguly / --rules names no known rule: %s\n",
                     textutil::EscapeControls(joined(unknown)).c_str());
        return errors::kExitUsage;
    }
    if (!quiet) {
        std::fprintf(stderr, "Warning: unknown rule IDs ignored: %s\n", textutil::EscapeControls(joined(unknown)).c_str());
    }
    return std::nullopt;
}

}  // namespace valmoro::cmd
