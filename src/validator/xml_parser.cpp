// Well-formedness, encoding declaration and parser-message reading.
#include "validator/xml_parser.hpp"

#include <string>

#include "textutil/textutil.hpp"
#include "validator/namespace_finding.hpp"
#include "xmlaccess/token_reader.hpp"

namespace valmoro::validator {
namespace {

// libxml2 words a document that stops early in several ways; any of them makes
// the finding "unexpected end" rather than "malformed".
constexpr std::string_view kTruncationMarkers[] = {"premature end", "unexpected end", "eof", "no element found"};

// The line of the byte at `at`, counted as every finding counts it: a line
// feed, a carriage return and the pair of both each end one line (XML 1.0, 2.11).
int lineOf(std::string_view bytes, std::size_t at) {
    return 1 + static_cast<int>(textutil::CountLineEnds(bytes, 0, at));
}

// libxml2 takes a NUL byte after the root element for the end of the input
// and accepts the file whatever follows it, though no XML parser that receives
// the invoice later does. A NUL anywhere is refused here, at its line and in
// libxml2's own words for a NUL inside the document.
std::optional<errors::ValidationError> checkNulByte(std::string_view bytes) {
    const std::size_t at = bytes.find('\0');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const int line = lineOf(bytes, at);
    errors::ValidationError err = errors::NewValidationError(errors::kXMLMalformed, line, 0);
    err.WithRawMessage("failed to create parse input: failed to read document from memory: Entity: line " +
                       std::to_string(line) + ": parser error : Char 0x0 out of allowed range");
    err.SuggestionPL = "Usuń z pliku znak NUL (bajt 0): dokument XML nie może go zawierać.";
    err.SuggestionEN = "Remove the NUL character (byte 0) from the file: an XML document may not contain it.";
    return err;
}

// libxml2 (2.9) compares every attribute of a start tag with each one before
// it, so a single tag with 100,000 attributes (2 MB) keeps it busy for
// minutes. No FA(3) element has more than a handful, so a tag with more than
// this many is refused before libxml2 sees the document.
constexpr std::size_t kMaxAttributesPerTag = 1000;

// Where the markup that begins at `at` ("<!" or "<?", not a tag) ends: after
// the "-->" of a comment, the "]]>" of a CDATA section, the "?>" of a
// processing instruction; after the ">" or at the "[" of a declaration, whose
// quoted literals may hold either. Text inside them is never a tag: a "<"
// followed by a thousand "=" in a CDATA section is character data, which
// libxml2 reads as such. The end of the bytes when the markup does not close.
std::size_t skipMarkup(std::string_view bytes, std::size_t at) {
    const std::string_view rest = bytes.substr(at);
    std::string_view close;
    if (rest.starts_with("<!--")) {
        close = "-->";
    } else if (rest.starts_with("<![CDATA[")) {
        close = "]]>";
    } else if (rest.starts_with("<?")) {
        close = "?>";
    }
    if (!close.empty()) {
        const std::size_t end = bytes.find(close, at + 2);
        return end == std::string_view::npos ? bytes.size() : end + close.size();
    }
    // A document type declaration, or one declaration of its internal subset;
    // the declarations inside "[...]" are read one by one after it.
    char quote = 0;
    for (std::size_t i = at + 2; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>' || c == '[') {
            return i + 1;
        }
    }
    return bytes.size();
}

// Counts the "=" outside quoted values of each start tag in one pass; the
// text of comments, CDATA sections, processing instructions and declarations
// is passed over. The line is counted only for the message.
std::optional<errors::ValidationError> checkAttributeCount(std::string_view bytes) {
    // No tag can have more "=" than the whole document: an invoice has a few
    // dozen, counted in one quick pass.
    if (textutil::CountByte(bytes, '=') <= kMaxAttributesPerTag) {
        return std::nullopt;
    }
    std::size_t i = 0;
    while ((i = bytes.find('<', i)) != std::string_view::npos) {
        const std::size_t tagStart = i;
        if (i + 1 < bytes.size() && (bytes[i + 1] == '!' || bytes[i + 1] == '?')) {
            i = skipMarkup(bytes, i);
            continue;
        }
        if (i + 1 == bytes.size() || bytes[i + 1] == '/') {
            ++i;
            continue;
        }
        std::size_t attributes = 0;
        char quote = 0;
        for (++i; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++attributes;
            } else if (c == '>' || c == '<') {
                break;
            }
        }
        if (attributes > kMaxAttributesPerTag) {
            const int tagLine = lineOf(bytes, tagStart);
            const std::string limit = std::to_string(kMaxAttributesPerTag);
            // The file may well be well-formed: what it breaks is valmoro's own limit.
            errors::ValidationError err = errors::NewValidationError(errors::kXMLMalformed, tagLine, 0);
            err.WithCustomMessages("Element ma więcej niż " + limit +
                                       " atrybutów: valmoro nie odczytuje pliku, w którym jeden znacznik ma ich "
                                       "więcej (element faktury FA(3) ma ich najwyżej kilka).",
                                   "An element has more than " + limit +
                                       " attributes: valmoro does not read a file in which one tag has more (an "
                                       "FA(3) invoice element has a few at most).");
            err.WithRawMessage("failed to create parse input: failed to read document from memory: Entity: line " +
                               std::to_string(tagLine) + ": parser error : more than " +
                               std::to_string(kMaxAttributesPerTag) + " attributes on one element");
            err.SourceRef = std::string(errors::kReadLimitSource);
            err.SuggestionPL = "Usuń nadmiarowe atrybuty tego elementu: element faktury FA(3) ma ich najwyżej kilka.";
            err.SuggestionEN =
                "Remove the excess attributes of this element: an FA(3) invoice element has a few at most.";
            return err;
        }
        // A "<" ended the tag: the next one starts there.
    }
    return std::nullopt;
}

}  // namespace

std::optional<errors::ValidationError> XMLParser::checkBytes(std::string_view bytes, bool knownUTF8) const {
    if (!knownUTF8 && !textutil::ValidUTF8(bytes)) {
        return errors::NewValidationError(errors::kEncodingNotUTF8, 0, 0);
    }
    if (textutil::IsBlank(bytes)) {
        errors::ValidationError err = errors::NewValidationError(errors::kXMLUnexpectedEnd, 0, 0);
        err.WithCustomMessages("Pusty dokument XML", "Empty XML document");
        return err;
    }
    if (auto err = CheckEncoding(bytes)) {
        return err;
    }
    if (auto err = checkNulByte(bytes)) {
        return err;
    }
    return checkAttributeCount(bytes);
}

bool XMLParser::AcceptsValid(std::string_view bytes, xmlaccess::Parser& parser, xmlaccess::SchemaValidator& validator,
                             bool knownUTF8) const {
    return !checkBytes(bytes, knownUTF8) && validator.Accepts(parser, bytes, xmlaccess::kInvoiceParseOptions);
}

ParseResult XMLParser::Parse(std::string_view bytes, xmlaccess::Parser* parser, bool knownUTF8) const {
    ParseResult out;
    if (auto err = checkBytes(bytes, knownUTF8)) {
        out.Error = std::move(err);
        return out;
    }
    xmlaccess::ParseResult parsed = parser != nullptr ? parser->Parse(bytes, xmlaccess::kInvoiceParseOptions)
                                                      : xmlaccess::Parse(bytes, xmlaccess::kInvoiceParseOptions);
    if (parsed.namespaceError) {
        out.Error = NamespaceFinding(*parsed.namespaceError);
        return out;
    }
    if (parsed.document) {
        out.Document = std::move(parsed.document);
        return out;
    }
    const std::string& raw = parsed.error;
    const std::string lower = textutil::ToLower(raw);
    for (std::string_view marker : kTruncationMarkers) {
        if (lower.find(marker) != std::string::npos) {
            out.Error = errors::NewValidationError(errors::kXMLUnexpectedEnd, 0, 0);
            out.Error->WithRawMessage(raw);
            return out;
        }
    }
    const auto [line, column] = extractLineColumn(raw);
    out.Error = errors::NewValidationError(errors::kXMLMalformed, line, column);
    out.Error->WithRawMessage(raw);
    return out;
}

std::optional<errors::ValidationError> XMLParser::CheckEncoding(std::string_view bytes) const {
    const std::string_view declaration = extractXMLDeclaration(bytes);
    if (declaration.empty()) {
        return std::nullopt;
    }
    // The declaration is read as the business rules' reader reads it, so a file
    // that passes here is one they can read.
    const std::string_view body = declaration.substr(5, declaration.size() - 7);
    const std::string_view version = xmlaccess::DeclarationParam(body, "version");
    if (!version.empty() && version != "1.0") {
        errors::ValidationError err = errors::NewValidationError(errors::kXMLMalformed, 1, 0);
        const std::string shown = textutil::CutRunes(version, 20);
        err.WithCustomMessages("Plik deklaruje wersję XML " + shown + ". Faktura KSeF musi być dokumentem XML 1.0.",
                               "File declares XML version " + shown + ". A KSeF invoice must be an XML 1.0 document.");
        err.WithRawMessage("unsupported XML version \"" + shown + "\"; only version 1.0 is supported");
        err.SuggestionPL =
            "Zapisz fakturę jako dokument XML 1.0 (deklaracja <?xml version=\"1.0\" encoding=\"UTF-8\"?>).";
        err.SuggestionEN =
            "Save the invoice as an XML 1.0 document (declaration <?xml version=\"1.0\" encoding=\"UTF-8\"?>).";
        return err;
    }
    const std::string_view encoding = xmlaccess::DeclarationParam(body, "encoding");
    if (encoding.empty() ? textutil::ToLower(body).find("encoding") == std::string::npos
                         : xmlaccess::IsUTF8EncodingName(encoding)) {
        return std::nullopt;
    }
    // An encoding without a quoted value names none.
    const std::string name = encoding.empty() ? "non-UTF-8" : textutil::ToLower(textutil::CutRunes(encoding, 40));
    errors::ValidationError err = errors::NewValidationError(errors::kEncodingNotUTF8, 1, 0);
    err.WithCustomMessages(
        "Plik deklaruje kodowanie " + name +
            ". KSeF wymaga UTF-8. Wyeksportuj ponownie fakturę z oprogramowania księgowego z kodowaniem UTF-8.",
        "File declares " + name +
            " encoding. KSeF requires UTF-8. Re-export the invoice from your accounting software with UTF-8 "
            "encoding selected.");
    return err;
}

std::string_view extractXMLDeclaration(std::string_view bytes) {
    if (!bytes.starts_with("<?xml") || bytes.size() < 6 ||
        (bytes[5] != ' ' && bytes[5] != '\t' && bytes[5] != '\n' && bytes[5] != '\r' && bytes[5] != '?')) {
        return {};
    }
    const std::size_t end = bytes.find("?>", 5);
    if (end == std::string_view::npos) {
        return {};
    }
    return bytes.substr(0, end + 2);
}

int parseNumber(std::string_view text) {
    // Line numbers of a 3 MiB file stay far below this; a longer run of digits
    // is not a line number and is cut off rather than overflowing.
    constexpr int kLimit = 100'000'000;
    int n = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (n >= kLimit) {
                break;
            }
            n = n * 10 + (c - '0');
        } else if ((c == ' ' || c == ':') && n == 0) {
            continue;
        } else {
            break;
        }
    }
    return n;
}

std::pair<int, int> extractLineColumn(std::string_view message) {
    const std::string lower = textutil::ToLower(message);
    const std::size_t at = lower.find("line ");
    if (at == std::string::npos) {
        return {0, 0};
    }
    const std::string_view afterLine = std::string_view(lower).substr(at + 5);
    const int line = parseNumber(afterLine);
    if (line <= 0) {
        return {0, 0};
    }
    const std::size_t col = afterLine.find("column ");
    if (col == std::string_view::npos) {
        return {line, 0};
    }
    const int column = parseNumber(afterLine.substr(col + 7));
    return {line, column > 0 ? column : 0};
}

}  // namespace valmoro::validator
