// Pools of the engine's feature structures, nodes and value lists.
#include "core/fstruct.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/abort_hooks.h"
#include "platform/message_box.h"

namespace {

// Hands out the engine's structures and nodes from fixed arrays by raising fill counts; a node
// request that no longer fits the static array goes to heap blocks. The counts alone say what is
// in use, so putting saved marks back makes everything given out since then reusable at once and
// its pointers stale. Heap blocks survive such a reset and go back through fs_node_blocks_free.
constexpr FsBucketTable bucket_table()
{
    FsBucketTable t{};
    for (unsigned c = 0; c < unsigned{FS_BUCKET_CODES}; c++)
        t.of[c] = static_cast<uint8_t>(c % unsigned{FS_BUCKETS});
    return t;
}

}  // namespace

constexpr FsBucketTable fs_buckets = bucket_table();

ValuePool value_pool;
FsStructPool fs_struct_pool;
FsNodePool fs_node_pool;
int16_t pool_error;
PoolMarks pool_marks;

namespace {

FsNodePool &N = fs_node_pool;

// The heap refused an overflow block: the program's memory report, then the
// abort hooks.
void report_refused_block(const char *box_text)
{
    warn_box(box_text);
    fputs("メモリの確保に失敗しました。\n", stdout);
    fflush(stdout);
    abort_hook_2(abort_hook_1(15));
    abort_hook_3();
}

FeatureNode *heap_block() { return new (std::nothrow) FeatureNode[FS_BLOCK_NODES]; }

// One past the highest heap block asked for since the blocks were last given
// back: the blocks above it are none, so the giving back stops there.
int blocks_reached;

// Steps 1 to 5 of the node allocator for n consecutive nodes.
FeatureNode *take_nodes(int n, const char *refusal_text)
{
    int used = fs_static_used();
    // A run is never split: with 19998 static nodes used, a request for 3 goes to a heap block,
    // and the last 2 stay for smaller requests.
    if (used + n <= FS_STATIC_NODES) {
        fs_static_set_used(used + n);
        return N.static_nodes + used;
    }
    int cur = N.current_block;
    if (cur >= 0 && N.blocks[cur] && N.block_counts[cur] + n <= FS_BLOCK_NODES) {
        FeatureNode *p = N.blocks[cur] + N.block_counts[cur];
        N.block_counts[cur] += n;
        return p;
    }
    if (++N.current_block >= FS_MAX_BLOCKS) {
        // Stays on the last block, so a smaller request can still use the room left there.
        N.current_block = FS_MAX_BLOCKS - 1;
        pool_error = -100;
        return nullptr;
    }
    cur = N.current_block;
    if (cur >= blocks_reached)
        blocks_reached = cur + 1;
    if (!N.blocks[cur])
        N.blocks[cur] = fs_heap_block();
    // Drops the count left from an earlier sentence; pool_reset_to_marks zeroes just block 0 and
    // relies on this for the others.
    N.block_counts[cur] = 0;
    if (!N.blocks[cur]) {
        report_refused_block(refusal_text);
        return nullptr;
    }
    N.block_counts[cur] = n;
    return N.blocks[cur];
}

}  // namespace

FeatureNode *(*fs_heap_block)() = heap_block;

FeatureStruct *fs_new()
{
    // The last structure is given at fill 79850 (index 1597); at 79900 the reserve brings the sum
    // to 80000 and the request is refused.
    if (fs_struct_pool.fill + FS_POOL_RESERVE >= FS_POOL_WORDS)
        return nullptr;
    FeatureStruct *fs = &fs_struct_pool.structs[fs_struct_pool.fill / FS_BUCKETS];
    fs_struct_pool.fill += FS_BUCKETS;
    fs_clear(fs);
    return fs;
}

void fs_pool_reset() { fs_struct_pool.fill = 0; }

FeatureNode *fs_node_alloc() { return take_nodes(1, "メモリの取得に失敗します。"); }

FeatureNode *fs_node_alloc_n(int n)
{
    // A longer run could not lie in one block, and a negative n would move the counts backwards.
    if (n < 1 || n > FS_BLOCK_NODES) {
        pool_error = -100;
        return nullptr;
    }
    return take_nodes(n, "メモリの取得に失敗しました。");
}

void fs_node_blocks_free()
{
    for (int i = 0; i < blocks_reached; i++) {
        delete[] N.blocks[i];
        N.blocks[i] = nullptr;
        N.block_counts[i] = 0;
    }
    blocks_reached = 0;
    N.current_block = -1;
}

void pool_marks_save(PoolMarks *m)
{
    m->value_fill = value_pool.fill;
    m->static_nodes = fs_static_used();
    m->next_id = sym_table.next_id;
    m->name_fill = sym_table.name_fill;
    m->seq_fill = sym_table.seq_fill;
}

int pool_reset_to_marks(const PoolMarks *m)
{
    value_pool.fill = m->value_fill;
    fs_static_set_used(m->static_nodes);
    sym_table.name_fill = m->name_fill;
    sym_table.seq_fill = m->seq_fill;
    int r = sym_reset_temp(m->next_id);
    fs_struct_pool.fill = 0;
    // The next overflow steps from -1 to block 0 and reuses its memory.
    N.current_block = -1;
    N.block_counts[0] = 0;
    pool_error = 0;
    return r < 0 ? -100 : 1;
}

void fs_pools_clear()
{
    fs_node_blocks_free();
    value_pool.fill = 0;
    fs_static_set_used(0);
    fs_struct_pool.fill = 0;
    pool_error = 0;
}
