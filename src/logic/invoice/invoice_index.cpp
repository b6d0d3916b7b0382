// Builds the token index in one pass of the strict reader; names are views of
// the content, decoded texts that differ from the raw bytes go to one arena.
#include "logic/invoice/invoice_index.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "textutil/textutil.hpp"
#include "xmlaccess/token_reader.hpp"

namespace valmoro::logic {

namespace {

// Element names are short: a hash of their length and of their first and last
// eight bytes (fewer for a shorter name) costs a few instructions, and names
// that share both ends only meet in a longer probe.
std::uint64_t hashName(std::string_view name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    const std::size_t n = name.size();
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (n >= 8) {
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t h = 0;
        std::uint32_t t = 0;
        std::memcpy(&h, p, 4);
        std::memcpy(&t, p + n - 4, 4);
        head = h;
        tail = t;
    } else if (n > 0) {
        head = p[0] | (std::uint64_t{p[n / 2]} << 8) | (std::uint64_t{p[n - 1]} << 16);
    }
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ULL) ^ ((tail + n) * 0xC2B2AE3D27D4EB4FULL);
    h ^= h >> 29;
    return h;
}

constexpr std::size_t kInitialNameSlots = 256;  // an invoice uses fewer than a hundred names
constexpr std::size_t kTypicalDepth = 16;       // an invoice nests about eight deep

}  // namespace

std::size_t InvoiceIndex::findSlot(std::string_view local) const {
    const std::size_t mask = nameSlots_.size() - 1;
    for (std::size_t slot = hashName(local) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t id = nameSlots_[slot];
        if (id == kNone || names_[id] == local) return slot;
    }
}

std::uint32_t InvoiceIndex::internName(std::string_view local) {
    std::size_t slot = findSlot(local);
    if (nameSlots_[slot] != kNone) return nameSlots_[slot];
    const auto id = static_cast<std::uint32_t>(names_.size());
    names_.push_back(local);
    forms_.push_back(schema::ValueFormOf(local));
    if (2 * names_.size() > nameSlots_.size()) {
        // Keep the table at most half full: rebuild it twice as large.
        nameSlots_.assign(2 * nameSlots_.size(), kNone);
        for (std::uint32_t known = 0; known < names_.size(); ++known) nameSlots_[findSlot(names_[known])] = known;
        return id;
    }
    nameSlots_[slot] = id;
    return id;
}

InvoiceIndex::InvoiceIndex(std::string_view content) : content_(content) {
    if (content.size() >= kNone) throw std::length_error("invoice too large to index");
    nameSlots_.assign(kInitialNameSlots, kNone);
    xmlaccess::TokenReader reader(content);
    // Room for the names and the depth an invoice has, made once.
    names_.reserve(kInitialNameSlots / 2);
    forms_.reserve(kInitialNameSlots / 2);
    std::vector<std::uint32_t> tagCounts;
    tagCounts.reserve(kInitialNameSlots / 2);
    std::vector<std::uint32_t> open;
    open.reserve(kTypicalDepth);
    // Every tag and most texts begin at a "<" or right after one.
    events_.reserve(2 * textutil::CountByte(content, '<') + 1);
    const char* base = content.data();
    // Where the enveloped signatures stand: what they hold is no part of the invoice.
    std::vector<std::pair<std::size_t, std::size_t>> setAside;
    const auto stop = [&] {
        stoppedByError_ = true;
        errorMessage_ = reader.ErrorMessage();
        errorOffset_ = reader.ErrorOffset();
    };
    while (true) {
        const xmlaccess::Token t = reader.Next();
        if (t.Kind == xmlaccess::TokenKind::End) break;
        if (t.Kind == xmlaccess::TokenKind::Error) {
            stop();
            break;
        }
        // An enveloped signature is no part of the invoice: the schema check
        // set it aside, and no rule may take a value from inside it. Read to
        // its end all the same, so that a fault inside it still stops the index.
        if (t.Kind == xmlaccess::TokenKind::StartElement && reader.OpensSignature(t)) [[unlikely]] {
            // Inside an element the input cannot end cleanly: not an end tag is an error.
            if (reader.SkipElement().Kind != xmlaccess::TokenKind::EndElement) {
                stop();
                break;
            }
            setAside.emplace_back(t.Offset, reader.Consumed());
            continue;
        }
        const auto index = static_cast<std::uint32_t>(events_.size());
        Event e{};
        e.offset = static_cast<std::uint32_t>(t.Offset);
        e.link = kNone;
        switch (t.Kind) {
        case xmlaccess::TokenKind::StartElement: {
            e.kind = Kind::Start;
            e.name = internName(t.Local);
            if (e.name == tagCounts.size()) tagCounts.push_back(0);
            ++tagCounts[e.name];
            open.push_back(index);
            break;
        }
        case xmlaccess::TokenKind::EndElement: {
            // The reader only yields an end tag that matches the innermost open element.
            const std::uint32_t start = open.back();
            open.pop_back();
            e.kind = Kind::End;
            e.name = events_[start].name;
            e.link = start;
            events_[start].link = index;
            ++tagCounts[e.name];
            break;
        }
        case xmlaccess::TokenKind::CharData: {
            e.kind = Kind::Text;
            const char* p = t.Text.data();
            if (p >= base && p + t.Text.size() <= base + content.size()) {
                e.textInArena = false;
                e.textBegin = static_cast<std::uint32_t>(p - base);
            } else {
                e.textInArena = true;
                e.textBegin = static_cast<std::uint32_t>(arena_.size());
                arena_.append(t.Text);
            }
            e.textSize = static_cast<std::uint32_t>(t.Text.size());
            break;
        }
        default:
            break;
        }
        events_.push_back(e);
    }

    // The XML declaration opens the document (after a byte-order mark, if the
    // content keeps one); an instruction named xml anywhere else is no declaration.
    const std::size_t declarationAt = content.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (const xmlaccess::TokenReader::Instruction& pi : reader.Instructions()) {
        if (pi.Target == "xml" && pi.Offset == declarationAt) continue;
        const bool inSignature = std::any_of(setAside.begin(), setAside.end(), [&](const auto& range) {
            return pi.Offset >= range.first && pi.Offset < range.second;
        });
        if (!inSignature) instructions_.push_back({pi.Offset, pi.Target});
    }

    // Tag positions per name, laid out one name after another.
    tagStart_.assign(names_.size() + 1, 0);
    for (std::size_t id = 0; id < names_.size(); ++id) tagStart_[id + 1] = tagStart_[id] + tagCounts[id];
    tags_.resize(tagStart_.back());
    std::vector<std::uint32_t> fill(tagStart_.begin(), tagStart_.end() - 1);
    for (std::uint32_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        if (e.kind != Kind::Text) tags_[fill[e.name]++] = i;
    }
}

std::optional<std::uint32_t> InvoiceIndex::NameID(std::string_view local) const {
    const std::uint32_t id = nameSlots_[findSlot(local)];
    if (id == kNone) return std::nullopt;
    return id;
}

std::span<const std::uint32_t> InvoiceIndex::Tags(std::uint32_t id) const {
    return {tags_.data() + tagStart_[id], tags_.data() + tagStart_[id + 1]};
}

std::vector<std::int64_t> InvoiceIndex::StartLines(std::string_view local) const {
    std::vector<std::int64_t> lines;
    const auto id = NameID(local);
    if (!id) return lines;
    std::size_t counted = 0;  // line ends are counted up to here
    std::int64_t line = 1;
    for (const std::uint32_t i : Tags(*id)) {
        const Event& e = events_[i];
        if (e.kind != Kind::Start) continue;
        line += static_cast<std::int64_t>(textutil::CountLineEnds(content_, counted, e.offset));
        counted = e.offset;
        lines.push_back(line);
    }
    return lines;
}

std::string_view InvoiceIndex::Text(const Event& text) const {
    const std::string_view source = text.textInArena ? std::string_view(arena_) : content_;
    return source.substr(text.textBegin, text.textSize);
}

std::string InvoiceIndex::Value(std::uint32_t start) const {
    std::string scratch;
    const std::string_view value = ValueView(start, scratch);
    return std::string(value);
}

std::string_view InvoiceIndex::ValueView(std::uint32_t start, std::string& scratch) const {
    const std::uint32_t end = events_[start].link;
    if (end == kNone) throw std::logic_error("value of an element that was not read to its end");
    // Most elements hold one text or nothing.
    if (end == start + 1) return {};
    const schema::ValueForm form = forms_[events_[start].name];
    if (end == start + 2 && events_[start + 1].kind == Kind::Text) {
        return schema::SchemaValue(Text(events_[start + 1]), form, scratch);
    }
    scratch.clear();
    for (std::uint32_t i = start + 1; i < end; ++i) {
        const Event& e = events_[i];
        if (e.kind == Kind::Text) {
            scratch += Text(e);
        } else if (e.kind == Kind::Start) {
            i = e.link;  // a child: its text is not ours
        }
    }
    return schema::SchemaValue(scratch, form, scratch);
}

}  // namespace valmoro::logic
