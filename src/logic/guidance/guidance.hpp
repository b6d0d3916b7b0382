// Failure guidance: the bilingual problem, fix, evidence and correction hint of a
// failed rule, chosen by its reason code (not by rule ID: one rule may fail in
// several ways) and filled from the invoice the rule read. The texts are data
// (data/guidance.json, see logic/guidance/guidance_table.hpp); this unit picks the row and
// fills in what the invoice says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logic/invoice/reference_date.hpp"
#include "logic/registry/registry.hpp"
#include "logic/engine/rule_context.hpp"
#include "report/model.hpp"

namespace valmoro::logic {

// The explanation of one failure. An empty field has nothing to say.
struct RuleGuidance {
    std::string ProblemPL;
    std::string ProblemEN;
    std::string FixPL;
    std::string FixEN;
    std::string EvidencePath;    // element path(s), as computeEvidenceLine reads them
    std::string EvidenceValue;   // key=value items joined with "; "
    std::int64_t EvidenceLine = 0;  // 1-based line in the file; 0 when the guidance does not know it
    std::string EvidenceType;    // "value" when EvidenceLine points at a value
    std::string CorrectionHint;  // a terse formula or edit, "+ <P_13_1>"
    std::string CorrectionHintEN;  // its English form when the hint holds words, else empty

    bool operator==(const RuleGuidance&) const = default;
};

// Completes a failed result in place from its ReasonCode and the invoice the rule
// read. A passed result (any letter case of "PASS") is left alone. Only non-empty
// guidance fields are copied, so a code without its own texts keeps the
// registry's problem and fix; the evidence line comes from the code itself or
// from the evidence path.
void applyTriggeredRuleGuidance(report::TriggeredRule& result, const RegistryRule& rule, const RuleContext& invoice);

// The guidance for one reason code. `invoice` may be nullptr (content not
// readable): evidence values are then empty.
RuleGuidance guidanceForFailure(const RegistryRule& rule, std::string_view reasonCode, const RuleContext* invoice);

// The generic guidance built from the rule's titles: "Reguła <title> nie została
// spełniona. Kod: <code>." and its English twin; every other field empty.
RuleGuidance fallbackGuidance(const RegistryRule& rule, std::string_view reasonCode);

// The guidance of the VAT-per-rate rules (KSEF-BUS-040 to 042) for a bracket
// ("1", "2", "3") and its rate label ("23%/22%", "8%/7%", "5%").
RuleGuidance guidanceForVatMismatch(const RuleContext& invoice, std::string_view bracket, std::string_view rateLabel);

// The table key of a reason code: the code cut before "|xml_line=", then before
// its first ":".
std::string_view guidanceKey(std::string_view reasonCode);

// The evaluation date the date hints count from: the run's reference date, or
// the current local time when the run set none.
ReferenceDate guidanceReferenceDate(const RuleContext& invoice);

}  // namespace valmoro::logic
