#include <gtest/gtest.h>

#include "builtins/value_sets.h"
#include "tests/core/fs_support.h"

namespace {

TEST(FeatEqual, Cases)
{
    fs_test_reset();
    struct Case {
        const char *x;
        const char *y;
        int expected;
    } cases[] = {
        {"#A.{a,b}", "#A.{b,a}", 1},
        {"#A.{a,a}", "#A.{a,b}", -1},  // mutual inclusion fails
        {"#A.{a}", "#A.{a,a}", -1},    // the same values, not the same count
        {"#A.{a}", "#A.{S.{a}}", -1},  // own values on one side only
        {"#A.{}", "#A.{}", 1},
        {"#A.{a,S.{x}}", "#A.{a,S.{x}}", 1},
        {"#A.{a,S.{x}}", "#A.{a,S.{y}}", -1},
        {"#A.{a,S.{x}}", "#A.{a,S.{x},T.{y}}", -1},
        {"#A.{a,S.{x},T.{}}", "#A.{a,S.{x}}", 1},  // a sub-node without value is absent
        {"#A.{a,S.{T.{x}}}", "#A.{a,S.{T.{x}}}", 1},
        {"#A.{a,S.{T.{x}}}", "#A.{a,S.{T.{z}}}", -1},
        {"#A.{a}", "#B.{a}", 1},  // the attributes themselves are not compared
    };
    for (const Case &c : cases) {
        FeatureNode *x = parse_nodes(c.x), *y = parse_nodes(c.y);
        EXPECT_EQ(feat_equal(x, y), c.expected) << c.x << " = " << c.y;
        EXPECT_EQ(feat_equal(y, x), c.expected) << c.y << " = " << c.x;
    }
    EXPECT_EQ(feat_equal(nullptr, nullptr), 1);
    EXPECT_EQ(feat_equal(parse_nodes("#A.{a}"), nullptr), -1);
    fs_pools_clear();
}

}  // namespace
