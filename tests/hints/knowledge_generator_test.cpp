// The committed knowledge files are exactly what the generator makes from the
// FA(3) schema set and the hand-written texts: no facet in them is typed by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(KnowledgeGenerator, CommittedFilesMatchTheSchema) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const std::string command = std::string("python3 -B '") + VALMORO_SOURCE_DIR +
                                "/tools/knowledge/generate.py' --check --schema-dir '" + VALMORO_SCHEMA_DIR +
                                "' --data-dir '" + VALMORO_SOURCE_DIR + "/src/hints/data'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
