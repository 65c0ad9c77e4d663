// Engine start-up: settings lookup, directory limits, error words and
// messages; the outcome log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fstruct.h"
#include "core/symbols.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace {

// The engine, request and message box states are global, so each test resets them. Echo is off,
// and messages are read back through last_box().
class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        lifecycle_reset();
        request_reset();
        box_reset();
        box_set_echo(0);
    }
    // Clears the setting that the first test writes, so that it does not reach a later test.
    void TearDown() override
    {
        profile_write_string("ZEMBRIK/EJ", "KEJ", nullptr, "DORUVURO.INI");
        box_reset();
    }
    // Returns a copy, so the text stays valid after a box_reset; no message gives an empty string.
    static std::string last_box() { return box_last() ? box_last()->text : ""; }
};

TEST_F(LifecycleTest, SettingsFileMustNameTheEngineDirectory)
{
    // The cast gives both elements the type const char *, without which the list has no single
    // type. A null value stands for a missing entry.
    for (const char *value : {"DEFAULT", static_cast<const char *>(nullptr)}) {
        profile_write_string("ZEMBRIK/EJ", "KEJ", value, "DORUVURO.INI");
        // Drops the message of the round before, so each value must raise its own.
        box_reset();
        box_set_echo(0);
        EXPECT_EQ(engine_start(), -100);
        EXPECT_EQ(last_box(), "INIファイル検索エラー");
    }
}

TEST_F(LifecycleTest, DirectoryLengthLimits)
{
    // 94 is one more than the length DictionaryPathsInTheEngineDirectory uses. All these lengths
    // give the same error words, and the start ends before the analysis step is marked as done.
    struct Case {
        int length;
        int first, second;
    } cases[] = {
        {94, 996, 996}, {150, 996, 996}, {199, 996, 996}, {200, 996, 996}, {5000, 996, 996},
    };
    for (const Case &c : cases) {
        std::string dir(c.length, 'd');
        testing::internal::CaptureStdout();
        EXPECT_EQ(engine_start_in(dir.c_str()), -100) << c.length;
        testing::internal::GetCapturedStdout();
        EngineErrorWords e = engine_error_words();
        EXPECT_EQ(e.first, c.first) << c.length;
        EXPECT_EQ(e.second, c.second) << c.length;
        EXPECT_EQ(engine_state.steps_done & STEP_ANALYSIS, 0) << c.length;
    }
}

TEST_F(LifecycleTest, DictionaryPathsInTheEngineDirectory)
{
    // The result of the start is not checked: the paths and the directory step are already set
    // even if a later step fails.
    std::string dir(93, 'd');
    engine_start_in(dir.c_str());
    EXPECT_EQ(std::string(engine_dicset.path[0]), dir + "/EJKDIC");
    EXPECT_EQ(std::string(engine_dicset.path[1]), dir + "/EJIDIC");
    for (int i = 2; i < DICSET_PATHS; ++i)
        EXPECT_STREQ(engine_dicset.path[i], "");
    EXPECT_NE(engine_state.steps_done & STEP_ENGINE_DIR, 0);
}

// Start-up failures of the analysis module, on engine directories that lack
// its tables or the system dictionaries.
TEST_F(LifecycleTest, AnalysisStartFailures)
{
    namespace fs = std::filesystem;
    // a folder of its own: the other tests keep theirs under test-lifecycle
    fs::path base = fs::path(ZK_BINARY_DIR) / "test-lifecycle" / "start-failures";
    // The empty directory fails at the tables. The other has AEMAT.F, gets past that point and
    // fails at the dictionaries. The error words are equal, so only the message tells the two
    // apart.
    fs::path empty = base / "empty", nodics = base / "nodics";
    fs::remove_all(base);
    fs::create_directories(empty);
    fs::create_directories(nodics);
    fs::path emat = fs::path(ZK_ENGINE_DIR_DEFAULT) / "AEMAT.F";
    ASSERT_TRUE(fs::exists(emat));
    fs::copy_file(emat, nodics / "AEMAT.F");
    struct Case {
        fs::path dir;
        int first, second;
        const char *box;
    } cases[] = {
        {empty, 999, 996, "形態素解析初期化エラー"},
        {nodics, 999, 996, "基本辞書のオープンエラー"},
    };
    for (const Case &c : cases) {
        box_reset();
        box_set_echo(0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(engine_start_in(c.dir.c_str()), -100) << c.dir;
        testing::internal::GetCapturedStdout();
        EngineErrorWords e = engine_error_words();
        EXPECT_EQ(e.first, c.first) << c.dir;
        EXPECT_EQ(e.second, c.second) << c.dir;
        EXPECT_EQ(last_box(), c.box) << c.dir;
        // Called after a failed start as well, so that the next case begins with a stopped engine.
        engine_stop();
    }
}

// Until the sentence analysis is in the tree every sentence fails there:
// the outcome, the error words, the failure text and the pool reset.
TEST_F(LifecycleTest, SentenceFailingInAnalysis)
{
    sym_init_preset();
    fs_pools_clear();
    reset_engine_tables();
    // The marks have to be saved after the preset symbols and before the temporary one: ids from
    // the mark on are what the end of a sentence drops.
    pool_marks_save(&pool_marks);
    // The second round shows that the pools are usable after the reset and that the name can be
    // interned again.
    for (int round = 0; round < 2; ++round) {
        SymbolId temp = -1;
        ASSERT_GE(sym_intern("made_by_the_last_sentence", &temp), 0);
        char sentence[] = "This is a pen.";
        char out[SOURCE_TEXT_SIZE] = "";
        int out_length = 0, first = 0, second = 0;
        // 14 is the length of "This is a pen." without its closing zero.
        EXPECT_EQ(translate_sentence(2, 0, 0, 0, 14, sentence, &out_length, out, &first, &second),
                  -3);
        EXPECT_EQ(first, 999);
        EXPECT_EQ(second, 11);
        EXPECT_STREQ(out, "解析不能");
        // Four characters of two bytes each, as in Shift-JIS.
        EXPECT_EQ(out_length, 8);
        SymbolId again = -1;
        EXPECT_LT(sym_lookup("made_by_the_last_sentence", &again), 0);
        EXPECT_EQ(sym_table.next_id, pool_marks.next_id);
    }
    EXPECT_EQ(engine_state.outcomes.counters[OUTCOME_ANALYSIS_FAILED], 2);
}

TEST_F(LifecycleTest, FailedSentenceAnswersItsEnglishText)
{
    sym_init_preset();
    fs_pools_clear();
    reset_engine_tables();
    pool_marks_save(&pool_marks);
    std::vector<unsigned char> rec(8192);
    tagrecord_init(rec.data());
    const char text[] = "This is a pen. ";
    // sizeof counts the closing zero, so 16 bytes go in for 15 characters, the trailing blank
    // included.
    tagrecord_append(rec.data(), 8192, TAG_GENBUN, reinterpret_cast<const unsigned char *>(text),
                     sizeof text);
    // The request itself succeeds although the sentence fails; the failure shows only in the
    // TRFLAG entry.
    ASSERT_EQ(translate_request(rec.data(), 8192), 1);
    int len = 0;
    const unsigned char *flag = tagrecord_find(rec.data(), TAG_TRFLAG, &len);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag[6], 0x21);
    const unsigned char *yak = tagrecord_find(rec.data(), TAG_YAKUBUN, &len);
    ASSERT_NE(yak, nullptr);
    // The entry's text starts three bytes in, and it is the English input unchanged.
    EXPECT_STREQ(reinterpret_cast<const char *>(yak + 3), text);
    EXPECT_EQ(tagrecord_find(rec.data(), TAG_GKEITAI, &len), nullptr);
}

// An engine directory of the built tables with empty system dictionaries.
std::filesystem::path startable_dir(const char *name)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::path(ZK_BINARY_DIR) / "test-lifecycle" / name;
    // StartupFailureTable asks for the same name in every case, and copy_file would throw on files
    // left from the case before.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto &e : fs::directory_iterator(ZK_ENGINE_DIR_DEFAULT)) {
        std::string name = e.path().filename().string();
        // rfind with position 0 tests for a prefix. Files beginning with EJKDIC. or EJIDIC. are
        // skipped, so the dictionaries created below do not mix with built ones.
        if (e.is_regular_file() && name.rfind("EJKDIC.", 0) != 0 && name.rfind("EJIDIC.", 0) != 0)
            fs::copy_file(e.path(), dir / e.path().filename());
    }
    create_dictionary((dir / "EJKDIC").c_str(), "EJ", '2', 3);
    create_dictionary((dir / "EJIDIC").c_str(), "EJ", '1', 3);
    return dir;
}

// Mode "w" empties an existing file, so this also replaces a table copied from the built
// directory; an empty text leaves an empty file.
void write_file(const std::filesystem::path &path, const char *text)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
}

// The start-up failure table from the rule list on; the analysis module's
// rows are AnalysisStartFailures.
TEST_F(LifecycleTest, StartupFailureTable)
{
    namespace fs = std::filesystem;
    // The second error word separates the stages: 995 for the rule list, 994 for the generation
    // files. The box is the last message only, so the more specific one that load_generation_files
    // raises, such as for a missing RSETF, is not seen here.
    struct Case {
        const char *what;
        const char *file;  // a file to write (or remove, with text none)
        const char *text;
        int result, first, second;
        const char *box;
    } cases[] = {
        {"everything in place", "QSETF", "", 1, 0, 0, ""},
        {"no rule list", "QSETF", nullptr, -100, 999, 995, "構文解析初期化エラー"},
        {"rule list naming no module", "QSETF", "NOSUCH.X\n", -100, 999, 995,
         "構文解析初期化エラー"},
        {"no rule groups", "RSETF", nullptr, -100, 999, 994, "構文生成初期化エラー"},
        {"bad rule groups", "RSETF", "10 XX\n", -100, 999, 994, "構文生成初期化エラー"},
        {"bad conjugation table", "SINF.F", "K!a%", -100, 999, 994, "構文生成初期化エラー"},
        {"no AFUK.F", "AFUK.F", nullptr, -100, 999, 994, "構文生成初期化エラー"},
    };
    for (const Case &c : cases) {
        fs::path dir = startable_dir("table");
        // An empty rule list is enough for a start. It is written before the case's own change, so
        // that the cases about QSETF can replace or remove it.
        write_file(dir / "QSETF", "");
        if (c.text)
            write_file(dir / c.file, c.text);
        else
            fs::remove(dir / c.file);
        box_reset();
        box_set_echo(0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(engine_start_in(dir.c_str()), c.result) << c.what;
        std::string out = testing::internal::GetCapturedStdout();
        EngineErrorWords e = engine_error_words();
        EXPECT_EQ(e.first, c.first) << c.what;
        EXPECT_EQ(e.second, c.second) << c.what;
        EXPECT_EQ(last_box(), c.box) << c.what;
        if (c.result == 1) {
            // 63 is 1+2+4+8+16+32, so six step bits are set.
            EXPECT_EQ(engine_state.steps_done, 63) << c.what;
        }
        engine_stop();
    }
}

// After a start every sentence begins at the start-up marks.
TEST_F(LifecycleTest, SentencesStartAtTheMarks)
{
    std::filesystem::path dir = startable_dir("marks");
    write_file(dir / "QSETF", "");
    testing::internal::CaptureStdout();
    ASSERT_EQ(engine_start_in(dir.c_str()), 1);
    testing::internal::GetCapturedStdout();
    // Taken by value, so the comparison below holds to the start-up marks even if pool_marks
    // changes later.
    PoolMarks start = pool_marks;
    for (int round = 0; round < 2; ++round) {
        std::vector<unsigned char> rec(8192);
        tagrecord_init(rec.data());
        const char text[] = "The dog runs.";
        tagrecord_append(rec.data(), 8192, TAG_GENBUN,
                         reinterpret_cast<const unsigned char *>(text), sizeof text);
        ASSERT_EQ(translate_request(rec.data(), 8192), 1);
        // The id counter is back at the mark although the sentence failed, as the 0x21 below
        // shows.
        EXPECT_EQ(sym_table.next_id, start.next_id) << round;
        int len = 0;
        const unsigned char *flag = tagrecord_find(rec.data(), TAG_TRFLAG, &len);
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag[6], 0x21) << round;
    }
    engine_stop();
}

TEST_F(LifecycleTest, OutcomeLogStopsWhenFull)
{
    // Five calls more than the log holds. The counters add up to the log size, so a call on a full
    // log is not counted either.
    for (int i = 0; i < OUTCOME_LOG_SIZE + 5; ++i)
        log_sentence_outcome(i % 2 ? OUTCOME_RULE_SETS_FAILED : OUTCOME_SUCCESS);
    const OutcomeLog &log = engine_state.outcomes;
    EXPECT_EQ(log.count, OUTCOME_LOG_SIZE);
    EXPECT_EQ(log.counters[OUTCOME_SUCCESS] + log.counters[OUTCOME_RULE_SETS_FAILED],
              OUTCOME_LOG_SIZE);
    // Sentence numbers begin at 1, and the first entry is still in place, so late calls do not
    // overwrite old ones.
    EXPECT_EQ(log.entries[0].sentence, 1);
    clear_outcome_log();
    // log is a reference to the engine's own log, so it shows the cleared state.
    EXPECT_EQ(log.count, 0);
    EXPECT_EQ(log.counters[OUTCOME_SUCCESS], 0);
}

}  // namespace
