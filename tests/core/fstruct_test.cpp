/*
 * Checks the pools behind feature structures by driving their global counters, often setting a
 * counter directly so that a limit is only a few calls away. The globals outlive each test, so the
 * fixture resets them before it and clears them after it. Most tests fill a pool up to its edge
 * and check the request that no longer fits. Several then reset to saved marks and check that the
 * pool hands out memory again.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/abort_hooks.h"
#include "core/fsops.h"
#include "platform/message_box.h"
#include "tests/core/fs_support.h"

namespace {

class Pools : public ::testing::Test {
  protected:
    void SetUp() override { fs_test_reset(); }
    void TearDown() override { fs_pools_clear(); }
};

TEST_F(Pools, StructurePoolLimit)
{
    for (int i = 0; i < 1598; i++)
        ASSERT_NE(fs_new(), nullptr) << i;
    EXPECT_EQ(fs_new(), nullptr);
    PoolMarks m;
    // The marks are taken with the structure pool full, yet the reset makes room: structures are
    // not kept across it, unlike nodes and values below the marks.
    pool_marks_save(&m);
    ASSERT_EQ(pool_reset_to_marks(&m), 1);
    FeatureStruct *fs = fs_new();
    ASSERT_NE(fs, nullptr);
    for (FeatureNode *h : fs->heads)
        EXPECT_EQ(h, nullptr);
}

// A refused heap block: the box, the memory line and the abort hooks.
TEST_F(Pools, RefusedHeapBlockCallsTheAbortHooks)
{
    // With no block held and the static nodes used up, the next node has to ask fs_heap_block for
    // memory.
    fs_node_blocks_free();
    for (int i = 0; i < FS_STATIC_NODES; i++)
        ASSERT_NE(fs_node_alloc(), nullptr);
    FeatureNode *(*heap)() = fs_heap_block;
    fs_heap_block = [] { return static_cast<FeatureNode *>(nullptr); };
    int calls = abort_hook_calls;
    box_reset();
    testing::internal::CaptureStdout();
    EXPECT_EQ(fs_node_alloc(), nullptr);
    EXPECT_EQ(fs_node_alloc_n(2), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    // Put back before the checks, since a failed ASSERT returns at once and would leave the
    // refusing function to later tests.
    fs_heap_block = heap;
    EXPECT_EQ(abort_hook_calls, calls + 2);
    EXPECT_NE(out.find("メモリの確保に失敗しました。\n"), std::string::npos);
    ASSERT_NE(box_last(), nullptr);
    EXPECT_EQ(std::string(box_last()->text), "メモリの取得に失敗しました。");
}

// Made nodes are the static ones in order, from the first even before the
// pool was ever set, then the heap blocks'; a reset to the marks gives the
// same nodes again.
TEST_F(Pools, MadeNodesComeInOrder)
{
    fs_node_pool.static_next = fs_node_pool.static_end = nullptr;  // never set
    FeatureNode *first = fs_node_make(5, nullptr);
    EXPECT_EQ(first, fs_node_pool.static_nodes);
    EXPECT_EQ(fs_node_make(6, nullptr), first + 1);
    EXPECT_EQ(fs_static_used(), 2);
    PoolMarks m;
    pool_marks_save(&m);
    // Skips to the last static node, so value 7 takes it and value 8 opens the first heap block.
    fs_static_set_used(FS_STATIC_NODES - 1);
    EXPECT_EQ(fs_node_make(7, nullptr), fs_node_pool.static_nodes + FS_STATIC_NODES - 1);
    FeatureNode *heap = fs_node_make(8, nullptr);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap, fs_node_pool.blocks[0]);
    EXPECT_EQ(heap->attr, 8);
    EXPECT_EQ(fs_static_used(), FS_STATIC_NODES);
    ASSERT_EQ(pool_reset_to_marks(&m), 1);
    // Two static nodes were in use when the marks were saved, so the next one is first + 2.
    EXPECT_EQ(fs_node_make(9, nullptr), first + 2);
}

TEST_F(Pools, NodesComeFromStaticThenHeapBlocks)
{
    for (int i = 0; i < FS_STATIC_NODES; i++)
        ASSERT_NE(fs_node_alloc(), nullptr);
    EXPECT_EQ(fs_node_pool.current_block, -1);
    FeatureNode *heap = fs_node_alloc();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap, fs_node_pool.blocks[0]);
    // Starts at 1 because the first node of block 0 was taken just above.
    for (int i = 1; i < FS_BLOCK_NODES * FS_MAX_BLOCKS; i++)
        ASSERT_NE(fs_node_alloc(), nullptr) << i;
    pool_error = 0;
    EXPECT_EQ(fs_node_alloc(), nullptr);
    EXPECT_EQ(pool_error, -100);
    EXPECT_EQ(fs_node_alloc(), nullptr);  // stays exhausted

    // The per-sentence reset reuses the blocks; freeing gives them back.
    PoolMarks m = {0, 0, sym_table.next_id, sym_table.name_fill, sym_table.seq_fill};
    // The symbol marks are the table's present fills, so this reset drops nodes but no symbols.
    ASSERT_EQ(pool_reset_to_marks(&m), 1);
    EXPECT_EQ(pool_error, 0);
    EXPECT_NE(fs_node_alloc(), nullptr);
    fs_node_blocks_free();
    for (FeatureNode *b : fs_node_pool.blocks)
        EXPECT_EQ(b, nullptr);
}

TEST_F(Pools, ConsecutiveNodes)
{
    fs_static_set_used(FS_STATIC_NODES - 2);
    // Only two static nodes are left and a run must lie in one piece, so all three come from block
    // 0.
    FeatureNode *p = fs_node_alloc_n(3);  // does not fit the static part
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, fs_node_pool.blocks[0]);
    EXPECT_EQ(fs_node_pool.block_counts[0], 3);
    EXPECT_EQ(fs_node_alloc_n(FS_BLOCK_NODES + 1), nullptr);
}

TEST_F(Pools, ValuePoolWriters)
{
    SymbolId list[] = {5, 6, 7, -1};
    // Three values and the -1 take the last four places, which leaves the fill one past
    // VALUE_POOL_LAST.
    value_pool.fill = VALUE_POOL_LAST - 3;
    SymbolId *copy = vp_copy_list(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[2], 7);
    EXPECT_EQ(copy[3], -1);
    EXPECT_EQ(value_pool.fill, VALUE_POOL_LAST + 1);
    int before = value_pool.fill;
    EXPECT_EQ(vp_copy_list(list), nullptr);
    EXPECT_EQ(value_pool.fill, before);  // a list that does not fit leaves the fill
    value_pool.fill = VALUE_POOL_LAST - 1;
    SymbolId one[] = {9, -1};
    EXPECT_NE(vp_copy_list(one), nullptr);
}

TEST_F(Pools, MarksRestoreEverything)
{
    // Start-up data: a structure's nodes and values and a temporary symbol.
    FeatureNode *startup = parse_nodes("#A.{STARTUPVALUE}");
    ASSERT_NE(startup, nullptr);
    pool_marks_save(&pool_marks);
    PoolMarks before = pool_marks;

    // Repeated rounds show that the same marks serve for one reset after another.
    for (int sentence = 0; sentence < 3; sentence++) {
        FeatureStruct *fs = parse_fs("#S.{x,y}#A.{SENTENCEVALUE}");
        ASSERT_NE(fs, nullptr);
        SymbolId id;
        ASSERT_EQ(pool_reset_to_marks(&pool_marks), 1);
        EXPECT_EQ(value_pool.fill, before.value_fill);
        EXPECT_EQ(fs_static_used(), before.static_nodes);
        EXPECT_EQ(sym_table.next_id, before.next_id);
        EXPECT_EQ(sym_table.name_fill, before.name_fill);
        EXPECT_EQ(fs_struct_pool.fill, 0);
        EXPECT_EQ(sym_lookup("SENTENCEVALUE", &id), -100);
        EXPECT_EQ(sym_lookup("STARTUPVALUE", &id), 1);
        EXPECT_EQ(node_text(startup), "A.{STARTUPVALUE}");
    }
}

TEST_F(Pools, NodeHasValue)
{
    struct Case {
        const char *text;
        int expected;
    } cases[] = {
        {"#A.{x}", 1},         {"#A.{S.{x}}", 1},     {"#A.{S.{}}", -1},
        {"#A.{S.{T.{}}}", -1}, {"#A.{S.{T.{y}}}", 1},
    };
    // The search goes down through nested nodes: S.{T.{y}} counts because of y, while S.{T.{}}
    // ends in nothing and gives -1.
    for (const Case &c : cases)
        EXPECT_EQ(fs_node_has_value(parse_nodes(c.text)), c.expected) << c.text;
    SymbolId empty[] = {-1};
    FeatureNode n = {nullptr, nullptr, empty, sym("A"), 0};
    EXPECT_EQ(fs_node_has_value(&n), -1);
    EXPECT_EQ(fs_node_has_value(nullptr), -1);
}

}  // namespace
