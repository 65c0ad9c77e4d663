// Unknown words: a word that no dictionary knows borrows the entry of a
// fixed key of the management dictionary, chosen by how the scan classed
// it: "e_noun", or for a word classed by its ending "e" and the section tag
// of the ending ("e_verbed").
#pragma once

#include <cstdint>

constexpr int UNKNOWN_KEY_MAX = 16;  // "e", a section tag of nine characters, the NUL

// Builds the key and fetches its entry into the word (lat_fetch_unknown):
// the entry's A-block address, or -100.  buffer receives the entry number.
int32_t lat_unknown_key(int word, unsigned char *buffer);
// Exact lookup of the key in the management dictionary: the pairs of its
// first entry become the word's pairs (from the management dictionary), and
// the entry number goes to dest[0].  The A-block address, or -100 when the
// key is missing or the lookup fails.  text is the key's headword, for the
// caller's messages.
int32_t lat_fetch_unknown(const char *key, unsigned char *dest, const char *text, int word);
// Reads the record of the word's unknown-word entry into its candidates:
// they form its management-dictionary range, the other ranges are empty.
// 1 or -100.
int lat_read_unknown(int word, unsigned char *buffer);

// Word-merge routines of the lattice.  Appends word `from`'s fixed-word and
// unknown-word lists to word `to`'s (1, or -100 when a list is full).
int lat_merge_word_lists(int to, int from);
// Makes word w a kind-1 word from the start of word `first` to the end of
// word `last`, with no pairs and no entries; 1, or -1 for a bad index.
int lat_make_span_word(int w, int first, int last);
// Copies word `from` and its per-word record to index `to`; the index it
// came from is kept (lat_word_origin, -1 for a word not copied).  1 or -1.
int lat_copy_word(int to, int from);
int lat_word_origin(int w);
