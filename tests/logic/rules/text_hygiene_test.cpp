// Text hygiene rules: one table of failing and passing edits of the base
// invoice per rule, the fixed field order, the regular-expression semantics the
// patterns rely on (code-point dot, Unicode case folding, ASCII \s and \b),
// processing instructions on raw bytes, and long texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../rule_test_support.hpp"
#include "logic/rules/text_hygiene.hpp"
#include "report/json_text.hpp"

namespace valmoro::logic::testing {
namespace {

// The edit helpers below pass these exact element strings to Replace as the text to find, so each
// must match the base invoice byte for byte, prefix-free and without attributes.
const std::string kSellerName = "<Nazwa>Drukarnia Nadwiślańska sp. z o.o.</Nazwa>";
const std::string kInvoiceNumber = "<P_2>FV/2026/03/017</P_2>";
const std::string kSecondLineName = "<P_7>Katalog wydawniczy (książka)</P_7>";
const std::string kSellerAddress = "<AdresL1>ul. Papiernicza 12</AdresL1>";

// The text goes in unescaped, so a case that wants a literal "<" in the value passes "&lt;"; for
// example, Element("P_2", "a") gives "<P_2>a</P_2>".
std::string Element(std::string_view name, std::string_view text) {
    return "<" + std::string(name) + ">" + std::string(text) + "</" + std::string(name) + ">";
}
// Every helper of this kind starts from a fresh BaseInvoice(), so each table row changes exactly
// one text. Rows that need two edits chain a second Replace on the result.
std::string SellerName(std::string_view text) { return Replace(BaseInvoice(), kSellerName, Element("Nazwa", text)); }
std::string InvoiceNumber(std::string_view text) {
    return Replace(BaseInvoice(), kInvoiceNumber, Element("P_2", text));
}
// Its size is part of an expected byte position: the "<?app x?>" row inserts this string and then
// the instruction before </Faktura>, so the instruction starts at the old position of </Faktura>
// plus this length.
const std::string kEmptySignature = "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"></ds:Signature>";

std::string SecondLineName(std::string_view text) {
    return Replace(BaseInvoice(), kSecondLineName, Element("P_7", text));
}
std::string SellerAddress(std::string_view text) {
    return Replace(BaseInvoice(), kSellerAddress, Element("AdresL1", text));
}
// The base invoice has no footer, so this inserts a whole Stopka/Informacje block before
// </Faktura>. Findings name only the innermost StopkaFaktury label.
std::string Footer(std::string_view text) {
    return InsertBefore(BaseInvoice(), "</Faktura>", "<Stopka><Informacje>" + Element("StopkaFaktury", text) +
                                                         "</Informacje></Stopka>\n");
}

// Repeat counts units, not characters. Repeat("ą", 2) is four bytes, because each "ą" is two UTF-8
// bytes, and zero times gives an empty string.
std::string Repeat(std::string_view unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// This is both the anchor where the stylesheet instruction is inserted and the base of the
// expected offsets, so it must equal the base invoice's first line exactly.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
const std::string kBOM = "\xEF\xBB\xBF";

// Each row is a case name, a rule id, the invoice text and the expected reason code, with "OK"
// where the rule should pass. Expected quotes are the matched text after entity decoding and
// whitespace collapsing: "UNION  select" is quoted as "UNION select".
std::vector<RuleCase> Cases() {
    const std::string stylesheet = Replace(BaseInvoice(), kDeclaration + "\n",
                                           kDeclaration + "\n<?xml-stylesheet href=\"a.xsl\"?>\n");
    // The stylesheet starts right after the declaration and its "\n", at zero-based byte
    // kDeclaration.size() + 1. The row with the byte-order mark expects the same number, so
    // positions are counted after the mark.
    const std::size_t stylesheetAt = kDeclaration.size() + 1;
    // Several rows pin exact limits. Twenty "ą" letters in the counted repetition match but
    // twenty-one do not, and a target of forty "t" is quoted cut to thirty-one. Rows that the XML
    // reader rejects ("a control character stops the reader", "U+FFFE stops the reader") expect
    // "OK" from the rule itself.
    return {
        // KSEF-BUS-163: control characters cannot pass the XML reader.
        {"clean base", "KSEF-BUS-163", BaseInvoice(), "OK"},
        {"TAB, LF and CR are allowed", "KSEF-BUS-163", SellerName("Drukarnia&#9;Nad&#10;wiślańska&#13;x"), "OK"},
        {"a control character stops the reader", "KSEF-BUS-163", SellerName("Drukarnia&#1;"), "OK"},

        // KSEF-BUS-190: HTML tags, quoted as found.
        {"clean base", "KSEF-BUS-190", BaseInvoice(), "OK"},
        {"b tag", "KSEF-BUS-190", SellerName("Firma &lt;b&gt;"), "KSEF-BUS-190_HTML_TAGS: '<b>' in Nazwa"},
        {"spaced tag with attributes", "KSEF-BUS-190", SellerAddress("ul. &lt; img src=x&gt; 5"),
         "KSEF-BUS-190_HTML_TAGS: '< img src=x>' in AdresL1"},
        {"tag across lines", "KSEF-BUS-190", SecondLineName("a &lt;p\nclass=x&gt;"),
         "KSEF-BUS-190_HTML_TAGS: '<p class=x>' in P_7(line_2)"},
        {"less-than before a digit", "KSEF-BUS-190", SellerName("Rabat &lt;5 szt. &gt; 2"), "OK"},
        {"no-break space is not \\s", "KSEF-BUS-190", SellerName("&lt;\u00A0b&gt;"), "OK"},

        // KSEF-BUS-191: SQL patterns, in pattern order, trimmed.
        {"clean base", "KSEF-BUS-191", BaseInvoice(), "OK"},
        {"drop table in the second line", "KSEF-BUS-191", SecondLineName("drop table users"),
         "KSEF-BUS-191_SQL_PATTERN: 'drop table' in P_7(line_2)"},
        {"drop table at the end is trimmed away", "KSEF-BUS-191", SecondLineName("Katalog drop table  "), "OK"},
        {"no-break space between the words", "KSEF-BUS-191", SecondLineName("drop\u00A0table users"), "OK"},
        {"tautology", "KSEF-BUS-191", InvoiceNumber("' OR 1=1"), "KSEF-BUS-191_SQL_PATTERN: '' OR 1=' in P_2"},
        {"a long s folds to s", "KSEF-BUS-191", SecondLineName("x update \u017Fet y"),
         "KSEF-BUS-191_SQL_PATTERN: 'update \u017Fet' in P_7(line_2)"},
        {"union select", "KSEF-BUS-191", SellerAddress("x UNION  select name from t"),
         "KSEF-BUS-191_SQL_PATTERN: 'UNION select' in AdresL1"},
        {"statement pattern first, though later in the text", "KSEF-BUS-191",
         InvoiceNumber("' or 1=1; DELETE FROM x"), "KSEF-BUS-191_SQL_PATTERN: '; DELETE FROM' in P_2"},
        {"20 Polish letters in the counted repetition", "KSEF-BUS-191",
         InvoiceNumber("' and " + Repeat("ą", 20) + "="),
         "KSEF-BUS-191_SQL_PATTERN: '' and " + Repeat("ą", 20) + "=' in P_2"},
        {"21 Polish letters are too many", "KSEF-BUS-191", InvoiceNumber("' and " + Repeat("ą", 21) + "="), "OK"},
        {"keywords of two texts read one after the other", "KSEF-BUS-191",
         Replace(SecondLineName("Katalog drop"), kSellerName, Element("Nazwa", "table sp. z o.o.")), "OK"},
        {"a pair in a later text after a tautology-free earlier one", "KSEF-BUS-191",
         Replace(SecondLineName("Katalog"), kSellerName, Element("Nazwa", "x; insert into y")),
         "KSEF-BUS-191_SQL_PATTERN: '; insert into' in Nazwa"},

        // KSEF-BUS-192: script injection, in pattern order, trimmed.
        {"clean base", "KSEF-BUS-192", BaseInvoice(), "OK"},
        {"onclick", "KSEF-BUS-192", SellerAddress("onclick="), "KSEF-BUS-192_SCRIPT_INJECTION: 'onclick=' in AdresL1"},
        {"eval call", "KSEF-BUS-192", SellerAddress("x eval ("), "KSEF-BUS-192_SCRIPT_INJECTION: 'eval (' in AdresL1"},
        {"javascript scheme", "KSEF-BUS-192", SellerAddress("JavaScript  :x"),
         "KSEF-BUS-192_SCRIPT_INJECTION: 'JavaScript :' in AdresL1"},
        {"onion is no handler", "KSEF-BUS-192", SellerAddress("onion="), "OK"},
        {"script tag before an earlier handler", "KSEF-BUS-192", SellerAddress("onload= &lt;SCRIPT"),
         "KSEF-BUS-192_SCRIPT_INJECTION: '<SCRIPT' in AdresL1"},
        {"Kelvin sign folds to k", "KSEF-BUS-192", SellerAddress("onclic\u212A="),
         "KSEF-BUS-192_SCRIPT_INJECTION: 'onclic\u212A=' in AdresL1"},
        {"long s folds to s", "KSEF-BUS-192", SellerAddress("&lt;\u017Fcript"),
         "KSEF-BUS-192_SCRIPT_INJECTION: '<\u017Fcript' in AdresL1"},
        {"a Polish letter is no word character", "KSEF-BUS-192", SellerAddress("żonload="),
         "KSEF-BUS-192_SCRIPT_INJECTION: 'onload=' in AdresL1"},
        {"an ASCII letter is one", "KSEF-BUS-192", SellerAddress("xonload= medieval(1)"), "OK"},

        // KSEF-BUS-201: discouraged code points.
        {"clean base", "KSEF-BUS-201", BaseInvoice(), "OK"},
        // XML 1.0 discourages U+007F-U+0084 and U+0086-U+009F: next line (U+0085) is not among them.
        {"C1 control", "KSEF-BUS-201", Footer("Stopka\u0086tekst"),
         "KSEF-BUS-201_UNRECOMMENDED_UNICODE: U+0086 in StopkaFaktury"},
        {"next line is not discouraged", "KSEF-BUS-201", Footer("Stopka\u0085tekst"), "OK"},
        {"next line at the end is part of the value", "KSEF-BUS-201", Footer("Stopka\u0086"),
         "KSEF-BUS-201_UNRECOMMENDED_UNICODE: U+0086 in StopkaFaktury"},
        {"noncharacter", "KSEF-BUS-201", Footer("a\uFDD0b"),
         "KSEF-BUS-201_UNRECOMMENDED_UNICODE: U+FDD0 in StopkaFaktury"},
        {"delete as a reference", "KSEF-BUS-201", SellerName("a&#127;b"),
         "KSEF-BUS-201_UNRECOMMENDED_UNICODE: U+007F in Nazwa"},
        {"Polish letter", "KSEF-BUS-201", Footer("\u0141ódź"), "OK"},
        // The edges of the discouraged ranges, and their neighbours with the same lead byte.
        {"last C1 control", "KSEF-BUS-201", Footer("a\u009Fb"),
         "KSEF-BUS-201_UNRECOMMENDED_UNICODE: U+009F in StopkaFaktury"},
        {"no-break space after the C1 controls", "KSEF-BUS-201", Footer("a\u00A0b"), "OK"},
        {"last noncharacter of the block", "KSEF-BUS-201", Footer("a\uFDEFb"),
         "KSEF-BUS-201_UNRECOMMENDED_UNICODE: U+FDEF in StopkaFaktury"},
        {"ligature with the same lead byte", "KSEF-BUS-201", Footer("a\uFB01b"), "OK"},
        {"U+FFFE stops the reader", "KSEF-BUS-201", Footer("a&#xFFFE;b"), "OK"},

        // KSEF-BUS-202: the processing instructions the reader read; text that
        // only looks like one is none.
        {"declaration only", "KSEF-BUS-202", BaseInvoice(), "OK"},
        {"byte-order mark and declaration", "KSEF-BUS-202", kBOM + BaseInvoice(), "OK"},
        {"stylesheet", "KSEF-BUS-202", stylesheet,
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?xml-stylesheet ...?> at byte " + std::to_string(stylesheetAt)},
        {"positions count after the byte-order mark", "KSEF-BUS-202", kBOM + stylesheet,
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?xml-stylesheet ...?> at byte " + std::to_string(stylesheetAt)},
        {"instruction inside a comment is none", "KSEF-BUS-202",
         InsertBefore(BaseInvoice(), "<Fa>", "<!-- <?xml-stylesheet href=\"a.xsl\"?> -->"), "OK"},
        {"instruction in CDATA is none", "KSEF-BUS-202", SecondLineName("<![CDATA[<?pakiet?>]]>"), "OK"},
        {"instruction escaped is none", "KSEF-BUS-202", SecondLineName("&lt;?pakiet?&gt;"), "OK"},
        {"instruction inside a signature belongs to it", "KSEF-BUS-202",
         InsertBefore(BaseInvoice(), "</Faktura>",
                      "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><?sig x?></ds:Signature>"),
         "OK"},
        {"instruction beside a signature", "KSEF-BUS-202",
         InsertBefore(BaseInvoice(), "</Faktura>", kEmptySignature + "<?app x?>"),
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?app ...?> at byte " +
             std::to_string(BaseInvoice().find("</Faktura>") + kEmptySignature.size())},
        {"instruction after the root", "KSEF-BUS-202", BaseInvoice() + "<?app x?>",
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?app ...?> at byte " + std::to_string(BaseInvoice().size())},
        {"target cut at 31 bytes", "KSEF-BUS-202",
         Replace(BaseInvoice(), "<Faktura", "<?" + Repeat("t", 40) + "?><Faktura"),
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?" + Repeat("t", 31) + " ...?> at byte " +
             std::to_string(kDeclaration.size() + 1)},
        {"instruction at the start without declaration", "KSEF-BUS-202", "<?pi\tdata?><Faktura/>",
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?pi ...?> at byte 0"},
        {"question marks in texts before an instruction", "KSEF-BUS-202",
         InsertBefore(SellerName("Czy? &lt;?"), "<Fa>", "<?pi x?>"),
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?pi ...?> at byte " +
             std::to_string(SellerName("Czy? &lt;?").find("<Fa>"))},
        {"a stylesheet first is no declaration", "KSEF-BUS-202", "<?xml-stylesheet href=\"a\"?><Faktura/>",
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?xml-stylesheet ...?> at byte 0"},
        {"a declaration later is an instruction", "KSEF-BUS-202", "<Faktura/><?xml version=\"1.0\"?>",
         "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?xml ...?> at byte 10"},
    };
}

// The fixture adds nothing. Each parameter row is run by the single TEST_P below.
class TextHygieneRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TextHygieneRules, Outcome) { ExpectOutcome(GetParam()); }

// One test instance is made per row of Cases(), under the prefix Table. Row names are for reading
// only, since instances are numbered by position.
INSTANTIATE_TEST_SUITE_P(Table, TextHygieneRules, ::testing::ValuesIn(Cases()));

TEST(CollectTextFields, LabelsInFixedOrder) {
    const std::string xml =
        Replace(Footer("Dziękujemy"), "<P_7>Druk ulotek A5, nakład 1000 szt.</P_7>", "<P_7> </P_7>");
    const RuleContext ctx(xml);
    // The expected order is fixed by label (P_2, the P_7 lines, Nazwa, AdresL1, AdresL2,
    // StopkaFaktury), not by where the elements sit in the document. Seller and buyer values share
    // one entry, seller first.
    const std::vector<TextField> want = {
        {"P_2", {"FV/2026/03/017"}},
        {"P_7(line_2)", {"Katalog wydawniczy (książka)"}},  // line 1 has a blank name but is counted
        {"Nazwa", {"Drukarnia Nadwiślańska sp. z o.o.", "Księgarnia Pod Lipą Anna Zielińska"}},
        {"AdresL1", {"ul. Papiernicza 12", "ul. Lipowa 3"}},
        {"AdresL2", {"30-001 Kraków", "60-101 Poznań"}},
        {"StopkaFaktury", {"Dziękujemy"}},
    };
    // Vector equality checks both the order of the labels and the order of the values inside each
    // label.
    EXPECT_EQ(collectTextFields(ctx), want);
}

TEST(CollectTextFields, CorrectionReasonAfterNumber) {
    // The reason is inserted before the first line, yet its expected place in the list is fixed:
    // second, between P_2 and the line names.
    const std::string xml = InsertBefore(BaseInvoice(), "<FaWiersz>", "<PrzyczynaKorekty>Błąd</PrzyczynaKorekty>");
    const RuleContext ctx(xml);
    const std::vector<TextField> fields = collectTextFields(ctx);
    // Indexing the first three fields is done only after this check. ASSERT stops the test instead
    // of reading past the end of a shorter list.
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[0].Label, "P_2");
    EXPECT_EQ(fields[1], (TextField{"PrzyczynaKorekty", {"Błąd"}}));
    EXPECT_EQ(fields[2].Label, "P_7(line_1)");
}

// Several fields violate a rule: the one reported is the first in label order,
// not in document order (the seller's Nazwa precedes P_2 and the lines).
TEST(TextFieldRules, FirstViolationInLabelOrder) {
    std::string xml = Replace(BaseInvoice(), kSellerName, Element("Nazwa", "&lt;i&gt;"));
    xml = Replace(xml, kSecondLineName, Element("P_7", "&lt;u&gt;"));
    EXPECT_EQ(RunRule("KSEF-BUS-190", xml).ReasonCode, "KSEF-BUS-190_HTML_TAGS: '<u>' in P_7(line_2)");
    // A tag in P_2 is added to the same invoice. P_2 heads the label order, so the report moves to
    // it.
    xml = Replace(xml, kInvoiceNumber, Element("P_2", "&lt;b&gt;"));
    EXPECT_EQ(RunRule("KSEF-BUS-190", xml).ReasonCode, "KSEF-BUS-190_HTML_TAGS: '<b>' in P_2");
}

// Texts that the XML reader never lets through still get the exact codes.
TEST(ScreenTextFields, ControlAndNoncharacterCodes) {
    // The texts are given directly, bypassing the reader, so they may hold bytes 0x01 and 0x1F.
    // P_2 and the first Nazwa value are clean, and the report names 0x01 because it comes before
    // 0x1F.
    const std::vector<TextField> fields = {{"P_2", {"FV/1"}}, {"Nazwa", {"ok", "a\x01\x1F"}}};
    EXPECT_EQ(screenTextFields(fields, TextScreen::ControlChars).ReasonCode,
              "KSEF-BUS-163_CONTROL_CHARS: 0x01 in Nazwa");
    // The code is written as 0x with two uppercase hex digits, as 0x1B here shows.
    EXPECT_EQ(screenTextFields({{"AdresL2", {"x\x1B"}}}, TextScreen::ControlChars).ReasonCode,
              "KSEF-BUS-163_CONTROL_CHARS: 0x1B in AdresL2");
    // TAB, LF and CR are the control bytes let through, matching the table row that writes them as
    // character references.
    EXPECT_TRUE(screenTextFields({{"AdresL2", {"a\tb\nc\rd"}}}, TextScreen::ControlChars).Passed);
    // Of the two values under one label, the first ("a" then U+FFFF) is reported before U+FFFE in
    // the second. Code points are written as U+ with four hex digits.
    EXPECT_EQ(screenTextFields({{"StopkaFaktury", {"a\uFFFF", "\uFFFE"}}}, TextScreen::UnrecommendedUnicode).ReasonCode,
              "KSEF-BUS-201_UNRECOMMENDED_UNICODE: U+FFFF in StopkaFaktury");
    // A malformed sequence reads as U+FFFD, which is allowed.
    EXPECT_TRUE(screenTextFields({{"Nazwa", {"a\xC2", "\xFF\xFE"}}}, TextScreen::UnrecommendedUnicode).Passed);
}

TEST(IsUnrecommendedUnicode, Ranges) {
    // Each range edge that is discouraged: both ends of the two C0/C1 stretches around U+0085,
    // both ends of the FDD0 block, and U+FFFE/U+FFFF.
    for (const char32_t r : {0x7Fu, 0x80u, 0x84u, 0x86u, 0x9Fu, 0xFDD0u, 0xFDEFu, 0xFFFEu, 0xFFFFu}) {
        EXPECT_TRUE(isUnrecommendedUnicode(r)) << std::hex << static_cast<unsigned>(r);
    }
    // These are the outer neighbours of those edges, plus U+FFFD (the replacement for malformed
    // bytes), U+1FFFE and a Polish letter. The check as tested does not extend the FFFE/FFFF case
    // to other planes.
    for (const char32_t r : {0x7Eu, 0x85u, 0xA0u, 0xFDCFu, 0xFDF0u, 0xFFFDu, 0x1FFFEu, 0x141u}) {
        EXPECT_FALSE(isUnrecommendedUnicode(r)) << std::hex << static_cast<unsigned>(r);
    }
}

// A target cut inside a character still reaches the JSON report as valid text.
TEST(ProcessingInstruction, CutTargetQuotesAsValidJSON) {
    // Sixteen "ą" make a 32-byte target, and "<Faktura/>" is 10 bytes, so the instruction starts
    // at byte 10.
    const std::string xml = "<Faktura/><?" + Repeat("ą", 16) + "?>";
    const Outcome got = RunRule("KSEF-BUS-202", xml);
    // The 31-byte cut keeps fifteen whole letters and only the first byte of the sixteenth. The
    // reason code carries that lone byte unchanged.
    const std::string cut = Repeat("ą", 15) + "\xC4";
    EXPECT_EQ(got.ReasonCode, "KSEF-BUS-202_PROCESSING_INSTRUCTION: <?" + cut + " ...?> at byte 10");
    std::string json;
    report::json::AppendQuoted(json, got.ReasonCode);
    EXPECT_NE(json.find(Repeat("ą", 15) + "\\ufffd ...?>"), std::string::npos) << json;
}

TEST(TextFieldRules, InvoiceWithoutTextsPasses) {
    // There is no declaration, no instruction and none of the collected text elements. Every rule
    // must treat an empty field list as a pass.
    const std::string xml = "<Faktura><Fa><P_15>1</P_15></Fa></Faktura>";
    for (const std::string_view rule :
         {"KSEF-BUS-163", "KSEF-BUS-190", "KSEF-BUS-191", "KSEF-BUS-192", "KSEF-BUS-201", "KSEF-BUS-202"}) {
        EXPECT_TRUE(RunRule(rule, xml).Passed) << rule;
    }
}

// 100 KB texts built to make a backtracking matcher go quadratic: every rule
// still answers (RE2 runs in linear time and without recursion).
TEST(TextFieldRules, HundredKilobyteTexts) {
    // Each text below decodes to about n bytes: 51200 × "<a", 20480 × "' OR " (5 bytes each), and
    // 51200 × "on".
    const std::size_t n = 100 * 1024;
    const std::string tags = SellerName(Repeat("&lt;a", n / 2));  // "<a" over and over, never closed
    const std::string sql = SellerName(Repeat("' OR ", n / 5));   // tautology openings without "="
    const std::string words = SellerName(Repeat("on", n / 2));
    // All six rules run on each text, and each must pass. None of the texts holds a closed tag, a
    // full tautology or a handler followed by "=".
    for (const std::string* xml : {&tags, &sql, &words}) {
        for (const std::string_view rule :
             {"KSEF-BUS-163", "KSEF-BUS-190", "KSEF-BUS-191", "KSEF-BUS-192", "KSEF-BUS-201", "KSEF-BUS-202"}) {
            EXPECT_TRUE(RunRule(rule, *xml).Passed) << rule;
        }
    }
    // A tag that spans the whole long text is quoted whole.
    const Outcome spanning = RunRule("KSEF-BUS-190", SellerName(Repeat("&lt;a", n / 2) + "&gt;"));
    EXPECT_EQ(spanning.ReasonCode, "KSEF-BUS-190_HTML_TAGS: '" + Repeat("<a", n / 2) + ">' in Nazwa");
}

// The official examples are correct invoices: none may fail a rule of error
// severity (163, 201, 202).
TEST(TextHygieneOnExamples, NoErrorFindings) {
    // Only the three error-severity rules are checked against the example files. Rules 190, 191
    // and 192 are left out of this check.
    ExpectPassOnOfficialExamples({"KSEF-BUS-163", "KSEF-BUS-201", "KSEF-BUS-202"});
}

}  // namespace
}  // namespace valmoro::logic::testing
