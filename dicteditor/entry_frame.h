// What the five entry dialogs share: the button row and the changed flag,
// the display rules, the registration of a sense into user dictionary 1 under
// its write lock, the deletion of one sense and the management-dictionary
// warning before a new entry.
#pragma once

#include <cstdint>

#include "lexicon/entry_templates.h"
#include "platform/window/window.h"

// One entry dialog: its template, control ids and operations.
struct EntryDialogLayout {
    int template_id;
    int yakugo_edit, headword_static, dots_label, origin_label;
    int reg, del, prev, next, help;
    int help_context;
    void (*init_new)(WindowHandle w);
    int (*show_entry)(WindowHandle w);
    // ﾘｾｯﾄ in mode 2: the current sense shown again.
    int (*reset_entry)(WindowHandle w);
    int (*validate)(WindowHandle w);
    int (*do_register)(WindowHandle w);
    // The dialog's own opening steps (before init or show) and its own
    // commands; 1 when the command was handled.
    void (*open)(WindowHandle w);
    int (*command)(WindowHandle w, int id, int code);
    // 登録 of a dialog that may stop before validation (verb); none: validate
    // then register.
    int (*pre_register)(WindowHandle w);
};

// The common dialog procedure, called by each dialog's own.
std::intptr_t entry_frame_proc(const EntryDialogLayout *layout, WindowHandle w, int msg,
                               std::intptr_t wp, std::intptr_t lp);

// The help page of a context, installed by the program at start.
extern void (*dicedit_help_hook)(int context);

// Display rules.  show_headword_label: by width (init) or by length (show).
void show_headword_label(WindowHandle w, const EntryDialogLayout *layout, int by_width);
void enable_nav_buttons(WindowHandle w, const EntryDialogLayout *layout);
// The origin label of a copied sense; 1 when the sense is read-only.
int show_origin(WindowHandle w, const EntryDialogLayout *layout);
// Makes the translation edit read-only, disables 登録 and ﾘｾｯﾄ.
void lock_copied_sense(WindowHandle w, const EntryDialogLayout *layout);
// "辞書内容が誤っています。<name>が存在しません。"; returns 0.
int missing_field(WindowHandle w, const char *name);
// The translation of the current path's first rendering, "" when none.
const char *current_yakugo();
Gpath *current_gpath();
// The headword (by length) and the current sense's translation.
void show_current_sense(WindowHandle w, const EntryDialogLayout *layout);
// The translation edit read; 0 after "訳語を入力してください。" when empty.
int require_yakugo(WindowHandle w, const EntryDialogLayout *layout);
// Reads the translation edit into the translation buffer; its length.
int read_yakugo(WindowHandle w, int id);
// A plain message box over the dialog (warning captions).
int dicedit_box(const char *caption, const char *text, int kind);
// Clears radios first..last and enables or disables ids listed (0-ended).
void clear_radios(WindowHandle w, int first, int last);
void enable_ids(WindowHandle w, const int *ids, int enabled);
void enable_range(WindowHandle w, int first, int last, int enabled);
// True when the edit is empty or holds only blanks.
bool edit_blank(WindowHandle w, int id);
// The first checked radio of first..last, 0 when none.
int checked_radio(WindowHandle w, int first, int last);

// The registration recipe with a builder that fills the new path; 1, or 0
// after an error message.
int register_entry(WindowHandle w, int (*build)(WindowHandle w, Path *path));
// 削除: 1 deleted and written, 0 declined or failed.
int delete_yakugo(WindowHandle w);
// 1 go on, 0 the user declined, -1 the management dictionary cannot be opened.
int check_management_dic(WindowHandle w);
// The key of the headword being edited ("e" + headword).
const char *dic_key();
