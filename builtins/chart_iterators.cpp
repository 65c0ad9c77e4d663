/*
 * Binds a rule variable to one chart constituent per successful call and picks the search up again
 * when the matcher retries. A first call takes its start from the arguments, while a retry reads
 * its place from the output variable's register: the bound item for the cell and mother walks, the
 * iteration count for the daughter, related and between searches. Candidates are filtered by the
 * patterns among the arguments, and the chosen register's number is left in the matcher's retry
 * byte. The related search flattens the dependency tree into a visiting order first and selects
 * from that. Links and registers must therefore stay unchanged between a binding and its retry.
 */
#include "builtins/chart_iterators.h"

#include <cstdio>

#include "builtins/chart_routines.h"
#include "builtins/dep_routines.h"
#include "builtins/gen_state.h"
#include "builtins/reading_routines.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"

namespace {

constexpr int ARGS_LIMIT = 30;
constexpr int DAUGHTERS_SEEN = 10;  // the daughter walker looks at the first ten
constexpr int SEDGEL_NODES = 205;   // attribute nodes of one cell pattern
// Bounds the stack of tree_walk. A node met at the deepest level is still recorded, but its
// neighbours are not opened.
constexpr int TREE_LEVELS = 800;

// Must run after a binding and before the successful return, so that the matcher knows which
// register to retry. Without a retry slot it does nothing.
void report_retry(int reg)
{
    if (match_state.retry_slot)
        match_state.retry_slot[0] = static_cast<std::uint8_t>(reg);
}

// Separates a first call, which sets up the starting place, from a retry, which has to step past
// the previous binding.
bool reentry() { return match_state.retry_call == 1; }

// The not list of argument i: its own values (none counts as empty), or
// false when the path does not end in `not`.
bool not_list(BuiltinArgs *a, int i, const SymbolId **negs)
{
    // Static because the caller keeps the pointer after the return; it lets an absent value list
    // be read like an empty one.
    static const SymbolId none[1] = {-1};
    SymbolId last = -1;
    FeatureNode *n = arg_node(a, i, &last);
    if (last < 0 || last != vocab.not_)
        return false;
    const SymbolId *v = own_values(n);
    *negs = v ? v : none;
    return true;
}

// The patterns of arguments first .. end-1 agree with the structure
// (fs_args_agree); none agree always.
bool patterns_agree(BuiltinArgs *a, const FeatureStruct *fs, int first, int end,
                    const SymbolId *negs)
{
    FeatureNode *pats[RULE_MAX_ARGS];
    SymbolId attrs[RULE_MAX_ARGS];
    int n = 0;
    // Arguments beyond RULE_MAX_ARGS are left untested. Each pattern goes with the last attribute
    // of its path, or -1 when arg_node sets none.
    for (int i = first; i < end && n < RULE_MAX_ARGS; ++i, ++n) {
        attrs[n] = -1;
        pats[n] = arg_node(a, i, &attrs[n]);
    }
    return n == 0 || fs_args_agree(pats, fs, n, attrs, negs) == 1;
}

// Reads up to the first negative value; a null list contains nothing.
bool listed(const SymbolId *list, SymbolId v)
{
    for (const SymbolId *p = list; p && *p >= 0; ++p)
        if (*p == v)
            return true;
    return false;
}

// One cell pattern: its attribute nodes tested by fs_args_agree, those
// named by its `equal` node by fs_args_compare, each group inverted where
// its `not` node names the attribute.  1, -1, or -100 for a pattern of too
// many nodes.
int sedgel_pattern(const FeatureNode *pattern, const FeatureStruct *fs)
{
    const FeatureNode *equal = fs_list_find(pattern->sub, vocab.equal);
    const FeatureNode *nots = fs_list_find(pattern->sub, vocab.not_);
    FeatureNode *groups[2][SEDGEL_NODES];
    SymbolId attrs[2][SEDGEL_NODES];
    SymbolId negs[2][SEDGEL_NODES + 1];
    int n[2] = {0, 0}, nn[2] = {0, 0};
    for (FeatureNode *s = pattern->sub; s; s = s->next) {
        // These two nodes steer the test and are not themselves compared with the structure.
        if (s == equal || s == nots)
            continue;
        int g = equal && listed(equal->values, s->attr) ? 1 : 0;
        if (n[g] >= SEDGEL_NODES) {
            std::printf("ERROR : work buffer over flow (sedgel)\n");
            return BI_FATAL;
        }
        groups[g][n[g]] = s;
        attrs[g][n[g]] = s->attr;
        ++n[g];
        // The count was raised just above, so the stored position starts at 1 and counts within
        // the group. With attributes A, B, C, `equal` naming B and `not` naming C, group 0 holds A
        // and C with negs {2}, and group 1 holds B with none.
        if (nots && listed(nots->values, s->attr))
            negs[g][nn[g]++] = static_cast<SymbolId>(n[g]);
    }
    negs[0][nn[0]] = negs[1][nn[1]] = -1;
    // An empty group is skipped and so counts as agreeing; both groups have to pass for the
    // pattern to hold.
    if (n[0] && fs_args_agree(groups[0], fs, n[0], attrs[0], negs[0]) != 1)
        return -1;
    if (n[1] && fs_args_compare(groups[1], fs, n[1], attrs[1], negs[1]) != 1)
        return -1;
    return 1;
}

// Some pattern of arguments first .. end-1 holds (one whose position the
// not list names counts when it fails); none hold always.
int sedgel(BuiltinArgs *a, const FeatureStruct *fs, int first, int end, const SymbolId *negs)
{
    if (first >= end)
        return 1;
    for (int i = first; i < end; ++i) {
        FeatureNode *p = arg_node(a, i);
        // An argument without a node counts as a pattern that holds.
        int r = p ? sedgel_pattern(p, fs) : 1;
        if (r == BI_FATAL)
            return BI_FATAL;
        // Positions start at 1 from the first pattern, not from argument 0: with first = 3,
        // argument 4 is position 2. If the not list names 2, failure of that pattern alone makes
        // the whole test succeed.
        bool inverted = listed(negs, static_cast<SymbolId>(i - first + 1));
        if ((r == 1) != inverted)
            return 1;
    }
    return -1;
}

// Slots 238, 240, 359, 360.
std::int32_t each_cell(BuiltinArgs *a, bool right, bool by_sedgel)
{
    int n = a->n_in;
    if (n < 2 || a->count < n + 2)
        return BI_FATAL;
    FeatureNode *marker = arg_node(a, 0);
    if (first_value(marker) < 0)
        return by_sedgel ? -1 : BI_FATAL;
    const SymbolId *match_negs, *stop_negs;
    if (!not_list(a, 1, &match_negs) || !not_list(a, n, &stop_negs))
        return BI_FATAL;
    int out = reading_arg_register(a, n + 1);
    if (out < 0)
        return BI_FATAL;
    VarRegister &v = var_register_at(out);
    bool stops = a->count > n + 2;
    // Gives 1, -1 or BI_FATAL for either pattern set, so the walk below is the same for both kinds
    // of test.
    auto agrees = [&](const FeatureStruct *fs, bool stop) -> int {
        if (by_sedgel)
            return stop ? sedgel(a, fs, n + 2, a->count, stop_negs)
                        : sedgel(a, fs, 3, n, match_negs);
        if (stop)
            return patterns_agree(a, fs, n + 2, a->count, stop_negs) ? 1 : -1;
        return patterns_agree(a, fs, 3, n, match_negs) ? 1 : -1;
    };
    // A FIX marker allows a single binding, so a retry gives it up instead of moving on.
    if (reentry() && own_values(marker)[0] == vocab.FIX) {
        unbind_var(out);
        return -1;
    }
    int c;
    // A first call does not step before testing: the start constituent's own cell is the first
    // candidate.
    if (!reentry()) {
        int reg = reading_arg_register(a, 2);
        int start = reg < 0     ? -1
                    : by_sedgel ? var_registers[reg].item_b
                                : var_registers[reg].item_a;
        c = chart_item_cell(start);
        if (c <= 0 || c >= chart.cell_count) {
            unbind_var(out);
            return BI_FATAL;
        }
    } else {
        // The place is read from the same item field that the binding below sets. The sedgel form
        // leaves item_a alone and therefore has to resume from item_b.
        int k = by_sedgel ? v.item_b : v.item_a;
        if (k < 0)
            return BI_FATAL;
        c = chart_item_cell(k);
        if (c <= 0 || c >= chart.cell_count) {
            unbind_var(out);
            return -1;
        }
        // The bound constituent is tested against the stop patterns only now. One that meets both
        // the match and the stop patterns is thus delivered once and then ends the walk.
        if (stops) {
            int r = agrees(v.fs, true);
            if (r == BI_FATAL)
                return BI_FATAL;
            if (r == 1) {
                unbind_var(out);
                return -1;
            }
        }
        c = right ? chart.cells[c].next : chart.cells[c].previous;
    }
    // Cell numbers of 0 or below end the chain, and the step count keeps a circular chain from
    // looping forever. Cells without a valid constituent are passed over.
    for (int steps = 0; c > 0 && c < chart.cell_count && steps < CHART_MAX_CELLS; ++steps) {
        int k = chart.cells[c].item;
        const FeatureStruct *fs = item_valid(k) ? chart.items[k].structure : nullptr;
        if (item_valid(k)) {
            int r = agrees(fs, false);
            if (r == BI_FATAL)
                return BI_FATAL;
            if (r == 1) {
                v.fs = chart.items[k].structure;
                v.item_b = static_cast<std::int16_t>(k);
                if (!by_sedgel)
                    v.item_a = static_cast<std::int16_t>(k);
                v.bound = 1;
                ++v.iteration;
                var_cell[out] = static_cast<std::int16_t>(c);
                report_retry(out);
                return 1;
            }
            // Reached when the match patterns failed, so a stop constituent that does not match
            // ends the search unbound.
            if (stops) {
                r = agrees(fs, true);
                if (r == BI_FATAL)
                    return BI_FATAL;
                if (r == 1)
                    break;
            }
        }
        c = right ? chart.cells[c].next : chart.cells[c].previous;
    }
    unbind_var(out);
    return -1;
}

// Slots 242, 243.
std::int32_t each_mother(BuiltinArgs *a, bool from_next)
{
    int n = a->n_in;
    if (n < 3 || a->count < n + 1)
        return BI_FATAL;
    const SymbolId *negs;
    if (!not_list(a, 1, &negs))
        return BI_FATAL;
    const SymbolId *marker = own_values(arg_node(a, 0));
    if (marker == nullptr || marker[0] < 0)
        return -1;
    int out = reading_arg_register(a, n);
    if (out < 0)
        return BI_FATAL;
    VarRegister &v = var_register_at(out);
    if (reentry() && marker[0] == vocab.FIX) {
        unbind_var(out);
        return -1;
    }
    int start = reading_arg_register(a, 2);
    if (start < 0 || var_registers[start].item_a == -1 || var_cell[start] < 0) {
        unbind_var(out);
        return -1;
    }
    int k = -1;
    if (!reentry()) {
        int r = find_segment_position(var_cell[start]);
        // Position 0 is no neighbour, so a segment at the edge leaves k at -1 and the search
        // fails.
        int o = r < 0 ? -1 : from_next ? chart.order[r].next : chart.order[r].previous;
        if (o > 0 && o < chart.order_count)
            k = chart.order[o].item;
    } else if (v.item_b >= 0 && item_valid(v.item_b) && chart.items[v.item_b].mothers) {
        k = chart.items[v.item_b].mothers[0];
    }
    // The 0 that ends a mother list names no mother.
    for (int steps = 0; k > 0 && item_valid(k) && steps < CHART_MAX_ITEMS; ++steps) {
        if (patterns_agree(a, chart.items[k].structure, 3, n, negs)) {
            bind_register_item(out, k);
            v.bound = 1;
            ++v.iteration;
            report_retry(out);
            return 1;
        }
        // Just the first entry is followed. A negative entry is the mark of a chart cell, not a
        // constituent, and ends the climb as 0 does.
        const std::int16_t *mothers = chart.items[k].mothers;
        k = mothers ? mothers[0] : -1;
    }
    unbind_var(out);
    return -1;
}

// The dependency-tree walk from the walk start: the visiting order with
// each visit's depth, built in ValuePool space given back afterwards.
struct TreeWalk {
    std::int16_t node[CHART_MAX_ITEMS];
    std::int16_t depth[CHART_MAX_ITEMS];
    int n;
};

// One stack entry of tree_walk: a neighbour list in the ValuePool and the index of the next one to
// visit.
struct TreeLevel {
    std::int16_t *pending;
    int count;
    int pos;
};

// Opens a level of k's outgoing, then incoming neighbours that are not
// among its mothers; false when the ValuePool cannot hold it.
bool open_level(int k, TreeLevel *level)
{
    const ChartItem &item = chart.items[k];
    int no = item_list_length(item.dependents), ni = item_list_length(item.heads);
    // Room is checked for the unfiltered lists plus one cell, so the writes below need no test of
    // their own.
    if (value_pool.fill + no + ni + 1 > VALUE_POOL_LAST)
        return false;
    level->pending = &value_pool.cells[value_pool.fill];
    level->count = level->pos = 0;
    for (const std::int16_t *list : {item.dependents, item.heads})
        for (int i = 0, m = item_list_length(list); i < m; ++i) {
            int c = list[i];
            if (!item_valid(c))
                continue;
            bool mother = false;
            for (int j = 0, nm = mother_list_length(item.mothers); j < nm; ++j)
                if (item.mothers[j] == c)
                    mother = true;
            // Leaving out mothers keeps the walk from going back up. The walk start keeps them,
            // since nothing has been visited above it.
            if (!mother || k == gen_driver_state.gen_walk_start)
                level->pending[level->count++] = static_cast<std::int16_t>(c);
        }
    // Moves the fill past this list because the lists of all open levels are in use at the same
    // time.
    value_pool.fill += level->count + 1;
    return true;
}

// Depth-first with an explicit stack, each node recorded before its neighbours. If A has
// neighbours B and C, and B has D, the order is A, B, D, C with depths 0, 1, 2, 1. An invalid
// start gives an empty walk and still returns 1.
int tree_walk(TreeWalk *w)
{
    w->n = 0;
    int start = gen_driver_state.gen_walk_start;
    if (!item_valid(start))
        return 1;
    std::int32_t mark = value_pool.fill;
    static TreeLevel levels[TREE_LEVELS];
    int depth = 0;
    w->node[w->n] = static_cast<std::int16_t>(start);
    w->depth[w->n++] = 0;
    if (!open_level(start, &levels[depth++]))
        return BI_FATAL;
    // The cap on recorded nodes also ends a walk through circular links.
    while (depth > 0 && w->n < CHART_MAX_ITEMS) {
        TreeLevel &top = levels[depth - 1];
        if (top.pos >= top.count) {
            --depth;
            continue;
        }
        int k = top.pending[top.pos++];
        w->node[w->n] = static_cast<std::int16_t>(k);
        // The number of open levels equals the depth of the node taken: the start's neighbours are
        // read with one level open and get depth 1.
        w->depth[w->n++] = static_cast<std::int16_t>(depth);
        if (depth < TREE_LEVELS) {
            if (!open_level(k, &levels[depth])) {
                value_pool.fill = mark;
                return BI_FATAL;
            }
            ++depth;
        }
    }
    value_pool.fill = mark;
    return 1;
}

struct Candidates {
    std::int16_t k[CHART_MAX_ITEMS];
    int n;
    void add_once(int v, int except)
    {
        // Leaves out the centre and drops repeats, as one constituent can be reached by several
        // paths of the walk.
        if (v == except || n >= CHART_MAX_ITEMS)
            return;
        for (int i = 0; i < n; ++i)
            if (k[i] == v)
                return;
        k[n++] = static_cast<std::int16_t>(v);
    }
};

// The candidates of slot 272 for centre k: rs after k, sf after then
// before k, as the path above k nearest first, ds k's descendants.
void related_list(const TreeWalk &w, int k, SymbolId code, Candidates *out)
{
    out->n = 0;
    int f = -1;
    // Takes the centre's first visit. If it was not visited, f stays -1: rs and sf then run over
    // the whole walk, as and ds give nothing.
    for (int i = 0; i < w.n && f < 0; ++i)
        if (w.node[i] == k)
            f = i;
    if (code == vocab.rs || code == vocab.sf) {
        for (int i = f + 1; i < w.n; ++i)
            out->add_once(w.node[i], k);
        if (code == vocab.sf)
            for (int i = 0; i < f; ++i)
                out->add_once(w.node[i], k);
    } else if (f >= 0 && code == vocab.as) {
        // Going backwards, each node shallower than the last one taken is the next step up. In A,
        // B, D, C with depths 0, 1, 2, 1, centre D gives B, then A, while centre C passes D and B
        // and gives A.
        for (int i = f - 1, d = w.depth[f]; i >= 0; --i)
            if (w.depth[i] < d) {
                out->add_once(w.node[i], k);
                d = w.depth[i];
            }
    } else if (f >= 0 && code == vocab.ds) {
        // Descendants directly follow the centre in the visiting order, so the run ends at the
        // first node that is not deeper.
        for (int i = f + 1; i < w.n && w.depth[i] > w.depth[f]; ++i)
            out->add_once(w.node[i], k);
    }
}

// Sets the structure and item_b but leaves item_a, the bound flag and the iteration count as they
// were; the callers keep their place in that count.
void bind_output(int reg, int k, bool pairs)
{
    VarRegister &v = var_register_at(reg);
    v.fs = chart.items[k].structure;
    v.item_b = static_cast<std::int16_t>(k);
    if (pairs)
        bind_pair_vars(reg, k, 'n');
}

void unbind_output(int reg, bool pairs)
{
    unbind_var(reg);
    if (pairs)
        clear_pair_vars(reg, 'n');
}

}  // namespace

std::int32_t bi_chart_each_left(BuiltinArgs *a) { return each_cell(a, false, false); }
std::int32_t bi_chart_each_right(BuiltinArgs *a) { return each_cell(a, true, false); }
std::int32_t bi_chart_each_left_sedgel(BuiltinArgs *a) { return each_cell(a, false, true); }
std::int32_t bi_chart_each_right_sedgel(BuiltinArgs *a) { return each_cell(a, true, true); }
std::int32_t bi_chart_each_mother_from_next(BuiltinArgs *a) { return each_mother(a, true); }
std::int32_t bi_chart_each_mother_from_prev(BuiltinArgs *a) { return each_mother(a, false); }

// Arguments: 0 not list, 1 mother, 2 to n_in-1 patterns, n_in output. The iteration count is the
// index of the next daughter to look at.
std::int32_t bi_chart_each_daughter(BuiltinArgs *a)
{
    const SymbolId *negs;
    if (!not_list(a, 0, &negs))
        return BI_FATAL;
    int out = reading_arg_register(a, a->n_in);
    if (out < 0)
        return BI_FATAL;
    VarRegister &v = var_register_at(out);
    int mother = arg_item(a, 1);
    if (mother < 0) {
        unbind_var(out);
        return BI_FALSE;
    }
    if (!reentry())
        v.iteration = 0;
    else if (v.iteration >= DAUGHTERS_SEEN)
        return BI_FALSE;
    const std::int16_t *list = chart.items[mother].daughters;
    int len = item_list_length(list);
    for (;;) {
        if (v.iteration >= len) {
            unbind_var(out);
            return BI_FALSE;
        }
        if (v.iteration >= DAUGHTERS_SEEN)
            return BI_FALSE;
        // The index moves on before the test, so a rejected daughter is not looked at again on a
        // retry.
        int d = list[v.iteration++];
        if (!item_valid(d) || !patterns_agree(a, chart.items[d].structure, 2, a->n_in, negs))
            continue;
        v.fs = chart.items[d].structure;
        v.item_a = v.item_b = static_cast<std::int16_t>(d);
        v.bound = 0;
        report_retry(out);
        return BI_TRUE;
    }
}

// Arguments: 0 centre, 1 output, 2 relation code, patterns from 3 on. In the ej direction the
// output must be one of 101 to 109, because its pair variables are bound along with it.
std::int32_t bi_chart_each_related(BuiltinArgs *a)
{
    if (a->n_in < 4 || a->count >= ARGS_LIMIT)
        return BI_FALSE;
    int out = reading_arg_register(a, 1);
    bool ej = direction_ej();
    if (out < 0 || (ej && (out < 101 || out > 109)))
        return BI_FALSE;
    SymbolId code = -1;
    if (!arg_node(a, 2, &code) || code < 0 ||
        (code != vocab.sf && code != vocab.rs && code != vocab.as && code != vocab.ds))
        return BI_FALSE;
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_FALSE;
    VarRegister &v = var_register_at(out);
    if (!reentry())
        v.iteration = 0;
    static TreeWalk walk;
    // The walk and the candidate list are rebuilt on each call. The saved iteration is an index
    // into that list, so it stays meaningful only while the links and the walk start do not
    // change.
    if (tree_walk(&walk) != 1)
        return BI_FATAL;
    static Candidates list;
    related_list(walk, k, code, &list);
    for (int i = v.iteration; i < list.n && i < chart.item_count; ++i) {
        v.iteration = static_cast<std::int16_t>(i + 1);
        int c = list.k[i];
        if (!dep_patterns_agree(a, chart.items[c].structure, 3, a->n_in - 3))
            continue;
        bind_output(out, c, ej);
        report_retry(out);
        return BI_TRUE;
    }
    unbind_output(out, ej);
    return BI_FALSE;
}

// Takes the output in argument 0 and patterns from 1 on, and searches gen_order_list between the
// place of variable 30's constituent and the index gen_order_count.
std::int32_t bi_chart_each_between(BuiltinArgs *a)
{
    if (a->count != a->n_in)
        return BI_FATAL;
    if (a->count >= ARGS_LIMIT)
        return BI_FALSE;
    int out = reading_arg_register(a, 0);
    if (out < 101 || out > 109)
        return BI_FALSE;
    const GenDriverState &g = gen_driver_state;
    int i = -1, n = 0;
    // One pass finds both the length n of the list, which a negative entry ends, and the first
    // place i of variable 30's constituent.
    while (n < CHART_MAX_ITEMS && g.gen_order_list[n] >= 0) {
        if (i < 0 && g.gen_order_list[n] == var_registers[30].item_b)
            i = n;
        ++n;
    }
    int u = g.gen_order_count;
    // Equal or adjacent places have nothing between them.
    if (i < 0 || (u - i <= 1 && i - u <= 1))
        return BI_FALSE;
    // The scan starts just after the lower place and stops at the constituent of the upper one.
    // With i = 2 and u = 5 it starts at index 3 and stops at variable 0's constituent; with i and
    // u exchanged it stops at variable 30's.
    int first = (u < i ? u : i) + 1;
    int stop = u < i ? var_registers[30].item_b : var_registers[0].item_b;
    if (first >= n)
        return BI_FALSE;
    VarRegister &v = var_register_at(out);
    if (!reentry())
        v.iteration = 0;
    bool bound = false;
    for (int at = first + v.iteration; at < n; ++at) {
        int k = g.gen_order_list[at];
        if (k >= chart.item_count)
            break;
        if (k == stop) {
            // Success needs the stop constituent to be reached with a match behind it. Matching
            // does not end the scan, so the output then holds the last match before the stop.
            if (bound)
                return BI_TRUE;
            break;
        }
        ++v.iteration;
        if (!dep_patterns_agree(a, chart.items[k].structure, 1, a->n_in - 1))
            continue;
        bind_output(out, k, true);
        report_retry(out);
        bound = true;
    }
    unbind_output(out, true);
    return BI_FALSE;
}
