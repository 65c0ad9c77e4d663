// The promises of the built-in table, checked in the sanitizer build: a
// routine declared a reader that writes, or a link-keeper that moves a
// link, stops the program with the routine's name.  Elsewhere the checks
// are compiled out and these tests skip.
#include <gtest/gtest.h>

#include <cstdint>

#include "builtins/slot_table.h"
#include "core/chart.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/builtin_slots.h"
#include "interpreter/promise_checks.h"
#include "interpreter/rule_vars.h"

namespace {

constexpr int equal_slot = builtin_slot_of("bi_val_equal");    // declared READS
constexpr int concat_slot = builtin_slot_of("bi_str_concat");  // declared LINKS

std::int16_t daughters[2][3] = {{2, 0, 0}, {3, 0, 0}};

// Fresh pools, registers 1 and 2 holding empty structures, two constituents
// with daughters, and the table as ZK_BUILTIN_SLOTS makes it.
void reset()
{
    ASSERT_EQ(sym_init_preset(), 1);
    fs_pools_clear();
    rule_vars_reset();
    chart_reset();
    for (int r : {1, 2}) {
        var_register_at(r).fs = fs_new();
        var_register_at(r).item_a = var_register_at(r).item_b = 1;
        var_register_at(r).bound = 1;
    }
    chart.item_count = 2;
    chart.items[0].daughters = daughters[0];
    chart.items[1].daughters = daughters[1];
    init_builtin_table(fill_builtin_slots);
}

// Two register arguments without paths, both inputs: the reader's form.
const std::uint8_t two_inputs[] = {2, 2, 1, 0, 2, 0};

std::int32_t writes_a_register(BuiltinArgs *)
{
    var_register_at(5).item_a = 7;
    return 1;
}

std::int32_t writes_a_value(BuiltinArgs *a)
{
    FeatureNode *n = fs_node_make(0, nullptr);
    static_cast<FeatureStruct *>(a->value[0])->heads[0] = n;
    return 1;
}

std::int32_t moves_a_link(BuiltinArgs *)
{
    daughters[1][0] = 2;
    return 1;
}

std::int32_t keeps_everything(BuiltinArgs *) { return -1; }

// The planted faults: each routine is put in a slot whose row makes the
// promise it breaks, as a mistaken row would.
TEST(PromiseChecksDeathTest, ABrokenPromiseStopsNamingTheRoutine)
{
    if (!promise_checks_on())
        GTEST_SKIP() << "promises are checked in the sanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int slot;
        BuiltinRoutine routine;
        const char *message;
    } cases[] = {
        {equal_slot, writes_a_register,
         "promise broken: bi_val_equal \\(slot 7\\), declared read-only, changed a register"},
        {equal_slot, writes_a_value,
         "bi_val_equal \\(slot 7\\), declared read-only, changed a pool"},
        {concat_slot, moves_a_link,
         "promise broken: bi_str_concat \\(slot 23\\), declared link-keeping, changed a link"},
    };
    for (const auto &c : cases) {
        EXPECT_DEATH(
            {
                reset();
                set_builtin_routine(c.slot, c.routine);
                define_reader(c.slot == equal_slot ? c.slot : -1);
                define_link_keeper(c.slot == concat_slot ? c.slot : -1);
                call_builtin(c.slot, two_inputs);
            },
            c.message);
    }
}

// Kept promises pass, and a routine the table did not declare (a test's own
// in the slot) is not held to the row's promise.
TEST(PromiseChecks, KeptPromisesAndUndeclaredRoutinesPass)
{
    reset();
    // The table's own routines keep their promises (or the call stops).
    EXPECT_NE(call_builtin(equal_slot, two_inputs), BI_FATAL);
    call_builtin(concat_slot, two_inputs);
    set_builtin_routine(equal_slot, keeps_everything);
    define_reader(equal_slot);
    EXPECT_EQ(call_builtin(equal_slot, two_inputs), -1);
    set_builtin_routine(equal_slot, writes_a_register);  // not the declared routine
    EXPECT_EQ(call_builtin(equal_slot, two_inputs), 1);
    EXPECT_EQ(var_registers[5].item_a, 7);
}

TEST(PromiseChecks, TheSanitizerBuildChecks)
{
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(promise_checks_on());
    EXPECT_TRUE(invariant_checks_on());
#else
    GTEST_SKIP() << "not the sanitizer build";
#endif
}

}  // namespace
