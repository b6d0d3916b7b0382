// The profile step of a validate run and the --show-profile listing.
#include "config/run_profile.hpp"

#include "config/file.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::config {

namespace {

// Messages quote a path or a value from a file on one console line each.
std::string shown(std::string_view text) { return textutil::EscapeControls(text); }

}  // namespace

std::vector<RuleEntry> RuleEntriesFromRegistry(const logic::Registry& registry) {
    std::vector<RuleEntry> entries;
    entries.reserve(registry.Rules.size());
    for (const logic::RegistryRule& r : registry.Rules) {
        entries.push_back({r.RuleID, r.Active, r.ClassificationTag, r.DefaultSeverity, r.Disableable, r.KsefEnforced});
    }
    return entries;
}

std::optional<ValidationProfile> ResolveRunProfile(const std::vector<RuleEntry>& entries,
                                                   const ProfileRequest& request, std::ostream& err) {
    const bool explicitPath = !request.ConfigPath.empty();
    std::filesystem::path path(request.ConfigPath);
    if (!explicitPath && !request.WorkingFolder.empty()) {
        path = FindConfigFile({request.WorkingFolder, request.HomeFolder});
        if (!path.empty() && !request.Quiet) err << "Using config: " << shown(path.string()) << '\n';
    }

    std::optional<ConfigFile> file;
    if (!path.empty()) {
        LoadResult loaded = LoadConfig(path);
        if (!loaded.ok()) {
            // A file the user named must work; a file merely found on the way up
            // must not stop a run that would have worked without it.
            if (explicitPath) {
                err << "Błąd / Error: config file " << shown(path.string()) << ": " << shown(loaded.Error) << '\n';
                return std::nullopt;
            }
            if (!request.Quiet) {
                err << "Warning: could not read config file " << shown(path.string()) << ": " << shown(loaded.Error)
                    << '\n';
            }
        } else {
            file = std::move(loaded.File);
            if (request.UsedConfigFile != nullptr) *request.UsedConfigFile = path;
            if (!request.Quiet) {
                for (const std::string& w : ValidateConfigFile(&*file)) {
                    err << "Warning: config file " << shown(path.string()) << ": " << shown(w) << '\n';
                }
            }
        }
    }

    ResolvedProfile resolved = BuildProfileFull(entries, file ? &*file : nullptr, request.Switches);
    if (!request.Quiet) {
        for (const std::string& w : resolved.Warnings) err << "Warning: " << shown(w) << '\n';
    }
    return std::move(resolved.Profile);
}

std::optional<ValidationProfile> BuildProfileFromRegistry(const ProfileRequest& request, std::ostream& err) {
    std::string error;
    std::optional<logic::Registry> registry = logic::LoadEmbeddedRegistry(&error);
    if (!registry) {
        err << "Błąd / Error: embedded registry load failed: " << shown(error) << '\n';
        return std::nullopt;
    }
    return ResolveRunProfile(RuleEntriesFromRegistry(*registry), request, err);
}

void PrintProfile(const ValidationProfile& profile, std::ostream& out) {
    out << "# Resolved Validation Profile\n"
        << "preset: " << profile.Preset << '\n'
        << "warnings_as_errors: " << (profile.WarningsAsErrors ? "true" : "false") << '\n'
        << "source: " << profile.Source << '\n'
        << "rules:\n";
    for (const auto& [id, rule] : profile.Rules) {
        // Whether the rule may be switched off or demoted to a warning, and
        // whether KSeF itself refuses what it finds ("-": not known).
        out << "  " << id << ": " << (rule.Enabled ? "enabled" : "disabled")
            << " severity=" << rule.EffectiveSeverity << " classification=" << rule.ClassificationTag
            << " disableable=" << (rule.Disableable ? "true" : "false")
            << " ksef_enforced=" << (!rule.KsefEnforced ? "-" : *rule.KsefEnforced ? "true" : "false") << '\n';
    }
}

}  // namespace valmoro::config
