// Commands 14, 15 and 16 on the current pane, the cut, copy and paste
// buttons' states, and the panes' out-of-space reports.
#include "app/commands.h"
#include "app/menu_toolbar.h"
#include "editor_fixture.h"

#include <functional>
#include <string>

namespace {

enum { ct_button = 4, cp_button = 5, pt_button = 6 };

class ClipboardCommands : public EditorTest {
  protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        box_set_echo(0);
    }
};

// One case: a clipboard, a selection in a pane, a command (or typing), and
// what the sentence, the clipboard and the boxes are afterwards.
TEST_F(ClipboardCommands, CutCopyPasteAndOutOfSpaceFollowTheirRules)
{
    const std::string long_clip(505, 'x');
    struct Case {
        const char *name;
        const char *clip;      // none: the clipboard holds no text
        int target;            // the pane: 0 source, 1 target
        int from, to;          // the selection, inside the sentence
        int command;           // 14, 15, 16; 0: type a letter with the pane's limit reached
        const char *sentence;  // the pane's sentence afterwards
        const char *clip_after;
        const char *box;  // "" none
    } cases[] = {
        {"copy", "old", 0, 2, 5, 15, "A red pen.", "red", ""},
        {"cut", "old", 0, 2, 6, 14, "A pen.", "red ", ""},
        {"cut from the translation", "old", 1, 0, 4, 14, "ペン。", "赤い", ""},
        {"paste joins lines", "big\r\nblue ", 0, 2, 2, 16, "A bigblue red pen.", "big\r\nblue ",
         ""},
        {"paste over the selection", "blue", 0, 2, 5, 16, "A blue pen.", "blue", ""},
        {"paste past 512 bytes", long_clip.c_str(), 0, 2, 2, 16, "A red pen.", long_clip.c_str(),
         "一文の最大文字数を超えるので貼り付けできません。"},
        {"paste without text", nullptr, 0, 2, 2, 16, "A red pen.", nullptr, ""},
        {"source out of space", "old", 0, 2, 2, 0, "A red pen.", "old",
         "S:edit control out of space"},
        {"target out of space", "old", 1, 0, 0, 0, "赤いペン。", "old",
         "T:edit control out of space"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load({{"A red pen.", "赤いペン。"}});
        WindowHandle pane = c.target ? shell.target_pane : shell.source_pane;
        set_focus(pane);
        set_current_pane(pane);
        set_clipboard_text(c.clip);
        int off = c.target ? view.rows[0].toff : view.rows[0].soff;
        send_message(pane, em_set_sel, off + c.from, off + c.to);
        box_reset();
        box_set_echo(0);
        box_push_answer(box_answer_ok);
        if (c.command) {
            handle_command(c.command, 0);
        } else {
            send_message(pane, em_limit_text, get_window_text_length(pane), 0);
            ui_type(pane, "a");
            send_message(pane, em_limit_text, 21000, 0);
        }
        EXPECT_EQ(c.target ? stored_target(1) : stored_source(1), c.sentence);
        char clip[600];
        int n = get_clipboard_text(clip, sizeof clip);
        if (c.clip_after)
            EXPECT_EQ(std::string(n >= 0 ? clip : "(none)"), c.clip_after);
        else
            EXPECT_EQ(n, -1);
        if (c.box[0]) {
            ASSERT_NE(box_last(), nullptr);
            EXPECT_STREQ(box_last()->text, c.box);
        } else {
            EXPECT_EQ(box_record_count(), 0) << (box_last() ? box_last()->text : "");
        }
    }
}

// The buttons: cut and copy need a selection in the current pane, paste
// needs text on the clipboard; a run or the server mode disables all three.
TEST_F(ClipboardCommands, ButtonsFollowTheSelectionTheClipboardTheRunAndTheMode)
{
    load({{"A red pen.", "赤いペン。"}});
    struct Case {
        bool selection, clip_text, run, server;
        ButtonState cut_copy, paste;
    } cases[] = {
        {true, true, false, false, button_up, button_up},
        {false, true, false, false, button_disabled, button_up},
        {true, false, false, false, button_up, button_disabled},
        {true, true, true, false, button_disabled, button_disabled},
        {true, true, false, true, button_disabled, button_disabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.selection) + std::to_string(c.clip_text) +
                     std::to_string(c.run) + std::to_string(c.server));
        set_clipboard_text(c.clip_text ? "text" : nullptr);
        int off = view.rows[0].soff;
        send_message(shell.source_pane, em_set_sel, off, off + (c.selection ? 3 : 0));
        shell.run_active = c.run;
        shell.server_mode = c.server;
        update_toolbar();
        shell.run_active = 0;
        shell.server_mode = 0;
        EXPECT_EQ(shell.button_states[ct_button], c.cut_copy);
        EXPECT_EQ(shell.button_states[cp_button], c.cut_copy);
        EXPECT_EQ(shell.button_states[pt_button], c.paste);
    }
}

// The sentence scroll bar gives the focus back to the current pane.
TEST_F(ClipboardCommands, TheScrollBarGivesTheFocusBackToTheCurrentPane)
{
    load({{"A red pen.", "赤いペン。"}, {"A book.", "本。"}});
    for (WindowHandle pane : {shell.target_pane, shell.source_pane}) {
        set_focus(pane);
        ui_wait(10);
        ASSERT_EQ(shell.current_pane, pane);
        ui_click(shell.scroll_bar);
        ui_wait(10);
        EXPECT_EQ(get_focus(), pane);
    }
}

}  // namespace
