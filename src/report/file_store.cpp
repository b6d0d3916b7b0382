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

constexpr char kInlineText = 0;
constexpr char kTextRef = 1;

template <class Io>
void fields(Io& io, ValidationError& e);
template <class Io>
void fields(Io& io, LegalBasisStep& s);
template <class Io>
void fields(Io& io, TriggeredRule& r);
template <class Io>
void fields(Io& io, ValidationHint& h);

void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

}  // namespace

namespace store_detail {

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
    void operator()(std::vector<std::string>& list) { (*this)(static_cast<const std::vector<std::string>&>(list)); }
    template <class T>
    void operator()(std::vector<T>& list) {
        putU32(out_, static_cast<uint32_t>(list.size()));
        for (T& item : list) fields(*this, item);
    }
    void operator()(const SourceContextMap& context) {
        putU32(out_, static_cast<uint32_t>(context.size()));
        for (const auto& [line, lines] : context) {
            (*this)(line);
            (*this)(lines);
        }
    }

private:
    std::string& out_;
    const std::function<void(std::string&, const SharedText&)>& text_;
};

}  // namespace store_detail

namespace {

using store_detail::Encoder;

class Decoder {
public:
    Decoder(std::string_view in, const std::vector<SharedText>& texts) : in_(in), texts_(texts) {}

    bool ok() const { return ok_; }
    std::size_t position() const { return at_; }

    void operator()(std::string& s) {
        const uint32_t n = u32();
        if (!take(n)) return;
        s.assign(in_.substr(at_ - n, n));
    }
    void operator()(int64_t& v) {
        if (take(sizeof v)) std::memcpy(&v, in_.data() + at_ - sizeof v, sizeof v);
    }
    void operator()(SharedText& t) {
        if (!take(1)) return;
        if (in_[at_ - 1] == kTextRef) {
            const uint32_t id = u32();
            if (id >= texts_.size()) {
                ok_ = false;
                return;
            }
            t = texts_[id];
            return;
        }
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
        if (!ok_ || in_.size() - at_ < n) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }
    uint32_t u32() {
        uint32_t v = 0;
        if (take(sizeof v)) std::memcpy(&v, in_.data() + at_ - sizeof v, sizeof v);
        return v;
    }
    // An element count; every element takes at least a byte, which bounds a
    // damaged count.
    uint32_t count() {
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

// A file's own part: everything but its rules and its light record.
template <class Io>
void ownPart(Io& io, FileResult& file) {
    io(file.FileSHA256);
    io(file.OnlineDependentUnchecked);
    io(file.Errors);
    io(file.Hints);
    io(file.SourceContext);
}

std::string storeFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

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

}  // namespace

std::unique_ptr<FileStore> FileStore::Open() {
    const int fd = openUnlinked();
    if (fd < 0) return nullptr;
    return std::unique_ptr<FileStore>(new FileStore(fd));
}

FileStore::FileStore(int fd) : fd_(fd) {}

FileStore::~FileStore() {
    if (fd_ >= 0) ::close(fd_);
}

uint32_t FileStore::keyOf(const std::string& text) {
    const auto [found, added] = keyIds_.try_emplace(text, static_cast<uint32_t>(keys_.size()));
    if (added) keys_.push_back(text);
    return found->second;
}

void FileStore::encodeText(std::string& out, const SharedText& text) {
    const std::shared_ptr<const std::string>& copy = text.copy();
    if (copy) {
        auto found = textIds_.find(copy.get());
        if (found == textIds_.end() && copy->size() >= kSharedMinSize && copy.use_count() >= kSharedHolders) {
            found = textIds_.emplace(copy.get(), static_cast<uint32_t>(texts_.size())).first;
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

FileStore::KeptRule FileStore::keepRule(const std::string& bytes, Encoder& encoder, TriggeredRule& rule,
                                        FileCounts& counts) {
    KeptRule kept;
    kept.offset = size_ + bytes.size();
    fields(encoder, rule);
    kept.length = static_cast<uint32_t>(size_ + bytes.size() - kept.offset);
    kept.ruleID = keyOf(rule.RuleID);
    kept.reason = keyOf(rule.ReasonCode);
    kept.failed = rule.Result == "FAIL";
    counts.AddRule(rule);
    return kept;
}

bool FileStore::KeepNew(std::vector<FileResult>& files) {
    if (broken_ || files_.size() >= files.size()) return !broken_;
    const std::function<void(std::string&, const SharedText&)> text = [this](std::string& out, const SharedText& t) {
        encodeText(out, t);
    };
    std::string bytes;
    Encoder encoder(bytes, text);
    std::vector<KeptFile> kept;
    std::vector<KeptRule> rules;
    for (std::size_t i = files_.size(); i < files.size(); ++i) {
        FileResult& file = files[i];
        KeptFile entry;
        entry.offset = size_ + bytes.size();
        ownPart(encoder, file);
        entry.firstRule = static_cast<uint32_t>(rules_.size() + rules.size());
        entry.ruleCount = static_cast<uint32_t>(file.TriggeredRules.size());
        FileCounts counts;
        for (TriggeredRule& rule : file.TriggeredRules) rules.push_back(keepRule(bytes, encoder, rule, counts));
        entry.length = static_cast<uint32_t>(size_ + bytes.size() - entry.offset);
        counts.errors = static_cast<int64_t>(file.Errors.size());
        counts.hints = static_cast<int64_t>(file.Hints.size());
        entry.add(counts);
        entry.filePathIsPath = !file.FilePath.empty() && file.FilePath == file.Path;
        kept.push_back(entry);
    }
    if (!writeAll(fd_, bytes, size_)) {
        broken_ = true;
        return false;
    }
    size_ += bytes.size();
    rules_.insert(rules_.end(), rules.begin(), rules.end());
    for (std::size_t i = files_.size(); i < files.size(); ++i) {
        FileResult& file = files[i];
        for (std::string& id : file.OnlineDependentUnchecked) {
            if (std::find(unchecked_.begin(), unchecked_.end(), id) == unchecked_.end()) unchecked_.push_back(id);
        }
        if (kept[i - files_.size()].filePathIsPath) std::string().swap(file.FilePath);
        std::string().swap(file.FileSHA256);
        std::vector<std::string>().swap(file.OnlineDependentUnchecked);
        std::vector<TriggeredRule>().swap(file.TriggeredRules);
        std::vector<ValidationError>().swap(file.Errors);
        std::vector<ValidationHint>().swap(file.Hints);
        SourceContextMap().swap(file.SourceContext);
    }
    std::sort(unchecked_.begin(), unchecked_.end());
    // Room for the whole run at once (its file list is reserved so), rather
    // than twice the entries while the list grows.
    if (files_.capacity() < files.capacity()) files_.reserve(files.capacity());
    files_.insert(files_.end(), kept.begin(), kept.end());
    return true;
}

bool FileStore::KeepAttached(std::vector<FileResult>& files, std::size_t first, std::size_t last) {
    if (broken_) return false;
    last = std::min(last, files_.size());
    const std::function<void(std::string&, const SharedText&)> text = [this](std::string& out, const SharedText& t) {
        encodeText(out, t);
    };
    std::string bytes;
    Encoder encoder(bytes, text);
    std::vector<KeptRule> rules;
    std::vector<std::pair<std::size_t, FileCounts>> added;
    for (std::size_t i = first; i < last; ++i) {
        FileResult& file = files[i];
        // Once per file: a file whose attached rules are kept already keeps later ones in memory.
        if (file.TriggeredRules.empty() || files_[i].attachedCount > 0) continue;
        FileCounts counts;
        for (TriggeredRule& rule : file.TriggeredRules) rules.push_back(keepRule(bytes, encoder, rule, counts));
        added.emplace_back(i, counts);
    }
    if (added.empty()) return true;
    if (!writeAll(fd_, bytes, size_)) {
        broken_ = true;
        return false;
    }
    size_ += bytes.size();
    // The rules are in the order of `added`, each file's together.
    uint32_t next = static_cast<uint32_t>(rules_.size());
    rules_.insert(rules_.end(), rules.begin(), rules.end());
    for (const auto& [i, counts] : added) {
        KeptFile& entry = files_[i];
        entry.firstAttached = next;
        entry.attachedCount = static_cast<uint32_t>(files[i].TriggeredRules.size());
        next += entry.attachedCount;
        entry.add(counts);
        std::vector<TriggeredRule>().swap(files[i].TriggeredRules);
    }
    return true;
}

void FileStore::KeptFile::add(const FileCounts& counts) {
    const auto plus = [](uint32_t held, int64_t more) {
        const int64_t sum = static_cast<int64_t>(held) + more;
        return static_cast<uint32_t>(std::clamp<int64_t>(sum, 0, UINT32_MAX));
    };
    errors = plus(errors, counts.errors);
    hints = plus(hints, counts.hints);
    failedErrors = plus(failedErrors, counts.failedErrors);
    failedWarnings = plus(failedWarnings, counts.failedWarnings);
    failedOther = plus(failedOther, counts.failedOther);
}

FileCounts FileStore::Counts(std::size_t i) const {
    const KeptFile& kept = files_[i];
    FileCounts counts;
    counts.errors = kept.errors;
    counts.hints = kept.hints;
    counts.failedErrors = kept.failedErrors;
    counts.failedWarnings = kept.failedWarnings;
    counts.failedOther = kept.failedOther;
    return counts;
}

Error FileStore::read(uint64_t offset, uint32_t length, std::string& into) const {
    into.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, into.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string("read kept results: ") + std::strerror(errno);
        if (n == 0) return std::string("read kept results: unexpected end of file");
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

Error FileStore::Load(std::size_t i, const FileResult& light, FileResult& out) const {
    const KeptFile& kept = files_[i];
    std::string bytes;
    if (auto error = read(kept.offset, kept.length, bytes)) return error;
    out = light;
    if (kept.filePathIsPath) out.FilePath = out.Path;
    std::vector<TriggeredRule> held = std::move(out.TriggeredRules);
    Decoder decoder(bytes, texts_);
    ownPart(decoder, out);
    out.TriggeredRules.resize(kept.ruleCount + kept.attachedCount);
    for (uint32_t k = 0; k < kept.ruleCount; ++k) fields(decoder, out.TriggeredRules[k]);
    if (!decoder.ok() || decoder.position() != bytes.size()) return std::string("read kept results: damaged record");
    if (kept.attachedCount > 0) {
        // A file's attached rules were written together, one after the other.
        const KeptRule& firstRule = rules_[kept.firstAttached];
        const KeptRule& lastRule = rules_[kept.firstAttached + kept.attachedCount - 1];
        const uint64_t length = lastRule.offset + lastRule.length - firstRule.offset;
        if (auto error = read(firstRule.offset, static_cast<uint32_t>(length), bytes)) return error;
        Decoder attached(bytes, texts_);
        for (uint32_t k = 0; k < kept.attachedCount; ++k) fields(attached, out.TriggeredRules[kept.ruleCount + k]);
        if (!attached.ok() || attached.position() != bytes.size()) {
            return std::string("read kept results: damaged record");
        }
    }
    out.TriggeredRules.insert(out.TriggeredRules.end(), std::make_move_iterator(held.begin()),
                              std::make_move_iterator(held.end()));
    return std::nullopt;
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

void FileStore::BuildMergedOrder(const std::vector<FileResult>& files) {
    struct Keyed {
        const std::string* id;
        const std::string* reason;
        MergedRef ref;
    };
    std::vector<Keyed> order;
    order.reserve(rules_.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        uint32_t position = 0;
        if (f < files_.size()) {
            const KeptFile& kept = files_[f];
            const uint32_t count = kept.ruleCount + kept.attachedCount;
            for (; position < count; ++position) {
                const KeptRule& rule = *keptRule({static_cast<uint32_t>(f), position});
                order.push_back({&keys_[rule.ruleID], &keys_[rule.reason], {static_cast<uint32_t>(f), position}});
            }
        }
        for (const TriggeredRule& rule : files[f].TriggeredRules) {
            order.push_back({&rule.RuleID, &rule.ReasonCode, {static_cast<uint32_t>(f), position++}});
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
        if (*a.id != *b.id) return *a.id < *b.id;
        return *a.reason < *b.reason;
    });
    merged_.clear();
    merged_.reserve(order.size());
    for (const Keyed& k : order) merged_.push_back(k.ref);
}

const FileStore::KeptRule* FileStore::keptRule(const MergedRef& ref) const {
    if (ref.file >= files_.size()) return nullptr;
    const KeptFile& kept = files_[ref.file];
    if (ref.position < kept.ruleCount) return &rules_[kept.firstRule + ref.position];
    if (ref.position < kept.ruleCount + kept.attachedCount) {
        return &rules_[kept.firstAttached + ref.position - kept.ruleCount];
    }
    return nullptr;
}

const TriggeredRule* FileStore::attachedRule(const std::vector<FileResult>& files, const MergedRef& ref) const {
    const uint32_t kept = ref.file < files_.size() ? files_[ref.file].ruleCount + files_[ref.file].attachedCount : 0;
    if (ref.position < kept) return nullptr;
    return &files[ref.file].TriggeredRules[ref.position - kept];
}

bool FileStore::refFailed(const std::vector<FileResult>& files, const MergedRef& ref) const {
    if (const KeptRule* rule = keptRule(ref)) return rule->failed;
    return attachedRule(files, ref)->Result == "FAIL";
}

bool FileStore::HasMergedRules(const std::vector<FileResult>& files, bool onlyFailed) const {
    if (!onlyFailed) return !merged_.empty();
    return std::any_of(merged_.begin(), merged_.end(),
                       [&](const MergedRef& ref) { return refFailed(files, ref); });
}

Error FileStore::ForEachMergedRule(const std::vector<FileResult>& files, bool onlyFailed,
                                   const std::function<bool(const TriggeredRule&)>& fn) const {
    TriggeredRule scratch;
    for (const MergedRef& ref : merged_) {
        if (onlyFailed && !refFailed(files, ref)) continue;
        const TriggeredRule* rule = nullptr;
        if (const KeptRule* kept = keptRule(ref)) {
            if (auto error = loadRule(*kept, scratch)) return error;
            rule = &scratch;
        } else {
            rule = attachedRule(files, ref);
        }
        if (!fn(*rule)) break;
    }
    return std::nullopt;
}

namespace {

template <class Result, class File>
Error forEachFile(Result& result, const std::function<bool(File&)>& fn) {
    const std::size_t kept = result.Store ? result.Store->Count() : 0;
    FileResult scratch;
    for (const std::size_t i : FileResultOrder(result.Results)) {
        if (i >= kept) {
            if (!fn(result.Results[i])) break;
            continue;
        }
        if (auto error = result.Store->Load(i, result.Results[i], scratch)) return error;
        if (!fn(scratch)) break;
    }
    return std::nullopt;
}

}  // namespace

Error ForEachFileInReportOrder(ValidationResult& result, const std::function<bool(FileResult&)>& fn) {
    return forEachFile(result, fn);
}

Error ForEachFileInReportOrder(const ValidationResult& result, const std::function<bool(const FileResult&)>& fn) {
    return forEachFile(result, fn);
}

Error LoadAllFiles(ValidationResult& result) {
    if (!result.Store) return std::nullopt;
    const FileStore& store = *result.Store;
    std::vector<TriggeredRule> merged;
    if (auto error = store.ForEachMergedRule(result.Results, false, [&merged](const TriggeredRule& rule) {
            merged.push_back(rule);
            return true;
        })) {
        return error;
    }
    std::vector<FileResult> files(result.Results.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i >= store.Count()) {
            files[i] = std::move(result.Results[i]);
        } else if (auto error = store.Load(i, result.Results[i], files[i])) {
            return error;
        }
    }
    result.Results = std::move(files);
    result.TriggeredRules = std::move(merged);
    result.Store.reset();
    return std::nullopt;
}

FileCounts CountFile(const ValidationResult& result, std::size_t i) {
    FileCounts counts = result.Results[i].Counts();
    if (result.Store && i < result.Store->Count()) {
        const FileCounts kept = result.Store->Counts(i);
        counts.errors += kept.errors;
        counts.hints += kept.hints;
        counts.failedErrors += kept.failedErrors;
        counts.failedWarnings += kept.failedWarnings;
        counts.failedOther += kept.failedOther;
    }
    return counts;
}

}  // namespace valmoro::report
