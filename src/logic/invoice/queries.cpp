// Element queries answered from the token index. Each one walks only the tags of
// the names it asks about and reproduces the outcome of a scan from the first
// byte: consumption of read elements, the parent scope counter, and the stop
// at an element the reader did not finish.
#include "logic/invoice/queries.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>


namespace valmoro::logic {

namespace {

using Kind = InvoiceIndex::Kind;

void collectValues(const InvoiceIndex& index, std::string_view name, bool keepEmpty,
                   std::vector<std::string>& out) {
    const auto id = index.NameID(name);
    if (!id) return;
    const std::span<const std::uint32_t> tags = index.Tags(*id);
    out.reserve(out.size() + tags.size() / 2);  // a start and an end tag an element
    std::uint32_t consumedUntil = 0;  // tags before this index lie inside an element already read
    for (const std::uint32_t i : tags) {
        if (i < consumedUntil || index.Events()[i].kind != Kind::Start) continue;
        if (!index.Closed(i)) return;  // the reader stopped inside it: the scan ends here
        std::string value = index.Value(i);
        if (keepEmpty || !value.empty()) out.push_back(std::move(value));
        consumedUntil = index.Events()[i].link + 1;
    }
}

// The parent-scoped walk. With `values` it reads and consumes each child (its
// values are appended, empty ones only with keepEmpty); without it counts them.
int walkChildren(const InvoiceIndex& index, std::string_view parent, std::string_view child,
                 std::vector<std::string>* values, bool keepEmpty) {
    const auto parentID = index.NameID(parent);
    const auto childID = index.NameID(child);
    if (!parentID || !childID) return 0;  // no parent opens a scope, or no child to meet
    const auto& events = index.Events();
    const std::span<const std::uint32_t> parents = index.Tags(*parentID);
    const std::span<const std::uint32_t> children =
        *childID == *parentID ? std::span<const std::uint32_t>() : index.Tags(*childID);
    std::size_t p = 0, c = 0;
    long depth = 0;
    bool inside = false;
    int count = 0;
    std::uint32_t consumedUntil = 0;
    while (p < parents.size() || c < children.size()) {
        std::uint32_t i;
        if (c >= children.size() || (p < parents.size() && parents[p] < children[c])) {
            i = parents[p++];
        } else {
            i = children[c++];
        }
        if (i < consumedUntil) continue;
        const InvoiceIndex::Event& e = events[i];
        const bool isParent = e.name == *parentID;
        const bool isChild = e.name == *childID;
        if (e.kind == Kind::Start) {
            if (isParent) {
                ++depth;
                inside = true;
            }
            if (isChild && inside) {
                if (!values) {
                    ++count;
                    continue;
                }
                if (!index.Closed(i)) break;
                std::string value = index.Value(i);
                if (keepEmpty || !value.empty()) values->push_back(std::move(value));
                consumedUntil = e.link + 1;
            }
        } else if (e.kind == Kind::End && isParent) {
            --depth;
            if (depth <= 0) inside = false;
        }
    }
    return count;
}

}  // namespace

std::string FirstElementValue(const RuleContext& ctx, std::string_view name) {
    const InvoiceIndex& index = ctx.Index();
    const auto id = index.NameID(name);
    if (!id) return {};
    // The rules ask for the same few elements over and over (the total, the
    // kind of invoice, the dates): each thread keeps the values it has read of
    // the invoice it is on.
    thread_local std::uint64_t readFor = 0;
    thread_local std::vector<std::optional<std::string>> read;
    if (readFor != ctx.Serial()) {
        readFor = 0;
        read.assign(index.NameCount(), std::nullopt);
        readFor = ctx.Serial();
    }
    std::optional<std::string>& value = read[*id];
    if (!value) {
        const std::uint32_t first = index.Tags(*id).front();  // a start tag precedes its end tag
        value = index.Closed(first) ? index.Value(first) : std::string();
    }
    return *value;
}

std::vector<std::string> AllElementValues(const RuleContext& ctx, std::string_view name) {
    std::vector<std::string> out;
    collectValues(ctx.Index(), name, false, out);
    return out;
}

std::vector<std::string> AllElementValuesRaw(const RuleContext& ctx, std::string_view name) {
    std::vector<std::string> out;
    collectValues(ctx.Index(), name, true, out);
    return out;
}

bool ElementExists(const RuleContext& ctx, std::string_view name) {
    return ctx.Index().NameID(name).has_value();
}

int CountElements(const RuleContext& ctx, std::string_view name) {
    const InvoiceIndex& index = ctx.Index();
    const auto id = index.NameID(name);
    if (!id) return 0;
    const auto tags = index.Tags(*id);
    return static_cast<int>(std::count_if(tags.begin(), tags.end(), [&](std::uint32_t i) {
        return index.Events()[i].kind == Kind::Start;
    }));
}

std::vector<std::string> AllChildValues(const RuleContext& ctx, std::string_view parent, std::string_view child) {
    std::vector<std::string> out;
    walkChildren(ctx.Index(), parent, child, &out, false);
    return out;
}

std::vector<std::string> AllChildValuesRaw(const RuleContext& ctx, std::string_view parent,
                                           std::string_view child) {
    std::vector<std::string> out;
    walkChildren(ctx.Index(), parent, child, &out, true);
    return out;
}

int CountChildElements(const RuleContext& ctx, std::string_view parent, std::string_view child) {
    return walkChildren(ctx.Index(), parent, child, nullptr, false);
}

std::vector<RecordChildren> AllRecordChildren(const RuleContext& ctx, std::string_view record) {
    std::vector<RecordChildren> records;
    std::optional<RecordChildren> current;
    TokenScan scan(ctx);
    while (scan.Next()) {
        if (scan.Name() == record) {
            if (scan.IsStart()) {
                current.emplace();
            } else if (current) {
                records.push_back(std::move(*current));
                current.reset();
            }
            continue;
        }
        if (!current || !scan.IsStart()) continue;
        std::string name(scan.Name());
        std::optional<std::string> value = scan.ReadValue();
        if (!value) break;
        current->emplace_back(std::move(name), std::move(*value));
    }
    return records;
}

TokenScan::TokenScan(const RuleContext& ctx) : index_(&ctx.Index()) {}

TokenScan::TokenScan(const RuleContext& ctx, std::span<const std::uint32_t> names)
    : index_(&ctx.Index()), filtered_(true) {
    const auto known = [this](std::uint32_t name) { return name < index_->NameCount(); };
    std::size_t count = 0;
    for (const std::uint32_t name : names) count += known(name) ? index_->Tags(name).size() : 0;
    listed_.reserve(count);
    for (const std::uint32_t name : names) {
        if (!known(name)) continue;
        const std::span<const std::uint32_t> tags = index_->Tags(name);
        listed_.insert(listed_.end(), tags.begin(), tags.end());
    }
    std::sort(listed_.begin(), listed_.end());
    // A name given twice lists its tags twice.
    listed_.erase(std::unique(listed_.begin(), listed_.end()), listed_.end());
}

bool TokenScan::nextListed() {
    // Tags inside an element that ReadValue consumed lie before next_.
    while (listedAt_ < listed_.size() && listed_[listedAt_] < next_) ++listedAt_;
    if (listedAt_ >= listed_.size()) {
        done_ = true;
        current_ = InvoiceIndex::kNone;
        return false;
    }
    current_ = listed_[listedAt_++];
    next_ = current_ + 1;
    return true;
}

std::uint32_t NameNumber(const RuleContext& ctx, std::string_view name) {
    return ctx.Index().NameID(name).value_or(InvoiceIndex::kNone);
}

std::optional<std::string> TokenScan::ReadValue() {
    if (!IsStart()) return std::nullopt;
    if (!index_->Closed(current_)) {
        done_ = true;
        current_ = InvoiceIndex::kNone;
        return std::nullopt;
    }
    std::string value = index_->Value(current_);
    next_ = index_->Events()[current_].link + 1;
    return value;
}

}  // namespace valmoro::logic
