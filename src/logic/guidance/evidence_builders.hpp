// Evidence of a failed rule: the small key=value texts a finding shows ("P_15=120.00;
// expected=100.00; delta=20.00"), the helpers that take reason codes apart, and
// the builders that read those values from the invoice. None of them fails: an
// absent element gives an empty text or a fixed word ("missing", "absent",
// "present-empty", "(empty)", "none").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valmoro::logic {

class RuleContext;
struct faWierszData;

// ---- items ----

// key + "=" + the trimmed value; "" when the value is blank (the key is kept as given).
std::string kv(std::string_view key, std::string_view value);
// The trimmed non-blank items joined with "; ".
std::string kvJoin(std::span<const std::string> items);
std::string kvJoin(std::initializer_list<std::string_view> items);
// The first entry trimmed, "" for an empty list.
std::string firstOrEmpty(const std::vector<std::string>& list);
// The text trimmed, or "missing" when it is blank.
std::string valueOrMissing(std::string_view text);
inline std::string_view ternaryString(bool condition, std::string_view a, std::string_view b) {
    return condition ? a : b;
}
inline double absDiff(double a, double b) { return a >= b ? a - b : b - a; }

// ---- reason codes ----

// The text after the first ": ", or the whole code.
std::string stripReasonPrefix(std::string_view code);

struct CodeLine {
    std::int64_t Line = 0;  // the number behind "|xml_line=", 0 when absent or not a positive number
    std::string Code;       // the code without that segment
};
// Takes the "|xml_line=N" segment out of a code: a positive N gives the line and
// the code with the marker and number removed (what follows from the next "|"
// stays); anything else gives 0 and the code cut before the marker.
CodeLine extractXMLLine(std::string_view code);

// The value of the first "|"-separated part of `detail` that starts with key + "=",
// untrimmed; `fallback` when no part does.
std::string extractDetailField(std::string_view detail, std::string_view key, std::string_view fallback);

struct BooleanDetail {
    std::string Field;
    std::string Value;
};
// "KSEF-BUS-127_INVALID_BOOLEAN: P_22N=7" gives {P_22N, 7}; "...: P_16" gives
// {P_16, ""}; a code without ": " gives {"Boolean", ""}.
BooleanDetail parseBooleanDetail(std::string_view code);

// "line=3|net=120.00" with the renames {line → NrWierszaFa, net → P_11} gives
// "NrWierszaFa=3; P_11=120.00": each "|"-part, its key renamed by the first pair
// that names it, joined with "; "; parts without "=" and empty parts are kept.
std::string transformPipeEvidence(std::string_view detail,
                                  std::span<const std::pair<std::string, std::string>> renames);

// ---- invoice lookups ----

// The exchange-rate element the invoice uses: KursWalutyZ or KursWaluty with a
// value, else the one that is present (KursWalutyZ first), else "KursWaluty".
std::string exchangeRateFieldPresent(const RuleContext& ctx);

// ---- evidence builders (one per rule or family) ----

// "P_15=%s; expected=%.2f; delta=%.2f": P_15 as written, the unrounded sum of the
// 18 summary amounts and the absolute difference.
std::string bus043Evidence(const RuleContext& ctx);
// "P_19=%s; P_19A=%s; P_19B=%s; P_19C=%s", an empty basis shown as "absent".
std::string bus050Evidence(const RuleContext& ctx);
// P_18, the distinct rate codes of the lines rule 046 judges ("all_line_P_12=23",
// for an advance invoice's order lines "all_order_line_P_12Z=23") and the codes
// it accepts with their brackets.
std::string bus046Evidence(const RuleContext& ctx);
// P_18 and the state of each bracket rule 051 accepts, P_13_10, P_13_8 and
// P_13_9 ("missing", "present-empty" or its value).
std::string bus051Evidence(const RuleContext& ctx);
// The total P_15 should have (the rounded sum of the 18 summary amounts) and
// P_15 minus it.
std::string bus100Evidence(const RuleContext& ctx);
// The net of the 23 % and 22 % lines and P_13_1 minus it.
std::string bus104Evidence(const RuleContext& ctx);
// The margin flags and the state of P_13_11.
std::string bus052Evidence(const RuleContext& ctx);
// P_18A and the state of P_12_Zal_15.
std::string bus053Evidence(const RuleContext& ctx);
// Currency, P_15, for a foreign invoice the rate and P_15 in PLN, the first
// annex-15 marker of the lines and P_18A.
std::string bus055Evidence(const RuleContext& ctx);
// P_18A and the distinct rate codes of the lines ("all_line_P_12=23, 8" or "none").
std::string bus057Evidence(const RuleContext& ctx);
// "all_line_P_12=<codes>": the distinct rate codes of the lines in first-seen
// order, joined with ", "; "none" when no line has one.
std::string lineRatesEvidence(const RuleContext& ctx);
// The first line with a quantity but no unit.
std::string bus066Evidence(const RuleContext& ctx);
// The first line with a quantity but neither unit price.
std::string bus067Evidence(const RuleContext& ctx);
// The first line without a rate code.
std::string bus068Evidence(const RuleContext& ctx);
// The first "zw" line and P_19.
std::string bus073Evidence(const RuleContext& ctx);
// P_19B, "P_19B=(empty)" when it is present but blank.
std::string bus075Evidence(const RuleContext& ctx);
// The identifiers found inside Podmiot3 (NIP, IDWew, NrVatUE, NrID, BrakID).
std::string bus078Evidence(const RuleContext& ctx);
// The margin-scheme flags that have a value.
std::string marginFlagsEvidence(const RuleContext& ctx);
// Number and rate of the first line with a rate code.
std::string firstRateEvidence(const RuleContext& ctx);
// The first line whose rate code lacks its net summary element (missingBucket),
// else the first rated line.
std::string failingRateEvidence(const RuleContext& ctx);
// The first line whose rate is one of `rates` (or starts with one of `prefixes`)
// while the net element (or the VAT element, when one is named) is blank.
std::string rateBucketExistenceEvidence(const RuleContext& ctx, std::span<const std::string> rates,
                                        std::string_view netField, std::string_view vatField,
                                        std::span<const std::string> prefixes);
// The first line whose P_11 differs from P_8B × (P_9A − P_10 + P_10_Dodatki) by
// more than 0.02 (the tolerance of KSEF-BUS-044).
std::string firstLineArithmeticEvidence(const RuleContext& ctx);

// ---- the invoice line a line evidence names (nullptr: none) ----

// The first line with a quantity but no unit (rule 066).
const faWierszData* lineMissingUnit(const RuleContext& ctx);
// The first line with a quantity but neither unit price (rule 067).
const faWierszData* lineMissingPrice(const RuleContext& ctx);
// The first line without a rate code (rule 068).
const faWierszData* lineMissingRate(const RuleContext& ctx);
// The first line with a rate code.
const faWierszData* firstRatedLine(const RuleContext& ctx);
// The first line whose rate code lacks its net summary element (rule 072); on a
// correction only rates whose rows carry a difference are looked at.
const faWierszData* failingRateLine(const RuleContext& ctx);
// The first line of rateBucketExistenceEvidence's rates while the bucket is blank.
const faWierszData* rateBucketLine(const RuleContext& ctx, std::span<const std::string> rates,
                                   std::string_view netField, std::string_view vatField,
                                   std::span<const std::string> prefixes);

// ---- correction hints ----

// "+ <P_13_x>" for the first rated line whose summary element is empty (on a
// correction: of a rate whose rows carry a difference); "" when none.
std::string rateToBucketHint(const RuleContext& ctx);
// "P_11 = %.2f" with the expected net of the first line that fails the line arithmetic.
std::string firstLineArithmeticHint(const RuleContext& ctx);

}  // namespace valmoro::logic
