/*
 * Detects a built-in routine that changes state it was declared to leave alone, by hashing that
 * state before and after the call and comparing the two hashes. promise_checked_call decides which
 * promises apply, takes the digests, runs the routine and takes them again; the first mismatch
 * prints a message and aborts. The digests mix addresses with contents, so they mean something
 * only within one run and are compared only with each other. The pool invariant check is separate:
 * it compares fill marks with table limits and needs no earlier state.
 */
#include "interpreter/promise_checks.h"

#include <cstdio>
#include <cstdlib>

#include "core/chart.h"
#include "core/fstruct.h"
#include "interpreter/rule_vars.h"
#include "interpreter/slot_names.h"

std::uint64_t (*promise_walk_digest)() = nullptr;

namespace {

// FNV-1a over bytes and words.
struct Digest {
    // Each digest starts from this basis, so two digests of unchanged state come out equal.
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void *p, std::size_t n)
    {
        const unsigned char *b = static_cast<const unsigned char *>(p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    void word(std::uint64_t w) { bytes(&w, sizeof w); }
};

// A walk over structures never runs longer than the node pool could hold.
constexpr long node_budget = FS_STATIC_NODES + long{FS_BLOCK_NODES} * FS_MAX_BLOCKS;

// A -1-ended list (a value list, a link list): its address and cells.
template <class T>
void digest_list(Digest &d, const T *list, bool (*ends)(T))
{
    // The address goes in first, so a list replaced by an equal copy elsewhere still counts as a
    // change, and a null list still adds a word.
    d.word(reinterpret_cast<std::uintptr_t>(list));
    if (list == nullptr)
        return;
    for (long i = 0; i < node_budget; ++i) {
        d.word(static_cast<std::uint64_t>(list[i]));
        // The end mark is hashed before the test, so a list that is cut short or extended changes
        // the digest.
        if (ends(list[i]))
            return;
    }
}

bool ends_negative(SymbolId v) { return v < 0; }
// Zero ends these lists as well as a negative value, whereas ends_at_minus takes 0 as an ordinary
// entry and reads on.
bool ends_at_zero(std::int16_t v) { return v <= 0; }
bool ends_at_minus(std::int16_t v) { return v < 0; }

// Walks siblings by the loop and substructures by recursion. The budget is shared through the
// pointer, so it limits the whole walk and not each level; once it is spent, the remaining nodes
// are left out.
void digest_nodes(Digest &d, const FeatureNode *n, long *budget)
{
    for (; n && --*budget > 0; n = n->next) {
        d.word(reinterpret_cast<std::uintptr_t>(n));
        d.word(static_cast<std::uint64_t>(n->attr));
        digest_list(d, n->values, ends_negative);
        digest_nodes(d, n->sub, budget);
    }
}

void digest_struct(Digest &d, const FeatureStruct *fs, long *budget)
{
    d.word(reinterpret_cast<std::uintptr_t>(fs));
    if (fs == nullptr)
        return;
    d.word(fs->filled);
    for (const FeatureNode *head : fs->heads)
        digest_nodes(d, head, budget);
}

// Takes only fill marks, so a value overwritten below a mark does not show here; for the call's
// own arguments, arguments_digest covers that.
std::uint64_t pools_digest()
{
    Digest d;
    d.word(static_cast<std::uint64_t>(value_pool.fill));
    d.word(static_cast<std::uint64_t>(fs_struct_pool.fill));
    d.word(static_cast<std::uint64_t>(fs_static_used()));
    int b = fs_node_pool.current_block;
    d.word(static_cast<std::uint64_t>(b));
    // The block index may be -1, which has no count to read.
    if (b >= 0 && b < FS_MAX_BLOCKS)
        d.word(static_cast<std::uint64_t>(fs_node_pool.block_counts[b]));
    return d.h;
}

std::uint64_t registers_digest()
{
    Digest d;
    for (const VarRegister &r : var_registers) {
        d.word(reinterpret_cast<std::uintptr_t>(r.fs));
        // Packs four 16-bit fields into one word: item_a 1, item_b 2, bound 1 and iteration 0 give
        // 0x0001000200010000. The casts to 16 unsigned bits keep a negative field from spreading
        // ones over its neighbours.
        d.word((std::uint64_t(std::uint16_t(r.item_a)) << 48) |
               (std::uint64_t(std::uint16_t(r.item_b)) << 32) |
               (std::uint64_t(std::uint16_t(r.bound)) << 16) | std::uint16_t(r.iteration));
    }
    d.bytes(var_cell, sizeof var_cell);
    return d.h;
}

std::uint64_t arguments_digest(const BuiltinArgs *a)
{
    Digest d;
    long budget = node_budget;
    for (int i = 0; i < a->count; ++i) {
        // The first raw byte tells what the untyped value points to: a constant is a bare node
        // list, anything else a whole structure. One budget serves all the arguments.
        if (a->raw[i][0] == RULE_CONST_KIND)
            digest_nodes(d, static_cast<const FeatureNode *>(a->value[i]), &budget);
        else
            digest_struct(d, static_cast<const FeatureStruct *>(a->value[i]), &budget);
    }
    return d.h;
}

// Clamps a count before it sizes a read: -1 gives 0, and a count above cap gives cap, so a corrupt
// count cannot carry the hash past the table.
int chart_count(std::int32_t n, int cap) { return n < 0 ? 0 : n > cap ? cap : n; }

std::uint64_t chart_digest()
{
    Digest d;
    d.word(static_cast<std::uint64_t>(chart.cell_count));
    // Tables are hashed as raw bytes, so pointers in them count by address; links_digest follows
    // the items' lists.
    d.bytes(chart.cells, sizeof chart.cells[0] * chart_count(chart.cell_count, CHART_MAX_CELLS));
    d.word(static_cast<std::uint64_t>(chart.item_count));
    d.bytes(chart.items, sizeof chart.items[0] * chart_count(chart.item_count, CHART_MAX_ITEMS));
    d.word(static_cast<std::uint64_t>(chart.lexnode_count));
    d.bytes(chart.lexnodes,
            sizeof chart.lexnodes[0] * chart_count(chart.lexnode_count, CHART_MAX_LEXNODES));
    d.word(static_cast<std::uint64_t>(chart.order_count));
    d.word(static_cast<std::uint64_t>(chart.group_fill));
    d.bytes(&pending_edit, sizeof pending_edit);
    return d.h;
}

std::uint64_t links_digest()
{
    Digest d;
    int n = chart_count(chart.item_count, CHART_MAX_ITEMS);
    d.word(static_cast<std::uint64_t>(n));
    for (int i = 0; i < n; ++i) {
        const ChartItem &it = chart.items[i];
        d.word(static_cast<std::uint64_t>(it.visited));
        digest_list(d, it.daughters, ends_at_zero);
        // A mother list may start with a negated cell before its items.
        const std::int16_t *m = it.mothers;
        // The negative cell is hashed and stepped over first, because ends_at_zero would stop on
        // it: in -5, 3, 0 the 3 would go unseen.
        if (m && *m < 0)
            d.word(static_cast<std::uint64_t>(*m++));
        digest_list(d, m, ends_at_zero);
        digest_list(d, it.dependents, ends_at_minus);
        digest_list(d, it.heads, ends_at_minus);
    }
    if (promise_walk_digest)
        d.word(promise_walk_digest());
    return d.h;
}

[[noreturn]] void broken(int slot, const char *promise, const char *what)
{
    const char *name = builtin_slot_name(slot);
    std::fprintf(stderr, "promise broken: %s (slot %d), declared %s, changed %s\n",
                 name ? name : "?", slot, promise, what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

bool promise_checks_on() { return ZK_CHECK_PROMISES != 0; }

bool invariant_checks_on() { return ZK_CHECK_INVARIANTS != 0; }

void check_pool_invariants(int slot)
{
    const char *fault = nullptr;
    if (value_pool.fill < 0 || value_pool.fill > VALUE_POOL_CELLS)
        fault = "the value pool's fill";
    else if (fs_struct_pool.fill < 0 || fs_struct_pool.fill > FS_POOL_WORDS)
        fault = "the structure pool's fill";
    else if (fs_static_used() < 0 || fs_static_used() > FS_STATIC_NODES)
        fault = "the node pool's static count";
    else if (fs_node_pool.current_block < -1 || fs_node_pool.current_block >= FS_MAX_BLOCKS)
        fault = "the node pool's current block";
    else if (fs_node_pool.current_block >= 0 &&
             (fs_node_pool.block_counts[fs_node_pool.current_block] < 0 ||
              fs_node_pool.block_counts[fs_node_pool.current_block] > FS_BLOCK_NODES))
        fault = "the node pool's block count";
    else if (pool_error != 0 && pool_error != -100)
        fault = "the pool error";
    if (fault == nullptr)
        return;
    const char *name = builtin_slot_name(slot);
    std::fprintf(stderr, "pool invariant broken before %s (slot %d): %s\n", name ? name : "?", slot,
                 fault);
    std::fflush(stderr);
    std::abort();
}

std::int32_t promise_checked_call(int slot, BuiltinRoutine routine, BuiltinArgs *a)
{
    const BuiltinSlot &s = builtin_table[slot];
    const bool reads = s.reader == routine && a->n_in == a->count;
    const bool links = builtin_link_keeper(slot) == routine;
    // The routine may refill the argument block (a nested call of the same
    // instruction, or of any undecoded one): the digests read a copy.
    void *values[RULE_MAX_ARGS];
    const std::uint8_t *raw[RULE_MAX_ARGS];
    for (int i = 0; i < a->count; ++i) {
        values[i] = a->value[i];
        raw[i] = a->raw[i];
    }
    // Only the pointers are copied, not the structures, so a change made in place still shows in
    // the second digest.
    const BuiltinArgs args = {values, raw, a->n_in, a->count};
    PromiseState before{};
    if (reads) {
        before.pools = pools_digest();
        before.registers = registers_digest();
        before.arguments = arguments_digest(&args);
        before.chart = chart_digest();
    }
    if (links)
        before.links = links_digest();
    // The routine gets the caller's own block, not the copy, so whatever it writes there reaches
    // the caller.
    std::int32_t r = routine(a);
    if (reads) {
        if (pools_digest() != before.pools)
            broken(slot, "read-only", "a pool");
        if (registers_digest() != before.registers)
            broken(slot, "read-only", "a register");
        if (arguments_digest(&args) != before.arguments)
            broken(slot, "read-only", "an argument's structure");
        if (chart_digest() != before.chart)
            broken(slot, "read-only", "the chart or an edit request");
    }
    // Tested apart from the reader promise, since a routine may make either or both.
    if (links && links_digest() != before.links)
        broken(slot, "link-keeping", "a link, a visit mark or the walk");
    return r;
}
