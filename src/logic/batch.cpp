// Batch rules. Until the batch index and its four rules are in place the pass
// indexes nothing and finds nothing; the dispatcher still counts the active
// batch rules as evaluated.
#include "logic/batch.hpp"

namespace valmoro::logic {

BatchContext::BatchContext(std::size_t) {}

void BatchContext::Populate(const std::vector<report::FileResult>&, const ContentCacheMap*) {}

std::vector<BatchViolation> BatchContext::EvaluateBatchRules() const { return {}; }

std::vector<report::FileResult> BatchContext::AttachViolationsToFiles(std::vector<report::FileResult> files,
                                                                      const std::vector<BatchViolation>&,
                                                                      const Registry*) const {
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
