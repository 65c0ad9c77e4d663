// The rule-set driver over test grammars: every change-jump mode with its
// return block, calls between rule sets, the cycle cap and the rule list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/chart.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"
#include "platform/message_box.h"
#include "tests/interpreter/rule_test_env.h"

namespace {

class Driver : public ::testing::Test {
  protected:
    void SetUp() override
    {
        rule_env_reset();
        build_chain_chart(5);
        box_reset();
        box_set_echo(0);
    }

    // Runs one module as rule-set slot 0 from the first cell.
    int run(ModuleImage *image)
    {
        EXPECT_EQ(link_rule_module(image, &ruleset_driver.slots[0]), 1);
        ruleset_driver.list.offsets[0] = 0;
        ruleset_driver.list.offsets[1] = -1;
        ruleset_driver.current_position = 1;
        ruleset_driver.call_depth = 0;
        return run_rule_set(0);
    }

    // Writes a rule list into a fresh engine directory.
    std::string rule_list(const std::string &text)
    {
        // one folder per test: ctest runs the tests as parallel processes
        std::string dir = std::string(ZK_BINARY_DIR) + "/test-ruleset-dir-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("mkdir -p " + dir).c_str());
        std::ofstream(dir + "/QSETF") << text;
        return dir;
    }
};

struct ModeCase {
    const char *name;
    ModuleImage *image;
    std::vector<int> log;
};

TEST_F(Driver, ChangeJumpModes)
{
    const ModeCase cases[] = {
        {"0 restart at the root", &zr_image_mode_restart, {1, 2}},
        {"1 resume at the next sibling", &zr_image_mode_resume, {1, 2}},
        {"2 jump to entry from start", &zr_image_mode_jump, {1, 3}},
        {"3 push, resume, pop to the return block's node", &zr_image_mode_push_resume, {1, 2, 3}},
        {"4 push, jump from the module head, pop to a resume point",
         &zr_image_mode_push_jump,
         {1, 2, 3}},
        {"7 acts as 4", &zr_image_mode_push_n, {1, 2, 3}},
    };
    for (const ModeCase &c : cases) {
        SetUp();
        EXPECT_EQ(run(c.image), 1) << c.name;
        EXPECT_EQ(rule_test.log, c.log) << c.name;
        EXPECT_EQ(ruleset_driver.call_depth, 0) << c.name;
    }
}

TEST_F(Driver, PopWithoutPushFails) { EXPECT_EQ(run(&zr_image_mode_pop_unpushed), -100); }

TEST_F(Driver, CycleCapEndsAnEndlessRuleSet)
{
    // Five cells and factor 100: the 1000th cycle fails.
    EXPECT_EQ(run(&zr_image_endless), -100);
    EXPECT_EQ(ruleset_driver.cycles, 1000);
    EXPECT_EQ(rule_test.log.size(), 1000u);
}

TEST_F(Driver, MergeWithoutRestartTakesEffectInsertIsDropped)
{
    EXPECT_EQ(run(&zr_image_merge_restart), 1);
    EXPECT_EQ(rule_test.log, (std::vector<int>{1}));
    // 1-2-3-4-5 merged 2..3 keeping 3; the insert never happened.
    EXPECT_EQ(chart.cells[1].next, 3);
    EXPECT_EQ(chart.cells[3].previous, 1);
    EXPECT_EQ(chart.cell_count, 6);
    EXPECT_EQ(ruleset_driver.current_position, 3);
}

TEST_F(Driver, CallOfAnotherRuleSetReturnsOnItsEndFlag)
{
    rule_modules.images[module_name_index("C1B01.X")] = &zr_image_call_main;
    rule_modules.images[module_name_index("C1B02.X")] = &zr_image_call_callee;
    ASSERT_EQ(load_rule_list(rule_list("C1B01.X\nC1B02.X NE\n").c_str()), 1);
    EXPECT_EQ(run_rule_sets(), 1);
    EXPECT_EQ(rule_test.log, (std::vector<int>{1, 2, 3}));
}

TEST_F(Driver, RuleListMarksAndRuns)
{
    for (const char *n : {"C1B01.X", "C1B02.X", "C1B03.X"})
        rule_modules.images[module_name_index(n)] = &zr_image_single;
    ASSERT_EQ(load_rule_list(rule_list("/* three slots */ C1B01.X C1B02.X NE\r\nC1B03.X").c_str()),
              1);
    EXPECT_EQ(ruleset_driver.list.offsets[3], -1);
    EXPECT_EQ(ruleset_driver.list.not_executed[1], -1);
    EXPECT_EQ(run_rule_sets(), 1);
    EXPECT_EQ(rule_test.log, (std::vector<int>{7, 7}));
}

// The rule sets load the position registers at their first match, traced
// or not: a first cell without its item fails the sentence either way.
TEST_F(Driver, ARuleSetStartingAtACellWithoutItsItemFails)
{
    rule_modules.images[module_name_index("C1B01.X")] = &zr_image_single;
    ASSERT_EQ(load_rule_list(rule_list("C1B01.X\n").c_str()), 1);
    chart.cells[1].item = -1;
    for (int traced = 0; traced < 2; ++traced) {
        ruleset_driver.trace_slot[0] = static_cast<std::uint8_t>(traced);
        rule_test.log.clear();
        EXPECT_EQ(run_rule_sets(), -100) << traced;
        EXPECT_TRUE(rule_test.log.empty()) << traced;
    }
}

TEST_F(Driver, RuleListLimitsAndErrors)
{
    rule_modules.images[module_name_index("C1B01.X")] = &zr_image_single;
    std::string names99, names100;
    for (int i = 0; i < 99; ++i)
        names99 += "C1B01.X\n";
    names100 = names99 + "C1B01.X\n";
    struct Case {
        std::string text;
        int result;
        const char *box;
    } cases[] = {
        {names99, 1, nullptr},
        {names100, -100, "rulenameset open error"},
        {"C1B01.X\nNOSUCH.X\n", -100, "ruleload error (NOSUCH.X)"},
        {"C1B01.X\nC1B02.X\n", -100,
         "ruleload error (C1B02.X)"},  // a name without a compiled module
    };
    for (const Case &c : cases) {
        SetUp();
        rule_modules.images[module_name_index("C1B01.X")] = &zr_image_single;
        rule_modules.images[module_name_index("C1B02.X")] = nullptr;  // as if not compiled in
        EXPECT_EQ(load_rule_list(rule_list(c.text).c_str()), c.result) << c.text.size();
        if (c.box) {
            ASSERT_NE(box_last(), nullptr);
            EXPECT_STREQ(box_last()->text, c.box);
        }
    }
}

TEST_F(Driver, MissingRuleListReportsIt)
{
    EXPECT_EQ(load_rule_list((std::string(ZK_BINARY_DIR) + "/no-such-dir").c_str()), -100);
    ASSERT_NE(box_last(), nullptr);
    EXPECT_STREQ(box_last()->text, "QSETF open error");
}

}  // namespace
