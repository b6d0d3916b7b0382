// Evidence lines: pointing a finding at a line of the raw invoice file. An
// evidence path names one or more elements ("/Faktura/Fa/P_15 vs SUM(P_13_*,
// P_14_*)"); the locator finds the first named element's start tag in the raw
// bytes or, when none is there, the end tag of the element it should be in.
// Lines are 1-based and counted by line-feed bytes only; 0 means none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::logic {

struct EvidenceLine {
    std::int64_t Line = 0;
    std::string Type;  // "value", "missing" or "" when nothing was found
};

// Line of the first named element, else of the end tag of its parent, of Fa or
// of Faktura ("missing"), else {0, ""}.
EvidenceLine computeEvidenceLine(std::string_view content, std::string_view path);

// The path cut at " + ", " or ", " and ", " vs " and " → " (spaces included);
// at least one part, possibly empty.
std::vector<std::string> splitCompoundPath(std::string_view path);
// The distinct element names a path names, in order of first appearance.
std::vector<std::string> extractLeafElements(std::string_view path);
// The segment before the one that names `leaf` in the path's first part.
std::string extractParentFromPath(std::string_view path, std::string_view leaf);

// Raw-text searches: "<" + name followed by ">", "/", space, TAB, CR or LF (so a
// prefixed tag or a longer name is not found, a tag in a comment is).
std::int64_t findElementLine(std::string_view content, std::string_view name);
std::vector<std::int64_t> findAllElementLines(std::string_view content, std::string_view name);
// Line of the first "</" + name + ">" exactly, or 0.
std::int64_t findClosingTagLine(std::string_view content, std::string_view name);
// 1 + the number of line feeds before the byte position.
std::int64_t countNewlines(std::string_view content, std::size_t position);

}  // namespace valmoro::logic
