// Lexical scan of one English sentence: character classes, the token at
// the scan start, lookup in the five analysis dictionaries, the connection
// test by the matrix "AEMAT.F", and the scan loop that turns the sentence
// into lattice words with backtracking.
#pragma once

#include <cstdint>
#include <cstdio>

#include "analysis/limits.h"

struct DicHandle;

// Character classes of lex_char_class / lex_classify_text.
enum LexClass : uint8_t {
    LEX_LOWER = 0,
    LEX_UPPER = 1,
    LEX_DIGIT = 2,
    LEX_DECIMAL_POINT = 3,
    LEX_NUMBER_OP = 4,
    LEX_PUNCT = 5,
    LEX_BLANK = 6,
    LEX_END = 7,
    LEX_OTHER = 8,
    LEX_APOS_AFTER_SYMBOL = 9,
    LEX_APOS = 10,
    LEX_DF = 11,
    LEX_DOUBLE_BYTE = 12,
};

// Connection codes the scan itself knows.
constexpr uint8_t CONN_START_LEFT = 121;  // pseudo pair of a sentence start
constexpr uint8_t CONN_START_RIGHT = 127;
constexpr uint8_t CONN_NOUN_LEFT = 1;  // unknown word read as a noun
constexpr uint8_t CONN_NOUN_RIGHT = 11;
constexpr uint8_t CONN_SYMBOL_RIGHT = 125;    // a symbol without entries
constexpr uint8_t CONN_OWN_WORD_RIGHT = 126;  // right code of a word of its own

// The result of looking the current token up in one dictionary.
struct DicLookupState {
    int16_t start;
    int16_t end;                     // inclusive
    uint8_t codes[LEX_STATE_CODES];  // (left, right) pairs
    int16_t code_count;              // bytes used
    uint8_t entry_no[LEX_MAX_ENTRIES];
    int32_t entry_addr[LEX_MAX_ENTRIES];
    int32_t revdata;
};

// The fields a candidate word, a pending state and a lattice word share.
struct ScanWord {
    int16_t start;
    int16_t end;
    uint8_t pairs[LEX_MAX_PAIRS][2];  // (left, right); (0, 0) empty
    int16_t last_pair;
    uint8_t pair_dic[LEX_MAX_PAIRS];  // slot of each pair, 0xFF none
    // Set j belongs to pair j of the word before; bit i (word i/16, bit
    // 15 - i%16) says pair i of this word may follow it.
    uint16_t bits[LEX_MAX_PAIRS][LEX_BITSET_WORDS];
    int16_t prev_last_pair;
    int32_t entry_addr[AM_DIC_SLOTS][LEX_MAX_ENTRIES];
    uint8_t entry_no[AM_DIC_SLOTS][LEX_MAX_ENTRIES];
    int32_t revdata;
};

struct ScanCandidate {
    ScanWord w;
    int16_t word_number;
    int16_t last_state;
};

struct ScanState {
    ScanWord w;
    int16_t prev;
    int16_t boundary;
};

// Path modes of the scan.
enum LexPathMode {
    LEX_MODE_WORDS = 0,
    LEX_MODE_UNKNOWN_NOUN = 1,
    LEX_MODE_BY_ENDING = 2,
    LEX_MODE_APOS_NOUN = 3,
    LEX_MODE_APOS_ENDING = 4,
};

struct LexScanModule {
    uint8_t cls[LEX_MAX_TEXT + 1];
    char lower[LEX_MAX_TEXT + 1];
    char sentence_type;  // 'D', 'Q' or 'E'
    int length;          // bytes before the NUL
    DicLookupState look[AM_DIC_SLOTS];
    ScanCandidate cand;
    ScanState states[LEX_MAX_STATES];
    int16_t top;        // pending states less one
    int16_t last_word;  // last confirmed lattice word
    int16_t mode;
    int16_t just_committed;
    int16_t unknown_made;
    int16_t number_end;
    int16_t hint_start;  // hint boundaries of the token
    int16_t hint_end;
    int16_t chunk_end[LAT_MAX_WORDS];
    int16_t chunk_count;   // entries less one, -1 empty
    int16_t closed_upto;   // last word a chunk closed
    int16_t join_blocked;  // start of a word whose multi-word reading was taken back
    // Word boundaries from the request, as sentence positions, -1 ended.
    int16_t boundaries[LAT_MAX_WORDS + 1];
    uint8_t emat[EMAT_ROWS][EMAT_ROW_BYTES];
    int overflow_logs;  // records written to the log
};

extern LexScanModule lex;

void lex_reset_module();

// Classes.
int lex_char_class(unsigned char byte);
int lex_classify_text(const char *text);

// Boundary hints: sentence positions where a word must begin, -1 ended
// (the analysis driver maps the request's boundary hint offsets).
void lex_set_boundaries(const int16_t *positions);
// The sentence position of a request text offset: the position whose
// first offset equals it, else the first whose first offset is greater;
// -1 when there is none.
int lex_map_offset(int offset);
// Replaces the boundaries by those of the request's hint item 'd', when
// the request has one.
void lex_boundaries_from_request();
int lex_is_boundary(int pos);

// The token and its lookup.
int lex_token_length(const char *text);
int lex_lookup(const char *text, DicLookupState *state, DicHandle *dic, int slot);
// A token that ends before a blank may begin a multi-word headword (pick
// up, traffic light, picked up): dictionary keys join the words with "^".
// The longest key of the token and up to LEX_JOIN_WORDS following words
// that ends at a word's end replaces the state when it reaches further, so
// the word spans the blanks.  1, or -100 when a lookup fails.
int lex_lookup_joined(const char *text, DicLookupState *state, DicHandle *dic);
int lex_merge_lookups(DicLookupState *states);
int lex_connect_current();
int lex_is_dictionary_span(const char *text, int start, int end);

// The connection matrix.
int emat_load(std::FILE *file);
int emat_connects(int prev_right, int next_left);

// Overflow log of the lookup, "zuvurid" in the current directory.
void lex_log_overflow(const char *token, int length);
extern const char *lex_log_path;  // tests point it elsewhere

// The scan loop.
int lex_scan_sentence(const char *text);
void lex_init_scan(const char *text);
int lex_push_state();
void lex_advance();
int lex_step_back(int blank_rule);
int lex_commit_states(int last_word_number, int newest_state);
int lex_push_word();
int lex_resolve_unknown(const char *text, int position);
int revdata_lookup(const char *reversed);

// Bits of a connection set.
inline int lex_bit_get(const uint16_t *set, int i) { return (set[i / 16] >> (15 - i % 16)) & 1; }
inline void lex_bit_set(uint16_t *set, int i)
{
    set[i / 16] = static_cast<uint16_t>(set[i / 16] | (1u << (15 - i % 16)));
}
inline void lex_bit_clear(uint16_t *set, int i)
{
    set[i / 16] = static_cast<uint16_t>(set[i / 16] & ~(1u << (15 - i % 16)));
}
