// The element a guidance row's evidence points at when its fixed path is not
// precise enough: each locator knows how one family of reason codes names the
// element its rule judged (the NIP in the code, the line in "|line=", the line
// the evidence builder picked, the field of a text finding). Rows name their
// locator in data/guidance.json; nothing found keeps the row's own path and
// the line the path gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/guidance/evidence_locate.hpp"
#include "logic/guidance/guidance_params.hpp"

namespace valmoro::logic {

// What a row gives its locator, placeholders filled.
struct LocateRequest {
    std::string_view Path;     // the row's evidence path
    std::string_view Element;  // an element name
    std::string_view Value;    // a value to look for
    std::string_view Field;    // the field of an invoice line
    // A bucket row's rate codes, rate prefixes and summary fields.
    const std::vector<std::string>* Rates = nullptr;
    const std::vector<std::string>* Prefixes = nullptr;
    std::string_view NetField;
    std::string_view VatField;
};

using GuidanceLocator = std::optional<LocatedEvidence> (*)(const GuidanceInput& in, const LocateRequest& request);

// The locator of that name, or nullptr.
GuidanceLocator FindGuidanceLocator(std::string_view name);

}  // namespace valmoro::logic
