// Marker and procedure rules: reverse charge, exemption, split payment, margin
// and new-means-of-transport flags against each other and the lines, the flag
// values of KSEF-BUS-127 in their checking order, and the transport entry scan.
#include <gtest/gtest.h>

#include "invoice_edits.hpp"
#include "logic/rules/markers.hpp"
#include "set_value.hpp"

namespace valmoro::logic::testing {
namespace {

// The unedited base invoice, which each "clean base" case expects to pass. Every helper below
// edits it by exact text replacement, so the helpers depend on its literal elements, such as flags
// holding 2 and <P_19N>1</P_19N>, <P_22N>1</P_22N> and <P_PMarzyN>1</P_PMarzyN>.
std::string Base() { return BaseInvoice(); }

// `xml` with the base value of the flag `name` (2) replaced by `value`.
std::string Flag(std::string xml, std::string_view name, std::string_view value) {
    // The element text is built from the name on both sides. For example, Flag(xml, "P_18", "1")
    // turns <P_18>2</P_18> into <P_18>1</P_18>, and an empty value gives <P_17></P_17>, the "empty
    // P_17" case of rule 127.
    const std::string n(name);
    return Replace(std::move(xml), "<" + n + ">2</" + n + ">", "<" + n + ">" + std::string(value) + "</" + n + ">");
}

// `xml` with the exemption group holding `content` instead of P_19N.
std::string Exemption(std::string xml, std::string_view content) {
    // Taking out P_19N frees the group for P_19 and its basis elements P_19A/B/C. The content can
    // also hold a bare <P_19>2</P_19>, which the rules read as not set.
    return Replace(std::move(xml), "<P_19N>1</P_19N>", content);
}

// `xml` with the new-transport group holding `content` instead of P_22N.
std::string Transport(std::string xml, std::string_view content) {
    // Content usually starts with <P_22>1</P_22>, sometimes P_42_5, and then any number of Entry()
    // elements.
    return Replace(std::move(xml), "<P_22N>1</P_22N>", content);
}

// P_22A and P_NrWierszaNST are fixed and are not category elements, so Entry("") is an entry with
// no P_22B, P_22C or P_22D, the case rule 152 rejects. Content is placed after them, so a category
// or an empty mileage can be tested alone.
std::string Entry(std::string_view content) {
    return "<NowySrodekTransportu><P_22A>2026-03-01</P_22A><P_NrWierszaNST>1</P_NrWierszaNST>" +
           std::string(content) + "</NowySrodekTransportu>";
}

// Builds one priced line per rate, with names numbered from 1 by the pre-increment, e.g.
// Lines({"23", "oo"}) gives "Towar 1" at 23 and "Towar 2" at oo, replacing the base invoice's own
// lines.
std::string Lines(std::initializer_list<std::string_view> rates) {
    std::string lines;
    int i = 0;
    // Rates are passed through unchanged, so letter-case cases such as "OO" or "NP II" reach the
    // rules exactly as written.
    for (const std::string_view rate : rates) lines += PricedLine("Towar " + std::to_string(++i), rate);
    return WithLines(lines);
}

// A single line at the exemption rate zw, used by rules 073 and 057 as the line that needs or
// conflicts with an exemption.
const std::string kExemptLine = PricedLine("Szkolenie", "zw");

// An advance invoice: no invoice lines, its order lines at these rates, each
// with `marker` after its rate.
std::string Advance(std::initializer_list<std::string_view> orderRates, std::string_view marker = "") {
    // The order value is 1000, unlike the 20000 of WithOrder below. The advance thus describes its
    // goods only through these order lines.
    std::string order = "<Zamowienie><WartoscZamowienia>1000</WartoscZamowienia>";
    for (const std::string_view rate : orderRates) {
        // Each order line has the same goods name, differs only by rate in P_12Z, and carries the
        // same marker right after the rate, so one call marks all or none.
        order += "<ZamowienieWiersz><P_7Z>Mieszkanie</P_7Z><P_12Z>" + std::string(rate) + "</P_12Z>" +
                 std::string(marker) + "</ZamowienieWiersz>";
    }
    // The invoice's own lines are cleared and the kind is set to ZAL before the order is inserted
    // just ahead of </Fa>.
    return InsertBefore(WithKind(WithLines(""), "ZAL"), "</Fa>", order + "</Zamowienie>");
}

// The annex 15 mark of an order line, the counterpart of P_12_Zal_15 on an invoice line.
const std::string kAnnex15Order = "<P_12Z_Zal_15>1</P_12Z_Zal_15>";

// `xml` with an order (Zamowienie) of one line at 23 % carrying `marker`, of
// a value above the split-payment threshold.
std::string WithOrder(std::string xml, std::string_view marker) {
    // Inserted before </Fa> like Advance's order, but the kind and the invoice's own lines are
    // left as they are, so callers choose them. The marker may be empty to give an unmarked order
    // line.
    return InsertBefore(std::move(xml), "</Fa>",
                        "<Zamowienie><WartoscZamowienia>20000</WartoscZamowienia><ZamowienieWiersz>"
                        "<P_7Z>Pręty stalowe</P_7Z><P_12Z>23</P_12Z>" +
                            std::string(marker) + "</ZamowienieWiersz></Zamowienie>");
}

// The base invoice (own lines unmarked) for 20 000 with a marked order line.
std::string AboveThresholdWithMarkedOrder(std::string_view kind) {
    // P_15 is raised to 20000 to match the order value, so rule 055's threshold is crossed whether
    // or not the order lines count.
    std::string xml = SetValue(WithOrder(Base(), kAnnex15Order), "P_15", "20000");
    // "VAT" keeps the base invoice's own kind. Any other value is written through WithKind, as in
    // the Annex15Lines test below.
    return kind == "VAT" ? xml : WithKind(std::move(xml), kind);
}

// Each case gives a name, the rule id to run, the invoice text and the expected outcome: "OK", or
// the rule's code. For rule 127 the code is followed by the offending name and, for a bad value,
// "=value". The cases show names checked in the rule's own list order, not document order. The
// second of two same-named elements is reported, only 1 and 2 pass, and P_17 with empty text gives
// the EMPTY code while a self-closing P_22N gives the INVALID one.
std::vector<RuleCase> Cases() {
    return {
        // KSEF-BUS-045 / 046 / 049 / 051: reverse charge.
        {"clean base", "KSEF-BUS-045", Base(), "OK"},
        {"oo line with P_18 2", "KSEF-BUS-045", Lines({"23", "oo"}), "KSEF-BUS-045_RC_FLAG_MISSING"},
        {"oo line with P_18 1", "KSEF-BUS-045", Flag(Lines({"oo"}), "P_18", "1"), "OK"},
        {"OO in capitals is not oo", "KSEF-BUS-045", Lines({"OO"}), "OK"},
        {"clean base", "KSEF-BUS-046", Base(), "OK"},
        {"P_18 1 on domestic lines", "KSEF-BUS-046", Flag(Lines({"23", "8"}), "P_18", "1"),
         "KSEF-BUS-046_RC_NO_OO_RATE"},
        {"P_18 1 without lines has nothing to judge", "KSEF-BUS-046", Flag(WithLines(""), "P_18", "1"), "OK"},
        {"P_18 1 on an advance for a 23 % order", "KSEF-BUS-046", Flag(Advance({"23", "8"}), "P_18", "1"),
         "KSEF-BUS-046_RC_NO_OO_RATE"},
        {"P_18 1 on an advance for an oo order", "KSEF-BUS-046", Flag(Advance({"23", "oo"}), "P_18", "1"), "OK"},
        {"P_18 1 on an advance for an np II order", "KSEF-BUS-046", Flag(Advance({"np II"}), "P_18", "1"), "OK"},
        {"P_18 2 on an advance", "KSEF-BUS-046", Advance({"23"}), "OK"},
        {"P_18 1 with an oo line", "KSEF-BUS-046", Flag(Lines({"23", "oo"}), "P_18", "1"), "OK"},
        {"P_18 1 with an np II service", "KSEF-BUS-046", Flag(Lines({"np II"}), "P_18", "1"), "OK"},
        {"P_18 1 with an np I line", "KSEF-BUS-046", Flag(Lines({"np I"}), "P_18", "1"), "OK"},
        {"NP II in capitals is not np II", "KSEF-BUS-046", Flag(Lines({"NP II"}), "P_18", "1"),
         "KSEF-BUS-046_RC_NO_OO_RATE"},
        {"P_18 01 is set", "KSEF-BUS-046", Flag(Base(), "P_18", "01"), "KSEF-BUS-046_RC_NO_OO_RATE"},
        {"clean base", "KSEF-BUS-049", Base(), "OK"},
        {"oo and 0 WDT", "KSEF-BUS-049", Lines({"oo", "23", "0 WDT"}), "KSEF-BUS-049_RC_WDT_CONFLICT"},
        {"oo and 0 wdt in small letters", "KSEF-BUS-049", Lines({"oo", "0 wdt"}), "OK"},
        {"clean base", "KSEF-BUS-051", Base(), "OK"},
        {"P_18 1 without P_13_10", "KSEF-BUS-051", Flag(Base(), "P_18", "1"),
         "KSEF-BUS-051_REVERSE_CHARGE_MISSING_BUCKET"},
        {"empty P_13_10 is present", "KSEF-BUS-051",
         InsertBefore(Flag(Base(), "P_18", "1"), "<P_15>", "<P_13_10></P_13_10>"), "OK"},
        {"np II sales in P_13_9", "KSEF-BUS-051", InsertBefore(Flag(Base(), "P_18", "1"), "<P_15>", "<P_13_9>10</P_13_9>"),
         "OK"},
        {"np I sales in P_13_8", "KSEF-BUS-051", InsertBefore(Flag(Base(), "P_18", "1"), "<P_15>", "<P_13_8>10</P_13_8>"),
         "OK"},
        // The brackets are judged whether or not the invoice has lines.
        {"no lines, a 23 % bracket", "KSEF-BUS-051", Flag(WithLines(""), "P_18", "1"),
         "KSEF-BUS-051_REVERSE_CHARGE_MISSING_BUCKET"},
        {"advance invoice with a 23 % bracket", "KSEF-BUS-051", Flag(Advance({"oo"}), "P_18", "1"),
         "KSEF-BUS-051_REVERSE_CHARGE_MISSING_BUCKET"},
        {"advance invoice with P_13_10", "KSEF-BUS-051",
         Flag(WithSummary(Advance({"oo"}), "<P_13_10>100</P_13_10>"), "P_18", "1"), "OK"},
        {"no bracket at all has nothing to judge", "KSEF-BUS-051", Flag(WithSummary(WithLines(""), ""), "P_18", "1"),
         "OK"},

        // KSEF-BUS-050 / 073 / 074 / 075: exemption and its legal basis.
        {"clean base", "KSEF-BUS-050", Base(), "OK"},
        {"only P_19B", "KSEF-BUS-050", Exemption(Base(), "<P_19>1</P_19><P_19B>art. 135</P_19B>"), "OK"},
        {"P_19A and P_19C", "KSEF-BUS-050",
         Exemption(Base(), "<P_19>1</P_19><P_19A>art. 43</P_19A><P_19C>inna</P_19C>"),
         "KSEF-BUS-050_EXEMPTION_MULTIPLE_BASES"},
        {"no basis", "KSEF-BUS-050", Exemption(Base(), "<P_19>1</P_19>"), "KSEF-BUS-050_EXEMPTION_MISSING_LEGAL_BASIS"},
        {"blank basis is none", "KSEF-BUS-050", Exemption(Base(), "<P_19>1</P_19><P_19A> </P_19A>"),
         "KSEF-BUS-050_EXEMPTION_MISSING_LEGAL_BASIS"},
        {"P_19 2 is not set", "KSEF-BUS-050", Exemption(Base(), "<P_19>2</P_19>"), "OK"},
        {"clean base", "KSEF-BUS-073", Base(), "OK"},
        {"zw line without P_19", "KSEF-BUS-073", WithLines(kExemptLine), "KSEF-BUS-073_EXEMPTION_NO_BASIS"},
        {"zw line with P_19 1", "KSEF-BUS-073",
         Exemption(WithLines(kExemptLine), "<P_19>1</P_19><P_19A>art. 43 ust. 1 pkt 29</P_19A>"), "OK"},
        {"ZW is not zw", "KSEF-BUS-073", Lines({"ZW"}), "OK"},
        {"clean base", "KSEF-BUS-074", Base(), "OK"},
        {"P_19 1 with no basis", "KSEF-BUS-074", Exemption(Base(), "<P_19>1</P_19><P_19B/>"),
         "KSEF-BUS-074_EXEMPTION_BASIS_EMPTY"},
        {"P_19 1 with P_19C", "KSEF-BUS-074", Exemption(Base(), "<P_19>1</P_19><P_19C>zwolnienie</P_19C>"), "OK"},
        {"clean base", "KSEF-BUS-075", Base(), "OK"},
        {"empty P_19B", "KSEF-BUS-075", Exemption(Base(), "<P_19>1</P_19><P_19B></P_19B>"),
         "KSEF-BUS-075_EXEMPTION_P19B_EMPTY"},
        {"filled P_19B", "KSEF-BUS-075", Exemption(Base(), "<P_19>1</P_19><P_19B>art. 132</P_19B>"), "OK"},

        // KSEF-BUS-052: margin invoice needs P_13_11.
        {"clean base (P_PMarzyN only)", "KSEF-BUS-052", Base(), "OK"},
        {"margin without P_13_11", "KSEF-BUS-052", AsMargin(Base()), "KSEF-BUS-052_MARGIN_MISSING_BUCKET"},
        {"margin with P_13_11", "KSEF-BUS-052", InsertBefore(AsMargin(Base()), "<P_15>", "<P_13_11>10</P_13_11>"),
         "OK"},
        {"P_PMarzy 2 is no margin", "KSEF-BUS-052",
         Replace(Base(), "<P_PMarzyN>1</P_PMarzyN>", "<P_PMarzy>2</P_PMarzy>"), "OK"},

        // KSEF-BUS-053 / 057: split payment.
        {"clean base", "KSEF-BUS-053", Base(), "OK"},
        {"P_18A 1 with an annex 15 line", "KSEF-BUS-053",
         Flag(WithLines(PricedLine("Stal", "23") +
                        Line({{"P_7", "Pręty"}, {"P_11", "9"}, {"P_12", "23"}, {"P_12_Zal_15", "1"}})),
              "P_18A", "1"),
         "OK"},
        {"P_18A 1 without annex 15 lines", "KSEF-BUS-053", Flag(Base(), "P_18A", "1"),
         "KSEF-BUS-053_MPP_MISSING_ANNEX15_MARKER"},
        {"marker 2 is no marker", "KSEF-BUS-053",
         Flag(WithLines(Line({{"P_7", "Pręty"}, {"P_11", "9"}, {"P_12", "23"}, {"P_12_Zal_15", "2"}})), "P_18A", "1"),
         "KSEF-BUS-053_MPP_MISSING_ANNEX15_MARKER"},
        // An advance invoice marks the goods of its order lines.
        {"advance with an annex 15 order line", "KSEF-BUS-053",
         Flag(Advance({"23"}, "<P_12Z_Zal_15>1</P_12Z_Zal_15>"), "P_18A", "1"), "OK"},
        {"advance without annex 15 order lines", "KSEF-BUS-053", Flag(Advance({"23"}), "P_18A", "1"),
         "KSEF-BUS-053_MPP_MISSING_ANNEX15_MARKER"},
        // Without any line (a collective correction) nothing could carry the marker.
        {"P_18A 1 without lines has nothing to judge", "KSEF-BUS-053", Flag(WithLines(""), "P_18A", "1"), "OK"},
        // Only an advance invoice and its correction describe their goods in
        // the order lines: on other kinds the order lines do not count.
        {"VAT invoice's marked order does not mark its lines", "KSEF-BUS-053",
         Flag(WithOrder(Base(), kAnnex15Order), "P_18A", "1"), "KSEF-BUS-053_MPP_MISSING_ANNEX15_MARKER"},
        {"correction of an advance with a marked order line", "KSEF-BUS-053",
         Flag(WithKind(WithOrder(WithLines(""), kAnnex15Order), "KOR_ZAL"), "P_18A", "1"), "OK"},
        {"correction of an advance with an unmarked order line", "KSEF-BUS-053",
         Flag(WithKind(WithOrder(WithLines(""), ""), "KOR_ZAL"), "P_18A", "1"),
         "KSEF-BUS-053_MPP_MISSING_ANNEX15_MARKER"},
        {"VAT invoice whose only lines are order lines has nothing to judge", "KSEF-BUS-053",
         Flag(WithOrder(WithLines(""), ""), "P_18A", "1"), "OK"},
        // Rule 055 reads the same marked lines.
        {"VAT invoice's marked order asks for no split payment", "KSEF-BUS-055",
         AboveThresholdWithMarkedOrder("VAT"), "OK"},
        {"advance with a marked order asks for split payment", "KSEF-BUS-055", AboveThresholdWithMarkedOrder("ZAL"),
         "KSEF-BUS-055_MPP_REQUIRED"},
        {"correction of an advance with a marked order asks for split payment", "KSEF-BUS-055",
         AboveThresholdWithMarkedOrder("KOR_ZAL"), "KSEF-BUS-055_MPP_REQUIRED"},
        {"clean base", "KSEF-BUS-057", Base(), "OK"},
        {"zw and np II lines", "KSEF-BUS-057", Flag(Lines({"zw", "np II"}), "P_18A", "1"),
         "KSEF-BUS-057_MPP_EXEMPT_CONFLICT"},
        {"zw and 23 lines", "KSEF-BUS-057", Flag(Lines({"zw", "23"}), "P_18A", "1"), "OK"},
        {"a rate-less line is not exempt", "KSEF-BUS-057",
         Flag(WithLines(kExemptLine + Line({{"P_7", "A"}, {"P_11", "1"}})), "P_18A", "1"), "OK"},
        {"no lines", "KSEF-BUS-057", Flag(WithLines(""), "P_18A", "1"), "OK"},
        {"P_18A 2", "KSEF-BUS-057", Lines({"zw"}), "OK"},

        // KSEF-BUS-127: flag values, list order first, then document order.
        {"clean base", "KSEF-BUS-127", Base(), "OK"},
        {"P_16 2 and P_18 1", "KSEF-BUS-127", Flag(Base(), "P_18", "1"), "OK"},
        {"empty P_17", "KSEF-BUS-127", Flag(Base(), "P_17", ""), "KSEF-BUS-127_EMPTY_BOOLEAN: P_17"},
        {"P_23 3", "KSEF-BUS-127", Flag(Base(), "P_23", "3"), "KSEF-BUS-127_INVALID_BOOLEAN: P_23=3"},
        {"P_19N 2", "KSEF-BUS-127", Replace(Base(), "<P_19N>1</P_19N>", "<P_19N>2</P_19N>"), "OK"},
        {"empty P_22N", "KSEF-BUS-127", Replace(Base(), "<P_22N>1</P_22N>", "<P_22N/>"),
         "KSEF-BUS-127_INVALID_BOOLEAN: P_22N="},
        {"P_19N before P_22N", "KSEF-BUS-127",
         Replace(Replace(Base(), "<P_22N>1</P_22N>", "<P_22N>0</P_22N>"), "<P_19N>1</P_19N>", "<P_19N>tak</P_19N>"),
         "KSEF-BUS-127_INVALID_BOOLEAN: P_19N=tak"},
        {"P_PMarzy is not in the list", "KSEF-BUS-127",
         Replace(Base(), "<P_PMarzyN>1</P_PMarzyN>", "<P_PMarzy>3</P_PMarzy>"), "OK"},
        {"list order before document order", "KSEF-BUS-127",
         InsertBefore(Flag(Base(), "P_16", "x"), "<P_16>", "<P_23>7</P_23>"), "KSEF-BUS-127_INVALID_BOOLEAN: P_16=x"},
        {"second element of a name", "KSEF-BUS-127", InsertBefore(Base(), "<P_17>", "<P_16>1</P_16><P_16>0</P_16>"),
         "KSEF-BUS-127_INVALID_BOOLEAN: P_16=0"},
        {"P_20, outside the schema, checked too", "KSEF-BUS-127", InsertBefore(Base(), "<P_23>", "<P_20>tak</P_20>"),
         "KSEF-BUS-127_INVALID_BOOLEAN: P_20=tak"},

        // KSEF-BUS-151 to 154: new means of transport.
        {"clean base", "KSEF-BUS-151", Base(), "OK"},
        {"P_22 1 without entries", "KSEF-BUS-151", Transport(Base(), "<P_22>1</P_22><P_42_5>2</P_42_5>"),
         "KSEF-BUS-151_MISSING_TRANSPORT_ENTRIES"},
        {"P_22 1 with an entry", "KSEF-BUS-151",
         Transport(Base(), "<P_22>1</P_22><P_42_5>2</P_42_5>" + Entry("<P_22B>1200</P_22B>")), "OK"},
        {"clean base", "KSEF-BUS-152", Base(), "OK"},
        {"entry with P_22A and P_NrWierszaNST only", "KSEF-BUS-152", Transport(Base(), "<P_22>1</P_22>" + Entry("")),
         "KSEF-BUS-152_MISSING_TRANSPORT_CATEGORY"},
        {"entry with P_22C", "KSEF-BUS-152", Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22C>40</P_22C>")), "OK"},
        {"second entry without category", "KSEF-BUS-152",
         Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22D>15</P_22D>") + Entry("")),
         "KSEF-BUS-152_MISSING_TRANSPORT_CATEGORY"},
        {"category nested deeper does not count", "KSEF-BUS-152",
         Transport(Base(), "<P_22>1</P_22>" + Entry("<Opis><P_22B>10</P_22B></Opis>")),
         "KSEF-BUS-152_MISSING_TRANSPORT_CATEGORY"},
        {"clean base", "KSEF-BUS-153", Base(), "OK"},
        {"empty P_22B", "KSEF-BUS-153", Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22B></P_22B>")),
         "KSEF-BUS-153_MISSING_MILEAGE"},
        {"later P_22B counts", "KSEF-BUS-153",
         Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22B>100</P_22B><P_22B/>")), "KSEF-BUS-153_MISSING_MILEAGE"},
        {"filled P_22B", "KSEF-BUS-153", Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22B>1200</P_22B>")), "OK"},
        {"clean base", "KSEF-BUS-154", Base(), "OK"},
        {"empty P_22D", "KSEF-BUS-154", Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22D/>")),
         "KSEF-BUS-154_MISSING_HOURS"},
        {"empty P_22C then filled P_22D", "KSEF-BUS-154",
         Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22C></P_22C><P_22D>30</P_22D>")), "OK"},
        {"land entry needs no hours", "KSEF-BUS-154",
         Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22B>1200</P_22B>")), "OK"},
    };
}

// Runs every row of Cases() as its own parameterised test, named from the Table prefix.
// ExpectOutcome compares the rule's result with the row's expected outcome.
class MarkerRules : public ::testing::TestWithParam<RuleCase> {};
TEST_P(MarkerRules, Outcome) { ExpectOutcome(GetParam()); }
// Cases() is called once here, when the suite is instantiated, so every invoice string is built
// before any test runs.
INSTANTIATE_TEST_SUITE_P(Table, MarkerRules, ::testing::ValuesIn(Cases()));

// The order lines' marks and the order lines themselves count on an advance
// invoice and its correction only, in any letter case.
TEST(Annex15Lines, OrderLinesCountOnAdvancesAndTheirCorrections) {
    // Each kind is paired with whether its marked order line should count as an annex 15 line and
    // as a line at all.
    const struct {
        std::string_view kind;
        bool counted;
    } cases[] = {{"ZAL", true}, {"KOR_ZAL", true}, {"kor_zal", true}, {"VAT", false},
                 {"KOR", false}, {"ROZ", false},    {"KOR_ROZ", false}, {"UPR", false}};
    for (const auto& c : cases) {
        // The invoice has no lines of its own and one order line at 23 % carrying the annex 15
        // mark. Whatever is counted can therefore come only from the order.
        std::string xml = WithOrder(WithLines(""), kAnnex15Order);
        // The base kind is kept for "VAT", since WithKind is applied only to the other kinds.
        if (c.kind != "VAT") xml = WithKind(std::move(xml), c.kind);
        // RuleContext is built from the invoice text, and the same context is passed to both
        // functions under test.
        const RuleContext ctx(xml);
        // annex15LineRates returns the rate of each marked line, here {"23"} from the single order
        // line when order lines count and an empty list otherwise. The kind is streamed into the
        // failure message so a failing row can be identified.
        EXPECT_EQ(annex15LineRates(ctx), c.counted ? std::vector<std::string>{"23"} : std::vector<std::string>{})
            << c.kind;
        // With no own lines, hasInvoiceOrOrderLines can be true only through the order line, so it
        // must match the counted flag exactly.
        EXPECT_EQ(hasInvoiceOrOrderLines(ctx), c.counted) << c.kind;
    }
    // The invoice's own marked lines count on every kind.
    const std::string marked = Line({{"P_7", "Pręty"}, {"P_11", "9"}, {"P_12", "8"}, {"P_12_Zal_15", "1"}});
    // The order line here is unmarked and the kind stays VAT, so only the own marked line can
    // contribute a rate.
    const std::string own = WithOrder(WithLines(PricedLine("Stal", "23") + marked), "");
    // Only the marked own line's rate is returned, so the unmarked 23 % line adds nothing.
    EXPECT_EQ(annex15LineRates(RuleContext(own)), std::vector<std::string>{"8"});
}

TEST(ParseNST, RecordsInDocumentOrder) {
    // The P_22B of 99 stands outside any entry and must not reach the first record. The first
    // entry's mileage is padded with spaces, and the third entry is empty.
    const std::string xml =
        Transport(Base(), "<P_22>1</P_22><P_22B>99</P_22B>" + Entry("<P_22B> 1200 </P_22B><P_22C>5</P_22C>") +
                              Entry("<P_22C>7</P_22C><P_22D>9</P_22D>") + Entry(""));
    // The context is built once, and parseNST reads the transport entries from it.
    const RuleContext ctx(xml);
    // Each P_22B, P_22C or P_22D sets its own category flag, and the hours come from the later of
    // P_22C and P_22D. Entry one thus yields land and water with mileage "1200", trimmed, and
    // hours "5". Entry two yields water and air with hours "9" from P_22D. The empty third entry
    // still yields a default record, one per entry in document order.
    const std::vector<nstData> want = {
        {.IsLand = true, .IsWater = true, .IsAir = false, .Mileage = "1200", .Hours = "5"},
        {.IsLand = false, .IsWater = true, .IsAir = true, .Mileage = "", .Hours = "9"},
        {},
    };
    // The whole vector is compared, so any extra record, such as one for the stray P_22B of 99, or
    // any missing record also fails.
    EXPECT_EQ(parseNST(ctx), want);
}

// A file that breaks off inside an entry yields no record for it; the category
// check then looks for category elements anywhere before the fault.
TEST(ParseNST, EntryOpenAtTheFault) {
    // A complete invoice with one land entry, which is cut below so the entry never closes.
    const std::string withCategory = Transport(Base(), "<P_22>1</P_22>" + Entry("<P_22B>10</P_22B>"));
    // Everything from the first closing tag of the entry onwards is dropped, leaving the entry
    // open at the end of the text.
    const std::string cut = withCategory.substr(0, withCategory.find("</NowySrodekTransportu>"));
    const RuleContext ctx(cut);
    // parseNST yields no record for the unclosed entry.
    EXPECT_TRUE(parseNST(ctx).empty());
    // Rule 152 still finds the P_22B written before the break, so a category before the fault is
    // enough for OK.
    ExpectOutcome({"cut after P_22B", "KSEF-BUS-152", cut, "OK"});

    // The same cut applied to an entry with no category element, where the fallback search has
    // nothing to find.
    const std::string noCategory = Transport(Base(), "<P_22>1</P_22>" + Entry(""));
    // With no category anywhere before the fault, the unclosed entry is still reported as missing
    // its category.
    ExpectOutcome({"cut without category", "KSEF-BUS-152",
                   noCategory.substr(0, noCategory.find("</NowySrodekTransportu>")),
                   "KSEF-BUS-152_MISSING_TRANSPORT_CATEGORY"});
    // A prefixed entry is found as an unprefixed one is.
    ExpectOutcome({"cut prefixed entry", "KSEF-BUS-152",
                   R"(<a:Faktura xmlns:a="urn:x"><a:Fa><a:Adnotacje><a:P_22>1</a:P_22><a:NowySrodekTransportu>)",
                   "KSEF-BUS-152_MISSING_TRANSPORT_CATEGORY"});
}

}  // namespace
}  // namespace valmoro::logic::testing
