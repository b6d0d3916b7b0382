// Rule KSEF-BUS-126: the invoice names its buyer (Podmiot2).
#pragma once

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

Outcome evaluateBUS126(const RuleContext& ctx);

}  // namespace valmoro::logic
