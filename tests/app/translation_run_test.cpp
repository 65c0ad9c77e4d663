// Translation runs on the real engine: a text cut into a new document, one
// sentence per step, stop, the pattern path, the settings packet and the
// text writers.
#include "app_fixture.h"
#include "editor_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/editor_view.h"
#include "app/pattern_file.h"
#include "app/pattern_translate.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/translation_run.h"
#include "core/bytes.h"
#include "engine/lifecycle.h"
#include "engine/request.h"

namespace {

class TranslationRunTest : public AppTest {
  protected:
    int headless() override { return 1; }
    void SetUp() override
    {
        AppTest::SetUp();
        setenv("TMPDIR", dir.c_str(), 1);
        translation_run_reset();
        open_main_window();
    }
    void TearDown() override
    {
        ptn_free_all();
        if (engine_up)
            engine_stop();
        AppTest::TearDown();
        unsetenv("TMPDIR");
    }
    void start_engine()
    {
        ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1);
        engine_up = true;
    }
    void cut(const std::string &text)
    {
        std::string t = text;
        FILE *f = fmemopen(t.data(), t.size(), "rb");
        ASSERT_EQ(cut_sentences(f), 1);
        std::fclose(f);
    }
    std::string target_text(int a, int b)
    {
        char *mem = nullptr;
        size_t size = 0;
        FILE *f = open_memstream(&mem, &size);
        EXPECT_EQ(write_ttext_file(f, a, b), b - a + 1);
        std::fclose(f);
        std::string s(mem, size);
        std::free(mem);
        return s;
    }
    std::string status_text()
    {
        char buf[128];
        get_window_text(shell.status_panes[0], buf, sizeof buf);
        return buf;
    }
    bool engine_up = false;
};

TEST_F(TranslationRunTest, ThePacketWithoutPathsIs26Bytes)
{
    unsigned char p[request_buffer_size];
    ASSERT_EQ(build_settings_packet(p), 26);
    EXPECT_EQ(get_be16(p), 26);
    EXPECT_EQ(get_be16(p + 24), 26);
    EXPECT_EQ(p[4], TAG_TRANS_CTL);
    EXPECT_EQ(get_be32(p + 5), 2u);
    EXPECT_EQ(get_be16(p + 14), 5);
    EXPECT_EQ(p[16], TAG_DIC_INFO);
    EXPECT_EQ(p[18], 0);
    EXPECT_EQ(get_be16(p + 19), 5);
    EXPECT_EQ(p[21], TAG_PTN_INFO);
    EXPECT_EQ(p[23], 0);
    std::strcpy(settings.dic1, "/d/one");
    std::strcpy(settings.ptn, "/p.PTN");
    settings.style = 1;
    int n = build_settings_packet(p);
    EXPECT_EQ(n, 26 + 7 + 7);
    EXPECT_EQ(p[10], 1);
    EXPECT_EQ(p[18], 1);
    EXPECT_STREQ((const char *)p + 19, "/d/one");
}

TEST_F(TranslationRunTest, ARunTakesOneSentencePerStepAndKeepsTheLayout)
{
    start_engine();
    cut("\n\nThe dog runs.\n\nThe cat sleeps.\n  I like apples.\n");
    ASSERT_EQ(sentence_count, 3);
    shell.run_mode = 2;
    shell.run_active = 1;
    EXPECT_EQ(translate_step(), 2);
    EXPECT_EQ(status_text(), "1/3文翻訳中");
    EXPECT_EQ(translate_step(), 2);
    EXPECT_EQ(translate_step(), 1);
    EXPECT_EQ(status_text(), "翻訳が終了しました。");
    for (int n = 1; n <= 3; ++n) {
        std::uint32_t f = get_sent_flags(n);
        EXPECT_TRUE(f & flag_translated) << n;
        EXPECT_FALSE(f & (flag_by_pattern | flag_source_edited | flag_target_edited)) << n;
    }
    std::string all = target_text(1, 3);
    // Two blank lines before the text: the first sentence counts three
    // breaks (one more for the text's start), one fewer is written.
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(all.compare(0, 4, "\r\n\r\n"), 0) << all;
    EXPECT_NE(all.compare(0, 6, "\r\n\r\n\r\n"), 0) << all;
    EXPECT_EQ(all.compare(all.size() - 2, 2, "\r\n"), 0);
    EXPECT_NE(all.find("\r\n  "), std::string::npos) << "leading blanks kept: " << all;
    // Sentence 2 keeps both its line breaks when it starts the range.
    EXPECT_EQ(target_text(2, 3).compare(0, 4, "\r\n\r\n"), 0);
}

TEST_F(TranslationRunTest, StopEndsTheRunAtTheNextStep)
{
    start_engine();
    cut("The dog runs. The cat sleeps. I like apples.\n");
    shell.run_mode = 2;
    shell.run_active = 1;
    EXPECT_EQ(translate_step(), 2);
    shell.run_mode = 3;
    EXPECT_EQ(translate_step(), 1);
    EXPECT_EQ(status_text(), "翻訳を中止しました。");
    EXPECT_TRUE(get_sent_flags(1) & flag_translated);
    EXPECT_FALSE(get_sent_flags(2) & flag_translated);
}

// A sentence the next one continues (a long line the cutter cut) keeps its
// translation with a comma where the full stop stood, as the joined text
// has it; the last piece keeps its full stop.
TEST_F(TranslationRunTest, APieceTheNextContinuesEndsInAComma)
{
    start_engine();
    cut("The dog runs.\nThe cat sleeps.\nI like apples.\n");
    ASSERT_EQ(sentence_count, 3);
    ASSERT_EQ(set_sent_flags(2, flag_continues), 1);
    shell.run_mode = 2;
    shell.run_active = 1;
    while (translate_step() == 2) {
    }
    const char *stop = "\x81\x42", *comma = "\x81\x41";  // 。 、
    std::string y1 = get_sent_ttext(1), y2 = get_sent_ttext(2), y3 = get_sent_ttext(3);
    ASSERT_GE(y1.size(), 2u);
    EXPECT_EQ(y1.substr(y1.size() - 2), comma) << y1;
    EXPECT_EQ(y2.substr(y2.size() - 2), stop) << y2;
    EXPECT_EQ(y3.substr(y3.size() - 2), stop) << y3;
}

TEST_F(TranslationRunTest, ThePatternPathFillsTheTemplateWithTheEnginesSlots)
{
    start_engine();
    std::string path = dir + "/t.PTN";
    std::ofstream(path)
        << "# slot at the end: any final punctuation\nI like <np1> => 私は<np1>が好きです%\n";
    std::strcpy(settings.ptn, path.c_str());
    ASSERT_EQ(send_environment(0), 1);
    ASSERT_NE(ptn_list(), nullptr) << ptn_error_text();
    cut("I like red apples?\nI like red apples.\n");
    ASSERT_EQ(sentence_count, 2);
    ASSERT_EQ(set_sent_flags(2, flag_engine_only), 1);
    shell.run_mode = 2;
    shell.run_active = 1;
    EXPECT_EQ(translate_step(), 2);
    const PatternSlot &s = ptn_slots()[1];
    EXPECT_EQ(std::string(s.text, s.length), "red apples");
    EXPECT_EQ(translate_step(), 1);
    std::uint32_t f1 = get_sent_flags(1), f2 = get_sent_flags(2);
    EXPECT_EQ(f1 & (flag_translated | flag_by_pattern),
              (std::uint32_t)(flag_translated | flag_by_pattern));
    EXPECT_EQ(f2 & flag_by_pattern, 0u) << "0x40 keeps the sentence away from patterns";
    std::string y = get_sent_ttext(1);
    EXPECT_EQ(y.compare(0, 4, "私は"), 0) << y;
    EXPECT_NE(y.find("が好きです？"), std::string::npos) << y;
    EXPECT_EQ(y.find("_quelm"), std::string::npos) << y;
}

// The interactive view during a run of selected sentences: the view does
// not move, the current sentence and its caret stay, and the run ends in
// the step after the last selected sentence.
class TranslationViewTest : public EditorTest {
  protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        translation_run_reset();
        ASSERT_EQ(engine_start_in(ZK_ENGINE_DIR_DEFAULT), 1);
    }
    void TearDown() override
    {
        engine_stop();
        EditorTest::TearDown();
    }
};

TEST_F(TranslationViewTest, ASelectedRunKeepsTheViewAndItsCurrentSentence)
{
    load({{"The dog runs.", ""},
          {"The cat sleeps.", ""},
          {"Birds sing.", ""},
          {"The sun shines.", ""},
          {"Fish swim.", ""}});
    ASSERT_EQ(goto_sentence(3), 1);
    int caret_in_row = 4;
    caret(shell.source_pane, view.rows[2].soff + caret_in_row);
    select_sentence(1);
    select_sentence(2);
    shell.run_mode = 1;
    EXPECT_EQ(translate_step(), 2);  // sentence 1
    EXPECT_EQ(view.rows[0].sentence, 1);
    EXPECT_EQ(current_sentence, 3);
    EXPECT_EQ(translate_step(), 2);  // sentence 2; sentences 3 to 5 remain to look at
    EXPECT_EQ(translate_step(), 1);  // none of them is selected: the run ends here
    EXPECT_EQ(view.rows[0].sentence, 1);
    EXPECT_EQ(current_sentence, 3);
    EXPECT_EQ(view.current_row, 2);
    int a = -1, b = -1;
    send_message(shell.source_pane, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
    EXPECT_EQ(a, view.rows[2].soff + caret_in_row);
    EXPECT_FALSE(stored_target(1).empty());
    EXPECT_FALSE(stored_target(2).empty());
    EXPECT_TRUE(stored_target(3).empty());
    // The panes show the new translations beside their sentences.
    EXPECT_EQ(
        text(shell.target_pane).compare(view.rows[0].toff, view.rows[0].tlen, stored_target(1)), 0);
    expect_aligned();
    EXPECT_EQ(is_selected(1), 0);
}

// With the view following the run, each sentence becomes current before
// it is translated; with only the current sentence to do, the step
// translates it and ends.
TEST_F(TranslationViewTest, TheViewFollowsTheRunOnlyWhenAsked)
{
    load({{"The dog runs.", ""}, {"The cat sleeps.", ""}, {"Birds sing.", ""}});
    view_follows_run = 1;
    shell.run_mode = 2;
    EXPECT_EQ(translate_step(), 2);
    EXPECT_EQ(current_sentence, 1);
    EXPECT_EQ(translate_step(), 2);
    EXPECT_EQ(current_sentence, 2);
    EXPECT_EQ(
        text(shell.target_pane).compare(view.rows[1].toff, view.rows[1].tlen, stored_target(2)), 0);
    view_follows_run = 0;
    EXPECT_EQ(translate_step(), 1);
    EXPECT_EQ(current_sentence, 2);
    // The current sentence alone.
    ASSERT_EQ(goto_sentence(1), 1);
    set_status_msg(nullptr);
    shell.run_mode = 1;
    EXPECT_EQ(translate_step(), 1);
    EXPECT_EQ(current_sentence, 1);
    EXPECT_EQ(box_record_count(), 0);
}

}  // namespace
