// Evidence-line locator: path parsing, and the lines of the tags the token
// index read (so a prefixed tag counts and one inside a comment does not).
#include "logic/invoice/evidence_line.hpp"

#include <algorithm>

#include "logic/invoice/invoice_index.hpp"

#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty input gives one empty part.
// Callers trim the parts and skip empty ones.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::string withoutStars(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != '*') out.push_back(c);
    }
    return out;
}

// The last "/"-separated segment, trimmed, with every "*" removed.
std::string lastSegment(std::string_view s) {
    // With no slash, the whole text is the segment.
    const std::size_t slash = s.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? s : s.substr(slash + 1);
    return withoutStars(textutil::TrimSpace(last));
}

// The line of the first tag of `kind` with that local name, or 0.
std::int64_t firstTagLine(const InvoiceIndex& index, std::string_view name, InvoiceIndex::Kind kind) {
    // A name missing from the index yields 0. Lines from countNewlines start at 1, so 0 can safely
    // mean not found.
    const auto id = index.NameID(name);
    if (!id) return 0;
    // The first event of the wanted kind, in the order Tags lists them, decides the line.
    for (const std::uint32_t i : index.Tags(*id)) {
        const InvoiceIndex::Event& e = index.Events()[i];
        if (e.kind == kind) return countNewlines(index.Content(), e.offset);
    }
    return 0;
}

}  // namespace

std::int64_t countNewlines(std::string_view content, std::size_t position) {
    position = std::min(position, content.size());
    return 1 + static_cast<std::int64_t>(textutil::CountLineEnds(content, 0, position));
}

std::vector<std::string> splitCompoundPath(std::string_view path) {
    // Each separator is replaced with '\0' so that a single split cuts at all of them; each pass
    // works on the previous pass's result. "A/B + C or D" gives "A/B", "C" and "D". The spaces
    // around a separator are required, so "a+b" stays whole.
    static constexpr std::string_view kSeparators[] = {" + ", " or ", " and ", " vs ", " \u2192 "};
    std::string s(path);
    for (const std::string_view sep : kSeparators) {
        std::string replaced;
        std::size_t start = 0;
        while (true) {
            const std::size_t at = s.find(sep, start);
            if (at == std::string::npos) break;
            replaced.append(s, start, at - start);
            replaced.push_back('\0');
            start = at + sep.size();
        }
        replaced.append(s, start, std::string::npos);
        s = std::move(replaced);
    }
    std::vector<std::string> parts;
    for (const std::string_view part : split(s, '\0')) parts.emplace_back(part);
    return parts;
}

std::vector<std::string> extractLeafElements(std::string_view path) {
    std::vector<std::string> leaves;
    const std::string_view trimmedPath = textutil::TrimSpace(path);
    if (trimmedPath.empty()) return leaves;
    // Empty and duplicate candidates are dropped, and the first-seen order is kept;
    // computeEvidenceLine tries the leaves in that order.
    auto add = [&](std::string candidate) {
        if (candidate.empty() || std::find(leaves.begin(), leaves.end(), candidate) != leaves.end()) return;
        leaves.push_back(std::move(candidate));
    };
    for (const std::string& rawPart : splitCompoundPath(trimmedPath)) {
        const std::string_view part = textutil::TrimSpace(rawPart);
        if (part.empty()) continue;
        // Only the summed element counts: "SUM(A/B/C where D)" is cut at ")" and before " where ",
        // which yields "C".
        if (part.substr(0, 4) == "SUM(") {
            std::string_view rest = part.substr(4);
            if (const std::size_t close = rest.find(')'); close != std::string_view::npos) rest = rest.substr(0, close);
            if (const std::size_t where = rest.find(" where "); where != std::string_view::npos) {
                rest = rest.substr(0, where);
            }
            add(lastSegment(rest));
            continue;
        }
        for (const std::string_view rawPiece : split(part, ',')) {
            const std::string_view piece = textutil::TrimSpace(rawPiece);
            if (piece.empty()) continue;
            for (const std::string_view rawAlt : split(piece, '|')) {
                const std::string_view alt = textutil::TrimSpace(rawAlt);
                if (alt.empty()) continue;
                std::string candidate = lastSegment(alt);
                // A candidate containing "=" is a condition, not an element name.
                if (candidate.find('=') != std::string::npos) continue;
                add(std::move(candidate));
            }
        }
    }
    return leaves;
}

std::string extractParentFromPath(std::string_view path, std::string_view leaf) {
    const std::vector<std::string> parts = splitCompoundPath(path);
    // split always returns at least one part, so front() exists.
    std::string_view first = textutil::TrimSpace(parts.front());
    if (const std::size_t comma = first.find(','); comma != std::string_view::npos) first = first.substr(0, comma);
    std::vector<std::string_view> segments;
    for (const std::string_view raw : split(first, '/')) {
        const std::string_view seg = textutil::TrimSpace(raw);
        if (!seg.empty()) segments.push_back(seg);
    }
    // Segments are checked from the last down to the second. Each is compared with the leaf, stars
    // removed, as equal or as a prefix in either direction, and the segment before it is returned
    // with its stars kept: for "A/B/C*" and leaf "C", the result is "B".
    for (std::size_t i = segments.size(); i-- > 1;) {
        const std::string s = withoutStars(segments[i]);
        if (s == leaf || leaf.substr(0, s.size()) == s || std::string_view(s).substr(0, leaf.size()) == leaf) {
            return std::string(segments[i - 1]);
        }
    }
    // When nothing matches, the parent is the second-to-last segment; with fewer than two segments
    // there is none.
    if (segments.size() >= 2) return std::string(segments[segments.size() - 2]);
    return {};
}

EvidenceLine computeEvidenceLine(const InvoiceIndex& index, std::string_view path) {
    if (path.empty()) return {};
    const std::vector<std::string> leaves = extractLeafElements(path);
    if (leaves.empty()) return {};
    // The first leaf that has an opening tag gives the line, marked "value".
    for (const std::string& leaf : leaves) {
        if (const std::int64_t line = firstTagLine(index, leaf, InvoiceIndex::Kind::Start); line > 0) {
            return {line, "value"};
        }
    }
    const std::string parent = extractParentFromPath(path, leaves.front());
    // If no leaf is found, the line is the first closing tag of the parent, then of Fa, then of
    // Faktura, marked "missing"; an empty parent is skipped.
    for (const std::string_view missingIn : {std::string_view(parent), std::string_view("Fa"), std::string_view("Faktura")}) {
        if (missingIn.empty()) continue;
        if (const std::int64_t line = firstTagLine(index, missingIn, InvoiceIndex::Kind::End); line > 0) {
            return {line, "missing"};
        }
    }
    return {};
}

}  // namespace valmoro::logic
