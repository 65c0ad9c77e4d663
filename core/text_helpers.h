// Small text helpers of the engine and the editing of nested brace texts
// (the text form of feature structures as plain text: "#" KEY ".{" ... "}").
#pragma once

// Byte position of the first occurrence of pattern, -1 when absent or for
// an empty text; 0 for an empty pattern in a non-empty text.
int text_find_pos(const char *text, const char *pattern);
// 1-based position of the first byte ch, 0 when absent or text is none.
int text_char_pos(const char *text, int ch);
// Reverses the bytes of a text in place.
void text_reverse(char *text);
// Start of the first occurrence, or none; text_search_end: the byte after it.
const char *text_search(const char *text, const char *pattern);
const char *text_search_end(const char *text, const char *pattern);
// Hash in 0 .. n - 1 of at most the first 12 bytes.
int text_hash(const char *text, int n);
void byte_copy(void *dst, const void *src, int n);      // nothing for n <= 0
int bytes_differ(const void *a, const void *b, int n);  // 1 when the first n bytes differ, else 0
int is_printable_char(int c);                           // 1 printable and not white space, else -1

// The entry "key." that follows a "," or "#" at brace depth 0, or none.
const char *braces_find_key(const char *text, const char *key);
// Copies into out (cap bytes) the text after the entry's "{" up to the next
// "#" or the end, without its last byte (the closing "}"); its length, or -1
// when the key is absent or the text does not fit.
int braces_get_value(const char *text, const char *key, char *out, int cap);
// out (cap bytes): text with the entry at the key path (keys separated by
// ".") holding value; missing entries are added.  out, or none when the
// result does not fit.
char *braces_set_value(const char *text, const char *value, const char *path, char *out, int cap);
