// The panes' keys, clicks and pastes, as a person gives them.
#include "app/pane_input.h"

#include "app/word_annotations.h"
#include "editor_fixture.h"

#include <QtCore/Qt>

namespace {

// Checks what keys, clicks, drags and pastes do to the text, the caret and the selection of the
// editor's panes. A test loads sentence pairs, sends input to a pane through the ui_ helpers, and
// then reads the result from the shared editor state and the stored sentences. Positions are
// offsets into a whole pane's text, so a place inside a sentence is its row's soff plus a
// distance. Rows count from 0 and sentences from 1: view.rows[1] belongs to sentence 2.
class PaneInputTest : public EditorTest {
  protected:
    static void sel(WindowHandle pane, int *a, int *b)
    {
        send_message(pane, em_get_sel, (std::intptr_t)a, (std::intptr_t)b);
    }
};

TEST_F(PaneInputTest, PasteJoinsLinesAndRespectsTheLimit)
{
    load({{"Hello world.", ""}, {"Next.", ""}});
    // Offset 6 puts the caret just after "Hello ", so the paste lands in front of "world.".
    ui_click_at(shell.source_pane, 6, 0);
    EXPECT_EQ(shell.current_pane, shell.source_pane);
    set_clipboard_text("big\r\nblue ");
    ui_key_mods(shell.source_pane, Qt::Key_V, key_control);
    EXPECT_EQ(stored_source(1), "Hello bigblue world.");
    EXPECT_EQ(undo_valid, 1);
    // The 20 characters already stored and these 500 together pass the sentence limit. The answer
    // is queued before the key because the refusal opens a box during the paste; the stored text
    // must then be the same as before.
    set_clipboard_text(std::string(500, 'x').c_str());
    box_push_answer(box_answer_ok);
    ui_key_mods(shell.source_pane, Qt::Key_V, key_control);
    EXPECT_EQ(std::string(box_last()->text), "一文の最大文字数を超えるので貼り付けできません。");
    EXPECT_EQ(stored_source(1), "Hello bigblue world.");
    expect_aligned();
}

TEST_F(PaneInputTest, KeysMoveBetweenSentencesAtTheirEdges)
{
    load({{"First.", "一。"}, {"Second.", "二。"}, {"Third.", "三。"}});
    ui_click_at(shell.source_pane, view.rows[1].soff + 2, 0);
    EXPECT_EQ(current_sentence, 2);
    ui_key_mods(shell.source_pane, Qt::Key_Up, 0);  // first line: the previous sentence
    EXPECT_EQ(current_sentence, 1);
    ui_key_mods(shell.source_pane, Qt::Key_PageDown, 0);
    EXPECT_EQ(current_sentence, 2);
    ui_key_mods(shell.source_pane, Qt::Key_Right, key_shift);  // a selection: Page Down stays
    ui_key_mods(shell.source_pane, Qt::Key_PageDown, 0);
    EXPECT_EQ(current_sentence, 2);
    ui_key_mods(shell.source_pane, Qt::Key_End, key_control);
    EXPECT_EQ(current_sentence, 3);
    // Left at the start of the text is swallowed; Backspace too.
    int a, b;
    sel(shell.source_pane, &a, &b);
    // Ctrl+End stops at the start of the last sentence's source, not its end. That is the spot
    // where a Backspace would otherwise eat into sentence 2.
    EXPECT_EQ(a, view.rows[2].soff);
    ui_key_mods(shell.source_pane, Qt::Key_Backspace, 0);
    EXPECT_EQ(stored_source(2), "Second.");
    // Enter: source to target, target to the next sentence; at the last it
    // adds one.
    ui_key_mods(shell.source_pane, Qt::Key_Return, 0);
    EXPECT_EQ(shell.current_pane, shell.target_pane);
    ui_key_mods(shell.target_pane, Qt::Key_Return, 0);
    EXPECT_EQ(sentence_count, 4);
    EXPECT_EQ(current_sentence, 4);
    EXPECT_EQ(shell.current_pane, shell.source_pane);
    sel(shell.source_pane, &a, &b);
    EXPECT_EQ(a, view.rows[view.current_row].soff);
    ui_key_mods(shell.source_pane, Qt::Key_Home, key_control);
    EXPECT_EQ(current_sentence, 1);
    ui_key_mods(shell.source_pane, Qt::Key_Return, key_shift);  // sentence 1: nothing
    EXPECT_EQ(shell.current_pane, shell.source_pane);
    expect_aligned();
}

TEST_F(PaneInputTest, ADragStaysInsideItsSentence)
{
    load({{"One two three.", ""}, {"Four five.", ""}});
    ui_click_at(shell.source_pane, 4, 0);
    // The drag ends four characters into sentence 2, but the selection must stop within sentence
    // 1. Row 0 starts at offset 0, so its slen can be compared with a pane offset directly.
    ui_drag(shell.source_pane, 4, view.rows[1].soff + 4);
    int a, b;
    sel(shell.source_pane, &a, &b);
    EXPECT_LE(b, view.rows[0].slen);
    EXPECT_EQ(current_sentence, 1);
}

TEST_F(PaneInputTest, DoubleClickSelectsATranslatedWord)
{
    load({{"I like tea.", "私は茶が好き"}});
    // Word records as the engine writes them: "like" at 2, 4 bytes.
    std::string gk;
    // Numbers in the records are two bytes, high byte first: 2 becomes 00 02.
    auto be16 = [](int v) { return std::string{(char)(v >> 8), (char)(v & 0xFF)}; };
    // The explicit length 6 keeps the two zero bytes after "like", which a plain C string would
    // drop.
    gk += be16(0) + '\x01' + be16(2) + '\x04' + '\0' + '\0' + "\0\0" + std::string("like\0\0", 6) +
          be16(0) + '\x01' + std::string(7, '\0');
    // The item's length field counts its own two bytes and the tag byte too, hence the 3 added to
    // the size of the records.
    std::string item = be16((int)gk.size() + 3) + (char)tag_gkeitai + gk;
    ASSERT_EQ(cset_item(tag_gkeitai, (const unsigned char *)item.data()), 1);
    ASSERT_EQ(set_current(), 1);
    // Offset 3 is inside "like", so the selection runs from the record's start, 2, to 2 + 4 = 6.
    ui_double_click_at(shell.source_pane, 3);
    int a, b;
    sel(shell.source_pane, &a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 6);
}

TEST_F(PaneInputTest, NumberColumnClicksSelectSentences)
{
    load({{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}});
    // Clicks the number column beside a row. The line number is taken from the source pane and
    // used in the column, which works only while both keep the same lines.
    auto click_row = [](int row, int mods) {
        int l = line(shell.source_pane, view.rows[row].soff);
        int at = (int)send_message(shell.number_column, em_line_index, l, 0);
        ui_click_at(shell.number_column, at + 2, mods);
    };
    click_row(1, 0);
    EXPECT_EQ(is_selected(2), 1);
    click_row(3, key_shift);
    EXPECT_EQ(is_selected(3) + is_selected(4), 2);
    // Ctrl toggles one sentence and leaves the others alone, while the plain click that follows
    // replaces the whole selection.
    click_row(2, key_control);
    EXPECT_EQ(is_selected(3), 0);
    click_row(0, 0);
    EXPECT_EQ(is_selected(1), 1);
    EXPECT_EQ(is_selected(2), 0);
    EXPECT_NE(text(shell.number_column).find("    1*"), std::string::npos);
    // Toggling off the last selected sentence leaves no selection active.
    click_row(0, key_control);
    EXPECT_EQ(selection.active, 0);
    // A click on a separator line selects nothing.
    int l = line(shell.source_pane, view.rows[0].soff) + 1;
    // Sentence 1 takes a single line, so the line after it is the separator.
    ui_click_at(shell.number_column, (int)send_message(shell.number_column, em_line_index, l, 0),
                0);
    EXPECT_EQ(selection.active, 0);
    // A double-click starts translating its sentence; the translate button
    // shows the run.
    click_row(2, 0);
    int at = (int)send_message(shell.number_column, em_line_index,
                               line(shell.source_pane, view.rows[2].soff), 0);
    ui_double_click_at(shell.number_column, at + 2);
    EXPECT_EQ(shell.run_active, 1);
    EXPECT_EQ(shell.run_mode, 1);
    EXPECT_EQ(shell.button_states[11], button_latched);
    // The double-click only started the run and nothing here carries it on, so the shared flag is
    // cleared by hand.
    shell.run_active = 0;
}

}  // namespace
