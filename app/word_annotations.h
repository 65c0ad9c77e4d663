// The word records of the current sentence: the engine's English word
// entries (gkeitai), its Japanese output word entries (ykeitai), and the
// user's word choices (hint items 'm', the chosen translation, and 'g', the
// chosen English part of speech), all read and written in the sentence
// cache.
//
// Offsets are byte offsets into the sentence's Shift-JIS source or target
// text.  Every walk checks each step against the item's length; a damaged
// item reads as absent.  None of these routines shows a message.
#pragma once

#include <cstdint>

// The largest item a rebuild may produce.
constexpr int word_work_capacity = 4096;

// The index of the first source (target) word whose span holds offset, and
// its offset and length when asked; -1 when none or no word records.
int find_sword_at(int offset, int *word_offset, int *word_length);
int find_tword_at(int offset, int *word_position, int *word_length);

// A field of the word with index word, by name: source words "FLAG",
// "OFFSET" (16 bits, big-endian), "HINSI", "DICNO" (a byte), "GENKEI",
// "CPNAME" (NUL-terminated); output words "FLAG", "INFL", "KOFFSET", "KLEN",
// "HINSI", "GENKEI", "GKEITAI" (the count byte and the source word indexes).
// Copies at most cap bytes into out: 1, or -1 when no word has the index,
// the name is unknown, the field is missing or it does not fit.
int get_sword_field(int word, const char *name, unsigned char *out, int cap);
int get_tword_field(int word, const char *name, unsigned char *out, int cap);

// A count byte, then the indexes of the output words rendering source word
// word, in ykeitai order (out holds at least 256 bytes): 1 or -1.
int get_sword_twords(int word, unsigned char *out);

// Puts text (none: empty) in place of output word word in the target text
// and the output word records: 1, or -1 when an item is missing or damaged,
// or the rebuilt items would not fit.
int set_tword_text(int word, const char *text);

// Word choices of the source word at OFFSET word_offset.  set_choice_text
// replaces the word's chosen translation (none removes it) with its CP
// names (count names back to back, each NUL-terminated) and marks the
// sentence as having word choices: 1 or -1.  get_choice_text copies the
// translation into buf (cap bytes): 1, or 0 when none (or it does not fit).
int set_choice_text(int word_offset, const char *text, int name_count, const char *names);
int get_choice_text(int word_offset, char *buf, int cap);
// The chosen part of speech: a negative code (as a signed byte) only
// removes.  1 or -1; get: 1 and the code, or 0 when none.
int set_choice_pos(int word_offset, int code);
int get_choice_pos(int word_offset, unsigned char *code);
