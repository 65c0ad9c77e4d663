// The server window's menu, used as a person uses it: a click on a popup's
// title, a click on the item, then the dialog it opens or the command it
// runs.
#include "app_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/menu_toolbar.h"
#include "app/mode_switch.h"
#include "app/shell_services.h"

namespace {

struct EditorCall {
    int calls;
};
EditorCall editor_call;

void record_editor(int, const char *) { ++editor_call.calls; }

bool ends_with(const std::string &s, const char *tail)
{
    std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

class MenuTest : public AppTest {
  protected:
    void SetUp() override
    {
        AppTest::SetUp();
        editor_call = {};
        shell_services.open_dictionary_editor = record_editor;
        open_main_window();
        std::snprintf(shell.help_path, sizeof shell.help_path, "%s",
                      ZK_SOURCE_DIR "/resources/help");
        ui_wait(30);
    }
    void TearDown() override
    {
        ui_menu_close();
        shell_services.open_dictionary_editor = nullptr;
        AppTest::TearDown();
    }
    static std::string items_of(const char *popup)
    {
        if (ui_menu_open(shell.main, popup) != 1)
            return "(no popup " + std::string(popup) + ")";
        std::string items = ui_menu_items();
        ui_menu_close();
        return items;
    }
    // Runs the main loop until the script is through (or gave up).
    static void run_until_done()
    {
        int code = 0;
        for (int i = 0; i < 4000 && ui_script_position() < ui_script_length() &&
                        !ui_script_failure()[0] && !shell.destroyed;
             ++i)
            shell_loop_pass(&code);
        EXPECT_STREQ(ui_script_failure(), "");
        EXPECT_EQ(ui_script_position(), ui_script_length());
    }
};

// Every popup with its items; graying follows the run and user dictionary 1.
TEST_F(MenuTest, TheServerWindowCarriesEveryItemGrayedByTheRun)
{
    // The bar takes one row of the 90-pixel window and nothing of its width.
    WindowPlacement p;
    get_window_placement(shell.main, &p);
    EXPECT_EQ(p.width, get_system_metrics(sm_cx_screen) * 4 / 5);
    EXPECT_EQ(p.height, 90);
    ASSERT_GT(main_menu(), 0);
    struct Case {
        const char *popup;
        const char *idle, *running;  // "-" before a grayed item
    };
    const Case cases[] = {
        {"終了(&F)", "終了(X)", "-終了(X)"},
        {"翻訳(&T)", "-翻訳中止(B)", "翻訳中止(B)"},
        {"辞書(&D)", "-辞書編集(D)...", "-辞書編集(D)..."},
        {"環境設定(&P)", "翻訳環境(E)...|翻訳制御(C)...", "-翻訳環境(E)...|-翻訳制御(C)..."},
        {"ヘルプ(&H)", "目次(C)|キーワードで検索(W)...|バージョン情報(A)...",
         "目次(C)|キーワードで検索(W)...|バージョン情報(A)..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(items_of(c.popup), c.idle) << c.popup;
    ASSERT_EQ(ui_menu_open(shell.main, "環境設定(&P)"), 1);
    screenshot(shell.main, "server-window-menu");
    ui_menu_close();
    // The shortcut texts stand beside their items.
    ASSERT_EQ(ui_menu_open(shell.main, "終了(&F)"), 1);
    ui_menu_close();
    shell.run_active = 1;
    for (const Case &c : cases)
        EXPECT_EQ(items_of(c.popup), c.running) << c.popup;
    shell.run_active = 0;
    use_user_dictionary();
    EXPECT_EQ(items_of("辞書(&D)"), "辞書編集(D)...");
}

// Each item through the menu: its dialog opens (and is closed again), its
// help page shows, or its command runs.
TEST_F(MenuTest, EachItemOpensItsDialogOrRunsItsCommand)
{
    use_user_dictionary();
    static std::string search_titles;
    static std::string pages[3];
    auto choose = [](const char *popup, const char *item) {
        return [=] { return ui_menu_choose(shell.main, popup, item) == 1; };
    };
    auto close_dialog = [](int id, int button) {
        return [=] {
            WindowHandle d = find_dialog_window(id);
            if (!d)
                return false;
            ui_click(get_dlg_item(d, button));
            return true;
        };
    };
    auto closed = [](int id) { return [=] { return find_dialog_window(id) == 0; }; };
    ui_script({
                  choose("環境設定(&P)", "翻訳環境(&E)..."),
                  close_dialog(env_dialog_id, id_cancel),
                  closed(env_dialog_id),
                  choose("環境設定(&P)", "翻訳制御(&C)..."),
                  close_dialog(ctl_dialog_id, id_cancel),
                  closed(ctl_dialog_id),
                  choose("ヘルプ(&H)", "バージョン情報(&A)..."),
                  close_dialog(about_dialog_id, id_ok),
                  closed(about_dialog_id),
                  choose("ヘルプ(&H)", "目次(&C)"),
                  [] {
                      pages[0] = help_page_shown();
                      return !pages[0].empty();
                  },
                  choose("ヘルプ(&H)", "キーワードで検索(&W)..."),
                  [] { return help_search_type("印刷") == 1; },
                  [] {
                      search_titles = help_search_titles();
                      return help_search_choose(0) == 1;
                  },
                  [] {
                      pages[1] = help_page_shown();
                      return ends_with(pages[1], "/60.html");
                  },
                  choose("辞書(&D)", "辞書編集(&D)..."),
                  [] { return editor_call.calls == 1; },
              },
              "server window menu");
    run_until_done();
    EXPECT_TRUE(ends_with(pages[0], "/index.html")) << pages[0];
    EXPECT_EQ(search_titles, "印刷|ヘルプ目次");  // the title first, then the text
    // Stop, during a run: the next step ends it.
    shell.run_active = 1;
    shell.run_mode = 0;
    ASSERT_EQ(ui_menu_choose(shell.main, "翻訳(&T)", "翻訳中止(&B)"), 1);
    QueuedMessage m;
    ASSERT_EQ(peek_message(&m), 1);
    send_message(shell.main, m.code, (std::intptr_t)m.a, (std::intptr_t)m.b);
    EXPECT_EQ(shell.run_mode, 3);
    shell.run_active = 0;
    // Exit closes the window the normal way.
    ASSERT_EQ(ui_menu_choose(shell.main, "終了(&F)", "終了(&X)"), 1);
    int code = -1;
    for (int i = 0; i < 50 && !shell.destroyed; ++i)
        shell_loop_pass(&code);
    EXPECT_EQ(shell.destroyed, 1);
}

// The toolbar as a person sees it.  The server window leaves it no room;
// the interactive window shows its fifteen 32-pixel buttons along the top,
// with a gap after the fourth and the eleventh, each drawn in its state (up:
// black letters on the light face; disabled: gray letters; latched: the
// darker face of the pressed image); a click posts the button's command
// unless the button is disabled.
TEST_F(MenuTest, TheToolbarIsDrawnInItsStatesAndPostsItsCommands)
{
    enum { tr = 11, st = 12 };
    for (WindowHandle b : shell.buttons) {
        WindowPlacement p;
        get_window_placement(b, &p);
        EXPECT_EQ(p.width * p.height, 0);
    }
    ASSERT_EQ(switch_mode(shell.main, 0), 1);
    move_window(shell.main, 20, 20, 900, 560);
    ui_wait(30);
    update_toolbar();
    int x = 0;
    for (int i = 0; i < toolbar_button_count; ++i) {
        WindowPlacement p;
        get_window_placement(shell.buttons[i], &p);
        EXPECT_EQ(p.x, x) << i;
        EXPECT_EQ(p.y, 0) << i;
        EXPECT_EQ(p.width, 32) << i;
        EXPECT_EQ(p.height, 32) << i;
        x += 32 + (i == 3 || i == 10 ? 6 : 0);
    }
    WindowPlacement pane;
    get_window_placement(shell.source_pane, &pane);
    EXPECT_EQ(pane.y, 32);
    screenshot(shell.main, "interactive-window-toolbar");
    // The first letter's top left (the N of NW at 4,9 and the T of TR at
    // 4..13,9 rise from the first row; the S of ST from 6,9) and the face.
    const int face = 0xC0C0C0, pressed_face = 0xA0A0A0, black = 0x000000, gray = 0x808080;
    EXPECT_EQ(ui_pixel(shell.buttons[0], 4, 9), black);
    EXPECT_EQ(ui_pixel(shell.buttons[0], 16, 4), face);
    EXPECT_EQ(ui_pixel(shell.buttons[st], 6, 9), gray) << "stop is disabled while nothing runs";
    EXPECT_EQ(ui_pixel(shell.buttons[tr], 16, 4), face);
    // Stop, disabled, posts nothing; translate starts a run and stays down.
    ui_click(shell.buttons[st]);
    ui_click(shell.buttons[tr]);
    int code = 0;
    for (int i = 0; i < 20 && !shell.run_active; ++i)
        shell_loop_pass(&code);
    ASSERT_EQ(shell.run_active, 1);
    EXPECT_EQ(shell.run_mode, 1) << "the stop click posted nothing";
    EXPECT_EQ(shell.button_states[tr], button_latched);
    EXPECT_EQ(ui_pixel(shell.buttons[tr], 16, 4), pressed_face);
    EXPECT_EQ(ui_pixel(shell.buttons[st], 6, 9), black) << "stop is up during a run";
    screenshot(shell.main, "interactive-window-toolbar-run");
    shell.run_active = 0;
    shell.run_mode = 0;
}

}  // namespace
