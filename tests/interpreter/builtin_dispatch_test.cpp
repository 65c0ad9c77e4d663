// The built-in table's declarations that let callers skip work: a reader
// stays one only for the routine it was declared with and for calls whose
// arguments are all inputs.
#include <gtest/gtest.h>

#include "interpreter/builtin_dispatch.h"

namespace {

std::int32_t t_reads(BuiltinArgs *) { return 1; }
std::int32_t t_writes(BuiltinArgs *) { return 1; }

TEST(BuiltinDispatch, AReaderIsKnownByItsRoutineAndTheCallsForm)
{
    init_builtin_table(nullptr);
    set_builtin_routine(30, t_reads);
    DecodedInstr test = {};
    test.args = {nullptr, nullptr, 2, 2};
    test.slot = 30;
    DecodedInstr with_output = test;
    with_output.args.n_in = 1;
    EXPECT_FALSE(call_only_reads(&test)) << "not declared";
    define_reader(30);
    EXPECT_TRUE(call_only_reads(&test));
    EXPECT_FALSE(call_only_reads(&with_output)) << "a call with an output writes it";
    set_builtin_routine(30, t_writes);
    EXPECT_FALSE(call_only_reads(&test)) << "another routine in the slot";
    set_builtin_routine(30, t_reads);
    init_builtin_table(nullptr);
    set_builtin_routine(30, t_reads);
    EXPECT_FALSE(call_only_reads(&test)) << "a fresh table declares nothing";
    define_reader(BUILTIN_SLOTS);  // beyond the table: ignored
}

}  // namespace
