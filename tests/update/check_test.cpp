// The version check against a local HTTPS server: what counts as an answer, the
// https-only rule across redirects, and the time limits.
#include "update/check.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "update/background.hpp"
#include "update/tls_server.hpp"

namespace valmoro::update {
namespace {

using testing::Reply;
using testing::TlsServer;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// Runs before main and before any thread: the network is prepared as the program
// does it, and a proxy configured on the machine is kept away from 127.0.0.1.
const bool kPrepared = [] {
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    // The lambda returns true only so that these calls can run from a namespace-scope initializer;
    // InitializeNetwork therefore runs once, before any test builds a server or starts a check.
    InitializeNetwork();
    return true;
}();

// A 200 reply with no Location header, and the connection is answered rather than held open.
Reply manifest(const std::string& body) { return Reply{200, body, "", false}; }

// Each test builds its own server through serve. Call serve before trusting, because trusting
// reads the CA file path from server_.
class CheckTest : public ::testing::Test {
protected:
    // These settings trust only the current server's throw-away certificate. The default of 3000
    // ms is the deadline that the silent-server test measures against.
    CheckSettings trusting(std::chrono::milliseconds deadline = std::chrono::milliseconds(3000)) const {
        CheckSettings s;
        s.Deadline = deadline;
        s.CAFile = server_->caFile();
        return s;
    }
    // make_unique builds the new server before the assignment destroys the old one. Each call
    // therefore gets a fresh request list, so requests() counts only the current case.
    void serve(TlsServer::Handler handler) { server_ = std::make_unique<TlsServer>(std::move(handler)); }
    std::unique_ptr<TlsServer> server_;
};

TEST_F(CheckTest, NewerVersionIsAnswered) {
    serve([](const std::string&) {
        return manifest(R"({"latest_version":"v1.0.1","download_url":"https://x.example/d"})");
    });
    // Both the version and the address carry surrounding spaces, so CheckForUpdate must trim them.
    // The User-Agent check below shows the trimmed "1.0.0".
    auto info = CheckForUpdate(" 1.0.0 ", "  " + server_->url("/version.json") + " ", trusting());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->Available);
    EXPECT_EQ(info->LatestVersion, "v1.0.1");
    EXPECT_EQ(info->DownloadURL, "https://x.example/d");
    // A valid answer takes exactly one request, with no second fetch.
    ASSERT_EQ(server_->requests().size(), 1u);
    const std::string request = server_->requests()[0];
    EXPECT_THAT(request, ::testing::StartsWith("GET /version.json HTTP/1.1\r\n"));
    EXPECT_THAT(request, HasSubstr("\r\nUser-Agent: valmoro/1.0.0\r\n"));
}

TEST_F(CheckTest, NothingToReport) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // None of these cases may give an answer. They cover an equal or older version, a non-200
    // status even with a newer version in the body, bodies that are not a JSON object, and a newer
    // manifest placed after 200 KiB of spaces.
    for (const Case& c : {Case{"same version", manifest(R"({"latest_version":"1.0.0"})")},
                          Case{"older version", manifest(R"({"latest_version":"0.9.9"})")},
                          Case{"404", Reply{404, R"({"latest_version":"9.0.0"})", "", false}},
                          Case{"500", Reply{500, R"({"latest_version":"9.0.0"})", "", false}},
                          Case{"malformed JSON", manifest(R"({"latest_version": "9.0.0",)")},
                          Case{"HTML page", manifest("<html>maintenance</html>")},
                          Case{"oversized body", manifest(std::string(200 * 1024, ' ') +
                                                          R"({"latest_version":"9.0.0"})")}}) {
        serve([reply = c.reply](const std::string&) { return reply; });
        EXPECT_FALSE(CheckForUpdate("1.0.0", server_->url("/version.json"), trusting())) << c.name;
        // Even for a 404 or 500 the server sees only one request, so failures are not retried.
        EXPECT_EQ(server_->requests().size(), 1u) << c.name;
    }
}

TEST_F(CheckTest, RedirectsAreFollowedOverHttpsOnly) {
    // The handler captures this so that a redirect can point back at the same server, whose port
    // is known only once the server is running.
    serve([this](const std::string& request) {
        // A 301 to the same server over https is followed, so the second request fetches the
        // manifest.
        if (request.starts_with("GET /old ")) return Reply{301, "", server_->url("/version.json"), false};
        if (request.starts_with("GET /plain ")) {
            // The target is plain http, which the check must refuse to follow. Port 1 ensures
            // nothing would answer there anyway.
            return Reply{302, "", "http://127.0.0.1:1/version.json", false};
        }
        return manifest(R"({"latest_version":"2.0.0"})");
    });
    auto info = CheckForUpdate("1.0.0", server_->url("/old"), trusting());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->LatestVersion, "2.0.0");

    EXPECT_FALSE(CheckForUpdate("1.0.0", server_->url("/plain"), trusting()));
}

TEST_F(CheckTest, RefusesPlainHttpBadAddressesAndUntrustedCertificates) {
    serve([](const std::string&) { return manifest(R"({"latest_version":"2.0.0"})"); });
    std::string plain = server_->url("/version.json");
    // Replacing the first five characters, "https", with "http" gives the same address over plain
    // http.
    plain.replace(0, 5, "http");
    EXPECT_FALSE(CheckForUpdate("1.0.0", plain, trusting()));
    EXPECT_FALSE(CheckForUpdate("1.0.0", "", trusting()));
    EXPECT_FALSE(CheckForUpdate("1.0.0", " \t", trusting()));
    // An unclosed IPv6 bracket makes an address that cannot be parsed.
    EXPECT_FALSE(CheckForUpdate("1.0.0", "https://[::1", trusting()));
    // requests_ holds only requests read after a completed TLS handshake. So none of these four
    // checks sent an HTTPS request with full headers to this server.
    EXPECT_TRUE(server_->requests().empty());

    // The system store does not know the throw-away certificate.
    EXPECT_FALSE(CheckForUpdate("1.0.0", server_->url("/version.json")));
    // Without CAFile, verification against the system store fails during the handshake, so the
    // server records nothing.
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(CheckTest, SilentServerEndsAtTheThreeSecondDeadline) {
    // With Silent set, the server reads the request and then holds the connection open until the
    // server is destroyed.
    serve([](const std::string&) { return Reply{200, "", "", true}; });
    const auto start = Clock::now();
    EXPECT_FALSE(CheckForUpdate("1.0.0", server_->url("/version.json"), trusting()));
    const auto took = Clock::now() - start;
    // The window from 2.5 s to 5 s brackets the 3000 ms default from trusting, with slack for
    // scheduling.
    EXPECT_GE(took, std::chrono::milliseconds(2500));  // ended by the deadline, not by an error
    EXPECT_LT(took, std::chrono::milliseconds(5000));
    // The request was read, so the time was spent waiting for a reply, not connecting.
    EXPECT_EQ(server_->requests().size(), 1u);
}

TEST_F(CheckTest, BackgroundCheckHandsOverItsAnswer) {
    serve([](const std::string&) { return manifest(R"({"latest_version":"1.1.0"})"); });
    // Start runs the check apart from this thread, and Await waits up to the given time for its
    // result.
    auto check = BackgroundCheck::Start("1.0.0", server_->url("/version.json"), trusting());
    auto info = check.Await(std::chrono::seconds(3));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->LatestVersion, "1.1.0");
    // Taken again at once: the answer stays in its slot.
    const auto start = Clock::now();
    // A second Await returns at once with the same stored answer, within 500 ms.
    EXPECT_TRUE(check.Await(std::chrono::seconds(3)));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(CheckTest, RunStopsWaitingForASilentServer) {
    serve([](const std::string&) { return Reply{200, "", "", true}; });
    const auto start = Clock::now();
    {
        auto check = BackgroundCheck::Start("1.0.0", server_->url("/version.json"), trusting());
        // Await gives up after 300 ms with no answer.
        EXPECT_FALSE(check.Await(std::chrono::milliseconds(300)));
    }  // the check is abandoned; it ends at its own deadline
    // Leaving the block does not wait for the check's three-second deadline, which the 1500 ms
    // bound confirms.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace valmoro::update
