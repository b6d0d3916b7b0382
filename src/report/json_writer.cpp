// JSON report writer: walks the model's field tables and lays the text out the
// way the report has always looked (Go's encoding/json with two-space indent).
#include "report/json_writer.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/file_store.hpp"
#include "report/json_fields.hpp"
#include "report/json_text.hpp"
#include "report/order.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::report {

namespace {

constexpr std::string_view kIndent = "  ";

// Indented JSON text: each member and element on its own line, "[]" and "{}"
// for empty containers, ": " after keys. With a sink, the text is handed on in
// pieces of about kFlushBytes between elements, so a report of many files is
// never held whole in memory.
class IndentedWriter {
public:
    IndentedWriter() = default;
    explicit IndentedWriter(std::ostream* sink) : sink_(sink) {}

    std::string take() && { return std::move(out_); }
    // Hands the text so far to the sink (if any).
    void flush() {
        if (sink_ == nullptr || out_.empty()) return;
        sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
        out_.clear();
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(std::string_view name) {
        newItem();
        json::AppendQuoted(out_, name);
        out_.append(": ");
    }
    // A key already quoted and followed by ": ".
    void quotedKey(std::string_view piece) {
        newItem();
        out_.append(piece);
    }
    // Call before each array element.
    void element() { newItem(); }

    void string(std::string_view text) { json::AppendQuoted(out_, text); }
    // A shared text (a rule's prose, its legal basis) is written for every file
    // that carries it: its quoted form is made the first time and copied after
    // that. Texts are remembered by their characters, as a run kept in a store
    // reads each file's texts back as copies of their own, and a run held in
    // memory, whose findings share one copy of each text, finds them first by
    // that copy's address.
    void sharedString(const SharedText& text) {
        const std::string& value = text.str();
        if (value.size() < kMinRememberedText) {
            string(value);
            return;
        }
        const std::string* copy = text.copy().get();
        Recent& recent = recent_[recentSlot(copy)];
        if (recent.copy == copy) {
            out_.append(*recent.quoted);
            return;
        }
        if (const auto known = byCopy_.find(copy); known != byCopy_.end()) {
            recent = {copy, known->second.quoted};
            out_.append(*known->second.quoted);
            return;
        }
        auto found = quoted_.find(std::string_view(value));
        if (found == quoted_.end()) {
            const std::size_t at = out_.size();
            json::AppendQuoted(out_, value);
            const std::size_t quotedSize = out_.size() - at;
            if (rememberedBytes_ + value.size() + quotedSize > kMaxRememberedBytes) return;
            rememberedBytes_ += value.size() + quotedSize;
            found = quoted_.emplace(value, out_.substr(at)).first;
        } else {
            out_.append(found->second);
        }
        // The copy is held while its address is remembered, so that no other
        // text can take that address.
        if (byCopy_.size() < kMaxRememberedCopies) {
            byCopy_.emplace(copy, Known{text.copy(), &found->second});
            recent = {copy, &found->second};
        }
    }
    void integer(int64_t value) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        out_.append(buf, res.ptr);
    }
    void boolean(bool value) { out_.append(value ? "true" : "false"); }
    void raw(std::string_view text) { out_.append(text); }

private:
    void open(char bracket) {
        out_.push_back(bracket);
        hasItems_.push_back(0);
    }
    void close(char bracket) {
        const bool had = hasItems_.back() != 0;
        hasItems_.pop_back();
        if (had) newline();
        out_.push_back(bracket);
    }
    void newItem() {
        if (out_.size() >= kFlushBytes) flush();
        if (hasItems_.back()) out_.push_back(',');
        hasItems_.back() = 1;
        newline();
    }
    void newline() {
        const std::size_t depth = hasItems_.size();
        if (depth <= kMaxPresetDepth) {
            out_.append(kNewlineAndIndents.data(), 1 + depth * kIndent.size());
            return;
        }
        out_.push_back('\n');
        for (std::size_t i = 0; i < depth; ++i) out_.append(kIndent);
    }

    // Large enough that a report of tens of megabytes takes a few hundred
    // writes (each write to a file costs its fixed part in the kernel).
    static constexpr std::size_t kFlushBytes = 1 << 18;
    // Shorter texts cost less to quote than to look up.
    static constexpr std::size_t kMinRememberedText = 24;
    // Bounds what the remembered texts and their quoted forms hold: a run's
    // prose takes a small part of it; texts of one file's own (evidence) that
    // fill it are simply quoted each time.
    static constexpr std::size_t kMaxRememberedBytes = 1 << 20;
    // Bounds the addresses remembered: a run kept in a store brings new copies
    // with every file.
    static constexpr std::size_t kMaxRememberedCopies = 4096;
    // A line break and the indent of every depth a report reaches, in one piece.
    static constexpr std::size_t kMaxPresetDepth = 16;
    static constexpr std::string_view kNewlineAndIndents =
        "\n                                ";
    static_assert(kNewlineAndIndents.size() == 1 + kMaxPresetDepth * kIndent.size());

    // The length and the first and last sixteen bytes: prose that agrees in all
    // of them is rare, and the equality check settles it; hashing every byte
    // would cost a good part of what quoting does.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            if (text.size() < 32) return std::hash<std::string_view>{}(text);
            const std::string_view ends[] = {text.substr(0, 16), text.substr(text.size() - 16)};
            std::uint64_t words[4];
            std::memcpy(words, ends[0].data(), 16);
            std::memcpy(words + 2, ends[1].data(), 16);
            std::uint64_t h = text.size() * 0x9E3779B97F4A7C15ULL;
            for (const std::uint64_t w : words) h = (h ^ w) * 0xC2B2AE3D27D4EB4FULL;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };

    std::ostream* sink_ = nullptr;
    std::string out_;
    std::vector<unsigned char> hasItems_;  // per open container: whether it holds an item yet
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> quoted_;  // text -> quoted form
    std::size_t rememberedBytes_ = 0;
    struct Known {
        std::shared_ptr<const std::string> copy;
        const std::string* quoted;  // a value of quoted_ (its nodes stay where they are)
    };
    std::unordered_map<const std::string*, Known> byCopy_;  // a shared copy's address -> its quoted form
    // The addresses met last, a slot each by a hash of the address, in front of
    // byCopy_: a report writes the same few texts again and again. Only
    // addresses byCopy_ holds (and keeps the copies of) come in here.
    struct Recent {
        const std::string* copy = nullptr;
        const std::string* quoted = nullptr;
    };
    static constexpr std::size_t kRecentSlots = 256;
    static std::size_t recentSlot(const std::string* copy) {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(copy));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 56) % kRecentSlots;
    }
    std::array<Recent, kRecentSlots> recent_{};
};

bool isEmpty(const std::string& v) { return v.empty(); }
bool isEmpty(const SharedText& v) { return v.empty(); }
bool isEmpty(int64_t v) { return v == 0; }
bool isEmpty(bool v) { return !v; }
template <class T>
bool isEmpty(const std::vector<T>& v) { return v.empty(); }
bool isEmpty(const SourceContextMap& v) { return v.empty(); }
bool isEmpty(const Summary&) { return false; }
bool isEmpty(const std::optional<Coverage>& v) { return !v.has_value(); }

template <class R>
void writeRecord(IndentedWriter& w, const R& record);

void writeValue(IndentedWriter& w, const std::string& v) { w.string(v); }
void writeValue(IndentedWriter& w, const SharedText& v) { w.sharedString(v); }
void writeValue(IndentedWriter& w, int64_t v) { w.integer(v); }
void writeValue(IndentedWriter& w, bool v) { w.boolean(v); }
void writeValue(IndentedWriter& w, const Summary& v) { writeRecord(w, v); }

void writeValue(IndentedWriter& w, const std::optional<Coverage>& v) {
    if (v) {
        writeRecord(w, *v);
    } else {
        w.raw("null");
    }
}

template <class T>
void writeValue(IndentedWriter& w, const std::vector<T>& list) {
    w.beginArray();
    for (const T& item : list) {
        w.element();
        if constexpr (std::is_same_v<T, std::string>) {
            w.string(item);
        } else {
            writeRecord(w, item);
        }
    }
    w.endArray();
}

// Keys are the line numbers as decimal texts, in byte order of those texts
// ("12" before "9"), as map keys have always been written.
void writeValue(IndentedWriter& w, const SourceContextMap& context) {
    std::vector<std::pair<std::string, const std::vector<std::string>*>> entries;
    entries.reserve(context.size());
    for (const auto& [line, lines] : context) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, line);
        entries.emplace_back(std::string(buf, res.ptr), &lines);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    w.beginObject();
    for (const auto& [text, lines] : entries) {
        w.key(text);
        writeValue(w, *lines);
    }
    w.endObject();
}

// The keys of a record's fields as they are written, quoted and followed by
// ": ", in the order of its fields; made once.
template <class R>
const std::vector<std::string>& quotedKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const json::Field<R>& field : json::Record<R>::fields) {
            std::string key;
            json::AppendQuoted(key, field.key);
            key += ": ";
            out.push_back(std::move(key));
        }
        return out;
    }();
    return keys;
}

// A record's fields in order. `own(member, field, quotedKey)` may put a field
// out itself (its key included) and say so; any other field is written from
// the record.
template <class R, class Own>
void writeFields(IndentedWriter& w, const R& record, Own&& own) {
    const std::vector<std::string>& keys = quotedKeys<R>();
    w.beginObject();
    for (std::size_t i = 0; i < json::Record<R>::fields.size(); ++i) {
        const json::Field<R>& field = json::Record<R>::fields[i];
        std::visit(
            [&](auto member) {
                if (own(member, field, keys[i])) return;
                const auto& value = record.*member;
                if (field.omit == json::Omit::WhenEmpty && isEmpty(value)) return;
                w.quotedKey(keys[i]);
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
                    if (field.text == json::Text::FileName) {
                        w.string(textutil::EscapeName(value));
                        return;
                    }
                }
                writeValue(w, value);
            },
            field.member);
    }
    w.endObject();
}

template <class R>
void writeRecord(IndentedWriter& w, const R& record) {
    writeFields(w, record, [](auto, const json::Field<R>&, const std::string&) { return false; });
}

template <class Rules>
int64_t keepFailedRules(Rules& rules) {
    std::erase_if(rules, [](const TriggeredRule& rule) { return rule.Result != "FAIL"; });
    return static_cast<int64_t>(rules.size());
}

int64_t countFailedRules(const std::vector<TriggeredRule>& rules) {
    return std::count_if(rules.begin(), rules.end(),
                         [](const TriggeredRule& rule) { return rule.Result == "FAIL"; });
}

void populateViolationCounts(ValidationResult& result) {
    for (FileResult& file : result.Results) file.ViolationCount = countFailedRules(file.TriggeredRules);
}

void filterViolationsOnly(ValidationResult& result) {
    for (FileResult& file : result.Results) file.ViolationCount = keepFailedRules(file.TriggeredRules);
    keepFailedRules(result.TriggeredRules);
}

// A file as the report shows it: its failed rules only unless all are
// wanted, and its lists in report order.
void prepareFile(FileResult& file, bool includeAllRules) {
    if (includeAllRules) {
        file.ViolationCount = countFailedRules(file.TriggeredRules);
    } else {
        file.ViolationCount = keepFailedRules(file.TriggeredRules);
    }
    SortErrors(file.Errors);
    SortHints(file.Hints);
    SortTexts(file.OnlineDependentUnchecked);
    SortTriggeredRules(file.TriggeredRules);
}

// The run's merged list of findings made from its files' records, which are
// sorted already: files that were in the order `before` (their order in
// Results when the run was evaluated, as FileResultOrder gives it) are taken
// in that order, and their findings stably sorted by rule ID and reason code,
// as the merged list of the evaluation is.
std::vector<const TriggeredRule*> mergedFromFiles(const ValidationResult& result,
                                                  const std::vector<std::size_t>& before) {
    std::vector<std::size_t> now(before.size());
    for (std::size_t k = 0; k < before.size(); ++k) now[before[k]] = k;
    std::size_t count = 0;
    for (const FileResult& file : result.Results) count += file.TriggeredRules.size();
    std::vector<const TriggeredRule*> merged;
    merged.reserve(count);
    for (const std::size_t k : now) {
        for (const TriggeredRule& rule : result.Results[k].TriggeredRules) merged.push_back(&rule);
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const TriggeredRule* a, const TriggeredRule* b) { return TriggeredRuleBefore(*a, *b); });
    return merged;
}

// The run's record with its merged list of findings given as `merged`.
void writeRunRecord(IndentedWriter& w, const ValidationResult& result,
                    const std::vector<const TriggeredRule*>& merged) {
    writeFields(w, result,
                [&](auto member, const json::Field<ValidationResult>& field, const std::string& quotedKey) {
                    using Member = decltype(member);
                    if constexpr (std::is_same_v<Member, std::vector<TriggeredRule> ValidationResult::*>) {
                        if (field.omit == json::Omit::WhenEmpty && merged.empty()) return true;
                        w.quotedKey(quotedKey);
                        w.beginArray();
                        for (const TriggeredRule* rule : merged) {
                            w.element();
                            writeRecord(w, *rule);
                        }
                        w.endArray();
                        return true;
                    } else {
                        return false;
                    }
                });
}

// The report of a run whose files are kept in a store: the same fields in the
// same order, the merged findings and the files read back one at a time. The
// merged list is already in report order (stably sorted by rule ID and reason
// code), so filtering it is all that is left.
Error writeKeptResult(IndentedWriter& w, ValidationResult& result, bool includeAllRules) {
    SortTexts(result.OnlineDependentUnchecked);
    const FileStore& store = *result.Store;
    const bool onlyFailed = !includeAllRules;
    Error failure;
    w.beginObject();
    for (const json::Field<ValidationResult>& field : json::Record<ValidationResult>::fields) {
        if (failure) break;
        std::visit(
            [&](auto member) {
                using Member = decltype(member);
                if constexpr (std::is_same_v<Member, std::vector<TriggeredRule> ValidationResult::*>) {
                    if (field.omit == json::Omit::WhenEmpty && !store.HasMergedRules(result, onlyFailed)) {
                        return;
                    }
                    w.key(field.key);
                    w.beginArray();
                    failure = store.ForEachMergedRule(result, onlyFailed, [&w](const TriggeredRule& rule) {
                        w.element();
                        writeRecord(w, rule);
                        return true;
                    });
                    w.endArray();
                } else if constexpr (std::is_same_v<Member, std::vector<FileResult> ValidationResult::*>) {
                    w.key(field.key);
                    w.beginArray();
                    failure = ForEachFileInReportOrder(result, [&](FileResult& file) {
                        prepareFile(file, includeAllRules);
                        w.element();
                        writeRecord(w, file);
                        return true;
                    });
                    w.endArray();
                } else {
                    const auto& value = result.*member;
                    if (field.omit == json::Omit::WhenEmpty && isEmpty(value)) return;
                    w.key(field.key);
                    writeValue(w, value);
                }
            },
            field.member);
    }
    w.endObject();
    return failure;
}

}  // namespace

JSONEncoder NewJSONEncoder() { return JSONEncoder{}; }

std::string MarshalReport(const ValidationResult& result) {
    IndentedWriter w;
    writeRecord(w, result);
    w.raw("\n");
    return std::move(w).take();
}

Error JSONEncoder::Encode(ValidationResult& result, std::ostream& out) const {
    const bool mergeNow = !result.Store && result.MergeRulesWhenWritten;
    std::vector<const TriggeredRule*> merged;
    if (!result.Store) {
        // Dropping the passed rules first leaves less to sort; the stable sort and an
        // order-keeping filter give the same list in either order.
        if (includeAllRules_) {
            populateViolationCounts(result);
        } else {
            filterViolationsOnly(result);
        }
        std::vector<std::size_t> before;
        if (mergeNow) before = FileResultOrder(result.Results);
        SortResult(result);
        if (mergeNow) merged = mergedFromFiles(result, before);
    }
    errno = 0;
    IndentedWriter w(&out);
    if (result.Store) {
        if (auto failure = writeKeptResult(w, result, includeAllRules_)) return failure;
    } else if (mergeNow) {
        writeRunRecord(w, result, merged);
    } else {
        writeRecord(w, result);
    }
    w.raw("\n");
    w.flush();
    out.flush();
    if (!out) {
        const int err = errno;
        return std::string("write report: ") + (err != 0 ? std::strerror(err) : "output stream failed");
    }
    return std::nullopt;
}

}  // namespace valmoro::report
