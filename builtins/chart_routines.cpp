/*
 * Builds and changes the chart's constituents on behalf of rules: it makes them, links mothers and
 * daughters, hands chart cells from one to another and keeps the visited flags of the generation
 * walk. Links are lists in the ValuePool; growing one writes a longer copy, removing shortens it
 * in place. Daughter, head and dependent lists end at a negative number, but a mother list ends at
 * 0, because a negative entry -c there marks that the constituent holds chart cell c. Merges,
 * moves and other edits of the cell chain are not carried out here but noted in pending_edit, with
 * restart and force flags in ruleset_driver.
 */
#include "builtins/chart_routines.h"

#include "builtins/gen_state.h"
#include "builtins/reading_routines.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbol_cache.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"

// ---------------------------------------------------------------------------
// Shared helpers

bool item_valid(int k) { return k >= 0 && k < chart.item_count; }

// Counts up to the first negative entry; a null list has length 0. The pool size bounds the count
// when no end mark is met.
int item_list_length(const std::int16_t *list)
{
    int n = 0;
    while (list && n < VALUE_POOL_CELLS && list[n] >= 0)
        ++n;
    return n;
}

// Counts cell marks as entries: [-12, 7, 0] has length 2. item_list_length would stop at the mark
// and give 0, so the two must not be exchanged.
int mother_list_length(const std::int16_t *list)
{
    int n = 0;
    while (list && n < VALUE_POOL_CELLS && list[n] != 0)
        ++n;
    return n;
}

// Meant for lists with a negative end; on a mother list it would stop at a cell mark.
bool item_list_has(const std::int16_t *list, int v)
{
    for (int i = 0, n = item_list_length(list); i < n; ++i)
        if (list[i] == v)
            return true;
    return false;
}

// Copies the n entries, adds v and the given end mark, and leaves the old list as it was, so the
// caller has to store the result. [5, 8, -1] with n = 2 and v = 9 becomes [5, 8, 9, -1], taking n
// + 2 = 4 cells. When the pool is full the result is null and the fill is unchanged. The list may
// be null when n is 0.
std::int16_t *pool_list_grow(const std::int16_t *list, int n, int v, int end)
{
    std::int32_t at = value_pool.fill;
    if (at + n + 2 > VALUE_POOL_LAST)
        return nullptr;
    std::int16_t *out = &value_pool.cells[at];
    for (int i = 0; i < n; ++i)
        out[i] = list[i];
    out[n] = static_cast<std::int16_t>(v);
    out[n + 1] = static_cast<std::int16_t>(end);
    value_pool.fill = at + n + 2;
    return out;
}

// Works in place and needs the end mark at list[n], which moves down with the rest: [4, 6, 9, -1]
// with n = 3 and v = 6 becomes [4, 9, -1, -1]. Later copies of v stay.
bool list_remove_first(std::int16_t *list, int n, int v)
{
    for (int i = 0; i < n; ++i)
        if (list[i] == v) {
            for (int j = i; j < n; ++j)
                list[j] = list[j + 1];
            return true;
        }
    return false;
}

// The cell remembered with the variable, which is kept apart from the cell mark in its
// constituent's mother list.
int arg_var_cell(const BuiltinArgs *a, int i)
{
    int reg = reading_arg_register(a, i);
    return reg < 0 ? -1 : var_cell[reg];
}

// Sets both item numbers but not the variable's cell, bound flag or iteration count, which callers
// set when they need them.
void bind_register_item(int reg, int k)
{
    VarRegister &v = var_register_at(reg);
    v.fs = chart.items[k].structure;
    v.item_a = v.item_b = static_cast<std::int16_t>(k);
}

namespace {

// The code of a fixed name, made when the table lacks it; a permanent
// name is found through the fixed-name cache, without hashing its text.
SymbolId symbol_of(const char *name)
{
    SymbolId id = sym_fixed(name);
    if (id >= 0)
        return id;
    return sym_intern(name, &id) < 0 ? -1 : id;
}

// A new list of n values (copied into the ValuePool) stored under attr.
int put_list(FeatureStruct *fs, SymbolId attr, const SymbolId *values, int n)
{
    if (fs == nullptr || attr < 0)
        return BI_FATAL;
    ValueWriter w;
    vp_begin(&w);
    // The values are copied, so callers may pass a local array.
    for (int i = 0; i < n; ++i)
        if (vp_add(&w, values[i]) != 1)
            return BI_FATAL;
    SymbolId *list = vp_end(&w);
    if (list == nullptr)
        return BI_FATAL;
    return fs_put_values(attr, list, fs, 0) == 1 ? 1 : BI_FATAL;
}

// Constituent n gets no readings, visited flag 0 and four new lists from
// the ValuePool (8 cells, which the caller has made sure of): daughters
// [-1], mothers [0], outgoing [-1], incoming [-1].  The structure is none.
void item_init_lists(int n)
{
    std::int16_t *cells = &value_pool.cells[value_pool.fill];
    value_pool.fill += 8;
    // Two cells for each list, both holding its end mark: 0 for mothers, -1 for the others.
    cells[0] = cells[1] = -1;  // daughters
    cells[2] = cells[3] = 0;   // mothers
    cells[4] = cells[5] = -1;  // outgoing
    cells[6] = cells[7] = -1;  // incoming
    chart.items[n] = {nullptr, -1, 0, &cells[0], &cells[2], &cells[4], &cells[6]};
}

// Makes constituent n with empty lists and an NID of n + 800, binding the
// register's structure and second item number to it.  The new number, or
// -100.
int make_constituent(int reg)
{
    int n = chart.item_count;
    // Refuses before the last slot of the item table would be used.
    if (n + 1 >= CHART_MAX_ITEMS)
        return BI_FATAL;
    // item_init_lists takes its eight cells without a test, so the room has to be assured here.
    if (value_pool.fill > VALUE_POOL_CELLS - 11)
        return BI_FATAL;
    FeatureStruct *fs = fs_new();
    if (fs == nullptr)
        return BI_FATAL;
    item_init_lists(n);
    // Constituent 5, for example, gets the symbol of number 805 as its NID.
    SymbolId nid = static_cast<SymbolId>(sym_from_number(n + 800));
    if (nid < 0 || put_list(fs, symbol_of("NID"), &nid, 1) != 1)
        return BI_FATAL;
    chart.items[n].structure = fs;
    // The count goes up only once the structure and its NID are in place, so a failure above
    // leaves no half-made constituent in the valid range.
    chart.item_count = n + 1;
    VarRegister &v = var_register_at(reg);
    v.fs = fs;
    v.item_b = static_cast<std::int16_t>(n);
    return n;
}

// A variable 5x (lowest `from`) that holds no constituent yet, else -1.
int fresh_local(const BuiltinArgs *a, int i, int from)
{
    // Variables 50 to 59 qualify, or 51 to 59 when from is 51.
    int reg = reading_arg_register(a, i);
    if (reg < from || reg > 59 || reg / 10 != 5)
        return -1;
    return var_registers[reg].item_b == -1 ? reg : -1;
}

// Member d (from 1) of register 0's PAIR list becomes k; a missing list
// is made of ten "-1" members.  The constituent gets PAIR = [register 0's
// constituent, nine "-1"].  The member is written into a new copy of the
// list: a value list may be shared by structure copies, which must keep
// the members they had.
int enter_pair(int d, int k)
{
    constexpr int pair_list_cap = 100;
    SymbolId pair = symbol_of("PAIR"), none = symbol_of("-1");
    if (pair < 0 || none < 0)
        return BI_FATAL;
    FeatureStruct *top = var_registers[0].fs;
    if (top == nullptr)
        return BI_FATAL;
    FeatureNode *node = fs_get(top, pair);
    SymbolId *have = node ? node->values : nullptr;
    // A list whose first value is not positive counts as missing and is built anew.
    int n = have && have[0] > 0 ? item_list_length(have) : 0;
    if (n > pair_list_cap)
        return BI_FATAL;
    // d is at most 9 here, so ten members are enough when the list is too short. With n = 3 and d
    // = 5, the first three members are kept, the other seven start as "-1", and the fifth is then
    // set to k.
    int size = n >= d ? n : 10;
    SymbolId members[pair_list_cap];
    for (int i = 0; i < size; ++i)
        members[i] = i < n ? have[i] : none;
    members[d - 1] = static_cast<SymbolId>(k);
    if (put_list(top, pair, members, size) != 1)
        return BI_FATAL;
    SymbolId own[10];
    int owner = var_registers[0].item_a;
    own[0] = owner >= 0 ? static_cast<SymbolId>(sym_from_number(owner)) : none;
    if (own[0] < 0)
        return BI_FATAL;
    for (int i = 1; i < 10; ++i)
        own[i] = none;
    return put_list(chart.items[k].structure, pair, own, 10);
}

// Handles the arguments in order, and constituents made before a failing argument remain. A
// variable named twice fails the second time, because the first round has already bound it.
std::int32_t new_constituents(BuiltinArgs *a, bool pairs)
{
    if (a->n_in == 0)
        return 1;
    if (a->n_in >= 10)
        return -1;
    for (int i = 0; i < a->n_in; ++i) {
        // Pairs start at 51 because enter_pair takes the variable's last digit as a position
        // counted from 1; variable 50 would give 0, before the start of the member array.
        int reg = fresh_local(a, i, pairs ? 51 : 50);
        if (reg < 0)
            return -1;
        int k = make_constituent(reg);
        if (k < 0)
            return BI_FATAL;
        if (pairs && enter_pair(reg % 10, k) != 1)
            return BI_FATAL;
    }
    return 1;
}

// Both arguments bound: their constituents, else false.
bool two_items(const BuiltinArgs *a, int *x, int *y)
{
    *x = arg_item(a, 0);
    *y = arg_item(a, 1);
    return *x >= 0 && *y >= 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Constituents and their links

std::int32_t bi_chart_new_constituents(BuiltinArgs *a) { return new_constituents(a, false); }

std::int32_t bi_chart_new_pair_constituents(BuiltinArgs *a) { return new_constituents(a, true); }

// Argument 0 is the mother, argument 1 the daughter. The link is entered on both sides, and a
// repeated request succeeds without adding a second entry.
std::int32_t bi_chart_add_daughter(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FATAL;
    int x, y;
    if (!two_items(a, &x, &y))
        return BI_FALSE;
    ChartItem &m = chart.items[x];
    // A daughter already listed ends the call here, without a look at her mother list.
    if (item_list_has(m.daughters, y))
        return BI_TRUE;
    std::int16_t *grown = pool_list_grow(m.daughters, item_list_length(m.daughters), y, -1);
    if (grown == nullptr)
        return BI_FATAL;
    m.daughters = grown;
    ChartItem &d = chart.items[y];
    int n = mother_list_length(d.mothers);
    for (int i = 0; i < n; ++i)
        if (d.mothers[i] == x)
            return BI_TRUE;
    // The mother list needs 0 as its end, unlike the daughter list above.
    grown = pool_list_grow(d.mothers, n, x, 0);
    if (grown == nullptr)
        return BI_FATAL;
    d.mothers = grown;
    return BI_TRUE;
}

// Removes the link from both lists in place, so it needs no pool space. It succeeds even when the
// two were not linked.
std::int32_t bi_chart_remove_daughter(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FATAL;
    int x, y;
    if (!two_items(a, &x, &y))
        return BI_FALSE;
    ChartItem &m = chart.items[x];
    ChartItem &d = chart.items[y];
    if (m.daughters)
        list_remove_first(m.daughters, item_list_length(m.daughters), y);
    if (d.mothers)
        list_remove_first(d.mothers, mother_list_length(d.mothers), x);
    return BI_TRUE;
}

std::int32_t bi_chart_bind_mother(BuiltinArgs *a)
{
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_FATAL;
    int out = reading_arg_register(a, 1);
    if (out < 0)
        return BI_FALSE;
    const std::int16_t *mothers = chart.items[k].mothers;
    for (int i = 0, n = mother_list_length(mothers); i < n; ++i) {
        int m = mothers[i];
        // Passes over cell marks, which are negative, and numbers outside the item table; the
        // first real mother is bound.
        if (m <= 0 || !item_valid(m))
            continue;
        VarRegister &v = var_register_at(out);
        v.fs = chart.items[m].structure;
        v.item_b = static_cast<std::int16_t>(m);
        v.bound = 1;
        v.iteration = 0;
        return BI_TRUE;
    }
    return BI_FALSE;
}

// Arguments: 0 constituent, 1 side, 2 number of steps, 3 output. The walk starts at the
// constituent's own cell, so zero steps bind the constituent of that same cell.
std::int32_t bi_chart_bind_nth_cell(BuiltinArgs *a)
{
    if (a->count != 4 || a->n_in > 3)
        return BI_FALSE;
    int k = arg_item(a, 0);
    int out = reading_arg_register(a, 3);
    if (k < 0 || out < 0)
        return BI_FALSE;
    int c = chart_item_cell(k);
    if (c <= 0 || c >= chart.cell_count)
        return BI_FALSE;
    SymbolId side = first_value(arg_node(a, 1));
    if (side < 0 || (side != vocab.l && side != vocab.r))
        return BI_FALSE;
    SymbolId steps = -1;
    // The symbol's code itself serves as the step count, hence the limit to codes below
    // SYM_NUMBER_COUNT.
    if (arg_node(a, 2, &steps) == nullptr || steps < 0 || steps >= SYM_NUMBER_COUNT)
        return BI_FALSE;
    for (int i = 0; i < steps; ++i) {
        c = side == vocab.l ? chart.cells[c].previous : chart.cells[c].next;
        // Stepping off either end of the chain fails before the output has been touched.
        if (c <= 0 || c >= chart.cell_count)
            return BI_FALSE;
    }
    int item = chart.cells[c].item;
    if (!item_valid(item))
        return BI_FALSE;
    bind_register_item(out, item);
    var_cell[out] = static_cast<std::int16_t>(c);
    return BI_TRUE;
}

// Follows the next links from the first cell, because cell numbers do not tell the order. In a
// chain 3, 7, 5 the test holds from 3 to 5 and fails from 5 to 3; a cell compared with itself
// holds.
std::int32_t bi_chart_cell_not_before(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FATAL;
    int from = arg_var_cell(a, 0), to = arg_var_cell(a, 1);
    if (from <= 0 || to <= 0)
        return BI_FALSE;
    for (int c = from, steps = 0; c > 0 && c < chart.cell_count && steps < CHART_MAX_CELLS;
         c = chart.cells[c].next, ++steps)
        if (c == to)
            return BI_TRUE;
    return BI_FALSE;
}

// ---------------------------------------------------------------------------
// Visited flags and the generation walk

std::int32_t bi_chart_set_visited(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 2)
        return BI_FALSE;
    int k = arg_item(a, 0);
    SymbolId last = -1;
    if (k < 0 || arg_node(a, 1, &last) == nullptr || last < 0)
        return BI_FALSE;
    if (last == vocab.ON) {
        chart.items[k].visited = 1;
        // Turning on the flag of the constituent the generation cursor points at also raises
        // up_flag; turning a flag off does not lower it.
        if (k == gen_driver_state.df_cursor.next)
            gen_driver_state.up_flag = 1;
    } else if (last == vocab.OFF) {
        chart.items[k].visited = 0;
    } else {
        return BI_FALSE;
    }
    return BI_TRUE;
}

// Looks at the heads and dependents of variable 0's second item number. With no neighbours the
// condition holds.
std::int32_t bi_chart_neighbours_visited(BuiltinArgs *)
{
    int k = var_registers[0].item_b;
    if (!item_valid(k))
        return BI_FALSE;
    for (const std::int16_t *list : {chart.items[k].heads, chart.items[k].dependents})
        for (int i = 0, n = item_list_length(list); i < n; ++i)
            if (item_valid(list[i]) && chart.items[list[i]].visited == 0)
                return BI_FALSE;
    return BI_TRUE;
}

// Reads variable 0's first item number, where the neighbour test reads the second. A missing
// constituent is fatal here, not just false.
std::int32_t bi_chart_no_daughter_visited(BuiltinArgs *)
{
    int k = var_registers[0].item_a;
    if (!item_valid(k))
        return BI_FATAL;
    const std::int16_t *daughters = chart.items[k].daughters;
    for (int i = 0, n = item_list_length(daughters); i < n; ++i)
        if (item_valid(daughters[i]) && chart.items[daughters[i]].visited == 1)
            return BI_FALSE;
    return BI_TRUE;
}

// Moves the generation cursor and variable 10 together, so both name the same constituent; in the
// ej direction the pair variables of 10 follow.
std::int32_t bi_chart_set_current(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 1)
        return BI_FALSE;
    int k = arg_item(a, 0);
    if (k < 0)
        return BI_FALSE;
    gen_driver_state.df_cursor.next = static_cast<std::int16_t>(k);
    bind_register_item(10, k);
    var_register_at(10).bound = 1;
    if (direction_ej())
        bind_pair_vars(10, k, 'f');
    // Choosing a constituent that has already been visited switches the list selector to 2.
    if (chart.items[k].visited == 1)
        gen_driver_state.list_selector = 2;
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Cells of constituents

std::int32_t bi_chart_take_cell(BuiltinArgs *a)
{
    if (a->n_in != 1)
        return BI_FATAL;
    int k = arg_item(a, 0);
    int s = var_cell[0];
    if (k < 0 || s <= 0 || s >= chart.cell_count)
        return BI_FALSE;
    int holder = var_registers[0].item_b;
    if (item_valid(holder) && chart.items[holder].mothers) {
        std::int16_t *m = chart.items[holder].mothers;
        int w = 0, n = mother_list_length(m);
        // Closes up the list in place while dropping each mark of cell s: for s = 12, [-12, 7, 0]
        // becomes [7, 0].
        for (int r = 0; r < n; ++r)
            if (m[r] != -s)
                m[w++] = m[r];
        m[w] = 0;
    }
    ChartItem &item = chart.items[k];
    // The mark and its end need two cells; a shorter list is replaced.
    if (mother_list_length(item.mothers) < 1) {
        std::int16_t *fresh = pool_list_grow(nullptr, 0, -s, 0);
        if (fresh == nullptr)
            return BI_FATAL;
        item.mothers = fresh;
    } else {
        // Overwrites the start of the list, so earlier entries no longer count: with s = 12, [7,
        // 9, 0] reads as [-12, 0].
        item.mothers[0] = static_cast<std::int16_t>(-s);
        item.mothers[1] = 0;
    }
    chart.cells[s].item = static_cast<std::int16_t>(k);
    // Variable 0 follows the cell to its new constituent, and the argument's variable takes over
    // the cell number.
    bind_register_item(0, k);
    int reg = reading_arg_register(a, 0);
    if (reg >= 0)
        var_cell[reg] = static_cast<std::int16_t>(s);
    return BI_TRUE;
}

// Gives the cell held by argument 1's constituent to argument 0's. The other mothers of both are
// kept, unlike in bi_chart_take_cell.
std::int32_t bi_chart_move_cell(BuiltinArgs *a)
{
    int x, y;
    if (!two_items(a, &x, &y))
        return BI_FATAL;
    std::int16_t *from = chart.items[y].mothers;
    int nf = mother_list_length(from), at = -1;
    // The first negative entry is the cell mark; without one there is nothing to move and the call
    // is fatal.
    for (int i = 0; i < nf && at < 0; ++i)
        if (from[i] < 0)
            at = i;
    if (at < 0)
        return BI_FATAL;
    int m = -from[at];
    if (m >= chart.cell_count)
        return BI_FATAL;
    const std::int16_t *to = chart.items[x].mothers;
    int nt = mother_list_length(to);
    // A receiver that already holds a cell is refused, which also covers naming the same
    // constituent twice.
    for (int i = 0; i < nt; ++i)
        if (to[i] < 0)
            return BI_FATAL;
    // The cell mark goes first, where chart_item_cell reads it.
    std::int16_t *grown = pool_list_grow(to, nt, 0, 0);
    if (grown == nullptr)
        return BI_FATAL;
    // The grown copy has a spare 0 at its end, so the entries can shift up by one. For mothers [7,
    // 0] and cell 12 the copy [7, 0, 0] becomes [-12, 7, 0].
    for (int i = nt; i > 0; --i)
        grown[i] = grown[i - 1];
    grown[0] = static_cast<std::int16_t>(-m);
    // The giver loses its mark only after the new list has been obtained, so running out of pool
    // space changes no links.
    list_remove_first(from, nf, -m);
    chart.items[x].mothers = grown;
    chart.cells[m].item = static_cast<std::int16_t>(x);
    int r1 = reading_arg_register(a, 1), r0 = reading_arg_register(a, 0);
    // Argument 1's variable now refers to the receiving constituent, so later uses of it follow
    // the cell.
    VarRegister &v = var_register_at(r1);
    v.fs = var_registers[r0].fs;
    v.item_b = var_registers[r0].item_b;
    v.iteration = 0;
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Edit requests

std::int32_t bi_chart_req_merge(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FALSE;
    int first = arg_var_cell(a, 0);
    if (first < 0)
        return BI_FALSE;
    pending_edit.merge_first = static_cast<std::int16_t>(first);
    int last = arg_var_cell(a, 1);
    if (last < 0)
        return BI_FALSE;
    pending_edit.merge_last = static_cast<std::int16_t>(last);
    return BI_TRUE;
}

std::int32_t bi_chart_req_merge_keep(BuiltinArgs *a)
{
    if (a->n_in != 1)
        return BI_FATAL;
    int c = arg_var_cell(a, 0);
    if (c <= 0)
        return BI_FALSE;
    // Kept apart from the ends of the merge, which this request neither reads nor changes.
    pending_edit.merge_keep = static_cast<std::int16_t>(c);
    return BI_TRUE;
}

std::int32_t bi_chart_req_delete(BuiltinArgs *a)
{
    if (a->n_in != 1)
        return BI_FALSE;
    int c = arg_var_cell(a, 0);
    if (c <= 0)
        return BI_FALSE;
    pending_edit.delete_cell = static_cast<std::int16_t>(c);
    return BI_TRUE;
}

// The side is stored as the symbol given, without a test for l or r, whereas the chain move below
// tests it and stores a character.
std::int32_t bi_chart_req_insert(BuiltinArgs *a)
{
    int c = arg_var_cell(a, 0);
    if (c <= 0)
        return BI_FALSE;
    const SymbolId *side = own_values(arg_node(a, 1));
    if (side == nullptr)
        return BI_FALSE;
    pending_edit.insert_cell = static_cast<std::int16_t>(c);
    pending_edit.insert_side = side[0];
    return BI_TRUE;
}

// Applies in the ej direction alone; otherwise it fails and leaves the request as it was.
std::int32_t bi_chart_mark_cells(BuiltinArgs *a)
{
    if (!direction_ej())
        return BI_FALSE;
    int x = arg_var_cell(a, 0), y = arg_var_cell(a, 1);
    if (x <= 0 || y <= 0)
        return BI_FALSE;
    pending_edit.swap_a = static_cast<std::int16_t>(x);
    pending_edit.swap_b = static_cast<std::int16_t>(y);
    return BI_TRUE;
}

namespace {

// The chart cell of argument i's constituent, or -1.
int arg_chart_cell(const BuiltinArgs *a, int i)
{
    int c = chart_item_cell(arg_item(a, i));
    return c < 0 ? -1 : c;
}

}  // namespace

// All three cells are found before anything is stored, so a failure leaves an earlier request
// whole.
std::int32_t bi_chart_req_move_range(BuiltinArgs *a)
{
    int first = arg_chart_cell(a, 0), last = arg_chart_cell(a, 1), parent = arg_chart_cell(a, 2);
    if (first < 0 || last < 0 || parent < 0)
        return BI_FATAL;
    pending_edit.range_first = static_cast<std::int16_t>(first);
    pending_edit.range_last = static_cast<std::int16_t>(last);
    pending_edit.range_parent = static_cast<std::int16_t>(parent);
    return BI_TRUE;
}

// Argument 0 is the cell to move, 1 the side and 2 the target. A side other than l or r is fatal.
std::int32_t bi_chart_req_move_chain(BuiltinArgs *a)
{
    int cell = arg_chart_cell(a, 0), target = arg_chart_cell(a, 2);
    SymbolId side = first_value(arg_node(a, 1));
    if (cell < 0 || target < 0 || side < 0 || (side != vocab.l && side != vocab.r))
        return BI_FATAL;
    pending_edit.chain_cell = static_cast<std::int16_t>(cell);
    pending_edit.chain_target = static_cast<std::int16_t>(target);
    pending_edit.chain_side = side == vocab.l ? 'l' : 'r';
    return BI_TRUE;
}

// Argument 0 names the parent and 1 the child; both must hold cells before either is stored.
std::int32_t bi_chart_req_detach(BuiltinArgs *a)
{
    int parent = arg_chart_cell(a, 0), child = arg_chart_cell(a, 1);
    if (parent < 0 || child < 0)
        return BI_FATAL;
    pending_edit.detach_parent = static_cast<std::int16_t>(parent);
    pending_edit.detach_child = static_cast<std::int16_t>(child);
    return BI_TRUE;
}

std::int32_t bi_chart_set_restart(BuiltinArgs *a)
{
    if (a->n_in != 1)
        return BI_FATAL;
    int c = arg_var_cell(a, 0);
    // Needs a bound constituent as well as a remembered cell, since either can be absent without
    // the other.
    if (arg_item(a, 0) < 0 || c < 0)
        return BI_FALSE;
    ruleset_driver.restart_cell = static_cast<std::int16_t>(c);
    return BI_TRUE;
}

std::int32_t bi_chart_force_edits(BuiltinArgs *)
{
    // Sets the flag without clearing it again; no request in pending_edit is touched.
    ruleset_driver.force_edits = 1;
    return BI_TRUE;
}
