/*
 * Stores numbered records as chains of fixed-size blocks in a temporary file whose first part is
 * held in memory. A paged index gives each record's first block; writing reuses the record's old
 * blocks, then free ones, then the file's end, and deleting returns blocks to the free chain.
 * fil_tmp_open comes before the record calls and also empties a store that is already open, and
 * fil_tmp_close removes the file. Beside the records, a small arena holds header items by slot and
 * is packed when it runs full. Errors come back as negative values.
 */
#include "app/temp_store.h"

#include "core/bytes.h"
#include "platform/folders.h"
#include "platform/message_box.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char damaged_text[] = "テンポラリの対訳ファイルは破壊されてしまったので、\r\r\n"
                            "対訳ファイルの保存は行わないでください。\r\r\n"
                            "テンポラリ領域のディスク容量を増やしてやり直してください。";
const char write_failed_text[] = "テンポラリファイル書き込み失敗";

// The first page is static, so it is reset but never freed; the other pages come from malloc as
// the index grows.
int32_t index_page0[store_index_page_entries];

TempStore store = {{0}, -1, 0, 0, 0, -1, {index_page0}, 0, 0};

// The store's first blocks.
unsigned char memory_part[store_memory_bytes];

// Two buffers are lent out without an allocation; get_xbuf2 takes further ones from the heap.
struct WorkBuffers {
    unsigned char buf[2][xbuf_size];
    int in_use[2];
};
WorkBuffers work;

// Items lie in the arena in the order they were stored, and fill marks the end of the used part.
// Emptied or replaced items leave gaps that only a packing, through scratch, wins back.
struct HeaderState {
    int offset[header_slots];  // -1: empty slot
    int length[header_slots];
    int fill;
    unsigned char arena[header_arena_size];
    unsigned char scratch[header_arena_size];
};
// Offset 0 is a real place in the arena, so the slots must be set to -1 before first use, or each
// would seem to hold an item.
HeaderState header = [] {
    HeaderState h{};
    for (int &o : h.offset)
        o = -1;
    return h;
}();

// A block offset the chain may point to: inside the file, on a block boundary.
bool valid_block(int32_t off)
{
    return off >= 0 && off % temp_block_size == 0 && off < store.file_end;
}

// The most blocks a chain can hold: a longer walk is a loop in a damaged file.
int32_t block_limit() { return store.file_end / temp_block_size; }

// Writes len bytes at off, inside one block: in memory below the memory
// part's end, else in the file.  The bytes written, or -1.
ssize_t put_bytes(const unsigned char *p, int len, int32_t off)
{
    if (off + len <= store_memory_bytes) {
        std::memcpy(memory_part + off, p, (size_t)len);
        return len;
    }
    // Set even if the write then fails or is cut short, so that fil_tmp_open empties the file
    // before it is used again.
    store.spilled = 1;
    return pwrite(store.fd, p, (size_t)len, off);
}

// Reads len bytes at off, inside one block; the bytes read, or -1.
ssize_t get_bytes(unsigned char *p, int len, int32_t off)
{
    // The test must match the one in put_bytes, or a block would be read from the place where it
    // was not written.
    if (off + len <= store_memory_bytes) {
        std::memcpy(p, memory_part + off, (size_t)len);
        return len;
    }
    return pread(store.fd, p, (size_t)len, off);
}

int blk_set_next(int32_t off, int32_t next)
{
    // The link is a big-endian offset right behind the block's data, and only these four bytes
    // change.
    unsigned char b[4];
    put_be32((uint32_t)next, b);
    if (put_bytes(b, 4, off + temp_block_data) != 4) {
        warn_box(write_failed_text);
        return store_write_failed;
    }
    return 0;
}

// The block that lengthens a chain: the free chain's first, else a new one
// at the file end.  Its next field is -1.
int32_t take_block()
{
    if (store.free_head == -1) {
        int32_t off = store.file_end;
        // The end moves before anything is written, so that valid_block accepts the new offset
        // when fil_rec_write checks it.
        store.file_end += temp_block_size;
        return off;
    }
    int32_t off = store.free_head;
    if (!valid_block(off))
        return store_read_failed;
    // The following block is checked before free_head moves, so a damaged free chain is reported
    // without being changed.
    int32_t next = fil_blk_next(off);
    if (next != -1 && !valid_block(next))
        return store_read_failed;
    store.free_head = next;
    int r = blk_set_next(off, -1);
    return r < 0 ? r : off;
}

// The last block of the chain from off, or -3 for a damaged chain.
int32_t chain_last(int32_t off)
{
    for (int32_t steps = 0; steps <= block_limit(); ++steps) {
        if (!valid_block(off))
            return store_read_failed;
        int32_t next = fil_blk_next(off);
        if (next == -1)
            return off;
        if (next < 0 || next == off)
            return store_read_failed;
        off = next;
    }
    return store_read_failed;
}

// Puts the chain from first in front of the free chain.
int free_chain(int32_t first)
{
    int32_t last = chain_last(first);
    if (last < 0)
        return last;
    // The last block is linked to the old free chain before free_head moves; if that write fails,
    // the free chain is still as it was.
    int r = blk_set_next(last, store.free_head);
    if (r < 0)
        return r;
    store.free_head = first;
    return 0;
}

// Null means either a number out of range or a page not made yet; fil_idx_get turns both into -1,
// no record.
int32_t *index_entry(int i)
{
    if (i < 0 || i >= store_index_pages * store_index_page_entries)
        return nullptr;
    int32_t *page = store.pages[i / store_index_page_entries];
    return page ? page + i % store_index_page_entries : nullptr;
}

// The length counts its own two bytes and the tag behind them, so 3 is the smallest valid item: 00
// 05, a tag and two data bytes make an item of 5.
int item_length(const unsigned char *p) { return get_be16(p); }

bool tag_listed(int tag, const unsigned char *tags, int ntags)
{
    // Tags are read as signed bytes, so a list byte from 0x80 up could match none; it ends the
    // list.
    for (int k = 0; k < ntags; ++k) {
        if (tags[k] >= 0x80)
            return false;
        if (tags[k] == tag)
            return true;
    }
    return false;
}

}  // namespace

TempStore &temp_store_state() { return store; }

int fil_tmp_open()
{
    // A store that is already open keeps its file and name. When nothing spilled, the file holds
    // no data and needs no cutting.
    if (store.open) {
        // Emptied through the descriptor: the name is never opened again.
        if (store.spilled && ftruncate(store.fd, 0) != 0)
            return -2;
    } else {
        char dir[temp_name_capacity];
        if (temp_dir(dir, sizeof dir) != 1) {
            warn_box("テンポラリディレクトリの取得に失敗しました。");
            return -2;
        }
        // A server that was killed left its store and hand-over files (the
        // user's text) behind: the first store of this run removes them.
        static bool swept = false;
        if (!swept) {
            swept = true;
            temp_sweep_dead(dir, "ZEMBR");
        }
        int fd = temp_file_create(dir, "ZEMBR", store.file_name, sizeof store.file_name);
        if (fd < 0) {
            warn_box("テンポラリファイル名の取得に失敗しました。");
            return -2;
        }
        store.fd = fd;
        // fil_idx_free frees what the page table holds, so the table must have proper values
        // before that call.
        store.pages[0] = index_page0;
        for (int p = 1; p < store_index_pages; ++p)
            store.pages[p] = nullptr;
    }
    fil_idx_free();
    // Old bytes in the memory part are not wiped; with the end at 0, valid_block refuses every
    // offset until blocks are taken again.
    store.file_end = 0;
    store.spilled = 0;
    store.free_head = -1;
    store.count = 0;
    store.content = 0;
    store.open = 1;
    return 0;
}

// A second call finds fd at -1 and open at 0, so it closes and removes nothing again.
int fil_tmp_close()
{
    fil_idx_free();
    if (store.fd >= 0) {
        close(store.fd);
        store.fd = -1;
    }
    if (store.open)
        unlink(store.file_name);
    store.open = 0;
    store.count = 0;
    return 0;
}

int32_t fil_idx_get(int i)
{
    int32_t *e = index_entry(i);
    return e ? *e : -1;
}

int fil_idx_set(int i, int32_t v)
{
    if (i < 0 || i >= store_index_pages * store_index_page_entries)
        return store_no_index;
    int p = i / store_index_page_entries;
    if (!store.pages[p]) {
        // A page is made only for its own first entry, so the index has to grow without gaps; a
        // number further into an absent page is refused.
        if (i % store_index_page_entries != 0)
            return store_no_memory;
        int32_t *page = (int32_t *)std::malloc(sizeof(int32_t) * store_index_page_entries);
        if (!page) {
            warn_box("メモリ取得に失敗しました。");
            return store_no_memory;
        }
        for (int k = 0; k < store_index_page_entries; ++k)
            page[k] = -1;
        store.pages[p] = page;
    }
    store.pages[p][i % store_index_page_entries] = v;
    return 0;
}

// Opens a free place at i. With A, B, C in entries 0 to 2, a call for 1 copies C to 3 and B to 2,
// then sets entry 1 to -1. The search ends even with a full index, as a number past the last entry
// reads as -1, and fil_idx_set then refuses it.
int fil_idx_shift_up(int i)
{
    int j = i;
    while (fil_idx_get(j) != -1)
        ++j;
    // The free place is set first: when its page cannot be had, nothing moved.
    if (j > i) {
        int r = fil_idx_set(j, fil_idx_get(j - 1));
        if (r < 0)
            return r;
        for (int k = j - 1; k > i; --k)
            fil_idx_set(k, fil_idx_get(k - 1));
    }
    // When the page of i does not exist yet, the place already reads as -1, and fil_rec_write
    // makes the page.
    return index_entry(i) ? fil_idx_set(i, -1) : 0;
}

// Entry i is overwritten by the one after it, and so on to the first -1: A, B, C becomes A, C for
// i = 1. The blocks of the lost entry are not freed here, so the caller must know its chain
// beforehand.
int fil_idx_shift_down(int i)
{
    for (int k = i; index_entry(k); ++k) {
        int32_t v = fil_idx_get(k + 1);
        fil_idx_set(k, v);
        if (v == -1)
            break;
    }
    return 0;
}

void fil_idx_free()
{
    for (int32_t &e : index_page0)
        e = -1;
    store.pages[0] = index_page0;
    for (int p = 1; p < store_index_pages; ++p) {
        std::free(store.pages[p]);
        store.pages[p] = nullptr;
    }
}

int fil_blk_write(int32_t off, int32_t next, const unsigned char *data, int len)
{
    if (off < 0)
        return store_no_index;
    if (len < 0 || len > temp_block_data)
        return store_write_failed;
    // The block goes in one write: its data, zeros after a short one, and
    // the next block's offset.
    unsigned char b[temp_block_size];
    if (len > 0)
        std::memcpy(b, data, (size_t)len);
    std::memset(b + len, 0, (size_t)(temp_block_data - len));
    put_be32((uint32_t)next, b + temp_block_data);
    if (put_bytes(b, temp_block_size, off) != temp_block_size)
        return store_write_failed;
    return 0;
}

int32_t fil_blk_next(int32_t off)
{
    unsigned char b[4];
    if (off < 0 || get_bytes(b, 4, off + temp_block_data) != 4)
        return store_no_memory;
    return (int32_t)get_be32(b);
}

// Each buffer must go back through free_xbuf2. Null can come only from the heap, when both fixed
// buffers are lent out.
unsigned char *get_xbuf2()
{
    for (int k = 0; k < 2; ++k) {
        if (!work.in_use[k]) {
            work.in_use[k] = 1;
            return work.buf[k];
        }
    }
    return (unsigned char *)std::malloc(xbuf_size);
}

void free_xbuf2(unsigned char *buf)
{
    // The address tells a lent buffer from a heap one; giving back a fixed buffer that is not in
    // use brings up a box.
    for (int k = 0; k < 2; ++k) {
        if (buf == work.buf[k]) {
            if (!work.in_use[k])
                warn_box("free_xbuf2 error");
            work.in_use[k] = 0;
            return;
        }
    }
    std::free(buf);
}

// The result counts whole blocks, filling zeros included, and is 0 for a record that does not
// exist. Each block adds to n, so a looping chain runs into cap and is reported as a read error.
int fil_rec_read(unsigned char *buf, int cap, int i)
{
    if (i < 0)
        return store_no_index;
    int32_t off = fil_idx_get(i);
    int n = 0;
    while (off != -1) {
        if (!valid_block(off) || n + temp_block_data > cap)
            return store_read_failed;
        // A block and its next offset in one read.
        unsigned char b[temp_block_size];
        ssize_t got = get_bytes(b, temp_block_size, off);
        if (got < temp_block_data) {
            warn_box("1block read error");
            return store_read_failed;
        }
        if (got != temp_block_size) {
            warn_box("next block read error");
            return store_read_failed;
        }
        std::memcpy(buf + n, b, temp_block_data);
        int32_t next = (int32_t)get_be32(b + temp_block_data);
        if (next == off)
            return store_read_failed;
        n += temp_block_data;
        off = next;
    }
    return n;
}

int fil_rec_get(unsigned char *out, int cap, int i)
{
    unsigned char *buf = get_xbuf2();
    if (!buf)
        return store_write_failed;
    int n = fil_rec_read(buf, xbuf_size, i);
    int len = 0;
    // Finds the true length by stepping over the items until the zero length that fil_rec_write
    // puts at the end. Items of 5 and 4 bytes give 5, then 9, and the 0 behind them stops the
    // walk.
    while (n >= 0 && len + 3 <= n) {
        int l = item_length(buf + len);
        if (l < 3 || len + l > n)
            break;
        len += l;
    }
    // When cap is too small, out is left untouched and an error is returned.
    int r = n < 0 ? n : len > cap ? store_bad_number : len;
    if (r > 0)
        std::memcpy(out, buf, len);
    free_xbuf2(buf);
    return r;
}

int fil_rec_write(const unsigned char *data, int i, int len)
{
    if (i < 0)
        return store_no_index;
    if (len < 0 || len > store_record_limit)
        return store_bad_number;
    unsigned char *buf = get_xbuf2();
    if (!buf) {
        warn_box("メモリの取得ができませんでした。");
        return store_write_failed;
    }
    if (len > 0)
        std::memcpy(buf, data, len);
    // The zero length marks the end for fil_rec_get, as the blocks do not tell how much of them is
    // used. A record one byte short of a full block therefore takes two blocks, and an empty one
    // still takes one.
    put_be16(0, buf + len);
    int total = len + 2;

    int r = 0;
    int32_t off = fil_idx_get(i);
    bool old_chain = off != -1;  // off belongs to the record's earlier chain
    if (!old_chain) {
        off = take_block();
        r = off < 0 ? (int)off : fil_idx_set(i, off);
    }
    for (int pos = 0; r == 0 && pos < total; pos += temp_block_data) {
        if (!valid_block(off)) {
            r = store_read_failed;
            break;
        }
        int remaining = total - pos;
        // The old link must be read before fil_blk_write replaces the block together with its
        // link.
        int32_t old_next = old_chain ? fil_blk_next(off) : -1;
        if (old_chain && old_next != -1 && (old_next == off || !valid_block(old_next))) {
            r = store_read_failed;
            break;
        }
        int32_t next = -1;
        if (remaining > temp_block_data) {
            if (old_next != -1) {
                next = old_next;
            } else {
                // The record has outgrown its old chain. From here on the blocks are new, and
                // their stored links must not be followed.
                old_chain = false;
                next = take_block();
                if (next < 0) {
                    r = next;
                    break;
                }
            }
        } else if (old_next != -1) {
            // The record became shorter: the blocks behind this one go to the free chain, and this
            // block is then written as the last, with next at -1.
            r = free_chain(old_next);
            if (r < 0)
                break;
        }
        r = fil_blk_write(off, next, buf + pos,
                          remaining > temp_block_data ? temp_block_data : remaining);
        if (r < 0) {
            // Blocks are overwritten in place, so a failure here can leave a record that is partly
            // new and partly old, which is why the user is told not to save.
            warn_box(damaged_text);
            break;
        }
        off = next;
    }
    free_xbuf2(buf);
    return r;
}

int fil_rec_insert(const unsigned char *data, int i, int len)
{
    int r = fil_idx_shift_up(i);
    if (r < 0)
        return r;
    r = fil_rec_write(data, i, len);
    // Closes the place again, so that a failed insert leaves the later records under their old
    // numbers.
    if (r < 0)
        fil_idx_shift_down(i);
    return r;
}

int fil_rec_delete(int i)
{
    if (i < 0)
        return store_no_index;
    int32_t first = fil_idx_get(i);
    // A damaged chain is found before the index changes.
    int32_t last = first == -1 ? -1 : chain_last(first);
    if (last < -1)
        return last;
    // The index lets go of the record before its blocks join the free chain, so no record number
    // leads to blocks that can be handed out again. An empty place is closed up in the same way.
    fil_idx_shift_down(i);
    if (first == -1)
        return 0;
    int r = blk_set_next(last, store.free_head);
    if (r < 0)
        return r;
    store.free_head = first;
    return 0;
}

// Copies the items with listed tags in the order of the record and returns their total length.
// When cap is exceeded an error comes back, with the items that did fit already in out.
int fil_item_filter(const unsigned char *rec, unsigned char *out, int rec_len,
                    const unsigned char *tags, int ntags, int cap)
{
    int n = 0;
    for (int pos = 0; pos + 3 <= rec_len;) {
        int l = item_length(rec + pos);
        int tag = get_s8(rec + pos + 2);
        // An item with tag 0 ends the walk only after something has been copied; before that it is
        // passed over, or copied if 0 is listed.
        if (l < 3 || (tag == 0 && n > 0) || pos + l > rec_len)
            break;
        if (tag_listed(tag, tags, ntags)) {
            if (n + l > cap)
                return store_bad_number;
            std::memcpy(out + n, rec + pos, l);
            n += l;
        }
        pos += l;
    }
    return n;
}

// Lengths may keep old values, since they are read only for slots whose offset is not -1.
void fil_mng_reset()
{
    for (int s = 0; s < header_slots; ++s)
        header.offset[s] = -1;
    header.fill = 0;
}

// An empty slot gives 0. A buffer that is too short receives the first len bytes and the result is
// -1. The slot is not checked here, but in fil_mng.
int fil_mng_get(int slot, unsigned char *buf, int len)
{
    if (header.offset[slot] < 0)
        return 0;
    int l = header.length[slot];
    const unsigned char *item = header.arena + header.offset[slot];
    if (l > len) {
        std::memcpy(buf, item, len > 0 ? len : 0);
        return -1;
    }
    std::memcpy(buf, item, l);
    return l;
}

int fil_mng_put(int slot, const unsigned char *item, int len)
{
    // The size comes from the item's own first two bytes; len only bounds it, and bytes beyond the
    // item are not stored.
    int l = len >= 3 ? (int)get_len16(item) : 0;
    if (l < 3 || l > len)
        return -1;
    if (header.offset[slot] >= 0 && header.length[slot] >= l) {
        // In place; the rest of the old space stays unused until a packing.
        std::memcpy(header.arena + header.offset[slot], item, l);
        header.length[slot] = l;
        return l;
    }
    if (header.fill + l > header_arena_size) {
        // Packing leaves the other items and the new one: when they cannot
        // fit together, the slot keeps its old item and nothing moves.
        int others = 0;
        for (int s = 0; s < header_slots; ++s)
            if (s != slot && header.offset[s] >= 0)
                others += header.length[s];
        if (others + l > header_arena_size)
            return -1;
        int n = 0;
        for (int s = 0; s < header_slots; ++s) {
            if (s == slot || header.offset[s] < 0)
                continue;
            // Slot order need not be arena order, so packing inside the arena could overwrite an
            // item not yet moved; the copy goes through scratch. The slot's old item is left out,
            // as the new one replaces it.
            std::memcpy(header.scratch + n, header.arena + header.offset[s], header.length[s]);
            header.offset[s] = n;
            n += header.length[s];
        }
        std::memcpy(header.arena, header.scratch, n);
        header.fill = n;
    }
    std::memcpy(header.arena + header.fill, item, l);
    header.offset[slot] = header.fill;
    header.length[slot] = l;
    header.fill += l;
    return l;
}

int fil_mng(int slot, unsigned char *buf, int len, int mode)
{
    if (slot <= -header_slots || slot >= header_slots)
        return -1;
    // A negative slot with mode 1 empties the slot of the opposite number, so -3 empties slot 3;
    // other modes change nothing. Slot 0 has no negative form and cannot be emptied this way.
    if (slot < 0) {
        if (mode == 1)
            header.offset[-slot] = -1;
        return 0;
    }
    if (mode == 0)
        return fil_mng_get(slot, buf, len);
    if (mode == 1)
        return fil_mng_put(slot, buf, len);
    return -1;
}
