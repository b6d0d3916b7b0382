// Real libxml2 schema-validity messages for the kinds of schema error the hints
// explain, with the one change to an official example invoice that produces each.
// libxml2_messages_test.cpp re-runs the schema validator on every change and
// checks the message, so the texts here stay libxml2's own.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace valmoro::hints::testdata {

// Pairs each kind of schema error with one text edit to an example invoice and the validity
// message that edit gives. LibxmlCase holds one such row. libxmlCases builds the whole table once
// and hands out a reference to it. libxmlMessage fetches a message by row name, so tests can quote
// a message without copying its text. repeatX builds the over-long values that the length rows
// need. The table is const once built, so references taken from it stay valid until program exit.
struct LibxmlCase {
    // Row key for libxmlMessage; names must differ, since the lookup returns the first match and a
    // duplicate would hide the later row.
    std::string name;
    std::string example;  // file name in the official examples folder
    std::string from;     // text replaced (first occurrence)
    // Replacement text; an empty string deletes the from text, which is how the missing-child and
    // missing-attribute rows remove an element or an attribute.
    std::string to;
    std::string message;  // the validity message, as the structured error carries it
};

// Builds an element whose content is count letters x. For example, repeatX("P_7", 600) gives
// <P_7>, then 600 x, then </P_7>. The count is the length the message reports, so 600 crosses the
// maximum of 512.
inline std::string repeatX(std::string_view element, int count) {
    return "<" + std::string(element) + ">" + std::string(count, 'x') + "</" + std::string(element) + ">";
}

// A function-local static is built on the first call, with initialisation that C++11 makes
// thread-safe, and lives until program exit; returning a const reference avoids copying all thirty
// rows and their long messages on each call.
inline const std::vector<LibxmlCase>& libxmlCases() {
    // Rows run from facet failures (pattern, enumeration, length, digits, inclusive and exclusive
    // bounds) through atomic and union type failures to structure and attribute failures. Each
    // value edit crosses one limit: BDO goes from 9 characters to 10 against a maximum of 9, Kwota
    // gets 19 digits against 18, and the line number drops from 1 to 0 against an exclusive
    // minimum of 0. The AttributeMissing from text starts with a space, so deleting it leaves the
    // tag without a doubled blank.
    static const std::vector<LibxmlCase> cases{
        {"NipPattern", "FA_3_Przykład_1.xml",
         "<NIP>9999999999</NIP>",
         "<NIP>999-999-99-99</NIP>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}NIP': [facet 'pattern'] The value '999-999-99-99' is not accepted by the pattern '[1-9]((\\d[1-9])|([1-9]\\d))\\d{7}'."},
        {"OrderDateFormat", "FA_3_Przykład_1.xml",
         "<DataZamowienia>2026-01-26</DataZamowienia>",
         "<DataZamowienia>26.01.2026</DataZamowienia>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}DataZamowienia': '26.01.2026' is not a valid value of the atomic type '{http://crd.gov.pl/wzor/2025/06/25/13775/}TDataU'."},
        {"IssueDateNotInCalendar", "FA_3_Przykład_1.xml",
         "<P_1>2026-02-15</P_1>",
         "<P_1>2026-02-30</P_1>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}P_1': '2026-02-30' is not a valid value of the atomic type '{http://crd.gov.pl/wzor/2025/06/25/13775/}TDataT'."},
        {"ChoiceEnumeration", "FA_3_Przykład_1.xml",
         "<P_16>2</P_16>",
         "<P_16>3</P_16>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}P_16': [facet 'enumeration'] The value '3' is not an element of the set {'1', '2'}."},
        {"ChoiceNotANumber", "FA_3_Przykład_1.xml",
         "<P_16>2</P_16>",
         "<P_16>tak</P_16>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}P_16': 'tak' is not a valid value of the atomic type '{http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/}TWybor1_2'."},
        {"SingleChoiceEnumeration", "FA_3_Przykład_1.xml",
         "<FP>1</FP>",
         "<FP>2</FP>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}FP': [facet 'enumeration'] The value '2' is not an element of the set {'1'}."},
        {"CurrencyEnumeration", "FA_3_Przykład_1.xml",
         "<KodWaluty>PLN</KodWaluty>",
         "<KodWaluty>XYZ</KodWaluty>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}KodWaluty': [facet 'enumeration'] The value 'XYZ' is not an element of the set {'AED', 'AFN', 'ALL', 'AMD', 'ANG', 'AOA', 'ARS', 'AUD', 'AWG', 'AZN', 'BAM', 'BBD', 'BDT', 'BGN', 'BHD', 'BIF', 'BMD', 'BND', 'BOB', 'BOV', 'BRL', 'BSD', 'BTN', 'BWP', 'BYN', 'BZD', 'CAD', 'CDF', 'CHE', 'CHF', 'CHW', 'CLF', 'CLP', 'CNY', 'COP', 'COU', 'CRC', 'CUC', 'CUP', 'CVE', 'CZK', 'DJF', 'DKK', 'DOP', 'DZD', 'EGP', 'ERN', 'ETB', 'EUR', 'FJD', 'FKP', 'GBP', 'GEL', 'GGP', 'GHS', 'GIP', 'GMD', 'GNF', 'GTQ', 'GYD', 'HKD', 'HNL', 'HRK', 'HTG', 'HUF', 'IDR', 'ILS', 'IMP', 'INR', 'IQD', 'IRR', 'ISK', 'JEP', 'JMD', 'JOD', 'JPY', 'KES', 'KGS', 'KHR', 'KMF', 'KPW', 'KRW', 'KWD', 'KYD', 'KZT', 'LAK', 'LBP', 'LKR', 'LRD', 'LSL', 'LYD', 'MAD', 'MDL', 'MGA', 'MKD', 'MMK', 'MNT', 'MOP', 'MRU', 'MUR', 'MVR', 'MWK', 'MXN', 'MXV', 'MYR', 'MZN', 'NAD', 'NGN', 'NIO', 'NOK', 'NPR', 'NZD', 'OMR', 'PAB', 'PEN', 'PGK', 'PHP', 'PKR', 'PLN', 'PYG', 'QAR', 'RON', 'RSD', 'RUB', 'RWF', 'SAR', 'SBD', 'SCR', 'SDG', 'SEK', 'SGD', 'SHP', 'SLL', 'SOS', 'SRD', 'SSP', 'STN', 'SVC', 'SYP', 'SZL', 'THB', 'TJS', 'TMT', 'TND', 'TOP', 'TRY', 'TTD', 'TWD', 'TZS', 'UAH', 'UGX', 'USD', 'USN', 'UYI', 'UYU', 'UYW', 'UZS', 'VES', 'VND', 'VUV', 'WST', 'XAF', 'XAG', 'XAU', 'XBA', 'XBB', 'XBC', 'XBD', 'XCD', 'XCG', 'XDR', 'XOF', 'XPD', 'XPF', 'XPT', 'XSU', 'XUA', 'XXX', 'YER', 'ZAR', 'ZMW', 'ZWL'}."},
        {"TransportEnumeration", "FA_3_Przykład_21.xml",
         "<RodzajTransportu>3</RodzajTransportu>",
         "<RodzajTransportu>6</RodzajTransportu>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}RodzajTransportu': [facet 'enumeration'] The value '6' is not an element of the set {'1', '2', '3', '4', '5', '7', '8'}."},
        {"CustomerNumberMaxLength", "FA_3_Przykład_1.xml",
         "<NrKlienta>fdfd778343</NrKlienta>",
         repeatX("NrKlienta", 300),
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}NrKlienta': [facet 'maxLength'] The value has a length of '300'; this exceeds the allowed maximum length of '256'."},
        {"CustomerNumberMinLength", "FA_3_Przykład_1.xml",
         "<NrKlienta>fdfd778343</NrKlienta>",
         "<NrKlienta></NrKlienta>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}NrKlienta': [facet 'minLength'] The value has a length of '0'; this underruns the allowed minimum length of '1'."},
        {"LineNameMaxLength", "FA_3_Przykład_1.xml",
         "<P_7>lodówka Zimnotech mk1</P_7>",
         repeatX("P_7", 600),
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}P_7': [facet 'maxLength'] The value has a length of '600'; this exceeds the allowed maximum length of '512'."},
        {"BdoMaxLength", "FA_3_Przykład_1.xml",
         "<BDO>000099999</BDO>",
         "<BDO>0000999990</BDO>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}BDO': [facet 'maxLength'] The value has a length of '10'; this exceeds the allowed maximum length of '9'."},
        {"AmountTotalDigits", "FA_3_Przykład_24.xml",
         "<Kwota>0.00</Kwota>",
         "<Kwota>1234567890123456789</Kwota>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}Kwota': [facet 'totalDigits'] The value '1234567890123456789' has more digits than are allowed ('18')."},
        {"AmountFractionDigits", "FA_3_Przykład_24.xml",
         "<Kwota>0.00</Kwota>",
         "<Kwota>10.123</Kwota>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}Kwota': [facet 'fractionDigits'] The value '10.123' has more fractional digits than are allowed ('2')."},
        {"NetSumFractionDigits", "FA_3_Przykład_1.xml",
         "<P_13_1>1666.66</P_13_1>",
         "<P_13_1>1666.666</P_13_1>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}P_13_1': [facet 'fractionDigits'] The value '1666.666' has more fractional digits than are allowed ('2')."},
        {"OrderDateMaxInclusive", "FA_3_Przykład_1.xml",
         "<DataZamowienia>2026-01-26</DataZamowienia>",
         "<DataZamowienia>2051-01-01</DataZamowienia>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}DataZamowienia': [facet 'maxInclusive'] The value '2051-01-01' is greater than the maximum value allowed ('2050-01-01')."},
        {"OrderDateMinInclusive", "FA_3_Przykład_1.xml",
         "<DataZamowienia>2026-01-26</DataZamowienia>",
         "<DataZamowienia>1989-12-31</DataZamowienia>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}DataZamowienia': [facet 'minInclusive'] The value '1989-12-31' is less than the minimum value allowed ('1990-01-01')."},
        {"LineNumberMinExclusive", "FA_3_Przykład_1.xml",
         "<NrWierszaFa>1</NrWierszaFa>",
         "<NrWierszaFa>0</NrWierszaFa>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}NrWierszaFa': [facet 'minExclusive'] The value '0' must be greater than '0'."},
        {"MissingChildOneOf", "FA_3_Przykład_1.xml",
         "<P_19N>1</P_19N>",
         "",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}Zwolnienie': Missing child element(s). Expected is one of ( {http://crd.gov.pl/wzor/2025/06/25/13775/}P_19, {http://crd.gov.pl/wzor/2025/06/25/13775/}P_19N )."},
        {"MissingChildName", "FA_3_Przykład_1.xml",
         "<Nazwa>ABC AGD sp. z o. o.</Nazwa>",
         "",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}DaneIdentyfikacyjne': Missing child element(s). Expected is ( {http://crd.gov.pl/wzor/2025/06/25/13775/}Nazwa )."},
        {"UnexpectedElement", "FA_3_Przykład_1.xml",
         "<P_1M>Warszawa</P_1M>",
         "<P_1M>Warszawa</P_1M><Foo>1</Foo>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}Foo': This element is not expected. Expected is ( {http://crd.gov.pl/wzor/2025/06/25/13775/}P_2 )."},
        {"RegonUnion", "FA_3_Przykład_1.xml",
         "<REGON>999999999</REGON>",
         "<REGON>99999999</REGON>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}REGON': '99999999' is not a valid value of the union type '{http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/}TNrREGON'."},
        {"FormVariantEnumeration", "FA_3_Przykład_1.xml",
         "<WariantFormularza>3</WariantFormularza>",
         "<WariantFormularza>4</WariantFormularza>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}WariantFormularza': [facet 'enumeration'] The value '4' is not an element of the set {'3'}."},
        {"FormCodeFixedAttribute", "FA_3_Przykład_1.xml",
         "wersjaSchemy=\"1-0E\"",
         "wersjaSchemy=\"1-0F\"",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}KodFormularza', attribute 'wersjaSchemy': The value '1-0F' does not match the fixed value constraint '1-0E'."},
        {"AttributeNotAllowed", "FA_3_Przykład_1.xml",
         "<NIP>9999999999</NIP>",
         "<NIP id=\"n1\">9999999999</NIP>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}NIP', attribute 'id': The attribute 'id' is not allowed."},
        {"AttributeMissing", "FA_3_Przykład_1.xml",
         " wersjaSchemy=\"1-0E\"",
         "",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}KodFormularza': The attribute 'wersjaSchemy' is required but missing."},
        {"AttributeEnumeration", "FA_3_Przykład_24.xml",
         "Typ=\"txt\"",
         "Typ=\"text\"",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}Kol', attribute 'Typ': [facet 'enumeration'] The value 'text' is not an element of the set {'date', 'datetime', 'dec', 'int', 'time', 'txt'}."},
        // A counted repeat (WKom up to 20 times) gives no list of expected names.
        {"UnexpectedAtCountedRepeat", "FA_3_Przykład_24.xml",
         "<WKom>1</WKom>",
         "<WKom>1</WKom><Foo>1</Foo>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}Foo': This element is not expected."},
        {"EuCountryEnumeration", "FA_3_Przykład_22.xml",
         "<KodUE>DE</KodUE>",
         "<KodUE>GR</KodUE>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}KodUE': [facet 'enumeration'] The value 'GR' is not an element of the set {'AT', 'BE', 'BG', 'CY', 'CZ', 'DK', 'EE', 'FI', 'FR', 'DE', 'EL', 'HR', 'HU', 'IE', 'IT', 'LV', 'LT', 'LU', 'MT', 'NL', 'PL', 'PT', 'RO', 'SK', 'SI', 'ES', 'SE', 'XI'}."},
        {"AmountDecimalComma", "FA_3_Przykład_1.xml",
         "<P_11>1626.01</P_11>",
         "<P_11>1626,01</P_11>",
         "Element '{http://crd.gov.pl/wzor/2025/06/25/13775/}P_11': '1626,01' is not a valid value of the atomic type '{http://crd.gov.pl/wzor/2025/06/25/13775/}TKwotowy'."},
    };
    // Rows keep their declaration order, so callers can iterate or index this reference.
    return cases;
}

// Linear search over the rows by name; it returns a reference into the static table, so the string
// outlives the call.
inline const std::string& libxmlMessage(std::string_view name) {
    for (const LibxmlCase& c : libxmlCases()) {
        if (c.name == name) {
            return c.message;
        }
    }
    // An unknown name throws std::out_of_range naming it, so a misspelt row name fails the calling
    // test at once instead of matching against an empty message.
    throw std::out_of_range("no libxml2 case " + std::string(name));
}

}  // namespace valmoro::hints::testdata
