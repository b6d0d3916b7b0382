// The batch index and the four batch rules: reading the batch view of an
// invoice (strictness, direct text, last occurrence, nothing after the root;
// from the bytes and from the rules' index of them alike),
// amounts, dates and number series, the index built from a run (cache, disk,
// skipped files) and each rule on runs of a few invoices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "logic/batch/batch.hpp"
#include "logic/batch/batch_invoice.hpp"
#include "logic/batch/batch_rules.hpp"
#include "logic/rule_test_support.hpp"
#include "support/official_examples.hpp"

namespace valmoro::logic {
namespace {

namespace fs = std::filesystem;
using testing::BaseInvoice;
using testing::Replace;
using Strings = std::vector<std::string>;

// ---- the batch view of one invoice ----

struct DecodeCase {
    const char* name;
    std::string xml;
    bool ok;
    std::string number;  // P_2 as read, when ok
};

const std::string kTail = "</Fa></Faktura>";

TEST(BatchDecode, ReadsTheViewStrictly) {
    const DecodeCase cases[] = {
        {"plain", "<Faktura><Fa><P_2>FV/1</P_2>" + kTail, true, "FV/1"},
        {"any namespace and prefix",
         "<fa:Faktura xmlns:fa=\"urn:a\"><fa:Fa><fa:P_2>FV/1</fa:P_2></fa:Fa></fa:Faktura>", true, "FV/1"},
        {"direct character data only", "<Faktura><Fa><P_2>A<x>B</x>C</P_2>" + kTail, true, "AC"},
        {"references and CDATA", "<Faktura><Fa><P_2>A&amp;&#66;<![CDATA[<C>]]></P_2>" + kTail, true, "A&B<C>"},
        {"last occurrence, across parents",
         "<Faktura><Fa><P_2>1</P_2></Fa><Fa><P_2>2</P_2>" + kTail, true, "2"},
        {"last occurrence, even empty", "<Faktura><Fa><P_2>1</P_2><P_2/>" + kTail, true, ""},
        {"direct children only",
         "<Faktura><X><Fa><P_2>1</P_2></Fa></X><Fa><Y><P_2>2</P_2></Y>" + kTail, true, ""},
        {"byte-order mark, declaration and comment before the root",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- x --><Faktura><Fa><P_2>1</P_2>" + kTail, true,
         "1"},
        {"nothing after the root is read", "<Faktura><Fa><P_2>1</P_2>" + kTail + "<broken &x; <", true, "1"},
        {"another root", "<Invoice><Fa><P_2>1</P_2></Fa></Invoice>", false, ""},
        {"mismatched end tag", "<Faktura><Fa><P_2>1</P_3>" + kTail, false, ""},
        {"ends inside the root", "<Faktura><Fa><P_2>1</P_2>", false, ""},
        {"no element", "<?xml version=\"1.0\"?>\n", false, ""},
        {"undefined entity", "<Faktura><Fa><P_2>&nbsp;</P_2>" + kTail, false, ""},
        {"other declared encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><Faktura/>", false, ""},
        {"invalid UTF-8", "<Faktura><Fa><P_2>\xFF</P_2>" + kTail, false, ""},
        {"error after the field", "<Faktura><Fa><P_2>1</P_2></Fa><a b></Faktura>", false, ""},
    };
    for (const DecodeCase& c : cases) {
        std::string error;
        const auto invoice = decodeBatchInvoice(c.xml, &error);
        EXPECT_EQ(invoice.has_value(), c.ok) << c.name << ": " << error;
        if (invoice && c.ok) {
            EXPECT_EQ(invoice->Fa.P_2, c.number) << c.name;
        }
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.name;
        }
        // The rules' index of the same bytes gives the same view.
        const InvoiceIndex index(c.xml);
        const auto fromIndex = decodeBatchInvoice(index);
        EXPECT_EQ(fromIndex.has_value(), c.ok) << c.name << " (from the index)";
        if (fromIndex && c.ok) {
            EXPECT_EQ(fromIndex->Fa.P_2, c.number) << c.name << " (from the index)";
        }
    }
}

TEST(BatchDecode, ReadsEveryFieldOfTheBaseInvoice) {
    const std::string xml = BaseInvoice();
    const InvoiceIndex index(xml);
    for (const auto& invoice : {decodeBatchInvoice(xml), decodeBatchInvoice(index)}) {
        ASSERT_TRUE(invoice);
        const batchInvoiceData data = batchDataFrom("a.xml", *invoice);
        EXPECT_EQ(data.Path, "a.xml");
        EXPECT_EQ(data.InvoiceNumber, "FV/2026/03/017");
        EXPECT_EQ(data.SellerNIP, "5270143628");
        EXPECT_EQ(data.BuyerNIP, "7815203944");
        EXPECT_EQ(data.IssueDate, (CivilDate{2026, 3, 10}));
        EXPECT_EQ(data.InvoiceType, "VAT");
        EXPECT_EQ(data.Total, 423.0);
        EXPECT_EQ(data.IssuerNIP, "5270143628");
    }
}

TEST(BatchDecode, TheIssuerIsTheSelfBillingBuyerOrTheAuthorisedParty) {
    struct Case {
        const char* name;
        std::string xml;
        std::string issuer;
    };
    const std::string selfBilled = Replace(BaseInvoice(), "<P_17>2</P_17>", "<P_17>1</P_17>");
    const auto withAuthorised = [](std::string xml, std::string_view role) {
        return Replace(std::move(xml), "<Fa>",
                       "<PodmiotUpowazniony><DaneIdentyfikacyjne><NIP>9876543210</NIP></DaneIdentyfikacyjne><RolaPU>" +
                           std::string(role) + "</RolaPU></PodmiotUpowazniony><Fa>");
    };
    const Case cases[] = {
        {"seller", BaseInvoice(), "5270143628"},
        {"self-billing buyer", selfBilled, "7815203944"},
        {"self-billing buyer without a NIP", Replace(selfBilled, "<NIP>7815203944</NIP>", "<BrakID>1</BrakID>"), ""},
        {"court bailiff", withAuthorised(BaseInvoice(), "2"), "9876543210"},
        {"tax representative", withAuthorised(BaseInvoice(), "3"), "9876543210"},
        {"another role", withAuthorised(BaseInvoice(), "5"), "5270143628"},
        {"P_17 outside Adnotacje", Replace(BaseInvoice(), "<P_1>", "<P_17>1</P_17><P_1>"), "5270143628"},
    };
    for (const Case& c : cases) {
        const InvoiceIndex index(c.xml);
        for (const auto& invoice : {decodeBatchInvoice(c.xml), decodeBatchInvoice(index)}) {
            ASSERT_TRUE(invoice) << c.name;
            EXPECT_EQ(batchDataFrom("a.xml", *invoice).IssuerNIP, c.issuer) << c.name;
        }
    }
}

TEST(BatchDecode, DeepNestingCostsNoStack) {
    const std::size_t depth = 200000;
    std::string xml = "<Faktura>";
    for (std::size_t i = 0; i < depth; ++i) xml += "<a>";
    for (std::size_t i = 0; i < depth; ++i) xml += "</a>";
    xml += "<Fa><P_2>deep</P_2>" + kTail;
    const InvoiceIndex index(xml);
    for (const auto& invoice : {decodeBatchInvoice(xml), decodeBatchInvoice(index)}) {
        ASSERT_TRUE(invoice);
        EXPECT_EQ(invoice->Fa.P_2, "deep");
    }
}

// Values are read as the schema reads them: the invoice number, a token,
// with its white space collapsed (a no-break space is none), the NIP, a
// string, as written.
TEST(BatchDecode, TextsAreReadAsTheSchemaReadsThemAndBadValuesGiveDefaults) {
    xmlBatchInvoice invoice;
    invoice.Fa.P_2 = "\u00A0 FV \t /1\n";
    invoice.Podmiot1.DaneIdentyfikacyjne.NIP = " 123 ";
    invoice.Fa.P_1 = " 2026-03-05\t";
    invoice.Fa.P_15 = "1230,00";  // a decimal comma is not a number here
    batchInvoiceData data = batchDataFrom("x", invoice);
    EXPECT_EQ(data.InvoiceNumber, "\u00A0 FV /1");
    EXPECT_EQ(data.SellerNIP, " 123 ");
    invoice.Fa.P_2 = "FV  2026/02/150";
    EXPECT_EQ(batchDataFrom("x", invoice).InvoiceNumber, "FV 2026/02/150");
    EXPECT_TRUE(data.IssueDate.has_value());
    EXPECT_EQ(data.Total, 0.0);
    for (const char* bad : {"2026-02-29", "2026-3-01", "05.03.2026"}) {
        invoice.Fa.P_1 = bad;
        EXPECT_FALSE(batchDataFrom("x", invoice).IssueDate.has_value()) << bad;
    }
}

TEST(BatchDecode, Amounts) {
    const std::pair<const char*, double> cases[] = {
        {"1230.00", 1230.0}, {"+5", 5.0},     {"-1.5e3", -1500.0}, {".5", 0.5},   {"5.", 5.0},
        {"1E+2", 100.0},     {"1230,00", 0},  {"1 230.00", 0},     {"", 0},       {"-", 0},
        {".", 0},            {"1e", 0},       {"++1", 0},          {"+-1", 0},    {"0x10", 0},
        {"inf", 0},          {"NaN", 0},      {"1_000", 0},        {"1e400", 0},  {"12abc", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseBatchAmount(text), value) << text;
}

// ---- number series ----

TEST(BatchSeries, SplitsPrefixAndTrailingNumber) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::string number;
        bool matches;
        std::string prefix;
        std::int64_t sequence;
    };
    const Case cases[] = {
        {"FV/001", true, "FV/", 1},
        {"FV/10", true, "FV/", 10},
        {"2026/03/0017", true, "2026/03/", 17},
        {"12", true, "", 12},
        {"FV/1A", false, "", 0},
        {"", false, "", 0},
        {"FV\n12", false, "", 0},  // a series prefix is one line
        {"FV\r12", true, "FV\r", 12},
        {"X9223372036854775807", true, "X", kMax},
        {"X9223372036854775808", true, "X", kMax},
        {"X" + std::string(40, '9'), true, "X", kMax},
        {"X" + std::string(40, '0') + "7", true, "X", 7},
    };
    for (const Case& c : cases) {
        const auto split = splitInvoiceSeries(c.number);
        ASSERT_EQ(split.has_value(), c.matches) << c.number;
        if (!split) continue;
        EXPECT_EQ(split->Prefix, c.prefix) << c.number;
        EXPECT_EQ(split->Sequence, c.sequence) << c.number;
    }
}

TEST(BatchSeries, VeryLongNumbersAreSplitInOnePass) {
    // Three megabytes of digits, or of prefix, are split in linear time without recursion.
    const std::string digits = "FV/" + std::string(3u << 20, '7');
    EXPECT_EQ(splitInvoiceSeries(digits)->Sequence, std::numeric_limits<std::int64_t>::max());
    const std::string prefix = std::string(3u << 20, 'A') + "5";
    EXPECT_EQ(splitInvoiceSeries(prefix)->Prefix.size(), 3u << 20);
    EXPECT_FALSE(splitInvoiceSeries(std::string(3u << 20, '1') + "x"));
}

// ---- runs of a few invoices ----

// One invoice of a run: the base invoice with these fields changed.
struct Invoice {
    std::string path;
    std::string number = "FV/2026/03/017";
    std::string date = "2026-03-10";
    std::string seller = "5270143628";
    std::string buyer = "7815203944";
    std::string type = "VAT";
    std::string total = "423.00";
    bool selfBilled = false;   // P_17 = 1
    std::string authorised;    // a PodmiotUpowazniony element, or none
};

std::string invoiceXML(const Invoice& i) {
    std::string xml = BaseInvoice();
    if (i.selfBilled) xml = Replace(xml, "<P_17>2</P_17>", "<P_17>1</P_17>");
    if (!i.authorised.empty()) xml = Replace(xml, "<Fa>", i.authorised + "<Fa>");
    xml = Replace(xml, "<P_2>FV/2026/03/017</P_2>", "<P_2>" + i.number + "</P_2>");
    xml = Replace(xml, "<P_1>2026-03-10</P_1>", "<P_1>" + i.date + "</P_1>");
    xml = Replace(xml, "<NIP>5270143628</NIP>", "<NIP>" + i.seller + "</NIP>");
    xml = Replace(xml, "<NIP>7815203944</NIP>", "<NIP>" + i.buyer + "</NIP>");
    xml = Replace(xml, "<RodzajFaktury>VAT</RodzajFaktury>", "<RodzajFaktury>" + i.type + "</RodzajFaktury>");
    return Replace(xml, "<P_15>423.00</P_15>", "<P_15>" + i.total + "</P_15>");
}

report::FileResult fileAt(std::string path) {
    report::FileResult f;
    f.Path = path;
    f.FilePath = std::move(path);
    return f;
}

// A finding with its files named by path.
struct NamedFinding {
    std::string RuleID;
    Strings AffectedFiles;
    std::string ReasonCode;
    std::string EvidenceValue;
};

// "rule reason [files] evidence", one per finding.
Strings describe(const std::vector<NamedFinding>& findings) {
    Strings out;
    for (const NamedFinding& v : findings) {
        std::string files;
        for (const std::string& p : v.AffectedFiles) files += (files.empty() ? "" : " ") + p;
        out.push_back(v.RuleID + " " + v.ReasonCode + " [" + files + "] " + v.EvidenceValue);
    }
    return out;
}

// Runs the batch rules over invoices held in the content cache.
std::vector<NamedFinding> findingsOf(const std::vector<Invoice>& invoices) {
    ContentCacheMap cache;
    std::vector<report::FileResult> files;
    for (const Invoice& i : invoices) {
        cache[i.path] = invoiceXML(i);
        files.push_back(fileAt(i.path));
    }
    // Every finding is the same whether the index holds the paths or reads
    // them back when the rules need them (as a run with a store does).
    std::vector<NamedFinding> named[2];
    for (const bool sourced : {false, true}) {
        std::optional<BatchContext> batch;
        if (sourced) {
            batch.emplace(files.size(), [&files](std::uint32_t file) { return files[file].FilePath; });
        } else {
            batch.emplace(files.size());
        }
        batch->Populate(files, &cache);
        EXPECT_TRUE(batch->SkippedFiles().empty());
        for (BatchViolation& v : batch->EvaluateBatchRules()) {
            named[sourced].push_back({std::move(v.RuleID), batch->Index().PathsOf(v.AffectedFiles),
                                      std::move(v.ReasonCode), std::move(v.EvidenceValue)});
        }
    }
    EXPECT_EQ(describe(named[1]), describe(named[0]));
    return named[0];
}

Invoice inv(std::string path, std::string number) {
    Invoice i;
    i.path = std::move(path);
    i.number = std::move(number);
    return i;
}

TEST(BatchRules, DuplicateInvoiceNumbers) {
    EXPECT_EQ(describe(findingsOf({inv("c.xml", "FV/1"), inv("a.xml", "FV/1"), inv("d.xml", "FV/2"),
                                   inv("b.xml", "FV/1")})),
              Strings({"KSEF-BUS-300 DUPLICATE_P2 [a.xml b.xml c.xml] P_2='FV/1' (RodzajFaktury='VAT') of seller NIP='5270143628' appears in 3 "
                       "files: a.xml, b.xml, c.xml"}));

    std::vector<Invoice> seven;
    for (int i = 7; i >= 1; --i) seven.push_back(inv("f" + std::to_string(i) + ".xml", "FV/9"));
    const auto findings = findingsOf(seven);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].EvidenceValue,
              "P_2='FV/9' (RodzajFaktury='VAT') of seller NIP='5270143628' appears in 7 files: f1.xml, f2.xml, f3.xml, f4.xml, f5.xml ... "
              "(+2 more)");
    EXPECT_EQ(findings[0].AffectedFiles.size(), 7u);

    EXPECT_TRUE(findingsOf({inv("a.xml", "FV/1"), inv("b.xml", "FV/2")}).empty());
    EXPECT_TRUE(findingsOf({inv("a.xml", ""), inv("b.xml", "")}).empty());  // no number, nothing to compare
}

Invoice soldBy(std::string path, std::string number, std::string seller) {
    Invoice i = inv(std::move(path), std::move(number));
    i.seller = std::move(seller);
    return i;
}

TEST(BatchRules, InvoiceNumbersAreUniquePerSeller) {
    // The same seller twice: a duplicate, named with its seller.
    const auto same = findingsOf({soldBy("a.xml", "FV/1", "1111111111"), soldBy("b.xml", "FV/1", "1111111111")});
    EXPECT_EQ(describe(same), Strings({"KSEF-BUS-300 DUPLICATE_P2 [a.xml b.xml] P_2='FV/1' (RodzajFaktury='VAT') of seller "
                                       "NIP='1111111111' appears in 2 files: a.xml, b.xml"}));
    // Two sellers sharing a number: no duplicate (only the mixed sellers are reported).
    const auto two = findingsOf({soldBy("a.xml", "FV/1", "1111111111"), soldBy("b.xml", "FV/1", "2222222222"),
                                 soldBy("c.xml", "FV/1", "2222222222")});
    EXPECT_EQ(describe(two), Strings({"KSEF-BUS-300 DUPLICATE_P2 [b.xml c.xml] P_2='FV/1' (RodzajFaktury='VAT') of seller "
                                      "NIP='2222222222' appears in 2 files: b.xml, c.xml",
                                      "KSEF-BUS-301 NIP_MISMATCH [a.xml] Issuer NIP='1111111111' differs from batch "
                                      "majority NIP='2222222222' (2 of 3 files)"}));
}

Invoice ofType(std::string path, std::string number, std::string type) {
    Invoice i = inv(std::move(path), std::move(number));
    i.type = std::move(type);
    return i;
}

// KSeF keys an invoice by seller, type and number: one seller's VAT and UPR
// invoices may share a number, two of one type may not.
TEST(BatchRules, InvoiceNumbersAreUniquePerSellerAndType) {
    EXPECT_TRUE(findingsOf({ofType("a.xml", "FV/1", "VAT"), ofType("b.xml", "FV/1", "UPR")}).empty());
    EXPECT_EQ(describe(findingsOf({ofType("a.xml", "FV/1", "VAT"), ofType("b.xml", "FV/1", "UPR"),
                                   ofType("c.xml", "FV/1", "UPR"), ofType("d.xml", "FV/1", "VAT"),
                                   ofType("e.xml", "FV/1", "KOR")})),
              Strings({"KSEF-BUS-300 DUPLICATE_P2 [b.xml c.xml] P_2='FV/1' (RodzajFaktury='UPR') of seller "
                       "NIP='5270143628' appears in 2 files: b.xml, c.xml",
                       "KSEF-BUS-300 DUPLICATE_P2 [a.xml d.xml] P_2='FV/1' (RodzajFaktury='VAT') of seller "
                       "NIP='5270143628' appears in 2 files: a.xml, d.xml"}));
    // Without a type the files are still compared, with each other.
    EXPECT_EQ(describe(findingsOf({ofType("a.xml", "FV/1", ""), ofType("b.xml", "FV/1", "")})),
              Strings({"KSEF-BUS-300 DUPLICATE_P2 [a.xml b.xml] P_2='FV/1' of seller NIP='5270143628' appears in 2 "
                       "files: a.xml, b.xml"}));
}

TEST(BatchRules, DuplicatesAreReportedBySellerThenNumber) {
    EXPECT_EQ(describe(findingsOf({soldBy("a.xml", "FV/1", "2222222222"), soldBy("b.xml", "FV/1", "2222222222"),
                                   soldBy("c.xml", "FV/0", "2222222222"), soldBy("d.xml", "FV/0", "2222222222"),
                                   soldBy("e.xml", "FV/1", "1111111111"), soldBy("h.xml", "FV/1", ""),
                                   soldBy("f.xml", "FV/1", "1111111111"), soldBy("g.xml", "FV/1", "")})),
              Strings({"KSEF-BUS-300 DUPLICATE_P2 [g.xml h.xml] P_2='FV/1' (RodzajFaktury='VAT') appears in 2 files: g.xml, h.xml",
                       "KSEF-BUS-300 DUPLICATE_P2 [e.xml f.xml] P_2='FV/1' (RodzajFaktury='VAT') of seller NIP='1111111111' appears in 2 "
                       "files: e.xml, f.xml",
                       "KSEF-BUS-300 DUPLICATE_P2 [c.xml d.xml] P_2='FV/0' (RodzajFaktury='VAT') of seller NIP='2222222222' appears in 2 "
                       "files: c.xml, d.xml",
                       "KSEF-BUS-300 DUPLICATE_P2 [a.xml b.xml] P_2='FV/1' (RodzajFaktury='VAT') of seller NIP='2222222222' appears in 2 "
                       "files: a.xml, b.xml",
                       "KSEF-BUS-301 NIP_MISMATCH [e.xml f.xml] Issuer NIP='1111111111' differs from batch "
                       "majority NIP='2222222222' (4 of 6 files)"}));
}

Invoice sellerInv(std::string path, std::string seller) {
    Invoice i = inv(std::move(path), "");  // no numbers: only the seller check can find anything
    i.seller = std::move(seller);
    return i;
}

TEST(BatchRules, SellerNIPAgainstTheMajority) {
    EXPECT_EQ(describe(findingsOf({sellerInv("d.xml", "3333333333"), sellerInv("a.xml", "1111111111"),
                                   sellerInv("b.xml", "2222222222"), sellerInv("c.xml", "1111111111"),
                                   sellerInv("e.xml", "")})),
              Strings({"KSEF-BUS-301 NIP_MISMATCH [b.xml] Issuer NIP='2222222222' differs from batch majority "
                       "NIP='1111111111' (2 of 4 files)",
                       "KSEF-BUS-301 NIP_MISMATCH [d.xml] Issuer NIP='3333333333' differs from batch majority "
                       "NIP='1111111111' (2 of 4 files)"}));
    // A tie names no majority: one finding lists every NIP with its count and goes to every file.
    EXPECT_EQ(describe(findingsOf({sellerInv("a.xml", "9999999999"), sellerInv("b.xml", "1111111111")})),
              Strings({"KSEF-BUS-301 NIP_NO_MAJORITY [a.xml b.xml] Issuer NIPs differ with no batch majority: "
                       "NIP='1111111111' (1 file), NIP='9999999999' (1 file)"}));
    EXPECT_EQ(describe(findingsOf({sellerInv("a.xml", "3333333333"), sellerInv("b.xml", "2222222222"),
                                   sellerInv("c.xml", "1111111111"), sellerInv("d.xml", "2222222222"),
                                   sellerInv("e.xml", "1111111111")})),
              Strings({"KSEF-BUS-301 NIP_NO_MAJORITY [a.xml b.xml c.xml d.xml e.xml] Issuer NIPs differ with no "
                       "batch majority: NIP='1111111111' (2 files), NIP='2222222222' (2 files), "
                       "NIP='3333333333' (1 file)"}));
    EXPECT_TRUE(findingsOf({sellerInv("a.xml", "1111111111"), sellerInv("b.xml", "1111111111")}).empty());
}

// A buyer that self-bills (art. 106d) issues the invoices of its suppliers: one
// issuer, whatever the sellers.
TEST(BatchRules, SelfBilledInvoicesHaveTheBuyerAsIssuer) {
    Invoice fromA = soldBy("a.xml", "SF/1", "1111111111");
    Invoice fromB = soldBy("b.xml", "SF/2", "2222222222");
    fromA.selfBilled = fromB.selfBilled = true;
    EXPECT_TRUE(findingsOf({fromA, fromB}).empty());
    // Its own sales are issued by it as well.
    Invoice ownSale = soldBy("c.xml", "FV/9", "7815203944");
    EXPECT_TRUE(findingsOf({fromA, fromB, ownSale}).empty());
    // Without the marking they are two sellers' invoices.
    fromB.selfBilled = false;
    EXPECT_EQ(describe(findingsOf({fromA, fromB})),
              Strings({"KSEF-BUS-301 NIP_NO_MAJORITY [a.xml b.xml] Issuer NIPs differ with no batch majority: "
                       "NIP='2222222222' (1 file), NIP='7815203944' (1 file)"}));
}

// An enforcement body, a court bailiff or a tax representative issues the
// invoices of several taxpayers in their name.
TEST(BatchRules, AnAuthorisedPartyIsTheIssuer) {
    const auto authorised = [](std::string_view role, std::string_view nip) {
        return "<PodmiotUpowazniony><DaneIdentyfikacyjne><NIP>" + std::string(nip) +
               "</NIP><Nazwa>Komornik</Nazwa></DaneIdentyfikacyjne><Adres><KodKraju>PL</KodKraju><AdresL1>x</AdresL1>"
               "</Adres><RolaPU>" +
               std::string(role) + "</RolaPU></PodmiotUpowazniony>";
    };
    Invoice debtorA = soldBy("a.xml", "KM/1", "1111111111");
    Invoice debtorB = soldBy("b.xml", "KM/2", "2222222222");
    debtorA.authorised = debtorB.authorised = authorised("2", "9876543210");
    EXPECT_TRUE(findingsOf({debtorA, debtorB}).empty());
    // A role outside those three names no issuer.
    debtorA.authorised = debtorB.authorised = authorised("4", "9876543210");
    EXPECT_EQ(findingsOf({debtorA, debtorB}).size(), 1u);
}

Invoice dated(std::string path, std::string number, std::string date) {
    Invoice i = inv(std::move(path), std::move(number));
    i.date = std::move(date);
    return i;
}

TEST(BatchRules, DateRegressionWithinOneSeries) {
    EXPECT_EQ(describe(findingsOf({dated("a.xml", "FV/001", "2026-03-05"), dated("b.xml", "FV/002", "2026-03-01")})),
              Strings({"KSEF-BUS-302 DATE_REGRESSION [b.xml] P_2='FV/002' (P_1=2026-03-01) regresses from "
                       "P_2='FV/001' (P_1=2026-03-05) in sequence 'FV/'"}));
    // Sequence numbers compare as numbers: FV/10 follows FV/2.
    EXPECT_EQ(describe(findingsOf({dated("a.xml", "FV/10", "2026-03-01"), dated("b.xml", "FV/2", "2026-03-05"),
                                   dated("c.xml", "FV/3", "2026-03-06")})),
              Strings({"KSEF-BUS-302 DATE_REGRESSION [a.xml] P_2='FV/10' (P_1=2026-03-01) regresses from "
                       "P_2='FV/3' (P_1=2026-03-06) in sequence 'FV/'"}));
    // Each series is ordered on its own; a number without a date takes no part.
    EXPECT_TRUE(findingsOf({dated("a.xml", "FV/001", "2026-03-05"), dated("b.xml", "FK/002", "2026-03-01"),
                            dated("c.xml", "FV/003", "2026-03-05"), dated("d.xml", "FV/004", "2026-3-01")})
                    .empty());
}

// A series is one seller's: two sellers' numbers are not compared, whatever
// their dates; one seller's are, whatever the invoice type.
TEST(BatchRules, DateRegressionWithinOneSellersSeries) {
    Invoice tenthOfA = dated("a.xml", "FV/10", "2026-03-05");
    Invoice eleventhOfB = dated("b.xml", "FV/11", "2026-03-01");
    tenthOfA.seller = "1111111111";
    eleventhOfB.seller = "2222222222";
    for (const NamedFinding& f : findingsOf({tenthOfA, eleventhOfB})) EXPECT_NE(f.RuleID, "KSEF-BUS-302");
    eleventhOfB.seller = "1111111111";
    eleventhOfB.type = "UPR";
    EXPECT_EQ(describe(findingsOf({tenthOfA, eleventhOfB})),
              Strings({"KSEF-BUS-302 DATE_REGRESSION [b.xml] P_2='FV/11' (P_1=2026-03-01) regresses from "
                       "P_2='FV/10' (P_1=2026-03-05) in sequence 'FV/'"}));
    // One number used by two sellers takes its date in each seller's series:
    // B's later FV/10 says nothing of A's FV/11.
    Invoice earlyTenthOfA = dated("a.xml", "FV/10", "2026-03-01");
    earlyTenthOfA.seller = "1111111111";
    Invoice lateTenthOfB = dated("b.xml", "FV/10", "2026-03-09");
    lateTenthOfB.seller = "2222222222";
    Invoice eleventhOfA = dated("c.xml", "FV/11", "2026-03-05");
    eleventhOfA.seller = "1111111111";
    for (const NamedFinding& f : findingsOf({earlyTenthOfA, lateTenthOfB, eleventhOfA})) {
        EXPECT_NE(f.RuleID, "KSEF-BUS-302") << f.EvidenceValue;
    }
}

TEST(BatchRules, DateRegressionNamesEveryFileOfTheNumber) {
    const auto findings = findingsOf({dated("a.xml", "FV/002", "2026-03-01"), dated("b.xml", "FV/001", "2026-03-05"),
                                      dated("c.xml", "FV/002", "2026-03-01")});
    ASSERT_EQ(findings.size(), 2u);  // the duplicate number first, then the regression
    EXPECT_EQ(findings[0].RuleID, "KSEF-BUS-300");
    EXPECT_EQ(findings[1].RuleID, "KSEF-BUS-302");
    EXPECT_EQ(findings[1].AffectedFiles, Strings({"a.xml", "c.xml"}));
}

Invoice typed(std::string path, std::string number, std::string type, std::string total) {
    Invoice i = inv(std::move(path), std::move(number));
    i.type = std::move(type);
    i.total = std::move(total);
    return i;
}

TEST(BatchRules, SettlementAgainstItsAdvances) {
    EXPECT_EQ(describe(findingsOf(
                  {typed("a.xml", "ZAL/1", "ZAL", "1000.00"), typed("b.xml", "ROZ/1", "ROZ", "1230.00")})),
              Strings({"KSEF-BUS-303 ADVANCE_SETTLEMENT_MISMATCH [b.xml] ROZ P_2='ROZ/1' (P_15=1230.00) vs sum of ZAL "
                       "advances=1000.00 for buyer NIP=7815203944"}));

    EXPECT_EQ(describe(findingsOf({typed("a.xml", "ZAL/1", "ZAL", "0.70"), typed("c.xml", "ZAL/2", "ZAL", "0.10"),
                                   typed("b.xml", "ROZ/1", "ROZ", "0.81")})),
              Strings({"KSEF-BUS-303 ADVANCE_SETTLEMENT_MISMATCH [b.xml] ROZ P_2='ROZ/1' (P_15=0.81) vs sum of ZAL "
                       "advances=0.80 for buyer NIP=7815203944"}));

    Invoice otherBuyer = typed("b.xml", "ROZ/1", "ROZ", "1230.00");
    otherBuyer.buyer = "1111111111";
    Invoice otherSeller = typed("a.xml", "ZAL/1", "ZAL", "1000.00");
    otherSeller.seller = "1111111111";
    struct Case {
        const char* name;
        std::vector<Invoice> run;
    };
    const Case passing[] = {
        {"settlement equal to the advance",
         {typed("a.xml", "ZAL/1", "ZAL", "1000.00"), typed("b.xml", "ROZ/1", "ROZ", "1000.00")}},
        {"advances summed",
         {typed("a.xml", "ZAL/1", "ZAL", "600.00"), typed("c.xml", "ZAL/2", "ZAL", "630"),
          typed("b.xml", "ROZ/1", "ROZ", "1230.00")}},
        {"no advance of that buyer", {typed("a.xml", "ZAL/1", "ZAL", "1000.00"), otherBuyer}},
        {"no advance of that seller", {otherSeller, typed("b.xml", "ROZ/1", "ROZ", "1230.00")}},
        {"settlement total with a decimal comma reads as 0",
         {typed("a.xml", "ZAL/1", "ZAL", "1000.00"), typed("b.xml", "ROZ/1", "ROZ", "1230,00")}},
        {"advances summing to 0", {typed("a.xml", "ZAL/1", "ZAL", "0"), typed("b.xml", "ROZ/1", "ROZ", "1.00")}},
        // 0.70 + 0.10 is 0.7999… in binary floating point: summed in grosze.
        {"advances summed exactly",
         {typed("a.xml", "ZAL/1", "ZAL", "0.70"), typed("c.xml", "ZAL/2", "ZAL", "0.10"),
          typed("b.xml", "ROZ/1", "ROZ", "0.80")}},
    };
    for (const Case& c : passing) {
        for (const NamedFinding& v : findingsOf(c.run)) EXPECT_NE(v.RuleID, "KSEF-BUS-303") << c.name;
    }
}

TEST(BatchRules, LongNumbersInTheRun) {
    // A megabyte of digits reads as the largest sequence number, so it follows FV/1.
    const std::string huge = "FV/" + std::string(1u << 20, '9');
    const auto findings = findingsOf({dated("a.xml", huge, "2026-03-01"), dated("b.xml", "FV/1", "2026-03-05")});
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].AffectedFiles, Strings({"a.xml"}));
}

// ---- the index of a run ----

class BatchPopulate : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("valmoro-batch-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir_;
};

TEST_F(BatchPopulate, ReadsFromCacheOrDiskAndSkipsWhatItCannotRead) {
    const std::string onDisk = write("disk.xml", invoiceXML(inv("", "FV/D")));
    const std::string wrongRoot = write("root.xml", "<Invoice/>");
    const std::string huge = write("huge.xml", invoiceXML(inv("", "FV/H")) + std::string(3u << 20, ' '));
    const std::string missing = (dir_ / "missing.xml").string();
    // Cached bytes are not size-limited: they already passed intake.
    const std::string cachedBig = invoiceXML(inv("", "FV/C")) + std::string(3u << 20, '\n');
    ContentCacheMap cache{{"cached.xml", cachedBig}, {"notxml.xml", "<Faktura>"}};

    std::vector<report::FileResult> files{fileAt("cached.xml"), fileAt(onDisk),  fileAt(wrongRoot),
                                          fileAt(missing),      fileAt(huge),    fileAt("notxml.xml"),
                                          fileAt(dir_.string()), report::FileResult{}};
    files[1].FilePath.clear();  // only Path: that one is used
    BatchContext batch(files.size());
    batch.Populate(files, &cache);
    EXPECT_EQ(batch.SkippedFiles(), Strings({wrongRoot, missing, huge, "notxml.xml", dir_.string()}));
    EXPECT_EQ(batch.Index().invoicesByNumber.size(), 2u);
    EXPECT_EQ(batch.Index().PathsOf(batch.Index().invoicesByNumber.at("FV/C").FileRefs()), Strings({"cached.xml"}));
    EXPECT_EQ(batch.Index().PathsOf(batch.Index().invoicesByNumber.at("FV/D").FileRefs()), Strings({onDisk}));
}

TEST_F(BatchPopulate, FilesAreNumberedByTheirPlaceInTheRun) {
    // Skipped files and results without a path take their numbers too, so a
    // finding names each file by its place among the run's results.
    ContentCacheMap cache{{"bad.xml", "<Invoice/>"},
                          {"b.xml", invoiceXML(inv("", "FV/1"))},
                          {"a.xml", invoiceXML(inv("", "FV/1"))},
                          {"c.xml", invoiceXML(inv("", "FV/2"))}};
    BatchContext batch(5);
    batch.Populate({fileAt("bad.xml"), report::FileResult{}, fileAt("b.xml"), fileAt("c.xml"), fileAt("a.xml")},
                   &cache);
    const BatchIndex& index = batch.Index();
    EXPECT_EQ(index.FileCount(), 5u);
    EXPECT_EQ(index.PathsOf({0, 1, 2, 3, 4}), Strings({"", "", "b.xml", "c.xml", "a.xml"}));
    EXPECT_EQ(index.invoicesByNumber.at("FV/1").FileRefs(), BatchFileRefs({2, 4}));
    const std::vector<BatchViolation> findings = batch.EvaluateBatchRules();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].AffectedFiles, BatchFileRefs({4, 2}));  // a.xml before b.xml
}

TEST(BatchIndexPaths, EveryPathReadsBackWhole) {
    // Enough paths to fill several blocks of path characters, one longer than a
    // block and skipped files (no path) among them.
    Strings paths;
    for (int i = 0; i < 6000; ++i) paths.push_back("dir/" + std::string(i % 41, 'x') + std::to_string(i) + ".xml");
    paths.insert(paths.begin() + 3000, "big/" + std::string(200000, 'L'));
    paths.insert(paths.begin() + 3001, "");
    paths.insert(paths.begin(), "");
    BatchIndex index;
    for (std::size_t i = 0; i < paths.size(); ++i) ASSERT_EQ(index.AddFile(paths[i]), i);
    EXPECT_EQ(index.FileCount(), paths.size());
    for (std::uint32_t i = 0; i < paths.size(); ++i) ASSERT_EQ(index.PathOf(i), paths[i]) << i;
}

TEST_F(BatchPopulate, SkippedNamesAreShownWithoutTerminalControls) {
    const std::string hostile = "in/esc\x1b[31m\xff\u202e\tcr\r.xml";
    ContentCacheMap cache{{hostile, "<Invoice/>"}, {"ok.xml", "<Faktura/>"}};
    BatchContext batch(2);
    batch.Populate({fileAt(hostile), fileAt("ok.xml")}, &cache);
    // Named as every report names the file: the tab escaped like the rest.
    EXPECT_EQ(batch.SkippedFiles(), Strings({"in/esc\\x1b[31m\\xff\\u202e\\tcr\\r.xml"}));
}

TEST_F(BatchPopulate, LaterFilesOverwriteWhatTheySet) {
    Invoice advance = typed("a.xml", "FV/1", "ZAL", "1000");
    Invoice later = typed("b.xml", "FV/1", "", "5");
    later.buyer = "";
    later.date = "bad";
    ContentCacheMap cache{{"a.xml", invoiceXML(advance)}, {"b.xml", invoiceXML(later)}};
    BatchContext batch(2);
    batch.Populate({fileAt("a.xml"), fileAt("b.xml")}, &cache);
    const BatchIndex& index = batch.Index();
    const BatchNumberEntry& entry = index.invoicesByNumber.at("FV/1");
    EXPECT_EQ(index.PathsOf(entry.FileRefs()), Strings({"a.xml", "b.xml"}));
    EXPECT_EQ(entry.Total, 5.0);                  // always set
    EXPECT_EQ(entry.AdvanceAmount, 1000.0);       // kept from the advance
    EXPECT_EQ(entry.InvoiceType, "ZAL");          // empty type leaves it
    EXPECT_EQ(entry.BuyerNIP, "7815203944");      // empty buyer leaves it
    EXPECT_EQ(entry.IssueDate, ParseISODate("2026-03-10"));  // so does a bad date
    EXPECT_EQ(index.PathsOf(index.invoicesByIssuerNIP.at("5270143628")), Strings({"a.xml", "b.xml"}));
}

// ---- the official examples ----

TEST(BatchExamples, OfficialExamplesAsOneRun) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    std::vector<report::FileResult> files;
    for (const auto& entry : fs::directory_iterator(VALMORO_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".xml") files.push_back(fileAt(entry.path().filename().string()));
    }
    ASSERT_EQ(files.size(), 27u);
    const fs::path before = fs::current_path();
    fs::current_path(VALMORO_EXAMPLES_DIR);  // read from disk by relative path, as a run without cache does
    BatchContext batch(files.size());
    batch.Populate(files, nullptr);
    fs::current_path(before);
    EXPECT_TRUE(batch.SkippedFiles().empty());

    // The examples are independent samples of one seller, not a session: they reuse
    // numbers, so the run is full of duplicates, one file has another seller, the
    // corrections FK2026/03/200 and FK2026/03/7 go back in date, and the settlement
    // FV2026/08/12 is far above the only advance (FZ2026/02/150) of that buyer.
    std::map<std::string, int> perRule;
    for (const BatchViolation& v : batch.EvaluateBatchRules()) {
        ++perRule[v.RuleID];
        if (v.RuleID == "KSEF-BUS-301") {
            EXPECT_EQ(v.EvidenceValue,
                      "Issuer NIP='5265877635' differs from batch majority NIP='9999999999' (26 of 27 files)");
        }
        if (v.RuleID == "KSEF-BUS-302") {
            EXPECT_EQ(v.EvidenceValue,
                      "P_2='FK2026/03/200' (P_1=2026-03-15) regresses from P_2='FK2026/03/7' (P_1=2026-03-17) in "
                      "sequence 'FK2026/03/'");
        }
        if (v.RuleID == "KSEF-BUS-303") {
            EXPECT_EQ(v.EvidenceValue.rfind("ROZ P_2='FV2026/08/12' (P_15=", 0), 0u) << v.EvidenceValue;
            EXPECT_NE(v.EvidenceValue.find("vs sum of ZAL advances=20000.00 for buyer NIP=1111111111"),
                      std::string::npos);
        }
    }
    // FV2026/02/150 is a number of nine VAT and two UPR invoices: two findings.
    EXPECT_EQ(perRule, (std::map<std::string, int>{
                           {"KSEF-BUS-300", 7}, {"KSEF-BUS-301", 1}, {"KSEF-BUS-302", 1}, {"KSEF-BUS-303", 1}}));
}

}  // namespace
}  // namespace valmoro::logic
