/*
 * Runs the program from the command line to the exit code around one main window. shell_main reads
 * the options and starts the window system, shell_create makes the window and asks for the
 * start-up, and the loop then runs start_up, hands on messages and, when none waits, makes one
 * translation step per pass. The global shell holds the handles and flags that the window
 * procedure, the layout and the helpers share. start_up sets a flag after each part it starts, and
 * shut_down, reached through wm_destroy, ends the parts whose flags are set and posts the quit
 * message that ends the loop.
 */
#include "app/shell.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/bilingual_file.h"
#include "app/commands.h"
#include "app/dde_server.h"
#include "app/editor_view.h"
#include "app/file_commands.h"
#include "app/menu_toolbar.h"
#include "app/pane_input.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/settings.h"
#include "app/shell_services.h"
#include "app/temp_store.h"
#include "app/translation_run.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "lexicon/db/dic_file.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/output_capture.h"
#include "platform/window/help_window.h"

// Zero until start_state_once below gives it its other defaults during static initialisation, so a
// static initialiser in another source file must not count on them.
ShellState shell;

namespace {

const char main_class[] = "Zembrik/EJ";
const char main_title[] = "dura zoz";

// The position in this list is also the button's index in shell.buttons, bitmaps and
// button_states, and its control id less id_first_button. create_children adds 1, 2 or 3 for the
// up, down and disabled picture, as in NW_BTN1.
const char *const button_names[toolbar_button_count] = {
    "NW_BTN", "OP_BTN", "SV_BTN", "PR_BTN", "CT_BTN", "CP_BTN", "PT_BTN", "DV_BTN",
    "CN_BTN", "IN_BTN", "DL_BTN", "TR_BTN", "ST_BTN", "YS_BTN", "DE_BTN"};
constexpr int tr_button = 11;  // index of the translate button

// The assignment forgets handles and flags without releasing what they stand for, so a live window
// must be destroyed first, as shell_reset does. The limit of 20 sentences holds until layout works
// one out from the pane height.
void start_state()
{
    shell = ShellState{};
    shell.toolbar_enabled = 1;
    shell.pane_sentence_limit = 20;
    shell.server_mode = 1;
}

struct StartState {
    StartState() { start_state(); }
} start_state_once;

// The new window has no size until layout places it, and shell.main must already be set, as it
// becomes the parent.
WindowHandle child(const char *cls, unsigned style, int id)
{
    return create_window(cls, "", ws_child | style, 0, 0, 0, 0, shell.main, id, 0);
}

void create_children(WindowHandle w)
{
    // This is the one place that stores the main window's handle; shell_create keeps its own only
    // in a local variable. It comes first because child() and the wm_size case depend on it.
    shell.main = w;
    for (int i = 0; i < toolbar_button_count; ++i)
        shell.buttons[i] =
            child("button", ws_visible | ws_border | bs_ownerdraw, id_first_button + i);
    for (WindowHandle &s : shell.toolbar_statics) {
        s = child("static", ws_visible, id_toolbar_static);
        set_window_colors(s, 0x000000, 0xC0C0C0);
    }
    unsigned pane = ws_visible | ws_border | es_multiline;
    shell.number_column = child("edit", pane | es_readonly, id_number_column);
    send_message(shell.number_column, em_limit_text, 1050, 0);
    shell.source_pane = child("edit", pane | ws_vscroll | es_wrap | es_nohidesel, id_source_pane);
    send_message(shell.source_pane, em_limit_text, 21000, 0);
    shell.target_pane = child("edit", pane | ws_vscroll | es_wrap | es_nohidesel, id_target_pane);
    send_message(shell.target_pane, em_limit_text, 21000, 0);
    shell.scroll_bar = child("scrollbar", ws_visible | sbs_vert, id_sentence_scroll);
    shell.work_pane = child("edit", ws_border | ws_vscroll | es_wrap | es_multiline, id_work_pane);
    static const char *const labels[3] = {"status 1", "status 2", "status 3"};
    for (int i = 0; i < 3; ++i) {
        shell.status_panes[i] = child("static", ws_visible, id_status_pane1 + i);
        set_window_colors(shell.status_panes[i], 0x000000, 0xC0C0C0);
        // Without windows the status lines are shown only when asked for.
        if (shell.verbose)
            set_window_echo(shell.status_panes[i], labels[i]);
    }
    // One missing picture turns the whole toolbar off: break leaves only the inner loop, and the
    // cleared toolbar_enabled then ends the outer one. Pictures loaded before that stay in
    // shell.bitmaps for shut_down to free.
    for (int i = 0; i < toolbar_button_count && shell.toolbar_enabled; ++i)
        for (int k = 0; k < 3; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%d", button_names[i], k + 1);
            shell.bitmaps[i][k] = load_bitmap(name);
            if (!shell.bitmaps[i][k]) {
                warn_box("bitmap load error");
                shell.toolbar_enabled = 0;
                break;
            }
        }
    shell.current_pane = shell.source_pane;
    install_pane_procs();
    // layout takes the number column's width, the status line's height and the sentence limit from
    // these two values.
    get_text_metrics(shell.source_pane, &shell.line_height, &shell.char_width);
    drag_accept_files(w, 1);
}

void zero(WindowHandle w) { move_window(w, 0, 0, 0, 0); }

// In server mode the status panes fill the window and the other children shrink to nothing.
// Otherwise the toolbar, the text panes and the status line are stacked from top to bottom.
void layout(int width, int height)
{
    if (is_server_mode()) {
        if (shell.toolbar_enabled) {
            for (WindowHandle b : shell.buttons)
                zero(b);
            for (WindowHandle s : shell.toolbar_statics)
                zero(s);
        }
        for (WindowHandle w : {shell.work_pane, shell.number_column, shell.source_pane,
                               shell.target_pane, shell.scroll_bar})
            zero(w);
        // The extra pixel covers what integer division drops. For a width of 402 the panes start
        // at 0, 201 and 301 with widths 202, 101 and 101, so the last ends exactly at 402; without
        // it the last column would stay bare.
        move_window(shell.status_panes[0], 0, 0, width / 2 + 1, height);
        move_window(shell.status_panes[1], width / 2, 0, width / 4 + 1, height);
        move_window(shell.status_panes[2], 3 * width / 4, 0, width / 4 + 1, height);
        return;
    }
    int vs = get_system_metrics(sm_cx_vscroll);
    // The number column takes an odd pixel so that both text panes are equally wide. With width
    // 801, character width 8 and a scroll bar of 16, numw is 58 and 727 pixels remain; numw
    // becomes 59, half is 363, and the scroll bar runs from 785 to 801.
    int numw = 7 * shell.char_width + 2;
    if (width - numw - vs > 0 && (width - numw - vs) % 2 == 1)
        ++numw;
    // A window too narrow for the column and the scroll bar gets panes of width 0, not a negative
    // one.
    int half = width - numw - vs > 0 ? (width - numw - vs) / 2 : 0;
    int statush = shell.line_height + 10;
    int top = 0;
    if (shell.toolbar_enabled) {
        int x = 0;
        for (int i = 0; i < toolbar_button_count; ++i) {
            move_window(shell.buttons[i], x, 0, 32, 32);
            x += 32;
            // The separators follow the fourth and eleventh buttons. After all 15 buttons x is 15
            // * 32 + 2 * 6 = 492, and the filler takes what is left of the width, or 0 in a
            // narrower window.
            if (i == 3 || i == 10) {
                move_window(shell.toolbar_statics[i == 3 ? 1 : 2], x, 0, 6, 32);
                x += 6;
            }
        }
        move_window(shell.toolbar_statics[0], x, 0, width > x ? width - x : 0, 32);
        top = 32;
        height -= 32;
    }
    height -= statush;
    move_window(shell.number_column, 0, top, numw, height);
    move_window(shell.source_pane, numw, top, half, height);
    move_window(shell.target_pane, numw + half, top, half, height);
    move_window(shell.scroll_bar, numw + 2 * half, top, vs, height);
    // The work pane overlaps the number column and the source pane; it is created without
    // ws_visible, so it covers nothing until it is shown.
    move_window(shell.work_pane, 0, top, half, height);
    move_window(shell.status_panes[0], 0, top + height, width / 2 + 1, statush);
    move_window(shell.status_panes[1], width / 2, top + height, width / 4 + 1, statush);
    move_window(shell.status_panes[2], 3 * width / 4, top + height, width / 4 + 1, statush);
    set_sent_scroll_range();
    // The limit is kept between 2 and 40. A height of 600 with lines of 16 gives 600 / 32 + 10 =
    // 28, and 1100 gives 44, cut to 40. It is stored before refill_view so that the refill runs
    // under the new limit.
    int limit = shell.line_height > 0 ? height / (2 * shell.line_height) + 10 : 20;
    shell.pane_sentence_limit = limit < 2 ? 2 : limit > 40 ? 40 : limit;
    refill_view();
}

// A missing painter or a failed drawing turns the toolbar off, and later requests for a valid
// button then return 0 without drawing.
int draw_button(const DrawItem *item)
{
    if (!item->painter) {
        warn_box("CreateComatibleDC error");
        shell.toolbar_enabled = 0;
        return 0;
    }
    // Ids count up from 51, so id 62 is index 11, the translate button.
    int i = item->id - id_first_button;
    if (i < 0 || i >= toolbar_button_count) {
        warn_box("illegal itemID");
        return 0;
    }
    if (!shell.toolbar_enabled)
        return 0;
    int state = shell.button_states[i];
    int image;  // 0 up, 1 down, 2 disabled
    // A disabled button keeps its disabled picture even while pressed, and a latched one looks
    // pressed without being held.
    if (item->selected)
        image = state == button_disabled ? 2 : 1;
    else
        image = state == button_latched ? 1 : state == button_disabled ? 2 : 0;
    if (draw_bitmap(item, shell.bitmaps[i][image]) != 1)
        shell.toolbar_enabled = 0;
    return 1;
}

// The start-up sequence, run from the loop.
// Runs one start-up step with the standard output and error caught: the
// engine and the word-choice support name their files there in Shift-JIS.
// A person sees those reports (and the step's boxes), in UTF-8 on standard
// error, only when the step fails.
int quiet_start(int (*step)(), int ok)
{
    // The value for success differs between the steps, 1 for engine_start and 0 for
    // svc_init_yakugo, so the caller passes it in ok and gets the step's own result back.
    int caught = output_capture_begin();
    int r = step();
    std::string reports = caught > 0 ? output_capture_end() : std::string();
    if (r != ok)
        std::fwrite(reports.data(), 1, reports.size(), stderr);
    return r;
}

// A failed start-up closes the window the normal way; the program then
// exits with 1.
void fail_start(const char *message)
{
    // Set before the close, because the close can lead straight to shut_down, which turns this
    // flag into the exit code.
    shell.start_failed = 1;
    warn_box(message);
    send_message(shell.main, wm_close, 0, 0);
}

// The start-up sequence, run from the loop.
void start_up()
{
    set_wait_cursor();
    // Comes before new_document, which stores the dictionary settings in the document's header, so
    // that the first document starts from emptied paths.
    clear_environment_paths();
    if (new_document() != 1) {
        shell.start_failed = 1;
        return;
    }
    // A missing or wrong engine directory is told in English before the
    // engine's own message.
    int dir_ok = settings_check_engine_dir();
    // Only a KEJ that names no directory stops here. With 0, KEJ not set, engine_start is still
    // tried, but the failure report and the cutter's settings file are left out, as both need the
    // directory.
    if (dir_ok < 0) {
        fail_start("翻訳初期化に失敗しました。");
        return;
    }
    if (quiet_start(engine_start, 1) != 1) {
        if (dir_ok == 1)
            settings_report_engine_failure(engine_failed_step());
        fail_start("翻訳初期化に失敗しました。");
        return;
    }
    // Set at once, so that shut_down stops the engine even when a later start-up step fails.
    shell.engine_started = 1;
    // The cutter finds its dictionaries through a settings file of its own;
    // without one it is pointed at the engine directory that just started.
    if (dir_ok == 1)
        settings_cutter_start();
    set_engine_option((std::intptr_t)shell.main);
    if (quiet_start(svc_init_yakugo, 0) != 0) {
        fail_start("訳語選択初期化に失敗しました。");
        return;
    }
    shell.yakugo_started = 1;
    load_settings();
    // A server that cannot take clients (another one serves) ends.
    if (shell.dde_ready && dde_server_register() != 1) {
        shell.start_failed = 1;
        send_message(shell.main, wm_close, 0, 0);
        return;
    }
    // Comes last, when the engine and word choice are running and load_settings has been called.
    if (shell.startup_file)
        open_file_by_name(shell.startup_file);
    set_arrow_cursor();
}

// Works after a start-up that stopped halfway too: the engine, word choice and the DDE server are
// ended only when their flags say that they started, and the flags are then cleared.
void shut_down()
{
    for (auto &images : shell.bitmaps)
        for (int &b : images) {
            free_bitmap(b);
            b = 0;
        }
    fil_tmp_close();
    if (shell.engine_started)
        engine_stop();
    shell.engine_started = 0;
    if (shell.yakugo_started)
        svc_term_yakugo();
    shell.yakugo_started = 0;
    if (shell.dde_ready)
        dde_server_uninitialize();
    shell.dde_ready = 0;
    drag_accept_files(shell.main, 0);
    shell.destroyed = 1;
    // shell_loop_pass and dispatch_to_main test this handle, so messages still queued are no
    // longer sent to the destroyed window.
    shell.main = 0;
    post_quit(shell.start_failed ? 1 : 0);
}

}  // namespace

std::intptr_t main_wnd_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    switch (msg) {
    case wm_create:
        create_children(w);
        return 0;
    case wm_size:
        // Sizes that arrive before create_children has stored the handle are ignored, as there are
        // no children to place. The width is in the low 16 bits and the height in the next 16:
        // 0x02580320 is 800 by 600.
        if (shell.main == w)
            layout((int)(lp & 0xFFFF), (int)((lp >> 16) & 0xFFFF));
        return 0;
    case wm_setfocus:
        set_focus(shell.current_pane);
        return 0;
    case wm_close:
        // A close inside a translation step waits for the step to return.
        if (shell.step_running) {
            // Destroying the window now would stop the engine and close the store under
            // translate_step. shell_loop_pass sends the close again once the step has returned.
            shell.close_pending = 1;
            return 0;
        }
        if (query_save(w))
            destroy_window(w);
        return 0;
    case wm_query_end_session:
        return query_save(w) ? 1 : 0;
    case wm_window_pos_changed: {
        const auto *p = (const WindowPlacement *)lp;
        // A window 150 pixels wide or less is not remembered, so the next start does not open at
        // that size. The two modes keep separate placements.
        if (p && p->width > 150)
            save_pos_size(is_server_mode() ? "Server" : "Interactive", p->x, p->y, p->width,
                          p->height);
        return def_window_proc(w, msg, wp, lp);
    }
    case wm_draw_item:
        return draw_button((const DrawItem *)lp);
    case wm_vscroll: {
        // The low 16 bits hold the scroll code, and other codes than 0 to 7 are ignored;
        // move_sentence gets the low 32 bits whole.
        int code = (int)(wp & 0xFFFF);
        if (code >= 0 && code <= 7) {
            move_sentence((int)(wp & 0xFFFFFFFF));
            set_sent_scroll_pos();
        }
        return 0;
    }
    case wm_drop_files:
        drop_files((const DropFiles *)wp);
        return def_window_proc(w, msg, wp, lp);
    case wm_command:
        return handle_command(wp, lp);
    case wm_init_menu:
        return init_menu((int)wp);
    case wm_start_request:
        // shell_create sends the request while it is still setting up the window. Posting wm_start
        // lets it finish the menu and the accelerators before the loop takes the message and runs
        // start_up.
        post_window_message(w, wm_start, 0, 0);
        return 0;
    case wm_start:
        start_up();
        return 0;
    case wm_destroy:
        shut_down();
        return 0;
    }
    return def_window_proc(w, msg, wp, lp);
}

int shell_create(const char *command_line)
{
    register_window_class(main_class, main_wnd_proc);
    // The mode must be known before the placement is loaded, as it selects the key and the default
    // size.
    parse_command_line(command_line);
    // Without a settings file the first start writes one, before the
    // window's placement is stored in it.
    settings_first_start();
    int sw = get_system_metrics(sm_cx_screen), sh = get_system_metrics(sm_cy_screen);
    int x, y, width, height;
    if (is_server_mode()) {
        if (load_pos_size("Server", &x, &y, &width, &height) != 1) {
            x = 1;
            y = 1;
            width = sw * 4 / 5;
            height = 90;
        }
    } else if (load_pos_size("Interactive", &x, &y, &width, &height) != 1) {
        // On a screen of 1920 by 1080 the default window is at 320, 180 and measures 1536 by 810.
        x = sw / 6;
        y = sh / 6;
        width = sw * 4 / 5;
        height = sh * 3 / 4;
    }
    WindowHandle w = create_window(main_class, main_title, ws_overlapped, x, y, width, height, 0, 0,
                                   (std::intptr_t)command_line);
    set_tfname("無題");
    if (!w)
        return 0;
    show_window(w, 1);
    set_help_path(shell.help_path);
    if (dde_server_initialize() != 1) {
        // A failure here does not end the program: with dde_ready at 0, start_up skips the
        // registration and shut_down the matching clean-up.
        warn_box("DDEの初期化に失敗しました。");
        shell.dde_ready = 0;
    } else {
        shell.dde_ready = 1;
    }
    send_message(w, wm_start_request, 0, 0);
    create_main_menu(w);
    static const Accelerator keys[] = {{'D', cmd_edit_dictionary}, {'Q', cmd_exit}};
    load_accelerators(w, keys, 2);
    shell.find_dialog = 0;
    return 1;
}

namespace {

// Messages that pump_pending takes during long work go to the main window,
// as the loop's own do.
void dispatch_to_main(const QueuedMessage *m)
{
    if (shell.main)
        send_message(shell.main, m->code, (std::intptr_t)m->a, (std::intptr_t)m->b);
}

}  // namespace

// A waiting message takes the whole pass, so the clamp, the translation step and the wait have
// their turn only when the queue is empty. That keeps the window answering between two sentences
// of a long run.
int shell_loop_pass(int *exit_code)
{
    set_message_handler(dispatch_to_main);
    QueuedMessage m;
    if (shell.run_active ? peek_message_during_work(&m) : peek_message(&m)) {
        if (m.code == wm_quit) {
            *exit_code = (int)m.a;
            return -1;
        }
        // Accelerators and the modeless find dialog's keys are taken by the
        // window layer before a message is posted.
        if (shell.main)
            send_message(shell.main, m.code, (std::intptr_t)m.a, (std::intptr_t)m.b);
        return 1;
    }
    // Waiting for an empty queue means that a burst of messages ends in one clamp, not one for
    // each message.
    if (shell.clamp_pending) {
        clamp_selection(shell.current_pane);
        shell.clamp_pending = 0;
    }
    if (shell.run_active) {
        // The flag is up only during the call, so a wm_close that arrives through dispatch_to_main
        // meanwhile is put off.
        shell.step_running = 1;
        int r = translate_step();
        shell.step_running = 0;
        // The result 2 asks for another step on a later pass; any other ends the run and releases
        // the translate button.
        if (r != 2) {
            shell.run_active = 0;
            if (shell.toolbar_enabled) {
                shell.button_states[tr_button] = button_up;
                invalidate(shell.buttons[tr_button]);
                set_focus(shell.current_pane);
            }
        }
        if (shell.close_pending) {
            // Cleared before the message goes out: if the user keeps the window open at the save
            // question, the next pass must not ask again.
            shell.close_pending = 0;
            send_message(shell.main, wm_close, 0, 0);
        }
        // Between two sentences the clients are served (a poke is busy),
        // at most once in 10 ms.
        static long long last_served_ms = -1000;
        if (interval_due(&last_served_ms, 10))
            wait_idle(0);
        // The result is 0 even though a step ran, so 0 does not tell a caller that the translation
        // has finished.
        return 0;
    }
    wait_idle(10);
    return 0;
}

int shell_run_loop()
{
    int code = 0;
    while (shell_loop_pass(&code) >= 0) {
    }
    return code;
}

int shell_main(int argc, char **argv)
{
    int headless = 0;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = 1;
            continue;
        }
        if (std::strcmp(argv[i], "--verbose") == 0) {
            // Must be set before the window is made, as create_children reads it when it sets up
            // the status panes.
            shell.verbose = 1;
            continue;
        }
        // A path that was split at single blanks comes back whole: "my" and "text.txt" give "my
        // text.txt".
        if (!line.empty())
            line += ' ';
        line += argv[i];
    }
    if (window_init(&argc, argv, headless) != 1) {
        std::fprintf(stderr, "zembrik-ej: the window system cannot start\n");
        return 1;
    }
    install_close_signals();
    // Static, because create_window is handed the pointer too, and the text then stays valid for
    // as long as the window lives.
    static std::string command_line;
    command_line = line;
    if (!shell_create(command_line.empty() ? nullptr : command_line.c_str()))
        return 0;
    return shell_run_loop();
}

void shell_reset()
{
    // wm_destroy needs the flags and handles that start_state wipes, so the window goes first.
    if (shell.main)
        destroy_window(shell.main);
    start_state();
}

int warn_box_owner(WindowHandle, const char *text)
{
    // The box is owned by the active window, which is the dialog calling.
    return warn_box(text);
}

int warn_unknown_error() { return warn_box("原因不明のエラーが発生しました。"); }

void set_status_msg(const char *text)
{
    if (!text) {
        clear_status_msg();
        return;
    }
    set_window_text(shell.status_panes[0], text);
    shell.status_msg_shown = 1;
}

void clear_status_msg()
{
    // Only text set through set_status_msg is removed; what the pane shows otherwise stays.
    if (!shell.status_msg_shown)
        return;
    set_window_text(shell.status_panes[0], "");
    shell.status_msg_shown = 0;
}

void show_dic1_name()
{
    // The label takes 9 bytes in UTF-8, so the 16 extra bytes hold it and the end mark even beside
    // a path of full length.
    char text[settings_path_capacity + 16];
    // Only the part after the last slash is shown: "/data/base" gives "base", and an empty path
    // leaves the bare label.
    const char *name = std::strrchr(settings.dic1, '/');
    name = name ? name + 1 : settings.dic1;
    std::snprintf(text, sizeof text, " 辞書1 %s", name);
    set_window_text(shell.status_panes[1], text);
}

int is_current_pane(WindowHandle w) { return w && w == shell.current_pane ? 1 : 0; }

// Handles other than the two text panes are ignored. The pane left behind loses its selection; as
// both keep showing theirs without the focus, two could otherwise be seen at once.
void set_current_pane(WindowHandle w)
{
    if (w == shell.current_pane)
        return;
    if (w == shell.source_pane) {
        shell.current_pane = w;
        send_message(shell.target_pane, em_set_sel, -1, 0);
    } else if (w == shell.target_pane) {
        shell.current_pane = w;
        send_message(shell.source_pane, em_set_sel, -1, 0);
    }
}

void set_wait_cursor() { set_cursor(cursor_wait); }

void set_arrow_cursor() { set_cursor(cursor_arrow); }

// The buffer must hold help_path_capacity bytes.
void set_help_path(char *buffer)
{
    char exe[help_path_capacity];
    // readlink writes no end mark, so one byte is kept for it. When it fails, exe is empty, pos
    // becomes -1 and the help path is relative to the current directory.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n < 0)
        n = 0;
    exe[n] = '\0';
    char *sep = std::strrchr(exe, '/');
    int pos = sep ? (int)(sep - exe) : -1;
    exe[pos + 1] = '\0';
    // The directory with its slash has pos + 1 characters and the name 12. For "/opt/prog/" pos is
    // 9, which makes 22 characters, and the end mark needs one more byte.
    if (pos + 13 < help_path_capacity)
        std::snprintf(buffer, help_path_capacity, "%sdoruvuro.hlp", exe);
    else
        std::snprintf(buffer, help_path_capacity, "%s?", exe);
    // An installed program keeps its help pages in its data folder.
    char data[help_path_capacity - 16];
    // Asking for execute permission as well fits a directory of pages. data holds at most 111
    // characters, so with the 13 added the path still fits into 128 bytes; without a data folder
    // the first path stays.
    if (access(buffer, R_OK | X_OK) != 0 && data_dir(data, sizeof data) == 1)
        std::snprintf(buffer, help_path_capacity, "%s/doruvuro.hlp", data);
}

void show_help_context(int context) { show_help_page(shell.help_path, context); }

void parse_command_line(const char *command_line)
{
    if (!command_line || !*command_line)
        return;
    if (std::strcmp(command_line, "/MODE=SERVER") == 0) {
        set_server_mode(1);
        return;
    }
    // Opening is just a test, and the contents are read later by start_up. A name that does not
    // open is dropped without a message, and startup_file stays null.
    std::FILE *f = std::fopen(command_line, "rb");
    if (!f)
        return;
    std::fclose(f);
    std::snprintf(shell.startup_buffer, sizeof shell.startup_buffer, "%s", command_line);
    shell.startup_file = shell.startup_buffer;
}

// Only the first dropped file is opened, and none in server mode.
void drop_files(const DropFiles *drop)
{
    if (!drop || drop->count < 1 || !drop->names[0])
        return;
    char name[260];
    std::snprintf(name, sizeof name, "%s", drop->names[0]);
    if (name[0] && !is_server_mode())
        open_file_by_name(name);
}

// An empty path, a dictionary that does not open, a kind other than 'P' or a revision above 101
// gives 0. The handle is closed before the answer, so nothing stays open.
int dic1_editable()
{
    if (!settings.dic1[0])
        return 0;
    DicHandle *h = D_Open(settings.dic1, "r", "EJ");
    if (!h)
        return 0;
    int ok = h->kind[0] == 'P' && h->revision <= 101;
    D_Close(h);
    return ok ? 1 : 0;
}

int new_document()
{
    if (fil_new() < 0) {
        warn_box("テンポラリファイルの初期化に失敗しました。");
        return -1;
    }
    sentence_count = 0;  // the new store holds none yet
    if (append_sentence() != 1) {
        warn_box("文の追加に失敗しました。");
        return -1;
    }
    // A new document is never without a sentence: this first one is what set_edittext(1) then
    // shows.
    sentence_count = 1;
    set_sent_scroll_range();
    if (set_edittext(1) != 1) {
        warn_box("set_edittext error");
        return -1;
    }
    // The translation settings travel in the document's header, so they are stored anew for each
    // new document.
    settings_save_dic_info();
    settings_save_trans_ctl();
    clear_selection(0);
    clear_file_names();
    return 1;
}

void set_server_mode(int) { shell.server_mode = 1; }

int is_server_mode() { return shell.server_mode == 1 ? 1 : 0; }
