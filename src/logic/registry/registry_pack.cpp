// Each record's fields are listed once, for a writer and a reader alike; the
// form is private to one build (the pack is made and read by the same code).
#include "logic/registry/registry_pack.hpp"

#include <cstdint>

namespace valmoro::logic {
namespace {

// Names the form, so that a pack of an older form is refused, not misread.
constexpr std::string_view kMagic = "valmoro rule registry, packed, form 1\n";

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void operator()(const std::string& text) {
        count(text.size());
        out_ += text;
    }
    void operator()(const report::SharedText& text) { (*this)(text.str()); }
    void operator()(int64_t value) {
        auto bits = static_cast<uint64_t>(value);
        for (int i = 0; i < 8; ++i, bits >>= 8) out_ += static_cast<char>(bits & 0xFF);
    }
    void operator()(bool value) { out_ += value ? '\1' : '\0'; }
    void operator()(const std::optional<bool>& value) { out_ += !value ? '\0' : *value ? '\2' : '\1'; }

    template <typename T, typename Fields>
    void list(const std::vector<T>& items, Fields fields) {
        count(items.size());
        for (const T& item : items) fields(*this, item);
    }

private:
    void count(std::size_t n) {
        for (int i = 0; i < 4; ++i, n >>= 8) out_ += static_cast<char>(n & 0xFF);
    }

    std::string& out_;
};

// Reads what Writer wrote; on bytes that run out or hold a value no writer
// makes, it stops reading and says so through ok().
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return in_.empty(); }

    void operator()(std::string& text) {
        const std::string_view bytes = take(count());
        text.assign(bytes.data(), bytes.size());
    }
    void operator()(report::SharedText& text) {
        const std::string_view bytes = take(count());
        if (!bytes.empty()) text = bytes;
    }
    void operator()(int64_t& value) {
        const std::string_view bytes = take(8);
        if (bytes.size() != 8) return;
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes[i]);
        value = static_cast<int64_t>(bits);
    }
    void operator()(bool& value) {
        const unsigned char byte = takeByte();
        if (byte > 1) ok_ = false;
        value = byte == 1;
    }
    void operator()(std::optional<bool>& value) {
        const unsigned char byte = takeByte();
        if (byte > 2) ok_ = false;
        if (byte == 0) {
            value.reset();
        } else {
            value = byte == 2;
        }
    }

    template <typename T, typename Fields>
    void list(std::vector<T>& items, Fields fields) {
        const std::size_t n = count();
        // Every item takes at least a byte: a count beyond what is left is
        // damage, and must not size the list.
        if (!ok_ || n > in_.size()) {
            ok_ = false;
            return;
        }
        items.resize(n);
        for (T& item : items) {
            if (!ok_) return;
            fields(*this, item);
        }
    }

private:
    std::size_t count() {
        const std::string_view bytes = take(4);
        std::size_t n = 0;
        for (int i = static_cast<int>(bytes.size()) - 1; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[i]);
        return n;
    }
    unsigned char takeByte() {
        const std::string_view bytes = take(1);
        return bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
    }
    std::string_view take(std::size_t n) {
        if (!ok_ || n > in_.size()) {
            ok_ = false;
            in_ = {};
            return {};
        }
        const std::string_view bytes = in_.substr(0, n);
        in_.remove_prefix(n);
        return bytes;
    }

    std::string_view in_;
    bool ok_ = true;
};

// Step and Rule are the record types, const for the writer.
template <typename Archive, typename Step>
void stepFields(Archive& a, Step& s) {
    a(s.TitlePL);
    a(s.TitleEN);
    a(s.ExcerptPL);
    a(s.ExcerptEN);
    a(s.Source);
    a(s.Page);
    a(s.SourceEN);
    a(s.PageEN);
    a(s.ArticleRef);
}

template <typename Archive, typename Rule>
void ruleFields(Archive& a, Rule& r) {
    a(r.RuleID);
    a(r.TitlePL);
    a(r.TitleEN);
    a(r.SourceTier);
    a(r.SourceURL);
    a(r.SourceRef);
    a(r.SourceQuotePL);
    a(r.SourceQuoteEN);
    a(r.ArticleRef);
    a(r.QuoteHash);
    a(r.QuoteType);
    a(r.ArtifactSHA256);
    a(r.ValidationType);
    a(r.Classification);
    a(r.AuditStatus);
    a(r.Reviewer);
    a(r.ReviewedAt);
    a(r.Author);
    a(r.Active);
    a(r.DeactivationReason);
    a(r.ClassificationTag);
    a(r.DefaultSeverity);
    a(r.Disableable);
    a(r.KsefEnforced);
    a(r.ProblemPL);
    a(r.ProblemEN);
    a(r.WhatToFixPL);
    a(r.WhatToFixEN);
    a(r.SourcePagePL);
    a(r.SourcePassagePL);
    a(r.SourcePassageEN);
    a(r.PassageHash);
    a.list(r.LegalBasis, [](Archive& archive, auto& step) { stepFields(archive, step); });
}

template <typename Archive, typename Whole>
void registryFields(Archive& a, Whole& g) {
    a(g.RegistryVersion);
    a(g.BrochureSHA256);
    a.list(g.Rules, [](Archive& archive, auto& rule) { ruleFields(archive, rule); });
}

}  // namespace

std::string PackRegistry(const Registry& registry) {
    std::string out(kMagic);
    Writer writer(out);
    registryFields(writer, registry);
    return out;
}

std::optional<Registry> UnpackRegistry(std::string_view packed) {
    if (!packed.starts_with(kMagic)) return std::nullopt;
    packed.remove_prefix(kMagic.size());
    Registry registry;
    Reader reader(packed);
    registryFields(reader, registry);
    if (!reader.ok() || !reader.atEnd()) return std::nullopt;
    return registry;
}

}  // namespace valmoro::logic
