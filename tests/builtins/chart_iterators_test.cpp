/*
 * Checks the routines that yield one binding per call and are re-entered for the next: walks over
 * cells, daughters, mothers, the dependency tree and the generation order. Each test builds a
 * chart, puts pattern texts and the start into registers, lays out the argument bytes and compares
 * the text from yields, such as "2,4|-1", with the expected sequence. Registers, chart and driver
 * state are global, so the set-up has to precede the calls. Other checks make a single call and
 * look at the answer, where -1 and -100 are kept apart.
 */
#include <gtest/gtest.h>

#include "builtins/chart_routines.h"
#include "builtins/reading_routines.h"
#include "engine/gen_driver.h"
#include "interpreter/builtin_slots.h"
#include "tests/builtins/chart_env.h"

namespace {

// Cell walkers: 0 marker, 1 not list, 2 start, match patterns, not list of
// the stop patterns, output 121, stop patterns.
std::vector<std::uint8_t> walker(const char *marker, std::initializer_list<Arg> match = {},
                                 std::initializer_list<Arg> stop = {})
{
    // Registers 60 and 61 are overwritten on each call, so a test keeps its own pattern texts in
    // other registers, such as 62.
    hold_text(60, (std::string("#M.{") + marker + "}").c_str());
    hold_text(61, "#not.{99}");
    std::vector<Arg> in = {{60, {"M"}}, {61, {"not"}}, {1, {}}};
    in.insert(in.end(), match);
    std::vector<Arg> out = {{61, {"not"}}, {121, {}}};
    // The layout is the total count, the input count, then the arguments. Without patterns there
    // are three inputs and two outputs, so the bytes begin with 5 and 3.
    out.insert(out.end(), stop);
    // arg_bytes takes initializer lists: lay the bytes out by hand.
    std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(in.size() + out.size()),
                                   static_cast<std::uint8_t>(in.size())};
    for (const auto *list : {&in, &out})
        for (const Arg &a : *list) {
            // arg_bytes puts its own two counts in front of the single argument; skipping them
            // leaves only the argument's encoding to append.
            std::vector<std::uint8_t> one = arg_bytes({a});
            b.insert(b.end(), one.begin() + 2, one.end());
        }
    return b;
}

// The start cell itself is tested first. With K.{y} on 2 and 4 and S.{s} on 3, a walk to the right
// from 1 skips 1, yields 2, skips 3 and yields 4. With the stop pattern it ends at 3, so 4 is not
// reached. The marker FIX keeps the walk on the start cell.
TEST(ChartIterators, CellWalkers)
{
    struct Case {
        const char *what;
        int slot, start;
        const char *marker;
        bool match, stop;  // match pattern K.{y}; stop pattern S.{s} (with the match pattern)
        const char *yields;
    } cases[] = {
        {"left, no patterns", 238, 3, "FLO", false, false, "3,2,1|-1"},
        {"right, no patterns", 240, 2, "FLO", false, false, "2,3,4|-1"},
        {"fixed binding", 240, 2, "FIX", false, false, "2|-1"},
        {"match pattern", 240, 1, "FLO", true, false, "2,4|-1"},
        {"stop pattern ends the walk", 240, 1, "FLO", true, true, "2|-1"},
        {"sedgel left", 359, 4, "FLO", true, false, "4,2|-1"},
        {"sedgel right, stop", 360, 1, "FLO", true, true, "2|-1"},
    };
    for (const Case &c : cases) {
        chart_env_reset(4);
        for (int k : {2, 4})
            chart.items[k].structure = item_fs(("#NID.{" + std::to_string(k) + "}#K.{y}").c_str());
        chart.items[3].structure = item_fs("#NID.{3}#S.{s}");
        hold_cell_item(1, c.start);
        // Slots 359 and 360 take a whole cell pattern as the value of an attribute, so K and S are
        // wrapped in P and Q; the other slots are given K or S directly.
        bool sedgel = c.slot >= 359;
        hold_text(62, sedgel ? "#P.{#K.{y}}#Q.{#S.{s}}" : "#K.{y}#S.{s}");
        Arg pat = {62, {sedgel ? "P" : "K"}}, stop = {62, {sedgel ? "Q" : "S"}};
        auto bytes = c.stop    ? walker(c.marker, {pat}, {stop})
                     : c.match ? walker(c.marker, {pat})
                               : walker(c.marker);
        EXPECT_EQ(yields(c.slot, bytes, 121), c.yields) << c.what;
        // Once the walk has answered -1 the output register must be unbound again, or later
        // conditions would see the last cell as a match.
        EXPECT_EQ(var_registers[121].item_b, -1) << c.what;
    }
}

TEST(ChartIterators, CellWalkerChecksAndBinding)
{
    chart_env_reset(3);
    hold_cell_item(1, 2);
    // The first yield is the start cell 2. The output gets the cell in item_a and in var_cell, and
    // the retry byte holds the output register, 121, which marks that the routine can be
    // re-entered.
    ASSERT_EQ(call_slot(builtin_slot_of("bi_chart_each_right"), walker("FLO")), 1);
    EXPECT_EQ(var_registers[121].item_a, 2);
    EXPECT_EQ(var_registers[121].bound, 1);
    EXPECT_EQ(var_cell[121], 2);
    EXPECT_EQ(test_retry[0], 121);
    hold_text(63, "#X.{99}");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_right"),
                        arg_bytes({{60, {"M"}}, {63, {"X"}}, {1, {}}}, {{61, {"not"}}, {121, {}}})),
              -100)
        << "match not list without not";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_right"),
                        arg_bytes({{60, {"M"}}, {61, {"not"}}, {1, {}}}, {{61, {"not"}}})),
              -100)
        << "no output";
    // An empty marker is where the two families differ: the plain walker answers -100, the sedgel
    // one -1.
    hold_text(60, "#M.{}");
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_chart_each_right"),
                  arg_bytes({{60, {"M"}}, {61, {"not"}}, {1, {}}}, {{61, {"not"}}, {121, {}}})),
        -100);
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_chart_each_right_sedgel"),
                  arg_bytes({{60, {"M"}}, {61, {"not"}}, {1, {}}}, {{61, {"not"}}, {121, {}}})),
        -1);
    // The walker call below puts FLO back into register 60, so the unbound start is the only
    // reason left for -100.
    unbind_var(1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_right"), walker("FLO")), -100)
        << "unbound start";
}

// The cell pattern matcher: attribute nodes agree, those named by equal
// compare exactly, not inverts.
TEST(ChartIterators, SedgelPatterns)
{
    struct Case {
        const char *pattern;
        int answer;
    } cases[] = {
        {"#P.{#K.{y}}", 1},
        {"#P.{#K.{z}}", -1},
        {"#P.{#K.{y}#equal.{K}}", -1},  // K is {y,w}: not equal
        {"#P.{#K.{y,w}#equal.{K}}", 1},
        {"#P.{#K.{z}#not.{K}}", 1},
        {"#P.{#K.{y}#L.{q}}", -1},
        {"#P.{#K.{y}#L.{q}#not.{L}}", 1},
    };
    for (const Case &c : cases) {
        // With a single cell there is nothing to move on to, so the first answer is the verdict on
        // this one pattern. K.{y} agrees with {y,w} because one shared value is enough, while
        // equal asks for the same set of values. A missing L fails unless not names it.
        chart_env_reset(1);
        chart.items[1].structure = item_fs("#K.{y,w}");
        hold_cell_item(1, 1);
        hold_text(62, c.pattern);
        auto bytes = walker("FLO", {{62, {"P"}}});
        EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_right_sedgel"), bytes), c.answer)
            << c.pattern;
    }
}

TEST(ChartIterators, Daughters)
{
    // Twelve cells give every listed daughter a real constituent, so the end after 11 comes from
    // the limit of ten and not from a missing entry; yields itself would go on to 20.
    chart_env_reset(12);
    chart.items[1].daughters = make_list({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1});
    hold_item(1, 1);
    hold_text(61, "#not.{99}");
    auto bytes = arg_bytes({{61, {"not"}}, {1, {}}}, {{121, {}}});
    EXPECT_EQ(yields(170, bytes, 121), "2,3,4,5,6,7,8,9,10,11|-1") << "never beyond the tenth";
    EXPECT_EQ(var_registers[121].item_b, 11) << "keeps its binding";
    // A list that runs out before the limit leaves the register unbound, unlike the cut after the
    // tenth daughter above.
    chart.items[1].daughters = make_list({2, 3, 4, -1});
    chart.items[3].structure = item_fs("#K.{y}");
    hold_text(62, "#K.{y}");
    EXPECT_EQ(yields(170, arg_bytes({{61, {"not"}}, {1, {}}, {62, {"K"}}}, {{121, {}}}), 121),
              "3|-1");
    EXPECT_EQ(var_registers[121].item_b, -1);
    EXPECT_EQ(yields(170, bytes, 121), "2,3,4|-1");
    EXPECT_EQ(var_registers[121].item_b, -1);
}

TEST(ChartIterators, Mothers)
{
    chart_env_reset(3);
    chart.items[2].mothers = make_list({-2, 5, 0});
    // Constituents 4 to 6 have no cells and are filled in by hand; the count has to cover index 6
    // for the climb 2, 5, 6.
    chart.item_count = 7;
    for (int k : {4, 5, 6})
        chart.items[k] = {
            item_fs("#NID.{x}"), -1, 0, make_list({-1}), make_list({0}), make_list({-1}),
            make_list({-1})};
    chart.items[5].mothers = make_list({6, 0});
    hold_cell_item(1, 1);
    hold_text(60, "#M.{FLO}#F.{FIX}");
    hold_text(61, "#not.{99}");
    auto from_next = arg_bytes({{60, {"M"}}, {61, {"not"}}, {1, {}}}, {{121, {}}});
    EXPECT_EQ(yields(242, from_next, 121), "2|-1") << "a cell mark ends the climb";
    // Without the mark -2 in front, the climb goes from 2 to its mother 5 and on to 6, whose empty
    // list ends it. FIX stays with 2.
    chart.items[2].mothers = make_list({5, 0});
    EXPECT_EQ(yields(242, from_next, 121), "2,5,6|-1");
    EXPECT_EQ(yields(242, arg_bytes({{60, {"F"}}, {61, {"not"}}, {1, {}}}, {{121, {}}}), 121),
              "2|-1");
    // Cell 3 is the last one, so slot 243 starts from cell 2 before it, while slot 242 finds no
    // cell to start from.
    hold_cell_item(1, 3);
    EXPECT_EQ(yields(243, from_next, 121), "2,5,6|-1");
    EXPECT_EQ(yields(242, from_next, 121), "|-1") << "no next cell";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_mother_from_next"),
                        arg_bytes({{60, {"M"}}, {61, {"M"}}, {1, {}}}, {{121, {}}})),
              -100);
}

// Dependency tree 1 -> 2 -> 4, 1 -> 3 from the walk start 1.
void dependency_tree()
{
    chart_env_reset(4);
    hold_text(60, "#c.{x}");
    for (auto [x, y] : {std::pair{1, 2}, {1, 3}, {2, 4}}) {
        hold_item(1, x);
        hold_item(2, y);
        // A failed assertion leaves only this helper, so the calling test would go on with a
        // partial tree and no walk start.
        ASSERT_EQ(
            call_slot(builtin_slot_of("bi_dep_link"), arg_bytes({{60, {"c"}}, {1, {}}, {2, {}}})),
            1);
    }
    gen_driver_state.gen_walk_start = 1;
}

TEST(ChartIterators, RelatedInTheDependencyTree)
{
    struct Case {
        int centre;
        const char *code;
        const char *yields;
    } cases[] = {
        {2, "rs", "4,3|-1"}, {2, "sf", "4,3,1|-1"}, {4, "as", "2,1|-1"},   {2, "ds", "4|-1"},
        {1, "as", "|-1"},    {4, "ds", "|-1"},      {1, "rs", "2,4,3|-1"},
    };
    for (const Case &c : cases) {
        // The tree is rebuilt for each case. From 4, "as" climbs to 2 and then 1; from 2, "ds"
        // goes down to 4. Both "rs" and "sf" from 2 give 4 before 3, but only "sf" adds 1. The
        // centre is not yielded.
        dependency_tree();
        hold_item(3, c.centre);
        hold_text(62, "#rs.{x}#sf.{x}#as.{x}#ds.{x}#xx.{x}");
        hold_text(61, "#not.{99}");
        auto bytes = arg_bytes({{3, {}}, {101, {}}, {62, {c.code}}, {61, {"not"}}});
        EXPECT_EQ(yields(272, bytes, 101), c.yields) << c.centre << " " << c.code;
        EXPECT_EQ(var_registers[101].item_b, -1);
    }
    dependency_tree();
    hold_item(3, 1);
    // From centre 1 the code "rs" would give 2, 4, 3; the extra pattern K.{y} leaves only 3.
    chart.items[3].structure = item_fs("#K.{y}");
    hold_text(62, "#rs.{x}#xx.{x}#K.{y}");
    hold_text(61, "#not.{99}");
    EXPECT_EQ(
        yields(272, arg_bytes({{3, {}}, {101, {}}, {62, {"rs"}}, {61, {"not"}}, {62, {"K"}}}), 101),
        "3|-1");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_related"),
                        arg_bytes({{3, {}}, {101, {}}, {62, {"xx"}}, {61, {"not"}}})),
              -1)
        << "another code";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_related"),
                        arg_bytes({{3, {}}, {121, {}}, {62, {"rs"}}, {61, {"not"}}})),
              -1)
        << "not 101..109";
}

TEST(ChartIterators, Between)
{
    chart_env_reset(8);
    GenDriverState &g = gen_driver_state;
    int units[] = {5, 6, 7, 8, -1};
    for (int i = 0; i < 5; ++i)
        g.gen_order_list[i] = static_cast<std::int16_t>(units[i]);
    // The two ends, 5 and 8, are held in registers 30 and 0 and are not passed as arguments. Only
    // 6 and 7 lie between them, and the later one, 7, is yielded.
    hold_item(30, 5);
    hold_item(0, 8);
    g.gen_order_count = 3;
    hold_text(61, "#not.{99}");
    auto bytes = arg_bytes({{101, {}}, {61, {"not"}}});
    EXPECT_EQ(yields(336, bytes, 101), "7|-1") << "the last agreeing one, once";
    EXPECT_EQ(var_registers[101].item_b, -1);
    chart.items[6].structure = item_fs("#K.{y}");
    hold_text(62, "#K.{y}");
    EXPECT_EQ(yields(336, arg_bytes({{101, {}}, {61, {"not"}}, {62, {"K"}}}), 101), "6|-1");
    // With the count at 1 the range is down to neighbouring entries, with nothing between them to
    // yield.
    g.gen_order_count = 1;
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_between"), bytes), -1)
        << "neighbouring units";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_chart_each_between"),
                        arg_bytes({{101, {}}}, {{61, {"not"}}})),
              -100)
        << "an output";
}

}  // namespace
