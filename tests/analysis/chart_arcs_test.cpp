// Chart arcs: id allocation, the vertex list moves and the arc tests.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/am_init.h"
#include "analysis/chart_arcs.h"
#include "core/chart.h"
#include "tests/core/fs_support.h"

namespace {

// Tests arc id allocation, the moves of an arc within the lists of its two vertices, and the
// answers of arc_test() and arc_test_same(). The tests write arcs, vertex lists and readings
// straight into global tables, so they reset the arc module before use. The helpers turn the
// lists, which end in -1, into vectors and back. The arc tests answer 1 for a pass, -1 for a
// refusal and -100 when am.amode is 1.
std::vector<int> list_of(const int16_t *l)
{
    std::vector<int> v;
    for (int i = 0; l[i] != -1; ++i)
        v.push_back(l[i]);
    return v;
}

void set_list(int16_t *l, std::vector<int> v)
{
    for (size_t i = 0; i < v.size(); ++i)
        l[i] = static_cast<int16_t>(v[i]);
    l[v.size()] = -1;
}

TEST(ChartArcs, IdsInOrderThenNone)
{
    arcs_reset_module();
    for (int i = 0; i < ARC_MAX; ++i)
        ASSERT_EQ(arc_new_id(), i);
    // Asked twice: running out must neither wrap round nor free an id.
    EXPECT_EQ(arc_new_id(), -100);
    EXPECT_EQ(arc_new_id(), -100);
}

TEST(ChartArcs, MovesWithinVertexLists)
{
    static const struct {
        const char *what;
        bool front;
        std::vector<int> before, after;
    } cases[] = {
        {"first to front", true, {5, 1, 2}, {5, 1, 2}},
        {"middle to front", true, {1, 5, 2}, {5, 1, 2}},
        {"absent to front", true, {1, 2}, {5, 1, 2}},
        {"first to back", false, {5, 1, 2}, {1, 2, 5}},
        {"last to back", false, {1, 2, 5}, {1, 2, 5}},
        {"absent to back", false, {1, 2}, {1, 2, 5}},
        {"to back of empty", false, {}, {5}},
    };
    for (const auto &c : cases) {
        arcs_reset_module();
        // Arc 5 runs from vertex 3 to vertex 4, so a move must change the outgoing list of the one
        // and the incoming list of the other alike; an absent arc is inserted.
        arcs.arcs[5] = ChartArc{3, 4, 0, {}};
        set_list(arcs.vertices[3].outgoing, c.before);
        set_list(arcs.vertices[4].incoming, c.before);
        ASSERT_EQ(c.front ? arc_move_to_front(5) : arc_move_to_back(5), 1) << c.what;
        EXPECT_EQ(list_of(arcs.vertices[3].outgoing), c.after) << c.what;
        EXPECT_EQ(list_of(arcs.vertices[4].incoming), c.after) << c.what;
    }
}

TEST(ChartArcs, Tests)
{
    fs_test_reset();
    chart_reset();
    arcs_reset_module();
    am.amode = 2;  // as A_INIT stores it in this server
    chart.lexnodes[0].structure = parse_fs("#EWORDN.{3}#LSTP.{T}");
    chart.lexnodes[1].structure = parse_fs("#EWORDN.{4}");
    chart.lexnode_count = 2;
    // The third field picks the reading: arc 0 has EWORDN 3 with LSTP T, arc 1 has EWORDN 4
    // without LSTP, and only arc 0 passes code 74.
    arcs.arcs[0] = ChartArc{0, 1, 0, {}};
    arcs.arcs[1] = ChartArc{1, 2, 1, {}};
    EXPECT_EQ(arc_test(1, 2), 1);
    EXPECT_EQ(arc_test(0, 74), 1);
    EXPECT_EQ(arc_test(1, 74), -1);
    EXPECT_EQ(arc_test(0, 76), -1);
    EXPECT_EQ(arc_test(0, 10), 1);
    EXPECT_EQ(arc_test_same(0, 10), 1);
    EXPECT_EQ(arc_test_same(1, 10), -1);
    EXPECT_EQ(arc_test_same(1, 2), 1);
    // A bad arc, or a reading without EWORDN, answers -1 to the word tests;
    // other codes answer 1 whatever the arc.
    chart.lexnodes[2].structure = parse_fs("#LSTP.{T}");
    chart.lexnode_count = 3;
    arcs.arcs[2] = ChartArc{2, 3, 2, {}};
    EXPECT_EQ(arc_test(2, 10), -1);
    EXPECT_EQ(arc_test_same(2, 10), 1);  // both without EWORDN
    for (int code : {10, 74, 76}) {
        EXPECT_EQ(arc_test(-1, code), -1) << code;
        EXPECT_EQ(arc_test_same(-1, code), code == 10 ? -1 : 1) << code;
    }
    EXPECT_EQ(arc_test(-1, 2), 1);
    am.amode = 3;  // any word but 1 and 2 passes every arc
    EXPECT_EQ(arc_test(0, 74), 1);
    EXPECT_EQ(arc_test_same(0, 10), 1);
    am.amode = 1;
    EXPECT_EQ(arc_test(0, 2), -100);
    EXPECT_EQ(arc_test_same(0, 2), -100);
    // am is global, so the mode goes back to 2 for whatever runs next.
    am.amode = 2;
}

}  // namespace
