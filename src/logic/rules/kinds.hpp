// Invoice kind and correction rules: a correction (KOR, KOR_ZAL, KOR_ROZ) names
// the invoice it corrects, its type and reason, and does not predate it; any
// other invoice carries no correction data and a positive total; an advance
// invoice (ZAL) describes its order and a settlement invoice (ROZ) its advances.
#pragma once

#include "logic/engine/evaluator.hpp"
#include "logic/invoice/amount.hpp"

namespace valmoro::logic {

// The totals a correction compares: its own P_15 and the total before the
// correction (P_15ZK). OK only when both are there and are numbers.
struct CorrectionTotals {
    double Corrected = 0;
    double Original = 0;
    ExactDecimal CorrectedExact;  // the same amounts as written, for comparing in grosze
    ExactDecimal OriginalExact;
    bool OK = false;
};

CorrectionTotals parseCorrectionTotals(const RuleContext& ctx);

Outcome evaluateBUS010(const RuleContext& ctx);  // correction without corrected-invoice number
Outcome evaluateBUS011(const RuleContext& ctx);  // correction data on a non-correction
Outcome evaluateBUS012(const RuleContext& ctx);  // corrected invoice dated after the correction
Outcome evaluateBUS020(const RuleContext& ctx);  // advance invoice without order
Outcome evaluateBUS021(const RuleContext& ctx);  // settlement invoice without advances
Outcome evaluateBUS029(const RuleContext& ctx);  // correction without reason
Outcome evaluateBUS131(const RuleContext& ctx);  // correction without correction type
Outcome evaluateBUS133(const RuleContext& ctx);  // corrected invoice without issue date
Outcome evaluateBUS135(const RuleContext& ctx);  // non-correction total not positive
Outcome evaluateBUS136(const RuleContext& ctx);  // correction type other than 1, 2, 3
Outcome evaluateBUS210(const RuleContext& ctx);  // type-1 correction that raises the total
Outcome evaluateBUS211(const RuleContext& ctx);  // type-2 correction that lowers the total

}  // namespace valmoro::logic
