/*
 * Replaces or creates the record of a headword as one transaction. Both D_WriteKey variants go
 * through write_any, which checks the arguments, takes the lock where the open mode asks for it
 * and puts the work between dic_begin and dic_end. A mode-0 write reads the old record, builds the
 * S-blocks, then writes the record block, the G-blocks and the derived keys in that order; mode 1
 * goes to D_WriteKeyUpdate. The name generator and the working state are static, so two writes
 * must not overlap.
 */
#include "lexicon/record_write.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/db/dic_lock.h"
#include "lexicon/db/limits.h"
#include "lexicon/derived_keys.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/entry_order.h"
#include "lexicon/key_data.h"
#include "lexicon/record_block.h"
#include "lexicon/record_errors.h"
#include "lexicon/record_io.h"
#include "lexicon/record_write_parts.h"

namespace {

struct NameGenerator {
    char prefix[11];
    // Room for 10 key bytes, 8 digits of day and time, and the NUL.
    char stem[11 + 8 + 1];
    int counter;
    uint32_t last_time;
};

struct WriteModule {
    NameGenerator names;
    uint32_t (*clock)();
};

WriteModule write_mod = {{{0}, {0}, 1, 0}, nullptr};

const unsigned char empty_obj[2] = {0, 2};

}  // namespace

uint32_t record_time()
{
    return write_mod.clock ? write_mod.clock() : static_cast<uint32_t>(std::time(nullptr));
}

void record_set_clock(uint32_t (*clock)()) { write_mod.clock = clock; }

void record_write_reset() { write_mod = {{{0}, {0}, 1, 0}, nullptr}; }

// Names are a stem plus a counter from 1 to 99. For key "etable" on the 14th at 09:05:07 the stem
// is "table14090507" and the names run from "table140905071" to "table1409050799". After that, or
// when the first 10 bytes behind the language letter change, a new stem is made.
int D_MakeCPName(const char *key, char *name, int size)
{
    NameGenerator &g = write_mod.names;
    char prefix[11];
    std::snprintf(prefix, sizeof prefix, "%.10s", key + 1);
    if (std::strcmp(prefix, g.prefix) != 0 || g.counter >= 100 || g.stem[0] == '\0') {
        g.counter = 1;
        std::memcpy(g.prefix, prefix, sizeof prefix);
        uint32_t t = record_time();
        // A stem tells seconds apart and nothing finer, so a second stem within the same second
        // borrows the next one: last_time 1000 and a clock at 1000 give 1001.
        if (t <= g.last_time)
            t = g.last_time + 1;
        g.last_time = t;
        time_t tt = static_cast<time_t>(t);
        struct tm lt;
        localtime_r(&tt, &lt);
        std::snprintf(g.stem, sizeof g.stem, "%s%02d%02d%02d%02d", prefix, lt.tm_mday, lt.tm_hour,
                      lt.tm_min, lt.tm_sec);
    }
    std::snprintf(name, static_cast<size_t>(size), "%s%d", g.stem, g.counter);
    ++g.counter;
    return 1;
}

// The stem holds no month or year, so a name can come round again; each try takes the generator's
// next name until the lookup no longer finds it.
int D_NewCPName(DicHandle *h, const char *key, char *name, int size)
{
    for (;;) {
        D_MakeCPName(key, name, size);
        char cp_key[cp_key_max + 4];
        std::snprintf(cp_key, sizeof cp_key, "c%s", name);
        unsigned char data[keydata_max];
        if (D_SearchKey(h, cp_key, data, sizeof data) <= 0)
            return 1;
    }
}

namespace {

// Builds the G-block of one CP from its G part and writes it under cp_key. It opens no
// transaction, so write_new can call it inside its own; D_WriteGpart adds one for other callers.
int write_gpart(DicHandle *h, const char *cp_key, const unsigned char *gpart)
{
    GblockDesc g;
    std::memset(&g, 0, sizeof g);
    g.name = cp_key;
    g.date = record_time();
    g.second = empty_obj;
    g.gnum = static_cast<int>(get_len16(gpart));
    if (g.gnum > gblock_objects_max)
        g.gnum = gblock_objects_max;
    const unsigned char *p = gpart + 2;
    // g.gobj keeps pointers into these rows until D_MakeGdata has run, so each object needs a row
    // of its own.
    static unsigned char packed[gblock_objects_max][2048];
    static unsigned char big[64000];
    bool pack = false;
    for (int i = 0; i < g.gnum; ++i) {
        // The first object decides for the whole block: a JORGSPL field at its root turns packing
        // on.
        if (i == 0) {
            ObjTree t;
            pack = obj_parse(p, &t) > 0 && obj_find_root(&t, dic_field_ids().JORGSPL) >= 0;
        }
        if (pack && obj_size(p) < static_cast<int>(sizeof packed[i]) - 8) {
            D_PackGBase(p, packed[i], sizeof packed[i]);
            g.gobj[i] = packed[i];
        } else {
            g.gobj[i] = p;
        }
        p += obj_size(p);
    }
    g.ldm = p;
    int len = D_MakeGdata(&g, big, sizeof big);
    if (len < 0)
        return -1;
    return D_WriteG(h, cp_key, big, len) < 0 ? -1 : 1;
}

// The working state of one mode-0 write.
struct NewWrite {
    const char *key;
    int lang;
    uint32_t old_address;
    int old_flags;
    unsigned char old_prty[prty_area_max];
    bool have_prty;
    int n_old_own, n_old_link;
    CPKeySlot old_own[write_parts_max * 2], old_link[write_parts_max * 2];
    bool keep_old[write_parts_max * 2];
    DerivedList old_list;
    DerivedList new_list;
    unsigned char ldm[write_ldm_max];
    SblockSet sets;
    unsigned char sblocks[64000];
    unsigned char entries[64000];
    unsigned char ablock[64000];
};

NewWrite nw;

// The key's old record: its address, derived keys, CPs, flags and area.
int read_old_record(DicHandle *h, const char *key)
{
    // nw outlives a write, so the values of the previous key are cleared first. They are also the
    // answer for a key without an old record: no_address later means append instead of rewrite.
    nw.old_address = no_address;
    nw.old_flags = 0;
    nw.have_prty = false;
    nw.n_old_own = nw.n_old_link = 0;
    derived_list_init(&nw.old_list);
    unsigned char kd[keydata_max];
    int len = D_SearchKey(h, key, kd, sizeof kd);
    if (len < 0)
        return -1;
    if (len == 0)
        return 1;
    // A key can be in the index without an entry of this kind; it then counts as having no record
    // of its own.
    int own = D_FindKeyEntry(kd, -1, keyentry_kind_own, -1, -1);
    if (own < 0)
        return 1;
    nw.old_address = keyentry_address(kd, own);
    unsigned char *blk = alloc_datasz();
    if (!blk) {
        d_errno = err_buffer;
        return -1;
    }
    // From here on a failure goes into r rather than returning, so that blk is released at the one
    // exit.
    int r = 1;
    if (D_ReadBlock(h, nw.old_address, blk, datasz) < 0) {
        r = -1;
    } else if (blk[0] == 'A') {
        AblockDesc d;
        if (record_parse_ablock(blk, blk[5], &d) < 0) {
            r = -1;
        } else {
            nw.old_flags = d.flags;
            if (d.mnum > 0 && D_CollectDerivedKeys(&d, &nw.old_list) < 0)
                r = -1;
            if (d.mnum > 0)
                D_ListCPKeys(&d, &nw.n_old_own, nw.old_own, &nw.n_old_link, nw.old_link,
                             write_parts_max * 2);
            if (d.prty && area_size(d.prty) <= prty_area_max) {
                // d.prty leads into blk, which is released below, so the area is copied.
                std::memcpy(nw.old_prty, d.prty, static_cast<size_t>(area_size(d.prty)));
                nw.have_prty = true;
            }
        }
    } else {
        nw.old_flags = blk[1];
    }
    free_datasz(blk);
    return r;
}

// Order matters: the old record is read before D_MakeSblocks, which needs its CP names to decide
// what to delete, and the record block is written before D_UpdateDerivedKeys, which needs its
// address.
int write_new(DicHandle *h, const char *key, int parts, const int16_t *gindex,
              const int32_t *offsets, const unsigned char *data, bool fresh_names)
{
    if (D_ReadCtl(h) < 0)
        return -1;
    nw.key = key;
    nw.lang = static_cast<unsigned char>(key[0]);
    if (read_old_record(h, key) < 0)
        return -1;
    int ldm_len = area_size(data);
    if (ldm_len >= write_ldm_max) {
        d_errno = err_buffer;
        D_FreePtrList(&nw.old_list);
        return -1;
    }
    // A copy with spare room is needed because link parts add strings to it in D_MakeSblocks.
    std::memcpy(nw.ldm, data, static_cast<size_t>(ldm_len));
    for (int i = 0; i < nw.n_old_own; ++i)
        nw.keep_old[i] = false;
    SblockInput in = {key, parts, gindex, offsets, data, nw.ldm, fresh_names};
    OldCPs old = {nw.n_old_own, nw.old_own, nw.keep_old, nw.n_old_link, nw.old_link};
    int r = D_MakeSblocks(h, &in, &old, &nw.sets, nw.sblocks, sizeof nw.sblocks);
    if (r < 0) {
        D_FreePtrList(&nw.old_list);
        return -1;
    }
    AblockDesc d;
    std::memset(&d, 0, sizeof d);
    // Other old flags survive. The link flag is set anew from the parts just built, and the update
    // flag goes because the result is no longer a management-CP link record.
    d.flags = (nw.old_flags & ~(aflag_update | aflag_link)) | (nw.sets.any_link ? aflag_link : 0);
    d.key = key;
    d.key_len = static_cast<int>(std::strlen(key));
    d.date = record_time();
    // read_old_record lists CPs and derived keys only for a record with mnum above 0, so one empty
    // M-block is stored.
    d.mnum = 1;
    d.mblock[0] = empty_obj;
    d.ldm = nw.sets.ldm;
    d.prty = nw.have_prty ? nw.old_prty : nullptr;
    d.snum = nw.sets.count;
    for (int s = 0; s < nw.sets.count; ++s)
        d.sblock[s] = nw.sblocks + nw.sets.offset[s];
    if (D_CollectDerivedKeys(&d, &nw.new_list) < 0 ||
        record_entry_tables(&d, &nw.new_list, nw.entries, sizeof nw.entries) < 0) {
        D_FreePtrList(&nw.old_list);
        D_FreePtrList(&nw.new_list);
        return -1;
    }
    int len = D_MakeAdata(&d, nw.ablock, sizeof nw.ablock);
    long at = len < 0                        ? -1
              : nw.old_address == no_address ? D_AppendBlock(h, nw.ablock, len)
                                             : D_RewriteBlock(h, nw.old_address, nw.ablock, len);
    if (at < 0) {
        D_FreePtrList(&nw.old_list);
        D_FreePtrList(&nw.new_list);
        return -1;
    }
    int result = 1;
    // A failure ends the loop but not the function, as the lists still have to be freed. The -1 in
    // result reaches dic_end through write_any.
    for (int i = 0; i < nw.sets.n_cp && result > 0; ++i) {
        int off = offsets[nw.sets.cp_gslot[i]];
        if (off < 0) {
            d_errno = err_buffer;
            result = -1;
        } else if (write_gpart(h, nw.sets.cp_key[i], data + off) < 0) {
            result = -1;
        }
    }
    // a shared CP the record no longer links to forgets it; one it still
    // links to keeps it listed (registering it again above changed nothing)
    for (int i = 0; i < nw.n_old_link; ++i) {
        bool still = false;
        for (int j = 0; j < nw.sets.n_link && !still; ++j)
            still = std::strcmp(nw.sets.link_key[j], nw.old_link[i].key) == 0;
        if (!still)
            D_UpdateCCPa(h, nw.old_link[i].key, key, -1);
    }
    if (D_UpdateDerivedKeys(h, &nw.new_list, nw.old_address, static_cast<uint32_t>(at),
                            &nw.old_list) < 0)
        result = -1;
    D_FreePtrList(&nw.old_list);
    D_FreePtrList(&nw.new_list);
    if (D_WriteCtl(h) < 0)
        return -1;
    return result;
}

int write_any(DicHandle *h, const char *key, int mode, int parts, const int16_t *gindex,
              const int32_t *offsets, const unsigned char *data, bool fresh_names)
{
    if (mode != 0 && mode != 1) {
        d_errno = err_bad_flag;
        if (fresh_names)
            d_perror();
        return -1;
    }
    if (h->mode == 0) {
        d_errno = err_open_mode;
        return -1;
    }
    if (mode == 0 && parts < 1) {
        d_errno = err_bad_amn;
        return -1;
    }
    if (mode == 0 && parts > write_parts_max) {
        d_errno = err_too_many_parts;
        return -1;
    }
    bool locked = false;
    if (h->mode == 1) {
        if (D_Lock(h, dic_lock_attempts) < 0) {
            d_perror();
            return -1;
        }
        locked = true;
    }
    // The whole call is one transaction: it reaches the files at once or
    // not at all.
    dic_begin(h);
    int r = mode == 0 ? write_new(h, key, parts, gindex, offsets, data, fresh_names)
                      : D_WriteKeyUpdate(h, key, parts, gindex, offsets, data);
    r = static_cast<int>(dic_end(h, r));
    if (locked) {
        // D_Unlock may set d_errno itself, which would hide the cause of a failed write. It runs
        // after dic_end so that the lock covers the whole transaction.
        int saved = d_errno;
        D_Unlock(h);
        d_errno = saved;
    }
    return r;
}

}  // namespace

int D_WriteKey(DicHandle *h, const char *key, int mode, int parts, const int16_t *gindex,
               const int32_t *offsets, const unsigned char *data)
{
    return write_any(h, key, mode, parts, gindex, offsets, data, false);
}

// In mode 0 the CNAME fields are ignored: each ordinary part gets a new name, so the old ordinary
// CPs are not kept and D_MakeSblocks deletes them.
int D_WriteKeyNewCP(DicHandle *h, const char *key, int mode, int parts, const int16_t *gindex,
                    const int32_t *offsets, const unsigned char *data)
{
    return write_any(h, key, mode, parts, gindex, offsets, data, true);
}

int D_WriteGpart(DicHandle *h, const char *cp_key, const unsigned char *gpart)
{
    dic_begin(h);
    return static_cast<int>(dic_end(h, write_gpart(h, cp_key, gpart)));
}

// First collects the distinct pairs of the derived keys and sorts them, then writes each key's
// entry with indexes into that table. A key in two S-blocks with 1 and 2 pairs takes 2 + (3 + 1) +
// (3 + 2) = 11 bytes.
int record_entry_tables(AblockDesc *d, const DerivedList *list, unsigned char *entries, int cap)
{
    uint32_t all[keydata_pairs_max * 2];
    int n = 0;
    for (int i = 0; i < list->count; ++i) {
        uint32_t p[keydata_pairs_max];
        int np = derived_key_pairs(list->items[i], p, keydata_pairs_max);
        for (int k = 0; k < np; ++k) {
            bool have = false;
            for (int q = 0; q < n; ++q)
                have = have || all[q] == p[k];
            if (!have && n < keydata_pairs_max * 2)
                all[n++] = p[k];
        }
    }
    D_SortPairs(reinterpret_cast<int32_t *>(all), n);
    d->pnum = n;
    for (int i = 0; i < n && i < ablock_pairs_max; ++i)
        d->pairs[i] = all[i];
    int pos = 0;
    d->entnum = list->count;
    for (int i = 0; i < list->count && i < ablock_entries_max; ++i) {
        const DerivedKey *k = list->items[i];
        d->entry[i] = entries + pos;
        // Worst case, with derived_pairs_max pairs in each S-block, so a nearly full buffer may be
        // refused although the real entry would fit.
        if (pos + 2 + k->nsb * (3 + derived_pairs_max) > cap) {
            d_errno = err_buffer;
            return -1;
        }
        put_be16(k->nsb, entries + pos);
        pos += 2;
        for (int s = 0; s < k->nsb; ++s) {
            put_be16(k->sidx[s], entries + pos);
            entries[pos + 2] = k->npairs[s];
            pos += 3;
            for (int j = 0; j < k->npairs[s]; ++j) {
                int at = 0;
                // With a sorted table of 10, 20, 30, the pair 30 is stored as the single byte 2.
                while (at < n && all[at] != k->pairs[s][j])
                    ++at;
                entries[pos++] = static_cast<unsigned char>(at);
            }
        }
    }
    return 1;
}
