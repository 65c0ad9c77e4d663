// The generation driver over hand-built constituent graphs, with small rule
// groups written in the rule language (tests/fixtures/rules/gen_*.zr).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/gen_output.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "engine/gen_driver.h"
#include "engine/gen_setup.h"
#include "engine/lifecycle.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/dep_links.h"
#include "interpreter/rule_vars.h"
#include "tests/interpreter/rule_test_env.h"

extern ModuleImage zr_image_gen_log_next, zr_image_gen_log_stay, zr_image_gen_restart,
    zr_image_gen_none, zr_image_gen_down, zr_image_gen_up, zr_image_gen_end,
    zr_image_gen_pair_below, zr_image_guard_mixed, zr_image_gen_next;

namespace {

SymbolId sym(const char *name)
{
    SymbolId s = -1;
    sym_intern(name, &s);
    return s;
}

int first_const(BuiltinArgs *a)
{
    const FeatureNode *n = static_cast<const FeatureNode *>(a->value[0]);
    return n && n->values ? n->values[0] : -1;
}

// @40({base}): logs base + the constituent of register 0.
std::int32_t t_log_item(BuiltinArgs *a)
{
    rule_test.log.push_back(first_const(a) + var_registers[0].item_b);
    return 1;
}

// @41($21): logs the constituent of register 21.
std::int32_t t_log_register_21(BuiltinArgs *)
{
    rule_test.log.push_back(var_registers[21].item_b);
    return 1;
}

// @230({command}): the walk command.
std::int32_t t_walk_command(BuiltinArgs *a)
{
    gen_driver_state.walk_command = static_cast<SymbolId>(first_const(a));
    return 1;
}

// @273(): ends the running group.
std::int32_t t_end_group(BuiltinArgs *)
{
    gen_driver_state.group_end_flag = 1;
    return -100;
}

std::int16_t *pool_list(const std::vector<int> &cells, int end)
{
    std::int16_t *at = &value_pool.cells[value_pool.fill];
    for (int c : cells)
        value_pool.cells[value_pool.fill++] = static_cast<std::int16_t>(c);
    value_pool.cells[value_pool.fill++] = static_cast<std::int16_t>(end);
    return at;
}

struct Node {
    int item;
    std::vector<int> daughters;
    const char *hdord;  // or none
    int ssord;          // -1 none
};

// Items 1..n: daughters as given, mothers the items naming them, the
// dependency links equal to both; every item pairs with itself.
void build_graph(const std::vector<Node> &nodes)
{
    chart_reset();
    int n = static_cast<int>(nodes.size());
    chart.item_count = n + 1;
    chart.items[0] = {};
    for (const Node &nd : nodes) {
        std::vector<int> mothers;
        for (const Node &m : nodes)
            for (int d : m.daughters)
                if (d == nd.item)
                    mothers.push_back(m.item);
        ChartItem &it = chart.items[nd.item];
        it = {};
        it.structure = fs_new();
        it.readings = -1;
        it.daughters = pool_list(nd.daughters, 0);
        it.mothers = pool_list(mothers, 0);
        it.dependents = pool_list(nd.daughters, -1);
        it.heads = pool_list(mothers, -1);
        SymbolId self[2] = {static_cast<SymbolId>(nd.item), -1};
        fs_put_values(sym("PAIR"), self, it.structure, 1);
        if (nd.hdord) {
            SymbolId h[2] = {sym(nd.hdord), -1};
            fs_put_values(sym("HDORD"), h, it.structure, 1);
        }
        if (nd.ssord >= 0) {
            SymbolId s[2] = {static_cast<SymbolId>(nd.ssord), -1};
            fs_put_values(sym("SSORD"), s, it.structure, 1);
        }
    }
    dep_links.root_item = nodes.front().item;
}

class GenDriverTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        rule_env_reset();
        set_builtin_routine(40, t_log_item);
        set_builtin_routine(230, t_walk_command);
        set_builtin_routine(273, t_end_group);
        lifecycle_reset();
        gen_setup_reset();
        gen_driver_reset();
        gen_vocab_init();
        reset_engine_tables();
        std::memset(&gen_output, 0, sizeof gen_output);
        // 1 heads 2 and 3; 2 heads 4.
        build_graph({{1, {2, 3}, nullptr, -1},
                     {2, {4}, nullptr, -1},
                     {3, {}, nullptr, -1},
                     {4, {}, nullptr, -1}});
    }
    // Defines group n of the given kind over the given modules; for 'd' the
    // down list is `down` and the up list `up`.
    void group(int n, char kind, std::vector<ModuleImage *> down,
               std::vector<ModuleImage *> up = {})
    {
        GenSetup &g = gen_setup;
        RuleGroup &grp = g.groups[g.group_count];
        grp.kind = kind;
        auto add_list = [&](const std::vector<ModuleImage *> &list, bool ended) {
            RuleModule *first = &g.modules[g.module_count];
            for (ModuleImage *img : list)
                link_rule_module(img, &g.modules[g.module_count++]);
            if (ended)
                clear_rule_module(&g.modules[g.module_count++]);
            return first;
        };
        grp.first = add_list(down, kind == 'd');
        if (kind == 'd')
            grp.second = add_list(up, true);
        g.group_map[n] = g.group_count++;
    }
    std::vector<int> &log() { return rule_test.log; }
};

TEST_F(GenDriverTest, BottomUpVisitsTheBottomFirst)
{
    group(10, 'b', {&zr_image_gen_log_next});
    EXPECT_EQ(run_rule_phases(), 1);
    EXPECT_EQ(log(), (std::vector<int>{4, 2, 3, 1}));
}

TEST_F(GenDriverTest, WalkWithoutAFiringRuleFailsGeneration)
{
    for (char kind : {'b', 't'}) {
        gen_setup_reset();
        group(10, kind, {&zr_image_gen_none});
        EXPECT_EQ(run_rule_phases(), -100) << kind;
    }
}

TEST_F(GenDriverTest, WalksThatNeverEndAreBounded)
{
    struct Case {
        char kind;
        std::vector<ModuleImage *> modules;
    } cases[] = {
        {'b', {&zr_image_gen_log_stay}},
        {'t', {&zr_image_gen_log_stay}},
        {'d', {&zr_image_gen_log_stay}},
        {'d', {&zr_image_gen_restart}},
    };
    for (const Case &c : cases) {
        gen_setup_reset();
        log().clear();
        group(10, c.kind, c.modules, c.kind == 'd' ? c.modules : std::vector<ModuleImage *>{});
        EXPECT_EQ(run_rule_phases(), -100) << c.kind;
        EXPECT_GT(log().size(), 100u) << c.kind;
    }
}

TEST_F(GenDriverTest, EndFlagEndsTheGroupWithSuccess)
{
    for (char kind : {'b', 't', 'd'}) {
        gen_setup_reset();
        log().clear();
        group(10, kind, {&zr_image_gen_end}, {&zr_image_gen_end});
        group(20, kind, {&zr_image_gen_end}, {&zr_image_gen_end});
        EXPECT_EQ(run_rule_phases(), 1) << kind;
        EXPECT_EQ(log().size(), 2u) << kind;
    }
}

TEST_F(GenDriverTest, OrderedUnitsFollowHeadOrder)
{
    // Head 1 with daughters: 2 HDORD F SSORD 2, 3 without HDORD, 4 HDORD B.
    build_graph(
        {{1, {2, 3, 4}, nullptr, -1}, {2, {}, "F", 2}, {3, {}, nullptr, -1}, {4, {}, "B", -1}});
    group(10, 't', {&zr_image_gen_log_next});
    EXPECT_EQ(run_rule_phases(), 1);
    EXPECT_EQ(log(), (std::vector<int>{3, 2, 1, 4}));
    FeatureNode *ordid = fs_get(chart.items[1].structure, sym("ORDID"));
    ASSERT_NE(ordid, nullptr);
    EXPECT_EQ(ordid->values[0], 2);
}

TEST_F(GenDriverTest, DepthFirstUsesTheDownAndTheUpList)
{
    group(10, 'd', {&zr_image_gen_down}, {&zr_image_gen_up});
    EXPECT_EQ(run_rule_phases(), 1);
    // 100 + n: the down list at n; 200 + n: the up list at n.  Down to the
    // leaf 4, up to the root, down again to 3 and up.
    EXPECT_EQ(log(), (std::vector<int>{101, 102, 104, 204, 202, 201, 101, 103, 203, 201}));
}

TEST_F(GenDriverTest, ConstituentWithMismatchedLinksStopsTheWalk)
{
    chart.items[2].heads = pool_list({3}, -1);
    for (char kind : {'b', 't', 'd'}) {
        gen_setup_reset();
        group(10, kind, {&zr_image_gen_log_next}, {&zr_image_gen_log_next});
        EXPECT_EQ(run_rule_phases(), -100) << kind;
    }
}

// Rules whose routines all leave the links alone let the walks check each
// constituent once a sentence; a rule calling any other routine does not.
TEST_F(GenDriverTest, RulesKeepLinksOnlyWithKnownRoutines)
{
    note_rules_keep_links();
    EXPECT_EQ(gen_setup.rules_keep_links, 1);  // no groups
    group(10, 'b', {&zr_image_gen_next});
    group(20, 't', {&zr_image_gen_next});
    note_rules_keep_links();
    EXPECT_EQ(gen_setup.rules_keep_links, 1);
    group(30, 'd', {&zr_image_gen_next}, {&zr_image_gen_log_next});  // slot 40
    note_rules_keep_links();
    EXPECT_EQ(gen_setup.rules_keep_links, 0);
}

// A kept link check lasts one sentence: links changed before the next one
// are checked again, by every kind of walk.
TEST_F(GenDriverTest, KeptLinkChecksLastOneSentence)
{
    std::int16_t *sound = chart.items[2].heads;
    for (char kind : {'b', 't', 'd'}) {
        gen_setup_reset();
        group(10, kind, {&zr_image_gen_next}, {&zr_image_gen_next});
        note_rules_keep_links();
        ASSERT_EQ(gen_setup.rules_keep_links, 1) << kind;
        chart.items[2].heads = sound;
        EXPECT_EQ(run_rule_phases(), 1) << kind;
        chart.items[2].heads = pool_list({3}, -1);
        EXPECT_EQ(run_rule_phases(), -100) << kind;
        chart.items[2].heads = sound;
        EXPECT_EQ(run_rule_phases(), 1) << kind;
    }
}

// A constituent's dependents and heads must be its daughters and mothers as
// sets, each value once; the lists in the same order take a shorter path
// than lists in another order, so both are covered.
TEST_F(GenDriverTest, LinkCheckComparesTheListsAsSets)
{
    struct Case {
        std::vector<int> dependents, heads, daughters, mothers;
        int result;
    } cases[] = {
        {{}, {}, {}, {}, 1},
        {{2, 3}, {1}, {2, 3}, {1}, 1},         // the same order
        {{3, 2}, {1}, {2, 3}, {1}, 1},         // another order
        {{2}, {1, 3}, {2, 3}, {1}, 1},         // split otherwise
        {{2, 3}, {}, {2}, {}, -100},           // one more on the first side
        {{2}, {}, {2, 3}, {}, -100},           // one more on the second side
        {{2, 4}, {1}, {2, 3}, {1}, -100},      // another value
        {{2, 2}, {}, {2, 2}, {}, -100},        // twice on both sides, same order
        {{2, 2, 3}, {}, {2, 3, 3}, {}, -100},  // twice, lengths equal
        {{2}, {2}, {2}, {2}, -100},            // a daughter also a mother
        {{2}, {1}, {2}, {1, 1}, -100},
        {{0}, {}, {}, {}, -100},  // 0 ends the second side's lists
    };
    for (const Case &c : cases) {
        ChartItem &it = chart.items[1];
        it.dependents = pool_list(c.dependents, -1);
        it.heads = pool_list(c.heads, -1);
        it.daughters = pool_list(c.daughters, 0);
        it.mothers = pool_list(c.mothers, 0);
        EXPECT_EQ(check_item_links(1), c.result)
            << testing::PrintToString(c.dependents) << testing::PrintToString(c.heads)
            << testing::PrintToString(c.daughters) << testing::PrintToString(c.mothers);
    }
}

// The ids of a side sorted ascending in place; an id twice refuses.
TEST_F(GenDriverTest, SortUniqueIdsSortsOrRefusesAnIdTwice)
{
    struct Case {
        std::vector<std::int16_t> ids, sorted;
        int result;
    } cases[] = {
        {{}, {}, 1},
        {{7}, {7}, 1},
        {{5, 3, 9, 1}, {1, 3, 5, 9}, 1},
        {{1, 2, 3}, {1, 2, 3}, 1},
        {{4, 2, 4}, {}, -100},
        {{6, 6}, {}, -100},
    };
    for (Case &c : cases) {
        std::vector<std::int16_t> ids = c.ids;
        EXPECT_EQ(sort_unique_ids(ids.data(), (int)ids.size()), c.result)
            << testing::PrintToString(c.ids);
        if (c.result == 1) {
            EXPECT_EQ(ids, c.sorted);
        }
    }
}

// The walks bind the PAIR registers of a base only when a linked rule names
// one of them; a rule that does sees them bound.
TEST_F(GenDriverTest, PairRegistersAreBoundWhereARuleNamesThem)
{
    EXPECT_EQ(gen_setup.pair_registers_named[2], 1);  // before the rules are read
    group(10, 'b', {&zr_image_gen_log_next});         // names $0 alone
    note_pair_registers_named();
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(gen_setup.pair_registers_named[b], 0) << b;
    static RuleModule mixed;
    link_rule_module(&zr_image_guard_mixed, &mixed);  // names $1
    group(20, 'b', {&zr_image_gen_pair_below});       // names $21
    note_pair_registers_named();
    const int named[4] = {1, 0, 1, 0};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(gen_setup.pair_registers_named[b], named[b]) << b;

    set_builtin_routine(41, t_log_register_21);
    EXPECT_EQ(run_rule_phases(), 1);
    // Group 10 logs 4, 2, 3, 1; group 20 the partner of the one below
    // each: 2 below 4, 1 below 2 and 3, none below the root.
    EXPECT_EQ(log(), (std::vector<int>{4, 2, 3, 1, 2, 1, 1, -1}));

    // The ordered walk over the units 4, 2, 3, 1 binds register 21 to the
    // partner of the next unit.
    gen_setup_reset();
    group(10, 't', {&zr_image_gen_pair_below});
    note_pair_registers_named();
    log().clear();
    EXPECT_EQ(run_rule_phases(), 1);
    EXPECT_EQ(log(), (std::vector<int>{2, 3, 1, -1}));
}

TEST_F(GenDriverTest, PhaseSelectsGroups)
{
    group(10, 'b', {&zr_image_gen_end});
    group(50, 'b', {&zr_image_gen_end});
    group(90, 'b', {&zr_image_gen_end});
    SymbolId phases[3] = {10, 90, -1};
    fs_put_values(sym("PHASE"), phases, var_registers[60].fs, 1);
    EXPECT_EQ(run_rule_phases(), 1);
    EXPECT_EQ(log().size(), 2u);
    EXPECT_EQ(gen_driver_state.marks_reset_flag, 0);

    fs_clear(var_registers[60].fs);
    log().clear();
    EXPECT_EQ(run_rule_phases(), 1);
    EXPECT_EQ(log().size(), 3u);
    EXPECT_EQ(gen_driver_state.marks_reset_flag, 1);
}

TEST_F(GenDriverTest, FilterKeepsTheListedAttributes)
{
    FeatureStruct *fs = chart.items[3].structure;
    SymbolId v[2] = {sym("x"), -1};
    fs_put_values(sym("CP"), v, fs, 1);
    fs_put_values(sym("CASE"), v, fs, 1);
    SymbolId keep[3] = {sym("CP"), sym("PAIR"), -1};
    GenSetup &g = gen_setup;
    g.groups[0].kind = 'f';
    g.groups[0].keep = keep;
    g.group_map[30] = 0;
    g.group_count = 1;
    EXPECT_EQ(run_rule_phases(), 1);
    EXPECT_NE(fs_get(fs, sym("CP")), nullptr);
    EXPECT_EQ(fs_get(fs, sym("CASE")), nullptr);
}

TEST(AlignResolveLinks, TargetsAreTheLastRecordWithTheNid)
{
    std::memset(&gen_output, 0, sizeof gen_output);
    static AlignRelation rels[3] = {{1, 0, 0, 7}, {1, 2, 0, 9}, {0, 0, 5, -1}};
    const std::int16_t nids[4] = {7, 3, 7, -1};
    for (int i = 0; i < 4; ++i) {
        gen_output.align[i] = {};
        gen_output.align[i].index = static_cast<std::uint8_t>(i);
        gen_output.align[i].nid = nids[i];
    }
    gen_output.align[1].rels = rels;
    gen_output.align[1].rel_count = 3;
    gen_output.align_count = 4;
    align_resolve_links();
    EXPECT_EQ(rels[0].target, 2);  // the last record with NID 7
    EXPECT_EQ(rels[1].target, 0);  // NID 9 is nowhere: unchanged
    EXPECT_EQ(rels[2].target, 5);  // no NID named: unchanged
}

}  // namespace
