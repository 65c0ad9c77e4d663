/*
 * Looks up plain replacement texts for single Unicode characters, and reads and writes characters
 * as UTF-8. The replacements are written as rows of characters that share one text; at the first
 * lookup the rows are decoded with utf8_decode into one array sorted by code point, which
 * sjis_closest_form then searches by halves. The array does not change once built, so later
 * lookups need no lock. utf8_decode and utf8_append keep no state and handle one character per
 * call.
 */
#include "platform/sjis_closest.h"

#include <algorithm>
#include <cstring>

namespace {

// Each row: the characters (UTF-8) and the Shift-JIS text each becomes.
struct FormRow {
    const char8_t *chars;
    const char *form;
};

// A character belongs in one row at most: the sort in FormTable does not keep the order of equal
// codes, so with two rows it would be open which text is found. The grave accent is ASCII and
// still has an entry, so a caller that passes ASCII by leaves it unchanged.
const FormRow form_rows[] = {
    // Latin letters with marks: the base letter.
    {u8"ÀÁÂÃÄÅĀĂĄǍ", "A"},
    {u8"àáâãäåāăąǎª", "a"},
    {u8"ÇĆĈĊČ", "C"},
    {u8"çćĉċč", "c"},
    {u8"ĎĐÐ", "D"},
    {u8"ďđð", "d"},
    {u8"ÈÉÊËĒĔĖĘĚ", "E"},
    {u8"èéêëēĕėęě", "e"},
    {u8"ĜĞĠĢ", "G"},
    {u8"ĝğġģ", "g"},
    {u8"ĤĦ", "H"},
    {u8"ĥħ", "h"},
    {u8"ÌÍÎÏĨĪĬĮİǏ", "I"},
    {u8"ìíîïĩīĭįıǐ", "i"},
    {u8"Ĵ", "J"},
    {u8"ĵ", "j"},
    {u8"Ķ", "K"},
    {u8"ķ", "k"},
    {u8"ĹĻĽĿŁ", "L"},
    {u8"ĺļľŀł", "l"},
    {u8"ÑŃŅŇ", "N"},
    {u8"ñńņňŉ", "n"},
    {u8"ÒÓÔÕÖØŌŎŐǑ", "O"},
    {u8"òóôõöøōŏőǒº", "o"},
    {u8"ŔŖŘ", "R"},
    {u8"ŕŗř", "r"},
    {u8"ŚŜŞŠȘ", "S"},
    {u8"śŝşšș", "s"},
    {u8"ŢŤŦȚ", "T"},
    {u8"ţťŧț", "t"},
    {u8"ÙÚÛÜŨŪŬŮŰŲǓ", "U"},
    {u8"ùúûüũūŭůűųǔ", "u"},
    {u8"Ŵ", "W"},
    {u8"ŵ", "w"},
    {u8"ÝŶŸ", "Y"},
    {u8"ýÿŷ", "y"},
    {u8"ŹŻŽ", "Z"},
    {u8"źżž", "z"},
    {u8"Æ", "AE"},
    {u8"æ", "ae"},
    {u8"Œ", "OE"},
    {u8"œ", "oe"},
    {u8"Þ", "Th"},
    {u8"þ", "th"},
    {u8"ß", "ss"},
    {u8"ﬁ", "fi"},
    {u8"ﬂ", "fl"},
    {u8"ﬀ", "ff"},
    {u8"ﬃ", "ffi"},
    {u8"ﬄ", "ffl"},

    // Quotes, apostrophes and primes: ASCII, so that "don’t" reads as "don't".
    {u8"‘’‚‛′´`‹›", "'"},
    {u8"“”„‟″«»", "\""},

    // Dashes and minus signs.
    {u8"‐‑‒–−", "-"},
    {u8"—―", " - "},
    {u8"〜", "～"},

    // Spaces of other widths are spaces; invisible characters go.
    {u8"\u00A0\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u202F\u205F", " "},
    {u8"\u00AD\u200B\u200C\u200D\u2060\uFEFF", ""},

    // Punctuation the analysis reads in its ASCII form.
    {u8"…", "..."},
    {u8"•·‧∙", "・"},
    {u8"¦", "|"},
    {u8"‖", "∥"},

    // Currency signs standing alone are the currency's name, which the
    // analysis reads as a word (code page 932 would make U+00A5 the ASCII
    // backslash); amounts such as "¥1000" are their number and the word
    // before this (edge_text).
    {u8"¥￥", "yen"},
    {u8"£₤￡", "pound"},
    {u8"€", "euro"},
    {u8"¢", "cent"},
    {u8"¬", "￢"},

    // Fractions, superscripts and signs spelled out.
    {u8"½", "1/2"},
    {u8"⅓", "1/3"},
    {u8"⅔", "2/3"},
    {u8"¼", "1/4"},
    {u8"¾", "3/4"},
    {u8"¹", "1"},
    {u8"²", "2"},
    {u8"³", "3"},
    {u8"©", "(c)"},
    {u8"®", "(R)"},
    {u8"™", "(TM)"},
};

struct FormEntry {
    char32_t code;
    const char *form;
};

constexpr int form_capacity = 512;

struct FormTable {
    FormEntry entries[form_capacity];
    int count = 0;

    FormTable()
    {
        for (const FormRow &row : form_rows) {
            std::string_view chars(reinterpret_cast<const char *>(row.chars));
            for (size_t at = 0; at < chars.size();) {
                Utf8Char c = utf8_decode(chars, at);
                // A malformed byte ends its row and a full array ends the filling, both without a
                // message, and the characters after that point get no entry. form_capacity must
                // therefore grow with the rows.
                if (c.length == 0 || count == form_capacity)
                    break;
                entries[count++] = {c.code, row.form};
                at += static_cast<size_t>(c.length);
            }
        }
        std::sort(entries, entries + count,
                  [](const FormEntry &a, const FormEntry &b) { return a.code < b.code; });
    }
};

const FormTable &form_table()
{
    static const FormTable table;
    return table;
}

}  // namespace

const char *sjis_closest_form(char32_t c)
{
    const FormTable &t = form_table();
    const FormEntry *end = t.entries + t.count;
    const FormEntry *e = std::lower_bound(
        t.entries, end, c, [](const FormEntry &a, char32_t code) { return a.code < code; });
    // lower_bound gives the first entry not below c, which may be another character: for U+0041 it
    // is the grave accent U+0060, hence the comparison. A dropped character gives "", which
    // callers must tell apart from nullptr.
    return e != end && e->code == c ? e->form : nullptr;
}

Utf8Char utf8_decode(std::string_view in, size_t at)
{
    const Utf8Char bad{0, 0};
    if (at >= in.size())
        return bad;
    unsigned char b = static_cast<unsigned char>(in[at]);
    if (b < 0x80)
        return {b, 1};
    int length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    // Bytes from 0xF5 up get length 3 from the line above and are refused here.
    if (b >= 0xF5 || length == 0 || at + static_cast<size_t>(length) > in.size())
        return bad;
    // Keeps the payload bits of the first byte: 5, 4 or 3 of them for lengths 2, 3 and 4. For C3
    // A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives U+00E9.
    char32_t code = b & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char t = static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
        if ((t & 0xC0) != 0x80)
            return bad;
        code = (code << 6) | (t & 0x3F);
    }
    // The smallest code each length may carry, indexed by length: E0 80 80 decodes to 0, below
    // 0x800, and is refused as over-long.
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return bad;
    return {code, length};
}

// c must be a valid code point, as nothing is checked: a surrogate would come out as three bytes
// that utf8_decode refuses. U+20AC takes the three-byte branch and becomes E2 82 AC.
void utf8_append(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
