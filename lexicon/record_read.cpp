/*
 * Reads a key's records into one caller buffer, in a form that needs no further file access.
 * D_ReadKey turns one A-block into parts, one per c-block, and follows them with the G-block data
 * of each part's CP. D_ReadKeyAll calls it for the own entry and then for each derived entry,
 * packing the results one after another and shifting their indexes and offsets to match. The
 * readers share read_mod and static work areas, so two calls must not run at the same time.
 */
#include "lexicon/record_read.h"

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/limits.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/key_data.h"
#include "lexicon/record_block.h"
#include "lexicon/record_errors.h"
#include "lexicon/record_io.h"

namespace {

struct ReadModule {
    int lang;  // the key letter the block check expects, 0 for the block's own
};

// Set by D_ReadKeyAll around its D_ReadKey calls and put back to 0 on each return after that. A
// direct D_ReadKey call thus finds 0.
ReadModule read_mod;

struct Out {
    unsigned char *buf;
    int cap;
    int pos;

    // Unlike BlockWriter, a failed put is not remembered: pos stays where it was and a later,
    // smaller put may succeed, so callers test each result or check the room beforehand.
    bool room(int n) const { return pos + n <= cap; }
    bool put(const void *p, int n)
    {
        if (!room(n))
            return false;
        std::memcpy(buf + pos, p, static_cast<size_t>(n));
        pos += n;
        return true;
    }
};

// The c object without its CNAME field, with CNAME = number appended to the
// root chain.
int c_with_cname(const unsigned char *c, int cname_number, unsigned char *out, int cap)
{
    int cname = dic_field_ids().CNAME;
    ObjTree t;
    if (obj_parse(c, &t) < 0)
        return -1;
    ObjBuild b;
    objb_init(&b);
    // Walks the root fields by their sibling links, where 0 or less ends the chain. The step count
    // ends the walk even if the links form a loop.
    for (int i = t.count > 0 ? 0 : -1, steps = 0; i >= 0 && i < t.count && steps++ <= t.count;
         i = t.fields[i].sibling > 0 ? t.fields[i].sibling : -1) {
        if (t.fields[i].dnum == cname && cname >= 0)
            continue;
        if (objb_add_tree(&b, -1, &t, i, false) < 0)
            return -1;
    }
    int f = objb_add(&b, -1, cname);
    if (f < 0 || objb_value(&b, f, cname_number) < 0)
        return -1;
    return objb_emit(&b, out, cap);
}

int fail(int code) { return record_fail(code); }

}  // namespace

long D_ReadGblock(DicHandle *h, const char *cp_key, unsigned char *block, int cap)
{
    // D_ReadKeyAll, D_ReadKey and this function each open a DicRead on the same handle, so these
    // nest up to three deep.
    DicRead reading(h);
    long at = record_cp_address(h, cp_key, err_cp_name);
    if (at < 0)
        return -1;
    uint32_t address = static_cast<uint32_t>(at);
    if (D_ReadBlock(h, address, block, cap) < 0)
        return -1;
    if (block[0] != 'G')
        return fail(err_type);
    return static_cast<long>(address);
}

// Gives the number of buffer bytes used, or -1. The buffer receives the key if asked for, the
// extended ldm, the S and c objects of all parts, then the G data of all parts. For n parts,
// offsets 0 to n - 1 locate the objects and n to 2n - 1 the G data, so slot_cap must be at least
// 2n.
int D_ReadKey(DicHandle *h, uint32_t address, int *management, int *parts, int16_t *gindex,
              int32_t *offsets, unsigned char *buffer, int slot_cap, int buffer_cap, int entry,
              int with_key)
{
    DicRead reading(h);
    BlockPair bufs;
    *parts = 0;
    if (!bufs.a || !bufs.b)
        return fail(err_buffer);
    if (D_ReadBlock(h, address, bufs.a, datasz) < 0)
        return -1;
    const unsigned char *blk = bufs.a;
    if (blk[0] != 'A')
        return fail(err_type);
    AblockDesc d;
    // Byte 5 is the first key letter, after the type, flags, size word and key length. Using it
    // makes the language check accept the block's own letter.
    if (record_parse_ablock(blk, read_mod.lang ? read_mod.lang : blk[5], &d) < 0)
        return -1;
    *management = (d.flags & aflag_update) ? 1 : 0;
    Out out{buffer, buffer_cap, 0};
    if (with_key && !out.put(d.key, d.key_len + 1))
        return fail(err_buffer);
    // the ldm, extended with the CP keys of every c-block
    int ldm_at = out.pos;
    if (!out.put(d.ldm ? d.ldm : reinterpret_cast<const unsigned char *>("\0\2"), area_size(d.ldm)))
        return fail(err_buffer);
    static CPKeySlot own[ablock_sblocks_max * 4], link[ablock_sblocks_max * 4];
    int n_own = 0, n_link = 0;
    if (D_ListCPKeys(&d, &n_own, own, &n_link, link, ablock_sblocks_max * 4) < 0)
        return fail(err_buffer);
    // The ldm grows in place at the end of what has been written, so nothing may be put behind it
    // before this call. The new end is then taken from its size word.
    if (D_AddCPNames(buffer + ldm_at, buffer_cap - ldm_at, n_own, own, n_link, link) < 0)
        return -1;
    out.pos = ldm_at + area_size(buffer + ldm_at);
    // the selected S-blocks
    int sel[ablock_sblocks_max];
    int nsel = 0;
    // A negative entry selects every S-block, a valid one those it lists, and one beyond the table
    // none, which gives zero parts without an error.
    if (entry < 0) {
        for (int s = 0; s < d.snum; ++s)
            sel[nsel++] = s;
    } else if (entry < d.entnum) {
        const unsigned char *e = d.entry[entry];
        int n = static_cast<int>(get_len16(e));
        int p = 2;
        for (int i = 0; i < n && nsel < ablock_sblocks_max; ++i) {
            int s = static_cast<int>(get_len16(e + p));
            if (s < d.snum)
                sel[nsel++] = s;
            // Steps over the S-block index (2 bytes), k (1 byte) and k pair indexes; with k = 2
            // that is 5 bytes.
            p += 3 + e[p + 2];
        }
    }
    static char cp_of_part[ablock_sblocks_max * 4][cp_key_max + 4];
    int np = 0;
    int lang = static_cast<unsigned char>(d.key[0]);
    static unsigned char sobj[64000];
    for (int k = 0; k < nsel; ++k) {
        const unsigned char *sb = d.sblock[sel[k]];
        const unsigned char *c;
        int nc = sblock_cblocks(sb, &c);
        for (int i = 0; i < nc; ++i, c = cblock_next(c)) {
            if (np >= ablock_sblocks_max * 4 || np * 2 + 2 > slot_cap)
                return fail(err_buffer);
            // The S objects of 'e' keys are stored packed and are expanded here; those of other
            // keys are copied as they stand.
            if (lang == 'e') {
                if (D_UnpackSBase(sblock_object(sb), sobj, sizeof sobj) < 0)
                    return fail(err_buffer);
            } else {
                std::memcpy(sobj, sblock_object(sb),
                            static_cast<size_t>(obj_size(sblock_object(sb))));
            }
            char cp_key[cp_key_max + 4];
            std::snprintf(cp_key, sizeof cp_key, "c%s", cblock_name(c));
            bool is_link = (c[0] & cblock_link) != 0;
            const unsigned char *cobj = cblock_object(c);
            // A linked part carries FF, the CP key and a NUL between its two objects; for the key
            // "cab" that makes 1 + 3 + 1 = 5 bytes.
            int marker = is_link ? 1 + static_cast<int>(std::strlen(cp_key)) + 1 : 0;
            // Leaves 9 bytes beyond the stored object for the CNAME field. The whole slot is
            // zeroed and skipped whatever length is written, so a 40-byte object takes 49 bytes.
            int slot = obj_size(cobj) + 9;
            // Room for the whole part is checked at once, which is why the put results below are
            // not tested.
            if (!out.room(obj_size(sobj) + marker + slot))
                return fail(err_buffer);
            offsets[np] = out.pos;
            out.put(sobj, obj_size(sobj));
            if (is_link) {
                unsigned char ff = 0xFF;
                out.put(&ff, 1);
                out.put(cp_key, static_cast<int>(std::strlen(cp_key)) + 1);
            }
            // Own CP keys take precedence; the linked ones are searched only while the number is
            // still 0.
            int number = 0;
            for (int j = 0; j < n_own; ++j)
                if (std::strcmp(own[j].key, cp_key) == 0)
                    number = own[j].number;
            for (int j = 0; j < n_link && number == 0; ++j)
                if (std::strcmp(link[j].key, cp_key) == 0)
                    number = link[j].number;
            std::memset(buffer + out.pos, 0, static_cast<size_t>(slot));
            if (c_with_cname(cobj, number, buffer + out.pos, slot) < 0)
                return fail(err_buffer);
            out.pos += slot;
            std::snprintf(cp_of_part[np], sizeof cp_of_part[np], "%s", cp_key);
            ++np;
        }
    }
    *parts = np;
    if (slot_cap < 2 * np)
        return fail(err_buffer);
    // Each part points at its G slot and the G slots hold -1. For 3 parts gindex becomes 3, 4, 5,
    // -1, -1, -1.
    for (int i = 0; i < np; ++i) {
        gindex[i] = static_cast<int16_t>(np + i);
        gindex[np + i] = -1;
    }
    static unsigned char gobj[64000];
    for (int i = 0; i < np; ++i) {
        offsets[np + i] = out.pos;
        GblockDesc g;
        // An unreadable G-block does not fail the call: the part keeps its place with a count of 0
        // and an empty ldm. bufs.b is reused for each part, so everything g points at must be
        // copied out before the next pass.
        if (D_ReadGblock(h, cp_of_part[i], bufs.b, datasz) < 0 || D_SetGblock(&g, bufs.b) < 0) {
            std::printf("D_ReadKey G-block data read error  cp = %s d_errno = %d\n", cp_of_part[i],
                        d_errno);
            static const unsigned char empty_g[4] = {0, 0, 0, 2};
            if (!out.put(empty_g, 4))
                return fail(err_buffer);
            continue;
        }
        unsigned char gn[2];
        put_be16(g.gnum, gn);
        if (!out.put(gn, 2))
            return fail(err_buffer);
        int jorgspl = dic_field_ids().JORGSPL;
        for (int k = 0; k < g.gnum; ++k) {
            ObjTree t;
            // Only a G object with JORGSPL among its root fields is unpacked.
            bool has = obj_parse(g.gobj[k], &t) > 0 && obj_find_root(&t, jorgspl) >= 0;
            if (has) {
                if (D_UnpackGBase(g.gobj[k], gobj, sizeof gobj) < 0)
                    return fail(err_buffer);
            } else {
                std::memcpy(gobj, g.gobj[k], static_cast<size_t>(obj_size(g.gobj[k])));
            }
            if (!out.put(gobj, obj_size(gobj)))
                return fail(err_buffer);
        }
        if (!out.put(g.ldm, area_size(g.ldm)))
            return fail(err_buffer);
    }
    return out.pos;
}

int D_ReadKeyAll(DicHandle *h, const char *key, int *management, int *items, ReadKeyAllPart *table,
                 int16_t *gindex, int32_t *offsets, unsigned char *buffer, int slot_cap,
                 int buffer_cap)
{
    DicRead reading(h);
    *management = 0;
    *items = 0;
    if (D_ReadCtl(h) < 0)
        return -1;
    unsigned char kd[keydata_max];
    KeyView v;
    if (record_key_data(h, key, kd, &v) < 0)
        return -1;
    // From here on every return must reset the letter, or a later direct D_ReadKey would be
    // checked against this key's language.
    read_mod.lang = static_cast<unsigned char>(key[0]);
    int own = -1;
    for (int i = 0; i < v.nentries && own < 0; ++i)
        if (keyentry_kind(kd, v.entry_off[i]) == keyentry_kind_own)
            own = v.entry_off[i];
    int pos = 0, slot = 0;
    bool read_own = false;
    // Item 0 is kept for the own record and stays all zero when none is read. The values are the
    // part count, entry number, buffer start and first slot.
    table[0] = {0, 0, 0, 0};
    if (own >= 0 && keyentry_number(kd, own) != 0) {
        int parts = 0;
        int used = D_ReadKey(h, keyentry_address(kd, own), management, &parts, gindex, offsets,
                             buffer, slot_cap, buffer_cap, -1, 1);
        if (used < 0) {
            read_mod.lang = 0;
            return -1;
        }
        // With no parts, pos and slot stay 0, so the first derived item overwrites what was
        // written.
        if (parts > 0) {
            table[0] = {parts, keyentry_number(kd, own), 0, 0};
            read_own = true;
            pos = used;
            slot = 2 * parts;
        }
    }
    // Fails only if the own entry is the sole one; otherwise the derived entries are still read.
    if (own >= 0 && !read_own && v.nentries == 1) {
        read_mod.lang = 0;
        return fail(err_no_data);
    }
    // derived entries fill items 1 on, in KeyData order
    int j = 0;
    for (int i = 0; i < v.nentries; ++i) {
        int off = v.entry_off[i];
        if (off == own)
            continue;
        int item = j + 1;
        // Entries beyond the table's room are left out, and the call still returns 1.
        if (item >= read_items_max)
            break;
        int parts = 0, mgmt = 0;
        // Each call gets only the room that is left. Its management flag is dropped, since the
        // caller's value describes the own record alone.
        int used =
            D_ReadKey(h, keyentry_address(kd, off), &mgmt, &parts, gindex + slot, offsets + slot,
                      buffer + pos, slot_cap - slot, buffer_cap - pos, keyentry_entry(kd, off), 1);
        if (used < 0) {
            read_mod.lang = 0;
            return -1;
        }
        // Makes the G indexes relative to the whole table; the -1 half is left alone. With slot =
        // 4 and one part, 1 becomes 5.
        for (int k = 0; k < parts; ++k)
            gindex[slot + k] = static_cast<int16_t>(gindex[slot + k] + slot);
        // Both halves move, as D_ReadKey counts from its own start: offset 30 in an item starting
        // at 500 becomes 530.
        for (int k = 0; k < 2 * parts; ++k)
            offsets[slot + k] += pos;
        table[item] = {parts, keyentry_number(kd, off), pos, slot};
        slot += 2 * parts;
        pos += used;
        ++j;
    }
    *items = 1 + j;
    read_mod.lang = 0;
    return 1;
}
