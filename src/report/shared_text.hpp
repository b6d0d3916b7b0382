// Texts that many findings of a run carry alike (a rule's quotes, legal basis,
// problem and fix, a batch finding's evidence): a finding refers to one shared,
// immutable copy instead of holding its own, so a run's memory grows with what
// its files have of their own, not with the registry's prose repeated per file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace valmoro::report {

// An immutable string shared by its copies. Reads like a const std::string;
// assigning a new value replaces the reference and never changes other copies.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) { assign(std::move(text)); }  // NOLINT: reads like a string
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    SharedText& operator=(std::string text) {
        assign(std::move(text));
        return *this;
    }
    SharedText& operator=(std::string_view text) { return *this = std::string(text); }
    SharedText& operator=(const char* text) { return *this = std::string(text); }

    const std::string& str() const { return text_ ? *text_ : empty_(); }
    operator const std::string&() const { return str(); }  // NOLINT: reads like a string
    operator std::string_view() const { return str(); }     // NOLINT
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return !text_ || text_->empty(); }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    std::size_t find(std::string_view what, std::size_t from = 0) const { return str().find(what, from); }

    // The shared copy itself (null for an empty text), for a store that keeps
    // texts by their identity; FromCopy makes a text of such a copy.
    const std::shared_ptr<const std::string>& copy() const { return text_; }
    static SharedText FromCopy(std::shared_ptr<const std::string> copy) {
        SharedText text;
        if (copy && !copy->empty()) text.text_ = std::move(copy);
        return text;
    }

    // Whether two texts share one copy (what the pool arranges).
    bool sharesWith(const SharedText& other) const { return text_ && text_ == other.text_; }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.str() <=> b.str(); }
    friend std::string operator+(const SharedText& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const SharedText& b) { return std::string(a) + b.str(); }
    friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const SharedText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.str(); }

private:
    friend class TextPool;
    void assign(std::string text) {
        if (text.empty()) {
            text_.reset();
        } else {
            text_ = std::make_shared<const std::string>(std::move(text));
        }
    }
    static const std::string& empty_() {
        static const std::string kEmpty;
        return kEmpty;
    }

    std::shared_ptr<const std::string> text_;
};

// Makes equal texts share one copy: Share replaces a text by the pool's copy of
// the same characters, adopting it as that copy when it is the first. Safe to
// use from several threads. The pool only needs to live while texts are being
// shared; the copies outlive it.
//
// Each thread looks a text up first in its own map of the copies it has met
// (the same copies the pool holds): the texts of findings repeat from file to
// file, so threads sharing them side by side rarely take the pool's lock.
class TextPool {
public:
    TextPool() : generation_(nextGeneration()) {}
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    void Share(SharedText& text) {
        if (text.empty()) return;
        ThreadCopies& seen = threadCopies();
        if (shareSeen(seen, text)) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        shareLocked(seen, text);
    }

    // Shares every text of a record (fn is called with a function that shares
    // one text), taking the pool's lock at most once.
    template <class Fn>
    void ShareAll(Fn&& fn) {
        ThreadCopies& seen = threadCopies();
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        fn([this, &seen, &lock](SharedText& text) {
            if (text.empty() || shareSeen(seen, text)) return;
            if (!lock.owns_lock()) lock.lock();
            shareLocked(seen, text);
        });
    }

    // Forgets the copies (the texts sharing them keep them): nothing more is
    // shared with what came before.
    void Clear() {
        const std::lock_guard<std::mutex> lock(mutex_);
        copies_.clear();
        copies_.rehash(0);
        generation_ = nextGeneration();
    }

private:
    // Keys view the characters of the value they map to.
    using Copies = std::unordered_map<std::string_view, std::shared_ptr<const std::string>>;

    // What a thread has met: the pool's copies by their characters, and their
    // addresses. A text that already is one of them (a registry text, copied
    // into finding after finding) is known by its address alone, without
    // hashing its characters. The copies in `byText` keep those addresses from
    // being reused for other texts.
    struct ThreadCopies {
        Copies byText;
        std::unordered_set<const std::string*> own;

        void clear() {
            byText.clear();
            own.clear();
        }
    };

    static std::uint64_t nextGeneration() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    // This thread's copies of the pool it used last; another pool (or this
    // one after Clear) starts them afresh.
    ThreadCopies& threadCopies() {
        thread_local ThreadCopies copies;
        thread_local std::uint64_t owner = 0;
        const std::uint64_t generation = generation_.load(std::memory_order_acquire);
        if (owner != generation) {
            copies.clear();
            owner = generation;
        }
        return copies;
    }

    static bool shareSeen(const ThreadCopies& seen, SharedText& text) {
        if (seen.own.contains(text.text_.get())) return true;
        const auto found = seen.byText.find(std::string_view(*text.text_));
        if (found == seen.byText.end()) return false;
        text.text_ = found->second;
        return true;
    }

    void shareLocked(ThreadCopies& seen, SharedText& text) {
        const auto [found, added] = copies_.try_emplace(std::string_view(*text.text_), text.text_);
        if (!added) text.text_ = found->second;
        seen.byText.emplace(std::string_view(*found->second), found->second);
        seen.own.insert(found->second.get());
    }

    std::mutex mutex_;
    std::atomic<std::uint64_t> generation_;
    Copies copies_;
};

}  // namespace valmoro::report
