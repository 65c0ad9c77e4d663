// The dictionary records of one word read into candidates: a record
// candidate per A-block entry, a sense candidate per S-block the entry
// reaches, a translation candidate per c-block, and the sense serials that
// each of the word's connection pairs carries.
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/lattice.h"
#include "analysis/lattice_build.h"
#include "core/bytes.h"
#include "core/fstruct.h"
#include "lexicon/entry_cache.h"

// Reads one word's dictionary entries into the working tables of latb, which hold a single word at
// a time. lat_read_candidates empties those tables, walks the word's entry addresses slot by slot
// and has lat_read_record decode each entry; read_sense then adds the candidates below the record
// and notes the sense's serial on the matching pairs. Candidates point into the pools of latb, so
// they last until the next clearing. Serials collect per pair and go to the ValuePool last,
// through lat_store_pair_senses. A full table or pool gives -100, which ends the word.
void lat_clear_pair_senses(int word)
{
    (void)word;
    latb.text_fill = 0;
    latb.unpacked_fill = 0;
    // With no word marked as taken, lat_fill_reading fetches the surface and its shared lists
    // again, even when the same word number is read twice in a row.
    latb.surface_word = -1;
    latb.record_count = 0;
    latb.cand_count = LATB_FIRST_CANDIDATE;
    latb.sense_serial = 0;
    // Equal bounds mean an empty range; lat_read_record relies on this to recognise a slot's first
    // record.
    for (int s = 0; s < AM_DIC_SLOTS; ++s)
        latb.range_first[s] = latb.range_end[s] = 0;
    std::memset(latb.pair_sense_count, 0, sizeof latb.pair_sense_count);
}

// Turns the serials counted per pair into -1-ended lists and keeps each list's start cell in
// pair_lists. Places past last_pair hold -1, while a pair that no sense names still gets the start
// of an empty list.
int lat_store_pair_senses(int word)
{
    const LatticeWord &w = lat.words[word];
    int32_t *lists = latb.pair_lists[word];
    for (int j = w.last_pair + 1 < 0 ? 0 : w.last_pair + 1; j < LEX_MAX_PAIRS; ++j)
        lists[j] = -1;
    for (int j = 0; j <= w.last_pair && j < LEX_MAX_PAIRS; ++j) {
        lists[j] = -1;
        ValueWriter vw;
        vp_begin(&vw);
        for (int i = 0; i < latb.pair_sense_count[j]; ++i)
            if (vp_add(&vw, latb.pair_senses[j][i]) < 0)
                return -100;
        if (!vp_end(&vw))
            return -100;
        lists[j] = vw.start;
    }
    return 1;
}

// A copy of an area (u16 size first) in a pool of cap bytes filled to
// *fill, or none when it does not fit.
static const unsigned char *area_copy(const unsigned char *area, unsigned char *pool, int32_t *fill,
                                      int cap)
{
    // The size counts its own two bytes, so less than 2 is refused. An area of 40 bytes still fits
    // at fill 100 in a pool of 140.
    int size = area ? static_cast<int>(get_len16(area)) : 0;
    if (size < 2 || *fill + size > cap)
        return nullptr;
    unsigned char *at = pool + *fill;
    std::memcpy(at, area, size);
    *fill += size;
    return at;
}

// A copy in the text pool.
static const unsigned char *pool_copy(const unsigned char *area)
{
    return area_copy(area, latb.text_pool, &latb.text_fill, LATB_TEXT_POOL);
}

// Sets just the first element of the lists and texts: the -1 or NUL there ends them, and what an
// earlier word left behind it is not read.
static void clear_candidate(DicCandidate *c)
{
    c->data = nullptr;
    c->unpacked = nullptr;
    c->key_values = nullptr;
    c->sub[0] = -1;
    c->sub_count = 0;
    c->sense = 0;
    c->key[0] = 0;
    c->cp[0] = 0;
    c->dic_slot = c->a_block = c->s_index = c->entry_no = -1;
}

static int add_sub(DicCandidate *c, int number)
{
    // The last place is kept for the -1 that make_parts and other readers may rely on.
    if (c->sub_count >= LATB_SUBLIST - 1)
        return -100;
    c->sub[c->sub_count++] = static_cast<int16_t>(number);
    c->sub[c->sub_count] = -1;
    return 1;
}

static bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

static bool all_upper_letters(const char *s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (!is_upper(*s))
            return false;
    return true;
}

// The word's dictionary form after reading a record with this headword.
static void update_word_text(int word, const char *headword)
{
    char *text = latb.word_text[word];
    // Capitals win over small letters: "may" gives way to "May", and "May" to "MAY", but a later
    // "may" changes nothing. lat_capital_value compares the surface with the form chosen here.
    bool take = !text[0] || (all_upper_letters(headword) && is_upper(text[0])) ||
                (is_upper(headword[0]) && !is_upper(text[0]));
    if (!take)
        return;
    // A headword longer than the buffer keeps its first bytes.
    std::size_t n = strnlen(headword, LATB_KEY_TEXT - 1);
    std::memcpy(text, headword, n);
    text[n] = 0;
}

// The sense candidates of one entry item and its pairs.
static int read_sense(DecodedItem &item, int word, int slot, int32_t address, int entry_no,
                      DicCandidate *record)
{
    if (latb.cand_count >= LATB_CANDIDATES)
        return -100;
    int number = latb.cand_count++;
    DicCandidate &sense = latb.cands[number];
    clear_candidate(&sense);
    // Serials run from 1 across all slots of the word and differ from the candidate's number,
    // which is its index in latb.cands.
    sense.sense = ++latb.sense_serial;
    // Every pair of the word from this slot that the item names carries
    // the sense.
    LatticeWord &w = lat.words[word];
    for (int j = 0; j <= w.last_pair && j < LEX_MAX_PAIRS; ++j) {
        if (w.pair_dic[j] != slot || (w.pairs[j][0] == 0 && w.pairs[j][1] == 0))
            continue;
        for (int i = 0; i < item.pairs; ++i) {
            // The left code is the high byte and the right code the low one: 0x1A05 matches a pair
            // of 0x1A and 5.
            unsigned code = get_len16(item.pair_codes + 2 * i);
            if (code == entry_pair_invalid)
                return -100;
            if (w.pairs[j][0] != (code >> 8) || w.pairs[j][1] != (code & 0xFF))
                continue;
            if (latb.pair_sense_count[j] >= LATB_PAIR_SENSES)
                return -100;
            latb.pair_senses[j][latb.pair_sense_count[j]++] = sense.sense;
            // One match is enough, so a code the item repeats does not enter the serial twice.
            break;
        }
    }
    if (!lat_read_as_unknown(w.kind)) {
        sense.dic_slot = slot;
        sense.a_block = address;
        sense.s_index = item.sidx;
        sense.entry_no = entry_no;
    }
    // The s object as stored is kept only where its unpacked form does not
    // fit: the reading unpacks it again.
    sense.unpacked =
        area_copy(item.unpacked, latb.unpacked_pool, &latb.unpacked_fill, LATB_UNPACKED_POOL);
    if (!sense.unpacked && !(sense.data = pool_copy(item.sobj)))
        return -100;
    for (int c = 0; c < item.cblocks; ++c) {
        if (latb.cand_count >= LATB_CANDIDATES)
            return -100;
        DecodedCblock cb;
        entry_next_cblock(&item, &cb);
        int tnumber = latb.cand_count++;
        DicCandidate &tr = latb.cands[tnumber];
        clear_candidate(&tr);
        tr.sense = sense.sense;
        tr.dic_slot = sense.dic_slot;
        tr.a_block = sense.a_block;
        tr.s_index = sense.s_index;
        tr.entry_no = sense.entry_no;
        size_t len = static_cast<size_t>(cb.name_len);
        if (len > LATB_CP_NAME)
            len = LATB_CP_NAME;
        std::memcpy(tr.cp, cb.name, len);
        tr.cp[len] = 0;
        if (!(tr.data = pool_copy(cb.object)) || add_sub(&sense, tnumber) < 0)
            return -100;
    }
    return add_sub(record, number);
}

int lat_read_record(int32_t address, int entry_no, int word, int slot, int count)
{
    // An entry passed over returns the slot, just as one that was read does.
    if (address < 0 || (entry_no & 0x80))
        return slot;
    if (slot < 0 || slot >= AM_DIC_SLOTS || !am.dic[slot])
        return -100;
    DecodedEntry e;
    // Nothing has been stored yet, so a failed decoding leaves the tables as they were. Its code
    // is passed on unchanged, and lat_read_candidates stops at -100 alone: another negative code
    // merely skips the entry.
    int r = entry_decode(am.dic[slot], address, entry_no, &e);
    if (r < 0)
        return r;
    if (count < 0 || count >= LATB_RECORDS)
        return -100;
    DicCandidate &record = latb.records[count];
    clear_candidate(&record);
    if (!(record.data = pool_copy(e.ldm)))
        return -100;
    int klen = e.key_len;
    // A longer key is left empty, not cut, and its readings then get no EORGSPL from the record.
    if (klen >= 0 && klen <= LATB_CANDIDATE_KEY) {
        std::memcpy(record.key, e.key, klen);
        record.key[klen] = 0;
    }
    char headword[LATB_KEY_TEXT];
    int hlen = klen < LATB_KEY_TEXT - 1 ? (klen < 0 ? 0 : klen) : LATB_KEY_TEXT - 1;
    std::memcpy(headword, e.key, hlen);
    headword[hlen] = 0;
    update_word_text(word, headword);

    for (int i = 0; i < e.items; ++i) {
        DecodedItem item;
        entry_next_item(&e, &item);
        if (read_sense(item, word, slot, address, entry_no, &record) < 0)
            return -100;
    }
    // Two management records followed by a basic one give the ranges 0 to 2 and 2 to 3, the end
    // being one past the last. A slot has one range, so its records must be read one after the
    // other.
    if (latb.range_first[slot] == latb.range_end[slot])
        latb.range_first[slot] = static_cast<int16_t>(count);
    latb.range_end[slot] = static_cast<int16_t>(count + 1);
    if (latb.record_count < count + 1)
        latb.record_count = static_cast<int16_t>(count + 1);
    return slot;
}

int lat_read_candidates(int word)
{
    lat_clear_pair_senses(word);
    // This order decides the serials and which headword comes first; lat_add_readings goes through
    // the slots in a different order.
    static const int order[AM_DIC_SLOTS] = {AM_DIC_MANAGEMENT, AM_DIC_BASIC, AM_DIC_USER3,
                                            AM_DIC_USER2, AM_DIC_USER1};
    const LatticeWord &w = lat.words[word];
    for (int slot : order) {
        for (int e = 0; e < LEX_MAX_ENTRIES; ++e) {
            int32_t address = w.entry_addr[slot][e];
            int entry_no = w.entry_no[slot][e];
            // The first empty place ends the slot's entries.
            if (address < 0 || entry_no == 0xFF)
                break;
            if (lat_read_record(address, entry_no, word, slot, latb.record_count) == -100)
                return -100;
        }
    }
    return lat_store_pair_senses(word);
}
