// Element location in the token index: by path from the root, by value, and
// inside one invoice line.
#include "logic/guidance/evidence_locate.hpp"

#include <algorithm>
#include <vector>

#include "logic/invoice/evidence_line.hpp"
#include "logic/invoice/invoice_lines.hpp"
#include "logic/engine/rule_context.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

using Event = InvoiceIndex::Event;
using Kind = InvoiceIndex::Kind;

// Splits at every occurrence of `separator` and keeps empty parts, so there is always at least one
// part: "a||b" on "|" gives {"a", "", "b"}, and an empty text gives {""}.
std::vector<std::string_view> splitOn(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + separator.size());
    }
}

// Each "/"-part is trimmed and blank ones are dropped, so a leading or doubled slash adds nothing:
// " /Faktura//Fa " gives {Faktura, Fa}.
std::vector<std::string_view> segmentsOf(std::string_view path) {
    std::vector<std::string_view> segments;
    for (const std::string_view raw : splitOn(path, "/")) {
        const std::string_view segment = textutil::TrimSpace(raw);
        if (!segment.empty()) segments.push_back(segment);
    }
    return segments;
}

// "A or B" and a last segment "{X,Y}" as separate paths, in their order.
std::vector<std::vector<std::string_view>> alternativesOf(std::string_view path) {
    // "/Faktura/Fa/{P_13_1, P_14_1} or /Faktura/Fa/P_15" gives three paths: P_13_1, P_14_1 and
    // P_15, each under Faktura/Fa.
    std::vector<std::vector<std::string_view>> out;
    for (const std::string_view alternative : splitOn(path, " or ")) {
        std::vector<std::string_view> segments = segmentsOf(alternative);
        // A blank alternative, such as the text before a leading " or ", yields no path.
        if (segments.empty()) continue;
        const std::string_view last = segments.back();
        if (last.size() >= 2 && last.front() == '{' && last.back() == '}') {
            for (const std::string_view raw : splitOn(last.substr(1, last.size() - 2), ",")) {
                const std::string_view name = textutil::TrimSpace(raw);
                // Empty names inside the braces are skipped, so "{}" or "{,}" adds no path at all.
                if (name.empty()) continue;
                segments.back() = name;
                // Each name overwrites the last segment of the same vector, and push_back stores a
                // copy, so the stored paths stay independent.
                out.push_back(segments);
            }
        } else {
            out.push_back(std::move(segments));
        }
    }
    return out;
}

// An event's line is the newline count of the content before the event's byte offset.
std::int64_t lineAt(const InvoiceIndex& index, std::uint32_t event) {
    return countNewlines(index.Content(), index.Events()[event].offset);
}

LocatedEvidence valueAt(const InvoiceIndex& index, std::uint32_t start, std::string path) {
    return {std::move(path), lineAt(index, start), "value"};
}

// An absent element is pinned to the end tag of the element that should have held it, reached
// through `link` of its start event, so `start` must be closed.
LocatedEvidence missingIn(const InvoiceIndex& index, std::uint32_t start, std::string path) {
    return {std::move(path), lineAt(index, index.Events()[start].link), "missing"};
}

// Builds "/A/B/C" from name ids, outermost first; the last id is the element itself.
std::string joinPath(const InvoiceIndex& index, const std::vector<std::uint32_t>& names) {
    std::string path;
    for (const std::uint32_t id : names) {
        path += '/';
        path += index.Name(id);
    }
    return path;
}

// For each leading part of `segments` (by its length), the first start tag
// whose element sits exactly at that path.
std::vector<std::uint32_t> firstAtEachDepth(const InvoiceIndex& index, const std::vector<std::string_view>& segments) {
    // Slot k holds the element matching the first k segments; slot 0 stays kNone, and the last
    // slot is the full path's element.
    std::vector<std::uint32_t> first(segments.size() + 1, InvoiceIndex::kNone);
    std::vector<std::optional<std::uint32_t>> ids;
    // A segment that is no known name gives nullopt, which never equals an event name, so matching
    // stops at that depth.
    for (const std::string_view segment : segments) ids.push_back(index.NameID(segment));
    std::size_t depth = 0;    // open elements
    std::size_t matched = 0;  // leading open elements that follow the path
    const std::vector<Event>& events = index.Events();
    for (std::uint32_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        if (e.kind == Kind::Start) {
            ++depth;
            // A start extends the match only while every open ancestor follows the path: for
            // Faktura/Fa/P_15, a P_15 in Faktura/Podmiot1 is at depth 3 with matched 1, so it is
            // ignored.
            if (matched == depth - 1 && depth <= segments.size() && ids[depth - 1] == e.name) {
                matched = depth;
                if (first[depth] == InvoiceIndex::kNone) first[depth] = i;
                // Stops at the first full match; shallower slots may still hold earlier elements
                // that lacked the next segment, such as a first Fa without P_15.
                if (depth == segments.size()) break;
            }
        } else if (e.kind == Kind::End) {
            // Closing a matched element drops the match back to its parent; closing an off-path
            // element leaves it, keeping matched ≤ depth.
            if (matched == depth) --matched;
            --depth;
        }
    }
    return first;
}

// The outermost closed invoice lines in document order, as parseFaWiersze
// reads them: the start tag of each.
std::vector<std::uint32_t> lineStarts(const InvoiceIndex& index) {
    std::vector<std::uint32_t> starts;
    const std::optional<std::uint32_t> id = index.NameID("FaWiersz");
    if (!id) return starts;
    long depth = 0;
    // Tags gives the start and end events of FaWiersz elements; depth counts open lines, so nested
    // lines are not listed and their end tags do not end the outer line.
    for (const std::uint32_t i : index.Tags(*id)) {
        const Event& e = index.Events()[i];
        if (e.kind == Kind::Start) {
            // An unclosed outermost line is not listed but still raises depth, so every later line
            // counts as nested.
            if (depth == 0 && index.Closed(i)) starts.push_back(i);
            ++depth;
        } else {
            --depth;
        }
    }
    return starts;
}

}  // namespace

std::optional<LocatedEvidence> locateByPath(const RuleContext& invoice, std::string_view path) {
    const InvoiceIndex& index = invoice.Index();
    const auto alternatives = alternativesOf(path);
    if (alternatives.empty()) return std::nullopt;
    std::vector<std::vector<std::uint32_t>> found;
    // Alternatives are tried in order; the first whose full path exists wins, located at its start
    // tag under the trimmed segments.
    for (const std::vector<std::string_view>& segments : alternatives) {
        // Every alternative's table is kept because the absent case below reads the first one.
        found.push_back(firstAtEachDepth(index, segments));
        const std::uint32_t element = found.back().back();
        if (element != InvoiceIndex::kNone) {
            std::string located;
            for (const std::string_view segment : segments) located += "/" + std::string(segment);
            return valueAt(index, element, located);
        }
    }
    // Absent: the end tag of the deepest element of the first path that is
    // there, but never the root's own (that says nothing about where).
    const std::vector<std::string_view>& segments = alternatives.front();
    // Walks from the missing element's parent up to depth 2: for /Faktura/Fa/Adnotacje/P_16 with
    // Adnotacje present the result is "/Faktura/Fa/Adnotacje", "missing", at its end tag; with
    // only Faktura present, nullopt. One- or two-segment paths skip the loop.
    for (std::size_t depth = segments.size() - 1; depth >= 2; --depth) {
        const std::uint32_t element = found.front()[depth];
        // An unclosed element has no end tag to point at, so the next shallower one is tried.
        if (element == InvoiceIndex::kNone || !index.Closed(element)) continue;
        std::string located;
        for (std::size_t k = 0; k < depth; ++k) located += "/" + std::string(segments[k]);
        return missingIn(index, element, located);
    }
    return std::nullopt;
}

std::optional<LocatedEvidence> locateElement(const RuleContext& invoice, std::string_view name,
                                             const std::function<bool(std::string_view)>& accept,
                                             std::string_view parent) {
    const InvoiceIndex& index = invoice.Index();
    // Both names must be known to the index; an unknown name, or an unknown non-empty parent,
    // gives nullopt without scanning.
    const std::optional<std::uint32_t> id = index.NameID(name);
    if (!id) return std::nullopt;
    std::optional<std::uint32_t> parentID;
    if (!parent.empty()) {
        parentID = index.NameID(parent);
        if (!parentID) return std::nullopt;
    }
    std::vector<std::uint32_t> open;  // names of the open elements
    const std::vector<Event>& events = index.Events();
    for (std::uint32_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        if (e.kind == Kind::Start) {
            // The name is pushed before any test, so the end tag of a skipped element still pops
            // its own entry.
            open.push_back(e.name);
            if (e.name != *id || !index.Closed(i)) continue;
            // The parent is searched among all open ancestors, excluding the element itself, so it
            // need not be the direct parent.
            if (parentID && std::find(open.begin(), open.end() - 1, *parentID) == open.end() - 1) continue;
            // The first closed match whose value `accept` takes wins; its path is the chain of
            // open names ending with itself.
            if (accept(index.Value(i))) return valueAt(index, i, joinPath(index, open));
        } else if (e.kind == Kind::End && !open.empty()) {
            open.pop_back();
        }
    }
    return std::nullopt;
}

std::optional<LocatedEvidence> locateByValue(const RuleContext& invoice, std::string_view name,
                                             std::string_view value) {
    // Exact comparison with the value as the index returns it, under any parent.
    return locateElement(invoice, name, [&](std::string_view v) { return v == value; });
}

namespace {

// The field inside the line whose start tag is `start` (see locateInLine).
LocatedEvidence fieldOfLine(const InvoiceIndex& index, std::uint32_t start, std::string_view field) {
    // An empty field locates the line itself; the path is the fixed line path, whatever the line's
    // actual ancestors.
    if (field.empty()) return valueAt(index, start, "/Faktura/Fa/FaWiersz");
    // "P_9A|P_9B" names alternatives tried in order; the first present as a direct child of the
    // line wins, and unknown names are skipped.
    const std::vector<std::string_view> names = splitOn(field, "|");
    const std::vector<Event>& events = index.Events();
    const std::uint32_t end = events[start].link;
    for (const std::string_view name : names) {
        const std::optional<std::uint32_t> id = index.NameID(name);
        if (!id) continue;
        std::uint32_t last = InvoiceIndex::kNone;
        // Only direct children are scanned: after each child's start the index jumps past its end
        // tag, so deeper descendants never match.
        for (std::uint32_t i = start + 1; i < end;) {
            const Event& e = events[i];
            if (e.kind != Kind::Start) {
                ++i;
                continue;
            }
            // With duplicates, the last direct child of that name is taken.
            if (e.name == *id) last = i;
            // An unclosed child has no end tag to jump to, so the scan stops there, after counting
            // it if it matches.
            if (!index.Closed(i)) break;
            i = e.link + 1;  // a direct child, read whole
        }
        if (last != InvoiceIndex::kNone) return valueAt(index, last, "/Faktura/Fa/FaWiersz/" + std::string(name));
    }
    return missingIn(index, start, "/Faktura/Fa/FaWiersz");
}

}  // namespace

std::optional<LocatedEvidence> locateInLine(const RuleContext& invoice, std::size_t line, std::string_view field) {
    const InvoiceIndex& index = invoice.Index();
    // `line` is a zero-based position among the outermost closed lines; the list is rebuilt on
    // each call.
    const std::vector<std::uint32_t> starts = lineStarts(index);
    if (line >= starts.size()) return std::nullopt;
    return fieldOfLine(index, starts[line], field);
}

std::optional<LocatedEvidence> locateLineWithout(const RuleContext& invoice, std::string_view field) {
    const InvoiceIndex& index = invoice.Index();
    // Returns the first line with none of the named children; an empty field never gives
    // "missing", so it returns nullopt.
    for (const std::uint32_t start : lineStarts(index)) {
        LocatedEvidence found = fieldOfLine(index, start, field);
        if (found.Type == "missing") return found;
    }
    return std::nullopt;
}

std::optional<std::size_t> lineIndex(const RuleContext& invoice, const faWierszData* line) {
    const std::vector<faWierszData>& lines = parseFaWiersze(invoice);
    // Only a pointer into the vector parseFaWiersze returns for this context gives a position;
    // nullptr, an empty vector or any other address give nullopt.
    if (line == nullptr || lines.empty() || line < lines.data() || line >= lines.data() + lines.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(line - lines.data());
}

std::int64_t lineOfByte(const RuleContext& invoice, std::size_t offset) {
    // The same newline count as lineAt, for any byte offset of the content.
    return countNewlines(invoice.Content(), offset);
}

}  // namespace valmoro::logic
