// The word lattice after the scan: fixed ranges, per-word records and the
// default pairs of unknown and symbol words.
#include <cstring>

#include "analysis/lattice.h"

// Keeps the words of one sentence and prepares them for chart building. lat_begin_words remembers
// how far earlier words may reach, the scan writes its own, and lat_clear_stale then wipes what
// was left above them. After the scan, lat_init_words_ranges marks words in fixed ranges, fills
// the per-word lists and gives unknown nouns and symbols their connection pair.
LatticeModule lat;

void lat_clear_word(LatticeWord *w)
{
    std::memset(w, 0, sizeof *w);
    // Bytes of 0xFF make the addresses negative, which ends a slot's table in lat_collect_keys; a
    // zero address would only be skipped there.
    std::memset(w->pair_dic, 0xFF, sizeof w->pair_dic);
    std::memset(w->entry_addr, 0xFF, sizeof w->entry_addr);
    std::memset(w->entry_no, 0xFF, sizeof w->entry_no);
    w->revdata = -1;
}

void lat_reset_module()
{
    for (LatticeWord &w : lat.words)
        lat_clear_word(&w);
    std::memset(lat.info, 0, sizeof lat.info);
    lat.count = 0;
    lat.used = 0;
    lat.stale = 0;
}

void lat_begin_words()
{
    int n = lat.used > lat.count ? lat.used : lat.count;
    if (n > LAT_MAX_WORDS)
        n = LAT_MAX_WORDS;
    // The mark only grows here: with 12 stale words and 5 used since, it stays 12 until
    // lat_clear_stale has run.
    if (n > lat.stale)
        lat.stale = static_cast<int16_t>(n);
    std::memset(lat.info, 0, sizeof lat.info[0] * static_cast<size_t>(n));
    lat.count = 0;
    lat.used = 0;
}

void lat_clear_stale()
{
    for (int i = lat.used; i < lat.stale; ++i)
        lat_clear_word(&lat.words[i]);
    lat.stale = 0;
}

static void set_pair(LatticeWord *w, uint8_t left, uint8_t right)
{
    std::memset(w->pairs, 0, sizeof w->pairs);
    w->pairs[0][0] = left;
    w->pairs[0][1] = right;
    w->last_pair = 0;
}

int lat_init_words_ranges(const LatFixedRange *ranges, int n)
{
    for (int r = 0; r < n; ++r) {
        if (ranges[r].first < 0 || ranges[r].last < 0)
            return -100;
        // Only the start decides: a word at 5 to 9 belongs to the range 3 to 5.
        for (int i = 0; i < lat.count; ++i)
            if (lat.words[i].start >= ranges[r].first && lat.words[i].start <= ranges[r].last)
                lat.words[i].kind = LAT_FIXED_RANGE;
    }
    for (int i = 0; i < lat.count && i < LAT_MAX_WORDS; ++i) {
        LatWordInfo &info = lat.info[i];
        for (int k = 0; k < LAT_WORD_LIST; ++k)
            info.fixed[k] = info.unknown[k] = -1;
        info.fixed[0] = static_cast<int16_t>(i);
        LatticeWord &w = lat.words[i];
        if (w.kind == LAT_UNKNOWN_NOUN || w.kind == LAT_BY_ENDING)
            info.unknown[0] = static_cast<int16_t>(i);
    }
    // Fixed-range words get their final kind only now, after the lists were made, so one that
    // becomes LAT_UNKNOWN_NOUN here keeps an empty unknown list.
    for (int i = 0; i < lat.count; ++i) {
        LatticeWord &w = lat.words[i];
        if (w.kind == LAT_FIXED_RANGE) {
            int c = lex.cls[w.start];
            bool symbol = c == LEX_PUNCT || c == LEX_OTHER || c == LEX_APOS_AFTER_SYMBOL ||
                          c == LEX_APOS || c == LEX_DF;
            w.kind = symbol ? LAT_SYMBOL : LAT_UNKNOWN_NOUN;
        }
        if (w.kind == LAT_UNKNOWN_NOUN)
            set_pair(&w, CONN_NOUN_LEFT, CONN_NOUN_RIGHT);
        else if (w.kind == LAT_SYMBOL)
            set_pair(&w, CONN_START_LEFT, CONN_SYMBOL_RIGHT);
    }
    return 1;
}
