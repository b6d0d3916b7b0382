// Values as the XML Schema reads them: the form each FA(3) element's type
// gives it, and what each form makes of a text.
#include "schema/value_forms.hpp"

#include <gtest/gtest.h>

#include <string>

namespace valmoro::schema {
namespace {

// A few elements of every kind, against their declarations in the schema set.
TEST(ValueForms, TakenFromTheSchemaSet) {
    const struct {
        const char* name;
        ValueForm form;
    } cases[] = {
        {"P_12", ValueForm::Collapse},       // TStawkaPodatku, an xsd:token
        {"P_2", ValueForm::Collapse},        // TZnakowy
        {"Telefon", ValueForm::Collapse},    // TNumerTelefonu
        {"P_1", ValueForm::Collapse},        // a date
        {"DataWytworzeniaFa", ValueForm::DateTime},
        {"KodKraju", ValueForm::Replace},    // xsd:normalizedString
        {"NrID", ValueForm::Replace},        // xsd:string with whiteSpace="replace"
        {"NIP", ValueForm::Preserve},        // xsd:string
        {"StopkaFaktury", ValueForm::Preserve},
        {"REGON", ValueForm::Preserve},      // a union of xsd:string patterns
        {"JST", ValueForm::Integer},         // xsd:integer
        {"P_16", ValueForm::Integer},        // xsd:byte
        {"NrWierszaFa", ValueForm::Integer}, // xsd:nonNegativeInteger
        {"P_11", ValueForm::Decimal},
        {"KursWaluty", ValueForm::Decimal},
        {"Fa", ValueForm::Untyped},          // complex content
        {"Faktura", ValueForm::Untyped},
        {"P_10_Dodatki", ValueForm::Untyped},  // no such element in the schema
        {"", ValueForm::Untyped},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueFormOf(c.name), c.form) << c.name;
    EXPECT_EQ(ElementsOfForm(ValueForm::DateTime),
              (std::vector<std::string_view>{"DataGodzRozpTransportu", "DataGodzZakTransportu", "DataWytworzeniaFa"}));
}

TEST(ValueForms, EachFormReadsATextAsTheSchemaDoes) {
    const struct {
        ValueForm form;
        const char* text;
        const char* value;
    } cases[] = {
        {ValueForm::Collapse, "0 EX", "0 EX"},
        {ValueForm::Collapse, "0  EX", "0 EX"},
        {ValueForm::Collapse, "\n\t0\t\r\nWDT \n", "0 WDT"},
        {ValueForm::Collapse, "np\nII", "np II"},
        {ValueForm::Collapse, " \t\n", ""},
        {ValueForm::Collapse, "\xC2\xA0x", "\xC2\xA0x"},  // a no-break space is no XML white space
        {ValueForm::DateTime, "\n 2026-02-01T10:00:00Z\t", "2026-02-01T10:00:00Z"},
        {ValueForm::Replace, " P\tL\n", " P L "},
        {ValueForm::Replace, "PL", "PL"},
        {ValueForm::Preserve, " 527\t0143628\n", " 527\t0143628\n"},
        {ValueForm::Preserve, " \t\n", ""},
        {ValueForm::Replace, " \r\n", ""},
        {ValueForm::Integer, "1", "1"},
        {ValueForm::Integer, "01", "1"},
        {ValueForm::Integer, "+1", "1"},
        {ValueForm::Integer, " +007 ", "7"},
        {ValueForm::Integer, "000", "0"},
        {ValueForm::Integer, "-0", "0"},
        {ValueForm::Integer, "-012", "-12"},
        {ValueForm::Integer, "10", "10"},
        {ValueForm::Integer, "1.0", "1.0"},  // no integer: left for the schema check to report
        {ValueForm::Integer, "+", "+"},
        {ValueForm::Integer, "", ""},
        {ValueForm::Decimal, " 100.00\n", "100.00"},
        {ValueForm::Decimal, "+1.5", "+1.5"},  // compared as a number by the rules
        {ValueForm::Untyped, "\xC2\xA0 x\t", "x"},
    };
    for (const auto& c : cases) {
        std::string scratch;
        EXPECT_EQ(SchemaValue(c.text, c.form, scratch), c.value) << static_cast<int>(c.form) << " '" << c.text << "'";
        // The same when the text already stands in the scratch buffer.
        scratch = c.text;
        EXPECT_EQ(SchemaValue(scratch, c.form, scratch), c.value) << static_cast<int>(c.form) << " '" << c.text << "'";
    }
}

// The literals of one number have one canonical form, and numbers that differ
// keep different ones; a text that is no decimal literal is left as it is.
TEST(ValueForms, DecimalsHaveOneCanonicalForm) {
    const struct {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"1", "1"},
        {"1.0", "1"},
        {"1.000000", "1"},
        {"+1", "1"},
        {"01.50", "1.5"},
        {"+0023.500", "23.5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"0", "0"},
        {"-0", "0"},
        {"-0.00", "0"},
        {"+.0", "0"},
        {"000", "0"},
        {"-012.340", "-12.34"},
        {"100", "100"},  // zeros before the point are kept
        {"100.001", "100.001"},
        {"1.0000000000000000001", "1.0000000000000000001"},  // no rounding: a double would make it 1
        {"4.30", "4.3"},
        // No decimal literals.
        {"", ""},
        {".", "."},
        {"+", "+"},
        {"-.", "-."},
        {"1e3", "1e3"},
        {"1,5", "1,5"},
        {"1.2.3", "1.2.3"},
        {"--1", "--1"},
        {" 1.0", " 1.0"},  // white space is SchemaValue's to collapse first
    };
    for (const auto& c : cases) {
        std::string scratch;
        EXPECT_EQ(CanonicalDecimal(c.text, scratch), c.canonical) << "'" << c.text << "'";
        scratch = c.text;  // the text may stand in the scratch buffer
        EXPECT_EQ(CanonicalDecimal(scratch, scratch), c.canonical) << "'" << c.text << "'";
        EXPECT_EQ(CanonicalDecimalOf(c.text), c.canonical) << "'" << c.text << "'";
    }
    // What the schema collapses, then the number's form: the way the rules compare a decimal.
    std::string scratch;
    const std::string_view collapsed = SchemaValue("\n\t+01.50 ", ValueForm::Decimal, scratch);
    EXPECT_EQ(collapsed, "+01.50");  // as written, for the findings
    EXPECT_EQ(CanonicalDecimal(collapsed, scratch), "1.5");
}

}  // namespace
}  // namespace valmoro::schema
