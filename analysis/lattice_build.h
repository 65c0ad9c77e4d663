// Chart construction: the word lattice becomes the chart the rules run on.
// Every word's dictionary records are read into candidates (record, sense
// and translation units), each sense becomes a reading (LexNode) unless the
// sentence cannot support it, and the kept readings get the word's
// attributes.  A sentence-start cell comes first, a sentence-end node last.
#pragma once

#include <cstdint>

#include "analysis/limits.h"
#include "core/symbols.h"

struct FeatureStruct;

// One headword of the sentence: the list starts with a head whose text is
// empty and whose word is -1; keys follow in the order the words were read.
struct EntryKey {
    char text[LATB_KEY_TEXT];
    int32_t word;
    EntryKey *next;
};

// A unit read from a dictionary record.  data points into the text pool: a
// record candidate's local data map, a sense candidate's s object (only when
// its unpacked form is not kept) or a translation candidate's c object.
struct DicCandidate {
    const unsigned char *data;
    const unsigned char *unpacked;  // a sense's s object unpacked (unpacked pool), or none
    const SymbolId *key_values;     // a record's escaped key as a shared list, none until made
    int16_t sub[LATB_SUBLIST];      // senses of a record, translations of a sense; -1 ended
    int16_t sub_count;
    int16_t sense;  // 1-based serial among the word's senses
    char key[LATB_CANDIDATE_KEY + 1];  // a record's key
    char cp[LATB_CP_NAME + 1];         // CP name of a translation candidate
    int32_t dic_slot;           // the LexNode's four dictionary numbers, -1 unknown
    int32_t a_block;
    int32_t s_index;
    int32_t entry_no;
};

// Result names of the keep-or-drop test.
enum LatCheck { LAT_MAKE = 10, LAT_DELETE = -10, LAT_NEXIST = 5, LAT_SUCCESS = 1, LAT_FAIL = -1 };

struct LatBuildModule {
    EntryKey *keys;  // the entry-key list, none when freed
    // Candidates of the current word.  Record candidates have their own
    // table (numbers from 0), so a word may reach more than ten records;
    // sense and translation candidates take the numbers 10 to 399.
    DicCandidate records[LATB_RECORDS];
    int16_t record_count;
    DicCandidate cands[LATB_CANDIDATES];
    int16_t cand_count;                 // next sense or translation number
    int16_t sense_serial;               // senses read so far
    int16_t range_first[AM_DIC_SLOTS];  // record candidates of each slot
    int16_t range_end[AM_DIC_SLOTS];
    unsigned char text_pool[LATB_TEXT_POOL];
    int32_t text_fill;
    unsigned char unpacked_pool[LATB_UNPACKED_POOL];
    int32_t unpacked_fill;
    // The surface of the word whose readings are being filled (-1: none
    // yet): its text and escaped text, and the value lists its readings
    // share (in the ValuePool, whose lists are never changed once written;
    // none for an empty list).  The escaped text's list is made when it is
    // first put, where the text is interned.
    int16_t surface_word;
    int16_t surface_len;
    char surface[LATB_SURFACE + 1];
    char surface_escaped[2 * LATB_SURFACE + 1];
    struct {
        const SymbolId *surface;      // the escaped text (EKEY, EKEY1, ESURF)
        const SymbolId *number;       // the word's index (WORDN, NID)
        const SymbolId *fixed;        // the fixed-word list
        const SymbolId *fixed_first;  // its first entry (FIXWORDN)
        const SymbolId *unknown;      // the unknown-word list (UNKNUM)
        const SymbolId *capital;      // CAP by the surface and dictionary form
        const SymbolId *t, *all, *f;  // DICU, UNE and SPC
        const SymbolId *cb[AM_DIC_SLOTS];  // each dictionary's CB, made when first put
    } shared;
    alignas(4) unsigned char block[LATB_BLOCK_BUFFER];
    // Sense serials of each pair of the current word.
    int16_t pair_senses[LEX_MAX_PAIRS][LATB_PAIR_SENSES];
    int16_t pair_sense_count[LEX_MAX_PAIRS];
    // Per word: each pair's sense list, its reading list and its
    // (slot * 50 + sense) codes, as ValuePool indexes (-1 none).
    int32_t pair_lists[LAT_MAX_WORDS][LEX_MAX_PAIRS];
    int32_t reading_list[LAT_MAX_WORDS];
    int32_t code_list[LAT_MAX_WORDS];
    char word_text[LAT_MAX_WORDS][LATB_KEY_TEXT];  // the words' dictionary forms
    int16_t stop;                                  // a TRANS = N reading ends the word's senses
    // The readings of the current word.
    int16_t readings[LATB_WORD_READINGS];
    int16_t reading_codes[LATB_WORD_READINGS];
    int8_t reading_slots[LATB_WORD_READINGS];
    int16_t reading_count;
};

extern LatBuildModule latb;

// Word kinds (LatKind): read through the unknown-word entries (1, 4, 5, 6);
// read from the management dictionary only and marked UNE (1, 4 to 7).
inline bool lat_read_as_unknown(int kind)
{
    return kind == 1 || kind == 4 || kind == 5 || kind == 6;
}
inline bool lat_unknown_kind(int kind) { return kind == 1 || (kind >= 4 && kind <= 7); }

// Frees the entry keys and empties the module.
void lat_build_reset_module();

int lat_analyse(const char *text);
int lat_build();

// The entry-key list.
int lat_collect_keys(int word);
int lat_read_key(int32_t address, int entry_no, int word, int slot);
int lat_add_key(const char *text, int word);
void lat_free_keys();
int lat_key_count();

// Candidates of one word.
int lat_read_candidates(int word);
int lat_read_record(int32_t address, int entry_no, int word, int slot, int count);
// Empties the word's candidates, text pool, slot ranges and per-pair sense
// lists (before the word's records are read).
void lat_clear_pair_senses(int word);
// Copies the per-pair sense lists into the ValuePool; 1 or -100.
int lat_store_pair_senses(int word);

// Readings.
int lat_add_readings(int word);
int lat_make_readings(int word, int record, int count, int slot);
int lat_check_reading(FeatureStruct *fs, int word);
int lat_fill_reading(int node, int sense, int slot, int word, int record);
SymbolId lat_capital_value(int word, const char *surface);
int lat_dicts_present(int word);
int lat_pair_has_sense(int sense, int word, int slot);
int lat_pair_codes(int word, int sense, SymbolId *left, SymbolId *right, int slot);
// Punctuation escaping of at most 252 source bytes; the length written.
int lat_escape_text(const char *source, char *destination);

int lat_end_node();
int lat_mark_numbers();

// The structure of reading part n, or none.
FeatureStruct *lat_part_structure(int part);

// Shared steps of the builders: a new LexNode with an empty structure (its
// number, -100 at the limit); attributes with one symbol, a number or a
// -1-ended list as their values (nothing for an absent attribute; 1 or -100).
int lat_new_node();
int lat_put_symbol(FeatureStruct *fs, SymbolId attr, SymbolId value);
int lat_put_number(FeatureStruct *fs, SymbolId attr, int number);
int lat_put_list(FeatureStruct *fs, SymbolId attr, const SymbolId *values);
