// Where a large run keeps its files' findings while the run goes on: once a
// file's rules are evaluated, its own findings, errors, hints and source lines
// go to an unlinked temporary file, and the run keeps only a light record of the
// file (names, status, counts). The report writers read the files back one at a
// time, so a run's memory stays flat in the number of its files. Texts that many
// findings share (a rule's prose) are written once as references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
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

    // Moves the own findings, errors, hints, hash, unchecked rule IDs and source
    // lines of files[Count()..] into the store, leaving their light records;
    // false (the files untouched, and nothing kept from then on) when the store
    // cannot be written. The store thus holds the first Count() files.
    bool KeepNew(std::vector<FileResult>& files);
    std::size_t Count() const { return files_.size(); }
    // Moves the rules attached since (the batch findings) of kept files among
    // files[first, last) into the store, once per file; false (the rules left
    // where they are) when the store cannot be written.
    bool KeepAttached(std::vector<FileResult>& files, std::size_t first, std::size_t last);

    // The counts of kept file i (its rules in the store only).
    FileCounts Counts(std::size_t i) const;
    // The sorted union of the kept files' unchecked rule IDs.
    const std::vector<std::string>& OnlineDependentUnchecked() const { return unchecked_; }

    // Kept file i as a whole: `light` (its record as the run holds it now) with
    // its kept parts read back; rules attached to `light` since it was kept
    // follow the kept ones.
    Error Load(std::size_t i, const FileResult& light, FileResult& out) const;

    // The run's merged findings list (every file's rules in file order, stably
    // sorted by rule ID and reason code), as positions; built once every
    // finding is in place.
    void BuildMergedOrder(const std::vector<FileResult>& files);
    // Whether the merged list has a rule (a failed one, with onlyFailed).
    bool HasMergedRules(const std::vector<FileResult>& files, bool onlyFailed) const;
    // Calls fn with each rule of the merged list in order (failed ones only,
    // with onlyFailed) until it returns false.
    Error ForEachMergedRule(const std::vector<FileResult>& files, bool onlyFailed,
                            const std::function<bool(const TriggeredRule&)>& fn) const;

private:
    struct KeptRule {
        uint64_t offset = 0;
        uint32_t length = 0;
        uint32_t ruleID = 0;  // keys_ index
        uint32_t reason = 0;  // keys_ index
        bool failed = false;
    };
    struct KeptFile {
        uint64_t offset = 0;
        uint32_t length = 0;  // its own part and its rules
        uint32_t firstRule = 0;
        uint32_t ruleCount = 0;
        // Rules attached after the file was kept, kept on their own.
        uint32_t firstAttached = 0;
        uint32_t attachedCount = 0;
        // FilePath was Path: the light record holds the one copy.
        bool filePathIsPath = false;
        // FileCounts, held small: a file's counts are far below 2^32.
        uint32_t errors = 0;
        uint32_t hints = 0;
        uint32_t failedErrors = 0;
        uint32_t failedWarnings = 0;
        uint32_t failedOther = 0;

        void add(const FileCounts& counts);
    };
    struct MergedRef {
        uint32_t file = 0;
        uint32_t position = 0;  // in the file's rules: its own, attached kept ones, attached held ones
    };

    explicit FileStore(int fd);
    uint32_t keyOf(const std::string& text);
    void encodeText(std::string& out, const SharedText& text);
    Error read(uint64_t offset, uint32_t length, std::string& into) const;
    Error loadRule(const KeptRule& rule, TriggeredRule& out) const;
    const TriggeredRule* attachedRule(const std::vector<FileResult>& files, const MergedRef& ref) const;
    const KeptRule* keptRule(const MergedRef& ref) const;
    KeptRule keepRule(const std::string& bytes, store_detail::Encoder& encoder, TriggeredRule& rule, FileCounts& counts);
    bool refFailed(const std::vector<FileResult>& files, const MergedRef& ref) const;

    int fd_ = -1;
    uint64_t size_ = 0;    // bytes written
    bool broken_ = false;  // a write failed: nothing more is kept
    std::vector<KeptFile> files_;
    std::vector<KeptRule> rules_;
    std::vector<std::string> unchecked_;
    // Rule IDs and reason codes, held once each.
    std::vector<std::string> keys_;
    std::unordered_map<std::string, uint32_t> keyIds_;
    // Texts written as references, by the identity of their shared copy.
    std::vector<SharedText> texts_;
    std::unordered_map<const std::string*, uint32_t> textIds_;
    std::vector<MergedRef> merged_;
};

// Calls fn with every file of the run in report order (FileResultOrder), kept
// ones read back one at a time, until fn returns false. fn may change the
// record it is given; for a kept file that is a copy.
Error ForEachFileInReportOrder(ValidationResult& result, const std::function<bool(FileResult&)>& fn);
Error ForEachFileInReportOrder(const ValidationResult& result, const std::function<bool(const FileResult&)>& fn);

// Brings every kept file back into Results and the merged list into
// TriggeredRules, and drops the store: for a consumer that needs the whole run
// at hand.
Error LoadAllFiles(ValidationResult& result);

// File i's counts, wherever its parts are held.
FileCounts CountFile(const ValidationResult& result, std::size_t i);

}  // namespace valmoro::report
