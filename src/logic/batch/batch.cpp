// The batch pass of one run: the index built from every file, the findings of
// the batch rule table, and their attachment to the files they name as failed
// results with the registry's provenance.
#include "logic/batch/batch.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "logic/batch/batch_invoice.hpp"
#include "logic/batch/batch_table.hpp"
#include "logic/engine/evaluation.hpp"
#include "logic/engine/parallel.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {


// The starting value of every attached finding; a rule the registry does not
// know keeps it.
report::TriggeredRule findingTemplate() {
    report::TriggeredRule r;
    r.Result = "FAIL";
    r.Severity = "error";
    r.ClassificationTag = "BATCH_CHECK";
    r.SourceRef = "Batch cross-invoice check";
    return r;
}

// Severity and tag as the profile gives them, like a single-file rule's; a
// rule the profile does not know keeps the registry's (or the template's).
void applyProfile(report::TriggeredRule& r, const ValidationProfile& profile) {
    r.Severity = profile.EffectiveSeverity(r.RuleID);
    if (std::string tag = profile.GetClassificationTag(r.RuleID); !tag.empty()) r.ClassificationTag = std::move(tag);
}

// An empty severity counts as "error".
bool failsItsFile(const report::TriggeredRule& r) { return r.Severity.empty() || r.Severity == "error"; }

report::TriggeredRule attachedResult(const BatchViolation& finding, const RegistryRule* rule) {
    report::TriggeredRule r = findingTemplate();
    r.RuleID = finding.RuleID;
    r.ReasonCode = finding.ReasonCode;
    r.EvidenceValue = finding.EvidenceValue;
    const BatchFindingTexts& texts = batchViolationGuidance(finding.RuleID);
    r.ProblemPL = texts.ProblemPL;
    r.ProblemEN = texts.ProblemEN;
    r.FixPL = texts.FixPL;
    r.FixEN = texts.FixEN;
    r.EvidencePath = texts.EvidencePath;
    r.CorrectionHint = texts.CorrectionHint;
    r.CorrectionHintEN = texts.CorrectionHintEN;
    if (rule == nullptr) return r;
    if (!rule->ClassificationTag.empty()) r.ClassificationTag = rule->ClassificationTag;
    if (!rule->DefaultSeverity.empty()) r.Severity = rule->DefaultSeverity;
    r.QuotePL = rule->SourceQuotePL;
    r.QuoteEN = rule->SourceQuoteEN;
    r.QuoteHash = rule->QuoteHash;
    r.SourcePassagePL = rule->SourcePassagePL;
    r.SourcePassageEN = rule->SourcePassageEN;
    r.PassageHash = rule->PassageHash;
    r.SourceRef = rule->SourceRef;
    r.SourceURL = rule->SourceURL;
    r.SourcePage = rule->SourcePagePL;
    r.LegalBasis = convertLegalBasis(rule->LegalBasis);
    if (!rule->ProblemPL.empty()) {
        r.ProblemPL = rule->ProblemPL;
        r.ProblemEN = rule->ProblemEN;
    }
    if (!rule->WhatToFixPL.empty()) {
        r.FixPL = rule->WhatToFixPL;
        r.FixEN = rule->WhatToFixEN;
    }
    return r;
}

}  // namespace

// Reading more files at once than this gains little and holds more bytes read
// from disk at a time.
constexpr std::size_t kMaxReadThreads = 8;

const std::string& BatchPathOf(const report::FileResult& file) {
    return file.FilePath.empty() ? file.Path : file.FilePath;
}

BatchContext::BatchContext(std::size_t) {}

BatchContext::BatchContext(std::size_t, std::function<std::string(std::uint32_t)> pathSource) {
    index_.pathSource = std::move(pathSource);
}

BatchRecord readBatchRecord(const report::FileResult& file, const ContentCacheMap* cache) {
    const std::string& path = BatchPathOf(file);
    if (path.empty()) return std::nullopt;
    return extractBatchData(path, cache);
}

BatchRecord readBatchRecord(const report::FileResult& file, const InvoiceIndex& index) {
    const std::string& path = BatchPathOf(file);
    if (path.empty()) return std::nullopt;
    const std::optional<xmlBatchInvoice> invoice = decodeBatchInvoice(index);
    if (!invoice) return std::nullopt;
    return batchDataFrom(path, *invoice);
}

void BatchContext::Populate(const std::vector<report::FileResult>& files, const ContentCacheMap* cache) {
    // Reading the files is independent from file to file and runs side by side;
    // the index is then filled in file order, as if read one after another.
    std::vector<BatchRecord> extracted(files.size());
    ParallelFor(files.size(), std::min<std::size_t>(AvailableCores(), kMaxReadThreads),
                [&](std::size_t i) { extracted[i] = readBatchRecord(files[i], cache); });
    PopulateFromRecords(files, extracted);
}

void BatchContext::PopulateFromRecords(const std::vector<report::FileResult>& files,
                                       const std::vector<BatchRecord>& records) {
    for (std::size_t i = 0; i < files.size(); ++i) Add(files[i], i < records.size() ? &records[i] : nullptr);
}

void BatchContext::Add(const report::FileResult& file, const BatchRecord* data) {
    const std::string& path = BatchPathOf(file);
    const bool indexed = !path.empty() && data != nullptr && *data;
    // Every file takes its number, so that a finding's refs are places in the run.
    const std::uint32_t ref = index_.AddFile(indexed ? std::string_view(path) : std::string_view());
    indexedFiles_.push_back(indexed);
    if (path.empty()) return;
    if (!indexed) {
        skippedFiles_.push_back(textutil::EscapeName(path));  // the cause is not shown, only the path
        return;
    }
    const batchInvoiceData& invoice = **data;
    const std::string& number = invoice.InvoiceNumber;
    if (!number.empty()) {
        const auto newID = static_cast<std::uint32_t>(index_.sellerIDs.size());
        const std::uint32_t seller = index_.sellerIDs.try_emplace(invoice.SellerNIP, newID).first->second;
        const auto newType = static_cast<std::uint32_t>(index_.typeIDs.size());
        const std::uint32_t type = index_.typeIDs.try_emplace(invoice.InvoiceType, newType).first->second;
        BatchNumberEntry& entry = index_.invoicesByNumber[number];
        const std::int32_t issueDay = invoice.IssueDate
                                          ? static_cast<std::int32_t>(DaysFromCivil(*invoice.IssueDate))
                                          : BatchNumberFile::kNoIssueDay;
        entry.Files.push_back({ref, seller, type, issueDay});
        if (invoice.IssueDate) entry.IssueDate = *invoice.IssueDate;
        if (!invoice.InvoiceType.empty()) entry.InvoiceType = invoice.InvoiceType;
        entry.Total = invoice.Total;
        if (invoice.InvoiceType == "ZAL") entry.AdvanceAmount = invoice.Total;
        if (!invoice.BuyerNIP.empty()) entry.BuyerNIP = invoice.BuyerNIP;
        if (!invoice.SellerNIP.empty()) entry.SellerNIP = invoice.SellerNIP;
    }
    if (!invoice.IssuerNIP.empty()) index_.invoicesByIssuerNIP[invoice.IssuerNIP].push_back(ref);
}

std::vector<BatchViolation> BatchContext::EvaluateBatchRules() const {
    std::vector<std::string_view> all;
    for (const BatchRuleBinding& rule : BatchRuleTable()) all.push_back(rule.RuleID);
    return EvaluateBatchRules(all);
}

std::vector<BatchViolation> BatchContext::EvaluateBatchRules(std::span<const std::string_view> ruleIDs) const {
    std::vector<BatchViolation> findings;
    for (const BatchRuleBinding& rule : BatchRuleTable()) {
        if (std::find(ruleIDs.begin(), ruleIDs.end(), rule.RuleID) == ruleIDs.end()) continue;
        std::vector<BatchViolation> found = rule.Evaluate(index_);
        findings.insert(findings.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return findings;
}

ViolationAttacher::ViolationAttacher(const std::vector<BatchViolation>& violations, const Registry* registry,
                                     const ValidationProfile* profile, report::TextPool* texts) {
    std::unordered_map<std::string_view, const RegistryRule*> rules;
    if (registry != nullptr) {
        for (const RegistryRule& rule : registry->Rules) rules[rule.RuleID] = &rule;  // active or not
    }
    // A finding names all the files it concerns (a number used hundreds of times
    // names hundreds): its record is built and its texts shared once, and each
    // file gets a copy, which shares them too.
    records_.reserve(violations.size());
    std::size_t fileCount = 0;
    for (const BatchViolation& finding : violations) {
        for (const std::uint32_t ref : finding.AffectedFiles) fileCount = std::max<std::size_t>(fileCount, ref + 1u);
        const auto rule = rules.find(finding.RuleID);
        records_.push_back(attachedResult(finding, rule != rules.end() ? rule->second : nullptr));
        if (profile != nullptr) applyProfile(records_.back(), *profile);
        if (texts != nullptr) report::ShareRuleTexts(records_.back(), *texts);
    }

    // Each file's findings are counted, and then placed from the last finding
    // back, so that each file's slice ends up in finding order. A file named
    // twice by one finding gets it once.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> lastFinding(fileCount, kNone);
    const auto eachNewRef = [&](std::uint32_t k, auto&& visit) {
        for (const std::uint32_t ref : violations[k].AffectedFiles) {
            if (lastFinding[ref] == k) continue;
            lastFinding[ref] = k;
            visit(ref);
        }
    };
    firstOf_.assign(fileCount + 1, 0);
    for (std::uint32_t k = 0; k < violations.size(); ++k) eachNewRef(k, [&](std::uint32_t ref) { ++firstOf_[ref]; });
    for (std::size_t n = 1; n <= fileCount; ++n) firstOf_[n] += firstOf_[n - 1];  // where each slice ends
    findingsOf_.resize(firstOf_[fileCount]);
    std::fill(lastFinding.begin(), lastFinding.end(), kNone);
    for (auto k = static_cast<std::uint32_t>(violations.size()); k-- > 0;) {
        eachNewRef(k, [&](std::uint32_t ref) { findingsOf_[--firstOf_[ref]] = k; });
    }
}

bool ViolationAttacher::Attach(std::size_t fileNumber, report::FileResult& file) const {
    if (fileNumber + 1 >= firstOf_.size()) return false;
    const std::size_t begin = firstOf_[fileNumber];
    const std::size_t end = firstOf_[fileNumber + 1];
    file.TriggeredRules.reserve(file.TriggeredRules.size() + (end - begin));
    for (std::size_t i = begin; i < end; ++i) {
        const report::TriggeredRule& finding = records_[findingsOf_[i]];
        file.TriggeredRules.push_back(finding);
        // A batch finding weighs what a single-file finding of its severity
        // does: a warning (a heuristic, say) is reported and the file still
        // passes.
        if (!failsItsFile(finding)) continue;
        file.SubstantivePass = false;
        file.Status = "FAIL";
        file.BlockerReason.clear();
    }
    return begin != end;
}

std::vector<report::FileResult> BatchContext::AttachViolationsToFiles(std::vector<report::FileResult> files,
                                                                      const std::vector<BatchViolation>& violations,
                                                                      const Registry* registry,
                                                                      const ValidationProfile* profile,
                                                                      report::TextPool* texts) const {
    const ViolationAttacher attacher(violations, registry, profile, texts);
    for (std::size_t i = 0; i < files.size(); ++i) attacher.Attach(i, files[i]);
    return files;
}

int countActiveBatchRules(const Registry* registry) {
    if (registry == nullptr) return 0;
    int count = 0;
    for (const RegistryRule& rule : registry->Rules) {
        if (IsActiveBatchRule(rule)) ++count;
    }
    return count;
}

}  // namespace valmoro::logic
