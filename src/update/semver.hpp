// Version numbers of the form major.minor.patch, as the update manifest and the
// program write them (optionally with a leading "v" or "V"), and their ordering.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace valmoro::update {

struct Semver {
    int64_t Major = 0;
    int64_t Minor = 0;
    int64_t Patch = 0;
};

// Nothing for anything but three non-negative decimal integers separated by dots
// (after trimming white space and one leading "v", then one leading "V");
// pre-release and build suffixes are not accepted.
std::optional<Semver> parseSemver(std::string_view text);

// a is strictly newer than b; false when either is not a valid version.
bool isNewerSemver(std::string_view a, std::string_view b);

}  // namespace valmoro::update
