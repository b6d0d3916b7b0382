// The business-rule pass of one validate run: selects the rules, evaluates them
// on every file (structurally failed ones too), derives each file's status,
// substantive pass, blocker reason, rule count and risk score, runs the batch
// rules when the run has several files, and derives the run's flags, counts,
// merged lists and summary counters.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "logic/batch/batch.hpp"
#include "logic/engine/content_cache.hpp"
#include "logic/engine/evaluator.hpp"
#include "logic/engine/rule_profile.hpp"
#include "logic/invoice/reference_date.hpp"
#include "logic/registry/registry.hpp"
#include "report/model.hpp"

namespace valmoro::logic {

class Dispatcher {
public:
    // Prefer NewDispatcherFromRegistry, which checks the registry first.
    explicit Dispatcher(Registry registry);

    // Set by the validate run before EvaluateResult.
    // --rules: absent means no filter; a present set lets only its IDs pass.
    std::optional<std::set<std::string>> RuleFilter;
    // The run's profile (enabled flags, severities, tags); nullptr: registry defaults.
    const ValidationProfile* Profile = nullptr;
    // Bytes the structural pass returned, by file Path; nullptr: none.
    const ContentCacheMap* ContentCache = nullptr;
    // The evaluation date handed to every rule; absent: not set.
    std::optional<ReferenceDate> Reference;
    // Where evaluators are looked up: the rule table (tests substitute their own).
    EvaluatorLookup Evaluators;
    // Whether the report shows passed rules (only JSON with all rules does; the
    // others count them). When it does not, passed rules are counted in
    // RulesEvaluatedCount but not kept: the files' lists and the run's merged
    // list hold the failed rules only, so that a batch of thousands of invoices
    // does not hold a record per rule and file.
    bool ReportPassedRules = true;

    // Completes the run result in place (nullptr: nothing): RunEvaluation over
    // all its files at once, their bytes from ContentCache.
    void EvaluateResult(report::ValidationResult* result) const;
    // One file's completed copy.
    report::FileResult EvaluateFile(const report::FileResult& file) const;

    struct RuleSelection {
        std::vector<const RegistryRule*> Rules;  // in rule ID order
        std::vector<Evaluator> RuleEvaluators;    // per rule, looked up once; nullptr: none
        RunRuleIDs IDs;                          // the rules' IDs, for the rule context
        bool DraftConflict = false;              // an active rule was left out as DRAFT_CONFLICT
    };
    RuleSelection collectEnforceableRules() const;
    // The active batch rules the profile runs, in rule ID order. --rules does
    // not narrow them: it picks the single-file rules to look at, while the
    // checks across files follow the profile alone.
    std::vector<const RegistryRule*> collectBatchRules() const;

    const Registry& registry() const { return registry_; }

private:
    friend class RunEvaluation;

    // Beyond this, more threads mostly add memory (an invoice index each).
    static constexpr std::size_t kMaxRuleThreads = 8;

    // With `batch`, also the file's batch record, read while its bytes are at hand.
    report::FileResult evaluateFile(report::FileResult file, const RuleSelection& selection,
                                    const std::vector<std::string>& onlineUnchecked, std::size_t ruleThreads,
                                    const ContentCacheMap* contents, report::TextPool& texts,
                                    BatchRecord* batch = nullptr) const;
    // Runs `batchRules` over the index. Ends `batch` (reset) once its findings are drawn.
    void runBatchPass(report::ValidationResult& result, std::optional<BatchContext>& batch,
                      const std::vector<const RegistryRule*>& batchRules, bool& allSubstantive,
                      std::string& firstBlocker, bool& haveBlocker, report::TextPool& texts) const;

    Registry registry_;
};

// The business-rule pass of one run taken file by file as the files come in:
// each new group of files is evaluated while its bytes are at hand and goes
// into the batch index at once, so a run's memory holds neither every file's
// bytes nor a record of each. The result is the same as EvaluateResult's.
class RunEvaluation {
public:
    // `batchRun`: the run has several files, so each file is indexed for the
    // batch rules (unless the profile runs none of them).
    RunEvaluation(const Dispatcher& dispatcher, bool batchRun);

    // Evaluates the run's files added since the last call, in place; their bytes
    // come from `contents` by Path (nullptr or missing: read from disk).
    void EvaluateNewFiles(report::ValidationResult& result, const ContentCacheMap* contents);
    // Once every file is evaluated: the batch rules (for several files) and the
    // run's flags, merged lists and summary counters.
    void Finish(report::ValidationResult& result);
    // Finish leaves the run's merged list of findings to the JSON report, which
    // makes it from the files' records (ValidationResult::MergeRulesWhenWritten).
    void MergeRulesWhenWritten() { mergeWhenWritten_ = true; }
    // The rules the run evaluates: the single-file rules the profile and
    // --rules select and the batch rules the profile runs.
    std::size_t SelectedRuleCount() const { return selection_.Rules.size() + batchRules_.size(); }

private:
    // The batch index of the run: its paths read back from the run's store
    // when it has one, which must then outlive the index.
    void startBatch(const report::ValidationResult& result);

    const Dispatcher& dispatcher_;
    const Dispatcher::RuleSelection selection_;
    const std::vector<const RegistryRule*> batchRules_;
    const std::vector<std::string> onlineUnchecked_;
    const bool batchRun_;
    bool mergeWhenWritten_ = false;
    // A rule's prose is held once for the whole run, not once per file.
    report::TextPool texts_;
    std::size_t evaluated_ = 0;
    // The batch index of the files evaluated so far (a batch run).
    std::optional<BatchContext> batch_;
};

// A dispatcher over a copy of the registry, or nullopt with *error ("registry is
// nil", or the registry's provenance error).
std::optional<Dispatcher> NewDispatcherFromRegistry(const Registry* registry, std::string* error = nullptr);

// Sorted IDs of the active rules classified "ONLINE_SYSTEM_DEPENDENT".
std::vector<std::string> collectOnlineUnchecked(const Registry* registry);

}  // namespace valmoro::logic
