// Chart arcs: a word chart of arcs between vertices beside the cell chain.
// Each arc carries one reading from a left to a right vertex; each vertex
// lists the arcs that end and start at it.
#pragma once

#include <cstdint>

#include "analysis/limits.h"

struct ChartArc {
    int16_t left;  // vertex
    int16_t right;
    int16_t reading;  // LexNode number
    int16_t walker[ARC_FIELDS - 3];
};

struct ArcVertex {
    int16_t incoming[ARC_LIST_CELLS];  // arcs whose right vertex this is, -1 ended
    int16_t outgoing[ARC_LIST_CELLS];  // arcs whose left vertex this is
};

struct ArcWindowTriple {
    int16_t mark;  // -1 empty
    int16_t a, b;
};

// The rule window: the arcs of registers 0, 10, 20 and 30 (-1 none), the
// window vertex and the current positions in its outgoing and incoming
// lists.
struct ArcWindow {
    int16_t arcs[4] = {-1, -1, -1, -1};
    int16_t vertex = -1;
    int16_t out_pos = 0;
    int16_t in_pos = 0;
};

struct ChartArcModule {
    ChartArc arcs[ARC_MAX];
    ArcVertex vertices[ARC_MAX_VERTICES];
    // Saved windows: [0] left {vertex, outgoing arc, incoming arc},
    // [1] right {vertex, incoming arc, arc of register 30}.
    ArcWindowTriple window[ARC_WINDOW_ENTRIES][2];
    int16_t fresh;        // ids handed out fresh
    int16_t cursor = -1;  // -1 while fresh ids remain
    int16_t free_ids[ARC_MAX];
    int16_t free_count;
    int16_t walk_mode = 2;     // arc-walk mode word, 2 at load and per sentence
    int16_t ewordn = -1;       // remembered EWORDN value, -1 none
    int16_t vertex_count = 0;  // vertices in use
    // The rule window; beside it the right window vertex and its incoming
    // position.
    ArcWindow arc_window;
    int16_t right_vertex = -1;
    int16_t right_in_pos = 0;
    int16_t window_side = 0;  // written by the rules, read by nothing here
    int16_t window_slot = -1;
    int16_t c_reading = -1;  // the number given with a C value
};

extern ChartArcModule arcs;

void arcs_reset_module();

// A new arc id, or -100 when none is left.
int arc_new_id();
// Makes the arc the first (last) of its left vertex's outgoing list and of
// its right vertex's incoming list.  1, or -1 for a bad arc or vertex.
int arc_move_to_front(int arc);
int arc_move_to_back(int arc);
// Tests of the reading under an arc; -1 for a bad arc.  The first remembers
// the reading's first EWORDN value (-1 and the answer -1 when it has none);
// the second compares it with the remembered one; the last two answer 1 when
// LSTP (PCNJ) has a first value of 0 or more.
int arc_remember_ewordn(int arc);
int arc_same_ewordn(int arc);
int arc_has_lstp(int arc);
int arc_has_pcnj(int arc);
// Arc tests by code: 10 remembers or compares EWORDN, 74 LSTP, 76 PCNJ;
// they go by the analysis mode word (am.amode): 1 gives -100, any word but
// 2 passes.
int arc_test(int arc, int code);
int arc_test_same(int arc, int code);
