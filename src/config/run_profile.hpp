// The profile step of a validate run: the registry's rules as resolution input,
// the configuration file found or named by --config, the messages about them, and
// the --show-profile listing.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/profile.hpp"
#include "logic/registry/registry.hpp"

namespace valmoro::config {

struct ProfileRequest {
    // --config; empty means search for a project file.
    std::string ConfigPath;
    ProfileSwitches Switches;
    // Where the search starts (the current folder); empty when it is unknown,
    // which skips the search altogether.
    std::filesystem::path WorkingFolder;
    // The per-user folder (UserHomeFolder()); empty skips the per-user file.
    std::filesystem::path HomeFolder;
    // Silences the announcement and the warnings, never the errors.
    bool Quiet = false;
    // When set, receives the configuration file the profile was read from
    // (empty when none was read), for the report to name it.
    std::filesystem::path* UsedConfigFile = nullptr;
};

// One entry per registry rule, in registry order.
std::vector<RuleEntry> RuleEntriesFromRegistry(const logic::Registry& registry);

// Finds and reads the configuration file and resolves the profile, printing the
// announcement, warnings and errors to `err`. Nothing when an explicitly named
// file cannot be read or decoded.
std::optional<ValidationProfile> ResolveRunProfile(const std::vector<RuleEntry>& entries,
                                                   const ProfileRequest& request, std::ostream& err);

// The same from the embedded registry; nothing, after an error line, when the
// registry cannot be loaded.
std::optional<ValidationProfile> BuildProfileFromRegistry(const ProfileRequest& request, std::ostream& err);

// The --show-profile listing: header lines, then every rule in ID order with the
// stored severity (before warnings-as-errors is applied).
void PrintProfile(const ValidationProfile& profile, std::ostream& out);

}  // namespace valmoro::config
