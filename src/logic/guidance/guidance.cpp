// Failure guidance: finds the table row of a reason code, fills its placeholders
// and evidence from the invoice the rule read (the rule context the dispatcher
// built, never a new scan of the file) and completes the failed result.
#include "logic/guidance/guidance.hpp"

#include "logic/guidance/evidence_builders.hpp"
#include "logic/invoice/evidence_line.hpp"
#include "logic/guidance/guidance_table.hpp"
#include "logic/invoice/queries.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

// The template with every "${name}" replaced by its value; the inserted values
// are not scanned again.
std::string render(std::string_view tmpl, const GuidanceVars& vars) {
    std::string out;
    out.reserve(tmpl.size());
    std::size_t at = 0;
    while (at < tmpl.size()) {
        const std::size_t open = tmpl.find("${", at);
        if (open == std::string_view::npos) break;
        const std::size_t close = tmpl.find('}', open);
        if (close == std::string_view::npos) break;
        const std::string_view name = tmpl.substr(open + 2, close - open - 2);
        out += tmpl.substr(at, open - at);
        const std::string* value = nullptr;
        for (const auto& [n, v] : vars) {
            if (n == name) {
                value = &v;
                break;
            }
        }
        if (value != nullptr) {
            out += *value;
        } else {
            out += tmpl.substr(open, close - open + 1);
        }
        at = close + 1;
    }
    out += tmpl.substr(at);
    return out;
}

std::string_view trimPrefix(std::string_view s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) == prefix) s.remove_prefix(prefix.size());
    return s;
}

std::string evidenceItem(const EvidenceItem& item, const GuidanceInput& in, const GuidanceVars& vars) {
    switch (item.kind) {
        case EvidenceItem::Kind::Value: {
            const std::string name = render(item.first, vars);
            return kv(name, FirstElementValue(in.Invoice, name));
        }
        case EvidenceItem::Kind::KeyValue:
            return kv(render(item.first, vars), render(item.second, vars));
        case EvidenceItem::Kind::Text:
            return render(item.first, vars);
        case EvidenceItem::Kind::Code:
            return std::string(in.Code);
        case EvidenceItem::Kind::Detail:
            return std::string(in.Detail);
        case EvidenceItem::Kind::AfterColon:
            return stripReasonPrefix(in.Code);
        case EvidenceItem::Kind::AfterColonUnlined:
            return stripReasonPrefix(extractXMLLine(in.Code).Code);
        case EvidenceItem::Kind::AfterPrefix:
            return std::string(trimPrefix(in.Code, item.first));
        case EvidenceItem::Kind::Pipe:
            return transformPipeEvidence(in.Detail, item.renames);
        case EvidenceItem::Kind::Builder:
            return item.builder(in.Invoice);
        case EvidenceItem::Kind::RateBucket:
            return rateBucketExistenceEvidence(in.Invoice, item.rates, item.netField, item.vatField, item.prefixes);
    }
    return "";
}

std::string evidenceValue(const GuidanceRow& row, const GuidanceInput& in, const GuidanceVars& vars) {
    std::vector<std::string> items;
    items.reserve(row.Evidence.size());
    for (const EvidenceItem& item : row.Evidence) items.push_back(evidenceItem(item, in, vars));
    if (!row.ConcatEvidence) return kvJoin(items);
    // Plain concatenation: an empty item keeps its place ("P_19=1; ; ; ").
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += "; ";
        out += items[i];
    }
    return out;
}

// The element the rule judged, where the row's path names several: its line,
// and its own path when the row asks for it. Nothing found leaves the path's
// line to the generic locator.
void locateEvidence(RuleGuidance& g, const GuidanceRow& row, const GuidanceInput& in, const GuidanceVars& vars) {
    const std::string element = render(row.Location.Element, vars);
    const std::string value = render(row.Location.Value, vars);
    LocateRequest request;
    request.Path = g.EvidencePath;
    request.Element = element;
    request.Value = value;
    request.Field = row.Location.Field;
    for (const EvidenceItem& item : row.Evidence) {
        if (item.kind != EvidenceItem::Kind::RateBucket) continue;
        request.Rates = &item.rates;
        request.Prefixes = &item.prefixes;
        request.NetField = item.netField;
        request.VatField = item.vatField;
    }
    const std::optional<LocatedEvidence> found = row.Location.Locate(in, request);
    if (!found || found->Line < 1) return;
    g.EvidenceLine = found->Line;
    g.EvidenceType = found->Type;
    if (row.Location.RealPath && found->Type == "value" && !found->Path.empty()) g.EvidencePath = found->Path;
}

RuleGuidance renderRow(const GuidanceHit& hit, std::string_view code, const RuleContext& invoice) {
    const GuidanceRow& row = *hit.Row;
    // The rows matched in order name a code family; what follows "<name>|" is the
    // finding's own detail.
    std::string_view detail = code;
    if (row.Match == GuidanceMatch::OrderedPrefix) {
        const std::string head = hit.Key->Text + "|";
        if (code.substr(0, head.size()) == head) detail = code.substr(head.size());
    }
    const GuidanceInput in{code, guidanceKey(code), detail, invoice};
    GuidanceVars vars = hit.Key->Vars;
    if (row.Params != nullptr) row.Params->Compute(in, vars);

    RuleGuidance g;
    g.ProblemPL = render(row.ProblemPL, vars);
    g.ProblemEN = render(row.ProblemEN, vars);
    g.FixPL = render(row.FixPL, vars);
    g.FixEN = render(row.FixEN, vars);
    g.EvidencePath = render(row.EvidencePath, vars);
    g.EvidenceValue = evidenceValue(row, in, vars);
    if (row.HintBuilder != nullptr) g.CorrectionHint = row.HintBuilder(invoice);
    // A built hint is a formula, the same in every language.
    if (g.CorrectionHint.empty()) {
        g.CorrectionHint = render(row.CorrectionHint, vars);
        g.CorrectionHintEN = render(row.CorrectionHintEN, vars);
    }
    if (row.LineFromCode) {
        g.EvidenceLine = extractXMLLine(code).Line;
        if (g.EvidenceLine > 0) g.EvidenceType = "value";
    }
    if (row.Location.Locate != nullptr && g.EvidenceLine < 1) locateEvidence(g, row, in, vars);
    return g;
}

template <class Target>
void copyIfSet(Target& target, const std::string& value) {
    if (!value.empty()) target = value;
}

}  // namespace

std::string_view guidanceKey(std::string_view reasonCode) {
    std::string_view key = reasonCode.substr(0, reasonCode.find("|xml_line="));
    return key.substr(0, key.find(':'));
}

ReferenceDate guidanceReferenceDate(const RuleContext& invoice) {
    return invoice.Reference() ? *invoice.Reference() : ReferenceDate::Now();
}

RuleGuidance fallbackGuidance(const RegistryRule& rule, std::string_view reasonCode) {
    auto title = [&](const std::string& t) {
        std::string_view trimmed = textutil::TrimSpace(t);
        if (trimmed.empty()) trimmed = textutil::TrimSpace(rule.RuleID);
        return std::string(trimmed);
    };
    RuleGuidance g;
    g.ProblemPL = "Reguła " + title(rule.TitlePL) + " nie została spełniona.";
    g.ProblemEN = "Rule " + title(rule.TitleEN) + " was not satisfied.";
    const std::string_view trimmed = textutil::TrimSpace(reasonCode);
    if (!trimmed.empty() && trimmed != "OK") {
        g.ProblemPL += " Kod: " + std::string(reasonCode) + ".";
        g.ProblemEN += " Code: " + std::string(reasonCode) + ".";
    }
    return g;
}

RuleGuidance guidanceForFailure(const RegistryRule& rule, std::string_view reasonCode, const RuleContext* invoice) {
    const GuidanceHit hit = EmbeddedGuidanceTable().Find(reasonCode);
    if (hit.Row == nullptr) return fallbackGuidance(rule, reasonCode);
    if (invoice != nullptr) return renderRow(hit, reasonCode, *invoice);
    // Unreadable content reads as a document without elements.
    const RuleContext empty{std::string_view()};
    return renderRow(hit, reasonCode, empty);
}

RuleGuidance guidanceForVatMismatch(const RuleContext& invoice, std::string_view bracket, std::string_view rateLabel) {
    // The three VAT-per-rate keys share one row; its key vars are replaced by the
    // bracket asked for.
    const GuidanceHit hit = EmbeddedGuidanceTable().Find("KSEF-BUS-040_VAT_MISMATCH_23PCT");
    if (hit.Row == nullptr) return {};
    GuidanceKey key{hit.Key->Text, {{"bracket", std::string(bracket)}, {"rate_label", std::string(rateLabel)}}};
    return renderRow({hit.Row, &key}, hit.Key->Text, invoice);
}

void applyTriggeredRuleGuidance(report::TriggeredRule& result, const RegistryRule& rule, const RuleContext& invoice) {
    if (textutil::EqualFold(result.Result, "PASS")) return;
    const RuleGuidance g = guidanceForFailure(rule, result.ReasonCode, &invoice);
    // An empty guidance text has nothing to say: it never wipes the registry's
    // problem or what-to-fix text that the result already carries.
    copyIfSet(result.ProblemPL, g.ProblemPL);
    copyIfSet(result.ProblemEN, g.ProblemEN);
    copyIfSet(result.FixPL, g.FixPL);
    copyIfSet(result.FixEN, g.FixEN);
    copyIfSet(result.EvidencePath, g.EvidencePath);
    copyIfSet(result.EvidenceValue, g.EvidenceValue);
    if (!g.CorrectionHint.empty()) {
        result.CorrectionHint = g.CorrectionHint;
        result.CorrectionHintEN = g.CorrectionHintEN;
    }
    if (g.EvidenceLine >= 1) {
        result.EvidenceLine = g.EvidenceLine;
        result.EvidenceType = g.EvidenceType;
        return;
    }
    if (!g.EvidencePath.empty()) {
        EvidenceLine line = computeEvidenceLine(invoice.Index(), g.EvidencePath);
        result.EvidenceLine = line.Line;
        result.EvidenceType = std::move(line.Type);
    }
}

}  // namespace valmoro::logic
