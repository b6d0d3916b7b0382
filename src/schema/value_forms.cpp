// Value forms: the table generated from the schema set at build time, and the
// whiteSpace and integer rules of XML Schema applied to a text.
#include "schema/value_forms.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textutil/textutil.hpp"
#include "valmoro/embedded/value_forms_json.hpp"

namespace valmoro::schema {

namespace {

// Sorted by name; built once from the embedded table and never changed.
using FormTable = std::vector<std::pair<std::string, ValueForm>>;

ValueForm formNamed(const std::string& name) {
    if (name == "preserve") return ValueForm::Preserve;
    if (name == "replace") return ValueForm::Replace;
    if (name == "collapse") return ValueForm::Collapse;
    if (name == "dateTime") return ValueForm::DateTime;
    if (name == "integer") return ValueForm::Integer;
    if (name == "decimal") return ValueForm::Decimal;
    throw std::runtime_error("value forms: unknown form " + name);
}

const FormTable& formTable() {
    static const FormTable table = [] {
        const nlohmann::json root = nlohmann::json::parse(embedded::value_forms_json());
        FormTable t;
        t.reserve(root.size());
        for (const auto& [name, form] : root.items()) t.emplace_back(name, formNamed(form.get<std::string>()));
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

// The same by name: every invoice looks up each of its element names once.
const std::unordered_map<std::string_view, ValueForm>& formsByName() {
    static const std::unordered_map<std::string_view, ValueForm> byName = [] {
        std::unordered_map<std::string_view, ValueForm> m;
        for (const auto& [name, form] : formTable()) m.emplace(name, form);
        return m;
    }();
    return byName;
}

// XML white space: the only characters the whiteSpace facet touches.
bool isXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), isXMLSpace); }

std::string_view replaced(std::string_view text, std::string& scratch) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; })) {
        return text;
    }
    std::string out(text);
    for (char& c : out) {
        if (isXMLSpace(c)) c = ' ';
    }
    scratch = std::move(out);
    return scratch;
}

std::string_view collapsed(std::string_view text, std::string& scratch) {
    while (!text.empty() && isXMLSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXMLSpace(text.back())) text.remove_suffix(1);
    // Nearly every value is one word, or words with single spaces.
    bool plain = true;
    for (std::size_t i = 0; i < text.size() && plain; ++i) {
        const char c = text[i];
        plain = c != '\t' && c != '\n' && c != '\r' && !(c == ' ' && text[i + 1] == ' ');
    }
    if (plain) return text;
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (const char c : text) {
        if (isXMLSpace(c)) {
            space = true;
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    scratch = std::move(out);
    return scratch;
}

// The canonical form of an integer literal ("+007" 7, "-0" 0); a text that is
// no integer literal stays as it is (the schema check reports it).
std::string_view canonicalInteger(std::string_view text, std::string& scratch) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return text;
    }
    const std::size_t nonZero = digits.find_first_not_of('0');
    if (nonZero == std::string_view::npos) {
        if (text == "0") return text;
        scratch = "0";
        return scratch;
    }
    digits.remove_prefix(nonZero);
    if (!negative && digits.size() == text.size()) return text;
    if (negative && digits.size() + 1 == text.size()) return text;
    scratch = (negative ? "-" : "") + std::string(digits);
    return scratch;
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ValueForm ValueFormOf(std::string_view localName) {
    const auto& byName = formsByName();
    const auto it = byName.find(localName);
    return it != byName.end() ? it->second : ValueForm::Untyped;
}

std::vector<std::string_view> ElementsOfForm(ValueForm form) {
    std::vector<std::string_view> names;
    for (const auto& [name, itsForm] : formTable()) {
        if (itsForm == form) names.push_back(name);
    }
    return names;
}

std::string_view SchemaValue(std::string_view text, ValueForm form, std::string& scratch) {
    switch (form) {
    case ValueForm::Untyped: return textutil::TrimSpace(text);
    case ValueForm::Preserve: return isBlank(text) ? std::string_view() : text;
    case ValueForm::Replace: return isBlank(text) ? std::string_view() : replaced(text, scratch);
    case ValueForm::Collapse:
    case ValueForm::DateTime:
    case ValueForm::Decimal: return collapsed(text, scratch);
    // canonicalInteger builds what it writes to scratch before writing it,
    // so a view of scratch is a valid input.
    case ValueForm::Integer: return canonicalInteger(collapsed(text, scratch), scratch);
    }
    return text;
}

std::string SchemaValueOf(std::string_view localName, std::string_view text) {
    std::string scratch;
    return std::string(SchemaValue(text, ValueFormOf(localName), scratch));
}

std::string_view CanonicalDecimal(std::string_view text, std::string& scratch) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    const std::size_t point = digits.find('.');
    std::string_view whole = digits.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    // xsd:decimal: digits with an optional point, at least one digit ("5." and ".5" are numbers, "." is not).
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) return text;
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);  // npos + 1 is 0: all zeros go
    if (whole.empty() && fraction.empty()) negative = false;  // "-0" is 0
    std::string canonical;
    canonical.reserve(text.size() + 1);
    if (negative) canonical += '-';
    if (whole.empty()) {
        canonical += '0';
    } else {
        canonical += whole;
    }
    if (!fraction.empty()) {
        canonical += '.';
        canonical += fraction;
    }
    if (canonical == text) return text;
    scratch = std::move(canonical);
    return scratch;
}

std::string CanonicalDecimalOf(std::string_view text) {
    std::string scratch;
    return std::string(CanonicalDecimal(text, scratch));
}

}  // namespace valmoro::schema
