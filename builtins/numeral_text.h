// Numeral texts as the number routines rewrite them: digits with an
// optional sign, "," group separators and one ".".  Every function writes a
// NUL-terminated text into out (numeral_text_capacity bytes) and answers 1,
// or -1 when the result does not fit or the input is refused.
#pragma once

constexpr int numeral_text_capacity = 128;
constexpr int numeral_text_limit = 99;      // characters a numeral may hold
constexpr int numeral_compose_limit = 300;  // bound of a composed numeral

// Moves the decimal point of s by n places to the right (left for n < 0).
int numeral_shift_point(const char *s, int n, char *out);
// Drops the trailing "0" characters after a point (the point stays); 0 when
// s has no point (nothing to write).
int numeral_trim_zeros(const char *s, char *out);
// Writes the number with the myriad units 兆, 億 and 万; a text that is not
// a numeral comes back unchanged.
int numeral_kanji_units(const char *s, char *out);
// Exact decimal sum of two unsigned numerals (digits and at most one ".");
// out holds numeral_compose_limit + 2 bytes.  -1 when it does not fit.
int numeral_add(const char *a, const char *b, char *out);
// Multiplies a numeral by ten k times (k >= 0) in place; buf holds
// numeral_compose_limit + 2 bytes.  -1 when it would not fit.
int numeral_times_ten(char *buf, int k);
// Compares two unsigned numerals: the longer integer part is greater, equal
// lengths compare character by character; an empty text equals anything.
// 1 when a > b, else 0.
int numeral_greater(const char *a, const char *b);
