// The compiled word-form tables and paradigms: constant data generated at
// build time from data/wordforms by tools/zembrik-formgen.
//
// Byte layouts (all numbers big-endian, texts NUL-terminated, Shift-JIS):
// - form list of a class or paradigm: count byte n; n - 2 times {name,
//   EUC-JP description}; 2 times {name}.  An empty name produces no output.
// - word data of a table entry: the word; n - 2 times {form text, 32-bit
//   connection pairs, 0xFF 0xFF}; 2 times {value}.
// - endings block of a suffix rule: n - 2 times {old ending, new ending,
//   32-bit connection pairs, 0xFF 0xFF}; 2 times {value}.  Old ending "@N"
//   marks a form the class lacks.
// - rule condition: the word ending, last byte first; 0x0C stands for a byte
//   that is not a lowercase vowel, 0x0D for a lowercase vowel.
#pragma once

#include <cstdint>

// Raised whenever a word-form engine's tables are set up or forgotten, so
// that answers its callers keep can tell the tables they came from.
extern uint32_t form_tables_serial;

struct SubinflClass {
    const char *pos;             // part of speech, "" for any
    const char *classes;         // sorted comma list, "" for any
    const unsigned char *forms;  // form list
};

struct SubinflEntry {
    const unsigned char *word;  // word data
    const SubinflClass *cls;
};

struct SubinflTable {
    int32_t count;                // entries, terminator included
    const SubinflEntry *entries;  // sorted by word bytes; last word starts 0xF0
};

struct SuffixRule {
    const unsigned char *endings;
    const unsigned char *condition;
};

struct ParadigmRow {
    const char *pos;
    const char *cls;
    const unsigned char *paradigm;  // form list
    int32_t first_rule;
    int32_t end_rule;
};

struct ParadigmTable {
    int32_t count;
    const ParadigmRow *rows;
    int32_t rule_count;
    const SuffixRule *rules;
};

extern const SubinflTable esubinfl_table;
extern const SubinflTable jsubinfl_table;
extern const ParadigmTable eparadigm_table;
extern const ParadigmTable jparadigm_table;
