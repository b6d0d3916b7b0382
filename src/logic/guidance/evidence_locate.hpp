// Where a finding's evidence lies when the guidance row's fixed path names an
// element that occurs more than once: the NIP of one party, the buyer's
// identification block rather than the seller's, a field of one invoice line.
// The element the rule judged is found in the invoice's token index (local
// names, so namespace prefixes play no part), with its path from the root and
// the line of its start tag - or, for an element that is absent, the line of
// the end tag of the element that should hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace valmoro::logic {

class RuleContext;
struct faWierszData;

struct LocatedEvidence {
    std::string Path;       // "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP"
    std::int64_t Line = 0;  // 1-based
    std::string Type;       // "value" (the element itself) or "missing" (the end tag of its parent)
};

// The first element whose local names from the root are the segments of `path`
// ("/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP"). When there is none, the end
// tag of the first element matching the longest leading part of the path below
// the root ("missing"). Alternatives: "A or B" tries each path in turn before
// any end tag is taken; a last segment "{NIP,NrVatUE,NrID}" tries each name.
// nullopt when not even the root's first child matches.
std::optional<LocatedEvidence> locateByPath(const RuleContext& invoice, std::string_view path);

// The first element with that local name - inside an element named `parent`,
// at any depth, when a parent is given - whose trimmed value `accept` takes.
std::optional<LocatedEvidence> locateElement(const RuleContext& invoice, std::string_view name,
                                             const std::function<bool(std::string_view)>& accept,
                                             std::string_view parent = {});

// The first element with that local name whose trimmed value is `value`.
std::optional<LocatedEvidence> locateByValue(const RuleContext& invoice, std::string_view name,
                                             std::string_view value);

// In the invoice line at `index` (as parseFaWiersze counts them): its last
// direct child named `field` ("value"; "P_12|P_12_XII" tries each name in
// turn), or the line's end tag when it has none ("missing"); an empty field
// gives the line's start tag.
std::optional<LocatedEvidence> locateInLine(const RuleContext& invoice, std::size_t index, std::string_view field);

// The end tag of the first invoice line without a direct child `field`.
std::optional<LocatedEvidence> locateLineWithout(const RuleContext& invoice, std::string_view field);

// The position of `line` in parseFaWiersze's list, or nullopt for nullptr.
std::optional<std::size_t> lineIndex(const RuleContext& invoice, const faWierszData* line);

// The line of a byte position of the content.
std::int64_t lineOfByte(const RuleContext& invoice, std::size_t offset);

}  // namespace valmoro::logic
