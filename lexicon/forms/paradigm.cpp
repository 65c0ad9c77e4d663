/*
 * Makes inflected forms by rule: it takes the first table row that fits the part of speech and
 * classes and has a rule matching the word's ending, then swaps old endings for new ones. One walk
 * over a row serves three uses: a text of "#NAME.{value}" groups, a record list in the caller's
 * buffer, and the way back from an inflected form to its base. The e and j tables share this code
 * and have separate states in paradigm_mod. The init functions must fill these states first; until
 * then, and after a reset, lookups find nothing and return 0.
 */
#include "lexicon/forms/paradigm.h"

#include <cstring>

#include "lexicon/forms/form_text.h"

namespace {

// Counts the NUL, so a form has at most 511 bytes.
constexpr int form_text_max = 512;  // one made form

// Points into the constant tables and owns nothing. Null rows mean that the state has not been set
// up, which choose and find_base test before any lookup.
struct ParadigmState {
    const ParadigmRow *rows;
    int count;
    const SuffixRule *rules;
};

struct ParadigmModule {
    ParadigmState e;
    ParadigmState j;
};

ParadigmModule paradigm_mod;

// Knows lowercase ASCII vowels only, so 'y', capitals and bytes of multi-byte characters all count
// as non-vowels in rule conditions.
bool is_vowel(unsigned char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// A row applies to the part of speech and the sorted class list.
bool row_applies(const ParadigmRow &r, const char *pos, const char *sorted)
{
    // Class lists are compared as whole strings, so a row for "a,b" does not apply to a word with
    // class "a" alone. An empty field in the row fits anything.
    return (r.pos[0] == '\0' || std::strcmp(r.pos, pos) == 0) &&
           (r.cls[0] == '\0' || std::strcmp(r.cls, sorted) == 0);
}

// The row and rule that apply to the word, or false.
bool choose(const ParadigmState &st, const char *pos, const char *classes, const char *word,
            const ParadigmRow **row, const SuffixRule **rule)
{
    char sorted[class_list_max + 1];
    // Sorting first makes the order in which the caller names the classes irrelevant. A list that
    // cannot be sorted is treated like a word without a rule.
    if (!st.rows || subinfl_sorted_classes(classes, sorted) < 0)
        return false;
    for (int i = 0; i < st.count; ++i) {
        const ParadigmRow &r = st.rows[i];
        if (!row_applies(r, pos, sorted))
            continue;
        // The first match wins, so the order of rows and rules in the table decides between
        // overlapping conditions. If no rule of a fitting row matches, later rows are still tried.
        for (int k = r.first_rule; k < r.end_rule; ++k) {
            if (eparadigm_ending_matches(word, st.rules[k].condition)) {
                *row = &r;
                *rule = &st.rules[k];
                return true;
            }
        }
    }
    return false;
}

// Walks the forms of a row with its rule's endings; visit(name, old, new,
// pairs, index, n) for each.
template <class Visit>
bool walk(const ParadigmRow &row, const SuffixRule &rule, Visit visit)
{
    // The form list and the endings block are read in step, and an item can be found only by
    // skipping those before it. The first n - 2 positions carry a form, the last two a plain
    // value, for which the visitor gets a null new ending. A visitor that returns false ends the
    // walk.
    int n = row.paradigm[0];
    const unsigned char *names = row.paradigm + 1;
    const unsigned char *e = rule.endings;
    for (int i = 0; i < n; ++i) {
        const char *name = reinterpret_cast<const char *>(names);
        names = subinfl_skip_text(names);
        if (i < n - 2) {
            // Steps over the description that follows the name of a form; the last two names have
            // none.
            names = subinfl_skip_text(names);
            const char *old_end = reinterpret_cast<const char *>(e);
            e = subinfl_skip_text(e);
            const char *new_end = reinterpret_cast<const char *>(e);
            e = subinfl_skip_text(e);
            const unsigned char *pairs = e;
            e = subinfl_skip_pairs(e);
            if (!visit(name, old_end, new_end, pairs, static_cast<int>(e - pairs), i, n))
                return false;
        } else {
            const char *value = reinterpret_cast<const char *>(e);
            e = subinfl_skip_text(e);
            if (!visit(name, value, nullptr, nullptr, 0, i, n))
                return false;
        }
    }
    return true;
}

// The made form of one position ("@N" as it stands).
void make_form(const char *word, const char *old_end, const char *new_end, char *out)
{
    if (std::strcmp(old_end, "@N") == 0) {
        std::strcpy(out, "@N");
        return;
    }
    // The old ending is not deducted, so the test errs on the short side. A form that might not
    // fit becomes an empty text rather than an error.
    if (std::strlen(word) + std::strlen(new_end) >= static_cast<size_t>(form_text_max)) {
        out[0] = '\0';
        return;
    }
    eparadigm_build_form(word, old_end, new_end, out);
}

int generate(const ParadigmState &st, const char *pos, const char *classes, const char *word,
             char *out, int cap)
{
    const ParadigmRow *row;
    const SuffixRule *rule;
    if (!choose(st, pos, classes, word, &row, &rule)) {
        if (cap > 0)
            out[0] = '\0';
        return 0;
    }
    FormText t(out, cap);
    bool ok = walk(*row, *rule,
                   [&](const char *name, const char *a, const char *b, const unsigned char *, int,
                       int i, int n) {
                       // An unnamed position produces no group, but the walk still has to pass
                       // over its endings.
                       if (name[0] == '\0')
                           return true;
                       char form[form_text_max];
                       if (i < n - 2)
                           make_form(word, a, b, form);
                       return t.put("#") && t.put(name) && t.put(".{") &&
                              t.put(i < n - 2 ? form : a) && t.put("}");
                   });
    // On failure out may hold pieces without a closing NUL, so its content must not be read as
    // text.
    if (!ok)
        return -1;
    out[t.length()] = '\0';
    return t.length();
}

int forms(const ParadigmState &st, const char *pos, const char *classes, const char *word,
          FormRecord *records, char *buf, int cap, int *count, FormPair *pairs)
{
    *count = 0;
    const ParadigmRow *row;
    const SuffixRule *rule;
    if (!choose(st, pos, classes, word, &row, &rule)) {
        if (cap > 0)
            buf[0] = '\0';
        return 0;
    }
    FormListWriter w(records, buf, cap, count);
    bool ok = walk(*row, *rule,
                   [&](const char *name, const char *a, const char *b, const unsigned char *pr,
                       int pr_len, int i, int n) {
                       // The two trailing values are stored behind the records and only their
                       // offsets are kept, the first in eri and the second in eab. This comes
                       // before the name test, so they are stored even when their names are empty.
                       if (i >= n - 2)
                           return w.value(a, i == n - 2 ? &pairs[0].eri : &pairs[0].eab);
                       if (name[0] == '\0')
                           return true;
                       char form[form_text_max];
                       make_form(word, a, b, form);
                       return w.record(name, form, pr, pr_len, 0);
                   });
    return ok ? w.used() : -1;
}

// The base form of a word given as the form `form` of the class: the first
// applying row and rule that make exactly this word for that form from a
// base they would themselves choose.  False when there is none.
bool find_base(const ParadigmState &st, const char *pos, const char *classes, const char *form,
               const char *word, char *base)
{
    char sorted[class_list_max + 1], reversed_word[form_text_max];
    // Both the word and the new ending are reversed, which turns the test for a common ending into
    // a comparison from the start. Words that sjis_reverse rejects as too long have no base.
    if (!st.rows || subinfl_sorted_classes(classes, sorted) < 0 ||
        sjis_reverse(word, reversed_word) < 0)
        return false;
    size_t wlen = std::strlen(word);
    for (int i = 0; i < st.count; ++i) {
        const ParadigmRow &r = st.rows[i];
        if (!row_applies(r, pos, sorted))
            continue;
        for (int k = r.first_rule; k < r.end_rule; ++k) {
            bool found = false;
            walk(r, st.rules[k],
                 [&](const char *name, const char *a, const char *b, const unsigned char *, int,
                     int f, int n) {
                     // Passes over positions that cannot lead back to a base: trailing values,
                     // forms of another name, and forms marked "@N" as lacking.
                     if (f >= n - 2 || !b || std::strcmp(name, form) != 0 ||
                         std::strcmp(a, "@N") == 0)
                         return true;
                     // The new ending must end the word in whole characters.
                     char reversed_end[form_text_max];
                     size_t blen = std::strlen(b);
                     // The first test also keeps wlen - blen from wrapping around, and the second
                     // ensures that the base fits its buffer of form_text_max bytes.
                     if (blen > wlen ||
                         std::strlen(a) + wlen >= static_cast<size_t>(form_text_max) ||
                         sjis_reverse(b, reversed_end) < 0 ||
                         std::strncmp(reversed_word, reversed_end, blen) != 0)
                         return false;
                     // Undoes the rule: with old ending "y" and new ending "ied", "tried" gives
                     // "tr" + "y" = "try". The candidate counts only if choose picks this very row
                     // and rule for it; otherwise generating from it would use other endings and
                     // might not give the word back.
                     std::memcpy(base, word, wlen - blen);
                     std::strcpy(base + (wlen - blen), a);
                     const ParadigmRow *row;
                     const SuffixRule *rule;
                     found = choose(st, pos, classes, base, &row, &rule) && row == &r &&
                             rule == &st.rules[k];
                     // The named form has been dealt with, so the walk stops either way; found
                     // carries the outcome because the walk's own result cannot tell the cases
                     // apart.
                     return false;
                 });
            if (found)
                return true;
        }
    }
    return false;
}

}  // namespace

// Compares backwards from the last byte of the word. The condition 'y', 0x0C fits "try", where 'r'
// is no vowel, but not "play", where 'a' is one. A word shorter than the condition fails, and an
// empty condition fits any word.
int eparadigm_ending_matches(const char *word, const unsigned char *condition)
{
    int w = static_cast<int>(std::strlen(word)) - 1;
    for (const unsigned char *c = condition; *c; ++c, --w) {
        if (w < 0)
            return 0;
        unsigned char b = static_cast<unsigned char>(word[w]);
        if (*c == b)
            continue;
        if (*c == 0x0C && !is_vowel(b))
            continue;
        if (*c == 0x0D && is_vowel(b))
            continue;
        return 0;
    }
    return 1;
}

// Only the length of the old ending is used; that the word really ends in it is not tested here
// but left to the rule's condition. "try" with "y" and "ied" keeps 3 - 1 = 2 bytes and gives
// "tried". The caller must provide a large enough out.
int eparadigm_build_form(const char *word, const char *old_end, const char *new_end, char *out)
{
    size_t wl = std::strlen(word);
    size_t ol = std::strlen(old_end);
    // Must come before the length test, which would reject an empty word with a non-empty old
    // ending; here the new ending alone becomes the form.
    if (wl == 0) {
        std::strcpy(out, new_end);
        return 1;
    }
    if (wl < ol) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, word, wl - ol);
    std::strcpy(out + (wl - ol), new_end);
    return 1;
}

void eparadigm_sort_list(char *text, int length) { esubinfl_sort_list(text, length); }

// Reverses the text while keeping two-byte characters readable: a byte of 0x80 or above is taken
// with the byte before it, and the pair keeps its order. The bytes 41 82 A0 become 82 A0 41. Texts
// of 256 bytes or more give -1, and out needs as many bytes as the text with its NUL.
int sjis_reverse(const char *text, char *out)
{
    int n = static_cast<int>(std::strlen(text));
    if (n >= 256)
        return -1;
    int o = 0;
    for (int i = n - 1; i >= 0;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out[o++] = text[i--];
        } else if (i == 0) {
            --i;  // a lone high byte at the start is dropped
        } else {
            out[o++] = text[i - 1];
            out[o++] = text[i];
            i -= 2;
        }
    }
    out[o] = '\0';
    return o;
}

int eparadigm_init()
{
    // Raised on each setup, even a repeated one, so that answers kept from before can be
    // recognised as old.
    ++form_tables_serial;
    paradigm_mod.e = {eparadigm_table.rows, eparadigm_table.count, eparadigm_table.rules};
    return 1;
}

// The argument is ignored, since the tables are constant data in the program.
int eparadigm_open(const char *) { return eparadigm_init(); }

int eparadigm_generate(const char *pos, const char *classes, const char *word, char *out, int cap)
{
    return generate(paradigm_mod.e, pos, classes, word, out, cap);
}

int eparadigm_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                    char *buf, int cap, int *count, FormPair *pairs)
{
    return forms(paradigm_mod.e, pos, classes, word, records, buf, cap, count, pairs);
}

int jparadigm_init()
{
    ++form_tables_serial;
    paradigm_mod.j = {jparadigm_table.rows, jparadigm_table.count, jparadigm_table.rules};
    return 1;
}

int jparadigm_open(const char *) { return jparadigm_init(); }

int jparadigm_generate(const char *pos, const char *classes, const char *word, char *out, int cap)
{
    return generate(paradigm_mod.j, pos, classes, word, out, cap);
}

int jparadigm_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                    char *buf, int cap, int *count, FormPair *pairs)
{
    return forms(paradigm_mod.j, pos, classes, word, records, buf, cap, count, pairs);
}

// Clears the e and j states together, so both need their init call again before they find
// anything.
void paradigm_reset()
{
    paradigm_mod = {};
    ++form_tables_serial;
}

// Goes back to the base and then generates all forms from it. As find_base has confirmed the rule
// with choose, generate picks the same one again. Without a base the result is 0 and an empty
// text.
int jparadigm_generate_from_form(const char *pos, const char *classes, const char *form,
                                 const char *word, char *out, int cap)
{
    char base[form_text_max];
    if (!find_base(paradigm_mod.j, pos, classes, form, word, base)) {
        if (cap > 0)
            out[0] = '\0';
        return 0;
    }
    return generate(paradigm_mod.j, pos, classes, base, out, cap);
}

int jparadigm_forms_from_form(const char *pos, const char *classes, const char *form,
                              const char *word, FormRecord *records, char *buf, int cap, int *count,
                              FormPair *pairs)
{
    char base[form_text_max];
    if (!find_base(paradigm_mod.j, pos, classes, form, word, base)) {
        *count = 0;
        if (cap > 0)
            buf[0] = '\0';
        return 0;
    }
    return forms(paradigm_mod.j, pos, classes, base, records, buf, cap, count, pairs);
}
