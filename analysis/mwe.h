// Multi-word expressions found in the raw sentence, and the sentence
// reader for plain text files with its abbreviation lists.  The server's
// analysis keeps the detection switched off; the scan still honours the
// multi-word list when it holds entries.
#pragma once

#include <cstdint>
#include <cstdio>

#include "analysis/limits.h"

struct MweExpression {
    const char *text;
    MweExpression *next;
};

struct MweSpan {
    int32_t start;
    int32_t length;
};

struct MweModule {
    MweExpression *lists[MWE_LISTS];         // "A" to "Z", then every other first byte
    int32_t starts[MWE_MAX_STARTS + 1];      // word starts, -1 ended
    MweSpan spans[MWE_MAX_SPANS + 1];        // found expressions, start -1 ends
    int32_t detect_switch;                   // 0: the scan does not detect
    int16_t range_first[MWE_MAX_SPANS + 1];  // range hints as sentence positions,
    int16_t range_last[MWE_MAX_SPANS + 1];   // first -1 ends
};

extern MweModule mwe;

void mwe_reset_module();
int mwe_scan(const char *text);
int mwe_detect(const char *text);
int mwe_crosses_hint(int first, int last, int length);
int mwe_push_state(int list_index);
// Length to which a token at `start` is cut by the multi-word list: the
// expression's length when one starts there, the distance to the next
// expression otherwise; 0 when the list does not cut it.
int mwe_cut_length(int start);

// Text files.
int text_read_sentence(std::FILE *file, char *dest, int *carry);
int text_is_abbreviation(const char *text, int position);

// Number lists: decimal numbers separated by commas.  The first reads one
// line of the file, the second every line of the file at path; the values go
// to out (room for max values and the ending 0).  The count of values; -1
// at the end of the file (or when the file does not open), -100 when more
// than max values come.
int text_read_number_line(std::FILE *file, int32_t *out, int max);
int text_read_number_file(const char *path, int32_t *out, int max);
