// Word-form tables: the compiled English (ESUBINFL) and Japanese (JSUBINFL)
// tables of listed forms, answered as form text ("#" NAME ".{" value "}") or
// as a form list of offsets into a caller's buffer.
#pragma once

#include "lexicon/db/limits.h"

#include <cstdint>

#include "lexicon/forms/form_tables.h"

// One form of a form list: offsets into the caller's buffer of the form's
// name, its text (-1 once dropped) and its connection pairs (32-bit values
// ended by 0xFF 0xFF), and the group (0 the first matching entry, 1 to 4 the
// further ones).
struct FormRecord {
    int32_t name;
    int32_t text;
    int32_t pairs;
    int32_t group;
};

// The two trailing values of one group: offsets of the "ERI" and "EAB" values.
struct FormPair {
    int32_t eri;
    int32_t eab;
};

int esubinfl_init();
int esubinfl_open(const char *path);
int esubinfl_search(const char *word, int count, int *index);
int esubinfl_lookup(const char *pos, const char *classes, const char *word, char *out, int cap);
int esubinfl_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                   char *buf, int cap, int *count, FormPair *pairs);
void esubinfl_sort_list(char *text, int length);

int jsubinfl_init();
int jsubinfl_open(const char *path);
int jsubinfl_search(const char *word, int count, int *index);
int jsubinfl_lookup(const char *pos, const char *classes, const char *word, char *out, int cap);
int jsubinfl_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                   char *buf, int cap, int *count, FormPair *pairs);
int jsubinfl_find_base(const char *form, const char *classes, char *base, FormRecord *records,
                       char *buf, int cap, int *count);

// Forgets both tables (the state before the initialisers ran).
void subinfl_reset();

// Helpers shared with the paradigm engines.
// Copies classes sorted into out (class_list_max bytes); -1 when too long.
int subinfl_sorted_classes(const char *classes, char *out);
// Bytes of a form list's forms: skips one NUL-terminated text.
const unsigned char *subinfl_skip_text(const unsigned char *p);
// Skips a run of 32-bit pairs ended by 0xFF 0xFF.
const unsigned char *subinfl_skip_pairs(const unsigned char *p);
