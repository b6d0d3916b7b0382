// --list-rules and --version: the active business rules of the embedded
// registry with their legal references (text table or JSON), and the program,
// schema-set and rule-count identity block. Both only print; they validate nothing.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/commands.hpp"
#include "logic/registry/registry.hpp"
#include "schema/loaded_schemas.hpp"
#include "schema/loader.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::cmd {
namespace {

constexpr std::string_view kSchemaVersion = "FA(3) 1-0E";
constexpr std::size_t kDescriptionWidth = 49;
constexpr std::size_t kDescriptionCut = 46;

struct RuleEntry {
    std::string id;
    std::string description;
    std::string sourceArticle;
    std::string status;
    std::string scope;  // "single_file" or "batch"
    // What a user deciding on a preset or a --disable-rule needs to know: the
    // tag the presets select by, whether KSeF itself refuses what the rule
    // finds (absent: the registry does not say) and whether it may be switched off.
    std::string tag;
    std::optional<bool> ksefEnforced;
    bool disableable = false;
};

struct RuleCounts {
    int total = 0;
    int singleFile = 0;
    int batch = 0;
    std::string registryVersion;
};

// The listing and the counts use the same test: active single-file rules that
// the dispatcher may evaluate, and active batch rules.
std::vector<RuleEntry> listedRules(const logic::Registry& registry) {
    std::vector<RuleEntry> entries;
    for (const auto& rule : registry.Rules) {
        if (!rule.Active) continue;
        std::string scope;
        if (logic::IsRuleEnforceable(rule)) {
            scope = "single_file";
        } else if (rule.Classification == "BATCH_CHECK") {
            scope = "batch";
        } else {
            continue;
        }
        entries.push_back({rule.RuleID, rule.TitleEN, rule.SourceRef, rule.AuditStatus, std::move(scope),
                           rule.ClassificationTag, rule.KsefEnforced, rule.Disableable});
    }
    return entries;
}

RuleCounts countActiveRules() {
    auto registry = logic::LoadEmbeddedRegistry();
    if (!registry) return {};
    RuleCounts counts;
    for (const auto& entry : listedRules(*registry)) {
        ++counts.total;
        ++(entry.scope == "batch" ? counts.batch : counts.singleFile);
    }
    counts.registryVersion = registry->RegistryVersion;
    return counts;
}

// Pads on the right to `width` characters (code points, an invalid byte
// counting as one); longer values are left whole.
std::string padRight(std::string_view text, std::size_t width) {
    std::string out(text);
    const std::size_t runes = textutil::RuneCount(text);
    if (runes < width) out.append(width - runes, ' ');
    return out;
}

std::string tableRow(std::string_view id, std::string_view scope, std::string_view tag, std::string_view ksef,
                     std::string_view disable, std::string_view description, std::string_view legal) {
    std::string row = padRight(id, 16);
    row += ' ';
    row += padRight(scope, 12);
    row += ' ';
    row += padRight(tag, 14);
    row += ' ';
    row += padRight(ksef, 5);
    row += ' ';
    row += padRight(disable, 8);
    row += ' ';
    row += padRight(description, 50);
    row += ' ';
    row += legal;
    row += '\n';
    return row;
}

// Long descriptions are cut by bytes, as the column was laid out for ASCII titles.
std::string shortDescription(const std::string& description) {
    if (description.size() <= kDescriptionWidth) return description;
    return description.substr(0, kDescriptionCut) + "...";
}

std::string textListing(const logic::Registry& registry, const std::vector<RuleEntry>& entries) {
    int single = 0;
    int batch = 0;
    for (const auto& e : entries) ++(e.scope == "batch" ? batch : single);
    std::string out = "Valmoro - Active Business Rules (" + std::to_string(entries.size()) +
                      " total: " + std::to_string(single) + " single-file + " + std::to_string(batch) +
                      " batch)\n";
    out += "Registry: " + registry.RegistryVersion + " | Schema: " + std::string(kSchemaVersion) + "\n\n";
    out += tableRow("ID", "Scope", "Tag", "KSeF", "Disable", "Description", "Legal Basis");
    out += tableRow(std::string(15, '-'), std::string(11, '-'), std::string(13, '-'), std::string(4, '-'),
                    std::string(7, '-'), std::string(49, '-'), std::string(25, '-'));
    for (const auto& e : entries) {
        const std::string_view ksef = !e.ksefEnforced ? "-" : *e.ksefEnforced ? "yes" : "no";
        out += tableRow(e.id, e.scope, e.tag, ksef, e.disableable ? "yes" : "no", shortDescription(e.description),
                        e.sourceArticle);
    }
    return out;
}

// Two-space indentation, "<", ">" and "&" left as they are, invalid UTF-8
// replaced, and the line and paragraph separators escaped so that the output
// stays valid inside JavaScript too.
std::string jsonListing(const logic::Registry& registry, const std::vector<RuleEntry>& entries) {
    nlohmann::ordered_json doc;
    doc["registry_version"] = registry.RegistryVersion;
    doc["schema_version"] = kSchemaVersion;
    doc["rules_count"] = entries.size();
    if (entries.empty()) {
        doc["rules"] = nullptr;  // with nothing listed the list is written as null, its established JSON form
    } else {
        auto& rules = doc["rules"] = nlohmann::ordered_json::array();
        for (const auto& e : entries) {
            nlohmann::ordered_json ksef = nullptr;
            if (e.ksefEnforced) ksef = *e.ksefEnforced;
            rules.push_back({{"id", e.id},
                             {"description", e.description},
                             {"source_article", e.sourceArticle},
                             {"status", e.status},
                             {"scope", e.scope},
                             {"classification_tag", e.tag},
                             {"ksef_enforced", ksef},
                             {"disableable", e.disableable}});
        }
    }
    std::string text = doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    for (const auto& [raw, escaped] : {std::pair{"\u2028", "\\u2028"}, std::pair{"\u2029", "\\u2029"}}) {
        for (std::size_t at = text.find(raw); at != std::string::npos; at = text.find(raw, at + 6)) {
            text.replace(at, 3, escaped);
        }
    }
    return text + "\n";
}

std::string biErr(std::string_view pl, std::string_view en) {
    return "Błąd: " + std::string(pl) + "\nError: " + std::string(en);
}

}  // namespace

void ListRules(const std::vector<std::string>& args) {
    std::string format = "text";
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--format") format = textutil::ToLower(args[i + 1]);
    }
    std::string error;
    auto registry = logic::LoadEmbeddedRegistry(&error);
    if (!registry) {
        const std::string message =
            biErr("Ładowanie rejestru nie powiodło się: " + error, "Error loading registry: " + error) + "\n";
        std::fputs(message.c_str(), stderr);
        std::exit(11);
    }
    const auto entries = listedRules(*registry);
    const std::string out = format == "json" ? jsonListing(*registry, entries) : textListing(*registry, entries);
    std::cout << out;
}

void PrintVersion() {
    std::string out = "valmoro " + std::string(VALMORO_VERSION) + "\n";
    out += "Ruleset: " + std::string(schema::kRulesetID) + "\n";
    auto schemas = schema::NewLoader().Load();
    out += "Schema SHA-256: " + (schemas ? schemas->MainSHA256 : std::string("error loading schema")) + "\n";
    const RuleCounts counts = countActiveRules();
    out += "Business Rules: " + std::to_string(counts.total) + " active (" + std::to_string(counts.singleFile) +
           " single-file + " + std::to_string(counts.batch) + " batch) (registry v" + counts.registryVersion + ")\n";
    std::cout << out;
}

}  // namespace valmoro::cmd
