// Dictionary checks: prefix matches in the cutter's dictionaries, and the
// name test through the entries' feature structures.
#include "cutter/dic_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/bytes.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "cutter/sentcut.h"
#include "cutter/sentence_search.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/dic_fields.h"
#include "lexicon/key_data.h"
#include "lexicon/record_block.h"
#include "platform/message_box.h"

namespace {

// Dictionary keys are at most a headword of 200 bytes after the letter, so
// a key text is cut well behind that: nothing longer can match.
constexpr int KEY_TEXT_MAX = 1024;
constexpr int NAME_SET_ENTRIES = 15;
constexpr int NAME_SENSE_CELLS = 32;
constexpr int NAME_SENSES = 450;
constexpr int NAME_READINGS = NAME_SENSE_CELLS;  // each reading takes a cell at least
constexpr int NAME_LOCAL_NAMES = 900;
constexpr int NAME_BLOCK_SIZE = 32000;

const char alloc_failed_text[] = "メモリの取得に失敗しました。";

unsigned char key_data[keydata_max];

bool any_dic(int first)
{
    for (int i = first; i < SC_DICS; ++i)
        if (sc.dics[i])
            return true;
    return false;
}

int match_in(int first, const char *key, int length, int exact)
{
    for (int i = first; i < SC_DICS; ++i) {
        if (!sc.dics[i])
            continue;
        int m = 0;
        if (D_SearchLongest(sc.dics[i], key, &m, key_data, sizeof key_data) < 0)
            continue;
        bool covers = exact ? m == length : m >= length;
        if (covers && !(m > 0 && sc_letter(key[m - 1]) && sc_letter(key[m])))
            return m;
    }
    return -1;
}

// Our dictionaries join the words of a multi-word headword with "^" in
// its key: a key text's (collapsed) blanks become that mark.
void blanks_to_joins(char *key)
{
    for (; *key; ++key)
        if (*key == ' ')
            *key = '^';
}

// Appends text to a key buffer, stopping at its room; the new fill.
int append(char *key, int fill, const char *text)
{
    while (*text && fill < KEY_TEXT_MAX)
        key[fill++] = *text++;
    key[fill] = 0;
    return fill;
}

// --- word-start iterators ------------------------------------------------

struct PrevWordState {
    int origin;  // the line the iteration began on
    int line;
    int index;  // of the word start last given
};
PrevWordState prev_state{-1, -1, -1};

int last_before(const int16_t *list, int limit)
{
    int found = -1;
    if (list)
        for (int i = 0; list[i] >= 0 && list[i] < limit; ++i)
            found = i;
    return found;
}

bool step_to_prev_line(SentcutWordPos *out, bool before_last)
{
    int q = sentcut_prev_line(prev_state.origin);
    if (q < 0 || !sc_has_text(q))
        return false;
    const LineRecord &r = sc.lines[q];
    int i = last_before(r.word_starts, before_last ? sc_text_len(r) - 1 : 0x7FFF);
    if (i < 0)
        return false;
    prev_state.line = q;
    prev_state.index = i;
    *out = {q, r.word_starts[i]};
    return true;
}

// Steps back over a word start that is a sentence-final-looking "." after a
// word: the word before it is the one meant.
bool skip_period_start(SentcutWordPos *w)
{
    const char *t = sc.lines[w->line].text;
    char before = w->col > 0 ? t[w->col - 1] : 0;
    if (t[w->col] == '.' && (sc_white(t[w->col + 1]) || t[w->col + 1] == 0) && before &&
        !sc_white(before))
        return sentcut_prev_word_next(w) == 1;
    return true;
}

// The key of the words from w on, with the length that must be matched to
// cover the mark and the character after it; -1 when w is unusable.
int mark_key(const SentcutWordPos &w, int line, int mark, char *key, int *length)
{
    int next = sentcut_next_line(line);
    bool next_text = next >= 0 && sc_has_text(next);
    const LineRecord &l = sc.lines[line];
    int fill = append(key, 0, "e");
    int mark_at;
    if (w.line == line) {
        mark_at = fill + (mark - w.col);
        fill = append(key, fill, l.text + w.col);
    } else {
        if (!sc_has_text(w.line) || w.col >= sc_text_len(sc.lines[w.line]))
            return -1;
        fill = append(key, fill, sc.lines[w.line].text + w.col);
        fill = append(key, fill, " ");
        mark_at = fill + (mark - l.indent);
        fill = append(key, fill, l.text + l.indent);
    }
    if (next_text) {
        fill = append(key, fill, " ");
        append(key, fill, sc.lines[next].text + sc.lines[next].indent);
    }
    *length = mark_at + 2;
    if (*length > KEY_TEXT_MAX)
        return -1;
    sentcut_collapse_blanks(key, length);
    blanks_to_joins(key);
    return 1;
}

// A name initial: an upper-case letter alone before the period (an opener
// run may stand before it), white space or the line end after it.
bool name_initial(const char *t, int mark)
{
    if (t[mark] != '.' || mark < 1 || !sc_upper(t[mark - 1]) ||
        !(sc_white(t[mark + 1]) || t[mark + 1] == 0))
        return false;
    int q = mark - 2;
    while (q >= 0 && t[q] && std::strchr("\"'()*.:;[]{}", t[q]))
        --q;
    if (q >= 0 && t[q] && !sc_white(t[q]))
        return false;
    return sentcut_skip_openers(t + q + 1) == t + mark - 1;
}

// Where the word after an initial's period starts (white space skipped),
// or -1 when the period at `mark` ends no initial.
int word_after_initial(const char *t, int mark)
{
    if (!name_initial(t, mark))
        return -1;
    int q = mark + 1;
    while (sc_white(t[q]))
        ++q;
    return q;
}

// The period of an initial in a run of initials that goes on to a name
// (J. R. Smith, J. K. Rowling): the next word is an initial too, or the
// word before is one and a capitalised word follows.  Two initials in a row
// are a name whatever the dictionaries hold.
bool in_initials_run(const char *t, int mark)
{
    int q = word_after_initial(t, mark);
    if (q < 0)
        return false;
    if (sc_upper(t[q]) && t[q + 1] == '.' && (sc_white(t[q + 2]) || t[q + 2] == 0))
        return true;
    if (!sc_upper(t[q]))
        return false;
    int p = mark - 2;
    if (p < 0 || !sc_white(t[p]))
        return false;
    while (p >= 0 && sc_white(t[p]))
        --p;
    return p >= 1 && t[p] == '.' && sc_upper(t[p - 1]) && (p < 2 || sc_white(t[p - 2]));
}

// The word of letters that ends right before position `end` (white space
// skipped): its start and length, or false when no such word stands there.
bool word_before(const char *t, int end, int *start, int *length)
{
    int p = end - 1;
    while (p >= 0 && sc_white(t[p]))
        --p;
    int e = p + 1;
    while (p >= 0 && sc_letter(t[p]))
        --p;
    if (p + 1 == e || (p >= 0 && !sc_white(t[p])))
        return false;
    *start = p + 1;
    *length = e - p - 1;
    return true;
}

bool is_determiner(const char *w, int length)
{
    static const char *const words[] = {"a",   "an",  "the",   "my",    "your", "his",   "her",
                                        "its", "our", "their", "this",  "that", "these", "those",
                                        "no",  "any", "each",  "every", "some"};
    for (const char *d : words) {
        int i = 0;
        while (i < length && d[i] && (w[i] | 0x20) == d[i])
            ++i;
        if (i == length && d[i] == 0)
            return true;
    }
    return false;
}

// An initial after a lower-case word and before a capitalised one starts a
// name (I met J. Brown): a letter that stands for itself is a noun, so a
// determiner comes right before it or one word before (an A., the straight
// A.), or a noun of its own does (grade A), which needs the name test.
bool initial_after_word(const char *t, int mark)
{
    int q = word_after_initial(t, mark);
    if (q < 0 || !sc_upper(t[q]) || !sc_lower(t[q + 1]))
        return false;
    int s1, n1, s2, n2;
    if (!word_before(t, mark - 1, &s1, &n1) || !sc_lower(t[s1]) || is_determiner(t + s1, n1))
        return false;
    return !word_before(t, s1, &s2, &n2) || !is_determiner(t + s2, n2);
}

// --- the name test ---------------------------------------------------------

struct NameSet {
    int matched;  // key length matched; -1 for an empty set
    int count;
    uint32_t address[NAME_SET_ENTRIES];
    int entry[NAME_SET_ENTRIES];
};
NameSet name_sets[SC_DICS];

struct NameReading {
    FeatureStruct *fs;
    int dic;
    int first_sense;  // index into sense_cells of its run
};
NameReading readings[NAME_READINGS];
int reading_count;
int16_t sense_cells[NAME_SENSE_CELLS];
int sense_cell_count;
FeatureStruct *senses[NAME_SENSES];
int sense_count;

unsigned char block[NAME_BLOCK_SIZE];
unsigned char unpacked[8192];
SymbolId local_ids[NAME_LOCAL_NAMES + 1];

// The constant nodes the features are compared with.
struct NameNodes {
    bool built;
    SymbolId ecat_values[2], esubcat_values[2], ako_values[2];
    FeatureNode ecat_n, esubcat_nprp, ako_111;
};
NameNodes nodes;

bool build_nodes()
{
    if (nodes.built)
        return true;
    SymbolId ecat = symbol_id("ECAT"), n = symbol_id("N"), esubcat = symbol_id("ESUBCAT");
    SymbolId ako = symbol_id("AKO"), nprp = symbol_id("NPRP");
    if (ecat < 0 || n < 0 || esubcat < 0 || ako < 0 || nprp < 0)
        return false;  // the engine's symbols are not there
    nodes.ecat_values[0] = n;
    nodes.esubcat_values[0] = nprp;
    nodes.ako_values[0] = 111;
    nodes.ecat_values[1] = nodes.esubcat_values[1] = nodes.ako_values[1] = -1;
    nodes.ecat_n = {nullptr, nullptr, nodes.ecat_values, ecat, 0};
    nodes.esubcat_nprp = {nullptr, nullptr, nodes.esubcat_values, esubcat, 0};
    nodes.ako_111 = {nullptr, nullptr, nodes.ako_values, ako, 0};
    nodes.built = true;
    return true;
}

int sentcut_name_candidates(const char *key, int mode)
{
    int key_len = static_cast<int>(std::strlen(key));
    int longest = -1;
    for (int i = 0; i < SC_DICS; ++i) {
        NameSet &s = name_sets[i];
        s.matched = -1;
        s.count = 0;
        if (!sc.dics[i])
            continue;
        int m = 0;
        int n = D_SearchLongest(sc.dics[i], key, &m, key_data, sizeof key_data);
        if (n <= 0)
            continue;
        bool counts =
            mode == 0 ? m == key_len : !(m > 0 && sc_letter(key[m - 1]) && sc_letter(key[m]));
        KeyView v;
        if (!counts || keydata_parse(key_data, n, &v) < 0)
            continue;
        for (int e = 0; e < v.nentries && s.count < NAME_SET_ENTRIES; ++e) {
            int off = v.entry_off[e];
            if (key_data[off] == 0 || keyentry_npairs(key_data, off) == 0)
                continue;
            s.address[s.count] = keyentry_address(key_data, off);
            s.entry[s.count] = keyentry_entry(key_data, off);
            ++s.count;
        }
        if (s.count > 0) {
            s.matched = m;
            if (m > longest)
                longest = m;
        }
    }
    return longest;
}

FeatureStruct *decode(const unsigned char *obj)
{
    FeatureStruct *fs = fs_new();
    if (!fs || fs_from_blob(obj, local_ids, fs) != 1)
        return nullptr;
    return fs;
}

// The readings of one entry of an A-block, each with its senses.
bool load_entry(int dic, uint32_t address, int entry_no)
{
    int n = D_ReadBlock(sc.dics[dic], address, block, sizeof block);
    if (n < 7 || block[0] != 'A' || static_cast<int>(get_len16(block + 2)) > n ||
        D_CheckAblock(block, 'e') < 0)
        return false;
    AblockDesc d;
    if (D_SetAblock(&d, block) < 0 || d.mnum == 0 || d.entnum == 0 || entry_no >= d.entnum ||
        !d.ldm)
        return false;
    if (sym_list_from_names(d.ldm, local_ids, NAME_LOCAL_NAMES + 1) != 1)
        return false;
    const unsigned char *end = block + d.size;
    const unsigned char *e = d.entry[entry_no];
    if (e + 2 > end)
        return false;
    int items = static_cast<int>(get_len16(e));
    const unsigned char *p = e + 2;
    for (int i = 0; i < items; ++i) {
        if (p + 3 > end || p + 3 + p[2] > end)
            return false;
        int sidx = static_cast<int>(get_len16(p));
        p += 3 + p[2];
        if (sidx >= d.snum || reading_count >= NAME_READINGS)
            return false;
        const unsigned char *sb = d.sblock[sidx];
        if (D_UnpackSBase(sblock_object(sb), unpacked, sizeof unpacked) < 0)
            return false;
        NameReading &r = readings[reading_count];
        if (!(r.fs = decode(unpacked)))
            return false;
        r.dic = dic;
        r.first_sense = sense_cell_count;
        const unsigned char *c;
        int nc = sblock_cblocks(sb, &c);
        if (sense_cell_count + nc + 1 >= NAME_SENSE_CELLS || sense_count + nc > NAME_SENSES)
            return false;
        for (int k = 0; k < nc; ++k, c = cblock_next(c)) {
            if (c >= end)
                return false;
            FeatureStruct *s = decode(cblock_object(c));
            if (!s)
                return false;
            senses[sense_count] = s;
            sense_cells[sense_cell_count++] = static_cast<int16_t>(sense_count++);
        }
        sense_cells[sense_cell_count++] = -1;
        ++reading_count;
    }
    return true;
}

// The readings and senses of every entry of the sets whose match is the
// longest, set by set in dictionary order; false when any step fails.
bool sentcut_load_readings(int longest)
{
    for (int d = 0; d < SC_DICS; ++d) {
        const NameSet &s = name_sets[d];
        if (s.matched != longest)
            continue;
        for (int e = 0; e < s.count; ++e)
            if (!load_entry(d, s.address[e], s.entry[e]))
                return false;
    }
    return true;
}

bool any_sense_has(const NameReading &r, const FeatureNode *node)
{
    for (int i = r.first_sense; sense_cells[i] >= 0; ++i)
        if (fs_get_overlaps(senses[sense_cells[i]], node) == 1)
            return true;
    return false;
}

bool sentcut_name_features(const char *phrase)
{
    for (int i = 0; i < reading_count; ++i) {
        const NameReading &r = readings[i];
        if (fs_get_overlaps(r.fs, &nodes.ecat_n) != 1 || !any_sense_has(r, &nodes.ako_111))
            continue;
        if (r.dic >= SC_DIC_USER1 ? sc_upper(phrase[0])
                                  : fs_get_overlaps(r.fs, &nodes.esubcat_nprp) == 1)
            return true;
    }
    return false;
}

void reset_engine_pools()
{
    pool_reset_to_marks(&pool_marks);
    fs_node_blocks_free();
    reading_count = sense_cell_count = sense_count = 0;
}

// The text of a phrase for the name test from word start w (see
// sentcut_dic_phrase); none when it cannot be built.
bool sentcut_phrase_text(const SentcutWordPos &w, int line, int limit, int mode, char *out, int cap)
{
    int prev = sentcut_prev_line(line);
    int next = sentcut_next_line(line);
    bool prev_text = prev >= 0 && sc_has_text(prev);
    bool next_text = next >= 0 && sc_has_text(next) && mode == 0;
    const char *t = sc.lines[line].text;
    if (w.line == line && w.col < limit) {
        int e = limit;
        while (e >= w.col && (sc_white(t[e]) || t[e] == ',' || t[e] == 0))
            --e;
        int n = e + 1 - w.col;
        if (n < 0)
            n = 0;
        if (n >= cap)
            n = cap - 1;
        std::memcpy(out, t + w.col, static_cast<size_t>(n));
        out[n] = 0;
    } else if (prev_text && w.line == prev) {
        std::snprintf(out, static_cast<size_t>(cap), "%s", sc.lines[prev].text + w.col);
        int n = static_cast<int>(std::strlen(out));
        while (n > 0 && (sc_white(out[n - 1]) || out[n - 1] == ','))
            out[--n] = 0;
    } else if (w.line == line) {
        if (next_text)
            std::snprintf(out, static_cast<size_t>(cap), "%s %s", t + w.col, sc.lines[next].text);
        else
            std::snprintf(out, static_cast<size_t>(cap), "%s", t + w.col);
    } else if (next_text && w.line == next) {
        std::snprintf(out, static_cast<size_t>(cap), "%s", sc.lines[next].text + w.col);
    } else {
        return false;
    }
    return true;
}

}  // namespace

void sentcut_collapse_blanks(char *text, int *length)
{
    int limit = length ? *length : 0;
    int to = 0;
    for (int from = 0; text[from]; ++from) {
        if (from > 0 && sc_white(text[from]) && sc_white(text[from - 1])) {
            if (length && from < limit)
                --*length;
            continue;
        }
        text[to++] = text[from];
    }
    text[to] = 0;
}

int sentcut_dic_match(const char *key, int length, int exact)
{
    return match_in(SC_DIC_JEK, key, length, exact);
}

int sentcut_udic_match(const char *key, int length, int exact)
{
    return match_in(SC_DIC_USER1, key, length, exact);
}

int sentcut_case_variant(const char *word, int flag, char *out, int cap)
{
    int n = 0;
    out[n++] = 'e';
    for (int i = 0; word[i] && n < cap - 1; ++i) {
        char c = word[i];
        if (i == 0 && flag == 0)
            c = sc_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
        else
            c = sc_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
        out[n++] = c;
    }
    out[n] = 0;
    return std::strcmp(out + 1, word) != 0 ? 1 : -1;
}

int sentcut_word_known(const char *word, int length, int exact)
{
    if (!any_dic(SC_DIC_JEK))
        return -1;
    char key[KEY_TEXT_MAX + 2];
    std::snprintf(key, sizeof key, "e%s", word);
    if (sentcut_dic_match(key, length + 1, exact) >= 0)
        return 1;
    auto first = static_cast<unsigned char>(word[0]);
    if (is_sjis_lead(first) || (!sc_upper(word[0]) && word[0] != '\''))
        return -1;
    if (sc_upper(word[0]))
        for (int flag = 0; flag <= 1; ++flag)
            if (sentcut_case_variant(word, flag, key, sizeof key) == 1 &&
                sentcut_dic_match(key, length + 1, exact) >= 0)
                return 1;
    return -1;
}

int sentcut_prev_word(int line, int pos, SentcutWordPos *out)
{
    prev_state = {line, -1, -1};
    if (line < 0 || !sc_has_text(line) || pos < -1 || pos > sc_text_len(sc.lines[line]) - 1)
        return -1;
    const LineRecord &r = sc.lines[line];
    int i = last_before(r.word_starts, pos);
    if (i >= 0) {
        prev_state.line = line;
        prev_state.index = i;
        *out = {line, r.word_starts[i]};
        return 1;
    }
    return step_to_prev_line(out, true) ? 1 : -1;
}

int sentcut_prev_word_next(SentcutWordPos *out)
{
    if (prev_state.line < 0 || prev_state.index < 0)
        return -1;
    if (prev_state.index > 0) {
        --prev_state.index;
        *out = {prev_state.line, sc.lines[prev_state.line].word_starts[prev_state.index]};
        return 1;
    }
    if (prev_state.line != prev_state.origin) {
        prev_state.index = -1;
        return -1;
    }
    if (step_to_prev_line(out, false))
        return 1;
    prev_state.index = -1;
    return -1;
}

int sentcut_next_word(int line, int pos, SentcutWordPos *out)
{
    if (line < 0 || !sc_has_text(line) || pos < 0 || pos > sc_text_len(sc.lines[line]))
        return -1;
    const int16_t *list = sc.lines[line].word_starts;
    if (list)
        for (int i = 0; list[i] >= 0; ++i)
            if (list[i] > pos) {
                *out = {line, list[i]};
                return 1;
            }
    int next = sentcut_next_line(line);
    if (next >= 0 && sc_has_text(next)) {
        *out = {next, sc.lines[next].indent};
        return 1;
    }
    return -1;
}

int sentcut_in_dic_word(int mark, int line)
{
    if (line < 0 || mark < 0 || sentcut_line_empty(line) == 1)
        return -1;
    if (in_initials_run(sc.lines[line].text, mark) || initial_after_word(sc.lines[line].text, mark))
        return 1;
    if (!any_dic(SC_DIC_JEK))
        return -1;
    if (any_dic(SC_DIC_USER1)) {
        SentcutWordPos w;
        bool have = sentcut_prev_word(line, mark, &w) == 1 && skip_period_start(&w);
        int words = 0;
        static char key[KEY_TEXT_MAX + 2];
        while (have) {
            int length = 0;
            if (mark_key(w, line, mark, key, &length) < 0)
                break;
            if (sentcut_udic_match(key, length, 0) >= 0)
                return 1;
            if (sentcut_prev_word_next(&w) != 1 || !skip_period_start(&w))
                break;
            char before = w.col > 0 ? sc.lines[w.line].text[w.col - 1] : 0;
            if ((sc_white(before) || before == 0) && ++words > 3)
                break;
        }
    }
    if (name_initial(sc.lines[line].text, mark))
        return sentcut_dic_phrase(line, mark, 0) == 1 ? 1 : -1;
    return -1;
}

int sentcut_dic_phrase(int line, int period, int mode)
{
    if (line < 0 || !any_dic(SC_DIC_JEK))
        return -1;
    int size = 4;
    for (int q : {line, sentcut_prev_line(line), sentcut_next_line(line)})
        if (q >= 0 && sc_has_text(q))
            size += sc_text_len(sc.lines[q]) + 1;
    char *phrase = static_cast<char *>(std::malloc(static_cast<size_t>(size)));
    if (!phrase) {
        warn_box(alloc_failed_text);
        return -100;
    }
    int result = -1;
    SentcutWordPos w;
    int limit = period - 2;
    for (int attempt = 0; attempt < 2 && result == -1; ++attempt) {
        int found = attempt == 0 ? sentcut_prev_word(line, limit, &w) : sentcut_prev_word_next(&w);
        if (found != 1)
            break;
        if (!sentcut_phrase_text(w, line, limit, mode, phrase, size))
            result = -100;
        else if (sentcut_is_name(phrase, 0) == 1)
            result = 1;
    }
    if (result == -1 && sentcut_next_word(line, period + 1, &w) == 1 &&
        (mode == 0 || w.line == line)) {
        if (!sentcut_phrase_text(w, line, limit, mode, phrase, size))
            result = -100;
        else if (sentcut_is_name(phrase, 1) == 1)
            result = 1;
    }
    std::free(phrase);
    return result;
}

int sentcut_is_name(char *phrase, int mode)
{
    sentcut_collapse_blanks(phrase, nullptr);
    static char key[KEY_TEXT_MAX + 2];
    int n = 0;
    key[n++] = 'e';
    for (int i = 0; phrase[i] && n < KEY_TEXT_MAX;) {
        int step = is_sjis_lead(static_cast<unsigned char>(phrase[i])) && phrase[i + 1] ? 2 : 1;
        if (n + step > KEY_TEXT_MAX)
            break;
        for (int k = 0; k < step; ++k)
            key[n++] = phrase[i++];
    }
    key[n] = 0;
    blanks_to_joins(key);
    int longest = sentcut_name_candidates(key, mode);
    if (longest < 0 || !build_nodes())
        return -1;
    reset_engine_pools();
    bool yes = sentcut_load_readings(longest) && sentcut_name_features(phrase);
    reset_engine_pools();
    return yes ? 1 : -1;
}
