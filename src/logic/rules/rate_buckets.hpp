// Rate buckets: every VAT rate code used on an invoice line needs its summary
// elements (P_13_x net, P_14_x VAT), a margin invoice keeps its net in P_13_11,
// and some net summary element must be there at all.
#pragma once

#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

// Which rate codes (exact P_12) owe their net summary field under rule 072.
// On an invoice that is not a correction, every code. A correction states the
// amounts of the correction by rate only where it changes the tax base or the
// tax (art. 106j ust. 2 pkt 5 VAT Act), so there a code owes its field only
// when its rows carry a difference: the rows after correction differ from the
// rows before (StanPrzed = 1) in net (P_11), gross (P_11A) or tax (P_11Vat),
// summed by code in grosze, or, for a code without a row before, some row holds
// a non-zero amount (a correction written as differences, or a new item). An
// amount that is not a number, or sums beyond what the schema can hold, counts
// as a difference: the rule does not excuse what it cannot read.
class RatesOwingSummary {
public:
    explicit RatesOwingSummary(const RuleContext& ctx);
    bool Owes(std::string_view rateCode) const;

private:
    bool correction_ = false;
    std::set<std::string, std::less<>> changed_;  // on a correction: the codes with a difference
};

// Shared check of the per-rate bucket rules: UPR invoices and corrections pass;
// a line whose exact rate code is one of `rateCodes` needs `netElement` and, when
// `vatElement` is not empty, `vatElement` to exist; else it fails with `code`.
Outcome evaluateRateBucketExistence(const RuleContext& ctx, std::span<const std::string_view> rateCodes,
                                    std::string_view netElement, std::string_view vatElement,
                                    std::string_view code);

Outcome evaluateBUS072(const RuleContext& ctx);  // rate code without its net element (one code)
Outcome evaluateBUS080(const RuleContext& ctx);  // 23 / 22: P_13_1 and P_14_1
Outcome evaluateBUS081(const RuleContext& ctx);  // 8 / 7: P_13_2 and P_14_2
Outcome evaluateBUS082(const RuleContext& ctx);  // 5: P_13_3 and P_14_3
Outcome evaluateBUS083(const RuleContext& ctx);  // 4 / 3 (taxi): P_13_4 and P_14_4
Outcome evaluateBUS084(const RuleContext& ctx);  // XII (OSS): P_13_5 and P_14_5
Outcome evaluateBUS085(const RuleContext& ctx);  // 0 KR: P_13_6_1
Outcome evaluateBUS086(const RuleContext& ctx);  // 0 WDT: P_13_6_2
Outcome evaluateBUS087(const RuleContext& ctx);  // 0 EX: P_13_6_3
Outcome evaluateBUS088(const RuleContext& ctx);  // zw: P_13_7
Outcome evaluateBUS089(const RuleContext& ctx);  // np I: P_13_8 (unless a margin bucket is there)
Outcome evaluateBUS090(const RuleContext& ctx);  // np II: P_13_9
Outcome evaluateBUS091(const RuleContext& ctx);  // oo: P_13_10
Outcome evaluateBUS109(const RuleContext& ctx);  // margin invoice with standard net buckets
Outcome evaluateBUS125(const RuleContext& ctx);  // no net summary element at all

}  // namespace valmoro::logic
