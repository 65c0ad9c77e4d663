/*
 * Calls each listed builtin once as a condition and once as an action, and requires the answer 1
 * and one fixed printed line both times. Printed text is taken with gtest's stdout capture, so a
 * call sits between the start of a capture and the read that ends it. A second test checks the
 * start stub in the same way, then some hooks and pipe functions that print nothing it looks at.
 */
#include "bi_test_env.h"

#include "builtins/stub_routines.h"
#include "core/abort_hooks.h"
#include "interpreter/builtin_slots.h"

#include <gtest/gtest.h>

namespace {

struct StubRow {
    int slot;
    const char *line;
};

// The spacing around the parentheses differs between rows and is part of the expected bytes:
// lsegett has no space before the closing tildes, mset has three. Evening out the columns would
// make rows fail.
const StubRow stubs[] = {
    {builtin_slot_of("lnntbl"), "~~~~~ dummy lnntbl   () ~~~~\n"},
    {builtin_slot_of("lnvtbl"), "~~~~~ dummy lnvtbl   () ~~~~\n"},
    {builtin_slot_of("lvvtbl"), "~~~~~ dummy lvvtbl   () ~~~~\n"},
    {builtin_slot_of("lsegett"), "~~~~~ dummy lsegett()~~~~\n"},
    {builtin_slot_of("la1tbl"), "~~~~~ dummy la1tbl   () ~~~~\n"},
    {builtin_slot_of("lsposn"), "~~~~~ dummy lsposn() ~~~~\n"},
    {builtin_slot_of("aypnt"), "~~~~~ dummy aypnt () ~~~~\n"},
    {builtin_slot_of("lrntbl"), "~~~~~ dummy lrntbl   () ~~~~\n"},
    {builtin_slot_of("lsdsle"), "~~~~~ dummy lsdsle() ~~~~\n"},
    {builtin_slot_of("lsduni"), "~~~~~ dummy lsduni() ~~~~\n"},
    {builtin_slot_of("ln0tbl"), "~~~~~ dummy ln0tbl   () ~~~~\n"},
    {builtin_slot_of("lv0tbl"), "~~~~~ dummy lv0tbl   () ~~~~\n"},
    {builtin_slot_of("lnmtbl"), "~~~~~ dummy lnmtbl   () ~~~~\n"},
    {builtin_slot_of("la0tbl"), "~~~~~ dummy la0tbl   () ~~~~\n"},
    {builtin_slot_of("lsddel"), "~~~~~ dummy lsddel() ~~~~\n"},
    {builtin_slot_of("lsdnum"), "~~~~~ dummy lsdnum() ~~~~\n"},
    {builtin_slot_of("la2tbl"), "~~~~~ dummy la2tbl   () ~~~~\n"},
    {builtin_slot_of("lsschk"), "~~~~~ dummy lsschk() ~~~~\n"},
    {builtin_slot_of("lsddl1"), "~~~~~ dummy lsddl1() ~~~~\n"},
    {builtin_slot_of("agetp"), "~~~~~ dummy agetp () ~~~~\n"},
    {builtin_slot_of("ls1cut"), "~~~~~ dummy ls1cut() ~~~~\n"},
    {builtin_slot_of("ls2lik"), "~~~~~ dummy ls2lik() ~~~~\n"},
    {builtin_slot_of("lsdgvl"), "~~~~~ dummy lsdgvl() ~~~~\n"},
    {builtin_slot_of("lsrasd"), "~~~~~ dummy lsrasd() ~~~~\n"},
    {builtin_slot_of("wdxlen"), "~~~~~ dummy wdxlen() ~~~~\n"},
    {builtin_slot_of("Ptabun"), "~~~~~ dummy Ptabun   () ~~~~\n"},
    {builtin_slot_of("acmbg"), "~~~~~ dummy acmbg () ~~~~\n"},
    {builtin_slot_of("catflag"), "~~~~~ dummy catflag  () ~~~~\n"},
    {builtin_slot_of("uvoice"), "~~~~~ dummy uvoice   () ~~~~\n"},
    {builtin_slot_of("cptree"), "~~~~~ dummy cptree() ~~~~\n"},
    {builtin_slot_of("mset"), "~~~~~ dummy mset()   ~~~~\n"},
    {builtin_slot_of("rcpdsbind"), "~~~~~ dummy rcpdsbind() ~~~~\n"},
    {builtin_slot_of("lcpdsbind"), "~~~~~ dummy lcpdsbind() ~~~~\n"},
    {builtin_slot_of("adetinf"), "~~~~~ dummy adetinf  () ~~~~\n"},
    {builtin_slot_of("ap02ini"), "~~~~~ dummy ap02ini  () ~~~~\n"},
    {builtin_slot_of("setcp"), "~~~~~ dummy setcp    () ~~~~\n"},
    {builtin_slot_of("vinfo"), "~~~~~ dummy vinfo    () ~~~~\n"},
    {builtin_slot_of("puncnum"), "~~~~~ dummy puncnum  () ~~~~\n"},
};

TEST(StubRoutines, EachPrintsItsLineOnceAndAnswersOne)
{
    bi_env_reset();
    for (const StubRow &s : stubs) {
        BiCall call{s.slot, {}, 0};
        testing::internal::CaptureStdout();
        // The answer is kept in a variable so that the capture ends before any expectation runs.
        // gtest reports failures on stdout too, and a report made during the capture would end up
        // in the printed text.
        int cond = bi_condition(call);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(cond, 1) << s.slot;
        EXPECT_EQ(printed, s.line) << s.slot;
        testing::internal::CaptureStdout();
        EXPECT_EQ(bi_action(call), 1) << s.slot;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), s.line) << s.slot;
    }
}

TEST(StubRoutines, StartStubAndHooks)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(p_init(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "~~~~~ dummy p_init() ~~~~\n");
    // The result of the first hook is passed on to the second. No result is checked, so the calls
    // only have to return.
    abort_hook_2(abort_hook_1(15));
    abort_hook_3();
    // No pipe is opened, even for an ordinary command and mode, and closing must accept the null
    // pointer that callers then hold.
    EXPECT_EQ(open_command_pipe("date", "r"), nullptr);
    close_command_pipe(nullptr);
}

}  // namespace
