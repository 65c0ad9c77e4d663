// Number texts, Shift-JIS text helpers (final-blank cut, half-width
// normalising with a source-position map, full-width widening), and two small
// helpers of the dictionary writer.
#pragma once

#include <cstdint>

// One entry of the position map of normalize_halfwidth: the first and last
// source offset (inclusive, in bytes) of one output byte.
struct HalfwidthMapEntry {
    int16_t first;
    int16_t last;
};

// 'B'/'b' binary, 'O'/'o' octal, 'X'/'x' hexadecimal prefix, else decimal.
long radix_text_to_num(const char *text);
// Writes the value in the radix of the letter; returns the text's length.
// The binary form is 32 digits, a blank after every fourth (40 characters),
// so the buffer needs 41 bytes.
int radix_num_to_text(char radix, long value, char *buffer);

// Cuts one final blank (' ' or the full-width blank) off the first length
// bytes of text; returns the new length.
int cut_trailing_blank(int length, char *text);

// Normalises Shift-JIS text to half-width form.  output and map hold size
// bytes / entries.  protected_item, when given, is a tagged item of 6-byte
// records whose second and third words give source ranges copied unchanged.
// Returns 1, or -100 when the text is too long or a range runs past its end.
int normalize_halfwidth(const char *source, char *output, HalfwidthMapEntry *map, int size,
                        const unsigned char *protected_item);

// Widens printable ASCII to full-width Shift-JIS; 1, or -100 when the output
// (output_size bytes including the NUL) is too small.
int chgeuc_pc(const char *source, char *output, int output_size);

// Ascending shell sort of signed 32-bit values.
void D_SortPairs(int32_t *values, int count);
// "a=b": a in the low 16 bits, b in the high 16 bits; no '=' gives 0x0000FFFF.
uint32_t split_number_pair(const char *text);

// The user identity that new blocks carry.
int get_user_id();
// The pause between two attempts at a dictionary lock: none.
void dic_sleep(int count);
