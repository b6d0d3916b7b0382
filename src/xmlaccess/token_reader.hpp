// A strict streaming XML token reader of our own, separate from libxml2: start and
// end tags with their local names and character data, read in one forward pass
// without recursion. The business rules read invoices through it and the
// structural check takes the root element's name from it.
//
// Strictness (the first problem stops the reader for good):
//   - UTF-8 only: a byte sequence that is not UTF-8, or a character outside the
//     XML 1.0 Char production (C0 controls other than TAB/LF/CR, U+FFFE, U+FFFF),
//     anywhere in the input, also when written as a character reference;
//   - only the five predefined entities and decimal (&#N;) or lower-case hex
//     (&#xN;) character references;
//   - end tags must match their start tags (same local name and the same
//     namespace, prefixes resolved through xmlns declarations), and the input must
//     not end inside an element;
//   - names follow the XML 1.0 Name production; attributes need "=" and a quoted
//     value without "<";
//   - "--" only as the end of a comment, "]]>" never in text outside CDATA;
//   - a processing instruction with the target "xml" must not declare a version
//     other than 1.0 or an encoding other than UTF-8 (IsUTF8EncodingName).
// Like a common streaming decoder it accepts several top-level elements, text
// outside the root and a declaration anywhere; DOCTYPE is skipped, not used.
// CR and CR LF become LF in character data and attribute values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::xmlaccess {

// The namespace of the XML Signature standard (2000/09). A signature enveloped
// in an invoice is set aside by the structural check and passed over by the
// business rules: it signs the invoice and is no part of it.
inline constexpr std::string_view kXMLSignatureNamespace = "http://www.w3.org/2000/09/xmldsig#";

enum class TokenKind : unsigned char {
    StartElement,
    EndElement,  // also produced, right after its start, for an empty-element tag <a/>
    CharData,    // text or a CDATA section, references resolved
    End,         // the input ended cleanly
    Error,       // the reader stopped; ErrorMessage says why
};

struct Token {
    TokenKind Kind = TokenKind::End;
    // Start and end tags: the name after the prefix, and the prefix as written
    // ("" without one; a name with several colons or an empty part is all local).
    std::string_view Local;
    std::string_view Prefix;
    // Character data; valid until the next call of Next().
    std::string_view Text;
    // Byte offset of the token's first byte ("<" of a tag, first byte of text).
    std::size_t Offset = 0;
};

class TokenReader {
public:
    // The input must outlive the reader and every token it returns.
    explicit TokenReader(std::string_view input);

    // The next token. Comments, processing instructions and DOCTYPE declarations
    // are checked and passed over. After End or Error every call repeats it.
    Token Next();

    // Why the reader stopped ("" unless Next() returned Error) and where.
    const std::string& ErrorMessage() const { return error_; }
    std::size_t ErrorOffset() const { return errorOffset_; }
    // Number of elements open after the last token.
    std::size_t Depth() const { return open_.size(); }
    // Offset just past the last token read (past the ">" of a tag).
    std::size_t Consumed() const { return pos_; }
    // The namespace name of the element of `start`, the StartElement token just
    // returned, as its prefix resolves through the xmlns declarations in scope
    // (its own included); "" for none.
    std::string_view StartNamespace(const Token& start) const;
    // Whether `start`, the StartElement token just returned, opens an enveloped
    // XML signature: an element Signature of the XML Signature namespace below
    // the root.
    // (Defined here: the rules' index asks it of every start tag, and the
    // local name alone rules out nearly all of them.)
    bool OpensSignature(const Token& start) const {
        return start.Local == "Signature" && open_.size() > 1 && StartNamespace(start) == kXMLSignatureNamespace;
    }
    // Reads past the element whose start tag was just returned, all it holds
    // included, and returns its end tag; End or Error when the input ends or
    // the reader stops first.
    Token SkipElement();

    // A processing instruction read and passed over: where its "<?" stands
    // and its target.
    struct Instruction {
        std::size_t Offset;
        std::string_view Target;
    };
    // Those read so far, in document order, an XML declaration included.
    const std::vector<Instruction>& Instructions() const { return instructions_; }

private:
    struct OpenElement {
        std::string_view Prefix;
        std::string_view Local;
        std::size_t BindingsBefore;
    };
    struct Binding {
        std::string_view Prefix;
        std::string Namespace;
    };

    bool fail(std::string message);
    bool failEOF();
    void markError(Token& token) const;  // makes token the error token
    std::size_t textStart() const;
    bool readPlainText(std::string_view& out);
    bool readText(char quote, bool cdata, std::string& buffer, std::string_view& out);
    bool readEntity(std::size_t& i, std::string& out);
    bool readName(std::string_view& name);
    bool readName(std::string_view& name, std::size_t& colon, bool& colons);
    bool readQualifiedName(std::string_view& prefix, std::string_view& local);
    void skipSpace();
    bool checkChars(std::size_t from, std::size_t to);
    bool readStartTag(Token& token);
    bool readEndTag(Token& token);
    bool skipProcessingInstruction();
    bool readMarkupDeclaration(Token& token, bool& produced);
    bool skipDirective(std::size_t from);
    std::string_view resolveNamespace(std::string_view prefix, std::string_view local) const;

    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool closePending_ = false;
    bool stopped_ = false;  // End or Error reached
    bool failed_ = false;
    std::string error_;
    std::size_t errorOffset_ = 0;
    std::vector<OpenElement> open_;
    std::vector<Binding> bindings_;
    std::string textBuffer_;
    std::string attrBuffer_;
    std::vector<Instruction> instructions_;
};

// Local name of the first start tag; "" when the input ends or the reader stops
// before one.
std::string FirstStartTagLocalName(std::string_view bytes);

// The first start tag's local name and namespace; both "" when the input ends
// or the reader stops before one.
struct ElementName {
    std::string Local;
    std::string Namespace;
};
ElementName FirstStartTagName(std::string_view bytes);

// The XML declaration as every reader of an invoice reads it, the structural
// check included.
// The value of `param` in a declaration body ("version", "encoding"): the
// quoted text after the name, "=" and optional white space; "" when absent.
std::string_view DeclarationParam(std::string_view body, std::string_view param);
// "UTF-8" or "UTF8", in any letter case.
bool IsUTF8EncodingName(std::string_view name);

}  // namespace valmoro::xmlaccess
