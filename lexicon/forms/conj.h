// Word-form front end: all inflected forms of a headword or translation
// word, multi-word entries and English coordinated verb phrases included.
// Asks the word-form tables first and the paradigms when they have nothing.
#pragma once

#include "lexicon/db/limits.h"

#include "lexicon/forms/subinfl.h"

int conj_expe(const char *pos, const char *classes, const char *text, char *out, int cap);
int conj_expe_word(const char *pos, const char *classes, const char *text, char *out, int cap);
int conj_expj(const char *pos, const char *classes, const char *word, char *out, int cap);
int merge_conjdata(char *out, const char *forms, int cap);
int add_conjdata(char *out, const char *text, int cap);
int get_conjdata_value(const char *name, const char *forms, char *value, int size);
int split_phrase_head(const char *text, char *prefix, char *head, char *rest);
int reattach_phrase(const char *prefix, const char *rest, char *out, int cap, int length);
int expand_eword_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                       char *buf, int cap, int *count, FormPair *pairs);
int expand_jword_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                       char *buf, int cap, int *count, FormPair *pairs);
