// The batch pass of one run: the index built from every file, the findings of
// the batch rule table, and their attachment to the files they name as failed
// results with the registry's provenance.
#include "logic/batch/batch.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "logic/batch/batch_invoice.hpp"
#include "logic/batch/batch_table.hpp"
#include "logic/engine/evaluation.hpp"
#include "logic/engine/parallel.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

const std::string& pathOf(const report::FileResult& file) { return file.FilePath.empty() ? file.Path : file.FilePath; }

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

BatchContext::BatchContext(std::size_t) {}

BatchRecord readBatchRecord(const report::FileResult& file, const ContentCacheMap* cache) {
    const std::string& path = pathOf(file);
    if (path.empty()) return std::nullopt;
    return extractBatchData(path, cache);
}

BatchRecord readBatchRecord(const report::FileResult& file, const InvoiceIndex& index) {
    const std::string& path = pathOf(file);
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
    const std::string& path = pathOf(file);
    if (path.empty()) return;
    if (data == nullptr || !*data) {
        skippedFiles_.push_back(textutil::EscapeControls(path));  // the cause is not shown, only the path
        return;
    }
    const batchInvoiceData& invoice = **data;
    const std::string& number = invoice.InvoiceNumber;
    const auto ref = static_cast<std::uint32_t>(index_.paths.size());
    index_.paths.push_back(path);
    if (!number.empty()) {
        index_.invoicesByNumber[number].push_back(ref);
        index_.invoicesBySellerAndNumber[{invoice.SellerNIP, number}].push_back(ref);
        if (invoice.IssueDate) index_.issueDateByNumber[number] = *invoice.IssueDate;
        if (!invoice.InvoiceType.empty()) index_.invoiceTypeByNumber[number] = invoice.InvoiceType;
        index_.totalByNumber[number] = invoice.Total;
        if (invoice.InvoiceType == "ZAL") index_.advanceAmountByNumber[number] = invoice.Total;
        if (!invoice.BuyerNIP.empty()) index_.buyerNIPByNumber[number] = invoice.BuyerNIP;
        if (!invoice.SellerNIP.empty()) index_.sellerNIPByNumber[number] = invoice.SellerNIP;
    }
    if (!invoice.SellerNIP.empty()) index_.invoicesBySellerNIP[invoice.SellerNIP].push_back(ref);
}

std::vector<BatchViolation> BatchContext::EvaluateBatchRules() const {
    std::vector<BatchViolation> findings;
    for (const BatchRuleBinding& rule : BatchRuleTable()) {
        std::vector<BatchViolation> found = rule.Evaluate(index_);
        findings.insert(findings.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return findings;
}

ViolationAttacher::ViolationAttacher(const std::vector<BatchViolation>& violations, const Registry* registry,
                                     report::TextPool* texts) {
    if (registry != nullptr) {
        for (const RegistryRule& rule : registry->Rules) rules_[rule.RuleID] = &rule;  // active or not
    }
    for (const BatchViolation& finding : violations) {
        for (const std::string& path : finding.AffectedFiles) {
            // A path named twice (the same file given twice) still gets the finding once.
            std::vector<const BatchViolation*>& forPath = byPath_[path];
            if (forPath.empty() || forPath.back() != &finding) forPath.push_back(&finding);
        }
        // A finding names all the files it concerns (a number used hundreds of
        // times names hundreds): its record is built and its texts shared once,
        // and each file gets a copy, which shares them too.
        const auto rule = rules_.find(finding.RuleID);
        report::TriggeredRule& record = records_[&finding];
        record = attachedResult(finding, rule != rules_.end() ? rule->second : nullptr);
        if (texts != nullptr) report::ShareRuleTexts(record, *texts);
    }
}

bool ViolationAttacher::Attach(report::FileResult& file) const {
    const auto found = byPath_.find(pathOf(file));
    if (found == byPath_.end()) return false;
    for (const BatchViolation* finding : found->second) {
        file.TriggeredRules.push_back(records_.at(finding));
        // A batch finding fails its file whatever its severity: the files only
        // make sense together once the conflict is resolved.
        file.SubstantivePass = false;
        file.Status = "FAIL";
        file.BlockerReason.clear();
    }
    return true;
}

std::vector<report::FileResult> BatchContext::AttachViolationsToFiles(std::vector<report::FileResult> files,
                                                                      const std::vector<BatchViolation>& violations,
                                                                      const Registry* registry,
                                                                      report::TextPool* texts) const {
    const ViolationAttacher attacher(violations, registry, texts);
    for (report::FileResult& file : files) attacher.Attach(file);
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
