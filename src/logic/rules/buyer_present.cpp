// Rule KSEF-BUS-126. Every FA(3) invoice names the buyer in Podmiot2; any
// prefix or namespace will do, since only the local name is looked for.
#include "logic/rules/buyer_present.hpp"

namespace valmoro::logic {

Outcome evaluateBUS126(const RuleContext& ctx) {
    if (ElementExists(ctx, "Podmiot2")) return Outcome::Pass();
    return Outcome::Fail("KSEF-BUS-126_PODMIOT2_MISSING");
}

}  // namespace valmoro::logic
