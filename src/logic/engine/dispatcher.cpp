// The dispatcher: rule selection, per-file evaluation and status, run aggregation.
#include "logic/engine/dispatcher.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "logic/batch/batch.hpp"
#include "logic/engine/evaluation.hpp"
#include "logic/engine/parallel.hpp"
#include "logic/invoice/read_invoice.hpp"
#include "logic/registry/registry_validation.hpp"
#include "logic/engine/rule_context.hpp"
#include "logic/engine/rule_table.hpp"
#include "errors/errors.hpp"
#include "xmlaccess/token_reader.hpp"
#include "report/file_store.hpp"
#include "report/order.hpp"
#include "schema/loaded_schemas.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::logic {

namespace {

bool isFailed(const report::TriggeredRule& r) { return r.Result == "FAIL"; }

// A file refused when it was read (missing, unreadable, too large, not a
// regular file, not UTF-8): the rules would only run on content that was never
// read, so its intake error is its one finding.
bool refusedAtIntake(const report::FileResult& file) {
    for (const report::ValidationError& e : file.Errors) {
        if (e.Code == errors::kFileNotFound || e.Code == errors::kPermissionDenied || e.Code == errors::kFileTooLarge ||
            e.Code == errors::kEncodingNotUTF8) {
            return true;
        }
    }
    return false;
}
// The namespace of the FA(3) structure: its one root element is Faktura in it.
using schema::kFA3Namespace;

// Why a structurally failed file is no document the rules can read, or "":
// findings read from the part of a file before its syntax error, from a
// document that is no FA(3) invoice, or from one whose DTD would change what
// it holds, would not be true. The root is judged first, from the bytes
// (`content`, when they could be read), so a well-formed file of another kind
// is named for what it is; a syntax error, a document type declaration or a
// file over valmoro's reading limit (the structural findings) are the others.
std::string_view unreadableDocument(const report::FileResult& file, const std::optional<std::string_view>& content) {
    if (content) {
        const xmlaccess::ElementName root = xmlaccess::FirstStartTagName(*content);
        if (!root.Local.empty() && (root.Local != "Faktura" || root.Namespace != kFA3Namespace)) {
            return report::kRulesNotEvaluatedNotFA3;
        }
    }
    for (const report::ValidationError& e : file.Errors) {
        // A file over valmoro's own reading limit may be well-formed: it is
        // only not read to its end.
        if (e.Code == errors::kXMLMalformed && e.SourceRef == errors::kReadLimitSource) {
            return report::kRulesNotEvaluatedNotReadToEnd;
        }
        if (e.Code == errors::kXMLMalformed || e.Code == errors::kXMLUnexpectedEnd) {
            return report::kRulesNotEvaluatedNotWellFormed;
        }
        if (e.Code == errors::kDocumentType) return report::kRulesNotEvaluatedDocumentType;
    }
    return {};
}

// An empty severity counts as "error".
bool isErrorSeverity(const report::TriggeredRule& r) { return r.Severity.empty() || r.Severity == "error"; }

bool ruleIDBefore(const report::TriggeredRule& a, const report::TriggeredRule& b) { return a.RuleID < b.RuleID; }

// Rules are evaluated in rule ID order, so the list is normally sorted already;
// moving these large records about would then change nothing.
void sortByRuleID(std::vector<report::TriggeredRule>& rules) {
    if (std::is_sorted(rules.begin(), rules.end(), ruleIDBefore)) return;
    std::stable_sort(rules.begin(), rules.end(), ruleIDBefore);
}

// The run's merged list: every file's rules in file order, stably sorted by rule
// ID and reason code. The sort moves pointers, so each record is copied once.
std::vector<report::TriggeredRule> mergeFileRules(const std::vector<report::FileResult>& files) {
    std::vector<const report::TriggeredRule*> order;
    for (const report::FileResult& file : files) {
        for (const report::TriggeredRule& r : file.TriggeredRules) order.push_back(&r);
    }
    std::stable_sort(order.begin(), order.end(), [](const report::TriggeredRule* a, const report::TriggeredRule* b) {
        return report::TriggeredRuleBefore(*a, *b);
    });
    std::vector<report::TriggeredRule> merged;
    merged.reserve(order.size());
    for (const report::TriggeredRule* r : order) merged.push_back(*r);
    return merged;
}

// The skipped-files warning names this many files; a large run would
// otherwise print one line of thousands of names.
constexpr std::size_t kSkippedNamesShown = 10;

// The first paths joined by ", ", without control characters.
std::string joinFirstPaths(const std::vector<std::string>& paths, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < paths.size() && i < limit; ++i) {
        if (i > 0) out += ", ";
        out += paths[i];
    }
    return textutil::EscapeControls(out);
}

}  // namespace

Dispatcher::Dispatcher(Registry registry) : Evaluators(FindEvaluator), registry_(std::move(registry)) {}

std::optional<Dispatcher> NewDispatcherFromRegistry(const Registry* registry, std::string* error) {
    if (registry == nullptr) {
        if (error != nullptr) *error = "registry is nil";
        return std::nullopt;
    }
    if (const auto problem = ValidateRegistry(registry)) {
        if (error != nullptr) *error = problem->Message;
        return std::nullopt;
    }
    return Dispatcher(*registry);
}

std::vector<std::string> collectOnlineUnchecked(const Registry* registry) {
    std::vector<std::string> ids;
    if (registry == nullptr) return ids;
    for (const RegistryRule& rule : registry->Rules) {
        if (rule.Active && rule.Classification == "ONLINE_SYSTEM_DEPENDENT") ids.push_back(rule.RuleID);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

Dispatcher::RuleSelection Dispatcher::collectEnforceableRules() const {
    RuleSelection selection;
    for (const RegistryRule& rule : registry_.Rules) {
        if (!rule.Active) continue;
        if (rule.AuditStatus == "DRAFT_CONFLICT") {
            selection.DraftConflict = true;
            continue;
        }
        if (rule.Classification == "BATCH_CHECK") continue;  // only in the batch pass
        if (!IsRuleEnforceable(rule)) continue;
        if (RuleFilter && RuleFilter->count(rule.RuleID) == 0) continue;
        if (Profile != nullptr && !Profile->IsEnabled(rule.RuleID)) continue;
        selection.Rules.push_back(&rule);
    }
    std::stable_sort(selection.Rules.begin(), selection.Rules.end(),
                     [](const RegistryRule* a, const RegistryRule* b) { return a->RuleID < b->RuleID; });
    selection.RuleEvaluators.reserve(selection.Rules.size());
    selection.IDs.reserve(selection.Rules.size());
    for (const RegistryRule* rule : selection.Rules) {
        selection.RuleEvaluators.push_back(Evaluators(rule->RuleID));
        selection.IDs.push_back(rule->RuleID);
    }
    return selection;
}

std::vector<const RegistryRule*> Dispatcher::collectBatchRules() const {
    std::vector<const RegistryRule*> rules;
    for (const RegistryRule& rule : registry_.Rules) {
        if (!IsActiveBatchRule(rule)) continue;
        if (Profile != nullptr && !Profile->IsEnabled(rule.RuleID)) continue;
        rules.push_back(&rule);
    }
    std::stable_sort(rules.begin(), rules.end(),
                     [](const RegistryRule* a, const RegistryRule* b) { return a->RuleID < b->RuleID; });
    return rules;
}

report::FileResult Dispatcher::EvaluateFile(const report::FileResult& file) const {
    report::TextPool texts;
    return evaluateFile(file, collectEnforceableRules(), collectOnlineUnchecked(&registry_), 1, ContentCache, texts);
}

report::FileResult Dispatcher::evaluateFile(report::FileResult file, const RuleSelection& selection,
                                            const std::vector<std::string>& onlineUnchecked,
                                            std::size_t ruleThreads, const ContentCacheMap* contents,
                                            report::TextPool& texts, BatchRecord* batch) const {
    const bool structurallyPassed = file.Status == "PASS";
    const bool refused = !structurallyPassed && refusedAtIntake(file);
    // The file's own parts move into the result rather than being copied (and
    // freed by another thread than the one that made them).
    report::FileResult out = std::move(file);
    out.StructuralPass = structurallyPassed;
    out.FilePath = out.Path;
    out.OnlineDependentUnchecked = onlineUnchecked;
    out.TriggeredRules.clear();
    out.RulesNotEvaluated.clear();
    if (!structurallyPassed) {
        out.SubstantivePass = false;
        out.Status = "FAIL";
        out.BlockerReason.clear();
    }

    // A file whose rules cannot run on what it holds: its structural findings
    // are all there is, and the reports say why the rules are missing. The
    // batch rules leave such a file out as well (it is named among the files
    // they skip).
    const auto notEvaluated = [&](std::string_view reason) {
        out.SubstantivePass = false;
        out.RulesEvaluatedCount = 0;
        out.BlockerReason = "STRUCTURAL_BLOCKER";
        out.RulesNotEvaluated = std::string(reason);
        out.RiskScore = out.ComputeRiskScore();
        if (batch != nullptr) batch->reset();
        return std::move(out);
    };
    if (refused) return notEvaluated(report::kRulesNotEvaluatedNotRead);

    if (selection.Rules.empty() && selection.DraftConflict) {
        out.SubstantivePass = false;
        out.Status = "FAIL";
        out.RulesEvaluatedCount = 0;
        out.BlockerReason = "DRAFT_CONFLICT";
        if (batch != nullptr) *batch = readBatchRecord(out, contents);
        return out;
    }

    // The bytes the rules run on: cached ones, else read from disk (bounded like
    // intake); absent when neither works, and every logic rule then fails with
    // its read error.
    std::optional<std::string> fromDisk;
    std::optional<std::string_view> content;
    if (!selection.Rules.empty() && !out.Path.empty()) {
        const auto cached = contents != nullptr ? contents->find(out.Path) : ContentCacheMap::const_iterator();
        if (contents != nullptr && cached != contents->end()) {
            content = cached->second;
        } else if ((fromDisk = ReadInvoiceXML(out.Path))) {
            content = *fromDisk;
        }
    }
    if (!structurallyPassed && !selection.Rules.empty()) {
        if (const std::string_view reason = unreadableDocument(out, content); !reason.empty()) {
            return notEvaluated(reason);
        }
    }
    std::unique_ptr<RuleContext> invoice;
    std::string contextFailure;
    if (content) {
        try {
            invoice = std::make_unique<RuleContext>(*content, Reference, &selection.IDs);
        } catch (const std::exception& e) {
            contextFailure = e.what();
        } catch (...) {
            contextFailure = "unknown exception";
        }
    }
    // No rule judges a file from the part its reader got through: a sum over
    // the lines read before the reader stopped is no sum of the invoice. The
    // structural check refuses every such file it knows of; whatever else the
    // reader cannot read to its end fails here, whatever its structural
    // verdict.
    if (invoice && invoice->Index().StoppedByError()) {
        out.Status = "FAIL";
        return notEvaluated(report::kRulesNotEvaluatedNotReadToEnd);
    }

    // The rules read the invoice and nothing else, so they may run side by side;
    // their results are then taken in rule order.
    // Null: the rule passed and the report does not show passed rules. Records
    // are few then, so each is held on its own rather than a slot of a record's
    // size kept for every rule.
    std::vector<std::unique_ptr<report::TriggeredRule>> results(selection.Rules.size());
    const auto evaluate = [&](std::size_t k) {
        const RegistryRule* rule = selection.Rules[k];
        const Evaluator evaluator = selection.RuleEvaluators[k];
        if (content && !invoice && rule->ValidationType == "LOGIC_RULE" && evaluator != nullptr) {
            // The invoice could not even be indexed: a failure inside evaluation.
            results[k] = std::make_unique<report::TriggeredRule>(evaluatorPanicResult(*rule, contextFailure));
        } else if (ReportPassedRules) {
            results[k] = std::make_unique<report::TriggeredRule>(
                safeEvaluateResolvedRule(*rule, invoice.get(), evaluator, PassDetail::Full));
        } else if (std::optional<report::TriggeredRule> kept =
                       safeEvaluateUnlessPassed(*rule, invoice.get(), evaluator)) {
            results[k] = std::make_unique<report::TriggeredRule>(std::move(*kept));
        }
    };
    ParallelFor(results.size(), ruleThreads, evaluate);
    if (batch != nullptr) *batch = invoice ? readBatchRecord(out, invoice->Index()) : readBatchRecord(out, contents);

    std::int64_t evaluated = 0;
    for (std::size_t k = 0; k < results.size(); ++k) {
        const RegistryRule* rule = selection.Rules[k];
        if (!results[k]) {
            ++evaluated;
            continue;
        }
        report::TriggeredRule& result = *results[k];
        if (result.Result == "SKIP") {
            out.OnlineDependentUnchecked.push_back(rule->RuleID);
            continue;
        }
        ++evaluated;
        if (!ReportPassedRules && !isFailed(result)) continue;
        if (Profile == nullptr) {
            result.Severity = rule->DefaultSeverity.empty() ? "error" : rule->DefaultSeverity;
            result.ClassificationTag = rule->ClassificationTag;
        } else {
            result.Severity = Profile->EffectiveSeverity(rule->RuleID);
            result.ClassificationTag = Profile->GetClassificationTag(rule->RuleID);
        }
        report::ShareRuleTexts(result, texts);
        out.TriggeredRules.push_back(std::move(result));
    }
    sortByRuleID(out.TriggeredRules);

    if (content && !content->empty()) {
        std::vector<std::int64_t> lines;
        for (const report::TriggeredRule& r : out.TriggeredRules) {
            if (r.EvidenceLine > 0) lines.push_back(r.EvidenceLine);
        }
        out.AddSourceContext(*content, lines);
    }

    out.RulesEvaluatedCount = evaluated;
    if (out.RulesEvaluatedCount == 0) {
        out.SubstantivePass = false;
        out.Status = "FAIL";
        if (selection.DraftConflict) {
            out.BlockerReason = "DRAFT_CONFLICT";
        } else if (structurallyPassed) {
            out.BlockerReason = "SUBSTANTIVE_NOT_EVALUATED";
        } else {
            out.BlockerReason = "STRUCTURAL_BLOCKER";
        }
        out.RiskScore = out.ComputeRiskScore();
        return out;
    }

    out.SubstantivePass = true;
    for (const report::TriggeredRule& r : out.TriggeredRules) {
        // Only an error fails the file; a warning (or any other severity) is reported only.
        if (isFailed(r) && isErrorSeverity(r)) {
            out.SubstantivePass = false;
            out.Status = "FAIL";
            out.BlockerReason.clear();
        }
    }
    out.RiskScore = out.ComputeRiskScore();
    if (!out.SubstantivePass) return out;
    if (structurallyPassed) {
        out.Status = "PASS";
    } else {
        out.Status = "FAIL";
        out.SubstantivePass = false;
    }
    out.BlockerReason.clear();
    return out;
}

void Dispatcher::runBatchPass(report::ValidationResult& result, std::optional<BatchContext>& batch,
                              const std::vector<const RegistryRule*>& batchRules, bool& allSubstantive,
                              std::string& firstBlocker, bool& haveBlocker, report::TextPool& texts) const {
    if (const auto& skipped = batch->SkippedFiles(); !skipped.empty()) {
        const std::string count = std::to_string(skipped.size());
        const std::string list = joinFirstPaths(skipped, kSkippedNamesShown);
        const std::string more = skipped.size() > kSkippedNamesShown
                                     ? std::to_string(skipped.size() - kSkippedNamesShown)
                                     : std::string();
        const std::string warning =
            "Uwaga: pominieto " + count + " plik(ow) w analizie partii: " + list +
            (more.empty() ? "" : " ... (+" + more + " wiecej)") + "\nWarning: " + count +
            " file(s) skipped for batch analysis: " + list + (more.empty() ? "" : " ... (+" + more + " more)") + "\n";
        std::fputs(warning.c_str(), stderr);
    }
    std::vector<std::string_view> ruleIDs;
    ruleIDs.reserve(batchRules.size());
    for (const RegistryRule* rule : batchRules) ruleIDs.push_back(rule->RuleID);
    const std::vector<BatchViolation> violations = batch->EvaluateBatchRules(ruleIDs);
    // The batch rules count as evaluated for every file they looked at; a file
    // they skipped (one the rules could not read) was not checked by them.
    const std::vector<bool> indexed = batch->IndexedFiles();
    // The findings name their files: the index goes before they are attached.
    batch.reset();

    const auto batchRuleCount = static_cast<std::int64_t>(batchRules.size());

    // A run with a store gets each kept file as a light record and puts its
    // attached findings away at once.
    const ViolationAttacher attacher(violations, &registry_, Profile, &texts);
    const std::size_t kept = result.Store ? result.Store->Count() : 0;
    report::ForEachFile(result, [&](std::size_t i, report::FileResult& file) {
        if (i < indexed.size() && indexed[i]) {
            file.RulesEvaluatedCount += batchRuleCount;
            result.RulesEvaluatedCount += batchRuleCount;
        }
        if (!violations.empty() && attacher.Attach(i, file)) {
            // A kept file's own findings are in the store: its counts say what they weigh.
            report::FileCounts counts = file.Counts();
            if (i < kept) counts.Add(result.Store->Counts(i));
            file.RiskScore = report::RiskScoreOf(counts);
        }
        if (file.SubstantivePass) return;
        allSubstantive = false;
        if (!haveBlocker && !file.BlockerReason.empty()) {
            firstBlocker = file.BlockerReason;
            haveBlocker = true;
        }
    });
}

void Dispatcher::EvaluateResult(report::ValidationResult* result) const {
    if (result == nullptr) return;
    RunEvaluation run(*this, result->Results.size() > 1);
    run.EvaluateNewFiles(*result, ContentCache);
    run.Finish(*result);
}

RunEvaluation::RunEvaluation(const Dispatcher& dispatcher, bool batchRun)
    : dispatcher_(dispatcher),
      selection_(dispatcher.collectEnforceableRules()),
      batchRules_(dispatcher.collectBatchRules()),
      onlineUnchecked_(collectOnlineUnchecked(&dispatcher.registry())),
      batchRun_(batchRun && !batchRules_.empty()) {}

void RunEvaluation::startBatch(const report::ValidationResult& result) {
    if (!result.Store) {
        batch_.emplace(result.FileCount());
        return;
    }
    // A run that keeps its files in a store has their paths there: the index
    // reads back those its findings name rather than holding every one.
    batch_.emplace(result.FileCount(), [&result](std::uint32_t file) {
        const std::size_t kept = result.Store->Count();
        if (file >= kept) return BatchPathOf(result.Results[file - kept]);
        report::FileResult names;
        (void)result.Store->Names(file, names);  // a store that cannot be read fails the report itself
        return BatchPathOf(names);
    });
}

void RunEvaluation::EvaluateNewFiles(report::ValidationResult& result, const ContentCacheMap* contents) {
    // Files kept in the run's store were evaluated before; Results holds the rest.
    std::vector<report::FileResult>& files = result.Results;
    const std::size_t kept = result.FileCount() - files.size();
    if (evaluated_ >= result.FileCount()) return;
    const std::size_t first = evaluated_ - kept;
    const std::size_t count = files.size() - first;
    std::vector<BatchRecord> records(batchRun_ ? count : 0);
    // Files are evaluated side by side: each task reads only its own file and
    // writes only its own slot, so the result does not depend on the order.
    // Threads go to the files; a run of fewer files than threads (one large
    // invoice, say) spreads each file's rules over the threads left.
    const std::size_t threads = std::min(AvailableCores(), Dispatcher::kMaxRuleThreads);
    const std::size_t fileThreads = std::min(threads, count);
    const std::size_t ruleThreads = fileThreads > 0 ? std::max<std::size_t>(1, threads / fileThreads) : 1;
    ParallelFor(count, fileThreads, [&](std::size_t k) {
        const std::size_t i = first + k;
        // The batch record is read now, while the file's bytes are at hand; it
        // goes into the index with its group.
        files[i] = dispatcher_.evaluateFile(std::move(files[i]), selection_, onlineUnchecked_, ruleThreads, contents,
                                            texts_, batchRun_ ? &records[k] : nullptr);
        // The index takes each file's path from its result.
        if (batchRun_ && records[k]) std::string().swap(records[k]->Path);
    });
    if (batchRun_) {
        // Indexed in file order now: the records go with the group.
        if (!batch_) startBatch(result);
        for (std::size_t k = 0; k < count; ++k) batch_->Add(files[first + k], &records[k]);
    }
    evaluated_ = result.FileCount();
}

void RunEvaluation::Finish(report::ValidationResult& result) {
    result.OnlineDependentUnchecked = collectOnlineUnchecked(&dispatcher_.registry());
    result.TriggeredRules.clear();
    result.RulesEvaluatedCount = 0;
    bool allStructural = true;
    bool allSubstantive = true;
    std::string firstBlocker;
    bool haveBlocker = false;  // an empty blocker leaves the next failed file to supply one
    std::vector<report::FileResult>& files = result.Results;
    const std::size_t fileCount = result.FileCount();
    const std::size_t kept = fileCount - files.size();

    report::ForEachFile(std::as_const(result), [&](std::size_t, const report::FileResult& file) {
        if (!file.StructuralPass) allStructural = false;
        if (!file.SubstantivePass) {
            if (!haveBlocker && !file.BlockerReason.empty()) {
                firstBlocker = file.BlockerReason;
                haveBlocker = true;
            }
            allSubstantive = false;
        }
        result.RulesEvaluatedCount += file.RulesEvaluatedCount;
    });

    std::vector<std::string>& unchecked = result.OnlineDependentUnchecked;
    const auto addUnchecked = [&unchecked](const std::vector<std::string>& ids) {
        for (const std::string& id : ids) {
            if (std::find(unchecked.begin(), unchecked.end(), id) == unchecked.end()) unchecked.push_back(id);
        }
    };
    for (const report::FileResult& file : files) addUnchecked(file.OnlineDependentUnchecked);
    if (result.Store) addUnchecked(result.Store->OnlineDependentUnchecked());
    std::sort(unchecked.begin(), unchecked.end());

    // Checks across the files of the run: the batch rules the profile runs,
    // whatever --rules says.
    if (fileCount > 1 && !batchRules_.empty()) {
        if (!batchRun_) {
            // Files evaluated without a batch in view are indexed now (such a
            // run keeps no store).
            batch_.emplace(fileCount);
            for (const report::FileResult& file : files) {
                // A file the rules could not read is left out, as when it is evaluated.
                const BatchRecord record =
                    file.RulesNotEvaluated.empty() ? readBatchRecord(file, nullptr) : BatchRecord();
                batch_->Add(file, &record);
            }
        } else {
            if (!batch_) startBatch(result);
            // A file never evaluated has no record: it is skipped.
            for (std::size_t i = std::max(evaluated_, kept); i < fileCount; ++i) batch_->Add(files[i - kept], nullptr);
        }
        dispatcher_.runBatchPass(result, batch_, batchRules_, allSubstantive, firstBlocker, haveBlocker, texts_);
    }
    // Every finding is in place: the pool's index and the batch index are not
    // needed while the report is written.
    texts_.Clear();
    batch_.reset();

    // Merged once the batch findings are attached: every file's rules, as they
    // stand now.
    // Kept files' findings stay in the store: the list is kept as positions.
    if (result.Store) {
        result.Store->BuildMergedOrder(result);
    } else if (mergeWhenWritten_) {
        result.TriggeredRules.clear();
        result.MergeRulesWhenWritten = true;
    } else {
        result.TriggeredRules = mergeFileRules(result.Results);
    }

    result.StructuralPass = allStructural;
    result.SubstantivePass = allSubstantive;
    result.BlockerReason = firstBlocker;
    if (!allSubstantive && !haveBlocker && result.RulesEvaluatedCount == 0) {
        result.BlockerReason = "SUBSTANTIVE_NOT_EVALUATED";
    }

    report::Summary& summary = result.Summary;
    summary.TotalFiles = static_cast<std::int64_t>(fileCount);
    summary.Pass = 0;
    summary.HintCount = 0;
    summary.ErrorCount = 0;
    summary.WarningCount = 0;
    report::ForEachFile(std::as_const(result), [&](std::size_t i, const report::FileResult& file) {
        if (file.Status == "PASS") ++summary.Pass;
        const report::FileCounts counts = report::CountFile(result, i);
        summary.HintCount += counts.hints;
        summary.ErrorCount += counts.failedErrors;
        summary.WarningCount += counts.failedWarnings + counts.failedOther;
    });
    summary.Fail = summary.TotalFiles - summary.Pass;
}

}  // namespace valmoro::logic
