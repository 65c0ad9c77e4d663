// The dictionary editor's shared state and text buffers, the text routines
// that normalise headwords and translations, and the generators of the
// default English and Japanese word forms that the entry dialogs show.
#pragma once

#include "lexicon/entry_templates.h"
#include "lexicon/path_rings.h"

constexpr int headword_size = 128;
constexpr int headword_limit = entry_headword_limit;  // characters typed into the headword edit
constexpr int yakugo_size = 60;
constexpr int yakugo_limit = entry_yakugo_limit;  // characters typed into a translation edit
constexpr int form_text_size = entry_form_size;
constexpr int form_limit = entry_form_limit;
constexpr int dic_path_size = 200;

// The editor's state, shared by the main dialog and the entry dialogs.
struct DicEditState {
    int mode;  // 1 new entry, 2 reference or change
    int nav;   // -1 leave, 0 the same sense, 1 next, 2 previous
    char headword[headword_size];
    Entry *ring;          // the ring read for the headword, or none
    Entry *own;           // its entry of kind 0
    Path *current;        // the sense shown or changed
    const char *initial;  // the headword given to the main dialog
};
extern DicEditState dicedit;

// The text buffers that the entry dialogs and the generators share.
struct EntryEditBuffers {
    char yakugo[yakugo_size];
    char analysed[64];
    char conj_class[16];
    char negative[form_text_size], passive[form_text_size];
    char comparative[form_text_size], comparative_default[form_text_size];
    char superlative[form_text_size], superlative_default[form_text_size];
    char verb_form[4][form_text_size], verb_form_default[4][form_text_size];
    char plural[form_text_size], plural_default[form_text_size];
    char meaning[16];
    int kind;
};
extern EntryEditBuffers editbuf;

// The paths the editor works with: user dictionary 1 and the management
// dictionary (base names, without extension).
void dicedit_set_paths(const char *dic1, const char *management);
const char *dicedit_dic1_path();
const char *dicedit_management_path();

// Frees the ring read for editing and the strings made while reading it.
void free_edit_entry();
// Forgets the ring, the own entry and the current path.
void reset_edit_entry();
// Empties every buffer but the translation and the meaning class.
void clear_edit_buffers();

// skip_blanks, normalize_headword, normalize_yakugo and find_marker are the
// shared text routines of lexicon/entry_templates.h.

// Default forms.  Each takes the text between its marker in the word-form
// engine's output and the next "}"; a missing marker gives an empty form.
void gen_noun_plural(char *out);
int gen_adj_forms(const char *cls, int by_rule);
int gen_adv_forms(const char *cls, int by_rule);
void gen_verb_forms();
void gen_jverb_forms(const char *cls);
