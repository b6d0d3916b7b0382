// Where a large run keeps its files while the run goes on: once a file's rules
// are evaluated, its findings, errors, hints and source lines go to an unlinked
// temporary file with its names, and the run keeps only a compact record of
// the file (status, counts and where its parts lie: under a hundred bytes). The report writers read
// the files back one at a time, so a run's memory grows little with its files.
// Texts that many findings share (a rule's prose) are written once as
// references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/model.hpp"

namespace valmoro::report {

namespace store_detail {
class Encoder;
}

class FileStore {
public:
    // A store over a new unlinked file in TMPDIR (or /tmp); nullptr when none
    // can be made, and the run then keeps its files in memory.
    static std::unique_ptr<FileStore> Open();
    ~FileStore();
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Moves every file of `files` into the store, in order, and empties the
    // list. The store thus holds the run's first Count() files, and
    // ValidationResult::Results those after them. Once a write fails, the
    // store keeps the rest of its bytes in memory: nothing is lost.
    void Keep(std::vector<FileResult>& files);
    std::size_t Count() const { return files_.size(); }

    // Kept file i as the run's own loops need it: status, flags, the number of
    // rules evaluated and of violations, risk score and blocker reason; no
    // names, findings, errors, hints or hash.
    FileResult Light(std::size_t i) const;
    // Takes back what may have changed in a record from Light(i): status,
    // flags, rule and violation counts, risk score, blocker reason. Rules
    // attached to it (the batch findings) move into the store after the file's
    // own and are counted.
    void Update(std::size_t i, FileResult& light);

    // The counts of kept file i.
    FileCounts Counts(std::size_t i) const;
    // The sorted union of the kept files' unchecked rule IDs.
    const std::vector<std::string>& OnlineDependentUnchecked() const { return unchecked_; }
    // Whether every kept file has a path and none is before the one kept before
    // it in report order (PathBefore), and the last kept path.
    bool InOrder() const { return inOrder_; }
    const std::string& LastPath() const { return lastPath_; }
    // The names of kept file i (Path, Filename, FilePath), read back into `names`.
    Error Names(std::size_t i, FileResult& names) const;

    // Kept file i as a whole, read back.
    Error Load(std::size_t i, FileResult& out) const;

    // The run's merged findings list (every file's rules in file order, stably
    // sorted by rule ID and reason code), as positions; built once every
    // finding is in place. Files after the kept ones are read from `result`.
    void BuildMergedOrder(const ValidationResult& result);
    // Whether the merged list has a rule (a failed one, with onlyFailed).
    bool HasMergedRules(const ValidationResult& result, bool onlyFailed) const;
    // Calls fn with each rule of the merged list in order (failed ones only,
    // with onlyFailed) until it returns false.
    Error ForEachMergedRule(const ValidationResult& result, bool onlyFailed,
                            const std::function<bool(const TriggeredRule&)>& fn) const;

private:
    struct KeptRule {
        uint64_t offset = 0;
        uint32_t length : 31 = 0;  // a rule's record is far below 2 GiB
        uint32_t failed : 1 = 0;
        uint32_t key = 0;  // pairs_ index: its rule ID and reason code
    };
    // What a file's light record says besides its names, and its counts.
    // Files share these far more often than not (the same status, rule counts
    // and numbers of findings), so each different state is held once and a
    // file names its own.
    struct FileState {
        uint32_t status = 0;   // keys_ index
        uint32_t blocker = 0;  // keys_ index
        int64_t rulesEvaluated = 0;
        int64_t violations = 0;
        int64_t riskScore = 0;
        FileCounts counts;
        bool structuralPass = false;
        bool substantivePass = false;

        bool operator==(const FileState& other) const;
    };
    struct FileStateHash {
        std::size_t operator()(const FileState& state) const;
    };
    struct KeptFile {
        uint64_t offset = 0;
        uint32_t length = 0;  // its own part and its own rules
        uint32_t firstRule = 0;
        uint32_t ruleCount = 0;
        // Rules attached after the file was kept, together in rules_.
        uint32_t firstAttached = 0;
        uint32_t attachedCount = 0;
        uint32_t state = 0;  // states_ index
    };
    // A rule of the merged list by its number: below mergedKept_, its place in
    // rules_; from there on, the rules of the files held in Results, counted in
    // file order.
    using MergedRef = uint32_t;

    explicit FileStore(int fd);
    uint32_t keyOf(const std::string& text);
    uint32_t pairOf(const std::string& ruleID, const std::string& reason);
    uint32_t stateOf(const FileState& state);
    // The state's fields that a file's record holds (all but its counts).
    void takeRecord(FileState& state, const FileResult& file);
    void encodeText(std::string& out, const SharedText& text);
    void append(std::string& bytes);
    void flushAttached();
    Error read(uint64_t offset, uint32_t length, std::string& into) const;
    Error loadRule(const KeptRule& rule, TriggeredRule& out) const;
    const TriggeredRule* heldRule(const ValidationResult& result, MergedRef ref) const;
    const KeptRule* keptRule(MergedRef ref) const;
    KeptRule keepRule(uint64_t base, const std::string& bytes, store_detail::Encoder& encoder, TriggeredRule& rule,
                      FileCounts& counts);
    bool refFailed(const ValidationResult& result, MergedRef ref) const;

    int fd_ = -1;
    // Writes a text into a record: by reference when many findings share it.
    std::function<void(std::string&, const SharedText&)> textWriter_;
    uint64_t written_ = 0;  // bytes in the file
    bool broken_ = false;   // a write failed: the bytes from then on stay in tail_
    std::string tail_;      // bytes after the file's, held in memory
    // Attached rules' bytes not yet written, after tail_.
    std::string pending_;
    // Deques: they grow without moving, so the index never needs twice its room.
    std::deque<KeptFile> files_;
    std::deque<KeptRule> rules_;
    std::vector<std::string> unchecked_;
    bool inOrder_ = true;
    std::string lastPath_;
    // Rule IDs, reason codes, statuses and blocker reasons, held once each.
    std::vector<std::string> keys_;
    std::unordered_map<std::string, uint32_t> keyIds_;
    std::vector<FileState> states_;
    std::unordered_map<FileState, uint32_t, FileStateHash> stateIds_;
    // The (rule ID, reason code) pairs of the rules, as keys_ indices.
    std::vector<std::pair<uint32_t, uint32_t>> pairs_;
    std::unordered_map<uint64_t, uint32_t> pairIds_;
    // Texts written as references, by the identity of their shared copy.
    std::vector<SharedText> texts_;
    std::unordered_map<const std::string*, uint32_t> textIds_;
    std::vector<MergedRef> merged_;
    uint32_t mergedKept_ = 0;            // the kept rules when the merged list was made
    std::vector<uint32_t> heldStart_;  // each held file's first rule number, less mergedKept_
};

// Calls fn(i, file) with every file of the run in file order: a kept one as its
// light record (FileStore::Light), taken back (FileStore::Update) when fn
// returns; one held in Results as it is.
void ForEachFile(ValidationResult& result, const std::function<void(std::size_t, FileResult&)>& fn);
void ForEachFile(const ValidationResult& result, const std::function<void(std::size_t, const FileResult&)>& fn);

// The run's files in report order (FileResultOrder), by their numbers; the
// error is one of reading kept names back.
Error ReportOrder(const ValidationResult& result, std::vector<std::size_t>& order);

// Calls fn with every file of the run in report order, kept ones read back one
// at a time, until fn returns false. fn may change the record it is given; for
// a kept file that is a copy.
Error ForEachFileInReportOrder(ValidationResult& result, const std::function<bool(FileResult&)>& fn);
Error ForEachFileInReportOrder(const ValidationResult& result, const std::function<bool(const FileResult&)>& fn);

// Brings every kept file back into Results and the merged list into
// TriggeredRules, and drops the store: for a consumer that needs the whole run
// at hand.
Error LoadAllFiles(ValidationResult& result);

// File i's counts (its number in the run), wherever its parts are held.
FileCounts CountFile(const ValidationResult& result, std::size_t i);

}  // namespace valmoro::report
