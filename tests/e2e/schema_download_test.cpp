// The set-up of a fresh checkout: with no schema folder at hand, configuring
// (as make run and make test do it) fetches the Ministry's four schema files
// into the build tree and checks each against its pinned digest. A copy of the
// Ministry's folders served by python3's http.server on the loopback stands in
// for its site; nothing here needs the internet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "schema/loader.hpp"
#include "support/sha256.hpp"
#include "validator/temp_folder.hpp"

namespace fs = std::filesystem;
using valmoro::testing::readWholeFile;
using valmoro::testing::RunValmoro;
using valmoro::testing::Sha256Hex;
using valmoro::testing::TempFolder;

namespace {

const fs::path kPublishedSet = VALMORO_SCHEMA_DIR;
const fs::path kFetchScript = fs::path(VALMORO_SOURCE_DIR) / "cmake" / "Fa3Schema.cmake";
const char* const kSchemaFiles[] = {"schemat.xsd", "StrukturyDanych_v10-0E.xsd", "ElementarneTypyDanych_v10-0E.xsd",
                                    "KodyKrajow_v10-0E.xsd"};

// Where the Ministry's site holds each file.
fs::path siteLocation(const std::string& name) {
    return name == "schemat.xsd" ? fs::path("wzor/2025/06/25/13775") / name
                                 : fs::path("xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy") / name;
}

// A copy of the Ministry's folders holding the published set, served over HTTP
// on a free loopback port for the life of the object.
class LocalSite {
public:
    LocalSite() {
        for (const char* name : kSchemaFiles) {
            const fs::path target = root_.path() / siteLocation(name);
            fs::create_directories(target.parent_path());
            valmoro::testing::writeFile(target.string(), readWholeFile(kPublishedSet / name));
        }
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(out[1], 1);
            ::dup2(null, 2);
            ::close(out[0]);
            ::execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                     root_.path().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // "Serving HTTP on 127.0.0.1 port N (http://127.0.0.1:N/) ..."
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        char c = 0;
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0 && ::read(out[0], &c, 1) == 1) {
            line += c;
        }
        ::close(out[0]);
        const std::size_t at = line.find("(http://");
        const std::size_t end = line.find(')', at);
        if (at != std::string::npos && end != std::string::npos) url_ = line.substr(at + 1, end - at - 1);
    }
    LocalSite(const LocalSite&) = delete;
    LocalSite& operator=(const LocalSite&) = delete;
    ~LocalSite() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // "http://127.0.0.1:N/"; empty when the server did not start.
    const std::string& url() const { return url_; }
    fs::path file(const std::string& name) const { return root_.path() / siteLocation(name); }

private:
    TempFolder root_;
    pid_t pid_ = -1;
    std::string url_;
};

// A loopback port bound but not listening: every connection to it is refused.
class ClosedPort {
public:
    ClosedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    ~ClosedPort() { ::close(fd_); }
    const std::string& url() const { return url_; }

private:
    int fd_ = -1;
    std::string url_;
};

struct CommandResult {
    int exitCode = -1;
    // Standard output and error together, each run of white space made one
    // space (CMake wraps and indents its messages).
    std::string output;
};

std::string oneSpaced(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

// Runs `command` through the shell with VALMORO_SCHEMA_SITE set to `site`.
CommandResult runWithSite(const std::string& site, const std::string& command) {
    CommandResult r;
    FILE* p = ::popen(("VALMORO_SCHEMA_SITE='" + site + "' " + command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = ::pclose(p);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.output = oneSpaced(r.output);
    return r;
}

CommandResult fetch(const std::string& site, const fs::path& dest) {
    return runWithSite(site, "'" VALMORO_CMAKE_COMMAND "' -DDEST='" + dest.string() + "' -P '" + kFetchScript.string() + "'");
}

// Configures the whole project in `build` with the given cache settings.
CommandResult configure(const std::string& site, const fs::path& build, const std::vector<std::string>& settings) {
    std::string command = "'" VALMORO_CMAKE_COMMAND "' -S '" VALMORO_SOURCE_DIR "' -B '" + build.string() +
                          "' -G '" VALMORO_CMAKE_GENERATOR "' -DBUILD_TESTING=OFF";
    for (const auto& s : settings) command += " '-D" + s + "'";
    return runWithSite(site, command);
}

// The names a folder holds, for messages and for "nothing was left behind".
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

TEST(SchemaDownload, FetchedSetIsThePublishedOneAndValidatesTheSame) {
    const LocalSite site;
    ASSERT_FALSE(site.url().empty());
    const TempFolder work;
    const fs::path dest = work.path() / "fa3-schema";

    const auto r = fetch(site.url(), dest);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* name : {"schemat.xsd", "StrukturyDanych_v10-0E.xsd", "ElementarneTypyDanych_v10-0E.xsd",
                             "KodyKrajow_v10-0E.xsd", "CHECKSUM.sha256"}) {
        EXPECT_EQ(readWholeFile(dest / name), readWholeFile(kPublishedSet / name)) << name;
    }
    EXPECT_EQ(entries(work.path()), std::vector<std::string>{"fa3-schema"});
    std::string error;
    EXPECT_TRUE(valmoro::schema::LoadFolder(dest.string(), valmoro::schema::SchemaSource::Option, &error)) << error;

    // The fetched set gives the built-in set's findings, schema errors included.
    const std::string examples = std::string(VALMORO_SOURCE_DIR) + "/examples";
    const std::vector<std::string> run{"validate",  "--no-update-check", "--reference-date", "2026-12-31",
                                       "--format", "json",              examples};
    std::vector<std::string> withFolder = run;
    withFolder.insert(withFolder.begin() + 2, {"--schema", dest.string()});
    const valmoro::testing::ChildOptions embedded{"", "", {"KSEF_SCHEMA_PATH=", "USERPROFILE=", "HOME="}, false};
    const auto builtIn = RunValmoro(run, embedded);
    const auto fetched = RunValmoro(withFolder, embedded);
    ASSERT_EQ(builtIn.exitCode, 1) << builtIn.err;
    ASSERT_EQ(fetched.exitCode, 1) << fetched.err;
    const auto builtInReport = nlohmann::json::parse(builtIn.out);
    const auto fetchedReport = nlohmann::json::parse(fetched.out);
    EXPECT_EQ(builtInReport["results"][0]["errors"][0]["code"], "FA3-XSD-E001");
    EXPECT_EQ(fetchedReport["results"], builtInReport["results"]);
    EXPECT_EQ(fetchedReport["ruleset_sha256"], builtInReport["ruleset_sha256"]);

    // A folder that holds the pinned set is kept: no download, the site may be gone.
    const ClosedPort gone;
    const auto again = fetch(gone.url(), dest);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("downloaded earlier"), std::string::npos) << again.output;
}

// Every failure stops with a non-zero exit code and a message naming what went
// wrong, and leaves no folder (nor a half one) behind.
TEST(SchemaDownload, FailuresStopAndLeaveNothingBehind) {
    const LocalSite site;
    ASSERT_FALSE(site.url().empty());
    const ClosedPort closed;
    std::string changed = readWholeFile(site.file("KodyKrajow_v10-0E.xsd"));
    changed.insert(changed.size() / 2, " ");
    const std::string pinned = Sha256Hex(readWholeFile(kPublishedSet / "KodyKrajow_v10-0E.xsd"));

    struct Case {
        std::string what;
        std::string site;
        std::string removeFromSite;  // before this case runs; empty: none
        std::vector<std::string> expected;
    };
    const std::string typesUrl = site.url() + "xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/";
    const Case cases[] = {
        {"a changed file", site.url(), "",
         {"The FA(3) schema file KodyKrajow_v10-0E.xsd downloaded from " + typesUrl + "KodyKrajow_v10-0E.xsd",
          "expected SHA-256 " + pinned, "found SHA-256 " + Sha256Hex(changed)}},
        {"a file the site does not have", site.url(), "StrukturyDanych_v10-0E.xsd",
         {"Could not download the FA(3) schema file StrukturyDanych_v10-0E.xsd from " + typesUrl +
              "StrukturyDanych_v10-0E.xsd: The requested URL returned error: 404"}},
        {"an unreachable site", closed.url(), "",
         {"Could not download the FA(3) schema file schemat.xsd from " + closed.url() +
              "/wzor/2025/06/25/13775/schemat.xsd: Couldn't connect to server",
          "set the environment variable VALMORO_SCHEMA_SITE to its address",
          "configure with -DVALMORO_SCHEMA_DIR=<folder>"}},
    };
    valmoro::testing::writeFile(site.file("KodyKrajow_v10-0E.xsd").string(), changed);
    for (const Case& c : cases) {
        if (!c.removeFromSite.empty()) fs::remove(site.file(c.removeFromSite));
        const TempFolder work;
        const auto r = fetch(c.site, work.path() / "fa3-schema");
        EXPECT_NE(r.exitCode, 0) << c.what;
        for (const auto& text : c.expected) {
            EXPECT_NE(r.output.find(text), std::string::npos) << c.what << ": " << text << "\n" << r.output;
        }
        EXPECT_TRUE(entries(work.path()).empty()) << c.what;
    }
}

// Configuring downloads only when VALMORO_SCHEMA_DIR lacks the set and a
// download folder is given (make's way); plain cmake never downloads.
TEST(SchemaDownload, ConfigureFetchesOnlyWhatIsMissing) {
    const LocalSite site;
    ASSERT_FALSE(site.url().empty());
    const ClosedPort closed;
    const TempFolder work;
    const fs::path download = work.path() / "fa3-schema";
    const std::string absent = (work.path() / "no-schema-here").string();

    // The folder holds the set (a checkout beside the shared folder, as in CI).
    auto r = configure(closed.url(), work.path() / "beside",
                       {"VALMORO_SCHEMA_DIR=" + kPublishedSet.string(), "VALMORO_SCHEMA_DOWNLOAD_DIR=" + download.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(download));

    // Plain cmake without the set stops and says how to get it.
    r = configure(site.url(), work.path() / "plain", {"VALMORO_SCHEMA_DIR=" + absent});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("FA(3) schema file 'schemat.xsd' not found in VALMORO_SCHEMA_DIR='" + absent + "'"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(download));

    // A fresh checkout: the set is fetched and the build is pointed at it.
    const fs::path fresh = work.path() / "fresh";
    r = configure(site.url(), fresh,
                  {"VALMORO_SCHEMA_DIR=" + absent, "VALMORO_SCHEMA_DOWNLOAD_DIR=" + download.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readWholeFile(download / "schemat.xsd"), readWholeFile(kPublishedSet / "schemat.xsd"));
    EXPECT_NE(readWholeFile(fresh / "CMakeCache.txt").find("VALMORO_SCHEMA_DIR:PATH=" + download.string() + "\n"),
              std::string::npos);
}

// A schema folder named to the build is embedded as it is, but one that is not
// the published set is named at configure time, file by file, since valmoro
// reports whatever it embeds under the official ruleset's name.
TEST(SchemaDownload, ConfigureWarnsOfANamedFolderThatIsNotThePublishedSet) {
    const ClosedPort closed;
    const TempFolder work;
    struct Case {
        std::string what;
        std::vector<std::string> changed;  // files given a comment more than the published ones
    };
    const Case cases[] = {
        {"the published set", {}},
        {"two files changed", {"schemat.xsd", "KodyKrajow_v10-0E.xsd"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = work.path() / ("set-" + std::to_string(++n));
        fs::create_directories(folder);
        std::string list;
        for (const char* name : kSchemaFiles) {
            std::string bytes = readWholeFile(kPublishedSet / name);
            if (std::find(c.changed.begin(), c.changed.end(), name) != c.changed.end()) bytes += "<!-- local -->\n";
            valmoro::testing::writeFile((folder / name).string(), bytes);
            list += Sha256Hex(bytes) + "  " + name + "\n";
        }
        valmoro::testing::writeFile((folder / "CHECKSUM.sha256").string(), list);

        const auto r = configure(closed.url(), work.path() / ("build-" + std::to_string(n)),
                                 {"VALMORO_SCHEMA_DIR=" + folder.string()});
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.output;
        const bool warned = r.output.find("differs from the Ministry's published set") != std::string::npos;
        EXPECT_EQ(warned, !c.changed.empty()) << c.what << ": " << r.output;
        for (const char* name : kSchemaFiles) {
            const bool isChanged = std::find(c.changed.begin(), c.changed.end(), name) != c.changed.end();
            const std::string line = std::string(name) + ": expected SHA-256 " +
                                     Sha256Hex(readWholeFile(kPublishedSet / name)) + ", found " +
                                     Sha256Hex(readWholeFile(folder / name));
            EXPECT_EQ(r.output.find(line) != std::string::npos, isChanged) << c.what << ": " << line << "\n" << r.output;
        }
        if (warned) {
            EXPECT_NE(r.output.find("under the official ruleset's name (FA3_XSD_2026-01-25_v1.0.0)"), std::string::npos)
                << r.output;
        }
    }
}

}  // namespace
