// Evidence lines: pointing a finding at a line of the invoice file. An
// evidence path names one or more elements ("/Faktura/Fa/P_15 vs SUM(P_13_*,
// P_14_*)"); the locator finds the first named element's start tag, as the
// token index read it, or, when there is none, the end tag of the element it
// should be in. Lines are 1-based; 0 means none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::logic {

class InvoiceIndex;

struct EvidenceLine {
    std::int64_t Line = 0;
    std::string Type;  // "value", "missing" or "" when nothing was found
};

// Line of the first named element, else of the first end tag of its parent,
// of Fa or of Faktura ("missing"), else {0, ""}.
EvidenceLine computeEvidenceLine(const InvoiceIndex& index, std::string_view path);

// The path cut at " + ", " or ", " and ", " vs " and " → " (spaces included);
// at least one part, possibly empty.
std::vector<std::string> splitCompoundPath(std::string_view path);
// The distinct element names a path names, in order of first appearance.
std::vector<std::string> extractLeafElements(std::string_view path);
// The segment before the one that names `leaf` in the path's first part.
std::string extractParentFromPath(std::string_view path, std::string_view leaf);

// 1 + the number of line feeds before the byte position.
std::int64_t countNewlines(std::string_view content, std::size_t position);

}  // namespace valmoro::logic
