#include "app_fixture.h"

#include "app/commands.h"
#include "app/shell_services.h"

namespace {

struct EditorCall {
    int owner;
    int calls;
};
EditorCall editor_call;

void record_editor(int owner, const char *)
{
    editor_call.owner = owner;
    ++editor_call.calls;
}

class DictionaryCommand : public AppTest {
  protected:
    void SetUp() override
    {
        AppTest::SetUp();
        editor_call = {};
        shell_services.open_dictionary_editor = record_editor;
    }
    void TearDown() override
    {
        shell_services.open_dictionary_editor = nullptr;
        AppTest::TearDown();
    }
};

// Command 37 (the menu item and Ctrl+D) opens the editor.
TEST_F(DictionaryCommand, OpensTheEditorOverTheServerWindowExceptDuringARun)
{
    open_main_window();
    use_user_dictionary();
    send_message(shell.main, wm_command, cmd_edit_dictionary, 0);
    EXPECT_EQ(editor_call.calls, 1);
    EXPECT_EQ(editor_call.owner, shell.main);
    shell.run_active = 1;
    send_message(shell.main, wm_command, cmd_edit_dictionary, 0);
    shell.run_active = 0;
    EXPECT_EQ(editor_call.calls, 1);
    // Ctrl+D on the window posts the same command.
    ui_ctrl_key(shell.main, 'D');
    int code = 0;
    while (shell_loop_pass(&code) == 1) {
    }
    EXPECT_EQ(editor_call.calls, 2);
    EXPECT_EQ(editor_call.owner, shell.main);
}

// Ctrl+D keeps the menu item's rule: without an editable user dictionary 1
// the editor stays closed and the box says how to set one.
TEST_F(DictionaryCommand, CtrlDWithoutADictionaryOneSaysHowToSetOne)
{
    open_main_window();
    struct Case {
        const char *dic1;  // "" none; "basic" a dictionary that is not a user one
        const char *box;
    };
    std::string basic = dir + "/basic";
    ASSERT_EQ(create_dictionary(basic.c_str(), "EJ", '1', 101), 1);
    std::string not_user = "辞書１(" + basic +
                           ")は編集できるユーザ辞書ではありません。\r\n"
                           "辞書１は「環境設定」メニューの「翻訳環境」で設定してください。";
    const Case cases[] = {
        {"", "辞書１が設定されていません。\r\n"
             "辞書１は「環境設定」メニューの「翻訳環境」で設定してください。"},
        {basic.c_str(), not_user.c_str()},
    };
    for (const Case &c : cases) {
        std::snprintf(settings.dic1, sizeof settings.dic1, "%s", c.dic1);
        box_reset();
        box_set_echo(0);
        box_push_answer(box_answer_ok);
        ui_ctrl_key(shell.main, 'D');
        int code = 0;
        while (shell_loop_pass(&code) == 1) {
        }
        ASSERT_EQ(box_record_count(), 1) << c.dic1;
        EXPECT_STREQ(box_last()->text, c.box);
        EXPECT_EQ(editor_call.calls, 0);
    }
}

}  // namespace
