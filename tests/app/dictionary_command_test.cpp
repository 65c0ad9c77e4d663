#include "app_fixture.h"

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
    editor_call = {};
    shell_services.open_dictionary_editor = record_editor;
    send_message(shell.main, wm_command, 37, 0);
    EXPECT_EQ(editor_call.calls, 1);
    EXPECT_EQ(editor_call.owner, shell.main);
    shell.run_active = 1;
    send_message(shell.main, wm_command, 37, 0);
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

} // namespace
