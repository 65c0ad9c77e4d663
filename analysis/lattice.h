// The word lattice: the words the lexical scan confirmed for one sentence,
// in sentence order, with the connection codes and dictionary entries that
// survived the scan, and the per-word table the lattice and chart builders
// keep beside it.
#pragma once

#include <cstdint>

#include "analysis/lex_scan.h"

// Kinds of lattice words.
enum LatKind : uint8_t {
    LAT_CHUNK_FIRST = 0,     // first word of a chunk of dictionary words
    LAT_UNKNOWN_NOUN = 1,    // unknown word read as a plain noun
    LAT_SYMBOL_ENTRIES = 2,  // symbol confirmed directly, with entries
    LAT_CHUNK_LATER = 3,     // later word of a chunk, or a suffix
    LAT_BEFORE_SUFFIX = 4,   // part before an apostrophe suffix
    LAT_BY_ENDING = 5,       // unknown word classed by its ending
    LAT_SYMBOL = 6,          // symbol without entries
    LAT_FIXED_RANGE = 7,     // inside a fixed range
};

// One confirmed word.  start and end are inclusive sentence positions;
// the shared fields are described with ScanWord.
struct LatticeWord : ScanWord {
    uint8_t kind;
};

// Per-word record of the lattice and chart builders.
struct LatWordInfo {
    const char *text;                // dictionary text of the word
    int16_t fixed[LAT_WORD_LIST];    // -1 ended
    int16_t unknown[LAT_WORD_LIST];  // -1 ended
    uint8_t blank;                   // a blank or a boundary follows
};

struct LatticeModule {
    LatticeWord words[LAT_MAX_WORDS];
    LatWordInfo info[LAT_MAX_WORDS];
    int16_t count;  // the sentence word count
    int16_t used;   // words written since the last clear; those above are clear
    int16_t stale;  // while a scan runs: words below may hold an earlier sentence's
};

extern LatticeModule lat;

void lat_reset_module();
void lat_clear_word(LatticeWord *w);
// Starts the words of a sentence: the per-word records the last sentence
// used are cleared and the word count becomes 0.  Its words are left as
// they are, as the scan writes every word it makes whole: lat_clear_stale
// clears those it did not write again.
void lat_begin_words();
// After the scan: clears the words an earlier sentence wrote above the
// ones written since lat_begin_words, so that the words above used are
// clear again.
void lat_clear_stale();
// Notes that words below n may have been written.
inline void lat_note_used(int n)
{
    if (n > lat.used)
        lat.used = static_cast<int16_t>(n);
}

// A fixed range of the request as inclusive sentence positions.
struct LatFixedRange {
    int16_t first;
    int16_t last;
};

// After the scan: the request's fixed ranges, the per-word records, the
// default pairs of unknown and symbol words, and each word's offset and
// length in the request text.  -100 when a range offset maps nowhere.
int lat_init_words();
// The same with ranges already given as sentence positions (a negative
// position is one the position map did not know).
int lat_init_words_ranges(const LatFixedRange *ranges, int n);
