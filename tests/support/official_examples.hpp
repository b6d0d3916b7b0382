// The Ministry's example invoices are not part of the project: they are read
// from VALMORO_EXAMPLES_DIR. On a checkout without that folder the tests that
// read them are skipped, naming the folder, so that the rest still runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace valmoro::testing {

// The folder holds the examples when their first one is there, the same
// check configuring makes before it warns that these tests will be skipped.
inline bool OfficialExamplesPresent() {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(VALMORO_EXAMPLES_DIR) / "FA_3_Przykład_1.xml", ec);
}

}  // namespace valmoro::testing

// Ends the current test as skipped when the examples are missing; for a test
// body, a fixture's SetUp or a helper returning nothing.
#define SKIP_WITHOUT_OFFICIAL_EXAMPLES()                                                            \
    if (::valmoro::testing::OfficialExamplesPresent()) {                                           \
    } else                                                                                          \
        GTEST_SKIP() << "the Ministry's example invoices are not in " VALMORO_EXAMPLES_DIR           \
                        " (configure with -DVALMORO_EXAMPLES_DIR=<folder holding them> to run this test)"
