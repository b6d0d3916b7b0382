// The schema-message patterns and the evidence they yield.
#include "hints/evidence.hpp"

#include <re2/re2.h>

#include <memory>
#include <optional>

#include "textutil/textutil.hpp"

namespace valmoro::hints {
namespace {

// The message patterns, compiled once. The last three recognise libxml2's own
// wording of the totalDigits, minExclusive and maxExclusive facets ("has more
// digits than are allowed ('5')", "must be greater than '0'", "must be less than
// '10'"), which the descriptive patterns before them do not match; without them
// those errors would carry no limit.
struct Patterns {
    // Listed first so an error naming both an element and an attribute reports the element;
    // ParseLibxml2Evidence falls back to the attribute pattern only when no element is named.
    RE2 element{"Element '([^']+)'"};
    RE2 attribute{"attribute '([^']+)'"};
    RE2 facet{R"(\[facet '([^']+)'\])"};
    RE2 type{"type '([^']+)'"};
    // The capture stops at the first ')', so the expected-names list must not itself contain a
    // parenthesis.
    RE2 missingChild{R"(Missing child element\(s\)\. Expected is \(([^)]+)\))"};
    RE2 expectedOneOf{R"(Expected is one of \(([^)]+)\))"};
    RE2 notExpected{R"(This element is not expected\. Expected is \(([^)]+)\))"};
    RE2 notExpectedOneOf{R"(This element is not expected\. Expected is one of \(([^)]+)\))"};
    RE2 enumSet{R"(set \{([^}]+)\})"};
    // The quotes are optional, so both "('2')" and "(2)" yield "2".
    RE2 fractionDigits{R"(fractional digits than are allowed \('?(\d+)'?\))"};
    RE2 totalDigits{R"(total digits than are allowed \('?(\d+)'?\))"};
    RE2 maxLength{R"(maximum (?:allowed )?length of '?(\d+)'?)"};
    RE2 minLength{R"(minimum (?:allowed )?length of '?(\d+)'?)"};
    // This also matches "maximum allowed length of '5'"; the overlap is harmless because fillLimit
    // applies it only when the facet is exactly "length".
    RE2 length{R"(allowed length of '?(\d+)'?)"};
    // The lazy group with an optional quote stops at the first "')" or ")", so "maximum value
    // allowed ('100')" yields "100" without its quotes.
    RE2 maxInclusive{R"(maximum value allowed \('?(.*?)'?\))"};
    RE2 minInclusive{R"(minimum value allowed \('?(.*?)'?\))"};
    RE2 minExclusive{R"(minimum exclusive value allowed \('?(.*?)'?\))"};
    RE2 maxExclusive{R"(maximum exclusive value allowed \('?(.*?)'?\))"};
    RE2 libxmlTotalDigits{R"(has more digits than are allowed \('?(\d+)'?\))"};
    RE2 libxmlMinExclusive{"must be greater than '([^']*)'"};
    RE2 libxmlMaxExclusive{"must be less than '([^']*)'"};
};

// Built on first use and never destroyed: a validation worker abandoned after
// its time-out may still be parsing messages while the process exits.
const Patterns& patterns() {
    static const Patterns* const kPatterns = new Patterns();
    return *kPatterns;
}

// A match with an empty capture returns an empty string, not nullopt, so callers can tell
// "matched" from "absent".
std::optional<std::string> group1(std::string_view text, const RE2& re) {
    std::string captured;
    if (RE2::PartialMatch(text, re, &captured)) {
        return captured;
    }
    return std::nullopt;
}

// The first pattern that matches decides.
std::string firstGroup(std::string_view text, std::initializer_list<const RE2*> res) {
    for (const RE2* re : res) {
        if (auto captured = group1(text, *re)) {
            return *captured;
        }
    }
    // No match gives an empty string, which looks the same as a matched empty capture.
    return {};
}

// The specific wording is tried first, and the "one of" form only if it fails.
std::vector<std::string> firstList(std::string_view text, const RE2& first, const RE2& second) {
    if (auto captured = group1(text, first)) {
        return splitExpectedList(*captured);
    }
    if (auto captured = group1(text, second)) {
        return splitExpectedList(*captured);
    }
    return {};
}

void fillLimit(std::string_view message, SchemaErrorEvidence& ev) {
    const Patterns& p = patterns();
    const std::string& f = ev.Facet;
    // The facet chooses the patterns, so each limit is read only from its own wording. Facets not
    // listed here, such as pattern, minOccurs and union, leave Constraint and Allowed untouched.
    if (f == "fractionDigits") {
        ev.Constraint = firstGroup(message, {&p.fractionDigits});
    } else if (f == "totalDigits") {
        ev.Constraint = firstGroup(message, {&p.totalDigits, &p.libxmlTotalDigits});
    } else if (f == "maxLength") {
        ev.Constraint = firstGroup(message, {&p.maxLength});
    } else if (f == "minLength") {
        ev.Constraint = firstGroup(message, {&p.minLength});
    } else if (f == "length") {
        ev.Constraint = firstGroup(message, {&p.length});
    } else if (f == "maxInclusive") {
        ev.Constraint = firstGroup(message, {&p.maxInclusive});
    } else if (f == "minInclusive") {
        ev.Constraint = firstGroup(message, {&p.minInclusive});
    } else if (f == "minExclusive") {
        ev.Constraint = firstGroup(message, {&p.minExclusive, &p.libxmlMinExclusive});
    } else if (f == "maxExclusive") {
        ev.Constraint = firstGroup(message, {&p.maxExclusive, &p.libxmlMaxExclusive});
    } else if (f == "enumeration") {
        // An enumeration fills Allowed, not Constraint.
        if (auto captured = group1(message, p.enumSet)) {
            ev.Allowed = splitEnumList(*captured);
        }
    }
}

// "{ns}Kwota" gives "Kwota". It returns empty when there is no leading brace, no closing brace, or
// nothing after '}', and callers then fall back to colon handling.
std::string_view afterBraces(std::string_view name) {
    if (name.starts_with('{')) {
        const std::size_t close = name.find('}');
        if (close != std::string_view::npos && close + 1 < name.size()) {
            return name.substr(close + 1);
        }
    }
    return {};
}

}  // namespace

SchemaErrorEvidence ParseLibxml2Evidence(std::string_view message) {
    SchemaErrorEvidence ev;
    if (message.empty()) {
        return ev;
    }
    const Patterns& p = patterns();
    // Element is filled before the facet checks, so a message with no recognised facet still names
    // its element.
    ev.Element = firstGroup(message, {&p.element, &p.attribute});
    if (auto facet = group1(message, p.facet)) {
        ev.Facet = *facet;
    }
    if (auto type = group1(message, p.type)) {
        ev.TypeName = stripTypePrefix(*type);
    }
    // An atomic-type error that names no facet is treated as a pattern failure.
    if (ev.Facet.empty() && message.find("not a valid value of the atomic type") != std::string_view::npos) {
        ev.Facet = "pattern";
    }
    // Unlike the neighbouring checks, this one overrides any facet already read from the message.
    if (message.find("Missing child element") != std::string_view::npos) {
        ev.Facet = "minOccurs";
        ev.Expected = firstList(message, p.missingChild, p.expectedOneOf);
    }
    if (ev.Facet.empty() && message.find("This element is not expected") != std::string_view::npos) {
        ev.Facet = "minOccurs";
        ev.Expected = firstList(message, p.notExpected, p.notExpectedOneOf);
    }
    // The message is lower-cased so that "Union type" and "union type" both match.
    if (ev.Facet.empty() && textutil::ToLower(message).find("union type") != std::string::npos) {
        ev.Facet = "union";
    }
    // This must run after the facet is settled, because fillLimit picks its patterns by the final
    // facet.
    fillLimit(message, ev);
    // Names are reduced to local names only after matching, so "tns:Kwota" and "{ns}Kwota" both
    // become "Kwota".
    ev.Element = normalizeNamespace(ev.Element);
    for (auto& name : ev.Expected) {
        name = normalizeNamespace(name);
    }
    return ev;
}

std::string stripTypePrefix(std::string_view name) {
    if (std::string_view local = afterBraces(name); !local.empty()) {
        return std::string(local);
    }
    const std::size_t colon = name.rfind(':');
    // "xs:decimal" gives "decimal". A colon at the start, at the end or right after '/' leaves the
    // name whole.
    if (colon != std::string_view::npos && colon > 0 && colon + 1 < name.size() && name[colon - 1] != '/') {
        return std::string(name.substr(colon + 1));
    }
    return std::string(name);
}

std::string normalizeNamespace(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    if (std::string_view local = afterBraces(name); !local.empty()) {
        return std::string(local);
    }
    const std::size_t colon = name.rfind(':');
    // This is looser than stripTypePrefix: a leading colon is stripped too and '/' is not checked,
    // so ":Kwota" gives "Kwota".
    if (colon != std::string_view::npos && colon + 1 < name.size()) {
        return std::string(name.substr(colon + 1));
    }
    return std::string(name);
}

// "'PLN', 'EUR'" gives {"PLN", "EUR"}. Each piece is trimmed and its surrounding quotes are
// stripped; a piece made only of quotes, or left empty, is dropped, and inner quotes are kept.
std::vector<std::string> splitEnumList(std::string_view list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // After the last comma, npos takes the rest of the list.
        std::string_view piece = textutil::TrimSpace(list.substr(start, comma == std::string_view::npos ? list.npos : comma - start));
        const std::size_t first = piece.find_first_not_of("'\"");
        if (first != std::string_view::npos) {
            const std::size_t last = piece.find_last_not_of("'\"");
            items.emplace_back(piece.substr(first, last - first + 1));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return items;
}

}  // namespace valmoro::hints
