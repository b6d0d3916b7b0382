// Attachment, GTU, order and footer rules: a table of failing and passing edits
// of the base invoice per rule, with the edges that matter (exact GTU codes, the
// line position of 059, 100 blocks passing, block positions, empty keys after
// trimming), and the block-key scan on nested and cut documents.
#include "logic/rules/attachments.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "invoice_edits.hpp"

namespace valmoro::logic::testing {
namespace {

// A fresh copy of the base invoice fixture on each call.
std::string Base() { return BaseInvoice(); }

// A line with the given P_7 name and fixed values for the other fields, followed by one GTU field
// per code in order. An empty code still yields a GTU field.
std::string GTULine(std::string_view name, std::initializer_list<std::string_view> codes) {
    Fields fields = {{"P_7", name}, {"P_8A", "szt."}, {"P_8B", "1"}, {"P_9A", "10"}, {"P_11", "10"}, {"P_12", "23"}};
    for (const std::string_view code : codes) fields.emplace_back("GTU", code);
    return Line(fields);
}

// The invoice that WithLines builds from a single line named Wino carrying these codes.
std::string WithGTU(std::initializer_list<std::string_view> codes) { return WithLines(GTULine("Wino", codes)); }

// One data block: an optional header, metadata keys (each with a value) and a paragraph.
std::string Block(std::optional<std::string_view> header, std::initializer_list<std::string_view> keys = {"Umowa"}) {
    // std::nullopt leaves ZNaglowek out altogether, which is not the same as a header that is
    // present but empty or blank.
    std::string xml = "\n\t\t<BlokDanych>";
    if (header) xml += "\n\t\t\t<ZNaglowek>" + std::string(*header) + "</ZNaglowek>";
    // Each key becomes its own MetaDane with the value 1. The default is the single key Umowa, and
    // an empty list gives a block with no metadata.
    for (const std::string_view key : keys) {
        xml += "\n\t\t\t<MetaDane>\n\t\t\t\t<ZKlucz>" + std::string(key) +
               "</ZKlucz>\n\t\t\t\t<ZWartosc>1</ZWartosc>\n\t\t\t</MetaDane>";
    }
    // Every block ends with one paragraph of text.
    return xml + "\n\t\t\t<Tekst><Akapit>Treść</Akapit></Tekst>\n\t\t</BlokDanych>";
}

// Every block gets a non-blank header, so only the block count can trip KSEF-BUS-157.
std::string Blocks(int n) {
    std::string xml;
    for (int i = 0; i < n; ++i) xml += Block("Nagłówek");
    return xml;
}

// The attachment goes right before the closing Faktura tag, so it follows all other invoice
// content.
std::string WithAttachment(std::string_view blocks) {
    return InsertBefore(Base(), "</Faktura>", "\t<Zalacznik>" + std::string(blocks) + "\n\t</Zalacznik>\n");
}

// The anchor includes the newline and two tabs, so the base must indent Platnosc exactly that way,
// or InsertBefore records a failure.
std::string WithOrder(std::string_view order) {
    return InsertBefore(Base(), "\n\t\t<Platnosc>", "\n\t\t<Zamowienie>" + std::string(order) + "</Zamowienie>");
}

// WartoscZamowienia must be positive on an ordinary invoice and on an advance (ZAL). A KOR_ZAL
// correction may state 0 but not a negative value. An empty or missing value reads as missing, and
// an order with no ZamowienieWiersz fails with its own text.
constexpr std::string_view kOrderLine = "<ZamowienieWiersz><P_7Z>Papier</P_7Z></ZamowienieWiersz>";

// An empty Stopka, a blank StopkaFaktury and Rejestry whose fields are all empty each fail with
// their own text, while one filled register such as BDO passes.
std::string WithFooter(std::string_view footer) {
    return InsertBefore(Base(), "</Faktura>", "\t<Stopka>" + std::string(footer) + "</Stopka>\n");
}

// For KSEF-BUS-058, codes must be GTU_01 to GTU_13 written exactly, empty codes are skipped, and
// the first bad code is named. For 059, a GTU_01 line needs a non-blank P_7 and GTU text is
// trimmed. The reported line number is the line's position from 1, whatever NrWierszaFa says, and
// a correction stating OkresFaKorygowanej is exempt.
std::vector<RuleCase> Cases() {
    // For KSEF-BUS-157, 100 blocks pass and 101 fail. A missing ZNaglowek is not reported but a
    // blank one is, with blocks numbered from 1. Only blocks under a Zalacznik count, matched by
    // local name whatever the prefix. For 158, repeated keys pass within and across blocks, and a
    // blank key is reported with its block and key positions, both counted from 1.
    return {
        // KSEF-BUS-058: only GTU_01 .. GTU_13, written exactly.
        {"no GTU", "KSEF-BUS-058", Base(), "OK"},
        {"GTU_13", "KSEF-BUS-058", WithGTU({"GTU_01", "GTU_13"}), "OK"},
        {"empty GTU skipped", "KSEF-BUS-058", WithGTU({"", "GTU_05"}), "OK"},
        {"GTU_14", "KSEF-BUS-058", WithGTU({"GTU_02", "GTU_14", "GTU_99"}), "KSEF-BUS-058_INVALID_GTU: GTU_14"},
        {"GTU_1", "KSEF-BUS-058", WithGTU({"GTU_1"}), "KSEF-BUS-058_INVALID_GTU: GTU_1"},
        {"small letters", "KSEF-BUS-058", WithGTU({"gtu_01"}), "KSEF-BUS-058_INVALID_GTU: gtu_01"},
        {"space for underscore", "KSEF-BUS-058", WithGTU({"GTU 01"}), "KSEF-BUS-058_INVALID_GTU: GTU 01"},
        {"GTU_00", "KSEF-BUS-058", WithGTU({"GTU_00"}), "KSEF-BUS-058_INVALID_GTU: GTU_00"},

        // KSEF-BUS-059: a GTU_01 line names its goods; the position counts, not NrWierszaFa.
        {"GTU_01 with a name", "KSEF-BUS-059", WithGTU({"GTU_05", "GTU_01"}), "OK"},
        {"third line GTU_01 without name", "KSEF-BUS-059",
         WithLines(GTULine("Wino", {"GTU_01"}) + GTULine("Piwo", {"GTU_01"}) +
                   Line({{"NrWierszaFa", "7"}, {"P_7", ""}, {"P_12", "23"}, {"GTU", "GTU_01"}})),
         "KSEF-BUS-059_GTU01_NO_DESCRIPTION: line 3"},
        {"GTU_01 line without P_7", "KSEF-BUS-059", WithLines(Line({{"P_12", "23"}, {"GTU", " GTU_01 "}})),
         "KSEF-BUS-059_GTU01_NO_DESCRIPTION: line 1"},
        {"GTU_02 without name", "KSEF-BUS-059", WithLines(Line({{"P_7", ""}, {"GTU", "GTU_02"}})), "OK"},
        // A discount for a period (art. 106j ust. 3) names the period, not the goods.
        {"collective discount correction", "KSEF-BUS-059",
         InsertBefore(WithKind(WithLines(Line({{"P_12", "23"}, {"GTU", "GTU_01"}})), "KOR"), "<P_15>",
                      "<OkresFaKorygowanej>2026-02</OkresFaKorygowanej>"),
         "OK"},
        {"correction of one invoice still names the goods", "KSEF-BUS-059",
         WithKind(WithLines(Line({{"P_12", "23"}, {"GTU", "GTU_01"}})), "KOR"),
         "KSEF-BUS-059_GTU01_NO_DESCRIPTION: line 1"},

        // KSEF-BUS-157: at most 100 blocks, every header filled.
        {"no attachment", "KSEF-BUS-157", Base(), "OK"},
        {"100 blocks", "KSEF-BUS-157", WithAttachment(Blocks(100)), "OK"},
        {"101 blocks", "KSEF-BUS-157", WithAttachment(Blocks(101)),
         "KSEF-BUS-157_ATTACHMENT_LIMIT: 101 BlokDanych (max recommended: 100)"},
        {"empty header in the second block", "KSEF-BUS-157",
         WithAttachment(Block(std::nullopt) + Block(" ") + Block("")),
         "KSEF-BUS-157_EMPTY_ZNAGLOWEK: empty ZNaglowek in BlokDanych[2]"},
        {"blocks without Zalacznik", "KSEF-BUS-157",
         InsertBefore(Base(), "</Faktura>", "<Dodatki>" + Blocks(101) + Block("") + "</Dodatki>"), "OK"},
        {"prefixed Zalacznik is found", "KSEF-BUS-157",
         InsertBefore(Base(), "</Faktura>", "<z:Zalacznik xmlns:z=\"urn:z\">" + Blocks(101) + "</z:Zalacznik>"),
         "KSEF-BUS-157_ATTACHMENT_LIMIT: 101 BlokDanych (max recommended: 100)"},

        // KSEF-BUS-158: metadata keys filled; a key may repeat (two order numbers).
        {"distinct keys", "KSEF-BUS-158", WithAttachment(Block("N", {"A", "B"})), "OK"},
        {"A, B, A", "KSEF-BUS-158", WithAttachment(Block("N", {"A", "B", "A"})), "OK"},
        {"A and a", "KSEF-BUS-158", WithAttachment(Block("N", {"A", "a"})), "OK"},
        {"empty second key", "KSEF-BUS-158", WithAttachment(Block("N", {"A", " ", "A"})),
         "KSEF-BUS-158_ATTACHMENT_METADATA: empty ZKlucz in BlokDanych[1] at position 2"},
        {"same key in two blocks", "KSEF-BUS-158", WithAttachment(Block("N", {"A"}) + Block("N", {"A"})), "OK"},
        {"no attachment", "KSEF-BUS-158",
         InsertBefore(Base(), "</Faktura>", "<Dodatki>" + Block("N", {" "}) + "</Dodatki>"), "OK"},

        // KSEF-BUS-159: an order states a positive value and its lines.
        {"no order", "KSEF-BUS-159", Base(), "OK"},
        {"complete order", "KSEF-BUS-159",
         WithOrder("<WartoscZamowienia>100</WartoscZamowienia>" + std::string(kOrderLine)), "OK"},
        {"zero value", "KSEF-BUS-159", WithOrder("<WartoscZamowienia>0</WartoscZamowienia>" + std::string(kOrderLine)),
         "KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia missing or zero"},
        {"negative value", "KSEF-BUS-159",
         WithOrder("<WartoscZamowienia>-10</WartoscZamowienia>" + std::string(kOrderLine)),
         "KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia missing or zero"},
        // A correction states the order after it: 0 once the contract is cancelled.
        {"correction to a cancelled order", "KSEF-BUS-159",
         WithKind(WithOrder("<WartoscZamowienia>0</WartoscZamowienia>" + std::string(kOrderLine)), "KOR_ZAL"), "OK"},
        {"correction to a negative order", "KSEF-BUS-159",
         WithKind(WithOrder("<WartoscZamowienia>-0.01</WartoscZamowienia>" + std::string(kOrderLine)), "KOR_ZAL"),
         "KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia negative"},
        {"correction with an empty value", "KSEF-BUS-159",
         WithKind(WithOrder("<WartoscZamowienia/>" + std::string(kOrderLine)), "KOR_ZAL"),
         "KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia missing or zero"},
        {"advance to an order of 0", "KSEF-BUS-159",
         WithKind(WithOrder("<WartoscZamowienia>0</WartoscZamowienia>" + std::string(kOrderLine)), "ZAL"),
         "KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia missing or zero"},
        {"empty value", "KSEF-BUS-159", WithOrder("<WartoscZamowienia/>" + std::string(kOrderLine)),
         "KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia missing or zero"},
        {"no value", "KSEF-BUS-159", WithOrder(std::string(kOrderLine)),
         "KSEF-BUS-159_ORDER_INCOMPLETE: WartoscZamowienia missing or zero"},
        {"no lines", "KSEF-BUS-159", WithOrder("<WartoscZamowienia>100</WartoscZamowienia>"),
         "KSEF-BUS-159_ORDER_INCOMPLETE: no ZamowienieWiersz"},

        // KSEF-BUS-189: a footer holds something.
        {"no footer", "KSEF-BUS-189", Base(), "OK"},
        {"footer text", "KSEF-BUS-189",
         WithFooter("<Informacje><StopkaFaktury>Dziękujemy</StopkaFaktury></Informacje>"), "OK"},
        {"empty footer", "KSEF-BUS-189", WithFooter(""),
         "KSEF-BUS-189_EMPTY_STOPKA: Stopka present but no Informacje or Rejestry"},
        {"empty footer text", "KSEF-BUS-189", WithFooter("<Informacje><StopkaFaktury> </StopkaFaktury></Informacje>"),
         "KSEF-BUS-189_EMPTY_STOPKA: StopkaFaktury is empty"},
        {"registers with an empty KRS", "KSEF-BUS-189", WithFooter("<Rejestry><KRS></KRS></Rejestry>"),
         "KSEF-BUS-189_EMPTY_STOPKA: Rejestry present but all fields empty"},
        {"registers with BDO only", "KSEF-BUS-189", WithFooter("<Rejestry><BDO>000012345</BDO></Rejestry>"), "OK"},
    };
}

// Each RuleCase from Cases() runs as its own parameterised test.
class AttachmentRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AttachmentRules, Outcome) { ExpectOutcome(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, AttachmentRules, ::testing::ValuesIn(Cases()));

// parseZKluczByBlokDanych yields one list per BlokDanych that closes, in document order. It
// gathers ZKlucz text at any depth, trimmed, and keeps empty keys.
TEST(BlockKeys, OneListPerCompletedBlock) {
    using Keys = std::vector<std::vector<std::string>>;
    struct Case {
        std::string name;
        std::string xml;
        Keys want;
    };
    // One block holds a padded A, a B nested inside a table and an empty key; an empty-element
    // block follows it.
    const std::string nested =
        "<Faktura><Zalacznik><BlokDanych><ZKlucz> A </ZKlucz><Tabela><TKluczowe><ZKlucz>B</ZKlucz></TKluczowe>"
        "</Tabela><ZKlucz></ZKlucz></BlokDanych><BlokDanych/></Zalacznik></Faktura>";
    // After a reader error the scan returns only the blocks already closed, dropping both the
    // block holding B and a block whose key is cut by a bad entity. Blocks need no Zalacznik, and
    // a ZKlucz outside any block is ignored.
    const Case cases[] = {
        {"keys at any depth, blank kept, empty block", nested, Keys{{"A", "B", ""}, {}}},
        {"block open at a reader error",
         "<Faktura><BlokDanych><ZKlucz>A</ZKlucz></BlokDanych><BlokDanych>"
         "<ZKlucz>B</ZKlucz></Wrong></BlokDanych></Faktura>",
         Keys{{"A"}}},
        {"key cut by a reader error", "<Faktura><BlokDanych><ZKlucz>A&bad;</ZKlucz></BlokDanych></Faktura>", Keys{}},
        {"no blocks", "<Faktura><ZKlucz>A</ZKlucz></Faktura>", Keys{}},
    };
    for (const Case& c : cases) {
        // The context is built from the document text alone, with no reference date.
        const RuleContext ctx(c.xml);
        EXPECT_EQ(parseZKluczByBlokDanych(ctx), c.want) << c.name;
    }
}

}  // namespace
}  // namespace valmoro::logic::testing
