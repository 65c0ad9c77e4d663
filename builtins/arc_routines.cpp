/*
 * Built-in routines through which rules read and edit the chart of arcs. An argument's register
 * number selects a word of the current window, that word gives an arc, and the routines then work
 * on the shared arcs state: vertices with lists of incoming and outgoing arcs closed by -1, and
 * the window's positions in those lists. Inserting an arc also adds a reading to the shared chart
 * and may widen the lattice in lat, so arc ends, vertices and words have to be renumbered
 * together.
 */
#include "builtins/arc_routines.h"

#include "analysis/am_init.h"
#include "analysis/chart_arcs.h"
#include "analysis/lattice.h"
#include "builtins/reading_routines.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/rule_vars.h"

namespace {

constexpr int WINDOW_SLOTS = ARC_WINDOW_ENTRIES;

bool arc_valid(int arc) { return arc >= 0 && arc < ARC_MAX; }

bool vertex_valid(int v) { return v >= 0 && v < arcs.vertex_count && v < ARC_MAX_VERTICES; }

// The window word of argument i's variable (register / 10, 0 to 3), or -1.
int window_index(const BuiltinArgs *a, int i)
{
    // Registers go by tens: 7 gives word 0, 12 gives 1, 35 gives 3, while 40 or a negative number
    // gives -1.
    int reg = reading_arg_register(a, i);
    return reg >= 0 && reg / 10 <= 3 ? reg / 10 : -1;
}

// The arc of argument i's window, or -1.
int window_arc(const BuiltinArgs *a, int i)
{
    int w = window_index(a, i);
    return w >= 0 && arc_valid(arcs.arc_window.arcs[w]) ? arcs.arc_window.arcs[w] : -1;
}

// The arc at a position of a vertex list, or -1.
int arc_at(const std::int16_t *list, int pos)
{
    // A position outside the list reads as -1, the same as its end mark.
    return pos >= 0 && pos < ARC_LIST_CELLS ? list[pos] : -1;
}

// 1 when no arc follows the position in the list.
bool none_follows(const std::int16_t *list, int pos)
{
    return pos + 1 >= ARC_LIST_CELLS || pos + 1 < 0 || list[pos + 1] == -1;
}

int list_count(const std::int16_t *list)
{
    int n = 0;
    while (n < ARC_LIST_CELLS && list[n] != -1)
        ++n;
    return n;
}

}  // namespace

std::int32_t bi_chart_get_arc_vertex(BuiltinArgs *a)
{
    if (a->n_in < 2 || a->count < 3)
        return BI_FALSE;
    int arc = window_arc(a, 0);
    SymbolId side = first_value(arg_node(a, 1));
    if (arc < 0 || side < 0 || (side != vocab.L && side != vocab.R))
        return BI_FALSE;
    int vertex = side == vocab.L ? arcs.arcs[arc].left : arcs.arcs[arc].right;
    return write_number(a, 2, vertex) == 1 ? BI_TRUE : BI_FALSE;
}

// The first argument has two forms. A value whose name begins with C sets arcs.c_reading and any
// other value is refused; an argument without a value is taken as a window variable, whose arc
// gets the reading.
std::int32_t bi_chart_set_arc_reading(BuiltinArgs *a)
{
    int k = arg_item(a, 1);
    SymbolId value = first_value(arg_node(a, 0));
    if (value >= 0) {
        const char *name = plain_name(value);
        if (name == nullptr || name[0] != 'C')
            return BI_FALSE;
        arcs.c_reading = static_cast<std::int16_t>(k);
        return BI_TRUE;
    }
    int arc = window_arc(a, 0);
    if (arc < 0)
        return BI_FALSE;
    arcs.arcs[arc].reading = static_cast<std::int16_t>(k);
    return BI_TRUE;
}

// Puts a new vertex just after the left end of window word 0's arc and a new arc between the two.
// With that end at 2 and five vertices, vertices 3 and 4 become 4 and 5, an arc from 2 to 3
// becomes 2 to 4, and the new arc runs from 2 to 3.
std::int32_t bi_chart_insert_arc(BuiltinArgs *a)
{
    int window = arcs.arc_window.arcs[0];
    if (!arc_valid(window))
        return BI_FALSE;
    int left = arcs.arcs[window].left;
    int n = arcs.vertex_count;
    if (!vertex_valid(left) || n + 1 > ARC_MAX_VERTICES)
        return BI_FALSE;
    // The new arc needs one cell and the end mark after it another, so at most ARC_LIST_CELLS - 2
    // arcs may be there already.
    if (list_count(arcs.vertices[left].outgoing) >= ARC_LIST_CELLS - 1)
        return BI_FALSE;
    bool ej = direction_ej();
    if (ej && lat.count + 1 > LAT_MAX_WORDS)
        return BI_FALSE;
    // Everything that can fail comes before the arc chart changes.
    int id = arc_new_id();
    if (id < 0)
        return BI_FATAL;
    int reg = a->n_in >= 1 ? reading_arg_register(a, 0) : -1;
    int reading = reg >= 0 ? reading_new(var_registers[reg].item_b, var_registers[reg].fs)
                           : reading_new(-1, nullptr);
    if (reading < 0)
        return BI_FATAL;
    SymbolId nid = -1;
    int number = sym_from_number(reading);
    if (number < 0 || sym_intern("NID", &nid) < 0)
        return BI_FATAL;
    SymbolId values[1] = {static_cast<SymbolId>(number)};
    FeatureNode *nid_node = new_value_node(nid, values, 1);
    if (nid_node == nullptr ||
        fs_put_node(nid, nid_node, chart.lexnodes[reading].structure, 0) != 1)
        return BI_FATAL;

    // Runs from the top down so that no vertex is overwritten before it has been copied.
    for (int v = n - 1; v > left; --v)
        arcs.vertices[v + 1] = arcs.vertices[v];
    ArcVertex &fresh = arcs.vertices[left + 1];
    fresh.incoming[0] = fresh.outgoing[0] = -1;
    arcs.vertex_count = static_cast<std::int16_t>(n + 1);
    for (ChartArc &arc : arcs.arcs) {
        if (arc.left > left)
            ++arc.left;
        if (arc.right > left)
            ++arc.right;
    }
    // Set only after the loop above, which would otherwise push the new arc's right end from left
    // + 1 to left + 2.
    arcs.arcs[id].left = static_cast<std::int16_t>(left);
    arcs.arcs[id].right = static_cast<std::int16_t>(left + 1);
    arcs.arcs[id].reading = static_cast<std::int16_t>(reading);
    std::int16_t *out = arcs.vertices[left].outgoing;
    int m = list_count(out);
    out[m] = static_cast<std::int16_t>(id);
    out[m + 1] = -1;
    fresh.incoming[0] = static_cast<std::int16_t>(id);
    fresh.incoming[1] = -1;
    if (ej) {
        // Words move from left on, not from left + 1 as the vertices do. With left 2 and five
        // words, words 2 to 4 go to 3 to 5, and word 2 also keeps its old content.
        for (int i = lat.count - 1; i >= left; --i)
            lat.words[i + 1] = lat.words[i];
        ++lat.count;
        lat_note_used(lat.count);
    }
    return BI_TRUE;
}

std::int32_t bi_chart_move_arc(BuiltinArgs *a)
{
    int arc = window_arc(a, 0);
    SymbolId where = first_value(arg_node(a, 1));
    if (arc < 0 || where < 0)
        return BI_FALSE;
    if (where == vocab.L)
        return arc_move_to_back(arc);
    if (where == vocab.T)
        return arc_move_to_front(arc);
    return BI_FALSE;
}

std::int32_t bi_chart_save_window(BuiltinArgs *a)
{
    if (a->n_in < 2)
        return BI_FALSE;
    SymbolId side = first_value(arg_node(a, 0));
    SymbolId slot = first_value(arg_node(a, 1));
    if (slot < 0 || slot >= WINDOW_SLOTS || side < 0)
        return BI_FALSE;
    if (side == vocab.L) {
        // An invalid vertex is not refused: its number is saved as it stands, with -1 for both
        // arcs.
        int v = arcs.arc_window.vertex;
        bool ok = vertex_valid(v);
        arcs.window[slot][0] = {
            static_cast<std::int16_t>(v),
            static_cast<std::int16_t>(
                ok ? arc_at(arcs.vertices[v].outgoing, arcs.arc_window.out_pos) : -1),
            static_cast<std::int16_t>(ok ? arc_at(arcs.vertices[v].incoming, arcs.arc_window.in_pos)
                                         : -1)};
        return BI_TRUE;
    }
    if (side == vocab.R) {
        int v = arcs.right_vertex;
        bool ok = vertex_valid(v);
        arcs.window[slot][1] = {static_cast<std::int16_t>(v),
                                static_cast<std::int16_t>(
                                    ok ? arc_at(arcs.vertices[v].incoming, arcs.right_in_pos) : -1),
                                arcs.arc_window.arcs[3]};
        return BI_TRUE;
    }
    return BI_FALSE;
}

std::int32_t bi_chart_no_next_arc(BuiltinArgs *a)
{
    // Only the exact registers 0, 10 and 20 are answered; 5 gives BI_FALSE though window_index
    // would map it to word 0. BI_FALSE thus means either that an arc follows or that the question
    // does not apply.
    int reg = reading_arg_register(a, 0);
    int v = arcs.arc_window.vertex;
    if (reg == 0 && vertex_valid(v))
        return none_follows(arcs.vertices[v].incoming, arcs.arc_window.in_pos) ? BI_TRUE : BI_FALSE;
    if (reg == 20 && arc_valid(arcs.arc_window.arcs[2]) && vertex_valid(v))
        return none_follows(arcs.vertices[v].outgoing, arcs.arc_window.out_pos) ? BI_TRUE
                                                                                : BI_FALSE;
    int r = arcs.right_vertex;
    if (reg == 10 && arc_valid(arcs.arc_window.arcs[1]) && vertex_valid(r))
        return none_follows(arcs.vertices[r].incoming, arcs.right_in_pos) ? BI_TRUE : BI_FALSE;
    return BI_FALSE;
}

std::int32_t bi_chart_no_marked_arc(BuiltinArgs *a)
{
    int reg = reading_arg_register(a, 0);
    int v = arcs.arc_window.vertex;
    if ((reg != 0 && reg != 20) || !arc_valid(arcs.arc_window.arcs[reg / 10]) || !vertex_valid(v))
        return BI_FALSE;
    const std::int16_t *list = reg == 0 ? arcs.vertices[v].incoming : arcs.vertices[v].outgoing;
    int pos = reg == 0 ? arcs.arc_window.in_pos : arcs.arc_window.out_pos;
    // Starts after the current arc: with position 1 in the list 4, 7, 9, -1 only arc 9 is tested.
    // When nothing follows, the answer is BI_TRUE.
    for (int i = pos + 1; i >= 0 && i < ARC_LIST_CELLS && list[i] != -1; ++i) {
        int passed = reg == 0 ? arc_test(list[i], am.amode) : arc_test_same(list[i], am.amode);
        if (passed == 1)
            return BI_FALSE;
    }
    return BI_TRUE;
}

std::int32_t bi_chart_set_window_side(BuiltinArgs *a)
{
    if (a->n_in < 1)
        return BI_TRUE;
    SymbolId side = first_value(arg_node(a, 0));
    if (side < 0)
        return BI_TRUE;
    // Any side is stored, but the slot changes only for WL and WR. Without a slot argument it
    // becomes -1; a slot out of range clears the side to 0 and leaves the old slot.
    arcs.window_side = side;
    if (side != vocab.WL && side != vocab.WR)
        return BI_TRUE;
    if (a->n_in < 2) {
        arcs.window_slot = -1;
        return BI_TRUE;
    }
    SymbolId slot = first_value(arg_node(a, 1));
    if (slot >= 0 && slot < WINDOW_SLOTS)
        arcs.window_slot = slot;
    else
        arcs.window_side = 0;
    return BI_TRUE;
}
