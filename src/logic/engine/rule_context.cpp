// The per-file rule context: the token index and the invoice lines, built once.
#include "logic/engine/rule_context.hpp"

#include <algorithm>
#include <atomic>

namespace valmoro::logic {

namespace {

std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough because only the uniqueness of each value matters, not its ordering
    // against other memory.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

RuleContext::RuleContext(std::string_view content, std::optional<ReferenceDate> reference,
                         const RunRuleIDs* runRules)
    : serial_(nextSerial()),
      index_(content),
      reference_(reference),
      runRules_(runRules),
      lines_(parseFaWierszeFromIndex(index_)) {}

const LineAmounts& RuleContext::Amounts() const {
    std::call_once(amountsRead_, [this] { amounts_ = readLineAmounts(lines_); });
    return amounts_;
}

bool RuleContext::RunEvaluates(std::string_view ruleID) const {
    // binary_search is only correct because RunRuleIDs is kept sorted in byte order.
    return runRules_ == nullptr || std::binary_search(runRules_->begin(), runRules_->end(), ruleID);
}

}  // namespace valmoro::logic
