// The matcher over test grammars compiled by the rule compiler, with the test
// routines of rule_test_env.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/bi_args.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/debug_trace.h"
#include "interpreter/guard_chains.h"
#include "interpreter/guard_runs.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "tests/interpreter/rule_test_env.h"

namespace {

class Matcher : public ::testing::Test {
  protected:
    void SetUp() override { rule_env_reset(); }

    // Links a module and matches it from its head; the fired leaf's label or "".
    std::string match(ModuleImage *image)
    {
        EXPECT_EQ(link_rule_module(image, &module_), 1);
        match_stack_reset();
        match_choice_reset();
        RuleNode *leaf = rule_match(&module_, &module_, 2);
        return leaf && leaf->rule_name ? leaf->rule_name : "";
    }

    RuleModule module_;
};

TEST_F(Matcher, BacktracksIntoTheIteratorOfItsOwnList)
{
    EXPECT_EQ(match(&zr_image_choice_in_list), "found");
    EXPECT_EQ(match_state.result, 1);
    EXPECT_EQ(var_registers[5].item_b, 3);
    EXPECT_EQ(rule_test.iterator_calls, 3);
    // The last candidate leaves no choice point.
    EXPECT_EQ(match_state.choice_top, 0);
}

TEST_F(Matcher, BacksUpToTheParentsChoicePoint)
{
    EXPECT_EQ(match(&zr_image_choice_across_nodes), "child");
    EXPECT_EQ(var_registers[5].item_b, 2);
    // One candidate of the parent is still pending.
    EXPECT_EQ(match_state.choice_top, 1);
    EXPECT_EQ(match_state.choices[0].retry_a, 5);
}

TEST_F(Matcher, MovesOnToTheNodesNextSection)
{
    EXPECT_EQ(match(&zr_image_second_section), "leaf");
    // Entry 0 is the module head, entry 1 the node with two sections.
    EXPECT_EQ(match_state.stack[1].section_index, 1);
}

TEST_F(Matcher, NegatedSections)
{
    EXPECT_EQ(match(&zr_image_negated), "failed");
    // The negated list held once: its choice point's register was unbound.
    EXPECT_EQ(var_registers[5].item_b, -1);
    EXPECT_EQ(var_registers[5].fs, nullptr);
}

TEST_F(Matcher, NothingFiresWhenEveryTopNodeFails)
{
    // -1, -999, and a negated -999 all fail.
    EXPECT_EQ(match(&zr_image_all_fail), "");
    EXPECT_EQ(match_state.result, -1);
}

TEST_F(Matcher, NegationNeverHidesAFatalResult)
{
    EXPECT_EQ(match(&zr_image_fatal_negated), "");
    EXPECT_EQ(match_state.result, -100);
}

TEST_F(Matcher, ElseJumpToItsTarget)
{
    var_register_at(7).item_b = 1;  // the target's condition holds
    EXPECT_EQ(match(&zr_image_else_jump), "target");
    ASSERT_EQ(match_state.top, 4);
    EXPECT_STREQ(match_state.stack[2].node->rule_name, "leaf");
    EXPECT_EQ(match_state.stack[2].skipped, 1);
    ASSERT_EQ(rule_exec_actions(2), 1);
    // The skipped anchor's actions do not run.
    EXPECT_EQ(rule_test.log, (std::vector<int>{1, 3}));
}

// The matched path is checked again without disturbing the choice points.
TEST_F(Matcher, RecheckOfTheMatchedRules)
{
    var_register_at(7).item_b = 1;
    ASSERT_EQ(match(&zr_image_else_jump), "target");
    int top = match_state.top, choices = match_state.choice_top, frames = match_state.frame_top;
    EXPECT_EQ(recheck_matched_rules(2), 1);
    var_register_at(7).item_b = 2;  // the target's condition no longer holds
    EXPECT_EQ(recheck_matched_rules(2), -1);
    EXPECT_EQ(match_state.top, top);
    EXPECT_EQ(match_state.choice_top, choices);
    EXPECT_EQ(match_state.frame_top, frames);
}

TEST_F(Matcher, ElseJumpBackToTheLeafsSibling)
{
    EXPECT_EQ(match(&zr_image_else_jump), "after");
    ASSERT_EQ(rule_exec_actions(2), 1);
    EXPECT_EQ(rule_test.log, (std::vector<int>{1, 4}));
}

TEST_F(Matcher, ActionsRunAlongThePath)
{
    EXPECT_EQ(match(&zr_image_actions), "leaf");
    ASSERT_EQ(rule_exec_actions(2), 1);
    // -1 and -999 (also under "not") do not stop the actions.
    EXPECT_EQ(rule_test.log, (std::vector<int>{1, 2, 3, 4, 5}));
    // The iterator as an action bound its first candidate and left no choice point.
    EXPECT_EQ(var_registers[5].item_b, 1);
    EXPECT_EQ(match_state.choice_top, 0);
}

TEST_F(Matcher, FatalActionStopsTheRest)
{
    var_register_at(7).item_b = 1;
    EXPECT_EQ(match(&zr_image_actions), "stop");
    EXPECT_EQ(rule_exec_actions(2), -100);
    EXPECT_EQ(rule_test.log, (std::vector<int>{1, 2, 6}));
}

TEST_F(Matcher, LongWalksGiveTheirPositionSlotsBack)
{
    EXPECT_EQ(match(&zr_image_wide_exhausted), "last");
    EXPECT_EQ(match_state.result, 1);
}

// Slot 20 of the guard grammar: $0.CAT holds the constant's values.
int has_calls = 0;
std::int32_t t_has(BuiltinArgs *a)
{
    ++has_calls;
    const FeatureNode *n = arg_node(a, 0);
    const FeatureNode *k = static_cast<const FeatureNode *>(a->value[1]);
    for (const SymbolId *v = k->values; *v >= 0; ++v) {
        const SymbolId *p = n && n->values ? n->values : nullptr;
        while (p && *p >= 0 && *p != *v)
            ++p;
        if (!p || *p < 0)
            return -1;
    }
    return 1;
}
std::int32_t t_has_again(BuiltinArgs *a) { return t_has(a); }

// Register 0 becomes a structure whose CAT holds the values.
void put_cat(std::initializer_list<SymbolId> values)
{
    SymbolId cat = -1;
    ASSERT_GE(sym_intern("CAT", &cat), 0);
    ValueWriter w;
    vp_begin(&w);
    for (SymbolId v : values)
        vp_add(&w, v);
    var_register_at(0).fs = fs_new();
    fs_put_values(cat, vp_end(&w), var_registers[0].fs, 0);
}

TEST_F(Matcher, FirstTestsThatCannotHoldAreScreened)
{
    put_cat({7});
    set_builtin_routine(20, t_has);
    define_screen(20, RULE_SCREEN_ALL);
    // Entry 1 is either, the skipped anchor, as if both its sections failed.
    auto check = [this](int calls) {
        has_calls = 0;
        EXPECT_EQ(match(&zr_image_guard), "verb");
        EXPECT_EQ(has_calls, calls);
        ASSERT_EQ(match_state.top, 3);
        EXPECT_EQ(match_state.stack[1].skipped, 1);
        EXPECT_EQ(match_state.stack[1].section_index, 1);
        EXPECT_EQ(match_state.frame_top, 2);
        EXPECT_EQ(match_state.choice_top, 0);
    };
    // Only verb's test runs.
    check(1);
    // Another routine in the slot is not screened: every test runs.
    set_builtin_routine(20, t_has_again);
    check(4);
}

// Slots 21 and 22 of the one-argument guard grammar: the node at the path
// holds a value, or none.
int set_calls = 0;
std::int32_t t_set(BuiltinArgs *a)
{
    ++set_calls;
    return holds_value(arg_node(a, 0)) ? 1 : -1;
}
std::int32_t t_unset(BuiltinArgs *a)
{
    ++set_calls;
    return holds_value(arg_node(a, 0)) ? -1 : 1;
}

TEST_F(Matcher, OneArgumentTestsThatCannotHoldAreScreened)
{
    SymbolId subj = -1, kase = -1;
    ASSERT_GE(sym_intern("SUBJ", &subj), 0);
    ASSERT_GE(sym_intern("CASE", &kase), 0);
    ValueWriter w;
    vp_begin(&w);
    vp_add(&w, 7);
    FeatureNode *below = fs_node_make(kase, vp_end(&w));
    FeatureNode *top = fs_node_make(subj, nullptr);
    top->sub = below;
    var_register_at(0).fs = fs_new();
    fs_put_node(subj, top, var_registers[0].fs, 0);
    set_builtin_routine(21, t_set);
    set_builtin_routine(22, t_unset);
    define_screen(21, RULE_SCREEN_SET);
    define_screen(22, RULE_SCREEN_UNSET);
    set_calls = 0;
    EXPECT_EQ(match(&zr_image_guard_set), "set");
    // Only set's test runs; empty failed in both sections.
    EXPECT_EQ(set_calls, 1);
    ASSERT_EQ(match_state.top, 2);
    EXPECT_EQ(match_state.frame_top, 2);
    EXPECT_EQ(match_state.choice_top, 0);
    // A screen of one argument does not stand for a test of two, nor the
    // other way round: every test runs.
    define_screen(21, RULE_SCREEN_ALL);
    define_screen(22, RULE_SCREEN_ANY);
    set_calls = 0;
    EXPECT_EQ(match(&zr_image_guard_set), "set");
    EXPECT_EQ(set_calls, 5);
}

// Tests of slots 20 and 21 declared exact are decided by the matcher, under
// their polarity and wherever they stand in a list; another routine in the
// slot is called again.
TEST_F(Matcher, ExactTestsAreDecidedWithoutACall)
{
    put_cat({7, 8});
    set_builtin_routine(20, t_has);
    set_builtin_routine(21, t_set);
    define_exact_screen(20, RULE_SCREEN_ALL);
    define_exact_screen(21, RULE_SCREEN_SET);
    struct Case {
        BuiltinRoutine has;
        int calls;
    };
    for (const Case &c : {Case{t_has, 0}, Case{t_has_again, 4}}) {
        set_builtin_routine(20, c.has);
        has_calls = set_calls = 0;
        EXPECT_EQ(match(&zr_image_exact_tests), "both");
        EXPECT_EQ(has_calls, c.calls);
        EXPECT_EQ(set_calls, 0);
        ASSERT_EQ(match_state.top, 2);
        EXPECT_EQ(match_state.choice_top, 0);
    }
    // A plain screen still calls the tests that pass it.
    set_builtin_routine(20, t_has);
    define_screen(20, RULE_SCREEN_ALL);
    define_screen(21, RULE_SCREEN_SET);
    has_calls = set_calls = 0;
    EXPECT_EQ(match(&zr_image_exact_tests), "both");
    EXPECT_GT(has_calls + set_calls, 0);
}

// A node of five sections carries a guard too: passed over when none of
// its first tests can hold, evaluated from its first section otherwise.
TEST_F(Matcher, NodesOfManySectionsAreGuarded)
{
    set_builtin_routine(20, t_has);
    define_screen(20, RULE_SCREEN_ALL);
    struct Case {
        SymbolId cat;
        const char *fired;
        int calls;
    } cases[] = {
        {7, "other", 1},
        {4, "wide", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fired);
        put_cat({c.cat});
        has_calls = 0;
        EXPECT_EQ(match(&zr_image_guard_wide), c.fired);
        EXPECT_EQ(has_calls, c.calls);
        EXPECT_EQ(match_state.choice_top, 0);
    }
}

// A guard passes over a node whose sections fail at a decided test after a
// first test that holds, as their evaluation would; a test that has to be
// called is called, and so are those after it.
TEST_F(Matcher, SectionsFailingAtALaterDecidedTest)
{
    set_builtin_routine(20, t_has);
    set_builtin_routine(21, t_set);
    define_exact_screen(20, RULE_SCREEN_ALL);
    SymbolId num = -1;
    ASSERT_GE(sym_intern("NUM", &num), 0);
    struct Case {
        std::initializer_list<SymbolId> cat;
        bool num_set;
        bool set_exact;
        const char *fired;
        int set_calls;
    } cases[] = {
        {{7}, false, true, "any", 0},      {{7}, true, true, "num", 0},
        {{7, 8}, false, true, "eight", 0}, {{7, 9}, false, true, "third", 0},
        {{7}, false, false, "any", 3},     {{7}, true, false, "num", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fired);
        put_cat(c.cat);
        if (c.num_set) {
            SymbolId one[2] = {1, -1};
            fs_put_values(num, vp_copy_list(one), var_registers[0].fs, 0);
        }
        if (c.set_exact)
            define_exact_screen(21, RULE_SCREEN_SET);
        else
            define_screen(21, RULE_SCREEN_SET);
        has_calls = set_calls = 0;
        EXPECT_EQ(match(&zr_image_guard_second), c.fired);
        EXPECT_EQ(has_calls, 0);
        EXPECT_EQ(set_calls, c.set_calls);
        ASSERT_EQ(match_state.top, 2);
        EXPECT_EQ(match_state.frame_top, 2);
        EXPECT_EQ(match_state.choice_top, 0);
    }
}

// Decided tests before and after a choice point of the same list: a failing
// one backs up into the iterator, one that holds lets it go on.
TEST_F(Matcher, DecidedTestsAroundAChoicePoint)
{
    put_cat({7});
    set_builtin_routine(20, t_has);
    define_exact_screen(20, RULE_SCREEN_ALL);
    has_calls = 0;
    EXPECT_EQ(match(&zr_image_decided_choice), "head");
    EXPECT_EQ(has_calls, 0);
    EXPECT_EQ(rule_test.iterator_calls, 6);
    EXPECT_EQ(var_registers[5].item_b, 3);
    EXPECT_EQ(match_state.choice_top, 0);
}

// The members of a run that cannot hold are passed over: the match ends as
// it does when every node is tried (slot 20 not screened), with the same
// calls of the tests that are tried.
TEST_F(Matcher, RunsOfGuardedSiblingsArePassedOver)
{
    ASSERT_EQ(link_rule_module(&zr_image_guard_run, &module_), 1);
    const GuardRunPlace *first = guard_run_place(module_.first_child);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->run->count, 7);
    struct Case {
        std::initializer_list<SymbolId> cat;
        const char *fired;
    } cases[] = {
        {{5, 9}, "last"}, {{5, 7}, "five"}, {{4}, "four"}, {{2}, "two"},     {{3}, "two"},
        {{1}, "one"},     {{}, ""},         {{8}, "last"}, {{9, 4}, "four"},
    };
    for (const Case &c : cases) {
        struct Outcome {
            std::string fired;
            int top, frame_top, choice_top, calls;
        } seen[2];
        for (int screened = 0; screened < 2; ++screened) {
            rule_env_reset();
            put_cat(c.cat);
            set_builtin_routine(20, t_has);
            set_builtin_routine(21, t_set);
            define_screen(20, RULE_SCREEN_ALL);
            define_screen(21, RULE_SCREEN_SET);
            set_builtin_routine(20, screened ? t_has : t_has_again);
            has_calls = set_calls = 0;
            std::string fired = match(&zr_image_guard_run);
            seen[screened] = {fired, match_state.top, match_state.frame_top, match_state.choice_top,
                              has_calls};
        }
        EXPECT_LE(seen[1].calls, seen[0].calls);
        EXPECT_EQ(seen[1].fired, c.fired);
        EXPECT_EQ(seen[0].fired, seen[1].fired);
        EXPECT_EQ(seen[0].top, seen[1].top);
        EXPECT_EQ(seen[0].frame_top, seen[1].frame_top);
        EXPECT_EQ(seen[0].choice_top, seen[1].choice_top);
    }
}

std::int32_t t_set_again(BuiltinArgs *a) { return t_set(a); }

// A structure whose attributes hold the values, none for an empty list.
FeatureStruct *
structure_of(std::initializer_list<std::pair<const char *, std::initializer_list<SymbolId>>> attrs)
{
    FeatureStruct *fs = fs_new();
    for (const auto &[name, values] : attrs) {
        if (values.size() == 0)
            continue;
        SymbolId attr = -1;
        EXPECT_GE(sym_intern(name, &attr), 0);
        ValueWriter w;
        vp_begin(&w);
        for (SymbolId v : values)
            vp_add(&w, v);
        fs_put_values(attr, vp_end(&w), fs, 0);
    }
    return fs;
}

// Siblings whose guards read different paths, passed over one after another
// while they cannot hold (across an else-jump and into children): the match
// ends as it does when every node is tried (no routine screened), with the
// same entries on the stack, and calls no more tests.
TEST_F(Matcher, SiblingsFailingGuardsOnOtherPathsArePassedOver)
{
    struct Case {
        std::initializer_list<SymbolId> cat, num, other;
        const char *fired;
    } cases[] = {
        {{1}, {}, {}, "a"},  {{}, {2}, {}, "b"},   {{}, {}, {5}, "b"},    {{4}, {}, {3}, "c1"},
        {{}, {2}, {3}, "b"}, {{}, {}, {3}, "far"}, {{4}, {}, {}, "e"},    {{}, {7}, {}, "h"},
        {{}, {}, {}, ""},    {{9}, {}, {6}, ""},   {{4, 1}, {}, {}, "a"},
    };
    int calls[2] = {0, 0};
    for (const Case &c : cases) {
        struct Outcome {
            std::string fired;
            int top, frame_top, choice_top, calls;
            std::string stack;
        } seen[2];
        for (int screened = 0; screened < 2; ++screened) {
            rule_env_reset();
            var_register_at(0).fs = structure_of({{"CAT", c.cat}, {"NUM", c.num}});
            var_register_at(1).fs = structure_of({{"CAT", c.other}});
            set_builtin_routine(20, t_has);
            set_builtin_routine(21, t_set);
            define_screen(20, RULE_SCREEN_ALL);
            define_screen(21, RULE_SCREEN_SET);
            if (!screened) {
                set_builtin_routine(20, t_has_again);
                set_builtin_routine(21, t_set_again);
            }
            has_calls = set_calls = 0;
            Outcome &o = seen[screened];
            o.fired = match(&zr_image_guard_mixed);
            o.top = match_state.top;
            o.frame_top = match_state.frame_top;
            o.choice_top = match_state.choice_top;
            o.calls = has_calls + set_calls;
            for (int i = 0; i < match_state.top; ++i) {
                const MatchEntry &e = match_state.stack[i];
                o.stack += std::string(e.node->rule_name ? e.node->rule_name : "?") + "/" +
                           std::to_string(e.section_index) + "/" + std::to_string(e.skipped) + " ";
            }
        }
        EXPECT_EQ(seen[1].fired, c.fired);
        EXPECT_EQ(seen[0].fired, seen[1].fired);
        EXPECT_EQ(seen[0].stack, seen[1].stack) << c.fired;
        EXPECT_EQ(seen[0].top, seen[1].top);
        EXPECT_EQ(seen[0].frame_top, seen[1].frame_top);
        EXPECT_EQ(seen[0].choice_top, seen[1].choice_top);
        EXPECT_LE(seen[1].calls, seen[0].calls);
        calls[0] += seen[0].calls;
        calls[1] += seen[1].calls;
    }
    EXPECT_LT(calls[1], calls[0]);
}

// Slot 25 of the chain grammar: puts 2 into $0.NUM when asked to, and fails.
bool put_on = false;
std::int32_t t_put(BuiltinArgs *)
{
    if (put_on) {
        SymbolId num = -1;
        EXPECT_GE(sym_intern("NUM", &num), 0);
        ValueWriter w;
        vp_begin(&w);
        vp_add(&w, 2);
        fs_put_values(num, vp_end(&w), var_registers[0].fs, 0);
    }
    return -1;
}

// Slot 23: one of the constant's values among the node's own.
std::int32_t t_any(BuiltinArgs *a)
{
    ++has_calls;
    const FeatureNode *n = arg_node(a, 0);
    const FeatureNode *k = static_cast<const FeatureNode *>(a->value[1]);
    for (const SymbolId *p = n && n->values ? n->values : nullptr; p && *p >= 0; ++p)
        for (const SymbolId *v = k->values; *v >= 0; ++v)
            if (*p == *v)
                return 1;
    return -1;
}
std::int32_t t_any_again(BuiltinArgs *a) { return t_any(a); }

// A run whose members test with two slots: while one slot holds another
// routine than its screened one, the members that test with it are tried,
// not passed over.
TEST_F(Matcher, RunsTryTheMembersOfASlotThatChangedItsRoutine)
{
    for (int replaced = 0; replaced < 2; ++replaced) {
        rule_env_reset();
        put_cat({4});
        set_builtin_routine(20, t_has);
        set_builtin_routine(21, t_set);
        set_builtin_routine(23, t_any);
        define_screen(20, RULE_SCREEN_ALL);
        define_screen(23, RULE_SCREEN_ANY);
        ASSERT_EQ(link_rule_module(&zr_image_guard_run_slots, &module_), 1);
        const GuardRunPlace *first = guard_run_place(module_.first_child);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->run->count, 4);
        if (replaced)
            set_builtin_routine(23, t_any_again);
        has_calls = 0;
        match_stack_reset();
        match_choice_reset();
        RuleNode *leaf = rule_match(&module_, &module_, 2);
        ASSERT_NE(leaf, nullptr);
        EXPECT_STREQ(leaf->rule_name, "four");
        // four's test; and two's when its slot's routine changed.
        EXPECT_EQ(has_calls, replaced ? 2 : 1) << replaced;
    }
}

// What a match left: the entries on its stack, its frames and choice points.
std::string match_left()
{
    std::string s = " stack";
    for (int i = 0; i < match_state.top; ++i) {
        const MatchEntry &e = match_state.stack[i];
        s += std::string(" ") + (e.node->rule_name ? e.node->rule_name : "?") + "/" +
             std::to_string(e.section_index);
    }
    return s + " frames " + std::to_string(match_state.frame_top) + " choices " +
           std::to_string(match_state.choice_top);
}

// The module head, group, inner and leaf each hold without sections: each
// has its entry and a frame without a position slot, and the match fires
// at the leaf, whose actions run.  The screened sibling before inner fails
// by its guard, uncalled.
TEST_F(Matcher, RulesWithoutSectionsHoldOnTheWayDown)
{
    set_builtin_routine(20, t_has);
    define_exact_screen(20, RULE_SCREEN_ALL);
    has_calls = 0;
    EXPECT_EQ(match(&zr_image_bare_nodes), "leaf");
    EXPECT_EQ(has_calls, 0);
    EXPECT_EQ(match_state.result, 1);
    EXPECT_EQ(match_left(), " stack ?/0 group/0 inner/0 leaf/0 frames 4 choices 0");
    for (int i = 0; i < match_state.frame_top; ++i)
        EXPECT_EQ(match_state.frames[i].pos_slot, -1) << i;
    ASSERT_EQ(rule_exec_actions(2), 1);
    EXPECT_EQ(rule_test.log, (std::vector<int>{1}));
}

// The members of a run of triggers that values name, by a look at each.
std::uint64_t every_trigger(const std::vector<GuardChainTrigger> &run,
                            const std::vector<std::int16_t> &held)
{
    std::uint64_t m = 0;
    for (std::int16_t v : held)
        for (const GuardChainTrigger &t : run)
            if (t.value == v)
                m |= t.members;
    return m;
}

// The members a chain's run of triggers names for a node's values, for runs
// short enough to be scanned and long enough to be halved: as a look at
// every trigger finds them, also for values that share a trigger's filter
// bit and for values before, between and after the triggers.
TEST(GuardChainTriggers, NameTheMembersOfTheValuesHeld)
{
    for (int count : {1, 4, GUARD_CHAIN_SCAN, GUARD_CHAIN_SCAN + 1, 40}) {
        std::vector<GuardChainTrigger> run;
        std::uint64_t bits = 0;
        for (int i = 0; i < count; ++i) {
            auto value = static_cast<std::int16_t>(3 * i + 2);
            run.push_back({value, (std::uint64_t{1} << (i % 64)) | (std::uint64_t{1} << 63)});
            bits |= guard_chain_value_bit(value);
        }
        auto named = [&](const std::vector<std::int16_t> &held) {
            std::vector<std::int16_t> values(held);
            values.push_back(-1);
            return guard_triggers_named(run.data(), count, bits, values.data());
        };
        // The first and last trigger, before, between and after them, a
        // value sharing the first's filter bit, one sharing the last's.
        const std::int16_t last = run.back().value;
        const auto after = static_cast<std::int16_t>(last + 1);
        const auto wrapped = static_cast<std::int16_t>(last + 64);
        const std::vector<std::int16_t> cases[] = {{2},  {last},    {0},       {3},       {after},
                                                   {66}, {wrapped}, {5, last}, {4, 7, 9}, {}};
        for (const std::vector<std::int16_t> &held : cases)
            EXPECT_EQ(named(held), every_trigger(run, held)) << count << " triggers";
        EXPECT_EQ(guard_triggers_named(run.data(), count, bits, nullptr), 0u);
    }
}

// A run's table names the same members as a look at every trigger: for
// runs of one to many triggers, for values that share a start slot (they
// sit one after another, up to the table's end and round to its start),
// for values before, between and after the triggers.  A run that does not
// fit its room has no table and takes no slots.
TEST(GuardChainTriggers, TablesNameTheMembersOfTheValuesHeld)
{
    // Values whose slot in a table of eight is its last, so that they wrap.
    std::vector<std::int16_t> crowded;
    for (std::int16_t v = 0; crowded.size() < 4; ++v)
        if ((static_cast<std::uint32_t>(v) * GUARD_TRIGGER_HASH) >> (32 - 3) == 7)
            crowded.push_back(v);
    std::vector<std::vector<std::int16_t>> runs = {crowded};
    for (int count : {1, 4, 17, 40, 64}) {
        runs.emplace_back();
        for (int i = 0; i < count; ++i)
            runs.back().push_back(static_cast<std::int16_t>(3 * i + 2));
    }
    std::vector<GuardChainTrigger> slots(4 * 64);
    for (const std::vector<std::int16_t> &values : runs) {
        std::vector<GuardChainTrigger> run;
        for (std::size_t i = 0; i < values.size(); ++i)
            run.push_back({values[i], std::uint64_t{1} << (i % 64) | std::uint64_t{1} << 63});
        const int count = static_cast<int>(run.size());
        int used = 0;
        GuardTriggerHash h =
            guard_triggers_hash(run.data(), count, slots.data(), int(slots.size()), &used);
        ASSERT_NE(h.slots, nullptr) << count << " triggers";
        EXPECT_GE(used, 2 * count);
        auto named = [&](std::vector<std::int16_t> held) {
            held.push_back(-1);
            return guard_hash_named(h, held.data());
        };
        std::vector<std::vector<std::int16_t>> cases = {{0}, {1}, {3}, {5000}, {}};
        for (std::int16_t v : values)
            cases.push_back({v});
        cases.push_back({values.front(), values.back()});
        cases.push_back({static_cast<std::int16_t>(values.back() + 1), values.front()});
        for (const std::vector<std::int16_t> &held : cases)
            EXPECT_EQ(named(held), every_trigger(run, held)) << count << " triggers";
        int none = -1;
        EXPECT_EQ(guard_triggers_hash(run.data(), count, slots.data(), 2 * count - 1, &none).slots,
                  nullptr);
        EXPECT_EQ(none, 0);
    }
}

// A list of siblings that read four paths, indexed as one chain: the match
// ends as it does when every node is tried (no routine screened), with the
// same entries on the stack, and calls no more tests; a routine that sets a
// path mid-walk lets a later member through.  A register without a
// structure holds no value at any path.
TEST_F(Matcher, ChainsOfSiblingsArePassedOverByTheirPaths)
{
    ASSERT_EQ(link_rule_module(&zr_image_guard_chain, &module_), 1);
    int at = -1;
    const GuardChain *chain = guard_chain_of(module_.first_child, &at);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->count, 11);
    EXPECT_EQ(at, 0);
    struct Case {
        std::initializer_list<SymbolId> cat, num, other_cat, other_num;
        bool put;
        const char *fired;
        bool other_unbound = false;
    } cases[] = {
        {{1}, {}, {}, {}, false, "a"},        {{}, {}, {3}, {}, false, "b"},
        {{5}, {4}, {}, {}, false, "b"},       {{}, {}, {}, {6}, false, "c"},
        {{}, {}, {}, {}, true, "d"},          {{2}, {}, {}, {}, true, "d"},
        {{9}, {3}, {}, {}, false, "e"},       {{2}, {3}, {}, {}, false, "f"},
        {{}, {}, {}, {}, false, "g"},         {{7}, {3}, {}, {}, false, ""},
        {{7}, {2}, {}, {}, false, "d"},       {{4, 7}, {3}, {}, {}, false, "b"},
        {{}, {}, {}, {}, false, "g", true},   {{7}, {3}, {}, {}, false, "", true},
        {{5}, {4}, {}, {}, false, "b", true}, {{2}, {3}, {}, {}, false, "f", true},
    };
    int calls[2] = {0, 0};
    for (const Case &c : cases) {
        std::string seen[2];
        int case_calls[2] = {0, 0};
        for (int screened = 0; screened < 2; ++screened) {
            rule_env_reset();
            var_register_at(0).fs = structure_of({{"CAT", c.cat}, {"NUM", c.num}});
            var_register_at(1).fs =
                c.other_unbound ? nullptr
                                : structure_of({{"CAT", c.other_cat}, {"NUM", c.other_num}});
            set_builtin_routine(20, t_has);
            set_builtin_routine(21, t_set);
            set_builtin_routine(22, t_unset);
            set_builtin_routine(23, t_any);
            set_builtin_routine(24, t_has_again);
            set_builtin_routine(25, t_put);
            define_screen(20, RULE_SCREEN_ALL);
            define_screen(21, RULE_SCREEN_SET);
            define_screen(22, RULE_SCREEN_UNSET);
            define_screen(23, RULE_SCREEN_ANY);
            define_screen(24, 0);
            define_screen(25, 0);
            if (!screened) {
                set_builtin_routine(20, t_has_again);
                set_builtin_routine(21, t_set_again);
                set_builtin_routine(23, t_any_again);
            }
            put_on = c.put;
            has_calls = set_calls = 0;
            seen[screened] = match(&zr_image_guard_chain);
            seen[screened] += match_left();
            case_calls[screened] = has_calls + set_calls;
        }
        EXPECT_EQ(seen[1].substr(0, seen[1].find(' ')), c.fired) << seen[1];
        EXPECT_EQ(seen[0], seen[1]) << c.fired;
        EXPECT_LE(case_calls[1], case_calls[0]) << c.fired;
        calls[0] += case_calls[0];
        calls[1] += case_calls[1];
    }
    put_on = false;
    EXPECT_LT(calls[1], calls[0]);
}

std::int32_t t_unset_again(BuiltinArgs *a) { return t_unset(a); }

// A chain whose members' first tests are followed by decided tests on other
// paths: with the routines screened exactly the match ends as it does when
// every test is called, stack and all, whatever those tests ask for, also
// when a routine changes a path mid-walk, and a member of several sections
// is passed over only when each of them fails at its first test or after
// it; the sections indexed by those tests are the ones whose tests up to
// the indexed one are all decided.  A register without a structure holds
// no value at any path.
TEST_F(Matcher, ChainsPassOverMembersWhoseLaterTestsFail)
{
    struct Case {
        std::initializer_list<SymbolId> cat, num, other_cat, other_num;
        bool put;
        const char *fired;
        bool other_unbound = false;
    } cases[] = {
        {{1}, {5}, {}, {}, false, "a", true}, {{1}, {}, {}, {}, false, "last", true},
        {{2}, {2}, {}, {}, false, "d", true}, {{2}, {3}, {}, {}, false, "last", true},
        {{1}, {5}, {}, {}, false, "a"},       {{1}, {}, {}, {1}, false, "b"},
        {{1}, {4}, {}, {1}, false, "last"},   {{2}, {}, {6}, {}, false, "c"},
        {{2}, {}, {3}, {}, true, "last"},     {{2}, {}, {}, {}, true, "d"},
        {{1}, {2}, {}, {}, false, "d"},       {{1}, {8}, {}, {}, false, "g"},
        {{1}, {9, 7}, {}, {}, false, "f"},    {{1}, {6}, {}, {}, false, "last"},
        {{1}, {3, 6}, {}, {}, false, "h"},    {{1}, {3, 4, 8}, {}, {}, false, "last"},
        {{1}, {3, 4}, {7}, {}, false, "i"},   {{2}, {7}, {}, {}, false, "i"},
        {{5}, {5}, {}, {}, false, "other"},   {{}, {}, {}, {}, false, "other"},
        {{1}, {3, 8}, {}, {}, false, "g"},    {{1}, {}, {9}, {}, false, "x"},
        {{2}, {}, {8}, {}, false, "j"},       {{1}, {9}, {8}, {}, false, "j"},
        {{1}, {}, {8}, {}, false, "last"},    {{1, 2}, {}, {8}, {}, false, "j"},
    };
    for (const Case &c : cases) {
        std::string seen[2];
        std::uint64_t indexed[2] = {0, 0};
        for (int screened = 0; screened < 2; ++screened) {
            rule_env_reset();
            var_register_at(0).fs = structure_of({{"CAT", c.cat}, {"NUM", c.num}});
            var_register_at(1).fs =
                c.other_unbound ? nullptr
                                : structure_of({{"CAT", c.other_cat}, {"NUM", c.other_num}});
            set_builtin_routine(20, t_has);
            set_builtin_routine(21, t_set);
            set_builtin_routine(22, t_unset);
            set_builtin_routine(23, t_any);
            set_builtin_routine(24, t_has_again);
            set_builtin_routine(25, t_put);
            // While another routine than the screened one is in a slot, its
            // tests are called.
            define_exact_screen(20, RULE_SCREEN_ALL);
            define_exact_screen(21, RULE_SCREEN_SET);
            define_exact_screen(22, RULE_SCREEN_UNSET);
            define_exact_screen(23, RULE_SCREEN_ANY);
            define_screen(24, 0);
            define_screen(25, 0);
            if (!screened) {
                set_builtin_routine(20, t_has_again);
                set_builtin_routine(21, t_set_again);
                set_builtin_routine(22, t_unset_again);
                set_builtin_routine(23, t_any_again);
            }
            put_on = c.put;
            seen[screened] = match(&zr_image_guard_heads);
            seen[screened] += match_left();
            int at = -1;
            const GuardChain *chain = guard_chain_of(module_.first_child, &at);
            ASSERT_NE(chain, nullptr);
            EXPECT_EQ(chain->count, 13);
            EXPECT_EQ(chain->units, 15);
            indexed[screened] = chain->head_members;
        }
        EXPECT_EQ(seen[1].substr(0, seen[1].find(' ')), c.fired) << seen[1];
        EXPECT_EQ(seen[0], seen[1]) << c.fired;
        // a, b, c, x, d, g, h and both sections of i and of j; none while
        // the tests are called.
        EXPECT_EQ(indexed[1], 0b1111011110111u) << c.fired;
        EXPECT_EQ(indexed[0], 0u) << c.fired;
    }
    put_on = false;
}

// A list cut into two chains: a fresh member whose chain shows it failing
// is passed over with those after it that fail, within its chain and from
// the end of one chain into the next, and the match ends as it does when
// every node is tried.
TEST_F(Matcher, ChainsOfOneListPassTheWalkOn)
{
    ASSERT_EQ(link_rule_module(&zr_image_guard_chain_pair, &module_), 1);
    int at = -1;
    const RuleNode *nine = module_.first_child;
    for (int k = 0; k < 8; ++k)
        nine = nine->next_sibling;
    const GuardChain *first = guard_chain_of(module_.first_child, &at);
    const GuardChain *second = guard_chain_of(nine, &at);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->units, 64);
    EXPECT_EQ(at, 0);
    // calls: the tests called screened, those of the sections of the rule
    // that fires up to the one that holds.
    struct Case {
        std::initializer_list<SymbolId> cat;
        const char *fired;
        int calls;
    } cases[] = {{{90}, "one", 1},    {{3}, "three", 8},  {{9}, "nine", 1}, {{10}, "ten", 1},
                 {{12}, "twelve", 1}, {{7, 2}, "two", 8}, {{13}, "", 0},    {{}, "", 0}};
    for (const Case &c : cases) {
        std::string seen[2];
        for (int screened = 0; screened < 2; ++screened) {
            rule_env_reset();
            var_register_at(0).fs = structure_of({{"CAT", c.cat}});
            set_builtin_routine(20, screened ? t_has : t_has_again);
            define_screen(20, RULE_SCREEN_ALL);
            has_calls = 0;
            seen[screened] = match(&zr_image_guard_chain_pair) + match_left();
        }
        EXPECT_EQ(seen[1].substr(0, seen[1].find(' ')), c.fired) << seen[1];
        EXPECT_EQ(seen[0], seen[1]) << c.fired;
        EXPECT_EQ(has_calls, c.calls) << c.fired;
    }
}

// Guards on paths of three attributes and of four find the nodes the
// routine finds: the same rule fires screened as unscreened, and screened
// only the test of the rule that fires runs.
TEST_F(Matcher, GuardsReadDeepPaths)
{
    struct Case {
        SymbolId kind, form;
        const char *fired;
    } cases[] = {{7, 9, "kind7"}, {7, 8, "form8"}, {5, 8, "kind5"}, {6, 5, "form5"}, {6, 9, ""}};
    auto values = [](SymbolId v) {
        ValueWriter w;
        vp_begin(&w);
        vp_add(&w, v);
        return vp_end(&w);
    };
    for (const Case &c : cases) {
        std::string seen[2];
        int calls[2] = {0, 0};
        for (int screened = 0; screened < 2; ++screened) {
            rule_env_reset();
            SymbolId subj = -1, kase = -1, kind = -1, form = -1;
            ASSERT_GE(sym_intern("SUBJ", &subj), 0);
            ASSERT_GE(sym_intern("CASE", &kase), 0);
            ASSERT_GE(sym_intern("KIND", &kind), 0);
            ASSERT_GE(sym_intern("FORM", &form), 0);
            FeatureNode *k = fs_node_make(kind, values(c.kind));
            k->sub = fs_node_make(form, values(c.form));
            FeatureNode *cs = fs_node_make(kase, nullptr);
            cs->sub = k;
            FeatureNode *top = fs_node_make(subj, nullptr);
            top->sub = cs;
            var_register_at(0).fs = fs_new();
            fs_put_node(subj, top, var_registers[0].fs, 0);
            set_builtin_routine(20, t_has);
            define_screen(20, RULE_SCREEN_ALL);
            if (!screened)
                set_builtin_routine(20, t_has_again);
            has_calls = 0;
            seen[screened] = match(&zr_image_guard_deep);
            calls[screened] = has_calls;
        }
        EXPECT_EQ(seen[1], c.fired);
        EXPECT_EQ(seen[0], seen[1]) << c.fired;
        EXPECT_EQ(calls[1], *c.fired ? 1 : 0) << c.fired;
    }
}

// Slots 23 to 25 of the grammar of several variables: every node at the
// paths holds a value, none does, every variable's register holds a
// constituent.
int var_calls = 0;
std::int32_t t_all_set(BuiltinArgs *a)
{
    ++var_calls;
    for (int i = 0; i < a->n_in; ++i)
        if (!holds_value(arg_node(a, i)))
            return -1;
    return 1;
}
std::int32_t t_none_set(BuiltinArgs *a)
{
    ++var_calls;
    for (int i = 0; i < a->n_in; ++i)
        if (holds_value(arg_node(a, i)))
            return -1;
    return 1;
}
std::int32_t t_all_bound(BuiltinArgs *a)
{
    ++var_calls;
    for (int i = 0; i < a->count; ++i) {
        int r = arg_register(a, i);
        if (r < 0 || var_registers[r].item_b < 0)
            return -1;
    }
    return 1;
}
std::int32_t t_all_set_again(BuiltinArgs *a) { return t_all_set(a); }
std::int32_t t_none_set_again(BuiltinArgs *a) { return t_none_set(a); }
std::int32_t t_all_bound_again(BuiltinArgs *a) { return t_all_bound(a); }

// Tests of several variables, and tests of registers, are decided by the
// matcher as their routines answer: in every state of the nodes and the
// registers each section holds or fails decided as it does called, and the
// decided sections call nothing.
TEST_F(Matcher, TestsOfSeveralVariablesAreDecidedAsCalled)
{
    std::string seen[2];
    int calls[2] = {0, 0};
    for (int state = 0; state < 16; ++state) {
        for (int decided = 0; decided < 2; ++decided) {
            rule_env_reset();
            std::initializer_list<SymbolId> none = {}, one = {1};
            var_register_at(0).fs =
                structure_of({{"CAT", state & 1 ? one : none}, {"NUM", state & 2 ? one : none}});
            var_register_at(0).item_a = var_register_at(0).item_b = 1;
            var_register_at(5).fs = structure_of({{"CAT", state & 4 ? one : none}});
            var_register_at(5).item_a = var_register_at(5).item_b = state & 8 ? 2 : -1;
            // A global register counts as none, whatever its items.
            var_register_at(91).item_a = var_register_at(91).item_b = 3;
            set_builtin_routine(23, t_all_set);
            set_builtin_routine(24, t_none_set);
            set_builtin_routine(25, t_all_bound);
            define_exact_screen(23, RULE_SCREEN_SET);
            define_exact_screen(24, RULE_SCREEN_UNSET);
            define_exact_screen(25, RULE_SCREEN_BOUND);
            if (!decided) {
                set_builtin_routine(23, t_all_set_again);
                set_builtin_routine(24, t_none_set_again);
                set_builtin_routine(25, t_all_bound_again);
            }
            ASSERT_EQ(link_rule_module(&zr_image_decided_vars, &module_), 1);
            var_calls = 0;
            seen[decided] += "state " + std::to_string(state) + ":";
            for (RuleNode *n = module_.first_child; n; n = n->next_sibling) {
                match_stack_reset();
                match_choice_reset();
                MatchEntry e = {n, 0, 0};
                seen[decided] += std::string(" ") + n->rule_name + " " +
                                 std::to_string(rule_eval_conditions(&e, 0));
            }
            seen[decided] += "\n";
            calls[decided] += var_calls;
        }
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(calls[1], 0);
    EXPECT_GT(calls[0], 0);
    // All set and both registers bound: what the routines answer.
    EXPECT_NE(seen[0].find("state 15: all 1 none -1 not_all -1 bound 1 bound_path 1 global -1 "
                           "not_bound -1 later -1\n"),
              std::string::npos)
        << seen[0];
}

// The matcher keeps the nodes it found at tests' paths only while nothing
// can have changed them: a register unbound by a negated section is read
// again by the next section's test.
TEST_F(Matcher, TestsReadAPathAgainAfterItsRegisterIsUnbound)
{
    set_builtin_routine(21, t_set);
    define_exact_screen(21, RULE_SCREEN_SET);
    var_register_at(5).fs = structure_of({{"NID", {1}}});
    EXPECT_EQ(match(&zr_image_unbound_path), "other");
    EXPECT_EQ(var_registers[5].fs, nullptr);
}

// A first test that a guard found holding is decided again once a routine
// has run, here after its register was unbound.
TEST_F(Matcher, AHeldFirstTestIsDecidedAgainAfterACall)
{
    set_builtin_routine(21, t_set);
    define_exact_screen(21, RULE_SCREEN_SET);
    var_register_at(5).fs = structure_of({{"NID", {1}}});
    EXPECT_EQ(match(&zr_image_held_test), "c");
    EXPECT_EQ(var_registers[5].fs, nullptr);
    ASSERT_EQ(match_state.top, 2);
    EXPECT_EQ(match_state.stack[1].section_index, 1);
}

// The matcher takes the screens of a linked module from the table once, and
// again whenever the table's screens change after the link (another screen,
// none, an exact one) or another routine stands in a slot: a module linked
// once matches, step after step, as one linked again after every step.
TEST_F(Matcher, ScreensFollowTheTableAfterTheLink)
{
    using Step = void (*)();
    const Step steps[] = {
        [] { define_exact_screen(20, RULE_SCREEN_ALL); },
        [] { define_screen(20, RULE_SCREEN_ALL); },
        [] { define_screen(20, 0); },
        [] { define_exact_screen(20, RULE_SCREEN_ALL); },
        [] { set_builtin_routine(20, t_has_again); },
        [] { set_builtin_routine(20, t_has); },
        [] { define_screen(21, 0); },
        [] { define_exact_screen(21, RULE_SCREEN_SET); },
    };
    constexpr int step_count = static_cast<int>(sizeof steps / sizeof steps[0]);
    for (ModuleImage *image : {&zr_image_exact_tests, &zr_image_guard, &zr_image_guard_run}) {
        std::string seen[2][step_count];
        for (int relink = 0; relink < 2; ++relink) {
            rule_env_reset();
            put_cat({7, 8});
            set_builtin_routine(20, t_has);
            set_builtin_routine(21, t_set);
            define_exact_screen(21, RULE_SCREEN_SET);
            ASSERT_EQ(link_rule_module(image, &module_), 1);
            for (int i = 0; i < step_count; ++i) {
                steps[i]();
                if (relink) {
                    ASSERT_EQ(link_rule_module(image, &module_), 1);
                }
                has_calls = set_calls = 0;
                match_stack_reset();
                match_choice_reset();
                RuleNode *leaf = rule_match(&module_, &module_, 2);
                seen[relink][i] = std::string(leaf && leaf->rule_name ? leaf->rule_name : "") +
                                  " calls " + std::to_string(has_calls) + "/" +
                                  std::to_string(set_calls) + " top " +
                                  std::to_string(match_state.top) + " choices " +
                                  std::to_string(match_state.choice_top);
            }
        }
        for (int i = 0; i < step_count; ++i)
            EXPECT_EQ(seen[0][i], seen[1][i]) << image->name << ", step " << i;
    }
}

}  // namespace
