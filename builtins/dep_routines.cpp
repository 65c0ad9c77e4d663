/*
 * Maintains and queries two kinds of link between chart items: the dependency lists (heads,
 * dependents) and the tree lists (mothers, daughters). The iterators build a candidate list around
 * a centre, filter it with dep_patterns_agree and bind one match per call, resuming from a
 * position kept in the output register. The collecting and storing routines share collect_levels,
 * which fills up to two lists of items before anything is written. The span tests work on argument
 * values alone and do not touch the chart. Relations go into a file-wide table that grows with
 * each successful bi_dep_add_relation until dep_relations_reset clears it.
 */
#include "builtins/dep_routines.h"

#include <cstring>

#include "builtins/chart_routines.h"
#include "builtins/gen_state.h"
#include "builtins/reading_routines.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/dep_links.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"

namespace {

constexpr int ARGS_LIMIT = 30;  // iterators and collectors take fewer arguments
constexpr int RELATIONS = 200;
constexpr int RELATION_PAIRS = 18;

// One accepted bi_dep_add_relation call: kinds is a bit mask, a and b are the first values of
// arguments 0 and 1, and pair holds the first two parts of argument 3's compound.
struct Relation {
    std::int16_t kinds;
    SymbolId a, b;
    SymbolId pair[2];
    // The extra row leaves room for the end mark even when all RELATION_PAIRS rows are used.
    SymbolId more[RELATION_PAIRS + 1][2];  // ended by -1
};
// Records below count are complete; the slot at count may hold a record still being filled.
struct RelationTable {
    Relation records[RELATIONS];
    int count;
};
RelationTable relations;

// A list of constituents, at most one per chart item.
struct ItemList {
    std::int16_t k[CHART_MAX_ITEMS];
    int n;
    // A full list drops further entries silently, so callers get no sign of it.
    void add(int v)
    {
        if (n < CHART_MAX_ITEMS)
            k[n++] = static_cast<std::int16_t>(v);
    }
};

// Where mothers come from: walk takes the parent from the generator's walk stack, lists takes the
// item's own mother list.
enum class Builder { walk, lists };

// The test for 0 or above keeps -1, the starting value of a code not yet read, from matching
// whatever the vocab entries hold.
bool is_code(SymbolId c) { return c >= 0 && (c == vocab.c || c == vocab.p || c == vocab.a); }

// Cells of a list before its first entry of 0 or below.
int positive_length(const std::int16_t *list)
{
    int n = 0;
    while (list && n < CHART_MAX_ITEMS && list[n] > 0)
        ++n;
    return n;
}

bool positive_has(const std::int16_t *list, int v)
{
    for (int i = 0, n = positive_length(list); i < n; ++i)
        if (list[i] == v)
            return true;
    return false;
}

// Searches from the top down, so an item that stands on the stack twice is found at its latest
// place; -1 when it is not there.
int walk_position(int k)
{
    const GenDriverState &g = gen_driver_state;
    for (int i = g.walk_count - 1; i >= 0; --i)
        if (i <= WALK_STACK_SIZE && g.walk_stack[i] == k)
            return i;
    return -1;
}

bool is_mother_of(int m, int k)
{
    const std::int16_t *list = chart.items[k].mothers;
    for (int i = 0, n = mother_list_length(list); i < n; ++i)
        if (list[i] == m)
            return true;
    return false;
}

// The code2 filter of a daughter, mother or walk parent of k.
bool code2_keeps(int cand, int k, SymbolId c2)
{
    // Code1 picks the tree direction and code2 then tests the dependency direction. With c and p,
    // for example, only those daughters of k that are also among k's heads remain; with a for
    // code2 every candidate passes.
    if (c2 == vocab.p)
        return item_list_has(chart.items[k].heads, cand);
    if (c2 == vocab.c)
        return item_list_has(chart.items[k].dependents, cand);
    return true;
}

// The candidates around centre k for code1 and code2; false for a bad code.
bool build_candidates(int k, SymbolId c1, SymbolId c2, Builder b, ItemList *out)
{
    // Emptied before the checks, so a bad code or centre leaves an empty list and not an
    // uninitialised count.
    out->n = 0;
    if (!is_code(c1) || !is_code(c2) || !item_valid(k))
        return false;
    const ChartItem &item = chart.items[k];
    if (c1 == vocab.p) {
        if (b == Builder::walk) {
            // Position 0 is the bottom of the walk and has no parent, and -1 means k is not being
            // walked; both give no candidate, which is still a valid result.
            int at = walk_position(k);
            if (at > 0) {
                int parent = gen_driver_state.walk_stack[at - 1];
                if (item_valid(parent) && code2_keeps(parent, k, c2))
                    out->add(parent);
            }
        } else {
            for (int i = 0, n = positive_length(item.mothers); i < n; ++i)
                if (item_valid(item.mothers[i]) && code2_keeps(item.mothers[i], k, c2))
                    out->add(item.mothers[i]);
        }
    } else if (c1 == vocab.c) {
        // bi_dep_link ends daughter lists with -1, so a 0 can be an entry here; positive_length
        // would stop at it.
        for (int i = 0, n = item_list_length(item.daughters); i < n; ++i)
            if (item_valid(item.daughters[i]) && code2_keeps(item.daughters[i], k, c2))
                out->add(item.daughters[i]);
    } else {
        // With a for code1 the tree lists are not the source: code2 p takes the heads, c the
        // dependents, and a takes both, heads first. An item in both lists is entered twice.
        const std::int16_t *sides[2] = {c2 != vocab.c ? item.heads : nullptr,
                                        c2 != vocab.p ? item.dependents : nullptr};
        for (const std::int16_t *list : sides)
            for (int i = 0, n = item_list_length(list); i < n; ++i) {
                int m = list[i];
                if (!item_valid(m))
                    continue;
                // During a walk a mother of k that is not on the walk stack is not offered, which
                // matches the p case, where the parent comes from the stack alone.
                if (b == Builder::walk && is_mother_of(m, k) && walk_position(m) < 0)
                    continue;
                out->add(m);
            }
    }
    return true;
}

// The items held by registers 0, 20 and 30 are what the _excl iterators pass over, both as first
// and as second output.
bool excluded(int k)
{
    return k == var_registers[0].item_b || k == var_registers[20].item_b ||
           k == var_registers[30].item_b;
}

bool output_local(int reg) { return reg >= 101 && reg <= 109; }

// Writes the register directly and, in the ej direction, its pair variables too; unbind_candidate
// has to undo both.
void bind_candidate(int reg, int k)
{
    VarRegister &v = var_register_at(reg);
    v.fs = chart.items[k].structure;
    v.item_b = static_cast<std::int16_t>(k);
    if (direction_ej())
        bind_pair_vars(reg, k, 'n');
}

void unbind_candidate(int reg)
{
    unbind_var(reg);
    if (direction_ej())
        clear_pair_vars(reg, 'n');
}

// The first constituent around k for the second output, or -1.
int dep_find_second(BuiltinArgs *a, int k, SymbolId c1, SymbolId c2, Builder b, bool excl)
{
    // Here k, the candidate for the first output, becomes the centre, and the same codes apply.
    // The original centre is not ruled out, so it can be found again from k.
    ItemList around;
    if (!build_candidates(k, c1, c2, b, &around))
        return -1;
    for (int i = 0; i < around.n; ++i) {
        int m = around.k[i];
        if (excl && excluded(m))
            continue;
        if (dep_patterns_agree(a, chart.items[m].structure, a->n_in + 1, a->count - a->n_in - 1))
            return m;
    }
    return -1;
}

// Arguments 0 to 2 are code1, code2 and the centre, 3 is the first output register, and 4 up to
// n_in hold its negation list and patterns. An optional second register stands at n_in, followed
// by its own negation list and patterns. Answers 1 with the outputs bound, or -1 both for bad
// arguments and when no candidate is left.
std::int32_t each_related(BuiltinArgs *a, Builder b, bool excl)
{
    if (a->n_in < 4 || a->count >= ARGS_LIMIT)
        return -1;
    SymbolId c1 = -1, c2 = -1;
    if (!arg_node(a, 0, &c1) || !arg_node(a, 1, &c2))
        return -1;
    int centre = arg_item(a, 2);
    int v = reading_arg_register(a, 3);
    // -2 means no second output was asked for, which keeps it apart from -1, a bad register.
    int w = a->count > a->n_in ? reading_arg_register(a, a->n_in) : -2;
    if (centre < 0 || v < 0 || w == -1)
        return -1;
    if (direction_ej() && (!output_local(v) || (w >= 0 && !output_local(w))))
        return -1;
    VarRegister &vr = var_register_at(v);
    // Only the first call of a match starts from the beginning; a retry keeps the stored position
    // and goes on from there.
    if (match_state.retry_call == 0) {
        vr.iteration = 0;
        if (w >= 0)
            var_register_at(w).iteration = 0;
    }
    // The list is rebuilt on every call and the stored position is an index into it, so the links
    // around the centre must stay the same between retries. With candidates 7, 9, 12 where 7 fails
    // its patterns, the first call binds 9 and stores 2, and the retry starts at 12.
    ItemList list;
    if (!build_candidates(centre, c1, c2, b, &list))
        return -1;
    for (int i = vr.iteration; i < list.n; ++i) {
        int k = list.k[i];
        if (excl && excluded(k))
            continue;
        if (!dep_patterns_agree(a, chart.items[k].structure, 4, a->n_in - 4))
            continue;
        // Only the first fitting second item is used: a retry moves on to the next k and does not
        // try another m for the same k. A k without any m is passed over.
        int m = w >= 0 ? dep_find_second(a, k, c1, c2, b, excl) : -1;
        if (w >= 0 && m < 0)
            continue;
        bind_candidate(v, k);
        vr.iteration = static_cast<std::int16_t>(i + 1);
        // Records which registers this call bound, for the matcher's retry.
        if (match_state.retry_slot)
            match_state.retry_slot[0] = static_cast<std::uint8_t>(v);
        if (w >= 0) {
            bind_candidate(w, m);
            if (match_state.retry_slot)
                match_state.retry_slot[1] = static_cast<std::uint8_t>(w);
        }
        return 1;
    }
    // Nothing is left, so the values bound by the last success are cleared from both registers.
    unbind_candidate(v);
    if (w >= 0)
        unbind_candidate(w);
    return -1;
}

// Two-level collection around the constituent of argument 0.  The answer
// to give at once (1), or 0 with L1 and L2 filled.
struct Levels {
    ItemList first, second;
};
int collect_levels(BuiltinArgs *a, bool whole_daughters, bool whole_mothers, Levels *lv)
{
    lv->first.n = lv->second.n = 0;
    // Arguments 3 and 4 belong together, so four inputs, which would give 3 without 4, are turned
    // away; patterns for the first level start at 5.
    if (a->n_in < 3 || a->n_in == 4 || a->count >= ARGS_LIMIT)
        return 1;
    int k = arg_item(a, 0);
    SymbolId c1 = -1, c2 = -1;
    if (k < 0 || !arg_node(a, 1, &c1) || !arg_node(a, 2, &c2) || !is_code(c1) || !is_code(c2))
        return 1;
    const ChartItem &item = chart.items[k];
    ItemList level;
    level.n = 0;
    if (c1 != vocab.c) {
        // The two length functions differ at a 0: positive_length stops there. The flags let each
        // caller choose how far the lists are read.
        int n = whole_mothers ? mother_list_length(item.mothers) : positive_length(item.mothers);
        for (int i = 0; i < n; ++i)
            if (item.mothers[i] > 0 && item_valid(item.mothers[i]))
                level.add(item.mothers[i]);
    }
    if (c1 != vocab.p) {
        int n =
            whole_daughters ? item_list_length(item.daughters) : positive_length(item.daughters);
        for (int i = 0; i < n; ++i)
            if (item_valid(item.daughters[i]))
                level.add(item.daughters[i]);
    }
    ItemList &l1 = lv->first;
    for (int i = 0; i < level.n; ++i) {
        int m = level.k[i];
        // Code1 chose mothers or daughters; code2 now requires the item to be among the centre's
        // heads (p), its dependents (c) or either (a).
        bool in = (c2 != vocab.c && positive_has(item.heads, m)) ||
                  (c2 != vocab.p && positive_has(item.dependents, m));
        if (in && dep_patterns_agree(a, chart.items[m].structure, 5, a->n_in - 5))
            l1.add(m);
    }
    // Without arguments past n_in there is no second level, and the first list stands as it is.
    if (l1.n == 0 || a->count <= a->n_in)
        return 0;
    // Second-level items are the heads and dependents of each first-level item, without the
    // centre. A first-level item that leads to none is dropped: if only 5 of {3, 5} has a match,
    // the first list becomes {5}. Packing in place works because kept never passes i.
    int kept = 0;
    for (int i = 0; i < l1.n; ++i) {
        int m = l1.k[i];
        bool found = false;
        for (const std::int16_t *list : {chart.items[m].heads, chart.items[m].dependents})
            for (int j = 0, n = positive_length(list); j < n; ++j) {
                int o = list[j];
                if (o == k || !item_valid(o))
                    continue;
                if (!dep_patterns_agree(a, chart.items[o].structure, a->n_in + 2,
                                        a->count - a->n_in - 2))
                    continue;
                // An item reached through two first-level items is entered twice.
                lv->second.add(o);
                found = true;
            }
        if (found)
            l1.k[kept++] = static_cast<std::int16_t>(m);
    }
    l1.n = kept;
    return 0;
}

// Writes the union of the nodes of attr over the list to output o.
int write_union(BuiltinArgs *a, const ItemList &list, SymbolId attr, int o)
{
    // Items without a value are skipped. When attr is below 0 or no item has a value, acc stays
    // null and write_node is still called with it.
    FeatureNode *acc = nullptr;
    for (int i = 0; i < list.n && attr >= 0; ++i) {
        FeatureNode *n = fs_get(chart.items[list.k[i]].structure, attr);
        if (fs_node_has_value(n) != 1)
            continue;
        acc = fs_node_union(acc, n);
        if (pool_error == -100 || acc == nullptr)
            return BI_FATAL;
    }
    return write_node(a, o, acc, 0);
}

// Stores value (set) or each constituent's own node less value (remove)
// under the selector's last attribute on every constituent of the list.
int store_on(BuiltinArgs *a, const ItemList &list, int value_arg, int selector_arg, bool remove)
{
    // With no target attribute nothing is stored, and the answer is still 1.
    SymbolId attr = arg_last_attr(a, selector_arg);
    FeatureNode *value = arg_node(a, value_arg);
    if (attr < 0)
        return 1;
    for (int i = 0; i < list.n; ++i) {
        FeatureStruct *fs = chart.items[list.k[i]].structure;
        if (fs == nullptr)
            continue;
        FeatureNode *put = value;
        if (remove) {
            if (value == nullptr)
                continue;
            // The old node is read under value's own attribute but the difference is stored under
            // attr, so the two can name different attributes.
            put = fs_node_difference(fs_get(fs, value->attr), value);
            if (pool_error == -100)
                return BI_FATAL;
        }
        if (fs_put_node(attr, put, fs, remove ? 0 : 1) == BI_FATAL)
            return BI_FATAL;
    }
    return 1;
}

std::int32_t change_related(BuiltinArgs *a, bool remove)
{
    if (a->n_in < 3 || a->count >= ARGS_LIMIT)
        return BI_FATAL;
    // Both levels are collected before the first store, so values written to the first level
    // cannot change which second-level items match.
    Levels lv;
    if (collect_levels(a, true, !remove, &lv) != 0)
        return 1;
    if (a->n_in >= 6 && store_on(a, lv.first, 3, 4, remove) != 1)
        return BI_FATAL;
    if (a->count > a->n_in + 1 && store_on(a, lv.second, a->n_in, a->n_in + 1, remove) != 1)
        return BI_FATAL;
    return 1;
}

// The ordered ends of a span value and its third member (-1 none); false
// when the value is not a compound of at least two parts.
bool span_ends(SymbolId id, int *lo, int *hi, SymbolId *extra)
{
    // The parts are compared as ids and may come in either order: parts 8, 3, 1 give lo 3, hi 8
    // and extra 1. Testing parts[0] first avoids reading past the end of an empty part list.
    if (!is_compound(id))
        return false;
    const SymbolId *parts = sym_parts(id);
    if (parts == nullptr || parts[0] < 0 || parts[1] < 0)
        return false;
    *lo = parts[0] < parts[1] ? parts[0] : parts[1];
    *hi = parts[0] < parts[1] ? parts[1] : parts[0];
    if (extra)
        *extra = parts[2] >= 0 ? parts[2] : -1;
    return true;
}

// Tests a link from x to y against each span and answers -1 at the first one it crosses, or at a
// malformed span. No spans at all means nothing to cross, so the answer is 1 even before x and y
// are looked at.
std::int32_t no_crossing(BuiltinArgs *a, bool open)
{
    if (a->n_in != 3 || a->count != 3)
        return BI_FATAL;
    FeatureNode *spans = arg_node(a, 2);
    if (!holds_value(spans))
        return 1;
    SymbolId x = first_value(arg_node(a, 0)), y = first_value(arg_node(a, 1));
    if (x < 0 || y < 0)
        return -1;
    for (const SymbolId *p = own_values(spans); p && *p >= 0; ++p) {
        int lo, hi;
        if (!span_ends(*p, &lo, &hi, nullptr))
            return -1;
        // A link starting at the low end never crosses the span; in the open form the high end is
        // treated alike.
        if (x == lo || (open && x == hi))
            continue;
        bool x_in = x > lo && (open ? x < hi : x <= hi);
        bool y_in = y > lo && (open ? y < hi : y <= hi);
        // For a span 3 to 7, x 5 with y 9 fails and x 9 with y 5 fails, but x 5 with y 3 passes
        // since y is on the edge. The forms differ at 7: x 7 with y 9, or x 1 with y 7, fails in
        // the closed form and passes in the open one.
        if ((!x_in && y_in) || (x_in && (y < lo || y > hi)))
            return -1;
    }
    return 1;
}

}  // namespace

bool dep_pattern_holds(const FeatureStruct *fs, const FeatureNode *pattern)
{
    if (pattern == nullptr)
        return true;
    const FeatureNode *n = fs ? fs_get(fs, pattern->attr) : nullptr;
    // The first special value in the list decides alone, and ordinary values beside it are
    // ignored. Only a pattern without a special value reaches the overlap test.
    for (const SymbolId *p = pattern->values; p && *p >= 0; ++p) {
        if (*p == vocab.at_N)
            return fs_node_has_value(n) != 1;
        if (*p == vocab.at_X)
            return first_value(n) >= 0;
        if (*p == vocab.at_M)
            return own_count(n) >= 2;
        if (*p == vocab.at_U)
            return own_count(n) == 1;
    }
    return fs_node_overlaps(n, pattern) == 1;
}

bool dep_patterns_agree(BuiltinArgs *a, const FeatureStruct *fs, int first, int n)
{
    if (n <= 1)
        return true;
    // With first 4 and n 3, arguments 5 and 6 are positions 1 and 2; a 2 among argument 4's values
    // means that argument 6 must not hold.
    const SymbolId *negs = own_values(arg_node(a, first));
    for (int j = first + 1; j < first + n; ++j) {
        bool inverted = false;
        for (const SymbolId *p = negs; p && *p >= 0; ++p)
            if (*p == j - first)
                inverted = true;
        if (dep_pattern_holds(fs, arg_node(a, j)) == inverted)
            return false;
    }
    return true;
}

void dep_relations_reset() { std::memset(&relations, 0, sizeof relations); }

int dep_relation_count() { return relations.count; }

// ---------------------------------------------------------------------------
// Links

std::int32_t bi_dep_link(BuiltinArgs *a)
{
    if (a->n_in != 3 || a->count != 3)
        return BI_FALSE;
    SymbolId code = -1;
    if (!arg_node(a, 0, &code) || code < 0 || (code != vocab.c && code != vocab.p))
        return BI_FALSE;
    int x = arg_item(a, 1), y = arg_item(a, 2);
    if (x <= 0 || y < 0)
        return BI_FALSE;
    // An existing dependency ends the call at once, and the tree lists are not looked at.
    if (item_list_has(chart.items[x].dependents, y))
        return BI_TRUE;
    if (add_dependency(x, y) != 1)
        return BI_FATAL;
    // The code turns only the tree link; the dependency is added as x, y either way. With p, x 4
    // and y 7, 7 becomes a dependent of 4 while 4 becomes a daughter of 7.
    int mother = code == vocab.c ? x : y, daughter = code == vocab.c ? y : x;
    ChartItem &m = chart.items[mother];
    ChartItem &d = chart.items[daughter];
    if (item_list_has(m.daughters, daughter))
        return BI_TRUE;
    // The grown list goes into a separate pointer first, so a failed growth leaves the old list in
    // place. Daughter lists are ended by -1 and mother lists by 0, hence the different last
    // arguments.
    std::int16_t *grown = pool_list_grow(m.daughters, item_list_length(m.daughters), daughter, -1);
    if (grown == nullptr)
        return BI_FATAL;
    m.daughters = grown;
    grown = pool_list_grow(d.mothers, mother_list_length(d.mothers), mother, 0);
    if (grown == nullptr)
        return BI_FATAL;
    d.mothers = grown;
    return BI_TRUE;
}

std::int32_t bi_dep_unlink(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 2)
        return BI_FALSE;
    int x = arg_item(a, 0), y = arg_item(a, 1);
    if (x < 0 || y < 0)
        return BI_FALSE;
    ChartItem &ix = chart.items[x];
    ChartItem &iy = chart.items[y];
    // The order of the arguments does not matter: either direction is accepted, but both items
    // must record the link before anything is removed.
    if (item_list_has(ix.dependents, y) && item_list_has(iy.heads, x)) {
        list_remove_first(ix.dependents, item_list_length(ix.dependents), y);
        list_remove_first(iy.heads, item_list_length(iy.heads), x);
    } else if (item_list_has(iy.dependents, x) && item_list_has(ix.heads, y)) {
        list_remove_first(iy.dependents, item_list_length(iy.dependents), x);
        list_remove_first(ix.heads, item_list_length(ix.heads), y);
    } else {
        return BI_FALSE;
    }
    // The tree direction is found on its own, since bi_dep_link can set it with or against the
    // dependency. The mother's daughter list decides, and the daughter's mother list follows it.
    if (ix.daughters && list_remove_first(ix.daughters, item_list_length(ix.daughters), y)) {
        if (iy.mothers)
            list_remove_first(iy.mothers, mother_list_length(iy.mothers), x);
    } else if (iy.daughters && list_remove_first(iy.daughters, item_list_length(iy.daughters), x)) {
        if (ix.mothers)
            list_remove_first(ix.mothers, mother_list_length(ix.mothers), y);
    } else {
        return BI_FALSE;
    }
    return BI_TRUE;
}

// Unlike unlinking, the order matters here: the answer is true only when y is a dependent of x.
std::int32_t bi_dep_is_linked(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 2)
        return BI_FALSE;
    int x = arg_item(a, 0), y = arg_item(a, 1);
    return x >= 0 && y >= 0 && item_list_has(chart.items[x].dependents, y) ? BI_TRUE : BI_FALSE;
}

// ---------------------------------------------------------------------------
// Related constituents

std::int32_t bi_dep_each_related(BuiltinArgs *a) { return each_related(a, Builder::walk, false); }
std::int32_t bi_dep_each_related_excl(BuiltinArgs *a)
{
    return each_related(a, Builder::walk, true);
}
std::int32_t bi_dep_each_linked(BuiltinArgs *a) { return each_related(a, Builder::lists, false); }
std::int32_t bi_dep_each_linked_excl(BuiltinArgs *a)
{
    return each_related(a, Builder::lists, true);
}

// Argument 3 names the attribute whose union over the first level goes to argument 4; the
// arguments at n_in and n_in + 1 do the same for the second level. Finding no items is not a
// failure.
std::int32_t bi_dep_collect_related(BuiltinArgs *a)
{
    Levels lv;
    if (collect_levels(a, false, false, &lv) != 0)
        return BI_TRUE;
    if (a->n_in >= 5 && write_union(a, lv.first, arg_last_attr(a, 3), 4) != 1)
        return BI_FATAL;
    if (a->count > a->n_in + 1 &&
        write_union(a, lv.second, arg_last_attr(a, a->n_in), a->n_in + 1) != 1)
        return BI_FATAL;
    return BI_TRUE;
}

std::int32_t bi_dep_set_on_related(BuiltinArgs *a) { return change_related(a, false); }
std::int32_t bi_dep_remove_on_related(BuiltinArgs *a) { return change_related(a, true); }

std::int32_t bi_dep_add_relation(BuiltinArgs *a)
{
    // A full table is fatal, and every check comes before count is raised, so a refused call adds
    // no record.
    if (a->n_in < 4 || a->count != a->n_in || relations.count >= RELATIONS)
        return BI_FATAL;
    FeatureNode *nodes[4];
    for (int i = 0; i < 4; ++i)
        if ((nodes[i] = arg_node(a, i)) == nullptr)
            return BI_FALSE;
    SymbolId va = first_value(nodes[0]), vb = first_value(nodes[1]);
    if (va < 0 || vb < 0)
        return BI_FALSE;
    std::int16_t kinds = 0;
    // The place in this array is the bit number: KAKU and KYOUYU together give 2 + 8 = 10. Names
    // not listed add nothing, while a compound value refuses the call.
    static const char *const names[] = {"KAKARI", "KAKU", "HENKOU", "KYOUYU"};
    for (const SymbolId *p = own_values(nodes[2]); p && *p >= 0; ++p) {
        if (is_compound(*p))
            return BI_FALSE;
        const char *name = plain_name(*p);
        for (int bit = 0; bit < 4; ++bit)
            if (name && std::strcmp(name, names[bit]) == 0)
                kinds = static_cast<std::int16_t>(kinds | (1 << bit));
    }
    SymbolId head = first_value(nodes[3]);
    if (head < 0 || !is_compound(head))
        return BI_FATAL;
    Relation &r = relations.records[relations.count];
    // Clears what a used slot or an earlier record could have left, as only some rows of more are
    // written below.
    r = {};
    r.kinds = kinds;
    r.a = va;
    r.b = vb;
    const SymbolId *parts = sym_parts(head);
    r.pair[0] = parts[0];
    r.pair[1] = parts[0] >= 0 ? parts[1] : -1;
    int n = 0;
    for (int i = 4; i < a->n_in; ++i)
        for (const SymbolId *p = own_values(arg_node(a, i)); p && *p >= 0 && n < RELATION_PAIRS;
             ++p) {
            if (!is_compound(*p))
                continue;
            const SymbolId *q = sym_parts(*p);
            // Only the first two parts count, so compounds with parts 12, 3, 4 and 12, 3, 5 are
            // stored as one pair. Values that are not compounds are skipped, and pairs beyond
            // RELATION_PAIRS are dropped.
            SymbolId pa = q[0], pb = q[0] >= 0 ? q[1] : -1;
            bool seen = false;
            for (int j = 0; j < n; ++j)
                if (r.more[j][0] == pa && r.more[j][1] == pb)
                    seen = true;
            if (!seen) {
                r.more[n][0] = pa;
                r.more[n][1] = pb;
                ++n;
            }
        }
    r.more[n][0] = r.more[n][1] = -1;
    ++relations.count;
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Spans

std::int32_t bi_dep_no_crossing_incl(BuiltinArgs *a) { return no_crossing(a, false); }
std::int32_t bi_dep_no_crossing_ends(BuiltinArgs *a) { return no_crossing(a, true); }

// Finds the shortest span that contains x, ends included, and writes its low end, high end and
// third part to arguments 2 to 4. One malformed span makes the answer false even after a match.
std::int32_t bi_dep_narrowest_span(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 5)
        return BI_FATAL;
    SymbolId x = first_value(arg_node(a, 0));
    const SymbolId *spans = own_values(arg_node(a, 1));
    if (x < 0 || spans == nullptr || spans[0] < 0)
        return BI_FALSE;
    int best_lo = -1, best_hi = -1;
    SymbolId best_extra = -1;
    for (const SymbolId *p = spans; *p >= 0; ++p) {
        int lo, hi;
        SymbolId extra;
        if (!span_ends(*p, &lo, &hi, &extra))
            return BI_FALSE;
        // The strict comparison keeps the earlier of two equally wide spans. For x 5, the span 2
        // to 8 (width 6) gives way to 4 to 6 (width 2). A best_lo below 0 can mean none yet
        // because span_ends gives no negative ends.
        if (lo <= x && x <= hi && (best_lo < 0 || hi - lo < best_hi - best_lo)) {
            best_lo = lo;
            best_hi = hi;
            best_extra = extra;
        }
    }
    if (best_lo < 0)
        return BI_FALSE;
    if (write_value(a, 2, static_cast<SymbolId>(best_lo)) != 1 ||
        write_value(a, 3, static_cast<SymbolId>(best_hi)) != 1)
        return BI_FATAL;
    // A span of two parts has no third, so output 4 is written as empty and does not keep an older
    // value.
    int r = best_extra >= 0 ? write_value(a, 4, best_extra) : write_empty(a, 4);
    return r == 1 ? 1 : BI_FATAL;
}
