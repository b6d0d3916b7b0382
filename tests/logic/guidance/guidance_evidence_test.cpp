// Evidence builders and the reason-code helpers behind the guidance: item
// formatting, code parsing and the values read from small invoices.
#include "logic/guidance/evidence_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/engine/rule_context.hpp"

namespace valmoro::logic {
namespace {

// An invoice made of the given Fa content (queries go by local name only).
std::string invoice(std::string_view fa, std::string_view outside = "") {
    // The optional outside text goes ahead of Fa, so it ends up as a sibling of Fa under Faktura,
    // as with Podmiot3 in the Parties test. For example, invoice("<P_15>1</P_15>") gives
    // "<Faktura><Fa><P_15>1</P_15></Fa></Faktura>".
    return "<Faktura>" + std::string(outside) + "<Fa>" + std::string(fa) + "</Fa></Faktura>";
}

// An invoice text together with the rule context over it (the context only
// views the text, so both live together).
struct Doc {
    // xml must stay declared before ctx. Members are built in declaration order, so ctx(xml) sees
    // an already moved-in string. Swapping the two would hand the context a string that does not
    // exist yet.
    std::string xml;
    RuleContext ctx;
    explicit Doc(std::string text) : xml(std::move(text)), ctx(xml) {}
    // This implicit conversion lets a Doc go straight into any builder that takes a const
    // RuleContext&.
    operator const RuleContext&() const { return ctx; }
};

// Wraps the body in one FaWiersz invoice-line element. Several calls put side by side make several
// lines, in document order.
std::string line(std::string_view body) { return "<FaWiersz>" + std::string(body) + "</FaWiersz>"; }

// kv trims the value and gives an empty item for a blank one. kvJoin trims each item, drops empty
// ones and joins the rest with "; ". firstOrEmpty trims the first element, and valueOrMissing
// turns whitespace into "missing". absDiff(1.0, 3.5) is |1.0 − 3.5| = 2.5.
TEST(EvidenceItems, KvAndJoin) {
    EXPECT_EQ(kv("P_15", "  "), "");
    EXPECT_EQ(kv("P_15", " 12.50\n"), "P_15=12.50");
    const std::vector<std::string> items = {"P_15=1", "", " a"};
    EXPECT_EQ(kvJoin(items), "P_15=1; a");
    EXPECT_EQ(kvJoin({"", "  "}), "");
    EXPECT_EQ(firstOrEmpty({}), "");
    EXPECT_EQ(firstOrEmpty({" x ", "y"}), "x");
    EXPECT_EQ(valueOrMissing(" \t"), "missing");
    EXPECT_EQ(absDiff(1.0, 3.5), 2.5);
}

TEST(ReasonCodeParts, XMLLine) {
    // code is the input; line and rest are the number and the remaining code that extractXMLLine
    // should return.
    struct Case {
        std::string code;
        std::int64_t line;
        std::string rest;
    } cases[] = {
        {"KSEF-BUS-044_X|xml_line=7|x=1", 7, "KSEF-BUS-044_X|x=1"},
        {"KSEF-BUS-044_X|xml_line=12", 12, "KSEF-BUS-044_X"},
        {"KSEF-BUS-044_X|xml_line=abc", 0, "KSEF-BUS-044_X"},
        {"KSEF-BUS-044_X|xml_line=-3", 0, "KSEF-BUS-044_X"},
        {"KSEF-BUS-044_X|xml_line=0|y=2", 0, "KSEF-BUS-044_X"},
        {"KSEF-BUS-140_Z: line 3 P_11=0|xml_line= 41 ", 41, "KSEF-BUS-140_Z: line 3 P_11=0"},
        {"KSEF-BUS-044_X", 0, "KSEF-BUS-044_X"},
    };
    // Each failure is tagged with its input code, so the failing row in the table shows at once.
    for (const Case& c : cases) {
        const CodeLine got = extractXMLLine(c.code);
        EXPECT_EQ(got.Line, c.line) << c.code;
        EXPECT_EQ(got.Code, c.rest) << c.code;
    }
}

TEST(ReasonCodeParts, DetailsAndBooleans) {
    // A missing key yields the default "d". A key present with no value yields "", not the
    // default. Keys match as whole names, so "fieldx=1" does not answer for "field".
    EXPECT_EQ(extractDetailField("bucket=P_14_2W", "bucket", "d"), "P_14_2W");
    EXPECT_EQ(extractDetailField("bucket=P_14_2W", "field", "d"), "d");
    EXPECT_EQ(extractDetailField("a=1|field=|value=x", "field", "d"), "");
    EXPECT_EQ(extractDetailField("fieldx=1|field=KursWaluty", "field", "d"), "KursWaluty");

    // The prefix goes only up to ": ". A code without that separator comes back unchanged.
    EXPECT_EQ(stripReasonPrefix("KSEF-BUS-139_DUPLICATE_LINES: lines 1 and 2"), "lines 1 and 2");
    EXPECT_EQ(stripReasonPrefix("KSEF-BUS-139_DUPLICATE_LINES"), "KSEF-BUS-139_DUPLICATE_LINES");

    // Without ": FIELD" the field falls back to "Boolean" and the value is empty. The trailing
    // space does not stop the code being recognised.
    const BooleanDetail none = parseBooleanDetail("KSEF-BUS-127_EMPTY_BOOLEAN ");
    EXPECT_EQ(none.Field, "Boolean");
    EXPECT_EQ(none.Value, "");
    // "P_22N=7" splits at "=" into field and value. A bare field name (the P_16 case) leaves the
    // value empty.
    const BooleanDetail invalid = parseBooleanDetail("KSEF-BUS-127_INVALID_BOOLEAN: P_22N=7");
    EXPECT_EQ(invalid.Field, "P_22N");
    EXPECT_EQ(invalid.Value, "7");
    const BooleanDetail empty = parseBooleanDetail("KSEF-BUS-127_EMPTY_BOOLEAN: P_16");
    EXPECT_EQ(empty.Field, "P_16");
    EXPECT_EQ(empty.Value, "");
}

TEST(ReasonCodeParts, PipeEvidence) {
    const std::vector<std::pair<std::string, std::string>> renames = {
        {"line", "NrWierszaFa"}, {"net", "P_11"}, {"max", "P_8B×P_9A"}};
    // Keys found in the rename table are replaced, and an empty value keeps its "=". Parts without
    // "=" ("extra") pass through as they are.
    EXPECT_EQ(transformPipeEvidence("line=3|net=|extra", renames), "NrWierszaFa=3; P_11=; extra");
    EXPECT_EQ(transformPipeEvidence("line=3|net=120.00|max=100.00", renames),
              "NrWierszaFa=3; P_11=120.00; P_8B×P_9A=100.00");
    // Only the first "=" splits a part, so "b=x=y" keeps "x=y" as its value. The empty part
    // between "||" stays as an empty item, which gives "; ; ".
    EXPECT_EQ(transformPipeEvidence("a=1||b=x=y", renames), "a=1; ; b=x=y");
    EXPECT_EQ(transformPipeEvidence("", renames), "");
}

// The cases fix the choice. A valued KursWalutyZ wins. A valued KursWaluty beats an empty
// KursWalutyZ. With both empty, the present KursWalutyZ is named. With neither element, the name
// falls back to KursWaluty.
TEST(InvoiceLookups, ExchangeRateField) {
    struct Case {
        std::string fa;
        std::string want;
    } cases[] = {
        {"<KursWalutyZ>4.3</KursWalutyZ><KursWaluty>4.2</KursWaluty>", "KursWalutyZ"},
        {"<KursWalutyZ></KursWalutyZ><KursWaluty>4.2</KursWaluty>", "KursWaluty"},
        {"<KursWaluty></KursWaluty><KursWalutyZ/>", "KursWalutyZ"},
        {"<P_15>1</P_15>", "KursWaluty"},
    };
    for (const Case& c : cases) {
        // Doc keeps the text alive next to its context. It is passed where a RuleContext is
        // expected through its conversion operator.
        const Doc ctx(invoice(c.fa));
        EXPECT_EQ(exchangeRateFieldPresent(ctx), c.want) << c.fa;
    }
}

TEST(EvidenceBuilders, Summary) {
    const Doc noTotal(invoice("<P_13_1>100</P_13_1>"));
    // With no P_15 the total reads as 0, so the delta equals the expected sum of 100.00. The P_15
    // item itself stays empty.
    EXPECT_EQ(bus043Evidence(noTotal), "P_15=; expected=100.00; delta=100.00");
    // Expected total: P_13_1 100 + P_14_1 23 = 123.00. The non-numeric P_13_7 "x" adds nothing.
    // The comma in "120,5" is read as a decimal point, giving delta |123 − 120.5| = 2.50, while
    // the raw "120,5" is echoed.
    const Doc total(invoice("<P_13_1>100</P_13_1><P_14_1>23</P_14_1><P_13_7>x</P_13_7><P_15>120,5</P_15>"));
    EXPECT_EQ(bus043Evidence(total), "P_15=120,5; expected=123.00; delta=2.50");

    const Doc exemption(invoice("<Zwolnienie><P_19>1</P_19><P_19B>art. 132</P_19B></Zwolnienie>"));
    // bus050 lists all four exemption fields and writes "absent" for each one not present. bus075
    // gives "(empty)" for a whitespace-only P_19B and "" when P_19B is missing.
    EXPECT_EQ(bus050Evidence(exemption), "P_19=1; P_19A=absent; P_19B=art. 132; P_19C=absent");
    EXPECT_EQ(bus075Evidence(exemption), "P_19B=art. 132");
    EXPECT_EQ(bus075Evidence(RuleContext(invoice("<P_19B> </P_19B>"))), "P_19B=(empty)");
    EXPECT_EQ(bus075Evidence(RuleContext(invoice(""))), "");

    // Every bracket rule 051 accepts is named.
    EXPECT_EQ(bus051Evidence(RuleContext(invoice("<P_18>1</P_18>"))),
              "P_18=1; P_13_10=missing; P_13_8=missing; P_13_9=missing");
    // A self-closing element counts as "present-empty", which is kept apart from "missing".
    EXPECT_EQ(bus051Evidence(RuleContext(invoice("<P_13_10/><P_18>1</P_18>"))),
              "P_18=1; P_13_10=present-empty; P_13_8=missing; P_13_9=missing");
    EXPECT_EQ(bus052Evidence(RuleContext(invoice("<P_PMarzy>1</P_PMarzy><P_PMarzy_2>1</P_PMarzy_2>"))),
              "P_PMarzy=1; P_PMarzy_2=1; P_13_11=missing");
    // bus053 reads P_12_Zal_15 from inside an invoice line, not from the Fa level.
    EXPECT_EQ(bus053Evidence(RuleContext(invoice("<P_18A>1</P_18A>" + line("<P_12_Zal_15>2</P_12_Zal_15>")))),
              "P_18A=1; P_12_Zal_15=2");
}

TEST(EvidenceBuilders, SplitPayment) {
    const std::string annex = line("<P_12_Zal_15>1</P_12_Zal_15>");
    // For a non-PLN currency the PLN amount is P_15 × KursWalutyZ = 4000 × 4.25 = 17000.00. The
    // currency code is echoed as written ("eur").
    const Doc eur(invoice("<KodWaluty>eur</KodWaluty><KursWalutyZ>4.25</KursWalutyZ><P_15>4000</P_15>" + annex));
    EXPECT_EQ(bus055Evidence(eur),
              "KodWaluty=eur; P_15=4000; KursWalutyZ=4.25; P_15_PLN=17000.00; P_12_Zal_15=1; P_18A=missing");
    // Without a rate, the rate is reported as missing and no P_15_PLN item is produced.
    const Doc eurNoRate(invoice("<KodWaluty>EUR</KodWaluty><P_15>4000</P_15>"));
    EXPECT_EQ(bus055Evidence(eurNoRate),
              "KodWaluty=EUR; P_15=4000; KursWalutyZ=missing; P_12_Zal_15=missing; P_18A=missing");
    // For PLN, the rate and the PLN amount are left out even though KursWalutyZ is present.
    const Doc pln(invoice("<KodWaluty>PLN</KodWaluty><KursWalutyZ>4.25</KursWalutyZ><P_15>20000</P_15>"
                                  "<P_18A>2</P_18A>" + annex));
    EXPECT_EQ(bus055Evidence(pln), "KodWaluty=PLN; P_15=20000; P_12_Zal_15=1; P_18A=2");
    EXPECT_EQ(bus055Evidence(RuleContext(invoice(""))),
              "KodWaluty=missing; P_15=missing; P_12_Zal_15=missing; P_18A=missing");

    // Rule 046 reads an advance invoice's order lines when it has no invoice
    // lines, and names the rates it accepts with their brackets.
    const std::string accepted = "oo (P_13_10), np I (P_13_8), np II (P_13_9)";
    EXPECT_EQ(bus046Evidence(RuleContext(invoice("<P_18>1</P_18>" + line("<P_12>23</P_12>") + line("<P_12>8</P_12>")))),
              "P_18=1; all_line_P_12=23, 8; accepted_P_12=" + accepted);
    // The order lines are used because there are no FaWiersz lines. A P_12Z_XII element is
    // reported as "XII" from its element name, not from its value "1".
    EXPECT_EQ(bus046Evidence(RuleContext(invoice("<P_18>1</P_18><Zamowienie><ZamowienieWiersz><P_12Z>23</P_12Z>"
                                                 "</ZamowienieWiersz><ZamowienieWiersz><P_12Z_XII>1</P_12Z_XII>"
                                                 "</ZamowienieWiersz></Zamowienie>"))),
              "P_18=1; all_order_line_P_12Z=23, XII; accepted_P_12Z=" + accepted);

    const Doc rates(invoice(line("<P_12>23</P_12>") + line("<P_12>8</P_12>") + line("<P_12>23</P_12>")));
    // Rates are listed once each, in first-seen order: 23, 8, 23 becomes "23, 8". P_18A is listed
    // only when present, as the next case shows.
    EXPECT_EQ(bus057Evidence(rates), "all_line_P_12=23, 8");
    EXPECT_EQ(bus057Evidence(RuleContext(invoice("<P_18A>1</P_18A>"))), "P_18A=1; all_line_P_12=none");
}

TEST(EvidenceBuilders, Parties) {
    EXPECT_EQ(bus078Evidence(RuleContext(invoice(""))),
              "NIP=missing; IDWew=missing; NrVatUE=missing; NrID=missing; BrakID=missing");
    // Only Podmiot3's identifiers are read. The NIP outside Podmiot3 is ignored, and the empty NIP
    // inside it counts as missing.
    const Doc third(invoice("", "<Podmiot3><DaneIdentyfikacyjne><NIP></NIP><BrakID>2</BrakID>"
                                        "</DaneIdentyfikacyjne></Podmiot3><NIP>1234567890</NIP>"));
    EXPECT_EQ(bus078Evidence(third), "NIP=missing; IDWew=missing; NrVatUE=missing; NrID=missing; BrakID=2");
}

TEST(EvidenceBuilders, LineScanners) {
    const Doc lines(invoice(line("<NrWierszaFa>1</NrWierszaFa><P_8A>szt.</P_8A><P_8B>2</P_8B><P_9A>5</P_9A>"
                                         "<P_12>23</P_12>") +
                                    line("<NrWierszaFa>2</NrWierszaFa><CN>4802 56 20</CN><P_8B>3</P_8B><P_12>zw</P_12>") +
                                    line("<NrWierszaFa>3</NrWierszaFa><P_8A>kg</P_8A>")));
    // Rule 167 names line 2 for its unit; rule 066 only reports what 167 leaves out.
    EXPECT_EQ(bus066Evidence(lines), "P_8B=present; P_8A=missing");
    EXPECT_EQ(bus067Evidence(lines), "NrWierszaFa=2; P_8B=3; P_9A=missing; P_9B=missing");
    EXPECT_EQ(bus068Evidence(lines), "NrWierszaFa=3; P_12=missing");
    EXPECT_EQ(bus073Evidence(lines), "NrWierszaFa=2; P_12=zw; P_19=missing");
    EXPECT_EQ(firstRateEvidence(lines), "NrWierszaFa=1; P_12=23");

    // Every offending line is named; on a period invoice rule 066 reports the
    // units of goods (lines with a CN code).
    const Doc several(invoice("<P_6_Od>2026-03-01</P_6_Od>" +
                              line("<NrWierszaFa>1</NrWierszaFa><CN>4802 56 20</CN><P_8B>2</P_8B>") +
                              line("<NrWierszaFa>2</NrWierszaFa><P_8A>kg</P_8A><P_8B>1</P_8B><P_9A>5</P_9A>") +
                              line("<NrWierszaFa>3</NrWierszaFa><CN>4802 56 20</CN><P_8B>4</P_8B>")));
    EXPECT_EQ(bus066Evidence(several), "NrWierszaFa=1, 3; P_8B=2, 4; P_8A=missing");
    EXPECT_EQ(bus067Evidence(several), "NrWierszaFa=1, 3; P_8B=2, 4; P_9A=missing; P_9B=missing");

    const Doc none(invoice("<P_19>1</P_19>"));
    // With no lines the builders fall back to a generic form without NrWierszaFa. bus073 then
    // reports only the invoice's P_19, and firstRateEvidence is empty.
    EXPECT_EQ(bus066Evidence(none), "P_8B=present; P_8A=missing");
    EXPECT_EQ(bus067Evidence(none), "P_8B=present; P_9A=missing; P_9B=missing");
    EXPECT_EQ(bus068Evidence(none), "P_12=missing");
    EXPECT_EQ(bus073Evidence(none), "P_19=1");
    EXPECT_EQ(firstRateEvidence(none), "");
}

TEST(EvidenceBuilders, RateBuckets) {
    const Doc taxi(invoice(line("<NrWierszaFa>4</NrWierszaFa><P_12>4</P_12>") + "<P_13_1>10</P_13_1>"));
    // A line at rate 4 needs P_13_4, but only P_13_1 exists, so P_13_4 is reported missing and the
    // hint adds it.
    EXPECT_EQ(failingRateEvidence(taxi), "NrWierszaFa=4; P_12=4; missingBucket=P_13_4");
    EXPECT_EQ(rateToBucketHint(taxi), "+ <P_13_4>");

    // Any 0 % element satisfies a 0 % line, but the hint still proposes its own one.
    const Doc zero(invoice(line("<NrWierszaFa>1</NrWierszaFa><P_12>0 KR</P_12>") + "<P_13_6_2>5</P_13_6_2>"));
    // The line at "0 KR" is satisfied by the other 0 % element P_13_6_2, so no missingBucket item
    // appears. The hint still names P_13_6_1.
    EXPECT_EQ(failingRateEvidence(zero), "NrWierszaFa=1; P_12=0 KR");
    EXPECT_EQ(rateToBucketHint(zero), "+ <P_13_6_1>");
    const Doc zeroMissing(invoice(line("<P_12>0 WDT</P_12>")));
    // Without any 0 % element the missing field is given as the pattern P_13_6_*. There is no
    // NrWierszaFa item because the line has none.
    EXPECT_EQ(failingRateEvidence(zeroMissing), "P_12=0 WDT; missingBucket=P_13_6_*");

    const Doc other(invoice(line("<P_12>np I</P_12>")));
    EXPECT_EQ(failingRateEvidence(other), "P_12=np I");  // np I has no bucket here
    EXPECT_EQ(rateToBucketHint(other), "+ <P_13_8>");
    // For XII no bucket field is proposed, so the hint is empty.
    EXPECT_EQ(rateToBucketHint(RuleContext(invoice(line("<P_12>XII</P_12>")))), "");

    // A rate a correction leaves unchanged owes no field: the evidence and the
    // hint name the rate whose rows change, not the first rate without a field.
    const std::string rows =
        line("<NrWierszaFa>1</NrWierszaFa><P_11>50</P_11><P_12>5</P_12><StanPrzed>1</StanPrzed>") +
        line("<NrWierszaFa>1</NrWierszaFa><P_11>50</P_11><P_12>5</P_12>") +
        line("<NrWierszaFa>2</NrWierszaFa><P_11>100</P_11><P_12>23</P_12><StanPrzed>1</StanPrzed>") +
        line("<NrWierszaFa>2</NrWierszaFa><P_11>80</P_11><P_12>23</P_12>");
    const Doc correction(invoice("<RodzajFaktury>KOR</RodzajFaktury>" + rows));
    EXPECT_EQ(failingRateEvidence(correction), "NrWierszaFa=2; P_12=23; missingBucket=P_13_1");
    EXPECT_EQ(rateToBucketHint(correction), "+ <P_13_1>");
    // On a VAT invoice StanPrzed rows get no special treatment. The first line's rate 5 and its
    // field P_13_3 are named.
    const Doc sameRowsOnAVatInvoice(invoice("<RodzajFaktury>VAT</RodzajFaktury>" + rows));
    EXPECT_EQ(failingRateEvidence(sameRowsOnAVatInvoice), "NrWierszaFa=1; P_12=5; missingBucket=P_13_3");
    EXPECT_EQ(rateToBucketHint(sameRowsOnAVatInvoice), "+ <P_13_3>");

    const std::vector<std::string> rates23 = {"23", "22"};
    const std::vector<std::string> none;
    const Doc missingVat(invoice(line("<NrWierszaFa>1</NrWierszaFa><P_12>8</P_12>") +
                                         line("<NrWierszaFa>2</NrWierszaFa><P_12>22</P_12>") +
                                         "<P_13_1>100</P_13_1>"));
    EXPECT_EQ(rateBucketExistenceEvidence(missingVat, rates23, "P_13_1", "P_14_1", none),
              "NrWierszaFa=2; P_12=22; P_13_1=100; P_14_1=missing");
    const Doc complete(invoice(line("<NrWierszaFa>1</NrWierszaFa><P_12>23</P_12>") +
                                       "<P_13_1>100</P_13_1><P_14_1>23</P_14_1>"));
    EXPECT_EQ(rateBucketExistenceEvidence(complete, rates23, "P_13_1", "P_14_1", none),
              "NrWierszaFa=1; P_12=23; P_13_1=100; P_14_1=23");
    const std::vector<std::string> oss = {"XII"};
    const std::vector<std::string> ossPrefix = {"XII_"};
    const Doc ossLine(invoice(line("<P_12>XII_DE</P_12>")));
    // The prefix list matches "XII_DE" against "XII_", which the exact list {"XII"} alone would
    // not.
    EXPECT_EQ(rateBucketExistenceEvidence(ossLine, oss, "P_13_5", "P_14_5", ossPrefix),
              "P_12=XII_DE; P_13_5=missing; P_14_5=missing");
    const std::vector<std::string> zw = {"zw"};
    // An empty VAT field name leaves the VAT item out of the evidence.
    EXPECT_EQ(rateBucketExistenceEvidence(RuleContext(invoice(line("<P_12>zw</P_12>"))), zw, "P_13_7", "", none),
              "P_12=zw; P_13_7=missing");
}

TEST(EvidenceBuilders, LineArithmetic) {
    auto withNet = [](std::string_view net) {
        return invoice(line("<NrWierszaFa>1</NrWierszaFa><P_8B>2</P_8B><P_9A>10</P_9A><P_11>" + std::string(net) +
                            "</P_11>"));
    };
    // Expected net is P_8B × P_9A = 2 × 10 = 20.00. 20.015 is off by 0.015, which is within
    // tolerance, so both the evidence and the hint are empty.
    const Doc within(withNet("20.015"));  // expected 20.00, off by 0.015: within 0.02
    EXPECT_EQ(firstLineArithmeticEvidence(within), "");
    EXPECT_EQ(firstLineArithmeticHint(within), "");
    // 20.03 is off by 0.03, outside tolerance, so the line is reported and the hint proposes
    // 20.00.
    const Doc off(withNet("20.03"));
    EXPECT_EQ(firstLineArithmeticEvidence(off), "NrWierszaFa=1; P_8B=2; P_9A=10; P_11=20.03");
    EXPECT_EQ(firstLineArithmeticHint(off), "P_11 = 20.00");

    const Doc adjusted(invoice(
        line("<P_8B>x</P_8B><P_9A>10</P_9A><P_11>1</P_11>") +  // not a number: skipped
        line("<NrWierszaFa>2</NrWierszaFa><P_8B>2</P_8B><P_9A>10</P_9A><P_10>1</P_10><P_10_Dodatki>0.5</P_10_Dodatki>"
             "<P_11>18</P_11>")));
    // The first line is skipped because of its non-numeric quantity. P_10 and P_10_Dodatki appear
    // in the evidence only when the line has them. They enter the expected 19.00, against which
    // the written 18 is off by 1.00.
    EXPECT_EQ(firstLineArithmeticEvidence(adjusted),
              "NrWierszaFa=2; P_8B=2; P_9A=10; P_10=1; P_10_Dodatki=0.5; P_11=18");
    EXPECT_EQ(firstLineArithmeticHint(adjusted), "P_11 = 19.00");
}

}  // namespace
}  // namespace valmoro::logic
