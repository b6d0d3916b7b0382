// The index-backed queries must answer exactly what a fresh scan answers: on the
// official examples, on small tricky fixtures, and on variants of both that are
// cut short, broken by a reader error, written with namespace prefixes or
// signed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "logic/invoice/queries.hpp"
#include "logic/scanning_queries.hpp"
#include "support/official_examples.hpp"

namespace valmoro::logic {
namespace {

namespace fs = std::filesystem;

// The file is opened in binary mode so the bytes reach the queries unchanged, with no line-ending
// translation.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The name is used only in SCOPED_TRACE output to tell which document failed.
struct Document {
    std::string name;
    std::string bytes;
};

// Deterministic pseudo-random positions.
struct Lcg {
    // Each call to below advances the state once, so the same seed yields the same sequence of
    // positions on every run. below takes the high bits modulo n, and n of zero returns 0 so an
    // empty document still works.
    std::uint64_t state;
    std::size_t below(std::size_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return n == 0 ? 0 : static_cast<std::size_t>((state >> 33) % n);
    }
};

// Each document yields exactly five variants: one cut, two broken, one prefixed and one signed.
// The signed variant is pushed even when no end tag exists to receive the signature.
std::vector<Document> variantsOf(const Document& doc, Lcg& rng) {
    std::vector<Document> out;
    const std::string& b = doc.bytes;
    // The kept length runs from a third of the size up to a third plus a half. For 900 bytes it is
    // 300 + below(451), so between 300 and 750, always shorter than the original.
    out.push_back({doc.name + "#cut", b.substr(0, b.size() / 3 + rng.below(b.size() / 2 + 1))});
    static const char* kBreakers[] = {"&bogus;", "</x>", "\x01", "\xFF", "<", "]]>", "<!--", "&#0;", "<a b>"};
    for (int k = 0; k < 2; ++k) {
        std::string broken = b;
        // Both the breaker and its offset are drawn from the shared generator, so the draw order
        // fixes which variant gets which breaker.
        broken.insert(rng.below(b.size()), kBreakers[rng.below(std::size(kBreakers))]);
        out.push_back({doc.name + "#broken" + std::to_string(k), std::move(broken)});
    }
    // Every start and end tag of FaWiersz, P_7 and P_12 written with a prefix.
    std::string prefixed = b;
    // The P_12 patterns include '>', so longer names such as P_12_XII or P_12_Zal_15 are left
    // untouched. The FaWiersz and P_7 patterns also catch tags with attributes or a line break
    // before '>'.
    for (const char* tag : {"<FaWiersz", "</FaWiersz", "<P_7", "</P_7", "<P_12>", "</P_12>"}) {
        const std::string from = tag;
        // The prefix goes after the '<' or "</": "</FaWiersz" becomes "</q:FaWiersz" and "<P_7"
        // becomes "<q:P_7".
        const std::string to = from[1] == '/' ? "</q:" + from.substr(2) : "<q:" + from.substr(1);
        // The search resumes after the text just written, so a replacement is never matched again.
        for (std::size_t at = prefixed.find(from); at != std::string::npos; at = prefixed.find(from, at + to.size())) {
            prefixed.replace(at, from.size(), to);
        }
    }
    out.push_back({doc.name + "#prefixed", std::move(prefixed)});
    // An enveloped signature holding names the queries ask for, inside the
    // element of the first end tag: passed over by every query.
    std::string signedDoc = b;
    // Inserting just before the first "</" puts the signature as the last content of the first
    // element to close.
    if (const std::size_t at = signedDoc.find("</"); at != std::string::npos) {
        signedDoc.insert(at, "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:Object><P_7>x</P_7>"
                             "<FaWiersz><P_12>99</P_12></FaWiersz><P_15>1</P_15></ds:Object></ds:Signature>");
    }
    out.push_back({doc.name + "#signed", std::move(signedDoc)});
    return out;
}

// Files are sorted so the generator's draws fall on the same documents every run. The loop is
// bounded by the count taken before it, so variants never get variants of their own: N files give
// 6N documents.
std::vector<Document> corpus() {
    std::vector<Document> docs;
    for (const fs::path& dir : {fs::path(VALMORO_FIXTURES_DIR) / "logic" / "queries", fs::path(VALMORO_EXAMPLES_DIR)}) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() == ".xml") files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) docs.push_back({f.filename().string(), readFile(f)});
    }
    Lcg rng{20260101};
    const std::size_t originals = docs.size();
    for (std::size_t i = 0; i < originals; ++i) {
        for (auto& v : variantsOf(docs[i], rng)) docs.push_back(std::move(v));
    }
    return docs;
}

// Local names of the document (as far as it can be read), plus names that are absent.
std::vector<std::string> namesOf(std::string_view bytes) {
    // The fixed names make every document also be asked about names it lacks. Names are gathered
    // only until the first token scanning::usable rejects, and the set removes duplicates.
    std::set<std::string> names{"Nonexistent", "P_15", "FaWiersz", "P_7", "P_1"};
    xmlaccess::TokenReader reader(bytes);
    for (auto t = reader.Next(); scanning::usable(t); t = reader.Next()) {
        if (t.Kind == xmlaccess::TokenKind::StartElement) names.insert(std::string(t.Local));
    }
    return {names.begin(), names.end()};
}

TEST(IndexAgreement, QueriesMatchAFreshScan) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    const std::vector<Document> docs = corpus();
    // With six documents per file, passing this needs at least 17 source files.
    ASSERT_GT(docs.size(), 100u);
    // Podmiot3 paired with itself checks a parent that is also the child.
    static const std::pair<const char*, const char*> kScopes[] = {
        {"FaWiersz", "P_7"},   {"FaWiersz", "P_12"}, {"Fa", "P_2"},      {"Podmiot3", "NIP"},
        {"Podmiot3", "Podmiot3"}, {"DaneIdentyfikacyjne", "NIP"}, {"Faktura", "Fa"}, {"Adnotacje", "P_16"},
    };
    std::size_t errorsSeen = 0;
    for (const Document& doc : docs) {
        SCOPED_TRACE(doc.name);
        const RuleContext ctx(doc.bytes);
        // This counts documents whose index stopped at a reader error, checked against a third of
        // the corpus after the loop.
        if (ctx.Index().StoppedByError()) ++errorsSeen;
        for (const std::string& name : namesOf(doc.bytes)) {
            SCOPED_TRACE(name);
            ASSERT_EQ(FirstElementValue(ctx, name), scanning::FirstElementValue(doc.bytes, name));
            ASSERT_EQ(AllElementValues(ctx, name), scanning::AllElementValues(doc.bytes, name, false));
            ASSERT_EQ(AllElementValuesRaw(ctx, name), scanning::AllElementValues(doc.bytes, name, true));
            std::vector<std::string> listed = scanning::AllElementValues(doc.bytes, name, false);
            std::vector<std::string> visited;
            VisitElementValues(ctx, name, [&](std::string_view value) {
                visited.emplace_back(value);
                return true;
            });
            // A visitor that always returns true must see the same list as the non-raw scan, in
            // the same order.
            ASSERT_EQ(visited, listed);
            // A visit that stops after the first value sees that value only.
            std::vector<std::string> first;
            VisitElementValues(ctx, name, [&](std::string_view value) {
                first.emplace_back(value);
                return false;
            });
            // The expected list is cut to at most one value, so an empty list stays empty.
            listed.resize(std::min<std::size_t>(1, listed.size()));
            ASSERT_EQ(first, listed);
            ASSERT_EQ(ElementExists(ctx, name), scanning::ElementExists(doc.bytes, name));
            ASSERT_EQ(CountElements(ctx, name), scanning::CountElements(doc.bytes, name));
        }
        for (const auto& [parent, child] : kScopes) {
            SCOPED_TRACE(std::string(parent) + "/" + child);
            std::vector<std::string> values, raw;
            // A null output only counts. The two further scans collect the non-raw and the raw
            // values.
            const int count = scanning::ChildScan(doc.bytes, parent, child, nullptr, false);
            scanning::ChildScan(doc.bytes, parent, child, &values, false);
            scanning::ChildScan(doc.bytes, parent, child, &raw, true);
            ASSERT_EQ(CountChildElements(ctx, parent, child), count);
            ASSERT_EQ(AllChildValues(ctx, parent, child), values);
            ASSERT_EQ(AllChildValuesRaw(ctx, parent, child), raw);
        }
        ASSERT_EQ(parseFaWiersze(ctx), scanning::ParseFaWiersze(doc.bytes));
    }
    // The corpus must exercise documents cut by reader errors.
    EXPECT_GT(errorsSeen, docs.size() / 3);
}

// The index-backed TokenScan must give the same tag sequence the reader gives through
// scanning::next: the same kind, local name and byte offset for each tag, ending at the same
// point.
TEST(IndexAgreement, TokenScanSeesTheReadersTags) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    for (const Document& doc : corpus()) {
        SCOPED_TRACE(doc.name);
        const RuleContext ctx(doc.bytes);
        TokenScan scan(ctx);
        xmlaccess::TokenReader reader(doc.bytes);
        for (auto t = scanning::next(reader); scanning::usable(t); t = scanning::next(reader)) {
            // TokenScan yields tags only, so text tokens have nothing to be compared with.
            if (t.Kind == xmlaccess::TokenKind::CharData) continue;
            ASSERT_TRUE(scan.Next());
            ASSERT_EQ(scan.IsStart(), t.Kind == xmlaccess::TokenKind::StartElement);
            ASSERT_EQ(scan.Name(), t.Local);
            ASSERT_EQ(scan.Offset(), t.Offset);
        }
        // After the reader's last usable token, the scan must have nothing left either.
        ASSERT_FALSE(scan.Next());
    }
}

}  // namespace
}  // namespace valmoro::logic
