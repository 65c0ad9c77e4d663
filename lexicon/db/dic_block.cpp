/*
 * Keeps variable-length blocks in the dictionary's data file and lends out fixed-size buffers for
 * reading them. A block starts with a letter, holds its size in bytes 2 and 3 and again in its
 * last two bytes, and takes up whole units of dic_unit bytes. The public write functions run a
 * static body between dic_begin and dic_end; a new block goes at the offset in ctl_end, which then
 * moves past it. Space given up becomes one-unit 'F' blocks, so a walk by block size from
 * ctl_start to ctl_end stays in step. D_WriteG also keeps an index entry pointing at its block.
 */
#include "lexicon/db/dic_block.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_journal.h"

// lent[i] is true while bufs[i] is out with a caller; buffers taken from the heap are not recorded
// here.
static struct {
    unsigned char bufs[datasz_static][datasz];
    bool lent[datasz_static];
} blocks;

static int fail(int code)
{
    d_errno = code;
    return -1;
}

// Falls back on the heap once the pool is lent out, and returns null after a warning if that fails
// too. Nothing is cleared, so a pool buffer still holds its last user's bytes.
unsigned char *alloc_datasz()
{
    for (int i = 0; i < datasz_static; i++)
        if (!blocks.lent[i]) {
            blocks.lent[i] = true;
            return blocks.bufs[i];
        }
    auto *p = static_cast<unsigned char *>(std::malloc(datasz));
    if (!p)
        dict_warning_box("メモリの取得に失敗しました。");
    return p;
}

void free_datasz(unsigned char *buf)
{
    if (!buf) {
        dict_warning_box("free_datasz error NULL");
        return;
    }
    // The address alone tells a pool buffer from a heap one, so buf must be exactly the pointer
    // alloc_datasz returned.
    for (int i = 0; i < datasz_static; i++)
        if (buf == blocks.bufs[i]) {
            if (!blocks.lent[i])
                dict_warning_box("free_datasz error");
            blocks.lent[i] = false;
            return;
        }
    std::free(buf);
}

// Takes back the whole pool whoever holds it. Pool pointers obtained earlier must not be used
// afterwards, since alloc_datasz may lend the same memory again; heap buffers are unaffected.
void datasz_reset()
{
    for (bool &l : blocks.lent)
        l = false;
}

int D_ReadBlock(DicHandle *h, uint32_t addr, void *buf, int size)
{
    DicRead reading(h);
    if (!h)
        return fail(DERR_HANDLE);
    // The first read fetches a whole unit, even for a shorter block.
    if (size < dic_unit)
        return fail(DERR_BUFFER);
    unsigned char *b = static_cast<unsigned char *>(buf);
    if (dic_pread(h, h->dt_fd, b, dic_unit, addr, DERR_DT_READ) < 0)
        return -1;
    int bsize = static_cast<int>(get_len16(b + 2));
    // With a size below 4 the trailer would begin before the size word.
    if (bsize < 4)
        return fail(DERR_DATA_SIZE);
    if (bsize <= dic_unit) {
        if (static_cast<int>(get_len16(b + bsize - 2)) != bsize)
            return fail(DERR_DATA_SIZE);
        return bsize;
    }
    // The negated size tells the caller how large a buffer to retry with; at 4 or more it cannot
    // be confused with the plain -1.
    if (bsize > size) {
        d_errno = DERR_BUFFER;
        return -bsize;
    }
    if (dic_pread(h, h->dt_fd, b + dic_unit, static_cast<size_t>(bsize - dic_unit), addr + dic_unit,
                  DERR_DT_READ) < 0)
        return -1;
    if (static_cast<int>(get_len16(b + bsize - 2)) != bsize)
        return fail(DERR_DATA_SIZE);
    return bsize;
}

// Rounds up: dic_unit bytes take one unit, dic_unit + 1 take two.
static int units(int len) { return (len + dic_unit - 1) / dic_unit; }

// A block handed in for writing carries its own size at both ends.
static int check_block(const void *block, int len)
{
    const unsigned char *b = static_cast<const unsigned char *>(block);
    // Six bytes are the least that keep the size word and the trailer apart, and 0xFFFF is the
    // most a 16-bit size can say.
    if (len < 6 || len > 0xFFFF || static_cast<int>(get_len16(b + 2)) != len ||
        static_cast<int>(get_len16(b + len - 2)) != len)
        return fail(DERR_DATA_SIZE);
    return 1;
}

// Writes the block and its zero padding to the unit boundary in one call.
static int write_padded(DicHandle *h, uint32_t addr, const void *block, int len)
{
    // Holds the longest block check_block admits, rounded up to a unit. It is shared by all calls,
    // so each one overwrites the last.
    static unsigned char padded[0x10000 + dic_unit];
    int total = units(len) * dic_unit;
    std::memcpy(padded, block, static_cast<size_t>(len));
    std::memset(padded + len, 0, static_cast<size_t>(total - len));
    if (dic_pwrite(h, h->dt_fd, padded, static_cast<size_t>(total), addr, DERR_DT_WRITE) < 0)
        return -1;
    dic_stamp_dt(h);
    return 1;
}

// The size of the block at addr, its size word and trailer agreeing.
static int old_block_size(DicHandle *h, uint32_t addr)
{
    unsigned char *dt = dic_dt_header(h);
    if (addr % dic_unit != 0 || addr < dic_header_size || addr >= get_u32be(dt + ctl_end))
        return fail(DERR_PAGE_OFFSET);
    unsigned char head[4], trailer[2];
    if (dic_pread(h, h->dt_fd, head, 4, addr, DERR_DT_READ) < 0)
        return -1;
    int size = static_cast<int>(get_len16(head + 2));
    // The size word locates the trailer, so six bytes are read however long the block is.
    if (size < 4 || dic_pread(h, h->dt_fd, trailer, 2, addr + static_cast<uint32_t>(size) - 2,
                              DERR_DT_READ) < 0)
        return fail(DERR_DATA_SIZE);
    if (static_cast<int>(get_len16(trailer)) != size)
        return fail(DERR_DATA_SIZE);
    return size;
}

// Turns units first..last-1 of the block at addr into freed units.
static int free_units(DicHandle *h, uint32_t addr, int first, int last)
{
    unsigned char *dt = dic_dt_header(h);
    // Each unit gets its own letter, size and trailer and so reads as a complete block; the bytes
    // between keep their old contents.
    for (int u = first; u < last; u++) {
        uint32_t at = addr + static_cast<uint32_t>(u * dic_unit);
        unsigned char unit[dic_unit];
        if (dic_pread(h, h->dt_fd, unit, dic_unit, at, DERR_DT_READ) < 0)
            return -1;
        unit[0] = 'F';
        unit[1] = 0;
        put_u16be(dic_unit, unit + 2);
        put_u16be(dic_unit, unit + dic_unit - 2);
        if (dic_pwrite(h, h->dt_fd, unit, dic_unit, at, DERR_DT_WRITE) < 0)
            return -1;
        dic_stamp_dt(h);
        // Counts units, not blocks.
        put_u32be(get_u32be(dt + ctl_freed) + 1, dt + ctl_freed);
    }
    return 1;
}

static long appendblock_body(DicHandle *h, const void *block, int len)
{
    if (dic_check_writer(h) < 0 || check_block(block, len) < 0)
        return -1;
    unsigned char *dt = dic_dt_header(h);
    uint32_t end = get_u32be(dt + ctl_end);
    if (end % dic_unit != 0)
        return fail(DERR_DT_SIZE);
    if (write_padded(h, end, block, len) < 0)
        return -1;
    // Moved only after the write succeeded, so a failed one leaves the end where it was. The old
    // end is the new block's address.
    put_u32be(end + static_cast<uint32_t>(units(len) * dic_unit), dt + ctl_end);
    return end;
}

static int writeblockinplace_body(DicHandle *h, uint32_t addr, const void *block, int len)
{
    if (dic_check_writer(h) < 0 || check_block(block, len) < 0)
        return -1;
    int old = old_block_size(h, addr);
    if (old < 0)
        return -1;
    int nu = units(len), ou = units(old);
    // D_RewriteBlock relies on this code to tell a lack of room from other failures.
    if (ou < nu)
        return fail(DERR_PAGE_SIZE);
    if (write_padded(h, addr, block, len) < 0)
        return -1;
    // A one-unit block written over a three-unit one frees units 1 and 2; with equal counts
    // nothing is freed.
    return free_units(h, addr, nu, ou);
}

static long rewriteblock_body(DicHandle *h, uint32_t addr, const void *block, int len)
{
    if (D_WriteBlockInPlace(h, addr, block, len) == 1)
        return addr;
    if (d_errno != DERR_PAGE_SIZE)
        return -1;
    // Lack of room is expected here, so its code is cleared before the block is appended
    // elsewhere.
    d_errno = 0;
    long at = D_AppendBlock(h, block, len);
    if (at < 0)
        return -1;
    // The old block is given up only once the new copy has been written.
    D_FreeBlock(h, addr);
    return at;
}

static int freeblock_body(DicHandle *h, uint32_t addr)
{
    if (dic_check_writer(h) < 0)
        return -1;
    int old = old_block_size(h, addr);
    if (old < 0 || free_units(h, addr, 0, units(old)) < 0)
        return -1;
    return D_WriteCtl(h);
}

static int writeg_body(DicHandle *h, const char *cp_key, const void *block, int len)
{
    if (static_cast<const unsigned char *>(block)[0] != 'G')
        return fail(DERR_DATA_TYPE);
    unsigned char data[bt_page_size];
    int n = D_SearchKey(h, cp_key, data, sizeof data);
    if (n < 0)
        return -1;
    if (n == 0) {
        // The block is written before the key that points at it.
        long at = D_AppendBlock(h, block, len);
        if (at < 0)
            return -1;
        unsigned char a[4];
        put_u32be(static_cast<uint32_t>(at), a);
        return D_BtInsert(h, cp_key, a, 4);
    }
    // An entry that points at a block is exactly a 4-byte big-endian address.
    if (n != 4)
        return fail(DERR_CP_LEAF);
    uint32_t old = get_u32be(data);
    long at = D_RewriteBlock(h, old, block, len);
    if (at < 0) {
        std::printf("D_WriteG error d_errno = %d\n", d_errno);
        return -1;
    }
    // The block kept its place, so the index entry is already right.
    if (static_cast<uint32_t>(at) == old)
        return 1;
    unsigned char a[4];
    put_u32be(static_cast<uint32_t>(at), a);
    return D_BtReplace(h, cp_key, a, 4);
}

int D_CheckBlocks(DicHandle *h, long *count, char *why, int why_size)
{
    DicRead reading(h);
    const unsigned char *dt = dic_dt_header(h);
    uint32_t start = get_u32be(dt + ctl_start), end = get_u32be(dt + ctl_end);
    auto bad = [&](int code, const char *what, uint32_t at) {
        if (why)
            std::snprintf(why, static_cast<size_t>(why_size), "%s (block at %u)", what, at);
        return fail(code);
    };
    if (start % dic_unit != 0 || end % dic_unit != 0)
        return bad(DERR_DT_SIZE, "data end or start off the unit grid", end);
    unsigned char *buf = alloc_datasz();
    if (!buf)
        return fail(DERR_NO_MEMORY);
    long n = 0;
    int r = 1;
    for (uint32_t at = start; at < end;) {
        // A block larger than datasz also comes back negative and is reported as unreadable.
        int size = D_ReadBlock(h, at, buf, datasz);
        if (size < 0) {
            r = bad(d_errno, "unreadable block", at);
            break;
        }
        if (buf[0] != 'A' && buf[0] != 'G' && buf[0] != 'F') {
            r = bad(DERR_DATA_TYPE, "unknown block letter", at);
            break;
        }
        if (buf[0] != 'F')
            n++;
        // A valid size gives at least one unit, so the walk always advances.
        at += static_cast<uint32_t>(units(size) * dic_unit);
    }
    free_datasz(buf);
    // On failure *count is left untouched.
    if (r > 0)
        *count = n;
    return r;
}

// Each block write is one transaction, or a part of the caller's.
long D_AppendBlock(DicHandle *h, const void *block, int len)
{
    dic_begin(h);
    // The body is an argument of dic_end, so it has finished before dic_end starts.
    return dic_end(h, appendblock_body(h, block, len));
}

int D_WriteBlockInPlace(DicHandle *h, uint32_t addr, const void *block, int len)
{
    dic_begin(h);
    return static_cast<int>(dic_end(h, writeblockinplace_body(h, addr, block, len)));
}

long D_RewriteBlock(DicHandle *h, uint32_t addr, const void *block, int len)
{
    dic_begin(h);
    return dic_end(h, rewriteblock_body(h, addr, block, len));
}

int D_FreeBlock(DicHandle *h, uint32_t addr)
{
    dic_begin(h);
    return static_cast<int>(dic_end(h, freeblock_body(h, addr)));
}

int D_WriteG(DicHandle *h, const char *cp_key, const void *block, int len)
{
    // The block write and the index change share this outer pair; the pairs of the D_ block
    // functions called by the body nest inside it.
    dic_begin(h);
    return static_cast<int>(dic_end(h, writeg_body(h, cp_key, block, len)));
}
