/*
 * Edits the packed record stored under a headword key, whose entries refer to a shared pair table
 * by index and carry a six-bit number. The key-level calls load the record with D_SearchKey,
 * locate an entry through D_FindKeyEntry and write the result back to the b-tree. Replacing an
 * entry means dropping it and building a new record, so indexes and numbers are reworked in both
 * steps. The tree is written last, so an earlier failure leaves it unchanged.
 */
#include "lexicon/key_data.h"

#include <cstring>

#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/record_errors.h"

namespace {

int kind_bits(int kind) { return kind == 0 ? 0x00 : kind == 1 ? 0x40 : 0x80; }

// Two head bytes, one byte per pair index, four address bytes and the entry number: with 3 pairs
// that is 2 + 3 + 5 = 10 bytes.
int entry_len(const unsigned char *kd, int off) { return 2 + kd[off + 1] + 5; }

}  // namespace

int keydata_parse(const unsigned char *kd, int len, KeyView *v)
{
    if (len < 2)
        return -1;
    int p = 0;
    v->npairs = kd[p++];
    if (p + 4 * v->npairs + 1 > len)
        return -1;
    for (int i = 0; i < v->npairs; ++i)
        v->pairs[i] = get_be32(kd + p + 4 * i);
    p += 4 * v->npairs;
    v->nentries = kd[p++];
    for (int i = 0; i < v->nentries; ++i) {
        // The two head bytes are checked first because entry_len reads the index count from the
        // second.
        if (p + 2 > len || p + entry_len(kd, p) > len)
            return -1;
        v->entry_off[i] = p;
        p += entry_len(kd, p);
    }
    v->length = p;
    return 1;
}

int keyentry_kind(const unsigned char *kd, int off) { return kd[off] >> 6; }
int keyentry_number(const unsigned char *kd, int off) { return kd[off] & 0x3F; }
int keyentry_npairs(const unsigned char *kd, int off) { return kd[off + 1]; }
const unsigned char *keyentry_pair_indexes(const unsigned char *kd, int off)
{
    return kd + off + 2;
}
uint32_t keyentry_address(const unsigned char *kd, int off)
{
    return get_be32(kd + off + 2 + kd[off + 1]);
}
int keyentry_entry(const unsigned char *kd, int off) { return kd[off + 2 + kd[off + 1] + 4]; }

int D_FindKeyEntry(const unsigned char *kd, int number, int kind, long address, int entry)
{
    if (kind < -1 || kind > 2) {
        d_errno = err_type;
        return -1;
    }
    KeyView v;
    if (keydata_parse(kd, keydata_max, &v) > 0) {
        for (int i = 0; i < v.nentries; ++i) {
            int off = v.entry_off[i];
            if ((kind < 0 || keyentry_kind(kd, off) == kind) &&
                (number < 0 || keyentry_number(kd, off) == number) &&
                (address < 0 || keyentry_address(kd, off) == static_cast<uint32_t>(address)) &&
                (entry < 0 || keyentry_entry(kd, off) == entry))
                return off;
        }
    }
    d_errno = err_no_data;
    return -1;
}

int D_MergePairs(const uint32_t *a, int na, const uint32_t *b, int nb, uint32_t *out, int *map)
{
    int i = 0, j = 0, n = 0;
    while (i < na || j < nb) {
        // On equal values a goes first, so map records the place and b's copy is dropped as a
        // repeat: a = {2, 5} and b = {2, 7} give out = {2, 5, 7} and map = {0, 1}. The signed
        // comparison puts 0xFFFFFFFF before 0.
        bool take_a =
            j >= nb || (i < na && static_cast<int32_t>(a[i]) <= static_cast<int32_t>(b[j]));
        uint32_t v = take_a ? a[i] : b[j];
        if (n == 0 || out[n - 1] != v)
            out[n++] = v;
        if (take_a)
            map[i++] = n - 1;
        else
            ++j;
    }
    return n;
}

// old_kd may be null for a new key. new_kd must be a separate buffer of keydata_max bytes, because
// old entries are still read after the new pair table has been written.
int D_BuildKeyData(const unsigned char *old_kd, unsigned char *new_kd, const uint32_t *pairs_in,
                   int npairs, int number, int kind, uint32_t address, int entry)
{
    KeyView v;
    static const unsigned char empty[2] = {0, 0};
    if (keydata_parse(old_kd ? old_kd : empty, keydata_max, &v) < 0)
        return -1;
    if (old_kd == nullptr)
        old_kd = empty;
    int32_t given[keydata_pairs_max];
    if (npairs > keydata_pairs_max || v.nentries >= keydata_entries_max) {
        d_errno = err_buffer;
        return -1;
    }
    for (int i = 0; i < npairs; ++i)
        given[i] = static_cast<int32_t>(pairs_in[i]);
    D_SortPairs(given, npairs);
    // Has room for both lists in full, since the limit is tested only after merging has removed
    // the duplicates.
    uint32_t merged[2 * keydata_pairs_max];
    int map_old[keydata_pairs_max];
    int n = D_MergePairs(v.pairs, v.npairs, reinterpret_cast<const uint32_t *>(given), npairs,
                         merged, map_old);
    if (n > keydata_pairs_max) {
        d_errno = err_buffer;
        return -1;
    }
    bool all_nonzero = true;
    for (int i = 0; i < v.nentries; ++i)
        if (keyentry_number(old_kd, v.entry_off[i]) == 0)
            all_nonzero = false;
    int e = v.nentries;
    int asked = number;  // only a given number moves the old entries up
    // A negative number, or one past the entry count, becomes the next in sequence: entries 1, 2,
    // 3 give 4, while 0, 1, 2 give 3 because they start at zero.
    if (number < 0 || number > e)
        number = all_nonzero ? e + 1 : e;
    // size check before writing
    int size = 1 + 4 * n + 1 + 7 + npairs;
    for (int i = 0; i < e; ++i)
        size += entry_len(old_kd, v.entry_off[i]);
    if (size > keydata_max) {
        d_errno = err_buffer;
        return -1;
    }
    int p = 0;
    new_kd[p++] = static_cast<unsigned char>(n);
    for (int i = 0; i < n; ++i, p += 4)
        put_be32(merged[i], new_kd + p);
    new_kd[p++] = static_cast<unsigned char>(e + 1);
    for (int i = 0; i < e; ++i) {
        int off = v.entry_off[i];
        int num = keyentry_number(old_kd, off);
        // Makes room for the requested number: asking for 2 among 1, 2, 3 turns the old ones into
        // 1, 3, 4. A request of 0 or below shifts nothing.
        if (asked > 0 && num >= asked)
            num = (num + 1) & 0x3F;
        new_kd[p++] = static_cast<unsigned char>((old_kd[off] & 0xC0) | num);
        int k = keyentry_npairs(old_kd, off);
        new_kd[p++] = static_cast<unsigned char>(k);
        // Added pairs can push old ones along, so indexes go through map_old: adding 2 to the
        // table {5} turns index 0 into 1.
        for (int j = 0; j < k; ++j)
            new_kd[p++] = static_cast<unsigned char>(map_old[old_kd[off + 2 + j]]);
        std::memcpy(new_kd + p, old_kd + off + 2 + k, 5);
        p += 5;
    }
    new_kd[p++] = static_cast<unsigned char>(kind_bits(kind) | (number & 0x3F));
    new_kd[p++] = static_cast<unsigned char>(npairs);
    for (int j = 0; j < npairs; ++j) {
        // given was sorted above, so indexes are stored in ascending pair order and not in the
        // caller's order.
        int at = 0;
        while (at < n && merged[at] != static_cast<uint32_t>(given[j]))
            ++at;
        new_kd[p++] = static_cast<unsigned char>(at);
    }
    put_be32(address, new_kd + p);
    p += 4;
    new_kd[p++] = static_cast<unsigned char>(entry);
    return p;
}

int D_DropKeyEntry(const unsigned char *old_kd, unsigned char *new_kd, int off)
{
    KeyView v;
    if (keydata_parse(old_kd, keydata_max, &v) < 0) {
        d_errno = err_no_data;
        return -1;
    }
    int drop = -1;
    for (int i = 0; i < v.nentries; ++i)
        if (v.entry_off[i] == off)
            drop = i;
    if (drop < 0) {
        d_errno = err_no_data;
        return -1;
    }
    bool used[keydata_pairs_max] = {};
    for (int i = 0; i < v.nentries; ++i) {
        if (i == drop)
            continue;
        int o = v.entry_off[i];
        for (int j = 0; j < keyentry_npairs(old_kd, o); ++j)
            if (old_kd[o + 2 + j] < v.npairs)
                used[old_kd[o + 2 + j]] = true;
    }
    // Filled only for pairs that a remaining entry uses. If the dropped entry alone used the 5 in
    // {2, 5, 7}, the table becomes {2, 7} and old index 2 becomes 1.
    int renum[keydata_pairs_max];
    int p = 1, n = 0;
    for (int i = 0; i < v.npairs; ++i) {
        if (!used[i])
            continue;
        renum[i] = n++;
        put_be32(v.pairs[i], new_kd + p);
        p += 4;
    }
    new_kd[0] = static_cast<unsigned char>(n);
    new_kd[p++] = static_cast<unsigned char>(v.nentries - 1);
    int dropped = keyentry_number(old_kd, off);
    for (int i = 0; i < v.nentries; ++i) {
        if (i == drop)
            continue;
        int o = v.entry_off[i];
        int num = keyentry_number(old_kd, o);
        // Closes the gap in the numbering: dropping 2 from 1, 2, 3 leaves 1, 2. Dropping an entry
        // numbered 0 leaves the other numbers alone.
        if (dropped != 0 && num >= dropped)
            num = (num - 1) & 0x3F;
        new_kd[p++] = static_cast<unsigned char>((old_kd[o] & 0xC0) | num);
        int k = keyentry_npairs(old_kd, o);
        new_kd[p++] = static_cast<unsigned char>(k);
        for (int j = 0; j < k; ++j)
            new_kd[p++] = static_cast<unsigned char>(
                old_kd[o + 2 + j] < v.npairs ? renum[old_kd[o + 2 + j]] : 0);
        std::memcpy(new_kd + p, old_kd + o + 2 + k, 5);
        p += 5;
    }
    return p;
}

int D_PutKeyEntry(DicHandle *h, const char *key, uint32_t old_address, const uint32_t *pairs,
                  int npairs, int number, int kind, uint32_t new_address, int entry)
{
    unsigned char kd[keydata_max], dropped[keydata_max], out[keydata_max];
    int len = D_SearchKey(h, key, kd, sizeof kd);
    if (len < 0)
        return -1;
    if (len == 0) {
        if (number == -2)
            number = -1;
        int n = D_BuildKeyData(nullptr, out, pairs, npairs, number, kind, new_address, entry);
        if (n < 0)
            return -1;
        return D_BtInsert(h, key, out, n) < 0 ? -1 : 1;
    }
    const unsigned char *base = kd;
    // The old entry is found by its address alone. A miss sets d_errno but is no failure here: the
    // new entry is simply added.
    int off = old_address != no_address ? D_FindKeyEntry(kd, -1, -1, old_address, -1) : -1;
    if (off >= 0) {
        int was = keyentry_number(kd, off);
        if (D_DropKeyEntry(kd, dropped, off) < 0)
            return -1;
        base = dropped;
        // Dropping moved later numbers down, and building with the old number moves them up again:
        // replacing 2 in 1, 2, 3 leaves 1, 2, then 1, 3 and the new 2. A replaced number 0 is
        // numbered automatically instead.
        if (number == -2)
            number = was == 0 ? -1 : was;
    } else if (number == -2) {
        number = -1;
    }
    int n = D_BuildKeyData(base, out, pairs, npairs, number, kind, new_address, entry);
    if (n < 0)
        return -1;
    return D_BtReplace(h, key, out, n) < 0 ? -1 : 1;
}

int D_RemoveKeyEntry(DicHandle *h, const char *key, int number, int kind, long address, int entry)
{
    unsigned char kd[keydata_max], out[keydata_max];
    int len = D_SearchKey(h, key, kd, sizeof kd);
    if (len < 0)
        return -1;
    if (len == 0) {
        d_errno = err_absent;
        return -1;
    }
    int off = D_FindKeyEntry(kd, number, kind, address, entry);
    if (off < 0)
        return -1;
    // The entry count follows the pair table, at byte 1 + 4 * 2 = 9 for two pairs. Removing the
    // only entry deletes the key rather than storing a record without entries.
    if (kd[1 + 4 * kd[0]] <= 1)
        return D_BtDelete(h, key) < 0 ? -1 : 1;
    int n = D_DropKeyEntry(kd, out, off);
    if (n < 0)
        return -1;
    return D_BtReplace(h, key, out, n) < 0 ? -1 : 1;
}

int D_RepointKey(DicHandle *h, const char *key, uint32_t old_address, uint32_t new_address)
{
    unsigned char kd[keydata_max];
    // An absent key, or one without the old address, counts as done and returns 1; only a failed
    // search or write gives -1.
    int len = D_SearchKey(h, key, kd, sizeof kd);
    if (len <= 0)
        return len < 0 ? -1 : 1;
    int off = D_FindKeyEntry(kd, -1, -1, old_address, -1);
    if (off < 0)
        return 1;
    // The address has a fixed width, so it is patched in place and the record keeps its length.
    // Only the first entry with the old address changes.
    put_be32(new_address, kd + off + 2 + kd[off + 1]);
    return D_BtReplace(h, key, kd, len) < 0 ? -1 : 1;
}
