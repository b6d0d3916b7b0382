// The strict token reader: what it yields for well-formed snippets, where it stops
// on malformed ones, and that deep nesting cannot exhaust the stack.
#include "xmlaccess/token_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace valmoro::xmlaccess {
namespace {

// "S:name" / "E:name" (with "p|" before a prefixed name), "C:text", then "END" or "ERR".
std::string Dump(std::string_view input) {
    // Dump reads tokens until the first End or Error and returns at once, so every dump ends in
    // exactly one END or ERR and Next is never called past it.
    TokenReader reader(input);
    std::string out;
    while (true) {
        const Token t = reader.Next();
        // The space goes before each entry except the first, so empty input dumps as plain "END".
        if (!out.empty()) out += ' ';
        switch (t.Kind) {
        case TokenKind::StartElement:
        case TokenKind::EndElement:
            out += t.Kind == TokenKind::StartElement ? "S:" : "E:";
            // A "p|" appears only when the reader reports a non-empty prefix; per the table,
            // "<:d/>" and "<e:/>" keep the whole name as local, so they dump as "S::d" and "S:e:"
            // with no bar.
            if (!t.Prefix.empty()) out += std::string(t.Prefix) + "|";
            out += t.Local;
            break;
        case TokenKind::CharData:
            out += "C:" + std::string(t.Text);
            break;
        case TokenKind::End:
            return out + "END";
        case TokenKind::Error:
            return out + "ERR";
        }
    }
}

// One table row: name labels the row in test output, input is the XML text, and want is the exact
// string Dump must produce for it.
struct Case {
    const char* name;
    std::string input;
    std::string want;
};

// GoogleTest finds this PrintTo by argument-dependent lookup in the same namespace and uses it to
// print a parameter, so a row shows up by its name and not as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Every row given to an INSTANTIATE_TEST_SUITE_P below becomes its own instance of the Tokens
// test.
class TokenReaderTable : public ::testing::TestWithParam<Case> {};

TEST_P(TokenReaderTable, Tokens) {
    // The row name is streamed into the failure message so a mismatch points at the row.
    EXPECT_EQ(Dump(GetParam().input), GetParam().want) << GetParam().name;
}

// Every expected dump here ends in END. Line breaks are normalised: "1\r\n2\r3\n\r4" becomes
// "1\n2\n3\n\n4", because CR LF and a lone CR each turn into one LF, and LF followed by CR gives
// two LFs. A CR written as &#13; stays a CR.
const Case kWellFormed[] = {
    {"element with text", "<a>x</a>", "S:a C:x E:a END"},
    {"empty-element tag", "<a/>", "S:a E:a END"},
    {"prefix split off", "<p:a xmlns:p=\"u\"><p:b>1</p:b></p:a>", "S:p|a S:p|b C:1 E:p|b E:p|a END"},
    {"own text split by child", "<a>1<b>9</b>2</a>", "S:a C:1 S:b C:9 E:b C:2 E:a END"},
    {"predefined entities", "<a>&lt;&gt;&amp;&apos;&quot;</a>", "S:a C:<>&'\" E:a END"},
    {"character references", "<a>&#65;&#x42;&#x1F600;</a>", "S:a C:AB\xF0\x9F\x98\x80 E:a END"},
    {"CR and CRLF become LF", "<a>1\r\n2\r3\n\r4</a>", "S:a C:1\n2\n3\n\n4 E:a END"},
    {"reference to CR is kept", "<a>&#13;</a>", "S:a C:\r E:a END"},
    {"line breaks of a CR LF file", "<a>\r\n\t<b>1</b>\r\n</a>\r\n", "S:a C:\n\t S:b C:1 E:b C:\n E:a C:\n END"},
    {"CR LF text with a later CR", "<a>\r\nx\ry\r\n</a>", "S:a C:\nx\ny\n E:a END"},
    {"CR LF text with a reference", "<a>\r\n&amp;</a>", "S:a C:\n& E:a END"},
    {"two line breaks of a CR LF file", "<a>\r\n\r\n<b/></a>", "S:a C:\n\n S:b E:b E:a END"},
    {"text that ends the input", "<a/>\r\n", "S:a E:a C:\n END"},
    {"names with several colons or an empty part are all local", "<a:b:c><:d/><e:/></a:b:c>",
     "S:a:b:c S::d E::d S:e: E:e: E:a:b:c END"},
    {"CDATA taken literally", "<a><![CDATA[x<y&z]]]></a>", "S:a C:x<y&z] E:a END"},
    {"comment skipped", "<a>1<!-- <b> -->2</a>", "S:a C:1 C:2 E:a END"},
    {"empty comment", "<a><!----></a>", "S:a E:a END"},
    {"declaration and instruction skipped",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?pi data?><a/>", "S:a E:a END"},
    {"encoding in any letter case", "<?xml version='1.0' encoding='Utf-8'?><a/>", "S:a E:a END"},
    // The structural check takes both spellings; so does the reader of the rules.
    {"encoding name without hyphen", "<?xml version=\"1.0\" encoding = \"UTF8\"?><a/>", "S:a E:a END"},
    {"declaration without quotes is not read", "<?xml version=2.0?><a/>", "S:a E:a END"},
    {"DOCTYPE with internal subset skipped", "<!DOCTYPE a [<!ENTITY e \"x\"><!-- > -->]><a/>",
     "S:a E:a END"},
    {"attributes in both quotes", "<a x=\"1\" y='2' z = \"&amp;\"/>", "S:a E:a END"},
    {"white space in end tag", "<a></a\n>", "S:a E:a END"},
    {"same namespace under another prefix", "<p:a xmlns:p=\"u\" xmlns:q=\"u\"></q:a>", "S:p|a E:q|a END"},
    {"default namespace matches prefix", "<a xmlns=\"u\" xmlns:p=\"u\"></p:a>", "S:a E:p|a END"},
    {"unbound prefix matches itself", "<p:a></p:a>", "S:p|a E:p|a END"},
    {"several colons make one local name", "<a:b:c></a:b:c>", "S:a:b:c E:a:b:c END"},
    {"several top-level elements", "<a/>x<b/>", "S:a E:a C:x S:b E:b END"},
    {"non-ASCII names and text", "<\xC5\xBC\xC3\xB3\xC5\x82w>\xC5\xBC</\xC5\xBC\xC3\xB3\xC5\x82w>",
     "S:\xC5\xBC\xC3\xB3\xC5\x82w C:\xC5\xBC E:\xC5\xBC\xC3\xB3\xC5\x82w END"},
    {"legal discouraged characters", "<a>\xC2\x85&#x7F;\xEF\xB7\x90</a>", "S:a C:\xC2\x85\x7F\xEF\xB7\x90 E:a END"},
    {"empty input", "", "END"},
    // Runs of plain text are scanned sixteen bytes at a time where the processor
    // allows: what ends a run at several places of a block and after whole
    // blocks, and a run that ends with the input.
    {"long plain text", "<a>0123456789abcdef0123456789abcdef!</a>", "S:a C:0123456789abcdef0123456789abcdef! E:a END"},
    {"long text with a reference after a block", "<a>0123456789abcdef&amp;0123456789abcdef</a>",
     "S:a C:0123456789abcdef&0123456789abcdef E:a END"},
    {"long text with quotes, > and ] inside a block", "<a>0123456'89\"bcdef>0123]56789abcdef</a>",
     "S:a C:0123456'89\"bcdef>0123]56789abcdef E:a END"},
    {"long text with a CR in a block", "<a>0123456789abcde\r\n0123456789abcdef</a>",
     "S:a C:0123456789abcde\n0123456789abcdef E:a END"},
    {"long text with TAB, LF and DEL", "<a>\t\n\x7f" "3456789abcdef\t\n\x7f" "3456789abcdef</a>",
     "S:a C:\t\n\x7f" "3456789abcdef\t\n\x7f" "3456789abcdef E:a END"},
    {"long text with non-ASCII inside a block", "<a>0123456789ab\xC5\x82" "ef0123456789abcdef</a>",
     "S:a C:0123456789ab\xC5\x82" "ef0123456789abcdef E:a END"},
    {"long text that ends the input", "<a/>0123456789abcdef0123456789abcdef",
     "S:a E:a C:0123456789abcdef0123456789abcdef END"},
};
// Rows from this table run under the WellFormed prefix.
INSTANTIATE_TEST_SUITE_P(WellFormed, TokenReaderTable, ::testing::ValuesIn(kWellFormed));

// Every expected dump here ends in ERR, after the tokens read before the fault. For "<a><b>1</a>",
// S:a, S:b and C:1 still come out. When the fault is inside text, as in "<a>a & b</a>", no C token
// comes out for that run of text.
const Case kMalformed[] = {
    {"mismatched end tag", "<a><b>1</a>", "S:a S:b C:1 ERR"},
    {"end tag without start", "</a>", "ERR"},
    {"input ends inside element", "<a>x", "S:a C:x ERR"},
    {"input ends inside tag", "<a", "ERR"},
    {"undefined entity", "<a>&nbsp;</a>", "S:a ERR"},
    {"entity without semicolon", "<a>&amp</a>", "S:a ERR"},
    {"bare ampersand", "<a>a & b</a>", "S:a ERR"},
    {"upper-case X in reference", "<a>&#X41;</a>", "S:a ERR"},
    {"empty reference", "<a>&#;</a>", "S:a ERR"},
    {"reference beyond Unicode", "<a>&#x110000;</a>", "S:a ERR"},
    {"reference to NUL", "<a>&#0;</a>", "S:a ERR"},
    {"reference to surrogate", "<a>&#xD800;</a>", "S:a ERR"},
    {"reference to U+FFFE", "<a>&#xFFFE;</a>", "S:a ERR"},
    {"control character", "<a>x\x01</a>", "S:a ERR"},
    {"control character in a long text", "<a>0123456789abcdef0123\x1f" "56789abcdef</a>", "S:a ERR"},
    {"U+FFFF written directly", "<a>\xEF\xBF\xBF</a>", "S:a ERR"},
    {"invalid UTF-8 byte", "<a>\xFF</a>", "S:a ERR"},
    {"overlong UTF-8", "<a>\xC0\x80</a>", "S:a ERR"},
    {"UTF-8 surrogate", "<a>\xED\xA0\x80</a>", "S:a ERR"},
    {"control character in comment", "<a><!-- \x01 --></a>", "S:a ERR"},
    {"double hyphen in comment", "<a><!-- a--b --></a>", "S:a ERR"},
    {"]]> in text", "<a>]]></a>", "S:a ERR"},
    {"unterminated CDATA", "<a><![CDATA[x", "S:a ERR"},
    {"bad CDATA opening", "<a><![CDAT[x]]></a>", "S:a ERR"},
    {"version 1.1", "<?xml version=\"1.1\"?><a/>", "ERR"},
    {"version with blanks around =", "<?xml version = \"2.0\"?><a/>", "ERR"},
    {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a>x</a>", "ERR"},
    {"declaration later in the document", "<a/><?xml version=\"1.1\"?>", "S:a E:a ERR"},
    {"unquoted attribute", "<a x=1/>", "ERR"},
    {"attribute without value", "<a x/>", "ERR"},
    {"< in attribute value", "<a x=\"<\"/>", "ERR"},
    {"space inside />", "<a/ >", "ERR"},
    {"space after </", "<a></ a>", "S:a ERR"},
    {"name starting with digit", "<1a/>", "ERR"},
    {"other namespace under same local name", "<p:a xmlns:p=\"u\"></a>", "S:p|a ERR"},
    {"different unbound prefixes", "<p:a></q:a>", "S:p|a ERR"},
    {"improper nesting", "<a><b></a></b>", "S:a S:b ERR"},
    {"end tag shorter than its start", "<ab></a>", "S:ab ERR"},
    {"end tag longer than its start", "<a></ab>", "S:a ERR"},
    {"end tag without its prefix", "<p:a xmlns:p=\"u\"></a>", "S:p|a ERR"},
};
INSTANTIATE_TEST_SUITE_P(Malformed, TokenReaderTable, ::testing::ValuesIn(kMalformed));

// The fault is the undefined reference &bogus;, after one complete child. The loop reads until the
// reader reports Error or End.
TEST(TokenReader, StopsForGoodAndSaysWhere) {
    const std::string input = "<a><b>1</b>&bogus;<c/></a>";
    TokenReader reader(input);
    TokenKind kind;
    do {
        kind = reader.Next().Kind;
    } while (kind != TokenKind::Error && kind != TokenKind::End);
    // Stops the test if the input was read to End, since the offset and message checks that follow
    // only make sense after an Error.
    ASSERT_EQ(kind, TokenKind::Error);
    // The offset is the byte where the bad reference starts: 11, after "<a>", "<b>", "1" and
    // "</b>".
    EXPECT_EQ(reader.ErrorOffset(), input.find('&'));
    EXPECT_NE(reader.ErrorMessage().find("&bogus;"), std::string::npos) << reader.ErrorMessage();
    // Reading on after the error keeps giving Error, so the reader cannot be resumed past a fault.
    EXPECT_EQ(reader.Next().Kind, TokenKind::Error);
    EXPECT_EQ(reader.Next().Kind, TokenKind::Error);
}

// Each offset is the index of the token's first byte. For "<a>\n  <b>t</b></a>": "<a>" is at 0,
// the text "\n  " at 3, "<b>" at 6, "t" at 9, "</b>" at 10 and "</a>" at 14.
TEST(TokenReader, OffsetsPointAtTokens) {
    const std::string input = "<a>\n  <b>t</b></a>";
    TokenReader reader(input);
    EXPECT_EQ(reader.Next().Offset, 0u);         // <a>
    EXPECT_EQ(reader.Next().Offset, 3u);         // text
    EXPECT_EQ(reader.Next().Offset, 6u);         // <b>
    EXPECT_EQ(reader.Next().Offset, 9u);         // t
    EXPECT_EQ(reader.Next().Offset, 10u);        // </b>
    EXPECT_EQ(reader.Next().Offset, 14u);        // </a>
    EXPECT_EQ(reader.Next().Kind, TokenKind::End);
}

// An element's namespace as the declarations in scope resolve its prefix, and
// where each tag ends.
TEST(TokenReader, NamespaceOfAStartTagAndWhereATagEnds) {
    // The root declares its default namespace in single quotes and p with blanks around "=", so
    // both forms of declaration must be recognised.
    const std::string input = "<a xmlns='urn:a' xmlns:p = \"urn:p\"><p:b/><c xmlns=''/><q:d/></a>";
    TokenReader reader(input);
    const Token a = reader.Next();
    EXPECT_EQ(reader.StartNamespace(a), "urn:a");
    // After a start tag, Consumed points just past its ">", so here it equals the index of "<p:b".
    EXPECT_EQ(reader.Consumed(), input.find("<p:b"));
    const Token b = reader.Next();
    EXPECT_EQ(reader.StartNamespace(b), "urn:p");
    // For an empty-element tag, the End token comes out without reading further: Consumed now
    // points at "<c", which starts right after "<p:b/>".
    EXPECT_EQ(reader.Next().Kind, TokenKind::EndElement);  // of <p:b/>: ends with it
    EXPECT_EQ(reader.Consumed(), input.find("<c"));
    const Token c = reader.Next();
    // xmlns='' on c takes away the root's default namespace, so c has none.
    EXPECT_EQ(reader.StartNamespace(c), "");
    EXPECT_EQ(reader.Next().Kind, TokenKind::EndElement);
    // An unbound prefix names no namespace.
    const Token d = reader.Next();
    // q is declared nowhere in the input; per the table, "<p:a></p:a>" with an unbound prefix is
    // still well formed.
    EXPECT_EQ(reader.StartNamespace(d), "");
    EXPECT_EQ(reader.Next().Kind, TokenKind::EndElement);
    EXPECT_EQ(reader.Next().Kind, TokenKind::EndElement);  // </a>
    // After the root's end tag, the whole input has been consumed.
    EXPECT_EQ(reader.Consumed(), input.size());
}

// A declaration that namespaces forbid binds nothing, as in libxml2: the
// binding in scope stays.
TEST(TokenReader, ForbiddenNamespaceDeclarationBindsNothing) {
    // Each row gives the inner start tag and the namespace expected for its element.
    struct Case {
        const char* name;
        std::string inner;  // start tag of the element inside <r xmlns:p="urn:p" xmlns="urn:d">
        std::string space;
    };
    const Case cases[] = {
        {"prefix bound to no name", "<p:e xmlns:p=''/>", "urn:p"},
        {"prefix bound to the xml namespace", "<p:e xmlns:p='http://www.w3.org/XML/1998/namespace'/>", "urn:p"},
        {"prefix bound to the xmlns namespace", "<p:e xmlns:p='http://www.w3.org/2000/xmlns/'/>", "urn:p"},
        {"default bound to the xml namespace", "<e xmlns='http://www.w3.org/XML/1998/namespace'/>", "urn:d"},
        {"default undeclared", "<e xmlns=''/>", ""},
        {"prefix bound anew", "<p:e xmlns:p='urn:q'/>", "urn:q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row reads a fresh document in which p is already bound to urn:p and the default to
        // urn:d. The forbidden declarations leave those bindings in place, while xmlns='' and a
        // new binding for p take effect.
        const std::string input = "<r xmlns:p='urn:p' xmlns='urn:d'>" + c.inner + "</r>";
        TokenReader reader(input);
        ASSERT_EQ(reader.Next().Kind, TokenKind::StartElement);
        const Token e = reader.Next();
        ASSERT_EQ(e.Kind, TokenKind::StartElement);
        EXPECT_EQ(reader.StartNamespace(e), c.space);
    }
}

// An enveloped signature is a Signature element of the XML Signature namespace
// below the root, however its prefix is bound; skipping it reads to its end tag.
TEST(TokenReader, EnvelopedSignatureFoundAndSkipped) {
    // The quotes are part of the string, so concatenating it drops the value straight into an
    // attribute.
    const std::string ds = "'http://www.w3.org/2000/09/xmldsig#'";
    struct Case {
        const char* name;
        std::string input;
        bool opens;  // of the start tag named Signature
    };
    const Case cases[] = {
        {"prefixed", "<r><ds:Signature xmlns:ds=" + ds + "><a/></ds:Signature></r>", true},
        {"default namespace", "<r><Signature xmlns=" + ds + "><a/></Signature></r>", true},
        {"bound on the root", "<r xmlns:s=" + ds + "><x><s:Signature/></x></r>", true},
        {"the root itself", "<ds:Signature xmlns:ds=" + ds + "><a/></ds:Signature>", false},
        {"another namespace", "<r><Signature xmlns='urn:other'/></r>", false},
        {"no namespace", "<r><Signature/></r>", false},
        {"another name", "<r><ds:SignatureValue xmlns:ds=" + ds + "/></r>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TokenReader reader(c.input);
        Token t;
        // The match is on local names starting with "Signature", so SignatureValue is picked up
        // too; that is the "another name" row, which must report false. The loop also stops at End
        // or Error.
        for (t = reader.Next(); t.Kind != TokenKind::End && t.Kind != TokenKind::Error; t = reader.Next()) {
            if (t.Kind == TokenKind::StartElement && t.Local.starts_with("Signature")) break;
        }
        // Every row contains such an element, so reaching End or Error here means the search
        // itself failed.
        ASSERT_EQ(t.Kind, TokenKind::StartElement);
        // Per the rows, only a Signature element in the XML Signature namespace below the root
        // opens one. The root itself, another namespace, no namespace and another local name do
        // not.
        EXPECT_EQ(reader.OpensSignature(t), c.opens);
    }
    // A Signature of the same name is nested inside the outer one, so SkipElement must track depth
    // and stop at the outer end tag, not at the first "</ds:Signature>".
    const std::string input = "<r><ds:Signature xmlns:ds=" + ds + "><ds:Signature>x</ds:Signature><b>y</b>"
                              "</ds:Signature><c/></r>";
    TokenReader reader(input);
    reader.Next();
    const Token signature = reader.Next();
    ASSERT_TRUE(reader.OpensSignature(signature));
    const Token end = reader.SkipElement();
    EXPECT_EQ(end.Kind, TokenKind::EndElement);
    // find returns the outer end tag, because that is the only "</ds:Signature>" followed directly
    // by "<c/>".
    EXPECT_EQ(end.Offset, input.find("</ds:Signature><c/>"));
    // After the skip, reading goes on with the element that follows the skipped one.
    EXPECT_EQ(reader.Next().Local, "c");
    // A fault inside ends the skip as it ends the reader.
    const std::string faulty = "<r><ds:Signature xmlns:ds=" + ds + ">&n;</ds:Signature></r>";
    TokenReader broken(faulty);
    broken.Next();
    ASSERT_TRUE(broken.OpensSignature(broken.Next()));
    EXPECT_EQ(broken.SkipElement().Kind, TokenKind::Error);
}

// A CR LF line break is normalised without a copy. The text token's view starts at the LF, index
// 4, and drops the CR before it.
TEST(TokenReader, LineBreakOfACRLFFileIsReadInPlace) {
    const std::string input = "<a>\r\n  <b/></a>";
    TokenReader reader(input);
    ASSERT_EQ(reader.Next().Kind, TokenKind::StartElement);
    const Token text = reader.Next();
    ASSERT_EQ(text.Kind, TokenKind::CharData);
    EXPECT_EQ(text.Text, "\n  ");
    // Offset still reports the CR at index 3, while Text starts one byte later.
    EXPECT_EQ(text.Offset, 3u);  // the token still begins at its CR
    EXPECT_EQ(text.Text.data(), input.data() + 4);
}

// 500000 nested elements must be read and closed without the reader recursing per level.
TEST(TokenReader, DeepNestingUsesNoStack) {
    constexpr int kDepth = 500000;
    std::string input;
    // Each level takes 3 bytes for "<a>" and 4 for "</a>", so 8 bytes per level is enough for the
    // 7 bytes per level plus the single "x".
    input.reserve(kDepth * 8);
    for (int i = 0; i < kDepth; ++i) input += "<a>";
    input += "x";
    for (int i = 0; i < kDepth; ++i) input += "</a>";
    TokenReader reader(input);
    std::size_t starts = 0, ends = 0, maxDepth = 0;
    while (true) {
        const Token t = reader.Next();
        if (t.Kind == TokenKind::StartElement) ++starts;
        if (t.Kind == TokenKind::EndElement) ++ends;
        // Depth is sampled after every token. Its maximum equals kDepth, so it counts the elements
        // open after the innermost start tag.
        maxDepth = std::max(maxDepth, reader.Depth());
        // The loop ends on End or Error, and only End is accepted.
        if (t.Kind == TokenKind::End || t.Kind == TokenKind::Error) {
            EXPECT_EQ(t.Kind, TokenKind::End);
            break;
        }
    }
    EXPECT_EQ(starts, static_cast<std::size_t>(kDepth));
    EXPECT_EQ(ends, static_cast<std::size_t>(kDepth));
    EXPECT_EQ(maxDepth, static_cast<std::size_t>(kDepth));
}

// FirstStartTagLocalName gives the local name of the first start tag, with any prefix dropped,
// once that tag is complete. It gives an empty string when the input has no start tag, ends inside
// the tag, or fails before it, as with a windows-1250 declaration or an undefined reference.
TEST(FirstStartTagLocalName, RootNameOrEmpty) {
    const struct {
        std::string input;
        std::string want;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- x --><Faktura/>", "Faktura"},
        {"<tns:Faktura xmlns:tns=\"u\"><P_1/></tns:Faktura>", "Faktura"},
        {"<Invoice>", "Invoice"},  // the tag itself is complete
        {"<Faktura", ""},
        {"<?xml version=\"1.0\" encoding=\"windows-1250\"?><Faktura/>", ""},
        {"&bad;<Faktura/>", ""},
        {"", ""},
        {"text only", ""},
    };
    // The input is streamed on failure, since the rows have no names.
    for (const auto& c : cases) EXPECT_EQ(FirstStartTagLocalName(c.input), c.want) << c.input;
}

}  // namespace
}  // namespace valmoro::xmlaccess
