// Conjugation paradigms: regular English and Japanese inflection from the
// compiled paradigm rows and their suffix rules, answered as form text or as
// a form list (records and pairs as in subinfl.h, group always 0).
#pragma once

#include "lexicon/forms/subinfl.h"

int eparadigm_init();
int eparadigm_open(const char *path);
int eparadigm_generate(const char *pos, const char *classes, const char *word, char *out, int cap);
int eparadigm_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                    char *buf, int cap, int *count, FormPair *pairs);
int eparadigm_ending_matches(const char *word, const unsigned char *condition);
int eparadigm_build_form(const char *word, const char *old_end, const char *new_end, char *out);
void eparadigm_sort_list(char *text, int length);

int jparadigm_init();
int jparadigm_open(const char *path);
int jparadigm_generate(const char *pos, const char *classes, const char *word, char *out, int cap);
int jparadigm_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                    char *buf, int cap, int *count, FormPair *pairs);

// The same, starting from a given form of the word instead of its base
// form: `word` is the form named `form` (such as "M:KATEI"); the base it
// comes from is found by the endings of that form.  0 when no rule makes
// the word as that form.
int jparadigm_generate_from_form(const char *pos, const char *classes, const char *form,
                                 const char *word, char *out, int cap);
int jparadigm_forms_from_form(const char *pos, const char *classes, const char *form,
                              const char *word, FormRecord *records, char *buf, int cap, int *count,
                              FormPair *pairs);

// Reverses a Shift-JIS text character by character into out; -1 for texts of
// 256 bytes or more.
int sjis_reverse(const char *text, char *out);

// Forgets both paradigm tables.
void paradigm_reset();
