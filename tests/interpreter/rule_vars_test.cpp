// Position registers around the current cell, register roles and the trace
// text of an item.
#include <gtest/gtest.h>

#include "core/chart.h"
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
