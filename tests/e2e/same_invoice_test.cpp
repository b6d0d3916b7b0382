// One invoice, one verdict: every official example, and copies of a clean
// invoice edited so that rules fire, rewritten in ways the XML Schema reads as
// the same invoice (white space its facets replace or collapse, integers with
// leading zeros or a plus sign, namespace prefixes on every element or some,
// text as CDATA or character references, comments inside values) must get the
// same status and fail the same rules as the file they were made from; so must
// empty CDATA sections among elements, lone carriage returns as line ends, and
// a date and time at midnight written as the hour 24 of the day before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/run_binary.hpp"
#include "schema/value_forms.hpp"
#include "support/official_examples.hpp"
#include "validator/temp_folder.hpp"

namespace fs = std::filesystem;

namespace valmoro::testing {
namespace {

using schema::ValueForm;

constexpr std::string_view kFA3Namespace = "http://crd.gov.pl/wzor/2025/06/25/13775/";

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}

// ---- the invoice's text, unit by unit ----

// The units of an element's raw text: a reference ("&amp;", "&#9;") or one
// UTF-8 character, so that nothing is inserted inside either.
std::vector<std::string> textUnits(std::string_view raw) {
    std::vector<std::string> units;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t n = 1;
        if (raw[i] == '&') {
            n = raw.find(';', i) - i + 1;
        } else {
            const auto b = static_cast<unsigned char>(raw[i]);
            n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        }
        units.emplace_back(raw.substr(i, n));
        i += n;
    }
    return units;
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point of one unit.
char32_t codePoint(const std::string& unit) {
    if (unit[0] == '&') {
        if (unit == "&lt;") return '<';
        if (unit == "&gt;") return '>';
        if (unit == "&amp;") return '&';
        if (unit == "&quot;") return '"';
        if (unit == "&apos;") return '\'';
        const bool hex = unit[2] == 'x';
        return static_cast<char32_t>(std::stoul(unit.substr(hex ? 3 : 2), nullptr, hex ? 16 : 10));
    }
    const auto* p = reinterpret_cast<const unsigned char*>(unit.data());
    switch (unit.size()) {
    case 1: return p[0];
    case 2: return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default: return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    }
}

// ---- rewritings ----

using ValueRewrite = std::function<std::string(std::string_view name, std::string_view raw, std::size_t ordinal)>;

// `xml` with the text of every element of simple content (<name attrs>text</name>,
// no markup inside) replaced by what `rewrite` makes of it; ordinal counts
// those elements from 0.
std::string rewriteValues(const std::string& xml, const ValueRewrite& rewrite) {
    std::string out;
    out.reserve(xml.size() * 2);
    std::size_t ordinal = 0;
    std::size_t i = 0;
    while (i < xml.size()) {
        const std::size_t open = xml.find('<', i);
        if (open == std::string::npos) break;
        std::size_t nameEnd = open + 1;
        while (nameEnd < xml.size() && isNameChar(xml[nameEnd])) ++nameEnd;
        const std::size_t close = xml.find('>', open);
        if (nameEnd == open + 1 || close == std::string::npos || xml[close - 1] == '/') {
            out.append(xml, i, (close == std::string::npos ? xml.size() : close + 1) - i);
            i = close == std::string::npos ? xml.size() : close + 1;
            continue;
        }
        const std::string name = xml.substr(open + 1, nameEnd - open - 1);
        const std::size_t textEnd = xml.find('<', close + 1);
        const std::string endTag = "</" + name + ">";
        out.append(xml, i, close + 1 - i);
        i = close + 1;
        if (textEnd == std::string::npos || xml.compare(textEnd, endTag.size(), endTag) != 0) continue;
        const std::string_view raw(xml.data() + close + 1, textEnd - close - 1);
        const std::string local = name.substr(name.find(':') + 1);
        out += rewrite(local, raw, ordinal++);
        out += endTag;
        i = textEnd + endTag.size();
    }
    out.append(xml, i, std::string::npos);
    return out;
}

// White space the element's type replaces or collapses: written in as tabs,
// line feeds, runs of spaces, or as character references.
std::string spaced(std::string_view name, std::string_view raw, bool asReferences) {
    const ValueForm form = schema::ValueFormOf(name);
    std::string out;
    switch (form) {
    case ValueForm::Collapse:
    case ValueForm::DateTime:
    case ValueForm::Integer:
    case ValueForm::Decimal:
        out = asReferences ? "&#10;&#32;" : "\n\t  ";
        for (const char c : raw) {
            if (c == ' ') {
                out += asReferences ? "&#9;&#32;" : " \t\n ";
            } else {
                out += c;
            }
        }
        out += asReferences ? "&#13;" : " \t\n";
        return out;
    case ValueForm::Replace:
        for (const char c : raw) out += c == ' ' ? (asReferences ? "&#9;" : "\t") : std::string(1, c);
        return out;
    default: return std::string(raw);
    }
}

// An integer written with leading zeros or a plus sign.
std::string integerForm(std::string_view name, std::string_view raw, std::size_t ordinal) {
    if (schema::ValueFormOf(name) != ValueForm::Integer || raw.empty() ||
        !std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::string(raw);
    }
    static const char* const kForms[] = {"0", "+", "+00", "000"};
    return kForms[ordinal % std::size(kForms)] + std::string(raw);
}

std::string asCDATA(std::string_view, std::string_view raw, std::size_t) {
    std::string text;
    for (const std::string& unit : textUnits(raw)) appendUTF8(text, codePoint(unit));
    if (text.empty() || text.find("]]>") != std::string::npos) return std::string(raw);
    return "<![CDATA[" + text + "]]>";
}

std::string asReferences(std::string_view, std::string_view raw, std::size_t ordinal) {
    std::string out;
    for (const std::string& unit : textUnits(raw)) {
        const char32_t c = codePoint(unit);
        out += "&#";
        if (ordinal % 2 == 0) {
            out += std::to_string(static_cast<unsigned long>(c));
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "x%lx", static_cast<unsigned long>(c));
            out += hex;
        }
        out += ';';
    }
    return out;
}

std::string withComments(std::string_view, std::string_view raw, std::size_t) {
    const std::vector<std::string> units = textUnits(raw);
    if (units.empty()) return std::string(raw);
    std::string out = "<!--a-->" + units[0] + "<!-- <P_12>np</P_12> -->";
    for (std::size_t k = 1; k < units.size(); ++k) out += units[k];
    return out + "<!--z-->";
}

// A date and time at 00:00:00 written as 24:00:00 of the day before: the
// same instant, as the schema reads the hour 24 (the fraction and the offset
// stay as written).
std::string endOfDayBefore(std::string_view name, std::string_view raw, std::size_t) {
    if (schema::ValueFormOf(name) != ValueForm::DateTime || raw.size() < 19 || raw.substr(10, 9) != "T00:00:00") {
        return std::string(raw);
    }
    const std::chrono::year_month_day day{std::chrono::year{std::stoi(std::string(raw.substr(0, 4)))},
                                          std::chrono::month{static_cast<unsigned>(std::stoi(std::string(raw.substr(5, 2))))},
                                          std::chrono::day{static_cast<unsigned>(std::stoi(std::string(raw.substr(8, 2))))}};
    const std::chrono::year_month_day before{std::chrono::sys_days{day} - std::chrono::days{1}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(before.year()),
                  static_cast<unsigned>(before.month()), static_cast<unsigned>(before.day()));
    return text + std::string("T24:00:00") + std::string(raw.substr(19));
}

// Copies the comment, instruction, CDATA section (or, with `endTags`, end
// tag) that starts at `lt` whole into `out`; the position after it, or `lt`
// when none starts there.
std::size_t copyWholeMarkup(const std::string& xml, std::size_t lt, std::string& out, bool endTags) {
    static constexpr std::pair<std::string_view, std::string_view> kWhole[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"</", ">"}};
    for (const auto& [open, close] : kWhole) {
        if (!endTags && open == "</") continue;
        if (xml.compare(lt, open.size(), open) == 0) {
            const std::size_t end = xml.find(close, lt) + close.size();
            out.append(xml, lt, end - lt);
            return end;
        }
    }
    return lt;
}

// Every start tag whose content begins with an element gets an empty CDATA
// section after it, or one of white space: character data, and white space
// is all the character data the schema allows among elements.
std::string emptyCDATAAmongElements(const std::string& xml) {
    std::string out;
    out.reserve(xml.size() * 2);
    std::size_t ordinal = 0;
    std::size_t i = 0;
    while (i < xml.size()) {
        const std::size_t lt = xml.find('<', i);
        if (lt == std::string::npos) break;
        out.append(xml, i, lt - i);
        // Comments, instructions and CDATA are copied whole; so is an end tag.
        i = copyWholeMarkup(xml, lt, out, true);
        if (i > lt) continue;
        const std::size_t gt = xml.find('>', lt);
        out.append(xml, lt, gt + 1 - lt);
        i = gt + 1;
        if (xml[gt - 1] == '/') continue;
        const std::size_t next = xml.find_first_not_of(" \t\r\n", i);
        if (next == std::string::npos || xml[next] != '<' || xml.compare(next, 2, "</") == 0 ||
            xml.compare(next, 2, "<!") == 0 || xml.compare(next, 2, "<?") == 0) {
            continue;
        }
        out += ordinal++ % 2 == 0 ? "<![CDATA[]]>" : "<![CDATA[ \t\n]]>";
    }
    out.append(xml, i, std::string::npos);
    return out;
}

// Every line ended by a carriage return alone, as XML reads a line feed.
std::string withLoneCarriageReturns(const std::string& xml) {
    std::string out;
    out.reserve(xml.size());
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] == '\r' && i + 1 < xml.size() && xml[i + 1] == '\n') continue;
        out += xml[i] == '\n' ? '\r' : xml[i];
    }
    return out;
}

// ---- decimal forms ----

// The decimals whose type (TProcentowy, a percentage) has no pattern: every
// literal of xsd:decimal is theirs, a sign, leading zeros, "5." and ".5" too.
// The other decimal types (amounts, quantities, rates) allow "-", digits
// without leading zeros and up to two fraction digits or more, nothing else.
constexpr std::string_view kPatternlessDecimals[] = {"P_12Z_XII", "P_12_XII", "Udzial"};

bool isPlainDecimal(std::string_view raw) {
    const std::size_t point = raw.find('.');
    const std::string_view digits = raw.substr(raw.starts_with('-') ? 1 : 0);
    return !digits.empty() && digits.front() != '.' && raw.back() != '.' &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
           (point == std::string_view::npos || raw.find('.', point + 1) == std::string_view::npos);
}

// A decimal written in another literal of the same number. Turn 0: without
// its trailing zeros ("150.00" "150"), or with a zero more when it has none
// and fewer than two fraction digits ("450" "450.0"); turn 1: as it is; turn
// 2: with two fraction digits ("1" "1.00", "1.5" "1.50"), or a trailing zero
// less ("150.00" "150.0"). A zero is written "-0" too. The patternless
// percentage gets a plus sign and leading zeros ("50" "+0050."), ".5" for
// "0.5", or six trailing zeros, past its six fraction digits (the schema
// counts those of the value).
std::string decimalForm(std::string_view name, std::string_view raw, std::size_t turn) {
    if (schema::ValueFormOf(name) != ValueForm::Decimal || !isPlainDecimal(raw) || turn % 3 == 1) {
        return std::string(raw);
    }
    std::string text(raw);
    const bool patternless =
        std::find(std::begin(kPatternlessDecimals), std::end(kPatternlessDecimals), name) != std::end(kPatternlessDecimals);
    const std::size_t point = text.find('.');
    if (patternless) {
        if (turn % 3 == 2) return text + (point == std::string::npos ? ".000000" : "000000");
        if (text.starts_with("0.")) return "+" + text.substr(1);
        return "+00" + text + (point == std::string::npos ? "." : "");
    }
    const std::size_t fractionDigits = point == std::string::npos ? 0 : text.size() - point - 1;
    const bool zero = text.find_first_not_of("-0.") == std::string::npos;
    if (turn % 3 == 0 && point != std::string::npos && text.back() == '0') {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    } else if (turn % 3 == 0 && fractionDigits < 2) {
        text += point == std::string::npos ? ".0" : "0";
    } else if (turn % 3 == 2 && fractionDigits < 2) {
        text += std::string(point == std::string::npos ? "." : "") + std::string(2 - fractionDigits, '0');
    } else if (turn % 3 == 2 && text.back() == '0') {
        text.pop_back();
    }
    if (zero && !text.starts_with('-')) text.insert(0, "-");
    return text;
}

// The rewriting of every decimal by decimalForm, the k-th element of a name
// taking turn k + shift: two lines alike are written unlike.
std::string decimalForms(const std::string& xml, std::size_t shift) {
    std::map<std::string, std::size_t, std::less<>> turns;
    return rewriteValues(xml, [&](std::string_view name, std::string_view raw, std::size_t) {
        auto [at, added] = turns.try_emplace(std::string(name), shift);
        return decimalForm(name, raw, at->second++);
    });
}

// Which start tags get the prefix: by local name, the document order of the
// start tags (from 0) and the local names of the elements they stand in.
using PrefixChoice =
    std::function<bool(std::string_view name, std::size_t ordinal, const std::vector<std::string>& ancestors)>;

// `xml` with a prefix bound to the FA(3) namespace on the elements `chosen`
// picks; the root declares the prefix. Elements already prefixed keep theirs.
std::string prefixed(const std::string& xml, const PrefixChoice& chosen) {
    std::string out;
    out.reserve(xml.size() * 2);
    std::vector<std::string> ancestors;
    std::vector<bool> withPrefix;  // per open element
    std::size_t ordinal = 0;
    std::size_t i = 0;
    while (i < xml.size()) {
        const std::size_t lt = xml.find('<', i);
        if (lt == std::string::npos) break;
        out.append(xml, i, lt - i);
        // Comments, instructions and CDATA are copied whole ("-->" ends a comment, not ">").
        i = copyWholeMarkup(xml, lt, out, false);
        if (i > lt) continue;
        const std::size_t gt = xml.find('>', lt);
        std::string tag = xml.substr(lt, gt - lt + 1);
        i = gt + 1;
        if (tag[1] == '/') {
            out += withPrefix.back() ? "</p:" + tag.substr(2) : tag;
            withPrefix.pop_back();
            ancestors.pop_back();
            continue;
        }
        std::size_t nameEnd = 1;
        while (isNameChar(tag[nameEnd])) ++nameEnd;
        const std::string name = tag.substr(1, nameEnd - 1);
        const bool prefix = name.find(':') == std::string::npos && chosen(name, ordinal++, ancestors);
        if (ancestors.empty()) tag.insert(nameEnd, " xmlns:p=\"" + std::string(kFA3Namespace) + "\"");
        if (prefix) tag.insert(1, "p:");
        if (!tag.ends_with("/>")) {
            withPrefix.push_back(prefix);
            ancestors.push_back(name);
        }
        out += tag;
    }
    out.append(xml, i, std::string::npos);
    return out;
}

struct Rewriting {
    std::string name;
    std::function<std::string(const std::string&)> apply;
};

std::vector<Rewriting> rewritings() {
    const auto values = [](ValueRewrite f) {
        return [f](const std::string& xml) { return rewriteValues(xml, f); };
    };
    return {
        {"white space", values([](auto n, auto raw, auto) { return spaced(n, raw, false); })},
        {"white space as references", values([](auto n, auto raw, auto) { return spaced(n, raw, true); })},
        {"integer forms", values(integerForm)},
        {"text as CDATA", values(asCDATA)},
        {"text as character references", values(asReferences)},
        {"comments inside values", values(withComments)},
        {"prefix on every element", [](const std::string& xml) {
             return prefixed(xml, [](auto, auto, const auto&) { return true; });
         }},
        {"prefix on every other element", [](const std::string& xml) {
             return prefixed(xml, [](auto, std::size_t ordinal, const auto&) { return ordinal % 2 == 1; });
         }},
        {"prefix on the Fa subtree", [](const std::string& xml) {
             return prefixed(xml, [](std::string_view name, auto, const std::vector<std::string>& ancestors) {
                 return name == "Fa" || std::find(ancestors.begin(), ancestors.end(), "Fa") != ancestors.end();
             });
         }},
        {"empty CDATA among elements", emptyCDATAAmongElements},
        {"lone carriage returns", withLoneCarriageReturns},
        {"decimal forms", [](const std::string& xml) { return decimalForms(xml, 0); }},
        {"decimal forms, other turns", [](const std::string& xml) { return decimalForms(xml, 2); }},
        {"all at once", [values](const std::string& xml) {
             std::string out = values(integerForm)(xml);
             out = values([](auto n, auto raw, auto) { return spaced(n, raw, false); })(out);
             return prefixed(out, [](auto, std::size_t ordinal, const auto&) { return ordinal % 3 != 0; });
         }},
    };
}

// ---- invoices ----

struct Invoice {
    std::string name;
    std::string xml;
    std::string mustFail;  // a rule the invoice fails ("" none asked)
    std::string mustPass;  // a rule it must not fail ("" none asked)
    bool official = false;  // an official example as published: it passes
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string replaced(std::string xml, std::string_view from, std::string_view to) {
    const std::size_t at = xml.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << from << " in the invoice";
        return xml;
    }
    return xml.replace(at, from.size(), to);
}

// `base` with its second line a copy of the first but for the line number.
std::string twoIdenticalLines(const std::string& base) {
    const std::size_t first = base.find("<FaWiersz>");
    const std::size_t second = base.find("<FaWiersz>", first + 1);
    const std::size_t end = base.find("</FaWiersz>", second) + std::string_view("</FaWiersz>").size();
    std::string copy = base.substr(first, second - first);
    copy = replaced(copy, "<NrWierszaFa>1</NrWierszaFa>", "<NrWierszaFa>2</NrWierszaFa>");
    copy.erase(copy.find_last_not_of("\t\r\n") + 1);
    return std::string(base).replace(second, end - second, copy);
}

// `base` in euro at one rate on both lines, the PLN VAT of the first bracket
// not the rate's (KSEF-BUS-007).
std::string euroOffTheRate(const std::string& base) {
    std::string xml = replaced(base, "<KodWaluty>PLN</KodWaluty>", "<KodWaluty>EUR</KodWaluty>");
    xml = replaced(xml, "<P_14_1>69.00</P_14_1>", "<P_14_1>69.00</P_14_1><P_14_1W>300.00</P_14_1W>");
    xml = replaced(xml, "<P_14_2>4.00</P_14_2>", "<P_14_2>4.00</P_14_2><P_14_2W>17.20</P_14_2W>");
    xml = replaced(xml, "<P_12>23</P_12>", "<P_12>23</P_12><KursWaluty>4.30</KursWaluty>");
    return replaced(xml, "<P_12>8</P_12>", "<P_12>8</P_12><KursWaluty>4.30</KursWaluty>");
}

// The clean invoice of the rule tests, and copies of it edited so that rules
// whose verdicts depend on how a value is written fire, or must not.
std::vector<Invoice> editedInvoices() {
    const std::string base = readFile(fs::path(VALMORO_FIXTURES_DIR) / "logic" / "base_invoice.xml");
    const std::string line2Rate = "<P_12>8</P_12>";
    const std::string footer =
        "</Fa>\n\t<Stopka>\n\t\t<Informacje>\n\t\t\t<StopkaFaktury>Dziękujemy  za zakupy</StopkaFaktury>\n"
        "\t\t</Informacje>\n\t\t<Rejestry>\n\t\t\t<KRS>0000123456</KRS>\n\t\t</Rejestry>\n\t</Stopka>";
    const std::string attachment =
        "</Fa>\n\t<Zalacznik>\n\t\t<BlokDanych>\n\t\t\t<ZNaglowek>Warunki dostawy</ZNaglowek>\n"
        "\t\t\t<MetaDane>\n\t\t\t\t<ZKlucz>numer umowy</ZKlucz>\n\t\t\t\t<ZWartosc>1/2026</ZWartosc>\n\t\t\t</MetaDane>\n"
        "\t\t\t<MetaDane>\n\t\t\t\t<ZKlucz> </ZKlucz>\n\t\t\t\t<ZWartosc>2/2026</ZWartosc>\n\t\t\t</MetaDane>\n"
        "\t\t</BlokDanych>\n\t</Zalacznik>";
    const std::string contact =
        "</Adres>\n\t\t<DaneKontaktowe>\n\t\t\t<Email>biuro@drukarnia.example</Email>\n"
        "\t\t\t<Telefon>+48 22 123 45 67</Telefon>\n\t\t</DaneKontaktowe>";
    return {
        {"base", base, "", "KSEF-BUS-189"},
        {"export at 0 EX without its bucket", replaced(base, line2Rate, "<P_12>0 EX</P_12>"), "KSEF-BUS-087", ""},
        {"WDT at 0 WDT without its bucket", replaced(base, line2Rate, "<P_12>0 WDT</P_12>"), "KSEF-BUS-086", ""},
        {"reverse charge np II without its bucket",
         replaced(replaced(base, line2Rate, "<P_12>np II</P_12>"), "<P_18>2</P_18>", "<P_18>1</P_18>"),
         "KSEF-BUS-090", "KSEF-BUS-046"},
        {"JST without its third party", replaced(base, "<JST>2</JST>", "<JST>1</JST>"), "KSEF-BUS-060", ""},
        {"GV without its third party", replaced(base, "<GV>2</GV>", "<GV>1</GV>"), "KSEF-BUS-061", ""},
        {"cash accounting", replaced(base, "<P_16>2</P_16>", "<P_16>1</P_16>"), "", "KSEF-BUS-127"},
        {"phone of 16 characters", replaced(base, "</Adres>", contact), "", "KSEF-BUS-129"},
        {"footer", replaced(base, "</Fa>", footer), "", "KSEF-BUS-189"},
        {"attachment with a blank key", replaced(base, "</Fa>", attachment), "KSEF-BUS-158", ""},
        {"processing instruction", replaced(base, "<Naglowek>", "<?app hint?><Naglowek>"), "KSEF-BUS-202", ""},
        {"two identical lines", twoIdenticalLines(base), "KSEF-BUS-139", ""},
        {"euro with PLN VAT off the rate", euroOffTheRate(base), "KSEF-BUS-007", ""},
    };
}

std::vector<Invoice> corpus() {
    std::vector<Invoice> invoices = editedInvoices();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(VALMORO_EXAMPLES_DIR)) {
        if (e.path().extension() == ".xml") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string xml = readFile(f);
        invoices.push_back({f.filename().string(), xml, "", "", true});
        if (xml.find("<WartoscZamowienia>") != std::string::npos && xml.find("KOR") == std::string::npos) {
            // An order of no value: KSEF-BUS-159.
            const std::size_t at = xml.find("<WartoscZamowienia>") + 19;
            std::string edited = xml;
            edited.replace(at, xml.find('<', at) - at, "0");
            invoices.push_back({f.filename().string() + " with an order of 0", edited, "KSEF-BUS-159", ""});
        }
    }
    return invoices;
}

// ---- verdicts ----

struct Verdict {
    std::string status;
    bool structural = false;
    std::vector<std::string> failed;
    bool operator==(const Verdict&) const = default;
};

std::string describe(const Verdict& v);
void PrintTo(const Verdict& v, std::ostream* os) { *os << describe(v); }

std::string describe(const Verdict& v) {
    std::string s = v.status + (v.structural ? " (XSD pass)" : " (XSD fail)") + ", failed:";
    for (const std::string& id : v.failed) s += " " + id;
    return s;
}

std::string issueDate(const std::string& xml) {
    const std::size_t at = xml.find("<P_1>");
    return at == std::string::npos ? "2026-03-10" : xml.substr(at + 5, 10);
}

// Each file validated on its own (the batch rules compare the files of one
// run), as many at once as the machine has cores.
std::vector<Verdict> validateEach(const std::vector<fs::path>& files, const std::vector<std::string>& dates,
                                  const std::vector<std::string>& options = {}) {
    std::vector<Verdict> verdicts(files.size());
    const std::size_t parallel = std::max(2u, std::thread::hardware_concurrency());
    for (std::size_t from = 0; from < files.size(); from += parallel) {
        std::vector<std::unique_ptr<Child>> running;
        const std::size_t to = std::min(files.size(), from + parallel);
        for (std::size_t k = from; k < to; ++k) {
            std::vector<std::string> args{"validate", "--format", "json", "--reference-date", dates[k]};
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(files[k].string());
            running.push_back(std::make_unique<Child>(std::move(args)));
        }
        for (std::size_t k = from; k < to; ++k) {
            const RunResult r = running[k - from]->Wait();
            const auto report = nlohmann::json::parse(r.out, nullptr, false);
            if (report.is_discarded() || report["results"].size() != 1) {
                ADD_FAILURE() << files[k] << ": no report (exit " << r.exitCode << "): " << r.err;
                continue;
            }
            const auto& result = report["results"][0];
            Verdict& v = verdicts[k];
            v.status = result.value("status", "");
            v.structural = result.value("structural_pass", false);
            for (const auto& rule : result.value("triggered_rules", nlohmann::json::array())) {
                if (rule.value("result", "") == "FAIL") v.failed.push_back(rule.value("rule_id", ""));
            }
            std::sort(v.failed.begin(), v.failed.end());
        }
    }
    return verdicts;
}

TEST(SameInvoice, EveryRewritingTheSchemaReadsAlikeGetsTheSameVerdict) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const TempFolder dir;
    const std::vector<Invoice> invoices = corpus();
    const std::vector<Rewriting> ways = rewritings();
    std::vector<fs::path> files;
    std::vector<std::string> dates;
    for (std::size_t d = 0; d < invoices.size(); ++d) {
        const std::string date = issueDate(invoices[d].xml);
        for (std::size_t w = 0; w <= ways.size(); ++w) {
            const std::string xml = w == 0 ? invoices[d].xml : ways[w - 1].apply(invoices[d].xml);
            if (w > 0) {
                ASSERT_NE(xml, invoices[d].xml) << invoices[d].name << ": " << ways[w - 1].name << " changed nothing";
            }
            files.push_back(dir.path() / ("invoice-" + std::to_string(d) + "-" + std::to_string(w) + ".xml"));
            std::ofstream(files.back(), std::ios::binary) << xml;
            dates.push_back(date);
        }
    }
    const std::vector<Verdict> verdicts = validateEach(files, dates);
    for (std::size_t d = 0; d < invoices.size(); ++d) {
        const Invoice& invoice = invoices[d];
        const Verdict& original = verdicts[d * (ways.size() + 1)];
        SCOPED_TRACE(invoice.name + ": " + describe(original));
        if (!invoice.mustFail.empty()) {
            EXPECT_NE(std::find(original.failed.begin(), original.failed.end(), invoice.mustFail), original.failed.end());
        }
        if (!invoice.mustPass.empty()) {
            EXPECT_EQ(std::find(original.failed.begin(), original.failed.end(), invoice.mustPass), original.failed.end());
        }
        if (invoice.official) {
            EXPECT_EQ(original.status, "PASS");  // every official example passes alone
        }
        for (std::size_t w = 1; w <= ways.size(); ++w) {
            const Verdict& rewritten = verdicts[d * (ways.size() + 1) + w];
            EXPECT_EQ(rewritten, original) << ways[w - 1].name << " (" << files[d * (ways.size() + 1) + w]
                                           << "): " << describe(rewritten);
        }
    }
}

// The end of a day written as the hour 24 is the next day's first instant to
// the date rules as to the schema: every invoice with a date and time at
// midnight, rewritten so, fails the same rules under --preset maximum (where
// the warnings fail too), the night-time warning of KSEF-BUS-198 among them.
TEST(SameInvoice, TheHour24IsTheNextDaysMidnight) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const TempFolder dir;
    std::vector<fs::path> files;
    std::vector<std::string> dates;
    std::vector<std::string> names;
    for (const Invoice& invoice : corpus()) {
        const std::string rewritten = rewriteValues(invoice.xml, endOfDayBefore);
        if (rewritten == invoice.xml) continue;
        names.push_back(invoice.name);
        for (const std::string* xml : {&invoice.xml, &rewritten}) {
            files.push_back(dir.path() / ("invoice-" + std::to_string(files.size()) + ".xml"));
            std::ofstream(files.back(), std::ios::binary) << *xml;
            dates.push_back(issueDate(invoice.xml));
        }
    }
    ASSERT_GE(names.size(), 10u);
    const std::vector<Verdict> verdicts = validateEach(files, dates, {"--preset", "maximum"});
    for (std::size_t k = 0; k < names.size(); ++k) {
        const Verdict& original = verdicts[2 * k];
        SCOPED_TRACE(names[k] + ": " + describe(original));
        EXPECT_NE(std::find(original.failed.begin(), original.failed.end(), "KSEF-BUS-198"), original.failed.end());
        EXPECT_EQ(verdicts[2 * k + 1], original) << files[2 * k + 1] << ": " << describe(verdicts[2 * k + 1]);
    }
}

// The batch rules read invoice numbers as the schema does: numbers that
// differ only in white space the schema collapses are one number.
TEST(SameInvoice, BatchRulesReadNumbersAsTheSchemaDoes) {
    const TempFolder dir;
    const std::string base = readFile(fs::path(VALMORO_FIXTURES_DIR) / "logic" / "base_invoice.xml");
    const std::string number = "<P_2>FV/2026/03/017</P_2>";
    const std::pair<const char*, const char*> numbers[] = {
        {"a.xml", "<P_2>FV 2026/03/017</P_2>"},
        {"b.xml", "<P_2>FV  2026/03/017</P_2>"},
        {"c.xml", "<P_2>\n\tFV&#9;2026/03/017 </P_2>"},
    };
    for (const auto& [name, p2] : numbers) std::ofstream(dir.path() / name, std::ios::binary) << replaced(base, number, p2);
    const RunResult r = RunValmoro({"validate", "--format", "json", "--reference-date", "2026-03-10", dir.path().string()});
    const auto report = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << r.err;
    ASSERT_EQ(report["results"].size(), 3u);
    for (const auto& result : report["results"]) {
        bool duplicate = false;
        for (const auto& rule : result.value("triggered_rules", nlohmann::json::array())) {
            duplicate = duplicate || rule.value("rule_id", "") == "KSEF-BUS-300";
        }
        EXPECT_TRUE(duplicate) << result.value("path", "");
        EXPECT_EQ(result.value("status", ""), "FAIL") << result.value("path", "");
    }
    EXPECT_EQ(r.exitCode, 2);
}

// Two lines alike but for how a quantity or an amount is written are two
// identical lines: the warning of KSEF-BUS-139 stays; lines whose numbers
// differ are no duplicates.
TEST(SameInvoice, IdenticalLinesAreFoundWhateverTheDecimalsLookLike) {
    const TempFolder dir;
    const std::string base = twoIdenticalLines(readFile(fs::path(VALMORO_FIXTURES_DIR) / "logic" / "base_invoice.xml"));
    const std::string secondLine = "<NrWierszaFa>2</NrWierszaFa>";
    struct Row {
        std::string from, to;
        bool duplicate;
    };
    const std::vector<Row> rows{
        {"<P_8B>2</P_8B>", "<P_8B>2.0</P_8B>", true},
        {"<P_8B>2</P_8B>", "<P_8B>2.000000</P_8B>", true},
        {"<P_9A>150.00</P_9A>", "<P_9A>150</P_9A>", true},
        {"<P_11>300.00</P_11>", "<P_11>300.0</P_11>", true},
        {"<P_8B>2</P_8B>", "<P_8B>2.5</P_8B>", false},
        {"<P_9A>150.00</P_9A>", "<P_9A>15.00</P_9A>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.to);
        // The change on the second line only.
        std::string xml = base;
        const std::size_t at = xml.find(row.from, xml.find(secondLine));
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, row.from.size(), row.to);
        const fs::path file = dir.path() / "invoice.xml";
        std::ofstream(file, std::ios::binary) << xml;
        const RunResult r = RunValmoro({"validate", "--format", "json", "--reference-date", "2026-03-10", file.string()});
        const auto report = nlohmann::json::parse(r.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << r.err;
        const auto& result = report["results"][0];
        EXPECT_TRUE(result.value("structural_pass", false));
        std::string warning;
        for (const auto& rule : result.value("triggered_rules", nlohmann::json::array())) {
            if (rule.value("rule_id", "") == "KSEF-BUS-139" && rule.value("result", "") == "FAIL") {
                warning = rule.value("severity", "");
            }
        }
        EXPECT_EQ(warning, row.duplicate ? "warning" : "");
    }
}

}  // namespace
}  // namespace valmoro::testing
