// Party and identifier rules: one table of failing and passing edits of the
// base invoice per rule, the NIP check digit, the EU country list, the
// authorised-party scan, and the official examples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../rule_test_support.hpp"
#include "logic/rules/parties.hpp"

namespace valmoro::logic::testing {
namespace {

// The exact text of the buyer's NIP element in the base invoice. BuyerIDs, Triangular and several
// KSEF-BUS-124 rows find the buyer's identifiers by this string, so it has to match the base
// invoice byte for byte. Its digits also pass the check digit, which the KSEF-BUS-124 row "valid
// NIPs" relies on.
const std::string kBuyerNIP = "<NIP>7815203944</NIP>";
// The seller's NIP element as written in the base invoice. The KSEF-BUS-120 and KSEF-BUS-185 rows
// locate it to drop it, empty it or swap it. Its digits are the value the equal-NIP rows copy into
// the buyer, so it must differ from kBuyerNIP for the base invoice to pass KSEF-BUS-185.
const std::string kSellerNIP = "<NIP>5270143628</NIP>";
// The buyer's address country together with the tab indentation and the first address line after
// it. A replacement therefore swaps the country while keeping the address whole. If the base
// invoice's whitespace there changes, this text no longer matches.
const std::string kBuyerCountry = "<KodKraju>PL</KodKraju>\n\t\t\t<AdresL1>ul. Lipowa 3</AdresL1>";

// The base invoice with the buyer's NIP element replaced by `ids`.
std::string BuyerIDs(std::string_view ids) { return Replace(BaseInvoice(), kBuyerNIP, ids); }
// Same edit on an invoice already changed, so a flag such as P_17 or a 0 WDT rate can be combined
// with a buyer identifier in one row.
std::string BuyerIDs(std::string xml, std::string_view ids) { return Replace(std::move(xml), kBuyerNIP, ids); }

// Switches a flag element from 2 to 1, the value the base invoice holds when the flag is unset.
// Only the exact text <name>2</name> is rewritten. For "JST" the result is <JST>1</JST>, after
// which KSEF-BUS-060 looks for a Podmiot3 with role 8.
std::string SetFlag(std::string xml, std::string_view flag) {
    // A std::string_view cannot be joined to string literals with +, so the name is copied once
    // and both tags are built from the copy.
    const std::string name(flag);
    return Replace(std::move(xml), "<" + name + ">2</" + name + ">", "<" + name + ">1</" + name + ">");
}

// Party blocks inserted before Fa, where Podmiot3 and PodmiotUpowazniony stand.
std::string WithParties(std::string xml, std::string_view blocks) {
    // The blocks go immediately before the first <Fa> text, followed by a newline and a tab.
    // Several blocks passed together keep their given order, which the KSEF-BUS-124 row relies on
    // when it checks the order of its findings.
    return InsertBefore(std::move(xml), "<Fa>", std::string(blocks) + "\n\t");
}
// Same insertion on an unchanged base invoice.
std::string WithParties(std::string_view blocks) { return WithParties(BaseInvoice(), blocks); }

// A third party with the given identifier elements and a fixed name. An empty `ids` leaves only
// Nazwa: this is the unidentified party the KSEF-BUS-078 and KSEF-BUS-199 rows need. `role` is
// written into Rola as given, so any text can be tried.
std::string Podmiot3(std::string_view ids, std::string_view role) {
    return "<Podmiot3><DaneIdentyfikacyjne>" + std::string(ids) +
           "<Nazwa>Oddział</Nazwa></DaneIdentyfikacyjne><Rola>" + std::string(role) + "</Rola></Podmiot3>";
}

// An authorised party with its identification and address elements as given.
std::string Authorised(std::string_view role, std::string_view ids,
                       std::string_view country = "<KodKraju>PL</KodKraju>") {
    // Identifiers sit in DaneIdentyfikacyjne, and `country` is the first element of Adres. Passing
    // <KodKraju></KodKraju> yields an address with an empty country while AdresL1 stays. RolaPU
    // comes last, after the address.
    return "<PodmiotUpowazniony><DaneIdentyfikacyjne>" + std::string(ids) + "</DaneIdentyfikacyjne><Adres>" +
           std::string(country) + "<AdresL1>ul. Sądowa 1</AdresL1></Adres><RolaPU>" + std::string(role) +
           "</RolaPU></PodmiotUpowazniony>";
}
// A complete identification: 9876543210 passes the check digit and a name is present. In the
// KSEF-BUS-155 and KSEF-BUS-156 rows built on it, only the role and the country therefore decide
// the outcome.
const std::string kAuthorisedIDs = "<NIP>9876543210</NIP><Nazwa>Komornik Sądowy</Nazwa>";

// A triangular supply (P_23 = 1) to a buyer identified by `ids`, its address
// in the country `address`.
std::string Triangular(std::string_view ids, std::string_view address = "<KodKraju>DE</KodKraju>") {
    // Starts from the base invoice, whose P_23 still reads 2, so the flag is set only after the
    // identifiers and the address are in place.
    const std::string buyer = BuyerIDs(ids);
    // kBuyerCountry also covers the first address line, so that line is written back after the new
    // country; the tab between them is dropped, which changes only whitespace. The outer SetFlag
    // then turns P_23 from 2 to 1.
    return SetFlag(Replace(buyer, kBuyerCountry, std::string(address) + "<AdresL1>ul. Lipowa 3</AdresL1>"), "P_23");
}
// A German VAT-EU number written without its DE prefix, with the country given only in KodUE.
const std::string kGermanVAT = "<KodUE>DE</KodUE><NrVatUE>123456789</NrVatUE>";

// The new-transport group of the base invoice holding the flag P_22 and
// entries naming these invoice lines (none: an entry without P_NrWierszaNST,
// which the schema does not allow but which leaves the vehicle line unknown).
std::string NewTransport(std::string xml, std::initializer_list<std::string_view> lines) {
    // Each listed line yields one NowySrodekTransportu entry with a fixed date and P_22B, naming
    // that line in P_NrWierszaNST. The text is kept as given, so "02" tests how the rule reads a
    // zero-padded line number.
    std::string entries;
    for (const std::string_view line : lines) {
        entries += "<NowySrodekTransportu><P_22A>2026-03-01</P_22A><P_NrWierszaNST>" + std::string(line) +
                   "</P_NrWierszaNST><P_22B>12</P_22B></NowySrodekTransportu>";
    }
    // An empty list would leave `entries` empty and P_22 without any entry, so a single entry
    // lacking P_NrWierszaNST is written instead.
    if (lines.size() == 0) entries = "<NowySrodekTransportu><P_22A>2026-03-01</P_22A><P_22B>12</P_22B></NowySrodekTransportu>";
    // Relies on the base invoice carrying <P_22N>1</P_22N>. That element is replaced by P_22 set
    // to 1, then P_42_5 set to 2, then the entries, in that order.
    return Replace(std::move(xml), "<P_22N>1</P_22N>", "<P_22>1</P_22><P_42_5>2</P_42_5>" + entries);
}

// The contact block is placed right before the first <JST> tag of the base invoice. Email and
// Phone each wrap a single element in it.
std::string WithContact(std::string_view contact) {
    return InsertBefore(BaseInvoice(), "<JST>", "<DaneKontaktowe>" + std::string(contact) + "</DaneKontaktowe>");
}
// The address is written as given, so multi-byte text such as "ą@" (two characters, three bytes in
// UTF-8) reaches the length check unchanged.
std::string Email(std::string_view address) { return WithContact("<Email>" + std::string(address) + "</Email>"); }
// Numbers are likewise kept as given, including spaces and non-digit characters such as the plus
// sign.
std::string Phone(std::string_view number) { return WithContact("<Telefon>" + std::string(number) + "</Telefon>"); }

// Concatenates `unit` `times` times; zero gives an empty string. With "ą", two bytes in UTF-8,
// Repeat("ą", 127) + "@x" is 129 characters but 256 bytes. The e-mail rows use this to tell a
// character limit from a byte limit; likewise 244 a's plus "@example.pl" make exactly 255.
std::string Repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// Each row holds a case name, the rule ID, the invoice text and the expected reason code, with
// "OK" for a pass. The shared invoices built first are refined further inside the rows.
std::vector<RuleCase> Cases() {
    // The JST, GV, P_17 and P_23 variants each set one flag on an otherwise unchanged base
    // invoice.
    const std::string jst = SetFlag(BaseInvoice(), "JST");
    const std::string gv = SetFlag(BaseInvoice(), "GV");
    const std::string selfBilling = SetFlag(BaseInvoice(), "P_17");
    const std::string triangular = SetFlag(BaseInvoice(), "P_23");
    // Only the base invoice's 8 % rate changes, to the exact upper-case code 0 WDT. The buyer
    // keeps its NIP, so KSEF-BUS-122 finds no NrVatUE.
    const std::string wdtLine = Replace(BaseInvoice(), "<P_12>8</P_12>", "<P_12>0 WDT</P_12>");
    // An open authorised party under the namespace prefix p: it has a NIP, a name and an opening
    // RolaPU tag, but no address. The rows append a role and the closing tags. With no country it
    // is incomplete for both KSEF-BUS-155 and KSEF-BUS-156, which shows that the rules match it by
    // local names.
    const std::string prefixed = R"(<p:PodmiotUpowazniony xmlns:p="urn:x"><p:NIP>9876543210</p:NIP>)"
                                 R"(<p:Nazwa>Komornik</p:Nazwa><p:RolaPU>)";
    // Expected codes with details are given in full, such as the KSEF-BUS-124 list joined by "; "
    // in document order. Example: 1234567890 gives a weighted sum of 230 and a remainder of 10,
    // which no single digit can equal. PL9876543210 fails for its prefix even though its digits
    // pass.
    return {
        // KSEF-BUS-060 / 061: JST and GV flags need their Podmiot3 role.
        {"JST not set", "KSEF-BUS-060", BaseInvoice(), "OK"},
        {"JST without Podmiot3", "KSEF-BUS-060", jst, "KSEF-BUS-060_JST_MISSING_PODMIOT3_ROLE_8"},
        {"JST with role 10 only", "KSEF-BUS-060", WithParties(jst, Podmiot3("<NIP>9876543210</NIP>", "10")),
         "KSEF-BUS-060_JST_MISSING_PODMIOT3_ROLE_8"},
        {"JST with role 8", "KSEF-BUS-060", WithParties(jst, Podmiot3("<NIP>9876543210</NIP>", "8")), "OK"},
        {"GV not set", "KSEF-BUS-061", BaseInvoice(), "OK"},
        {"GV without Podmiot3", "KSEF-BUS-061", gv, "KSEF-BUS-061_GV_MISSING_PODMIOT3_ROLE_10"},
        {"GV with role 10", "KSEF-BUS-061", WithParties(gv, Podmiot3("<NIP>9876543210</NIP>", "10")), "OK"},

        // KSEF-BUS-062: a valid Polish NIP in NrVatUE or NrID, unless declared foreign.
        {"buyer NIP in its field", "KSEF-BUS-062", BaseInvoice(), "OK"},
        {"NIP as NrVatUE of PL", "KSEF-BUS-062", BuyerIDs("<KodUE>PL</KodUE><NrVatUE>9876543210</NrVatUE>"),
         "KSEF-BUS-062_NIP_IN_WRONG_FIELD"},
        {"German VAT number", "KSEF-BUS-062", BuyerIDs("<KodUE>DE</KodUE><NrVatUE>DE123456789</NrVatUE>"), "OK"},
        {"Bulgarian ten digits passing the NIP check", "KSEF-BUS-062",
         BuyerIDs("<KodUE>BG</KodUE><NrVatUE>9876543210</NrVatUE>"), "OK"},
        {"NIP as NrID of PL", "KSEF-BUS-062", BuyerIDs("<KodKraju>PL</KodKraju><NrID>9876543210</NrID>"),
         "KSEF-BUS-062_NIP_IN_WRONG_FIELD"},
        {"pl in small letters", "KSEF-BUS-062", BuyerIDs("<KodKraju>pl</KodKraju><NrID>9876543210</NrID>"),
         "KSEF-BUS-062_NIP_IN_WRONG_FIELD"},
        {"NIP as NrID without a country", "KSEF-BUS-062", BuyerIDs("<NrID>9876543210</NrID>"),
         "KSEF-BUS-062_NIP_IN_WRONG_FIELD"},
        {"Ukrainian tax number passing the NIP check", "KSEF-BUS-062",
         BuyerIDs("<KodKraju>UA</KodKraju><NrID>9876543210</NrID>"), "OK"},
        {"ten digits failing the check digit", "KSEF-BUS-062", BuyerIDs("<NrID>1234567890</NrID>"), "OK"},
        {"the address's KodKraju is not the number's", "KSEF-BUS-062",
         Replace(BuyerIDs("<NrID>9876543210</NrID>"), kBuyerCountry, "<KodKraju>UA</KodKraju><AdresL1>Kyiv</AdresL1>"),
         "KSEF-BUS-062_NIP_IN_WRONG_FIELD"},

        // KSEF-BUS-065: self-billing needs a buyer tax identifier; BrakID is none.
        {"no self-billing", "KSEF-BUS-065", BuyerIDs("<BrakID>1</BrakID>"), "OK"},
        {"self-billing, buyer NIP", "KSEF-BUS-065", selfBilling, "OK"},
        {"self-billing, buyer NrID", "KSEF-BUS-065", BuyerIDs(selfBilling, "<NrID>X-1</NrID>"), "OK"},
        {"self-billing, BrakID only", "KSEF-BUS-065", BuyerIDs(selfBilling, "<BrakID>1</BrakID>"),
         "KSEF-BUS-065_SELF_BILLING_NO_BUYER_ID"},
        {"self-billing, blank NIP", "KSEF-BUS-065", BuyerIDs(selfBilling, "<NIP> </NIP>"),
         "KSEF-BUS-065_SELF_BILLING_NO_BUYER_ID"},

        // KSEF-BUS-078: Podmiot3 parties judged together.
        {"no Podmiot3", "KSEF-BUS-078", BaseInvoice(), "OK"},
        {"one identified, one not", "KSEF-BUS-078",
         WithParties(Podmiot3("<NIP>9876543210</NIP>", "2") + Podmiot3("", "4")), "OK"},
        {"BrakID 2 only", "KSEF-BUS-078", WithParties(Podmiot3("<BrakID>2</BrakID>", "4")), "KSEF-BUS-078_MISSING_ID"},
        {"BrakID 1", "KSEF-BUS-078", WithParties(Podmiot3("<BrakID>1</BrakID>", "4")), "OK"},
        {"internal ID", "KSEF-BUS-078", WithParties(Podmiot3("<IDWew>5270143628-00001</IDWew>", "4")), "OK"},
        {"prefixed Podmiot3 is judged too", "KSEF-BUS-078",
         WithParties(R"(<p:Podmiot3 xmlns:p="urn:x"><p:BrakID>2</p:BrakID><p:Rola>4</p:Rola></p:Podmiot3>)"),
         "KSEF-BUS-078_MISSING_ID"},

        // KSEF-BUS-093: triangular trade marked by TT_D or an intra-EU rate.
        {"no triangular trade", "KSEF-BUS-093", BaseInvoice(), "OK"},
        {"triangular, unmarked", "KSEF-BUS-093", triangular, "KSEF-BUS-093_MISSING_TRIANGULAR_MARKING"},
        {"triangular, rate 0 wdt", "KSEF-BUS-093", Replace(triangular, "<P_12>8</P_12>", "<P_12>0 wdt</P_12>"), "OK"},
        {"triangular, TT_D", "KSEF-BUS-093",
         InsertBefore(triangular, "<P_12>8</P_12>", "<Procedura>TT_D</Procedura>"), "OK"},
        {"triangular, TT_WNT only", "KSEF-BUS-093",
         InsertBefore(triangular, "<P_12>8</P_12>", "<Procedura>TT_WNT</Procedura>"),
         "KSEF-BUS-093_MISSING_TRIANGULAR_MARKING"},

        // KSEF-BUS-094: the last buyer is identified in another EU state; its
        // address may lie anywhere.
        {"no triangular trade", "KSEF-BUS-094", BaseInvoice(), "OK"},
        {"German VAT number", "KSEF-BUS-094", Triangular(kGermanVAT), "OK"},
        {"German VAT number, seat outside the EU", "KSEF-BUS-094",
         Triangular(kGermanVAT, "<KodKraju>US</KodKraju>"), "OK"},
        {"German VAT number, Polish correspondence address", "KSEF-BUS-094",
         InsertBefore(Triangular(kGermanVAT), "<JST>",
                      "<AdresKoresp><KodKraju>PL</KodKraju><AdresL1>ul. Krótka 1</AdresL1></AdresKoresp>"),
         "OK"},
        {"de in small letters", "KSEF-BUS-094", Triangular("<KodUE>de</KodUE><NrVatUE>123456789</NrVatUE>"), "OK"},
        {"EL", "KSEF-BUS-094", Triangular("<KodUE>EL</KodUE><NrVatUE>123456789</NrVatUE>"), "OK"},
        {"Northern Ireland", "KSEF-BUS-094", Triangular("<KodUE>XI</KodUE><NrVatUE>123456789</NrVatUE>"), "OK"},
        {"Polish VAT-EU number", "KSEF-BUS-094", Triangular("<KodUE>PL</KodUE><NrVatUE>9876543210</NrVatUE>"),
         "KSEF-BUS-094_TRIANGULAR_PL_BUYER"},
        {"Polish NIP", "KSEF-BUS-094", triangular, "KSEF-BUS-094_TRIANGULAR_PL_BUYER"},
        {"Polish NIP, German address", "KSEF-BUS-094", Triangular(kBuyerNIP), "KSEF-BUS-094_TRIANGULAR_PL_BUYER"},
        {"Norwegian tax number", "KSEF-BUS-094", Triangular("<KodKraju>NO</KodKraju><NrID>974760673</NrID>"),
         "KSEF-BUS-094_TRIANGULAR_PL_BUYER"},
        {"tax number of another EU state", "KSEF-BUS-094",
         Triangular("<KodKraju>CZ</KodKraju><NrID>CZ12345678</NrID>"), "OK"},
        {"foreign number without its country", "KSEF-BUS-094", Triangular("<NrID>X-1</NrID>"), "OK"},
        {"no identifier", "KSEF-BUS-094", Triangular("<BrakID>1</BrakID>"),
         "KSEF-BUS-094_TRIANGULAR_BUYER_COUNTRY_MISSING"},
        {"blank KodUE", "KSEF-BUS-094", Triangular("<KodUE> </KodUE><NrVatUE>123456789</NrVatUE>"),
         "KSEF-BUS-094_TRIANGULAR_BUYER_COUNTRY_MISSING"},

        // KSEF-BUS-120: the seller's NIP.
        {"seller NIP", "KSEF-BUS-120", BaseInvoice(), "OK"},
        {"no Podmiot1", "KSEF-BUS-120", RemoveElement(BaseInvoice(), "Podmiot1"), "KSEF-BUS-120_SELLER_MISSING"},
        {"Podmiot1 without NIP", "KSEF-BUS-120", Replace(BaseInvoice(), kSellerNIP, ""),
         "KSEF-BUS-120_SELLER_NIP_MISSING"},
        {"empty seller NIP", "KSEF-BUS-120", Replace(BaseInvoice(), kSellerNIP, "<NIP></NIP>"),
         "KSEF-BUS-120_SELLER_NIP_EMPTY"},
        {"seller NIP of no-break spaces", "KSEF-BUS-120", Replace(BaseInvoice(), kSellerNIP, "<NIP>\u00A0\u00A0</NIP>"),
         "KSEF-BUS-120_SELLER_NIP_EMPTY"},

        // KSEF-BUS-121: some buyer identifier; any non-blank BrakID counts.
        {"buyer NIP", "KSEF-BUS-121", BaseInvoice(), "OK"},
        {"no Podmiot2", "KSEF-BUS-121", RemoveElement(BaseInvoice(), "Podmiot2"), "OK"},
        {"no identifier element", "KSEF-BUS-121", BuyerIDs(""), "KSEF-BUS-121_BUYER_ID_MISSING"},
        {"empty NIP only", "KSEF-BUS-121", BuyerIDs("<NIP/>"), "KSEF-BUS-121_BUYER_ID_EMPTY"},
        {"BrakID 1", "KSEF-BUS-121", BuyerIDs("<BrakID>1</BrakID>"), "OK"},
        {"BrakID 2 counts as well", "KSEF-BUS-121", BuyerIDs("<BrakID>2</BrakID>"), "OK"},

        // KSEF-BUS-122: a 0 WDT line needs the buyer's NrVatUE.
        {"no intra-EU line", "KSEF-BUS-122", BaseInvoice(), "OK"},
        {"0 WDT without NrVatUE", "KSEF-BUS-122", wdtLine, "KSEF-BUS-122_WDT_MISSING_NRVATUE"},
        {"0 WDT with NrVatUE", "KSEF-BUS-122",
         BuyerIDs(wdtLine, "<KodUE>DE</KodUE><NrVatUE>123456789</NrVatUE>"), "OK"},
        {"rate code compared exactly", "KSEF-BUS-122", Replace(BaseInvoice(), "<P_12>8</P_12>", "<P_12>0 wdt</P_12>"),
         "OK"},
        // A new means of transport goes to a private buyer without a VAT number too.
        {"new car to a private buyer", "KSEF-BUS-122", NewTransport(BuyerIDs(wdtLine, "<BrakID>1</BrakID>"), {"2"}),
         "OK"},
        {"line number written 02", "KSEF-BUS-122", NewTransport(wdtLine, {"02"}), "OK"},
        {"entry naming no line", "KSEF-BUS-122", NewTransport(wdtLine, {}), "OK"},
        {"goods beside the car still need the number", "KSEF-BUS-122", NewTransport(wdtLine, {"1"}),
         "KSEF-BUS-122_WDT_MISSING_NRVATUE"},

        // KSEF-BUS-124: every NIP and the NIP of every IDWew, each invalid one named with its party.
        {"valid NIPs", "KSEF-BUS-124", BaseInvoice(), "OK"},
        {"remainder 10", "KSEF-BUS-124", BuyerIDs("<NIP>1234567890</NIP>"),
         "KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot2/NIP=1234567890"},
        {"every invalid one, in document order", "KSEF-BUS-124",
         WithParties(BuyerIDs("<NIP>9876543211</NIP>"), Podmiot3("<NIP>PL9876543210</NIP>", "2") +
                                                             Authorised("1", "<NIP>1111111112</NIP><Nazwa>K</Nazwa>")),
         "KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot2/NIP=9876543211; Podmiot3/NIP=PL9876543210; "
         "PodmiotUpowazniony/NIP=1111111112"},
        {"invalid NIP in Podmiot3", "KSEF-BUS-124", WithParties(Podmiot3("<NIP>987-654-32-10</NIP>", "2")),
         "KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot3/NIP=987-654-32-10"},
        {"IDWew with a valid NIP", "KSEF-BUS-124", WithParties(Podmiot3("<IDWew>2222222222-00001</IDWew>", "2")),
         "OK"},
        {"IDWew with an invalid NIP", "KSEF-BUS-124", WithParties(Podmiot3("<IDWew>2222222223-00001</IDWew>", "2")),
         "KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot3/IDWew=2222222223-00001"},
        {"IDWew without a NIP and dash is left to its format rule", "KSEF-BUS-124",
         WithParties(Podmiot3("<IDWew>22222-00001</IDWew>", "2")), "OK"},
        {"blank NIP is skipped", "KSEF-BUS-124", BuyerIDs("<NIP></NIP>"), "OK"},
        // Neither the Act nor KSeF asks for a carrier's NIP; a correction
        // repeats the corrected buyer data, the wrong NIP it corrects included.
        {"the carrier's NIP is not judged", "KSEF-BUS-124",
         InsertBefore(BaseInvoice(), "</Fa>",
                      "<WarunkiTransakcji><Transport><Przewoznik><DaneIdentyfikacyjne><NIP>6666666667</NIP>"
                      "<Nazwa>Przewoźnik</Nazwa></DaneIdentyfikacyjne></Przewoznik></Transport></WarunkiTransakcji>"),
         "OK"},
        {"the corrected buyer's wrong NIP is not judged", "KSEF-BUS-124",
         InsertBefore(BaseInvoice(), "<P_15>",
                      "<Podmiot2K><DaneIdentyfikacyjne><NIP>7815203945</NIP><Nazwa>Księgarnia</Nazwa>"
                      "</DaneIdentyfikacyjne></Podmiot2K>"),
         "OK"},
        {"the buyer's own NIP after the corrected data is", "KSEF-BUS-124",
         InsertBefore(BuyerIDs("<NIP>7815203945</NIP>"), "<P_15>",
                      "<Podmiot2K><DaneIdentyfikacyjne><NIP>1234567890</NIP></DaneIdentyfikacyjne></Podmiot2K>"),
         "KSEF-BUS-124_INVALID_NIP_FORMAT: Podmiot2/NIP=7815203945"},

        // KSEF-BUS-128: an at sign and 3 to 255 characters.
        {"no e-mail", "KSEF-BUS-128", BaseInvoice(), "OK"},
        {"two characters", "KSEF-BUS-128", Email("a@"), "KSEF-BUS-128_INVALID_EMAIL_FORMAT"},
        {"two characters, three bytes", "KSEF-BUS-128", Email("ą@"), "KSEF-BUS-128_INVALID_EMAIL_FORMAT"},
        {"no at sign", "KSEF-BUS-128", Email("biuro.example.pl"), "KSEF-BUS-128_INVALID_EMAIL_FORMAT"},
        {"255 bytes", "KSEF-BUS-128", Email(Repeat("a", 244) + "@example.pl"), "OK"},
        {"256 bytes", "KSEF-BUS-128", Email(Repeat("a", 245) + "@example.pl"), "KSEF-BUS-128_INVALID_EMAIL_FORMAT"},
        {"129 characters, 256 bytes", "KSEF-BUS-128", Email(Repeat("ą", 127) + "@x"), "OK"},
        {"256 characters", "KSEF-BUS-128", Email(Repeat("ą", 254) + "@x"), "KSEF-BUS-128_INVALID_EMAIL_FORMAT"},
        {"authorised party's e-mail", "KSEF-BUS-128",
         WithParties("<PodmiotUpowazniony><DaneKontaktowe><EmailPU>komornik</EmailPU></DaneKontaktowe>"
                     "</PodmiotUpowazniony>"),
         "KSEF-BUS-128_INVALID_EMAIL_FORMAT"},

        // KSEF-BUS-129: at most 16 characters.
        {"16 digits", "KSEF-BUS-129", Phone("1234567890123456"), "OK"},
        {"17 digits", "KSEF-BUS-129", Phone("12345678901234567"), "KSEF-BUS-129_PHONE_TOO_LONG"},
        {"spaced number", "KSEF-BUS-129", Phone("+48 123 456 789"), "OK"},
        {"9 characters, 18 bytes", "KSEF-BUS-129", Phone("ąąąąąąąąą"), "OK"},
        {"17 characters", "KSEF-BUS-129", Phone("ą1234567890123456"), "KSEF-BUS-129_PHONE_TOO_LONG"},
        {"authorised party's phone", "KSEF-BUS-129",
         WithParties("<PodmiotUpowazniony><DaneKontaktowe><TelefonPU>12345678901234567</TelefonPU>"
                     "</DaneKontaktowe></PodmiotUpowazniony>"),
         "KSEF-BUS-129_PHONE_TOO_LONG"},

        // KSEF-BUS-155: a tax representative fully identified.
        {"no authorised party", "KSEF-BUS-155", BaseInvoice(), "OK"},
        {"representative complete", "KSEF-BUS-155", WithParties(Authorised("3", kAuthorisedIDs)), "OK"},
        {"representative, empty country", "KSEF-BUS-155",
         WithParties(Authorised("3", kAuthorisedIDs, "<KodKraju></KodKraju>")), "KSEF-BUS-155_MISSING_REP_DATA"},
        {"representative without NIP", "KSEF-BUS-155", WithParties(Authorised("3", "<Nazwa>Przedstawiciel</Nazwa>")),
         "KSEF-BUS-155_MISSING_REP_DATA"},
        {"enforcement body is not judged", "KSEF-BUS-155",
         WithParties(Authorised("1", kAuthorisedIDs, "<KodKraju></KodKraju>")), "OK"},
        {"prefixed party read by local names", "KSEF-BUS-155",
         WithParties(prefixed + "3</p:RolaPU></p:PodmiotUpowazniony>"),
         "KSEF-BUS-155_MISSING_REP_DATA"},

        // KSEF-BUS-156: an enforcement body or bailiff fully identified.
        {"enforcement body complete", "KSEF-BUS-156", WithParties(Authorised("1", kAuthorisedIDs)), "OK"},
        {"enforcement body, empty country", "KSEF-BUS-156",
         WithParties(Authorised("1", kAuthorisedIDs, "<KodKraju></KodKraju>")),
         "KSEF-BUS-156_ENFORCEMENT_INCOMPLETE: RolaPU=1 missing identification"},
        {"bailiff without name", "KSEF-BUS-156",
         WithParties(Authorised("3", kAuthorisedIDs) + Authorised("2", "<NIP>9876543210</NIP>")),
         "KSEF-BUS-156_ENFORCEMENT_INCOMPLETE: RolaPU=2 missing identification"},
        {"representative is not judged", "KSEF-BUS-156",
         WithParties(Authorised("3", kAuthorisedIDs, "<KodKraju></KodKraju>")), "OK"},
        {"prefixed party is judged too", "KSEF-BUS-156",
         WithParties(prefixed + "1</p:RolaPU></p:PodmiotUpowazniony>"),
         "KSEF-BUS-156_ENFORCEMENT_INCOMPLETE: RolaPU=1 missing identification"},

        // KSEF-BUS-185: seller and buyer NIP equal outside self-billing.
        {"different NIPs", "KSEF-BUS-185", BaseInvoice(), "OK"},
        {"equal NIPs", "KSEF-BUS-185", BuyerIDs("<NIP>5270143628</NIP>"),
         "KSEF-BUS-185_SELLER_EQUALS_BUYER: NIP '5270143628'"},
        {"equal NIPs in self-billing", "KSEF-BUS-185", BuyerIDs(selfBilling, "<NIP>5270143628</NIP>"), "OK"},
        {"seller without NIP", "KSEF-BUS-185",
         Replace(BuyerIDs("<NIP>5270143628</NIP>"), kSellerNIP, "<NrEORI>PL5270143628</NrEORI>"), "OK"},

        // KSEF-BUS-199: an employee (role 11) is marked BrakID 1, per block.
        {"no Podmiot3", "KSEF-BUS-199", BaseInvoice(), "OK"},
        {"employee with NIP", "KSEF-BUS-199", WithParties(Podmiot3("<NIP>9876543210</NIP>", "11")),
         "KSEF-BUS-199_EMPLOYEE_HAS_NIP: Podmiot3 Rola=11 has NIP=9876543210 instead of BrakID=1"},
        {"employee with BrakID 1", "KSEF-BUS-199", WithParties(Podmiot3("<BrakID>1</BrakID>", "11")), "OK"},
        {"employee with nothing", "KSEF-BUS-199", WithParties(Podmiot3("", "11")),
         "KSEF-BUS-199_EMPLOYEE_MISSING_BRAKID: Podmiot3 Rola=11 requires BrakID=1"},
        {"role 8 is not judged", "KSEF-BUS-199", WithParties(Podmiot3("", "8")), "OK"},
        {"each block by itself", "KSEF-BUS-199",
         WithParties(Podmiot3("<NIP>1111111111</NIP>", "8") + Podmiot3("<BrakID>1</BrakID>", "11") +
                     Podmiot3("", "11")),
         "KSEF-BUS-199_EMPLOYEE_MISSING_BRAKID: Podmiot3 Rola=11 requires BrakID=1"},
        {"the last BrakID of a block wins", "KSEF-BUS-199",
         WithParties(Podmiot3("<BrakID>1</BrakID><BrakID>2</BrakID>", "11")),
         "KSEF-BUS-199_EMPLOYEE_MISSING_BRAKID: Podmiot3 Rola=11 requires BrakID=1"},
        {"the last role of a block wins", "KSEF-BUS-199",
         WithParties("<Podmiot3><Rola>11</Rola><DaneIdentyfikacyjne><NIP>9876543210</NIP></DaneIdentyfikacyjne>"
                     "<Rola>4</Rola></Podmiot3>"),
         "OK"},
    };
}

// An empty fixture that only carries the RuleCase parameter.
class PartyRules : public ::testing::TestWithParam<RuleCase> {};

// Each row runs as its own test. The comparison of the rule's result with the expected code
// happens in ExpectOutcome from the support header.
TEST_P(PartyRules, Outcome) { ExpectOutcome(GetParam()); }

// Cases() runs once when the suite is registered. With no name generator given, GoogleTest names
// the tests by index, so a failing test points to its position in the table.
INSTANTIATE_TEST_SUITE_P(Table, PartyRules, ::testing::ValuesIn(Cases()));

// The sums use the standard NIP weights 6, 5, 7, 2, 3, 4, 5, 6, 7 on the first nine digits, and
// the remainder modulo 11 must equal the tenth digit. For 5270143628 the products add to 173, and
// 173 mod 11 is 8, matching the final 8.
TEST(MatchesPolishNIP, CheckDigit) {
    // Each row pairs an input with its expected verdict. The inputs with spaces, dashes, a prefix
    // or the wrong length show that the function does no cleaning of its own.
    const struct {
        std::string_view nip;
        bool valid;
    } cases[] = {
        {"9876543210", true},    // weighted sum 220, remainder 0
        {"1111111111", true},    // sum 45, remainder 1
        {"5270143628", true},    //
        {"9876543211", false},   // last digit changed
        {"1234567890", false},   // remainder 10
        {"1234567891", false},   // remainder 10, whatever the last digit
        {"1234567899", false},   //
        {"PL9876543210", false}, // country prefix
        {"987-654-32-10", false},
        {"987654321", false},     // nine digits
        {"98765432100", false},   // eleven digits
        {" 9876543210", false},   // tested as given
        {"98765 3210", false},    // ten bytes, not all digits
        {"+876543210", false},
        {"", false},
    };
    // Streaming the NIP names the failing input in the message; otherwise the loop would report
    // only the same source line for every row.
    for (const auto& c : cases) EXPECT_EQ(matchesPolishNIP(c.nip), c.valid) << c.nip;
}

// 28 entries cover 27 states because Greece appears both as EL and as GR. PL counts as a member as
// well.
TEST(IsEUMemberStateCode, TwentyEightCodes) {
    const std::string_view members[] = {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "EL", "ES",
                                        "FI", "FR", "GR", "HR", "HU", "IE", "IT", "LT", "LU", "LV",
                                        "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"};
    for (const std::string_view code : members) EXPECT_TRUE(isEUMemberStateCode(code)) << code;
    // Trimming comes before the length check: the input has four code points and still passes as
    // DE.
    EXPECT_TRUE(isEUMemberStateCode(" de\u00A0"));  // trimmed of Unicode white space, upper-cased
    // XI is rejected here, yet the KSEF-BUS-094 row "Northern Ireland" passes, so that rule
    // accepts XI apart from this list. D, DEU and the empty string fail on length. S followed by
    // the Kelvin sign would read as SK only under case folding, not under upper-casing.
    for (const std::string_view other : {"GB", "NO", "CH", "XI", "EU", "D", "DEU", "", "S\u212A"}) {
        EXPECT_FALSE(isEUMemberStateCode(other)) << other;  // the Kelvin sign upper-cases to itself
    }
}

// Reads every PodmiotUpowazniony of the invoice into one record each, keeping repeated elements as
// lists in document order.
TEST(ParsePodmiotUpowaznieni, ListsEveryValueInOrder) {
    // The first party repeats RolaPU, has two foreign tax identifiers, a padded name and an empty
    // correspondence country. The second party has only a role.
    const std::string xml = WithParties(
        "<PodmiotUpowazniony><DaneIdentyfikacyjne><NIP>9876543210</NIP><Nazwa> A </Nazwa></DaneIdentyfikacyjne>"
        "<Adres><KodKraju>PL</KodKraju></Adres><AdresKoresp><KodKraju></KodKraju></AdresKoresp>"
        "<NrIdentyfikacjiPodatkowej>X1</NrIdentyfikacjiPodatkowej><NrID>X2</NrID>"
        "<RolaPU>1</RolaPU><RolaPU>2</RolaPU></PodmiotUpowazniony>"
        "<PodmiotUpowazniony><RolaPU>3</RolaPU></PodmiotUpowazniony>");
    // The context is built over the whole invoice text and handed to the parser.
    const RuleContext ctx(xml);
    // Parties come back in document order, so index 0 is the first block.
    const std::vector<podmiotUpowaznionyData> parties = parsePodmiotUpowaznieni(ctx);
    // ASSERT stops the test before the vector is indexed if the count is wrong.
    ASSERT_EQ(parties.size(), 2u);
    // Field order of the record: roles, NIPs, foreign tax numbers (NrIdentyfikacjiPodatkowej then
    // NrID in one list), names, countries. The name " A " is stored trimmed as A. The empty
    // KodKraju of AdresKoresp is kept as an empty entry after PL.
    const podmiotUpowaznionyData first{{"1", "2"}, {"9876543210"}, {"X1", "X2"}, {"A"}, {"PL", ""}};
    EXPECT_EQ(parties[0], first);
    // hasRole looks through every RolaPU value, so a party holding roles 1 and 2 answers for 2 as
    // well.
    EXPECT_TRUE(parties[0].hasRole("2"));
    EXPECT_FALSE(parties[0].hasRole("3"));
    // Absent elements give empty lists, not lists holding an empty string. The extra parentheses
    // keep the macro from splitting the braced initializer at its commas.
    EXPECT_EQ(parties[1], (podmiotUpowaznionyData{{"3"}, {}, {}, {}, {}}));
    // With empty lists, none of the three checks finds a value.
    EXPECT_FALSE(parties[1].hasTaxID());
    EXPECT_FALSE(parties[1].hasName());
    EXPECT_FALSE(parties[1].hasCountry());
}

// A hand-built record with no XML: the only NIP is empty, yet the non-blank NrID X is enough for
// hasTaxID.
TEST(ParsePodmiotUpowaznieni, FieldsAndTaxID) {
    podmiotUpowaznionyData party;
    party.NIPs = {""};
    party.NrIDs = {"", "X"};
    EXPECT_TRUE(party.hasTaxID());  // a foreign identifier counts
    // An entry holding only a space counts as blank, so it is no identifier.
    party.NrIDs = {" "};
    EXPECT_FALSE(party.hasTaxID());
}

// A party still open where the reader stops is left out; parties before it stay.
TEST(ParsePodmiotUpowaznieni, StopsAtReaderError) {
    // The undefined entity makes the XML reader fail inside the second party, after the first
    // party has closed.
    const std::string xml =
        WithParties("<PodmiotUpowazniony><RolaPU>3</RolaPU></PodmiotUpowazniony>"
                    "<PodmiotUpowazniony><RolaPU>1</RolaPU><Nazwa>&undefined;</Nazwa></PodmiotUpowazniony>");
    const RuleContext ctx(xml);
    const std::vector<podmiotUpowaznionyData> parties = parsePodmiotUpowaznieni(ctx);
    // Only the first party, with role 3, is returned; the role 1 party where the reader stopped is
    // not returned half-read.
    ASSERT_EQ(parties.size(), 1u);
    EXPECT_TRUE(parties[0].hasRole("3"));
    // Because the role 1 party never reaches KSEF-BUS-156, the rule returns OK even though that
    // party has no identification.
    EXPECT_EQ(RunRule("KSEF-BUS-156", xml).ReasonCode, "OK");
}

// The official examples are correct invoices: none may fail a rule of error
// severity. The warnings they raise are listed here on purpose.
TEST(PartyRulesOnExamples, NoErrorFindings) {
    // Only rules of error severity are listed. KSEF-BUS-078, 093, 185 and 199 are left out, so
    // findings of those rules on the examples do not fail this test.
    const std::string_view errorRules[] = {"KSEF-BUS-060", "KSEF-BUS-061", "KSEF-BUS-062", "KSEF-BUS-065",
                                           "KSEF-BUS-094", "KSEF-BUS-120", "KSEF-BUS-121", "KSEF-BUS-122",
                                           "KSEF-BUS-124", "KSEF-BUS-128", "KSEF-BUS-129", "KSEF-BUS-155",
                                           "KSEF-BUS-156"};
    // The array is passed as an iterator range, and each name stays a string_view over a literal.
    ExpectPassOnOfficialExamples({std::begin(errorRules), std::end(errorRules)});
}

}  // namespace
}  // namespace valmoro::logic::testing
