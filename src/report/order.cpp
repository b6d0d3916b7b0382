// Sorting of the result model's lists into the canonical report order.
#include "report/order.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <tuple>

#include "textutil/textutil.hpp"

namespace valmoro::report {

namespace {

// Only ASCII capitals are folded: bytes of multi-byte characters (Polish
// letters included) keep their value, so "Ł" and "ł" stay distinct.
std::string asciiLower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

struct FileSortKey {
    bool hasPath;
    std::string path;
    std::string filename;
};

// Path when both have one, file name otherwise. With paths and no paths mixed
// this is not transitive, which std::sort and std::stable_sort may not be given;
// the merge below only ever asks "is right before left" and so stays well
// defined whatever the comparison answers.
bool fileBefore(const FileSortKey& a, const FileSortKey& b) {
    if (a.hasPath && b.hasPath) return a.path < b.path;
    return a.filename < b.filename;
}

// Stable top-down merge sort of `order` (indices into `keys`), using `scratch`
// of the same size as working space.
void mergeSort(std::vector<std::size_t>& order, std::vector<std::size_t>& scratch, std::size_t begin,
               std::size_t end, const std::vector<FileSortKey>& keys) {
    if (end - begin < 2) return;
    const std::size_t mid = begin + (end - begin) / 2;
    mergeSort(order, scratch, begin, mid, keys);
    mergeSort(order, scratch, mid, end, keys);
    std::size_t left = begin;
    std::size_t right = mid;
    std::size_t out = begin;
    while (left < mid && right < end) {
        // Take from the right run only when it is strictly before: equal keys
        // keep their previous order.
        if (fileBefore(keys[order[right]], keys[order[left]])) {
            scratch[out++] = order[right++];
        } else {
            scratch[out++] = order[left++];
        }
    }
    while (left < mid) scratch[out++] = order[left++];
    while (right < end) scratch[out++] = order[right++];
    std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(begin),
              scratch.begin() + static_cast<std::ptrdiff_t>(end),
              order.begin() + static_cast<std::ptrdiff_t>(begin));
}

}  // namespace

bool PathBefore(std::string_view a, std::string_view b) { return textutil::AsciiLowerBefore(a, b); }

std::vector<std::size_t> FileOrder(std::size_t count, const std::function<FileNames(std::size_t)>& namesOf) {
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (count < 2) return order;
    // Files listed in path order already (a run's files come in the order of
    // its sorted input list) keep it: with a path on every file the order is a
    // strict weak one, so a list without a file before its predecessor is
    // sorted, and no key need be copied.
    FileNames previous = namesOf(0);
    bool sorted = !previous.path.empty();
    for (std::size_t i = 1; i < count && sorted; ++i) {
        const FileNames current = namesOf(i);
        sorted = !current.path.empty() && !PathBefore(current.path, previous.path);
        previous = current;
    }
    if (sorted) return order;
    std::vector<FileSortKey> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const FileNames names = namesOf(i);
        keys.push_back({!names.path.empty(), asciiLower(names.path), asciiLower(names.filename)});
    }
    std::vector<std::size_t> scratch(count);
    mergeSort(order, scratch, 0, order.size(), keys);
    return order;
}

std::vector<std::size_t> FileResultOrder(const std::vector<FileResult>& files) {
    return FileOrder(files.size(), [&files](std::size_t i) { return FileNames{files[i].Path, files[i].Filename}; });
}

void SortFileResults(std::vector<FileResult>& files) {
    if (files.size() < 2) return;
    const std::vector<std::size_t> order = FileResultOrder(files);
    // Files in order already (a run's usually are) stay where they are.
    bool inPlace = true;
    for (std::size_t i = 0; i < order.size() && inPlace; ++i) inPlace = order[i] == i;
    if (inPlace) return;
    std::vector<FileResult> sorted;
    sorted.reserve(files.size());
    for (const std::size_t i : order) sorted.push_back(std::move(files[i]));
    files = std::move(sorted);
}

void SortErrors(std::vector<ValidationError>& errors) {
    std::stable_sort(errors.begin(), errors.end(), [](const ValidationError& a, const ValidationError& b) {
        return std::tie(a.Code, a.XPath, a.Line) < std::tie(b.Code, b.XPath, b.Line);
    });
}

void SortHints(std::vector<ValidationHint>& hints) {
    std::stable_sort(hints.begin(), hints.end(), [](const ValidationHint& a, const ValidationHint& b) {
        return std::tie(a.Code, a.XPath, a.Line) < std::tie(b.Code, b.XPath, b.Line);
    });
}

bool TriggeredRuleBefore(const TriggeredRule& a, const TriggeredRule& b) {
    return std::tie(a.RuleID, a.ReasonCode) < std::tie(b.RuleID, b.ReasonCode);
}

// Rule lists usually arrive sorted (the rules run in ID order); a record is large,
// so a sorted list is left alone and any other is ordered through pointers and
// then moved into place once.
void SortTriggeredRules(std::vector<TriggeredRule>& rules) {
    if (std::is_sorted(rules.begin(), rules.end(), TriggeredRuleBefore)) return;
    std::vector<TriggeredRule*> order;
    order.reserve(rules.size());
    for (TriggeredRule& rule : rules) order.push_back(&rule);
    std::stable_sort(order.begin(), order.end(),
                     [](const TriggeredRule* a, const TriggeredRule* b) { return TriggeredRuleBefore(*a, *b); });
    std::vector<TriggeredRule> sorted;
    sorted.reserve(rules.size());
    for (TriggeredRule* rule : order) sorted.push_back(std::move(*rule));
    rules = std::move(sorted);
}

void SortTexts(std::vector<std::string>& texts) { std::stable_sort(texts.begin(), texts.end()); }

void SortResult(ValidationResult& result) {
    SortFileResults(result.Results);
    for (FileResult& file : result.Results) {
        SortErrors(file.Errors);
        SortHints(file.Hints);
        SortTexts(file.OnlineDependentUnchecked);
        SortTriggeredRules(file.TriggeredRules);
    }
    SortTexts(result.OnlineDependentUnchecked);
    SortTriggeredRules(result.TriggeredRules);
}

}  // namespace valmoro::report
