// Fuzz target: the .valmoro.yml reader on arbitrary bytes, its warnings, and
// the profile resolved from what it accepts.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "config/file.hpp"
#include "config/profile.hpp"
#include "config/run_profile.hpp"
#include "fuzz_support.hpp"
#include "logic/registry/registry.hpp"

namespace {

using valmoro::fuzz::Fail;
namespace config = valmoro::config;

// The rule list from the embedded registry, built once in LLVMFuzzerInitialize and shared by every
// input; each resolved profile is measured against its size.
const std::vector<config::RuleEntry>* entries = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    const auto registry = valmoro::logic::LoadEmbeddedRegistry(&error);
    if (!registry) Fail("registry: " + error);
    entries = new std::vector<config::RuleEntry>(config::RuleEntriesFromRegistry(*registry));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const config::LoadResult loaded = config::ParseConfig(input, ".valmoro.yml");
    if (!loaded.ok()) {
        // A refused file must still carry the prefix that names the file given to ParseConfig as
        // its second argument.
        if (!loaded.Error.starts_with("parsing config file .valmoro.yml: ")) Fail("error without its prefix");
        return 0;
    }
    (void)config::ValidateConfigFile(&loaded.File);
    // Resolved with no further overrides, so only the registry entries and the fuzzed file shape
    // the profile.
    const config::ResolvedProfile resolved = config::BuildProfileFull(*entries, &loaded.File, {});
    // Whatever the file enables, disables or names wrongly, the profile keeps one rule for each
    // registry entry.
    if (resolved.Profile.Rules.size() != entries->size()) Fail("profile lost rules");
    std::ostringstream listing;
    config::PrintProfile(resolved.Profile, listing);
    return 0;
}
