// The main window's menu "Zembrik/EJ" with its graying, the toolbar
// buttons' states, and the two commands that hand a selected word of the
// source pane to the dictionary editor: register it (37) and mark it as not
// to be translated (34).
#pragma once

#include "lexicon/yakugo_item.h"
#include "platform/window/window.h"

// The translation-word routines of the dictionary editor, filled by the
// program that links the editor (it lives beside the application): marking
// words not to be translated, and the lists, inflected forms, learning and
// added translations of the word-choice dialog.  An empty entry fails.
struct DictionaryEditorCalls {
    int (*add_non_translation_word)(const char *headword, const char *dic1_path);
    int (*get_yakugo_list)(const char *headword, int pos, YakugoItem *items, int *count,
                           const char *dic1, const char *dic2, const char *dic3);
    int (*clear_yakugo_list)();
    int (*get_cpname)(int index, char *out, int size, int *total);
    int (*get_yakugo_conjugation)(int index, int infl, char *out, int jpos);
    int (*learn_yakugo)(int index);
    int (*select_yakugo_add)(int pos, const char *cpname, int source, int jpos, const char *used,
                             const char *added);
};
extern DictionaryEditorCalls dictionary_editor_calls;

constexpr int headword_capacity = 128;

// Makes the menu bar and sets it on the main window: its handle, or 0.
int create_main_menu(WindowHandle main);
int main_menu();
// Grays the items by the run and the mode: 1.
int init_menu(int menu);
// Recomputes the button states and repaints the changed ones: 1.
int update_toolbar();
int register_selected_word(WindowHandle owner);
int mark_non_translation(WindowHandle pane);
// The selected text of the source pane as a headword for the dictionary
// editor: 1 and the text, 0 none, -1 too long (130 bytes or more, or over
// 125 once normalised).
int selected_headword(char *out);
