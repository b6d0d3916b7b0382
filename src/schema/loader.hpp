// Where the FA(3) schema set comes from, and its verification. Resolution, first
// match wins: the --schema folder; the folder named by KSEF_SCHEMA_PATH; the
// per-user folder <home>/.valmoro/schemas/fa3 when it loads cleanly (home is
// USERPROFILE when set and not empty, otherwise HOME); the set compiled into
// the program. Every folder is verified against its own
// CHECKSUM.sha256, the embedded set against the embedded list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "schema/loaded_schemas.hpp"

namespace valmoro::schema {

// Reads one environment variable; "" when it is not set.
using EnvironmentLookup = std::function<std::string(const std::string& name)>;

// The process environment.
std::string ProcessEnvironment(const std::string& name);

class Loader {
public:
    Loader() = default;
    // The folder given with --schema; it replaces every other source.
    Loader& WithOverride(std::string folder);
    // Where environment variables are read from (the process environment by default).
    Loader& WithEnvironment(EnvironmentLookup lookup);

    // Loads and verifies the set. Errors, outermost first: "--schema override: ",
    // "KSEF_SCHEMA_PATH: " or "embedded schema verification failed: ", then the
    // folder's or list's own error. A broken per-user folder is skipped silently.
    std::optional<LoadedSchemas> Load(std::string* error = nullptr) const;

private:
    std::string override_;
    EnvironmentLookup environment_ = ProcessEnvironment;
};

inline Loader NewLoader() { return Loader{}; }

// Loads the five files of a schema folder and verifies them; the checksum list
// must name all four schema files.
std::optional<LoadedSchemas> LoadFolder(const std::string& folder, SchemaSource source, std::string* error = nullptr);

// Verifies the embedded set against the embedded checksum list.
std::optional<std::string> VerifyEmbeddedChecksums();

// The embedded set, verified; error "embedded schema verification failed: ...".
std::optional<LoadedSchemas> LoadEmbedded(std::string* error = nullptr);

// SHA-256 of the embedded main schema.
std::string GetMainSchemaSHA256();

}  // namespace valmoro::schema
