// The rule registry in the binary form the program embeds: the registry
// document is decoded, checked and sorted when the program is built (by
// tools/registry/pack.cpp), so that a run only copies the rules out instead of
// parsing some 400 KB of JSON at every start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "logic/registry/registry.hpp"

namespace valmoro::logic {

// The registry as bytes that UnpackRegistry turns back into an equal registry.
std::string PackRegistry(const Registry& registry);

// The registry of PackRegistry's bytes; std::nullopt for bytes that are not a
// whole pack of this build's form (cut short, with bytes left over, or of
// another form).
std::optional<Registry> UnpackRegistry(std::string_view packed);

}  // namespace valmoro::logic
