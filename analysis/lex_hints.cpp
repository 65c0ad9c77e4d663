// The request's hints as sentence positions: word boundaries (item 'd')
// for the scan and fixed ranges (item 'j') for the lattice.
#include "analysis/hints.h"
#include "analysis/lattice.h"
#include "analysis/lex_scan.h"
#include "analysis/request_state.h"
#include "core/bytes.h"

int lex_map_offset(int offset)
{
    const RequestContext &rc = request_context;
    int n = rc.sentence_length;
    if (n > SOURCE_TEXT_SIZE)
        n = SOURCE_TEXT_SIZE;
    for (int i = 0; i < n; ++i)
        if (rc.position_map[i].first == offset)
            return i;
    for (int i = 0; i < n; ++i)
        if (rc.position_map[i].first > offset)
            return i;
    return -1;
}

// Entries of a hint item of `size`-byte entries after its 3-byte head; the
// item's length is checked against what it can hold.
static int hint_entries(const unsigned char *item, int size)
{
    int len = get_u16be(item);
    return len < 3 ? 0 : (len - 3) / size;
}

void lex_boundaries_from_request()
{
    const unsigned char *item = request_hint('d');
    if (!item)
        return;
    int16_t pos[LAT_MAX_WORDS + 1];
    int n = 0;
    int entries = hint_entries(item, 4);
    for (int e = 0; e < entries && n < LAT_MAX_WORDS; ++e) {
        int p = lex_map_offset(get_u16be(item + 3 + 4 * e + 2));
        if (p >= 0)
            pos[n++] = static_cast<int16_t>(p);
    }
    pos[n] = -1;
    lex_set_boundaries(pos);
}

int lat_init_words()
{
    LatFixedRange ranges[LAT_MAX_WORDS];
    int n = 0;
    if (const unsigned char *item = request_hint('j')) {
        int entries = hint_entries(item, 6);
        for (int e = 0; e < entries && n < LAT_MAX_WORDS; ++e) {
            const unsigned char *p = item + 3 + 6 * e;
            ranges[n].first = static_cast<int16_t>(lex_map_offset(get_u16be(p + 2)));
            ranges[n].last = static_cast<int16_t>(lex_map_offset(get_u16be(p + 4)));
            ++n;
        }
    }
    if (lat_init_words_ranges(ranges, n) != 1)
        return -100;
    // Each word's place in the request text.
    const RequestContext &rc = request_context;
    int count = lat.count < MAX_SOURCE_WORDS ? lat.count : MAX_SOURCE_WORDS;
    for (int i = 0; i < count; ++i) {
        const LatticeWord &w = lat.words[i];
        SourceWord &sw = source_word_table.words[i];
        clear_word_hint(i);
        if (w.start < 0 || w.end >= SOURCE_TEXT_SIZE || w.end < w.start)
            continue;
        sw.offset = rc.position_map[w.start].first;
        sw.length = static_cast<int16_t>(rc.position_map[w.end].last - sw.offset + 1);
    }
    source_word_table.count = count;
    return 1;
}
