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
