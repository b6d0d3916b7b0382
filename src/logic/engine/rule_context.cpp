// The per-file rule context: the token index and the invoice lines, built once.
#include "logic/engine/rule_context.hpp"

namespace valmoro::logic {

RuleContext::RuleContext(std::string_view content, std::optional<ReferenceDate> reference)
    : index_(content), reference_(reference), lines_(parseFaWierszeFromIndex(index_)) {}

}  // namespace valmoro::logic
