/*
 * Answers which listed forms a word has, from compiled tables that the init functions install in
 * one shared state with an English and a Japanese slot. Both languages use the same code: search
 * finds the first entry of the word, class_applies filters its repeats, and lookup or forms walks
 * the names of the entry's class and the bytes behind its word in step. Before an init function
 * has run, or after a reset, word lookups return 0. Each init and reset advances
 * form_tables_serial.
 */
#include "lexicon/forms/subinfl.h"

#include <cstdio>
#include <cstring>

#include "lexicon/forms/form_text.h"

uint32_t form_tables_serial;

namespace {

struct SubinflState {
    const SubinflEntry *entries;
    int count;
};

struct SubinflModule {
    SubinflState e;
    SubinflState j;
};

SubinflModule subinfl_mod;

int compare_word(const unsigned char *a, const unsigned char *b)
{
    // strcmp orders bytes as unsigned, so bytes from 0x80 up sort after ASCII. The entries must be
    // stored in this order, or the bisection misses words.
    return std::strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b));
}

// Bisection over entries 0 to count - 1 as the tables are searched: stops at
// an equal word, then steps back to the first of its repeats.
int search(const SubinflState &st, const char *word, int count, int *index)
{
    const unsigned char *w = reinterpret_cast<const unsigned char *>(word);
    if (!st.entries || count <= 1) {
        *index = 0;
        return 1;
    }
    int lo = 0, hi = count - 1, mid = hi >> 1;
    int cmp = 1;
    while (lo < hi) {
        cmp = compare_word(w, st.entries[mid].word);
        if (cmp == 0)
            break;
        if (cmp < 0) {
            // mid gets to hi only by the jump from lo below, so a smaller word here lies between
            // two neighbours and the range is closed. For entries a, c, e and the word d, mid goes
            // 1, 1, 2 and the comparison with e ends the loop.
            if (mid == hi) {
                lo = hi;
            } else {
                hi = mid;
                mid = (mid + lo) >> 1;
            }
        } else if (mid == lo) {
            // Halving rounds down and would stay at lo for ever once hi is lo + 1, so hi is tried
            // directly.
            mid = hi;
        } else {
            lo = mid;
            mid = (mid + hi) >> 1;
        }
    }
    if (cmp == 0) {
        while (mid > 0 && compare_word(st.entries[mid - 1].word, st.entries[mid].word) == 0)
            --mid;
    }
    *index = mid;
    return cmp;
}

// An empty field of the class matches everything. Otherwise the whole sorted list has to be equal:
// a class stored with "A,B" is not matched by "A" alone.
bool class_applies(const SubinflClass *c, const char *pos, const char *sorted)
{
    return (c->pos[0] == '\0' || std::strcmp(c->pos, pos) == 0) &&
           (c->classes[0] == '\0' || std::strcmp(c->classes, sorted) == 0);
}

// Writes one entry's forms; hash says whether each name gets its "#".
bool write_entry(FormText &t, const SubinflEntry &e, bool hash)
{
    const unsigned char *fl = e.cls->forms;
    int n = fl[0];
    const unsigned char *names = fl + 1;
    const unsigned char *data = subinfl_skip_text(e.word);
    for (int i = 0; i < n; ++i) {
        const char *name = reinterpret_cast<const char *>(names);
        names = subinfl_skip_text(names);
        // The last two names have no second text behind them, and their values no pair run. With n
        // = 5, forms 0 to 2 carry these extras and forms 3 and 4 do not.
        if (i < n - 2)
            names = subinfl_skip_text(names);
        const char *value = reinterpret_cast<const char *>(data);
        data = subinfl_skip_text(data);
        if (i < n - 2)
            data = subinfl_skip_pairs(data);
        // Unnamed forms are left out only after both cursors have passed them; leaving earlier
        // would join later names to the wrong values.
        if (name[0] == '\0')
            continue;
        if ((hash && !t.put("#")) || !t.put(name) || !t.put(".{") || !t.put(value) || !t.put("}"))
            return false;
    }
    return true;
}

// Returns the text length, 0 when nothing applies, or -1 when the class list is too long or the
// text does not fit. The first applying entry is written plainly and further ones are nested, as
// in #IHYOU.{1.{ESUBINFL.{classes}NAME.{value}}}.
int lookup(const SubinflState &st, const char *table_name, const char *pos, const char *classes,
           const char *word, char *out, int cap)
{
    int first;
    if (search(st, word, st.count, &first) != 0)
        return 0;
    char sorted[class_list_max + 1];
    if (subinfl_sorted_classes(classes, sorted) < 0)
        return -1;
    FormText t(out, cap);
    int group = 0;
    for (int i = first;
         i < st.count && compare_word(st.entries[i].word, st.entries[first].word) == 0; ++i) {
        const SubinflEntry &e = st.entries[i];
        if (!class_applies(e.cls, pos, sorted))
            continue;
        if (group == 0) {
            if (!write_entry(t, e, true))
                return -1;
        } else {
            char num[16];
            std::snprintf(num, sizeof num, "%d", group);
            if ((group == 1 && !t.put("#IHYOU.{")) || !t.put(num) || !t.put(".{") ||
                !t.put(table_name) || !t.put(".{") || !t.put(sorted) || !t.put("}") ||
                !write_entry(t, e, false) || !t.put("}"))
                return -1;
        }
        ++group;
    }
    // The #IHYOU wrapper was opened by the second applying entry, so it is closed only when group
    // has passed 1.
    if (group > 1 && !t.put("}"))
        return -1;
    if (cap > 0)
        out[t.length()] = '\0';
    return t.length();
}

// Selects entries as lookup does but answers with offsets. The caller's pairs array needs
// form_groups_max slots, which the loop limit on group respects; slots of groups that were not
// reached stay untouched.
int forms(const SubinflState &st, const char *pos, const char *classes, const char *word,
          FormRecord *records, char *buf, int cap, int *count, FormPair *pairs)
{
    *count = 0;
    if (cap > 0)
        buf[0] = '\0';
    int first;
    if (search(st, word, st.count, &first) != 0)
        return 0;
    char sorted[class_list_max + 1];
    if (subinfl_sorted_classes(classes, sorted) < 0)
        return -1;
    FormListWriter w(records, buf, cap, count);
    int group = 0;
    for (int i = first; i < st.count && group < form_groups_max &&
                        compare_word(st.entries[i].word, st.entries[first].word) == 0;
         ++i) {
        const SubinflEntry &e = st.entries[i];
        if (!class_applies(e.cls, pos, sorted))
            continue;
        const unsigned char *fl = e.cls->forms;
        int n = fl[0];
        const unsigned char *names = fl + 1;
        const unsigned char *data = subinfl_skip_text(e.word);
        for (int k = 0; k < n; ++k) {
            const char *name = reinterpret_cast<const char *>(names);
            names = subinfl_skip_text(names);
            if (k < n - 2)
                names = subinfl_skip_text(names);
            const char *text = reinterpret_cast<const char *>(data);
            data = subinfl_skip_text(data);
            if (k >= n - 2) {
                if (!w.value(text, k == n - 2 ? &pairs[group].eri : &pairs[group].eab))
                    return -1;
                continue;
            }
            const unsigned char *pr = data;
            data = subinfl_skip_pairs(data);
            // data already stands behind the end mark, so the mark is handed over with the run:
            // one pair makes 4 + 2 = 6 bytes.
            if (name[0] != '\0' && !w.record(name, text, pr, static_cast<int>(data - pr), group))
                return -1;
        }
        ++group;
    }
    return w.used();
}

}  // namespace

const unsigned char *subinfl_skip_text(const unsigned char *p)
{
    while (*p)
        ++p;
    return p + 1;
}

const unsigned char *subinfl_skip_pairs(const unsigned char *p)
{
    // The end mark is tested only at four-byte steps, so 0xFF 0xFF in the second half of a pair
    // does not end the run. Nothing else stops the loop, so each run must have its mark.
    while (!(p[0] == 0xFF && p[1] == 0xFF))
        p += 4;
    return p + 2;
}

// Puts a comma-separated list in byte order in place, so that class lists can be compared as whole
// strings. Lists without a comma, empty ones and those longer than class_list_max are left as they
// are.
void esubinfl_sort_list(char *text, int length)
{
    if (length <= 0 || length > class_list_max ||
        !std::memchr(text, ',', static_cast<size_t>(length)))
        return;
    const char *item[class_items_max];
    int item_len[class_items_max];
    int n = 0;
    // The items point into this copy because text is overwritten while they are still needed.
    char copy[class_list_max + 1];
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    for (int start = 0; start <= length && n < class_items_max;) {
        int end = start;
        while (end < length && copy[end] != ',')
            ++end;
        item[n] = copy + start;
        item_len[n] = end - start;
        ++n;
        start = end + 1;
    }
    bool taken[class_items_max] = {};
    int pos = 0;
    for (int pass = 0; pass < n; ++pass) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            if (taken[i])
                continue;
            if (best < 0) {
                best = i;
                continue;
            }
            // Only the shared length is compared and a tie keeps the earlier item, so a class that
            // begins another one does not move ahead of it: "N,AB,A" becomes "AB,A,N".
            int m = item_len[i] < item_len[best] ? item_len[i] : item_len[best];
            if (std::memcmp(item[i], item[best], static_cast<size_t>(m)) < 0)
                best = i;
        }
        taken[best] = true;
        if (pass > 0)
            text[pos++] = ',';
        std::memcpy(text + pos, item[best], static_cast<size_t>(item_len[best]));
        pos += item_len[best];
    }
}

int subinfl_sorted_classes(const char *classes, char *out)
{
    size_t n = std::strlen(classes);
    if (n > static_cast<size_t>(class_list_max))
        return -1;
    std::memcpy(out, classes, n + 1);
    esubinfl_sort_list(out, static_cast<int>(n));
    return static_cast<int>(n);
}

int esubinfl_init()
{
    // Calling this again installs the same table but still advances the serial, so anything
    // remembered under the old value counts as outdated.
    ++form_tables_serial;
    subinfl_mod.e = {esubinfl_table.entries, esubinfl_table.count};
    return 1;
}

int esubinfl_open(const char *) { return esubinfl_init(); }

int esubinfl_search(const char *word, int count, int *index)
{
    return search(subinfl_mod.e, word, count, index);
}

int esubinfl_lookup(const char *pos, const char *classes, const char *word, char *out, int cap)
{
    return lookup(subinfl_mod.e, "ESUBINFL", pos, classes, word, out, cap);
}

int esubinfl_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                   char *buf, int cap, int *count, FormPair *pairs)
{
    return forms(subinfl_mod.e, pos, classes, word, records, buf, cap, count, pairs);
}

int jsubinfl_init()
{
    ++form_tables_serial;
    subinfl_mod.j = {jsubinfl_table.entries, jsubinfl_table.count};
    return 1;
}

int jsubinfl_open(const char *) { return jsubinfl_init(); }

int jsubinfl_search(const char *word, int count, int *index)
{
    return search(subinfl_mod.j, word, count, index);
}

int jsubinfl_lookup(const char *pos, const char *classes, const char *word, char *out, int cap)
{
    return lookup(subinfl_mod.j, "JSUBINFL", pos, classes, word, out, cap);
}

int jsubinfl_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                   char *buf, int cap, int *count, FormPair *pairs)
{
    return forms(subinfl_mod.j, pos, classes, word, records, buf, cap, count, pairs);
}

// Scans the whole table for an entry of the classes whose forms hold form.
int jsubinfl_find_base(const char *form, const char *classes, char *base, FormRecord *records,
                       char *buf, int cap, int *count)
{
    const SubinflState &st = subinfl_mod.j;
    char sorted[class_list_max + 1];
    *count = 0;
    if (subinfl_sorted_classes(classes, sorted) < 0)
        return -1;
    for (int i = 0; i + 1 < st.count; ++i) {
        const SubinflEntry &e = st.entries[i];
        if (e.cls->classes[0] != '\0' && std::strcmp(e.cls->classes, sorted) != 0)
            continue;
        int n = e.cls->forms[0];
        const unsigned char *data = subinfl_skip_text(e.word);
        // Stopping before the last two values matters, because they have no pair run and
        // subinfl_skip_pairs would read on into other data.
        for (int k = 0; k < n - 2; ++k) {
            if (std::strcmp(reinterpret_cast<const char *>(data), form) == 0) {
                std::strcpy(base, reinterpret_cast<const char *>(e.word));
                FormPair pairs[form_groups_max];
                // The part of speech comes from the entry found, as the caller gives none. pairs
                // is local, so the offsets of the two trailing values are not returned.
                return forms(st, e.cls->pos, classes, base, records, buf, cap, count, pairs);
            }
            data = subinfl_skip_pairs(subinfl_skip_text(data));
        }
    }
    return 0;
}

void subinfl_reset()
{
    subinfl_mod = {};
    ++form_tables_serial;
}
