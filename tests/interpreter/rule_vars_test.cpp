// Position registers around the current cell, register roles and the trace
// text of an item.
#include <gtest/gtest.h>

#include "core/chart.h"
#include "core/fstruct.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"
#include "tests/interpreter/rule_test_env.h"

namespace {

TEST(RuleVars, PositionRegistersAroundTheCurrentCell)
{
    rule_env_reset();
    build_chain_chart(5);
    const struct {
        int position;
        int r30, r20, r0, r10, r40;  // the items bound, -1 unbound
    } cases[] = {
        {3, 1, 2, 3, 4, 5},
        {1, -1, -1, 1, 2, 3},
        {5, 3, 4, 5, -1, -1},
    };
    for (const auto &c : cases) {
        ruleset_driver.current_position = static_cast<std::int16_t>(c.position);
        ASSERT_EQ(load_position_registers(), 1);
        const int regs[] = {30, 20, 0, 10, 40};
        const int want[] = {c.r30, c.r20, c.r0, c.r10, c.r40};
        for (int i = 0; i < 5; ++i) {
            const VarRegister &r = var_registers[regs[i]];
            EXPECT_EQ(r.item_b, want[i]) << c.position << " register " << regs[i];
            EXPECT_EQ(r.item_a, want[i]);
            EXPECT_EQ(var_cell[regs[i]], want[i]);
            EXPECT_EQ(r.bound, want[i] == -1 ? 0 : 1);
            EXPECT_EQ(r.fs != nullptr, want[i] != -1);
        }
    }
    chart.cells[2].item = -1;
    ruleset_driver.current_position = 2;
    EXPECT_EQ(load_position_registers(), -100);
}

TEST(RuleVars, LocalRegistersAreUnboundEachCycle)
{
    rule_env_reset();
    build_chain_chart(2);
    var_register_at(55).item_b = 1;
    var_register_at(85).item_b = 1;
    ruleset_driver.current_position = 1;
    ASSERT_EQ(load_position_registers(), 1);
    EXPECT_EQ(var_registers[55].item_b, -1);
    EXPECT_EQ(var_registers[85].item_b, 1);  // kept until a control change
    reset_local_registers(3);
    EXPECT_EQ(var_registers[85].item_b, -1);
}

// Every field a writer may set, on the edges of the two local blocks and
// beside them; each unbinder unbinds its blocks whole, twice in a row (the
// second time after fresh writes), and leaves every other register alone.
TEST(RuleVars, UnbindersUnbindEveryWrittenLocalRegister)
{
    const int regs[] = {48, 49, 50, 54, 59, 60, 79, 80, 86, 89};
    const struct {
        const char *name;
        void (*unbind)();
        bool fifties, eighties;
    } cases[] = {
        {"load", [] { ASSERT_EQ(load_position_registers(), 1); }, true, false},
        {"local 3", [] { reset_local_registers(3); }, true, true},
        {"local 2", [] { reset_local_registers(2); }, true, false},
        {"all 3", [] { reset_registers(3); }, true, false},
    };
    FeatureStruct fs{};
    for (const auto &c : cases) {
        rule_env_reset();
        build_chain_chart(2);
        ruleset_driver.current_position = 1;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 10; ++i) {
                const int field = (i + round) % 4;
                VarRegister &r = var_register_at(regs[i]);
                if (field == 0)
                    r.fs = &fs;
                else if (field == 1)
                    r.item_a = 1;
                else if (field == 2)
                    r.item_b = 1;
                else
                    r.iteration = 3;
            }
            c.unbind();
            for (int n : regs) {
                const VarRegister &r = var_registers[n];
                const bool local =
                    (n >= 50 && n < 60 && c.fifties) || (n >= 80 && n < 90 && c.eighties);
                const bool unbound =
                    r.fs == nullptr && r.item_a == -1 && r.item_b == -1 && r.iteration == 0;
                EXPECT_EQ(unbound, local) << c.name << " round " << round << " register " << n;
            }
        }
    }
}

// Writes through the whole-table view count as written like single ones:
// the unbinders and the rule set start see them.
TEST(RuleVars, WholeTableWritesCountAsWritten)
{
    rule_env_reset();
    FeatureStruct fs{};
    reset_local_registers(3);
    clear_upper_registers();
    VarRegister *regs = all_var_registers_at();
    regs[54].fs = &fs;
    regs[86].iteration = 3;
    regs[150].item_b = 5;
    reset_local_registers(3);
    clear_upper_registers();
    EXPECT_EQ(var_registers[54].fs, nullptr);
    EXPECT_EQ(var_registers[86].iteration, 0);
    EXPECT_EQ(var_registers[150].item_b, -1);
}

// The start of a rule set takes the second item of every register from 101
// on back to -1, each time after fresh writes, and leaves the others and the
// other fields alone.
TEST(RuleVars, UpperRegistersLoseTheirSecondItemAtEachRuleSet)
{
    rule_env_reset();
    const int regs[] = {99, 100, 101, 150, 199};
    for (int round = 0; round < 3; ++round) {
        for (int n : regs) {
            VarRegister &r = var_register_at(n);
            r.item_a = 4;
            r.item_b = static_cast<std::int16_t>(round + 1);
        }
        clear_upper_registers();
        for (int n : regs) {
            EXPECT_EQ(var_registers[n].item_b, n > 100 ? -1 : round + 1)
                << "round " << round << " register " << n;
            EXPECT_EQ(var_registers[n].item_a, 4) << "round " << round << " register " << n;
        }
    }
}

// The start of generation takes both items of every register outside the
// local blocks to -1 and leaves the local blocks and the other fields alone;
// a later rule set start still clears the upper registers written since.
TEST(RuleVars, RegisterItemsClearedOutsideTheLocalBlocks)
{
    rule_env_reset();
    FeatureStruct fs{};
    const int regs[] = {0, 49, 50, 89, 90, 100, 101, 199};
    for (int n : regs) {
        VarRegister &r = var_register_at(n);
        r.fs = &fs;
        r.item_a = r.item_b = 3;
        r.iteration = 2;
    }
    clear_upper_registers();  // no upper register counts as written now
    clear_register_items();
    for (int n : regs) {
        const VarRegister &r = var_registers[n];
        const int want = n >= 50 && n < 90 ? 3 : -1;
        EXPECT_EQ(r.item_a, want) << "register " << n;
        EXPECT_EQ(r.item_b, want) << "register " << n;
        EXPECT_EQ(r.fs, &fs) << "register " << n;
        EXPECT_EQ(r.iteration, 2) << "register " << n;
    }
    var_register_store[150].item_b = 5;  // as a rule set's own write leaves it
    clear_upper_registers();
    EXPECT_EQ(var_registers[150].item_b, -1);
}

TEST(RuleVars, RuleVarIndex)
{
    const int cases[][2] = {{95, -1}, {90, -1}, {99, -1}, {89, 89}, {100, 100}, {0, 0}, {101, 101}};
    for (const auto &c : cases)
        EXPECT_EQ(rule_var_index(c[0]), c[1]) << c[0];
}

TEST(RuleVars, ItemHeadText)
{
    rule_env_reset();
    build_chain_chart(1);
    EXPECT_STREQ(item_head_text(-1), "non");
    EXPECT_STREQ(item_head_text(0), "non");  // no structure
    EXPECT_STREQ(item_head_text(1), "non");  // no EKEY1 or SPL
}

}  // namespace
