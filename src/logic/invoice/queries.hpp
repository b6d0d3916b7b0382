// The invoice queries: how every rule reads an invoice. Elements are found by
// local name anywhere in the document, whatever prefix they are written with
// (names are compared byte for byte); an element is there when the reader read
// its start tag, never because its name stands in a comment or a text. Values
// are an element's own character data as the schema reads it for the element's
// type (schema/value_forms.hpp: white space replaced or collapsed, integers in their
// canonical form), and the answers cover only what the strict token reader read
// before it stopped: an element cut by a reader error has no value and ends the
// query, elements after the error do not exist.
//
// Every query answers as if it scanned the document from the start: a value
// query reads (consumes) each matched element whole, so a same-named element
// nested inside a matched one is not visited; counting consumes nothing.
// They are answered from the per-file token index of the RuleContext.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logic/engine/rule_context.hpp"

namespace valmoro::logic {

// Value of the first element with that local name; "" when there is none or the
// reader stopped inside it.
std::string FirstElementValue(const RuleContext& ctx, std::string_view name);
// Values of all elements with that name in document order, empty ones left out.
std::vector<std::string> AllElementValues(const RuleContext& ctx, std::string_view name);
// The values AllElementValues lists, handed to `visit` one by one as views
// (valid during the call) without building the list; `visit` returns false to
// stop.
template <class Visit>
void VisitElementValues(const RuleContext& ctx, std::string_view name, Visit&& visit);
// The same with empty values kept: one entry for every element read.
std::vector<std::string> AllElementValuesRaw(const RuleContext& ctx, std::string_view name);
// Whether a start tag with that local name was read (an empty element counts).
bool ElementExists(const RuleContext& ctx, std::string_view name);
// Number of start tags with that local name (nested ones each count).
int CountElements(const RuleContext& ctx, std::string_view name);

// Parent-scoped queries: children met at any depth while inside a parent element
// (nested parents keep the scope open until the outermost one closes). A start
// tag named like the parent opens the scope and is then tested as a child too.
std::vector<std::string> AllChildValues(const RuleContext& ctx, std::string_view parent, std::string_view child);
std::vector<std::string> AllChildValuesRaw(const RuleContext& ctx, std::string_view parent,
                                           std::string_view child);
int CountChildElements(const RuleContext& ctx, std::string_view parent, std::string_view child);

// The elements met inside one record element, each as its local name and value
// (read whole, so what lies inside it is not met again), in document order.
using RecordChildren = std::vector<std::pair<std::string, std::string>>;
// Those of every complete element with that name (an invoice line, an order
// line), in document order; one still open where the reader stopped is left
// out, and so is everything after it.
std::vector<RecordChildren> AllRecordChildren(const RuleContext& ctx, std::string_view record);

// Number of a local name in the invoice's index; InvoiceIndex::kNone, which no
// tag has, for a name the invoice does not use. A rule that walks every tag
// compares these numbers instead of the names.
std::uint32_t NameNumber(const RuleContext& ctx, std::string_view name);

// A cursor for rules that walk the tags themselves, with the semantics of a
// fresh token reader over the content:
//
//     TokenScan scan(ctx);
//     while (scan.Next()) {
//         if (scan.IsStart() && scan.Name() == "ZKlucz") {
//             std::optional<std::string> key = scan.ReadValue();
//             if (!key) break;  // cut by a reader error: nothing follows
//             ...
//         }
//     }
class TokenScan {
public:
    explicit TokenScan(const RuleContext& ctx);
    // A scan that meets only the tags with these name numbers (NameNumber;
    // kNone is left out): a rule that looks at no other tag walks a few of
    // them instead of all. Everything else is as for the full scan, ReadValue
    // included (it consumes what lies inside the element read).
    TokenScan(const RuleContext& ctx, std::span<const std::uint32_t> names);

    // Moves to the next start or end tag; false at the end of the input or where
    // the reader stopped. (Defined here: rules walk every tag of an invoice
    // with these, so each call must cost next to nothing.)
    bool Next() {
        if (done_) return false;
        if (filtered_) return nextListed();
        const auto& events = index_->Events();
        while (next_ < events.size() && events[next_].kind == InvoiceIndex::Kind::Text) ++next_;
        if (next_ >= events.size()) {
            done_ = true;
            current_ = InvoiceIndex::kNone;
            return false;
        }
        current_ = next_++;
        return true;
    }
    bool IsStart() const {
        return current_ != InvoiceIndex::kNone && index_->Events()[current_].kind == InvoiceIndex::Kind::Start;
    }
    bool IsEnd() const {
        return current_ != InvoiceIndex::kNone && index_->Events()[current_].kind == InvoiceIndex::Kind::End;
    }
    // Local name of the current tag.
    std::string_view Name() const {
        if (current_ == InvoiceIndex::kNone) return {};
        return index_->Name(index_->Events()[current_].name);
    }
    // Number of the current tag's local name in the index (InvoiceIndex::kNone
    // past the end): the same as NameNumber gives for that name.
    std::uint32_t NameNumber() const {
        if (current_ == InvoiceIndex::kNone) return InvoiceIndex::kNone;
        return index_->Events()[current_].name;
    }
    // Byte offset of the current tag in the content.
    std::size_t Offset() const {
        if (current_ == InvoiceIndex::kNone) return 0;
        return index_->Events()[current_].offset;
    }
    // On a start tag: reads its element whole and returns its value;
    // the element and everything inside it are consumed (the next tag is the one
    // after its end tag). nullopt when the reader stopped inside the element:
    // the scan is then over.
    std::optional<std::string> ReadValue();

private:
    bool nextListed();

    const InvoiceIndex* index_;
    std::uint32_t next_ = 0;
    std::uint32_t current_ = InvoiceIndex::kNone;
    bool done_ = false;
    bool filtered_ = false;
    // A filtered scan's tags, in document order, and the next one to look at.
    std::vector<std::uint32_t> listed_;
    std::size_t listedAt_ = 0;
};

template <class Visit>
void VisitElementValues(const RuleContext& ctx, std::string_view name, Visit&& visit) {
    // As AllElementValues reads them: each matched element whole, a nested
    // namesake skipped, the walk ended by an element the reader stopped inside.
    const InvoiceIndex& index = ctx.Index();
    const auto id = index.NameID(name);
    if (!id) return;
    std::string scratch;
    std::uint32_t consumedUntil = 0;
    for (const std::uint32_t i : index.Tags(*id)) {
        if (i < consumedUntil || index.Events()[i].kind != InvoiceIndex::Kind::Start) continue;
        if (!index.Closed(i)) return;
        const std::string_view value = index.ValueView(i, scratch);
        if (!value.empty() && !visit(value)) return;
        consumedUntil = index.Events()[i].link + 1;
    }
}

}  // namespace valmoro::logic
