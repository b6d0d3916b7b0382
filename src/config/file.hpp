// The project configuration file .valmoro.yml: a preset and per-rule severities
// kept next to the invoices. Finding it, reading it and checking its values; what
// the values do is decided by the profile resolution (profile.hpp).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::config {

inline constexpr char kConfigFileName[] = ".valmoro.yml";

struct ConfigFile {
    // A preset name as written, possibly a legacy or an invalid one.
    std::string Preset;
    // Rule ID as written (KSEF-BUS-043 or BUS-043) -> severity word as written.
    std::map<std::string, std::string> Rules;
};

struct LoadResult {
    ConfigFile File;
    // Empty on success; otherwise "reading config file <path>: <cause>" or
    // "parsing config file <path>: <cause>".
    std::string Error;

    bool ok() const { return Error.empty(); }
};

// Reads and decodes one configuration file. A leading UTF-8 byte-order mark is
// dropped, an empty document is an empty configuration, unknown keys are ignored,
// a repeated key is an error.
LoadResult LoadConfig(const std::filesystem::path& path);

// Decodes configuration text; `path` only names the file in error messages.
LoadResult ParseConfig(std::string_view content, const std::filesystem::path& path);

// Where a configuration file is searched for: the start folder and up to nine of
// its parents, then <home>/.config/valmoro. An empty start folder skips the chain;
// an empty home folder skips the per-user place.
struct SearchPlaces {
    std::filesystem::path StartFolder;
    std::filesystem::path HomeFolder;
};

// The per-user folder: USERPROFILE when set and not empty, otherwise HOME;
// empty when neither is set.
std::filesystem::path UserHomeFolder();

// The path of the first configuration file found, or an empty path.
std::filesystem::path FindConfigFile(const SearchPlaces& places);

// Warnings about an invalid preset name or severity words; none for no file.
std::vector<std::string> ValidateConfigFile(const ConfigFile* file);

}  // namespace valmoro::config
