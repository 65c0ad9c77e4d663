/*
 * Lends an unknown word the pairs and candidates of a fixed management-dictionary entry, and edits
 * whole words of the lattice. For the first task lat_read_unknown runs the chain: the key text is
 * chosen, the key's first entry overwrites the word's pairs, the old candidates are cleared, and
 * the record at the returned address is read and its senses stored. The pairs must be in place
 * before the senses are stored. The second task spans, copies and merges words in the same shared
 * lattice, and remembers for each copy the index it came from.
 */
#include "analysis/unknown_words.h"

#include <cstdio>
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/lattice.h"
#include "analysis/lattice_build.h"
#include "lexicon/db/btree.h"
#include "lexicon/key_data.h"

namespace {

// "e_noun" for every word except one classed by an ending with a section
// tag, which takes "e" and the tag.
void unknown_key_text(int word, char *key)
{
    // The default is written first, so the early returns below leave a usable key.
    std::strcpy(key, "e_noun");
    const LatticeWord &w = lat.words[word];
    if (w.kind != LAT_BY_ENDING || w.revdata < 0 || w.revdata >= am.revdata_count)
        return;
    const char *tag = am.revdata[w.revdata].tag;
    if (tag[0])
        std::snprintf(key, UNKNOWN_KEY_MAX, "e%.*s", REVDATA_TEXT - 1, tag);
}

}  // namespace

int32_t lat_unknown_key(int word, unsigned char *buffer)
{
    if (word < 0 || word >= LAT_MAX_WORDS)
        return -100;
    char key[UNKNOWN_KEY_MAX];
    unknown_key_text(word, key);
    return lat_fetch_unknown(key, buffer, key + 1, word);
}

int32_t lat_fetch_unknown(const char *key, unsigned char *dest, const char *text, int word)
{
    (void)text;
    DicHandle *dic = am.dic[AM_DIC_MANAGEMENT];
    if (!dic || word < 0 || word >= LAT_MAX_WORDS)
        return -100;
    // One static buffer serves all calls, so the function is not reentrant.
    static unsigned char data[keydata_max];
    int n = D_SearchKey(dic, key, data, sizeof data);
    KeyView v;
    if (n <= 0 || keydata_parse(data, n, &v) < 0 || v.nentries < 1)
        return -100;
    int off = v.entry_off[0];
    int k = keyentry_npairs(data, off);
    const unsigned char *index = keyentry_pair_indexes(data, off);

    LatticeWord &w = lat.words[word];
    int np = 0;
    for (int i = 0; i < k && np < LEX_MAX_PAIRS; ++i) {
        // A pair index past the key's own pair list fails the fetch; pairs stored before that stay
        // in the word.
        if (index[i] >= v.npairs)
            return -100;
        uint32_t pair = v.pairs[index[i]];
        // The first number of a pair lies in bits 16 to 23 and the second in bits 0 to 7:
        // 0x00050034 gives 5 and 52.
        w.pairs[np][0] = static_cast<uint8_t>((pair >> 16) & 0xFF);
        w.pairs[np][1] = static_cast<uint8_t>(pair & 0xFF);
        w.pair_dic[np] = AM_DIC_MANAGEMENT;
        ++np;
    }
    if (np < LEX_MAX_PAIRS) {
        w.pairs[np][0] = w.pairs[np][1] = 0;
        w.pair_dic[np] = 0xFF;
    }
    // This is 0 for one pair and for none; the 0, 0 pair stored above tells the two apart.
    w.last_pair = static_cast<int16_t>(np > 0 ? np - 1 : 0);
    dest[0] = static_cast<unsigned char>(keyentry_entry(data, off));
    return static_cast<int32_t>(keyentry_address(data, off));
}

int lat_read_unknown(int word, unsigned char *buffer)
{
    int32_t address = lat_unknown_key(word, buffer);
    if (address == -100)
        return -100;
    // Emptying the candidates also empties the five slot ranges; the read
    // makes the management range.
    lat_clear_pair_senses(word);
    if (lat_read_record(address, buffer[0], word, AM_DIC_MANAGEMENT, latb.record_count) == -100)
        return -100;
    return lat_store_pair_senses(word);
}

namespace {

int16_t word_origin[LAT_MAX_WORDS];
bool origins_known = false;

bool valid_word(int w) { return w >= 0 && w < LAT_MAX_WORDS; }

// Appends the -1-ended list from to the -1-ended list to.
bool append_list(int16_t *to, const int16_t *from)
{
    int n = 0;
    while (n < LAT_WORD_LIST && to[n] >= 0)
        ++n;
    for (int i = 0; i < LAT_WORD_LIST && from[i] >= 0; ++i) {
        // The last cell is kept for the closing -1, so a list holds at most LAT_WORD_LIST - 1
        // words.
        if (n >= LAT_WORD_LIST - 1)
            return false;
        to[n++] = from[i];
    }
    if (n < LAT_WORD_LIST)
        to[n] = -1;
    return true;
}

}  // namespace

int lat_merge_word_lists(int to, int from)
{
    if (!valid_word(to) || !valid_word(from))
        return -100;
    LatWordInfo &t = lat.info[to];
    const LatWordInfo &f = lat.info[from];
    return append_list(t.fixed, f.fixed) && append_list(t.unknown, f.unknown) ? 1 : -100;
}

int lat_make_span_word(int w, int first, int last)
{
    if (!valid_word(w) || !valid_word(first) || !valid_word(last))
        return -1;
    // Both ends are read before the clear, because w may be the same word as first or last.
    int16_t start = lat.words[first].start, end = lat.words[last].end;
    lat_clear_word(&lat.words[w]);
    lat.words[w].start = start;
    lat.words[w].end = end;
    lat.words[w].kind = 1;
    return 1;
}

int lat_copy_word(int to, int from)
{
    if (!valid_word(to) || !valid_word(from))
        return -1;
    // Index 0 is a real origin, so the table is filled with -1 before the first copy is noted.
    if (!origins_known) {
        for (int16_t &o : word_origin)
            o = -1;
        origins_known = true;
    }
    lat.words[to] = lat.words[from];
    lat.info[to] = lat.info[from];
    word_origin[to] = static_cast<int16_t>(from);
    return 1;
}

int lat_word_origin(int w) { return valid_word(w) && origins_known ? word_origin[w] : -1; }
