/*
 * Drives the application's window and checks what a start and a few commands leave behind:
 * placement, status panes, startup file, open document, message boxes and exit code. State lives
 * in the global shell and in the settings file, so a test prepares or reads the file and resets
 * the shell where it starts again. In the plain tests ui_wait or a message delivered by hand moves
 * things on; the headless ones call shell_loop_pass themselves until it returns a negative value.
 */
#include "app_fixture.h"

#include <cstdio>
#include <cstring>

#include "app/bilingual_file.h"
#include "app/commands.h"
#include "app/file_commands.h"
#include "app/sentence_cache.h"
#include "app/temp_store.h"

namespace {

using ShellTest = AppTest;

TEST_F(ShellTest, ServerWindowIsPlacedSavedAndRestored)
{
    ASSERT_EQ(shell_create("/MODE=SERVER"), 1);
    EXPECT_EQ(is_server_mode(), 1);
    ui_wait(20);
    int sw = get_system_metrics(sm_cx_screen);
    WindowPlacement p;
    get_window_placement(shell.main, &p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(p.width, sw * 4 / 5);
    EXPECT_EQ(p.height, 90);
    // Server mode: the three status panes share the client area.
    int w, h;
    get_client_size(shell.main, &w, &h);
    WindowPlacement pane;
    get_window_placement(shell.status_panes[1], &pane);
    EXPECT_EQ(pane.x, w / 2);
    EXPECT_EQ(pane.width, w / 4 + 1);
    EXPECT_EQ(pane.height, h);
    get_window_placement(shell.source_pane, &pane);
    EXPECT_EQ(pane.width, 0);

    set_status_msg("翻訳中です");
    show_dic1_name();
    char text[64];
    get_window_text(shell.status_panes[1], text, sizeof text);
    EXPECT_STREQ(text, " 辞書1 ");
    ui_wait(20);
    screenshot(shell.main, "server-window");
    clear_status_msg();
    get_window_text(shell.status_panes[0], text, sizeof text);
    EXPECT_STREQ(text, "");

    // The placement is written on every change wider than 150 pixels.
    EXPECT_EQ(ini("PosSize", "Server"),
              std::to_string(p.x) + ",1," + std::to_string(p.width) + ",90");
    move_window(shell.main, 20, 30, 400, 100);
    ui_wait(20);
    EXPECT_EQ(ini("PosSize", "Server"), "20,30,400,100");
    // A width of exactly 150 is not wider than 150, so this move must leave the 400 pixel
    // placement in the settings file.
    move_window(shell.main, 20, 30, 150, 100);
    ui_wait(20);
    EXPECT_EQ(ini("PosSize", "Server"), "20,30,400,100");

    // Both resets drop what the first window left in memory, so that 20,30,400,100 has to come
    // from the settings file. A null command line leaves the mode at its starting value, server,
    // and the same key is read.
    shell_reset();
    window_reset();
    ASSERT_EQ(shell_create(nullptr), 1);
    ui_wait(20);
    get_window_placement(shell.main, &p);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 30);
    EXPECT_EQ(p.width, 400);
    EXPECT_EQ(p.height, 100);
}

TEST_F(ShellTest, PlacementsThatCannotBeUsed)
{
    int sw = get_system_metrics(sm_cx_screen), sh = get_system_metrics(sm_cy_screen);
    // A row with result -1 is unusable, and its last four numbers are not compared. Refused are
    // too few numbers, a height of 0, a word, a corner at the screen's full width or height and a
    // size one pixel beyond the screen. The sign of -5 is dropped, so it loads as 5.
    struct Case {
        std::string value;
        int result;
        int left, top, width, height;
    } cases[] = {
        {"10,10,800", -1, 0, 0, 0, 0},
        {"10,10,300,0", -1, 0, 0, 0, 0},
        {"0,0,1,1", 1, 0, 0, 1, 1},
        {"-5,-5,640,480", 1, 5, 5, 640, 480},
        {"DEFAULT", -1, 0, 0, 0, 0},
        {std::to_string(sw) + ",0,10,10", -1, 0, 0, 0, 0},
        {"0," + std::to_string(sh) + ",10,10", -1, 0, 0, 0, 0},
        {"0,0," + std::to_string(sw + 1) + ",10", -1, 0, 0, 0, 0},
        {"0,0,10," + std::to_string(sh + 1), -1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        profile_write_string("PosSize", "Interactive", c.value.c_str(), settings_file_name);
        int l = 0, t = 0, w = 0, h = 0;
        EXPECT_EQ(load_pos_size("Interactive", &l, &t, &w, &h), c.result) << c.value;
        if (c.result == 1) {
            EXPECT_EQ(l, c.left);
            EXPECT_EQ(t, c.top);
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }
    profile_write_string("PosSize", "Interactive", nullptr, settings_file_name);
    int l, t, w, h;
    EXPECT_EQ(load_pos_size("Interactive", &l, &t, &w, &h), -1);
    EXPECT_EQ(save_pos_size("Server", 3, 4, 500, 90), 1);
    EXPECT_EQ(ini("PosSize", "Server"), "3,4,500,90");
}

TEST_F(ShellTest, CommandLineChoosesTheModeOrAStartupFile)
{
    std::string file = dir + "/story.E";
    std::FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        std::string line;
        int has_file;
    } cases[] = {{"", 0},   {"/MODE=SERVER", 0},    {"/mode=server", 0}, {"/MODE=SERVER ", 0},
                 {file, 1}, {dir + "/missing.E", 0}};
    for (const Case &c : cases) {
        // Without this, a startup file kept from one row could still be set when the next row,
        // missing.E, expects none.
        shell_reset();
        parse_command_line(c.line.c_str());
        EXPECT_EQ(is_server_mode(), 1) << c.line;  // the mode starts as server
        EXPECT_EQ(shell.startup_file != nullptr, c.has_file == 1) << c.line;
        if (c.has_file) {
            EXPECT_EQ(std::string(shell.startup_file), file);
        }
    }
}

TEST_F(ShellTest, DroppedFileOpensOnlyOutsideServerMode)
{
    open_main_window();
    ASSERT_EQ(new_document(), 1);
    std::string file = dir + "/story.EJ";
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_GE(fil_save(f, 1, 1), 0);
    std::fclose(f);
    doc_modified = 0;
    for (int server : {1, 0}) {
        // Each round starts from the untitled name, so 無題 after the drop means it was ignored and
        // story.EJ means the file was opened.
        file_names_reset();
        shell.server_mode = server;
        ui_drop_file(shell.main, file.c_str());
        EXPECT_EQ(std::string(get_tfname()), server ? "無題" : "story.EJ") << server;
    }
    fil_tmp_close();
}

TEST_F(ShellTest, HelpPathAndExtensionsAreCut)
{
    char path[help_path_capacity];
    set_help_path(path);
    size_t n = std::strlen(path);
    // The expected ending has 13 characters. A longer path shows that a folder stands before it,
    // and n - 13, which is unsigned, cannot wrap round.
    ASSERT_GT(n, 13u);
    EXPECT_STREQ(path + n - 13, "/doruvuro.hlp");

    // The cut takes the last extension alone, so A.B.DT keeps A.B, and a dot in a folder name, as
    // in /d.x/USER, is left. The result is 1 even when there was nothing to cut.
    struct Case {
        const char *in, *out;
    } cases[] = {{"/dic/USER.DT", "/dic/USER"}, {"A.B.DT", "A.B"},
                 {"/d.x/USER", "/d.x/USER"},    {"USER", "USER"},
                 {"/dic/表.DT", "/dic/表"},     {"", ""}};
    for (const Case &c : cases) {
        char buf[64];
        std::strcpy(buf, c.in);
        EXPECT_EQ(cut_extension(buf), 1);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST_F(ShellTest, AboutBoxShowsTheVersionAndCloses)
{
    open_main_window();
    static char texts[2][32];
    // The steps are queued before the command goes out, since they have to run while the box is
    // open and send_message below has not returned. The first waits for the box, and the second
    // copies its texts before the third closes it with OK.
    ui_script({
        [] { return find_dialog_window(about_dialog_id) != 0; },
        [] {
            WindowHandle d = find_dialog_window(about_dialog_id);
            get_window_text(d, texts[0], sizeof texts[0]);
            get_dlg_item_text(d, 202, texts[1], sizeof texts[1]);
            screenshot(d, "dialog-108");
            return true;
        },
        [] {
            ui_click(get_dlg_item(find_dialog_window(about_dialog_id), id_ok));
            return true;
        },
    });
    post_window_message(shell.main, wm_command, cmd_about, 0);
    QueuedMessage m;
    ASSERT_EQ(peek_message(&m), 1);
    send_message(shell.main, m.code, m.a, m.b);
    EXPECT_EQ(ui_script_position(), ui_script_length());
    EXPECT_STREQ(texts[0], "durazozのバージョン情報");
    EXPECT_STREQ(texts[1], "Version 3.21");
}

// Headless: boxes answer by themselves, so the failure paths of the
// start-up run through to the end.
class HeadlessShellTest : public AppTest {
  protected:
    int headless() override { return 1; }
};

TEST_F(HeadlessShellTest, EngineFailureClosesTheWindowAfterItsMessages)
{
    // No engine directory in the settings file (without a file the first
    // start would write one).
    ASSERT_EQ(profile_write_string(settings_section, "DIC1", "DEFAULT", settings_file_name), 1);
    ASSERT_EQ(shell_create("/MODE=SERVER"), 1);
    int code = -1;
    // A negative result ends the loop; the bound of 100 passes lets a shell that keeps running
    // fail the test instead of looping on.
    for (int i = 0; i < 100 && shell_loop_pass(&code) >= 0; ++i) {
    }
    EXPECT_EQ(code, 1);  // a failed start is not a success
    EXPECT_EQ(shell.destroyed, 1);
    ASSERT_EQ(box_record_count(), 2);
    EXPECT_STREQ(box_record(0)->text, "INIファイル検索エラー");
    EXPECT_STREQ(box_record(1)->text, "翻訳初期化に失敗しました。");
    EXPECT_EQ(current_cursor(), cursor_wait);  // the sequence stopped there
}

TEST_F(HeadlessShellTest, StartsTheEngineAndShutsDown)
{
    ASSERT_EQ(
        profile_write_string(settings_section, "KEJ", ZK_ENGINE_DIR_DEFAULT, settings_file_name),
        1);
    ASSERT_EQ(profile_write_string(settings_section, "DIC1", "DEFAULT", settings_file_name), 1);
    ASSERT_EQ(shell_create("/MODE=SERVER"), 1);
    int code = -1;
    // Five passes have to be enough for the whole start. The window stays open after it, so there
    // is no negative result to wait for.
    for (int i = 0; i < 5; ++i)
        shell_loop_pass(&code);
    EXPECT_EQ(shell.engine_started, 1);
    EXPECT_EQ(current_cursor(), cursor_arrow);
    EXPECT_EQ(box_record_count(), 0);
    char text[64];
    get_window_text(shell.status_panes[1], text, sizeof text);
    EXPECT_STREQ(text, " 辞書1 ");
    post_window_message(shell.main, wm_command, cmd_exit, 0);  // Ctrl+Q
    while (shell_loop_pass(&code) >= 0) {
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shell.engine_started, 0);
}

}  // namespace
