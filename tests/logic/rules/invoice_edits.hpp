// Edits of the clean base invoice for the line, bucket and marker rule tests:
// its two lines replaced by lines built from fields, its summary amounts
// replaced, its kind changed. Each edit is one visible change of the base.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../rule_test_support.hpp"

namespace valmoro::logic::testing {

using Fields = std::vector<std::pair<std::string_view, std::string_view>>;

// One FaWiersz with the given children in order ({"P_7", ""} writes an empty element).
inline std::string Line(const Fields& fields) {
    std::string xml = "\n\t\t<FaWiersz>";
    for (const auto& [name, value] : fields) {
        xml += "\n\t\t\t<" + std::string(name) + ">" + std::string(value) + "</" + std::string(name) + ">";
    }
    return xml + "\n\t\t</FaWiersz>";
}

// A priced line with name, unit, quantity, unit price, net and rate code.
inline std::string PricedLine(std::string_view name, std::string_view rate, std::string_view net = "100.00") {
    return Line({{"P_7", name}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_9A", net}, {"P_11", net}, {"P_12", rate}});
}

// `xml` with everything from the start of the element `first` up to the end of
// the last element `last` replaced by `text`.
inline std::string ReplaceSpan(std::string xml, std::string_view first, std::string_view last, std::string_view text) {
    const std::size_t from = xml.find("<" + std::string(first) + ">");
    const std::string close = "</" + std::string(last) + ">";
    const std::size_t to = xml.rfind(close);
    if (from == std::string::npos || to == std::string::npos || to < from) {
        ADD_FAILURE() << "no span " << first << " .. " << last << " in the invoice";
        return xml;
    }
    xml.replace(from, to + close.size() - from, text);
    return xml;
}

// `xml` with its invoice lines replaced (an empty text leaves no line).
inline std::string WithLines(std::string xml, std::string_view lines) {
    return ReplaceSpan(std::move(xml), "FaWiersz", "FaWiersz", lines);
}
inline std::string WithLines(std::string_view lines) { return WithLines(BaseInvoice(), lines); }

// `xml` with the summary amounts P_13_1 .. P_14_2 replaced by `summary`.
inline std::string WithSummary(std::string xml, std::string_view summary) {
    return ReplaceSpan(std::move(xml), "P_13_1", "P_14_2", summary);
}

// `xml` with RodzajFaktury holding `kind` instead of VAT.
inline std::string WithKind(std::string xml, std::string_view kind) {
    return Replace(std::move(xml), "<RodzajFaktury>VAT</RodzajFaktury>",
                   "<RodzajFaktury>" + std::string(kind) + "</RodzajFaktury>");
}

// `xml` as a margin-scheme invoice (P_PMarzy set in place of P_PMarzyN).
inline std::string AsMargin(std::string xml) {
    return Replace(std::move(xml), "<P_PMarzyN>1</P_PMarzyN>", "<P_PMarzy>1</P_PMarzy>");
}

// `xml` marking its sales as exempt: P_19 with the legal basis in P_19A in
// place of P_19N.
inline std::string AsExempt(std::string xml, std::string_view basis = "art. 43 ust. 1 pkt 37 ustawy") {
    return Replace(std::move(xml), "<P_19N>1</P_19N>", "<P_19>1</P_19><P_19A>" + std::string(basis) + "</P_19A>");
}

// 1-based line of the first occurrence of `needle` in `xml` (0 when absent).
inline std::int64_t LineOf(std::string_view xml, std::string_view needle) {
    const std::size_t at = xml.find(needle);
    if (at == std::string_view::npos) return 0;
    return 1 + std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(at), '\n');
}

}  // namespace valmoro::logic::testing
