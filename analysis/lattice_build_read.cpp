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
#include "lexicon/db/dic_block.h"
#include "lexicon/dic_object.h"
#include "lexicon/record_block.h"

void lat_clear_pair_senses(int word)
{
    (void)word;
    latb.text_fill = 0;
    latb.record_count = 0;
    latb.cand_count = LATB_FIRST_CANDIDATE;
    latb.sense_serial = 0;
    for (int s = 0; s < AM_DIC_SLOTS; ++s)
        latb.range_first[s] = latb.range_end[s] = 0;
    std::memset(latb.pair_sense_count, 0, sizeof latb.pair_sense_count);
}

int lat_store_pair_senses(int word)
{
    const LatticeWord &w = lat.words[word];
    for (int j = 0; j < LEX_MAX_PAIRS; ++j) {
        latb.pair_lists[word][j] = -1;
        if (j > w.last_pair)
            continue;
        ValueWriter vw;
        vp_begin(&vw);
        for (int i = 0; i < latb.pair_sense_count[j]; ++i)
            if (vp_add(&vw, latb.pair_senses[j][i]) < 0)
                return -100;
        if (!vp_end(&vw))
            return -100;
        latb.pair_lists[word][j] = vw.start;
    }
    return 1;
}

// A copy of an area (u16 size first) in the text pool, or none when the
// pool is full.
static const unsigned char *pool_copy(const unsigned char *area)
{
    int size = static_cast<int>(get_len16(area));
    if (size < 2 || latb.text_fill + size > LATB_TEXT_POOL)
        return nullptr;
    unsigned char *at = latb.text_pool + latb.text_fill;
    std::memcpy(at, area, size);
    latb.text_fill += size;
    return at;
}

static void clear_candidate(DicCandidate *c)
{
    c->data = nullptr;
    c->sub[0] = -1;
    c->sub_count = 0;
    c->sense = 0;
    c->key[0] = 0;
    c->cp[0] = 0;
    c->dic_slot = c->a_block = c->s_index = c->entry_no = -1;
}

static int add_sub(DicCandidate *c, int number)
{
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
    bool take = !text[0] || (all_upper_letters(headword) && is_upper(text[0])) ||
                (is_upper(headword[0]) && !is_upper(text[0]));
    if (!take)
        return;
    std::strncpy(text, headword, LATB_KEY_TEXT - 1);
    text[LATB_KEY_TEXT - 1] = 0;
}

// The sense candidates of one entry item: S-block `sidx` and its pairs.
static int read_sense(const AblockDesc &d, const unsigned char *end, int sidx, const unsigned char *pidx,
                      int k, int word, int slot, int32_t address, int entry_no, DicCandidate *record)
{
    if (sidx >= d.snum || latb.cand_count >= LATB_CANDIDATES)
        return -100;
    const unsigned char *sblock = d.sblock[sidx];
    if (sblock + 4 > end)
        return -100;
    int number = latb.cand_count++;
    DicCandidate &sense = latb.cands[number];
    clear_candidate(&sense);
    sense.sense = ++latb.sense_serial;
    // Every pair of the word from this slot that the item names carries
    // the sense.
    LatticeWord &w = lat.words[word];
    for (int j = 0; j <= w.last_pair && j < LEX_MAX_PAIRS; ++j) {
        if (w.pair_dic[j] != slot || (w.pairs[j][0] == 0 && w.pairs[j][1] == 0))
            continue;
        for (int i = 0; i < k; ++i) {
            if (pidx[i] >= d.pnum)
                return -100;
            uint32_t pair = d.pairs[pidx[i]];
            if (w.pairs[j][0] != ((pair >> 16) & 0xFF) || w.pairs[j][1] != (pair & 0xFF))
                continue;
            if (latb.pair_sense_count[j] >= LATB_PAIR_SENSES)
                return -100;
            latb.pair_senses[j][latb.pair_sense_count[j]++] = sense.sense;
            break;
        }
    }
    if (!lat_read_as_unknown(w.kind)) {
        sense.dic_slot = slot;
        sense.a_block = address;
        sense.s_index = sidx;
        sense.entry_no = entry_no;
    }
    std::strcpy(sense.key, record->key);
    if (!(sense.data = pool_copy(sblock_object(sblock))))
        return -100;
    const unsigned char *cblock;
    int ncblocks = sblock_cblocks(sblock, &cblock);
    for (int c = 0; c < ncblocks; ++c, cblock = cblock_next(cblock)) {
        if (cblock >= end || latb.cand_count >= LATB_CANDIDATES)
            return -100;
        int tnumber = latb.cand_count++;
        DicCandidate &tr = latb.cands[tnumber];
        clear_candidate(&tr);
        tr.sense = sense.sense;
        std::strcpy(tr.key, record->key);
        tr.dic_slot = sense.dic_slot;
        tr.a_block = sense.a_block;
        tr.s_index = sense.s_index;
        tr.entry_no = sense.entry_no;
        const char *name = cblock_name(cblock);
        size_t len = strnlen(name, static_cast<size_t>(end - cblock));
        if (len > LATB_CP_NAME)
            len = LATB_CP_NAME;
        std::memcpy(tr.cp, name, len);
        tr.cp[len] = 0;
        if (!(tr.data = pool_copy(cblock_object(cblock))) || add_sub(&sense, tnumber) < 0)
            return -100;
    }
    return add_sub(record, number);
}

int lat_read_record(int32_t address, int entry_no, int word, int slot, int count)
{
    if (address < 0 || (entry_no & 0x80))
        return slot;
    if (slot < 0 || slot >= AM_DIC_SLOTS || !am.dic[slot])
        return -100;
    int n = D_ReadBlock(am.dic[slot], static_cast<uint32_t>(address), latb.block, LATB_BLOCK_BUFFER);
    if (n < 0)
        return -100;
    if (n < 7 || latb.block[0] != 'A')
        return -1;
    if (static_cast<int>(get_len16(latb.block + 2)) > n || D_CheckAblock(latb.block, 'e') < 0)
        return -100;
    AblockDesc d;
    if (D_SetAblock(&d, latb.block) < 0 || d.mnum == 0 || entry_no >= d.entnum)
        return -100;
    if (count < 0 || count >= LATB_RECORDS)
        return -100;
    const unsigned char *end = latb.block + d.size;
    DicCandidate &record = latb.records[count];
    clear_candidate(&record);
    if (!(record.data = pool_copy(d.ldm)))
        return -100;
    int klen = d.key_len - 1;
    if (klen >= 0 && klen <= LATB_CANDIDATE_KEY) {
        std::memcpy(record.key, d.key + 1, klen);
        record.key[klen] = 0;
    }
    char headword[LATB_KEY_TEXT];
    int hlen = klen < LATB_KEY_TEXT - 1 ? (klen < 0 ? 0 : klen) : LATB_KEY_TEXT - 1;
    std::memcpy(headword, d.key + 1, hlen);
    headword[hlen] = 0;
    update_word_text(word, headword);

    // The entry: u16 item count, items {u16 S-block index; k; k pair indexes}.
    const unsigned char *e = d.entry[entry_no];
    if (e + 2 > end)
        return -100;
    int items = static_cast<int>(get_len16(e));
    const unsigned char *p = e + 2;
    for (int i = 0; i < items; ++i) {
        if (p + 3 > end || p + 3 + p[2] > end)
            return -100;
        int sidx = static_cast<int>(get_len16(p));
        int k = p[2];
        if (read_sense(d, end, sidx, p + 3, k, word, slot, address, entry_no, &record) < 0)
            return -100;
        p += 3 + k;
    }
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
    static const int order[AM_DIC_SLOTS] = {AM_DIC_MANAGEMENT, AM_DIC_BASIC, AM_DIC_USER3, AM_DIC_USER2,
                                            AM_DIC_USER1};
    const LatticeWord &w = lat.words[word];
    for (int slot : order) {
        for (int e = 0; e < LEX_MAX_ENTRIES; ++e) {
            int32_t address = w.entry_addr[slot][e];
            int entry_no = w.entry_no[slot][e];
            if (address < 0 || entry_no == 0xFF)
                break;
            if (lat_read_record(address, entry_no, word, slot, latb.record_count) == -100)
                return -100;
        }
    }
    return lat_store_pair_senses(word);
}
