// Totals and VAT arithmetic rules: the VAT of each rate bracket against its net
// amount, the total P_15 against the summary elements, the invoice lines against
// the summary elements, negative summary values, and the arithmetic and signs
// inside each invoice line. Amounts are compared in whole grosze with fixed
// tolerances; each evaluator reports only its first violation.
#pragma once

#include <span>
#include <string_view>

#include "logic/engine/evaluator.hpp"
#include "logic/invoice/amount.hpp"

namespace valmoro::logic {

// The 18 summary amounts that make up the total P_15, in the order they are
// added (the evidence of the total rules lists them in the same order).
inline constexpr std::string_view summaryAmountFields[] = {
    "P_13_1", "P_14_1", "P_13_2",   "P_14_2",   "P_13_3",   "P_14_3", "P_13_4", "P_14_4", "P_13_5",
    "P_14_5", "P_13_6_1", "P_13_6_2", "P_13_6_3", "P_13_7", "P_13_8", "P_13_9", "P_13_10", "P_13_11",
};

// Summary elements (totals.cpp).

// What the total P_15 must be by the summary: the sum of the 18 summary
// amounts, in grosze, plus the values of the lines whose sum the invoice
// lawfully left out (exempt sales without P_13_7 on an invoice that marks an
// exemption, margin sales without P_13_11); without lines to tell, the sum is
// only what the total must at least be.
struct ExpectedTotal {
    Grosze Amount = 0;
    bool AtLeast = false;
};
ExpectedTotal expectedTotal(const RuleContext& ctx);

// Strict bracket check ("1" to "3"): passes when P_13_<bracket> or
// P_14_<bracket> is absent or not a number; otherwise the VAT must be within
// 0.02 of a tax the bracket's net or its lines allow.
Outcome evaluateVATBracket(const RuleContext& ctx, std::string_view bracket, std::string_view code);
// Lenient bracket check: absent amounts count as 0, 0.5 allowed, amounts reported.
Outcome checkRateMath(const RuleContext& ctx, std::string_view bracket, std::string_view code);

Outcome evaluateBUS040(const RuleContext& ctx);
Outcome evaluateBUS041(const RuleContext& ctx);
Outcome evaluateBUS042(const RuleContext& ctx);
Outcome evaluateBUS043(const RuleContext& ctx);
Outcome evaluateBUS100(const RuleContext& ctx);
Outcome evaluateBUS101(const RuleContext& ctx);
Outcome evaluateBUS102(const RuleContext& ctx);
Outcome evaluateBUS103(const RuleContext& ctx);
Outcome evaluateBUS104(const RuleContext& ctx);
Outcome evaluateBUS105(const RuleContext& ctx);
Outcome evaluateBUS106(const RuleContext& ctx);
Outcome evaluateBUS107(const RuleContext& ctx);

// Invoice lines (totals_lines.cpp).
Outcome evaluateBUS044(const RuleContext& ctx);
Outcome evaluateBUS108(const RuleContext& ctx);
Outcome evaluateBUS110(const RuleContext& ctx);
Outcome evaluateBUS172(const RuleContext& ctx);
Outcome evaluateBUS173(const RuleContext& ctx);
Outcome evaluateBUS174(const RuleContext& ctx);
Outcome evaluateBUS175(const RuleContext& ctx);
Outcome evaluateBUS176(const RuleContext& ctx);
Outcome evaluateBUS177(const RuleContext& ctx);

}  // namespace valmoro::logic
