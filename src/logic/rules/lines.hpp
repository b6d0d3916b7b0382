// Invoice line rules: each line has its unit, price and rate, line numbers and
// names are complete and unique, no line repeats another, no line at a taxable
// rate is worth nothing, and margin lines carry no net or VAT of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

Outcome evaluateBUS066(const RuleContext& ctx);  // quantity without unit
Outcome evaluateBUS067(const RuleContext& ctx);  // quantity without unit price
Outcome evaluateBUS068(const RuleContext& ctx);  // line without rate code
Outcome evaluateBUS070(const RuleContext& ctx);  // repeated line number
Outcome evaluateBUS071(const RuleContext& ctx);  // line without name
Outcome evaluateBUS139(const RuleContext& ctx);  // two identical lines
Outcome evaluateBUS140(const RuleContext& ctx);  // zero net at a taxable rate
Outcome evaluateBUS167(const RuleContext& ctx);  // line without unit (named)
Outcome evaluateBUS195(const RuleContext& ctx);  // margin line with net or VAT

// Whether rule 066 reports this line: it has a quantity and no unit, and rule
// 167 does not name it (167 is not evaluated in the run, or the line is one of a
// period invoice or a rate-less margin line).
bool isLineMissingUnitBUS066(const RuleContext& ctx, const faWierszData& line);
// Whether rule 067 reports the line: it has a quantity but neither unit price,
// and is not a line that may go without one (a rate-less margin line, an
// exempt line not known to be goods).
bool isLineMissingPriceBUS067(const RuleContext& ctx, const faWierszData& line);

// A line number (NrWierszaFa) as rule 070 compares them: an optional sign and
// digits ("01" is 1); nullopt for anything else or a value out of range.
std::optional<std::int64_t> parseLineNumber(std::string_view text);

}  // namespace valmoro::logic
