// Locators of the guidance rows: how each family of reason codes names the
// element its rule judged.
#include "logic/guidance/guidance_locators.hpp"

#include <charconv>

#include "logic/guidance/evidence_builders.hpp"
#include "logic/invoice/invoice_lines.hpp"
#include "logic/engine/rule_context.hpp"
#include "logic/rules/lines.hpp"
#include "logic/rules/parties.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// Reads a decimal count with std::from_chars, which stops at the first non-digit, so "3)" reads 3.
// An empty string, a leading non-digit or a value too large for size_t gives nullopt.
std::optional<std::size_t> readCount(std::string_view digits) {
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end == digits.data()) return std::nullopt;
    return value;
}

// Passes an absent index through as nullopt, so a locator whose line search found nothing leaves
// the row's own path and its line in place.
std::optional<LocatedEvidence> inLine(const GuidanceInput& in, std::optional<std::size_t> index,
                                      std::string_view field) {
    if (!index) return std::nullopt;
    return locateInLine(in.Invoice, *index, field);
}

// lineIndex turns a nullptr line into nullopt. A helper that reports no offending line therefore
// ends here without touching the invoice lines.
std::optional<LocatedEvidence> inLine(const GuidanceInput& in, const faWierszData* line, std::string_view field) {
    return inLine(in, lineIndex(in.Invoice, line), field);
}

// ---- by path or value ----

std::optional<LocatedEvidence> byPath(const GuidanceInput& in, const LocateRequest& r) {
    // r.Path is the row's evidence path with its placeholders already rendered. Its "A or B" and
    // "{…}" alternatives are resolved by locateByPath.
    return locateByPath(in.Invoice, r.Path);
}

std::optional<LocatedEvidence> byValue(const GuidanceInput& in, const LocateRequest& r) {
    // An empty value gives nullopt at once, with no search by element name alone.
    if (r.Value.empty()) return std::nullopt;
    return locateByValue(in.Invoice, r.Element, r.Value);
}

// KSEF-BUS-094: the buyer's first country code that is Polish or outside the EU.
std::optional<LocatedEvidence> buyerCountry(const GuidanceInput& in, const LocateRequest&) {
    // Searches inside Podmiot2 at any depth, comparing case-insensitively: "pl" upper-cases to
    // "PL" and matches, and so does any non-empty code isEUMemberStateCode rejects. A blank
    // KodKraju never matches.
    return locateElement(
        in.Invoice, "KodKraju",
        [](std::string_view code) {
            if (code.empty()) return false;
            const std::string upper = textutil::ToUpper(code);
            return upper == "PL" || !isEUMemberStateCode(upper);
        },
        "Podmiot2");
}

// The first non-blank value of `names` (all of the first name's elements, then
// the next name's) that `bad` rejects, as rules 128 and 129 search.
std::optional<LocatedEvidence> firstBad(const GuidanceInput& in, std::initializer_list<std::string_view> names,
                                        bool (*good)(std::string_view)) {
    // Every element of the first name is tried before the second name is looked at. Blank values
    // are skipped, so only a present, rejected value is located.
    for (const std::string_view name : names) {
        if (auto found = locateElement(in.Invoice, name, [&](std::string_view v) { return !v.empty() && !good(v); })) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<LocatedEvidence> invalidEmail(const GuidanceInput& in, const LocateRequest&) {
    return firstBad(in, {"Email", "EmailPU"}, isPlausibleEmail);
}

std::optional<LocatedEvidence> longPhone(const GuidanceInput& in, const LocateRequest&) {
    return firstBad(in, {"Telefon", "TelefonPU"}, fitsPhoneLength);
}

// Text screens: "<finding> in <label>", the label an element name or
// "P_7(line_N)". The element is the first of that name whose text holds the
// finding, else the first of that name.
std::optional<LocatedEvidence> textField(const GuidanceInput& in, const LocateRequest&) {
    // Example: "X: 'abc' in P_7(line_3)". The finding is "'abc'" with its quotes stripped to
    // "abc". The label is everything after the last " in ", so a " in " inside the finding does
    // not cut the label. An " in " before the first ": " gives nullopt.
    const std::string_view code = in.Code;
    const std::size_t colon = code.find(": ");
    const std::size_t in_ = code.rfind(" in ");
    if (colon == std::string_view::npos || in_ == std::string_view::npos || in_ < colon) return std::nullopt;
    const std::string_view label = code.substr(in_ + 4);
    constexpr std::string_view kLinePrefix = "P_7(line_";
    if (label.starts_with(kLinePrefix) && label.ends_with(")")) {
        const std::optional<std::size_t> n =
            readCount(label.substr(kLinePrefix.size(), label.size() - kLinePrefix.size() - 1));
        // Line labels are 1-based. A label of 0 is rejected because subtracting 1 from it would
        // wrap around to the largest size_t.
        if (!n || *n == 0) return std::nullopt;
        return locateInLine(in.Invoice, *n - 1, "P_7");
    }
    std::string_view finding = code.substr(colon + 2, in_ - colon - 2);
    if (finding.size() >= 2 && finding.front() == '\'' && finding.back() == '\'') {
        finding = finding.substr(1, finding.size() - 2);
    }
    if (auto found = locateElement(in.Invoice, label, [&](std::string_view v) {
            return !finding.empty() && v.find(finding) != std::string_view::npos;
        })) {
        return found;
    }
    // When no element holds the finding, the first element with the label's name is taken,
    // whatever its value.
    return locateElement(in.Invoice, label, [](std::string_view) { return true; });
}

// KSEF-BUS-202: "... at byte N": the line of the instruction.
std::optional<LocatedEvidence> byteOffset(const GuidanceInput& in, const LocateRequest& r) {
    constexpr std::string_view kMarker = " at byte ";
    // rfind takes the last " at byte " in the code. The digits after it are read up to the first
    // non-digit.
    const std::size_t at = in.Code.rfind(kMarker);
    if (at == std::string_view::npos) return std::nullopt;
    std::optional<std::size_t> offset = readCount(in.Code.substr(at + kMarker.size()));
    if (!offset) return std::nullopt;
    // The rule counts bytes after a byte-order mark.
    if (in.Invoice.Content().starts_with("\xEF\xBB\xBF")) *offset += 3;
    // An offset at or past the end of the content gives nullopt instead of a line beyond the file.
    if (*offset >= in.Invoice.Content().size()) return std::nullopt;
    // The result keeps the row's own path. Only the line is computed here.
    return LocatedEvidence{std::string(r.Path), lineOfByte(in.Invoice, *offset), "value"};
}

// ---- invoice lines ----

// "|line=<label>": the line's NrWierszaFa, or its position when it has none.
std::optional<LocatedEvidence> lineByLabel(const GuidanceInput& in, const LocateRequest& r) {
    // A label is first matched as an exact NrWierszaFa string. Failing that, it is read as a
    // 1-based position, but only when the line at that position has no NrWierszaFa of its own.
    // Example: with numbers "1", "" and "3", label "2" finds no number, reads position 2, and
    // selects index 1.
    const std::string label = extractDetailField(in.Detail, "line", "");
    if (label.empty()) return std::nullopt;
    const std::vector<faWierszData>& lines = parseFaWiersze(in.Invoice);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].NrWierszaFa == label) return locateInLine(in.Invoice, i, r.Field);
    }
    const std::optional<std::size_t> n = readCount(label);
    if (!n || *n == 0 || *n > lines.size() || !lines[*n - 1].NrWierszaFa.empty()) return std::nullopt;
    return locateInLine(in.Invoice, *n - 1, r.Field);
}

// ": line <position>" (1-based, in document order).
std::optional<LocatedEvidence> lineByPosition(const GuidanceInput& in, const LocateRequest& r) {
    constexpr std::string_view kMarker = ": line ";
    const std::size_t at = in.Code.find(kMarker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = in.Code.substr(at + kMarker.size());
    rest = rest.substr(0, rest.find_first_not_of("0123456789"));
    const std::optional<std::size_t> n = readCount(rest);
    if (!n || *n == 0) return std::nullopt;
    return locateInLine(in.Invoice, *n - 1, r.Field);
}

// KSEF-BUS-070: the second line that carries the repeated number.
std::optional<LocatedEvidence> lineDuplicate(const GuidanceInput& in, const LocateRequest& r) {
    // r.Value is the rendered repeated number. A value parseLineNumber cannot read gives nullopt.
    const std::optional<std::int64_t> number = parseLineNumber(r.Value);
    if (!number) return std::nullopt;
    const std::vector<faWierszData>& lines = parseFaWiersze(in.Invoice);
    bool seen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first line with the number only sets `seen`. The second such line is returned. Lines
        // whose number does not parse compare unequal and are skipped.
        if (parseLineNumber(lines[i].NrWierszaFa) != number) continue;
        if (seen) return locateInLine(in.Invoice, i, r.Field);
        seen = true;
    }
    return std::nullopt;
}

// KSEF-BUS-071: the first line without the field at all.
std::optional<LocatedEvidence> lineWithoutField(const GuidanceInput& in, const LocateRequest& r) {
    return locateLineWithout(in.Invoice, r.Field);
}

std::optional<LocatedEvidence> lineMissingUnitLocator(const GuidanceInput& in, const LocateRequest& r) {
    return inLine(in, lineMissingUnit(in.Invoice), r.Field);
}

std::optional<LocatedEvidence> lineMissingPriceLocator(const GuidanceInput& in, const LocateRequest& r) {
    return inLine(in, lineMissingPrice(in.Invoice), r.Field);
}

std::optional<LocatedEvidence> lineMissingRateLocator(const GuidanceInput& in, const LocateRequest& r) {
    return inLine(in, lineMissingRate(in.Invoice), r.Field);
}

std::optional<LocatedEvidence> lineFailingRate(const GuidanceInput& in, const LocateRequest& r) {
    const faWierszData* line = failingRateLine(in.Invoice);
    // When no line fails its rate, the first line carrying a rate is used instead.
    return inLine(in, line != nullptr ? line : firstRatedLine(in.Invoice), r.Field);
}

// Bucket rows: the line the bucket evidence names.
std::optional<LocatedEvidence> lineRateBucket(const GuidanceInput& in, const LocateRequest& r) {
    // Rates and Prefixes are set only when the row carries a RateBucket evidence item. Without
    // them there is no bucket to search, so the result is nullopt.
    if (r.Rates == nullptr || r.Prefixes == nullptr) return std::nullopt;
    const faWierszData* line = rateBucketLine(in.Invoice, *r.Rates, r.NetField, r.VatField, *r.Prefixes);
    return inLine(in, line != nullptr ? line : firstRatedLine(in.Invoice), r.Field);
}

struct NamedLocator {
    std::string_view Name;
    GuidanceLocator Locate;
};

// These names are the ones rows give in their locator field. Lookup compares names exactly and
// does not depend on the order of the entries.
constexpr NamedLocator kLocators[] = {
    {"buyer_country", buyerCountry},
    {"byte_offset", byteOffset},
    {"invalid_email", invalidEmail},
    {"line_by_label", lineByLabel},
    {"line_by_position", lineByPosition},
    {"line_duplicate", lineDuplicate},
    {"line_failing_rate", lineFailingRate},
    {"line_missing_price", lineMissingPriceLocator},
    {"line_missing_rate", lineMissingRateLocator},
    {"line_missing_unit", lineMissingUnitLocator},
    {"line_rate_bucket", lineRateBucket},
    {"line_without_field", lineWithoutField},
    {"long_phone", longPhone},
    {"path", byPath},
    {"text_field", textField},
    {"value", byValue},
};

}  // namespace

// A linear scan returns the first entry whose name matches exactly. An unknown name returns
// nullptr.
GuidanceLocator FindGuidanceLocator(std::string_view name) {
    for (const NamedLocator& entry : kLocators) {
        if (entry.Name == name) return entry.Locate;
    }
    return nullptr;
}

}  // namespace valmoro::logic
