/*
 * Exercises helpers on symbol lists that end with a negative value: search, intersection, prefix
 * filters, slot lookup and adding without duplicates. Inputs are built with their own -1, and
 * outputs are read back up to the end mark and compared whole, so a misplaced end mark shows. The
 * fixture resets the shared symbol state before each test, since names become ids through sym.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analysis/list_helpers.h"
#include "tests/core/fs_support.h"

namespace {

class ListHelpers : public ::testing::Test {
  protected:
    void SetUp() override { fs_test_reset(); }
};

std::vector<SymbolId> ids(std::initializer_list<const char *> names)
{
    std::vector<SymbolId> v;
    for (const char *n : names)
        v.push_back(sym(n));
    v.push_back(-1);
    return v;
}

std::vector<SymbolId> until_end(const SymbolId *list)
{
    std::vector<SymbolId> v;
    while (*list >= 0)
        v.push_back(*list++);
    v.push_back(-1);
    return v;
}

TEST_F(ListHelpers, FindAndIntersect)
{
    SymbolId list[] = {5, 7, -1};
    EXPECT_EQ(list_find_value(list, 7), 1);
    EXPECT_EQ(list_find_value(list, 9), -1);
    EXPECT_EQ(list_find_value(nullptr, 7), -1);
    SymbolId a[] = {1, 2, 3, -1}, b[] = {2, 2, 3, 4, -1}, none[] = {8, -1}, out[16];
    // Duplicates of the second list stay, giving 2, 2, 3 and a count of 3; an empty outcome
    // returns -1, not 0.
    EXPECT_EQ(list_intersect_values(a, b, out, 16), 3);
    EXPECT_EQ(until_end(out), (std::vector<SymbolId>{2, 2, 3, -1}));
    EXPECT_EQ(list_intersect_values(a, none, out, 16), -1);
    EXPECT_EQ(out[0], -1);
    // The room of 2 includes the end mark, which leaves space for one value.
    EXPECT_EQ(list_intersect_values(a, b, out, 2), 1);  // capacity bounds the output
}

TEST_F(ListHelpers, Prefixes)
{
    std::vector<SymbolId> table = ids({"SUB", "DO"});
    std::vector<SymbolId> query = ids({"SUBCAT", "DOB", "IOB", "SUB", "DO"});
    SymbolId out[8];
    // SUBCAT and DOB begin with SUB and DO, IOB with neither. Mind the argument order: the output
    // is second here and third in list_drop_prefixed.
    EXPECT_EQ(list_keep_prefixed(table.data(), out, query.data()), 1);
    EXPECT_EQ(until_end(out), ids({"SUBCAT", "DOB", "SUB", "DO"}));
    EXPECT_EQ(list_drop_prefixed(table.data(), query.data(), out), 1);
    EXPECT_EQ(until_end(out), ids({"IOB"}));
    std::vector<SymbolId> only_sub = ids({"SUB"});
    EXPECT_EQ(list_drop_prefixed(query.data(), only_sub.data(), out), -1);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(list_keep_prefixed(nullptr, out, query.data()), -1);
    EXPECT_EQ(out[0], -1);
}

TEST_F(ListHelpers, SlotPosition)
{
    // expected is an index into roles. In the last case DOB is present, yet the ECAT before it
    // makes the result -1.
    struct Case {
        std::vector<SymbolId> roles;
        int column;
        int expected;
    } cases[] = {
        {ids({"SUB", "DOB", "PREP"}), 2, 1},
        {ids({"SUB", "DOB", "PREP"}), 3, 2},
        {ids({"SUB", "DOB"}), 5, -1},
        {ids({"SUB", "ECAT", "DOB"}), 2, -1},  // a value that is no role
    };
    for (const Case &c : cases)
        EXPECT_EQ(list_slot_position(c.roles.data(), c.column), c.expected) << c.column;
}

TEST_F(ListHelpers, AddUnique)
{
    SymbolId list[100] = {-1};
    for (SymbolId v = 0; v < 99; v++)
        ASSERT_EQ(list_add_unique(list, v), 1);
    EXPECT_EQ(list_add_unique(list, 5), 1);       // present
    EXPECT_EQ(list_add_unique(list, 500), -100);  // 99 values and the end fill it
    EXPECT_EQ(list_find_value(list, 500), -1);

    static SymbolId big[1000] = {-1};
    // This variant returns the index of the value, new or already present, where list_add_unique
    // returns 1 for both.
    EXPECT_EQ(list_add_unique_1000(big, 40), 0);
    EXPECT_EQ(list_add_unique_1000(big, 41), 1);
    EXPECT_EQ(list_add_unique_1000(big, 40), 0);

    SymbolId first[8] = {1, 2, -1}, second[] = {2, 3, 4, -1};
    EXPECT_EQ(list_merge_unique(first, second), 1);
    EXPECT_EQ(until_end(first), (std::vector<SymbolId>{1, 2, 3, 4, -1}));
}

}  // namespace
