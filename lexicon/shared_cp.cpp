// Shared CPs: a management-CP link record (the update write) owns a CP whose
// G-block carries a CP area naming the records that use it; other records
// link to it with link c-blocks that copy its c object.
#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/db/limits.h"
#include "lexicon/derived_keys.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/key_data.h"
#include "lexicon/record_errors.h"
#include "lexicon/record_io.h"
#include "lexicon/record_read.h"
#include "lexicon/record_write_parts.h"

namespace {

const unsigned char empty_area[2] = {0, 2};

int fail(int code) { return record_fail(code); }

// The language letter of a dictionary's keys.
int dictionary_letter(DicHandle *h) { return h->lang[0] == 'E' ? 'e' : 'j'; }

// Checks a CP area as the shared-CP edits need it.
int check_area(const unsigned char *area, int no_area, int bad_size, int bad_count)
{
    // The codes are parameters because D_UpdateCCPa and D_GetCCPdata report the same conditions
    // under different numbers.
    if (!area)
        return fail(no_area);
    int size = area_size(area);
    if (size < 2)
        return fail(bad_size);
    // An area is a u16 size, a u8 count and the NUL-ended texts from byte 3. An area of size 2 has
    // no count byte, so it counts as empty.
    int count = size > 2 ? area[2] : 0;
    if (count == 0 || count > 127)
        return fail(bad_count);
    return 1;
}

// Reads a shared CP's G-block into blk and checks its CP area.
int read_shared_gblock(DicHandle *h, const char *cp_key, unsigned char *blk, GblockDesc *g,
                       int no_area, int bad_size, int bad_count)
{
    if (D_ReadGblock(h, cp_key, blk, datasz) < 0)
        return -1;
    if (D_SetGblock(g, blk) < 0)
        return fail(DERR_BAD_DATA);
    return check_area(g->cparea, no_area, bad_size, bad_count);
}

}  // namespace

// Rebuilds the area text by text and keeps the order, because the first text has a meaning of its
// own: D_GetCCPdata takes that record as the source and D_RefreshLinkedKeys passes over it. Adding
// "ebook" to an area of size 8 that holds "take" gives count 2 and size 3 + 5 + 5 = 13.
int D_EditCPArea(const unsigned char *old_area, unsigned char *new_area, const char *key,
                 int direction)
{
    const char *text = key + 1;
    int old_size = old_area ? area_size(old_area) : 2;
    int old_count = old_size > 2 ? old_area[2] : 0;
    int pos = 3, count = 0;
    auto add = [&](const char *t) {
        int n = static_cast<int>(std::strlen(t)) + 1;
        if (pos + n > cp_area_max)
            return false;
        std::memcpy(new_area + pos, t, static_cast<size_t>(n));
        pos += n;
        ++count;
        return true;
    };
    const char *texts[256];
    int n = 0;
    for (int p = 3, i = 0; i < old_count && p < old_size && n < 256; ++i) {
        // These pointers lead into old_area while new_area is being filled, so the two must not
        // overlap.
        texts[n++] = reinterpret_cast<const char *>(old_area + p);
        p += static_cast<int>(std::strlen(reinterpret_cast<const char *>(old_area + p))) + 1;
    }
    if (direction == 1) {
        bool present = false;
        if (old_size > 2 && old_count > 0) {
            for (int i = 0; i < n; ++i) {
                add(texts[i]);
                present = present || std::strcmp(texts[i], text) == 0;
            }
        }
        // A key already listed keeps its place; a new one goes last.
        if (!present)
            add(text);
    } else if (direction == -1 && old_size > 2 && old_count > 0) {
        for (int i = 0; i < n; ++i)
            if (std::strcmp(texts[i], text) != 0)
                add(texts[i]);
    } else {
        put_be16(2, new_area);
        return 2;
    }
    new_area[2] = static_cast<unsigned char>(count);
    put_be16(pos, new_area);
    return pos;
}

int D_UpdateCCPa(DicHandle *h, const char *cp_key, const char *key, int direction)
{
    if (direction != 1 && direction != -1)
        return 1;
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    GblockDesc g;
    // The check demands at least one listed record, so a key cannot be added to a CP that has no
    // owner listed.
    if (read_shared_gblock(h, cp_key, bl.a, &g, DERR_UPDATE_NO_CP_AREA, DERR_UPDATE_CP_AREA_SIZE,
                           DERR_UPDATE_CP_AREA_NUMBER) < 0)
        return -1;
    static unsigned char area[cp_area_max];
    D_EditCPArea(g.cparea, area, key, direction);
    g.cparea = area;
    int len = D_MakeGdata(&g, bl.b, datasz);
    if (len < 0)
        return -1;
    return D_WriteG(h, cp_key, bl.b, len) < 0 ? -1 : 1;
}

// The source is the record listed first in the CP area. The first c-block of its first S-block is
// taken, which is the only one in a record written by D_WriteKeyUpdate. The caller's ldm buffer
// must hold write_ldm_max bytes, as no size is passed for it.
int D_GetCCPdata(DicHandle *h, const char *cp_key, unsigned char *cblock, int cap,
                 unsigned char *ldm)
{
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    GblockDesc g;
    if (read_shared_gblock(h, cp_key, bl.a, &g, DERR_GET_NO_CP_AREA, DERR_GET_CP_AREA_SIZE,
                           DERR_GET_CP_AREA_NUMBER) < 0)
        return -1;
    char key[300];
    // The area keeps headwords without their language letter, so it is put back before the lookup.
    std::snprintf(key, sizeof key, "%c%s", dictionary_letter(h),
                  reinterpret_cast<const char *>(g.cparea + 3));
    AblockDesc d;
    if (record_own_ablock(h, key, bl.b, &d, err_no_data) < 0)
        return -1;
    if (d.snum < 1)
        return fail(err_no_data);
    const unsigned char *c;
    if (sblock_cblocks(d.sblock[0], &c) < 1)
        return fail(err_no_data);
    int n = static_cast<int>(cblock_next(c) - c);
    if (n > cap || area_size(d.ldm) > write_ldm_max)
        return fail(err_buffer);
    std::memcpy(cblock, c, static_cast<size_t>(n));
    std::memcpy(ldm, d.ldm ? d.ldm : empty_area, static_cast<size_t>(area_size(d.ldm)));
    return n;
}

// ldm is both read and written: strings that the source object uses are added to it, so its buffer
// needs room to grow up to ldm_cap. For a source name "ab" the head is 1 + 2 + 1 = 4 bytes, and
// with a 10-byte object the result is 14.
int D_BuildLinkCblock(const unsigned char *source, const unsigned char *source_ldm,
                      const unsigned char *cprty, unsigned char *ldm, int ldm_cap,
                      unsigned char *out, int cap)
{
    int cprty_dnum = dic_field_ids().CPRTY;
    const char *name = cblock_name(source);
    int head = 1 + static_cast<int>(std::strlen(name)) + 1;
    if (head + 2 > cap)
        return fail(err_buffer);
    out[0] = source[0];
    std::memcpy(out + 1, name, static_cast<size_t>(head - 1));
    static unsigned char remapped[64000], without[64000];
    if (D_RemapLdm(cblock_object(source), source_ldm, ldm, ldm_cap, remapped, sizeof remapped) < 0)
        return fail(err_buffer);
    const unsigned char *base = remapped;
    // The source's own CPRTY is dropped even when cprty is empty, so that it does not reach a
    // linking record that has none.
    if (D_DeleteField(remapped, cprty_dnum, without, sizeof without) > 0)
        base = without;
    if (obj_size(cprty) > 2) {
        if (D_MergeFields(base, cprty, out + head, cap - head) < 0)
            return fail(err_buffer);
    } else {
        if (head + obj_size(base) > cap)
            return fail(err_buffer);
        std::memcpy(out + head, base, static_cast<size_t>(obj_size(base)));
    }
    return head + obj_size(out + head);
}

namespace {

// Rebuilds the S-blocks of a record whose c-blocks link to cp_key with a
// new link c-block made from cblock; false when nothing changed.
int relink_record(DicHandle *h, const char *key, const char *cp_key, const unsigned char *cblock,
                  const unsigned char *ldm)
{
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    AblockDesc d;
    long address = record_own_ablock(h, key, bl.a, &d, err_absent);
    if (address < 0)
        return -1;
    static unsigned char new_ldm[write_ldm_max], sbufs[64000], cprty[2048];
    if (area_size(d.ldm) > write_ldm_max)
        return fail(err_buffer);
    // Starting from the record's own ldm keeps the numbers valid in the blocks that are not
    // rebuilt.
    std::memcpy(new_ldm, d.ldm, static_cast<size_t>(area_size(d.ldm)));
    int r = record_rebuild_sblocks(
        &d, cp_key, sbufs, sizeof sbufs, [](int) { return true; },
        [&](const unsigned char *c, unsigned char *out, int room) {
            if (!(c[0] & cblock_link))
                return 0;
            // The linking record keeps its own CPRTY while everything else in the object comes
            // from cblock.
            D_GetField(cblock_object(c), dic_field_ids().CPRTY, cprty, sizeof cprty);
            return D_BuildLinkCblock(cblock, ldm, cprty, new_ldm, write_ldm_max, out, room);
        });
    if (r < 0)
        return -1;
    // The rebuilt objects carry numbers of new_ldm, so the block must be stored with it and not
    // with the old ldm.
    d.ldm = new_ldm;
    int len = D_MakeAdata(&d, bl.b, datasz);
    if (len < 0)
        return -1;
    return D_RewriteAblock(h, static_cast<uint32_t>(address), bl.b, len) < 0 ? -1 : 1;
}

}  // namespace

// Rebuilds the records listed after the first one in the area; the first is the owner, which
// D_WriteKeyUpdate writes itself. With "take", "book", "run" and lang 'e', the records "ebook" and
// "erun" are rebuilt. With fewer than two texts there is nothing to do.
int D_RefreshLinkedKeys(DicHandle *h, const char *cp_key, const unsigned char *cparea,
                        const unsigned char *cblock, const unsigned char *ldm, int lang)
{
    int size = area_size(cparea);
    int count = size > 2 ? cparea[2] : 0;
    if (count < 2)
        return 1;
    int p = 3;
    for (int i = 0; i < count && p < size; ++i) {
        const char *text = reinterpret_cast<const char *>(cparea + p);
        // The step comes before the skip below, or the second round would read the first text
        // again.
        p += static_cast<int>(std::strlen(text)) + 1;
        if (i == 0)
            continue;
        char key[300];
        std::snprintf(key, sizeof key, "%c%s", lang, text);
        relink_record(h, key, cp_key, cblock, ldm);
    }
    return 1;
}

int D_WriteKeyUpdate(DicHandle *h, const char *key, int parts, const int16_t *gindex,
                     const int32_t *offsets, const unsigned char *data)
{
    (void)gindex;
    if (D_ReadCtl(h) < 0)
        return -1;
    if (parts != 1)
        return fail(DERR_TOO_MANY_MS_BLOCKS);
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    // offsets[0] is the only part and offsets[1] its G part, which is why gindex is not needed.
    const unsigned char *part = data + offsets[0];
    const char *cp_key;
    const unsigned char *cobj = part_cobject(part, &cp_key);
    if (!cp_key)
        return fail(DERR_WRITE_NO_FF_DATA);
    if (std::strlen(cp_key) > static_cast<size_t>(cp_key_max))
        return fail(err_cp_name);
    // the old record
    uint32_t old_address = no_address;
    int old_flags = 0;
    unsigned char kd[keydata_max];
    int len = D_SearchKey(h, key, kd, sizeof kd);
    if (len < 0)
        return -1;
    if (len > 0) {
        int own = D_FindKeyEntry(kd, -1, keyentry_kind_own, -1, -1);
        // Unlike write_new, this write refuses a key that is in the index without a record of its
        // own.
        if (own < 0)
            return fail(err_cp_leaf);
        old_address = keyentry_address(kd, own);
        if (D_ReadBlock(h, old_address, bl.a, datasz) < 0)
            return -1;
        if (bl.a[0] == 'A') {
            AblockDesc od;
            if (record_parse_ablock(bl.a, key[0], &od) < 0)
                return -1;
            static CPKeySlot o[ablock_sblocks_max], l[ablock_sblocks_max];
            int no = 0, nl = 0;
            D_ListCPKeys(&od, &no, o, &nl, l, ablock_sblocks_max);
            // A record with ordinary CPs is not turned into a link record, and an old link record
            // must already link to cp_key and to nothing else.
            if (no > 0)
                return fail(DERR_WRITE_ORDINARY_CP);
            if (od.mnum > 0 && (nl != 1 || std::strcmp(l[0].key, cp_key) != 0))
                return fail(err_cp_name);
            old_flags = od.flags;
        }
    }
    // the new record: one S-block with one link c-block
    static unsigned char ldm[write_ldm_max], cplain[64000], sbuf[64000], ablock[64000];
    if (area_size(data) >= write_ldm_max)
        return fail(err_buffer);
    std::memcpy(ldm, data, static_cast<size_t>(area_size(data)));
    if (D_DeleteField(cobj, dic_field_ids().CNAME, cplain, sizeof cplain) < 0)
        std::memcpy(cplain, cobj, static_cast<size_t>(obj_size(cobj)));
    static unsigned char new_ldm[write_ldm_max], s_re[64000], c_re[64000], s_packed[64000];
    // new_ldm starts empty, so it ends up with just the strings that the s object and then the c
    // object use.
    put_be16(2, new_ldm);
    if (D_RemapLdm(part, ldm, new_ldm, write_ldm_max, s_re, sizeof s_re) < 0 ||
        D_RemapLdm(cplain, ldm, new_ldm, write_ldm_max, c_re, sizeof c_re) < 0)
        return fail(err_buffer);
    const unsigned char *s_final = s_re;
    if (key[0] == 'e') {
        D_PackSBase(s_re, s_packed, sizeof s_packed);
        s_final = s_packed;
    }
    // Same layout as in D_MakeSblocks: size, s object, a zero byte, count, c-block. The size is
    // filled in last.
    int pos = 2;
    std::memcpy(sbuf + pos, s_final, static_cast<size_t>(obj_size(s_final)));
    pos += obj_size(s_final);
    sbuf[pos++] = 0;
    put_be16(1, sbuf + pos);
    pos += 2;
    // Kept because the linking records are rebuilt later from this very c-block.
    int cb_start = pos;
    sbuf[pos++] = cblock_link;
    std::strcpy(reinterpret_cast<char *>(sbuf + pos), cp_key + 1);
    pos += static_cast<int>(std::strlen(cp_key + 1)) + 1;
    std::memcpy(sbuf + pos, c_re, static_cast<size_t>(obj_size(c_re)));
    pos += obj_size(c_re);
    put_be16(pos, sbuf);
    AblockDesc d;
    std::memset(&d, 0, sizeof d);
    static const unsigned char empty_obj[2] = {0, 2};
    d.flags = old_flags | aflag_update | aflag_link;
    d.key = key;
    d.key_len = static_cast<int>(std::strlen(key));
    d.date = record_time();
    d.mnum = 1;
    d.mblock[0] = empty_obj;
    d.ldm = new_ldm;
    d.snum = 1;
    d.sblock[0] = sbuf;
    static DerivedList list;
    if (D_CollectDerivedKeys(&d, &list) < 0) {
        D_FreePtrList(&list);
        return -1;
    }
    static unsigned char entries[64000];
    if (record_entry_tables(&d, &list, entries, sizeof entries) < 0) {
        D_FreePtrList(&list);
        return -1;
    }
    // The pairs are copied out before the list is freed. D_MakeAdata can do without the list,
    // since record_entry_tables has put the pairs into d and the entries into their own buffer.
    uint32_t own_pairs[keydata_pairs_max];
    int n_own = list.count > 0 ? derived_key_pairs(list.items[0], own_pairs, keydata_pairs_max) : 0;
    D_FreePtrList(&list);
    int alen = D_MakeAdata(&d, ablock, sizeof ablock);
    if (alen < 0)
        return -1;
    long at = old_address == no_address ? D_AppendBlock(h, ablock, alen)
                                        : D_RewriteBlock(h, old_address, ablock, alen);
    if (at < 0)
        return -1;
    if (D_PutKeyEntry(h, key, old_address, own_pairs, n_own, 1, keyentry_kind_own,
                      static_cast<uint32_t>(at), 0) < 0)
        return -1;
    // the CP's G-block with the key in its CP area
    static unsigned char area[cp_area_max];
    GblockDesc g;
    std::memset(&g, 0, sizeof g);
    const unsigned char *old_area = nullptr;
    const unsigned char *second = nullptr;
    // A failed read is taken as a CP without a G-block, and a new one is built with key as its
    // first text and so as its owner. An existing G-block without a CP area is refused, as only a
    // shared CP has one.
    if (D_ReadGblock(h, cp_key, bl.b, datasz) >= 0) {
        GblockDesc og;
        if (D_SetGblock(&og, bl.b) < 0 || !og.cparea)
            return fail(err_cp_name);
        // The linking records hold copies of the c object, so a change has to be carried over to
        // them. new_ldm goes along because the numbers in the c-block refer to it.
        D_RefreshLinkedKeys(h, cp_key, og.cparea, sbuf + cb_start, new_ldm, key[0]);
        old_area = og.cparea;
        second = og.second;
        g.flags = og.flags;
    }
    D_EditCPArea(old_area, area, key, +1);
    const unsigned char *gpart = data + offsets[1];
    g.flags |= gflag_cparea;
    g.name = cp_key;
    g.date = record_time();
    g.ldm = nullptr;
    g.second = second;
    g.gnum = static_cast<int>(get_len16(gpart));
    if (g.gnum > gblock_objects_max)
        g.gnum = gblock_objects_max;
    const unsigned char *p = gpart + 2;
    for (int i = 0; i < g.gnum; ++i) {
        g.gobj[i] = p;
        p += obj_size(p);
    }
    g.ldm = p;
    g.cparea = area;
    // Built in bl.a because g.second still leads into bl.b.
    int glen = D_MakeGdata(&g, bl.a, datasz);
    if (glen < 0 || D_WriteG(h, cp_key, bl.a, glen) < 0)
        return -1;
    return D_WriteCtl(h) < 0 ? -1 : 1;
}
