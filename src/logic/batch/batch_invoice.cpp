// Reading the batch view of one invoice in a single forward pass of the strict
// token reader, without recursion: a small table of the element paths read, a
// stack of the matched elements and a counter for the elements below them that
// are passed over, so deep nesting costs no stack.
#include "logic/batch/batch_invoice.hpp"

#include <charconv>
#include <system_error>
#include <vector>

#include "logic/invoice/invoice_index.hpp"
#include "logic/invoice/read_invoice.hpp"
#include "schema/value_forms.hpp"
#include "xmlaccess/token_reader.hpp"

namespace valmoro::logic {

namespace {

enum class Node : unsigned char {
    Faktura,
    Podmiot1,
    Podmiot2,
    SellerID,
    BuyerID,
    Fa,
    SellerNIP,
    BuyerNIP,
    P1,
    P2,
    P15,
    RodzajFaktury,
    Adnotacje,
    P17,
    AuthorisedParty,
    AuthorisedID,
    AuthorisedNIP,
    AuthorisedRole,
};

struct Edge {
    Node Parent;
    std::string_view Name;
    Node Child;
};

// The element paths of the view: each child is read only directly under its parent.
constexpr Edge kEdges[] = {
    {Node::Faktura, "Podmiot1", Node::Podmiot1},
    {Node::Faktura, "Podmiot2", Node::Podmiot2},
    {Node::Faktura, "Fa", Node::Fa},
    {Node::Podmiot1, "DaneIdentyfikacyjne", Node::SellerID},
    {Node::Podmiot2, "DaneIdentyfikacyjne", Node::BuyerID},
    {Node::SellerID, "NIP", Node::SellerNIP},
    {Node::BuyerID, "NIP", Node::BuyerNIP},
    {Node::Fa, "P_1", Node::P1},
    {Node::Fa, "P_2", Node::P2},
    {Node::Fa, "P_15", Node::P15},
    {Node::Fa, "RodzajFaktury", Node::RodzajFaktury},
    {Node::Fa, "Adnotacje", Node::Adnotacje},
    {Node::Adnotacje, "P_17", Node::P17},
    {Node::Faktura, "PodmiotUpowazniony", Node::AuthorisedParty},
    {Node::AuthorisedParty, "DaneIdentyfikacyjne", Node::AuthorisedID},
    {Node::AuthorisedID, "NIP", Node::AuthorisedNIP},
    {Node::AuthorisedParty, "RolaPU", Node::AuthorisedRole},
};

const Edge* childOf(Node parent, std::string_view name) {
    for (const Edge& e : kEdges) {
        if (e.Parent == parent && e.Name == name) return &e;
    }
    return nullptr;
}

// The text field a leaf element fills; nullptr for the elements that only hold others.
std::string* fieldOf(xmlBatchInvoice& invoice, Node node) {
    switch (node) {
    case Node::SellerNIP: return &invoice.Podmiot1.DaneIdentyfikacyjne.NIP;
    case Node::BuyerNIP: return &invoice.Podmiot2.DaneIdentyfikacyjne.NIP;
    case Node::P1: return &invoice.Fa.P_1;
    case Node::P2: return &invoice.Fa.P_2;
    case Node::P15: return &invoice.Fa.P_15;
    case Node::RodzajFaktury: return &invoice.Fa.RodzajFaktury;
    case Node::P17: return &invoice.Fa.Adnotacje.P_17;
    case Node::AuthorisedNIP: return &invoice.PodmiotUpowazniony.DaneIdentyfikacyjne.NIP;
    case Node::AuthorisedRole: return &invoice.PodmiotUpowazniony.RolaPU;
    default: return nullptr;
    }
}

std::optional<xmlBatchInvoice> failed(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

}  // namespace

std::optional<xmlBatchInvoice> decodeBatchInvoice(std::string_view bytes, std::string* error) {
    xmlaccess::TokenReader reader(bytes);
    xmlBatchInvoice invoice;
    std::vector<Node> matched;  // open elements of the view, the root first
    std::size_t passedOver = 0;  // open elements below matched.back() that the view does not read
    std::string text;            // direct character data of the open leaf
    while (true) {
        const xmlaccess::Token t = reader.Next();
        switch (t.Kind) {
        case xmlaccess::TokenKind::Error:
            return failed(error, reader.ErrorMessage());
        case xmlaccess::TokenKind::End:
            // The reader refuses input that ends inside an element, so only a
            // document without any element gets here.
            return failed(error, "no root element");
        case xmlaccess::TokenKind::StartElement:
            if (matched.empty()) {
                if (t.Local != "Faktura") {
                    return failed(error, "expected element type <Faktura> but have <" + std::string(t.Local) + ">");
                }
                matched.push_back(Node::Faktura);
            } else if (passedOver > 0) {
                ++passedOver;
            } else if (const Edge* edge = childOf(matched.back(), t.Local)) {
                matched.push_back(edge->Child);
                text.clear();
            } else {
                passedOver = 1;
            }
            break;
        case xmlaccess::TokenKind::EndElement:
            if (passedOver > 0) {
                --passedOver;
                break;
            }
            // Each occurrence overwrites the field, so the last one counts.
            if (std::string* field = fieldOf(invoice, matched.back())) *field = text;
            matched.pop_back();
            if (matched.empty()) return invoice;  // nothing after the root's end tag is read
            break;
        case xmlaccess::TokenKind::CharData:
            if (passedOver == 0 && !matched.empty() && fieldOf(invoice, matched.back()) != nullptr) {
                text.append(t.Text);
            }
            break;
        }
    }
}

std::optional<xmlBatchInvoice> decodeBatchInvoice(const InvoiceIndex& index) {
    // The same walk as over the reader's tokens, over the tokens the index kept.
    const std::vector<InvoiceIndex::Event>& events = index.Events();
    std::size_t first = 0;
    while (first < events.size() && events[first].kind != InvoiceIndex::Kind::Start) ++first;
    // Without a root, or with one the reader stopped inside, the view cannot be read.
    if (first == events.size() || index.Name(events[first].name) != "Faktura" || !index.Closed(first)) {
        return std::nullopt;
    }
    xmlBatchInvoice invoice;
    std::vector<Node> matched{Node::Faktura};
    std::string text;
    // Every element inside the closed root is closed too.
    const std::uint32_t rootEnd = events[first].link;
    for (std::uint32_t i = static_cast<std::uint32_t>(first) + 1; i < rootEnd; ++i) {
        const InvoiceIndex::Event& e = events[i];
        switch (e.kind) {
        case InvoiceIndex::Kind::Start:
            if (const Edge* edge = childOf(matched.back(), index.Name(e.name))) {
                matched.push_back(edge->Child);
                text.clear();
            } else {
                i = e.link;  // an element the view passes over, with all it holds
            }
            break;
        case InvoiceIndex::Kind::End:
            if (std::string* field = fieldOf(invoice, matched.back())) *field = text;
            matched.pop_back();
            break;
        case InvoiceIndex::Kind::Text:
            if (fieldOf(invoice, matched.back()) != nullptr) text.append(index.Text(e));
            break;
        }
    }
    return invoice;
}

double parseBatchAmount(std::string_view text) {
    std::string_view s = text;
    std::size_t i = 0;
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);  // from_chars takes "-" only
    } else if (!s.empty() && s.front() == '-') {
        i = 1;
    }
    const std::size_t intEnd = skipDigits(s, i);
    std::size_t mantissaDigits = intEnd - i;
    i = intEnd;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fracEnd = skipDigits(s, i + 1);
        mantissaDigits += fracEnd - (i + 1);
        i = fracEnd;
    }
    if (mantissaDigits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t expEnd = skipDigits(s, j);
        if (expEnd == j) return 0;
        i = expEnd;
    }
    if (i != s.size()) return 0;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size()) return 0;
    return value;
}

batchInvoiceData batchDataFrom(std::string path, const xmlBatchInvoice& invoice) {
    // Each value as the schema reads it, as the single-file rules read it.
    batchInvoiceData data;
    data.Path = std::move(path);
    data.InvoiceNumber = schema::SchemaValueOf("P_2", invoice.Fa.P_2);
    data.SellerNIP = schema::SchemaValueOf("NIP", invoice.Podmiot1.DaneIdentyfikacyjne.NIP);
    data.IssueDate = ParseISODate(schema::SchemaValueOf("P_1", invoice.Fa.P_1));
    data.InvoiceType = schema::SchemaValueOf("RodzajFaktury", invoice.Fa.RodzajFaktury);
    data.Total = parseBatchAmount(schema::SchemaValueOf("P_15", invoice.Fa.P_15));
    data.BuyerNIP = schema::SchemaValueOf("NIP", invoice.Podmiot2.DaneIdentyfikacyjne.NIP);
    const std::string authorisedNIP = schema::SchemaValueOf("NIP", invoice.PodmiotUpowazniony.DaneIdentyfikacyjne.NIP);
    const std::string authorisedRole = schema::SchemaValueOf("RolaPU", invoice.PodmiotUpowazniony.RolaPU);
    if (schema::SchemaValueOf("P_17", invoice.Fa.Adnotacje.P_17) == "1") {
        data.IssuerNIP = data.BuyerNIP;
    } else if (!authorisedNIP.empty() && (authorisedRole == "1" || authorisedRole == "2" || authorisedRole == "3")) {
        data.IssuerNIP = authorisedNIP;
    } else {
        data.IssuerNIP = data.SellerNIP;
    }
    return data;
}

std::optional<batchInvoiceData> extractBatchData(const std::string& path, const ContentCacheMap* cache,
                                                 std::string* error) {
    std::optional<std::string> fromDisk;
    std::string_view bytes;
    const auto cached = cache != nullptr ? cache->find(path) : ContentCacheMap::const_iterator();
    if (cache != nullptr && cached != cache->end()) {
        bytes = cached->second;  // as the structural pass read it; not size-limited again
    } else {
        std::string cause;
        fromDisk = ReadInvoiceXML(path, &cause);
        if (!fromDisk) {
            if (error != nullptr) *error = std::move(cause);
            return std::nullopt;
        }
        bytes = *fromDisk;
    }
    std::string cause;
    const std::optional<xmlBatchInvoice> invoice = decodeBatchInvoice(bytes, &cause);
    if (!invoice) {
        if (error != nullptr) *error = "parse " + path + ": " + cause;
        return std::nullopt;
    }
    return batchDataFrom(path, *invoice);
}

}  // namespace valmoro::logic
