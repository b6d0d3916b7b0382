// Evidence texts and the helpers behind them. Values come from the per-file rule
// context (token index and invoice lines); numbers are read with ParseDecimal and
// written with two decimals, locale-independently.
#include "logic/guidance/evidence_builders.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>

#include "logic/invoice/amount.hpp"
#include "logic/invoice/decimal.hpp"
#include "logic/invoice/invoice_lines.hpp"
#include "logic/invoice/queries.hpp"
#include "logic/engine/rule_context.hpp"
#include "logic/rules/lines.hpp"
#include "logic/rules/markers.hpp"
#include "logic/rules/rate_buckets.hpp"
#include "logic/rules/totals.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

using textutil::IsBlank;
using textutil::TrimSpace;

// Compares the whole prefix; substr clamps, so a prefix longer than s simply does not match.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string fixed2(double x) { return textutil::FormatFixed(x, 2); }

// The margin-scheme flags, in the order marginFlagsEvidence lists them.
constexpr std::array<std::string_view, 5> kMarginFlags = {"P_PMarzy", "P_PMarzy_2", "P_PMarzy_3_1",
                                                          "P_PMarzy_3_2", "P_PMarzy_3_3"};

// "missing" (no such element), "present-empty" (blank) or the value.
std::string elementState(const RuleContext& ctx, std::string_view name) {
    // Existence is checked first, so a missing element reports "missing" rather than being judged
    // by its value.
    if (!ElementExists(ctx, name)) return "missing";
    std::string value = FirstElementValue(ctx, name);
    if (IsBlank(value)) return "present-empty";
    return value;
}

std::string stateItem(const RuleContext& ctx, std::string_view name) {
    // Unlike kv, the item is kept even when the element is blank, e.g. "P_13_11=present-empty".
    return std::string(name) + "=" + elementState(ctx, name);
}

std::string firstValueOrMissing(const RuleContext& ctx, std::string_view name) {
    return valueOrMissing(FirstElementValue(ctx, name));
}

// Reads a whole text as a base-10 integer, an optional sign first (strconv.Atoi).
bool readInt64(std::string_view text, std::int64_t& out) {
    // The sign is read by hand and the digits as unsigned, so that the range check below can
    // accept INT64_MIN.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign, or nothing at all, is not a number.
    if (text.empty()) return false;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Trailing characters fail the whole read: "12a" is rejected, not read as 12.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // A negative value may reach one past INT64_MAX: "-9223372036854775808" becomes INT64_MIN
        // directly, since negating that magnitude as int64 would overflow.
        if (magnitude > kMax + 1) return false;
        out = magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > kMax) return false;
        out = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

// The summary element a rate code needs, as the rate-bucket evidence reads it
// (every "0..." code shares the three 0 % elements).
enum class ZeroRate { No, Yes };
struct EvidenceBucket {
    std::string_view field;  // "" when the code has none
    ZeroRate zero = ZeroRate::No;
};

// Every code starting with "0" shares P_13_6_*, which is checked as the three 0 % elements
// together; "np I", "np II" and unknown codes get no field, so failingRateLine never picks them.
EvidenceBucket evidenceBucket(std::string_view rate) {
    if (rate == "23" || rate == "22") return {"P_13_1"};
    if (rate == "8" || rate == "7") return {"P_13_2"};
    if (rate == "5") return {"P_13_3"};
    if (rate == "4" || rate == "3") return {"P_13_4"};
    if (rate == "zw") return {"P_13_7"};
    if (rate == "oo") return {"P_13_10"};
    if (startsWith(rate, "0")) return {"P_13_6_*", ZeroRate::Yes};
    return {};
}

// The element the correction hint proposes for a rate code.
std::string_view hintBucket(std::string_view rate) {
    // Unlike evidenceBucket, this names one element per zero code and maps the np codes: "0 WDT"
    // gives P_13_6_2 here but P_13_6_* there, "np I" gives P_13_8 here but nothing there, and a
    // bare "0" gets "" here.
    if (rate == "23" || rate == "22") return "P_13_1";
    if (rate == "8" || rate == "7") return "P_13_2";
    if (rate == "5") return "P_13_3";
    if (rate == "4" || rate == "3") return "P_13_4";
    if (rate == "zw") return "P_13_7";
    if (rate == "oo") return "P_13_10";
    if (rate == "0 KR") return "P_13_6_1";
    if (rate == "0 WDT") return "P_13_6_2";
    if (rate == "0 EX") return "P_13_6_3";
    if (rate == "np I") return "P_13_8";
    if (rate == "np II") return "P_13_9";
    return "";
}

// The expected net of the first line that breaks the KSEF-BUS-044 arithmetic.
struct ArithmeticFinding {
    const faWierszData* line = nullptr;
    Grosze expected = 0;
};

ArithmeticFinding firstArithmeticMismatch(const RuleContext& ctx) {
    // Two grosze of slack per line before lineValueMatches counts the line as broken.
    constexpr Grosze kLineTolerance = 2;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        // An empty text does not read either.
        const std::optional<ExactDecimal> quantity = ParseExactDecimal(line.P_8B);
        const std::optional<ExactDecimal> price = ParseExactDecimal(line.P_9A);
        const std::optional<Grosze> net = ParseGrosze(line.P_11);
        // A line whose quantity, price or net does not read is not judged at all.
        if (!quantity || !price || !net) continue;
        if (lineValueMatches(*net, *quantity, *price, line, kLineTolerance)) continue;
        const std::optional<Grosze> expected = adjustedLineValue(*quantity, *price, line);
        // A mismatching line whose expected value cannot be computed is passed over, so a finding
        // always carries a usable expected net.
        if (!expected) continue;
        return {&line, *expected};
    }
    // When no line breaks the arithmetic, line stays nullptr, which both callers test.
    return {};
}

}  // namespace

// ---- items ----

std::string kv(std::string_view key, std::string_view value) {
    const std::string_view trimmed = TrimSpace(value);
    // A blank value drops the whole item, since kvJoin skips empty items: kv("P_18", "  ") yields
    // "" and P_18 does not appear.
    if (trimmed.empty()) return "";
    std::string out(key);
    out += '=';
    out += trimmed;
    return out;
}

// Items are trimmed, empty ones are skipped and the rest are joined with "; ": {"a=1", "", " b=2
// "} gives "a=1; b=2".
std::string kvJoin(std::span<const std::string> items) {
    std::string out;
    for (const std::string& item : items) {
        const std::string_view trimmed = TrimSpace(item);
        if (trimmed.empty()) continue;
        if (!out.empty()) out += "; ";
        out += trimmed;
    }
    return out;
}

// The same joining for a braced list, so callers can mix kv results and literals without building
// a vector.
std::string kvJoin(std::initializer_list<std::string_view> items) {
    std::string out;
    for (const std::string_view item : items) {
        const std::string_view trimmed = TrimSpace(item);
        if (trimmed.empty()) continue;
        if (!out.empty()) out += "; ";
        out += trimmed;
    }
    return out;
}

std::string firstOrEmpty(const std::vector<std::string>& list) {
    // Only the first value is shown, trimmed; an empty list gives "", which valueOrMissing turns
    // into "missing" in bus078Evidence.
    if (list.empty()) return "";
    return std::string(TrimSpace(list.front()));
}

std::string valueOrMissing(std::string_view text) {
    const std::string_view trimmed = TrimSpace(text);
    return trimmed.empty() ? "missing" : std::string(trimmed);
}

// ---- reason codes ----

std::string stripReasonPrefix(std::string_view code) {
    // Keeps what follows the first ": ": "KSEF-BUS-045_X: P_18=1" gives "P_18=1"; a code without
    // ": " is returned whole.
    const std::size_t at = code.find(": ");
    if (at == std::string_view::npos) return std::string(code);
    return std::string(code.substr(at + 2));
}

CodeLine extractXMLLine(std::string_view code) {
    constexpr std::string_view kMarker = "|xml_line=";
    const std::size_t at = code.find(kMarker);
    if (at == std::string_view::npos) return {0, std::string(code)};
    const std::size_t numberStart = at + kMarker.size();
    std::size_t numberEnd = code.find('|', numberStart);
    // The number runs to the next '|' or to the end of the code.
    if (numberEnd == std::string_view::npos) numberEnd = code.size();
    std::int64_t line = 0;
    if (!readInt64(TrimSpace(code.substr(numberStart, numberEnd - numberStart)), line) || line <= 0) {
        return {0, std::string(code.substr(0, at))};
    }
    // On success only the xml_line segment is cut out, because the kept tail starts at the '|'
    // after the number: "R|a=1|xml_line=12|b=2" gives 12 and "R|a=1|b=2".
    std::string rest(code.substr(0, at));
    rest += code.substr(numberEnd);
    return {line, std::move(rest)};
}

std::string extractDetailField(std::string_view detail, std::string_view key, std::string_view fallback) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = detail.find('|', start);
        const std::string_view part =
            detail.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The key must be followed directly by '=', so key "net" does not match a "network=..."
        // segment, while "net=" matches with an empty value.
        if (startsWith(part, key) && part.size() > key.size() && part[key.size()] == '=') {
            return std::string(part.substr(key.size() + 1));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Returned when no '|' segment carries the key, an empty detail included.
    return std::string(fallback);
}

BooleanDetail parseBooleanDetail(std::string_view code) {
    const std::size_t at = code.find(": ");
    // Without ": " the detail is named "Boolean" and has no value.
    if (at == std::string_view::npos) return {"Boolean", ""};
    const std::string_view rest = TrimSpace(code.substr(at + 2));
    const std::size_t eq = rest.find('=');
    // The text after ": " is trimmed and split at its first '=': "R: P_18=1" gives {"P_18", "1"},
    // and "R: P_18" gives {"P_18", ""}.
    if (eq == std::string_view::npos) return {std::string(rest), ""};
    return {std::string(rest.substr(0, eq)), std::string(rest.substr(eq + 1))};
}

std::string transformPipeEvidence(std::string_view detail,
                                  std::span<const std::pair<std::string, std::string>> renames) {
    // An empty detail gives empty text rather than one empty segment.
    if (detail.empty()) return "";
    std::string out;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t end = detail.find('|', start);
        const std::string_view part =
            detail.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!first) out += "; ";
        first = false;
        const std::size_t eq = part.find('=');
        // A segment without '=' is copied as it is.
        if (eq == std::string_view::npos) {
            out += part;
        } else {
            std::string_view key = part.substr(0, eq);
            // The first rename whose key equals the segment's key wins, and only the key changes:
            // with a→A, "a=1|b=2" becomes "A=1; b=2".
            for (const auto& [from, to] : renames) {
                if (from == key) {
                    key = to;
                    break;
                }
            }
            out += key;
            out += part.substr(eq);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// ---- invoice lookups ----

std::string exchangeRateFieldPresent(const RuleContext& ctx) {
    // A filled KursWalutyZ is preferred, then a filled KursWaluty, then a KursWalutyZ that is
    // present but empty; with neither present, KursWaluty is named.
    if (!FirstElementValue(ctx, "KursWalutyZ").empty()) return "KursWalutyZ";
    if (!FirstElementValue(ctx, "KursWaluty").empty()) return "KursWaluty";
    if (ElementExists(ctx, "KursWalutyZ")) return "KursWalutyZ";
    return "KursWaluty";
}

// ---- evidence builders ----

std::string bus043Evidence(const RuleContext& ctx) {
    const std::string p15 = FirstElementValue(ctx, "P_15");
    const Grosze expected = expectedTotal(ctx).Amount;
    // The delta is shown unsigned, so a P_15 150 grosze below or above the expected total gives
    // the same delta, whereas bus100Evidence's Diff keeps the sign.
    const Grosze delta = GroszeOrZero(p15) - expected;
    return "P_15=" + p15 + "; expected=" + FormatGrosze(expected) + "; delta=" + FormatGrosze(delta < 0 ? -delta : delta);
}

std::string bus100Evidence(const RuleContext& ctx) {
    const Grosze expected = expectedTotal(ctx).Amount;
    const Grosze total = GroszeOrZero(FirstElementValue(ctx, "P_15"));
    // Diff is signed, P_15 minus the expected total, so a total that falls short shows as
    // negative.
    return kvJoin({kv("Expected", FormatGrosze(expected)), kv("Diff", FormatGrosze(total - expected))});
}

std::string bus104Evidence(const RuleContext& ctx) {
    // Brackets[0] is the bracket compared with P_13_1 here; Diff is the summary value minus the
    // net sum of the lines.
    const Grosze lines = ctx.Amounts().Brackets[0].Net;
    const Grosze bucket = GroszeOrZero(FirstElementValue(ctx, "P_13_1"));
    return kvJoin({kv("SumLines", FormatGrosze(lines)), kv("Diff", FormatGrosze(bucket - lines))});
}

std::string bus050Evidence(const RuleContext& ctx) {
    auto orAbsent = [&](std::string_view name) {
        std::string value = FirstElementValue(ctx, name);
        return value.empty() ? std::string("absent") : value;
    };
    // Blank P_19A to P_19C read "absent", while P_19 is shown as read, even when empty.
    return "P_19=" + FirstElementValue(ctx, "P_19") + "; P_19A=" + orAbsent("P_19A") + "; P_19B=" +
           orAbsent("P_19B") + "; P_19C=" + orAbsent("P_19C");
}

std::string bus051Evidence(const RuleContext& ctx) {
    std::vector<std::string> items = {kv("P_18", FirstElementValue(ctx, "P_18"))};
    // Each buyer-accounts bucket appears as name=state, so a missing or blank element stays
    // visible.
    for (const std::string_view bracket : kBuyerAccountsBuckets) items.push_back(stateItem(ctx, bracket));
    return kvJoin(items);
}

std::string bus052Evidence(const RuleContext& ctx) {
    // Margin flags with empty values fall out through kv, but P_13_11 always shows its state.
    return kvJoin({marginFlagsEvidence(ctx), stateItem(ctx, "P_13_11")});
}

std::string bus053Evidence(const RuleContext& ctx) {
    return kvJoin({kv("P_18A", FirstElementValue(ctx, "P_18A")), stateItem(ctx, "P_12_Zal_15")});
}

std::string bus055Evidence(const RuleContext& ctx) {
    const std::string currency = FirstElementValue(ctx, "KodWaluty");
    const std::string rate = FirstElementValue(ctx, "KursWalutyZ");
    const std::string p15 = FirstElementValue(ctx, "P_15");
    std::string annex = "missing";
    // The annex marker comes from the first line with a non-blank P_12_Zal_15, trimmed; it reads
    // "missing" when no line has one.
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (!IsBlank(line.P_12_Zal_15)) {
            annex = std::string(TrimSpace(line.P_12_Zal_15));
            break;
        }
    }
    std::vector<std::string> items = {kv("KodWaluty", valueOrMissing(currency)), kv("P_15", valueOrMissing(p15))};
    // The rate and the converted total belong only to a non-PLN invoice, with the currency
    // compared case-insensitively; an empty KodWaluty is treated like PLN here.
    if (!currency.empty() && !textutil::EqualFold(currency, "PLN")) {
        items.push_back(kv("KursWalutyZ", valueOrMissing(rate)));
        const ParsedDecimal total = ParseDecimal(p15);
        const ParsedDecimal factor = ParseDecimal(rate);
        // The total is converted only when both numbers read and the rate is positive: P_15=100
        // and a rate of 4.3 give P_15_PLN=430.00.
        if (total.OK && factor.OK && factor.Value > 0) {
            items.push_back(kv("P_15_PLN", fixed2(RoundToGrosze(total.Value * factor.Value))));
        }
    }
    items.push_back(kv("P_12_Zal_15", annex));
    items.push_back(kv("P_18A", firstValueOrMissing(ctx, "P_18A")));
    return kvJoin(items);
}

namespace {

// The distinct rate codes in first-seen order joined with ", "; "none" when
// there is none.
template <typename Rates>
std::string distinctRates(const Rates& all) {
    std::vector<std::string_view> rates;
    for (const std::string_view rate : all) {
        // Empty codes are skipped and repeats dropped, keeping first-seen order: {"23", "", "8",
        // "23"} gives "23, 8".
        if (!rate.empty() && std::find(rates.begin(), rates.end(), rate) == rates.end()) rates.push_back(rate);
    }
    std::string list;
    for (const std::string_view r : rates) {
        if (!list.empty()) list += ", ";
        list += r;
    }
    return list.empty() ? std::string("none") : list;
}

}  // namespace

std::string lineRatesEvidence(const RuleContext& ctx) {
    std::vector<std::string_view> rates;
    // Every line's P_12 goes in as read, and distinctRates filters out the empty ones and the
    // repeats.
    for (const faWierszData& line : parseFaWiersze(ctx)) rates.push_back(line.P_12);
    return "all_line_P_12=" + distinctRates(rates);
}

std::string bus046Evidence(const RuleContext& ctx) {
    const JudgedLineRates judged = reverseChargeLineRates(ctx);
    // The field named depends on whether reverseChargeLineRates judged order lines (P_12Z) or
    // invoice lines (P_12).
    const std::string_view field = judged.OrderLines ? "P_12Z" : "P_12";
    std::string accepted;
    // The two tables are read by the same index, so code i is listed with bucket i, each as "code
    // (bucket)".
    for (std::size_t i = 0; i < kBuyerAccountsRateCodes.size(); ++i) {
        if (i > 0) accepted += ", ";
        accepted += std::string(kBuyerAccountsRateCodes[i]) + " (" + std::string(kBuyerAccountsBuckets[i]) + ")";
    }
    return kvJoin({kv("P_18", FirstElementValue(ctx, "P_18")),
                   std::string(judged.OrderLines ? "all_order_line_" : "all_line_") + std::string(field) + "=" +
                       distinctRates(judged.Rates),
                   "accepted_" + std::string(field) + "=" + accepted});
}

std::string bus057Evidence(const RuleContext& ctx) {
    return kvJoin({kv("P_18A", FirstElementValue(ctx, "P_18A")), lineRatesEvidence(ctx)});
}

namespace {

// The NrWierszaFa and quantity of every line `offending` picks, each list joined
// with ", " (NrWierszaFa empty where a line has none); nullopt when it picks none.
template <typename Predicate>
std::optional<std::pair<std::string, std::string>> offendingLines(const RuleContext& ctx, Predicate offending) {
    std::optional<std::pair<std::string, std::string>> found;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (!offending(line)) continue;
        // Separators are added for every picked line, even one without NrWierszaFa, so the two
        // lists stay aligned by position: lines numbered "" and "2" with quantities 3 and 5 give
        // ", 2" and "3, 5".
        if (found) {
            found->first += ", ";
            found->second += ", ";
        } else {
            found.emplace();
        }
        found->first += line.NrWierszaFa;
        found->second += line.P_8B;
    }
    return found;
}

}  // namespace

const faWierszData* lineMissingUnit(const RuleContext& ctx) {
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        // Returns the first line only, as isLineMissingUnitBUS066 judges it; bus066Evidence names
        // all such lines instead.
        if (isLineMissingUnitBUS066(ctx, line)) return &line;
    }
    return nullptr;
}

const faWierszData* lineMissingPrice(const RuleContext& ctx) {
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (isLineMissingPriceBUS067(ctx, line)) return &line;
    }
    return nullptr;
}

const faWierszData* lineMissingRate(const RuleContext& ctx) {
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        // A whitespace-only rate counts as missing too.
        if (IsBlank(line.P_12)) return &line;
    }
    return nullptr;
}

std::string bus066Evidence(const RuleContext& ctx) {
    const auto lines = offendingLines(ctx, [&](const faWierszData& line) { return isLineMissingUnitBUS066(ctx, line); });
    // When such lines are found, their numbers and quantities are listed; otherwise a generic item
    // says the quantity is present and the unit missing.
    if (lines) return kvJoin({kv("NrWierszaFa", lines->first), kv("P_8B", lines->second), "P_8A=missing"});
    return kvJoin({kv("P_8B", "present"), "P_8A=missing"});
}

// Every line without a price is named, not only the first.
std::string bus067Evidence(const RuleContext& ctx) {
    const auto lines = offendingLines(ctx, [&](const faWierszData& line) { return isLineMissingPriceBUS067(ctx, line); });
    if (lines) {
        return kvJoin({kv("NrWierszaFa", lines->first), kv("P_8B", lines->second), "P_9A=missing", "P_9B=missing"});
    }
    return kvJoin({kv("P_8B", "present"), "P_9A=missing", "P_9B=missing"});
}

std::string bus068Evidence(const RuleContext& ctx) {
    // Only the first line without a rate is named, unlike in bus066 and bus067.
    if (const faWierszData* line = lineMissingRate(ctx)) {
        return kvJoin({kv("NrWierszaFa", line->NrWierszaFa), "P_12=missing"});
    }
    return "P_12=missing";
}

std::string bus073Evidence(const RuleContext& ctx) {
    std::string p19 = FirstElementValue(ctx, "P_19");
    if (p19.empty()) p19 = "missing";
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        // Matches only a P_12 that is exactly "zw", untrimmed; the first such line is named beside
        // P_19.
        if (line.P_12 == "zw") return kvJoin({kv("NrWierszaFa", line.NrWierszaFa), "P_12=zw", "P_19=" + p19});
    }
    return "P_19=" + p19;
}

std::string bus075Evidence(const RuleContext& ctx) {
    const std::string value = FirstElementValue(ctx, "P_19B");
    // A present but blank P_19B reads "(empty)"; otherwise kv drops a blank value, leaving the
    // evidence empty.
    if (ElementExists(ctx, "P_19B") && IsBlank(value)) return "P_19B=(empty)";
    return kv("P_19B", value);
}

std::string bus078Evidence(const RuleContext& ctx) {
    std::vector<std::string> items;
    for (const std::string_view field : {"NIP", "IDWew", "NrVatUE", "NrID", "BrakID"}) {
        // Each Podmiot3 identifier field is shown by its first raw value, trimmed, or as
        // "missing".
        items.push_back(kv(field, valueOrMissing(firstOrEmpty(AllChildValuesRaw(ctx, "Podmiot3", field)))));
    }
    return kvJoin(items);
}

std::string marginFlagsEvidence(const RuleContext& ctx) {
    std::vector<std::string> items;
    // Flags with no value are dropped by kv, so only the set flags appear.
    for (const std::string_view flag : kMarginFlags) items.push_back(kv(flag, FirstElementValue(ctx, flag)));
    return kvJoin(items);
}

const faWierszData* firstRatedLine(const RuleContext& ctx) {
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        if (!IsBlank(line.P_12)) return &line;
    }
    return nullptr;
}

std::string firstRateEvidence(const RuleContext& ctx) {
    if (const faWierszData* line = firstRatedLine(ctx)) {
        return kvJoin({kv("NrWierszaFa", line->NrWierszaFa), kv("P_12", line->P_12)});
    }
    // With no rated line the evidence is empty, and kvJoin drops it when it is used as an item.
    return "";
}

const faWierszData* failingRateLine(const RuleContext& ctx) {
    // A rate a correction leaves unchanged owes no field: the line to show is
    // one whose rate does.
    const RatesOwingSummary owing(ctx);
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        const std::string_view rate = TrimSpace(line.P_12);
        if (rate.empty() || !owing.Owes(line.P_12)) continue;
        const EvidenceBucket bucket = evidenceBucket(rate);
        bool fails = false;
        // For a zero rate the line fails only if all three 0 % elements are empty; a code with no
        // evidence field never fails.
        if (bucket.zero == ZeroRate::Yes) {
            fails = FirstElementValue(ctx, "P_13_6_1").empty() && FirstElementValue(ctx, "P_13_6_2").empty() &&
                    FirstElementValue(ctx, "P_13_6_3").empty();
        } else if (!bucket.field.empty()) {
            fails = FirstElementValue(ctx, bucket.field).empty();
        }
        if (fails) return &line;
    }
    return nullptr;
}

std::string failingRateEvidence(const RuleContext& ctx) {
    if (const faWierszData* line = failingRateLine(ctx)) {
        const std::string_view rate = TrimSpace(line->P_12);
        const EvidenceBucket bucket = evidenceBucket(rate);
        // For a zero rate the missing bucket reads "P_13_6_*".
        return kvJoin({kv("NrWierszaFa", line->NrWierszaFa), kv("P_12", rate), kv("missingBucket", bucket.field)});
    }
    // When no line fails, the first rated line is shown instead.
    return firstRateEvidence(ctx);
}

std::string rateBucketExistenceEvidence(const RuleContext& ctx, std::span<const std::string> rates,
                                        std::string_view netField, std::string_view vatField,
                                        std::span<const std::string> prefixes) {
    const std::string net = FirstElementValue(ctx, netField);
    // An empty vatField means the bucket has a net element only, and a VAT value is then never
    // read or shown.
    const std::string vat = vatField.empty() ? std::string() : FirstElementValue(ctx, vatField);
    auto bucketItems = [&](std::vector<std::string> items) {
        items.push_back(kv(netField, valueOrMissing(net)));
        if (!vatField.empty()) items.push_back(kv(vatField, valueOrMissing(vat)));
        return kvJoin(items);
    };
    // The net and VAT values are appended after the line items, whether or not a failing line is
    // found.
    if (const faWierszData* line = rateBucketLine(ctx, rates, netField, vatField, prefixes)) {
        return bucketItems({kv("NrWierszaFa", line->NrWierszaFa), kv("P_12", TrimSpace(line->P_12))});
    }
    // Nothing fails any more: show the first rated line beside the bucket values.
    return bucketItems({firstRateEvidence(ctx)});
}

const faWierszData* rateBucketLine(const RuleContext& ctx, std::span<const std::string> rates,
                                   std::string_view netField, std::string_view vatField,
                                   std::span<const std::string> prefixes) {
    const bool bucketBlank = IsBlank(FirstElementValue(ctx, netField)) ||
                             (!vatField.empty() && IsBlank(FirstElementValue(ctx, vatField)));
    // Nothing is looked for while both bucket elements are filled; a line is wanted only when one
    // of them is blank.
    if (!bucketBlank) return nullptr;
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        const std::string_view rate = TrimSpace(line.P_12);
        if (rate.empty()) continue;
        bool matches = false;
        // A trimmed rate matches by equality with a listed rate or by any listed prefix: rates
        // {"23"} and prefixes {"0"} pick a line with "23" or "0 WDT".
        for (const std::string& r : rates) matches = matches || rate == r;
        for (const std::string& p : prefixes) matches = matches || startsWith(rate, p);
        if (matches) return &line;
    }
    return nullptr;
}

std::string firstLineArithmeticEvidence(const RuleContext& ctx) {
    const ArithmeticFinding found = firstArithmeticMismatch(ctx);
    if (found.line == nullptr) return "";
    const faWierszData& line = *found.line;
    return kvJoin({kv("NrWierszaFa", line.NrWierszaFa), kv("P_8B", line.P_8B), kv("P_9A", line.P_9A),
                   kv("P_10", line.P_10), kv("P_10_Dodatki", line.P_10D), kv("P_11", line.P_11)});
}

// ---- correction hints ----

std::string rateToBucketHint(const RuleContext& ctx) {
    const RatesOwingSummary owing(ctx);
    for (const faWierszData& line : parseFaWiersze(ctx)) {
        const std::string_view rate = TrimSpace(line.P_12);
        if (rate.empty() || !owing.Owes(line.P_12)) continue;
        const std::string_view bucket = hintBucket(rate);
        // Only the first owed rate whose hinted element is empty gives a hint: a line at "8" with
        // P_13_2 empty gives "+ <P_13_2>"; codes that hintBucket does not know are passed over.
        if (!bucket.empty() && FirstElementValue(ctx, bucket).empty()) return "+ <" + std::string(bucket) + ">";
    }
    return "";
}

std::string firstLineArithmeticHint(const RuleContext& ctx) {
    const ArithmeticFinding found = firstArithmeticMismatch(ctx);
    if (found.line == nullptr) return "";
    // Proposes the computed net of the first broken line, the same line that
    // firstLineArithmeticEvidence shows.
    return "P_11 = " + FormatGrosze(found.expected);
}

}  // namespace valmoro::logic
