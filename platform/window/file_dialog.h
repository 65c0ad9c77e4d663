// The common open and save dialogs.  Paths are Shift-JIS bytes; the
// filter is pairs of description and pattern separated by NULs, ending in
// two NULs ("Text(*.TXT)\0*.TXT\0\0").  Patterns match without regard to
// letter case.
#pragma once

#include "platform/window/window.h"

constexpr int ofn_show_help = 1;  // a help button that calls the hook
constexpr int ofn_file_must_exist = 2;
constexpr int ofn_overwrite_prompt = 4;
// Saving: a question before a new file is created; the file's folder must
// exist; a read-only file is refused.  Each refusal returns to the dialog.
constexpr int ofn_create_prompt = 8;
constexpr int ofn_path_must_exist = 16;
constexpr int ofn_no_readonly_return = 32;
constexpr int file_dialog_help_id = 1038;    // the help button's command
constexpr int file_dialog_type_list = 1136;  // the file-type list

struct OpenFileName {
    WindowHandle owner;
    const char *title;
    const char *filter;
    int filter_index;  // 1-based in and out
    char *file;        // in: the initial name; out: the chosen path
    int file_capacity;
    const char *initial_dir;  // none: the current folder
    int flags;
    // Gets wm_command with file_dialog_help_id when help is pressed, and
    // wm_command with id_ok when the person accepts a file (before the
    // checks of the flags).
    WindowProc hook;
};

// For a hook while its dialog is open: the selected row (0-based) of a list
// of the dialog, file_dialog_type_list the file types; -1 when no dialog is
// open or it has no such list.
int file_dialog_list_selection(int id);

// A saved name without an extension gets the chosen filter's first one (in
// lower case) before these checks.
// 1 when the person chose a file (its path in file), 0 when cancelled or
// when the path does not fit or has no Shift-JIS form.  In headless mode the
// dialog is cancelled and logged.
int get_open_file_name(OpenFileName *ofn);
int get_save_file_name(OpenFileName *ofn);
