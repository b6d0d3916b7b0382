/*
 * Checks that mergeExitCode folds per-file exit codes by a fixed ranking that no file order can
 * change.
 */
#include "cmd/exit_codes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using valmoro::cmd::mergeExitCode;

TEST(ExitCodeMerge, PriorityIsSchemaThenIoThenStructuralThenRules) {
    struct Case {
        int current, next, merged;
    };
    // Ranking read from these rows: 11 over 12 over 1 over 2 over 0, while 10 and 130 never
    // replace the current code.
    const Case cases[] = {
        {0, 2, 2},  {2, 1, 1},   {1, 2, 1},  {1, 12, 12}, {12, 1, 12}, {12, 11, 11},
        {11, 12, 11}, {11, 0, 11}, {2, 0, 2}, {0, 10, 0},  {2, 130, 2}, {0, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(mergeExitCode(c.current, c.next), c.merged) << c.current << "+" << c.next;
}

TEST(ExitCodeMerge, OrderOfFilesDoesNotMatter) {
    std::vector<int> codes{0, 2, 1, 0, 12, 2, 1};
    std::sort(codes.begin(), codes.end());
    // Sorting first lets next_permutation visit every order, and each order must fold to 12.
    do {
        int merged = 0;
        for (int c : codes) merged = mergeExitCode(merged, c);
        ASSERT_EQ(merged, 12);
    } while (std::next_permutation(codes.begin(), codes.end()));
}

}  // namespace
