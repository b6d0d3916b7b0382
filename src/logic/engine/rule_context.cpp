// The per-file rule context: the token index and the invoice lines, built once.
#include "logic/engine/rule_context.hpp"

#include <atomic>

namespace valmoro::logic {

namespace {

std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

RuleContext::RuleContext(std::string_view content, std::optional<ReferenceDate> reference)
    : serial_(nextSerial()), index_(content), reference_(reference), lines_(parseFaWierszeFromIndex(index_)) {}

}  // namespace valmoro::logic
