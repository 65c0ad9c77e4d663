// Sentence search: where a sentence starts, where it ends (end marks inside
// a line, layout breaks between lines), and its emission as pieces of at
// most 511 bytes.
#pragma once

#include <cstdio>

// Moves the cursor to the first character of the next sentence and counts
// the line breaks and leading blanks before it.  1, -1 when no sentence is
// left, or the failure of sentcut_advance.
int sentcut_skip_blanks(std::FILE *stream, int *line, int *col);
// Records the sentence start, finds its end and moves the cursor there.
// 1, or -2 when refilling the ring failed.
int sentcut_find_end(std::FILE *stream, int *line, int *col);
// Builds the recorded span and hands it over in pieces: the number of
// pieces, or -4 when the sink failed.
int sentcut_build_sentence(int first_index, int pieces_so_far);

// The column just after the sentence's last character when an end mark
// lies in line p from column col on; -1 when none does.
int sentcut_find_mark(int p, int col);
// The first character of w that is no opener (quote, bracket, "*", ".",
// ":", ";"), or w itself when nothing else is left of the word.
const char *sentcut_skip_openers(const char *w);
// 1 when the "." at column r of the scanned line ends a known abbreviation.
int sentcut_is_abbrev(const char *text, int r);
