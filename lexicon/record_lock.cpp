/*
 * Takes and releases record locks on single keys. Each public call accepts a mode 1 handle and
 * runs its body as one transaction under the dictionary lock. The body finds the key's own block
 * through own_block and chooses its path by the first two bytes, type and flags. A key without an
 * own entry gets a placeholder, which unlocking removes again together with its entry. The lock
 * count and the mark on the block must change together.
 */
#include "lexicon/record_lock.h"

#include <cstring>

#include "core/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_lock.h"
#include "lexicon/db/limits.h"
#include "lexicon/key_data.h"
#include "lexicon/record_block.h"
#include "lexicon/record_errors.h"
#include "lexicon/record_io.h"

namespace {

constexpr unsigned char flag_locked = 0x80;

// With both headers read again: the address and the first two bytes of the
// key's own block; 0 when the key has no own entry, -1 on failure.
int own_block(DicHandle *h, const char *key, uint32_t *address, unsigned char head[2])
{
    if (D_ReadCtl(h) < 0)
        return -1;
    unsigned char kd[keydata_max];
    int len = D_SearchKey(h, key, kd, sizeof kd);
    if (len < 0)
        return -1;
    int off = len > 0 ? D_FindKeyEntry(kd, -1, keyentry_kind_own, -1, -1) : -1;
    if (off < 0)
        return 0;
    *address = keyentry_address(kd, off);
    // One unit is enough here, as only the type and flag bytes are wanted.
    unsigned char first[dic_unit];
    if (D_ReadBlock(h, *address, first, sizeof first) == -1)
        return -1;
    head[0] = first[0];
    head[1] = first[1];
    return 1;
}

// Counts the lock (op of D_LockCount) and stores a placeholder block under
// the key's own entry.
int store_placeholder(DicHandle *h, const char *key, unsigned char flag, int op)
{
    if (D_LockCount(h, op) < 0)
        return -1;
    unsigned char block[dic_unit] = {};
    block[0] = 'F';
    block[1] = flag;
    // The size stands both at offset 2 and in the last two bytes, as in the other blocks; for 128
    // bytes each holds 00 80.
    put_be16(dic_unit, block + 2);
    put_be16(dic_unit, block + dic_unit - 2);
    long at = D_AppendBlock(h, block, dic_unit);
    if (at < 0)
        return -1;
    if (D_PutKeyEntry(h, key, no_address, nullptr, 0, -1, keyentry_kind_own,
                      static_cast<uint32_t>(at), 0) < 0)
        return -1;
    return record_lock_placeholder;
}

// A record lock, or the exclusive one (count 255) on an update-mode record.
int lock_body(DicHandle *h, const char *key, bool exclusive)
{
    uint32_t address = 0;
    unsigned char head[2];
    int r = own_block(h, key, &address, head);
    if (r < 0)
        return -1;
    // The flag stored here tells D_UnlockKeyBody later which kind of lock to release: 0x10 goes
    // with count 255, 0x80 with a count raised by 1.
    if (r == 0)
        return exclusive ? store_placeholder(h, key, aflag_update, 255)
                         : store_placeholder(h, key, flag_locked, 1);
    if (exclusive) {
        if (head[0] != 'A' || !(head[1] & aflag_update))
            return record_fail(err_type);
        // No lock bit is set on the block; an exclusive lock shows only in the count.
        return D_LockCount(h, 255) < 0 ? -1 : 1;
    }
    if ((head[0] != 'A' && head[0] != 'F') || (head[1] & aflag_update))
        return record_fail(err_type);
    if (D_LockCount(h, 1) < 0)
        return -1;
    // When the bit cannot be set, for instance because the record is already locked, the count
    // raised above is lowered again. The code is kept aside so that the caller sees the reason
    // from D_SetBlockLock, whatever the second D_LockCount leaves.
    if (D_SetBlockLock(h, address) < 0) {
        int code = d_errno;
        D_LockCount(h, -1);
        return record_fail(code);
    }
    return head[0] == 'A' ? 1 : record_lock_placeholder;
}

// Frees the placeholder and drops the own entry that points at it.
int drop_placeholder(DicHandle *h, const char *key, uint32_t address)
{
    if (D_FreeBlock(h, address) < 0)
        return -1;
    return D_RemoveKeyEntry(h, key, -1, keyentry_kind_own, address, -1);
}

}  // namespace

int D_UnlockKeyBody(DicHandle *h, const char *key)
{
    uint32_t address = 0;
    unsigned char head[2];
    int r = own_block(h, key, &address, head);
    if (r < 0)
        return -1;
    if (r == 0)
        return record_fail(err_absent);
    if (head[0] != 'A' && head[0] != 'F')
        return record_fail(err_type);
    // The update flag marks the exclusive kind, on a record or a placeholder. It never had the
    // lock bit set, so only the count is reset.
    if (head[1] & aflag_update) {
        if (D_LockCount(h, 0) < 0)
            return -1;
        return head[0] == 'F' ? drop_placeholder(h, key, address) : 1;
    }
    // Clearing the bit comes first: it fails on a block that is not locked, and the count is then
    // left alone.
    if (D_ClearBlockLock(h, address) < 0 || D_LockCount(h, -1) < 0)
        return -1;
    return head[0] == 'F' ? drop_placeholder(h, key, address) : 1;
}

int D_LockKey(DicHandle *h, const char *key)
{
    // Tested here because record_with_lock would also accept a mode 2 handle.
    if (h->mode != 1)
        return record_fail(err_open_mode);
    return record_with_lock(h, [&] { return lock_body(h, key, false); });
}

int D_UnlockKey(DicHandle *h, const char *key)
{
    if (h->mode != 1)
        return record_fail(err_open_mode);
    return record_with_lock(h, [&] { return D_UnlockKeyBody(h, key); });
}

int D_LockKeyExclusive(DicHandle *h, const char *key)
{
    if (h->mode != 1)
        return record_fail(err_open_mode);
    return record_with_lock(h, [&] { return lock_body(h, key, true); });
}
