// Version parsing and the newer-than comparison behind the update notice.
#include "update/semver.hpp"

#include <gtest/gtest.h>

namespace valmoro::update {
namespace {

TEST(ParseSemver, AcceptedForms) {
    struct Case {
        const char* text;
        int64_t major, minor, patch;
    };
    // Accepted forms include surrounding white space and one v or V prefix. A sign may precede
    // each part as long as the value is not negative, so "+1.-0.007" reads as 1.0.7. Leading zeros
    // and INT64_MAX as a part are also accepted.
    for (const Case& c : {Case{"1.2.3", 1, 2, 3}, Case{" v1.2.3\n", 1, 2, 3}, Case{"V0.0.0", 0, 0, 0},
                          Case{"vV1.0.0", 1, 0, 0}, Case{"+1.-0.007", 1, 0, 7},
                          Case{"9223372036854775807.0.0", INT64_MAX, 0, 0}}) {
        auto v = parseSemver(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->Major, c.major) << c.text;
        EXPECT_EQ(v->Minor, c.minor) << c.text;
        EXPECT_EQ(v->Patch, c.patch) << c.text;
    }
}

TEST(ParseSemver, RejectedForms) {
    // Rejected forms: other than three parts, pre-release or build suffixes, empty parts, a
    // negative value, a lone sign, inner spaces, two prefixes, a hex part, trailing words, and one
    // above INT64_MAX.
    for (const char* text : {"", "1.0", "1.0.0.1", "1.2.3-beta", "1.2.3+build", "1..3", "1.2.", ".1.2", "-1.0.0",
                             "1.+.0", "1. 2.3", "Vv1.0.0", "x1.0.0", "9223372036854775808.0.0", "1.0.0 (test)",
                             "0x1.0.0"}) {
        EXPECT_FALSE(parseSemver(text)) << text;
    }
}

TEST(IsNewerSemver, Table) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Parts compare as numbers, not text, so 1.10.0 is newer than 1.9.9. If either side fails to
    // parse, the result is false.
    for (const Case& c : {Case{"1.0.1", "1.0.0", true}, Case{"v1.0.1", "1.0.0", true},
                          Case{"1.0.0", "1.0.0", false}, Case{"1.0.0", "v1.0.0", false},
                          Case{"1.10.0", "1.9.9", true}, Case{"2.0.0", "1.99.99", true},
                          Case{"1.9.9", "1.10.0", false}, Case{"0.9.0", "1.0.0", false},
                          Case{"1.0.0.1", "1.0.0", false}, Case{"1.0", "0.0.1", false},
                          Case{"1.0.1", "garbage", false}}) {
        EXPECT_EQ(isNewerSemver(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace valmoro::update
