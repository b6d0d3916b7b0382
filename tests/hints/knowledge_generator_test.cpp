// The committed knowledge files are exactly what the generator makes from the
// FA(3) schema set and the hand-written texts: no facet in them is typed by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/command_output.hpp"
#include "validator/temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

bool havePython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

TEST(KnowledgeGenerator, CommittedFilesMatchTheSchema) {
    if (!havePython()) GTEST_SKIP() << "python3 is not installed";
    const std::string command = std::string("python3 -B '") + VALMORO_SOURCE_DIR +
                                "/tools/knowledge/generate.py' --check --schema-dir '" + VALMORO_SCHEMA_DIR +
                                "' --data-dir '" + VALMORO_SOURCE_DIR + "/src/hints/data'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Without --schema-dir the generator reads the set the build embeds: the
// folder beside the checkout, else the one make downloaded into build/. A
// checkout is copied (the generator and its data) into a folder of its own,
// with the schema set in one place or the other, or nowhere.
TEST(KnowledgeGenerator, FindsTheSchemaSetTheBuildUses) {
    if (!havePython()) GTEST_SKIP() << "python3 is not installed";
    struct Case {
        std::string what;
        std::string setAt;  // relative to the checkout; empty: no set anywhere
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"beside the checkout", "../shared/fa3-schema", 0, ""},
        {"downloaded by make", "build/fa3-schema", 0, ""},
        {"nowhere", "", 2, "no FA(3) schema set in "},
    };
    for (const Case& c : cases) {
        const valmoro::testing::TempFolder work;
        const fs::path checkout = work.path() / "valmoro";
        const fs::path source = VALMORO_SOURCE_DIR;
        fs::create_directories(checkout / "tools");
        fs::create_directories(checkout / "src" / "hints");
        fs::copy(source / "tools" / "knowledge", checkout / "tools" / "knowledge", fs::copy_options::recursive);
        fs::copy(source / "src" / "hints" / "data", checkout / "src" / "hints" / "data", fs::copy_options::recursive);
        if (!c.setAt.empty()) {
            fs::create_directories(checkout / c.setAt);
            fs::copy(VALMORO_SCHEMA_DIR, checkout / c.setAt, fs::copy_options::recursive);
        }
        const std::string command = "python3 -B '" + (checkout / "tools" / "knowledge" / "generate.py").string() +
                                    "' --check 2>&1; echo \"exit $?\"";
        const std::string out = valmoro::testing::CommandOutput(command);
        EXPECT_NE(out.find("exit " + std::to_string(c.exitCode) + "\n"), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
        if (c.setAt.empty()) {
            // The message names both places it looked and how to fill one.
            EXPECT_NE(out.find((work.path() / "shared" / "fa3-schema").string()), std::string::npos) << out;
            EXPECT_NE(out.find((checkout / "build" / "fa3-schema").string()), std::string::npos) << out;
            EXPECT_NE(out.find("--schema-dir"), std::string::npos) << out;
        }
    }
}

}  // namespace
