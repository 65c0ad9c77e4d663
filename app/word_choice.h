// The word-choice dialog (104): another translation for the English word
// under the caret of either pane of a translated sentence.  The chosen
// translation, inflected for this occurrence, replaces the word's Japanese
// text; the choice is kept in the sentence's word-choice items for its next
// translation and, in learning mode, learnt into user dictionary 1.  Dialog
// 105 adds a translation of the user's own.  The translation-word routines
// are reached through dictionary_editor_calls.
#pragma once

#include <cstdint>

#include "lexicon/yakugo_item.h"
#include "platform/window/window.h"

enum WordChoiceDialog {
    choice_dialog_id = 104,
    choice_base_edit = 102,
    choice_list = 103,
    choice_help_button = 106,
    choice_add_button = 107,
    choice_clear_button = 108,
    choice_learn_radio = 109,
    choice_no_learn_radio = 110,
    add_yakugo_dialog_id = 105,
    add_yakugo_edit = 101,
    help_word_choice = 23,
};

constexpr int choice_text_size = 128;

struct WordChoiceState {
    WindowHandle pane;            // the pane the dialog was opened from
    int sel_start, sel_end;       // its selection then, restored on closing
    int word;                     // source word index
    char base[choice_text_size];  // GENKEI, normalised
    int pos;                      // English part of speech (HINSI)
    int offset;                   // OFFSET, the key of the word-choice items
    int has_choice;
    char choice_text[choice_text_size];
    int choice_pos;
    YakugoItem items[yakugo_item_max];
    int count;
    int learning = 1;  // starts on, kept between openings
};
extern WordChoiceState word_choice;

// Runs dialog 104 over owner for the word under pane's caret: 1.
int show_choice_dialog(WindowHandle owner, WindowHandle pane);
std::intptr_t choice_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
// Dialog 105 over owner; id_ok when a translation was added.
std::intptr_t show_add_yakugo_dialog(WindowHandle owner);
std::intptr_t add_yakugo_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);

// The word under the caret into the state: 1, or -1 (a word no dictionary
// holds also shows "未登録語です" in the status pane).
int locate_choice_word(WindowHandle dialog);
// One line per listed translation; the widest line's width in pixels: 1.
int fill_choice_list(WindowHandle list, int *width);
// The one-character abbreviation of an English part of speech ("　" for
// none).
const char *pos_abbrev(int code);
// Puts the selected line's translation into the sentence: 1 done, -1 the
// dialog stays open.
int apply_choice(WindowHandle dialog, WindowHandle list, int learning);
// Adds the new translation to user dictionary 1 from the sense used when
// the sentence was translated: 1, or -1 after its message.
int add_yakugo(WindowHandle dialog, const char *added);
// Removes the word's stored choice and part of speech.
int clear_choice();
// Learning on, nothing remembered (tests).
void word_choice_reset();
