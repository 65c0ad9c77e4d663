// Engine start-up: settings lookup, directory limits, error words and
// messages; the outcome log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/lifecycle.h"
#include "engine/request.h"
#include "platform/message_box.h"
#include "platform/profile.h"

namespace {

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lifecycle_reset();
        request_reset();
        box_reset();
        box_set_echo(0);
    }
    void TearDown() override
    {
        profile_write_string("ZEMBRIK/EJ", "KEJ", nullptr, "DORUVURO.INI");
        box_reset();
    }
    static std::string last_box() { return box_last() ? box_last()->text : ""; }
};

TEST_F(LifecycleTest, SettingsFileMustNameTheEngineDirectory)
{
    for (const char *value : {"DEFAULT", static_cast<const char *>(nullptr)}) {
        profile_write_string("ZEMBRIK/EJ", "KEJ", value, "DORUVURO.INI");
        box_reset();
        box_set_echo(0);
        EXPECT_EQ(engine_start(), -100);
        EXPECT_EQ(last_box(), "INIファイル検索エラー");
    }
}

TEST_F(LifecycleTest, DirectoryLengthLimits)
{
    struct Case {
        int length;
        int first, second;
    } cases[] = {
        {94, 996, 996},
        {150, 996, 996},
        {199, 996, 996},
        {200, 996, 996},
        {5000, 996, 996},
    };
    for (const Case &c : cases) {
        std::string dir(c.length, 'd');
        testing::internal::CaptureStdout();
        EXPECT_EQ(engine_start_in(dir.c_str()), -100) << c.length;
        std::string out = testing::internal::GetCapturedStdout();
        EngineErrorWords e = engine_error_words();
        EXPECT_EQ(e.first, c.first) << c.length;
        EXPECT_EQ(e.second, c.second) << c.length;
        EXPECT_EQ(engine_state.steps_done & STEP_ANALYSIS, 0) << c.length;
    }
}

TEST_F(LifecycleTest, DictionaryPathsInTheEngineDirectory)
{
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
    fs::path base = fs::path(ZK_BINARY_DIR) / "test-lifecycle";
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
        engine_stop();
    }
}

TEST_F(LifecycleTest, OutcomeLogStopsWhenFull)
{
    for (int i = 0; i < OUTCOME_LOG_SIZE + 5; ++i)
        log_sentence_outcome(i % 2 ? OUTCOME_RULE_SETS_FAILED : OUTCOME_SUCCESS);
    const OutcomeLog &log = engine_state.outcomes;
    EXPECT_EQ(log.count, OUTCOME_LOG_SIZE);
    EXPECT_EQ(log.counters[OUTCOME_SUCCESS] + log.counters[OUTCOME_RULE_SETS_FAILED],
              OUTCOME_LOG_SIZE);
    EXPECT_EQ(log.entries[0].sentence, 1);
    clear_outcome_log();
    EXPECT_EQ(log.count, 0);
    EXPECT_EQ(log.counters[OUTCOME_SUCCESS], 0);
}

} // namespace
