// Sentences too long for the engine's fixed tables (the lattice's 150 words,
// the chart's 100 cells, the 511-byte output sentence and its 99 alignment
// records) are translated clause by clause: the sentence is cut at the clause
// boundary nearest its middle (", and", ", but" or ";"), each part is
// translated as a sentence of its own, a part that still fails is cut again,
// and the parts' Japanese is joined in order.
#pragma once

#include <cstdint>

// Shorter sentences never reach those tables' limits: when one fails, the
// failure is the grammar's and stands.
constexpr int CLAUSE_SPLIT_MIN_WORDS = 60;
// Cuts of one part on the way down: parts of at least 1/256 of the sentence.
constexpr int CLAUSE_SPLIT_DEPTH = 8;

// The number of blank-separated words of a text.
int sentence_word_count(const char *text);

// Translates the NUL-ended text (shorter than SOURCE_TEXT_SIZE) by its
// clauses into out (room bytes).  0 with *out_length the output's length
// plus its NUL and *flags the word flags of the parts' results (unknown
// words and the like, as the trflag item gives them); or the failure of the
// first part that could neither be translated nor cut further, -100 when the
// joined output does not fit.
int translate_by_clauses(int genre, int style, int voice, const char *text, char *out, int room,
                         int *out_length, std::uint32_t *flags);
