/*
 * Carries the shared first steps of a record operation: from a key to its KeyData, from there to
 * the address of its own entry, and on to a block that is read, checked and parsed.
 * record_own_ablock runs that whole chain, while record_cp_address is the short path for a CP key,
 * whose data is the address itself. A filled descriptor points into the caller's block buffer, so
 * the buffer must stay unchanged while the descriptor is in use.
 */
#include "lexicon/record_io.h"

#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"

int record_fail(int code)
{
    d_errno = code;
    return -1;
}

BlockPair::BlockPair() : a(alloc_datasz()), b(alloc_datasz()) {}

BlockPair::~BlockPair()
{
    // Either allocation can fail alone, so each is tested by itself.
    if (a)
        free_datasz(a);
    if (b)
        free_datasz(b);
}

int record_key_data(DicHandle *h, const char *key, unsigned char *kd, KeyView *v)
{
    int len = D_SearchKey(h, key, kd, keydata_max);
    if (len < 0)
        return -1;
    if (len == 0)
        return record_fail(DERR_KEY_ABSENT);
    if (keydata_parse(kd, len, v) < 0)
        return record_fail(DERR_BAD_DATA);
    return len;
}

long record_cp_address(DicHandle *h, const char *cp_key, int absent_code)
{
    unsigned char data[keydata_max];
    int len = D_SearchKey(h, cp_key, data, sizeof data);
    if (len < 0)
        return -1;
    if (len == 0)
        return record_fail(absent_code);
    if (len != 4)
        return record_fail(DERR_CP_LEAF);
    return static_cast<long>(get_be32(data));
}

long record_own_ablock(DicHandle *h, const char *key, unsigned char *blk, AblockDesc *d,
                       int absent_code)
{
    unsigned char kd[keydata_max];
    KeyView v;
    if (record_key_data(h, key, kd, &v) < 0)
        return -1;
    int own = D_FindKeyEntry(kd, -1, keyentry_kind_own, -1, -1);
    if (own < 0)
        return record_fail(absent_code);
    if (keyentry_number(kd, own) == 0)
        return record_fail(DERR_NO_DATA);
    uint32_t address = keyentry_address(kd, own);
    if (D_ReadBlock(h, address, blk, datasz) < 0)
        return -1;
    if (blk[0] != 'A')
        return record_fail(DERR_DATA_TYPE);
    if (record_parse_ablock(blk, key[0], d) < 0)
        return -1;
    return static_cast<long>(address);
}

int record_parse_ablock(const unsigned char *blk, int lang, AblockDesc *d)
{
    // The check has to come first: D_SetAblock parses without checking the structure and only
    // clamps the counts.
    if (D_CheckAblock(blk, lang) < 0 || D_SetAblock(d, blk) < 0)
        return record_fail(DERR_BAD_DATA);
    return 1;
}

int record_copy_sblock_head(const unsigned char *sb, const unsigned char *first_c,
                            unsigned char *buf, int cap, int *pos)
{
    // The head includes the S-block's old size word, which record_rebuild_sblocks overwrites once
    // the new length is known. The copied c-block count stays right because c-blocks are replaced
    // one for one.
    int head = static_cast<int>(first_c - sb);
    if (*pos + head > cap)
        return record_fail(DERR_BUFFER);
    std::memcpy(buf + *pos, sb, static_cast<size_t>(head));
    *pos += head;
    return 1;
}
