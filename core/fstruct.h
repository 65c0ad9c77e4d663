// Feature structures, value lists and the engine's pools.
//
// A FeatureStruct is 50 bucket heads of FeatureNode chains; the node of
// attribute a lives in bucket a mod 50, and bit b of filled is set whenever
// bucket b may hold a node (a bucket emptied again may keep its bit), so that
// walks over a structure visit only those buckets.  A node carries a ValueList (SymbolIds
// ended by the first negative cell, written -1) and a plain linked list of
// sub-attribute nodes.  Everything built for a sentence comes from fixed
// pools that are put back to their start-up marks before the next sentence;
// nothing is freed one by one, so no pointer into the pools may be kept
// across sentences.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/limits.h"
#include "core/symbols.h"

struct FeatureNode {
    FeatureNode *next;  // next node of the bucket chain or sub-list
    FeatureNode *sub;   // first node of the sub-attribute list
    SymbolId *values;   // ValueList, or none
    SymbolId attr;
    // 1 only while values is a -1-ended list written below the ValuePool's
    // fill or a loaded rule constant's list, which a copy shares without
    // looking at it; 0 says nothing, and a copy checks the list.  A writer
    // that puts another list in values sets it, or leaves it as it is when
    // the new list is also such a list.  No default member initializer: the
    // pools' nodes stay untouched (and out of the resident memory) until they
    // are given out, and every maker of a node sets it (zero for a node
    // initialised with braces).
    uint8_t pooled;
};
static_assert(sizeof(FeatureNode) == 32, "the flag sits in the padding after attr");

struct FeatureStruct {
    FeatureNode *heads[FS_BUCKETS];
    uint64_t filled;  // bit b: heads[b] may be non-empty
};
static_assert(FS_BUCKETS <= 64, "one bit of FeatureStruct::filled per bucket");

// The bucket of each code, code mod FS_BUCKETS: a load where the remainder
// costs two multiplies, a shift and a subtraction.  A number past the codes
// (none is a structure's attribute) takes the bucket of its low 14 bits.
constexpr int FS_BUCKET_CODES = 1 << 14;
static_assert(SYM_MAX <= FS_BUCKET_CODES, "every code has its own entry");
struct FsBucketTable {
    uint8_t of[FS_BUCKET_CODES];
};
extern const FsBucketTable fs_buckets;

// The bucket of attr (0 or more).
inline unsigned fs_bucket_of(SymbolId attr)
{
    return fs_buckets.of[static_cast<uint16_t>(attr) & unsigned{FS_BUCKET_CODES - 1}];
}

// The bucket of attr (0 or more) for a writer that may put a node in it.
inline FeatureNode **fs_bucket_to_fill(FeatureStruct *fs, SymbolId attr)
{
    unsigned b = fs_bucket_of(attr);
    fs->filled |= uint64_t{1} << b;
    return &fs->heads[b];
}

// Lowest bucket of a non-zero filled mask; m &= m - 1 steps to the next.
inline int fs_first_bucket(uint64_t m) { return __builtin_ctzll(m); }

// The ValuePool: value lists built at run time and the chart's index lists.
// A writer starts its list at fill, checks before every value that the value
// and the end mark fit (no value at VALUE_POOL_LAST or above), writes -1
// after the last value and raises fill past it.  One list is written at a
// time.
struct ValuePool {
    SymbolId cells[VALUE_POOL_CELLS];
    int32_t fill;
};

// The FeatureStruct pool; fill counts words (50 per structure).
struct FsStructPool {
    FeatureStruct structs[FS_POOL_WORDS / FS_BUCKETS];
    int32_t fill;
};

// The FeatureNode pool: static nodes, then heap blocks (kept allocated until
// fs_node_blocks_free, reused after a per-sentence reset).
struct FsNodePool {
    FeatureNode static_nodes[FS_STATIC_NODES];
    // The next static node to give out and the end of the static nodes: a
    // node is taken with one compare.  Both none until the pools are first
    // set, which sends the first allocation to fs_node_alloc.  The count in
    // use is fs_static_used.
    FeatureNode *static_next;
    FeatureNode *static_end;
    FeatureNode *blocks[FS_MAX_BLOCKS];
    int32_t block_counts[FS_MAX_BLOCKS];
    int32_t current_block;  // -1: no block yet
};

// The five fill marks taken when start-up ends, restored before every
// sentence.
struct PoolMarks {
    int32_t value_fill;
    int32_t static_nodes;
    int32_t next_id;
    int32_t name_fill;
    int32_t seq_fill;
};

extern ValuePool value_pool;
extern FsStructPool fs_struct_pool;
extern FsNodePool fs_node_pool;
extern int16_t pool_error;    // 0, or -100 after an allocation in these pools failed
extern PoolMarks pool_marks;  // the engine's start-up marks

// The static nodes given out, and setting that count (0 to FS_STATIC_NODES).
inline int fs_static_used()
{
    const FsNodePool &p = fs_node_pool;
    return p.static_next ? static_cast<int>(p.static_next - p.static_nodes) : 0;
}
inline void fs_static_set_used(int n)
{
    FsNodePool &p = fs_node_pool;
    p.static_next = p.static_nodes + n;
    p.static_end = p.static_nodes + FS_STATIC_NODES;
}

FeatureStruct *fs_new();  // a new empty structure, none when the pool is full
void fs_pool_reset();     // empties the FeatureStruct pool
// Empties a structure (none allowed); 1.
inline int fs_clear(FeatureStruct *fs)
{
    if (fs)
        memset(fs, 0, sizeof *fs);
    return 1;
}
// Empties a structure through its filled buckets alone, as fs_clear leaves
// it: for a structure used again and again that is mostly near empty when
// emptied, where clearing every bucket costs more than finding the few.
inline void fs_clear_filled(FeatureStruct *fs)
{
    for (uint64_t m = fs->filled; m; m &= m - 1)
        fs->heads[fs_first_bucket(m)] = nullptr;
    fs->filled = 0;
}
FeatureNode *fs_node_alloc();         // contents undefined; none on failure
FeatureNode *fs_node_alloc_n(int n);  // n consecutive nodes
void fs_node_blocks_free();           // gives the heap blocks back
// Takes an overflow block of FS_BLOCK_NODES nodes from the heap; none when
// the heap refuses.  Tests put a refusing one in.
extern FeatureNode *(*fs_heap_block)();

// A node with the given attribute and values, no next and no sub; none on
// failure (pool_error -100 when the pool is exhausted).
inline FeatureNode *fs_node_make(SymbolId attr, SymbolId *values)
{
    FsNodePool &p = fs_node_pool;
    FeatureNode *n = p.static_next;
    if (n < p.static_end)
        p.static_next = n + 1;
    else if (!(n = fs_node_alloc()))
        return nullptr;
    n->next = nullptr;
    n->sub = nullptr;
    n->values = values;
    n->attr = attr;
    n->pooled = 0;
    return n;
}

// fs_node_make for a list a ValuePool writer has just ended (vp_end,
// vp_copy_list), which copies of the node may share.
inline FeatureNode *fs_node_make_pooled(SymbolId attr, SymbolId *values)
{
    FeatureNode *n = fs_node_make(attr, values);
    if (n)
        n->pooled = 1;
    return n;
}

// Value list writers.
struct ValueWriter {
    int32_t start;
    int32_t pos;
};
inline void vp_begin(ValueWriter *w) { w->start = w->pos = value_pool.fill; }
// 1, or -100 when the pool is full.
inline int vp_add(ValueWriter *w, SymbolId v)
{
    if (w->pos >= VALUE_POOL_LAST)
        return -100;
    value_pool.cells[w->pos++] = v;
    return 1;
}
// Writes -1 and raises fill; none when full.
inline SymbolId *vp_end(ValueWriter *w)
{
    if (w->pos >= VALUE_POOL_CELLS)
        return nullptr;
    value_pool.cells[w->pos++] = -1;
    value_pool.fill = w->pos;
    return value_pool.cells + w->start;
}
// Copies a list up to its first negative cell into the pool with an end
// mark; none when it does not fit.  Inline: copies of short lists are
// frequent.
inline SymbolId *vp_copy_list(const SymbolId *src)
{
    // vp_begin, vp_add and vp_end in one loop.
    int32_t start = value_pool.fill, pos = start;
    for (; src && *src >= 0; src++) {
        if (pos >= VALUE_POOL_LAST)
            return nullptr;
        value_pool.cells[pos++] = *src;
    }
    if (pos >= VALUE_POOL_CELLS)
        return nullptr;
    value_pool.cells[pos++] = -1;
    value_pool.fill = pos;
    return value_pool.cells + start;
}

// Marks.
void pool_marks_save(PoolMarks *m);
// Puts the pools back to the marks: ValuePool and static node fills, the
// symbol pools and sym_reset_temp, then empties the FeatureStruct pool and
// the overflow counters and clears pool_error.  1, or -100 when the symbol
// reset fails (the sentence then fails).
int pool_reset_to_marks(const PoolMarks *m);
// Empties every pool and frees the heap blocks (start of the engine, tests).
void fs_pools_clear();
