// What every rule evaluator receives: one invoice (its bytes, read once into a
// token index, and its invoice lines), the evaluation date and which rules the
// run evaluates. Built by the
// dispatcher per file; the queries of logic/invoice/queries.hpp and the line model of
// logic/invoice/invoice_lines.hpp read it. It owns nothing but derived data: the content
// must outlive it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "logic/invoice/invoice_index.hpp"
#include "logic/invoice/invoice_lines.hpp"
#include "logic/invoice/line_amounts.hpp"
#include "logic/invoice/reference_date.hpp"

namespace valmoro::logic {

// The IDs of the rules a run evaluates on each file, in byte order; they must
// outlive every context that refers to them.
using RunRuleIDs = std::vector<std::string_view>;

class RuleContext {
public:
    explicit RuleContext(std::string_view content, std::optional<ReferenceDate> reference = std::nullopt,
                         const RunRuleIDs* runRules = nullptr);

    RuleContext(const RuleContext&) = delete;
    RuleContext& operator=(const RuleContext&) = delete;

    // The file's bytes as read (for raw-text checks and evidence lines).
    std::string_view Content() const { return index_.Content(); }
    const InvoiceIndex& Index() const { return index_; }
    // The evaluation date; absent when the run did not set one.
    const std::optional<ReferenceDate>& Reference() const { return reference_; }
    // Whether the run evaluates that rule on this file too, so that a rule may
    // leave to it what it reports. A context made without the run's rules
    // stands for a run of every rule.
    bool RunEvaluates(std::string_view ruleID) const;
    // The invoice lines (parseFaWiersze), read once per file.
    const std::vector<faWierszData>& Lines() const { return lines_; }
    // What the lines give of each rate bracket's sums, read once, by the first
    // rule that asks (the rules of one file may run side by side).
    const LineAmounts& Amounts() const;
    // A number no other context of the process has: what a rule keeps of a
    // file between its evaluations is known by it.
    std::uint64_t Serial() const { return serial_; }

private:
    std::uint64_t serial_;
    InvoiceIndex index_;
    std::optional<ReferenceDate> reference_;
    const RunRuleIDs* runRules_;
    std::vector<faWierszData> lines_;
    mutable std::once_flag amountsRead_;
    mutable LineAmounts amounts_;
};

}  // namespace valmoro::logic
