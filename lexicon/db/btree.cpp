#include "lexicon/db/btree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "lexicon/db/dic_cache.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/db/match_cache.h"

const char bt_end_marker[3] = {'\xFF', '\xFF', '\0'};

namespace {

// One step of a path from the root: a page and the entry taken in it.
struct PathStep {
    uint32_t off;
    int pos;
};

// One entry of a page being rebuilt.
struct EntryRef {
    const unsigned char *bytes;
    unsigned len;
};

int count_of(const unsigned char *p) { return get_be16(p + pg_count); }
int level_of(const unsigned char *p) { return get_be16(p + pg_level); }
unsigned used_of(const unsigned char *p) { return get_len16(p + pg_used); }
unsigned slot_of(const unsigned char *p, int pos) { return get_len16(p + pg_slots + 2 * pos); }
unsigned entries_start(int level) { return level == 0 ? bt_leaf_entries : bt_node_entries; }

int fail(int code)
{
    d_errno = code;
    return -1;
}

// A checked page read for its keys: level and used bytes taken once, and
// whether an internal page's last used byte is a NUL, so that every key
// that starts inside the used bytes ends inside them too.
struct PageKeys {
    const unsigned char *p;
    int level;
    unsigned used;
    bool ends_in_nul;
};

PageKeys keys_of(const unsigned char *p)
{
    unsigned used = used_of(p);
    int level = level_of(p);
    return {p, level, used, level != 0 && used > 0 && used <= bt_page_size && p[used - 1] == 0};
}

// The key of entry pos, checked to lie inside the used bytes; none when the
// entry is damaged.  For a leaf *klen gets the stored key length.
inline const char *key_at(const PageKeys &k, int pos, int *klen = nullptr)
{
    const unsigned char *p = k.p;
    unsigned used = k.used, off = slot_of(p, pos);
    if (k.level == 0) {
        if (off < bt_leaf_entries || off + 4 > used)
            return nullptr;
        unsigned elen = get_len16(p + off), kl = p[off + 2];
        if (elen < kl + 4 || off + elen > used || p[off + 3 + kl] != 0)
            return nullptr;
        if (klen)
            *klen = static_cast<int>(kl);
        return reinterpret_cast<const char *>(p + off + 3);
    }
    if (off < bt_node_entries || off + 5 > used ||
        (!k.ends_in_nul && !std::memchr(p + off + 4, 0, used - off - 4)))
        return nullptr;
    return reinterpret_cast<const char *>(p + off + 4);
}

const char *entry_key(const unsigned char *p, int pos, int *klen = nullptr)
{
    return key_at(keys_of(p), pos, klen);
}

// Length of entry pos (checked by entry_key before).
unsigned entry_len(const unsigned char *p, int pos)
{
    unsigned off = slot_of(p, pos);
    if (level_of(p) == 0)
        return get_len16(p + off);
    return 5 + static_cast<unsigned>(std::strlen(reinterpret_cast<const char *>(p + off + 4)));
}

uint32_t child_of(const unsigned char *p, int pos) { return get_u32be(p + slot_of(p, pos)); }

// The data of leaf entry pos.
int leaf_data(const unsigned char *p, int pos, const unsigned char **data)
{
    unsigned off = slot_of(p, pos);
    unsigned kl = p[off + 2];
    *data = p + off + 4 + kl;
    return static_cast<int>(get_len16(p + off) - kl - 4);
}

// The page's own fields: key count and level in range, used bytes inside.
int check_page(const unsigned char *p)
{
    if ((p[0] & 0xC0) == 0xC0)
        return fail(DERR_BT_LEVEL);  // a freed page
    int level = level_of(p), count = count_of(p);
    if (level < 0 || level >= bt_max_levels)
        return fail(DERR_BT_LEVEL);
    int slots = level == 0 ? bt_leaf_slots : bt_node_slots;
    unsigned used = used_of(p);
    if (count < 1 || count > slots || used < entries_start(level) || used > bt_page_size)
        return fail(DERR_KEY_NUMBER);
    return 1;
}

// Reads and checks the page at off; want_level -1 accepts any level.
int read_page(DicHandle *h, uint32_t off, unsigned char *p, int want_level)
{
    if (off % bt_page_size != 0 || off < bt_page_size)
        return fail(DERR_BT_SEEK);
    if (dic_read_index(h, off, p, bt_page_size) < 0 || check_page(p) < 0)
        return -1;
    if (want_level >= 0 && level_of(p) != want_level)
        return fail(DERR_BT_LEVEL);
    return 1;
}

// read_page for a page only read: *page is the page in place in the index
// file's mapping or cache where the handle allows it (dic_index_view), else
// buf.
int view_page(DicHandle *h, uint32_t off, unsigned char *buf, int want_level,
              const unsigned char **page)
{
    if (off % bt_page_size != 0 || off < bt_page_size)
        return fail(DERR_BT_SEEK);
    const unsigned char *v = dic_index_view(h, off, bt_page_size);
    if (!v) {
        *page = buf;
        return read_page(h, off, buf, want_level);
    }
    if (check_page(v) < 0)
        return -1;
    if (want_level >= 0 && level_of(v) != want_level)
        return fail(DERR_BT_LEVEL);
    *page = v;
    return 1;
}

int write_page(DicHandle *h, uint32_t off, const unsigned char *p)
{
    if (dic_pwrite(h, h->bt_fd, p, bt_page_size, off, DERR_BT_WRITE) < 0)
        return -1;
    dic_stamp_bt(h);
    return 1;
}

// a against b as strcmp compares them, from byte `from` on (the bytes before
// it are the same in both); *same gets the length of their common prefix.
inline int compare_from(const char *a, const char *b, int from, int *same)
{
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
    int i = from;
    while (x[i] == y[i] && x[i] != 0)
        ++i;
    *same = i;
    return static_cast<int>(x[i]) - static_cast<int>(y[i]);
}

// Lower-bound search of one checked page: *pos and the sign of the
// comparison of key with the entry there (positive: every key is smaller).
// The entries between two that begin with the same bytes as key begin with
// them too, so each comparison starts after the shorter of the bounds'
// common prefixes with key.
int search_page(const char *key, const unsigned char *p, int *pos, int *cmp)
{
    const PageKeys keys = keys_of(p);
    int n = count_of(p), lo = 0, hi = n;
    int same_lo = 0, same_hi = 0;  // common prefix of key with entry lo - 1 and entry hi
    const char *hi_key = nullptr;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const char *k = key_at(keys, mid);
        if (!k)
            return fail(DERR_KEY_NUMBER);
        int same;
        if (compare_from(k, key, std::min(same_lo, same_hi), &same) < 0) {
            lo = mid + 1;
            same_lo = same;
        } else {
            hi = mid;
            same_hi = same;
            hi_key = k;
        }
    }
    if (lo == n) {
        *pos = n - 1;
        *cmp = 1;
        return 1;
    }
    *pos = lo;
    int same;
    int c = compare_from(key, hi_key, same_hi, &same);
    *cmp = c < 0 ? -1 : c > 0 ? 1 : 0;
    return 1;
}

// The root: a handle holding the lock keeps it in memory; any other reads
// the one on disk, which writers keep current (a fixed reader in place in
// the index cache).
uint32_t root_of(DicHandle *h)
{
    if (h->lock_fd >= 0)
        return get_u32be(dic_bt_header(h) + ctl_root);
    if (const unsigned char *v = dic_index_view(h, ctl_root, 4))
        return get_u32be(v);
    unsigned char b[4];
    if (dic_read_index(h, ctl_root, b, 4) < 0)
        return get_u32be(dic_bt_header(h) + ctl_root);
    return get_u32be(b);
}

// Descends along key to the page of the given level; path[0] is the root and
// path[*depth - 1] that page, which is left in p.  Levels must fall by one at
// each step, so a damaged tree cannot make the descent loop.
int descend(DicHandle *h, const char *key, int level, PathStep *path, int *depth, unsigned char *p)
{
    uint32_t off = root_of(h);
    int want = -1;
    for (int d = 0; d < bt_max_levels; d++) {
        if (read_page(h, off, p, want) < 0)
            return -1;
        int lvl = level_of(p);
        if (lvl < level)
            return fail(DERR_BT_LEVEL);
        path[d].off = off;
        path[d].pos = -1;
        if (lvl == level) {
            *depth = d + 1;
            return 1;
        }
        int pos, cmp;
        if (search_page(key, p, &pos, &cmp) < 0)
            return -1;
        path[d].pos = pos;
        off = child_of(p, pos);
        want = lvl - 1;
    }
    return fail(DERR_BT_LEVEL);
}

// descend, then the search of the page reached.
int locate(DicHandle *h, const char *key, int level, PathStep *path, int *depth, unsigned char *p,
           int *pos, int *cmp)
{
    if (descend(h, key, level, path, depth, p) < 0)
        return -1;
    return search_page(key, p, pos, cmp);
}

// The entries of a checked page; -1 when one is damaged.
int page_entries(const unsigned char *p, EntryRef *e)
{
    int n = count_of(p);
    for (int i = 0; i < n; i++) {
        if (!entry_key(p, i))
            return fail(DERR_KEY_NUMBER);
        e[i].bytes = p + slot_of(p, i);
        e[i].len = entry_len(p, i);
    }
    return n;
}

// Packs entries into a page from the first entry byte of its level.
int build_page(unsigned char *dst, uint32_t word, int level, const EntryRef *e, int n)
{
    std::memset(dst, 0, bt_page_size);
    put_u32be(word, dst + pg_word);
    put_u16be(level, dst + pg_level);
    put_u16be(n, dst + pg_count);
    unsigned at = entries_start(level);
    for (int i = 0; i < n; i++) {
        if (at + e[i].len >= bt_page_size)
            return fail(DERR_KEY_NUMBER);
        put_u16be(static_cast<int>(at), dst + pg_slots + 2 * i);
        std::memmove(dst + at, e[i].bytes, e[i].len);
        at += e[i].len;
    }
    put_u16be(static_cast<int>(at), dst + pg_used);
    return 1;
}

// A new page at the index file's end.
int alloc_page(DicHandle *h, uint32_t *off)
{
    unsigned char *bt = dic_bt_header(h);
    uint32_t end = get_u32be(bt + ctl_end);
    if (end % bt_page_size != 0 || end > 0xFFFFFFFFu - bt_page_size)
        return fail(DERR_BT_CONTROL);
    *off = end;
    put_u32be(end + bt_page_size, bt + ctl_end);
    dic_stamp_bt(h);
    return 1;
}

// Writes the page word of the page at off when it differs.
int D_BtSetParent(DicHandle *h, uint32_t off, uint32_t parent)
{
    unsigned char b[4];
    if (dic_read_index(h, off, b, 4) < 0)
        return -1;
    if (get_u32be(b) == parent)
        return 1;
    put_u32be(parent, b);
    if (dic_pwrite(h, h->bt_fd, b, 4, off, DERR_BT_WRITE) < 0)
        return -1;
    dic_stamp_bt(h);
    return 1;
}

int mark_freed(DicHandle *h, uint32_t off)
{
    unsigned char b;
    if (dic_read_index(h, off, &b, 1) < 0)
        return -1;
    b |= 0xC0;
    if (dic_pwrite(h, h->bt_fd, &b, 1, off, DERR_BT_WRITE) < 0)
        return -1;
    dic_stamp_bt(h);
    return 1;
}

int D_BtInsertNode(DicHandle *h, int level, const char *sep, uint32_t child);
int D_BtSetChild(DicHandle *h, int level, const char *sep, uint32_t child);

// A new root above the two halves of the old root at off (the left half
// stays at off, the right one is at roff): both halves and the root are
// written, and the root reaches the headers on disk at once (readers take
// it from there, and so does the next writer should this one die).
int D_BtNewRoot(DicHandle *h, uint32_t off, uint32_t roff, int level, const EntryRef *e, int n,
                int idx, const char *leftmax, const char *oldmax)
{
    if (level + 1 >= bt_max_levels)
        return fail(DERR_BT_LEVEL);
    unsigned char left[bt_page_size], right[bt_page_size];
    uint32_t noff;
    if (alloc_page(h, &noff) < 0 || build_page(right, noff, level, e + idx + 1, n - idx - 1) < 0 ||
        build_page(left, noff, level, e, idx + 1) < 0 || write_page(h, roff, right) < 0)
        return -1;
    unsigned char rb[4 + bt_max_key + 1], lb[4 + bt_max_key + 1];
    put_u32be(off, lb);
    std::memcpy(lb + 4, leftmax, std::strlen(leftmax) + 1);
    put_u32be(roff, rb);
    std::memcpy(rb + 4, oldmax, std::strlen(oldmax) + 1);
    EntryRef top[2] = {{lb, 5 + static_cast<unsigned>(std::strlen(leftmax))},
                       {rb, 5 + static_cast<unsigned>(std::strlen(oldmax))}};
    unsigned char root[bt_page_size];
    if (build_page(root, 0, level + 1, top, 2) < 0 || write_page(h, noff, root) < 0)
        return -1;
    put_u32be(noff, dic_bt_header(h) + ctl_root);
    if (D_WriteCtl(h) < 0 || write_page(h, off, left) < 0)
        return -1;
    return 1;
}

// Splits the leaf or internal page at the end of the path in two: the left
// half keeps entries 0 to n / 2 (at most n - 2) at the old offset, the right
// half goes to a new page.  The right half is written first and the parent
// learns of both halves before the left half shrinks, so a reader
// descending at any moment finds every key.  The right page's offset, or -1.
long split_page(DicHandle *h, const PathStep *path, int depth, const unsigned char *p)
{
    EntryRef e[bt_node_slots];
    int n = page_entries(p, e);
    if (n < 2)
        return n < 0 ? -1 : fail(DERR_KEY_NUMBER);
    int level = level_of(p);
    int idx = n / 2 < n - 2 ? n / 2 : n - 2;  // left keeps entries 0..idx
    uint32_t off = path[depth - 1].off, word = get_u32be(p + pg_word);
    char leftmax[bt_max_key + 1], oldmax[bt_max_key + 1];
    std::snprintf(leftmax, sizeof leftmax, "%s", entry_key(p, idx));
    std::snprintf(oldmax, sizeof oldmax, "%s", entry_key(p, n - 1));
    uint32_t roff;
    if (alloc_page(h, &roff) < 0)
        return -1;
    if (depth == 1) {
        if (D_BtNewRoot(h, off, roff, level, e, n, idx, leftmax, oldmax) < 0)
            return -1;
    } else {
        unsigned char left[bt_page_size], right[bt_page_size];
        if (build_page(right, word, level, e + idx + 1, n - idx - 1) < 0 ||
            build_page(left, word, level, e, idx + 1) < 0 || write_page(h, roff, right) < 0)
            return -1;
        if (D_BtInsertNode(h, level + 1, leftmax, off) < 0 ||
            D_BtSetChild(h, level + 1, oldmax, roff) < 0)
            return -1;
        unsigned char b[4];
        if (dic_read_index(h, off, b, 4) < 0)
            return -1;
        std::memcpy(left, b, 4);
        if (write_page(h, off, left) < 0)
            return -1;
    }
    if (level > 0) {
        unsigned char r[bt_page_size];
        if (dic_read_index(h, roff, r, bt_page_size) < 0)
            return -1;
        for (int i = 0; i < count_of(r); i++)
            if (D_BtSetParent(h, child_of(r, i), roff) < 0)
                return -1;
    }
    return static_cast<long>(roff);
}

// The splits of a leaf and of an internal page at the end of the path.
long D_BtSplitLeaf(DicHandle *h, const PathStep *path, int depth, const unsigned char *page)
{
    return level_of(page) == 0 ? split_page(h, path, depth, page) : fail(DERR_BT_LEVEL);
}

long D_BtSplitNode(DicHandle *h, const PathStep *path, int depth, const unsigned char *page)
{
    return level_of(page) > 0 ? split_page(h, path, depth, page) : fail(DERR_BT_LEVEL);
}

// Inserts the separator {child, sep} into the page of the level on sep's path.
int D_BtInsertNode(DicHandle *h, int level, const char *sep, uint32_t child)
{
    unsigned char p[bt_page_size];
    PathStep path[bt_max_levels];
    unsigned slen = static_cast<unsigned>(std::strlen(sep));
    for (int tries = 0; tries < bt_max_levels + 2; tries++) {
        int depth, pos, cmp;
        if (locate(h, sep, level, path, &depth, p, &pos, &cmp) < 0)
            return -1;
        if (cmp == 0)
            return fail(DERR_KEY_EXISTS);
        if (cmp > 0)
            return fail(DERR_KEY_NUMBER);  // a separator greater than the page's greatest
        int n = count_of(p);
        if (used_of(p) + slen + 5 < bt_page_size && n < bt_node_slots) {
            EntryRef e[bt_node_slots + 1];
            if (page_entries(p, e) < 0)
                return -1;
            unsigned char ent[4 + bt_max_key + 1];
            put_u32be(child, ent);
            std::memcpy(ent + 4, sep, slen + 1);
            std::memmove(e + pos + 1, e + pos, sizeof(EntryRef) * static_cast<size_t>(n - pos));
            e[pos] = {ent, slen + 5};
            unsigned char q[bt_page_size];
            uint32_t off = path[depth - 1].off;
            if (build_page(q, get_u32be(p + pg_word), level, e, n + 1) < 0 ||
                write_page(h, off, q) < 0)
                return -1;
            return D_BtSetParent(h, child, off);
        }
        if (D_BtSplitNode(h, path, depth, p) < 0)
            return -1;
    }
    return fail(DERR_KEY_NUMBER);
}

// Points the separator sep of the given level at a new child.
int D_BtSetChild(DicHandle *h, int level, const char *sep, uint32_t child)
{
    unsigned char p[bt_page_size];
    PathStep path[bt_max_levels];
    int depth, pos, cmp;
    if (locate(h, sep, level, path, &depth, p, &pos, &cmp) < 0)
        return -1;
    if (cmp != 0)
        return fail(DERR_KEY_ABSENT);
    put_u32be(child, p + slot_of(p, pos));
    uint32_t off = path[depth - 1].off;
    if (write_page(h, off, p) < 0)
        return -1;
    return D_BtSetParent(h, child, off);
}

// Removes the separator old_sep from its page of the given level, or, with
// new_sep, replaces it; a page's changed greatest key goes up to its parent.
int D_BtDeleteNode(DicHandle *h, int level, const char *old_sep, const char *new_sep)
{
    unsigned char p[bt_page_size];
    PathStep path[bt_max_levels];
    for (int tries = 0; tries < bt_max_levels + 2; tries++) {
        int depth, pos, cmp;
        if (locate(h, old_sep, level, path, &depth, p, &pos, &cmp) < 0)
            return -1;
        if (cmp != 0)
            return fail(DERR_KEY_ABSENT);
        int n = count_of(p);
        bool root = depth == 1;
        uint32_t off = path[depth - 1].off;
        if (n == 1 && !new_sep) {
            if (root)
                return fail(DERR_KEY_NUMBER);  // the root never empties
            if (D_BtDeleteNode(h, level + 1, old_sep, nullptr) < 0)
                return -1;
            return mark_freed(h, off);
        }
        EntryRef e[bt_node_slots];
        if (page_entries(p, e) < 0)
            return -1;
        unsigned char q[bt_page_size];
        if (new_sep) {
            unsigned slen = static_cast<unsigned>(std::strlen(new_sep));
            if (used_of(p) - e[pos].len + slen + 5 >= bt_page_size) {
                if (D_BtSplitNode(h, path, depth, p) < 0)
                    return -1;
                continue;
            }
            unsigned char ent[4 + bt_max_key + 1];
            put_u32be(child_of(p, pos), ent);
            std::memcpy(ent + 4, new_sep, slen + 1);
            e[pos] = {ent, slen + 5};
            if (build_page(q, get_u32be(p + pg_word), level, e, n) < 0 || write_page(h, off, q) < 0)
                return -1;
            if (pos == n - 1 && !root)
                return D_BtDeleteNode(h, level + 1, old_sep, new_sep);
            return 1;
        }
        std::memmove(e + pos, e + pos + 1, sizeof(EntryRef) * static_cast<size_t>(n - pos - 1));
        if (build_page(q, get_u32be(p + pg_word), level, e, n - 1) < 0 || write_page(h, off, q) < 0)
            return -1;
        if (pos == n - 1 && !root) {
            char greatest[bt_max_key + 1];
            std::snprintf(greatest, sizeof greatest, "%s", entry_key(q, n - 2));
            return D_BtDeleteNode(h, level + 1, old_sep, greatest);
        }
        return 1;
    }
    return fail(DERR_KEY_NUMBER);
}

// Keys of a change: non-empty, at most 255 bytes, sorting before the end
// marker (real keys begin with a kind letter).
int check_key(const char *key)
{
    size_t n = std::strlen(key);
    if (n == 0 || n > static_cast<size_t>(bt_max_key) || std::strcmp(key, bt_end_marker) >= 0)
        return fail(DERR_KEY_NUMBER);
    return 1;
}

int check_change(DicHandle *h, const char *key, int len)
{
    if (dic_check_writer(h) < 0 || check_key(key) < 0)
        return -1;
    if (len < 0)
        return fail(DERR_BUFFER);
    if (key[0] == 'c' && len != 4)
        return fail(DERR_CP_LEAF);
    if (std::strlen(key) + static_cast<size_t>(len) + 4 > static_cast<size_t>(bt_max_leaf_entry))
        return fail(DERR_PAGE_SIZE);
    return 1;
}

void make_leaf_entry(unsigned char *ent, const char *key, const void *data, int len)
{
    unsigned klen = static_cast<unsigned>(std::strlen(key));
    put_u16be(static_cast<int>(klen + static_cast<unsigned>(len) + 4), ent);
    ent[2] = static_cast<unsigned char>(klen);
    std::memcpy(ent + 3, key, klen + 1);
    if (len > 0)
        std::memcpy(ent + 4 + klen, data, static_cast<size_t>(len));
}

int D_BtInsertLeaf(DicHandle *h, const char *key, const void *data, int len)
{
    unsigned char p[bt_page_size];
    PathStep path[bt_max_levels];
    static unsigned char ent[bt_page_size];
    make_leaf_entry(ent, key, data, len);
    unsigned elen = get_len16(ent);
    for (int tries = 0; tries < 2 * bt_max_levels; tries++) {
        int depth, pos, cmp;
        if (locate(h, key, 0, path, &depth, p, &pos, &cmp) < 0)
            return -1;
        if (cmp == 0)
            return fail(DERR_KEY_EXISTS);
        if (cmp > 0)
            return fail(DERR_KEY_NUMBER);
        int n = count_of(p);
        uint32_t off = path[depth - 1].off;
        if (used_of(p) + elen < bt_page_size && n < bt_leaf_slots) {
            EntryRef e[bt_leaf_slots + 1];
            if (page_entries(p, e) < 0)
                return -1;
            std::memmove(e + pos + 1, e + pos, sizeof(EntryRef) * static_cast<size_t>(n - pos));
            e[pos] = {ent, elen};
            unsigned char q[bt_page_size];
            if (build_page(q, get_u32be(p + pg_word), 0, e, n + 1) < 0)
                return -1;
            return write_page(h, off, q);
        }
        if (n == 1) {
            // Two entries too large to share a leaf: the new key (the smaller,
            // since the only key is the leaf's greatest) gets a leaf of its own.
            EntryRef e = {ent, elen};
            unsigned char q[bt_page_size];
            uint32_t noff;
            if (alloc_page(h, &noff) < 0 || build_page(q, get_u32be(p + pg_word), 0, &e, 1) < 0 ||
                write_page(h, noff, q) < 0)
                return -1;
            return D_BtInsertNode(h, 1, key, noff);
        }
        if (D_BtSplitLeaf(h, path, depth, p) < 0)
            return -1;
    }
    return fail(DERR_KEY_NUMBER);
}

int D_BtDeleteLeaf(DicHandle *h, const char *key)
{
    unsigned char p[bt_page_size];
    PathStep path[bt_max_levels];
    int depth, pos, cmp;
    if (locate(h, key, 0, path, &depth, p, &pos, &cmp) < 0)
        return -1;
    if (cmp != 0)
        return fail(DERR_KEY_ABSENT);
    int n = count_of(p);
    uint32_t off = path[depth - 1].off;
    if (depth == 1)
        return fail(DERR_BT_LEVEL);  // the root is an internal page
    if (n == 1) {
        if (D_BtDeleteNode(h, 1, key, nullptr) < 0)
            return -1;
        return mark_freed(h, off);
    }
    if (pos == n - 1) {
        char greatest[bt_max_key + 1];
        std::snprintf(greatest, sizeof greatest, "%s", entry_key(p, n - 2));
        if (D_BtDeleteNode(h, 1, key, greatest) < 0 || read_page(h, off, p, 0) < 0)
            return -1;
    }
    EntryRef e[bt_leaf_slots];
    if (page_entries(p, e) < 0)
        return -1;
    std::memmove(e + pos, e + pos + 1, sizeof(EntryRef) * static_cast<size_t>(n - pos - 1));
    unsigned char q[bt_page_size];
    if (build_page(q, get_u32be(p + pg_word), 0, e, n - 1) < 0)
        return -1;
    return write_page(h, off, q);
}

}  // namespace

void D_BtShiftRight(unsigned char *start, int length, int n)
{
    if (n <= 0 || length <= 0)
        return;
    for (int i = length - 1 - n; i >= 0; --i)
        start[i + n] = start[i];
}

void D_BtShiftLeft(unsigned char *start, int length, int n)
{
    if (n <= 0 || length <= 0)
        return;
    for (int i = n; i < length; ++i)
        start[i - n] = start[i];
}

// Entries first to last of a checked source page, without skip, packed
// into target with the source's page word and level.
static int pack_page(unsigned char *target, const unsigned char *source, int first, int last,
                     int skip, int level)
{
    if (check_page(source) < 0)
        return -1;
    if (level_of(source) == 0 ? level != 0 : level == 0)
        return fail(DERR_BT_LEVEL);
    EntryRef all[bt_node_slots], kept[bt_node_slots];
    int n = page_entries(source, all);
    if (n < 0 || first < 0 || last >= n || first > last + 1)
        return fail(DERR_KEY_NUMBER);
    int m = 0;
    for (int i = first; i <= last; ++i)
        if (i != skip)
            kept[m++] = all[i];
    return build_page(target, get_u32be(source + pg_word), level_of(source), kept, m);
}

int D_BtPackLeaf(unsigned char *target, const unsigned char *source, int first, int last, int skip)
{
    return pack_page(target, source, first, last, skip, 0);
}

int D_BtPackNode(unsigned char *target, const unsigned char *source, int first, int last, int skip)
{
    return pack_page(target, source, first, last, skip, 1);
}

// A page search of the public interface: the slot count and least level of
// the page kind checked first; the comparison as -2, 0 or 1.
static int search_one(const char *key, const unsigned char *page, int *pos, int slots,
                      int min_level)
{
    if (count_of(page) > slots)
        return fail(DERR_KEY_NUMBER);
    if (level_of(page) < min_level)
        return fail(DERR_BT_LEVEL);
    int cmp;
    if (check_page(page) < 0 || search_page(key, page, pos, &cmp) < 0)
        return -1;
    return cmp < 0 ? -2 : cmp;
}

int D_BtSearchLeaf(const char *key, const unsigned char *page, int *pos)
{
    return search_one(key, page, pos, bt_leaf_slots, 0);
}

int D_BtSearchNode(const char *key, const unsigned char *page, int *pos)
{
    return search_one(key, page, pos, bt_node_slots, 1);
}

long D_BtFindPage(DicHandle *h, const char *key, int level)
{
    DicRead reading(h);
    unsigned char p[bt_page_size];
    PathStep path[bt_max_levels];
    int depth;
    if (descend(h, key, level, path, &depth, p) < 0)
        return -1;
    return path[depth - 1].off;
}

int D_snmtch(const char *text, const char *key, int n, int *pos, int prefix_flag)
{
    const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *k = reinterpret_cast<const unsigned char *>(key);
    if (t[0] != k[0]) {
        *pos = 0;
        return t[0] - k[0];
    }
    int i = 1;
    while (i < n) {
        if (t[i] != k[i]) {
            *pos = i;
            if (k[i] == 0)
                return prefix_flag ? 1 : 0;
            return t[i] - k[i];
        }
        if (is_sjis_lead(t[i])) {
            if (t[i + 1] != k[i + 1]) {
                *pos = i;
                return t[i + 1] - k[i + 1];
            }
            i += 2;
        } else {
            i += 1;
        }
    }
    *pos = n;
    return k[n] == 0 ? 0 : -1;
}

// Pseudo-key "c" TAB number: the number when it is above 0, else 0.
static long pseudo_key_address(const char *key)
{
    if (key[0] != 'c' || key[1] != '\t')
        return 0;
    long v = std::atol(key + 2);
    return v > 0 ? v : 0;
}

// The leaf a fixed reader's last descent reached.  The lower bound of a
// key from that leaf's first key to its last lies in the leaf, so a search
// of such a key (a word, then the phrases it begins) starts there without
// the descent.  Valid while the handle and the caches' generation stay.
struct LeafHint {
    const DicHandle *h = nullptr;
    uint32_t serial = 0, gen = 0, off = 0;
};
static LeafHint leaf_hint;

static void keep_leaf_hint(const DicHandle *h, uint32_t off)
{
    if (dic_fixed_reader(h))
        leaf_hint = {h, h->serial, dic_cache_generation(), off};
}

// The hinted leaf when key lies between its first and last keys: *leaf,
// *pos and *cmp as the descent gives them.  False when it does not or the
// page fails its checks (the descent then decides).
static bool hinted_leaf(DicHandle *h, const char *key, unsigned char *buf,
                        const unsigned char **leaf, int *pos, int *cmp)
{
    const LeafHint &t = leaf_hint;
    if (t.h != h || t.serial != h->serial || t.gen != dic_cache_generation())
        return false;
    int saved = d_errno;
    const unsigned char *page;
    const char *first, *last;
    if (view_page(h, t.off, buf, 0, &page) < 0 || !(first = entry_key(page, 0)) ||
        !(last = entry_key(page, count_of(page) - 1)) || std::strcmp(key, first) < 0 ||
        std::strcmp(key, last) > 0 || search_page(key, page, pos, cmp) < 0) {
        d_errno = saved;
        return false;
    }
    *leaf = page;
    return true;
}

// Descends along key to its leaf, each page in place in the index file's
// mapping or cache where the handle allows it (view_page), else read into buf: *leaf
// is the leaf, *pos and *cmp the lower bound of key in it (search_page).
static int view_leaf(DicHandle *h, const char *key, unsigned char *buf, const unsigned char **leaf,
                     int *pos, int *cmp)
{
    dic_index_search_begin();
    if (hinted_leaf(h, key, buf, leaf, pos, cmp))
        return 1;
    uint32_t off = root_of(h);
    int want = -1;
    for (int d = 0; d < bt_max_levels; d++) {
        const unsigned char *page;
        if (view_page(h, off, buf, want, &page) < 0 || search_page(key, page, pos, cmp) < 0)
            return -1;
        int lvl = level_of(page);
        if (lvl == 0) {
            *leaf = page;
            keep_leaf_hint(h, off);
            return 1;
        }
        off = child_of(page, *pos);
        want = lvl - 1;
    }
    return fail(DERR_BT_LEVEL);
}

static int search_key(DicHandle *h, const char *key, void *buf, int size)
{
    if (long addr = pseudo_key_address(key)) {
        if (size < 4)
            return fail(DERR_BUFFER);
        put_u32be(static_cast<uint32_t>(addr), buf);
        return 4;
    }
    if (!h)
        return fail(DERR_HANDLE);
    unsigned char p[bt_page_size];
    const unsigned char *leaf;
    int pos, cmp;
    if (view_leaf(h, key, p, &leaf, &pos, &cmp) < 0)
        return -1;
    if (cmp != 0)
        return 0;
    const unsigned char *data;
    int len = leaf_data(leaf, pos, &data);
    if (len > size)
        return fail(DERR_BUFFER);
    std::memcpy(buf, data, static_cast<size_t>(len));
    return len;
}

// Whether the subtree of keys above low and up to high may hold a prefix of
// the first n bytes of text: every such key begins with the common prefix of
// low and high.
static bool may_hold_prefix(const char *low, const char *high, const char *text, int n)
{
    int c = 0;
    while (low[c] != '\0' && low[c] == high[c])
        c++;
    return c <= n && std::memcmp(high, text, static_cast<size_t>(c)) == 0;
}

// The last entry before `before` of a checked page that is not above the
// first n bytes of text (n at most the text's length); -1 when there is none,
// -2 with DERR_KEY_NUMBER when an entry is damaged.
static int last_not_above(const unsigned char *p, int before, const char *text, int n)
{
    const PageKeys keys = keys_of(p);
    int lo = 0, hi = before;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const char *k = key_at(keys, mid);
        if (!k) {
            fail(DERR_KEY_NUMBER);
            return -2;
        }
        int c = std::strncmp(k, text, static_cast<size_t>(n));
        if (c < 0 || (c == 0 && k[n] == '\0'))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

// With `hinted`, a text inside the hinted leaf starts there; a walk that
// must leave that leaf searches again from the root.  Only a search for
// keys longer than two bytes (the phrases after the prefix test of their
// first word) starts there: a word's own search seldom meets the leaf of
// the search before and more often climbs out of it.
static int search_longest(DicHandle *h, const char *text, int least, int *matched, void *buf,
                          int size, bool hinted = true)
{
    if (!h)
        return fail(DERR_HANDLE);
    if (least < 2)
        least = 2;
    // The internal pages of the path, kept so that the backward walk climbs
    // without reading them again.
    static unsigned char node_bufs[bt_max_levels - 1][bt_page_size];
    static unsigned char leaf_buf[bt_page_size];
    // The pages in place or in those buffers.
    const unsigned char *nodes[bt_max_levels - 1];
    const unsigned char *leaf = leaf_buf;
    int pos[bt_max_levels - 1];
    int L = static_cast<int>(std::strlen(text));
    if (L > bt_max_key)
        L = bt_max_key;

    dic_index_search_begin();
    int i, cmp;
    int d = 0;
    hinted = hinted && least > 2 && hinted_leaf(h, text, leaf_buf, &leaf, &i, &cmp);
    uint32_t off = hinted ? 0 : root_of(h);
    int want = -1;
    // Each page is read in place (view_page), or straight
    // into its buffer: the path's internal pages, or the leaf.
    while (!hinted) {
        unsigned char *buf = d < bt_max_levels - 1 && want != 0 ? node_bufs[d] : leaf_buf;
        const unsigned char *page;
        if (view_page(h, off, buf, want, &page) < 0)
            return -1;
        int lvl = level_of(page);
        if (lvl == 0) {
            if (page == buf && buf != leaf_buf)
                std::memcpy(leaf_buf, page, bt_page_size);
            leaf = page == buf ? leaf_buf : page;
            keep_leaf_hint(h, off);
            break;
        }
        if (d == bt_max_levels - 1)
            return fail(DERR_BT_LEVEL);
        nodes[d] = page;
        int node_cmp;
        if (search_page(text, nodes[d], &pos[d], &node_cmp) < 0)
            return -1;
        off = child_of(nodes[d], pos[d]);
        want = lvl - 1;
        d++;
    }
    if (!hinted && search_page(text, leaf, &i, &cmp) < 0)
        return -1;
    int found = -1;
    if (cmp == 0)
        found = i;
    else if (cmp < 0)
        i--;
    // Every key that is a prefix of the first L bytes of text sorts at or
    // below those bytes, so after an entry that is not one the walk goes on
    // from the last entry not above them; each such step shortens L.
    while (found < 0) {
        while (i >= 0) {
            const char *k = entry_key(leaf, i);
            if (!k)
                return fail(DERR_KEY_NUMBER);
            int m, r = D_snmtch(text, k, L, &m, 0);
            if (r == 0) {
                found = i;
                break;
            }
            if (r > 0)
                L = m;
            if (L < least)
                return fail(DERR_KEY_ABSENT);
            i = last_not_above(leaf, i, text, L);
            if (i < -1)
                return -1;
        }
        if (found >= 0)
            break;
        if (hinted)
            return search_longest(h, text, least, matched, buf, size, false);
        // Climb to the nearest level with an earlier entry and descend along
        // the last entries, skipping subtrees that cannot hold a prefix.
        int j = d - 1;
        for (;;) {
            while (j >= 0 && pos[j] == 0)
                j--;
            if (j < 0)
                return fail(DERR_KEY_ABSENT);
            pos[j]--;
            const char *high = entry_key(nodes[j], pos[j]);
            const char *low = nullptr;
            for (int a = j, q = pos[j]; a >= 0 && !low; q = a > 0 ? pos[a - 1] : 0, a--)
                if (q > 0)
                    low = entry_key(nodes[a], q - 1);
            if (!high)
                return fail(DERR_KEY_NUMBER);
            if (low && !may_hold_prefix(low, high, text, L))
                continue;
            uint32_t child = child_of(nodes[j], pos[j]);
            int lvl = level_of(nodes[j]) - 1;
            const unsigned char *page;
            if (view_page(h, child, lvl == 0 ? leaf_buf : node_bufs[j + 1], lvl, &page) < 0)
                return -1;
            if (lvl == 0)
                leaf = page;
            else
                nodes[j + 1] = page;
            if (lvl == 0) {
                i = count_of(leaf) - 1;
                break;
            }
            j++;
            pos[j] = count_of(nodes[j]);  // stepped back into on the next turn
        }
    }
    int klen = 0;
    entry_key(leaf, found, &klen);
    if (klen < least)
        return fail(DERR_KEY_ABSENT);
    const unsigned char *data;
    int len = leaf_data(leaf, found, &data);
    if (len > size)
        return fail(DERR_BUFFER);
    std::memcpy(buf, data, static_cast<size_t>(len));
    *matched = klen;
    return len;
}

// A reader shares the files with writers and may meet a page that a writer
// is rewriting at that moment; a page that fails its checks is read once more
// before the failure stands.
static bool torn_page_failure(const DicHandle *h)
{
    return h && h->lock_fd < 0 && (d_errno == DERR_KEY_NUMBER || d_errno == DERR_BT_LEVEL);
}

int D_SearchKey(DicHandle *h, const char *key, void *buf, int size)
{
    DicRead reading(h);
    int r = search_key(h, key, buf, size);
    if (r < 0 && torn_page_failure(h))
        r = search_key(h, key, buf, size);
    return r;
}

int D_SearchLongestFrom(DicHandle *h, const char *text, int least, int *matched, void *buf,
                        int size)
{
    DicRead reading(h);
    int r = search_longest(h, text, least, matched, buf, size);
    if (r < 0 && torn_page_failure(h))
        r = search_longest(h, text, least, matched, buf, size);
    return r;
}

// The lower bound of prefix among the keys begins with it when some key
// does.  A leaf whose keys are all smaller (only a damaged tree has one)
// answers 1: the caller's search then decides.
static int has_prefix(DicHandle *h, const char *prefix)
{
    static unsigned char buf[bt_page_size];
    const unsigned char *leaf;
    int pos, cmp;
    if (view_leaf(h, prefix, buf, &leaf, &pos, &cmp) < 0)
        return -1;
    if (cmp > 0)
        return 1;
    const char *k = entry_key(leaf, pos);
    if (!k)
        return fail(DERR_KEY_NUMBER);
    return std::strncmp(k, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}

int D_HasPrefix(DicHandle *h, const char *prefix)
{
    DicRead reading(h);
    if (!h || !prefix || !prefix[0])
        return -1;
    int r;
    if (prefix_cache_find(h, prefix, &r))
        return r;
    r = has_prefix(h, prefix);
    if (r < 0 && torn_page_failure(h))
        r = has_prefix(h, prefix);
    if (r >= 0)
        prefix_cache_keep(h, prefix, r);
    return r;
}

int D_SearchLongest(DicHandle *h, const char *text, int *matched, void *buf, int size)
{
    int r;
    if (match_cache_find(h, text, matched, buf, size, &r))
        return r;
    r = D_SearchLongestFrom(h, text, 2, matched, buf, size);
    if (r >= 0)
        match_cache_keep(h, text, r, *matched, buf);
    else if (d_errno == DERR_KEY_ABSENT)
        match_cache_keep(h, text, -1, 0, nullptr);
    return r;
}

int D_BtInsert(DicHandle *h, const char *key, const void *data, int len)
{
    if (check_change(h, key, len) < 0)
        return -1;
    dic_begin(h);
    return static_cast<int>(dic_end(h, D_BtInsertLeaf(h, key, data, len)));
}

int D_BtDelete(DicHandle *h, const char *key)
{
    if (dic_check_writer(h) < 0)
        return -1;
    if (std::strcmp(key, bt_end_marker) >= 0 || key[0] == '\0')
        return fail(DERR_KEY_ABSENT);  // the end marker stays
    dic_begin(h);
    return static_cast<int>(dic_end(h, D_BtDeleteLeaf(h, key)));
}

static int replace_key(DicHandle *h, const char *key, const void *data, int len);

int D_BtReplace(DicHandle *h, const char *key, const void *data, int len)
{
    if (check_change(h, key, len) < 0)
        return -1;
    dic_begin(h);
    return static_cast<int>(dic_end(h, replace_key(h, key, data, len)));
}

static int replace_key(DicHandle *h, const char *key, const void *data, int len)
{
    // The entry is replaced inside its leaf when the leaf has room, so a
    // reader never finds the key missing; otherwise delete and insert.
    unsigned char p[bt_page_size];
    PathStep path[bt_max_levels];
    int depth, pos, cmp;
    if (locate(h, key, 0, path, &depth, p, &pos, &cmp) < 0)
        return -1;
    if (cmp != 0)
        return D_BtInsertLeaf(h, key, data, len);
    static unsigned char ent[bt_page_size];
    make_leaf_entry(ent, key, data, len);
    unsigned elen = get_len16(ent);
    EntryRef e[bt_leaf_slots];
    int n = page_entries(p, e);
    if (n < 0)
        return -1;
    if (used_of(p) - e[pos].len + elen < bt_page_size) {
        e[pos] = {ent, elen};
        unsigned char q[bt_page_size];
        if (build_page(q, get_u32be(p + pg_word), 0, e, n) < 0)
            return -1;
        return write_page(h, path[depth - 1].off, q);
    }
    if (D_BtDeleteLeaf(h, key) < 0)
        return -1;
    return D_BtInsertLeaf(h, key, data, len);
}

namespace {

struct Walk {
    DicHandle *h;
    int (*visit)(const char *, const unsigned char *, int, void *);
    void *ctx;
    // Integrity check state.
    bool checking;
    std::vector<bool> seen;
    std::string last;
    bool have_last;
    long keys;
    char *why;
    int why_size;
};

int walk_fail(Walk &w, int code, const char *what, uint32_t off)
{
    if (w.why)
        std::snprintf(w.why, static_cast<size_t>(w.why_size), "%s (page %u)", what, off);
    return fail(code);
}

// Walks the subtree at off; *greatest gets its greatest key.
int walk(Walk &w, uint32_t off, int want, uint32_t parent, std::string *greatest)
{
    unsigned char p[bt_page_size];
    if (read_page(w.h, off, p, want) < 0)
        return walk_fail(w, d_errno, "unreadable page", off);
    if (w.checking) {
        size_t idx = off / bt_page_size;
        if (idx >= w.seen.size())
            return walk_fail(w, DERR_BT_CONTROL, "page beyond the index end", off);
        if (w.seen[idx])
            return walk_fail(w, DERR_BT_LEVEL, "page reached twice", off);
        w.seen[idx] = true;
        if (get_u32be(p + pg_word) != parent)
            return walk_fail(w, DERR_BT_LEVEL, "wrong parent word", off);
    }
    int n = count_of(p), level = level_of(p);
    for (int i = 0; i < n; i++) {
        int klen = 0;  // set for a leaf, where it is read
        const char *k = entry_key(p, i, &klen);
        if (!k)
            return walk_fail(w, DERR_KEY_NUMBER, "damaged entry", off);
        if (level == 0) {
            if (w.checking) {
                if (static_cast<int>(std::strlen(k)) != klen)
                    return walk_fail(w, DERR_KEY_NUMBER, "key length differs from its key", off);
                if (w.have_last && w.last >= k)
                    return walk_fail(w, DERR_KEY_NUMBER, "keys out of order", off);
            }
            w.last = k;
            w.have_last = true;
            if (std::strcmp(k, bt_end_marker) == 0)
                continue;
            w.keys++;
            if (w.visit) {
                const unsigned char *data;
                int len = leaf_data(p, i, &data);
                if (int r = w.visit(k, data, len, w.ctx))
                    return r;
            }
        } else {
            std::string sub;
            if (int r = walk(w, child_of(p, i), level - 1, off, &sub))
                return r;
            if (w.checking && sub != k)
                return walk_fail(w, DERR_KEY_NUMBER, "separator is not the greatest key below it",
                                 off);
        }
    }
    if (greatest)
        *greatest = w.last;
    return 0;
}

}  // namespace

int D_BtForEach(DicHandle *h, int (*visit)(const char *, const unsigned char *, int, void *),
                void *ctx)
{
    DicRead reading(h);
    if (!h)
        return fail(DERR_HANDLE);
    Walk w{h, visit, ctx, false, {}, {}, false, 0, nullptr, 0};
    return walk(w, root_of(h), -1, 0, nullptr);
}

int D_BtCheck(DicHandle *h, long *keys, char *why, int why_size)
{
    DicRead reading(h);
    if (!h)
        return fail(DERR_HANDLE);
    Walk w{h, nullptr, nullptr, true, {}, {}, false, 0, why, why_size};
    uint32_t end = get_u32be(dic_bt_header(h) + ctl_end);
    w.seen.assign(end / bt_page_size + 1, false);
    if (walk(w, root_of(h), -1, 0, nullptr) != 0)
        return -1;
    if (w.last != bt_end_marker) {
        if (why)
            std::snprintf(why, static_cast<size_t>(why_size), "the last key is not the end marker");
        return fail(DERR_KEY_NUMBER);
    }
    *keys = w.keys;
    return 1;
}
