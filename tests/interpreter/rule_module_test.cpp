// Linking compiled modules, finding them by name, and the dispatcher's
// answers to malformed rule code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "tests/interpreter/rule_test_env.h"

namespace {

class Modules : public ::testing::Test {
  protected:
    void SetUp() override
    {
        rule_env_reset();
        rule_modules.images[module_name_index("C1B01.X")] = &zr_image_else_jump;
        rule_modules.images[module_name_index("C1B02.X")] = nullptr;  // as if not compiled in
    }
    RuleModule module_;
};

TEST_F(Modules, RuleloadMatchesTheBaseNameWholeAndCaseSensitively)
{
    const struct {
        const char *path;
        int result;
    } cases[] = {
        {"C1B01.X", 1},          {"C:\\GRAMMAR\\C1B01.X", 1},
        {"rules/C1B01.X", -100},  // "/" is no separator
        {"c1b01.x", -100},       {"C1B01", -100},
        {"C1B01.X ", -100},      {"C:\\GRAMMAR\\", -100},
        {"NOSUCH.X", -100},      {"C1B02.X", -100},  // a known name whose module is not compiled in
    };
    for (const auto &c : cases)
        EXPECT_EQ(ruleload(c.path, &module_), c.result) << c.path;
}

TEST_F(Modules, LinkingCompletesTheImage)
{
    ModuleImage &im = zr_image_else_jump;
    ASSERT_EQ(ruleload("C1B01.X", &module_), 1);
    EXPECT_EQ(module_.first_child, &im.nodes[im.top_nodes[0]]);
    for (int i = 0; i < im.top_count; ++i)
        EXPECT_EQ(im.nodes[im.top_nodes[i]].parent, &module_);
    EXPECT_EQ(im.nodes[im.top_nodes[im.top_count - 1]].next_sibling, nullptr);
    EXPECT_EQ(module_.next_sibling, nullptr);
    EXPECT_EQ(module_.sections, nullptr);
    // Every constant argument holds the handle of its own node.
    for (int i = 0; i < im.const_patch_count; ++i) {
        const std::uint8_t *p = im.code + im.const_patches[i].b;
        std::uint32_t h = (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        EXPECT_EQ(rule_const_node(h), &im.consts[im.const_patches[i].a]);
    }
    // The constant {1} of the target's condition: a bare value list.
    const FeatureNode &c = im.consts[0];
    EXPECT_EQ(c.attr, -1);
    EXPECT_EQ(c.values[0], 1);
    EXPECT_EQ(c.values[1], -1);
}

TEST_F(Modules, ModuleHeadFixups)
{
    ModuleImage &im = zr_image_mode_push_jump;
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    ASSERT_EQ(im.fixup_count, 1);
    EXPECT_EQ(im.controls[im.fixups[0].block].change_jump_start, &module_);
    // The return block follows the push block.
    EXPECT_EQ(rule_return_block(&im.controls[0]), &im.controls[1]);
    EXPECT_EQ(im.controls[1].change_jump_mode, 3);
    EXPECT_EQ(rule_return_block(&im.controls[im.control_count - 1]), nullptr);
}

TEST_F(Modules, ConstantsAndPathsResolveTheirSymbols)
{
    ASSERT_EQ(link_rule_module(&zr_image_merge_restart, &module_), 1);
    SymbolId merge_first = -1, r = -1;
    ASSERT_GE(sym_lookup("merge_first", &merge_first), 0);
    ASSERT_GE(sym_lookup("r", &r), 0);
    bool seen_field = false, seen_side = false;
    for (int i = 0; i < zr_image_merge_restart.const_count; ++i) {
        const SymbolId *v = zr_image_merge_restart.consts[i].values;
        seen_field = seen_field || (v[0] == merge_first && v[1] == 2 && v[2] == -1);
        seen_side = seen_side || v[1] == r;
    }
    EXPECT_TRUE(seen_field);
    EXPECT_TRUE(seen_side);
}

// A constant's list stays in the image while the module is loaded: copies
// of the constant share it and take no ValuePool cells.
TEST_F(Modules, CopiesOfAConstantShareItsList)
{
    ModuleImage &im = zr_image_merge_restart;
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    ASSERT_GT(im.const_count, 0);
    for (int i = 0; i < im.const_count; ++i) {
        const FeatureNode &c = im.consts[i];
        int fill = value_pool.fill;
        FeatureNode *copy = fs_node_copy(&c);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->values, c.values) << i;
        EXPECT_EQ(copy->pooled, 1) << i;
        EXPECT_EQ(value_pool.fill, fill) << i;
    }
}

TEST_F(Modules, JapaneseConstantsAreShiftJis)
{
    ASSERT_EQ(link_rule_module(&zr_image_japanese_constant, &module_), 1);
    const FeatureNode &c = zr_image_japanese_constant.consts[0];
    EXPECT_STREQ(sym_name(c.attr), "JSURF");
    EXPECT_STREQ(sym_name(c.values[0]), "名詞");  // this literal is Shift-JIS too
    EXPECT_STREQ(sym_name(c.values[1]), "を");
}

// Every list of the linked image against its decoded form.
void expect_decoded(RuleInstr *const *list, const DecodedInstr *d)
{
    ASSERT_NE(d, nullptr);
    for (; *list; ++list, ++d) {
        ASSERT_FALSE(decoded_end(d));
        EXPECT_EQ(d->slot, instr_slot(*list));
        EXPECT_EQ(d->args.count, instr_argc(*list));
        EXPECT_EQ(d->args.n_in, instr_inputs(*list));
        const RuleArg *a = instr_args(*list) + 2;
        int vars = 0;
        const DecodedVar *v = rule_decoded_vars + d->vars;
        for (int i = 0; i < d->args.count; a += rule_arg_size(a), ++i) {
            EXPECT_EQ(decoded_raw(d, i), a);
            if (a[0] == RULE_CONST_KIND) {
                std::uint32_t h = (std::uint32_t(a[1]) << 24) | (a[2] << 16) | (a[3] << 8) | a[4];
                EXPECT_EQ(decoded_const(d, i), rule_const_node(h));
                continue;
            }
            ASSERT_LT(vars, d->var_count);
            EXPECT_EQ(v[vars].reg, a[0]);
            EXPECT_EQ(v[vars].at, i);
            ++vars;
        }
        EXPECT_EQ(vars, d->var_count);
    }
    EXPECT_TRUE(decoded_end(d));
}

TEST_F(Modules, LinkingDecodesEveryListOnce)
{
    ModuleImage &im = zr_image_else_jump;
    int before = rule_modules.decoded_fill;
    ASSERT_EQ(ruleload("C1B01.X", &module_), 1);
    int fill = rule_modules.decoded_fill;
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < im.node_count; ++i) {
            const RuleNode &n = im.nodes[i];
            for (const SectionEntry *e = n.sections; e && e->section; ++e)
                expect_decoded(e->section->list, e->section->decoded);
            for (RuleAction **a = n.actions; a && *a; ++a)
                expect_decoded((*a)->list, (*a)->decoded);
        }
        // Linked again, the image keeps its range.
        ASSERT_EQ(ruleload("C1B01.X", &module_), 1);
        EXPECT_EQ(rule_modules.decoded_fill, fill);
    }
    // Shared lists are decoded once: C_hold, C_fail, C_flag and the four
    // action groups, each with its end record.
    EXPECT_EQ(fill - before, 3 * 2 + 4 * 2);
}

// Only nodes whose every section opens with a guard test take guard cells:
// one for the guard and one per test, in the image's range, which a link
// again reuses.  An image that finds the area full links without guards.
TEST_F(Modules, GuardsTakeCellsOnlyForGuardedNodes)
{
    ModuleImage &im = zr_image_guard_mixed;
    int before = rule_modules.guard_fill;
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    int fill = rule_modules.guard_fill;
    std::vector<const RuleGuard *> guards;
    int cells = 0, guarded = 0;
    for (int i = 0; i < im.node_count; ++i) {
        const RuleNode &n = im.nodes[i];
        guards.push_back(n.guard);
        int sections = 0;
        for (const SectionEntry *e = n.sections; e && e->section; ++e)
            ++sections;
        // p and q open with a test of no arguments: no guard.
        bool plain = n.sections != nullptr && instr_argc(n.sections[0].section->list[0]) == 0;
        ASSERT_EQ(n.guard == nullptr, plain) << n.rule_name;
        if (n.guard == nullptr)
            continue;
        ++guarded;
        cells += 1 + n.guard->count;
        ASSERT_EQ(n.guard->count, sections) << n.rule_name;
        for (int k = 0; k < sections; ++k)
            EXPECT_EQ(guard_tests(n.guard)[k].slot, instr_slot(n.sections[k].section->list[0]))
                << n.rule_name << " test " << k;
    }
    EXPECT_EQ(guarded, im.node_count - 2);
    EXPECT_EQ(fill - before, cells);
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    EXPECT_EQ(rule_modules.guard_fill, fill);
    for (int i = 0; i < im.node_count; ++i)
        EXPECT_EQ(im.nodes[i].guard, guards[i]) << im.nodes[i].rule_name;

    rule_env_reset();
    rule_modules.guard_fill = RULE_GUARD_CELLS - cells + 1;
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    EXPECT_EQ(rule_modules.guard_fill, RULE_GUARD_CELLS - cells + 1);
    for (int i = 0; i < im.node_count; ++i)
        EXPECT_EQ(im.nodes[i].guard, nullptr) << im.nodes[i].rule_name;
    rule_env_reset();
}

// A node of RULE_GUARD_SECTIONS sections takes a guard with a test for each;
// one of a section more is evaluated without one.
TEST_F(Modules, GuardsHoldUpToTheirSectionLimit)
{
    ModuleImage &im = zr_image_guard_sections;
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    ASSERT_EQ(im.node_count, 2);
    ASSERT_NE(im.nodes[0].guard, nullptr);
    EXPECT_EQ(im.nodes[0].guard->count, RULE_GUARD_SECTIONS);
    EXPECT_EQ(im.nodes[1].guard, nullptr);
    rule_env_reset();
}

// Every distinct path of an image's guard tests takes a number of its own,
// however many there are (up to RULE_GUARD_PATHS), and a test of a path
// seen before shares its number; a link again takes the same numbers and
// no more, and an image linked when the numbers run short numbers the
// paths it meets first.
TEST_F(Modules, GuardPathsTakeANumberEachWhileTheyLast)
{
    ModuleImage &im = zr_image_guard_paths;
    auto numbers = [&im] {
        std::vector<int> v;
        for (int i = 0; i < im.node_count; ++i)
            v.push_back(im.nodes[i].guard ? guard_tests(im.nodes[i].guard)[0].path : -1);
        return v;
    };
    int before = rule_modules.guard_path_fill;
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    int fill = rule_modules.guard_path_fill;
    EXPECT_EQ(fill - before, 300);
    std::vector<int> first = numbers();
    ASSERT_EQ(first.size(), 301u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(first[i], before + i) << im.nodes[i].rule_name;
    EXPECT_EQ(first[300], first[4]);
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    EXPECT_EQ(rule_modules.guard_path_fill, fill);
    EXPECT_EQ(numbers(), first);

    rule_env_reset();
    rule_modules.guard_path_fill = GUARD_PATH_IDS - 10;
    ASSERT_EQ(link_rule_module(&im, &module_), 1);
    EXPECT_EQ(rule_modules.guard_path_fill, GUARD_PATH_IDS);
    std::vector<int> short_of = numbers();
    for (int i = 0; i < 301; ++i)
        EXPECT_EQ(short_of[i], i < 10     ? GUARD_PATH_IDS - 10 + i
                               : i == 300 ? short_of[4]
                                          : GUARD_NO_PATH)
            << im.nodes[i].rule_name;
    rule_env_reset();
}
TEST_F(Modules, ListsWithMalformedCodeAreLeftToTheirCalls)
{
    // C_flag's register 7 made 250: the call reports it and the match fails.
    ModuleImage &im = zr_image_else_jump;
    RuleSection *flag = nullptr;
    for (int i = 0; i < im.node_count; ++i)
        for (const SectionEntry *e = im.nodes[i].sections; e && e->section; ++e)
            if (std::string(e->section->name) == "C_flag")
                flag = e->section;
    ASSERT_NE(flag, nullptr);
    RuleInstr *instr = flag->list[0];
    ASSERT_EQ(instr[6], 7);
    instr[6] = 250;
    ASSERT_EQ(ruleload("C1B01.X", &module_), 1);
    EXPECT_EQ(flag->decoded, nullptr);
    match_stack_reset();
    match_choice_reset();
    EXPECT_EQ(rule_match(&module_, &module_, 2), nullptr);
    EXPECT_EQ(match_state.result, -100);
    instr[6] = 7;
    ASSERT_EQ(ruleload("C1B01.X", &module_), 1);
    EXPECT_NE(flag->decoded, nullptr);
}

TEST_F(Modules, MalformedCodeIsRefused)
{
    // count, inputs, then the arguments.
    const std::uint8_t fifty_args[] = {50, 0};
    const std::uint8_t bad_register[] = {1, 1, 250, 0};
    const std::uint8_t one_register[] = {1, 1, 5, 0};
    EXPECT_EQ(call_builtin(1, fifty_args), -100);
    EXPECT_EQ(call_builtin(1, bad_register), -100);
    EXPECT_EQ(call_builtin(364, one_register), -100);
    EXPECT_EQ(call_builtin(1, one_register), 1);
}

TEST_F(Modules, UnbuiltSlotFailsAndIsReported)
{
    const std::uint8_t none[] = {0, 0};
    set_builtin_routine(300, nullptr);
    EXPECT_EQ(call_builtin(300, none), -1);
    EXPECT_EQ(call_builtin(300, none), -1);
    EXPECT_TRUE(dispatch_state.reported[300]);
    EXPECT_EQ(dispatch_state.missing_calls, 2);
    // The empty routine of slots 0 and 244 answers 0, which fails a condition.
    EXPECT_EQ(call_builtin(244, none), 0);
}

TEST_F(Modules, ArgumentValues)
{
    FeatureStruct fs5{}, fs105{};
    var_register_at(5) = {&fs5, -1, -1, 0, 0};
    var_register_at(105) = {&fs105, -1, -1, 0, 0};
    const std::uint8_t args[] = {2, 2, 5, 0, 105, 0};
    set_builtin_routine(1, [](BuiltinArgs *) -> std::int32_t { return 1; });
    ASSERT_EQ(call_builtin(1, args), 1);
    // A local register with both items -1 passes none; register 5 its structure.
    EXPECT_EQ(builtin_args.value[0], &fs5);
    EXPECT_EQ(builtin_args.value[1], nullptr);
    EXPECT_EQ(builtin_args.raw[1], args + 4);
    var_register_at(105).item_a = 3;
    ASSERT_EQ(call_builtin(1, args), 1);
    EXPECT_EQ(builtin_args.value[1], &fs105);
}

// What the routine of @5 saw of its arguments before and after the nested
// call of `nested_call`.
struct SeenArgs {
    void *value[2];
    const std::uint8_t *raw[2];
    int count;
};
SeenArgs seen_before, seen_after;
const DecodedInstr *nested_call = nullptr;

SeenArgs seen_of(const BuiltinArgs *a)
{
    return {{a->value[0], a->value[1]}, {a->raw[0], a->raw[1]}, a->count};
}

std::int32_t t_nesting(BuiltinArgs *a)
{
    seen_before = seen_of(a);
    if (nested_call)
        call_decoded(nested_call);
    seen_after = seen_of(a);
    return 1;
}

// A decoded call reads the block its instruction was given when linked: the
// constant as linked, each variable's structure as its register holds it at
// the call, and a call nested inside the routine leaves the block alone.
TEST_F(Modules, DecodedCallsReadTheirOwnBlock)
{
    rule_modules.images[module_name_index("C1B01.X")] = &zr_image_actions;
    ASSERT_EQ(ruleload("C1B01.X", &module_), 1);
    // A_two of the top rule: @7({2}) @5($5, {3}).
    const RuleAction *two = module_.first_child->actions[1];
    ASSERT_STREQ(two->name, "A_two");
    const DecodedInstr *d = two->decoded;
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d[1].slot, 5);
    const RuleArg *var = instr_args(two->list[1]) + 2;
    const RuleArg *konst = var + rule_arg_size(var);
    set_builtin_routine(5, t_nesting);
    FeatureStruct fs5{}, other{};
    var_register_at(5) = {&fs5, 1, 1, 1, 0};
    nested_call = &d[0];
    ASSERT_EQ(call_decoded(&d[1]), 1);
    for (const SeenArgs &s : {seen_before, seen_after}) {
        EXPECT_EQ(s.count, 2);
        EXPECT_EQ(s.value[0], &fs5);
        EXPECT_EQ(s.raw[0], var);
        EXPECT_EQ(s.raw[1], konst);
        ASSERT_NE(s.value[1], nullptr);
        EXPECT_EQ(static_cast<const FeatureNode *>(s.value[1])->values[0], 3);
    }
    EXPECT_EQ(rule_test.log, (std::vector<int>{2})) << "the nested call ran";
    // Rebound, the register passes its new structure.
    var_register_at(5).fs = &other;
    nested_call = nullptr;
    ASSERT_EQ(call_decoded(&d[1]), 1);
    EXPECT_EQ(seen_after.value[0], &other);
}

TEST_F(Modules, ActionResults)
{
    // lead, slot, polarity, count, inputs: the test routines of slots 1 and 3.
    const struct {
        std::uint8_t instr[6];
        int result;
    } cases[] = {
        {{2, 0, 1, 1, 0, 0}, 1},  {{2, 0, 1, 2, 0, 0}, -1},  // negated: 1 becomes -1
        {{2, 0, 3, 2, 0, 0}, -1},  // -999 is -1, before and whatever the polarity
        {{2, 0, 3, 1, 0, 0}, -1}, {{2, 0, 4, 2, 0, 0}, -100},  // -100 stays
    };
    for (const auto &c : cases)
        EXPECT_EQ(rule_exec_action(c.instr), c.result);
}

TEST(IdLists, UnionAndIntersection)
{
    const std::int16_t a[] = {3, 7, -1}, b[] = {7, 3, 9, -1};
    std::int16_t out[8];
    EXPECT_EQ(id_list_union(a, b, out), 4);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{3, 7, 9, -1}));
    const std::int16_t c[] = {5, 0, 6, -1}, d[] = {5, 6, -1};
    EXPECT_EQ(id_list_intersection(c, d, out), 2);
    EXPECT_EQ(std::vector<int>(out, out + 2), (std::vector<int>{5, -1}));
    EXPECT_EQ(id_list_union(nullptr, nullptr, out), 1);
    EXPECT_EQ(id_list_intersection(nullptr, d, out), 0);
}

}  // namespace
