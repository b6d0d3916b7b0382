// Batch rules: the checks across all invoices of one run (duplicate invoice
// numbers, seller NIP against the batch majority, date regressions in a number
// series, settlements above their advances). The dispatcher runs them when a run
// has more than one file, in the order Populate, skipped-files warning,
// EvaluateBatchRules, AttachViolationsToFiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logic/batch/batch_index.hpp"
#include "logic/batch/batch_invoice.hpp"
#include "logic/engine/content_cache.hpp"
#include "logic/engine/rule_profile.hpp"
#include "logic/registry/registry.hpp"
#include "report/model.hpp"

namespace valmoro::logic {

// What the batch rules need of one file, read while its bytes are at hand: its
// batch data, or nullopt when the file cannot be read or decoded. A run keeps
// this small record per file instead of the file's bytes.
using BatchRecord = std::optional<batchInvoiceData>;

// The path the batch rules know a file by: its file path, else its path.
const std::string& BatchPathOf(const report::FileResult& file);

// The record of one evaluated file result (bytes from the cache, else from
// disk); nullopt for a result without a path.
BatchRecord readBatchRecord(const report::FileResult& file, const ContentCacheMap* cache);
// The same record taken from the index of the file's bytes, which the rules
// have already read: the bytes are not read a third time.
BatchRecord readBatchRecord(const report::FileResult& file, const InvoiceIndex& index);

class BatchContext {
public:
    // An empty index for a run of `fileCount` file results (NewBatchContext).
    explicit BatchContext(std::size_t fileCount);
    // The same, the paths read from `pathSource` when the rules need them
    // instead of held (BatchIndex::pathSource).
    BatchContext(std::size_t fileCount, std::function<std::string(std::uint32_t)> pathSource);

    // Indexes every file result (bytes from the cache, else from disk). A file
    // that cannot be read or decoded is left out and listed in SkippedFiles.
    void Populate(const std::vector<report::FileResult>& files, const ContentCacheMap* cache);
    // The same from records read earlier, one per file in file order.
    void PopulateFromRecords(const std::vector<report::FileResult>& files, const std::vector<BatchRecord>& records);
    // Indexes the next file of the run (files come in file order, one call per
    // file result: the calls number the files) from its record; one without a
    // record (nullptr or nullopt) is skipped. A run that indexes its files as
    // they come keeps no record once it is indexed.
    void Add(const report::FileResult& file, const BatchRecord* record);
    // Paths of the files that could not be read or decoded, in file order, as
    // the skipped-files warning shows them: control characters, bidirectional
    // controls and invalid bytes of a file name written as escapes (\x1b,
    // \u202e, \xff), so a name cannot rewrite or reorder the console line.
    const std::vector<std::string>& SkippedFiles() const { return skippedFiles_; }
    // Per file, in file order: whether the batch rules look at it (a skipped
    // file is not checked by them, and its report does not count them).
    const std::vector<bool>& IndexedFiles() const { return indexedFiles_; }
    const BatchIndex& Index() const { return index_; }
    // The findings of every batch rule, rule by rule in rule ID order.
    std::vector<BatchViolation> EvaluateBatchRules() const;
    // The findings of the batch rules named (the profile's), in rule ID order;
    // a rule not named is not evaluated.
    std::vector<BatchViolation> EvaluateBatchRules(std::span<const std::string_view> ruleIDs) const;
    // Each affected file gets one failed result per finding, with the severity
    // and tag the profile gives the rule (without one, the registry's). A
    // finding of severity error fails its file; a warning is reported only, as
    // a single-file rule's. `registry` and `profile` may be nullptr. With a
    // pool, the texts of a finding's results (the same on every affected file)
    // share one copy.
    std::vector<report::FileResult> AttachViolationsToFiles(std::vector<report::FileResult> files,
                                                            const std::vector<BatchViolation>& violations,
                                                            const Registry* registry,
                                                            const ValidationProfile* profile = nullptr,
                                                            report::TextPool* texts = nullptr) const;

private:
    BatchIndex index_;
    std::vector<std::string> skippedFiles_;
    std::vector<bool> indexedFiles_;
};

// The attachment of AttachViolationsToFiles one file at a time, so that a run
// can put each part of its files away once it has its findings.
class ViolationAttacher {
public:
    ViolationAttacher(const std::vector<BatchViolation>& violations, const Registry* registry,
                      const ValidationProfile* profile = nullptr, report::TextPool* texts = nullptr);
    // Attaches the findings that name the file numbered `fileNumber` in the run
    // (its place in file order), in finding order; whether there were any.
    bool Attach(std::size_t fileNumber, report::FileResult& file) const;

private:
    // The findings of file n are findingsOf_[firstOf_[n] .. firstOf_[n + 1]): one
    // array for the whole run instead of a list per file.
    std::vector<std::size_t> firstOf_;
    std::vector<std::uint32_t> findingsOf_;       // places in records_
    std::vector<report::TriggeredRule> records_;  // per finding, texts shared
};

// Number of active batch rules of the registry (0 without one), before any
// profile leaves some of them out.
int countActiveBatchRules(const Registry* registry);

}  // namespace valmoro::logic
