// The two-pane editor driven as a person uses it: the loaded panes and the
// number column, typing, scrolling, and the sentence commands.
#include "editor_fixture.h"

#include "app/commands.h"

#include <QtCore/Qt>

namespace {

// Long enough to wrap over several lines at the window width the fixture sets, so a short source
// beside it needs fill lines.
const std::string long_target =
    "これはとても長い訳文で、ペインの幅では一行に収まらずに何行にも折り返されるはずの文です。"
    "さらに続けて、もう少し長くしておくと三行以上になります。";

TEST_F(EditorTest, PanesShowEachSentenceBesideItsTranslationWithNumbers)
{
    load({{"This is a pen.", "これはペンです。"},
          {"Short.", long_target},
          {"An untranslated sentence.", ""}});
    ASSERT_EQ(view.view_rows, 3);
    // The 18 bytes are the 14 of the sentence and two line breaks of two bytes each.
    EXPECT_EQ(text(shell.source_pane).substr(0, 18), "This is a pen.\r\n\r\n");
    // The wrapped translation pads the short source with fill lines.
    int wrapped =
        line(shell.target_pane, view.rows[2].toff) - line(shell.target_pane, view.rows[1].toff) - 1;
    EXPECT_GE(wrapped, 2);
    // The distance between the two row starts, less the separator line, is the number of lines the
    // translation takes. The source fills one of them itself, so a translation of three lines
    // needs two fill lines.
    EXPECT_EQ(view.rows[1].sfill, wrapped - 1);
    EXPECT_EQ(view.rows[1].tfill, 0);
    expect_aligned();
    // Each number stands on its row's first line.
    std::string column = text(shell.number_column);
    int at = 0;
    for (int i = 0; i < 3; ++i) {
        int l = line(shell.source_pane, view.rows[i].soff);
        // Turns the line number back into an offset in the number column, where the sentence
        // number stands right-aligned in five characters, as in "    2".
        int start = (int)send_message(shell.number_column, em_line_index, l, 0);
        char want[8];
        std::snprintf(want, sizeof want, "%5d", i + 1);
        EXPECT_EQ(column.substr(start, 5), want) << "row " << i;
        at = start;
    }
    (void)at;
    EXPECT_EQ(current_sentence, 1);
    screenshot(shell.main, "editor");
}

TEST_F(EditorTest, TypingChangesTheSentenceAndTwoUndosRestoreIt)
{
    load({{"One.", "一。"}, {"Two.", "二。"}, {"Three.", "三。"}});
    ASSERT_EQ(goto_sentence(2), 1);
    // Offset 3 is just before the full stop, so the 5 typed bytes make "Two." into the 9 bytes of
    // "Two more.".
    caret(shell.source_pane, view.rows[1].soff + 3);
    ui_type(shell.source_pane, " more");
    EXPECT_EQ(view.rows[1].slen, 9);
    char buf[600];
    ASSERT_EQ(cget_stext(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Two more.");
    // A changed source no longer matches its translation, so the edit sets one flag and takes the
    // other away.
    EXPECT_TRUE(cget_flags() & flag_source_edited);
    EXPECT_FALSE(cget_flags() & flag_translated);
    EXPECT_EQ(doc_modified, 1);
    EXPECT_EQ(undo_valid, 1);
    expect_aligned();
    // Rows below the edited one must have their offsets moved by the same edit, or later commands
    // would act on the wrong text.
    EXPECT_EQ(view.rows[2].soff, view.rows[1].soff + 9 + block_extra);

    handle_command(13, 0);
    EXPECT_EQ(stored_source(2), "Two mor.");
    // Each typed key took a snapshot: undo steps back one key, a second
    // undo steps forward again.
    handle_command(13, 0);
    EXPECT_EQ(stored_source(2), "Two more.");
    EXPECT_EQ(text(shell.source_pane).substr(view.rows[1].soff, 9), "Two more.");
    expect_aligned();
}

TEST_F(EditorTest, ASentenceKeepsAtMost512Bytes)
{
    std::string s(511, 'a');
    load({{s, ""}, {"Next.", ""}});
    // The first key brings the sentence from 511 to exactly 512 bytes and is accepted. The second
    // would make 513 and is refused with a box.
    caret(shell.source_pane, 511);
    ui_type(shell.source_pane, "b");
    EXPECT_EQ(view.rows[0].slen, 512);
    box_push_answer(box_answer_ok);
    ui_type(shell.source_pane, "c");
    char buf[600];
    ASSERT_EQ(cget_stext(buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), s + "b");
    EXPECT_EQ(std::string(box_last()->text), "一文の最大文字数を超えるので挿入できません。");
    // Pane and stored sentence must agree after the refusal: 512 bytes of text followed at once by
    // the two-byte line break, with no trace of the "c".
    EXPECT_EQ(text(shell.source_pane).substr(0, 514), s + "b\r\n");
    expect_aligned();
}

TEST_F(EditorTest, GrowingASourcePastItsTranslationMovesTheFill)
{
    load({{"Short.", long_target}, {"Next.", "次。"}});
    int fill = view.rows[0].sfill;
    ASSERT_GE(fill, 1);
    caret(shell.source_pane, 5);
    // Twenty times 15 bytes adds 300 to the 6 of "Short.", which stays below the 512-byte limit
    // but takes more lines than the translation. The fill therefore changes sides.
    std::string more;
    for (int i = 0; i < 20; ++i)
        more += " and more words";
    ui_type(shell.source_pane, more.c_str());
    EXPECT_EQ(view.rows[0].sfill, 0);
    EXPECT_GE(view.rows[0].tfill, 1);
    expect_aligned();
}

TEST_F(EditorTest, ScrollCodesAndFarSentencesReloadTheWindow)
{
    Rows rows;
    for (int i = 1; i <= 45; ++i)
        rows.push_back({"Sentence " + std::to_string(i) + ".", "文" + std::to_string(i) + "。"});
    // Must be set before load, which fills the view. With 45 sentences and a limit of 40, the
    // panes hold only a part of the document and far moves have to reload them.
    shell.pane_sentence_limit = 40;
    load(rows);
    EXPECT_EQ(view.view_rows, 40);
    ASSERT_EQ(move_sentence(1), 1);  // line down
    EXPECT_EQ(current_sentence, 2);
    // The scroll bar counts from 0, so sentence 2 stands at position 1.
    EXPECT_EQ(send_message(shell.scroll_bar, sbm_get_pos, 0, 0), 1);
    ASSERT_EQ(move_sentence(7), 1);  // bottom: reloads from 45 - 30
    EXPECT_EQ(current_sentence, 45);
    // The window starts 30 sentences before the target: 45 - 30 = 15, which puts sentence 45 in
    // row 30, counted from 0.
    EXPECT_EQ(view.rows[0].sentence, 15);
    EXPECT_EQ(view.current_row, 30);
    // The low 16 bits hold the scroll code and the high ones the thumb position.
    ASSERT_EQ(move_sentence(4 | (2 << 16)), 1);  // thumb at 2: sentence 3
    EXPECT_EQ(current_sentence, 3);
    EXPECT_EQ(view.rows[0].sentence, 1);
    // One line up goes from sentence 3 to 2, and the top code then to 1.
    ASSERT_EQ(move_sentence(0), 1);
    ASSERT_EQ(move_sentence(6), 1);
    EXPECT_EQ(current_sentence, 1);
    ASSERT_EQ(move_sentence(2), 1);  // nothing before sentence 1
    EXPECT_EQ(current_sentence, 1);
    char buf[64];
    ASSERT_EQ(cget_stext(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Sentence 1.");
    expect_aligned();
}

TEST_F(EditorTest, InsertDeleteSplitAndJoin)
{
    load({{"First one.", "一。"}, {"Second one.", "二。"}, {"Third  one.", "三。"}});
    // Insert before the current sentence.
    ASSERT_EQ(goto_sentence(2), 1);
    handle_command(17, 0);
    EXPECT_EQ(sentence_count, 4);
    // The new empty sentence takes number 2 and becomes the current one, while the old sentence 2
    // moves to 3.
    EXPECT_EQ(current_sentence, 2);
    EXPECT_EQ(stored_source(2), "");
    EXPECT_EQ(stored_source(3), "Second one.");
    // Delete the selected sentences 2 and 4 with 4 current.
    ASSERT_EQ(goto_sentence(4), 1);
    // The document is now "First one.", an empty sentence, "Second one." and "Third  one.".
    // Deleting 2 and 4 leaves the first and the third, and the current sentence, itself deleted,
    // falls back to the last one left.
    select_sentence(2);
    select_sentence(4);
    set_textno_area();
    // A selected sentence has a star straight after its five-character number.
    EXPECT_NE(text(shell.number_column).find("    2*"), std::string::npos);
    box_push_answer(box_answer_yes);
    handle_command(18, 0);
    EXPECT_EQ(sentence_count, 2);
    EXPECT_EQ(stored_source(1), "First one.");
    EXPECT_EQ(stored_source(2), "Second one.");
    EXPECT_EQ(current_sentence, 2);
    EXPECT_EQ(selection.active, 0);
    // Split at the caret before two blanks.
    shell.current_pane = shell.source_pane;
    ASSERT_EQ(goto_sentence(1), 1);
    load({{"Third  one.", "三。"}, {"Last.", ""}});
    // Offset 5 is the end of "Third". Both blanks vanish at the cut, and the whole translation
    // stays with the first part.
    caret(shell.source_pane, 5);
    handle_command(25, 0);
    EXPECT_EQ(sentence_count, 3);
    EXPECT_EQ(stored_source(1), "Third");
    EXPECT_EQ(stored_target(1), "三。");
    EXPECT_EQ(stored_source(2), "one.");
    EXPECT_EQ(current_sentence, 2);
    expect_aligned();
    // Join the two parts back: one blank at the seam, translations joined
    // without one.
    ASSERT_EQ(goto_sentence(1), 1);
    handle_command(26, 0);
    EXPECT_EQ(sentence_count, 2);
    EXPECT_EQ(stored_source(1), "Third one.");
    EXPECT_EQ(stored_source(2), "Last.");
    EXPECT_EQ(current_sentence, 1);
    expect_aligned();
    // Deleting every sentence leaves one empty one.  Selecting all starts
    // no translation run.
    handle_command(27, 0);
    EXPECT_EQ(shell.run_active, 0);
    box_push_answer(box_answer_yes);
    handle_command(18, 0);
    EXPECT_EQ(sentence_count, 1);
    // The program's own count and that of the store must both agree on the one empty sentence.
    EXPECT_EQ(fil_sentence_count(), 1);
    EXPECT_EQ(stored_source(1), "");
    EXPECT_EQ(view.view_rows, 1);
}

TEST_F(EditorTest, JoinRefusesOverlongSourcesButNotTargets)
{
    // 300 and 212 bytes make 512, but the blank put between joined sources brings them to 513, one
    // over the limit. The refusal must leave both sentences in place.
    std::string a(300, 'a'), b(212, 'b');
    load({{a, a}, {b, b}});
    box_push_answer(box_answer_ok);
    EXPECT_EQ(join_sentences(), -1);
    EXPECT_EQ(std::string(box_last()->text), "文が長くなり過ぎるので文結合できません。");
    EXPECT_EQ(sentence_count, 2);
    // The same long texts are now the translations. They join without a blank, and the sources
    // come to only three bytes.
    load({{"x", a}, {"y", b}});
    ASSERT_EQ(join_sentences(), 1);
    EXPECT_EQ(stored_target(1), a + b);
    EXPECT_EQ(stored_source(1), "x y");
}

TEST_F(EditorTest, SelectDialogRanges)
{
    load({{"a", "あ"}, {"b", ""}, {"c", "う"}, {"d", ""}});
    struct Case {
        int all;
        const char *first, *last;
        // With this set, only sentences without a translation are taken from the range: of 1 to 4
        // that is 2 and 4, giving "0101".
        int untranslated;
        int result;
        const char *selected;  // sentences 1 to 4
        const char *message;
    } cases[] = {
        {1, "", "", 0, 1, "1111", nullptr},
        {0, "^", "$", 0, 1, "1111", nullptr},
        {0, "2", "9", 0, 1, "0111", nullptr},
        {0, "1", "4", 1, 1, "0101", nullptr},
        {0, "3", "0", 0, -1, "", "何文までかの情報が正しく設定されていません"},
        {0, "5", "$", 0, -1, "", "何文からかの情報が正しく設定されていません"},
        {0, "3", "2", 0, -1, "", "指定された文番号の範囲が無効です。"},
    };
    // "^" and "$" stand for the first and last sentence. An end past the document is cut to the
    // last one, so "2" to "9" selects 2 to 4. An end of 0, a start past the last sentence and a
    // reversed range are each refused with their own message.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        // Without this the sentences selected by one case could still be selected in the next.
        clear_selection(0);
        box_reset();
        box_set_echo(0);
        box_push_answer(box_answer_ok);
        EXPECT_EQ(select_range(shell.main, c.all, c.first, c.last, c.untranslated), c.result);
        if (c.result == 1)
            for (int i = 1; i <= 4; ++i)
                EXPECT_EQ(is_selected(i), c.selected[i - 1] - '0') << i;
        else
            EXPECT_EQ(std::string(box_last()->text), c.message);
    }
    // Unselecting the only selected sentence ends the selection.
    clear_selection(0);
    select_sentence(4);
    EXPECT_EQ(selection.anchor, 4);
    unselect_sentence(4);
    EXPECT_EQ(selection.active, 0);
}

}  // namespace
