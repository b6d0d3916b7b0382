// The strict token reader: a hand-written byte scanner. Character data that needs
// no decoding is returned as a view of the input; only text with references or
// carriage returns is copied.
#include "xmlaccess/token_reader.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textutil/textutil.hpp"

namespace valmoro::xmlaccess {

namespace {

constexpr std::string_view kXMLNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXMLNSNamespace = "http://www.w3.org/2000/xmlns/";

// Bytes that may continue a name in the ASCII range (any byte >= 0x80 continues
// it too and is checked once the whole name is read).
constexpr bool nameByteRule(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == ':' || c == '.' || c == '-';
}

// Bytes of character data that need no decoding and end nothing: printable
// ASCII other than the markup characters, TAB and LF. Runs of them make up most
// of a document's text and white space.
constexpr bool plainTextByteRule(unsigned char c) {
    return (c >= 0x20 && c < 0x80 && c != '<' && c != '&' && c != '>' && c != ']' && c != '"' && c != '\'') ||
           c == '\t' || c == '\n';
}

// Both classes as one table, looked up once per byte in the reader's loops.
constexpr unsigned char kNameByte = 1;
constexpr unsigned char kPlainTextByte = 2;
constexpr unsigned char kNameOrHighByte = 4;  // a name byte or any byte >= 0x80
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        table[b] = static_cast<unsigned char>((nameByteRule(b) ? kNameByte : 0) |
                                              (plainTextByteRule(b) ? kPlainTextByte : 0) |
                                              (nameByteRule(b) || b >= 0x80 ? kNameOrHighByte : 0));
    }
    return table;
}();

constexpr bool isNameByte(unsigned char c) { return (kByteClass[c] & kNameByte) != 0; }
constexpr bool isPlainTextByte(unsigned char c) { return (kByteClass[c] & kPlainTextByte) != 0; }
constexpr bool isNameOrHighByte(unsigned char c) { return (kByteClass[c] & kNameOrHighByte) != 0; }

// The end of the run of plain text bytes (see plainTextByteRule) from i on: the
// first byte at or after i that is not one, or size.
std::size_t plainRunEnd(const unsigned char* data, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
    // Sixteen bytes at a time. As signed bytes, controls and non-ASCII bytes
    // are exactly those below 0x20; TAB and LF are plain among them.
    const __m128i space = _mm_set1_epi8(0x20);
    const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    while (i + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i control = _mm_andnot_si128(_mm_or_si128(is(v, '\t'), is(v, '\n')), _mm_cmplt_epi8(v, space));
        const __m128i markup =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(is(v, '<'), is(v, '&')), _mm_or_si128(is(v, '>'), is(v, ']'))),
                         _mm_or_si128(is(v, '"'), is(v, '\'')));
        const int mask = _mm_movemask_epi8(_mm_or_si128(control, markup));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    while (i < size && isPlainTextByte(data[i])) ++i;
    return i;
}

constexpr bool isSpaceByte(unsigned char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Length (1-4) of the well-formed UTF-8 sequence at s and its code point; 0 when
// the bytes are not UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included).
int decodeUTF8(const unsigned char* s, std::size_t avail, char32_t& rune) {
    const unsigned char c = s[0];
    if (c < 0x80) {
        rune = c;
        return 1;
    }
    auto cont = [&](std::size_t k, unsigned char lo, unsigned char hi) {
        return k < avail && s[k] >= lo && s[k] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) {
        if (!cont(1, 0x80, 0xBF)) return 0;
        rune = (char32_t(c & 0x1F) << 6) | (s[1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF)) return 0;
        rune = (char32_t(c & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF) || !cont(3, 0x80, 0xBF)) return 0;
        rune = (char32_t(c & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) |
               (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        return 4;
    }
    return 0;
}

// XML 1.0 Char production.
constexpr bool isXMLChar(char32_t r) {
    return r == 0x09 || r == 0x0A || r == 0x0D || (r >= 0x20 && r <= 0xD7FF) ||
           (r >= 0xE000 && r <= 0xFFFD) || (r >= 0x10000 && r <= 0x10FFFF);
}

// XML 1.0 (fifth edition) NameStartChar and NameChar.
constexpr bool isNameStartRune(char32_t r) {
    return r == ':' || (r >= 'A' && r <= 'Z') || r == '_' || (r >= 'a' && r <= 'z') ||
           (r >= 0xC0 && r <= 0xD6) || (r >= 0xD8 && r <= 0xF6) || (r >= 0xF8 && r <= 0x2FF) ||
           (r >= 0x370 && r <= 0x37D) || (r >= 0x37F && r <= 0x1FFF) ||
           (r >= 0x200C && r <= 0x200D) || (r >= 0x2070 && r <= 0x218F) ||
           (r >= 0x2C00 && r <= 0x2FEF) || (r >= 0x3001 && r <= 0xD7FF) ||
           (r >= 0xF900 && r <= 0xFDCF) || (r >= 0xFDF0 && r <= 0xFFFD) ||
           (r >= 0x10000 && r <= 0xEFFFF);
}

constexpr bool isNameRune(char32_t r) {
    return isNameStartRune(r) || r == '-' || r == '.' || (r >= '0' && r <= '9') || r == 0xB7 ||
           (r >= 0x300 && r <= 0x36F) || (r >= 0x203F && r <= 0x2040);
}

bool isXMLName(std::string_view name) {
    const auto* s = reinterpret_cast<const unsigned char*>(name.data());
    std::size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        char32_t r = 0;
        const int len = decodeUTF8(s + i, name.size() - i, r);
        if (len == 0) return false;
        if (first ? !isNameStartRune(r) : !isNameRune(r)) return false;
        first = false;
        i += static_cast<std::size_t>(len);
    }
    return !first;
}

std::string illegalCharMessage(char32_t r) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "illegal character code U+%04X", static_cast<unsigned>(r));
    return buf;
}

bool equalsIgnoreASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

TokenReader::TokenReader(std::string_view input)
    : data_(reinterpret_cast<const unsigned char*>(input.data())), size_(input.size()) {}

bool TokenReader::fail(std::string message) {
    if (!failed_) {
        failed_ = true;
        stopped_ = true;
        error_ = std::move(message);
        errorOffset_ = pos_ < size_ ? pos_ : size_;
    }
    return false;
}

bool TokenReader::failEOF() {
    pos_ = size_;
    return fail("unexpected EOF");
}

void TokenReader::markError(Token& token) const {
    token = Token();
    token.Kind = TokenKind::Error;
    token.Offset = errorOffset_;
}

void TokenReader::skipSpace() {
    while (pos_ < size_ && isSpaceByte(data_[pos_])) ++pos_;
}

// Every byte of [from, to) must be UTF-8 and an XML character.
bool TokenReader::checkChars(std::size_t from, std::size_t to) {
    std::size_t i = from;
    while (i < to) {
        const unsigned char c = data_[i];
        if (c >= 0x20 && c < 0x80) {
            ++i;
            continue;
        }
        char32_t r = 0;
        const int len = decodeUTF8(data_ + i, to - i, r);
        if (len == 0) {
            pos_ = i;
            return fail("invalid UTF-8");
        }
        if (!isXMLChar(r)) {
            pos_ = i;
            return fail(illegalCharMessage(r));
        }
        i += static_cast<std::size_t>(len);
    }
    return true;
}

// A name: a run of ASCII name bytes and non-ASCII bytes, then checked as an XML
// Name. Returns false without an error when no name starts here. `colon` is set
// to the position of the name's first ":" (npos without one) and `colons` to
// whether it has more than one.
bool TokenReader::readName(std::string_view& name, std::size_t& colon, bool& colons) {
    if (pos_ >= size_) return failEOF();
    const std::size_t start = pos_;
    if (!isNameOrHighByte(data_[start])) return false;
    // The bytes of the run OR-ed together tell whether any of them is not ASCII.
    unsigned char seen = data_[start];
    colon = std::string_view::npos;
    colons = false;
    std::size_t i = start;
    if (data_[i] == ':') colon = 0;
    for (++i; i < size_ && isNameOrHighByte(data_[i]); ++i) {
        seen |= data_[i];
        if (data_[i] == ':') {
            colons = colons || colon != std::string_view::npos;
            if (colon == std::string_view::npos) colon = i - start;
        }
    }
    pos_ = i;
    // A name is always followed by something: the input may not end in one.
    if (i >= size_) return failEOF();
    name = std::string_view(reinterpret_cast<const char*>(data_) + start, i - start);
    // Every ASCII name byte may continue a name; only the first needs a check.
    const unsigned char first = data_[start];
    const bool valid =
        seen < 0x80 ? !(first == '-' || first == '.' || (first >= '0' && first <= '9')) : isXMLName(name);
    if (!valid) {
        pos_ = start;
        return fail("invalid XML name: " + std::string(name));
    }
    return true;
}

bool TokenReader::readName(std::string_view& name) {
    std::size_t colon = 0;
    bool colons = false;
    return readName(name, colon, colons);
}

bool TokenReader::readQualifiedName(std::string_view& prefix, std::string_view& local) {
    std::string_view name;
    std::size_t colon = 0;
    bool colons = false;
    if (!readName(name, colon, colons)) return false;
    prefix = {};
    local = name;
    if (colon != std::string_view::npos && !colons && colon > 0 && colon + 1 < name.size()) {
        prefix = name.substr(0, colon);
        local = name.substr(colon + 1);
    }
    return true;
}

// One reference after "&" at index i (i points at "&"); appends its character and
// moves i past ";".
bool TokenReader::readEntity(std::size_t& i, std::string& out) {
    std::size_t j = i + 1;
    if (j >= size_) {
        pos_ = size_;
        return failEOF();
    }
    if (data_[j] == '#') {
        ++j;
        if (j >= size_) return failEOF();
        int base = 10;
        if (data_[j] == 'x') {
            base = 16;
            ++j;
        }
        const std::size_t digitsStart = j;
        std::uint64_t value = 0;
        bool overflow = false;
        while (j < size_) {
            const unsigned char c = data_[j];
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (base == 16 && c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (base == 16 && c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) break;
            if (value > (UINT64_MAX - static_cast<unsigned>(digit)) / static_cast<unsigned>(base)) {
                overflow = true;
            } else {
                value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
            }
            ++j;
        }
        if (j >= size_) return failEOF();
        if (data_[j] != ';' || j == digitsStart || overflow || value > 0x10FFFF) {
            pos_ = i;
            return fail("invalid character entity " +
                        std::string(reinterpret_cast<const char*>(data_) + i, j - i + (data_[j] == ';')));
        }
        const auto r = static_cast<char32_t>(value);
        if (!isXMLChar(r)) {
            pos_ = i;
            return fail(illegalCharMessage(r));
        }
        textutil::AppendRune(out, r);
        i = j + 1;
        return true;
    }
    static constexpr struct {
        std::string_view name;
        char ch;
    } kEntities[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
    const std::string_view rest(reinterpret_cast<const char*>(data_) + j, size_ - j);
    for (const auto& e : kEntities) {
        if (rest.substr(0, e.name.size()) == e.name) {
            out.push_back(e.ch);
            i = j + e.name.size();
            return true;
        }
    }
    // Anything else is an undefined entity or a malformed reference; tell an input
    // that ends inside it apart for a clearer message.
    std::size_t k = j;
    while (k < size_ && (data_[k] >= 0x80 || isNameByte(data_[k]))) ++k;
    if (k >= size_) return failEOF();
    pos_ = i;
    return fail("invalid character entity " +
                std::string(reinterpret_cast<const char*>(data_) + i, k - i + (data_[k] == ';')));
}

// Where element text at pos_ starts reading: text that opens with CR LF (the
// line break after a tag, in a file saved with CR LF line ends) reads as its
// LF on, so it is a view of the input one byte further on.
std::size_t TokenReader::textStart() const {
    return pos_ + 1 < size_ && data_[pos_] == '\r' && data_[pos_ + 1] == '\n' ? pos_ + 1 : pos_;
}

// Most text is plain bytes up to the next tag, often after the CR LF of a line
// break: read here as a view of the input. False, with nothing read, for any
// other text.
bool TokenReader::readPlainText(std::string_view& out) {
    const std::size_t start = textStart();
    const std::size_t end = plainRunEnd(data_, start, size_);
    if (end >= size_ || data_[end] != '<') return false;
    out = std::string_view(reinterpret_cast<const char*>(data_) + start, end - start);
    pos_ = end;
    return true;
}

// Character data from pos_: element text (quote 0, ends before "<" or at the end
// of the input), a quoted attribute value (ends after the quote) or the inside of
// a CDATA section (ends after "]]>"). The result is a view of the input when
// nothing had to be decoded, else a view of `buffer`.
bool TokenReader::readText(char quote, bool cdata, std::string& buffer, std::string_view& out) {
    const std::size_t start = quote == 0 && !cdata ? textStart() : pos_;
    bool copying = false;
    std::size_t i = start;
    // The two previous raw bytes, for "]]>"; a reference resets them.
    unsigned char b0 = 0, b1 = 0;
    auto startCopy = [&] {
        if (!copying) {
            buffer.assign(reinterpret_cast<const char*>(data_) + start, i - start);
            copying = true;
        }
    };
    std::size_t end = 0;  // end of the raw text (exclusive) when not copying
    while (true) {
        if (i >= size_) {
            if (cdata || quote != 0) {
                pos_ = size_;
                return failEOF();
            }
            end = i;
            pos_ = i;
            break;
        }
        // A run of plain bytes at once; a line feed right after a carriage return
        // is left to the byte-by-byte path, which drops it.
        if (isPlainTextByte(data_[i]) && !(data_[i] == '\n' && b1 == '\r')) {
            const std::size_t j = plainRunEnd(data_, i + 1, size_);
            if (copying) buffer.append(reinterpret_cast<const char*>(data_) + i, j - i);
            b0 = j - i >= 2 ? data_[j - 2] : b1;
            b1 = data_[j - 1];
            i = j;
            continue;
        }
        const unsigned char b = data_[i];
        if (b == '>' && b0 == ']' && b1 == ']' && quote == 0) {
            if (cdata) {
                if (copying) {
                    buffer.resize(buffer.size() - 2);
                } else {
                    end = i - 2;
                }
                pos_ = i + 1;
                break;
            }
            pos_ = i - 2;
            return fail("unescaped ]]> not in CDATA section");
        }
        if (b == '<' && !cdata) {
            if (quote != 0) {
                pos_ = i;
                return fail("unescaped < inside quoted string");
            }
            end = i;
            pos_ = i;
            break;
        }
        if (quote != 0 && b == static_cast<unsigned char>(quote)) {
            end = i;
            pos_ = i + 1;
            break;
        }
        if (b == '&' && !cdata) {
            startCopy();
            if (!readEntity(i, buffer)) return false;
            b0 = b1 = 0;
            continue;
        }
        if (b == '\r') {
            startCopy();
            buffer.push_back('\n');
            b0 = b1;
            b1 = b;
            ++i;
            continue;
        }
        if (b == '\n' && b1 == '\r') {
            // Already written as the line feed of the carriage return.
            b0 = b1;
            b1 = b;
            ++i;
            continue;
        }
        if (b >= 0x20 && b < 0x80) {
            if (copying) buffer.push_back(static_cast<char>(b));
            b0 = b1;
            b1 = b;
            ++i;
            continue;
        }
        char32_t r = 0;
        const int len = decodeUTF8(data_ + i, size_ - i, r);
        if (len == 0) {
            pos_ = i;
            return fail("invalid UTF-8");
        }
        if (!isXMLChar(r)) {
            pos_ = i;
            return fail(illegalCharMessage(r));
        }
        if (copying) buffer.append(reinterpret_cast<const char*>(data_) + i, static_cast<std::size_t>(len));
        b0 = b1;
        b1 = data_[i + static_cast<std::size_t>(len) - 1];
        i += static_cast<std::size_t>(len);
    }
    if (copying) {
        out = buffer;
    } else {
        out = std::string_view(reinterpret_cast<const char*>(data_) + start, end - start);
    }
    return true;
}

std::string_view TokenReader::resolveNamespace(std::string_view prefix, std::string_view local) const {
    if (prefix == "xmlns") return prefix;
    if (prefix.empty() && local == "xmlns") return {};
    std::string_view space = prefix == "xml" ? kXMLNamespace : prefix;
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (it->Prefix == space) return it->Namespace;
    }
    return space;
}

std::string_view TokenReader::StartNamespace(const Token& start) const {
    // An unbound prefix resolves to itself for matching end tags; it names no namespace.
    const std::string_view space = resolveNamespace(start.Prefix, start.Local);
    return !start.Prefix.empty() && space.data() == start.Prefix.data() ? std::string_view() : space;
}

Token TokenReader::SkipElement() {
    const std::size_t depth = open_.size();
    while (true) {
        Token token = Next();
        if (token.Kind == TokenKind::End || token.Kind == TokenKind::Error) return token;
        if (token.Kind == TokenKind::EndElement && open_.size() < depth) return token;
    }
}

bool TokenReader::readStartTag(Token& token) {
    const std::size_t tagStart = pos_;
    ++pos_;  // "<"
    std::string_view prefix, local;
    if (!readQualifiedName(prefix, local)) {
        return failed_ ? false : fail("expected element name after <");
    }
    const std::size_t bindingsBefore = bindings_.size();
    bool empty = false;
    while (true) {
        skipSpace();
        if (pos_ >= size_) return failEOF();
        const unsigned char c = data_[pos_];
        if (c == '/') {
            ++pos_;
            if (pos_ >= size_) return failEOF();
            if (data_[pos_] != '>') return fail("expected /> in element");
            ++pos_;
            empty = true;
            break;
        }
        if (c == '>') {
            ++pos_;
            break;
        }
        std::string_view attrPrefix, attrLocal;
        if (!readQualifiedName(attrPrefix, attrLocal)) {
            return failed_ ? false : fail("expected attribute name in element");
        }
        skipSpace();
        if (pos_ >= size_) return failEOF();
        if (data_[pos_] != '=') return fail("attribute name without = in element");
        ++pos_;
        skipSpace();
        if (pos_ >= size_) return failEOF();
        const unsigned char q = data_[pos_];
        if (q != '"' && q != '\'') return fail("unquoted or missing attribute value in element");
        ++pos_;
        std::string_view value;
        if (!readText(static_cast<char>(q), false, attrBuffer_, value)) return false;
        // A declaration that namespaces forbid (a prefix bound to no name, a
        // binding to the xml or xmlns namespace) binds nothing: libxml2 reports
        // it and keeps the binding in scope, and the reader resolves names as
        // libxml2 does, so that both take the same elements for a signature.
        const bool reserved = value == kXMLNamespace || value == kXMLNSNamespace;
        if (attrPrefix == "xmlns") {
            if (!value.empty() && !reserved) bindings_.push_back({attrLocal, std::string(value)});
        } else if (attrPrefix.empty() && attrLocal == "xmlns") {
            if (!reserved) bindings_.push_back({std::string_view(), std::string(value)});
        }
    }
    open_.push_back({prefix, local, bindingsBefore});
    closePending_ = empty;
    token.Kind = TokenKind::StartElement;
    token.Prefix = prefix;
    token.Local = local;
    token.Offset = tagStart;
    return true;
}

bool TokenReader::readEndTag(Token& token) {
    const std::size_t tagStart = pos_;
    // Most end tags repeat their start tag's name byte for byte and close right
    // after it: the name was checked at the start tag.
    if (!open_.empty()) {
        const OpenElement& top = open_.back();
        const std::string_view name =
            top.Prefix.empty() ? top.Local
                               : std::string_view(top.Prefix.data(),
                                                  static_cast<std::size_t>(top.Local.data() + top.Local.size() -
                                                                           top.Prefix.data()));
        const std::size_t close = tagStart + 2 + name.size();
        if (close < size_ && data_[close] == '>' && std::memcmp(data_ + tagStart + 2, name.data(), name.size()) == 0) {
            pos_ = close + 1;
            bindings_.resize(top.BindingsBefore);
            token.Kind = TokenKind::EndElement;
            token.Prefix = top.Prefix;
            token.Local = top.Local;
            token.Offset = tagStart;
            open_.pop_back();
            return true;
        }
    }
    pos_ += 2;  // "</"
    std::string_view prefix, local;
    if (!readQualifiedName(prefix, local)) {
        return failed_ ? false : fail("expected element name after </");
    }
    skipSpace();
    if (pos_ >= size_) return failEOF();
    if (data_[pos_] != '>') {
        return fail("invalid characters between </" + std::string(local) + " and >");
    }
    ++pos_;
    if (open_.empty()) {
        pos_ = tagStart;
        return fail("unexpected end element </" + std::string(local) + ">");
    }
    const OpenElement& top = open_.back();
    if (top.Local != local) {
        pos_ = tagStart;
        return fail("element <" + std::string(top.Local) + "> closed by </" + std::string(local) + ">");
    }
    if (top.Prefix != prefix) {
        // Different prefixes may still name the same namespace.
        const std::string_view startSpace = resolveNamespace(top.Prefix, top.Local);
        const std::string_view endSpace = resolveNamespace(prefix, local);
        if (startSpace != endSpace) {
            pos_ = tagStart;
            return fail("element <" + std::string(top.Local) + "> in space " + std::string(startSpace) +
                        " closed by </" + std::string(local) + "> in space " + std::string(endSpace));
        }
    }
    bindings_.resize(top.BindingsBefore);
    open_.pop_back();
    token.Kind = TokenKind::EndElement;
    token.Prefix = prefix;
    token.Local = local;
    token.Offset = tagStart;
    return true;
}

// "<?target ...?>". A target "xml" is the XML declaration and is checked.
bool TokenReader::skipProcessingInstruction() {
    const std::size_t start = pos_;
    pos_ += 2;  // "<?"
    std::string_view target;
    if (!readName(target)) {
        return failed_ ? false : fail("expected target name after <?");
    }
    skipSpace();
    const std::size_t bodyStart = pos_;
    const std::string_view rest(reinterpret_cast<const char*>(data_) + bodyStart, size_ - bodyStart);
    const std::size_t close = rest.find("?>");
    if (close == std::string_view::npos) return failEOF();
    const std::string_view body = rest.substr(0, close);
    if (!checkChars(start, bodyStart + close)) return false;
    if (target == "xml") {
        const std::string_view version = DeclarationParam(body, "version");
        if (!version.empty() && version != "1.0") {
            pos_ = start;
            return fail("unsupported version \"" + std::string(version) + "\"; only version 1.0 is supported");
        }
        const std::string_view encoding = DeclarationParam(body, "encoding");
        if (!encoding.empty() && !IsUTF8EncodingName(encoding)) {
            pos_ = start;
            return fail("encoding \"" + std::string(encoding) + "\" declared; only UTF-8 is supported");
        }
    }
    instructions_.push_back({start, target});
    pos_ = bodyStart + close + 2;
    return true;
}

// A declaration such as <!DOCTYPE ...>, from the byte after "<!": quoted text and
// nested <...> pairs do not end it, comments inside it are skipped.
bool TokenReader::skipDirective(std::size_t from) {
    std::size_t i = from + 1;  // the first byte is taken as it is
    unsigned char inQuote = 0;
    long depth = 0;
    while (true) {
        if (i >= size_) return failEOF();
        unsigned char b = data_[i++];
        if (inQuote == 0 && b == '>' && depth == 0) break;
        bool again = true;
        while (again) {
            again = false;
            if (b == inQuote) {
                inQuote = 0;
            } else if (inQuote != 0) {
                // inside quotes nothing counts
            } else if (b == '\'' || b == '"') {
                inQuote = b;
            } else if (b == '>') {
                --depth;
            } else if (b == '<') {
                static constexpr char kOpen[] = "!--";
                bool comment = true;
                for (int k = 0; k < 3; ++k) {
                    if (i >= size_) return failEOF();
                    b = data_[i++];
                    if (b != static_cast<unsigned char>(kOpen[k])) {
                        ++depth;
                        comment = false;
                        again = true;  // look at this byte again
                        break;
                    }
                }
                if (comment) {
                    unsigned char c0 = 0, c1 = 0;
                    while (true) {
                        if (i >= size_) return failEOF();
                        const unsigned char c = data_[i++];
                        if (c0 == '-' && c1 == '-' && c == '>') break;
                        c0 = c1;
                        c1 = c;
                    }
                }
            }
        }
    }
    if (!checkChars(from, i)) return false;
    pos_ = i;
    return true;
}

// "<!": a comment (skipped), a CDATA section (character data) or a declaration
// (skipped). `produced` tells whether `token` was filled.
bool TokenReader::readMarkupDeclaration(Token& token, bool& produced) {
    produced = false;
    const std::size_t start = pos_;
    pos_ += 2;  // "<!"
    if (pos_ >= size_) return failEOF();
    const unsigned char b = data_[pos_];
    if (b == '-') {
        ++pos_;
        if (pos_ >= size_) return failEOF();
        if (data_[pos_] != '-') return fail("invalid sequence <!- not part of <!--");
        ++pos_;
        const std::string_view rest(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
        const std::size_t dashes = rest.find("--");
        if (dashes == std::string_view::npos || dashes + 2 >= rest.size()) return failEOF();
        if (rest[dashes + 2] != '>') {
            pos_ += dashes;
            return fail("invalid sequence \"--\" not allowed in comments");
        }
        if (!checkChars(pos_, pos_ + dashes)) return false;
        pos_ += dashes + 3;
        return true;
    }
    if (b == '[') {
        ++pos_;
        static constexpr std::string_view kCDATA = "CDATA[";
        for (char expected : kCDATA) {
            if (pos_ >= size_) return failEOF();
            if (data_[pos_] != static_cast<unsigned char>(expected)) return fail("invalid <![ sequence");
            ++pos_;
        }
        std::string_view text;
        if (!readText(0, true, textBuffer_, text)) return false;
        token.Kind = TokenKind::CharData;
        token.Text = text;
        token.Offset = start;
        produced = true;
        return true;
    }
    return skipDirective(pos_);
}

// One Token for every way out, so that it is built where the caller keeps it
// rather than copied there.
Token TokenReader::Next() {
    Token token;
    if (stopped_) {
        if (failed_) {
            markError(token);
        } else {
            token.Offset = size_;
        }
        return token;
    }
    if (closePending_) {
        closePending_ = false;
        const OpenElement top = open_.back();
        bindings_.resize(top.BindingsBefore);
        open_.pop_back();
        token.Kind = TokenKind::EndElement;
        token.Prefix = top.Prefix;
        token.Local = top.Local;
        token.Offset = pos_;
        return token;
    }
    bool read = true;
    while (true) {
        if (pos_ >= size_) {
            if (open_.empty()) {
                stopped_ = true;
                token.Offset = size_;
                return token;
            }
            read = failEOF();
            break;
        }
        if (data_[pos_] != '<') {
            token.Offset = pos_;
            std::string_view text;
            read = readPlainText(text) || readText(0, false, textBuffer_, text);
            token.Kind = TokenKind::CharData;
            token.Text = text;
            break;
        }
        if (pos_ + 1 >= size_) {
            read = failEOF();
            break;
        }
        const unsigned char next = data_[pos_ + 1];
        if (next == '/') {
            read = readEndTag(token);
            break;
        }
        if (next == '?') {
            if (!skipProcessingInstruction()) {
                read = false;
                break;
            }
            continue;
        }
        if (next == '!') {
            bool produced = false;
            read = readMarkupDeclaration(token, produced);
            if (!read || produced) break;
            continue;
        }
        read = readStartTag(token);
        break;
    }
    if (!read) markError(token);
    return token;
}

std::string FirstStartTagLocalName(std::string_view bytes) { return FirstStartTagName(bytes).Local; }

ElementName FirstStartTagName(std::string_view bytes) {
    TokenReader reader(bytes);
    while (true) {
        const Token t = reader.Next();
        if (t.Kind == TokenKind::StartElement) return {std::string(t.Local), std::string(reader.StartNamespace(t))};
        if (t.Kind == TokenKind::End || t.Kind == TokenKind::Error) return {};
    }
}

std::string_view DeclarationParam(std::string_view body, std::string_view param) {
    std::size_t from = 0;
    while (true) {
        const std::size_t at = body.find(param, from);
        if (at == std::string_view::npos) return {};
        from = at + 1;
        // The whole name: "encoding", not the end of "xencoding".
        if (at > 0 && body[at - 1] != ' ' && body[at - 1] != '\t' && body[at - 1] != '\n' && body[at - 1] != '\r') {
            continue;
        }
        std::size_t i = at + param.size();
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
        if (i == body.size() || body[i] != '=') continue;
        ++i;
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
        if (i == body.size() || (body[i] != '"' && body[i] != '\'')) return {};
        const std::size_t close = body.find(body[i], i + 1);
        if (close == std::string_view::npos) return {};
        return body.substr(i + 1, close - i - 1);
    }
}

bool IsUTF8EncodingName(std::string_view name) {
    return equalsIgnoreASCIICase(name, "utf-8") || equalsIgnoreASCIICase(name, "utf8");
}

}  // namespace valmoro::xmlaccess
