// Commands of the main window: notifications of its controls and command
// numbers from the accelerators, the toolbar and the program itself, and
// the version dialog.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

// The command ids of the main window: its menu items, accelerators and
// toolbar buttons post them, handle_command runs them.
enum AppCommand : int {
    cmd_exit = 10,
    cmd_translate = 11,  // the current or the selected sentences
    cmd_word_choice = 12,
    cmd_undo = 13,
    cmd_cut = 14,
    cmd_copy = 15,
    cmd_paste = 16,
    cmd_insert_sentence = 17,
    cmd_delete_sentence = 18,
    cmd_open = 19,
    cmd_save = 20,
    cmd_save_as = 21,
    cmd_print = 22,
    cmd_printer_setup = 23,
    cmd_select_sentences = 24,
    cmd_split_sentence = 25,
    cmd_join_sentences = 26,
    cmd_select_all = 27,
    cmd_env_settings = 28,
    cmd_translate_all = 29,
    cmd_stop_run = 30,
    cmd_control_settings = 31,
    cmd_follow_run = 32,  // the view follows the run, or not
    cmd_new_document = 33,
    cmd_mark_untranslated = 34,
    cmd_pattern_use = 35,
    cmd_switch_mode = 36,
    cmd_edit_dictionary = 37,
    cmd_find = 38,
    cmd_find_next = 39,
    cmd_help_contents = 100,
    cmd_help_search = 101,
    cmd_help_context = 102,
    cmd_about = 103,
};

enum AboutDialog { about_dialog_id = 108 };

// The wm_command handling of the main window.
std::intptr_t handle_command(std::intptr_t wp, std::intptr_t lp);
int show_about_dialog(WindowHandle owner);
std::intptr_t about_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
int warn_server_only();
