// Sentences too long for the engine's fixed tables (the lattice's 150 words,
// the chart's 100 cells, the 511-byte output sentence and its 99 alignment
// records) are translated clause by clause.  From CLAUSE_SPLIT_MIN_WORDS on
// a sentence is cut before it is tried whole, since the tables fill from
// about 75 words on whatever its shape, and a failure found late in
// generation costs a whole translation: the cuts fall at clause boundaries
// (a semicolon, a coordinator, a subordinator, a comma between clauses),
// so that each part holds at most CLAUSE_PART_WORDS words; the parts are
// translated one after the other, each as a sentence of its own, and
// their Japanese is joined: a coordinator becomes the connective before
// the next sentence (そして、, しかし、), and a subordinate clause goes, as
// Japanese puts it, in front of the clause it belongs to (…ので、…).  A
// part that still fails is cut again at its boundary nearest its middle.
#pragma once

#include <cstdint>

// Shorter sentences are translated whole; their tables never fill, and a
// failure there is the grammar's and stands.
constexpr int CLAUSE_SPLIT_MIN_WORDS = 60;
// The most words a part is given when the sentence offers a boundary for
// it; well below where the tables fill, and where the cost per word of one
// analysis is still flat.
constexpr int CLAUSE_PART_WORDS = 40;
// The fewest words on either side of a cut: a comma after a short opening
// ("Today, ...") or inside a list is not a clause boundary.
constexpr int CLAUSE_MIN_WORDS = 4;
// Cuts of one failing part on the way down.
constexpr int CLAUSE_SPLIT_DEPTH = 8;

// The number of blank-separated words of a text.
int sentence_word_count(const char *text);

// 1 when the NUL-ended text is long enough to be cut and has a clause
// boundary to cut at.
int clause_split_wanted(const char *text);

// Translates the NUL-ended text (shorter than SOURCE_TEXT_SIZE) by its
// clauses into out (room bytes).  0 with *out_length the output's length
// plus its NUL and *flags the word flags of the parts' results (unknown
// words and the like, as the trflag item gives them); or the failure of the
// first part that could neither be translated nor cut further, -100 when the
// joined output does not fit or the text has no boundary.
int translate_by_clauses(int genre, int style, int voice, const char *text, char *out, int room,
                         int *out_length, std::uint32_t *flags);
