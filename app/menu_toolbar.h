// The main window's menu "Zembrik/EJ" with its graying, the toolbar
// buttons' states, and the two commands that hand a selected word of the
// source pane to the dictionary editor: register it (37) and mark it as not
// to be translated (34).
#pragma once

#include "platform/window/window.h"

// The dictionary editor's marking of words not to be translated, filled by
// the program that links the editor (it lives beside the application).
struct DictionaryEditorCalls {
    int (*add_non_translation_word)(const char *headword, const char *dic1_path);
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
