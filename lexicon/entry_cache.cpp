// Decoded A-block entries and the cache of those of the fixed dictionaries.
//
// A decoded entry is one byte string: u32 size, i16 key length, u16 items,
// the key bytes, the ldm area; per item u16 S-block index, u8 pair count, the
// u16 pair codes, the s object area, u8 1 and the unpacked area (or u8 0),
// u16 c-block count and per c block its NUL-ended name and its object area.
// Areas carry their u16 size first; numbers are big-endian.
#include "lexicon/entry_cache.h"

#include <cstring>

#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/kept_ring.h"
#include "lexicon/dic_fields.h"
#include "lexicon/record_block.h"

namespace {

constexpr int block_bytes = 32000;  // the largest A-block read
// Room for a decoded entry: the block's areas, item heads and pair codes
// come to less than twice the block; unpacked objects take what is left.
constexpr int decoded_bytes = 6 * block_bytes;
constexpr int unpacked_bytes = 40960;  // the largest unpacked s object

alignas(4) unsigned char block[block_bytes];
unsigned char decoded[decoded_bytes];

// A kept entry: which handle's entry it is, and where it lies in the ring.
struct Kept {
    uint32_t gen;     // the data-file cache's generation; 0: never filled
    int32_t sym_gen;  // the symbol table's
    uint32_t serial;  // the handle's serial
    int32_t address;
    int32_t entry_no;
    uint64_t at;  // where in the ring, as a count of bytes written
};

Kept kept[entry_cache_slots];
unsigned char ring_bytes[entry_cache_ring];
KeptRing ring{ring_bytes, entry_cache_ring, entry_cache_entry, 0, 0};

Kept *slot_of(const DicHandle *h, int32_t address, int entry_no)
{
    if (!dic_fixed_reader(h))
        return nullptr;
    int32_t key[3] = {h->slot, address, entry_no};
    uint32_t x = fnv1a(key, sizeof key);
    return &kept[(x ^ (x >> 13)) & (entry_cache_slots - 1)];
}

void view(const unsigned char *bytes, DecodedEntry *out)
{
    out->key_len = static_cast<int16_t>(get_len16(bytes + 4));
    out->items = static_cast<int>(get_len16(bytes + 6));
    out->key = reinterpret_cast<const char *>(bytes + 8);
    out->ldm = bytes + 8 + (out->key_len > 0 ? out->key_len : 0);
    out->next = out->ldm + get_len16(out->ldm);
}

// Decodes entry entry_no of the block in `block` into `decoded`.
int decode(int n, int entry_no)
{
    if (n < 7 || block[0] != 'A')
        return -1;
    if (static_cast<int>(get_len16(block + 2)) > n || D_CheckAblock(block, 'e') < 0)
        return -100;
    AblockDesc d;
    if (D_SetAblock(&d, block) < 0 || d.mnum == 0 || entry_no >= d.entnum || !d.ldm)
        return -100;
    const unsigned char *end = block + d.size;
    const unsigned char *e = d.entry[entry_no];
    if (e + 2 > end)
        return -100;
    int items = static_cast<int>(get_len16(e));
    BlockWriter w{decoded, decoded_bytes, 4, true};
    w.u16(d.key_len - 1);
    w.u16(items);
    if (d.key_len > 1)
        w.bytes(d.key + 1, d.key_len - 1);
    w.area(d.ldm);
    const unsigned char *p = e + 2;
    for (int i = 0; i < items; ++i) {
        if (p + 3 > end || p + 3 + p[2] > end)
            return -100;
        int sidx = static_cast<int>(get_len16(p));
        int k = p[2];
        if (sidx >= d.snum)
            return -100;
        const unsigned char *sblock = d.sblock[sidx];
        if (sblock + 4 > end)
            return -100;
        w.u16(sidx);
        w.u8(k);
        for (int j = 0; j < k; ++j) {
            int pidx = p[3 + j];
            uint32_t pair = pidx < d.pnum ? d.pairs[pidx] : 0;
            w.u16(pidx < d.pnum ? static_cast<int>(((pair >> 16) & 0xFF) << 8 | (pair & 0xFF))
                                : static_cast<int>(entry_pair_invalid));
        }
        const unsigned char *sobj = sblock_object(sblock);
        w.area(sobj);
        // The unpacked object goes after the rest when it fits.
        int room = w.cap - w.pos - 1 < unpacked_bytes ? w.cap - w.pos - 1 : unpacked_bytes;
        int r = room > 2 ? D_UnpackSBase(sobj, w.out + w.pos + 1, room) : -1;
        int size = r >= 0 ? static_cast<int>(get_len16(w.out + w.pos + 1)) : 0;
        if (r >= 0 && size >= 2 && size <= room) {
            w.u8(1);
            w.pos += size;
        } else {
            w.u8(0);
        }
        const unsigned char *cblock;
        int ncblocks = sblock_cblocks(sblock, &cblock);
        w.u16(ncblocks);
        for (int c = 0; c < ncblocks; ++c, cblock = cblock_next(cblock)) {
            if (cblock >= end)
                return -100;
            const char *name = cblock_name(cblock);
            w.bytes(name, static_cast<int>(strnlen(name, static_cast<size_t>(end - cblock))));
            w.u8(0);
            w.area(cblock_object(cblock));
        }
        p += 3 + k;
        if (!w.ok)
            return -100;
    }
    if (!w.ok)
        return -100;
    put_be32(static_cast<uint32_t>(w.pos), decoded);
    return 1;
}

}  // namespace

int entry_decode(DicHandle *h, int32_t address, int entry_no, DecodedEntry *out)
{
    DicRead reading(h);
    Kept *k = slot_of(h, address, entry_no);
    uint32_t gen = k ? kept_ring_generation(&ring) : 0;
    if (k && k->gen == gen && k->sym_gen == sym_table.generation && k->serial == h->serial &&
        k->address == address && k->entry_no == entry_no) {
        if (const unsigned char *bytes = kept_ring_at(&ring, k->at)) {
            view(bytes, out);
            return 1;
        }
    }
    int n = D_ReadBlock(h, static_cast<uint32_t>(address), block, block_bytes);
    if (n < 0)
        return -100;
    int r = decode(n, entry_no);
    if (r != 1)
        return r;
    uint32_t total = get_be32(decoded);
    if (k && total <= static_cast<uint32_t>(entry_cache_entry)) {
        k->at = kept_ring_place(&ring, decoded, total);
        k->gen = gen;
        k->sym_gen = sym_table.generation;
        k->serial = h->serial;
        k->address = address;
        k->entry_no = entry_no;
    }
    view(decoded, out);
    return 1;
}

void entry_next_item(DecodedEntry *e, DecodedItem *item)
{
    const unsigned char *p = e->next;
    item->sidx = static_cast<int>(get_len16(p));
    item->pairs = p[2];
    item->pair_codes = p + 3;
    item->sobj = p + 3 + 2 * item->pairs;
    p = item->sobj + get_len16(item->sobj);
    bool unpacked = *p++ == 1;
    item->unpacked = unpacked ? p : nullptr;
    if (unpacked)
        p += get_len16(p);
    item->cblocks = static_cast<int>(get_len16(p));
    item->next = p + 2;
    p += 2;
    for (int c = 0; c < item->cblocks; ++c) {
        p += std::strlen(reinterpret_cast<const char *>(p)) + 1;
        p += get_len16(p);
    }
    e->next = p;
}

void entry_next_cblock(DecodedItem *item, DecodedCblock *c)
{
    const unsigned char *p = item->next;
    c->name = reinterpret_cast<const char *>(p);
    c->name_len = static_cast<int>(std::strlen(c->name));
    c->object = p + c->name_len + 1;
    item->next = c->object + get_len16(c->object);
}
