/*
 * Exercises the dependency built-ins: linking items, walking and editing related items, testing
 * spans and recording relations. A test binds items and texts to numbered registers, encodes
 * register numbers and attribute paths with arg_bytes, and runs the routine through call_slot.
 * Results are then read from the chart's link lists, the output registers or the items'
 * structures. Chart, registers and walk stack are global, so each test resets the chart before its
 * calls, directly or through graph(). An answer of 1 means success, -1 a refusal or no further
 * result, and -100 is expected for calls that lack arguments.
 */
#include <gtest/gtest.h>

#include "builtins/chart_routines.h"
#include "builtins/dep_routines.h"
#include "builtins/reading_routines.h"
#include "engine/gen_driver.h"
#include "interpreter/builtin_slots.h"
#include "tests/builtins/chart_env.h"

namespace {

// The code travels as an attribute name in register 60, not as a value. Each call rebinds
// registers 1, 2 and 60, so a caller that keeps its own data there loses it; the tests below hold
// their centre in register 5 for that reason to stay valid across calls.
int link(const char *code, int x, int y)
{
    hold_text(60, "#c.{x}#p.{x}#a.{x}");
    hold_item(1, x);
    hold_item(2, y);
    return call_slot(builtin_slot_of("bi_dep_link"), arg_bytes({{60, {code}}, {1, {}}, {2, {}}}));
}

TEST(DepRoutines, LinkAndUnlink)
{
    chart_env_reset(3);
    ASSERT_EQ(link("c", 1, 2), 1);
    // The repeated link also answers 1, but the lists below still show a single entry for each
    // end.
    ASSERT_EQ(link("c", 1, 2), 1);
    EXPECT_EQ(list_text(chart.items[1].dependents), "2");
    EXPECT_EQ(list_text(chart.items[2].heads), "1");
    EXPECT_EQ(list_text(chart.items[1].daughters), "2");
    // The mother list starts with the item's own number negated, -2 here and -3 for item 3 further
    // down. Real mothers follow it, and unlinking takes out the 1 but leaves the mark.
    EXPECT_EQ(list_text(chart.items[2].mothers, 0), "-2,1");
    // The two argument orders separate the routines: is_linked accepts just the stored direction,
    // 1 to 2, while unlink given 2 and 1 still removes that link.
    auto xy = arg_bytes({{1, {}}, {2, {}}}), yx = arg_bytes({{2, {}}, {1, {}}});
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_is_linked"), xy), 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_is_linked"), yx), -1);
    // Unlinked from the other side: the link is found in its direction.
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dep_unlink"), yx), 1);
    EXPECT_EQ(list_text(chart.items[1].dependents), "");
    EXPECT_EQ(list_text(chart.items[2].heads), "");
    EXPECT_EQ(list_text(chart.items[1].daughters), "");
    EXPECT_EQ(list_text(chart.items[2].mothers, 0), "-2");
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_unlink"), xy), -1) << "no link left";

    // Code p turns the tree relation round but not the dependency: 2 is still a dependent of 3, as
    // with code c, yet 3 is now listed under 2 as its daughter.
    ASSERT_EQ(link("p", 3, 2), 1);
    EXPECT_EQ(list_text(chart.items[3].dependents), "2");
    EXPECT_EQ(list_text(chart.items[2].daughters), "3") << "x becomes the daughter";
    EXPECT_EQ(list_text(chart.items[3].mothers, 0), "-3,2");

    struct Case {
        const char *what;
        const char *code;
        int x, y, answer;
    } cases[] = {
        {"x is the sentence start", "c", 0, 1, -1},
        {"y is the sentence start", "c", 1, 0, 1},
        {"code a", "a", 1, 2, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(link(c.code, c.x, c.y), c.answer) << c.what;
    // Registers 1 and 2 are still bound by the last link() call, so the refusal comes from y
    // standing in the output group and not from an unbound register.
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_dep_link"), arg_bytes({{60, {"c"}}, {1, {}}}, {{2, {}}})), -1)
        << "an output";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_is_linked"), arg_bytes({{1, {}}, {150, {}}})), -1)
        << "unbound";
}

// Walk stack [1, 2]; 2 is a daughter of 1 linked 1 -> 2; 2 -> 3 too.
void graph()
{
    chart_env_reset(4);
    ASSERT_EQ(link("c", 1, 2), 1);
    ASSERT_EQ(link("c", 2, 3), 1);
    ASSERT_EQ(link("c", 2, 4), 1);
    // The stack is filled by hand because bi_dep_each_related finds the parent there: with [1, 2],
    // the entry below centre 2 is 1. bi_dep_each_linked goes by the mother list instead, which is
    // why the two differ for the same codes and centre.
    GenDriverState &g = gen_driver_state;
    g.walk_stack[0] = 1;
    g.walk_stack[1] = 2;
    g.walk_count = 2;
    for (int r : {0, 20, 30})
        unbind_var(r);
}

// The first code picks the tree side (c daughters, p mother, a both) and the second the direction
// of the link (c outgoing, p incoming, a either). Output register 101 sits in the first group,
// after the inputs; the longer form adds a second group with register 102 for the further item and
// the K.{y} pattern it must match.
std::vector<std::uint8_t> related(const char *c1, const char *c2, int centre, bool second = false)
{
    hold_text(60, "#c.{x}#p.{x}#a.{x}");
    hold_text(61, "#not.{99}");
    hold_item(5, centre);
    if (!second)
        return arg_bytes({{60, {c1}}, {60, {c2}}, {5, {}}, {101, {}}});
    hold_text(62, "#K.{y}");
    return arg_bytes({{60, {c1}}, {60, {c2}}, {5, {}}, {101, {}}},
                     {{102, {}}, {61, {"not"}}, {62, {"K"}}});
}

TEST(DepRoutines, RelatedIterators)
{
    struct Case {
        int slot;
        const char *c1;
        const char *c2;
        int centre;
        const char *yields;
    } cases[] = {
        {builtin_slot_of("bi_dep_each_related"), "p", "a", 2, "1|-1"},  // the walk parent, once
        {builtin_slot_of("bi_dep_each_related"), "p", "c", 2,
         "|-1"},  // the parent is not an outgoing neighbour
        {builtin_slot_of("bi_dep_each_related"), "c", "c", 2, "3,4|-1"},
        {builtin_slot_of("bi_dep_each_related"), "a", "a", 2,
         "1,3,4|-1"},  // 1 is a mother on the walk stack
        {builtin_slot_of("bi_dep_each_related"), "a", "c", 2, "3,4|-1"},
        {builtin_slot_of("bi_dep_each_linked"), "p", "p", 2,
         "|-1"},  // a mother list that begins with the cell mark
        {builtin_slot_of("bi_dep_each_linked"), "p", "p", 4, "2|-1"},  // mothers from the list
        {builtin_slot_of("bi_dep_each_related"), "p", "p", 3, "|-1"},  // 3 is not on the walk stack
        {builtin_slot_of("bi_dep_each_related_excl"), "c", "a", 2, "4|-1"},  // register 0 holds 3
        {builtin_slot_of("bi_dep_each_linked_excl"), "a", "a", 1, "2|-1"},
        {builtin_slot_of("bi_dep_each_related"), "x", "a", 2, "|-1"},
    };
    // The graph is rebuilt for every case, which also unbinds register 0. An exclusion set for one
    // case therefore cannot reach the next.
    for (const Case &c : cases) {
        graph();
        if (c.slot == 162)
            hold_item(0, 3);
        // This list has no leading mark, unlike those link() leaves on items 2 and 3. It is what
        // lets bi_dep_each_linked find mother 2 from centre 4.
        chart.items[4].mothers = make_list({2, 0});
        // The expected text has the yielded items before the bar and the final answer after it:
        // "3,4|-1" means 3, then 4, then failure.
        EXPECT_EQ(yields(c.slot, related(c.c1, c.c2, c.centre), 101), c.yields)
            << c.slot << " " << c.c1 << c.c2 << " " << c.centre;
        EXPECT_EQ(var_registers[101].item_b, -1);
    }
}

TEST(DepRoutines, SecondOutput)
{
    graph();
    // Around 3 and 4 (code c) nothing; around 1 only 2: w needs K.{y}.
    chart.items[2].structure = item_fs("#K.{y}");
    // Item 3 now has daughter 1, but 1 carries no K, and 4 has no daughter at all, so neither
    // candidate can supply the second output.
    ASSERT_EQ(link("c", 3, 1), 1);
    auto bytes = related("c", "a", 2, true);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dep_each_related"), bytes), -1)
        << "no candidate has a K constituent around it";
    // This makes 2, which carries K.{y}, a daughter of 4, so the pair is 4 and 2: the second item
    // may be the centre itself. The bytes built earlier remain usable because link() puts the same
    // text back into register 60.
    ASSERT_EQ(link("c", 4, 2), 1);
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dep_each_related"), bytes), 1);
    EXPECT_EQ(var_registers[101].item_b, 4);
    EXPECT_EQ(var_registers[102].item_b, 2);
    EXPECT_EQ(test_retry[0], 101);
    EXPECT_EQ(test_retry[1], 102);
    // The trailing 1 repeats the call to ask for the next pair. There was just one, so it fails
    // and register 102 is cleared.
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_each_related"), bytes, 1), -1);
    EXPECT_EQ(var_registers[102].item_b, -1);
}

TEST(DepRoutines, CollectAndSetOnRelated)
{
    graph();
    chart.items[3].structure = item_fs("#CAT.{n}#K.{y}");
    chart.items[4].structure = item_fs("#CAT.{v,n}");
    chart.items[1].structure = item_fs("#CAT.{top}");
    hold_text(60, "#c.{x}#p.{x}#a.{x}");
    hold_text(61, "#not.{99}");
    hold_text(62, "#K.{y}");
    hold_item(5, 2);
    hold_text(70, "#SEL.{#CAT.{}}");
    hold_text(71, "#OUT.{}");
    // Values are merged over the related items without repeats: 3 gives n, then 4 gives v and n,
    // so D becomes {n,v}.
    ASSERT_EQ(
        call_slot(
            builtin_slot_of("bi_dep_collect_related"),
            arg_bytes(
                {{5, {}}, {60, {"c"}}, {60, {"a"}}, {70, {"SEL", "CAT"}}, {71, {"OUT", "D"}}})),
        1);
    EXPECT_EQ(attr_text(var_registers[71].fs, "OUT"), "OUT.{D.{n,v}}");
    // Mother 1 (codes p, a) with a second level: 1's neighbours other than
    // the centre.
    chart.items[2].mothers = make_list({1, 0});
    ASSERT_EQ(link("c", 1, 4), 1);
    hold_item(5, 2);
    // The first level is 1, which gives top; the second is its other neighbour 4, which gives v
    // and n. D is replaced, not extended, as the old {n,v} is gone.
    ASSERT_EQ(
        call_slot(
            builtin_slot_of("bi_dep_collect_related"),
            arg_bytes({{5, {}}, {60, {"p"}}, {60, {"a"}}, {70, {"SEL", "CAT"}}, {71, {"OUT", "D"}}},
                      {{70, {"SEL", "CAT"}}, {71, {"OUT", "E"}}})),
        1);
    EXPECT_EQ(attr_text(var_registers[71].fs, "OUT"), "OUT.{D.{top},E.{v,n}}");
    // With a pattern only 3 is kept.
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dep_collect_related"), arg_bytes({{5, {}},
                                                                              {60, {"c"}},
                                                                              {60, {"c"}},
                                                                              {70, {"SEL", "CAT"}},
                                                                              {71, {"OUT", "D"}},
                                                                              {61, {"not"}},
                                                                              {62, {"K"}}})),
              1);
    // E still holds the result of the call before, because this call names no E path; a collect
    // changes just the attributes it is given.
    EXPECT_EQ(attr_text(var_registers[71].fs, "OUT"), "OUT.{D.{n},E.{v,n}}");
    // 3 has no neighbour but the centre and leaves the first level; 4's
    // other head 1 is the second level.
    ASSERT_EQ(
        call_slot(
            builtin_slot_of("bi_dep_collect_related"),
            arg_bytes({{5, {}}, {60, {"c"}}, {60, {"c"}}, {70, {"SEL", "CAT"}}, {71, {"OUT", "D"}}},
                      {{70, {"SEL", "CAT"}}, {71, {"OUT", "E"}}})),
        1);
    // The order v,n shows that 3 took no part: had it come first, D would read {n,v} as in the
    // first collect.
    EXPECT_EQ(attr_text(var_registers[71].fs, "OUT"), "OUT.{D.{v,n},E.{top}}");

    hold_text(72, "#V.{new}");
    // The value is read from V in register 72, while the last name of the register 70 path, MARK,
    // is the attribute written on the items.
    ASSERT_EQ(call_slot(builtin_slot_of("bi_dep_set_on_related"), arg_bytes({{5, {}},
                                                                             {60, {"c"}},
                                                                             {60, {"a"}},
                                                                             {72, {"V"}},
                                                                             {70, {"SEL", "MARK"}},
                                                                             {61, {"not"}}})),
              1);
    EXPECT_EQ(attr_text(chart.items[3].structure, "MARK"), "MARK.{new}");
    EXPECT_EQ(attr_text(chart.items[4].structure, "MARK"), "MARK.{new}");
    hold_text(73, "#CAT.{n}");
    // Values are removed one by one: {v,n} on item 4 keeps v, but item 3 had just n, so its whole
    // CAT attribute goes rather than staying empty.
    ASSERT_EQ(
        call_slot(builtin_slot_of("bi_dep_remove_on_related"), arg_bytes({{5, {}},
                                                                          {60, {"c"}},
                                                                          {60, {"a"}},
                                                                          {73, {"CAT"}},
                                                                          {70, {"SEL", "CAT"}},
                                                                          {61, {"not"}}})),
        1);
    EXPECT_EQ(attr_text(chart.items[4].structure, "CAT"), "CAT.{v}");
    EXPECT_EQ(attr_text(chart.items[3].structure, "CAT"), "-");
    EXPECT_EQ(
        call_slot(builtin_slot_of("bi_dep_set_on_related"), arg_bytes({{5, {}}, {60, {"c"}}})),
        -100);
}

// Word numbers and spans as values: x, y, the spans.
TEST(DepRoutines, CrossingTests)
{
    // The _incl rows answer -1 when, for some span, exactly one of x and y lies above the lower
    // end and at or below the upper end. In the _ends rows an end point sides with neither:
    // against 3=7, the word 7 goes with 9 and with 5 alike, and just a pair such as 8 and 5, one
    // beyond and one strictly between, is refused.
    struct Case {
        int slot;
        const char *x;
        const char *y;
        const char *spans;
        int answer;
    } cases[] = {
        {builtin_slot_of("bi_dep_no_crossing_incl"), "5", "9", "3=7", -1},  // x inside, y beyond
        {builtin_slot_of("bi_dep_no_crossing_incl"), "3", "9", "3=7", 1},   // x is the lower end
        {builtin_slot_of("bi_dep_no_crossing_incl"), "8", "7", "3=7", -1},  // y inside (3, 7]
        {builtin_slot_of("bi_dep_no_crossing_incl"), "8", "3", "3=7",
         1},  // y is the lower end: outside
        {builtin_slot_of("bi_dep_no_crossing_incl"), "4", "6", "3=7", 1},
        {builtin_slot_of("bi_dep_no_crossing_incl"), "5", "9", "7=3", -1},  // ends ordered
        {builtin_slot_of("bi_dep_no_crossing_incl"), "5", "6", "1=9,3=7", 1},
        {builtin_slot_of("bi_dep_no_crossing_incl"), "5", "8", "1=9,3=7", -1},
        {builtin_slot_of("bi_dep_no_crossing_incl"), "5", "9", "", 1},     // no span
        {builtin_slot_of("bi_dep_no_crossing_incl"), "5", "9", "3", -1},   // not a compound
        {builtin_slot_of("bi_dep_no_crossing_ends"), "7", "9", "3=7", 1},  // the upper end too
        {builtin_slot_of("bi_dep_no_crossing_ends"), "8", "7", "3=7", 1},  // 7 is not inside (3, 7)
        {builtin_slot_of("bi_dep_no_crossing_ends"), "8", "5", "3=7", -1},
        {builtin_slot_of("bi_dep_no_crossing_ends"), "5", "7", "3=7", 1},
    };
    for (const Case &c : cases) {
        chart_env_reset(0);
        hold_text(60,
                  (std::string("#X.{") + c.x + "}#Y.{" + c.y + "}#S.{" + c.spans + "}").c_str());
        EXPECT_EQ(call_slot(c.slot, arg_bytes({{60, {"X"}}, {60, {"Y"}}, {60, {"S"}}})), c.answer)
            << c.slot << " " << c.x << " " << c.y << " " << c.spans;
    }
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_no_crossing_incl"),
                        arg_bytes({{60, {"X"}}, {60, {"Y"}}})),
              -100);
}

TEST(DepRoutines, NarrowestSpan)
{
    // The span with the smallest distance between its ends wins: around 5, 4=6 (2) beats 3=7 (4)
    // and 1=9 (8). Ends count as within and may come in either order, so 9 fits 9=1. A third part,
    // if there is one, goes to E. A plain value such as 3 makes the whole call fail, even beside a
    // span that fits.
    struct Case {
        const char *x;
        const char *spans;
        int answer;
        const char *out;
    } cases[] = {
        {"5", "1=9,4=6=X,3=7", 1, "OUT.{E.{X},L.{4},H.{6}}"},
        {"5", "1=9,3=7", 1, "OUT.{L.{3},H.{7}}"},
        {"5", "1=9,0=8", 1, "OUT.{L.{1},H.{9}}"},  // ties: the first
        {"9", "9=1", 1, "OUT.{L.{1},H.{9}}"},
        {"12", "1=9", -1, ""},
        {"5", "1=9,3", -1, ""},
    };
    for (const Case &c : cases) {
        chart_env_reset(0);
        hold_text(60, (std::string("#X.{") + c.x + "}#S.{" + c.spans + "}").c_str());
        // The old E is there to show that it does not survive: when the winning span has no third
        // part, the expected OUT holds L and H alone.
        hold_text(71, "#OUT.{#E.{old}}");
        auto bytes = arg_bytes({{60, {"X"}}, {60, {"S"}}},
                               {{71, {"OUT", "L"}}, {71, {"OUT", "H"}}, {71, {"OUT", "E"}}});
        ASSERT_EQ(call_slot(builtin_slot_of("bi_dep_narrowest_span"), bytes), c.answer)
            << c.x << " " << c.spans;
        if (c.answer == 1) {
            EXPECT_EQ(attr_text(var_registers[71].fs, "OUT"), c.out) << c.spans;
        }
    }
}

TEST(DepRoutines, AddRelation)
{
    chart_env_reset(0);
    // The counts checked below are absolute, so relations stored by earlier tests must be dropped
    // first.
    dep_relations_reset();
    hold_text(60, "#A.{1}#B.{2}#K.{KAKU,KYOUYU}#P.{3=4}#M.{5=6,5=6,7=8}#N.{x}");
    auto bytes = arg_bytes({{60, {"A"}}, {60, {"B"}}, {60, {"K"}}, {60, {"P"}}, {60, {"M"}}});
    // K has two values and M three compounds, two of them equal, yet the call stores one relation.
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_add_relation"), bytes), 1);
    EXPECT_EQ(dep_relation_count(), 1);
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_add_relation"),
                        arg_bytes({{60, {"A"}}, {60, {"B"}}, {60, {"K"}}, {60, {"N"}}})),
              -100)
        << "not a compound";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_add_relation"),
                        arg_bytes({{60, {"A"}}, {60, {"B"}}, {60, {"P"}}, {60, {"P"}}})),
              -1)
        << "compound kind";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_add_relation"),
                        arg_bytes({{60, {"A"}}, {60, {"Z"}}, {60, {"K"}}, {60, {"P"}}})),
              -1)
        << "no node";
    EXPECT_EQ(call_slot(builtin_slot_of("bi_dep_add_relation"),
                        arg_bytes({{60, {"A"}}, {60, {"B"}}, {60, {"K"}}})),
              -100);
    // The count is unchanged after four refused calls, so a refusal must not leave a partly filled
    // relation behind.
    EXPECT_EQ(dep_relation_count(), 1);
}

}  // namespace
