// Date rules: the issue date P_1 against the evaluation date, the delivery date,
// the invoice period, the payment terms, the statutory issue deadline and the
// creation time stamp DataWytworzeniaFa; weekend issue and night-time creation
// are flagged as heuristics.
#pragma once

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

Outcome evaluateBUS030(const RuleContext& ctx);  // issue date after the day of sending
Outcome evaluateBUS031(const RuleContext& ctx);  // period starts after it ends
Outcome evaluateBUS032(const RuleContext& ctx);  // delivery date beside a period
Outcome evaluateBUS115(const RuleContext& ctx);  // issue date over 30 days after delivery
Outcome evaluateBUS168(const RuleContext& ctx);  // issue date far after creation / delivery far after issue
Outcome evaluateBUS169(const RuleContext& ctx);  // creation over 5 years after the issue date
Outcome evaluateBUS193(const RuleContext& ctx);  // payment due before issue
Outcome evaluateBUS194(const RuleContext& ctx);  // issued after the 15th of the next month
Outcome evaluateBUS197(const RuleContext& ctx);  // issued on a weekend
Outcome evaluateBUS198(const RuleContext& ctx);  // created at night

}  // namespace valmoro::logic
