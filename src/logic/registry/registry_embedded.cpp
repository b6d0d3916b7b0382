// The registry the program carries, in the form the build made of its JSON.
#include "logic/registry/registry.hpp"
#include "logic/registry/registry_pack.hpp"
#include "valmoro/embedded/registry_pack.hpp"

namespace valmoro::logic {

std::optional<Registry> LoadEmbeddedRegistry(std::string* error) {
    // The embedded bytes are part of the program, so they give the same
    // registry every time: they are unpacked once, and each caller gets a copy
    // (a validate run asks for it four times).
    struct Unpacked {
        std::optional<Registry> registry;
        std::string error;
    };
    static const Unpacked unpacked = [] {
        Unpacked u;
        u.registry = UnpackRegistry(embedded::registry_pack());
        if (!u.registry) u.error = "the rule registry embedded in the program is damaged";
        return u;
    }();
    if (!unpacked.registry && error != nullptr) *error = unpacked.error;
    return unpacked.registry;
}

}  // namespace valmoro::logic
