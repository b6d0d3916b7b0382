// The compact token index of one invoice: the file is read once with the strict
// token reader and every element query is answered from this index instead of a
// new scan. It keeps the tags and texts read before the reader stopped, each
// start tag linked to its end tag (or marked open when the reader stopped inside
// the element), per local name the positions of its tags and the form in which
// the schema reads its values (schema/value_forms.hpp). An enveloped XML
// signature (see xmlaccess::TokenReader::OpensSignature) is read but not kept:
// the invoice is what the schema check validated, without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schema/value_forms.hpp"

namespace valmoro::logic {

class InvoiceIndex {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    enum class Kind : std::uint8_t { Start, End, Text };

    // 16 bytes: an invoice of 3 MiB has about a million of them.
    struct Event {
        Kind kind;
        bool textInArena;      // Text: the decoded text lives in the index, not in the content
        std::uint32_t offset;  // byte offset of the token in the content
        union {
            std::uint32_t name;       // Start/End: local-name id
            std::uint32_t textBegin;  // Text
        };
        union {
            std::uint32_t link;      // Start: index of its End (kNone while open); End: index of its Start
            std::uint32_t textSize;  // Text
        };
    };

    // Reads the whole content once. The content must outlive the index.
    explicit InvoiceIndex(std::string_view content);

    InvoiceIndex(const InvoiceIndex&) = delete;
    InvoiceIndex& operator=(const InvoiceIndex&) = delete;
    InvoiceIndex(InvoiceIndex&&) = default;
    InvoiceIndex& operator=(InvoiceIndex&&) = default;

    std::string_view Content() const { return content_; }
    const std::vector<Event>& Events() const { return events_; }

    // Id of a local name that occurs as a tag, or nullopt.
    std::optional<std::uint32_t> NameID(std::string_view local) const;
    std::string_view Name(std::uint32_t id) const { return names_[id]; }
    std::uint32_t NameCount() const { return static_cast<std::uint32_t>(names_.size()); }
    // Indexes of the start and end tags with this name id, in document order.
    std::span<const std::uint32_t> Tags(std::uint32_t id) const;

    // How the schema reads the values of the elements with this name id.
    schema::ValueForm Form(std::uint32_t id) const { return forms_[id]; }

    // The line (1-based, as evidence lines count them) of each start tag with
    // this local name, in document order.
    std::vector<std::int64_t> StartLines(std::string_view local) const;

    // Whether the element of this start tag was read to its end tag.
    bool Closed(std::uint32_t start) const { return events_[start].link != kNone; }
    // The element's value as the schema reads it: its own character data (not
    // that of its children) in the form of its name (SchemaValue). The element
    // must be closed.
    std::string Value(std::uint32_t start) const;
    // The same value as a view: of the bytes (or the decoded texts) when the
    // element holds at most one text, else of `scratch`, which then holds it.
    std::string_view ValueView(std::uint32_t start, std::string& scratch) const;
    std::string_view Text(const Event& text) const;

    // A processing instruction of the invoice: not the XML declaration, and
    // not one inside the enveloped signature.
    struct Instruction {
        std::size_t Offset;      // of its "<?"
        std::string_view Target;
    };
    const std::vector<Instruction>& Instructions() const { return instructions_; }

    // Whether the reader stopped at an error (an input that ends inside an
    // element counts) rather than at a clean end, with its message and offset.
    bool StoppedByError() const { return stoppedByError_; }
    const std::string& ErrorMessage() const { return errorMessage_; }
    std::size_t ErrorOffset() const { return errorOffset_; }

private:
    // The id of `local`, added as the next id when it is new.
    std::uint32_t internName(std::string_view local);
    std::size_t findSlot(std::string_view local) const;

    std::string_view content_;
    std::vector<Event> events_;
    std::vector<std::string_view> names_;
    std::vector<schema::ValueForm> forms_;  // per name id
    // Open addressing over name ids (kNone: empty slot), a power of two in size
    // and at most half full: rules look names up all the time, and a probe with
    // a cheap hash costs less than a node-based map's.
    std::vector<std::uint32_t> nameSlots_;
    std::vector<std::uint32_t> tagStart_;  // per name id: first entry in tags_; one extra at the end
    std::vector<std::uint32_t> tags_;
    std::string arena_;
    std::vector<Instruction> instructions_;
    bool stoppedByError_ = false;
    std::string errorMessage_;
    std::size_t errorOffset_ = 0;
};

}  // namespace valmoro::logic
