// The answers of plain longest-match searches and of prefix tests on the
// readers of the fixed dictionaries (management and basic), so that the words
// a text repeats are searched in the index once.  Answers live as long as the
// data-file cache's lines: every write this process makes to any dictionary
// forgets them, and an answer belongs to the handle that found it (its
// serial), so a dictionary opened again is searched afresh.
#pragma once

#include "lexicon/db/dic_file.h"

// Longest-match answers: sets of two slots, the one used longer ago giving
// way.  A slot holds the text and the data together (nearly every word's
// answer fits); a longer answer is searched each time.
constexpr int match_cache_sets = 8192;
constexpr int match_cache_ways = 2;
constexpr int match_cache_bytes = 63;  // bytes of text (no NUL) and data in one slot
constexpr int match_cache_text = 64;   // bytes of the longest text kept, NUL included
constexpr int prefix_cache_slots = 8192;

// The kept answer for text on h: 1 with *result as D_SearchLongest would give
// it (the data in buf and the key's length in *matched, or -1 with d_errno
// DERR_KEY_ABSENT when no key is a prefix, or DERR_BUFFER when the data does
// not fit size).  0 when no answer is kept.
int match_cache_find(const DicHandle *h, const char *text, int *matched, void *buf, int size,
                     int *result);
// Keeps the answer of a search of text on h: result data bytes in data with
// the key's length matched, or result -1 for no key.  Other answers, long
// texts and answers whose text and data exceed a slot are not kept.
void match_cache_keep(const DicHandle *h, const char *text, int result, int matched,
                      const void *data);

// The kept answer of a prefix test of text on h: 1 with *answer (1 or 0), or
// 0 when none is kept.
int prefix_cache_find(const DicHandle *h, const char *text, int *answer);
// Keeps answer (1 or 0) of a prefix test of text on h; long texts are not kept.
void prefix_cache_keep(const DicHandle *h, const char *text, int answer);
