// Currency and exchange-rate rules: one table of cases on the clean PLN base
// invoice and on its euro twin (VAT also in PLN, P_14_1W 296.70 and P_14_2W
// 17.20, KursWaluty 4.30 on both lines), each with a single change; then the
// skip answer through the evaluation contract and the official examples.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../rule_test_support.hpp"
#include "invoice_edits.hpp"

namespace valmoro::logic::testing {
namespace {

// Each call returns a new string copy of the base invoice, so one case's edits never reach another
// case.
std::string Base() { return BaseInvoice(); }

// `xml` with KodWaluty holding `code`.
std::string Currency(std::string xml, std::string_view code) {
    // Only the first KodWaluty pair is found; the replacement below rewrites the text from the
    // opening tag up to the closing tag, leaving the closing tag itself in place.
    const std::size_t from = xml.find("<KodWaluty>");
    const std::size_t to = xml.find("</KodWaluty>");
    // Without either tag the edit cannot be made. ADD_FAILURE records a non-fatal gtest failure
    // and the invoice is returned unchanged, so a chain of helpers keeps running.
    if (from == std::string::npos || to == std::string::npos) {
        ADD_FAILURE() << "no KodWaluty in the invoice";
        return xml;
    }
    // The span from the opening tag to the closing tag becomes a new opening tag plus `code`, so
    // "<KodWaluty>PLN</KodWaluty>" with code "EUR" turns into "<KodWaluty>EUR</KodWaluty>". `code`
    // is written exactly as given, which lets the table test lower-case "eur" and "pln".
    xml.replace(from, to - from, "<KodWaluty>" + std::string(code));
    return xml;
}

// The base invoice in euro with its VAT shown in PLN at 4.30.
std::string Foreign() {
    // The currency is switched first, on the PLN base. The VAT amounts stay where they are, and
    // only their PLN copies and the rates are added below.
    std::string xml = Currency(BaseInvoice(), "EUR");
    // Each edit replaces an existing element with itself followed by the new one, which puts
    // P_14_1W right after P_14_1. 296.70 is 69.00 × 4.30.
    xml = Replace(xml, "<P_14_1>69.00</P_14_1>", "<P_14_1>69.00</P_14_1>\n\t\t<P_14_1W>296.70</P_14_1W>");
    // 17.20 is 4.00 × 4.30, the bracket-2 VAT converted at the same rate.
    xml = Replace(xml, "<P_14_2>4.00</P_14_2>", "<P_14_2>4.00</P_14_2>\n\t\t<P_14_2W>17.20</P_14_2W>");
    // The rate goes after the 23 % line's P_12, and the next edit puts one after the 8 % line's,
    // so both lines carry 4.30. For BUS-007, moving one line to 4.31 leaves nothing checked: a PLN
    // copy of 300.00 passes. Writing 4.3 beside 4.30 still counts as one rate, so 300.00 is then
    // reported.
    xml = Replace(xml, "<P_12>23</P_12>", "<P_12>23</P_12>\n\t\t\t<KursWaluty>4.30</KursWaluty>");
    return Replace(xml, "<P_12>8</P_12>", "<P_12>8</P_12>\n\t\t\t<KursWaluty>4.30</KursWaluty>");
}
// The euro invoice with one more text edit. BUS-007 rows use it to set P_14_1 to 100, whose PLN
// VAT at 4.30 is 430.00: 430.02 is accepted and 430.03 is reported, so the tolerance lies between
// 0.02 and 0.03. BUS-200 rows use it to change a line rate: 0.0001 and 10000 are rejected, while
// 0.00011 and 9999.99 are accepted. "4,30" is read with a decimal comma, and "4.30 PLN" is
// reported with its text as the value.
std::string Foreign(std::string_view from, std::string_view to) { return Replace(Foreign(), from, to); }

// With P_14_1W gone from the euro invoice, BUS-003 names bracket 1. With P_14_1 removed from the
// base and the code set to "eur", the first bracket lacking a PLN copy is bracket 2, which shows
// that lower-case codes still count as foreign.
std::string Without(std::string xml, std::string_view name) { return RemoveElement(std::move(xml), name); }
// One removal per bracket. With no PLN copy left, BUS-005 reports NO_PLN_TAX_PRESENTATION, but a
// single remaining copy satisfies it. With the rates also gone, BUS-006 has nothing to convert and
// passes.
std::string WithoutPlnVat(std::string xml) { return Without(Without(std::move(xml), "P_14_1W"), "P_14_2W"); }
// The euro invoice carries one KursWaluty on each of its two lines, hence two removals. With
// neither rate left, BUS-006 reports the rate missing unless a KursWalutyZ is added, and BUS-055
// answers with a skip instead of a verdict.
std::string WithoutRates(std::string xml) { return Without(Without(std::move(xml), "KursWaluty"), "KursWaluty"); }
// The advance exchange rate, written before P_15 (any place serves the queries).
std::string WithRateZ(std::string xml, std::string_view rate) {
    // Used with "4.00" in "advance rate first": 69.00 × 4.00 is 276.00 against 296.70, so the
    // mismatch shows KursWalutyZ is applied ahead of the 4.30 line rates. With "0" or "kurs" as
    // KursWalutyZ, a PLN copy of 300.00 passes even though the 4.30 line rates would give 296.70.
    return InsertBefore(std::move(xml), "<P_15>", "<KursWalutyZ>" + std::string(rate) + "</KursWalutyZ>\n\t\t");
}
std::string Total(std::string xml, std::string_view p15) {
    // The match is the base's exact "<P_15>423.00</P_15>". BUS-055 converts the total before
    // comparing it with 15 000. 4000 EUR at KursWalutyZ 4.0 is 16 000 and is reported, while 3750
    // × 4.0 is exactly 15 000 and passes. At the lines' common 4.30, 3488.38 gives 15 000.03 and
    // is reported, while 3488.37 gives 14 999.99. An unreadable total passes.
    return Replace(std::move(xml), "<P_15>423.00</P_15>", "<P_15>" + std::string(p15) + "</P_15>");
}
// The first line marked as annex-15 goods.
std::string Annex15(std::string xml) {
    // The marker goes only before the 23 % line's rate, so just that line becomes annex-15 goods
    // and the 8 % line stays ordinary.
    return InsertBefore(std::move(xml), "<P_12>23</P_12>", "<P_12_Zal_15>1</P_12_Zal_15>\n\t\t\t");
}
// `xml` with an empty taxi bracket: no net and `vat` as its VAT, no PLN amount.
std::string WithZeroBracket(std::string xml, std::string_view vat) {
    // The table expects a VAT of "0.00" or "0" to need no P_14_4W. "0.01" and the non-numeric
    // "n/a" are both reported as missing P_14_4W, so VAT text that is not a number counts as
    // non-zero.
    return InsertBefore(std::move(xml), "<P_15>",
                        "<P_13_4>0.00</P_13_4><P_14_4>" + std::string(vat) + "</P_14_4>\n\t\t");
}
// BUS-130 limits: 450 PLN passes and 450.01 is reported. The 100 limit applies only to the exact
// code "EUR", so lower-case "eur" with no rate gives a skip. A missing code is taken as PLN, and a
// lower-case "upr" kind is still judged.
std::string Simplified(std::string xml, std::string_view p15) { return Total(WithKind(std::move(xml), "UPR"), p15); }
// The base invoice in `code` with the rate `rate` on both lines and nothing else
// in a foreign currency.
std::string InCurrencyAt(std::string_view code, std::string_view rate) {
    // The rate element is built once and appended straight after each line's P_12, with no
    // whitespace between them.
    const std::string kurs = "<KursWaluty>" + std::string(rate) + "</KursWaluty>";
    std::string xml = Currency(Base(), code);
    // For JPY at 0.0260, a P_15 of 10000 is 260.00 PLN, within the 450 limit. 20000 is 520.00 PLN,
    // and BUS-130 quotes both amounts when it reports it.
    xml = Replace(xml, "<P_12>23</P_12>", "<P_12>23</P_12>" + kurs);
    return Replace(xml, "<P_12>8</P_12>", "<P_12>8</P_12>" + kurs);
}
// The buyer identified by `ids` instead of its NIP.
std::string Buyer(std::string xml, std::string_view ids) {
    // BUS-055 rows with a total of 18450 pass for a BrakID consumer, an EU VAT number and a
    // foreign NrID, so only a buyer identified by NIP needs the marking. The euro invoice without
    // rates passes for a consumer, where the same invoice to the NIP buyer gives a skip.
    return Replace(std::move(xml), "<NIP>7815203944</NIP>", ids);
}
// The base invoice's first line at rate `rate`, marked as annex-15 goods.
std::string Annex15At(std::string_view rate) {
    // Annex15 must run first. Its marker is placed before "<P_12>23</P_12>", which this edit then
    // rewrites, so swapping the two calls would leave the marker with nothing to attach to. Rates
    // "0 WDT", "zw" and "oo" need no split payment even at 100000, but "8" still does.
    return Replace(Annex15(Base()), "<P_12>23</P_12>", "<P_12>" + std::string(rate) + "</P_12>");
}
// An advance invoice (no invoice lines) for an order of one annex-15 line at 23 %.
std::string AnnexAdvance(std::string_view marker) {
    // The order is worth 50000 and has a single line at 23 %. `marker` ends that line, and an
    // empty marker gives an order of ordinary goods.
    const std::string order = "<Zamowienie><WartoscZamowienia>50000</WartoscZamowienia><ZamowienieWiersz>"
                              "<P_7Z>Laptopy</P_7Z><P_12Z>23</P_12Z>" +
                              std::string(marker) + "</ZamowienieWiersz></Zamowienie>";
    // The order is inserted right before "</Fa>", making it the last element of Fa. With the
    // annex-15 marker and a total of 20000, BUS-055 asks for split payment until P_18A is changed
    // to 1, so an advance invoice is judged from its order lines.
    return InsertBefore(WithKind(WithLines(""), "ZAL"), "</Fa>", order);
}
// The euro invoice without lines, a bracket-1 net of 1000.00 with the VAT
// `vat` and its PLN amount `vatPln` at 4.30.
std::string ShownRate(std::string_view vat, std::string_view vatPln) {
    // The net of 1000.00 at 4.30 is 4300.00 PLN. With a VAT of 230.00 the currency amounts show 23
    // %, and 23 % of 4300.00 is 989.00, which passes. 946.00 is 22 % of 4300.00: it is reported
    // beside a VAT of 230.00, but passes once the VAT is 220.00, which also shows 22 %.
    std::string xml = WithLines(WithRateZ(Foreign(), "4.30"), "");
    xml = Replace(xml, "<P_13_1>300.00</P_13_1>", "<P_13_1>1000.00</P_13_1>");
    xml = Replace(xml, "<P_14_1>69.00</P_14_1>", "<P_14_1>" + std::string(vat) + "</P_14_1>");
    // Only bracket 1 is edited; bracket 2 keeps its 4.00 VAT and its 17.20 PLN copy.
    return Replace(xml, "<P_14_1W>296.70</P_14_1W>", "<P_14_1W>" + std::string(vatPln) + "</P_14_1W>");
}

// A pound invoice whose PLN VAT (124.23) is computed from the net converted
// at 5.40 (100.02 × 5.40 = 540.11, × 23 % = 124.23); the pound VAT converted
// (23.00 × 5.40) gives 124.20.
std::string PoundsFromNet(std::string_view vatPln) {
    // GBP replaces EUR on the converted euro invoice. The bracket-1 amounts, the bracket-2 PLN
    // copy and the rates are all rewritten below for the pound case.
    std::string xml = Currency(Foreign(), "GBP");
    // A net of 100.02 converted at 5.40 is 540.108. Rounded to 540.11 it gives 124.23 at 23 %;
    // left unrounded it gives 124.22484, that is 124.22, which the table also accepts. 124.26 and
    // 124.17 lie 0.03 beyond the nearest reading and are reported.
    xml = Replace(xml, "<P_13_1>300.00</P_13_1>", "<P_13_1>100.02</P_13_1>");
    xml = Replace(xml, "<P_14_1>69.00</P_14_1>", "<P_14_1>23.00</P_14_1>");
    xml = Replace(xml, "<P_14_1W>296.70</P_14_1W>", "<P_14_1W>" + std::string(vatPln) + "</P_14_1W>");
    // 21.60 is bracket 2's 4.00 × 5.40, so only bracket 1 is under test.
    xml = Replace(xml, "<P_14_2W>17.20</P_14_2W>", "<P_14_2W>21.60</P_14_2W>");
    // Each line of the euro invoice carries a 4.30 rate, and the edit is made twice so that both
    // lines end up at 5.40.
    xml = Replace(xml, "<KursWaluty>4.30</KursWaluty>", "<KursWaluty>5.40</KursWaluty>");
    return Replace(xml, "<KursWaluty>4.30</KursWaluty>", "<KursWaluty>5.40</KursWaluty>");
}

// Each row gives a case name, the rule to run, the invoice text and the expected answer. The
// answer is "OK", a reason code (possibly with |key=value details or a colon and a message), or a
// code with the "SKIP:" prefix. For BUS-004 and BUS-008, lower-case "pln" counts as PLN but a
// missing code does not. For BUS-170, a PLN invoice with rates names ExchangeRatePresent ahead of
// any bracket. Without a code and rates, BUS-170 names P_14_1W, and once that copy is gone it
// names P_14_2W.
const RuleCase kCases[] = {
    // VAT of a foreign invoice also in PLN.
    {"foreign invoice in PLN too", "KSEF-BUS-003", Foreign(), "OK"},
    {"PLN invoice", "KSEF-BUS-003", Base(), "OK"},
    {"bracket 1 without PLN", "KSEF-BUS-003", Without(Foreign(), "P_14_1W"), "KSEF-BUS-003_MISSING_P_14_1W"},
    {"lower-case eur is foreign", "KSEF-BUS-003", Currency(Without(Base(), "P_14_1"), "eur"),
     "KSEF-BUS-003_MISSING_P_14_2W"},
    {"lower-case pln", "KSEF-BUS-003", Currency(Base(), "pln"), "OK"},
    {"no currency", "KSEF-BUS-003", Without(Without(Foreign(), "P_14_1W"), "KodWaluty"), "OK"},
    // A bracket whose VAT is zero has nothing to convert.
    {"zero bracket without PLN", "KSEF-BUS-003", WithZeroBracket(Foreign(), "0.00"), "OK"},
    {"zero written as 0", "KSEF-BUS-003", WithZeroBracket(Foreign(), "0"), "OK"},
    {"a grosz of VAT needs PLN", "KSEF-BUS-003", WithZeroBracket(Foreign(), "0.01"), "KSEF-BUS-003_MISSING_P_14_4W"},
    {"VAT that is not a number needs PLN", "KSEF-BUS-003", WithZeroBracket(Foreign(), "n/a"),
     "KSEF-BUS-003_MISSING_P_14_4W"},

    {"foreign invoice in PLN too", "KSEF-BUS-114", Foreign(), "OK"},
    {"bracket 1 without PLN", "KSEF-BUS-114", Without(Foreign(), "P_14_1W"),
     "KSEF-BUS-114_MISSING_PLN_CONVERSION|bucket=P_14_1W"},
    {"lower-case eur is foreign", "KSEF-BUS-114", Currency(Base(), "eur"),
     "KSEF-BUS-114_MISSING_PLN_CONVERSION|bucket=P_14_1W"},
    {"PLN invoice", "KSEF-BUS-114", Base(), "OK"},
    {"no currency", "KSEF-BUS-114", Without(Without(Foreign(), "P_14_1W"), "KodWaluty"), "OK"},
    {"zero bracket without PLN", "KSEF-BUS-114", WithZeroBracket(Foreign(), "0.00"), "OK"},
    {"a grosz of VAT needs PLN", "KSEF-BUS-114", WithZeroBracket(Foreign(), "0.01"),
     "KSEF-BUS-114_MISSING_PLN_CONVERSION|bucket=P_14_4W"},

    {"no PLN VAT at all", "KSEF-BUS-005", WithoutPlnVat(Foreign()), "KSEF-BUS-005_NO_PLN_TAX_PRESENTATION"},
    {"one bracket in PLN is enough", "KSEF-BUS-005", Without(Foreign(), "P_14_1W"), "OK"},
    {"no VAT brackets", "KSEF-BUS-005", WithSummary(Foreign(), "<P_13_6_1>423.00</P_13_6_1>"), "OK"},
    {"only zero VAT brackets", "KSEF-BUS-005",
     WithSummary(Foreign(), "<P_13_4>0.00</P_13_4><P_14_4>0.00</P_14_4><P_13_7>423.00</P_13_7>"), "OK"},
    {"PLN invoice", "KSEF-BUS-005", Base(), "OK"},

    {"rate given per line", "KSEF-BUS-006", Foreign(), "OK"},
    {"rate missing", "KSEF-BUS-006", WithoutRates(Foreign()), "KSEF-BUS-006_EXCHANGE_RATE_MISSING"},
    {"advance rate enough", "KSEF-BUS-006", WithRateZ(WithoutRates(Foreign()), "4.30"), "OK"},
    {"nothing in PLN, nothing to convert", "KSEF-BUS-006", WithoutRates(WithoutPlnVat(Foreign())), "OK"},
    {"lower-case pln", "KSEF-BUS-006", Currency(WithoutRates(Foreign()), "pln"), "OK"},

    // PLN amounts against the rate.
    {"amounts agree", "KSEF-BUS-007", Foreign(), "OK"},
    {"0.02 off", "KSEF-BUS-007", Replace(Foreign("<P_14_1>69.00", "<P_14_1>100"), "296.70", "430.02"), "OK"},
    {"0.03 off", "KSEF-BUS-007", Replace(Foreign("<P_14_1>69.00", "<P_14_1>100"), "296.70", "430.03"),
     "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"},
    {"bracket 2 off", "KSEF-BUS-007", Foreign("17.20", "17.30"), "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_2"},
    {"lines differ on the rate", "KSEF-BUS-007",
     Replace(Foreign("296.70", "300.00"), "<KursWaluty>4.30</KursWaluty>", "<KursWaluty>4.31</KursWaluty>"), "OK"},
    // Rates are compared as numbers: 4.3 and 4.30 are one rate, so the amounts are checked.
    {"4.3 and 4.30 are one rate", "KSEF-BUS-007",
     Replace(Foreign("296.70", "300.00"), "<KursWaluty>4.30</KursWaluty>", "<KursWaluty>4.3</KursWaluty>"),
     "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"},
    {"4.3 and 4.30 are one rate: amounts agree", "KSEF-BUS-007",
     Replace(Foreign(), "<KursWaluty>4.30</KursWaluty>", "<KursWaluty>4.3</KursWaluty>"), "OK"},
    // The PLN tax follows the rate the currency amounts show: 230 of VAT on a
    // net of 1000 is 23 %, so 22 % of the converted net (946.00) is no reading.
    {"the rate the currency tax shows", "KSEF-BUS-007", ShownRate("230.00", "989.00"), "OK"},
    {"the older rate of the converted net", "KSEF-BUS-007", ShownRate("230.00", "946.00"),
     "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"},
    {"22 % shown by the currency tax", "KSEF-BUS-007", ShownRate("220.00", "946.00"), "OK"},
    // Tax computed on the net converted to PLN (art. 31a) is the other lawful way.
    {"pounds: tax from the converted net", "KSEF-BUS-007", PoundsFromNet("124.23"), "OK"},
    {"pounds: tax converted", "KSEF-BUS-007", PoundsFromNet("124.20"), "OK"},
    {"pounds: unrounded converted net", "KSEF-BUS-007", PoundsFromNet("124.22"), "OK"},
    {"pounds: off both ways", "KSEF-BUS-007", PoundsFromNet("124.26"),
     "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"},
    {"pounds: below both ways", "KSEF-BUS-007", PoundsFromNet("124.17"),
     "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"},
    {"advance rate first", "KSEF-BUS-007", WithRateZ(Foreign(), "4.00"),
     "KSEF-BUS-007_EXCHANGE_RATE_MISMATCH_BRACKET_1"},
    {"rate 0", "KSEF-BUS-007", WithRateZ(Foreign("296.70", "300.00"), "0"), "OK"},
    {"rate unreadable", "KSEF-BUS-007", WithRateZ(Foreign("296.70", "300.00"), "kurs"), "OK"},
    {"no rate", "KSEF-BUS-007", WithoutRates(Foreign("296.70", "300.00")), "OK"},
    {"PLN invoice", "KSEF-BUS-007", Currency(Foreign("296.70", "300.00"), "PLN"), "OK"},

    // No exchange-rate data on a PLN invoice.
    {"PLN invoice", "KSEF-BUS-004", Base(), "OK"},
    {"PLN copies of PLN", "KSEF-BUS-004", Currency(Foreign(), "PLN"), "KSEF-BUS-004_FORBIDDEN_P_14_W_FOR_PLN"},
    {"lower-case pln", "KSEF-BUS-004", Currency(Foreign(), "pln"), "KSEF-BUS-004_FORBIDDEN_P_14_W_FOR_PLN"},
    {"no currency is not PLN", "KSEF-BUS-004", Without(Foreign(), "KodWaluty"), "OK"},

    {"PLN invoice", "KSEF-BUS-008", Base(), "OK"},
    {"lower-case pln with a rate", "KSEF-BUS-008", Currency(Foreign(), "pln"),
     "KSEF-BUS-008_EXCHANGE_RATE_REDUNDANT_ON_PLN"},
    {"advance rate on PLN", "KSEF-BUS-008", WithRateZ(Base(), "1"), "KSEF-BUS-008_EXCHANGE_RATE_REDUNDANT_ON_PLN"},
    {"foreign invoice", "KSEF-BUS-008", Foreign(), "OK"},
    {"no currency", "KSEF-BUS-008", Without(Foreign(), "KodWaluty"), "OK"},

    {"PLN invoice", "KSEF-BUS-170", Base(), "OK"},
    {"foreign invoice", "KSEF-BUS-170", Foreign(), "OK"},
    {"rates before brackets", "KSEF-BUS-170", Currency(Foreign(), "pln"),
     "KSEF-BUS-170_INCONSISTENT_CURRENCY_STATE|field=ExchangeRatePresent"},
    {"no currency with PLN copies", "KSEF-BUS-170", WithoutRates(Without(Foreign(), "KodWaluty")),
     "KSEF-BUS-170_INCONSISTENT_CURRENCY_STATE|field=P_14_1W"},
    {"bracket 2", "KSEF-BUS-170", WithoutRates(Currency(Without(Foreign(), "P_14_1W"), "PLN")),
     "KSEF-BUS-170_INCONSISTENT_CURRENCY_STATE|field=P_14_2W"},

    // Rate bounds: 0.0001 < rate < 10000, for any currency.
    {"4.30", "KSEF-BUS-200", Foreign(), "OK"},
    {"lower bound excluded", "KSEF-BUS-200", Foreign("4.30", "0.0001"),
     "KSEF-BUS-200_EXCHANGE_RATE_OUT_OF_BOUNDS|field=KursWaluty|value=0.0001"},
    {"just above the lower bound", "KSEF-BUS-200", Foreign("4.30", "0.00011"), "OK"},
    {"upper bound excluded", "KSEF-BUS-200", Foreign("4.30", "10000"),
     "KSEF-BUS-200_EXCHANGE_RATE_OUT_OF_BOUNDS|field=KursWaluty|value=10000"},
    {"just below the upper bound", "KSEF-BUS-200", Foreign("4.30", "9999.99"), "OK"},
    {"decimal comma", "KSEF-BUS-200", Foreign("4.30", "4,30"), "OK"},
    {"not a number", "KSEF-BUS-200", Foreign("4.30", "4.30 PLN"),
     "KSEF-BUS-200_EXCHANGE_RATE_OUT_OF_BOUNDS|field=KursWaluty|value=4.30 PLN"},
    {"only the first line's rate", "KSEF-BUS-200",
     Foreign("<P_12>8</P_12>\n\t\t\t<KursWaluty>4.30", "<P_12>8</P_12>\n\t\t\t<KursWaluty>0"), "OK"},
    {"advance rate on a PLN invoice", "KSEF-BUS-200", WithRateZ(Base(), "0"),
     "KSEF-BUS-200_EXCHANGE_RATE_OUT_OF_BOUNDS|field=KursWalutyZ|value=0"},
    {"KursWaluty first", "KSEF-BUS-200", WithRateZ(Foreign("4.30", "0"), "0"),
     "KSEF-BUS-200_EXCHANGE_RATE_OUT_OF_BOUNDS|field=KursWaluty|value=0"},

    // Split payment of annex-15 goods above 15 000 PLN.
    {"exactly 15000", "KSEF-BUS-055", Total(Annex15(Base()), "15000"), "OK"},
    {"above 15000", "KSEF-BUS-055", Total(Annex15(Base()), "15000.01"), "KSEF-BUS-055_MPP_REQUIRED"},
    {"split payment marked", "KSEF-BUS-055",
     Replace(Total(Annex15(Base()), "15000.01"), "<P_18A>2</P_18A>", "<P_18A>1</P_18A>"), "OK"},
    {"no annex-15 goods", "KSEF-BUS-055", Total(Base(), "20000"), "OK"},
    {"total unreadable", "KSEF-BUS-055", Total(Annex15(Base()), "dużo"), "OK"},
    {"euro converted above", "KSEF-BUS-055", WithRateZ(Total(Annex15(Foreign()), "4000"), "4.0"),
     "KSEF-BUS-055_MPP_REQUIRED"},
    {"euro converted to exactly 15000", "KSEF-BUS-055", WithRateZ(Total(Annex15(Foreign()), "3750"), "4.0"), "OK"},
    {"euro at the lines' common rate", "KSEF-BUS-055", Total(Annex15(Foreign()), "3488.38"),
     "KSEF-BUS-055_MPP_REQUIRED"},
    {"euro at the lines' common rate, below", "KSEF-BUS-055", Total(Annex15(Foreign()), "3488.37"), "OK"},
    {"euro at the lines' common rate written two ways", "KSEF-BUS-055",
     Replace(Total(Annex15(Foreign()), "3488.38"), "<KursWaluty>4.30</KursWaluty>", "<KursWaluty>4.3</KursWaluty>"),
     "KSEF-BUS-055_MPP_REQUIRED"},
    {"euro without any rate", "KSEF-BUS-055", Total(Annex15(WithoutRates(Foreign())), "4000"),
     "SKIP:KSEF-BUS-055_FX_RATE_UNAVAILABLE"},
    {"euro, lines at different rates", "KSEF-BUS-055",
     Replace(Total(Annex15(Foreign()), "4000"), "<KursWaluty>4.30</KursWaluty>", "<KursWaluty>4.31</KursWaluty>"),
     "SKIP:KSEF-BUS-055_FX_RATE_UNAVAILABLE"},
    {"no currency taken as PLN", "KSEF-BUS-055", Without(Total(Annex15(Base()), "15000.01"), "KodWaluty"),
     "KSEF-BUS-055_MPP_REQUIRED"},
    // Only a taxed supply of annex-15 goods to a taxpayer needs the marking.
    {"consumer buyer", "KSEF-BUS-055", Buyer(Total(Annex15(Base()), "18450"), "<BrakID>1</BrakID>"), "OK"},
    {"EU buyer", "KSEF-BUS-055",
     Buyer(Total(Annex15(Base()), "18450"), "<KodUE>DE</KodUE><NrVatUE>123456789</NrVatUE>"), "OK"},
    {"foreign buyer", "KSEF-BUS-055", Buyer(Total(Annex15(Base()), "18450"), "<KodKraju>UA</KodKraju><NrID>1</NrID>"),
     "OK"},
    {"euro consumer buyer needs no rate", "KSEF-BUS-055",
     Buyer(Total(Annex15(WithoutRates(Foreign())), "4000"), "<BrakID>1</BrakID>"), "OK"},
    {"intra-EU supply of annex-15 goods", "KSEF-BUS-055", Total(Annex15At("0 WDT"), "100000"), "OK"},
    {"exempt annex-15 goods", "KSEF-BUS-055", Total(Annex15At("zw"), "100000"), "OK"},
    {"reverse-charged annex-15 goods", "KSEF-BUS-055", Total(Annex15At("oo"), "100000"), "OK"},
    {"annex-15 goods at 8 %", "KSEF-BUS-055", Total(Annex15At("8"), "100000"), "KSEF-BUS-055_MPP_REQUIRED"},
    {"advance for annex-15 goods", "KSEF-BUS-055", Total(AnnexAdvance("<P_12Z_Zal_15>1</P_12Z_Zal_15>"), "20000"),
     "KSEF-BUS-055_MPP_REQUIRED"},
    {"advance for annex-15 goods, marked", "KSEF-BUS-055",
     Replace(Total(AnnexAdvance("<P_12Z_Zal_15>1</P_12Z_Zal_15>"), "20000"), "<P_18A>2</P_18A>", "<P_18A>1</P_18A>"),
     "OK"},
    {"advance for other goods", "KSEF-BUS-055", Total(AnnexAdvance(""), "20000"), "OK"},

    // Simplified-invoice limit: 450 PLN, or 100 EUR when the code is exactly EUR.
    {"450 PLN", "KSEF-BUS-130", Simplified(Base(), "450"), "OK"},
    {"above 450 PLN", "KSEF-BUS-130", Simplified(Base(), "450.01"),
     "KSEF-BUS-130_UPR_OVER_LIMIT: P_15=450.01 PLN (max 450.00 PLN)"},
    {"100 EUR", "KSEF-BUS-130", Simplified(Currency(Base(), "EUR"), "100.00"), "OK"},
    {"above 100 EUR", "KSEF-BUS-130", Simplified(Currency(Base(), "EUR"), "100.01"),
     "KSEF-BUS-130_UPR_OVER_LIMIT: P_15=100.01 EUR (max 100.00 EUR)"},
    // Another currency is converted at the invoice's rate, or not judged without one.
    {"10 000 yen", "KSEF-BUS-130", Simplified(InCurrencyAt("JPY", "0.0260"), "10000"), "OK"},
    {"20 000 yen", "KSEF-BUS-130", Simplified(InCurrencyAt("JPY", "0.0260"), "20000"),
     "KSEF-BUS-130_UPR_OVER_LIMIT: P_15=20000.00 JPY = 520.00 PLN (max 450.00 PLN)"},
    {"dollars at the advance rate", "KSEF-BUS-130", WithRateZ(Simplified(Currency(Base(), "USD"), "112.50"), "4.00"),
     "OK"},
    {"dollars at the advance rate, above", "KSEF-BUS-130",
     WithRateZ(Simplified(Currency(Base(), "USD"), "112.51"), "4.00"),
     "KSEF-BUS-130_UPR_OVER_LIMIT: P_15=112.51 USD = 450.04 PLN (max 450.00 PLN)"},
    {"dollars without a rate", "KSEF-BUS-130", Simplified(Currency(Base(), "USD"), "451"),
     "SKIP:KSEF-BUS-130_FX_RATE_UNAVAILABLE"},
    {"lower-case eur is not the euro limit", "KSEF-BUS-130", Simplified(Currency(Base(), "eur"), "101"),
     "SKIP:KSEF-BUS-130_FX_RATE_UNAVAILABLE"},
    {"lower-case kind", "KSEF-BUS-130", Total(WithKind(Base(), "upr"), "451"),
     "KSEF-BUS-130_UPR_OVER_LIMIT: P_15=451.00 PLN (max 450.00 PLN)"},
    {"no currency", "KSEF-BUS-130", Without(Simplified(Base(), "451"), "KodWaluty"),
     "KSEF-BUS-130_UPR_OVER_LIMIT: P_15=451.00 PLN (max 450.00 PLN)"},
    {"ordinary invoice", "KSEF-BUS-130", Total(Base(), "1000"), "OK"},
};

// The fixture adds nothing; it only gives each test access to its RuleCase row through GetParam.
class CurrencyRules : public ::testing::TestWithParam<RuleCase> {};

// Every row is checked by the shared ExpectOutcome, so rows differ only in their data.
TEST_P(CurrencyRules, Outcome) { ExpectOutcome(GetParam()); }

// ValuesIn takes the whole kCases array, so adding a row to the table adds a test with no further
// registration.
INSTANTIATE_TEST_SUITE_P(Cases, CurrencyRules, ::testing::ValuesIn(kCases));

// Without a usable advance rate the split-payment rule cannot decide: the
// result is a skip, which leaves the rule unchecked rather than passed.
TEST(CurrencyRules, SplitPaymentWithoutRateIsSkipped) {
    // This is the invoice of the table's "euro without any rate" row. Here it goes through the
    // evaluation contract, so the Result field can be checked separately from the reason code.
    const report::TriggeredRule got =
        EvaluateThroughContract("KSEF-BUS-055", Total(Annex15(WithoutRates(Foreign())), "4000"));
    // A skip has its own Result, distinct from a pass, and its ReasonCode keeps the "SKIP:"
    // prefix.
    EXPECT_EQ(got.Result, "SKIP");
    EXPECT_EQ(got.ReasonCode, "SKIP:KSEF-BUS-055_FX_RATE_UNAVAILABLE");
}

// This is the invoice of the "dollars without a rate" row: a USD simplified invoice of 451 with
// neither KursWaluty nor KursWalutyZ, so the 450 PLN limit cannot be applied.
TEST(CurrencyRules, SimplifiedLimitWithoutRateIsSkipped) {
    const report::TriggeredRule got =
        EvaluateThroughContract("KSEF-BUS-130", Simplified(Currency(Base(), "USD"), "451"));
    EXPECT_EQ(got.Result, "SKIP");
    EXPECT_EQ(got.ReasonCode, "SKIP:KSEF-BUS-130_FX_RATE_UNAVAILABLE");
}

// These are the eleven rules exercised in kCases; each is also run on the official examples below.
constexpr std::string_view kRules[] = {
    "KSEF-BUS-003", "KSEF-BUS-004", "KSEF-BUS-005", "KSEF-BUS-006", "KSEF-BUS-007", "KSEF-BUS-008",
    "KSEF-BUS-055", "KSEF-BUS-114", "KSEF-BUS-130", "KSEF-BUS-170", "KSEF-BUS-200",
};

// The array is copied into the call's container through its begin and end iterators.
TEST(CurrencyRules, OfficialExamplesPass) { ExpectPassOnOfficialExamples({std::begin(kRules), std::end(kRules)}); }

}  // namespace
}  // namespace valmoro::logic::testing
