/*
 * Exercises the chart-arc builtins by calling them through their slots, with encoded arguments,
 * against a small hand-built graph of three vertices and three arcs. The tests share global state
 * (the arc tables, the registers, the chart and the lattice), so the graph is rebuilt before each
 * table row and at the start of each test. One test checks only the returned answer, 1 or -1, over
 * a table of inputs. The other two read the globals back after a call to check what it changed,
 * and in places a later step builds on the state an earlier one left.
 */
#include <gtest/gtest.h>

#include "analysis/chart_arcs.h"
#include "analysis/lattice.h"
#include "builtins/reading_routines.h"
#include "interpreter/builtin_slots.h"
#include "tests/builtins/chart_env.h"

namespace {

// Vertices 0, 1, 2; arcs 0: 0->1, 1: 1->2, 2: 0->1.  Windows: register 0
// holds arc 0, registers 10 and 20 arc 1; the window vertex is 1, the
// right window vertex 2.
void arc_chart()
{
    chart_env_reset(3);
    arcs_reset_module();
    arcs.vertex_count = 3;
    arcs.arcs[0] = {0, 1, -1, {}};
    arcs.arcs[1] = {1, 2, -1, {}};
    arcs.arcs[2] = {0, 1, -1, {}};
    arcs.fresh = 3;
    // Indexed by vertex, then 0 for incoming and 1 for outgoing, then position. A list ends at -1,
    // so the zeros that initialization leaves after it are not arc 0. These lists must agree with
    // the endpoints set above: arcs 0 and 2 both run 0->1, so they appear in vertex 0's outgoing
    // and vertex 1's incoming list.
    std::int16_t lists[3][2][3] = {{{-1}, {0, 2, -1}}, {{0, 2, -1}, {1, -1}}, {{1, -1}, {-1}}};
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 3; ++i) {
            arcs.vertices[v].incoming[i] = lists[v][0][i];
            arcs.vertices[v].outgoing[i] = lists[v][1][i];
        }
    arcs.arc_window.arcs[0] = 0;
    arcs.arc_window.arcs[1] = arcs.arc_window.arcs[2] = 1;
    arcs.arc_window.vertex = 1;
    arcs.right_vertex = 2;
    // Register 60 supplies every symbolic or numeric argument: a path such as S passes a side, and
    // N3 passes the number 3. N10 and N12 give slot numbers that the tests expect not to be
    // accepted.
    hold_text(
        60,
        "#S.{L}#R.{R}#T.{T}#X.{X}#C.{C1}#WL.{WL}#WR.{WR}#N3.{3}#N4.{4}#N5.{5}#N10.{10}#N12.{12}");
}

// Renders an arc list as comma-separated numbers, stopping at -1 or at the list's capacity, so a
// list without a terminator is not read past its end. The cells 0, 2, -1 give "0,2", and an empty
// list gives an empty string.
std::string list_of(const std::int16_t *l)
{
    std::string s;
    for (int i = 0; i < ARC_LIST_CELLS && l[i] != -1; ++i)
        s += (s.empty() ? "" : ",") + std::to_string(l[i]);
    return s;
}

TEST(ArcRoutines, Answers)
{
    struct Case {
        const char *what;
        int slot;
        // Each argument is a register and a path: an empty path passes the register itself, while
        // {60, {"S"}} passes the value held under S.
        std::vector<Arg> in;
        int out_reg;  // an output in register 71 when 1
        int in_pos;   // the window's incoming position
        // For the no-next-arc rows, 1 means that nothing follows. Vertex 1's incoming list is 0,2,
        // so position 0 expects -1 because arc 2 comes next, and position 1 expects 1.
        int answer;
    } cases[] = {
        {"vertex L", builtin_slot_of("bi_chart_get_arc_vertex"), {{0, {}}, {60, {"S"}}}, 1, 0, 1},
        {"vertex of register 40",
         builtin_slot_of("bi_chart_get_arc_vertex"),
         {{40, {}}, {60, {"S"}}},
         1,
         0,
         -1},
        {"vertex of an empty window",
         builtin_slot_of("bi_chart_get_arc_vertex"),
         {{30, {}}, {60, {"S"}}},
         1,
         0,
         -1},
        {"vertex X", builtin_slot_of("bi_chart_get_arc_vertex"), {{0, {}}, {60, {"X"}}}, 1, 0, -1},
        {"vertex without output",
         builtin_slot_of("bi_chart_get_arc_vertex"),
         {{0, {}}, {60, {"S"}}},
         0,
         0,
         -1},
        {"move X", builtin_slot_of("bi_chart_move_arc"), {{0, {}}, {60, {"X"}}}, 0, 0, -1},
        {"move an empty window",
         builtin_slot_of("bi_chart_move_arc"),
         {{30, {}}, {60, {"T"}}},
         0,
         0,
         -1},
        {"save slot 10",
         builtin_slot_of("bi_chart_save_window"),
         {{60, {"S"}}, {60, {"N10"}}},
         0,
         0,
         -1},
        {"save side X",
         builtin_slot_of("bi_chart_save_window"),
         {{60, {"X"}}, {60, {"N3"}}},
         0,
         0,
         -1},
        {"save one input", builtin_slot_of("bi_chart_save_window"), {{60, {"S"}}}, 0, 0, -1},
        {"incoming: arc 2 follows", builtin_slot_of("bi_chart_no_next_arc"), {{0, {}}}, 0, 0, -1},
        {"incoming: at the last", builtin_slot_of("bi_chart_no_next_arc"), {{0, {}}}, 0, 1, 1},
        {"outgoing of register 20", builtin_slot_of("bi_chart_no_next_arc"), {{20, {}}}, 0, 0, 1},
        {"right vertex of register 10",
         builtin_slot_of("bi_chart_no_next_arc"),
         {{10, {}}},
         0,
         0,
         1},
        {"no next arc of register 30",
         builtin_slot_of("bi_chart_no_next_arc"),
         {{30, {}}},
         0,
         0,
         -1},
        {"marked: arc 2 passes", builtin_slot_of("bi_chart_no_marked_arc"), {{0, {}}}, 0, 0, -1},
        {"marked: none follows", builtin_slot_of("bi_chart_no_marked_arc"), {{0, {}}}, 0, 1, 1},
        {"marked: outgoing of 20", builtin_slot_of("bi_chart_no_marked_arc"), {{20, {}}}, 0, 0, 1},
        {"marked: register 10", builtin_slot_of("bi_chart_no_marked_arc"), {{10, {}}}, 0, 0, -1},
        {"reading of an empty window",
         builtin_slot_of("bi_chart_set_arc_reading"),
         {{30, {}}, {1, {}}},
         0,
         0,
         -1},
        {"reading value X",
         builtin_slot_of("bi_chart_set_arc_reading"),
         {{60, {"X"}}, {1, {}}},
         0,
         0,
         -1},
        {"side without a value",
         builtin_slot_of("bi_chart_set_window_side"),
         {{60, {"NONE"}}},
         0,
         0,
         1},
    };
    for (const Case &c : cases) {
        // Rebuilt for every row, so a builtin that changes the arcs cannot affect the rows after
        // it. The incoming position has to be set after this.
        arc_chart();
        arcs.arc_window.in_pos = static_cast<std::int16_t>(c.in_pos);
        hold_text(71, "#OUT.{}");
        // The header holds the total argument count, then the input count; the difference is the
        // number of outputs. Two inputs and one output give 3, 2.
        std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(c.in.size() + c.out_reg),
                                       static_cast<std::uint8_t>(c.in.size())};
        std::vector<Arg> all = c.in;
        if (c.out_reg)
            all.push_back({71, {"OUT"}});
        for (const Arg &a : all) {
            // Each argument is encoded alone, and its own two count bytes are dropped, since the
            // combined header already stands at the front.
            auto one = arg_bytes({a});
            b.insert(b.end(), one.begin() + 2, one.end());
        }
        EXPECT_EQ(call_slot(c.slot, b), c.answer) << c.what;
    }
}

TEST(ArcRoutines, Effects)
{
    arc_chart();
    hold_text(71, "#OUT.{}");
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_get_arc_vertex"),
                        arg_bytes({{20, {}}, {60, {"R"}}}, {{71, {"OUT"}}})),
              1);
    // Register 20 holds arc 1, which runs 1->2, so its R end is vertex 2.
    EXPECT_EQ(attr_text(var_registers[71].fs, "OUT"), "OUT.{2}");

    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_move_arc"), arg_bytes({{0, {}}, {60, {"S"}}})),
              1);
    // S puts arc 0 behind its parallel arc 2 in the lists at both of its ends; the T call below
    // starts from this order and brings arc 0 back to the front.
    EXPECT_EQ(list_of(arcs.vertices[0].outgoing), "2,0");
    EXPECT_EQ(list_of(arcs.vertices[1].incoming), "2,0");
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_move_arc"), arg_bytes({{0, {}}, {60, {"T"}}})),
              1);
    EXPECT_EQ(list_of(arcs.vertices[0].outgoing), "0,2");

    arcs.arc_window.in_pos = 1;
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_chart_save_window"), arg_bytes({{60, {"S"}}, {60, {"N3"}}})),
        1);
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_chart_save_window"), arg_bytes({{60, {"R"}}, {60, {"N4"}}})),
        1);
    // The slot number is the first index and the side the second: S goes to 0, R to 1. The mark
    // also tells the sides apart, 1 for S and 2 for R.
    const ArcWindowTriple &l = arcs.window[3][0];
    const ArcWindowTriple &r = arcs.window[4][1];
    EXPECT_EQ((std::vector<int>{l.mark, l.a, l.b}), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ((std::vector<int>{r.mark, r.a, r.b}), (std::vector<int>{2, 1, -1}));

    hold_item(1, 2);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_set_arc_reading"), arg_bytes({{0, {}}, {1, {}}})),
              1);
    // Register 0 stands for the arc in its window, here arc 0, and the reading stored is the item
    // number 2 held in register 1.
    EXPECT_EQ(arcs.arcs[0].reading, 2);
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_chart_set_arc_reading"), arg_bytes({{60, {"C"}}, {150, {}}})),
        1);
    // With C as the target, the reading goes to a separate field instead of an arc. Register 150
    // is given no item here, and the expected result is -1.
    EXPECT_EQ(arcs.c_reading, -1);

    struct Side {
        std::vector<Arg> in;
        int side_is_wl, slot;
    } sides[] = {
        {{{60, {"WL"}}, {60, {"N5"}}}, 1, 5},
        {{{60, {"WL"}}}, 1, -1},
        {{{60, {"WR"}}, {60, {"N12"}}}, 0, -1},
    };
    for (const Side &s : sides) {
        // Cleared on each pass so that slot 5 from the first case cannot carry over into the two
        // that expect -1. The call answers 1 even for N12; only the slot shows that 12 was not
        // taken.
        arcs.window_slot = -1;
        auto b = s.in.size() == 1 ? arg_bytes({s.in[0]}) : arg_bytes({s.in[0], s.in[1]});
        ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_set_window_side"), b), 1);
        EXPECT_EQ(arcs.window_side == sym("WL") ? 1 : 0, s.side_is_wl);
        EXPECT_EQ(arcs.window_slot, s.slot);
    }
}

TEST(ArcRoutines, InsertArc)
{
    arc_chart();
    // The lattice gets distinct starts 10, 11 and 12, so the checks below can tell which word
    // moved where.
    lat.count = 3;
    for (int i = 0; i < 3; ++i)
        lat.words[i].start = static_cast<std::int16_t>(10 + i);
    // Taken before the call, because the node added by the insertion is expected at the index
    // equal to the old count.
    int readings = chart.lexnode_count;
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_insert_arc"), arg_bytes({})), 1);
    EXPECT_EQ(arcs.vertex_count, 4);
    // The new vertex takes number 1, and the old vertices 1 and 2 become 2 and 3. Arc 0 therefore
    // changes from 0->1 to 0->2, arc 1 from 1->2 to 2->3, and the new arc 3 runs 0->1.
    EXPECT_EQ(arcs.arcs[0].right, 2);
    EXPECT_EQ(arcs.arcs[1].left, 2);
    EXPECT_EQ(arcs.arcs[1].right, 3);
    EXPECT_EQ(arcs.arcs[3].left, 0);
    EXPECT_EQ(arcs.arcs[3].right, 1);
    EXPECT_EQ(list_of(arcs.vertices[0].outgoing), "0,2,3");
    EXPECT_EQ(list_of(arcs.vertices[1].incoming), "3");
    EXPECT_EQ(list_of(arcs.vertices[2].incoming), "0,2");
    EXPECT_EQ(list_of(arcs.vertices[3].incoming), "1");
    // Fatal on mismatch, since the next check reads the node at this index.
    ASSERT_EQ(arcs.arcs[3].reading, readings);
    EXPECT_EQ(attr_text(chart.lexnodes[readings].structure, "NID"),
              "NID.{" + std::to_string(readings) + "}");
    EXPECT_EQ(lat.count, 4);
    // Starts 10, 11, 12 have grown by one entry: position 1 now also starts at 10, and the former
    // last word, 12, has moved to position 3.
    EXPECT_EQ(lat.words[1].start, 10);
    EXPECT_EQ(lat.words[3].start, 12);

    arc_chart();
    // Insertion needs room for one more vertex, so a full table must be refused.
    arcs.vertex_count = ARC_MAX_VERTICES;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_insert_arc"), arg_bytes({})), -1);
    arc_chart();
    // An empty window at register 0 must be refused too; the chart is rebuilt first so that the
    // full vertex count is not the cause.
    arcs.arc_window.arcs[0] = -1;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_insert_arc"), arg_bytes({})), -1);
}

}  // namespace
