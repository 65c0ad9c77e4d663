/*
 * Checks searching, copying and adding on symbol lists ended by a negative value and on zero-ended
 * int lists, and single bits of a flag byte.
 */
#include <gtest/gtest.h>

#include "core/id_lists.h"

namespace {

TEST(IdLists, IndexCopyAndAdd)
{
    SymbolId list[] = {5, 7, -1};
    struct Case {
        const SymbolId *list;
        SymbolId v;
        int expected;
    } cases[] = {{list, 7, 1}, {list, 5, 0}, {list, 9, -1}, {nullptr, 7, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(id_list_index(c.list, c.v), c.expected) << c.v;

    SymbolId src[] = {1, 2, 3, -5, 9}, dst[5] = {0, 0, 0, 0, 0};
    // The copy ends with the first negative value, here -5, which is copied but not counted.
    EXPECT_EQ(idseq_copy_n(dst, src, 5), 3);
    EXPECT_EQ(dst[3], -5);
    EXPECT_EQ(idseq_copy_n(dst, src, 2), 2);

    SymbolId grow[4] = {4, -1};
    EXPECT_EQ(id_list_add_unique(grow, 4), 0);
    // Here -1 means the value was added, not a failure.
    EXPECT_EQ(id_list_add_unique(grow, 6), -1);
    EXPECT_EQ(grow[1], 6);
    EXPECT_EQ(grow[2], -1);
    int32_t ints[4] = {100000, 0};
    EXPECT_EQ(int_list_add_unique(ints, 100000), 0);
    EXPECT_EQ(int_list_add_unique(ints, 7), -1);
    EXPECT_EQ(ints[1], 7);
}

TEST(FlagBits, SetAndTest)
{
    uint8_t b = 0;
    set_flag_bit(&b, 0, 1);
    set_flag_bit(&b, 7, 1);
    // Bit 0 is 0x01 and bit 7 is 0x80.
    EXPECT_EQ(b, 0x81);
    EXPECT_EQ(test_flag_bit(b, 7), 1);
    EXPECT_EQ(test_flag_bit(b, 3), 0);
    set_flag_bit(&b, 7, 0);
    EXPECT_EQ(b, 0x01);
}

}  // namespace
