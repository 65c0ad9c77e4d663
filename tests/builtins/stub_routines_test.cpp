#include "bi_test_env.h"

#include "builtins/stub_routines.h"
#include "core/abort_hooks.h"

#include <gtest/gtest.h>

namespace {

struct StubRow {
    int slot;
    const char *line;
};

const StubRow stubs[] = {
    {16, "~~~~~ dummy lnntbl   () ~~~~\n"},
    {17, "~~~~~ dummy lnvtbl   () ~~~~\n"},
    {18, "~~~~~ dummy lvvtbl   () ~~~~\n"},
    {39, "~~~~~ dummy lsegett()~~~~\n"},
    {42, "~~~~~ dummy la1tbl   () ~~~~\n"},
    {44, "~~~~~ dummy lsposn() ~~~~\n"},
    {52, "~~~~~ dummy aypnt () ~~~~\n"},
    {54, "~~~~~ dummy lrntbl   () ~~~~\n"},
    {69, "~~~~~ dummy lsdsle() ~~~~\n"},
    {70, "~~~~~ dummy lsduni() ~~~~\n"},
    {75, "~~~~~ dummy ln0tbl   () ~~~~\n"},
    {76, "~~~~~ dummy lv0tbl   () ~~~~\n"},
    {78, "~~~~~ dummy lnmtbl   () ~~~~\n"},
    {79, "~~~~~ dummy la0tbl   () ~~~~\n"},
    {98, "~~~~~ dummy lsddel() ~~~~\n"},
    {103, "~~~~~ dummy lsdnum() ~~~~\n"},
    {104, "~~~~~ dummy la2tbl   () ~~~~\n"},
    {123, "~~~~~ dummy lsschk() ~~~~\n"},
    {127, "~~~~~ dummy lsddl1() ~~~~\n"},
    {134, "~~~~~ dummy agetp () ~~~~\n"},
    {140, "~~~~~ dummy ls1cut() ~~~~\n"},
    {141, "~~~~~ dummy ls2lik() ~~~~\n"},
    {149, "~~~~~ dummy lsdgvl() ~~~~\n"},
    {194, "~~~~~ dummy lsrasd() ~~~~\n"},
    {195, "~~~~~ dummy wdxlen() ~~~~\n"},
    {209, "~~~~~ dummy Ptabun   () ~~~~\n"},
    {215, "~~~~~ dummy acmbg () ~~~~\n"},
    {229, "~~~~~ dummy catflag  () ~~~~\n"},
    {232, "~~~~~ dummy uvoice   () ~~~~\n"},
    {278, "~~~~~ dummy cptree() ~~~~\n"},
    {279, "~~~~~ dummy mset()   ~~~~\n"},
    {317, "~~~~~ dummy rcpdsbind() ~~~~\n"},
    {318, "~~~~~ dummy lcpdsbind() ~~~~\n"},
    {337, "~~~~~ dummy adetinf  () ~~~~\n"},
    {340, "~~~~~ dummy ap02ini  () ~~~~\n"},
    {343, "~~~~~ dummy setcp    () ~~~~\n"},
    {344, "~~~~~ dummy vinfo    () ~~~~\n"},
    {346, "~~~~~ dummy puncnum  () ~~~~\n"},
};

TEST(StubRoutines, EachPrintsItsLineOnceAndAnswersOne)
{
    bi_env_reset();
    for (const StubRow &s : stubs) {
        BiCall call{s.slot, {}, 0};
        testing::internal::CaptureStdout();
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
    abort_hook_2(abort_hook_1(15));
    abort_hook_3();
    EXPECT_EQ(open_command_pipe("date", "r"), nullptr);
    close_command_pipe(nullptr);
}

} // namespace
