// The store of a large run's file results: a compact binary form written to an
// unlinked temporary file, read back with pread one file (or one rule) at a time.
#include "report/file_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "report/order.hpp"

namespace valmoro::report {

namespace {

// A text shared by at least this many holders besides the pool (the findings of
// the group being kept) is written as a reference: a rule's prose. Texts of one
// finding (a value, a problem with the file's own numbers) are written in full,
// so the store's table does not grow with the files.
constexpr long kSharedHolders = 3;
// Short texts cost less written in full than held.
constexpr std::size_t kSharedMinSize = 48;

// Each SharedText is written as one tag byte and then either a u32 length with the text's bytes
// (kInlineText) or a u32 index into the store's texts_ table (kTextRef); the Decoder reads the
// same tag to choose.
constexpr char kInlineText = 0;
constexpr char kTextRef = 1;

// Declared here so that the vector members of the Encoder and Decoder can call fields on their
// element types before those overloads are defined below.
template <class Io>
void fields(Io& io, ValidationError& e);
template <class Io>
void fields(Io& io, LegalBasisStep& s);
template <class Io>
void fields(Io& io, TriggeredRule& r);
template <class Io>
void fields(Io& io, ValidationHint& h);

// Writes the value's bytes in host byte order. The unlinked file is only ever read back through
// this store's own descriptor, so no fixed byte order is needed.
void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

}  // namespace

namespace store_detail {

// The writing side of the shared field lists: fields(encoder, x) appends x's members in the same
// order the Decoder reads them. A string is a u32 length followed by its bytes, an int64 is 8 raw
// bytes, and a list is a u32 count followed by its elements.
class Encoder {
public:
    Encoder(std::string& out, const std::function<void(std::string&, const SharedText&)>& text)
        : out_(out), text_(text) {}

    void operator()(const std::string& s) {
        putU32(out_, static_cast<uint32_t>(s.size()));
        out_.append(s);
    }
    void operator()(const int64_t& v) { out_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void operator()(const SharedText& t) { text_(out_, t); }
    void operator()(const std::vector<std::string>& list) {
        putU32(out_, static_cast<uint32_t>(list.size()));
        for (const std::string& s : list) (*this)(s);
    }
    // Without this overload, a mutable string list would match the template below, which calls
    // fields on each element, and no fields overload exists for std::string.
    void operator()(std::vector<std::string>& list) { (*this)(static_cast<const std::vector<std::string>&>(list)); }
    template <class T>
    void operator()(std::vector<T>& list) {
        putU32(out_, static_cast<uint32_t>(list.size()));
        for (T& item : list) fields(*this, item);
    }
    // Writes the entry count, then each line number and its lines, in the map's own iteration
    // order.
    void operator()(const SourceContextMap& context) {
        putU32(out_, static_cast<uint32_t>(context.size()));
        for (const auto& [line, lines] : context) {
            (*this)(line);
            (*this)(lines);
        }
    }

private:
    std::string& out_;
    // Holds only a reference, so the function must outlive the encoder; every Encoder in this file
    // is given the store's textWriter_ member.
    const std::function<void(std::string&, const SharedText&)>& text_;
};

}  // namespace store_detail

namespace {

using store_detail::Encoder;

// The reading mirror of the Encoder. Every read passes through take, which clears ok_ once the
// input runs short. After that, later reads do nothing, so callers check ok() and position() once,
// after a whole record.
class Decoder {
public:
    Decoder(std::string_view in, const std::vector<SharedText>& texts) : in_(in), texts_(texts) {}

    bool ok() const { return ok_; }
    std::size_t position() const { return at_; }

    void operator()(std::string& s) {
        const uint32_t n = u32();
        if (!take(n)) return;
        // take has already moved at_ past the text, so the text starts at at_ - n.
        s.assign(in_.substr(at_ - n, n));
    }
    void operator()(int64_t& v) {
        if (take(sizeof v)) std::memcpy(&v, in_.data() + at_ - sizeof v, sizeof v);
    }
    void operator()(SharedText& t) {
        if (!take(1)) return;
        // An index past texts_ marks the record damaged rather than reading outside the table.
        if (in_[at_ - 1] == kTextRef) {
            const uint32_t id = u32();
            if (id >= texts_.size()) {
                ok_ = false;
                return;
            }
            t = texts_[id];
            return;
        }
        // Inline text has the same length-prefixed form as a plain string.
        std::string text;
        (*this)(text);
        t = std::move(text);
    }
    void operator()(std::vector<std::string>& list) {
        const uint32_t n = count();
        list.resize(n);
        for (std::string& s : list) (*this)(s);
    }
    template <class T>
    void operator()(std::vector<T>& list) {
        const uint32_t n = count();
        list.resize(n);
        for (T& item : list) fields(*this, item);
    }
    // Fills the map with emplace, so a line number that is already present keeps its first lines.
    // The loop stops as soon as a read fails.
    void operator()(SourceContextMap& context) {
        const uint32_t n = count();
        for (uint32_t i = 0; i < n && ok_; ++i) {
            int64_t line = 0;
            std::vector<std::string> lines;
            (*this)(line);
            (*this)(lines);
            context.emplace(line, std::move(lines));
        }
    }

private:
    bool take(std::size_t n) {
        // Written as a subtraction so that at_ + n cannot overflow; at_ never passes in_.size().
        // For example, with size 10, at_ 8 and n 4, the 2 bytes left are fewer than 4, so the read
        // fails.
        if (!ok_ || in_.size() - at_ < n) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }
    // Returns 0 and clears ok_ when fewer than 4 bytes remain.
    uint32_t u32() {
        uint32_t v = 0;
        if (take(sizeof v)) std::memcpy(&v, in_.data() + at_ - sizeof v, sizeof v);
        return v;
    }
    // An element count; every element takes at least a byte, which bounds a
    // damaged count.
    uint32_t count() {
        // For example, with 5 bytes left, a count of 1000 fails at once instead of resizing a list
        // to 1000 elements.
        const uint32_t n = u32();
        if (n > in_.size() - at_) {
            ok_ = false;
            return 0;
        }
        return n;
    }

    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
    const std::vector<SharedText>& texts_;
};

// The order of these calls is the record layout. Encoder and Decoder share this one function, so
// writing and reading cannot drift apart, and a new field changes the layout of every kept record.
template <class Io>
void fields(Io& io, ValidationError& e) {
    io(e.Code);
    io(e.XPath);
    io(e.Line);
    io(e.Column);
    io(e.NodeName);
    io(e.MessagePL);
    io(e.MessageEN);
    io(e.Value);
    io(e.SuggestionPL);
    io(e.SuggestionEN);
    io(e.RawLibxml2Msg);
    io(e.SchemaType);
    io(e.SchemaFacet);
    io(e.SchemaAllowed);
    io(e.SchemaConstraint);
    io(e.SourceRef);
    io(e.SourceURL);
}

template <class Io>
void fields(Io& io, LegalBasisStep& s) {
    io(s.TitlePL);
    io(s.TitleEN);
    io(s.ExcerptPL);
    io(s.ExcerptEN);
    io(s.Source);
    io(s.Page);
    io(s.SourceEN);
    io(s.PageEN);
}

// The same function writes a rule in keepRule and reads it in Load and loadRule. Each rule's bytes
// therefore stand alone and can be read by offset and length without the file's other bytes.
template <class Io>
void fields(Io& io, TriggeredRule& r) {
    io(r.RuleID);
    io(r.Result);
    io(r.Severity);
    io(r.ClassificationTag);
    io(r.ReasonCode);
    io(r.SourceRef);
    io(r.QuoteHash);
    io(r.SourceURL);
    io(r.ProblemPL);
    io(r.ProblemEN);
    io(r.FixPL);
    io(r.FixEN);
    io(r.QuotePL);
    io(r.QuoteEN);
    io(r.EvidenceValue);
    io(r.EvidencePath);
    io(r.EvidenceLine);
    io(r.EvidenceType);
    io(r.CorrectionHint);
    io(r.CorrectionHintEN);
    io(r.SourcePage);
    io(r.SourcePassagePL);
    io(r.SourcePassageEN);
    io(r.PassageHash);
    io(r.LegalBasis);
}

template <class Io>
void fields(Io& io, ValidationHint& h) {
    io(h.Code);
    io(h.Severity);
    io(h.XPath);
    io(h.Line);
    io(h.Column);
    io(h.MessagePL);
    io(h.MessageEN);
    io(h.Value);
    io(h.SuggestionPL);
}

// A file's names: the first thing of its own part.
template <class Io>
void names(Io& io, FileResult& file) {
    // These are written first so that Names can decode them from a short read of the record's
    // start.
    io(file.Path);
    io(file.Filename);
    io(file.FilePath);
}

// A file's own part: everything but its rules and its light record.
template <class Io>
void ownPart(Io& io, FileResult& file) {
    // The file's rules follow this part in Keep. The light record (status, counts, passes) is not
    // written here; it lives in states_.
    names(io, file);
    io(file.FileSHA256);
    io(file.SchemaErrorsNotShown);
    io(file.RulesNotEvaluated);
    io(file.OnlineDependentUnchecked);
    io(file.Errors);
    io(file.Hints);
    io(file.SourceContext);
}

// Uses TMPDIR when it is set and non-empty, else /tmp.
std::string storeFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// Where O_TMPFILE exists, the file is created with no name. If that open fails, a named file from
// mkstemp is unlinked at once. Either way the file disappears when the descriptor is closed.
int openUnlinked() {
    const std::string dir = storeFolder();
#ifdef O_TMPFILE
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string path = dir + "/valmoro-results-XXXXXX";
    const int made = ::mkstemp(path.data());
    if (made < 0) return -1;
    ::unlink(path.c_str());
    return made;
}

// Writes at an explicit offset, so no file position is shared. It retries on EINTR and continues
// after short writes. A write of 0 bytes counts as a failure so the loop cannot spin.
bool writeAll(int fd, const std::string& bytes, uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Attached rules are written once this many of their bytes are waiting.
constexpr std::size_t kPendingBytes = std::size_t{1} << 20;

}  // namespace

// Returns nullptr when no temporary file can be made.
std::unique_ptr<FileStore> FileStore::Open() {
    const int fd = openUnlinked();
    if (fd < 0) return nullptr;
    return std::unique_ptr<FileStore>(new FileStore(fd));
}

FileStore::FileStore(int fd)
    : fd_(fd), textWriter_([this](std::string& out, const SharedText& t) { encodeText(out, t); }) {}

FileStore::~FileStore() {
    if (fd_ >= 0) ::close(fd_);
}

// Interns a text: equal texts get the same dense id, an index into keys_. For example, the first
// "FAIL" seen gets the next free id, and every later "FAIL" gets that same id.
uint32_t FileStore::keyOf(const std::string& text) {
    const auto [found, added] = keyIds_.try_emplace(text, static_cast<uint32_t>(keys_.size()));
    if (added) keys_.push_back(text);
    return found->second;
}

uint32_t FileStore::pairOf(const std::string& ruleID, const std::string& reason) {
    const uint32_t id = keyOf(ruleID);
    const uint32_t code = keyOf(reason);
    const auto [found, added] =
        pairIds_.try_emplace(uint64_t{id} << 32 | code, static_cast<uint32_t>(pairs_.size()));
    if (added) pairs_.emplace_back(id, code);
    return found->second;
}

// Sharing is judged by the address of the text's shared copy. A copy already in the table is
// always written as a reference. A new one enters the table when it is at least 48 bytes and held
// at least 3 times. For example, a 200-byte rule text held by the pool and two findings gets an
// id. Anything else, including text with no shared copy, is written inline.
void FileStore::encodeText(std::string& out, const SharedText& text) {
    const std::shared_ptr<const std::string>& copy = text.copy();
    if (copy) {
        auto found = textIds_.find(copy.get());
        if (found == textIds_.end() && copy->size() >= kSharedMinSize && copy.use_count() >= kSharedHolders) {
            found = textIds_.emplace(copy.get(), static_cast<uint32_t>(texts_.size())).first;
            // The Decoder resolves ids against texts_, so the table holds the text for as long as
            // the store keeps records.
            texts_.push_back(text);
        }
        if (found != textIds_.end()) {
            out.push_back(kTextRef);
            putU32(out, found->second);
            return;
        }
    }
    out.push_back(kInlineText);
    putU32(out, static_cast<uint32_t>(text.size()));
    out.append(text.str());
}

// Bytes go to the file at its end; after a failed write, and from then on, to
// the tail held in memory, whose offsets follow the file's.
void FileStore::append(std::string& bytes) {
    if (bytes.empty()) return;
    // Once a write fails, every later append goes to tail_. The store's offsets stay contiguous:
    // file bytes cover [0, written_) and the tail follows at written_.
    if (!broken_ && writeAll(fd_, bytes, written_)) {
        written_ += bytes.size();
        return;
    }
    broken_ = true;
    tail_.append(bytes);
}

void FileStore::flushAttached() {
    append(pending_);
    // Swapping with an empty string frees pending_'s buffer, which clear() would keep.
    std::string().swap(pending_);
}

// The rule's offset is where its bytes will land in the store's offsets: the base plus what the
// buffer already holds. The failed flag is cached so that merged iteration can skip passing rules
// without reading them back.
FileStore::KeptRule FileStore::keepRule(uint64_t base, const std::string& bytes, Encoder& encoder,
                                        TriggeredRule& rule, FileCounts& counts) {
    KeptRule kept;
    kept.offset = base + bytes.size();
    fields(encoder, rule);
    kept.length = static_cast<uint32_t>(base + bytes.size() - kept.offset) & 0x7fffffffU;
    kept.key = pairOf(rule.RuleID, rule.ReasonCode);
    // Only a Result of exactly "FAIL" counts as failed.
    kept.failed = rule.Result == "FAIL" ? 1 : 0;
    counts.AddRule(rule);
    return kept;
}

void FileStore::Keep(std::vector<FileResult>& files) {
    if (files.empty()) return;
    // Attached rules wait after the tail: they go first, so that the files'
    // bytes follow them.
    flushAttached();
    // Pending bytes were just flushed, so this batch lands right after the file bytes and the
    // tail.
    const uint64_t base = written_ + tail_.size();
    std::string bytes;
    Encoder encoder(bytes, textWriter_);
    for (FileResult& file : files) {
        KeptFile entry;
        entry.offset = base + bytes.size();
        ownPart(encoder, file);
        // A file's own rules sit together in rules_, starting at firstRule.
        entry.firstRule = static_cast<uint32_t>(rules_.size());
        entry.ruleCount = static_cast<uint32_t>(file.TriggeredRules.size());
        FileState state;
        for (TriggeredRule& rule : file.TriggeredRules) {
            rules_.push_back(keepRule(base, bytes, encoder, rule, state.counts));
        }
        // The length covers the own part and the file's own rules, which Load reads in one call.
        entry.length = static_cast<uint32_t>(base + bytes.size() - entry.offset);
        state.counts.errors = static_cast<int64_t>(file.Errors.size());
        state.counts.hints = static_cast<int64_t>(file.Hints.size());
        // Files in report order as they come (a run's files come so) need no
        // names at hand to be written in that order.
        inOrder_ = inOrder_ && !file.Path.empty() && (files_.empty() || !PathBefore(file.Path, lastPath_));
        lastPath_ = file.Path;
        takeRecord(state, file);
        entry.state = stateOf(state);
        files_.push_back(entry);
        // A linear search removes duplicates; the list is sorted once per batch.
        for (const std::string& id : file.OnlineDependentUnchecked) {
            if (std::find(unchecked_.begin(), unchecked_.end(), id) == unchecked_.end()) unchecked_.push_back(id);
        }
    }
    append(bytes);
    std::sort(unchecked_.begin(), unchecked_.end());
    // The caller's records are freed, and files is empty afterwards.
    std::vector<FileResult>().swap(files);
}

bool FileStore::FileState::operator==(const FileState& o) const {
    // Compares every value the hash uses, so equal records collapse into one states_ entry.
    return status == o.status && blocker == o.blocker && rulesEvaluated == o.rulesEvaluated &&
           violations == o.violations && riskScore == o.riskScore && counts.errors == o.counts.errors &&
           counts.hints == o.counts.hints && counts.failedErrors == o.counts.failedErrors &&
           counts.failedWarnings == o.counts.failedWarnings && counts.failedOther == o.counts.failedOther &&
           structuralPass == o.structuralPass && substantivePass == o.substantivePass;
}

std::size_t FileStore::FileStateHash::operator()(const FileState& s) const {
    std::size_t h = 0;
    // The two flags are folded into one value as 2 × structural + substantive; for example, true
    // and false give 2.
    for (const int64_t v : {int64_t{s.status}, int64_t{s.blocker}, s.rulesEvaluated, s.violations, s.riskScore,
                            s.counts.errors, s.counts.hints, s.counts.failedErrors, s.counts.failedWarnings,
                            s.counts.failedOther, int64_t{s.structuralPass} * 2 + int64_t{s.substantivePass}}) {
        // Each value's hash is mixed in by xor, then multiplied.
        h = (h ^ std::hash<int64_t>{}(v)) * 0x100000001b3ULL;
    }
    return h;
}

// Copies only the record fields, interning status and blocker as keys. Counts are left alone; Keep
// and Update fill them separately.
void FileStore::takeRecord(FileState& state, const FileResult& file) {
    state.status = keyOf(file.Status);
    state.blocker = keyOf(file.BlockerReason);
    state.rulesEvaluated = file.RulesEvaluatedCount;
    state.violations = file.ViolationCount;
    state.riskScore = file.RiskScore;
    state.structuralPass = file.StructuralPass;
    state.substantivePass = file.SubstantivePass;
}

// Files with identical records share one FileState, so many alike files cost one entry.
uint32_t FileStore::stateOf(const FileState& state) {
    const auto [found, added] = stateIds_.try_emplace(state, static_cast<uint32_t>(states_.size()));
    if (added) states_.push_back(state);
    return found->second;
}

// Rebuilds only the record fields; names, errors, hints and rules stay empty.
FileResult FileStore::Light(std::size_t i) const {
    const FileState& state = states_[files_[i].state];
    FileResult light;
    light.Status = keys_[state.status];
    light.StructuralPass = state.structuralPass;
    light.SubstantivePass = state.substantivePass;
    light.RulesEvaluatedCount = state.rulesEvaluated;
    light.ViolationCount = state.violations;
    light.RiskScore = state.riskScore;
    light.BlockerReason = keys_[state.blocker];
    return light;
}

// Writes back a light record a caller has edited. Rules left on light become attached rules,
// encoded into pending_, and their counts add to the file's earlier ones.
void FileStore::Update(std::size_t i, FileResult& light) {
    KeptFile& kept = files_[i];
    // A copy is needed because the states_ entry may be shared by other files; changing it in
    // place would change theirs too.
    FileState state = states_[kept.state];
    takeRecord(state, light);
    if (!light.TriggeredRules.empty()) {
        // A file's attached rules stay together in rules_: those attached
        // earlier move to the end with the new ones (their bytes stay where
        // they are).
        const uint32_t first = static_cast<uint32_t>(rules_.size());
        // The old entries stay in rules_ unreferenced. Only the range from firstAttached is
        // visited later.
        for (uint32_t k = 0; k < kept.attachedCount; ++k) {
            const KeptRule earlier = rules_[kept.firstAttached + k];
            rules_.push_back(earlier);
        }
        // Pending bytes follow the file and the tail, so their offsets start at written_ +
        // tail_.size().
        const uint64_t base = written_ + tail_.size();
        Encoder encoder(pending_, textWriter_);
        for (TriggeredRule& rule : light.TriggeredRules) {
            rules_.push_back(keepRule(base, pending_, encoder, rule, state.counts));
        }
        kept.firstAttached = first;
        kept.attachedCount += static_cast<uint32_t>(light.TriggeredRules.size());
        // Frees the rules; light holds none afterwards.
        std::vector<TriggeredRule>().swap(light.TriggeredRules);
        // Flushes once at least 1 MiB of attached rules is waiting.
        if (pending_.size() >= kPendingBytes) flushAttached();
    }
    kept.state = stateOf(state);
}

FileCounts FileStore::Counts(std::size_t i) const { return states_[files_[i].state].counts; }

// The store's bytes are the file's, then the tail's, then the pending ones; a
// record lies whole in one of them.
Error FileStore::read(uint64_t offset, uint32_t length, std::string& into) const {
    into.resize(length);
    // For example, with written_ 100 and a 20-byte tail, offset 125 gives at 25, which is past the
    // tail, so the read is from pending_ at 5.
    if (offset >= written_) {
        uint64_t at = offset - written_;
        const std::string* part = &tail_;
        if (at >= tail_.size()) {
            at -= tail_.size();
            part = &pending_;
        }
        if (at + length > part->size()) return std::string("read kept results: damaged record");
        std::memcpy(into.data(), part->data() + at, length);
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, into.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string("read kept results: ") + std::strerror(errno);
        // A read returning 0 before length is reached means the file is shorter than the record's
        // offset and length claim.
        if (n == 0) return std::string("read kept results: unexpected end of file");
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

Error FileStore::Load(std::size_t i, FileResult& out) const {
    const KeptFile& kept = files_[i];
    std::string bytes;
    if (auto error = read(kept.offset, kept.length, bytes)) return error;
    // The light record is set first; decoding then fills the names, errors, hints and rules on top
    // of it.
    out = Light(i);
    Decoder decoder(bytes, texts_);
    ownPart(decoder, out);
    out.TriggeredRules.resize(kept.ruleCount + kept.attachedCount);
    for (uint32_t k = 0; k < kept.ruleCount; ++k) fields(decoder, out.TriggeredRules[k]);
    // Bytes left over after decoding also mean the record is damaged.
    if (!decoder.ok() || decoder.position() != bytes.size()) return std::string("read kept results: damaged record");
    if (kept.attachedCount == 0) return std::nullopt;
    // A file's attached rules are most often written one after the other: one read.
    const auto attached = [&](uint32_t k) -> const KeptRule& { return rules_[kept.firstAttached + k]; };
    bool together = true;
    // For example, rules at offset 100 with length 40 and at offset 140 with length 30 touch, so
    // one 70-byte read covers both.
    for (uint32_t k = 1; k < kept.attachedCount; ++k) {
        together = together && attached(k).offset == attached(k - 1).offset + attached(k - 1).length;
    }
    if (!together) {
        for (uint32_t k = 0; k < kept.attachedCount; ++k) {
            if (auto error = loadRule(attached(k), out.TriggeredRules[kept.ruleCount + k])) return error;
        }
        return std::nullopt;
    }
    const KeptRule& last = attached(kept.attachedCount - 1);
    const uint64_t length = last.offset + last.length - attached(0).offset;
    // bytes is reused here; the own part has already been decoded.
    if (auto error = read(attached(0).offset, static_cast<uint32_t>(length), bytes)) return error;
    Decoder decoderAttached(bytes, texts_);
    for (uint32_t k = 0; k < kept.attachedCount; ++k) fields(decoderAttached, out.TriggeredRules[kept.ruleCount + k]);
    if (!decoderAttached.ok() || decoderAttached.position() != bytes.size()) {
        return std::string("read kept results: damaged record");
    }
    return std::nullopt;
}

Error FileStore::Names(std::size_t i, FileResult& out) const {
    const KeptFile& kept = files_[i];
    // The names come first in the file's bytes: most often a short read has them.
    constexpr uint32_t kNamesRead = 16 * 1024;
    std::string bytes;
    // The first try reads at most 16 KiB. If the names run past that prefix, decoding fails and
    // the whole record is read. A failure on the whole record is damage. A record of 16 KiB or
    // less is read whole on the first try.
    for (uint32_t want = std::min(kept.length, kNamesRead);; want = kept.length) {
        if (auto error = read(kept.offset, want, bytes)) return error;
        Decoder decoder(bytes, texts_);
        names(decoder, out);
        if (decoder.ok()) return std::nullopt;
        if (want == kept.length) return std::string("read kept results: damaged record");
    }
}

Error FileStore::loadRule(const KeptRule& rule, TriggeredRule& out) const {
    std::string bytes;
    if (auto error = read(rule.offset, rule.length, bytes)) return error;
    out = TriggeredRule{};
    Decoder decoder(bytes, texts_);
    fields(decoder, out);
    if (!decoder.ok() || decoder.position() != bytes.size()) return std::string("read kept results: damaged record");
    return std::nullopt;
}

// Builds one list of every rule in the run, kept and held, ordered by rule ID and then reason
// code. The sort is stable, so rules with the same key keep file order: kept files first, each
// file's own rules before its attached ones, then held files.
void FileStore::BuildMergedOrder(const ValidationResult& result) {
    flushAttached();
    // The rules of files held in memory get their pairs too.
    std::vector<uint32_t> heldPairs;
    for (const FileResult& file : result.Results) {
        // pairOf may add keys and pairs, so this runs before byKey and rank are sized.
        for (const TriggeredRule& rule : file.TriggeredRules) heldPairs.push_back(pairOf(rule.RuleID, rule.ReasonCode));
    }
    // Each pair's place in the order of rule ID, then reason code.
    std::vector<uint32_t> byKey(pairs_.size());
    for (uint32_t k = 0; k < byKey.size(); ++k) byKey[k] = k;
    std::sort(byKey.begin(), byKey.end(), [this](uint32_t a, uint32_t b) {
        const auto& [idA, codeA] = pairs_[a];
        const auto& [idB, codeB] = pairs_[b];
        if (keys_[idA] != keys_[idB]) return keys_[idA] < keys_[idB];
        return keys_[codeA] < keys_[codeB];
    });
    std::vector<uint32_t> rank(pairs_.size());
    for (uint32_t r = 0; r < byKey.size(); ++r) rank[byKey[r]] = r;
    // A stable counting sort by that place: every rule in file order is
    // counted, then put after the rules of earlier places.
    mergedKept_ = static_cast<uint32_t>(rules_.size());
    heldStart_.assign(1, 0);
    for (const FileResult& file : result.Results) {
        heldStart_.push_back(heldStart_.back() + static_cast<uint32_t>(file.TriggeredRules.size()));
    }
    // Visits only the ranges each file points to, so attached entries that Update left behind are
    // never counted.
    const auto forEachRef = [&](const std::function<void(uint32_t pair, MergedRef ref)>& fn) {
        for (const KeptFile& kept : files_) {
            for (uint32_t position = 0; position < kept.ruleCount; ++position) {
                fn(rules_[kept.firstRule + position].key, kept.firstRule + position);
            }
            for (uint32_t position = 0; position < kept.attachedCount; ++position) {
                fn(rules_[kept.firstAttached + position].key, kept.firstAttached + position);
            }
        }
        for (uint32_t held = 0; held < heldPairs.size(); ++held) fn(heldPairs[held], mergedKept_ + held);
    };
    std::vector<std::size_t> start(pairs_.size() + 1, 0);
    // Each rank's count goes one slot higher, so the prefix sums below give each rank's first
    // position.
    forEachRef([&](uint32_t pair, MergedRef) { ++start[rank[pair] + 1]; });
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    std::vector<MergedRef>().swap(merged_);
    merged_.resize(start.back());
    // Both passes visit the refs in the same order, which keeps the sort stable.
    forEachRef([&](uint32_t pair, MergedRef ref) { merged_[start[rank[pair]]++] = ref; });
}

const FileStore::KeptRule* FileStore::keptRule(MergedRef ref) const {
    // Returns nullptr for held refs.
    return ref < mergedKept_ ? &rules_[ref] : nullptr;
}

const TriggeredRule* FileStore::heldRule(const ValidationResult& result, MergedRef ref) const {
    const uint32_t number = ref - mergedKept_;
    // The last file whose first rule number is not past this one.
    const auto file = std::upper_bound(heldStart_.begin(), heldStart_.end(), number) - heldStart_.begin() - 1;
    return &result.Results[static_cast<std::size_t>(file)].TriggeredRules[number - heldStart_[file]];
}

bool FileStore::refFailed(const ValidationResult& result, MergedRef ref) const {
    // Kept rules answer from the cached flag without reading the store.
    if (const KeptRule* rule = keptRule(ref)) return rule->failed;
    return heldRule(result, ref)->Result == "FAIL";
}

bool FileStore::HasMergedRules(const ValidationResult& result, bool onlyFailed) const {
    if (!onlyFailed) return !merged_.empty();
    return std::any_of(merged_.begin(), merged_.end(),
                       [&](MergedRef ref) { return refFailed(result, ref); });
}

Error FileStore::ForEachMergedRule(const ValidationResult& result, bool onlyFailed,
                                   const std::function<bool(const TriggeredRule&)>& fn) const {
    // Kept rules are decoded into one reused scratch, so the rule passed to fn is valid only
    // during that call. When fn returns false, iteration stops and no error is returned.
    TriggeredRule scratch;
    for (const MergedRef ref : merged_) {
        if (onlyFailed && !refFailed(result, ref)) continue;
        const TriggeredRule* rule = nullptr;
        if (const KeptRule* kept = keptRule(ref)) {
            if (auto error = loadRule(*kept, scratch)) return error;
            rule = &scratch;
        } else {
            rule = heldRule(result, ref);
        }
        if (!fn(*rule)) break;
    }
    return std::nullopt;
}

namespace {

// Kept files are passed as light records, indexed 0 to Count() − 1. For a mutable result, each one
// is written back with Update after fn returns. Held files follow, indexed from Count().
template <class Result, class File>
void forEachFile(Result& result, const std::function<void(std::size_t, File&)>& fn) {
    std::size_t kept = 0;
    if (result.Store) {
        kept = result.Store->Count();
        for (std::size_t i = 0; i < kept; ++i) {
            FileResult light = result.Store->Light(i);
            fn(i, light);
            if constexpr (!std::is_const_v<Result>) result.Store->Update(i, light);
        }
    }
    for (std::size_t j = 0; j < result.Results.size(); ++j) fn(kept + j, result.Results[j]);
}

// Kept files are loaded whole into one reused scratch. Iteration stops when fn returns false.
template <class Result, class File>
Error forEachInReportOrder(Result& result, const std::function<bool(File&)>& fn) {
    const std::size_t kept = result.Store ? result.Store->Count() : 0;
    FileResult scratch;
    std::vector<std::size_t> order;
    if (auto error = ReportOrder(result, order)) return error;
    for (const std::size_t i : order) {
        // An index of Count() or more names a held file in result.Results.
        if (i >= kept) {
            if (!fn(result.Results[i - kept])) break;
            continue;
        }
        if (auto error = result.Store->Load(i, scratch)) return error;
        if (!fn(scratch)) break;
    }
    return std::nullopt;
}

}  // namespace

void ForEachFile(ValidationResult& result, const std::function<void(std::size_t, FileResult&)>& fn) {
    forEachFile(result, fn);
}

void ForEachFile(const ValidationResult& result, const std::function<void(std::size_t, const FileResult&)>& fn) {
    forEachFile(result, fn);
}

Error ReportOrder(const ValidationResult& result, std::vector<std::size_t>& order) {
    const std::size_t kept = result.Store ? result.Store->Count() : 0;
    const auto held = [&](std::size_t i) {
        return FileNames{result.Results[i - kept].Path, result.Results[i - kept].Filename};
    };
    // With nothing kept, the held files are ordered by their names directly.
    if (kept == 0) {
        order = FileOrder(result.FileCount(), held);
        return std::nullopt;
    }
    const FileStore& store = *result.Store;
    // Kept files in order, and held ones after them in order too: the list
    // stands as it is, and no name is read back.
    bool inOrder = store.InOrder();
    std::string_view previous = store.LastPath();
    for (const FileResult& file : result.Results) {
        // The check starts from the store's last path, so the held files must also sort at or
        // after the kept ones.
        inOrder = inOrder && !file.Path.empty() && !PathBefore(file.Path, previous);
        previous = file.Path;
    }
    if (inOrder) {
        // Every file is already in report order, so the order is the identity.
        order.resize(result.FileCount());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        return std::nullopt;
    }
    // Otherwise every kept file's names are read back, one read each.
    std::vector<FileResult> names(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        if (auto error = store.Names(i, names[i])) return error;
    }
    order = FileOrder(result.FileCount(), [&](std::size_t i) {
        return i < kept ? FileNames{names[i].Path, names[i].Filename} : held(i);
    });
    return std::nullopt;
}

Error ForEachFileInReportOrder(ValidationResult& result, const std::function<bool(FileResult&)>& fn) {
    return forEachInReportOrder(result, fn);
}

Error ForEachFileInReportOrder(const ValidationResult& result, const std::function<bool(const FileResult&)>& fn) {
    return forEachInReportOrder(result, fn);
}

Error LoadAllFiles(ValidationResult& result) {
    if (!result.Store) return std::nullopt;
    const FileStore& store = *result.Store;
    std::vector<TriggeredRule> merged;
    // heldRule indexes result.Results, so the merged rules must be collected before Results is
    // moved below.
    if (auto error = store.ForEachMergedRule(result, false, [&merged](const TriggeredRule& rule) {
            merged.push_back(rule);
            return true;
        })) {
        return error;
    }
    std::vector<FileResult> files(store.Count());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto error = store.Load(i, files[i])) return error;
    }
    // Held files go after kept ones, so each file keeps its combined index.
    files.insert(files.end(), std::make_move_iterator(result.Results.begin()),
                 std::make_move_iterator(result.Results.end()));
    result.Results = std::move(files);
    result.TriggeredRules = std::move(merged);
    // Dropping the store closes the temporary file through its destructor.
    result.Store.reset();
    return std::nullopt;
}

FileCounts CountFile(const ValidationResult& result, std::size_t i) {
    const std::size_t kept = result.Store ? result.Store->Count() : 0;
    // Kept files answer from their stored record; held files count their own findings.
    if (i < kept) return result.Store->Counts(i);
    return result.Results[i - kept].Counts();
}

}  // namespace valmoro::report
