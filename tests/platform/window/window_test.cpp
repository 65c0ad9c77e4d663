/*
 * Drives the window layer on Qt's offscreen platform and checks what reaches the application's
 * side. The fixture makes a fresh top window whose procedure appends its messages to one shared
 * list; tests act through messages or the ui_ helpers and then search that list. Modal calls such
 * as dialog_box, message_box and get_open_file_name do not return until answered, so a test hands
 * its steps to ui_script first and they run while the call waits. Dialog results and counters are
 * file-level variables because procedures, hooks and script steps are plain functions or lambdas
 * without captures.
 */
#include "platform/window/file_dialog.h"
#include "platform/window/help_window.h"
#include "platform/window/ui_driver.h"
#include "platform/window/window.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One recorded message; the second parameter is dropped, so no test can check it through this
// list.
struct Seen {
    int msg;
    std::intptr_t wp;
};
std::vector<Seen> seen;

// Records first, so a message counts as seen whatever its handling does. A close is answered here
// and not passed to def_window_proc: the signal test needs the same window again for its second
// signal.
std::intptr_t record_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    seen.push_back(Seen{msg, wp});
    if (msg == wm_close)
        return 0;
    return def_window_proc(w, msg, wp, lp);
}

// Matches code and first parameter together, in any position, without regard to order or count. A
// test that repeats an action must clear the list first, or an earlier round's message would
// satisfy it.
bool saw(int msg, std::intptr_t wp)
{
    for (const Seen &s : seen)
        if (s.msg == msg && s.wp == wp)
            return true;
    return false;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Qt reads this variable when its application object is created, so it has to be set
        // before window_init; the last argument replaces a value inherited from the shell.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The last argument is 0 here for boxes and dialogs that wait for an answer; the headless
        // test calls again with 1, and the next SetUp passes 0 again.
        ASSERT_EQ(window_init(nullptr, nullptr, 0), 1);
        ui_set_resource_dir(ZK_FIXTURES_DIR "/window");
        box_reset();
        box_set_echo(0);
        message_queue_reset();
        seen.clear();
        // The class has to be registered under this name before create_window can refer to it.
        register_window_class("Test", record_proc);
        top = create_window("Test", "試験", ws_overlapped, 10, 10, 400, 300, 0, 0, 0);
        ASSERT_NE(top, 0);
        show_window(top, 1);
    }
    void TearDown() override
    {
        window_reset();
        help_window_reset();
        message_queue_reset();
        box_reset();
    }
    WindowHandle top = 0;
};

TEST_F(WindowTest, EditOffsetsLinesAndLimitsCountShiftJisBytes)
{
    WindowHandle e =
        create_window("edit", "", ws_child | ws_visible | es_multiline, 0, 0, 200, 100, top, 1, 0);
    ASSERT_NE(e, 0);
    // In Shift-JIS this is 6 + 2 + 2 bytes for the first line with its break and 2 + 2 for the
    // second, 14 in all. Lines therefore start at 0, 10 and 14, the third being the empty one
    // after the last break.
    const char *text = "日本語ab\r\n次\r\n";
    set_window_text(e, text);
    char back[64];
    EXPECT_EQ(get_window_text(e, back, sizeof back), 14);
    EXPECT_STREQ(back, text);
    // Four bytes leave room for three and the terminator. 日 takes two and the third would be half
    // of 本, so one character is copied, while the result still gives the full length.
    EXPECT_EQ(get_window_text(e, back, 4), 14);
    EXPECT_STREQ(back, "日");  // never half a character
    EXPECT_EQ(get_window_text_length(e), 14);
    struct Query {
        int msg;
        std::intptr_t wp;
        std::intptr_t want;
    } queries[] = {
        {em_get_line_count, 0, 3}, {em_line_index, 0, 0},  {em_line_index, 1, 10},
        {em_line_index, 2, 14},    {em_line_index, 3, -1}, {em_line_from_char, 11, 1},
        {em_line_from_char, 9, 0}, {em_line_length, 3, 8}, {em_line_length, 10, 2},
    };
    for (const Query &q : queries)
        EXPECT_EQ(send_message(e, q.msg, q.wp, 0), q.want) << q.msg << " " << q.wp;
    // An offset inside a double-byte character moves back to its first byte: 1 is in 日 and becomes
    // 0, 5 is in 語 and becomes 4. An end of -1 means the end of the text, 14.
    struct Sel {
        int from, to;
        int start, end;
    } sels[] = {{1, 5, 0, 4}, {2, -1, 2, 14}, {6, 12, 6, 12}, {0, 0, 0, 0}};
    for (const Sel &s : sels) {
        send_message(e, em_set_sel, s.from, s.to);
        int a = -1, b = -1;
        // The two results come back through pointers passed as message parameters, so both
        // variables must outlive the call.
        send_message(e, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
        EXPECT_EQ(a, s.start) << s.from;
        EXPECT_EQ(b, s.end) << s.to;
    }
}

TEST_F(WindowTest, TypingStopsAtTheByteLimit)
{
    for (unsigned multiline : {0u, (unsigned)es_multiline}) {
        // Without this the notifications of the single-line round would satisfy the checks of the
        // multiline one.
        seen.clear();
        WindowHandle e =
            create_window("edit", "", ws_child | ws_visible | multiline, 0, 0, 200, 60, top, 7, 0);
        // Each of the three characters typed below needs two bytes. After two the text has 4; the
        // third would make 6, over the limit of 5, so it is refused whole and en_maxtext is sent.
        send_message(e, em_limit_text, 5, 0);
        ui_type(e, "日本語");
        char back[16];
        get_window_text(e, back, sizeof back);
        EXPECT_STREQ(back, "日本") << multiline;
        // The first parameter of wm_command packs the control's id, 7, in the low 16 bits and the
        // notification code above them.
        EXPECT_TRUE(saw(wm_command, 7 | (en_change << 16)));
        EXPECT_TRUE(saw(wm_command, 7 | (en_maxtext << 16)));
        EXPECT_TRUE(saw(wm_command, 7 | (en_setfocus << 16)));
        destroy_window(e);
    }
}

// The fixture's dialog: an edit that must not be empty, two radios, a check.
struct DialogResult {
    char name[32];
    int second_radio;
    int checked;
};
// Filled in before end_dialog, because the controls can no longer be asked once dialog_box has
// returned.
DialogResult dialog_result;

// Item 11 is the edit, 12 and 13 the radios, 14 the check. The low 16 bits of the parameter tell
// which control sent a command.
std::intptr_t test_dialog_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        set_dlg_item_text(d, 11, "abc");
        check_radio_button(d, 12, 13, 12);
        return 1;
    }
    if (msg != wm_command)
        return 0;
    if ((wp & 0xFFFF) == id_ok) {
        get_dlg_item_text(d, 11, dialog_result.name, sizeof dialog_result.name);
        // Returning without end_dialog keeps the dialog up after the warning, so the script can
        // type a name and press OK again.
        if (!dialog_result.name[0]) {
            warn_box("名前を入れてください。");
            return 1;
        }
        dialog_result.second_radio = is_dlg_button_checked(d, 13);
        dialog_result.checked = is_dlg_button_checked(d, 14);
        end_dialog(d, id_ok);
    } else if ((wp & 0xFFFF) == id_cancel) {
        end_dialog(d, id_cancel);
    }
    return 1;
}

// Looks the dialog up on every call, since its handle exists only while dialog_box runs, which is
// after the script was written.
WindowHandle item(int id) { return get_dlg_item(find_dialog_window(900), id); }

// Used as a first script step: it gives false until the dialog exists, and a step that gives false
// is tried again.
bool dialog_up() { return find_dialog_window(900) != 0; }

TEST_F(WindowTest, DialogSessionTypesClicksAndIsRefusedOnce)
{
    EXPECT_EQ(dialog_help_context(900), 7);
    dialog_result = DialogResult{};
    // Only queues the steps; they run inside dialog_box below. The edit is emptied so that the
    // first press of item 1, the OK button, is refused. The warning then opens inside that press,
    // and the next step has to answer it before typing can go on.
    ui_script({
        dialog_up,
        [] {
            return ui_save_image(find_dialog_window(900),
                                 ZK_BINARY_DIR "/screenshots/window-test-dialog.png") == 1;
        },
        [] {
            ui_clear(item(11));
            return true;
        },
        [] {
            ui_click(item(1));
            return true;
        },
        [] { return ui_answer_box(box_answer_ok) == 1; },
        [] {
            ui_type(item(11), "名前");
            return true;
        },
        [] {
            ui_click(item(13));
            return true;
        },
        [] {
            ui_click(item(14));
            return true;
        },
        [] {
            ui_click(item(1));
            return true;
        },
    });
    EXPECT_EQ(dialog_box(900, top, test_dialog_proc, 0), id_ok);
    // Shows that the dialog closed after the last step and not part-way through the script.
    EXPECT_EQ(ui_script_position(), ui_script_length());
    EXPECT_STREQ(dialog_result.name, "名前");
    EXPECT_EQ(dialog_result.second_radio, 1);
    EXPECT_EQ(dialog_result.checked, 1);
    // One box means that the first OK was refused and the second accepted.
    ASSERT_EQ(box_record_count(), 1);
    EXPECT_STREQ(box_record(0)->text, "名前を入れてください。");
    EXPECT_EQ(find_dialog_window(900), 0);

    // The key makes the dialog end with id_cancel, without any button being clicked.
    ui_script({dialog_up, [] {
                   ui_key(find_dialog_window(900), 0x01000000);
                   return true;
               }});
    EXPECT_EQ(dialog_box(900, top, test_dialog_proc, 0), id_cancel);
    // A dialog that cannot be opened gives -1, distinct from the ids passed to end_dialog, and
    // needs no script since nothing waits.
    EXPECT_EQ(dialog_box(901, top, test_dialog_proc, 0), -1);
}

TEST_F(WindowTest, BoxesAreAnsweredByThePersonOrByTheirDefaultWhenHeadless)
{
    ui_script({[] { return ui_answer_box(box_answer_yes) == 1; },
               [] { return ui_answer_box(box_answer_no) == 1; }});
    EXPECT_EQ(message_box("環境設定", "作りますか？", box_yes_no), box_answer_yes);
    EXPECT_EQ(message_box("環境設定", "作りますか？", box_yes_no), box_answer_no);

    // From here no script is queued: each box gives its default at once, No for a yes/no question
    // and OK for a warning, and a dialog counts as cancelled.
    window_init(nullptr, nullptr, 1);
    EXPECT_EQ(message_box("環境設定", "作りますか？", box_yes_no), box_answer_no);
    EXPECT_EQ(warn_box("x"), box_answer_ok);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialog_box(900, top, test_dialog_proc, 0), id_cancel);
    WindowHandle pane = create_window("static", "", ws_child, 0, 0, 10, 10, top, 5, 0);
    set_window_echo(pane, "status 1");
    set_window_text(pane, "翻訳中");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[dialog 900]"), std::string::npos) << err;
    // The bytes are 翻訳中 in UTF-8, although the window was given Shift-JIS: the echo converts
    // before it writes to the error output.
    EXPECT_NE(err.find("[status 1] \xe7\xbf\xbb\xe8\xa8\xb3\xe4\xb8\xad"), std::string::npos)
        << err;
    // Three questions and one warning; boxes answered by default are recorded too, while the
    // dialog is not counted.
    EXPECT_EQ(box_record_count(), 4);
}

int descriptor_calls;
void on_descriptor(int fd, void *)
{
    // The byte must be read, or the descriptor would stay readable and the loop would call again
    // for the same write.
    char c;
    if (read(fd, &c, 1) == 1)
        ++descriptor_calls;
}

TEST_F(WindowTest, LoopTakesPostedMessagesServesDescriptorsAndClosesOnSignals)
{
    post_window_message(top, wm_user + 3, 1, 2);
    QueuedMessage m;
    // A posted message is handed out once; the second peek finds the queue empty and gives 0.
    ASSERT_EQ(peek_message(&m), 1);
    EXPECT_EQ(m.code, wm_user + 3);
    EXPECT_EQ(peek_message(&m), 0);

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    descriptor_calls = 0;
    ASSERT_EQ(add_loop_descriptor(p[0], on_descriptor, nullptr), 1);
    ASSERT_EQ(write(p[1], "x", 1), 1);
    wait_idle(10);
    EXPECT_EQ(descriptor_calls, 1);
    // Taken out of the loop before it is closed, so the loop never watches a closed descriptor or
    // another file that was given the same number.
    remove_loop_descriptor(p[0]);
    close(p[0]);
    close(p[1]);

    // Without the handlers the default action of either signal would end the test process at the
    // raise below.
    install_close_signals();
    for (int sig : {SIGTERM, SIGINT}) {
        seen.clear();
        std::raise(sig);
        wait_idle(10);  // wakes at once
        peek_message(&m);
        EXPECT_TRUE(saw(wm_close, 0)) << sig;
    }
    // The exit code travels in the first parameter of the quit message.
    post_quit(3);
    ASSERT_EQ(peek_message(&m), 1);
    EXPECT_EQ(m.code, wm_quit);
    EXPECT_EQ(m.a, 3);
}

TEST_F(WindowTest, MenusGrayAndAcceleratorsPostCommands)
{
    int bar = create_menu(), file = create_popup_menu();
    ASSERT_GT(bar, 0);
    ASSERT_EQ(append_menu(file, mf_enabled, 10, "終了(&X)\tCtrl+Q"), 1);
    ASSERT_EQ(append_menu(file, mf_separator, 0, nullptr), 1);
    ASSERT_EQ(append_menu(file, mf_enabled, 28, "翻訳環境(&E)..."), 1);
    // A popup is hung on the bar by passing its handle where an ordinary item has its command id.
    ASSERT_EQ(append_menu(bar, mf_enabled, file, "終了(&F)"), 1);
    ASSERT_EQ(set_window_menu(top, bar), 1);
    // Gives the state before the change, so mf_enabled here. The item is found through the bar
    // although it sits in the popup; an id found nowhere gives -1.
    EXPECT_EQ(enable_menu_item(bar, 28, mf_grayed), mf_enabled);
    EXPECT_EQ(menu_item_state(bar, 28), mf_grayed);
    EXPECT_EQ(menu_item_state(bar, 99), -1);

    Accelerator keys[] = {{'D', 37}, {'Q', 10}};
    ASSERT_EQ(load_accelerators(top, keys, 2), 1);
    QueuedMessage m;
    // Empties the queue, so that the next message taken can only come from the key.
    while (peek_message(&m)) {
    }
    ui_ctrl_key(top, 'Q');
    ASSERT_EQ(peek_message(&m), 1);
    EXPECT_EQ(m.code, wm_command);
    EXPECT_EQ(m.a, 10);
}

TEST_F(WindowTest, ClientSizeAndPlacementReachTheProcedure)
{
    move_window(top, 20, 30, 500, 200);
    // Lets the resize be delivered before sizes and recorded messages are checked.
    ui_wait(20);
    int w, h;
    get_client_size(top, &w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_TRUE(saw(wm_size, 0));
    EXPECT_TRUE(saw(wm_window_pos_changed, 0));
    WindowPlacement p;
    get_window_placement(top, &p);
    EXPECT_EQ(p.width, 500);
    EXPECT_EQ(p.height, 200);
    set_cursor(cursor_wait);
    EXPECT_EQ(current_cursor(), cursor_wait);
    set_cursor(cursor_arrow);
    EXPECT_EQ(current_cursor(), cursor_arrow);
}

// A face a template names is shown in the installed family that stands in
// for it, on every control; a template without one keeps the default font.
TEST_F(WindowTest, TemplateFontsMapToAnInstalledFamily)
{
    // Both dialogs are modeless and have no procedure, so they can stand side by side while their
    // fonts are compared. Template 902 names a face and 900 does not.
    WindowHandle named = create_dialog(902, top, nullptr, 0);
    WindowHandle plain = create_dialog(900, top, nullptr, 0);
    ASSERT_NE(named, 0);
    ASSERT_NE(plain, 0);
    std::string family, plain_family;
    int points = 0, plain_points = 0;
    ASSERT_EQ(ui_font(get_dlg_item(named, 11), &family, &points), 1);
    EXPECT_EQ(family, "Noto Sans Mono CJK JP");
    EXPECT_EQ(points, 12);
    ASSERT_EQ(ui_font(get_dlg_item(plain, 11), &plain_family, &plain_points), 1);
    EXPECT_NE(plain_family, family);
    destroy_window(named);
    destroy_window(plain);
}

TEST_F(WindowTest, HelpWindowShowsThePageOfAContext)
{
    const char *dir = ZK_FIXTURES_DIR "/window/help";
    EXPECT_EQ(show_help_page(dir, 7), 1);
    EXPECT_EQ(std::string(help_page_shown()), std::string(dir) + "/7.html");
    // A context without a page gives -1 and also clears the page shown before, so the old path is
    // not reported as current.
    EXPECT_EQ(show_help_page(dir, 8), -1);
    EXPECT_STREQ(help_page_shown(), "");
}

int hook_commands;
std::intptr_t help_hook(WindowHandle, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_command && wp == file_dialog_help_id)
        ++hook_commands;
    return 1;
}

TEST_F(WindowTest, FileDialogChoosesAPathAndAnswersItsHelpButton)
{
    // mkdtemp writes the generated name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/zk-window-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/USER.DT";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Static because the script's lambdas capture nothing and can still reach it.
    static std::string chosen;
    chosen = path;
    char file[260] = "";
    // The filter holds a label and a pattern, each ended by a zero byte; the literal's own
    // terminator supplies the extra zero that ends the list.
    OpenFileName ofn{top,
                     "辞書選択",
                     "辞書名(*.DT)\0*.DT\0",
                     1,
                     file,
                     sizeof file,
                     dir,
                     ofn_show_help | ofn_file_must_exist,
                     help_hook};
    hook_commands = 0;
    // Help is pressed while the dialog is open and must leave it open, since the path is chosen in
    // the step after it.
    ui_script({[] { return ui_file_dialog_open() == 1; }, [] { return ui_file_dialog_help() == 1; },
               [] { return ui_file_dialog_choose(chosen.c_str()) == 1; }});
    EXPECT_EQ(get_open_file_name(&ofn), 1);
    EXPECT_STREQ(file, path.c_str());
    EXPECT_EQ(hook_commands, 1);

    ui_script({[] { return ui_file_dialog_cancel() == 1; }});
    std::strcpy(file, "keep");
    EXPECT_EQ(get_open_file_name(&ofn), 0);
    unlink(path.c_str());
    rmdir(dir);
}

// A step whose widget never comes gives up within its limit, names itself,
// and cancels the dialog the code under test waits in.
TEST_F(WindowTest, AScriptStepThatIsNeverReadyGivesUpNamingItself)
{
    ui_set_step_limit(300);
    ui_script({dialog_up, [] { return find_dialog_window(901) != 0; }}, "dialog 900 script");
    EXPECT_EQ(dialog_box(900, top, test_dialog_proc, 0), id_cancel);
    ui_set_step_limit(0);
    // The position counts finished steps, so it stays at 1 when the second never succeeds; the
    // failure text numbers steps from one and calls it step 2.
    EXPECT_EQ(ui_script_position(), 1);
    EXPECT_STREQ(ui_script_failure(), "dialog 900 script: step 2 of 2 was not ready after 300 ms");
    EXPECT_EQ(find_dialog_window(900), 0);
    // A script that ends well leaves no failure.
    ui_script({dialog_up, [] {
                   ui_key(find_dialog_window(900), 0x01000000);
                   return true;
               }});
    EXPECT_EQ(dialog_box(900, top, test_dialog_proc, 0), id_cancel);
    EXPECT_STREQ(ui_script_failure(), "");
}

// A menu bar adds its height to a window and nothing of its width: a window
// narrower than the bar keeps its width.
TEST_F(WindowTest, AMenuBarLeavesANarrowWindowItsWidth)
{
    int bar = create_menu();
    const char *titles[] = {"終了(&F)", "翻訳(&T)", "辞書(&D)", "環境設定(&P)", "ヘルプ(&H)"};
    // The popups carry commands 10 to 14 under the same item text, so only the title on the bar
    // tells them apart.
    for (int i = 0; i < 5; ++i) {
        int popup = create_popup_menu();
        ASSERT_EQ(append_menu(popup, mf_enabled, 10 + i, "項目(&X)"), 1);
        ASSERT_EQ(append_menu(bar, mf_enabled, popup, titles[i]), 1);
    }
    ASSERT_EQ(set_window_menu(top, bar), 1);
    move_window(top, 10, 10, 120, 90);
    ui_wait(30);
    WindowPlacement p;
    get_window_placement(top, &p);
    EXPECT_EQ(p.width, 120);
    EXPECT_EQ(p.height, 90);
    int w = 0, h = 0;
    get_client_size(top, &w, &h);
    EXPECT_EQ(w, 120);
    EXPECT_GT(h, 40);  // the bar takes one row
    EXPECT_LT(h, 90);
    move_window(top, 10, 10, 600, 90);
    ui_wait(30);
    EXPECT_EQ(ui_menu_choose(top, "翻訳(&T)", "項目(&X)"), 1);
    QueuedMessage m;
    bool posted = false;
    // Reads the queue to its end, as other messages may stand before the command. 翻訳 is the second
    // title, so its item is 10 + 1.
    while (peek_message(&m))
        posted = posted || (m.code == wm_command && m.a == 11);
    EXPECT_TRUE(posted);
    enable_menu_item(bar, 12, mf_grayed);
    // A grayed item gives 0, an item that does not exist -1.
    EXPECT_EQ(ui_menu_choose(top, "辞書(&D)", "項目(&X)"), 0);
    EXPECT_EQ(ui_menu_choose(top, "辞書(&D)", "なし"), -1);
    EXPECT_EQ(ui_menu_open(top, "ヘルプ(&H)"), 1);
    // The listing drops the & of the mnemonic and keeps its letter.
    EXPECT_EQ(ui_menu_items(), "項目(X)");
    ui_menu_close();
    EXPECT_EQ(ui_menu_items(), "");
}

// Cut, copy and paste sent to an edit act on its selection and the
// clipboard.
TEST_F(WindowTest, CutCopyAndPasteMessagesUseTheClipboard)
{
    for (unsigned multiline : {0u, (unsigned)es_multiline}) {
        WindowHandle e =
            create_window("edit", "", ws_child | ws_visible | multiline, 0, 0, 200, 60, top, 8, 0);
        set_window_text(e, "日本語abc");
        send_message(e, em_set_sel, 0, 4);
        send_message(e, wm_copy, 0, 0);
        char clip[32], text[32];
        EXPECT_EQ(get_clipboard_text(clip, sizeof clip), 4);
        EXPECT_STREQ(clip, "日本");
        // 日本語 fills bytes 0 to 5, so 6 to 8 selects "ab".
        send_message(e, em_set_sel, 6, 8);
        send_message(e, wm_cut, 0, 0);
        get_window_text(e, text, sizeof text);
        EXPECT_STREQ(text, "日本語c");
        get_clipboard_text(clip, sizeof clip);
        EXPECT_STREQ(clip, "ab");
        // An empty selection at the start makes the paste insert there and replace nothing.
        send_message(e, em_set_sel, 0, 0);
        send_message(e, wm_paste, 0, 0);
        get_window_text(e, text, sizeof text);
        EXPECT_STREQ(text, "ab日本語c");
        destroy_window(e);
    }
}

// A question marked as a warning shows the warning icon; a plain question
// the question mark.  The answers are the person's either way.
TEST_F(WindowTest, AQuestionMarkedAsAWarningShowsTheWarningIcon)
{
    struct Case {
        int kind, icon, answer;
    } cases[] = {{box_yes_no | box_icon_warning, 1, box_answer_yes},
                 {box_yes_no, 2, box_answer_no},
                 {box_yes_no_cancel | box_icon_warning, 1, box_answer_cancel}};
    for (const Case &c : cases) {
        static int icon, answer;
        // Reset for each case, so an icon left from the one before cannot pass.
        icon = -1;
        answer = c.answer;
        ui_script({[] {
                      // Giving false has the step tried again until the box is up. The icon is
                      // read before the answer, because answering closes the box.
                      if (!ui_box_open())
                          return false;
                      icon = ui_box_icon();
                      return ui_answer_box(answer) == 1;
                  }},
                  "question box");
        EXPECT_EQ(message_box("確認", "よろしいですか。", c.kind), c.answer);
        EXPECT_EQ(icon, c.icon) << c.kind;
    }
}

}  // namespace
