/*
 * Reads, builds and checks the blocks marked 'A' and 'G', packed byte layouts in which areas and
 * objects begin with their own two-byte size. D_SetAblock and D_SetGblock fill a descriptor with
 * pointers into the caller's buffer, so that buffer must outlive the descriptor; D_MakeAdata and
 * D_MakeGdata copy what a descriptor points at into a new block. D_CheckAblock walks a raw block
 * and prints what it finds wrong. The remaining functions handle the string map of a block:
 * numbers above dnum_local_base are 1-based positions in it, so an object that moves to another
 * map must be renumbered.
 */
#include "lexicon/record_block.h"

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/dic_object.h"
#include "lexicon/record_errors.h"

namespace {

// Cuts a count to what the descriptor's array can hold and reports the cut. The caller still steps
// over the pairs and indexes by the stored count, so the areas behind them are found even after a
// cut.
int clamp(int n, int max, const char *what)
{
    if (n > max) {
        std::printf("D_SetAblock  too many %s = %d\n", what, n);
        return max;
    }
    return n;
}

}  // namespace

// The stored size counts its own two bytes, so an empty area has size 2. A null pointer gives the
// same 2.
int area_size(const unsigned char *area) { return area ? static_cast<int>(get_len16(area)) : 2; }

// Walks the items, each of which is two bytes, a length byte and that many more bytes. A count of
// 2 with lengths 4 and 1 gives 2 + 7 + 4 = 13. The walk has no limit of its own and relies on the
// stored count and lengths.
int ablock_entry_len(const unsigned char *entry)
{
    int n = static_cast<int>(get_len16(entry));
    int len = 2;
    for (int i = 0; i < n; ++i)
        len += 3 + entry[len + 2];
    return len;
}

const unsigned char *sblock_object(const unsigned char *sblock) { return sblock + 2; }

// An s-block is a two-byte size, an object, one byte with its m-block number, a two-byte count and
// then the c-blocks. With a count of zero, first is still set and points just behind the count.
int sblock_cblocks(const unsigned char *sblock, const unsigned char **first)
{
    const unsigned char *p = sblock + 2 + obj_size(sblock + 2) + 1;
    *first = p + 2;
    return static_cast<int>(get_len16(p));
}

const char *cblock_name(const unsigned char *cblock)
{
    return reinterpret_cast<const char *>(cblock + 1);
}

// A c-block is a flag byte, a zero-terminated name and an object. Nothing stores the name's
// length, so it has to be measured to reach the object.
const unsigned char *cblock_object(const unsigned char *cblock)
{
    return cblock + 1 + std::strlen(cblock_name(cblock)) + 1;
}

// C-blocks have no index, so the next one is found only from the end of this one's object. The
// result may be read as a c-block only while the count from sblock_cblocks is not used up.
const unsigned char *cblock_next(const unsigned char *cblock)
{
    const unsigned char *o = cblock_object(cblock);
    return o + obj_size(o);
}

// Returns 1, or -1 when an offset or area leaves the block. A failure does not set d_errno and
// leaves the descriptor partly filled, so its contents count only after a 1.
int D_SetAblock(AblockDesc *d, const unsigned char *b)
{
    // Blocks without m-blocks return early below; zeroing gives them counts of 0 and a null ldm,
    // which D_SplitLdm takes as an empty map.
    std::memset(d, 0, sizeof *d);
    d->size = static_cast<int>(get_len16(b + 2));
    d->flags = b[1];
    d->key_len = b[4];
    d->key = reinterpret_cast<const char *>(b + 5);
    int size = d->size;
    // Every offset and area must lie inside the block: its readers follow
    // them without looking again.
    auto inside = [size](int at, int len) { return at >= 0 && len >= 0 && at + len <= size; };
    // The key starts at offset 5 and has a terminator that key_len does not count: a key of 3
    // bytes puts the date at 9.
    int p = 5 + d->key_len + 1;
    // Seven bytes are the date (4), the user number (2) and the m-block count (1).
    if (!inside(p, 7))
        return -1;
    d->date = get_be32(b + p);
    d->user_id = static_cast<int>(get_len16(b + p + 4));
    d->mnum = b[p + 6];
    p += 7;
    // A block without m-blocks has no pairs, entry table, s-blocks or string map: the priority
    // area follows the count directly.
    if (d->mnum == 0) {
        d->prty = b + p;
        return inside(p, 2) && inside(p, area_size(b + p)) ? 1 : -1;
    }
    int mnum = clamp(d->mnum, ablock_mblocks_max, "m-blocks");
    // The extra byte is the pair count read further down. The later tests also ask for the bytes
    // of the next count or size, so each is known to be inside before it is read.
    if (!inside(p, 2 * d->mnum + 1))
        return -1;
    for (int i = 0; i < mnum; ++i) {
        int at = static_cast<int>(get_len16(b + p + 2 * i));
        if (!inside(at, 2))
            return -1;
        d->mblock[i] = b + at;
    }
    // This step must use the stored count, so it comes before the clamped one replaces it. With 20
    // stored and a limit of 16, p moves 40 bytes and the descriptor keeps 16.
    p += 2 * d->mnum;
    d->mnum = mnum;
    int pnum = b[p++];
    d->pnum = clamp(pnum, ablock_pairs_max, "setuzoku-bango pairs");
    if (!inside(p, 4 * pnum + 2))
        return -1;
    for (int i = 0; i < d->pnum; ++i)
        d->pairs[i] = get_be32(b + p + 4 * i);
    p += 4 * pnum;
    int table = static_cast<int>(get_len16(b + p));
    // The table's size includes its own two bytes, so 2 means no entries and not even a count
    // byte. The two bytes added in the range test are the s-block count behind the table.
    if (table < 2 || !inside(p, table + 2))
        return -1;
    if (table > 2) {
        int entnum = b[p + 2];
        d->entnum = clamp(entnum, ablock_entries_max, "entries");
        if (3 + 2 * d->entnum > table)
            return -1;
        for (int i = 0; i < d->entnum; ++i) {
            int at = static_cast<int>(get_len16(b + p + 3 + 2 * i));
            // Entry offsets count from the start of the block, not of the table, but must still
            // land within the table.
            if (at < p || !inside(at, 2) || at + 2 > p + table)
                return -1;
            d->entry[i] = b + at;
        }
    }
    p += table;
    int snum = static_cast<int>(get_len16(b + p));
    d->snum = clamp(snum, ablock_sblocks_max, "s-blocks");
    // Two bytes for the count, two for each index slot and two for the size of the string map that
    // follows.
    if (!inside(p, 2 + 2 * snum + 2))
        return -1;
    for (int i = 0; i < d->snum; ++i) {
        int at = static_cast<int>(get_len16(b + p + 2 + 2 * i));
        if (!inside(at, 2) || !inside(at, static_cast<int>(get_len16(b + at))))
            return -1;
        d->sblock[i] = b + at;
    }
    p += 2 + 2 * snum;
    d->ldm = b + p;
    if (!inside(p, area_size(b + p)) || area_size(b + p) < 2)
        return -1;
    p += area_size(b + p);
    d->prty = b + p;
    return inside(p, 2) && inside(p, area_size(b + p)) ? 1 : -1;
}

// Fills the descriptor from a G-block. There are no offsets in this layout: each part is found
// from the size of the one before, so the parts have to be read in this order. Returns -1, without
// setting d_errno, when a part would start too close to the end.
int D_SetGblock(GblockDesc *d, const unsigned char *b)
{
    std::memset(d, 0, sizeof *d);
    d->size = static_cast<int>(get_len16(b + 2));
    d->flags = b[1];
    d->name_len = b[4];
    d->name = reinterpret_cast<const char *>(b + 5);
    int p = 5 + d->name_len + 1;
    if (p + 6 + 2 > d->size)
        return -1;
    d->date = get_be32(b + p);
    d->user_id = static_cast<int>(get_len16(b + p + 4));
    p += 6;
    d->ldm = b + p;
    p += area_size(b + p);
    if (p + 2 > d->size)
        return -1;
    d->second = b + p;
    p += area_size(b + p);
    if (p + 2 > d->size)
        return -1;
    int gnum = static_cast<int>(get_len16(b + p));
    p += 2;
    if (gnum > gblock_objects_max) {
        std::printf("D_SetGblock  too many g-blocks = %d\n", gnum);
        gnum = gblock_objects_max;
    }
    d->gnum = gnum;
    for (int i = 0; i < gnum; ++i) {
        if (p + 2 > d->size)
            return -1;
        d->gobj[i] = b + p;
        p += obj_size(b + p);
    }
    // The flag bit is the only sign that this optional last area exists; D_MakeGdata keeps the bit
    // in step with the pointer.
    if (d->flags & gflag_cparea) {
        if (p + 2 > d->size)
            return -1;
        d->cparea = b + p;
        p += area_size(b + p);
    }
    // The last two bytes of a block repeat its size, so the parts must end at size - 2 or earlier.
    return p <= d->size - 2 ? 1 : -1;
}

// Writes the descriptor as a new A-block and returns its length, or -1 with d_errno set. The key
// length comes from the string itself, not from key_len. A descriptor filled by D_SetAblock still
// points into its source block, so out must be a different buffer or areas would be overwritten
// before they are copied.
int D_MakeAdata(const AblockDesc *d, unsigned char *out, int cap)
{
    BlockWriter w{out, cap, 0, true};
    int klen = static_cast<int>(std::strlen(d->key));
    w.u8('A');
    w.u8(d->flags);
    // Holds the place of the block size, which is known only at the end.
    w.u16(0);
    w.u8(klen);
    w.bytes(d->key, klen + 1);
    w.u32(d->date);
    w.u16(d->user_id);
    int mnum = d->mnum;
    if (mnum > ablock_mblocks_max) {
        std::printf("D_MakeAdata  too many m-blocks = %d\n", mnum);
        mnum = ablock_mblocks_max;
    }
    w.u8(mnum);
    if (mnum == 0) {
        w.area(d->prty);
    } else {
        int pnum = d->pnum, entnum = d->entnum, snum = d->snum;
        if (pnum > ablock_pairs_max) {
            std::printf("D_MakeAdata  too many setuzoku-bango pairs = %d\n", pnum);
            pnum = ablock_pairs_max;
        }
        if (entnum > ablock_entries_max) {
            std::printf("D_MakeAdata  too many entries = %d\n", entnum);
            entnum = ablock_entries_max;
        }
        if (snum > ablock_sblocks_max) {
            std::printf("D_MakeAdata  too many s-blocks = %d\n", snum);
            snum = ablock_sblocks_max;
        }
        // The index is written as zeros first, because the position of each m-block is known only
        // when it is written; the loops at the end patch the real offsets in.
        int mindex = w.pos;
        for (int i = 0; i < mnum; ++i)
            w.u16(0);
        w.u8(pnum);
        for (int i = 0; i < pnum; ++i)
            w.u32(d->pairs[i]);
        // entry table
        int table = w.pos;
        w.u16(0);
        // Without entries the count byte is left out too, and the table is just its size, 2.
        if (entnum > 0) {
            w.u8(entnum);
            int eindex = w.pos;
            for (int i = 0; i < entnum; ++i)
                w.u16(0);
            for (int i = 0; i < entnum; ++i) {
                w.patch16(eindex + 2 * i, w.pos);
                w.bytes(d->entry[i], ablock_entry_len(d->entry[i]));
            }
        }
        // The size covers the size field itself: a table begun at 30 and ended at 50 stores 20.
        w.patch16(table, w.pos - table);
        w.u16(snum);
        int sindex = w.pos;
        for (int i = 0; i < snum; ++i)
            w.u16(0);
        w.area(d->ldm);
        w.area(d->prty);
        // The bodies go out without gaps in index order, m-blocks before s-blocks. D_CheckAblock
        // rejects a block in which a start differs from the end of the body before it.
        for (int i = 0; i < mnum; ++i) {
            w.patch16(mindex + 2 * i, w.pos);
            w.area(d->mblock[i]);
        }
        for (int i = 0; i < snum; ++i) {
            w.patch16(sindex + 2 * i, w.pos);
            w.area(d->sblock[i]);
        }
    }
    // The size is stored at both ends and includes this last field. If the parts end at 40, 42 is
    // written here, the position becomes 42, and the same number is patched in at offset 2.
    w.u16(w.pos + 2);
    w.patch16(2, w.pos);
    // The writer's flag is tested once, after everything, so the single writes need no tests of
    // their own.
    if (!w.ok) {
        d_errno = err_buffer;
        return -1;
    }
    return w.pos;
}

// The G-block counterpart of D_MakeAdata, with the same return values and the same need for a
// separate output buffer. It needs no index, since its parts are read one after another.
int D_MakeGdata(const GblockDesc *d, unsigned char *out, int cap)
{
    BlockWriter w{out, cap, 0, true};
    int nlen = static_cast<int>(std::strlen(d->name));
    // The flag follows the pointer and not the old flag byte, so adding or dropping cparea in a
    // descriptor is enough to change the layout.
    int flags = d->cparea ? (d->flags | gflag_cparea) : (d->flags & ~gflag_cparea);
    w.u8('G');
    w.u8(flags);
    w.u16(0);
    w.u8(nlen);
    w.bytes(d->name, nlen + 1);
    w.u32(d->date);
    w.u16(d->user_id);
    w.area(d->ldm);
    w.area(d->second);
    int gnum = d->gnum;
    if (gnum > gblock_objects_max) {
        std::printf("D_MakeGdata  too many g-blocks = %d\n", gnum);
        gnum = gblock_objects_max;
    }
    w.u16(gnum);
    for (int i = 0; i < gnum; ++i)
        w.area(d->gobj[i]);
    if (d->cparea)
        w.area(d->cparea);
    w.u16(w.pos + 2);
    w.patch16(2, w.pos);
    if (!w.ok) {
        d_errno = err_buffer;
        return -1;
    }
    return w.pos;
}

namespace {

// Gives the failures of D_CheckAblock one error code and return value. D_CheckSblock does not use
// it; its caller does.
int fail_check()
{
    d_errno = err_bad_data;
    return -1;
}

}  // namespace

// Checks one s-block of the given size and returns 1 or -1 without setting d_errno. The size must
// be at least 7, as the caller ensures, so that the object's size can be read. An m-block number
// outside mnum is printed but does not fail the check.
int D_CheckSblock(const unsigned char *s, int size, int mnum)
{
    int osize = obj_size(s + 2);
    if (2 + osize + 3 > size) {
        std::printf("S-block size error   S-block size = %d(0x%04x)  s-block size = %d(0x%04x)\n",
                    size, size, osize, osize);
        return -1;
    }
    if (D_CheckObject(s + 2) < 0) {
        std::printf("error   s-block object format\n");
        return -1;
    }
    int p = 2 + osize;
    if (s[p] >= mnum)
        std::printf("m-block no. = %d\n", s[p]);
    int n = static_cast<int>(get_len16(s + p + 1));
    p += 3;
    for (int i = 0; i < n; ++i) {
        int start = p;
        int q = p + 1;
        while (q < size && s[q])
            ++q;
        // q stands on the name's terminator; the two bytes after it, the size of the object, must
        // also be inside before they are read.
        if (q >= size || q + 3 > size) {
            std::printf(
                "S-block size error   S-block size = %d(0x%04x)  cpname(%d) start = %d(0x%04x)  "
                "cpname = %s\n",
                size, size, i, start, start, "");
            std::printf("      c-block no. = %d\n", i);
            return -1;
        }
        p = q + 1;
        int csize = obj_size(s + p);
        if (p + csize > size) {
            char sz[16];
            std::snprintf(sz, sizeof sz, "%d", csize);
            std::printf(
                "S-block size error   S-block size = %d(0x%04x)  c-block[%d] start = %d(0x%04x)  "
                "c-block[%d] size = %s\n",
                size, size, i, p, p, i, sz);
            return -1;
        }
        if (D_CheckObject(s + p) < 0) {
            std::printf("error   c-block object format   c-block no. = %d\n", i);
            return -1;
        }
        p += csize;
    }
    // The last c-block has to end exactly at the stated size; leftover bytes fail as well.
    return p == size ? 1 : -1;
}

// Walks a raw block from front to back, with p as the end of what has been accepted so far. Each
// range is tested before it is read. Some findings are only printed and the walk goes on; the
// others end it with -1 and err_bad_data. lang is the first byte the key must have.
int D_CheckAblock(const unsigned char *b, int lang)
{
    if (b[0] != 'A') {
        std::printf("error   block descriptor = %c(0x%02x)\n", b[0], b[0]);
        return fail_check();
    }
    if (b[1] & 0x0F)
        std::printf("edit informatio = %c(0x%02x)\n", b[1], b[1]);
    int size = static_cast<int>(get_len16(b + 2));
    if (size < 7)
        return fail_check();
    int last = static_cast<int>(get_len16(b + size - 2));
    if (last != size) {
        std::printf("A-block size error   first = %d(0x%04x)  last = %d(0x%04x)\n", size, size,
                    last, last);
        // When the two sizes differ, the smaller one is used: 120 in front and 100 at the end are
        // checked as 100. This keeps the walk within both.
        if (last < size)
            size = last;
        std::printf("     assumed   size = %d(0x%04x)\n", size, size);
        if (size < 7)
            return fail_check();
    }
    int k = b[4];
    if (b[5] != lang) {
        std::printf("error   key descriptor = %c(0x%02x)\n", b[5], b[5]);
        return fail_check();
    }
    // The search for the terminator stops at the block's end, so a key without one is still
    // measured and can be printed.
    int real = static_cast<int>(
        strnlen(reinterpret_cast<const char *>(b + 5), static_cast<size_t>(size - 5)));
    bool past = 5 + k + 1 > size;
    if (past || real != k) {
        std::printf("error   key length   key = %.*s  length = %d  real length = %d\n", real,
                    reinterpret_cast<const char *>(b + 5), k, real);
        if (past)
            std::printf("error   A-block size = %d(0x%04x)  key start = %d(0x%04x)  key length = "
                        "%d(0x%04x)\n",
                        size, size, 5, 5, k, k);
        return fail_check();
    }
    int p = 5 + k + 1;
    if (p + 4 > size) {
        std::printf("A-block size error   A-block size = %d(0x%04x)  date start = %d(0x%04x)\n",
                    size, size, p, p);
        return fail_check();
    }
    if (p + 6 > size) {
        std::printf("A-block size error   A-block size = %d(0x%04x)  user-ID start = %d(0x%04x)\n",
                    size, size, p + 4, p + 4);
        return fail_check();
    }
    p += 6;
    int mnum = p < size ? b[p] : 0;
    ++p;
    // The short form ends with the priority area, which must leave room for the closing size.
    if (mnum == 0) {
        if (p + 2 > size || p + area_size(b + p) > size - 2) {
            std::printf("error   A-block size = %d(0x%04x)  m-block index start = %d(0x%04x)  "
                        "m-block index "
                        "length = %d(0x%04x)\n",
                        size, size, p, p, 2, 2);
            return fail_check();
        }
        return 1;
    }
    if (mnum > ablock_mblocks_max) {
        std::printf("too many m-blocks   mnum = %d\n", mnum);
        std::printf("     assumed   mnum = 16\n");
    }
    // Only this many m-blocks are followed, while the stored mnum still decides how far p moves
    // over the index.
    int mcount = mnum > ablock_mblocks_max ? ablock_mblocks_max : mnum;
    if (p + 2 * mnum > size) {
        std::printf(
            "error   A-block size = %d(0x%04x)  m-block index start = %d(0x%04x)  m-block num = "
            "%d(0x%04x)\n",
            size, size, p, p, mnum, mnum);
        return fail_check();
    }
    int mindex = p;
    p += 2 * mnum;
    int pnum = p < size ? b[p] : 0;
    if (pnum > ablock_pairs_max) {
        std::printf("too many setuzoku-bango pairs   pnum = %d\n", pnum);
        std::printf("     assumed   pnum = 128\n");
    }
    if (p + 1 + 4 * pnum > size) {
        std::printf("error   A-block size = %d(0x%04x)  setuzoku-bango start = %d(0x%04x)  "
                    "setuzoku-pair num = "
                    "%d(0x%04x)\n",
                    size, size, p, p, pnum, pnum);
        return fail_check();
    }
    p += 1 + 4 * pnum;
    int table = p;
    int tsize = p + 2 <= size ? static_cast<int>(get_len16(b + p)) : 0;
    if (p + 2 > size || tsize < 2 || p + tsize > size) {
        std::printf(
            "error   A-block size = %d(0x%04x)  entry table start = %d(0x%04x)  entry table size = "
            "%d(0x%04x)\n",
            size, size, p, p, tsize, tsize);
        return fail_check();
    }
    int tend = table + tsize;
    if (tsize > 2) {
        int entnum = b[table + 2];
        if (entnum > ablock_entries_max) {
            std::printf("too many entries   entnum = %d\n", entnum);
            std::printf("     assumed   entnum = 128\n");
            entnum = ablock_entries_max;
        }
        // A table may also carry a count byte of zero, and is then 3 bytes long.
        if (entnum == 0) {
            if (tsize != 3) {
                std::printf("error   entry table size error = %d(0x%04x)\n", tsize, tsize);
                return fail_check();
            }
        } else {
            int ix = table + 3;
            if (ix + 2 * entnum > tend) {
                std::printf("error   A-block size = %d(0x%04x)  entry table index start = "
                            "%d(0x%04x)  entry num "
                            "= %d(0x%04x)\n",
                            size, size, ix, ix, entnum, entnum);
                return fail_check();
            }
            // Entries must be packed: the first starts right behind the index and each later one
            // where the one before ended. With the index at 50 and 3 entries, the first start must
            // be 56.
            int expect = ix + 2 * entnum;
            for (int i = 0; i < entnum; ++i) {
                int start = static_cast<int>(get_len16(b + ix + 2 * i));
                if (start != expect) {
                    std::printf(
                        "error   entry[%d] end = %d(0x%04x)  entry[%d] start = %d(0x%04x)\n", i - 1,
                        expect, expect, i, start, start);
                    return fail_check();
                }
                if (start + 2 > tend)
                    return fail_check();
                int n = static_cast<int>(get_len16(b + start));
                int q = start + 2;
                // When an item's length byte would lie past the table, 3 is added without reading
                // it. That puts q beyond tend, which ends the loop and fails the test below.
                for (int j = 0; j < n && q <= tend; ++j)
                    q += q + 3 <= tend ? 3 + b[q + 2] : 3;
                if (q > tend) {
                    if (i == entnum - 1)
                        std::printf("error   entry[%d](last) end = %d(0x%04x)  entry table end = "
                                    "%d(0x%04x)\n",
                                    i, q, q, tend, tend);
                    else
                        std::printf(
                            "error   entry[%d] end = %d(0x%04x)  entry[%d] start = %d(0x%04x)\n", i,
                            q, q, i + 1, static_cast<int>(get_len16(b + ix + 2 * i + 2)),
                            static_cast<int>(get_len16(b + ix + 2 * i + 2)));
                    return fail_check();
                }
                expect = q;
            }
            if (expect != tend) {
                std::printf(
                    "error   entry[%d](last) end = %d(0x%04x)  entry table end = %d(0x%04x)\n",
                    entnum - 1, expect, expect, tend, tend);
                return fail_check();
            }
        }
    }
    p = tend;
    int snum = p + 2 <= size ? static_cast<int>(get_len16(b + p)) : 0;
    if (snum > ablock_sblocks_max) {
        std::printf("too many s-blocks   snum = %d\n", snum);
        std::printf("     assumed   snum = 256\n");
    }
    if (p + 2 + 2 * snum > size) {
        std::printf(
            "error   A-block size = %d(0x%04x)  s-block index start = %d(0x%04x)  s-block num = "
            "%d(0x%04x)\n",
            size, size, p, p, snum, snum);
        return fail_check();
    }
    int sindex = p + 2;
    p += 2 + 2 * snum;
    int lsize = p + 2 <= size ? area_size(b + p) : 0;
    if (p + 2 > size || lsize < 2 || p + lsize > size) {
        std::printf("error   A-block size = %d(0x%04x)  local data map start = %d(0x%04x)  local "
                    "data map size = "
                    "%d(0x%04x)\n",
                    size, size, p, p, lsize, lsize);
        return fail_check();
    }
    p += lsize;
    int psize = p + 2 <= size ? area_size(b + p) : 0;
    if (p + 2 > size || psize < 2 || p + psize > size) {
        std::printf(
            "error   A-block size = %d(0x%04x)  priority information start = %d(0x%04x)  priority "
            "information size = %d(0x%04x)\n",
            size, size, p, p, psize, psize);
        return fail_check();
    }
    p += psize;
    int scount = snum > ablock_sblocks_max ? ablock_sblocks_max : snum;
    for (int i = 0; i < mcount; ++i) {
        int start = static_cast<int>(get_len16(b + mindex + 2 * i));
        if (start + 2 > size) {
            std::printf("error   A-block size = %d(0x%04x)  m-block[%d] start = %d(0x%04x)\n", size,
                        size, i, start, start);
            return fail_check();
        }
        // p is first the end of the priority area and then the end of the previous m-block, so
        // gaps, overlaps and a changed order are all rejected.
        if (start != p) {
            if (i == 0)
                std::printf(
                    "error   m-block[%d] end = %d(0x%04x)  m-block[%d] start = %d(0x%04x)\n", -1, p,
                    p, i, start, start);
            else
                std::printf(
                    "error   m-block[%d] end = %d(0x%04x)  m-block[%d] start = %d(0x%04x)\n", i - 1,
                    p, p, i, start, start);
            return fail_check();
        }
        if (start + obj_size(b + start) > size || D_CheckObject(b + start) < 0) {
            std::printf("m-block object format error   m-block no. = %d\n", i);
            return fail_check();
        }
        p = start + obj_size(b + start);
    }
    for (int i = 0; i < scount; ++i) {
        int start = static_cast<int>(get_len16(b + sindex + 2 * i));
        if (start + 2 > size) {
            std::printf("error   A-block size = %d(0x%04x)  s-block[%d] start = %d(0x%04x)\n", size,
                        size, i, start, start);
            return fail_check();
        }
        if (start != p) {
            if (i == 0)
                std::printf("error   m-block[%d] end = %d(0x%04x)  s-block[0] start = %d(0x%04x)\n",
                            mcount - 1, p, p, start, start);
            else
                std::printf(
                    "error   s-block[%d] end = %d(0x%04x)  s-block[%d] start = %d(0x%04x)\n", i - 1,
                    p, p, i, start, start);
            return fail_check();
        }
        int ssize = static_cast<int>(get_len16(b + start));
        // The smallest s-block is its size (2), an object that is only a size (2), and the m-block
        // number with the c-block count (3).
        if (ssize < 2 + 2 + 3 || start + ssize > size - 2 ||
            D_CheckSblock(b + start, ssize, mcount) < 0) {
            std::printf("      s-block no. = %d\n", i);
            return fail_check();
        }
        p = start + ssize;
    }
    // Only the closing two-byte size may remain after the last s-block.
    if (p != size - 2) {
        std::printf("error   s-block[%d](last) end = %d(0x%04x)  A-block end (-2) = %d(0x%04x)\n",
                    scount - 1, p, p, size - 2, size - 2);
        return fail_check();
    }
    return 1;
}

// Lists the strings of a map from list[1] on, so that list[i] belongs to the number
// dnum_local_base + i. list[0] is not set, and the array needs max + 1 places. The pointers lead
// into ldm. A map of size 8 holding "ab" and "cd" gives offsets 2 and 5 and returns 2.
int D_SplitLdm(const unsigned char *ldm, const char **list, int max)
{
    if (!ldm)
        return 0;
    int size = area_size(ldm);
    int n = 0;
    int p = 2;
    while (p < size && n < max) {
        list[++n] = reinterpret_cast<const char *>(ldm + p);
        while (p < size && ldm[p])
            ++p;
        ++p;
    }
    return n;
}

// Returns the 1-based position of text, appending it if it is not there yet. With "ab" and "cd" in
// a map of size 8, "cd" returns 2, while "efg" is stored at offset 8, makes the size 12 and
// returns 3. The map must already hold its size, 2 when empty.
int D_LdmAdd(unsigned char *ldm, int cap, const char *text)
{
    int size = area_size(ldm);
    int p = 2, i = 1;
    while (p < size) {
        if (std::strcmp(reinterpret_cast<const char *>(ldm + p), text) == 0)
            return i;
        p += static_cast<int>(std::strlen(reinterpret_cast<const char *>(ldm + p))) + 1;
        ++i;
    }
    int n = static_cast<int>(std::strlen(text)) + 1;
    // The second limit is the largest size two bytes can hold. On failure the map is unchanged.
    if (size + n > cap || size + n > 0xFFFF)
        return -1;
    std::memcpy(ldm + size, text, static_cast<size_t>(n));
    put_be16(size + n, ldm);
    return i;
}

// Copies an object to out and changes its local numbers from the old map to the new one, adding
// strings as needed. Numbers have a fixed width, so the object keeps its size. If "x" is string 3
// in the old map and 1 in the new, base + 3 becomes base + 1. After a failure, out may be half
// changed and new_ldm may have gained strings.
int D_RemapLdm(const unsigned char *obj, const unsigned char *old_ldm, unsigned char *new_ldm,
               int ldm_cap, unsigned char *out, int cap)
{
    int size = obj_size(obj);
    if (size > cap)
        return -1;
    std::memcpy(out, obj, static_cast<size_t>(size));
    // The copy is parsed, not the source, so the field pointers lead into out and can be written
    // through.
    ObjTree t;
    if (obj_parse(out, &t) < 0)
        return -1;
    // The static array is shared by all calls, so two of them must not run at the same time.
    static const char *strings[ldm_strings_max + 1];
    int n = D_SplitLdm(old_ldm, strings, ldm_strings_max);
    auto remap = [&](unsigned char *at) {
        int v = static_cast<int>(get_len16(at));
        // Numbers up to the base do not refer to the map, and 0xFFFF is also passed through
        // unchanged.
        if (v <= dnum_local_base || v == 0xFFFF)
            return true;
        int i = v - dnum_local_base;
        if (i > n)
            return true;  // a number the old map lacks stays as it is
        int j = D_LdmAdd(new_ldm, ldm_cap, strings[i]);
        if (j < 0)
            return false;
        put_be16(dnum_local_base + j, at);
        return true;
    };
    for (int f = 0; f < t.count; ++f) {
        unsigned char *field = const_cast<unsigned char *>(t.fields[f].values);
        // the field's own number lies before its link bytes
        unsigned char *num = field - 1 - (t.fields[f].child >= 0 ? 1 : 0) - 2;
        if (!remap(num))
            return -1;
        for (int k = 0; k < t.fields[f].nvalues; ++k)
            if (!remap(field + 2 * k))
                return -1;
    }
    return 1;
}

// Collects the c-block names in block order as keys with a leading "c", split by the link bit. A
// name that occurs twice gets two slots. max applies to each list by itself; when one is full the
// result is -1 and both lists keep what they have. The numbers stay 0 until D_AddCPNames sets
// them.
int D_ListCPKeys(const AblockDesc *d, int *n_own, CPKeySlot *own, int *n_link, CPKeySlot *link,
                 int max)
{
    *n_own = 0;
    *n_link = 0;
    for (int s = 0; s < d->snum; ++s) {
        const unsigned char *c;
        int n = sblock_cblocks(d->sblock[s], &c);
        for (int i = 0; i < n; ++i, c = cblock_next(c)) {
            bool is_link = (c[0] & cblock_link) != 0;
            int *count = is_link ? n_link : n_own;
            CPKeySlot *list = is_link ? link : own;
            if (*count >= max)
                return -1;
            CPKeySlot &slot = list[(*count)++];
            // A name too long for the slot is cut, and the cut key is what later goes into the
            // map.
            std::snprintf(slot.key, sizeof slot.key, "c%s", cblock_name(c));
            slot.number = 0;
        }
    }
    return 1;
}

// Enters the keys from D_ListCPKeys into the map and stores their numbers in the slots. Own keys
// go first, so new ones get lower numbers than new link keys. Equal keys share one number, because
// D_LdmAdd finds the first. If the map is full, the slots already done keep their numbers and
// strings.
int D_AddCPNames(unsigned char *ldm, int cap, int n_own, CPKeySlot *own, int n_link,
                 CPKeySlot *link)
{
    for (int pass = 0; pass < 2; ++pass) {
        int n = pass == 0 ? n_own : n_link;
        CPKeySlot *list = pass == 0 ? own : link;
        for (int i = 0; i < n; ++i) {
            int j = D_LdmAdd(ldm, cap, list[i].key);
            if (j < 0) {
                d_errno = err_buffer;
                return -1;
            }
            list[i].number = dnum_local_base + j;
        }
    }
    return 1;
}
