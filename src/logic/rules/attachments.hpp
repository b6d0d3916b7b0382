// Attachment, GTU, order and footer rules: GTU codes are valid and GTU_01 goods
// are described; an attachment (Zalacznik) keeps to 100 data blocks with filled
// headers and filled, unique metadata keys per block; an order (Zamowienie)
// states its value and lines; a footer (Stopka) holds some content.
#pragma once

#include <string>
#include <vector>

#include "logic/engine/evaluator.hpp"

namespace valmoro::logic {

// The trimmed ZKlucz texts of each BlokDanych, one list per block in document
// order, blank keys kept; a block still open where the reader stopped is left out.
std::vector<std::vector<std::string>> parseZKluczByBlokDanych(const RuleContext& ctx);

Outcome evaluateBUS058(const RuleContext& ctx);  // GTU code outside GTU_01..GTU_13
Outcome evaluateBUS059(const RuleContext& ctx);  // GTU_01 line without description
Outcome evaluateBUS157(const RuleContext& ctx);  // too many data blocks / empty block header
Outcome evaluateBUS158(const RuleContext& ctx);  // empty or repeated metadata key in a block
Outcome evaluateBUS159(const RuleContext& ctx);  // order without value or lines
Outcome evaluateBUS189(const RuleContext& ctx);  // empty footer

}  // namespace valmoro::logic
