// Structural findings end to end, on changed copies of the official examples:
// each finding carries its own element's value, location path and line (also
// in a one-line file and after a removed signature), no error is hidden behind
// another of the same element name, explanations follow the kind of error, and
// every reader of the file takes the XML declaration the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>

#include "e2e/run_binary.hpp"
#include "support/csv_records.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunResult;
using valmoro::testing::RunValmoro;

namespace {

const fs::path kExamples = VALMORO_EXAMPLES_DIR;
const std::string kEx1 = "FA_3_Przykład_1.xml";
const std::string kEx24 = "FA_3_Przykład_24.xml";  // with tables in its attachment
const std::vector<std::string> kValidate = {"validate", "--no-update-check", "--reference-date", "2026-03-15"};

// A change of the example's text: the `occurrence`-th (1-based; 0: every) `from` becomes
// `to`; with an empty `from`, every line break and the indentation after it go
// (the whole invoice on one line). The examples end their lines with CR LF.
struct Edit {
    std::string from;
    std::string to;
    int occurrence = 1;
};

// The text with each line break and the blanks after it made one space.
std::string collapseLines(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            blank = true;
        } else if (blank && (c == '\t' || c == ' ')) {
            continue;
        } else {
            if (blank) out += ' ';
            blank = false;
            out += c;
        }
    }
    return out;
}

std::string applyEdits(std::string text, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) {
        if (e.from.empty()) {
            text = collapseLines(text);
            continue;
        }
        if (e.occurrence == 0) {
            for (std::size_t at = text.find(e.from); at != std::string::npos; at = text.find(e.from, at + e.to.size())) {
                text.replace(at, e.from.size(), e.to);
            }
            continue;
        }
        std::size_t at = std::string::npos;
        for (int k = 0; k < e.occurrence; ++k) {
            at = text.find(e.from, at == std::string::npos ? 0 : at + 1);
            if (at == std::string::npos) throw std::runtime_error("edit not applicable: " + e.from);
        }
        text.replace(at, e.from.size(), e.to);
    }
    return text;
}

// One expected finding: the path identifies it; the other texts are checked
// when not empty (message and suggestion as parts of the English texts).
struct Finding {
    std::string xpath;
    int line = 0;
    std::string value;
    std::string messagePart;
    std::string suggestionPart;
    std::string absentPart;  // must appear in neither English text
};

struct Case {
    std::string name;
    std::string example;
    std::vector<Edit> edits;
    std::vector<Finding> findings;  // all of the file's findings, in report order
};

// A signature of five lines before the header, its namespace declared as `declaration` says.
std::string signature(const std::string& declaration) {
    return "<ds:Signature" + declaration + " Id=\"s\">\n<ds:SignedInfo>\n"
           "</ds:SignedInfo>\n<ds:SignatureValue>AAAA</ds:SignatureValue>\n</ds:Signature>\n\t<Naglowek>";
}
const std::string kDsig = "http://www.w3.org/2000/09/xmldsig#";
const std::string kSignature = signature(" xmlns:ds=\"" + kDsig + "\"");
const std::string kFa3Namespace = "http://crd.gov.pl/wzor/2025/06/25/13775/";

class StructuralErrors : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("valmoro-structural-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    RunResult run(const std::vector<std::string>& more) const {
        std::vector<std::string> args = kValidate;
        args.insert(args.end(), more.begin(), more.end());
        return RunValmoro(args, {dir_.string(), "", {}});
    }

    fs::path dir_;
};

TEST_F(StructuralErrors, EachFindingNamesItsOwnElement) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string longText(300, 'x');
    const std::string cut = std::string(200, 'x') + "\u2026";
    const std::vector<Case> cases{
        // The value of the element itself, not of a neighbour of the same name,
        // and cut at a readable length.
        {"LongCellOfATable", kEx24, {{"<WKom>1</WKom>", "<WKom>" + longText + "</WKom>"}},
         {{"/Faktura/Zalacznik/BlokDanych/Tabela[1]/Wiersz[2]/WKom[5]", 196, cut, "", "", ""}}},
        {"ThirdLineOfAOneLineInvoice", kEx1, {{"", ""}, {"promocja lodówka pełna mleka", std::string(600, 'y')}},
         {{"/Faktura/Fa/FaWiersz[3]/P_7", 1, std::string(200, 'y') + "\u2026", "", "", ""}}},
        // Two invalid numbers of two parties: both reported, each with its party's text.
        {"SellerAndBuyerNIP", kEx1, {{"9999999999", "99-999"}, {"1111111111", "11-111"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 12, "99-999", "Seller's NIP", "seller's NIP", ""},
          {"/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP", 27, "11-111", "Buyer's NIP", "buyer's NIP", ""}}},
        // The same element name on two invoice lines: two findings.
        {"QuantityOnTwoLines", kEx1, {{"<P_8B>1</P_8B>", "<P_8B>x</P_8B>", 1}, {"<P_8B>1</P_8B>", "<P_8B>y</P_8B>", 2}},
         {{"/Faktura/Fa/FaWiersz[1]/P_8B", 81, "x", "", "", ""}, {"/Faktura/Fa/FaWiersz[3]/P_8B", 101, "y", "", "", ""}}},
        // An element that is not expected is no missing element.
        {"UnknownElement", kEx1, {{"<P_1M>Warszawa</P_1M>", "<P_1M>Warszawa</P_1M><Foo>1</Foo>"}},
         {{"/Faktura/Fa/Foo", 46, "1", "Element Foo is not expected here. Expected: P_2.", "Move element Foo",
           "Missing required"}}},
        // libxml2 names at most ten of the elements allowed there: the list
        // is not told as the whole.
        {"UnknownWhereMoreAreAllowed", kEx1, {{"<P_2>FV2026/02/150</P_2>", "<P_2>FV2026/02/150</P_2><Foo>1</Foo>"}},
         {{"/Faktura/Fa/Foo", 47, "1",
           "Element Foo is not expected here. Expected, among others: WZ, P_6, OkresFa, P_13_1, P_13_2 (+5 more).",
           "Move element Foo", "Missing required"}}},
        {"SecondValidNIP", kEx1, {{"<NIP>9999999999</NIP>", "<NIP>9999999999</NIP><NIP>9999999999</NIP>"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP[2]", 12, "9999999999", "Element NIP is not expected here",
           "Move element NIP", "10 digits"}}},
        // A container has no value: not the text of the whole document. The
        // line is the one on which its start tag begins, not the one where its
        // namespace declarations end.
        {"WrongNamespace", kEx1, {{"xmlns=\"http://crd.gov.pl/wzor/2025/06/25/13775/\"", "xmlns=\"urn:example:other\""}},
         {{"/Faktura", 2, "", "not Faktura in the FA(3) namespace", "xmlns", ""}}},
        // Lines of the file as it is, also after a removed signature.
        {"SignedInvoice", kEx1, {{"<Naglowek>", kSignature}, {"9999999999", "99-999"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 17, "99-999", "Seller's NIP", "", ""}}},
        // A signature's namespace as the parser resolves it, however declared:
        // the signature is set aside and the invoice's own error is reported.
        {"SignatureInSingleQuotes", kEx1, {{"<Naglowek>", signature(" xmlns:ds='" + kDsig + "'")}, {"9999999999", "99-999"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 17, "99-999", "Seller's NIP", "", "Signature"}}},
        {"SignatureWithBlanksAroundTheSign", kEx1,
         {{"<Naglowek>", signature(" xmlns:ds = \"" + kDsig + "\"")}, {"9999999999", "99-999"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 17, "99-999", "Seller's NIP", "", "Signature"}}},
        {"SignatureNamespaceOnTheRoot", kEx1,
         {{"<Naglowek>", signature("")}, {"<Faktura ", "<Faktura xmlns:ds=\"" + kDsig + "\" "}, {"9999999999", "99-999"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 17, "99-999", "Seller's NIP", "", "Signature"}}},
        // An element the schema expects there is absent: it is missing, before
        // the element found; nothing there is to be moved or removed.
        {"MissingFormVariant", kEx1, {{"<WariantFormularza>3</WariantFormularza>", ""}},
         {{"/Faktura/Naglowek/DataWytworzeniaFa", 7, "2026-02-01T00:00:00Z",
           "Element WariantFormularza, which must come before element DataWytworzeniaFa, is missing.",
           "Add element WariantFormularza before element DataWytworzeniaFa.", "Move"}}},
        {"MissingInvoiceNumber", kEx1, {{"<P_2>FV2026/02/150</P_2>", ""}},
         {{"/Faktura/Fa/P_6", 48, "2026-01-27", "Element P_2, which must come before element P_6, is missing.",
           "Add element P_2 before element P_6.", "Move"}}},
        // Any one of several would do: the buyer's NIP or one of its
        // alternatives (the EU VAT number is KodUE with NrVatUE after it;
        // KodKraju, which may come before NrID, is not required).
        {"MissingBuyerIdentifier", kEx1, {{"<NIP>1111111111</NIP>", ""}},
         {{"/Faktura/Podmiot2/DaneIdentyfikacyjne/Nazwa", 28, "F.H.U. Jan Kowalski",
           "Elements that must come before element Nazwa are missing: NIP, KodUE with NrVatUE, NrID, or BrakID.",
           "Before element Nazwa, add NIP, KodUE with NrVatUE, NrID, or BrakID: whichever fits", "Move"}}},
        // Two missing in a row: both, in order; the optional place of issue
        // between them is not named.
        {"MissingInvoiceDateAndNumber", kEx1,
         {{"<P_1>2026-02-15</P_1>", ""}, {"<P_1M>Warszawa</P_1M>", ""}, {"<P_2>FV2026/02/150</P_2>", ""}},
         {{"/Faktura/Fa/P_6", 48, "2026-01-27", "Elements P_1, P_2, which must come before element P_6, are missing.",
           "Add the elements P_1, P_2, in this order, before element P_6.", "Move"}}},
        // The buyer's NIP is there, after the name: the two are out of order, no
        // alternative of the NIP is missing.
        {"NameBeforeNIP", kEx1,
         {{"<NIP>1111111111</NIP>", "@@"},
          {"<Nazwa>F.H.U. Jan Kowalski</Nazwa>", "<NIP>1111111111</NIP>"},
          {"@@", "<Nazwa>F.H.U. Jan Kowalski</Nazwa>"}},
         {{"/Faktura/Podmiot2/DaneIdentyfikacyjne/Nazwa", 27, "F.H.U. Jan Kowalski",
           "Element Nazwa is not expected here.", "Move element Nazwa", "missing"}}},
        // The element expected there is present, later: this one is out of place.
        {"ReorderedHeader", kEx1,
         {{"<WariantFormularza>3</WariantFormularza>", "@@"},
          {"<DataWytworzeniaFa>2026-02-01T00:00:00Z</DataWytworzeniaFa>", "<WariantFormularza>3</WariantFormularza>"},
          {"@@", "<DataWytworzeniaFa>2026-02-01T00:00:00Z</DataWytworzeniaFa>"}},
         {{"/Faktura/Naglowek/DataWytworzeniaFa", 6, "2026-02-01T00:00:00Z",
           "Element DataWytworzeniaFa is not expected here. Expected: WariantFormularza.", "Move element DataWytworzeniaFa",
           "missing"}}},
        // Content that ends too soon: the elements that complete it are
        // named, not libxml2's list of all that may come next (optional ones
        // first: adding the first of them would fix nothing).
        {"BuyerWithoutItsLastElements", kEx1,
         {{"\r\n\t\t<DaneKontaktowe>\r\n\t\t\t<Email>jan@kowalski.pl</Email>\r\n\t\t\t<Telefon>555777999</Telefon>"
           "\r\n\t\t</DaneKontaktowe>",
           ""},
          {"<NrKlienta>fdfd778343</NrKlienta>", ""},
          {"<JST>2</JST>", ""},
          {"<GV>2</GV>", ""}},
         {{"/Faktura/Podmiot2", 25, "", "Element Podmiot2 lacks the required elements JST, GV.",
           "Add the elements JST, GV, in this order, at the end of element Podmiot2.", "AdresKoresp"}}},
        {"EmptySellerAddress", kEx1,
         {{"<Adres>\r\n\t\t\t<KodKraju>PL</KodKraju>\r\n\t\t\t<AdresL1>ul. Kwiatowa 1 m. 2</AdresL1>\r\n"
           "\t\t\t<AdresL2>00-001 Warszawa</AdresL2>\r\n\t\t</Adres>",
           "<Adres></Adres>"}},
         {{"/Faktura/Podmiot1/Adres", 15, "", "Element Adres lacks the required elements KodKraju, AdresL1.",
           "at the end of element Adres", "AdresL2"}}},
        // A choice: one of its branches is missing, whichever is longer; each
        // branch is named with all it needs.
        {"ExemptionWithoutItsChoice", kEx1,
         {{"<Zwolnienie>\r\n\t\t\t\t<P_19N>1</P_19N>\r\n\t\t\t</Zwolnienie>", "<Zwolnienie/>"}},
         {{"/Faktura/Fa/Adnotacje/Zwolnienie", 59, "",
           "Element Zwolnienie lacks required elements: P_19 with one of P_19A, P_19B, P_19C, or P_19N.",
           "At the end of element Zwolnienie, add P_19 with one of P_19A, P_19B, P_19C, or P_19N", ""}}},
        // An attribute's fault: its path, its value, its kind.
        {"AttributeNotAllowed", kEx1, {{"<NIP>9999999999</NIP>", "<NIP id=\"n1\">9999999999</NIP>"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP/@id", 12, "n1", "The attribute id is not allowed on element NIP.",
           "Remove the attribute id from element NIP.", "invalid format"}}},
        {"AttributeWrongFixedValue", kEx1, {{"wersjaSchemy=\"1-0E\"", "wersjaSchemy=\"9-9\""}},
         {{"/Faktura/Naglowek/KodFormularza/@wersjaSchemy", 5, "9-9",
           "The attribute wersjaSchemy of element KodFormularza must have the value 1-0E.",
           "Write wersjaSchemy=\"1-0E\" on element KodFormularza.", "The form code"}}},
        {"AttributeMissing", kEx1, {{" wersjaSchemy=\"1-0E\"", ""}},
         {{"/Faktura/Naglowek/KodFormularza", 5, "", "Element KodFormularza lacks the required attribute wersjaSchemy.",
           "Add the attribute wersjaSchemy to element KodFormularza.", "The form code"}}},
        // The right name in no namespace, where libxml2's list of expected names
        // stops before it (ten names) or leaves it out (a repeat).
        {"AmountDueInNoNamespace", kEx1, {{"<P_15>", "<P_15 xmlns=\"\">"}},
         {{"/Faktura/Fa/P_15", 53, "2051", "Element P_15 is in the wrong namespace (expected: " + kFa3Namespace + ").",
           "Put element P_15 in the namespace " + kFa3Namespace, "Move"}}},
        {"SecondLineInNoNamespace", kEx1, {{"<FaWiersz>", "<FaWiersz xmlns=\"\">", 2}},
         {{"/Faktura/Fa/FaWiersz[2]", 86, "", "Element FaWiersz is in the wrong namespace", "xmlns", "Move"}}},
        // libxml2 names nothing expected at a counted repeat (eight more WKom follow).
        {"UnknownAfterACountedRepeat", kEx24, {{"<WKom>1</WKom>", "<WKom>1</WKom><Foo>1</Foo>"}},
         {{"/Faktura/Zalacznik/BlokDanych/Tabela[1]/Wiersz[2]/Foo", 196, "1", "Element Foo is not expected here.",
           "Move element Foo", "no further element"}}},
        // The element's own text, not the message's quote of it.
        {"ApostropheInAValue", kEx1, {{"<NIP>9999999999</NIP>", "<NIP>99'99</NIP>"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 12, "99'99", "Seller's NIP", "", ""}}},
        {"ApostropheInCDATA", kEx1, {{"<NIP>9999999999</NIP>", "<NIP><![CDATA[99'99]]></NIP>"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 12, "99'99", "Seller's NIP", "", ""}}},
        {"ApostropheAsAReference", kEx1, {{"<NIP>9999999999</NIP>", "<NIP>99&#39;99</NIP>"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 12, "99'99", "Seller's NIP", "", ""}}},
        {"BlanksOfACollapsingType", kEx1, {{"<Email>abc@abc.pl</Email>", "<Email>  abc   abc.pl  </Email>"}},
         {{"/Faktura/Podmiot1/DaneKontaktowe/Email", 21, "  abc   abc.pl  ", "", "", ""}}},
        // The line of a start tag that runs over two lines; lone carriage
        // returns end lines as line feeds do.
        {"StartTagOverTwoLines", kEx1, {{"<NIP>9999999999</NIP>", "<NIP\r\n>99-999</NIP>"}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 12, "99-999", "Seller's NIP", "", ""}}},
        {"LoneCarriageReturns", kEx1, {{"<NIP>9999999999</NIP>", "<NIP>99-999</NIP>"}, {"\r\n", "\r", 0}},
         {{"/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP", 12, "99-999", "Seller's NIP", "", ""}}},
        // A date and time is validated as the schema reads it (white space
        // trimmed, the hour 24 as the next day's midnight), but shown as written.
        {"DateTimeBetweenBlanks", kEx1, {{"2026-02-01T00:00:00Z", " 2025-08-31T23:59:59Z "}},
         {{"/Faktura/Naglowek/DataWytworzeniaFa", 7, " 2025-08-31T23:59:59Z ", "", "", ""}}},
        {"DateTimeOfBlanksAlone", kEx1, {{"2026-02-01T00:00:00Z", "   "}},
         {{"/Faktura/Naglowek/DataWytworzeniaFa", 7, "   ", "", "", ""}}},
        {"EndOfTheDayBeforeTheFirstInstantAllowed", kEx1, {{"2026-02-01T00:00:00Z", "2025-08-30T24:00:00Z"}},
         {{"/Faktura/Naglowek/DataWytworzeniaFa", 7, "2025-08-30T24:00:00Z", "", "", ""}}},
        {"EndOfTheLastDayAllowed", kEx1, {{"2026-02-01T00:00:00Z", "\t2050-01-01T24:00:00Z"}},
         {{"/Faktura/Naglowek/DataWytworzeniaFa", 7, "\t2050-01-01T24:00:00Z", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = applyEdits(readWholeFile(kExamples / c.example), c.edits);
        write("invoice.xml", text);
        const RunResult r = run({"--format", "json", "invoice.xml"});
        ASSERT_EQ(r.exitCode, 1) << r.err.substr(0, 2000);
        const auto report = nlohmann::json::parse(r.out);
        const auto& file = report["results"][0];
        const auto& errors = file["errors"];
        ASSERT_EQ(errors.size(), c.findings.size()) << errors.dump(1).substr(0, 4000);
        for (std::size_t i = 0; i < c.findings.size(); ++i) {
            const Finding& f = c.findings[i];
            const auto& e = errors[i];
            EXPECT_EQ(e["code"], "FA3-XSD-E001");
            EXPECT_EQ(e["xpath"], f.xpath);
            EXPECT_EQ(e["line"], f.line) << f.xpath;
            EXPECT_EQ(e.value("value", ""), f.value) << f.xpath;
            const std::string message = e["message_en"];
            const std::string suggestion = e.value("suggestion_en", "");
            EXPECT_NE(message.find(f.messagePart), std::string::npos) << message;
            EXPECT_NE(suggestion.find(f.suggestionPart), std::string::npos) << suggestion;
            if (!f.absentPart.empty()) {
                EXPECT_EQ(message.find(f.absentPart), std::string::npos) << message;
                EXPECT_EQ(suggestion.find(f.absentPart), std::string::npos) << suggestion;
            }
            // The source shown beside the finding is the file's own line.
            if (f.line > 1) {
                const auto& context = file["source_context"][std::to_string(f.line)];
                ASSERT_FALSE(context.empty()) << f.xpath;
                const std::string shown = context.dump();
                std::string last = f.xpath.substr(f.xpath.rfind('/') + 1);
                if (last.starts_with('@')) last.erase(0, 1);
                EXPECT_NE(shown.find(last.substr(0, 3)), std::string::npos) << shown;
                // The middle line shown is the line itself.
                EXPECT_NE(context[std::min<std::size_t>(2, f.line - 1)].get<std::string>().find(last.substr(0, 3)),
                          std::string::npos)
                    << shown;
            }
        }
        // The same findings in CSV: a file every reader can take, one row each.
        const RunResult csv = run({"--format", "csv", "invoice.xml"});
        const auto rows = valmoro::testing::ParseCSVRecords(csv.out.substr(3));
        ASSERT_GE(rows.size(), 1 + c.findings.size());
        for (const auto& row : rows) EXPECT_EQ(row.size(), rows.front().size());
        for (std::size_t i = 0; i < c.findings.size(); ++i) {
            EXPECT_EQ(rows[1 + i][11], c.findings[i].xpath);
            EXPECT_LE(rows[1 + i][12].size(), 1000u);
        }
    }
}

// The text report gives a finding's suggestion in both languages, as its
// message, and a suggestion says what to do.
TEST_F(StructuralErrors, TextReportSuggestsInBothLanguages) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    write("attribute.xml",
          applyEdits(readWholeFile(kExamples / kEx1), {{"<NIP>9999999999</NIP>", "<NIP id=\"n1\">9999999999</NIP>"}}));
    const RunResult attribute = run({"attribute.xml"});
    EXPECT_EQ(attribute.exitCode, 1);
    EXPECT_NE(attribute.out.find("    Suggestion: Usuń atrybut id z elementu NIP.\n"
                                 "                Remove the attribute id from element NIP.\n"),
              std::string::npos)
        << attribute.out.substr(0, 4000);

    // Not an invoice at all: what file to give, not the name of the fault.
    write("other.xml", "<?xml version=\"1.0\"?>\n<Invoice/>\n");
    const RunResult other = run({"other.xml"});
    EXPECT_EQ(other.exitCode, 1);
    const std::size_t at = other.out.find("    Suggestion: ");
    ASSERT_NE(at, std::string::npos) << other.out;
    const std::string suggestion = other.out.substr(at, other.out.find("\n", other.out.find("\n", at) + 1) - at);
    EXPECT_EQ(suggestion.find("Błąd struktury XML"), std::string::npos) << suggestion;
    EXPECT_NE(suggestion.find("zaczyna się elementem <Faktura>"), std::string::npos) << suggestion;
    EXPECT_NE(suggestion.find("\n                Check that this is the right file"), std::string::npos) << suggestion;
}

// Past libxml2's cap on kept errors the report says how many more there are, in
// every format. Each attribute that is not allowed is a place of its own, as its
// path is (libxml2 names its element for each of them).
TEST_F(StructuralErrors, ErrorsPastTheCapAreCounted) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string invoice = readWholeFile(kExamples / kEx1);
    // Twenty invoice lines, each with a net value of three decimals: two errors
    // each from libxml2, so the cap of 32 keeps sixteen lines.
    std::string amounts = invoice;
    const std::size_t from = amounts.find("<FaWiersz>");
    const std::size_t to = amounts.find("</FaWiersz>") + 11;
    const std::string line =
        applyEdits(amounts.substr(from, to - from), {{"<P_11>1626.01</P_11>", "<P_11>1.001</P_11>"}}) + "\n";
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += line;
    amounts.insert(from, lines);
    const auto attributes = [&invoice](int count) {
        std::string list;
        for (int i = 0; i < count; ++i) list += " a" + std::to_string(i) + "=\"1\"";
        return applyEdits(invoice, {{"<Naglowek>", "<Naglowek" + list + ">"}});
    };
    struct Row {
        std::string name;
        std::string text;
        int shown;
        int hidden;
    };
    const std::vector<Row> rows{
        {"amounts", amounts, 16, 4},
        {"attributes33", attributes(33), 32, 1},
        {"attributes999", attributes(999), 32, 967},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = row.name + ".xml";
        write(file, row.text);
        const RunResult json = run({"--format", "json", file});
        ASSERT_EQ(json.exitCode, 1) << json.err.substr(0, 2000);
        const auto result = nlohmann::json::parse(json.out)["results"][0];
        EXPECT_EQ(static_cast<int>(result["errors"].size()), row.shown);
        ASSERT_TRUE(result.contains("schema_errors_not_shown")) << result["errors"].size();
        EXPECT_EQ(result["schema_errors_not_shown"], row.hidden);

        const std::string note = "Further schema errors not shown: " + std::to_string(row.hidden);
        const RunResult textReport = run({file});
        EXPECT_NE(textReport.out.find(note), std::string::npos) << textReport.out.substr(0, 3000);
        const RunResult csv = run({"--format", "csv", file});
        EXPECT_NE(csv.out.find(note), std::string::npos);
        const std::string pdfName = row.name + ".pdf";
        const RunResult pdf = run({"--format", "pdf", "--output", pdfName, file});
        ASSERT_EQ(pdf.exitCode, 1);
        std::string pdfText = valmoro::testing::pdfText(dir_ / pdfName);
        std::replace(pdfText.begin(), pdfText.end(), '\n', ' ');
        EXPECT_NE(pdfText.find("Further schema errors not shown"), std::string::npos) << pdfText.substr(0, 3000);
    }
}

// What is said of an element out of place depends on its parent alone: unknown
// elements in other invoice lines, however many, change nothing. libxml2
// reports the first element out of place in each parent, so the unknown
// elements, spread over the first twelve lines, give up to twelve findings
// before it.
TEST_F(StructuralErrors, AdviceForAnElementDoesNotDependOnErrorsBeforeIt) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string invoice =
        applyEdits(readWholeFile(kExamples / "ksef-pdf-generator-invoice.xml"), {{"<NrWierszaFa>13</NrWierszaFa>", ""}});
    for (int unknown : {0, 1, 4, 5, 6, 12, 13, 30, 60}) {
        SCOPED_TRACE(unknown);
        std::vector<Edit> edits;
        for (int k = 0; k < unknown; ++k) {
            const std::string number = "<NrWierszaFa>" + std::to_string(k % 12 + 1) + "</NrWierszaFa>";
            edits.push_back({number, number + "<Nieznany/>"});
        }
        write("lines.xml", applyEdits(invoice, edits));
        const RunResult r = run({"--format", "json", "lines.xml"});
        ASSERT_EQ(r.exitCode, 1) << r.err.substr(0, 2000);
        const auto errors = nlohmann::json::parse(r.out)["results"][0]["errors"];
        EXPECT_EQ(errors.size(), 1u + std::min(unknown, 12));
        const auto found = std::find_if(errors.begin(), errors.end(), [](const nlohmann::json& e) {
            return e["xpath"] == "/Faktura/Fa/FaWiersz[13]/P_7";
        });
        ASSERT_NE(found, errors.end()) << errors.dump(1).substr(0, 3000);
        EXPECT_EQ((*found)["message_en"], "Element NrWierszaFa, which must come before element P_7, is missing.");
        EXPECT_EQ((*found)["suggestion_en"], "Add element NrWierszaFa before element P_7.");
        EXPECT_EQ((*found)["message_pl"], "Brak elementu NrWierszaFa, który musi poprzedzać element P_7.");
    }
}

// What the structural check accepts in the XML declaration, the business rules
// read too; what they cannot read, the structural check refuses in its own words.
TEST_F(StructuralErrors, OneReadingOfTheXMLDeclaration) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string padding = " standalone=\"yes\"" + std::string(220, ' ');
    struct Row {
        std::string name;
        std::string declaration;
        int exitCode;
        std::string code;  // the one structural finding, "" for none
        std::string messagePart;
    };
    const std::vector<Row> rows{
        {"Utf8WithoutHyphen", "<?xml version=\"1.0\" encoding=\"utf8\"?>", 0, "", ""},
        {"Utf8UpperCase", "<?xml version='1.0' encoding = 'UTF8'?>", 0, "", ""},
        {"Version11", "<?xml version=\"1.1\" encoding=\"UTF-8\"?>", 1, "FA3-XML-E001", "XML version 1.1"},
        {"EncodingPastTheStart", "<?xml version=\"1.0\"" + padding + "encoding=\"windows-1250\"?>", 1, "FA3-ENC-E001",
         "windows-1250"},
    };
    const std::string body = readWholeFile(kExamples / kEx1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write("decl.xml", row.declaration + body.substr(body.find('\n')));
        const RunResult r = run({"--format", "json", "decl.xml"});
        EXPECT_EQ(r.exitCode, row.exitCode) << r.out.substr(0, 3000);
        const auto file = nlohmann::json::parse(r.out)["results"][0];
        if (row.code.empty()) {
            EXPECT_TRUE(file["errors"].empty());
            EXPECT_EQ(file["status"], "PASS");
            // The rules read the invoice: no seller, buyer or total reported missing.
            for (const auto& rule : file.value("triggered_rules", nlohmann::json::array())) {
                EXPECT_NE(rule["severity"], "error") << rule["reason_code"];
            }
        } else {
            ASSERT_EQ(file["errors"].size(), 1u);
            EXPECT_EQ(file["errors"][0]["code"], row.code);
            EXPECT_NE(file["errors"][0]["message_en"].get<std::string>().find(row.messagePart), std::string::npos)
                << file["errors"][0]["message_en"];
        }
    }
}

// A backslash is an ordinary character of a file name, not a separator; the
// reports show it doubled, as they name every file.
TEST_F(StructuralErrors, BackslashInAFileName) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    write("inv\\oice.xml", readWholeFile(kExamples / kEx1));
    const RunResult r = run({"--format", "json", "inv\\oice.xml"});
    EXPECT_EQ(r.exitCode, 0) << r.out.substr(0, 3000);
    const auto file = nlohmann::json::parse(r.out)["results"][0];
    EXPECT_EQ(file["filename"], "inv\\\\oice.xml");
    EXPECT_EQ(file["path"], "inv\\\\oice.xml");
    EXPECT_EQ(file["status"], "PASS");
}

// A file refused when it was read gets no business-rule evaluation: its one
// finding is why it could not be read.
TEST_F(StructuralErrors, FileRefusedAtIntakeGetsNoRules) {
    write("latin2.xml", "<?xml version=\"1.0\"?><Faktura>\xb1\xea</Faktura>");
    const RunResult r = run({"--format", "json", "latin2.xml"});
    EXPECT_EQ(r.exitCode, 12) << r.out.substr(0, 3000);
    const auto report = nlohmann::json::parse(r.out);
    const auto& file = report["results"][0];
    ASSERT_EQ(file["errors"].size(), 1u);
    EXPECT_EQ(file["errors"][0]["code"], "FA3-ENC-E001");
    EXPECT_FALSE(file.contains("triggered_rules"));
    EXPECT_EQ(file["rules_evaluated_count"], 0);
    EXPECT_EQ(file["rules_not_evaluated"], "FILE_NOT_READ");
    EXPECT_EQ(report["summary"]["error_count"], 0);
    EXPECT_LE(file["risk_score"].get<int>(), 20);
}

// An element that must come before the one found, and stands after it among
// the same parent's children, is to be moved, not added: adding it, as the
// advice for a missing element says, would give the invoice two of it.
// Elements really absent stay missing; a choice follows the branch the
// invoice has begun.
TEST_F(StructuralErrors, ElementStandingLaterIsToBeMovedNotAdded) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string code = "<KodFormularza kodSystemowy=\"FA (3)\" wersjaSchemy=\"1-0E\">FA</KodFormularza>";
    const std::string variant = "<WariantFormularza>3</WariantFormularza>";
    const std::string created = "<DataWytworzeniaFa>2026-02-01T00:00:00Z</DataWytworzeniaFa>";
    const std::string nip = "<NIP>1111111111</NIP>";
    const std::string name = "<Nazwa>F.H.U. Jan Kowalski</Nazwa>";
    struct Row {
        std::string name;
        std::vector<Edit> edits;
        std::string xpath;
        int line;
        std::string messagePL, messageEN, suggestionPL, suggestionEN;
    };
    const std::vector<Row> rows{
        {"CodeMissingVariantAfterTheDate",
         {{code, ""}, {variant, created}, {created, variant, 2}},
         "/Faktura/Naglowek/DataWytworzeniaFa", 6,
         "Brak elementu KodFormularza, który musi poprzedzać element DataWytworzeniaFa; element WariantFormularza, "
         "który też musi go poprzedzać, stoi za nim.",
         "Element KodFormularza, which must come before element DataWytworzeniaFa, is missing; element "
         "WariantFormularza, which must come before it too, stands after it.",
         "Przed elementem DataWytworzeniaFa dodaj element KodFormularza i przenieś tam element WariantFormularza, w "
         "kolejności: KodFormularza, WariantFormularza.",
         "Before element DataWytworzeniaFa, add element KodFormularza and move element WariantFormularza there, in "
         "the order KodFormularza, WariantFormularza."},
        {"CodeAndVariantAfterTheDate",
         {{code, created}, {variant, code}, {created, variant, 2}},
         "/Faktura/Naglowek/DataWytworzeniaFa", 5,
         "Elementy KodFormularza, WariantFormularza muszą poprzedzać element DataWytworzeniaFa, a stoją za nim.",
         "Elements KodFormularza, WariantFormularza must come before element DataWytworzeniaFa but stand after it.",
         "Przenieś elementy KodFormularza, WariantFormularza przed element DataWytworzeniaFa, w tej kolejności.",
         "Move the elements KodFormularza, WariantFormularza, in this order, before element DataWytworzeniaFa."},
        {"CodeAndVariantMissing",
         {{code, ""}, {variant, ""}},
         "/Faktura/Naglowek/DataWytworzeniaFa", 7,
         "Brak elementów KodFormularza, WariantFormularza, które muszą poprzedzać element DataWytworzeniaFa.",
         "Elements KodFormularza, WariantFormularza, which must come before element DataWytworzeniaFa, are missing.",
         "Dodaj przed elementem DataWytworzeniaFa elementy KodFormularza, WariantFormularza, w tej kolejności.",
         "Add the elements KodFormularza, WariantFormularza, in this order, before element DataWytworzeniaFa."},
        // The buyer's EU VAT number, one branch of the identifier's choice, after the name.
        {"BuyerEUNumberAfterTheName",
         {{nip, ""}, {name, name + "<KodUE>DE</KodUE><NrVatUE>123456789</NrVatUE>"}},
         "/Faktura/Podmiot2/DaneIdentyfikacyjne/Nazwa", 28,
         "Elementy KodUE, NrVatUE muszą poprzedzać element Nazwa, a stoją za nim.",
         "Elements KodUE, NrVatUE must come before element Nazwa but stand after it.",
         "Przenieś elementy KodUE, NrVatUE przed element Nazwa, w tej kolejności.",
         "Move the elements KodUE, NrVatUE, in this order, before element Nazwa."},
        {"BuyerEUNumberWithoutItsCountryAfterTheName",
         {{nip, ""}, {name, name + "<NrVatUE>123456789</NrVatUE>"}},
         "/Faktura/Podmiot2/DaneIdentyfikacyjne/Nazwa", 28,
         "Brak elementu KodUE, który musi poprzedzać element Nazwa; element NrVatUE, który też musi go poprzedzać, "
         "stoi za nim.",
         "Element KodUE, which must come before element Nazwa, is missing; element NrVatUE, which must come before "
         "it too, stands after it.",
         "Przed elementem Nazwa dodaj element KodUE i przenieś tam element NrVatUE, w kolejności: KodUE, NrVatUE.",
         "Before element Nazwa, add element KodUE and move element NrVatUE there, in the order KodUE, NrVatUE."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write("invoice.xml", applyEdits(readWholeFile(kExamples / kEx1), row.edits));
        const RunResult r = run({"--format", "json", "invoice.xml"});
        ASSERT_EQ(r.exitCode, 1) << r.err.substr(0, 2000);
        const auto report = nlohmann::json::parse(r.out);
        const auto& errors = report["results"][0]["errors"];
        ASSERT_EQ(errors.size(), 1u) << errors.dump(1).substr(0, 4000);
        const auto& e = errors[0];
        EXPECT_EQ(e["code"], "FA3-XSD-E001");
        EXPECT_EQ(e["xpath"], row.xpath);
        EXPECT_EQ(e["line"], row.line);
        EXPECT_EQ(e["message_pl"], row.messagePL);
        EXPECT_EQ(e["message_en"], row.messageEN);
        EXPECT_EQ(e["suggestion_pl"], row.suggestionPL);
        EXPECT_EQ(e["suggestion_en"], row.suggestionEN);
    }
}

// Advice for a choice names each branch with all it needs, so that following
// it once makes the place valid: the advice's own first branch, read from the
// report, and then every branch it names are added with placeholder values,
// and the file is run again.
TEST_F(StructuralErrors, FollowingTheAdviceForAChoiceOnceCompletesThePlace) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    // A value of each element's type; a complex element gets content that completes it.
    const std::map<std::string, std::string> placeholders{
        {"P_19", "1"}, {"P_19A", "art. 43 ust. 1 pkt 37"}, {"P_19B", "art. 135"}, {"P_19C", "inna podstawa"},
        {"P_19N", "1"}, {"P_22", "1"}, {"P_42_5", "2"},
        {"NowySrodekTransportu", "<P_22A>2026-01-10</P_22A><P_NrWierszaNST>1</P_NrWierszaNST><P_22B>1200</P_22B>"},
        {"P_22N", "1"}, {"NIP", "1111111111"}, {"IDWew", "1111111111-00001"}, {"KodUE", "DE"},
        {"NrVatUE", "123456789"}, {"NrID", "A1"}, {"BrakID", "1"}, {"Rola", "4"}, {"RolaInna", "1"},
        {"OpisRoli", "pełnomocnik"}, {"OpisLadunku", "13"}, {"LadunekInny", "1"}, {"OpisInnegoLadunku", "palety"},
    };
    using Branches = std::vector<std::vector<std::string>>;
    const Branches buyerIDs{{"NIP"}, {"KodUE", "NrVatUE"}, {"NrID"}, {"BrakID"}};
    const Branches roles{{"RolaInna", "OpisRoli"}, {"Rola"}};
    struct Row {
        std::string name, example;
        std::vector<Edit> edits;
        std::string xpath;
        Edit insert;         // where the branch's elements go: before `from`, its `occurrence`-th
        std::string advice;  // the branches as the English advice names them
        Branches branches;   // each branch of the choice, whole, in the order the advice names them
    };
    const std::vector<Row> rows{
        {"EmptyExemption", kEx1, {{"<P_19N>1</P_19N>", ""}}, "/Faktura/Fa/Adnotacje/Zwolnienie",
         {"</Zwolnienie>", ""}, "P_19 with one of P_19A, P_19B, P_19C, or P_19N",
         {{"P_19", "P_19A"}, {"P_19", "P_19B"}, {"P_19", "P_19C"}, {"P_19N"}}},
        {"EmptyNewMeansOfTransport", kEx1, {{"<P_22N>1</P_22N>", ""}}, "/Faktura/Fa/Adnotacje/NoweSrodkiTransportu",
         {"</NoweSrodkiTransportu>", ""}, "P_22 with P_42_5 and NowySrodekTransportu, or P_22N",
         {{"P_22", "P_42_5", "NowySrodekTransportu"}, {"P_22N"}}},
        {"BuyerWithoutIdentifier", kEx1, {{"<NIP>1111111111</NIP>", ""}}, "/Faktura/Podmiot2/DaneIdentyfikacyjne/Nazwa",
         {"<Nazwa>F.H.U. Jan Kowalski</Nazwa>", ""}, "NIP, KodUE with NrVatUE, NrID, or BrakID", buyerIDs},
        {"BuyerIdentificationEmpty", kEx1,
         {{"<NIP>1111111111</NIP>", ""}, {"<Nazwa>F.H.U. Jan Kowalski</Nazwa>", ""}},
         "/Faktura/Podmiot2/DaneIdentyfikacyjne", {"</DaneIdentyfikacyjne>", "", 2},
         "NIP, KodUE with NrVatUE, NrID, or BrakID", buyerIDs},
        {"ThirdPartyWithoutIdentifier", "FA_3_Przykład_10.xml", {{"<NIP>3333333333</NIP>", ""}},
         "/Faktura/Podmiot3/DaneIdentyfikacyjne/Nazwa", {"<Nazwa>F.H.U. Grażyna Kowalska</Nazwa>", ""},
         "NIP, IDWew, KodUE with NrVatUE, NrID, or BrakID",
         {{"NIP"}, {"IDWew"}, {"KodUE", "NrVatUE"}, {"NrID"}, {"BrakID"}}},
        {"ThirdPartyWithoutRole", "FA_3_Przykład_10.xml", {{"<Rola>4</Rola>", ""}}, "/Faktura/Podmiot3/Udzial",
         {"<Udzial>50</Udzial>", ""}, "RolaInna with OpisRoli, or Rola", roles},
        {"ThirdPartyEndingBeforeItsRole", "FA_3_Przykład_10.xml", {{"<Rola>4</Rola>", ""}, {"<Udzial>50</Udzial>", ""}},
         "/Faktura/Podmiot3", {"</Podmiot3>", ""}, "RolaInna with OpisRoli, or Rola", roles},
        {"TransportWithoutItsLoad", "FA_3_Przykład_21.xml", {{"<OpisLadunku>13</OpisLadunku>", ""}},
         "/Faktura/Fa/WarunkiTransakcji/Transport/JednostkaOpakowania", {"<JednostkaOpakowania>", ""},
         "LadunekInny with OpisInnegoLadunku, or OpisLadunku", {{"LadunekInny", "OpisInnegoLadunku"}, {"OpisLadunku"}}},
    };
    const auto elements = [&](const std::vector<std::string>& branch) {
        std::string text;
        for (const std::string& name : branch) text += "<" + name + ">" + placeholders.at(name) + "</" + name + ">";
        return text;
    };
    // The English advice's branches and its first branch, as a reader takes them:
    // "X with one of A, B, or Y" begins with X and A.
    const auto adviceOf = [](const std::string& suggestion) {
        const std::size_t from = suggestion.find("add ") + 4;
        return suggestion.substr(from, suggestion.find(": whichever") - from);
    };
    const auto firstBranch = [](std::string advice) {
        advice = advice.substr(0, advice.find(", "));
        std::vector<std::string> names;
        for (const std::string_view word : {" with one of ", " with ", " and "}) {
            for (std::size_t at = advice.find(word); at != std::string::npos; at = advice.find(word)) {
                advice.replace(at, word.size(), " ");
            }
        }
        std::istringstream words(advice);
        for (std::string name; words >> name;) names.push_back(name);
        return names;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string edited = applyEdits(readWholeFile(kExamples / row.example), row.edits);
        write("invoice.xml", edited);
        const RunResult r = run({"--format", "json", "invoice.xml"});
        ASSERT_EQ(r.exitCode, 1) << r.err.substr(0, 2000);
        const auto report = nlohmann::json::parse(r.out);
        const auto& errors = report["results"][0]["errors"];
        ASSERT_EQ(errors.size(), 1u) << errors.dump(1).substr(0, 4000);
        EXPECT_EQ(errors[0]["xpath"], row.xpath);
        const std::string suggestion = errors[0]["suggestion_en"];
        const std::string advice = adviceOf(suggestion);
        EXPECT_EQ(advice, row.advice) << suggestion;
        EXPECT_NE(errors[0]["message_en"].get<std::string>().find(": " + row.advice + "."), std::string::npos);
        // The Polish texts name the same branches.
        const std::string suggestionPL = errors[0]["suggestion_pl"];
        for (const auto& branch : row.branches) {
            for (const std::string& name : branch) EXPECT_NE(suggestionPL.find(name), std::string::npos) << name;
        }
        Branches followed{firstBranch(advice)};
        EXPECT_EQ(followed.front(), row.branches.front()) << advice;
        followed.insert(followed.end(), row.branches.begin(), row.branches.end());
        for (const auto& branch : followed) {
            std::string names;
            for (const std::string& name : branch) names += " " + name;
            SCOPED_TRACE("added:" + names);
            const Edit add{row.insert.from, elements(branch) + row.insert.from, row.insert.occurrence};
            write("invoice.xml", applyEdits(edited, {add}));
            const RunResult again = run({"--format", "json", "invoice.xml"});
            const auto report = nlohmann::json::parse(again.out, nullptr, false);
            ASSERT_FALSE(report.is_discarded()) << again.err.substr(0, 2000);
            const auto& result = report["results"][0];
            for (const auto& e : result["errors"]) EXPECT_NE(e["xpath"], row.xpath) << e.dump();
            EXPECT_TRUE(result.value("structural_pass", false)) << result["errors"].dump(1).substr(0, 4000);
        }
    }
}

// A file that is not well-formed, or whose root is not the FA(3) Faktura, is no
// document the rules can read: what they would find in the part before the
// fault, or in a file that is no invoice, would not be true. None of them is
// evaluated (the batch rules leave the file out too), and every report says
// that the rules were not evaluated and why.
TEST_F(StructuralErrors, UnreadableDocumentGetsNoRulesAndTheReportsSaySo) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string invoice = readWholeFile(kExamples / kEx1);
    struct Row {
        std::string file;
        std::string text;
        std::string firstCode;
        std::string reason;
    };
    const std::vector<Row> rows{
        {"end-tag.xml", applyEdits(invoice, {{"</P_2>", "</P_3>"}}), "FA3-XML-E001", "NOT_WELL_FORMED"},
        // Cut inside the 23 % bracket: its amount would be read as 0.00.
        {"truncated.xml", invoice.substr(0, invoice.find("<P_14_1>") + 10), "FA3-XML-E002", "NOT_WELL_FORMED"},
        {"pom.xml",
         "<?xml version=\"1.0\"?>\n<project xmlns=\"http://maven.apache.org/POM/4.0.0\">\n"
         "  <modelVersion>4.0.0</modelVersion>\n</project>\n",
         "FA3-XML-E001", "NOT_FA3_INVOICE"},
        {"fa2.xml", applyEdits(invoice, {{"wzor/2025/06/25/13775/", "wzor/2023/06/29/12648/"}}), "FA3-XSD-E001",
         "NOT_FA3_INVOICE"},
    };
    for (const Row& row : rows) write(row.file, row.text);
    std::vector<std::string> files;
    for (const Row& row : rows) files.push_back(row.file);

    std::vector<std::string> args = {"--format", "json"};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult json = run(args);
    ASSERT_EQ(json.exitCode, 1) << json.err;
    // Left out of the batch rules as well.
    EXPECT_NE(json.err.find("4 file(s) skipped for batch analysis"), std::string::npos) << json.err;
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["summary"]["error_count"], 0);
    EXPECT_EQ(report["blocker_reason"], "STRUCTURAL_BLOCKER");
    std::map<std::string, nlohmann::json> byName;
    for (const auto& file : report["results"]) byName[file["filename"]] = file;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const auto& file = byName.at(row.file);
        EXPECT_EQ(file["errors"][0]["code"], row.firstCode);
        EXPECT_FALSE(file.contains("triggered_rules")) << file["triggered_rules"].dump(1);
        EXPECT_EQ(file["blocker_reason"], "STRUCTURAL_BLOCKER");
        EXPECT_EQ(file["rules_not_evaluated"], row.reason);
        // Nor do the batch rules count as evaluated on it: they skipped it.
        EXPECT_EQ(file["rules_evaluated_count"], 0);
        EXPECT_EQ(file["risk_score"], 20 * static_cast<int>(file["errors"].size()));
    }

    const std::string notWellFormed =
        "Business rules were not evaluated: the file is not a well-formed XML 1.0 document";
    const std::string noInvoice =
        "Business rules were not evaluated: the file's root element is not the FA(3) Faktura";
    const RunResult text = run(files);
    EXPECT_EQ(text.exitCode, 1);
    for (const std::string& note : {notWellFormed, noInvoice}) {
        EXPECT_NE(text.out.find(note), std::string::npos) << note << "\n" << text.out.substr(0, 4000);
    }
    EXPECT_NE(text.out.find("Reguły biznesowe nie zostały sprawdzone"), std::string::npos);
    EXPECT_EQ(text.out.find("Rules: "), std::string::npos) << text.out.substr(0, 4000);

    std::vector<std::string> csvArgs = {"--format", "csv"};
    csvArgs.insert(csvArgs.end(), files.begin(), files.end());
    const RunResult csv = run(csvArgs);
    std::map<std::string, int> notes;  // per file, the rows saying the rules were not evaluated
    for (const auto& record : valmoro::testing::ParseCSVRecords(csv.out)) {
        if (record.size() == 18 && record[3] == "RULE") {
            EXPECT_EQ(record[4], "-");
            EXPECT_EQ(record[5], "info");
            EXPECT_EQ(record[8].rfind("Business rules were not evaluated: ", 0), 0u) << record[8];
            ++notes[record[0]];
        }
    }
    EXPECT_EQ(notes, (std::map<std::string, int>{{"end-tag.xml", 1}, {"fa2.xml", 1}, {"pom.xml", 1},
                                                 {"truncated.xml", 1}}));

    std::vector<std::string> pdfArgs = {"--format", "pdf", "--output", "r.pdf"};
    pdfArgs.insert(pdfArgs.end(), files.begin(), files.end());
    ASSERT_EQ(run(pdfArgs).exitCode, 1);
    std::string pdfText = valmoro::testing::pdfText(dir_ / "r.pdf");
    std::replace(pdfText.begin(), pdfText.end(), '\n', ' ');
    for (const std::string& note : {notWellFormed, noInvoice}) {
        EXPECT_NE(pdfText.find(note), std::string::npos) << note << "\n" << pdfText.substr(0, 4000);
    }
}

// Whether xmllint calls the file well-formed; nullopt without xmllint.
std::optional<bool> xmllintWellFormed(const fs::path& file) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return std::nullopt;
    const int status = std::system(("xmllint --noout '" + file.string() + "' >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One changed official example, validated alone: the run's exit code, the
// file's one finding (code and a part of its raw libxml2 text or of its English
// message; no code: no finding), why its rules were not evaluated, and what
// xmllint says of it.
struct ReadingCase {
    std::string name;
    std::vector<Edit> edits;
    int exitCode;
    std::string code;
    std::string part;
    std::string reason;
    bool wellFormed;
};

const std::string kEx26 = "FA_3_Przykład_26.xml";  // the whole invoice on one line

void expectReading(const ReadingCase& c, const fs::path& file, const RunResult& r) {
    ASSERT_EQ(r.exitCode, c.exitCode) << r.out.substr(0, 3000);
    const auto report = nlohmann::json::parse(r.out);
    const auto& result = report["results"][0];
    if (c.code.empty()) {
        EXPECT_TRUE(result.value("errors", nlohmann::json::array()).empty()) << result["errors"].dump(1);
        EXPECT_EQ(result["status"], "PASS");
    } else {
        ASSERT_EQ(result["errors"].size(), 1u) << result["errors"].dump(1);
        const auto& e = result["errors"][0];
        EXPECT_EQ(e["code"], c.code);
        const std::string text = e.value("raw_libxml2_message", "") + "\n" + e["message_en"].get<std::string>();
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
        // No rule judged the file: not one of its findings stands in the report.
        EXPECT_FALSE(result.contains("triggered_rules")) << result["triggered_rules"].dump(1).substr(0, 2000);
    }
    EXPECT_EQ(result.value("rules_not_evaluated", ""), c.reason);
    if (const std::optional<bool> wellFormed = xmllintWellFormed(file)) {
        EXPECT_EQ(*wellFormed, c.wellFormed);
    }
}

// A signature is set aside only when libxml2 itself has read it as an element
// of the XML Signature namespace in a well-formed file: whatever is not
// well-formed in or around one fails the file as anywhere else (xmllint says
// the same), a signature that is the root is named as the root, and the rules
// read a signed invoice without its signature, as the schema check did.
TEST_F(StructuralErrors, SignatureIsSetAsideOnlyInAWellFormedFile) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string ds = "ds:Signature xmlns:ds=\"" + kDsig + "\"";
    const std::vector<ReadingCase> cases{
        {"RepeatedAttribute", {{"</Faktura>", "<" + ds + " Id=\"a\" Id=\"b\"/></Faktura>"}}, 1, "FA3-XML-E001",
         "Attribute Id redefined", "NOT_WELL_FORMED", false},
        {"AfterTheRoot", {{"</Faktura>", "</Faktura><" + ds + "/>"}}, 1, "FA3-XML-E001",
         "Extra content at the end of the document", "NOT_WELL_FORMED", false},
        // libxml2 takes the signature for the root, and the invoice for what follows it.
        {"BeforeTheRoot", {{"<Faktura ", "<" + ds + "/><Faktura "}}, 1, "FA3-XML-E001",
         "Extra content at the end of the document", "NOT_FA3_INVOICE", false},
        {"DocumentTypeInside", {{"</Faktura>", "<" + ds + "><!DOCTYPE x></ds:Signature></Faktura>"}}, 1,
         "FA3-XML-E001", "StartTag: invalid element name", "NOT_WELL_FORMED", false},
        {"EndTagWithAnotherPrefix",
         {{"</Faktura>", "<" + ds + " xmlns:e=\"" + kDsig + "\"></e:Signature></Faktura>"}}, 1, "FA3-XML-E001",
         "Opening and ending tag mismatch", "NOT_WELL_FORMED", false},
        {"XMLDeclarationInside", {{"</Faktura>", "<" + ds + "><?xml version=\"1.0\"?></ds:Signature></Faktura>"}},
         1, "FA3-XML-E001", "XML declaration allowed only at the start of the document", "NOT_WELL_FORMED", false},
        {"SignatureAroundTheInvoice", {{"<Faktura ", "<" + ds + "><Faktura "}, {"</Faktura>", "</Faktura></ds:Signature>"}},
         1, "FA3-XML-E001", "Root element: <Signature> (expected: <Faktura>)", "NOT_FA3_INVOICE", true},
        // What a signature holds is no part of the invoice: an amount due and an
        // invoice line inside it would fail the rules if they read them.
        {"SignedInvoice",
         {{"<Naglowek>", "<" + ds + " Id=\"s\"><ds:SignedInfo/><ds:SignatureValue>AA==</ds:SignatureValue><ds:Object>"
                         "<P_15>999</P_15><FaWiersz><P_11>999</P_11><P_12>23</P_12></FaWiersz></ds:Object>"
                         "</ds:Signature><Naglowek>"}},
         0, "", "", "", true},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(c.name + ".xml", applyEdits(readWholeFile(kExamples / kEx26), c.edits));
        expectReading(c, file, run({"--format", "json", file.filename().string()}));
    }
}

// A document type declaration is refused by both passes alike: the schema
// check names it (a DTD's entities and defaults would change the invoice for a
// reader that reads it, and neither pass does), no single-file rule judges the
// file (the rules' reader knows only the predefined entities and would stop at
// one of its own), and the batch rules leave it out. Here valmoro is stricter
// than xmllint, which calls each of these files well-formed. No external
// entity or subset is ever opened: one that names a named pipe would hold the
// file's validation until its time limit.
TEST_F(StructuralErrors, DocumentTypeDeclarationIsRefusedByBothPasses) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    write("secret.txt", "TAJNE-7311");
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    const std::string part = "document type declaration (<!DOCTYPE>)";
    const std::vector<ReadingCase> cases{
        {"EntityOfItsOwn",
         {{"<Faktura ", "<!DOCTYPE Faktura [<!ENTITY n \"Napój\">]><Faktura "}, {"<P_7>Napój", "<P_7>&n;"}}, 1,
         "FA3-XML-E003", part, "DOCUMENT_TYPE_DECLARATION", true},
        {"DeclarationOfNothing", {{"<Faktura ", "<!DOCTYPE Faktura><Faktura "}}, 1, "FA3-XML-E003", part,
         "DOCUMENT_TYPE_DECLARATION", true},
        {"ExternalEntity",
         {{"<Faktura ", "<!DOCTYPE Faktura [<!ENTITY n SYSTEM \"secret.txt\">]><Faktura "}, {"<P_7>Napój", "<P_7>&n;"}},
         1, "FA3-XML-E003", part, "DOCUMENT_TYPE_DECLARATION", true},
        {"ExternalSubsetAndEntities",
         {{"<Faktura ", "<!DOCTYPE Faktura SYSTEM \"pipe\" [<!ENTITY % p SYSTEM \"pipe\"> %p; "
                        "<!ENTITY n SYSTEM \"pipe\">]><Faktura "},
          {"<P_7>Napój", "<P_7>&n;"}},
         1, "FA3-XML-E003", part, "DOCUMENT_TYPE_DECLARATION", true},
        // Without a declaration only the predefined entities exist, for libxml2 too.
        {"EntityWithoutDeclaration", {{"<P_7>Napój", "<P_7>&n;"}}, 1, "FA3-XML-E001", "Entity 'n' not defined",
         "NOT_WELL_FORMED", false},
    };
    std::vector<std::string> files;
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(c.name + ".xml", applyEdits(readWholeFile(kExamples / kEx26), c.edits));
        files.push_back(file.filename().string());
        const RunResult r = run({"--format", "json", file.filename().string()});
        expectReading(c, file, r);
        EXPECT_EQ(r.out.find("TAJNE"), std::string::npos);
        EXPECT_EQ(r.out.find("xmlSchemaVDocWalk"), std::string::npos);
        // Its line, and what to do, in both languages.
        const auto report = nlohmann::json::parse(r.out);
        const auto& e = report["results"][0]["errors"][0];
        EXPECT_EQ(e["line"], 1);
        if (c.code == "FA3-XML-E003") {
            EXPECT_NE(e["message_pl"].get<std::string>().find("deklarację typu dokumentu"), std::string::npos);
            EXPECT_NE(e["suggestion_en"].get<std::string>().find("Remove the <!DOCTYPE"), std::string::npos);
            EXPECT_NE(e["suggestion_pl"].get<std::string>().find("Usuń deklarację <!DOCTYPE"), std::string::npos);
        }
    }

    // Beside the unchanged invoice, whose number each of them repeats: the
    // batch rules skip them all, so the invoice has no duplicate.
    write("original.xml", readWholeFile(kExamples / kEx26));
    files.push_back("original.xml");
    std::vector<std::string> args = {"--format", "json"};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult batch = run(args);
    ASSERT_EQ(batch.exitCode, 1) << batch.err;
    EXPECT_NE(batch.err.find("5 file(s) skipped for batch analysis"), std::string::npos) << batch.err;
    const auto report = nlohmann::json::parse(batch.out);
    for (const auto& file : report["results"]) {
        SCOPED_TRACE(file["filename"].get<std::string>());
        EXPECT_EQ(file["status"], file["filename"] == "original.xml" ? "PASS" : "FAIL");
        EXPECT_FALSE(file.contains("triggered_rules") && file["triggered_rules"].dump().find("KSEF-BUS-300") !=
                                                             std::string::npos);
    }
    const RunResult text = run({files[0]});
    EXPECT_NE(text.out.find("Business rules were not evaluated: the file contains a document type declaration"),
              std::string::npos)
        << text.out;
}

// A file that breaks the rules of XML namespaces is refused as not
// well-formed, although libxml2 reads it and xmllint only prints a namespace
// error: a namespace-aware parser refuses it, so what it holds is no one
// reading. Inside a signature, which is set aside before schema validation,
// too. The finding names the first fault, at its line, in both languages, and
// no business rule judges the file. A warning (a relative namespace name) and
// the xml prefix bound to its own namespace are no faults.
TEST_F(StructuralErrors, NamespaceErrorsFailTheFileAsNotWellFormed) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string ds = "<ds:Signature xmlns:ds=\"" + kDsig + "\" Id=\"s\">";
    const std::string opening = "The document breaks the rules of XML namespaces (Namespaces in XML 1.0): ";
    struct Row {
        std::string name;
        std::vector<Edit> edits;
        int line;  // 0: the file passes
        std::string detailEN;
        std::string detailPL;
    };
    const std::vector<Row> rows{
        // Where the root's start tag begins: the declaration is there.
        {"PrefixBoundToNoName", {{"<Faktura ", "<Faktura xmlns:p=\"\" "}}, 2,
         "the prefix p is bound to an empty namespace name (xmlns:p=\"\")",
         "prefiks p powiązano z pustą nazwą przestrzeni nazw (xmlns:p=\"\")"},
        {"XMLPrefixBoundElsewhere", {{"<Faktura ", "<Faktura xmlns:xml=\"urn:other\" "}}, 2,
         "the prefix xml is bound to a namespace other than http://www.w3.org/XML/1998/namespace",
         "prefiks xml powiązano z inną przestrzenią nazw"},
        {"UndeclaredPrefixInASignature",
         {{"<Naglowek>", ds + "<ds:SignedInfo>\r\n<x:Reference/></ds:SignedInfo></ds:Signature>\r\n\t<Naglowek>"}}, 5,
         "the prefix x of element x:Reference is not declared", "prefiks x nazwy elementu x:Reference"},
        {"UndeclaredPrefixOfAnInvoiceElement", {{"<P_7>", "<q:P_7>"}, {"</P_7>", "</q:P_7>"}}, 79,
         "the prefix q of element q:P_7 is not declared", "nie jest zadeklarowany"},
        {"UndeclaredPrefixOfAnAttribute", {{"<NIP>9999999999</NIP>", "<NIP q:id=\"1\">9999999999</NIP>"}}, 12,
         "the prefix q of the attribute q:id of element NIP is not declared", "atrybutu q:id elementu NIP"},
        {"XMLNSPrefixDeclared", {{"<Naglowek>", "<Naglowek xmlns:xmlns=\"urn:other\">"}}, 4,
         "the prefix xmlns is declared (xmlns:xmlns=\"…\")", "zadeklarowano prefiks xmlns"},
        {"XMLNamespaceBoundToAnotherPrefix",
         {{"<Naglowek>", "<Naglowek xmlns:p=\"http://www.w3.org/XML/1998/namespace\">"}}, 4,
         "the namespace http://www.w3.org/XML/1998/namespace is bound to a prefix other than xml",
         "powiązano z prefiksem innym niż xml"},
        {"XMLNamespaceAsTheDefault", {{"<Stopka>", "<Stopka xmlns=\"http://www.w3.org/XML/1998/namespace\">"}}, 118,
         "the namespace http://www.w3.org/XML/1998/namespace is declared as the default namespace",
         "zadeklarowano jako domyślną"},
        {"XMLNSNamespaceBound", {{"<Naglowek>", "<Naglowek xmlns:p=\"http://www.w3.org/2000/xmlns/\">"}}, 4,
         "the namespace http://www.w3.org/2000/xmlns/, reserved for namespace declarations, is declared",
         "zastrzeżoną dla deklaracji przestrzeni nazw"},
        {"OneAttributeUnderTwoPrefixes",
         {{"<Naglowek>", "<Naglowek xmlns:a=\"urn:x\" xmlns:b=\"urn:x\" a:n=\"1\" b:n=\"2\">"}}, 4,
         "an element has the attribute n of the namespace urn:x twice (under two prefixes)",
         "element ma dwa razy atrybut n przestrzeni nazw urn:x"},
        // libxml2 reports the malformed name, then its undeclared prefix: the first is named.
        {"NameWithTwoColons", {{"<P_7>", "<P_7 a:b:c=\"1\">"}}, 79,
         "a name of an element or attribute has a colon where none may stand (a prefixed name has the form "
         "prefix:name)",
         "dwukropek w niedozwolonym miejscu"},
        {"InstructionNameWithAColon", {{"<Stopka>", "<?a:b x?><Stopka>"}}, 118,
         "the name a:b of a processing instruction, entity or notation contains a colon", "zawiera dwukropek"},
        // No namespace constraint asks a namespace name to be a URI; Java and .NET read it.
        {"NamespaceNameThatIsNoURI", {{"<Naglowek>", "<Naglowek xmlns:p=\"urn: spaced\">"}}, 0, "", ""},
        {"NamespaceNameOutsideASCII", {{"<Naglowek>", "<Naglowek xmlns:p=\"urn:faktura-\xC4\x85\">"}}, 0, "", ""},
        {"RelativeNamespaceNameInASignature",
         {{"<Naglowek>", ds + "<ds:Object><x xmlns=\"relative/name\"/></ds:Object></ds:Signature><Naglowek>"}}, 0, "",
         ""},
        {"XMLPrefixBoundToItsOwnNamespace",
         {{"<Naglowek>", "<Naglowek xmlns:xml=\"http://www.w3.org/XML/1998/namespace\">"}}, 0, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = write(row.name + ".xml", applyEdits(readWholeFile(kExamples / kEx1), row.edits));
        const RunResult r = run({"--format", "json", file.filename().string()});
        if (row.line == 0) {
            expectReading({row.name, row.edits, 0, "", "", "", true}, file, r);
            continue;
        }
        expectReading({row.name, row.edits, 1, "FA3-XML-E001", row.detailEN, "NOT_WELL_FORMED", true}, file, r);
        const auto report = nlohmann::json::parse(r.out);
        const auto& result = report["results"][0];
        EXPECT_EQ(result["rules_evaluated_count"], 0);
        const auto& e = result["errors"][0];
        EXPECT_EQ(e["line"], row.line);
        EXPECT_EQ(e["message_en"], opening + row.detailEN + ".");
        const std::string pl = e["message_pl"];
        EXPECT_EQ(pl.rfind("Dokument narusza zasady przestrzeni nazw XML (Namespaces in XML 1.0): ", 0), 0u) << pl;
        EXPECT_NE(pl.find(row.detailPL), std::string::npos) << pl;
        EXPECT_NE(e.value("raw_libxml2_message", "").find(": namespace error : "), std::string::npos);
        EXPECT_FALSE(e.value("suggestion_pl", "").empty());
        EXPECT_FALSE(e.value("suggestion_en", "").empty());
    }
}

// Only a start tag has attributes: a "<" followed by more "=" than any tag may
// have attributes, in a CDATA section or a comment, is text, as xmllint reads
// it; a real tag with that many is still refused before libxml2 reads it, as
// a file valmoro does not read to its end, not as one that is not well-formed.
TEST_F(StructuralErrors, MarkupLikeTextIsNoTag) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string many = "<" + std::string(1001, '=');
    std::string attributes;
    for (int i = 0; i < 1001; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    const std::vector<ReadingCase> cases{
        {"CDATASection", {{"<StopkaFaktury>", "<StopkaFaktury><![CDATA[" + many + "]]>"}}, 0, "", "", "", true},
        {"Comment", {{"<StopkaFaktury>", "<StopkaFaktury><!--" + many + "-->"}}, 0, "", "", "", true},
        {"TagAfterACDATASection",
         {{"<StopkaFaktury>", "<StopkaFaktury><![CDATA[" + many + "]]>"}, {"<KRS>", "<KRS" + attributes + ">"}}, 1,
         "FA3-XML-E001", "more than 1000 attributes", "NOT_READ_TO_END", true},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(c.name + ".xml", applyEdits(readWholeFile(kExamples / kEx1), c.edits));
        expectReading(c, file, run({"--format", "json", file.filename().string()}));
    }
}

// A business rule's finding is placed on its element's line however the file
// ends its lines: a file saved with lone CRs has as many lines as with CR LF.
TEST_F(StructuralErrors, RuleFindingLinesCountLoneCarriageReturns) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string invoice = readWholeFile(kExamples / kEx1);
    for (const std::string& lineEnd : {std::string("\r\n"), std::string("\r"), std::string("\n")}) {
        SCOPED_TRACE(lineEnd == "\r" ? "CR" : lineEnd == "\n" ? "LF" : "CR LF");
        write("invoice.xml", applyEdits(invoice, {{"\r\n", lineEnd, 0}}));
        const RunResult r = run({"--format", "json", "invoice.xml"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto file = nlohmann::json::parse(r.out)["results"][0];
        ASSERT_TRUE(file.contains("triggered_rules")) << file.dump(1).substr(0, 2000);
        std::map<std::string, int> lines;
        for (const auto& rule : file["triggered_rules"]) lines[rule["rule_id"]] = rule["evidence_line"];
        // P_1 (a Sunday) on line 45, DataWytworzeniaFa (at midnight) on line 7.
        EXPECT_EQ(lines, (std::map<std::string, int>{{"KSEF-BUS-197", 45}, {"KSEF-BUS-198", 7}}));
        const auto& around = file["source_context"]["45"];
        ASSERT_EQ(around.size(), 5u);
        EXPECT_NE(around[2].get<std::string>().find("<P_1>2026-02-15</P_1>"), std::string::npos) << around.dump();
    }
}

// The end of a day, 24:00:00, is the next day's first instant, as XML Schema
// reads it: at the schema's lower bound and in the date rules alike it gives
// the findings of that midnight written so (under --preset maximum, where the
// warnings fail too), and the findings keep the value as written. A time past
// the end of the day, or an end of a day outside the bounds, still fails.
TEST_F(StructuralErrors, TheHour24IsTheNextDaysFirstInstant) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::string invoice = readWholeFile(kExamples / kEx1);  // P_1 2026-02-15
    const std::string created = "2026-02-01T00:00:00Z";
    struct Row {
        std::string name;
        std::string endOfDay;
        std::string midnight;  // the same instant written on the next day; "" for a file that fails the schema
        std::string mustFail;  // a rule the invoice fails either way
    };
    const std::vector<Row> rows{
        // At the schema's first instant allowed (P_1 more than 60 days later).
        {"FirstInstantAllowed", "2025-08-31T24:00:00Z", "2025-09-01T00:00:00Z", "KSEF-BUS-168"},
        // Created more than five years after P_1, at night.
        {"FiveYearsLate", "2035-02-01T24:00:00Z", "2035-02-02T00:00:00Z", "KSEF-BUS-169"},
        {"OffsetAndFraction", "2026-01-31T24:00:00.000-10:00", "2026-02-01T00:00:00.000-10:00", "KSEF-BUS-198"},
        {"AsTheExampleHasIt", "2026-01-31T24:00:00Z", "2026-02-01T00:00:00Z", "KSEF-BUS-198"},
        {"ASecondPastTheEndOfTheDay", "2026-01-31T24:00:01Z", "", ""},
        {"AMinutePastTheEndOfTheDay", "2026-01-31T24:01:00Z", "", ""},
        {"AFractionPastTheEndOfTheDay", "2026-01-31T24:00:00.5Z", "", ""},
        {"BeforeTheFirstInstantAllowed", "2025-08-30T24:00:00Z", "", ""},
        {"AfterTheLastInstantAllowed", "2050-01-01T24:00:00Z", "", ""},
    };
    // Status, structural pass, the structural findings (code, path, line) and
    // the rules failed (rule, reason, line; not the evidence, which quotes the
    // value as written).
    const auto findings = [](const nlohmann::json& file) {
        std::string out = file["status"].get<std::string>() + (file["structural_pass"] ? " XSD pass" : " XSD fail");
        for (const auto& e : file.value("errors", nlohmann::json::array())) {
            out += "\n" + e["code"].get<std::string>() + " " + e["xpath"].get<std::string>() + " " +
                   std::to_string(e["line"].get<int>());
        }
        std::vector<std::string> rules;
        for (const auto& r : file.value("triggered_rules", nlohmann::json::array())) {
            if (r["result"] != "FAIL") continue;
            const std::string reason = r["reason_code"];
            rules.push_back(r["rule_id"].get<std::string>() + " " + reason.substr(0, reason.find(':')) + " " +
                            std::to_string(r.value("evidence_line", 0)));
        }
        std::sort(rules.begin(), rules.end());
        for (const std::string& rule : rules) out += "\n" + rule;
        return out;
    };
    const auto validate = [&](const std::string& value) {
        write("invoice.xml", applyEdits(invoice, {{created, value}}));
        const RunResult r = run({"--preset", "maximum", "--format", "json", "invoice.xml"});
        const auto report = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_FALSE(report.is_discarded()) << r.err;
        return std::pair{r.exitCode, report.is_discarded() ? nlohmann::json::object() : report["results"][0]};
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [exitCode, file] = validate(row.endOfDay);
        if (row.midnight.empty()) {
            EXPECT_EQ(exitCode, 1);
            ASSERT_EQ(file["errors"].size(), 1u) << file["errors"].dump(1);
            EXPECT_EQ(file["errors"][0]["xpath"], "/Faktura/Naglowek/DataWytworzeniaFa");
            EXPECT_EQ(file["errors"][0]["value"], row.endOfDay);
            continue;
        }
        const auto [sameExitCode, same] = validate(row.midnight);
        EXPECT_EQ(exitCode, sameExitCode);
        EXPECT_EQ(findings(file), findings(same));
        EXPECT_EQ(file["structural_pass"], true);
        EXPECT_NE(findings(file).find("\n" + row.mustFail + " "), std::string::npos) << findings(file);
    }
}

// A CDATA section is character data: an empty one, or one of white space,
// among the elements of an element is what white space is there, as the
// schema (and xmllint --nocdata) reads it; one with text is still text.
TEST_F(StructuralErrors, CDATASectionAmongElementsIsCharacterData) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::vector<ReadingCase> cases{
        {"EmptyAmongTheSellersElements", {{"<Podmiot1>", "<Podmiot1><![CDATA[]]>"}}, 0, "", "", "", true},
        {"BlanksAmongTheSellersElements", {{"<Podmiot1>", "<Podmiot1><![CDATA[ \r\n\t]]>"}}, 0, "", "", "", true},
        // The footer's elements in a comment: an empty CDATA section is all it holds.
        {"FooterOfAnEmptySection", {{"<Stopka>", "<Stopka><![CDATA[]]><!--"}, {"</Stopka>", "--></Stopka>"}}, 0, "", "",
         "", true},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(c.name + ".xml", applyEdits(readWholeFile(kExamples / kEx1), c.edits));
        expectReading(c, file, run({"--format", "json", file.filename().string()}));
    }
    write("text.xml", applyEdits(readWholeFile(kExamples / kEx1), {{"<Podmiot1>", "<Podmiot1><![CDATA[x]]>"}}));
    const RunResult r = run({"--format", "json", "text.xml"});
    ASSERT_EQ(r.exitCode, 1) << r.err;
    const auto errors = nlohmann::json::parse(r.out)["results"][0]["errors"];
    ASSERT_EQ(errors.size(), 1u) << errors.dump(1);
    EXPECT_EQ(errors[0]["code"], "FA3-XSD-E001");
    EXPECT_EQ(errors[0]["xpath"], "/Faktura/Podmiot1");
    EXPECT_EQ(errors[0]["line"], 10);
}

// A worker keeps its parser and schema contexts from one file to the next: in
// a run of many files, broken and valid ones interleaved, each file's findings
// (code, place, texts, libxml2's own message) are those of a run of it alone.
TEST_F(StructuralErrors, FilesOfOneRunReportAsEachAlone) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(fs::path(VALMORO_FIXTURES_DIR) / "structural")) {
        if (entry.path().extension() == ".xml") sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    sources.push_back(kExamples / kEx1);
    sources.push_back(kExamples / kEx24);
    ASSERT_GT(sources.size(), 10u);
    // A finding names its file in some messages: the name is set aside.
    const auto findings = [](const nlohmann::json& file) {
        const std::string name = file["filename"];
        std::string text = file["errors"].dump();
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            text.replace(at, name.size(), "FILE");
        }
        return text;
    };
    // Each file alone.
    std::map<std::string, std::string> alone;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const std::string text = readWholeFile(sources[k]);
        const std::string name = "r0-" + std::to_string(k) + ".xml";
        write(name, text);
        const RunResult r = run({"--format", "json", name});
        ASSERT_LE(r.exitCode, 12) << r.err;
        const auto report = nlohmann::json::parse(r.out);
        alone[sources[k].filename().string()] = findings(report["results"][0]);
        fs::remove(dir_ / name);
    }
    // Four rounds in one run, so that every worker reads broken files after
    // valid ones and the other way round.
    std::map<std::string, std::string> sourceOf;
    for (int round = 0; round < 4; ++round) {
        for (std::size_t k = 0; k < sources.size(); ++k) {
            const std::string name = "r" + std::to_string(round) + "-" + std::to_string(k) + ".xml";
            write(name, readWholeFile(sources[k]));
            sourceOf[name] = sources[k].filename().string();
        }
    }
    const RunResult r = run({"--format", "json", "."});
    ASSERT_LE(r.exitCode, 12) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    ASSERT_EQ(report["results"].size(), sourceOf.size());
    std::size_t withErrors = 0;
    for (const auto& file : report["results"]) {
        const std::string name = file["filename"];
        const std::string& source = sourceOf.at(name);
        EXPECT_EQ(findings(file), alone.at(source)) << name << " (" << source << ")";
        if (!file["errors"].empty()) ++withErrors;
    }
    EXPECT_GT(withErrors, 4 * 5u);  // the broken fixtures did report in the run
}

}  // namespace
