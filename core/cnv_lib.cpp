/*
 * Converts numbers and Shift-JIS text between forms, and sorts and packs small values. Widening
 * reads fullwidth_of by byte, while half-width normalising searches the same table backwards and
 * then kana_single, so a change to a row affects both directions. The normaliser also records
 * which source bytes each output byte came from. Its cursor and position map live in a Normaliser
 * made for the call, so no state is kept between calls.
 */
#include "core/cnv_lib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"

// Full-width code of each printable ASCII byte 0x20..0x7E (code page 932).
static const uint16_t fullwidth_of[95] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // ' ' ! " # $ % & '
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // ( ) * + , - . /
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 0..7
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 8 9 : ; < = > ?
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // @ A..G
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // H..O
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // P..W
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // X Y Z [ \ ] ^ _
    0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // ` a..g
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // h..o
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // p..w
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8150,          // x y z { | } ~
};

// Half-width katakana punctuation that some full-width forms map to.
static const struct {
    uint16_t code;
    unsigned char single;
} kana_single[] = {
    {0x8142, 0xA1}, {0x8175, 0xA2}, {0x8176, 0xA3}, {0x8141, 0xA4},
    {0x8145, 0xA5}, {0x815B, 0xB0}, {0x814A, 0xDE}, {0x814B, 0xDF},
};

// The single-byte form of a two-byte code, or -1.  The opening quotation
// marks read as the straight ones the closing marks become (“ and ” both
// as ", ‘ and ’ both as '), as the sentence cutter reads them.
static int single_byte_form(unsigned code)
{
    // fullwidth_of holds only the closing marks 0x8168 and 0x8166, so the opening ones need tests
    // of their own.
    if (code == 0x8167)
        return '"';
    if (code == 0x8165)
        return '\'';
    // The index gives the byte: 0x8260 stands at index 33, and 0x20 + 33 is 0x41, 'A'.
    for (int k = 0; k < 95; k++)
        if (fullwidth_of[k] == code)
            return 0x20 + k;
    for (const auto &e : kana_single)
        if (e.code == code)
            return e.single;
    return -1;
}

long radix_text_to_num(const char *text)
{
    // The prefix letter is skipped before strtol, which stops at the first character that is no
    // digit of the radix: "X1F" gives 31, but "1F" gives 1. A text without digits gives 0.
    switch (text[0]) {
    case 'B':
    case 'b':
        return std::strtol(text + 1, nullptr, 2);
    case 'O':
    case 'o':
        return std::strtol(text + 1, nullptr, 8);
    case 'X':
    case 'x':
        return std::strtol(text + 1, nullptr, 16);
    default:
        return std::strtol(text, nullptr, 10);
    }
}

int radix_num_to_text(char radix, long value, char *buffer)
{
    switch (radix) {
    case 'X':
    case 'x':
        // The cast keeps the low 32 bits, so -1 prints as ffffffff rather than with a sign.
        return std::sprintf(buffer, "%x", static_cast<unsigned>(value));
    case 'O':
    case 'o':
        return std::sprintf(buffer, "%o", static_cast<unsigned>(value));
    case 'B':
    case 'b': {
        uint32_t v = static_cast<uint32_t>(value);
        int n = 0;
        for (int bit = 31; bit >= 0; bit--) {
            buffer[n++] = (v >> bit) & 1 ? '1' : '0';
            // Bit 0 also meets this test, so the text ends in a blank after its last digit.
            if (bit % 4 == 0)
                buffer[n++] = ' ';
        }
        buffer[n] = '\0';
        return n;
    }
    default:
        return std::sprintf(buffer, "%d", static_cast<int>(value));
    }
}

int cut_trailing_blank(int length, char *text)
{
    // The walk starts at the front because the end alone is ambiguous: final bytes 81 40 are
    // either one full-width blank or the second byte of a character followed by '@'.
    const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
    int last = -1;
    bool blank = false;
    for (int i = 0; i < length;) {
        last = i;
        // A lead byte that is the last byte within length has no partner and counts as a single
        // character.
        if (is_sjis_lead(t[i]) && i + 1 < length) {
            blank = t[i] == 0x81 && t[i + 1] == 0x40;
            i += 2;
        } else {
            blank = t[i] == ' ';
            i += 1;
        }
    }
    // No NUL is written when nothing is cut, and a length of 0 comes through here too.
    if (!blank)
        return length;
    // The cut falls at the start of the last character: "AB" and a full-width blank, length 4,
    // becomes "AB" and returns 2.
    text[last] = '\0';
    return last;
}

namespace {
// The output side of normalize_halfwidth. The cursor o indexes out and map together, so map[k]
// describes out[k]; bytes must be added through put to keep them in step.
struct Normaliser {
    const unsigned char *src;
    unsigned char *out;
    HalfwidthMapEntry *map;
    int size;
    int o = 0;

    // The strict comparison keeps a byte for the final NUL: with size 10, two bytes fit at o = 7,
    // but not at o = 8.
    bool room(int bytes) const { return o + bytes < size; }
    void put(unsigned char c, int first, int last)
    {
        out[o] = c;
        map[o].first = static_cast<int16_t>(first);
        map[o].last = static_cast<int16_t>(last);
        o++;
    }
    // A blank right after a blank already written widens the previous entry.
    bool merge_blank(int i)
    {
        // A blank copied from a protected range counts here as well, so an ordinary blank after it
        // is merged into it.
        if (o > 0 && out[o - 1] == ' ') {
            map[o - 1].last = static_cast<int16_t>(i);
            return true;
        }
        return false;
    }
};
}  // namespace

int normalize_halfwidth(const char *source, char *output, HalfwidthMapEntry *map, int size,
                        const unsigned char *protected_item)
{
    Normaliser n{reinterpret_cast<const unsigned char *>(source),
                 reinterpret_cast<unsigned char *>(output), map, size};
    const unsigned char *s = n.src;
    int nrec = 0, rec = 0;
    if (protected_item) {
        int len = get_len16(protected_item);
        // The records follow a 3-byte header, and division drops an incomplete one: a length of 21
        // gives (21 - 3) / 6 = 3 records.
        nrec = len > 3 ? (len - 3) / 6 : 0;
    }
    auto rec_word = [&](int r, int w) { return get_be16(protected_item + 3 + 6 * r + 2 * w); };

    int i = 0;
    while (s[i] != '\0') {
        // The source-length limit as the callers size it, and never past the
        // output buffer.
        if (i + 2 >= 2 * size || !n.room(2))
            return -100;
        // rec only moves forward, so the records must come in ascending source order. One whose
        // start already lies behind i, through overlap or a start inside a character, is passed
        // over and protects nothing.
        while (rec < nrec && rec_word(rec, 1) < i)
            rec++;
        if (rec < nrec && rec_word(rec, 1) == i) {
            int last = rec_word(rec, 2);
            // The end is inclusive. When it falls on the first byte of a two-byte character, the
            // whole character is copied and i stops one byte further on.
            while (i <= last) {
                if (s[i] == '\0' || !n.room(2))
                    return -100;
                if (is_sjis_lead(s[i]) && s[i + 1] != '\0') {
                    n.put(s[i], i, i + 1);
                    n.put(s[i + 1], i, i + 1);
                    i += 2;
                } else {
                    n.put(s[i], i, i);
                    i += 1;
                }
            }
            // The record is left even if its end lies before its start and nothing was copied;
            // otherwise the loop would meet it again at the same i for ever.
            rec++;
            continue;
        }
        if (is_sjis_lead(s[i]) && s[i + 1] != '\0') {
            unsigned code = (s[i] << 8) | s[i + 1];
            // Neither table holds a code in these hiragana and katakana ranges, so the search can
            // be skipped without changing the answer.
            bool kana = (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x837E) ||
                        (code >= 0x8380 && code <= 0x8396);
            int single = kana ? -1 : single_byte_form(code);
            if (single < 0) {
                n.put(s[i], i, i + 1);
                n.put(s[i + 1], i, i + 1);
            } else if (!(single == ' ' && n.merge_blank(i))) {
                // One output byte stands for two source bytes, so its map entry spans both.
                n.put(static_cast<unsigned char>(single), i, i + 1);
            }
            i += 2;
        } else {
            if (!(s[i] == ' ' && n.merge_blank(i)))
                n.put(s[i], i, i);
            i += 1;
        }
    }
    output[n.o] = '\0';
    return 1;
}

int chgeuc_pc(const char *source, char *output, int output_size)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(source);
    int w = 0;
    for (; *s; s++) {
        if (*s >= 0x20 && *s <= 0x7E) {
            // Room for the NUL is kept by the strict test: one letter needs an output_size of 3.
            // On -100 the output has no NUL and must not be read as text.
            if (!(w + 2 < output_size)) {
                std::fputs("chgeuc_pc() outbuf over\n", stderr);
                return -100;
            }
            // The high byte goes first, as Shift-JIS needs: 'A' becomes 82 60.
            put_be16(fullwidth_of[*s - 0x20], output + w);
            w += 2;
        } else {
            if (!(w + 1 < output_size)) {
                std::fputs("chgeuc_pc() outbuf over\n", stderr);
                return -100;
            }
            output[w++] = static_cast<char>(*s);
        }
    }
    output[w] = '\0';
    return 1;
}

void D_SortPairs(int32_t *values, int count)
{
    // The last round has gap 1, a plain insertion sort, which guarantees the order whatever the
    // wider rounds left. A count of 0 or 1 starts with gap 0 and does nothing.
    for (int gap = count / 2; gap > 0; gap /= 2)
        for (int i = gap; i < count; i++)
            for (int j = i - gap; j >= 0 && values[j + gap] < values[j]; j -= gap) {
                int32_t t = values[j];
                values[j] = values[j + gap];
                values[j + gap] = t;
            }
}

uint32_t split_number_pair(const char *text)
{
    // Eleven characters are just enough for the widest pair, "65535=65535"; anything beyond them
    // is ignored. strncpy adds no NUL when it fills the space, hence the explicit one.
    char copy[12];
    std::strncpy(copy, text, 11);
    copy[11] = '\0';
    char *eq = std::strchr(copy, '=');
    if (!eq)
        return 0xFFFF;
    *eq = '\0';
    uint32_t low = static_cast<uint32_t>(std::atoi(copy)) & 0xFFFF;
    uint32_t high = static_cast<uint32_t>(std::atoi(eq + 1)) & 0xFFFF;
    // "3=5" gives 0x00050003. Each half was masked to 16 bits, so 65537 counts as 1.
    return (high << 16) | low;
}

int get_user_id() { return 0; }

void dic_sleep(int) {}
