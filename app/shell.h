// The application shell: the program's entry, the main window with its
// child windows, the polling main loop that runs translation steps in idle
// time, the start-up sequence (document, engine, word choice, settings,
// service name, start-up file), the shut-down, and the small window helpers
// the rest of the application uses.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

constexpr int help_path_capacity = 128;
constexpr int toolbar_button_count = 15;

// Control ids of the main window's children.
enum MainControl {
    id_work_pane = 0,
    id_source_pane = 1,
    id_target_pane = 2,
    id_number_column = 3,
    id_sentence_scroll = 5,
    id_status_pane1 = 5,
    id_status_pane2 = 6,
    id_status_pane3 = 7,
    id_toolbar_static = 50,
    id_first_button = 51,
};

// Messages of the shell's own.
enum ShellMessage {
    wm_start_request = wm_user + 2,  // posts wm_start
    wm_start = wm_user + 3,          // runs the start-up sequence from the loop
};

// Button states.
enum ButtonState : unsigned char { button_up = 0, button_latched = 1, button_disabled = 2 };

struct ShellState {
    WindowHandle main;
    int dde_ready;
    int run_active;
    int run_mode;  // 1 current or selected, 2 all, 3 stop requested
    int toolbar_enabled;
    const char *startup_file;
    WindowHandle current_pane;
    int ime_composing;
    int clamp_pending;
    WindowHandle find_dialog;
    int find_focus_pending;
    int status_msg_shown;
    char help_path[help_path_capacity];
    int line_height, char_width;
    int pane_sentence_limit;
    WindowHandle buttons[toolbar_button_count];
    int bitmaps[toolbar_button_count][3];  // up, down, disabled
    ButtonState button_states[toolbar_button_count];
    WindowHandle toolbar_statics[3];  // filler, two separators
    WindowHandle number_column, source_pane, target_pane, scroll_bar, work_pane;
    WindowHandle status_panes[3];
    int engine_started;
    int yakugo_started;
    int step_running;   // a translation step is on the stack
    int close_pending;  // a close arrived during the step
    int destroyed;
    int start_failed;  // the program then exits with 1
    int server_mode;
    int verbose;  // --verbose: the status lines go to standard error
    char startup_buffer[260];
};
extern ShellState shell;

// The whole program: options --headless and --verbose, then the command
// line of the shell (the rest of the arguments joined by blanks).  The exit
// code.
int shell_main(int argc, char **argv);
// WinMain's steps 2 to 10 (tests run the loop themselves): 1, or 0 when
// the window cannot be made.
int shell_create(const char *command_line);
// Runs the main loop until the quit message; its code.
int shell_run_loop();
// One pass of the loop: 1 a message was handled, 0 idle, -1 quit (code in
// *exit_code).
int shell_loop_pass(int *exit_code);
void shell_reset();

std::intptr_t main_wnd_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp);

int warn_box_owner(WindowHandle owner, const char *text);
int warn_unknown_error();
void set_status_msg(const char *text);
void clear_status_msg();
void show_dic1_name();
int is_current_pane(WindowHandle w);
void set_current_pane(WindowHandle w);
void set_wait_cursor();
void set_arrow_cursor();
void set_help_path(char *buffer);
void show_help_context(int context);
void parse_command_line(const char *command_line);
void drop_files(const DropFiles *drop);
int dic1_editable();
int new_document();

// Server mode: 1 server (the start), 0 interactive.
void set_server_mode(int mode);
int is_server_mode();
