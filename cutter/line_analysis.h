// Line analysis: each line's flags, character classes, word starts and
// column candidates when it is read, and the decision whether a line break
// ends the sentence.
#pragma once

#include <cstdint>

// Character classes of the cutter (the analysis's classes, refined for
// numbers and apostrophes).
enum SentcutClass : int8_t {
    SCC_LOWER = 0,
    SCC_UPPER = 1,
    SCC_DIGIT = 2,          // digit, or a sign, point or comma taken into a number
    SCC_DECIMAL_POINT = 3,  // "." between digits
    SCC_NUMBER_OP = 4,      // "=", "*", "/" or "+" between digits
    SCC_PUNCT = 5,
    SCC_BLANK = 6,
    SCC_END = 7,
    SCC_OTHER = 8,
    SCC_APOS_AFTER = 9,  // apostrophe after a class 3 to 9 character
    SCC_APOS = 10,
    SCC_DF = 11,
    SCC_LEAD = 12,
};

// The per-line analysis of ring position p, run when the line is read.
void sentcut_scan_line(int p);
// Classes of text[0..n] (the terminating zero included) into cls.
void sentcut_char_classes(const char *text, int n, int8_t *cls);

// 1 when the break after line L ends the sentence, -1 when it goes on, 0
// when no line follows the next one.  col is the end of L's text, entry the
// column where the end-mark scan of L began.
int sentcut_line_break_ends(int L, int col, int entry);

int sentcut_nontext_line(int p);    // 1 without text or a rule line, else -1
int sentcut_next_text_line(int p);  // nearest following text line, -1 none
int sentcut_prev_text_line(int p);  // nearest preceding text line, -1 none
// 1 when column p lies in x's text and is its indent or follows min(n, p)
// characters of white space, ";" or ":"; -1 otherwise.
int sentcut_gap_before(int x, int p, int n);
// 1 when line L was filled up to the width of N (its break is a wrap).
int sentcut_line_full(int L, int N);
int sentcut_last_table_column(int p);  // -1 when the line has none

// Counts in a -1-ended position list (0 for none).
int poslist_len(const int16_t *list);
int poslist_has(const int16_t *list, int p);
