// The manifest's answer and the notice line built from it.
#include "update/notice.hpp"

#include <gtest/gtest.h>

namespace valmoro::update {
namespace {

// This address is used only to derive the fallback update page from its scheme and host.
constexpr char kManifestURL[] = "https://aktualizacje.example.pl/valmoro/version.json";

TEST(AnswerFromManifest, NewerVersionOnly) {
    // Spaces around both values are trimmed, and an unknown key holding an array is ignored.
    auto a = answerFromManifest(R"({"latest_version":" 1.2.0 ","download_url":" https://x.example/d ","x":[1]})",
                                "1.0.0");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->Available);
    EXPECT_EQ(a->LatestVersion, "1.2.0");
    EXPECT_EQ(a->DownloadURL, "https://x.example/d");

    // The served "v" is kept; the notice adds its own in front of it.
    a = answerFromManifest(R"({"latest_version":"v1.0.1"})", "1.0.0");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->LatestVersion, "v1.0.1");
    EXPECT_EQ(a->DownloadURL, "");

    // An equal version gives no answer. "1.0" is not a three-part version, so it never counts as
    // newer, even against 0.0.1.
    EXPECT_FALSE(answerFromManifest(R"({"latest_version":"1.0.0"})", "1.0.0"));
    EXPECT_FALSE(answerFromManifest(R"({"latest_version":"1.0"})", "0.0.1"));
}

TEST(AnswerFromManifest, LenientButNotCareless) {
    // Key names match regardless of case; a later key wins; null counts as absent.
    auto a = answerFromManifest(R"({"Latest_Version":"1.0.5","latest_version":"1.0.6","download_url":null})",
                                "1.0.0");
    ASSERT_TRUE(a);
    // The later lower-case key overrides "Latest_Version", so 1.0.6 wins over 1.0.5.
    EXPECT_EQ(a->LatestVersion, "1.0.6");

    // Each body is rejected: empty text, non-JSON, an unclosed object, an array, a number where a
    // string is needed, a non-string download_url, text after the object, and a bare null.
    for (const char* body : {"", "not json", "{\"latest_version\":\"2.0.0\"", "[{\"latest_version\":\"2.0.0\"}]",
                             "{\"latest_version\":2}", "{\"latest_version\":\"2.0.0\",\"download_url\":7}",
                             "{\"latest_version\":\"2.0.0\"} trailing", "null"}) {
        EXPECT_FALSE(answerFromManifest(body, "1.0.0")) << body;
    }
}

TEST(FormatUpdateNotice, ExactLine) {
    // The notice always puts "v" before the served version, so "v1.0.1" shows as "vv1.0.1". With
    // no download address, the line points to the update page on the manifest's host.
    EXPECT_EQ(FormatUpdateNotice({true, "v1.0.1", "https://x.example/valmoro-1.0.1.zip"}, kManifestURL),
              "Dostepna aktualizacja vv1.0.1 - sprawdz https://x.example/valmoro-1.0.1.zip\n");
    EXPECT_EQ(FormatUpdateNotice({true, "1.0.1", ""}, kManifestURL),
              "Dostepna aktualizacja v1.0.1 - sprawdz https://aktualizacje.example.pl/aktualizacja\n");
}

TEST(SafeDownloadURL, OnlyCleanHttpsAddresses) {
    struct Case {
        const char* served;
        const char* shown;
    };
    // Escape sequences, C1 controls, bidi overrides and invalid bytes are stripped from an
    // accepted address, keeping the printable rest. A non-https scheme, an empty host or an inner
    // space makes the result empty. A leading ESC is stripped before the scheme is checked.
    for (const Case& c : {
             Case{"https://x.example/d", "https://x.example/d"},
             Case{"HTTPS://x.example/d", "HTTPS://x.example/d"},
             Case{"https://x.example/\x1b]8;;evil\x07" "d\x1b[2J", "https://x.example/]8;;evild[2J"},
             Case{"https://x.example/\xc2\x9b" "31md", "https://x.example/31md"},
             Case{"https://x.example/\xe2\x80\xae" "exe.pdf", "https://x.example/exe.pdf"},
             Case{"https://x.example/\xff", "https://x.example/"},
             Case{"http://x.example/d", ""},
             Case{"ftp://x.example/d", ""},
             Case{"javascript:alert(1)", ""},
             Case{"https:///path-only", ""},
             Case{"https://", ""},
             Case{"https://x.example/ run this", ""},
             Case{"\x1bhttps://x.example/d", "https://x.example/d"},
         }) {
        EXPECT_EQ(safeDownloadURL(c.served), c.shown) << c.served;
    }
    // A rejected address falls back to the update page.
    EXPECT_EQ(FormatUpdateNotice({true, "2.0.0", "http://x.example/d"}, kManifestURL),
              "Dostepna aktualizacja v2.0.0 - sprawdz https://aktualizacje.example.pl/aktualizacja\n");
}

TEST(UpdatePageURL, FromTheManifestHost) {
    // The page keeps the scheme, host and port, drops the path and query, and tolerates
    // surrounding spaces. Text that is not a URL gives an empty string.
    EXPECT_EQ(updatePageURL("https://h.example:8443/version.json"), "https://h.example:8443/aktualizacja");
    EXPECT_EQ(updatePageURL(" https://h.example?x=1 "), "https://h.example/aktualizacja");
    EXPECT_EQ(updatePageURL("nonsense"), "");
}

}  // namespace
}  // namespace valmoro::update
