/*
 * Builds the inflected forms of a word or phrase in two shapes: a text of "#NAME.{value}" groups,
 * and a list of records whose offsets point into one buffer. A phrase is tried whole, then cut
 * into prefix, head and rest; the head is inflected from the word-form tables or, failing that,
 * the paradigms, and the outer parts are put back around the result. Verb phrases are taken as
 * verbs joined by "/", "and" or "or", whose group texts are merged one after another. The list
 * path for verbs then copies values from that text into its records.
 */
#include "lexicon/forms/conj.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "lexicon/forms/paradigm.h"

namespace {

// The words that end the head of an English phrase, in test order.
const char *const phrase_prepositions[] = {
    "about",  "against", "among",   "as",   "at",    "between", "beyond", "by",
    "for",    "from",    "in",      "into", "of",    "off",     "on",     "out",
    "out of", "per",     "through", "to",   "under", "with",    "within", "without",
};

constexpr int list_value_max = 130;  // a group value that replaces a record's text

// A '^' joins words just as a blank does, so "look^at" and "look at" split alike.
bool is_sep(char c) { return c == ' ' || c == '^'; }

// The values of these two groups are kept as they are, so joining verbs or adding a phrase tail
// does not change them.
bool is_fixed_group(const char *name)
{
    return std::strcmp(name, "ERI") == 0 || std::strcmp(name, "EAB") == 0;
}

// Inserts a value before every "," and before the closing "}" of each group
// (ERI and EAB excepted).  value_of(name) gives the value for a group, or
// nullptr on failure.  Returns the new length or -1.
template <class ValueOf>
int insert_in_groups(char *out, int cap, ValueOf value_of, bool report)
{
    // The result is built aside and copied back at the end, so out stays as it was when -1 is
    // returned. With the value " up", "#A.{go,goes}" becomes "#A.{go up,goes up}".
    std::string r;
    const char *p = out;
    while (*p) {
        if (*p != '#') {
            r += *p++;
            continue;
        }
        // The name runs from after '#' to the next '.', or to the end of the text when there is
        // none. Its length is checked before the copy because the array has room for conj_name_max
        // bytes and the NUL.
        const char *dot = std::strchr(p + 1, '.');
        int name_len = dot ? static_cast<int>(dot - (p + 1)) : static_cast<int>(std::strlen(p + 1));
        if (name_len > conj_name_max) {
            if (report)
                std::fputs("add_conjdata error\n", stderr);
            return -1;
        }
        char name[conj_name_max + 1];
        std::memcpy(name, p + 1, static_cast<size_t>(name_len));
        name[name_len] = '\0';
        r.append(p, static_cast<size_t>(1 + name_len));
        p += 1 + name_len;
        // A '#' whose name is not followed by ".{" opens no group; its bytes are already in r and
        // the scan goes on after them.
        if (p[0] != '.' || p[1] != '{')
            continue;
        r += ".{";
        p += 2;
        bool fixed = is_fixed_group(name);
        // A fixed group gets an empty value instead of being skipped, so the same loop copies it
        // through unchanged.
        const char *value = fixed ? "" : value_of(name);
        if (!value)
            return -1;
        // Depth starts at 1 for the brace just read. Commas and braces of a nested pair are copied
        // without an insertion, so in "{a{b,c}}" the value goes in only before the last brace.
        int depth = 1;
        while (*p) {
            char c = *p++;
            if (c == '{')
                ++depth;
            if ((c == ',' && depth == 1) || (c == '}' && depth == 1))
                r += value;
            r += c;
            if (c == '}' && --depth == 0)
                break;
        }
    }
    // The NUL needs a byte too, so a length equal to cap is already too long.
    if (static_cast<int>(r.size()) >= cap)
        return -1;
    std::memcpy(out, r.c_str(), r.size() + 1);
    return static_cast<int>(r.size());
}

// Replaces the text of record k by text, moving every later offset.
bool replace_record_text(FormRecord *records, int count, FormPair *pairs, char *buf, int cap,
                         int *used, int k, const char *text)
{
    // Names, texts and pairs lie one after another in buf, so a text of another length moves the
    // bytes behind it. Replacing "go" (3 bytes with the NUL) by "goes" (5) gives a delta of 2. The
    // new text must not point into buf, since the move happens before it is copied.
    int t = records[k].text;
    int old_len = static_cast<int>(std::strlen(buf + t)) + 1;
    int new_len = static_cast<int>(std::strlen(text)) + 1;
    int delta = new_len - old_len;
    // Tested before anything moves, so a false return leaves buffer and offsets intact.
    if (*used + delta > cap)
        return false;
    std::memmove(buf + t + new_len, buf + t + old_len, static_cast<size_t>(*used - (t + old_len)));
    std::memcpy(buf + t, text, static_cast<size_t>(new_len));
    // Offsets above t move along with their bytes; the replaced text still starts at t, so its own
    // offset stays.
    for (int i = 0; i < count; ++i) {
        int32_t *f[3] = {&records[i].name, &records[i].text, &records[i].pairs};
        for (int32_t *o : f)
            if (*o > t)
                *o += delta;
    }
    // An unset pair offset is -1, which is never above t, and so it stays -1.
    for (int g = 0; g < form_groups_max; ++g) {
        if (pairs[g].eri > t)
            pairs[g].eri += delta;
        if (pairs[g].eab > t)
            pairs[g].eab += delta;
    }
    *used += delta;
    return true;
}

// The list-shaped lookup of one English word or phrase (no coordination).
int eword_list(const char *pos, const char *classes, const char *word, FormRecord *records,
               char *buf, int cap, int *count, FormPair *pairs)
{
    size_t n = std::strlen(word);
    // The strings serve as NUL-padded buffers, which is why they are read through c_str() and not
    // as whole strings.
    std::string prefix(n + 1, '\0'), head(n + 1, '\0'), rest(n + 1, '\0');
    int outer = split_phrase_head(word, prefix.data(), head.data(), rest.data());
    // A phrase may have a table entry of its own, whose forms are then used as they are. A single
    // word skips this step because its head is the same text.
    if (outer > 0) {
        int r = esubinfl_forms(pos, classes, word, records, buf, cap, count, pairs);
        if (r > 0)
            return r;
    }
    int used = esubinfl_forms(pos, classes, head.c_str(), records, buf, cap, count, pairs);
    if (used <= 0)
        used = eparadigm_forms(pos, classes, head.c_str(), records, buf, cap, count, pairs);
    if (used <= 0 || outer == 0)
        return used;
    // The forms found are those of the head alone: for "look at", "looked" becomes "looked at"
    // here. The joined text is a separate string, so it stays valid while buf is being moved.
    for (int k = 0; k < *count; ++k) {
        std::string t = std::string(prefix.c_str()) + (buf + records[k].text) + rest.c_str();
        if (!replace_record_text(records, *count, pairs, buf, cap, &used, k, t.c_str()))
            return -1;
    }
    return used;
}

void clear_pairs(FormPair *pairs)
{
    for (int g = 0; g < form_groups_max; ++g)
        pairs[g] = {-1, -1};
}

}  // namespace

// Cuts the text at the first separator followed by a listed preposition: the word before it is the
// head, and rest keeps the separator. "take care of" gives "take ", "care" and " of" and returns 5
// + 3 = 8, the bytes outside the head. Each output buffer needs room for the whole text and its
// NUL.
int split_phrase_head(const char *text, char *prefix, char *head, char *rest)
{
    int n = static_cast<int>(std::strlen(text));
    int prev = -1;
    for (int i = 0; i < n; ++i) {
        if (!is_sep(text[i]))
            continue;
        for (const char *p : phrase_prepositions) {
            size_t len = std::strlen(p);
            const char *after = text + i + 1;
            // The preposition must end at a separator or at the end of the text, so "in" does not
            // match the start of "inside".
            if (std::strncmp(after, p, len) == 0 && (after[len] == '\0' || is_sep(after[len]))) {
                std::strcpy(rest, text + i);
                std::memcpy(head, text + prev + 1, static_cast<size_t>(i - prev - 1));
                head[i - prev - 1] = '\0';
                std::memcpy(prefix, text, static_cast<size_t>(prev + 1));
                prefix[prev + 1] = '\0';
                return (prev + 1) + (n - i);
            }
        }
        prev = i;
    }
    // Without a preposition the last word is the head: "ice cream" gives "ice ", "cream" and an
    // empty rest. A single word returns 0, which callers take to mean that nothing has to be put
    // back.
    std::memcpy(prefix, text, static_cast<size_t>(prev + 1));
    prefix[prev + 1] = '\0';
    std::strcpy(head, text + prev + 1);
    rest[0] = '\0';
    return prev + 1;
}

// Puts prefix and rest around the values of "#M:" groups and copies other groups as they stand.
// With rest " at", "#M:x.{looked}" becomes "#M:x.{looked at}". The length passed in must be that
// of the text in out, which is overwritten only when the result fits.
int reattach_phrase(const char *prefix, const char *rest, char *out, int cap, int length)
{
    std::string r;
    int i = 0;
    while (i < length) {
        bool form = out[i] == '#' && std::strncmp(out + i, "#M:", 3) == 0;
        const char *open = std::strstr(out + i, ".{");
        if (out[i] != '#' || !open) {
            r += out[i++];
            continue;
        }
        int vs = static_cast<int>(open - out) + 2;
        // A '}' closes the value only at the end of the text or before a '#', so a brace within
        // the value does not cut it short.
        int q = vs;
        while (q < length && !(out[q] == '}' && (q + 1 == length || out[q + 1] == '#')))
            ++q;
        r.append(out + i, static_cast<size_t>(vs - i));
        if (form)
            r += prefix;
        r.append(out + vs, static_cast<size_t>(q - vs));
        if (form)
            r += rest;
        if (q < length)
            r += '}';
        i = q + 1;
    }
    if (static_cast<int>(r.size()) >= cap)
        return -1;
    std::memcpy(out, r.c_str(), r.size() + 1);
    return static_cast<int>(r.size());
}

// Follows the same order as eword_list but yields group text. Here only a 0 from the head lookup
// leads on to the paradigms; a negative result goes straight back to the caller.
int conj_expe_word(const char *pos, const char *classes, const char *text, char *out, int cap)
{
    size_t n = std::strlen(text);
    std::string prefix(n + 1, '\0'), head(n + 1, '\0'), rest(n + 1, '\0');
    int outer = split_phrase_head(text, prefix.data(), head.data(), rest.data());
    if (outer > 0) {
        int r = esubinfl_lookup(pos, classes, text, out, cap);
        if (r > 0)
            return r;
    }
    int r = esubinfl_lookup(pos, classes, head.c_str(), out, cap);
    if (r == 0)
        r = eparadigm_generate(pos, classes, head.c_str(), out, cap);
    if (r < 1 || outer == 0)
        return r;
    return reattach_phrase(prefix.c_str(), rest.c_str(), out, cap, r);
}

// For verbs, alternates between inflecting one verb and appending the text up to the next. In
// "stop and go", a group holding "stopped" is extended to "stopped and ", and merging the forms of
// "go" makes it "stopped and went". A verb without forms fails the whole phrase with -1, and out
// may then hold a partly built text.
int conj_expe(const char *pos, const char *classes, const char *text, char *out, int cap)
{
    if (std::strcmp(pos, "V") != 0)
        return conj_expe_word(pos, classes, text, out, cap);
    if (cap < 1)
        return -1;
    // An empty out tells merge_conjdata that this is the first verb, whose groups are copied
    // whole.
    out[0] = '\0';
    int n = static_cast<int>(std::strlen(text));
    int i = 0;
    int len = 0;
    for (;;) {
        char word[conj_part_max];
        int wl = 0;
        while (i < n && !is_sep(text[i]) && text[i] != '/') {
            if (wl + 1 >= conj_part_max)
                return -1;
            word[wl++] = text[i++];
        }
        word[wl] = '\0';
        char work[conj_work_size];
        if (conj_expe_word(pos, classes, word, work, sizeof work) <= 0)
            return -1;
        len = merge_conjdata(out, work, cap);
        if (len <= 0)
            return -1;
        if (i >= n)
            return len;
        char tail[conj_part_max];
        int tl = 0;
        for (;;) {
            if (i >= n) {
                tail[tl] = '\0';
                return add_conjdata(out, tail, cap);
            }
            int take = 0;
            // "and" and "or" count only at the start of a word, so the "and " inside "sand " stays
            // in the tail. The i == 0 test keeps text[i - 1] in range.
            bool word_start = i == 0 || is_sep(text[i - 1]);
            if (text[i] == '/')
                take = 1;
            else if (word_start && (std::strncmp(text + i, "and^", 4) == 0 ||
                                    std::strncmp(text + i, "and ", 4) == 0))
                take = 4;
            else if (word_start && (std::strncmp(text + i, "or^", 3) == 0 ||
                                    std::strncmp(text + i, "or ", 3) == 0))
                take = 3;
            if (take == 0) {
                if (tl + 1 >= conj_part_max)
                    return -1;
                tail[tl++] = text[i++];
                continue;
            }
            // Takes the conjunction and any separators after it, so that the next round starts
            // right at a verb.
            while (take-- > 0 || (i < n && is_sep(text[i]))) {
                if (tl + 1 >= conj_part_max)
                    return -1;
                tail[tl++] = text[i++];
            }
            tail[tl] = '\0';
            len = add_conjdata(out, tail, cap);
            if (len < 0)
                return -1;
            if (i >= n)
                return len;
            break;
        }
    }
}

int conj_expj(const char *pos, const char *classes, const char *word, char *out, int cap)
{
    int r = jsubinfl_lookup(pos, classes, word, out, cap);
    if (r == 0)
        r = jparadigm_generate(pos, classes, word, out, cap);
    return r;
}

// Gives the first alternative of a group: from "#A.{went,gone}" it takes "went". An absent group
// gives an empty value and 0, while a value too long for size gives -1.
int get_conjdata_value(const char *name, const char *forms, char *value, int size)
{
    std::string key = std::string(name) + ".{";
    const char *p = std::strstr(forms, key.c_str());
    if (size > 0)
        value[0] = '\0';
    if (!p)
        return 0;
    p += key.size();
    int n = 0;
    while (p[n] && p[n] != ',' && p[n] != '}')
        ++n;
    if (n > size - 1)
        return -1;
    std::memcpy(value, p, static_cast<size_t>(n));
    value[n] = '\0';
    return n;
}

// Appends the first value of the same-named group in forms to each alternative in out. A group
// found only in forms is not taken over, so the first verb decides which groups exist.
int merge_conjdata(char *out, const char *forms, int cap)
{
    if (out[0] == '\0') {
        int n = static_cast<int>(std::strlen(forms));
        if (n == 0)
            return 0;
        if (n + 1 >= cap)
            return -1;
        std::memcpy(out, forms, static_cast<size_t>(n) + 1);
        return n;
    }
    char value[conj_value_max];
    return insert_in_groups(
        out, cap,
        [&](const char *name) -> const char * {
            return get_conjdata_value(name, forms, value, sizeof value) < 0 ? nullptr : value;
        },
        false);
}

int add_conjdata(char *out, const char *text, int cap)
{
    // There must be groups to add to, so an empty out is an error, while an empty text simply
    // changes nothing.
    if (out[0] == '\0')
        return -1;
    if (text[0] == '\0')
        return static_cast<int>(std::strlen(out));
    return insert_in_groups(
        out, cap, [&](const char *) { return text; }, true);
}

int expand_eword_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                       char *buf, int cap, int *count, FormPair *pairs)
{
    *count = 0;
    clear_pairs(pairs);
    if (std::strcmp(pos, "V") != 0)
        return eword_list(pos, classes, word, records, buf, cap, count, pairs);
    char text[conj_work_size];
    int r = conj_expe(pos, classes, word, text, sizeof text);
    if (r < 0)
        return -1;
    // The list supplies the records and their connection pairs, the text the joined forms. If the
    // tables lack "stop and go" as a whole, the list inflects only "go" and makes "stop and went";
    // the loop below replaces that with "stopped and went".
    int used = eword_list(pos, classes, word, records, buf, cap, count, pairs);
    if (used <= 0 || r == 0)
        return used;
    // The text's "#NAME" groups are the forms of the word's first line; the
    // records of a further line (group > 0) keep the texts of their own line.
    for (int k = 0; k < *count; ++k) {
        if (records[k].group != 0)
            continue;
        // The name is reached through the record on each pass because an earlier replacement may
        // have moved it.
        std::string key = std::string("#") + (buf + records[k].name) + ".{";
        const char *p = std::strstr(text, key.c_str());
        if (!p)
            continue;
        p += key.size();
        const char *end = std::strchr(p, '}');
        // An unclosed or overlong value is passed over, and the record keeps the text the list
        // gave it.
        if (!end || end - p > list_value_max)
            continue;
        std::string v(p, static_cast<size_t>(end - p));
        if (!replace_record_text(records, *count, pairs, buf, cap, &used, k, v.c_str())) {
            std::fputs("expe buffer overflow\n", stderr);
            return -1;
        }
    }
    return used;
}

int expand_jword_forms(const char *pos, const char *classes, const char *word, FormRecord *records,
                       char *buf, int cap, int *count, FormPair *pairs)
{
    *count = 0;
    clear_pairs(pairs);
    // A result of 0 or below, errors included, leads on to the paradigms.
    int r = jsubinfl_forms(pos, classes, word, records, buf, cap, count, pairs);
    if (r <= 0)
        r = jparadigm_forms(pos, classes, word, records, buf, cap, count, pairs);
    return r;
}
