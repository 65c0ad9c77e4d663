/*
 * Keeps the order of the records filed under one key and deletes records with the CPs they use. A
 * key's data holds numbered entries that point at A-blocks; D_BuildPrtyArea turns them into a
 * priority area, and D_RefreshPrty stores that area in the key's own A-block. D_SetPrty and
 * delete_records therefore change the key data first and refresh afterwards. The public calls that
 * write a key's order or delete its records run inside a record lock or between dic_begin and
 * dic_end. D_HandOverCP gives another record its own copy of a shared CP, which must happen before
 * that CP is deleted.
 */
#include "lexicon/entry_order.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/db/dic_lock.h"
#include "lexicon/db/limits.h"
#include "lexicon/derived_keys.h"
#include "lexicon/dic_object.h"
#include "lexicon/key_data.h"
#include "lexicon/record_block.h"
#include "lexicon/record_errors.h"
#include "lexicon/record_io.h"
#include "lexicon/record_lock.h"
#include "lexicon/record_read.h"
#include "lexicon/record_write.h"

namespace {

int fail(int code) { return record_fail(code); }

// The offset of the key's own entry in its data, negative when it has none.
int own_entry(const unsigned char *kd) { return D_FindKeyEntry(kd, -1, keyentry_kind_own, -1, -1); }

}  // namespace

// Fills area with u16 size, u8 count of the other entries, u8 own number, their numbers in rising
// order and their NUL-ended headwords in the same order. Own number 2 with others 1 "ab" and 3
// "cd" gives 2 + 1 + 1 + 2 + 3 + 3 = 12 bytes. A size of 2 means there is nothing to order.
int D_BuildPrtyArea(DicHandle *h, const unsigned char *kd, int kd_len, unsigned char *area,
                    uint32_t *own)
{
    KeyView v;
    *own = no_address;
    // Set first, so that each early return leaves a valid empty area.
    put_be16(2, area);
    if (keydata_parse(kd, kd_len, &v) < 0)
        return fail(DERR_BAD_DATA);
    int own_off = -1;
    for (int i = 0; i < v.nentries && own_off < 0; ++i)
        if (keyentry_kind(kd, v.entry_off[i]) == keyentry_kind_own)
            own_off = v.entry_off[i];
    if (own_off >= 0)
        *own = keyentry_address(kd, own_off);
    if (v.nentries <= 1)
        return 1;
    // An own entry numbered 0 stands for no record, which leaves a single record and no order to
    // keep.
    if (v.nentries == 2 && own_off >= 0 && keyentry_number(kd, own_off) == 0)
        return 1;
    static char filed[64][300];
    bool have[64] = {};
    int own_number = own_off >= 0 ? keyentry_number(kd, own_off) : 0;
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    for (int i = 0; i < v.nentries; ++i) {
        int off = v.entry_off[i];
        if (off == own_off)
            continue;
        // Entry numbers are six bits wide, as the mask in D_SetPrty shows, hence the 64 rows.
        int number = keyentry_number(kd, off);
        // A block that cannot be read is passed over; its number is still listed below, with an
        // empty headword.
        if (D_ReadBlock(h, keyentry_address(kd, off), bl.a, datasz) < 0 || bl.a[0] != 'A')
            continue;
        std::snprintf(filed[number], sizeof filed[number], "%s",
                      reinterpret_cast<const char *>(bl.a + 5));
        have[number] = true;
    }
    int count = v.nentries - (own_off >= 0 ? 1 : 0);
    int pos = 2;
    area[pos++] = static_cast<unsigned char>(count);
    area[pos++] = static_cast<unsigned char>(own_number);
    int numbers[64];
    int n = 0;
    // The numbers are counted up from 1 past the own number, not taken from the entries, so the
    // list comes out sorted. An own number of 0 excludes none.
    for (int k = 1; n < count && k < 64; ++k)
        if (k != own_number)
            numbers[n++] = k;
    for (int i = 0; i < n; ++i)
        area[pos++] = static_cast<unsigned char>(numbers[i]);
    for (int i = 0; i < n; ++i) {
        const char *t = have[numbers[i]] ? filed[numbers[i]] : "";
        int len = static_cast<int>(std::strlen(t)) + 1;
        if (pos + len > prty_area_max)
            return fail(err_buffer);
        std::memcpy(area + pos, t, static_cast<size_t>(len));
        pos += len;
    }
    put_be16(pos, area);
    return 1;
}

// Rebuilds the key's priority area and brings its own block in line with it: the block is made,
// rewritten, left alone or removed. Call it after the key's data has been written, since it reads
// that data afresh.
int D_RefreshPrty(DicHandle *h, const char *key)
{
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    unsigned char kd[keydata_max];
    int len = D_SearchKey(h, key, kd, sizeof kd);
    if (len < 0)
        return -1;
    if (len == 0)
        return fail(err_absent);
    static unsigned char area[prty_area_max];
    uint32_t own = no_address;
    if (D_BuildPrtyArea(h, kd, len, area, &own) < 0)
        return -1;
    bool empty = area_size(area) <= 2;
    int own_off = own_entry(kd);
    AblockDesc d;
    std::memset(&d, 0, sizeof d);
    // A key with others to order but no own block gets an A-block holding just the key, the date
    // and the area, and an own entry pointing at it.
    if (own == no_address) {
        if (empty)
            return 1;
        d.key = key;
        d.key_len = static_cast<int>(std::strlen(key));
        d.date = record_time();
        d.prty = area;
        int n = D_MakeAdata(&d, bl.b, datasz);
        long at = n < 0 ? -1 : D_AppendBlock(h, bl.b, n);
        if (at < 0)
            return -1;
        return D_PutKeyEntry(h, key, no_address, nullptr, 0, 0, keyentry_kind_own,
                             static_cast<uint32_t>(at), 0);
    }
    if (D_ReadBlock(h, own, bl.a, datasz) < 0)
        return -1;
    if (bl.a[0] == 'A') {
        if (record_parse_ablock(bl.a, key[0], &d) < 0)
            return -1;
        // Such a block has no further use once the order is empty, so the block and its entry both
        // go.
        if (d.mnum == 0 && empty && own_off >= 0 && keyentry_number(kd, own_off) == 0) {
            if (D_FreeBlock(h, own) < 0)
                return -1;
            return D_RemoveKeyEntry(h, key, 0, keyentry_kind_own, own, -1);
        }
        // An unchanged area costs no write.
        if (area_size(d.prty) == area_size(area) &&
            std::memcmp(d.prty, area, static_cast<size_t>(area_size(area))) == 0)
            return 1;
        d.prty = area;
        // d still points into bl.a, so the new block is built in bl.b.
        int n = D_MakeAdata(&d, bl.b, datasz);
        return n < 0 || D_RewriteAblock(h, own, bl.b, n) < 0 ? -1 : 1;
    }
    // a record-lock placeholder
    if (empty) {
        // An F block stays even with nothing to order; another kind of placeholder is freed
        // together with its entry.
        if (bl.a[0] != 'F') {
            if (D_FreeBlock(h, own) < 0)
                return -1;
            return D_RemoveKeyEntry(h, key, 0, keyentry_kind_own, -1, -1);
        }
        return 1;
    }
    // An F block's flags pass to the A-block that replaces it.
    d.flags = bl.a[0] == 'F' ? bl.a[1] : 0;
    d.key = key;
    d.key_len = static_cast<int>(std::strlen(key));
    d.date = record_time();
    d.prty = area;
    int n = D_MakeAdata(&d, bl.b, datasz);
    long at = n < 0 ? -1 : D_RewriteBlock(h, own, bl.b, n);
    if (at < 0)
        return -1;
    // The rewritten block may lie at a new address, and the key's entry must then follow it.
    if (static_cast<uint32_t>(at) != own)
        return D_PutKeyEntry(h, key, own, nullptr, 0, 0, keyentry_kind_own,
                             static_cast<uint32_t>(at), 0);
    return 1;
}

// Makes the key from c and the counter's digits in reverse: counter 1234 gives c4321 and 1235
// gives c5321. key needs room for 13 bytes: the letter, up to 11 characters and the NUL.
int D_NewCounterKey(DicHandle *h, char *key)
{
    unsigned char *hdr = dic_bt_header(h);
    uint32_t counter = get_be32(hdr + ctl_counter);
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(counter));
    key[0] = 'c';
    for (int i = 0; i < n; ++i)
        key[1 + i] = digits[n - 1 - i];
    key[1 + n] = '\0';
    unsigned char data[keydata_max];
    int len = D_SearchKey(h, key, data, sizeof data);
    if (len < 0)
        return -1;
    // The counter is not advanced when its key is already in use.
    if (len > 0)
        return fail(err_cp_number);
    put_be32(counter + 1, hdr + ctl_counter);
    h->modified = 1;
    return 1;
}

// The key is deleted even if freeing the block failed. That first error is saved, because the
// deletion may change d_errno, and is then the one reported.
int D_DeleteCP(DicHandle *h, const char *cp_key)
{
    long address = record_cp_address(h, cp_key, err_absent);
    if (address < 0)
        return -1;
    int freed = D_FreeBlock(h, static_cast<uint32_t>(address));
    int saved = d_errno;
    if (D_BtDelete(h, cp_key) < 0)
        return -1;
    if (freed < 0) {
        d_errno = saved;
        return -1;
    }
    return 1;
}

// Replaces the CP cp_key by a private copy under a new counter key in the record of key. The CP
// must still exist, as the copy is read from it.
int D_HandOverCP(DicHandle *h, const char *key, const char *cp_key)
{
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    AblockDesc d;
    long address = record_own_ablock(h, key, bl.a, &d, err_absent);
    if (address < 0)
        return -1;
    // the S-blocks the headword itself reaches (entry 0)
    bool listed[ablock_sblocks_max] = {};
    if (d.entnum > 0) {
        const unsigned char *e = d.entry[0];
        int n = static_cast<int>(get_len16(e));
        // An item is a u16 S-block index, a u8 pair count and one byte per pair, so one with 2
        // pairs takes 5 bytes. The first lies after the u16 item count.
        for (int i = 0, p = 2; i < n; ++i, p += 3 + e[p + 2]) {
            int s = static_cast<int>(get_len16(e + p));
            if (s < ablock_sblocks_max)
                listed[s] = true;
        }
    }
    static unsigned char sbufs[64000], gcopy[64000];
    int r = record_rebuild_sblocks(
        &d, cp_key, sbufs, sizeof sbufs, [&](int s) { return listed[s]; },
        [&](const unsigned char *c, unsigned char *out, int room) {
            // the record's own copy of the CP under a new counter key
            char counter_key[32];
            GblockDesc g;
            if (D_NewCounterKey(h, counter_key) < 0 || D_ReadGblock(h, cp_key, bl.b, datasz) < 0 ||
                D_SetGblock(&g, bl.b) < 0)
                return 0;
            // The copy belongs to one record, so it carries neither the flags nor the list of
            // users.
            g.flags = 0;
            g.cparea = nullptr;
            g.name = counter_key;
            int glen = D_MakeGdata(&g, gcopy, sizeof gcopy);
            if (glen < 0 || D_WriteG(h, counter_key, gcopy, glen) < 0)
                return 0;
            const unsigned char *o = cblock_object(c);
            // The c block leaves out the key's leading letter: for c4321 it is a 0 byte, "4321"
            // with its NUL, then the old object unchanged. nl counts the NUL.
            int nl = static_cast<int>(std::strlen(counter_key + 1)) + 1;
            if (1 + nl + obj_size(o) > room)
                return 0;
            out[0] = 0;
            std::memcpy(out + 1, counter_key + 1, static_cast<size_t>(nl));
            std::memcpy(out + 1 + nl, o, static_cast<size_t>(obj_size(o)));
            return 1 + nl + obj_size(o);
        });
    if (r < 0)
        return -1;
    int n = D_MakeAdata(&d, bl.b, datasz);
    return n < 0 || D_RewriteAblock(h, static_cast<uint32_t>(address), bl.b, n) < 0 ? -1 : 1;
}

namespace {

// Once the record is read and its keys are collected, the steps run to the end and the result is 1
// whatever the single deletions return.
int delete_records(DicHandle *h, const char *key)
{
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    if (D_ReadCtl(h) < 0)
        return -1;
    // an own entry numbered 0 points at a priority-only block: no record
    AblockDesc d;
    long own_at = record_own_ablock(h, key, bl.a, &d, err_no_data);
    if (own_at < 0)
        return -1;
    uint32_t address = static_cast<uint32_t>(own_at);
    static DerivedList list;
    derived_list_init(&list);
    static CPKeySlot own_cp[ablock_sblocks_max * 2], link_cp[ablock_sblocks_max * 2];
    int n_own = 0, n_link = 0;
    if (d.mnum > 0) {
        // The keys are gathered while the record is still there; they name every place where an
        // entry for its address must go.
        if (D_CollectDerivedKeys(&d, &list) < 0) {
            D_FreePtrList(&list);
            return -1;
        }
        D_ListCPKeys(&d, &n_own, own_cp, &n_link, link_cp, ablock_sblocks_max * 2);
    }
    // the rest goes on past failures
    for (int i = 0; i < n_own; ++i)
        D_DeleteCP(h, own_cp[i].key);
    for (int i = 0; i < n_link; ++i) {
        // With the flag set the shared CP itself is deleted, so its other users first get copies
        // of their own. Without it the CP stays and only its tie to this key is updated.
        if (d.flags & aflag_update) {
            GblockDesc g;
            if (D_ReadGblock(h, link_cp[i].key, bl.b, datasz) >= 0 && D_SetGblock(&g, bl.b) > 0 &&
                g.cparea && area_size(g.cparea) > 2 && g.cparea[2] >= 2) {
                // g.cparea points into bl.b; the walk uses a copy that does not depend on that
                // buffer while other records are rewritten.
                static unsigned char area[cp_area_max];
                std::memcpy(area, g.cparea, static_cast<size_t>(area_size(g.cparea)));
                int p = 3;
                // After the u16 size and the u8 count come NUL-ended headwords without their
                // language letter. The first is skipped, and the others are taken to share the
                // letter of key.
                for (int t = 0; t < area[2]; ++t) {
                    const char *text = reinterpret_cast<const char *>(area + p);
                    p += static_cast<int>(std::strlen(text)) + 1;
                    if (t == 0)
                        continue;
                    std::string other = std::string(1, key[0]) + text;
                    D_HandOverCP(h, other.c_str(), link_cp[i].key);
                }
            }
            D_DeleteCP(h, link_cp[i].key);
        } else {
            D_UpdateCCPa(h, link_cp[i].key, key, -1);
        }
    }
    D_FreeBlock(h, address);
    for (int i = 0; i < list.count; ++i) {
        const char *k = list.items[i]->key;
        if (derived_key_is_none(k))
            continue;
        // Matched by the block's address, so entries of other records under the same key stay. The
        // order of those left is then rebuilt.
        D_RemoveKeyEntry(h, k, -1, -1, address, -1);
        D_RefreshPrty(h, k);
    }
    // With an empty list the loop above removed nothing, so the headword's own entry is removed
    // here.
    if (list.count == 0)
        D_RemoveKeyEntry(h, key, -1, -1, address, -1);
    D_FreePtrList(&list);
    unsigned char probe[keydata_max];
    // Other records may keep the key alive. If none does, D_RefreshPrty would fail with
    // err_absent, hence the probe.
    if (D_SearchKey(h, key, probe, sizeof probe) > 0)
        D_RefreshPrty(h, key);
    D_WriteCtl(h);
    return 1;
}

}  // namespace

int D_Deletekey(DicHandle *h, const char *key)
{
    if (h->mode == 1) {
        // A mode 1 writer deletes a record it has locked.
        return record_with_lock(h, [&] {
            // If the unlocking fails, nothing is deleted.
            if (D_UnlockKeyBody(h, key) < 0)
                return -1;
            return delete_records(h, key);
        });
    }
    if (h->mode != 2)
        return fail(err_open_mode);
    dic_begin(h);
    return static_cast<int>(dic_end(h, delete_records(h, key)));
}

namespace {

// Gives the key's entries new numbers. items[0] speaks for the key itself and the rest are matched
// by headword; every check comes before the one write of the key data.
int D_SetPrty(DicHandle *h, const char *key, int flag, int n, const PrtyItem *items,
              const unsigned char *data)
{
    if (flag == 1 && n != 1)
        return fail(DERR_PRTY_FLAG_2);
    bool zero = false;
    for (int i = 0; i < n; ++i)
        zero = zero || items[i].number == 0;
    int m = zero ? n - 1 : n;
    for (int k = 1; k < m; ++k) {
        bool found = false;
        for (int i = 0; i < n && !found; ++i)
            found = items[i].number == k;
        if (!found)
            return fail(DERR_PRTY_DATA);
    }
    if (D_ReadCtl(h) < 0)
        return -1;
    unsigned char kd[keydata_max];
    KeyView v;
    int len = record_key_data(h, key, kd, &v);
    if (len < 0)
        return -1;
    int own = own_entry(kd);
    int e = v.nentries;
    // The key has an item even when it has no own entry: three entries take 3 items if one of them
    // is its own, otherwise 4.
    if (own < 0 && n != e + 1)
        return fail(DERR_PRTY_DATA_3);
    if (own >= 0 && n != e)
        return fail(DERR_PRTY_DATA_4);
    // slot 0 the own entry, slots 1 on the others, named by their headwords
    static char names[keydata_entries_max + 1][300];
    int slot_off[keydata_entries_max + 1];
    int slots = 1;
    slot_off[0] = own;
    std::snprintf(names[0], sizeof names[0], "%s", key);
    BlockPair bl;
    if (!bl.ok())
        return fail(err_buffer);
    for (int i = 0; i < e; ++i) {
        int off = v.entry_off[i];
        if (off == own)
            continue;
        if (D_ReadBlock(h, keyentry_address(kd, off), bl.a, datasz) < 0)
            return -1;
        std::snprintf(names[slots], sizeof names[slots], "%s",
                      reinterpret_cast<const char *>(bl.a + 5));
        slot_off[slots++] = off;
    }
    int new_number[keydata_entries_max + 1];
    // Starting from the present numbers, an entry that no item names keeps its own.
    for (int s = 0; s < slots; ++s)
        new_number[s] = slot_off[s] >= 0 ? keyentry_number(kd, slot_off[s]) : 0;
    if (own >= 0) {
        // A 0 marks an own entry without a record, so an own entry may neither lose its number to
        // 0 nor gain one from it.
        if (keyentry_number(kd, own) != 0) {
            if (items[0].number == 0)
                return fail(DERR_PRTY_DATA_6);
            new_number[0] = items[0].number;
        } else if (items[0].number != 0) {
            return fail(DERR_PRTY_DATA_5);
        }
    }
    for (int i = 1; i < n; ++i) {
        const char *text = reinterpret_cast<const char *>(data + items[i].text_offset);
        int s = 1;
        while (s < slots && std::strcmp(names[s], text) != 0)
            ++s;
        if (s >= slots)
            return fail(DERR_PRTY_DATA_7);
        new_number[s] = items[i].number;
    }
    // The number is the low six bits and the top two are kept: 0xC2 with new number 5 becomes
    // 0xC5. The length does not change, so the data can be replaced as it stands.
    for (int s = 0; s < slots; ++s)
        if (slot_off[s] >= 0)
            kd[slot_off[s]] =
                static_cast<unsigned char>((kd[slot_off[s]] & 0xC0) | (new_number[s] & 0x3F));
    if (D_BtReplace(h, key, kd, len) < 0)
        return -1;
    return D_RefreshPrty(h, key);
}

}  // namespace

int D_WritePrty(DicHandle *h, const char *key, int flag, int entries, const PrtyItem *items,
                const unsigned char *data)
{
    if (flag != 0 && flag != 1)
        return fail(DERR_PRTY_FLAG);
    return record_with_lock(h, [&] { return D_SetPrty(h, key, flag, entries, items, data); });
}

// Writes the key's record, described by items[0], and then the order of all its entries. The order
// comes second because D_SetPrty checks the items against the entries the key has by then.
int D_WriteKeyAll(DicHandle *h, const char *key, int mode, int entries, const PrtyItem *items,
                  int16_t *gindex, int32_t *offsets, unsigned char *data)
{
    const char *text = reinterpret_cast<const char *>(data + items[0].text_offset);
    int shift = static_cast<int>(std::strlen(text)) + 1;
    int first = items[0].first_slot;
    int parts = items[0].parts;
    if (parts > write_parts_max)
        return fail(DERR_TOO_MANY_PARTS);
    // D_WriteKey gets data from just past the key's own text, so the offsets are made relative to
    // that point. With text_offset 10 and text "abc", shift is 4 and offset 30 becomes 16.
    for (int i = 0; i < 2 * parts; ++i)
        offsets[first + i] -= items[0].text_offset + shift;
    // The slot numbers are rebased on a copy, leaving the caller's array alone: with first 6, a
    // gindex of 8 becomes 2. Negative ones become -1.
    int16_t local_gindex[2 * write_parts_max] = {};
    for (int i = 0; i < 2 * parts && i < 2 * write_parts_max; ++i)
        local_gindex[i] =
            gindex[first + i] >= 0 ? static_cast<int16_t>(gindex[first + i] - first) : -1;
    // Under a lock held from open to close the records and their entry order
    // change together; a handle locking per call makes two changes.
    bool joint = h->mode == 2;
    if (joint)
        dic_begin(h);
    int r = D_WriteKey(h, key, mode, parts, local_gindex, offsets + first,
                       data + items[0].text_offset + shift);
    // Restored whether or not the write succeeded, so the caller gets its offsets back unchanged.
    for (int i = 0; i < 2 * parts; ++i)
        offsets[first + i] += items[0].text_offset + shift;
    if (r >= 0)
        r = D_WritePrty(h, key, 0, entries, items, data);
    // dic_end is reached on failure too, with -1, so that each dic_begin is matched.
    return joint ? static_cast<int>(dic_end(h, r < 0 ? -1 : r)) : r < 0 ? -1 : r;
}
