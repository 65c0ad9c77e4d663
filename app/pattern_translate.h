// Pattern translation: a sentence that matches a loaded pattern is
// translated slot by slot through the engine, each slot text as a small
// sentence of its own, and the slot translations fill the pattern's
// Japanese template.  The pattern-use dialog (106) keeps a sentence away
// from patterns through its status flag 0x40.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/window.h"

constexpr int ptn_slot_count = 9;
constexpr int ptn_request_size = 8192;

// One slot of the pattern being applied.
struct PatternSlot {
    const char *text;  // into the sentence's genbun
    int length;        // bytes; 0 when the slot took nothing
    int used;          // the template holds the slot
    unsigned char request[ptn_request_size];
};

enum PatternUseDialog {
    ptn_use_dialog_id = 106,
    ptn_use_check = 104,
    ptn_use_help = 103,
    help_ptn_use = 28
};

// The request record (status, genbun, hints) becomes the result record: 1,
// or -100 when no pattern is loaded or none matches.
int ptn_translate(unsigned char *record, int capacity);
struct PatternEntry;
// The first loaded pattern, in list order, that the normalised sentence
// matches; none when no pattern is loaded or none matches.
const PatternEntry *ptn_find(const std::string &sentence);
// 0 when the normalised sentence matches the normalised pattern, else -1.
int ptn_match(const std::string &pattern, const std::string &sentence);
// The sentence normalised for matching.
std::string ptn_get_source(const char *genbun);
// The slot translation without its marker and the particle before it.
std::string ptn_trim_slot_text(const std::string &text);
// The Japanese form of a punctuation tail.
const char *ptn_final_punct(const char *tail);
// The slots of the last pattern translation (tests).
const PatternSlot *ptn_slots();

int show_ptn_use_dialog(WindowHandle owner);
std::intptr_t ptn_use_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t lp);
// Sets or clears the current sentence's flag 0x40 (use: clear): 1 or -1.
int set_ptn_use(int use);
