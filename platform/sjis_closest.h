// The closest Shift-JIS form of characters that Shift-JIS lacks or that the
// English analysis does not read: accented letters become their base letters,
// typographic quotes and dashes ASCII, currency signs the currency's name,
// fractions and ligatures their spelled-out forms.
#pragma once

#include <string>
#include <string_view>

// The replacement of one Unicode character as Shift-JIS text (possibly empty:
// the character is dropped), or none when the character has no entry.
const char *sjis_closest_form(char32_t c);

// Decodes one UTF-8 character at in[at]: its code point and byte length, or
// length 0 when the bytes there are not a well-formed UTF-8 character (a
// stray byte, a cut or over-long sequence, a surrogate).
struct Utf8Char {
    char32_t code;
    int length;
};
Utf8Char utf8_decode(std::string_view in, size_t at);

// Appends the UTF-8 form of c.
void utf8_append(std::string &out, char32_t c);
