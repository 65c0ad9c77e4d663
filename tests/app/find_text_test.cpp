#include "app/find_text.h"

#include "app/commands.h"
#include "editor_fixture.h"

namespace {

TEST(FindCompareTest, ShiftJisAwareComparisons)
{
    EXPECT_EQ(mbs_find("The Pen is here", "pen", 0), 4);
    EXPECT_EQ(mbs_find("The Pen is here", "pen", 1), -1);
    EXPECT_EQ(mbs_icmp("ABC", "abc", 3), 0);
    EXPECT_EQ(mbs_icmp("AB", "abc", 3), 1);
    // "ア" and "イ" are 0x83 0x41 and 0x83 0x43: the pattern "AƒC" made of
    // the trail byte of one and the lead of the next never matches.
    const char *kana = "アイ";
    char seam[3] = {kana[1], kana[2], 0};
    EXPECT_EQ(mbs_find(kana, seam, 1), -1);
    EXPECT_EQ(mbs_rfind(kana, seam, 1, 3), -1);
    EXPECT_EQ(mbs_find("ＡＢ", "ａ", 0), -1);  // full-width letters keep their case
    EXPECT_EQ(mbs_rfind("abcabc", "bc", 1, 5), 4);
    EXPECT_EQ(mbs_rfind("abcabc", "bc", 1, 3), 1);
    EXPECT_EQ(mbs_rfind("アa", "a", 1, 2), 2);
}

class FindTest : public EditorTest {
  protected:
    void TearDown() override
    {
        find_reset();
        EditorTest::TearDown();
    }
};

TEST_F(FindTest, FindsAcrossBothPanesForwardsAndBackwards)
{
    load({{"One apple.", "りんご一つ。"},
          {"Two apples and an apple.", "りんご二つとりんご。"},
          {"No fruit.", "果物なし。"},
          {"Apple pie.", "アップルパイ。"}});
    // The dialog: type the text, find next.
    shell.current_pane = shell.source_pane;
    handle_command(38, 0);
    ASSERT_NE(find_state.dialog, 0);
    ui_type(get_dlg_item(find_state.dialog, 1152), "apple");
    ui_click(get_dlg_item(find_state.dialog, id_ok));
    EXPECT_EQ(current_sentence, 1);
    int a, b;
    send_message(shell.source_pane, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 9);
    screenshot(shell.main, "editor-find");
    handle_command(39, 0);
    EXPECT_EQ(current_sentence, 2);
    handle_command(39, 0);
    EXPECT_EQ(current_sentence, 2);
    send_message(shell.source_pane, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
    EXPECT_EQ(a - view.rows[1].soff, 18);
    handle_command(39, 0);  // "Apple pie." without match case
    EXPECT_EQ(current_sentence, 4);
    box_push_answer(box_answer_ok);
    handle_command(39, 0);
    EXPECT_EQ(std::string(box_last()->text), "検索は終了しました。");
    EXPECT_EQ(current_sentence, 4);
    // Backwards from the target pane of sentence 2 looks at its target,
    // then its source.
    std::snprintf(find_state.text, sizeof find_state.text, "%s", "りんご");
    find_state.down = 0;
    ASSERT_EQ(goto_sentence(2), 1);
    send_message(shell.target_pane, em_set_sel, view.rows[1].toff + 12, view.rows[1].toff + 12);
    ASSERT_EQ(find_next(shell.target_pane, 0), 1);
    send_message(shell.target_pane, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
    EXPECT_EQ(a - view.rows[1].toff, 12);
    ASSERT_EQ(find_next(shell.target_pane, 0), 1);
    send_message(shell.target_pane, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
    EXPECT_EQ(a - view.rows[1].toff, 0);
    ASSERT_EQ(find_next(shell.target_pane, 0), 1);
    EXPECT_EQ(current_sentence, 1);
    // Forwards from the target pane of sentence 1 skips its source.
    std::snprintf(find_state.text, sizeof find_state.text, "%s", "One");
    find_state.down = 1;
    send_message(shell.target_pane, em_set_sel, view.rows[0].toff, view.rows[0].toff);
    box_push_answer(box_answer_ok);
    ASSERT_EQ(find_next(shell.target_pane, 0), 1);
    EXPECT_EQ(std::string(box_last()->text), "検索は終了しました。");
}

}  // namespace
