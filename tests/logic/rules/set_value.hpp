// One more edit of the base invoice for the rule tests: the text of an element.
#pragma once

#include <string>
#include <string_view>

#include "../rule_test_support.hpp"

namespace valmoro::logic::testing {

// `xml` with the text of the first <name> element (written without prefix or
// attributes) replaced by `value`.
inline std::string SetValue(std::string xml, std::string_view name, std::string_view value) {
    const std::string open = "<" + std::string(name) + ">";
    const std::size_t from = xml.find(open);
    const std::size_t to = from == std::string::npos ? from : xml.find("</" + std::string(name) + ">", from);
    if (to == std::string::npos) {
        ADD_FAILURE() << "no element " << name << " in the invoice";
        return xml;
    }
    xml.replace(from + open.size(), to - from - open.size(), value);
    return xml;
}

}  // namespace valmoro::logic::testing
