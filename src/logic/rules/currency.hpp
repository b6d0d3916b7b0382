// Currency and exchange-rate rules: an invoice in a foreign currency shows its
// VAT in PLN (P_14_1W to P_14_4W) with an exchange rate that agrees with the
// amounts; a PLN invoice carries no exchange-rate data; rates lie within sane
// bounds; plus the split-payment threshold of annex-15 goods and the amount
// limit of a simplified invoice, both of which depend on the currency.
#pragma once

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

Outcome evaluateBUS003(const RuleContext& ctx);
Outcome evaluateBUS004(const RuleContext& ctx);
Outcome evaluateBUS005(const RuleContext& ctx);
Outcome evaluateBUS006(const RuleContext& ctx);
Outcome evaluateBUS007(const RuleContext& ctx);
Outcome evaluateBUS008(const RuleContext& ctx);
Outcome evaluateBUS055(const RuleContext& ctx);
Outcome evaluateBUS114(const RuleContext& ctx);
Outcome evaluateBUS130(const RuleContext& ctx);
Outcome evaluateBUS170(const RuleContext& ctx);
Outcome evaluateBUS200(const RuleContext& ctx);

}  // namespace valmoro::logic
