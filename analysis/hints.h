// User hints and sentence settings: the word-choice and structure hints of a
// request become attributes of the readings of the words' chart cells; the
// options of trans_ctl become attributes of the sentence-settings structure
// (register 62); the bounds of hint 'f' go to register 61.
//
// Hint entries (numbers big-endian; a word is named by its byte offset in
// the request text):
//   'e' flags a b            compound A=B: KM on a, KS on b
//   'f' flags a b rel        bound A=B(=R): LBOUND on a, RBOUND on b, MBOUND in 61
//   'g' flags w pos          USECAT            'h' flags w voice   USVOICE
//   'i' flags a b            USTRANS T on a..b 'k' flags w use     USUSE
//   'm' flags w [count] CP names... written form   USCP, USJORGSPL
//   'n' flags w vform        USVF              'o' flags a b       MPINDEX on a..b
#pragma once
#include <cstdint>

#include "core/symbols.h"

struct FeatureStruct;

// The cell table of one sentence, built by apply_hints.
struct HintCell {
    std::int16_t cell;
    const SymbolId *fixwordn;  // SourceWord indexes the cell covers, or none
    SymbolId wordn;            // first WORDN value, -1 none
};

int apply_hints();
int apply_hint_pair(const unsigned char *item);
int apply_hint_bound(const unsigned char *item);
int apply_hint_ecat(const unsigned char *item);
int apply_hint_voice(const unsigned char *item);
int apply_hint_trans(const unsigned char *item);
int apply_hint_use(const unsigned char *item);
int apply_hint_cp(const unsigned char *item);
int apply_hint_jpos(const unsigned char *item);
int apply_hint_mpindex(const unsigned char *item);

int hint_word_index(int word);
// The first WORDN value of the cell holding a word (its position in the cell
// table in *pos), or -1.
int hint_cell_of_word(int index, int *pos);
int hint_add_to_readings(SymbolId attribute, SymbolId value, int cell_pos);
int fs_add_value(SymbolId attribute, SymbolId value, FeatureStruct *fs);
int clear_word_hint(int index);

int set_sentence_settings();
int set_style_defaults();
int set_style_from_request();

// Looks up the attribute and value names of this module (at start-up).
int hints_vocab_init();
