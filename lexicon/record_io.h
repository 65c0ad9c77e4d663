// Steps the record operations share: the pair of block buffers of one
// operation, a key's KeyData, the own A-block of a key, and the rebuilding of
// an A-block's S-blocks with one CP's c-blocks replaced.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/db/dic_lock.h"
#include "lexicon/db/limits.h"
#include "lexicon/key_data.h"
#include "lexicon/record_block.h"

// Sets d_errno; -1.
int record_fail(int code);

// Runs body as one transaction: under the lock a mode 2 handle holds, or
// under the dictionary lock taken for the call on a mode 1 handle (body's
// d_errno survives the unlock); DERR_OPEN_MODE on a read handle.
template <class Body>
int record_with_lock(DicHandle *h, Body body)
{
    auto atomic = [&] {
        dic_begin(h);
        return static_cast<int>(dic_end(h, body()));
    };
    if (h->mode == 2)
        return atomic();
    if (h->mode != 1)
        return record_fail(DERR_OPEN_MODE);
    if (D_Lock(h, dic_lock_attempts) < 0)
        return -1;
    int r = atomic();
    int saved = d_errno;
    D_Unlock(h);
    d_errno = saved;
    return r;
}

// Two 64000-byte block buffers, given back when the operation ends.
struct BlockPair {
    unsigned char *a;
    unsigned char *b;
    BlockPair();
    ~BlockPair();
    BlockPair(const BlockPair &) = delete;
    BlockPair &operator=(const BlockPair &) = delete;
    bool ok() const { return a && b; }
};

// A key's KeyData in kd (keydata_max bytes), parsed into v: its length, or
// -1 (DERR_KEY_ABSENT when the key is absent, DERR_BAD_DATA when its data is malformed).
int record_key_data(DicHandle *h, const char *key, unsigned char *kd, KeyView *v);

// The G-block address a CP key holds: exactly 4 bytes of data (DERR_CP_LEAF
// otherwise), absent_code when the key is absent; -1 on failure.
long record_cp_address(DicHandle *h, const char *cp_key, int absent_code);

// Checks an A-block read from a file (D_CheckAblock, lang the language
// letter its key must begin with) and parses it; 1, or -1 with DERR_BAD_DATA.
int record_parse_ablock(const unsigned char *blk, int lang, AblockDesc *d);

// Reads the own A-block of a key into blk and parses it: its address, or -1
// with DERR_KEY_ABSENT when the key is absent, absent_code when it has no own entry, DERR_NO_DATA
// when the own entry is numbered 0 (a priority-only block) and DERR_DATA_TYPE for a block that is
// not an A-block.
long record_own_ablock(DicHandle *h, const char *key, unsigned char *blk, AblockDesc *d,
                       int absent_code);

// Rebuilds every S-block of d into buf (cap bytes) and points d at the new
// ones.  For each c-block of CP key cp_key in an S-block that select allows,
// replace(c, out, room) writes the new c-block and gives its length (0 or
// less: the c-block is copied as it stands).  1 or -1.
// Copies an S-block up to its first c-block to buf at *pos.
int record_copy_sblock_head(const unsigned char *sb, const unsigned char *first_c,
                            unsigned char *buf, int cap, int *pos);

template <class Select, class Replace>
int record_rebuild_sblocks(AblockDesc *d, const char *cp_key, unsigned char *buf, int cap,
                           Select select, Replace replace)
{
    int pos = 0;
    const unsigned char *sblock[ablock_sblocks_max];
    for (int s = 0; s < d->snum; ++s) {
        const unsigned char *sb = d->sblock[s];
        const unsigned char *c;
        int nc = sblock_cblocks(sb, &c);
        int start = pos;
        if (record_copy_sblock_head(sb, c, buf, cap, &pos) < 0)
            return -1;
        for (int i = 0; i < nc; ++i, c = cblock_next(c)) {
            char this_key[cp_key_max + 4];
            std::snprintf(this_key, sizeof this_key, "c%s", cblock_name(c));
            int n = 0;
            if (select(s) && std::strcmp(this_key, cp_key) == 0)
                n = replace(c, buf + pos, cap - pos);
            if (n <= 0) {
                n = static_cast<int>(cblock_next(c) - c);
                if (pos + n > cap)
                    return record_fail(DERR_BUFFER);
                std::memcpy(buf + pos, c, static_cast<size_t>(n));
            }
            pos += n;
        }
        put_be16(pos - start, buf + start);
        sblock[s] = buf + start;
    }
    for (int s = 0; s < d->snum; ++s)
        d->sblock[s] = sblock[s];
    return 1;
}
