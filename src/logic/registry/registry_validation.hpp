// Provenance checks of the rule registry: every rule cites and quotes its
// source, carries the SHA-256 of its Polish quote, was reviewed on a real date
// by someone other than its author, and only offline rules backed by a primary
// source may be marked implemented. One failure rejects the whole registry.
#pragma once

#include <optional>
#include <string>

#include "logic/registry/registry.hpp"

namespace valmoro::logic {

// A provenance error. Message is the full text; when a rule's own error is
// wrapped ("rule[%d] %s: %w"), Cause holds that rule's error text alone.
struct RegistryError {
    std::string Message;
    std::string Cause;
};

// Checks the registry (nullptr: "registry is nil") and its rules in their
// present order; returns the first error found.
std::optional<RegistryError> ValidateRegistry(const Registry* registry);

// Checks one rule; returns its first error.
std::optional<RegistryError> ValidateRule(const RegistryRule& rule);

}  // namespace valmoro::logic
