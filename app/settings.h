// Settings and translation environment: the settings file DORUVURO.INI
// (in the configuration folder, written at the first start), the paths of user dictionaries 1 to 3
// and of the pattern file, the three translation options, the dialogs that change them (102
// environment, 103 control) with their file choosers, and the main window's placement.
#pragma once

#include "app/bilingual_file.h"
#include "platform/window/window.h"

constexpr int settings_path_capacity = env_path_capacity;
extern const char settings_file_name[];  // "DORUVURO.INI"
extern const char settings_section[];    // "ZEMBRIK/EJ"

struct Settings {
    char dic1[settings_path_capacity];
    char dic2[settings_path_capacity];
    char dic3[settings_path_capacity];
    char ptn[settings_path_capacity];
    unsigned char style;       // 0 plain, 1 polite
    unsigned char you;         // 0 rendered, 1 left out
    unsigned char imperative;  // 0 しなさい, 1 すること, 2 する
};
extern Settings settings;

// Dialog templates and their help contexts.
enum SettingsDialog { env_dialog_id = 102, ctl_dialog_id = 103 };
enum SettingsHelp { help_env = 34, help_ctl = 35, help_dic_chooser = 38, help_ptn_chooser = 43 };

// The first start: without a settings file, one is written that names the
// engine directory of the data folder (platform/folders.h) and lists every
// key with the value that sets nothing.  1 written, 0 a file exists, -1 it
// cannot be written (told on standard error).
// It also writes the sentence cutter's settings file zembrej.ini, when
// there is none, with KEJ naming the same directory; one line tells of
// what was written.
int settings_first_start();
// The cutter's settings file, when there is none, is written with KEJ
// naming the settings' engine directory (a line on standard error tells
// so): 1 written, 0 nothing to do, -1 it cannot be written.
int settings_cutter_start();
// The settings file's KEJ names a directory: 1; otherwise 0 (KEJ is not
// set) or -1 (it names no directory), and an English message on standard
// error names the file, the key and the reason.
int settings_check_engine_dir();
// The same message for an engine that failed to start in KEJ's directory
// at the given step.
void settings_report_engine_failure(const char *step);
// Empties the four paths (the start-up does so before the engine starts).
void clear_environment_paths();
int load_settings();
int show_env_dialog(WindowHandle owner);
int apply_environment(WindowHandle dialog, int dic1_edit, int dic2_edit, int dic3_edit,
                      int ptn_edit);
int show_ctl_dialog(WindowHandle owner);
int store_trans_ctl();
// The settings as a document's translation environment, and into the
// document's header area: 1, or -1 when an item does not fit.
void settings_environment(TranslationEnvironment &env);
int settings_save_dic_info();
int settings_save_trans_ctl();
int choose_dic_file(WindowHandle dialog, WindowHandle edit);
int choose_ptn_file(WindowHandle dialog, WindowHandle edit);
int cut_extension(char *path);
int save_pos_size(const char *key, int left, int top, int width, int height);
int load_pos_size(const char *key, int *left, int *top, int *width, int *height);

std::intptr_t env_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t ctl_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t dic_dlg_hook(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
std::intptr_t ptn_dlg_hook(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);

// 1 when a user dictionary (kind 'P' or 'S', revision 101) opens at the
// base path.
int dictionary_acceptable(const char *base);

void settings_reset();
