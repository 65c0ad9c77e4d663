/*
 * Text built-ins of the rule interpreter: they take the values of their input arguments as C
 * strings, test, cut, join or rewrite them, and intern the results as symbols for the output
 * arguments. Text comes either from plain_name or from render, which handles compounds too; intern
 * turns new text back into a symbol, and the write_ helpers store it. Value lists end at the first
 * negative entry, so the loops need no separate count. Scans that must respect Shift-JIS
 * characters step with lead_at. Several routines serve as a plain test or as a producer of output,
 * depending on the argument count.
 */
#include "builtins/string_routines.h"

#include "builtins/gen_state.h"
#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "core/symbol_cache.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/rule_vars.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int value_text_capacity = 255;  // one rendered value
constexpr int joined_limit = 253;         // a joined text
constexpr int code_text_capacity = 500;   // a rendered code list
constexpr int code_list_limit = 197;      // codes a prefix test may write
constexpr int code_limit = 100;           // codes read of one list
constexpr int text_list_limit = 500;      // values a text routine collects
constexpr int particle_chain_limit = 100;

// Asking for a following byte makes a lone lead byte at the end of a text count as one byte wide.
// Without it a step of two would jump over the terminator and the scans would run on past the
// buffer.
bool lead_at(const char *s, int i) { return is_sjis_lead((unsigned char)s[i]) && s[i + 1]; }

// Renders one value into buf (cap bytes); 1, or -100 when it does not fit.
int render(SymbolId v, char *buf, int cap)
{
    buf[0] = '\0';
    // The limit passed on is two below cap, 253 for a cap of 255, while the callers' buffers are
    // at least two bytes larger than cap.
    return symbol_to_text(buf, &v, cap - 2) == 1 ? 1 : BI_FATAL;
}

// The byte position of the first occurrence of pattern in text that starts
// on a character boundary, or -1: a match never begins on the trail byte of
// a double-byte character.
int find_text(const char *text, const char *pattern)
{
    size_t n = std::strlen(pattern);
    for (int i = 0; text[i]; i += lead_at(text, i) ? 2 : 1)
        if (std::strncmp(text + i, pattern, n) == 0)
            return i;
    return -1;
}

// Plain range comparisons do not depend on the locale, and a char with a negative value, as the
// bytes of double-byte characters may have, is harmless here.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The list must not be null; a caller with an optional list tests that first.
int own_count_of(const SymbolId *list)
{
    int n = 0;
    while (list[n] >= 0)
        ++n;
    return n;
}

// A return of 1 guarantees an id of 0 or above. That matters to the callers that collect ids in a
// list, where a negative entry would end the list early.
int intern(const char *text, SymbolId *id)
{
    return sym_intern(text, id) >= 0 && *id >= 0 ? 1 : BI_FATAL;
}

// Joins the rendered first values of the inputs; blank puts one blank
// before the text of every input after the first.
std::int32_t join_inputs(BuiltinArgs *a, bool blank)
{
    char text[joined_limit + value_text_capacity + 2];
    int len = 0;
    text[0] = '\0';
    for (int i = 0; i < a->n_in; ++i) {
        SymbolId v = first_value(arg_node(a, i));
        if (v < 0)
            continue;
        char part[value_text_capacity + 2];
        if (render(v, part, value_text_capacity) != 1)
            return BI_FATAL;
        int n = (int)std::strlen(part);
        // The length is checked before the copy, the blank included, so a joined text of exactly
        // 253 bytes still passes. A longer one makes the routine fail with -1, whereas a value
        // that cannot be rendered is fatal.
        if (len + n + (blank && i > 0) > joined_limit)
            return -1;
        if (blank && i > 0)
            text[len++] = ' ';
        // Copying n + 1 bytes brings the terminator along, so text is a complete string after each
        // input.
        std::memcpy(text + len, part, n + 1);
        len += n;
    }
    SymbolId id;
    if (intern(text, &id) != 1)
        return BI_FATAL;
    return write_value(a, a->n_in, id);
}

// The plain first value's name of argument i, or none; compound tells.
const char *first_plain(BuiltinArgs *a, int i, bool *compound = nullptr)
{
    SymbolId v = first_value(arg_node(a, i));
    if (compound)
        *compound = is_compound(v);
    return v < 0 ? nullptr : plain_name(v);
}

// Common frame of the yes/no routines: exactly one argument, which must be an input whose first
// value has a plain name. The test therefore gets a non-null text, and a missing value gives the
// same -1 as a failed test.
template <typename Test>
std::int32_t text_test(BuiltinArgs *a, Test test)
{
    if (a->n_in != 1 || a->count != 1)
        return -1;
    const char *t = first_plain(a, 0);
    if (!t)
        return -1;
    return test(t) ? 1 : -1;
}

bool starts_with(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Text of a value for the prefix tests: the name of a plain value, the
// rendered text of a compound.
bool value_text(SymbolId v, char *buf, int cap) { return render(v, buf, cap) == 1; }

// Splits a comma-separated code list in place.
int split_codes(char *text, char **codes, int cap)
{
    // The codes point into text, so text must outlive them. "12,345" gives "12" and "345"; an
    // empty text gives one empty code, and so do two commas in a row. Once cap codes are taken the
    // rest of the text is dropped.
    int n = 0;
    for (char *p = text; n < cap;) {
        codes[n++] = p;
        char *comma = std::strchr(p, ',');
        if (!comma)
            break;
        *comma = '\0';
        p = comma + 1;
    }
    return n;
}

bool code_less(const char *x, const char *y) { return std::strcmp(x, y) < 0; }

// Appends a copy of the node's chain level: a value node with the path's
// attribute whose only sub-node is the next level.
FeatureNode *chain_levels(SymbolId attr, const SymbolId *values, int n)
{
    // The levels are built from the last value to the first, so each new node can take the
    // finished tail as its sub-node. For the values a, b, c the node of c is made first and the
    // node of a is returned. With n of 0 the result is null.
    FeatureNode *top = nullptr, *below = nullptr;
    for (int i = n - 1; i >= 0; --i) {
        FeatureNode *level = new_value_node(attr, &values[i], 1);
        if (!level)
            return nullptr;
        level->sub = below;
        below = level;
        top = level;
    }
    return top;
}

// The first values of a chain: the node, its first sub-node, that node's
// first sub-node ...; the walk stops at a level without a list.
int chain_values(const FeatureNode *n, SymbolId *out, int cap)
{
    int k = 0;
    for (; n && n->values && k < cap; n = n->sub)
        out[k++] = n->values[0];
    return k;
}

// Besides equality, HA matches GA, WO or NI on either side, but GA and WO do not match each other.
// A negative ha switches this exchange off, and the test v >= 0 keeps two missing symbols from
// passing as a match.
bool particle_match(SymbolId x, SymbolId y, SymbolId ha)
{
    if (x == y)
        return true;
    auto ga_wo_ni = [](SymbolId v) {
        return v >= 0 && (v == vocab.GA || v == vocab.WO || v == vocab.NI);
    };
    return ha >= 0 && ((x == ha && ga_wo_ni(y)) || (y == ha && ga_wo_ni(x)));
}

// Single bytes fall into classes 1 (ASCII letter), 2 (digit) and 3 (the rest, including a lone
// lead byte at the end); double-byte characters fall into 4 to 9 by their code, lead byte high.
// The bytes 0x82 0x4F make 0x824F and give 8. The width is set on both paths, since the caller
// advances by it.
int char_class(const unsigned char *p, int *width)
{
    if (is_sjis_lead(p[0]) && p[1]) {
        *width = 2;
        unsigned code = (unsigned)p[0] << 8 | p[1];
        if (code >= 0x829F && code <= 0x82F1)
            return 4;
        if (code >= 0x8340 && code <= 0x8396)
            return 5;
        if (code == 0x8157 || code == 0x8158 || code > 0x889E)
            return 6;
        if (code >= 0x8260 && code <= 0x829A)
            return 7;
        if (code >= 0x824F && code <= 0x8258)
            return 8;
        return 9;
    }
    *width = 1;
    char c = (char)p[0];
    if (is_upper(c) || is_lower(c))
        return 1;
    return is_digit(c) ? 2 : 3;
}

// The separator of a number at t: ',' or '.', in ASCII or as the scan
// writes it into a word's surface (Shift-JIS 0x81 0x43 and 0x81 0x44);
// its byte length in `len`, 0 when t holds neither.
char number_separator(const char *t, int &len)
{
    len = 1;
    if (*t == ',' || *t == '.')
        return *t;
    len = 2;
    // Both bytes must fit, because 0x43 and 0x44 alone are the letters C and D. Reading t[1] stays
    // inside the text: t[0] is not the terminator when it equals 0x81.
    if (static_cast<unsigned char>(t[0]) == 0x81 && (t[1] == 0x43 || t[1] == 0x44))
        return t[1] == 0x43 ? ',' : '.';
    len = 0;
    return 0;
}

}  // namespace

std::int32_t bi_str_concat(BuiltinArgs *a) { return join_inputs(a, false); }

std::int32_t bi_str_join_words(BuiltinArgs *a) { return join_inputs(a, true); }

// Digits with a point (12.5) and commas only between groups of three digits
// after a first group of one to three (3,000, 1,250,000.5): one number.
std::int32_t bi_str_is_numeral(BuiltinArgs *a)
{
    return text_test(a, [](const char *t) {
        int run = 0;  // digits since the start, the last comma or the point
        bool grouped = false, point = false;
        while (*t) {
            int len = 0;
            char sep = number_separator(t, len);
            if (is_digit(*t)) {
                ++run;
                ++t;
                continue;
            }
            // A comma needs a digit right after it and one to three digits before it, exactly
            // three once a comma has been seen. In 1,250,000.5 run is 1 at the first comma and 3
            // at the second, so both pass; in 1234,567 run is 4 and the text is refused.
            if (sep == ',' && !point && run > 0 && run <= 3 && (!grouped || run == 3) &&
                is_digit(t[len])) {
                grouped = true;
            } else if (sep == '.') {
                if (grouped && run != 3)
                    return false;
                // From here on point bars further commas, and clearing grouped frees the digits
                // after the point from the rule of three.
                point = true;
                grouped = false;
            } else {
                return false;
            }
            run = 0;
            t += len;
        }
        // The last group has no separator behind it, so it is checked here: 3,000 ends with run at
        // 3 and passes, 3,00 ends with run at 2 and fails.
        return !grouped || run == 3;
    });
}

std::int32_t bi_str_has_digit(BuiltinArgs *a)
{
    return text_test(a, [](const char *t) {
        for (int i = 0; t[i]; ++i) {
            // Double-byte characters are passed over whole, so a full-width digit does not count
            // as a digit.
            if (lead_at(t, i)) {
                ++i;
                continue;
            }
            if (is_digit(t[i]))
                return true;
        }
        return false;
    });
}

// With two arguments this is a test, with three a filter that writes the codes of the first list
// beginning with a code of the second. Both lists are rendered as comma-separated text and split.
// A second list whose text starts with '*' accepts everything, and the filter then writes "*"
// itself in place of the codes.
std::int32_t bi_str_codes_under(BuiltinArgs *a)
{
    if (a->n_in != 2 || (a->count != 2 && a->count != 3))
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (own_count(na) == 0 || own_count(nb) == 0)
        return BI_FALSE;
    char at[code_text_capacity + 2] = "", bt[code_text_capacity + 2] = "";
    if (symbols_to_text(at, own_values(na), code_text_capacity) != 1 ||
        symbols_to_text(bt, own_values(nb), code_text_capacity) != 1)
        return BI_FALSE;
    bool test = a->count == 2;
    if (bt[0] == '*') {
        if (test)
            return BI_TRUE;
        SymbolId star = sym_fixed("*");
        if (star < 0 && intern("*", &star) != 1)
            return BI_FATAL;
        return write_value(a, 2, star);
    }
    if (!is_digit(bt[0]))
        return BI_FALSE;
    char *acodes[code_limit], *bcodes[code_limit];
    int an = split_codes(at, acodes, code_limit), bn = split_codes(bt, bcodes, code_limit);
    for (int j = 0; j < bn; ++j) {
        if (std::strcmp(bcodes[j], "NEX") == 0) {
            // The pointer is redirected rather than the text overwritten. The literal must not be
            // written to, which holds because the codes are only read and reordered from here on.
            bcodes[j] = const_cast<char *>("000");
            continue;
        }
        for (const char *p = bcodes[j]; *p; ++p)
            if (!is_digit(*p) && *p != '*')
                return BI_FALSE;
    }
    // Sorting in byte order is what permits the early break in the inner loop below. A beginning
    // never sorts after the text it begins, so once a code of the second list is greater than the
    // code at hand, no later one can match. For code 115 and the list 11, 12, 2 the scan stops at
    // 12.
    std::sort(bcodes, bcodes + bn, code_less);
    SymbolId out[code_list_limit];
    int k = 0;
    for (int i = 0; i < an; ++i) {
        for (int j = 0; j < bn; ++j) {
            if (starts_with(acodes[i], bcodes[j])) {
                if (test)
                    return BI_TRUE;
                if (k >= code_list_limit)
                    return BI_FATAL;
                // A code of 1 to 999 is that number's own symbol.
                const char *c = acodes[i];
                long value = 0;
                bool numeric = *c != '\0';
                for (const char *p = c; *p && numeric; ++p) {
                    numeric = is_digit(*p);
                    // Growth stops once value has reached 1000, so a long row of digits cannot
                    // overflow; digits take it to 9999 at most. Such a code is out of the range
                    // below and is interned as text.
                    if (value < 1000)
                        value = value * 10 + (*p - '0');
                }
                SymbolId id;
                if (numeric && value >= 1 && value <= 999)
                    id = (SymbolId)value;
                else if (intern(c, &id) != 1)
                    return BI_FATAL;
                out[k++] = id;
                continue;
            }
            if (std::strcmp(bcodes[j], acodes[i]) > 0)
                break;
        }
    }
    if (k == 0)
        return BI_FALSE;
    return write_values(a, 2, out, k);
}

// Compares each value of one list with each of the other and writes the best score. Equal texts
// give 100, a text that begins the other gives 50, and otherwise the score is the number of
// leading bytes they share: "abcd" and "abxy" give 2. A score of 100 ends both loops.
std::int32_t bi_str_prefix_score(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (own_count(na) == 0 || own_count(nb) == 0)
        return BI_FALSE;
    int best = 0;
    for (const SymbolId *x = own_values(na); *x >= 0 && best < 100; ++x)
        for (const SymbolId *y = own_values(nb); *y >= 0 && best < 100; ++y) {
            char xt[value_text_capacity + 2], yt[value_text_capacity + 2];
            if (!value_text(*x, xt, value_text_capacity) ||
                !value_text(*y, yt, value_text_capacity))
                return BI_FATAL;
            int score;
            if (std::strcmp(xt, yt) == 0) {
                score = 100;
            } else if (starts_with(xt, yt) || starts_with(yt, xt)) {
                score = 50;
            } else {
                score = 0;
                // Neither text begins the other on this path, so they differ before either ends
                // and the loop stops inside both.
                while (xt[score] && xt[score] == yt[score])
                    ++score;
            }
            best = std::max(best, score);
        }
    return write_number(a, 2, best);
}

std::int32_t bi_str_map_voice(BuiltinArgs *a)
{
    if (a->count != 2 || a->n_in != 1)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0);
    if (own_count(na) == 0)
        return BI_TRUE;
    SymbolId out[text_list_limit];
    int k = 0;
    for (const SymbolId *p = own_values(na); *p >= 0 && k < text_list_limit; ++p) {
        const char *t = plain_name(*p);
        if (!t)
            continue;
        // The first letter alone decides, and other letters give -2, which the test below drops
        // together with a vocabulary symbol that is negative. The order of the input is kept, and
        // repeated values stay repeated.
        SymbolId m = t[0] == 'B'   ? vocab.XBENE
                     : t[0] == 'C' ? vocab.XCAUS
                     : t[0] == 'M' ? vocab.XCAUS2
                     : t[0] == 'P' ? vocab.XPASS
                                   : -2;
        if (m >= 0)
            out[k++] = m;
    }
    return write_values(a, 1, out, k);
}

// Writes the leading parts of all the plain values, shortest first within a value. The values "ab"
// and "ac" give a, ab, ac: the second "a" is found in out and left out. A double-byte character
// adds one part, not two.
std::int32_t bi_str_prefixes(BuiltinArgs *a)
{
    if (a->count <= a->n_in)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    if (own_count(na) == 0)
        return BI_FALSE;
    SymbolId out[text_list_limit];
    int k = 0;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        const char *t = plain_name(*p);
        if (!t)
            continue;
        // Each leading part ends after a whole character.
        char part[value_text_capacity + 2];
        int n = (int)std::strlen(t);
        for (int end = 0; end < n;) {
            end += lead_at(t, end) ? 2 : 1;
            // The buffer holds 255 bytes and the terminator, so the check has to come before the
            // copy.
            if (end > value_text_capacity)
                return BI_FATAL;
            std::memcpy(part, t, end);
            part[end] = '\0';
            SymbolId id;
            if (intern(part, &id) != 1)
                return BI_FATAL;
            if (std::find(out, out + k, id) != out + k)
                continue;
            if (k >= text_list_limit)
                return BI_FATAL;
            out[k++] = id;
        }
    }
    if (k == 0)
        return BI_FALSE;
    return write_values(a, a->n_in, out, k);
}

// True when each value of the first list begins with at least one value of the second. The
// relation runs one way: "ab" in the first list is satisfied by "a" in the second, but "a" is not
// satisfied by "ab". The first value without a match ends the search.
std::int32_t bi_str_all_prefixed(BuiltinArgs *a)
{
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (own_count(na) == 0 || own_count(nb) == 0)
        return BI_FALSE;
    for (const SymbolId *x = own_values(na); *x >= 0; ++x) {
        char xt[value_text_capacity + 2];
        if (!value_text(*x, xt, value_text_capacity))
            return BI_FATAL;
        bool found = false;
        for (const SymbolId *y = own_values(nb); *y >= 0 && !found; ++y) {
            char yt[value_text_capacity + 2];
            if (!value_text(*y, yt, value_text_capacity))
                return BI_FATAL;
            found = starts_with(xt, yt);
        }
        if (!found)
            return BI_FALSE;
    }
    return BI_TRUE;
}

std::int32_t bi_str_length(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FALSE;
    SymbolId v = first_value(arg_node(a, 0));
    if (v < 0)
        return BI_FALSE;
    int len = 0;
    if (is_compound(v)) {
        const SymbolId *parts = sym_parts(v);
        for (int i = 0; parts[i] != -1; ++i) {
            const char *t = parts[i] == SYM_EMPTY_PART ? "" : plain_name(parts[i]);
            // A part after the first adds one for the separator before it, even when the part is
            // empty. The parts "ab" and "cde" give 2 + 3 + 1 = 6. Lengths are in bytes, so a
            // double-byte character counts 2.
            len += (t ? (int)std::strlen(t) : 0) + (i > 0);
        }
    } else if (const char *t = plain_name(v)) {
        len = (int)std::strlen(t);
    }
    return write_number(a, 1, len);
}

std::int32_t bi_str_upper(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    if (own_count(na) == 0)
        return BI_FALSE;
    SymbolId out[text_list_limit];
    int k = 0;
    for (const SymbolId *p = own_values(na); *p >= 0 && k < text_list_limit; ++p) {
        const char *t = plain_name(*p);
        if (!t || !*t)
            continue;
        int n = (int)std::strlen(t);
        if (n > 98)
            return BI_FATAL;
        char up[100];
        // Trail bytes of double-byte characters are left as they are.
        for (int i = 0; i <= n; ++i) {
            // A trail byte can lie between 0x61 and 0x7A, the range of a to z; taking 32 from it
            // would turn the character into a different one.
            if (lead_at(t, i)) {
                up[i] = t[i];
                up[i + 1] = t[i + 1];
                ++i;
                continue;
            }
            up[i] = is_lower(t[i]) ? (char)(t[i] - 32) : t[i];
        }
        SymbolId id;
        if (intern(up, &id) != 1)
            return BI_FATAL;
        out[k++] = id;
    }
    return write_values(a, 1, out, k);
}

// Looks for a repeating pattern in the first chain and collects the values of the second chain at
// the head of each repeat. With av = X GA WO X HA WO the head recurs at index 3, so l is 2; HA
// matches GA and WO matches WO, so bv[0] and bv[3] are written as a chain and the count is 2.
std::int32_t bi_str_match_particles(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 4)
        return BI_FALSE;
    SymbolId av[particle_chain_limit], bv[particle_chain_limit];
    int n = chain_values(arg_node(a, 0), av, particle_chain_limit);
    if (chain_values(arg_node(a, 1), bv, particle_chain_limit) != n || n == 0)
        return BI_FALSE;
    SymbolId joker = symbol_id("JOKER"), ha = symbol_id("HA");
    int l = 0;
    // The block length is set by the first place where the head value recurs or JOKER stands. If
    // that is index 1, or if there is no such place, l stays 0 and there is no block to compare.
    for (int p = 1; p < n; ++p)
        if (av[p] == av[0] || (joker >= 0 && av[p] == joker)) {
            l = p - 1;
            break;
        }
    if (l == 0)
        return BI_FALSE;
    SymbolId anchors[particle_chain_limit];
    int count = 0;
    anchors[count++] = bv[0];
    // The bound s + l < n admits complete blocks only; a shorter remainder at the end is not
    // compared. Later blocks are measured against the first one, and the first mismatch ends the
    // scan while the heads found so far are kept.
    for (int s = l + 1; s + l < n; s += l + 1) {
        bool block = true;
        for (int i = 1; i <= l && block; ++i)
            block = particle_match(av[s + i], av[i], ha);
        if (!block)
            break;
        anchors[count++] = bv[s];
    }
    if (count < 2)
        return BI_FALSE;
    FeatureNode *chain = chain_levels(arg_last_attr(a, 2), anchors, count);
    if (!chain)
        return BI_FATAL;
    int r = write_node(a, 2, chain, 1);
    // The count is written after the chain has been stored successfully; otherwise the code of the
    // failed write is passed on.
    return r == 1 ? write_number(a, 3, count) : r;
}

std::int32_t bi_str_drop_commas(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FALSE;
    const char *t = first_plain(a, 0);
    if (!t)
        return BI_FALSE;
    char out[100];
    int k = 0;
    for (; *t; ++t) {
        // Working byte by byte is sound here because Shift-JIS trail bytes start at 0x40, so a
        // byte 0x2C is a real comma. "1,250" becomes "1250", and a text of nothing but commas
        // fails below.
        if (*t == ',')
            continue;
        if (k >= 99)
            return BI_FATAL;
        out[k++] = *t;
    }
    out[k] = '\0';
    if (k == 0)
        return BI_FALSE;
    SymbolId id;
    if (intern(out, &id) != 1)
        return BI_FATAL;
    return write_value(a, 1, id);
}

// Replaces every occurrence of the second text in the first by the third. Without a third value ct
// stays empty and the occurrences are deleted; without a second value the input node itself is
// written.
std::int32_t bi_str_replace(BuiltinArgs *a)
{
    if (a->n_in != 3 || a->count != 4)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1), *nc = arg_node(a, 2);
    if (first_value(na) < 0)
        return write_empty(a, 3);
    if (first_value(nb) < 0)
        return write_node(a, 3, na, 1);
    char at[value_text_capacity + 2], bt[value_text_capacity + 2], ct[value_text_capacity + 2] = "";
    if (render(first_value(na), at, value_text_capacity) != 1 ||
        render(first_value(nb), bt, value_text_capacity) != 1 ||
        (first_value(nc) >= 0 && render(first_value(nc), ct, value_text_capacity) != 1))
        return BI_FATAL;
    int len = 0, bl = (int)std::strlen(bt), cl = (int)std::strlen(ct);
    // An empty pattern would match at position 0 again and again without moving p, so the loop
    // below must not see one.
    if (bl == 0)
        return write_node(a, 3, na, 1);
    char out[251];
    for (const char *p = at; *p;) {
        int pos = find_text(p, bt);
        int take = pos < 0 ? (int)std::strlen(p) : pos;
        if (len + take + (pos < 0 ? 0 : cl) > 250)
            return BI_FATAL;
        std::memcpy(out + len, p, take);
        len += take;
        if (pos < 0)
            break;
        std::memcpy(out + len, ct, cl);
        len += cl;
        // The scan goes on behind the match in the source, not in the output, so a replacement
        // that contains the pattern is not replaced again. Replacing X by XY in "aXb" gives "aXYb"
        // and ends.
        p += pos + bl;
    }
    out[len] = '\0';
    SymbolId id;
    if (intern(out, &id) != 1)
        return BI_FATAL;
    return write_value(a, 3, id);
}

std::int32_t bi_str_capitalize(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0);
    if (first_value(na) < 0)
        return BI_TRUE;
    char t[value_text_capacity + 2];
    if (render(first_value(na), t, value_text_capacity) != 1)
        return BI_FATAL;
    // No check for a double-byte character is needed: a lead byte lies above the ASCII range and
    // so counts as not lower case. On this path the whole node is written, with all its values;
    // the changed text below is written as a single value.
    if (!is_lower(t[0]))
        return write_node(a, 1, na, 1);
    t[0] = (char)(t[0] - 32);
    SymbolId id;
    if (intern(t, &id) != 1)
        return BI_FATAL;
    return write_value(a, 1, id);
}

// Cuts the first character (F), the last (L) or the last two (K) out of a text. For "abc" these
// are a, c and bc. When a value is missing or the text is too short, the routine succeeds without
// writing, so a caller cannot take success as proof of an output. Another mode letter fails.
std::int32_t bi_str_char_part(BuiltinArgs *a)
{
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (first_value(na) < 0 || first_value(nb) < 0)
        return BI_TRUE;
    char t[value_text_capacity + 2], mode[value_text_capacity + 2];
    if (render(first_value(na), t, value_text_capacity) != 1 ||
        render(first_value(nb), mode, value_text_capacity) != 1)
        return BI_FATAL;
    // Character starts, so a double-byte character is taken whole.
    int starts[value_text_capacity + 2], nchars = 0;
    for (int i = 0; t[i]; i += lead_at(t, i) ? 2 : 1)
        starts[nchars++] = i;
    int len = (int)std::strlen(t);
    int from, to;
    switch (mode[0]) {
    case 'F':
        if (nchars < 1)
            return BI_TRUE;
        from = 0;
        // A text of one character has no second start, so its length marks the end.
        to = nchars > 1 ? starts[1] : len;
        break;
    case 'L':
        if (nchars < 1)
            return BI_TRUE;
        from = starts[nchars - 1];
        to = len;
        break;
    case 'K':
        if (nchars < 2)
            return BI_TRUE;
        from = starts[nchars - 2];
        to = len;
        break;
    default:
        return BI_FALSE;
    }
    char part[value_text_capacity + 2];
    std::memcpy(part, t + from, to - from);
    part[to - from] = '\0';
    SymbolId id;
    if (intern(part, &id) != 1)
        return BI_FATAL;
    return write_value(a, a->count - 1, id);
}

// One value of the first list that holds the text is enough. Without a second value the answer is
// true, provided the first list has values, which is checked before.
std::int32_t bi_str_contains(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (own_count(na) == 0)
        return BI_FALSE;
    if (first_value(nb) < 0)
        return BI_TRUE;
    char bt[value_text_capacity + 2];
    if (render(first_value(nb), bt, value_text_capacity) != 1)
        return BI_FATAL;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        char t[value_text_capacity + 2];
        if (render(*p, t, value_text_capacity) != 1)
            return BI_FATAL;
        // The empty pattern is tested separately because find_text does not enter its loop on an
        // empty text and would report no match there.
        if (!*bt || find_text(t, bt) >= 0)
            return BI_TRUE;
    }
    return BI_FALSE;
}

namespace {

// The node of JORGSPL at the top level of a register's structure.
FeatureNode *jorgspl_of(int reg)
{
    FeatureStruct *fs = var_registers[reg].fs;
    return fs && vocab.JORGSPL >= 0 ? fs_get(fs, vocab.JORGSPL) : nullptr;
}

bool list_has(const SymbolId *list, SymbolId v)
{
    for (; list && *list >= 0; ++list)
        if (*list == v)
            return true;
    return false;
}

}  // namespace

// Picks the first row of the table that fits the two input values and the JORGSPL values of
// registers 0 and 10, writes its list3 to the third argument, and may rewrite the beginning of
// register 10's value in place. The registers are fixed and do not come from the arguments.
std::int32_t bi_str_kktable_rewrite(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 3)
        return BI_FATAL;
    SymbolId x0 = first_value(arg_node(a, 0)), x1 = first_value(arg_node(a, 1));
    if (x0 < 0 || x1 < 0)
        return BI_FALSE;
    const char *j0 = plain_name(first_value(jorgspl_of(0)));
    if (!j0 || std::strlen(j0) < 2)
        return BI_FALSE;
    // The last two bytes of register 0's value serve as the key for list2. The length test above
    // keeps the pointer from falling before the text.
    SymbolId t = symbol_id(j0 + std::strlen(j0) - 2);
    if (t < 0)
        return BI_FALSE;
    FeatureNode *j10_node = jorgspl_of(10);
    const char *j10 = plain_name(first_value(j10_node));
    const KkRow *row = nullptr;
    for (int i = 0; i < KKTABLE_ROWS && gen_setup.kktable[i].name != -1; ++i) {
        const KkRow &r = gen_setup.kktable[i];
        // A name of 0 fits any first value, and a null list or text sets no condition; a name of
        // -1 ends the table. As the search stops at the first fit, the order of the rows decides
        // between a special and a general one.
        if (r.name != 0 && r.name != x0)
            continue;
        if (r.list1 && !list_has(r.list1, x1))
            continue;
        if (r.list2 && !list_has(r.list2, t))
            continue;
        // Without a value in register 10 this condition is skipped, so the row can still supply
        // list3; the rewrite further down is then left out.
        if (r.text1 && j10 && !starts_with(j10, r.text1))
            continue;
        row = &r;
        break;
    }
    if (!row)
        return BI_FALSE;
    int w = write_values(a, 2, row->list3, row->list3 ? own_count_of(row->list3) : 0);
    if (w != 1 || !row->text2 || !j10)
        return w;
    // The replacement takes the matched beginning's place in register 10's
    // JORGSPL value; a row without a match text puts it before the whole
    // value.
    const char *rest = row->text1 ? j10 + std::strlen(row->text1) : j10;
    char text[2 * value_text_capacity + 2];
    // Equality is refused too, because the terminator needs the last byte of the buffer. With
    // text1 "ab", text2 "x" and the value "abcd", rest is "cd" and the result is "xcd".
    if (std::strlen(row->text2) + std::strlen(rest) >= sizeof text)
        return BI_FATAL;
    std::strcpy(text, row->text2);
    std::strcat(text, rest);
    SymbolId id;
    if (intern(text, &id) != 1)
        return BI_FATAL;
    // A new list: value lists may be shared by copies.
    SymbolId *values = vp_copy_list(j10_node->values);
    if (!values)
        return BI_FATAL;
    // Only the first value changes; the others go over with the copy.
    values[0] = id;
    j10_node->values = values;
    return BI_TRUE;
}

std::int32_t bi_str_to_fullwidth(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0);
    if (own_count(na) == 0)
        return BI_FALSE;
    SymbolId out[text_list_limit];
    int k = 0;
    for (const SymbolId *p = own_values(na); *p >= 0 && k < text_list_limit; ++p) {
        char t[code_text_capacity + 2], wide[256];
        // The conversion runs only on a text that was rendered, and its result has to fit into
        // wide. A single value that fails makes the whole call fatal, before anything is written.
        if (render(*p, t, code_text_capacity) != 1 || chgeuc_pc(t, wide, sizeof wide) != 1)
            return BI_FATAL;
        SymbolId id;
        if (intern(wide, &id) != 1)
            return BI_FATAL;
        out[k++] = id;
    }
    return write_values(a, 1, out, k);
}

// Without an output argument this tests whether the text starts with an ASCII capital. With one it
// writes ALL when the text consists of capitals throughout, L when only the start is certain, and
// the empty result otherwise: "ABC" gives ALL, "Abc" and "A1" give L.
std::int32_t bi_str_cap_class(BuiltinArgs *a)
{
    if (a->n_in != 1)
        return BI_FATAL;
    SymbolId v = first_value(arg_node(a, 0));
    if (v < 0)
        return BI_FALSE;
    char t[value_text_capacity + 2];
    if (render(v, t, value_text_capacity) != 1)
        return BI_FATAL;
    bool capital = is_upper(t[0]);
    if (a->count == a->n_in)
        return capital ? BI_TRUE : BI_FALSE;
    if (!capital)
        return write_empty(a, 1);
    bool all = true;
    for (const char *p = t; *p && all; ++p)
        all = is_upper(*p);
    return write_value(a, 1, all ? vocab.ALL : vocab.L);
}

std::int32_t bi_str_substring(BuiltinArgs *a)
{
    if (a->n_in != 3 || a->count != 4)
        return BI_FATAL;
    SymbolId tv = first_value(arg_node(a, 0)), sv = first_value(arg_node(a, 1)),
             lv = first_value(arg_node(a, 2));
    if (tv < 0 || sv < 0 || lv < 0)
        return write_empty(a, 3);
    char t[value_text_capacity + 2];
    if (render(tv, t, 254) != 1)
        return BI_FATAL;
    int len = (int)std::strlen(t);
    // A compound has no number to read and becomes 0, which fails the range test below and leaves
    // part empty. The empty text is then interned and written, unlike a missing input, which goes
    // through write_empty.
    int start = is_compound(sv) ? 0 : sym_to_number(sv);
    int count = is_compound(lv) ? 0 : sym_to_number(lv);
    char part[value_text_capacity + 2] = "";
    if (start >= 1 && start <= len && count > 0) {
        int from = start - 1;
        // The part starts and ends on character boundaries: a start inside
        // a double-byte character begins after it, and a character that
        // does not fit whole is left out.
        int i = 0;
        while (i < from)
            i += lead_at(t, i) ? 2 : 1;
        from = i;
        int to = from;
        while (to < len) {
            int w = lead_at(t, to) ? 2 : 1;
            // The count is in bytes and runs from the requested start, so a byte skipped at the
            // front uses up part of it. With three double-byte characters, start 2 and count 3,
            // from moves to 2; the character there ends at 4, and 4 - 1 = 3 still fits, but the
            // next would need 5.
            if (to + w - (start - 1) > count)
                break;
            to += w;
        }
        if (to > from) {
            std::memcpy(part, t + from, to - from);
            part[to - from] = '\0';
        }
    }
    SymbolId id;
    if (intern(part, &id) != 1)
        return BI_FATAL;
    return write_value(a, 3, id);
}

// Writes the classes that occur in the text, in rising order and without repeats, whatever their
// place in the text: "1a" gives 1 and 2. The class number itself serves as the symbol. A compound
// is fatal, and a missing value writes the empty result.
std::int32_t bi_str_char_classes(BuiltinArgs *a)
{
    SymbolId v = first_value(arg_node(a, 0));
    if (is_compound(v))
        return BI_FATAL;
    if (v < 0)
        return write_empty(a, 1);
    const char *t = plain_name(v);
    bool seen[10] = {};
    for (const unsigned char *p = (const unsigned char *)t; p && *p;) {
        int w;
        seen[char_class(p, &w)] = true;
        p += w;
    }
    SymbolId out[9];
    int k = 0;
    for (int c = 1; c <= 9; ++c)
        if (seen[c])
            out[k++] = (SymbolId)c;
    return write_values(a, 1, out, k);
}
