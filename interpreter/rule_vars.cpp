/*
 * Binds rule variable registers to chart cells around the current position and carries out the
 * chart edits recorded in pending_edit. Binding copies a cell's item and feature structure into a
 * register, while a bit mask limits unbinding to the local registers written. An edit field of -1
 * means not requested. next_position must read those fields before apply_chart_edits runs, because
 * merge, delete, insert and swap clear theirs on success. The edits relink sibling chains, the
 * child lists kept in the value pool and, for delete, insert and swap, the order records.
 */
#include "interpreter/rule_vars.h"

#include <bit>
#include <cstring>

#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/dep_links.h"
#include "interpreter/matcher.h"
#include "interpreter/ruleset_driver.h"

VarRegister var_register_store[VAR_REGISTERS];
// Every local and upper register counts as written until the first unbinding.
std::uint32_t local_registers_written = 0xFFFFFu | UPPER_REGISTERS_BIT;
// The cell a register was last bound to by bind_cell, -1 for none. Plain unbinding leaves the
// entry as it is.
std::int16_t var_cell[VAR_REGISTERS];
PendingEdit pending_edit;

static PendingEdit &pe = pending_edit;

// Bytes of 0xFF make each signed integer field -1, the mark that next_position and
// apply_chart_edits test for.
void pending_edit_clear() { std::memset(&pe, 0xFF, sizeof pe); }

// fs none, both items -1, iteration 0; bound is kept.
static inline void unbind(VarRegister &r)
{
    r.fs = nullptr;
    r.item_a = r.item_b = -1;
    r.iteration = 0;
}

// Unbinding leaves a local register's bit as it is: a clear bit stays true.
void unbind_register(int n) { unbind(var_register_store[n]); }

// Unlike unbind_register alone, this also drops the bound flags and cell numbers. The mask may
// start at 0 because the loop has just unbound every register.
void rule_vars_reset()
{
    for (int i = 0; i < VAR_REGISTERS; ++i) {
        unbind_register(i);
        var_register_at(i).bound = 0;
        var_cell[i] = -1;
    }
    local_registers_written = 0;
    pending_edit_clear();
}

// Cell 0 passes here, so edits that cannot work on it test for it separately.
static bool valid_cell(int c) { return c >= 0 && c < chart.cell_count; }

// The chart's counts as bind_cell reads them: taken once for the five
// position registers, which the stores between would make reloaded.
struct ChartCounts {
    int cells;
    int items;
};

// Inline, so that loading the five position registers makes no calls.
static inline void bind_cell(int n, int cell, ChartCounts c)
{
    VarRegister &r = var_register_at(n);
    // Cell 0 and numbers outside the chart, such as the -1 that ends a chain, leave the register
    // unbound, so callers can pass a neighbour link unchecked.
    if (cell <= 0 || cell >= c.cells) {
        unbind(r);
        r.bound = 0;
        var_cell[n] = -1;
        return;
    }
    int item = chart.cells[cell].item;
    r.item_a = r.item_b = static_cast<std::int16_t>(item);
    // An item number outside the chart gives a null structure, yet the register still counts as
    // bound and keeps that number.
    r.fs = item >= 0 && item < c.items ? chart.items[item].structure : nullptr;
    r.bound = 1;
    r.iteration = 0;
    var_cell[n] = static_cast<std::int16_t>(cell);
}

void bind_register_to_cell(int n, int cell)
{
    bind_cell(n, cell, {chart.cell_count, chart.item_count});
}

static void unbind_range(int from, int to)
{
    for (int i = from; i <= to; ++i)
        unbind(var_register_store[i]);
}

// The ten local registers from `first` on (50 or 80), the block every rule
// cycle unbinds: only those written since the block was last unbound.
static inline void unbind_ten(int first)
{
    // Bits 0 to 9 of the mask stand for registers 50 to 59 and bits 10 to 19 for 80 to 89. With
    // first 80, a set bit 12 becomes bit 2 of m and unbinds register 82.
    const unsigned shift = first == 50 ? 0 : 10;
    std::uint32_t m = (local_registers_written >> shift) & 0x3FFu;
    local_registers_written &= ~(std::uint32_t{0x3FF} << shift);
    // m &= m - 1 drops the lowest set bit, so the loop runs once for each register written.
    for (; m != 0; m &= m - 1)
        unbind(var_register_store[first + std::countr_zero(m)]);
}

// Registers 50 to 59 and 100 to 129 are unbound in every mode, and mode 1 adds 0 to 29. Registers
// 30 to 49 and 80 to 99 keep their contents.
void reset_registers(int mode)
{
    if (mode == 1)
        unbind_range(0, 29);
    unbind_range(100, 129);
    unbind_ten(50);
    match_choice_reset();
}

// Sets only item_b to -1, from register 101 up; fs and item_a stay. The bit makes a repeated call
// return at once until something marks the upper registers as written again.
void clear_upper_registers()
{
    if ((local_registers_written & UPPER_REGISTERS_BIT) == 0)
        return;
    local_registers_written &= ~UPPER_REGISTERS_BIT;
    // One store a register, without a loop.
#pragma GCC unroll 128
    for (int r = 101; r < VAR_REGISTERS; ++r)
        var_register_store[r].item_b = -1;
}

// Only the item numbers are cleared: fs, bound and iteration stay, and registers 50 to 89 are not
// touched.
void clear_register_items()
{
    // Stored in two plain loops: the local blocks are passed over whole, and
    // of the registers written only those from 101 on have a bit to set.
    for (int r = 0; r < 50; ++r)
        var_register_store[r].item_a = var_register_store[r].item_b = -1;
    for (int r = 90; r < VAR_REGISTERS; ++r)
        var_register_store[r].item_a = var_register_store[r].item_b = -1;
    local_registers_written |= UPPER_REGISTERS_BIT;
}

// Mode 2 keeps registers 80 to 89.
void reset_local_registers(int mode)
{
    unbind_ten(50);
    if (mode != 2)
        unbind_ten(80);
    match_choice_reset();
}

// Binds the current cell to register 0, its next two neighbours to 10 and 40, and its previous two
// to 20 and 30. In a chain 3, 4, 5, 6, 7 with position 5, registers 0, 10, 40, 20 and 30 get cells
// 5, 6, 7, 4 and 3.
int load_position_registers()
{
    RuleSetDriver &d = ruleset_driver;
    int p = d.current_position;
    unbind_ten(50);
    match_choice_reset();
    const ChartCounts c = {chart.cell_count, chart.item_count};
    // On this failure the position registers keep their old binding, but registers 50 to 59 are
    // already unbound.
    if (p < 0 || p >= c.cells || chart.cells[p].item == -1)
        return -100;
    bind_cell(0, p, c);
    int n = chart.cells[p].next;
    bind_cell(10, n, c);
    // n is tested before it indexes the cells, as it can be the -1 of a chain's end; passing -1 on
    // makes bind_cell unbind the register.
    bind_cell(40, n > 0 && n < c.cells ? chart.cells[n].next : -1, c);
    int b = chart.cells[p].previous;
    bind_cell(20, b, c);
    bind_cell(30, b > 0 && b < c.cells ? chart.cells[b].previous : -1, c);
    // Registers 90 to 99 take the structures saved in the frame of the current call depth; only fs
    // is replaced.
    FeatureStruct *const *saved = d.frames[d.call_depth].saved;
#pragma GCC unroll 10
    for (int i = 0; i < 10; ++i)
        var_register_at(90 + i).fs = saved[i];
    return 1;
}

// Chooses where matching resumes after the edits, unless a restart cell is already set; -100 means
// none is. A delete, insert or swap alone sets nothing here.
int next_position()
{
    RuleSetDriver &d = ruleset_driver;
    if (d.restart_cell != -100)
        return 1;
    // Without an explicit kept cell the last one is taken, the same default as in apply_merge, so
    // the restart cell is the one that survives the merge.
    if (pe.merge_keep != -1)
        d.restart_cell = pe.merge_keep;
    else if (pe.merge_first != -1)
        d.restart_cell = pe.merge_last;
    else if (pe.range_first != -1 || pe.chain_cell != -1 || pe.detach_parent != -1)
        d.restart_cell = static_cast<std::int16_t>(chart_item_cell(var_registers[0].item_b));
    return 1;
}

// Child lists.

static std::int16_t *cell_list(int cell)
{
    // children is an index into the value pool, where a list ends at its first negative value. An
    // index outside the pool means the cell has no list.
    std::int32_t at = chart.cells[cell].children;
    if (at < 0 || at >= VALUE_POOL_CELLS)
        return nullptr;
    return &value_pool.cells[at];
}

// The list cannot grow in place, so it is copied to the pool's fill point and the old cells are
// left unused. Appending 9 to 4, 7, -1 writes 4, 7, 9, -1 and advances fill by 4. A cell without a
// list gets one holding just the value.
int cell_list_append(int cell, int value)
{
    const std::int16_t *old = cell_list(cell);
    int n = 0;
    if (old)
        while (old[n] >= 0)
            ++n;
    std::int32_t at = value_pool.fill;
    if (at + n + 2 > VALUE_POOL_CELLS - 1)
        return -100;
    for (int i = 0; i < n; ++i)
        value_pool.cells[at + i] = old[i];
    value_pool.cells[at + n] = static_cast<std::int16_t>(value);
    value_pool.cells[at + n + 1] = -1;
    value_pool.fill = at + n + 2;
    chart.cells[cell].children = at;
    return 1;
}

// Closes the gaps in place and drops every occurrence: removing 7 from 4, 7, 9 leaves 4, 9. A
// value that is not listed still gives 1; only a missing list fails.
int cell_list_remove(int cell, int value)
{
    std::int16_t *list = cell_list(cell);
    if (list == nullptr)
        return -100;
    int w = 0;
    for (int r = 0; list[r] >= 0; ++r)
        if (list[r] != value)
            list[w++] = list[r];
    list[w] = -1;
    return 1;
}

// Changes the first occurrence only and keeps its place in the list. The result is 1 even when
// old_value is not found.
int cell_list_replace(int cell, int old_value, int new_value)
{
    std::int16_t *list = cell_list(cell);
    if (list == nullptr)
        return -100;
    for (int i = 0; list[i] >= 0; ++i)
        if (list[i] == old_value) {
            list[i] = static_cast<std::int16_t>(new_value);
            break;
        }
    return 1;
}

// A chain's first cell leaves its owner's list to `next`; when no cell
// follows, it is removed, so the owner's other child chains stay listed.
static int cell_list_pass_on(int owner, int first, int next)
{
    if (!valid_cell(owner))
        return -100;
    return next > 0 ? cell_list_replace(owner, first, next) : cell_list_remove(owner, first);
}

// Follows the next links from record 0, because apply_insert adds records at the end of the array
// whatever their place in the sequence. The step limit ends the walk if the links form a ring.
int find_segment_position(int cell)
{
    int i = 0;
    for (int steps = 0; steps <= CHART_MAX_ORDER && i >= 0 && i < chart.order_count; ++steps) {
        if (chart.order[i].cell == cell)
            return i;
        i = chart.order[i].next;
    }
    return -1;
}

void compact_item_links(int item)
{
    if (item < 0 || item >= chart.item_count)
        return;
    compact_link_list(chart.items[item].mothers);
}

// A link of 0 or -1 ends a chain, and the step limit ends the walk on a ring.
static int chain_first(int c)
{
    for (int steps = 0; steps < CHART_MAX_CELLS && chart.cells[c].previous > 0; ++steps)
        c = chart.cells[c].previous;
    return c;
}

static int chain_last(int c)
{
    for (int steps = 0; steps < CHART_MAX_CELLS && chart.cells[c].next > 0; ++steps)
        c = chart.cells[c].next;
    return c;
}

// The edits.

static int apply_merge()
{
    // Replaces the run from first to last by the one cell keep. In 2, 3, 4, 5, 6, merging 3 to 5
    // with keep 4 links 2 to 4 and 4 to 6.
    int first = pe.merge_first, last = pe.merge_last;
    int keep = pe.merge_keep != -1 ? pe.merge_keep : last;
    if (!valid_cell(first) || !valid_cell(last) || !valid_cell(keep))
        return -100;
    for (int c = first, steps = 0; c > 0 && c < chart.cell_count && steps < CHART_MAX_CELLS;
         c = chart.cells[c].next, ++steps) {
        if (c != keep && chart.cells[c].item >= 0)
            compact_item_links(chart.cells[c].item);
        if (c == last)
            break;
    }
    int b = chart.cells[first].previous, a = chart.cells[last].next;
    int owner = chart.cells[first].parent;
    // The outer links are cut before keep receives its own, since keep may itself be first or last
    // and the cut would then wipe the new link.
    chart.cells[first].previous = -1;
    chart.cells[last].next = -1;
    chart.cells[keep].previous = static_cast<std::int16_t>(b);
    chart.cells[keep].next = static_cast<std::int16_t>(a);
    if (a > 0)
        chart.cells[a].previous = static_cast<std::int16_t>(keep);
    // With no cell before it, first is the entry in its parent's child list, and keep has to take
    // that entry. When first is keep, a failed replacement does not matter, as the entry would not
    // change.
    if (b == -1) {
        if (cell_list_replace(owner, first, keep) != 1 && first != keep)
            return -100;
    } else {
        chart.cells[b].next = static_cast<std::int16_t>(keep);
    }
    pe.merge_first = pe.merge_last = pe.merge_keep = -1;
    return 1;
}

// Takes a cell out of its chain and the order sequence. Its slot in chart.cells stays occupied, so
// the numbers of other cells remain valid.
static int apply_delete()
{
    RuleSetDriver &d = ruleset_driver;
    int c = pe.delete_cell;
    if (!valid_cell(c) || c == 0)
        return -100;
    ChartCell &cell = chart.cells[c];
    int p = cell.previous, n = cell.next;
    // A restart on the deleted cell moves to its next neighbour, or to the previous one when
    // nothing follows.
    if (d.restart_cell == c)
        d.restart_cell = static_cast<std::int16_t>(n != -1 ? n : p);
    if (p > 0)
        chart.cells[p].next = static_cast<std::int16_t>(n);
    else if (cell_list_pass_on(cell.parent, c, n) != 1)
        return -100;
    if (n > 0)
        chart.cells[n].previous = static_cast<std::int16_t>(p);
    if (cell.item >= 0)
        compact_item_links(cell.item);
    int r = find_segment_position(c);
    // Record 0 is not unlinked, because find_segment_position starts its walk there.
    if (r > 0) {
        int rp = chart.order[r].previous, rn = chart.order[r].next;
        if (rp >= 0)
            chart.order[rp].next = static_cast<std::int16_t>(rn);
        if (rn > 0)
            chart.order[rn].previous = static_cast<std::int16_t>(rp);
    }
    pe.delete_cell = -1;
    return 1;
}

// Looks the name up without entering it, so a name not in the symbol table gives -1.
static SymbolId side_symbol(const char *name)
{
    SymbolId id = -1;
    return sym_lookup(name, &id) >= 0 ? id : -1;
}

// Adds a new cell with an empty item beside insert_cell. A full chart table gives -1, which
// apply_chart_edits passes on; other failures give -100.
static int apply_insert()
{
    int c = pe.insert_cell, side = pe.insert_side;
    if (!valid_cell(c) || c == 0)
        return -100;
    int p, n;
    // side >= 0 is needed because an unset side and a failed lookup are both -1 and would
    // otherwise compare equal.
    if (side >= 0 && side == side_symbol("r")) {
        p = c;
        n = chart.cells[c].next;
    } else if (side >= 0 && side == side_symbol("l")) {
        n = c;
        p = chart.cells[c].previous;
    } else {
        return -100;
    }
    // Every capacity is checked first, so a refused insert leaves the chart as it was.
    if (chart.cell_count + 1 >= CHART_MAX_CELLS || chart.item_count + 1 >= CHART_MAX_ITEMS ||
        chart.order_count + 1 >= CHART_MAX_ORDER + 1 || chart.lexnode_count >= CHART_MAX_LEXNODES)
        return -1;
    if (value_pool.fill + 8 >= VALUE_POOL_CELLS - 1)
        return -100;
    FeatureStruct *fs = fs_new();
    if (fs == nullptr)
        return -100;
    SymbolId nid_attr = -1;
    if (sym_intern("NID", &nid_attr) < 0)
        return -100;
    int nid = sym_from_number(chart.lexnode_count);
    if (nid < 0)
        return -100;
    ValueWriter w;
    vp_begin(&w);
    if (vp_add(&w, static_cast<SymbolId>(nid)) != 1)
        return -100;
    SymbolId *values = vp_end(&w);
    if (values == nullptr || fs_put_values(nid_attr, values, fs, 0) != 1)
        return -100;
    // Room is tested again, as the calls since the first test may have used pool cells.
    if (value_pool.fill + 8 >= VALUE_POOL_CELLS - 1)
        return -100;

    int k = chart.cell_count, item = chart.item_count;
    // The NID counts a reading number; its slot is left as a dropped reading.
    LexNode &lex = chart.lexnodes[chart.lexnode_count++];
    // All bytes 0xFF set the integer fields to -1, but would leave a pointer that is not null, so
    // structure is cleared separately.
    std::memset(&lex, 0xFF, sizeof lex);
    lex.structure = nullptr;
    // The eight pool cells form four short lists for the item. For a new cell 12 the first is -12,
    // 0, the negated form ended by 0 that replace_mark searches; the other three are empty lists
    // ended by -1.
    std::int16_t *cells = &value_pool.cells[value_pool.fill];
    value_pool.fill += 8;
    cells[0] = static_cast<std::int16_t>(-k);
    cells[1] = 0;
    cells[2] = cells[3] = cells[4] = cells[5] = -1;
    cells[6] = cells[7] = -1;
    chart.items[item] = {fs, -1, 0, &cells[2], &cells[0], &cells[4], &cells[6]};
    cells[3] = -1;
    chart.cells[k] = {static_cast<std::int16_t>(p), static_cast<std::int16_t>(n),
                      static_cast<std::int16_t>(item), chart.cells[c].parent, -1};
    if (n > 0)
        chart.cells[n].previous = static_cast<std::int16_t>(k);
    // Without a cell before it, k now starts the chain and takes the place of c in the parent's
    // child list.
    if (p > 0)
        chart.cells[p].next = static_cast<std::int16_t>(k);
    else
        cell_list_replace(chart.cells[c].parent, c, k);

    // The order sequence gets the same insertion through its own links. With c at record 3,
    // followed by 4, and the new record 9, an insert on the right gives 3, 9, 4.
    int r = find_segment_position(c);
    int rec = chart.order_count;
    chart.order[rec] = {static_cast<std::int16_t>(k), static_cast<std::int16_t>(item), -1, -1};
    if (r >= 0 && side == side_symbol("r")) {
        int rn = chart.order[r].next;
        chart.order[rec].previous = static_cast<std::int16_t>(r);
        chart.order[rec].next = static_cast<std::int16_t>(rn);
        chart.order[r].next = static_cast<std::int16_t>(rec);
        if (rn > 0)
            chart.order[rn].previous = static_cast<std::int16_t>(rec);
    } else if (r >= 0 && chart.order[r].previous >= 0) {
        int rp = chart.order[r].previous;
        chart.order[rec].previous = static_cast<std::int16_t>(rp);
        chart.order[rec].next = static_cast<std::int16_t>(r);
        chart.order[rp].next = static_cast<std::int16_t>(rec);
        chart.order[r].previous = static_cast<std::int16_t>(rec);
    }
    ++chart.cell_count;
    ++chart.item_count;
    ++chart.order_count;
    pe.insert_cell = pe.insert_side = -1;
    return 1;
}

// An item's mothers list holds the cells it lies in as negated numbers and ends at 0. Moving an
// item from cell 5 to cell 8 turns its first -5 into -8.
static void replace_mark(int item, int from_cell, int to_cell)
{
    if (item < 0 || item >= chart.item_count || chart.items[item].mothers == nullptr)
        return;
    for (std::int16_t *m = chart.items[item].mothers; *m != 0; ++m)
        if (*m == -from_cell) {
            *m = static_cast<std::int16_t>(-to_cell);
            break;
        }
}

// Only the items change places; both cells keep their neighbours, parent and children. The marks
// in the items and the order records must follow, or they would still name the old cells.
static int apply_swap()
{
    int a = pe.swap_a, b = pe.swap_b;
    if (!valid_cell(a) || !valid_cell(b))
        return -100;
    int ia = chart.cells[a].item, ib = chart.cells[b].item;
    chart.cells[a].item = static_cast<std::int16_t>(ib);
    chart.cells[b].item = static_cast<std::int16_t>(ia);
    replace_mark(ia, a, b);
    replace_mark(ib, b, a);
    int ra = find_segment_position(a), rb = find_segment_position(b);
    if (ra >= 0 && rb >= 0) {
        chart.order[ra].item = static_cast<std::int16_t>(ib);
        chart.order[rb].item = static_cast<std::int16_t>(ia);
    }
    pe.swap_a = pe.swap_b = -1;
    return 1;
}

// Cuts the run from f to l out of its chain and makes it a child chain of t. In 3, 4, 5, 6,
// regrouping 4 to 5 under 9 joins 3 to 6, gives 4 and 5 the parent 9 and appends 4 to the children
// of 9.
int edit_regroup_run()
{
    int f = pe.range_first, l = pe.range_last, t = pe.range_parent;
    if (!valid_cell(f) || !valid_cell(l) || !valid_cell(t) || f == 0)
        return -100;
    // The run must lead from f to l; it is checked before anything changes.
    int c = f;
    for (int steps = 0; c != l; ++steps) {
        c = chart.cells[c].next;
        if (c <= 0 || !valid_cell(c) || steps >= CHART_MAX_CELLS)
            return -100;
    }
    int p = chart.cells[f].previous, n = chart.cells[l].next;
    if (p > 0)
        chart.cells[p].next = static_cast<std::int16_t>(n);
    else if (cell_list_pass_on(chart.cells[f].parent, f, n) != 1)
        return -100;
    if (n > 0)
        chart.cells[n].previous = static_cast<std::int16_t>(p);
    chart.cells[l].next = -1;
    chart.cells[f].previous = -1;
    // This walk ends at l only because its next link was set to -1 above.
    for (c = f; c > 0; c = chart.cells[c].next)
        chart.cells[c].parent = static_cast<std::int16_t>(t);
    return cell_list_append(t, f) == 1 ? 1 : -100;
}

// Moves the whole chain that contains m, not just m, to the left of t for side 'l' and to its
// right otherwise.
int edit_move_run()
{
    int m = pe.chain_cell, t = pe.chain_target;
    if (!valid_cell(m) || !valid_cell(t) || m == 0 || t == 0)
        return -100;
    int f = chain_first(m), l = chain_last(m);
    for (int c = f; c > 0; c = chart.cells[c].next)
        if (c == t)
            return -100;  // a chain cannot move beside one of its own cells
    cell_list_remove(chart.cells[f].parent, f);
    if (pe.chain_side == 'l') {
        int p = chart.cells[t].previous;
        if (p > 0) {
            chart.cells[p].next = static_cast<std::int16_t>(f);
            chart.cells[f].previous = static_cast<std::int16_t>(p);
        } else {
            // t started its chain, so f takes over its entry in the parent's list. On the right
            // side the chain's first cell does not change and the list needs no update.
            cell_list_replace(chart.cells[t].parent, t, f);
            chart.cells[f].previous = -1;
        }
        chart.cells[l].next = static_cast<std::int16_t>(t);
        chart.cells[t].previous = static_cast<std::int16_t>(l);
    } else {
        int n = chart.cells[t].next;
        chart.cells[l].next = static_cast<std::int16_t>(n > 0 ? n : -1);
        if (n > 0)
            chart.cells[n].previous = static_cast<std::int16_t>(l);
        chart.cells[t].next = static_cast<std::int16_t>(f);
        chart.cells[f].previous = static_cast<std::int16_t>(t);
    }
    int owner = chart.cells[t].parent;
    // The walk continues past l to the end of the joined chain, so cells of t's chain that follow
    // also get t's parent.
    for (int c = f, steps = 0; c > 0 && steps < CHART_MAX_CELLS; c = chart.cells[c].next, ++steps)
        chart.cells[c].parent = static_cast<std::int16_t>(owner);
    return 1;
}

// Takes the chain containing the child off the parent's list; the cells keep their links to each
// other and their parent field.
int edit_detach_run()
{
    int c = pe.detach_child, parent = pe.detach_parent;
    if (!valid_cell(c) || !valid_cell(parent))
        return -100;
    cell_list_remove(parent, chain_first(c));
    return 1;
}

// Applies the requested edits in a fixed order, each working on the links left by the one before.
// The first failure ends the sequence, and edits already made stay in the chart.
int apply_chart_edits()
{
    RuleSetDriver &d = ruleset_driver;
    // With no restart cell and no force_edits nothing is applied, and the requests stay pending.
    if (d.restart_cell == -100 && d.force_edits != 1)
        return 1;
    if (pe.merge_first != -1 && pe.merge_last != -1 && apply_merge() != 1)
        return -100;
    if (pe.delete_cell != -1 && apply_delete() != 1)
        return -100;
    if (pe.insert_cell != -1) {
        int r = apply_insert();
        if (r != 1)
            return r;
    }
    if (pe.swap_a != -1 && pe.swap_b != -1 && apply_swap() != 1)
        return -100;
    if (pe.range_first != -1 && edit_regroup_run() != 1)
        return -100;
    if (pe.chain_cell != -1 && edit_move_run() != 1)
        return -100;
    if (pe.detach_parent != -1 && edit_detach_run() != 1)
        return -100;
    // Read after the edits because apply_delete may have moved the restart cell. The position
    // stays when that cell is -100 or -1.
    if (d.restart_cell > 0)
        d.current_position = d.restart_cell;
    return 1;
}
