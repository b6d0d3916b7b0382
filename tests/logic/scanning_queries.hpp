// Test-only reference for the invoice queries: each query scans the content
// with a fresh token reader from the first byte, exactly as described for the
// queries, with no index. The index-backed queries must agree with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/invoice/invoice_lines.hpp"
#include "schema/value_forms.hpp"
#include "textutil/textutil.hpp"
#include "xmlaccess/token_reader.hpp"

namespace valmoro::logic::scanning {

using xmlaccess::Token;
using xmlaccess::TokenKind;
using xmlaccess::TokenReader;

// An End or an Error token stops every scan below; any other kind of token, end tags included,
// lets the scan go on.
inline bool usable(const Token& t) { return t.Kind != TokenKind::End && t.Kind != TokenKind::Error; }

// The next token, an enveloped signature passed over with all it holds.
inline Token next(TokenReader& reader) {
    Token t = reader.Next();
    // Checked in a loop so that signatures standing one after another are all passed over.
    while (t.Kind == TokenKind::StartElement && reader.OpensSignature(t)) {
        t = reader.SkipElement();
        // The usable token SkipElement hands back is dropped and the one after it is read; an End
        // or Error is returned as it is, so the caller's loop stops.
        if (usable(t)) t = reader.Next();
    }
    return t;
}

// Reads the element whose start tag was just returned (its local name `name`):
// its own character data as the schema reads it; nullopt when the reader stops
// before its end tag.
inline std::optional<std::string> readValue(TokenReader& reader, std::string_view name) {
    std::string text;
    // Counts child elements open inside this one; only character data at depth 0 is kept, so
    // <a>x<b>y</b>z</a> gives "xz".
    int depth = 0;
    while (true) {
        const Token t = next(reader);
        switch (t.Kind) {
        case TokenKind::StartElement:
            ++depth;
            break;
        case TokenKind::EndElement:
            // The first end tag met at depth 0 closes the element, and its gathered text goes to
            // schema::SchemaValueOf with the element's name.
            if (depth == 0) return schema::SchemaValueOf(name, text);
            --depth;
            break;
        case TokenKind::CharData:
            if (depth == 0) text += t.Text;
            break;
        // End, Error or any other kind of token met before that end tag gives nullopt.
        default:
            return std::nullopt;
        }
    }
}

// Takes the first start tag named `name` in document order, so an outer element wins over one
// nested in it; an absent element and one whose reading stops early both give an empty string.
inline std::string FirstElementValue(std::string_view content, std::string_view name) {
    TokenReader reader(content);
    for (Token t = next(reader); usable(t); t = next(reader)) {
        if (t.Kind == TokenKind::StartElement && t.Local == name) return readValue(reader, name).value_or("");
    }
    return {};
}

// Each match is read whole by readValue, so a same-named element nested in a match is never
// reported on its own: <x>1<x>2</x></x> gives just "1". Empty values are dropped unless keepEmpty
// is set.
inline std::vector<std::string> AllElementValues(std::string_view content, std::string_view name, bool keepEmpty) {
    std::vector<std::string> out;
    TokenReader reader(content);
    for (Token t = next(reader); usable(t); t = next(reader)) {
        if (t.Kind != TokenKind::StartElement || t.Local != name) continue;
        const auto value = readValue(reader, name);
        // A reader stop inside an element ends the list, keeping the values already gathered.
        if (!value) break;
        if (keepEmpty || !value->empty()) out.push_back(*value);
    }
    return out;
}

// Counts every start tag with the name, nested ones included, so <x><x></x></x> gives 2 where
// AllElementValues gives one value.
inline int CountElements(std::string_view content, std::string_view name) {
    int n = 0;
    TokenReader reader(content);
    for (Token t = next(reader); usable(t); t = next(reader)) {
        if (t.Kind == TokenKind::StartElement && t.Local == name) ++n;
    }
    return n;
}

// Returns true at the first matching start tag, whatever follows it in the content.
inline bool ElementExists(std::string_view content, std::string_view name) {
    TokenReader reader(content);
    for (Token t = next(reader); usable(t); t = next(reader)) {
        if (t.Kind == TokenKind::StartElement && t.Local == name) return true;
    }
    return false;
}

// Values (values != nullptr) or count of children met inside parent elements.
inline int ChildScan(std::string_view content, std::string_view parent, std::string_view child,
                     std::vector<std::string>* values, bool keepEmpty) {
    // depth counts open parent elements, nested ones included, so `inside` stays set until the
    // outermost of them closes.
    int depth = 0, count = 0;
    bool inside = false;
    TokenReader reader(content);
    for (Token t = next(reader); usable(t); t = next(reader)) {
        if (t.Kind == TokenKind::StartElement) {
            if (t.Local == parent) {
                ++depth;
                inside = true;
            }
            if (t.Local == child && inside) {
                // Counting mode counts every child start tag inside a parent, nested children
                // included; that count is the return value, and it stays 0 when values are
                // gathered instead.
                if (values == nullptr) {
                    ++count;
                    continue;
                }
                // readValue consumes the child up to its end tag, so children nested in it are not
                // visited in value mode; a reader stop inside it ends the scan.
                const auto value = readValue(reader, child);
                if (!value) break;
                if (keepEmpty || !value->empty()) values->push_back(*value);
            }
        } else if (t.Kind == TokenKind::EndElement && t.Local == parent) {
            --depth;
            // The <= test also clears `inside` after a parent end tag that had no matching start.
            if (depth <= 0) inside = false;
        }
    }
    return count;
}

// Makes two passes over the content: the first notes the line of each FaWiersz start tag, the
// second builds one record per FaWiersz from the values of its direct children.
inline std::vector<faWierszData> ParseFaWiersze(std::string_view content) {
    // The line of every FaWiersz start tag read, the k-th paired with the k-th line.
    std::vector<std::int64_t> lines;
    {
        TokenReader reader(content);
        for (Token t = next(reader); usable(t); t = next(reader)) {
            if (t.Kind == TokenKind::StartElement && t.Local == "FaWiersz") {
                lines.push_back(1 + static_cast<std::int64_t>(textutil::CountLineEnds(content, 0, t.Offset)));
            }
        }
    }
    std::vector<faWierszData> out;
    faWierszData cur;
    // depth counts open FaWiersz elements; fields are read only while exactly one is open.
    int depth = 0;
    bool inLine = false;
    TokenReader reader(content);
    for (Token t = next(reader); usable(t); t = next(reader)) {
        if (t.Kind == TokenKind::StartElement) {
            if (t.Local == "FaWiersz") {
                cur = faWierszData{};
                ++depth;
                inLine = true;
            } else if (inLine && depth == 1) {
                const std::string name(t.Local);
                const auto value = readValue(reader, name);
                // A stop inside a field ends parsing: the record being built is dropped and the
                // finished ones are returned.
                if (!value) break;
                if (name == "P_8A") cur.P_8A = *value;
                else if (name == "P_8B") cur.P_8B = *value;
                else if (name == "P_9A") cur.P_9A = *value;
                else if (name == "P_9B") cur.P_9B = *value;
                else if (name == "P_11") cur.P_11 = *value;
                else if (name == "P_11A") cur.P_11A = *value;
                else if (name == "P_11Vat") cur.P_11Vat = *value;
                else if (name == "P_7") cur.P_7 = *value;
                else if (name == "P_12") cur.P_12 = *value;
                else if (name == "P_12_XII") cur.P_12 = "XII";
                else if (name == "GTU") cur.GTU.push_back(*value);
                else if (name == "NrWierszaFa") cur.NrWierszaFa = *value;
                else if (name == "P_12_Zal_15") cur.P_12_Zal_15 = *value;
                else if (name == "StanPrzed") cur.StanPrzed = *value;
                else if (name == "P_10") cur.P_10 = *value;
                else if (name == "P_10_Dodatki") cur.P_10D = *value;
                else if (name == "CN") cur.CN = *value;
                else if (name == "P_6A") cur.P_6A = *value;
            }
        } else if (t.Kind == TokenKind::EndElement && t.Local == "FaWiersz" && inLine) {
            // An end tag of a nested FaWiersz only lowers the depth.
            if (--depth > 0) continue;
            // The k-th finished record takes the k-th recorded line; the size check leaves XMLLine
            // at its default when there are fewer lines than records.
            if (out.size() < lines.size()) cur.XMLLine = lines[out.size()];
            out.push_back(cur);
            inLine = false;
        }
    }
    return out;
}

}  // namespace valmoro::logic::scanning
