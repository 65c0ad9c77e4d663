// Generation over the ordered units ('t' groups) and the attribute filter
// ('f' groups).
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "analysis/lattice_build.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "engine/gen_driver.h"
#include "engine/gen_setup.h"
#include "engine/lifecycle.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "platform/message_box.h"

namespace {

// Flattens the dependency tree below the walk start into one ordered unit list, numbers its units
// and runs a rule module along it; a separate path strips unlisted attributes from everything
// reachable. The ordered run builds the list, writes the numbers into the structures, then loops:
// bind registers around the cursor, fire a rule, move, follow the rule's jump. The phases share
// gen_order_list, which ends with -1, and gen_order_count, which is the fill count while ordering
// and the cursor while walking. Visited marks must be cleared before either path descends.
GenDriverState &S = gen_driver_state;

ChartItem *item_at(int n) { return n >= 0 && n < chart.item_count ? &chart.items[n] : nullptr; }

int units_count()
{
    int n = 0;
    while (n < CHART_MAX_ITEMS && S.gen_order_list[n] >= 0)
        ++n;
    return n;
}

// The sort key of a daughter: its first SSORD value read as a number.
int ssord_key(int item)
{
    // The caller must have checked the item index, since item_at is dereferenced here. A missing
    // or empty SSORD gives 0, so such a daughter sorts ahead of those with positive keys.
    FeatureNode *n = fs_get(item_at(item)->structure, gen_vocab.ssord);
    if (n == nullptr || n->values == nullptr || n->values[0] < 0)
        return 0;
    SymbolId v = n->values[0];
    // Ids below 1000 are their own number; higher ids need their name parsed.
    if (v < 1000)
        return v;
    const char *name = sym_name(v);
    return name ? std::atoi(name) : 0;
}

// Which side of its head a daughter goes: 0 before, 1 after, -1 bad HDORD.
int hdord_side(int item)
{
    // A daughter without HDORD goes before its head, but one whose HDORD is present with no value
    // gives -1, which makes the whole ordering fail.
    FeatureNode *n = fs_get(item_at(item)->structure, gen_vocab.hdord);
    if (n == nullptr)
        return 0;
    if (n->values == nullptr || n->values[0] < 0)
        return -1;
    const char *name = sym_name(n->values[0]);
    if (name && name[0] == 'F')
        return 0;
    if (name && name[0] == 'B')
        return 1;
    return -1;
}

struct KeyedList {
    int item[ORDER_LIST_SIZE];
    int key[ORDER_LIST_SIZE];
    int count;
};

// Exchange sort, ascending by key, moving item and key together. Equal keys may change their
// relative order: items a, b, c with keys 2, 2, 1 come out as c, b, a.
void sort_keyed(KeyedList &l)
{
    for (int k = 0; k < l.count; ++k)
        for (int j = k + 1; j < l.count; ++j)
            if (l.key[j] < l.key[k]) {
                std::swap(l.key[j], l.key[k]);
                std::swap(l.item[j], l.item[k]);
            }
}

int append_unit(int item)
{
    // The list takes at most item_count - 1 units: with 5 chart items the fifth append returns
    // -100.
    if (S.gen_order_count >= chart.item_count - 1 || S.gen_order_count >= CHART_MAX_ITEMS)
        return -100;
    S.gen_order_list[S.gen_order_count++] = static_cast<std::int16_t>(item);
    return 1;
}

int place_daughters(const KeyedList &l)
{
    for (int i = 0; i < l.count; ++i) {
        int d = l.item[i];
        ChartItem *it = item_at(d);
        // Meeting an item that is already marked ends the ordering with -100; this is what stops
        // the recursion on a cycle. The links are walked before the daughters are looked at below.
        if (it->visited || walk_item_links(d) != 1)
            return -100;
        bool leaf = it->daughters == nullptr || it->daughters[0] <= 0;
        // A leaf is appended directly, which spares a recursive call with its two KeyedList work
        // areas.
        if ((leaf ? append_unit(d) : order_generation_subtree(d)) != 1)
            return -100;
    }
    return 1;
}

}  // namespace

int order_generation_subtree(int a)
{
    ChartItem *it = item_at(a);
    if (it == nullptr)
        return -100;
    // The before and after lists are fixed work areas on the stack of this
    // call, so no heap failure can occur here; only their counts start
    // cleared, the entries below a count are written before they are read.
    KeyedList before, after;
    before.count = after.count = 0;
    // The mark is set before descending, so a path that leads back to this item is caught in
    // place_daughters.
    it->visited = 1;
    // The list ends at the first value of 0 or less, so item 0 can never be taken as a daughter.
    for (const std::int16_t *d = it->daughters; d && *d > 0; ++d) {
        if (item_at(*d) == nullptr)
            return -100;
        int side = hdord_side(*d);
        if (side < 0)
            return -100;
        KeyedList &l = side == 0 ? before : after;
        if (l.count >= ORDER_LIST_SIZE - 2)
            return -100;
        l.item[l.count] = *d;
        l.key[l.count] = ssord_key(*d);
        ++l.count;
    }
    sort_keyed(before);
    sort_keyed(after);
    // In-order placement: before list, head, after list. For head h with daughters a (F, key 2), b
    // (F, key 1) and c (B, key 1) the units become b, a, h, c.
    if (place_daughters(before) != 1 || walk_item_links(a) != 1 || append_unit(a) != 1)
        return -100;
    return place_daughters(after);
}

int order_generation_units()
{
    clear_visited();
    S.gen_order_count = 0;
    if (order_generation_subtree(S.gen_walk_start) != 1)
        return -100;
    // The terminator is what units_count, the numbering loop and the lookup of the next unit stop
    // at.
    S.gen_order_list[S.gen_order_count] = -1;
    return 1;
}

int number_generation_units()
{
    for (int i = 0; i < CHART_MAX_ITEMS && S.gen_order_list[i] >= 0; ++i) {
        ChartItem *it = item_at(S.gen_order_list[i]);
        // Room in the value pool is checked for each unit before vp_copy_list takes cells from it.
        if (it == nullptr || it->structure == nullptr || value_pool.fill >= VALUE_POOL_LAST)
            return -100;
        // ORDID is the zero-based list position. Position 7 is stored as id 7, while 1000 and
        // above go through sym_from_number, matching the split at 1000 in ssord_key.
        SymbolId list[2] = {static_cast<SymbolId>(i < 1000 ? i : sym_from_number(i)), -1};
        if (list[0] < 0)
            return -100;
        FeatureNode *node = fs_node_make(gen_vocab.ordid, vp_copy_list(list));
        if (node == nullptr || node->values == nullptr ||
            fs_put_node(gen_vocab.ordid, node, it->structure, 0) != 1)
            return -100;
    }
    return 1;
}

namespace {

// Register n + 1 is a PAIR register of n: bound only where a rule names
// one of them.
bool pair_register_named(int n)
{
    // The flags are indexed by tens: n = 20 reads entry 2, which decides about register 21. An n
    // outside 0 to 39 counts as named, so its pair is bound.
    return n < 0 || n >= 40 || gen_setup.pair_registers_named[n / 10] != 0;
}

}  // namespace

void clear_register_pair(int n)
{
    unbind_item_register(n);
    if (pair_register_named(n))
        unbind_item_register(n + 1);
}

int bind_register_pair(int n, int item)
{
    ChartItem *it = item_at(item);
    if (it == nullptr)
        return -100;
    bind_item_register(n, item);
    FeatureNode *pair = fs_get(it->structure, gen_vocab.pair);
    int p = pair && pair->values && pair->values[0] >= 0 ? sym_to_number(pair->values[0]) : -1;
    // A valid PAIR item is required even where no rule names its register. On this failure
    // register n has already been bound.
    if (p < 0 || item_at(p) == nullptr)
        return -100;
    if (pair_register_named(n))
        bind_item_register(n + 1, p);
    return 1;
}

int bind_unit_registers()
{
    if (S.gen_order_count < 0)
        return -100;
    reset_local_registers(3);
    // Here gen_order_count is the cursor. Registers 0, 10, 20 and 30 receive the current unit, the
    // previous one, the next one and the first mother.
    int cur = S.gen_order_list[S.gen_order_count];
    if (bind_register_pair(0, cur) != 1)
        return -100;
    ChartItem *it = item_at(cur);
    int prev = S.gen_order_count > 0 ? S.gen_order_list[S.gen_order_count - 1] : -1;
    // The previous unit is offered only if it is the current unit's first daughter; otherwise
    // registers 10 and 11 are cleared, so rules do not see an unrelated neighbour.
    bool prev_is_first_daughter = prev >= 0 && it->daughters && it->daughters[0] == prev;
    if (prev_is_first_daughter) {
        if (bind_register_pair(10, prev) != 1)
            return -100;
    } else {
        clear_register_pair(10);
    }
    // On the last unit this reads the -1 terminator, which leads to clearing register 20.
    int next = S.gen_order_list[S.gen_order_count + 1];
    if (next >= 0) {
        if (bind_register_pair(20, next) != 1)
            return -100;
    } else {
        clear_register_pair(20);
    }
    int mother = it->mothers && it->mothers[0] > 0 ? it->mothers[0] : -1;
    if (mother > 0) {
        if (bind_register_pair(30, mother) != 1)
            return -100;
    } else {
        clear_register_pair(30);
    }
    return 1;
}

namespace {

// Follows the fired leaf's control in the ordered walk, which keeps its own
// stack of return points and does not save registers 90 to 99.
int follow_unit_control(RuleModule *m, RuleNode *leaf, RuleNode **start, RuleNode **entry)
{
    // Without a control block the module starts again from its root. Mode 10 returns to the latest
    // saved point and fails if there is none; modes 1 and 3 resume where rule_find_resume says;
    // others jump to the entry in the block.
    RuleControl *blk = leaf->control;
    if (blk == nullptr) {
        *start = *entry = m;
        return 1;
    }
    int mode = blk->change_jump_mode;
    if (blk->change_jump_entry == nullptr || mode == 0 || mode == 10) {
        if (mode != 10 || S.return_count <= 0)
            return -100;
        const WalkReturn &r = S.returns[--S.return_count];
        *entry = r.entry;
        *start = r.start;
        return 1;
    }
    if (mode == 1 || mode == 3) {
        if (rule_find_resume(start, entry) != 1)
            return -100;
    } else {
        *entry = blk->change_jump_entry;
        *start = blk->change_jump_start;
    }
    if (mode >= 3) {
        // From mode 3 up, the return point is read from the control record directly after this
        // one, so such a leaf must own two adjacent records.
        const RuleControl *ret = blk + 1;
        WalkReturn r{ret->change_jump_mode, ret->change_jump_entry, ret->change_jump_start};
        // A return of mode 3 is resolved now, at the time of the call, and not when it is popped.
        if (r.mode == 3 && rule_find_resume(&r.start, &r.entry) != 1)
            return -100;
        if (S.return_count >= WALK_CALL_DEPTH - 1)
            return -100;
        S.returns[S.return_count++] = r;
    }
    return 1;
}

}  // namespace

// Returns 1 when the list end or the group end flag is reached, -1 when no rule fires at a unit,
// and another negative value on failure.
int run_rules_ordered(const RuleGroup &g)
{
    if (S.gen_walk_start < 0)
        return -100;
    S.return_count = 0;
    if (order_generation_units() != 1 || number_generation_units() != 1)
        return -100;
    // While links are kept no rule can change the unit list: its length is
    // counted once.
    int units = S.gen_order_count;
    RuleModule *m = g.first;
    if (m == nullptr || m->first_child == nullptr)
        return -100;
    RuleNode *start = m, *entry = m;
    // From here the count is reused as the cursor, so the length must have been taken before this
    // line.
    S.gen_order_count = 0;
    S.group_end_flag = 0;
    S.repeat_item = -1;
    for (;;) {
        // The walk has no repeat guard of its own: a rule that never moves
        // on would run for ever.  The guard of the other walks bounds it.
        if (walk_guard(S.gen_order_count) != 1)
            return -100;
        match_stack_reset();
        // The default command keeps the cursor on the same unit; a rule has to set cmd_n to move
        // on.
        S.walk_command = gen_vocab.cmd_a;
        if (bind_unit_registers() != 1)
            return -100;
        RuleNode *leaf = nullptr;
        int r = walk_fire(start, entry, &leaf);
        if (r != WALK_FIRED)
            return r == WALK_NO_RULE ? -1 : r;
        if (S.group_end_flag == 1)
            return 1;
        if (S.walk_command == gen_vocab.cmd_n) {
            // With 3 units, cmd_n at position 2 moves to 3, which passes this bound, and the -1
            // found there ends the group with 1.
            if (++S.gen_order_count > (S.links_kept ? units : units_count()))
                return -100;
            if (S.gen_order_list[S.gen_order_count] < 0)
                return 1;
        }
        if (follow_unit_control(m, leaf, &start, &entry) != 1)
            return -100;
    }
}

// Preorder walk over dependents and heads, stopping at marked items. In generation mode 1 the PAIR
// items are added too, but neither marked nor descended into, so an item can be in the output
// twice; filtering it again changes nothing.
void collect_reachable(int a, std::int16_t *out, int *count)
{
    ChartItem *it = item_at(a);
    if (it == nullptr || *count >= CHART_MAX_ITEMS - 1)
        return;
    it->visited = 1;
    out[(*count)++] = static_cast<std::int16_t>(a);
    if (engine_state.generation_mode == 1) {
        FeatureNode *pair = fs_get(it->structure, gen_vocab.pair);
        for (const SymbolId *v = pair ? pair->values : nullptr; v && *v >= 0; ++v) {
            int p = *v == gen_vocab.minus_one ? -1 : sym_to_number(*v);
            if (item_at(p) && *count < CHART_MAX_ITEMS - 1)
                out[(*count)++] = static_cast<std::int16_t>(p);
        }
    }
    for (const std::int16_t *l : {it->dependents, it->heads})
        for (; l && *l >= 0; ++l)
            if (item_at(*l) && item_at(*l)->visited == 0)
                collect_reachable(*l, out, count);
}

void fs_keep_attrs(FeatureStruct *fs, const SymbolId *list)
{
    if (fs == nullptr)
        return;
    for (FeatureNode *&head : fs->heads) {
        // Working on the address of the link lets the first node be removed like any other. For A,
        // B, C with B dropped, A's link is set to C and C is tested next. Nodes without a value go
        // even if their attribute is listed; dropped nodes are unlinked here, not freed.
        FeatureNode **link = &head;
        while (*link) {
            FeatureNode *n = *link;
            bool keep = fs_node_has_value(n) == 1 && id_list_pos(list, n->attr) >= 0;
            if (keep)
                link = &n->next;
            else
                *link = n->next;
        }
    }
}

void filter_attributes(const RuleGroup &g)
{
    // The static work arrays keep this off the stack but make the function non-reentrant.
    static std::int16_t reached[CHART_MAX_ITEMS];
    int count = 0;
    clear_visited();
    collect_reachable(S.gen_walk_start, reached, &count);
    static std::int32_t readings[CHART_MAX_LEXNODES];
    int nread = 0;
    for (int i = 0; i < count; ++i) {
        ChartItem *it = item_at(reached[i]);
        fs_keep_attrs(it->structure, g.keep);
        // The readings are a run of value pool cells starting at this index and ended by a
        // negative cell; a negative start means none.
        for (int r = it->readings;
             r >= 0 && value_pool.cells[r] >= 0 && nread < CHART_MAX_LEXNODES - 1; ++r)
            readings[nread++] = value_pool.cells[r];
    }
    for (int i = 0; i < nread; ++i) {
        if (readings[i] >= chart.lexnode_count)
            continue;
        LexNode &ln = chart.lexnodes[readings[i]];
        fs_keep_attrs(ln.structure, g.keep);
        // Every part of every reading is filtered: parts are not collected
        // into a bounded list first.
        for (int p = ln.parts; p >= 0 && value_pool.cells[p] >= 0; ++p)
            fs_keep_attrs(lat_part_structure(value_pool.cells[p]), g.keep);
    }
}
