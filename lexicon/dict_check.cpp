/*
 * Checks a whole dictionary, first its structures one by one and then the links from the index to
 * the blocks. D_CheckDictionary runs the file, index and block checks in that order and then has
 * D_BtForEach call check_key with the keys. check_key takes the block addresses out of a key's
 * data, and check_target reads each block and compares it with the key. Damage is worded by
 * damaged, whose result 1 is handed back up to D_BtForEach.
 */
#include "lexicon/dict_check.h"

#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/key_data.h"
#include "lexicon/record_block.h"
#include "lexicon/record_errors.h"

namespace {

// The one block buffer is reused for every target, so descriptors set on it hold only until the
// next read.
struct KeyCheck {
    DicHandle *h;
    unsigned char *block;
    char *why;
    int why_size;
};

int damaged(KeyCheck *c, const char *key, const char *what, uint32_t address)
{
    std::snprintf(c->why, static_cast<size_t>(c->why_size), "key %s: %s at %u", key, what, address);
    d_errno = err_bad_data;
    return 1;
}

// The block at address must be a block of the letter; an A-block must
// parse and hold the entry number the key names.  The key's own A-block
// and a CP's G-block hold the key itself.
int check_target(KeyCheck *c, const char *key, uint32_t address, char letter, int entry, bool own)
{
    int n = D_ReadBlock(c->h, address, c->block, datasz);
    if (n < 0)
        return damaged(c, key, "unreadable block", address);
    if (c->block[0] != letter)
        return damaged(c, key, letter == 'A' ? "no A-block" : "no G-block", address);
    if (letter != 'A') {
        GblockDesc g;
        // The stored name is compared by its length, which must match before memcmp runs.
        if (D_SetGblock(&g, c->block) < 0 || std::strlen(key) != static_cast<size_t>(g.name_len) ||
            std::memcmp(g.name, key, std::strlen(key)) != 0)
            return damaged(c, key, "G-block of another CP", address);
        return 0;
    }
    AblockDesc d;
    if (D_CheckAblock(c->block, key[0]) < 0 || D_SetAblock(&d, c->block) < 0)
        return damaged(c, key, "malformed A-block", address);
    if (own && (std::strlen(key) != static_cast<size_t>(d.key_len) ||
                std::memcmp(d.key, key, std::strlen(key)) != 0))
        return damaged(c, key, "A-block of another headword", address);
    // With entnum 3 the entries 0 to 2 pass. A block whose mnum is 0 is not tested.
    if (d.mnum > 0 && entry >= d.entnum)
        return damaged(c, key, "A-block without the key's entry", address);
    return 0;
}

int check_key(const char *key, const unsigned char *data, int len, void *ctx)
{
    auto *c = static_cast<KeyCheck *>(ctx);
    // Keys starting with 'c' hold just a 4-byte G-block address; others hold a list of entries,
    // each leading to an A-block.
    if (key[0] == 'c') {
        if (len != 4)
            return damaged(c, key, "CP data of another length than 4", 0);
        return check_target(c, key, get_u32be(data), 'G', 0, true);
    }
    KeyView v;
    if (keydata_parse(data, len, &v) < 0)
        return damaged(c, key, "key data that does not parse", 0);
    for (int i = 0; i < v.nentries; ++i)
        if (int r = check_target(c, key, keyentry_address(data, v.entry_off[i]), 'A',
                                 keyentry_entry(data, v.entry_off[i]),
                                 keyentry_kind(data, v.entry_off[i]) == keyentry_kind_own))
            return r;
    return 0;
}

}  // namespace

int D_CheckDictionary(DicHandle *h, long *keys, long *blocks, char *why, int why_size)
{
    DicRead reading(h);
    if (D_ReadCtl(h) < 0)
        return -1;
    if (D_CheckFileEnds(h, why, why_size) < 0 || D_BtCheck(h, keys, why, why_size) < 0 ||
        D_CheckBlocks(h, blocks, why, why_size) < 0)
        return -1;
    unsigned char *block = alloc_datasz();
    if (!block) {
        std::snprintf(why, static_cast<size_t>(why_size), "no block buffer");
        d_errno = err_no_memory;
        return -1;
    }
    KeyCheck c{h, block, why, why_size};
    int r = D_BtForEach(h, check_key, &c);
    free_datasz(block);
    // A positive r means damaged has already filled why, so only a failed walk gets its text here.
    if (r < 0)
        std::snprintf(why, static_cast<size_t>(why_size), "the index cannot be walked");
    return r == 0 ? 1 : -1;
}
