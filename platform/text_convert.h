// Shift-JIS (code page 932) <-> UTF-8 conversion for the edges of the
// program: messages shown to the user, command-line programs and data tools.
// Run-time text stays Shift-JIS everywhere else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Strict conversions: 1 and the converted text in out, or -1 when the input
// holds a byte sequence that has no counterpart (out is then empty).
int sjis_to_utf8(std::string_view in, std::string &out);
int utf8_to_sjis(std::string_view in, std::string &out);

// Any two encodings iconv knows, as strictly.
int text_recode(const char *to, const char *from, std::string_view in, std::string &out);

// For display only: every byte that cannot be converted becomes '?'.
std::string sjis_to_utf8_lossy(std::string_view in);

// How many of the first n bytes of s fit a buffer of cap bytes with its NUL,
// never cutting a double-byte character in two.
size_t sjis_fit(const char *s, size_t n, size_t cap);
