/*
 * Exercises builtins that act on the rule variables themselves: testing bindings, copying and
 * clearing registers, storing attributes, making a new global and setting switches. Calls are
 * written as slot number, arguments and input count, and their effects are read from global state
 * such as var_registers and var_control_state. That state outlives a call, so the fixture resets
 * it before each test, and within a test later steps depend on what earlier ones left in the
 * registers.
 */
#include "bi_test_env.h"

#include "builtins/var_control.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"

#include <gtest/gtest.h>

namespace {

class VarControl : public ::testing::Test {
  protected:
    void SetUp() override
    {
        bi_env_reset();
        var_control_reset();
    }
};

TEST_F(VarControl, BindingTests)
{
    // The last argument is the item the register is bound to: 1 and 2 share item 5, while 3 has 6.
    // Registers 120 and 121 are never set, so both hold -1 and count as the same constituent.
    bi_set(1, "#A.{x}", 5);
    bi_set(2, "#A.{y}", 5);
    bi_set(3, "#A.{z}", 6);
    bi_set(91, "#A.{w}", 7);
    struct Case {
        const char *what;
        BiCall call;
        int cond;
    } cases[] = {
        {"same constituent", {236, {{1, ""}, {2, ""}}, 2}, 1},
        {"other constituent", {236, {{1, ""}, {3, ""}}, 2}, -1},
        {"two unbound variables are equal", {236, {{120, ""}, {121, ""}}, 2}, 1},
        {"same item needs two inputs", {236, {{1, ""}}, 1}, -100},
        {"all bound", {137, {{1, ""}, {2, ""}, {3, ""}}, 3}, 1},
        {"one unbound", {137, {{1, ""}, {120, ""}}, 2}, -1},
        // As the matcher decides it (its screen): a path changes nothing, a
        // global never counts as bound.
        {"bound with a path", {137, {{1, "A"}}, 1}, 1},
        {"unbound with a path", {137, {{120, "A"}}, 1}, -1},
        {"a global", {137, {{1, ""}, {91, ""}}, 2}, -1},
        {"one input", {306, {{1, ""}}, 1}, 1},
        {"an output", {306, {{1, ""}, {2, ""}}, 1}, -1},
        {"always true", {21, {}, 0}, 1},
        {"always false", {172, {}, 0}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bi_condition(c.call), c.cond) << c.what;
    // All bound is declared a reader: it leaves the bindings as they were.
    ASSERT_EQ(builtin_table[137].reader, builtin_table[137].routine);
    EXPECT_EQ(bi_raw({137, {{1, ""}, {120, ""}}, 2}), -1);
    EXPECT_EQ(var_registers[1].item_b, 5);
    EXPECT_EQ(var_registers[120].item_b, -1);
    BiCall fail{172, {}, 0};
    fail.negated = true;
    EXPECT_EQ(bi_condition(fail), 1) << "a negated failure holds";
}

TEST_F(VarControl, CopyGetAndClear)
{
    bi_set(1, "#A.{x}", 5);
    var_register_at(7).bound = 0;
    var_cell[1] = 3;
    EXPECT_EQ(bi_action({305, {{1, ""}, {7, ""}}, 2}), 1);
    EXPECT_EQ(var_registers[7].item_b, 5);
    // The pointers are equal: the copy shares the source's structure, so a change made through one
    // register shows in the other.
    EXPECT_EQ(var_registers[7].fs, var_registers[1].fs);
    EXPECT_EQ(var_registers[7].bound, 0) << "the bound flag is not copied";
    EXPECT_EQ(var_cell[7], 3);
    EXPECT_EQ(bi_action({305, {{120, ""}, {7, ""}}, 2}), -1) << "unbound source";

    bi_set(2, "", 9);
    EXPECT_EQ(bi_action({358, {{1, ""}, {2, "N"}}, 1}), 1);
    EXPECT_EQ(bi_text(2), bi_canon("#N.{5}"));
    // The item is still 5. Clearing the flag alone is enough to make the same call answer -100.
    var_register_at(1).bound = 0;
    EXPECT_EQ(bi_action({358, {{1, ""}, {2, "N"}}, 1}), -100) << "bound flag 0";

    // Without an item argument the registers get item 1. The call names all three, but only 11
    // loses its item and structure.
    bi_set(0, "#A.{x}");
    bi_set(10, "#A.{x}");
    bi_set(11, "#A.{x}");
    EXPECT_EQ(bi_action({297, {{0, ""}, {10, ""}, {11, ""}}, 3}), 1);
    EXPECT_EQ(var_registers[0].item_b, 1) << "register 0 stays";
    EXPECT_EQ(var_registers[10].item_b, 1) << "a position register stays";
    EXPECT_EQ(var_registers[11].item_b, -1);
    EXPECT_EQ(var_registers[11].fs, nullptr);

    bi_set(105, "#A.{x}");
    bi_set(1, "#A.{x}");
    EXPECT_EQ(bi_action({297, {{1, "A"}}, 1}), 1) << "a path ending in A clears the locals";
    EXPECT_EQ(var_registers[105].item_b, -1);
    EXPECT_EQ(var_registers[1].item_b, 1);
    EXPECT_EQ(bi_action({297, {{1, ""}}, 0}), -1) << "outputs without inputs";
}

TEST_F(VarControl, StoreAttrsAndNewGlobal)
{
    bi_set(1, "#A.{x}#B.{y}#C.{}");
    bi_set(2, "#Z.{z}");
    // C has no value, so nothing is stored for it, and the Z already in register 2 stays. The
    // result is Z and A.
    EXPECT_EQ(bi_action({216, {{1, "A"}, {1, "C"}, {2, ""}}, 2}), 1);
    EXPECT_EQ(bi_text(2), bi_canon("#Z.{z}#A.{x}"));

    FeatureStruct *before = var_registers[95].fs;
    EXPECT_EQ(bi_action({342, {{95, ""}}, 1}), 1);
    EXPECT_NE(var_registers[95].fs, nullptr);
    EXPECT_NE(var_registers[95].fs, before);
    // The current call frame keeps its own pointer to global 95, at index 5, and it must follow
    // the register to the new structure.
    EXPECT_EQ(ruleset_driver.frames[ruleset_driver.call_depth].saved[5], var_registers[95].fs);
    EXPECT_EQ(bi_action({342, {{5, ""}}, 1}), -1) << "not a global";
}

TEST_F(VarControl, Switches)
{
    bi_set(1, "#A.{Cat}#B.{Verb}#M.{Window}");
    EXPECT_EQ(bi_action({136, {{1, "A"}, {1, "B"}}, 2}), 1);
    EXPECT_EQ(var_control_state.cat_flags[0], 1);
    EXPECT_EQ(var_control_state.cat_flags[2], 1);
    EXPECT_EQ(var_control_state.cat_flags[1], 0);
    EXPECT_EQ(bi_action({145, {{1, "M"}, {3, ""}, {25, ""}}, 3}), 1);
    EXPECT_EQ(var_control_state.window_mode_words[0], 3);
    EXPECT_EQ(var_control_state.window_mode_words[1], 3);
    // Cat is accepted by slot 136 above, but slot 145 does not take it as a mode.
    EXPECT_EQ(bi_action({145, {{1, "A"}}, 1}), -1);
}

}  // namespace
