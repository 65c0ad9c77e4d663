// Chart arcs and their vertex lists.
#include "analysis/chart_arcs.h"

#include <cstring>

#include "analysis/am_init.h"
#include "core/chart.h"
#include "core/fsops.h"

ChartArcModule arcs;

void arcs_reset_module()
{
    // Zero is a valid arc and vertex number, so empty marks and list ends must be set to -1 after
    // the clearing.
    arcs = ChartArcModule{};
    for (auto &e : arcs.window)
        e[0].mark = e[1].mark = -1;
    for (auto &v : arcs.vertices)
        v.incoming[0] = v.outgoing[0] = -1;
}

// Hands out fresh ids up to ARC_MAX - 1, then moves cursor from -1 to 0 and takes the freed ids in
// the order of free_ids.
int arc_new_id()
{
    if (arcs.cursor == -1) {
        if (arcs.fresh < ARC_MAX)
            return arcs.fresh++;
        arcs.cursor = 0;
    }
    if (arcs.cursor >= arcs.free_count)
        return -100;
    int16_t id = arcs.free_ids[arcs.cursor++];
    // A saved window may still name the earlier arc of this id; it is emptied so that it cannot
    // pass for the new one.
    for (auto &e : arcs.window)
        for (ArcWindowTriple &t : e)
            if (t.mark != -1 && (t.a == id || t.b == id))
                t = {-1, 0, 0};
    return id;
}

namespace {

// Bringing 9 to the front of 4, 7, 9 gives 9, 4, 7. A new arc pushes the last one off a full list.
void to_front(int16_t *list, int16_t arc)
{
    int16_t old[ARC_LIST_CELLS];
    std::memcpy(old, list, sizeof old);
    int n = 0;
    list[n++] = arc;
    for (int i = 0; i < ARC_LIST_CELLS && old[i] != -1 && n < ARC_LIST_CELLS - 1; ++i)
        if (old[i] != arc)
            list[n++] = old[i];
    list[n] = -1;
}

// Sending 4 to the back of 4, 7, 9 gives 7, 9, 4: the later arcs close the gap first.
void to_back(int16_t *list, int16_t arc)
{
    int i = 0;
    while (i < ARC_LIST_CELLS - 1 && list[i] != -1 && list[i] != arc)
        ++i;
    if (list[i] == arc)
        for (; i < ARC_LIST_CELLS - 1 && list[i + 1] != -1; ++i)
            list[i] = list[i + 1];
    if (i >= ARC_LIST_CELLS - 1)
        return;  // a full list that does not hold the arc stays as it is
    list[i] = arc;
    list[i + 1] = -1;
}

bool valid(int arc)
{
    if (arc < 0 || arc >= ARC_MAX)
        return false;
    const ChartArc &a = arcs.arcs[arc];
    return a.left >= 0 && a.left < ARC_MAX_VERTICES && a.right >= 0 && a.right < ARC_MAX_VERTICES;
}

// The first value of an attribute of the arc's reading, or -1.
int reading_value(int arc, const char *attr)
{
    // A bad reading number, an unknown attribute and an empty value list all answer -1.
    int r = arcs.arcs[arc].reading;
    SymbolId id;
    if (r < 0 || r >= chart.lexnode_count || !chart.lexnodes[r].structure ||
        sym_lookup(attr, &id) < 0)
        return -1;
    FeatureNode *n = fs_get(chart.lexnodes[r].structure, id);
    return n && n->values && n->values[0] >= 0 ? n->values[0] : -1;
}

}  // namespace

int arc_move_to_front(int arc)
{
    if (!valid(arc))
        return -1;
    to_front(arcs.vertices[arcs.arcs[arc].left].outgoing, static_cast<int16_t>(arc));
    to_front(arcs.vertices[arcs.arcs[arc].right].incoming, static_cast<int16_t>(arc));
    return 1;
}

int arc_move_to_back(int arc)
{
    if (!valid(arc))
        return -1;
    to_back(arcs.vertices[arcs.arcs[arc].left].outgoing, static_cast<int16_t>(arc));
    to_back(arcs.vertices[arcs.arcs[arc].right].incoming, static_cast<int16_t>(arc));
    return 1;
}

int arc_remember_ewordn(int arc)
{
    if (!valid(arc))
        return -1;
    // Stored even when it is -1, so the value of an earlier arc is not kept.
    arcs.ewordn = static_cast<int16_t>(reading_value(arc, "EWORDN"));
    return arcs.ewordn >= 0 ? 1 : -1;
}

int arc_same_ewordn(int arc)
{
    if (!valid(arc))
        return -1;
    // With -1 remembered, an arc without EWORDN also answers 1.
    return reading_value(arc, "EWORDN") == arcs.ewordn ? 1 : -1;
}

int arc_has_lstp(int arc) { return valid(arc) && reading_value(arc, "LSTP") >= 0 ? 1 : -1; }

int arc_has_pcnj(int arc) { return valid(arc) && reading_value(arc, "PCNJ") >= 0 ? 1 : -1; }

// Both tests go by the analysis mode word A_INIT stored.
int arc_test(int arc, int code)
{
    // The mode is settled first: outside mode 2 the arc is not looked at and code 10 remembers
    // nothing.
    if (am.amode == 1)
        return -100;
    if (am.amode != 2)
        return 1;
    switch (code) {
    case 10:
        return arc_remember_ewordn(arc);
    case 74:
        return arc_has_lstp(arc);
    case 76:
        return arc_has_pcnj(arc);
    default:
        return 1;
    }
}

int arc_test_same(int arc, int code)
{
    if (am.amode == 1)
        return -100;
    // Only code 10 has a remembered value to compare with; 74 and 76 pass.
    if (am.amode == 2 && code == 10)
        return arc_same_ewordn(arc);
    return 1;
}
