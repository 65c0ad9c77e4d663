// Debug settings, trace ranges and the signal reporter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/abort_hooks.h"
#include "core/chart.h"
#include "core/fstruct.h"
#include "interpreter/debug_trace.h"
#include "interpreter/ruleset_driver.h"

namespace {

namespace fs = std::filesystem;

// Settings and trace files are process-wide, so each test resets the settings at its start and
// closes the trace files at its end. Tests that open trace files must call enter_scratch_dir()
// first.
class DebugTraceTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        debug_settings_reset();
        // one file per test: ctest runs the tests as parallel processes
        const char *name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path = fs::path(ZK_BINARY_DIR) / (std::string("test-debug-settings-") + name + ".txt");
    }
    int read(const std::string &text)
    {
        // The stream is a temporary that is closed at the end of this statement, so the text is on
        // disk before the next line reads it.
        std::ofstream(path) << text;
        return read_debug_settings(path.c_str());
    }
    // Trace files are opened in the current directory: work in a scratch one.
    void enter_scratch_dir()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char dir[] = "/tmp/zk-trace-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        scratch = dir;
        was = fs::current_path();
        fs::current_path(scratch);
    }
    void TearDown() override
    {
        // The files are closed first, then the old directory is restored, and only then is the
        // scratch one removed. An empty scratch means the test never changed directory, and
        // nothing is deleted.
        close_trace_files();
        if (!scratch.empty()) {
            fs::current_path(was);
            fs::remove_all(scratch);
        }
    }
    fs::path path, scratch, was;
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
    ASSERT_EQ(read("ADLEVEL -3 CDBLEVEL 9 CUTON DMAP INDUSTRY TECH M JTOE OUSTY P\n"
                   "OUVOI A SKIP 5 VERBOSE 7 TEXTFILE dir/doc.txt CPRINT 3 7 200 %\n"),
              1);
    const DebugSettings &d = debug_settings;
    // Level switches are reduced to on or off: -3, 9 and, for VERBOSE, 7 all end up as 1.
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
    // CPRINT takes numbers up to the '%', and the 200 among them does not make the reading fail. A
    // keyword at the end of the text without its value does, with -1.
    EXPECT_EQ(d.transfer_print[3] + d.transfer_print[7], 2);
    EXPECT_EQ(read("ADLEVEL"), -1);
}

TEST_F(DebugTraceTest, TraceRangesAndFiles)
{
    // The '%' on the first line ends the settings, and the trace ranges follow, one to a line.
    ASSERT_EQ(read("TEXTFILE a/doc.txt %\n2-4 AM * GO +\n7 LA *\n9-8:AM +\n"), 1);
    const DebugSettings &d = debug_settings;
    ASSERT_EQ(d.range_count, 3);
    EXPECT_EQ(d.ranges[0].first, 2);
    EXPECT_EQ(d.ranges[0].last, 4);
    EXPECT_EQ(d.ranges[2].last, -1);  // a second number not above the first
    enter_scratch_dir();
    debug_settings.sentence = 3;
    EXPECT_EQ(open_trace_files("AM"), 1);
    // The name is the text file's base name without directory and extension, then the trace's
    // name, then the sentence number in three digits.
    EXPECT_STREQ(d.trace_file, "doc_AM003");
    EXPECT_EQ(d.analysis_trace, 1);
    EXPECT_EQ(open_trace_files("GO"), 1);
    EXPECT_EQ(d.generation_trace, 1);
    // Sentence 5 lies between the ranges 2-4 and 7, so no trace applies and the result is -1.
    debug_settings.sentence = 5;
    EXPECT_EQ(open_trace_files("AM"), -1);

    debug_settings_reset();
    // This read happens in the scratch directory, so the settings path has to be absolute.
    EXPECT_EQ(read("%\nAM *\n"), -100);  // a switch before the first range
    EXPECT_EQ(read("%\n3 XX *\n"), -100);
}

TEST(ReportSignal, MessagesBySignal)
{
    struct Case {
        int signal;
        const char *text;
    } cases[] = {
        {2, "interrupt\n"},
        {4, "Illegal instruction\n"},
        {8, "floating point exception\n"},
        {15, "software termination signal\n"},
        {22, "Bus error\n"},
        {11, "Other error\n"},
    };
    // The log belongs to the whole process. It is put aside here and restored at the end, because
    // report_signal closes whatever log it finds and sets it to null.
    FILE *saved = rule_run.log;
    for (const Case &c : cases) {
        rule_run.log = nullptr;
        testing::internal::CaptureStdout();
        report_signal(c.signal);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
    // The message reaches the engine log, which is then closed.
    char dir[] = "/tmp/zk-signal-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string log = std::string(dir) + "/engine.log";
    rule_run.log = std::fopen(log.c_str(), "w");
    ASSERT_NE(rule_run.log, nullptr);
    // The count is compared with its value just before the call, since the reports in the loop
    // above may already have raised it.
    int calls = abort_hook_calls;
    testing::internal::CaptureStdout();
    report_signal(8);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rule_run.log, nullptr);
    EXPECT_EQ(abort_hook_calls, calls + 1);
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "floating point exception");
    rule_run.log = saved;
    fs::remove_all(dir);
}

// A trace with a file is opened in the current directory under the text
// file's base name and written; the lexical lists are kept.
TEST_F(DebugTraceTest, TraceFilesAreOpenedAndWritten)
{
    ASSERT_EQ(read("L1DBPH 2 5 % L1XOUT 7 % TEXTFILE C:\\texts\\doc.txt %\n1-3 AM * LA + GO *\n"),
              1);
    const DebugSettings &d = debug_settings;
    EXPECT_EQ(d.lexical_phase[2] + d.lexical_phase[5], 2);
    EXPECT_EQ(d.lexical_output[7], 1);
    enter_scratch_dir();
    debug_settings.sentence = 2;
    // Asking for "LE" finds the range's LA switch, and the file name is built with LA. With '+'
    // that name is set although no file is opened.
    EXPECT_EQ(open_trace_files("LE"), 1);
    EXPECT_STREQ(d.trace_file, "doc_LA002");
    EXPECT_EQ(d.trace_out, nullptr) << "'+' traces without a file";
    EXPECT_EQ(open_trace_files("AM"), 1);
    EXPECT_STREQ(d.trace_file, "doc_AM002");
    ASSERT_NE(d.trace_out, nullptr);
    trace_write("one line\n");
    dump_current_node(nullptr);
    // Closing writes out what is still buffered, so it has to come before the file is read back.
    close_trace_files();
    std::ifstream in(scratch / "doc_AM002");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The test writes only the last two lines; the heading with the sentence number comes with the
    // opened file.
    EXPECT_EQ(text, "AM trace of sentence 2\none line\nCURRENT NODE IS NON\n");
}

// Head -> cells 1, 2; cell 2 -> cell 3.
TEST(TraceWalks, CellsChildListsAndItems)
{
    chart_reset();
    // Emptying the pool drops the lists of earlier tests. The cells refer to their child lists by
    // offset into this pool, with -1 for no list.
    value_pool.fill = 0;
    SymbolId top[] = {1, -1}, below[] = {3, -1};
    chart.cells[0] = {-1, -1, -1, -1,
                      static_cast<std::int32_t>(vp_copy_list(top) - value_pool.cells)};
    // The head's list names only cell 1. Cell 2 is reached through the link in the second field
    // here, so a walk has to follow the siblings as well as the child lists.
    chart.cells[1] = {-1, 2, 1, 0, -1};
    chart.cells[2] = {1, -1, 2, 0,
                      static_cast<std::int32_t>(vp_copy_list(below) - value_pool.cells)};
    chart.cells[3] = {-1, -1, 3, 2, -1};
    chart.cell_count = 4;
    EXPECT_EQ(trace_chart_walk_1(), 2);
    // Three cells lie below the head: 1, 2 and 3. The head itself is not counted, although
    // cell_count includes it.
    EXPECT_EQ(trace_chart_walk_2(), 3);
    EXPECT_EQ(trace_chart_walk_3(), 3);
    EXPECT_EQ(trace_hook_child(7), 7);
    EXPECT_EQ(trace_hook_cell(7), 1);
    chart_reset();
}

}  // namespace
