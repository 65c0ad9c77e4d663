// Debug settings, trace ranges and the signal reporter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "interpreter/debug_trace.h"

namespace {

namespace fs = std::filesystem;

// Every test starts from reset global debug_settings and goes through read(), which both rewrites
// the test's file and parses it.
class DebugTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        debug_settings_reset();
        // one file per test: ctest runs the tests as parallel processes
        const char *name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path = fs::path(ZK_BINARY_DIR) / (std::string("test-debug-settings-") + name + ".txt");
    }
    // The stream is a temporary, so the file is flushed and closed at the end of that statement,
    // before read_debug_settings opens the same path.
    int read(const std::string &text)
    {
        std::ofstream(path) << text;
        return read_debug_settings(path.c_str());
    }
    fs::path path;
};

TEST_F(DebugTraceTest, SwitchesAreOffUntilSet)
{
    EXPECT_EQ(debug_settings.analysis_debug_level, 0);
    EXPECT_EQ(debug_settings.generation_trace, 0);
    EXPECT_EQ(debug_settings.direction, 2);
    EXPECT_EQ(read_debug_settings("/nonexistent/debug"), -1);
}

TEST_F(DebugTraceTest, SettingsByToken)
{
    // Numbers are not stored as written: -3, 9 and 7 after ADLEVEL, CDBLEVEL and VERBOSE all come
    // out as 1 below.
    ASSERT_EQ(read("ADLEVEL -3 CDBLEVEL 9 CUTON DMAP INDUSTRY TECH M JTOE OUSTY P\n"
                   "OUVOI A SKIP 5 VERBOSE 7 TEXTFILE dir/doc.txt CPRINT 3 7 200 %\n"),
              1);
    const DebugSettings &d = debug_settings;
    EXPECT_EQ(d.analysis_debug_level, 1);
    EXPECT_EQ(d.transfer_debug_level, 1);
    EXPECT_EQ(d.cut_switch, 1);
    EXPECT_EQ(d.symbols_built_in, 1);
    EXPECT_EQ(d.genre, 1);
    EXPECT_EQ(d.direction, 1);
    EXPECT_EQ(d.style, 1);
    EXPECT_EQ(d.voice, 3);
    EXPECT_EQ(d.sk_switch, 0);
    EXPECT_EQ(d.verbose, 1);
    EXPECT_STREQ(d.text_file, "dir/doc.txt");
    EXPECT_EQ(d.transfer_print[3] + d.transfer_print[7], 2);
    // A keyword at the end of the file without its value gives -1, the same result as a file that
    // cannot be opened.
    EXPECT_EQ(read("ADLEVEL"), -1);
}

TEST_F(DebugTraceTest, TraceRangesAndFiles)
{
    ASSERT_EQ(read("TEXTFILE a/doc.txt %\n2-4 AM * GO +\n7 LA *\n9-8:AM +\n"), 1);
    const DebugSettings &d = debug_settings;
    ASSERT_EQ(d.range_count, 3);
    EXPECT_EQ(d.ranges[0].first, 2);
    EXPECT_EQ(d.ranges[0].last, 4);
    EXPECT_EQ(d.ranges[2].last, -1);  // a second number not above the first
    // Sentence 3 lies in the range 2-4, which lists both AM and GO, so both calls succeed. The
    // trace name drops the directory and extension of TEXTFILE and pads the number: a/doc.txt
    // gives doc_AM003.
    debug_settings.sentence = 3;
    EXPECT_EQ(open_trace_files("AM"), 1);
    EXPECT_STREQ(d.trace_file, "doc_AM003");
    EXPECT_EQ(d.analysis_trace, 1);
    EXPECT_EQ(open_trace_files("GO"), 1);
    EXPECT_EQ(d.generation_trace, 1);
    // Sentence 5 falls between the range 2-4 and the entry for 7, so no AM file is opened.
    debug_settings.sentence = 5;
    EXPECT_EQ(open_trace_files("AM"), -1);

    debug_settings_reset();
    EXPECT_EQ(read("%\nAM *\n"), -100);  // a switch before the first range
    // Here a range does come first, so it is the unknown switch XX that is refused.
    EXPECT_EQ(read("%\n3 XX *\n"), -100);
}

TEST(ReportSignal, MessagesBySignal)
{
    struct Case {
        int signal;
        const char *text;
    } cases[] = {
        {2, "interrupt\n"},    {4, "Illegal instruction\n"}, {8, "floating point exception\n"},
        {15, "software termination signal\n"}, {22, "Bus error\n"}, {11, "Other error\n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        report_signal(c.signal, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
}

} // namespace
