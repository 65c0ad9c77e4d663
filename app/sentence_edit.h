// Sentence editing in the interactive editor: the selection of whole
// sentences (shown with a star in the number column), the one-level undo of
// the current sentence, and the commands that insert, delete, split and
// join sentences, and the select dialog.
#pragma once

#include "app/sentence_cache.h"
#include "platform/window/window.h"

constexpr int selection_bytes = 13000;
constexpr int select_dialog_id = 101;

struct SentenceSelection {
    unsigned char bits[selection_bytes];
    int active;
    int anchor;
};
extern SentenceSelection selection;

struct UndoSnapshot {
    SentenceCache cache;
    int sentence;
};
extern UndoSnapshot undo_snapshot;

int select_sentence(int n);
int is_selected(int n);
int clear_selection(int redraw);
int unselect_sentence(int n);
int select_all();
// The loaded row whose source text starts on line of the panes, or -1.
int line_to_sentence(int line);
void show_select_dialog(WindowHandle owner);
int select_range(WindowHandle owner, int all, const char *first, const char *last,
                 int untranslated_only);

int save_undo();
int undo_sentence();
int insert_sentence_cmd();
int delete_sentences(int confirm);
int split_sentence();
int join_sentences();
