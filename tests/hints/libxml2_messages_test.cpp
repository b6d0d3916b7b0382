// The messages the hint tests feed in are libxml2's own: each change to an
// official example invoice, validated by xmllint against a local copy of the
// FA(3) schema set, yields exactly the recorded message as its first error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "hints/libxml2_cases.hpp"
#include "support/official_examples.hpp"

namespace fs = std::filesystem;

namespace valmoro::hints {
namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The published files import each other from their web addresses; the local
// copies point at their siblings instead.
void copySchemaSet(const fs::path& to) {
    const std::string remote = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/";
    for (const char* name : {"schemat.xsd", "StrukturyDanych_v10-0E.xsd", "ElementarneTypyDanych_v10-0E.xsd",
                             "KodyKrajow_v10-0E.xsd"}) {
        std::string text = readFile(fs::path(VALMORO_SCHEMA_DIR) / name);
        for (std::size_t at = text.find("schemaLocation=\"" + remote); at != std::string::npos;
             at = text.find("schemaLocation=\"" + remote, at)) {
            text.erase(at + 16, remote.size());
        }
        writeFile(to / name, text);
    }
}

std::string runCapturingOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
            out.append(buf, n);
        }
        pclose(pipe);
    }
    return out;
}

TEST(Libxml2Messages, RecordedMessagesAreWhatLibxml2Reports) {
    SKIP_WITHOUT_OFFICIAL_EXAMPLES();
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    }
    char pattern[] = "/tmp/valmoro-hints-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir(pattern);
    copySchemaSet(dir);

    const auto& cases = testdata::libxmlCases();
    std::string files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string invoice = readFile(fs::path(VALMORO_EXAMPLES_DIR) / cases[i].example);
        auto at = invoice.find(cases[i].from);
        ASSERT_NE(at, std::string::npos) << cases[i].name;
        invoice.replace(at, cases[i].from.size(), cases[i].to);
        const fs::path file = dir / ("case" + std::to_string(i) + ".xml");
        writeFile(file, invoice);
        files += " '" + file.string() + "'";
    }
    const std::string output =
        runCapturingOutput("xmllint --noout --schema '" + (dir / "schemat.xsd").string() + "'" + files + " 2>&1");

    // "<file>:<line>: element X: Schemas validity error : <message>", first per file.
    std::map<std::string, std::string> firstMessage;
    std::istringstream lines(output);
    const std::string marker = "Schemas validity error : ";
    for (std::string line; std::getline(lines, line);) {
        auto m = line.find(marker);
        if (m != std::string::npos) {
            firstMessage.emplace(line.substr(0, line.find(':')), line.substr(m + marker.size()));
        }
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string file = (dir / ("case" + std::to_string(i) + ".xml")).string();
        EXPECT_EQ(firstMessage[file], cases[i].message) << cases[i].name;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace valmoro::hints
