/*
 * Exercises record locks on three levels: the lock on a whole key, the count of locked records in
 * the dictionary header, and the lock bit of a single block. Most steps run on a handle reopened
 * in a mode that takes the dictionary lock only for the length of each call, because the fixture's
 * own handle holds it from open and is refused by D_LockKey. After a lock or unlock the tests look
 * at the count and the block or key again, since a refused call must leave them as they were. The
 * state queries answer 100 for locked and 101 for free.
 */
#include "lexicon/db/dic_errors.h"
#include "record_fixture.h"

#include <unistd.h>

#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_lock.h"
#include "lexicon/entry_order.h"
#include "lexicon/record_lock.h"

namespace {

using RecordLocks = RecordTest;

const char *const noun = "ECAT=N EINFL=N ESUBINFL=SP";

// Reopens the dictionary with a handle that locks per call (mode 1).
DicHandle *reopen_per_call(DicHandle *&h, const std::string &base)
{
    // The old handle has to go first because it holds the lock. h is the fixture's own member,
    // passed by reference, so TearDown closes the new handle.
    D_Close(h);
    h = D_Open(base.c_str(), "w", "");
    return h;
}

int lock_count(DicHandle *h)
{
    // Reads the control data again, so that the count does not come from an older copy in the
    // handle.
    D_ReadCtl(h);
    return dic_dt_header(h)[dt_hdr_reclocks];
}

uint32_t own_address(const std::vector<unsigned char> &kd)
{
    // 0 stands for a key without an own entry, which is why callers assert that the address is not
    // 0.
    int off = D_FindKeyEntry(kd.data(), -1, keyentry_kind_own, -1, -1);
    return off < 0 ? 0 : keyentry_address(kd.data(), off);
}

TEST_F(RecordLocks, LockAndUnlockARecord)
{
    ASSERT_EQ(write("ebook", {{noun, "CPRTY=1", {"JORGSPL=本"}}}), 1);
    EXPECT_EQ(D_LockKey(h, "ebook"), -1) << "a handle that holds the lock from open";
    EXPECT_EQ(d_errno, DERR_OPEN_MODE);
    ASSERT_NE(reopen_per_call(h, base), nullptr);
    uint32_t at = own_address(key_data("ebook"));
    ASSERT_NE(at, 0u);

    ASSERT_EQ(D_LockKey(h, "ebook"), 1);
    EXPECT_EQ(lock_count(h), 1);
    EXPECT_EQ(D_GetBlockLock(h, at), 100);
    // Locks do not nest: even the handle that took the lock is refused a second one.
    EXPECT_EQ(D_LockKey(h, "ebook"), -1);
    EXPECT_EQ(d_errno, DERR_BLOCK_LOCKED);
    EXPECT_EQ(lock_count(h), 1) << "the count is lowered again";
    EXPECT_EQ(D_GetLockFlag(h), 101) << "the dictionary lock is released after each call";

    ASSERT_EQ(D_UnlockKey(h, "ebook"), 1);
    EXPECT_EQ(lock_count(h), 0);
    EXPECT_EQ(D_GetBlockLock(h, at), 101);
    EXPECT_EQ(D_UnlockKey(h, "ebook"), -1);
    EXPECT_EQ(d_errno, DERR_BLOCK_NOT_LOCKED);
    EXPECT_EQ(D_UnlockKey(h, "enothing"), -1);
    EXPECT_EQ(d_errno, DERR_KEY_ABSENT);

    // A mode 1 writer deletes only a record it has locked.
    EXPECT_EQ(D_Deletekey(h, "ebook"), -1);
    EXPECT_EQ(d_errno, DERR_BLOCK_NOT_LOCKED);
    ASSERT_EQ(D_LockKey(h, "ebook"), 1);
    ASSERT_EQ(D_Deletekey(h, "ebook"), 1);
    EXPECT_TRUE(key_data("ebook").empty());
    // Deleting a locked record also gives back its count, so no unlock follows.
    EXPECT_EQ(lock_count(h), 0);
}

TEST_F(RecordLocks, PlaceholdersAndTheExclusiveLock)
{
    ASSERT_EQ(write("ebook", {{noun, "CPRTY=1", {"JORGSPL=本"}}}), 1);
    ASSERT_NE(reopen_per_call(h, base), nullptr);
    // A key without records is locked with a placeholder block.
    ASSERT_EQ(D_LockKey(h, "enew"), record_lock_placeholder);
    uint32_t at = own_address(key_data("enew"));
    ASSERT_NE(at, 0u);
    unsigned char blk[dic_unit];
    ASSERT_EQ(D_ReadBlock(h, at, blk, sizeof blk), dic_unit);
    EXPECT_EQ(blk[0], 'F');
    EXPECT_EQ(blk[1], 0x80);
    EXPECT_EQ(lock_count(h), 1);
    // Unlocking a placeholder removes its key again, so a key that was only locked and never
    // written leaves nothing behind.
    ASSERT_EQ(D_UnlockKey(h, "enew"), 1);
    EXPECT_TRUE(key_data("enew").empty());
    EXPECT_EQ(lock_count(h), 0);

    // The exclusive lock: not on an ordinary record; on a key without records
    // it holds the count at 255, which blocks every other record lock.
    EXPECT_EQ(D_LockKeyExclusive(h, "ebook"), -1);
    EXPECT_EQ(d_errno, DERR_DATA_TYPE);
    ASSERT_EQ(D_LockKeyExclusive(h, "efresh"), record_lock_placeholder);
    EXPECT_EQ(lock_count(h), 255);
    // At 255 both kinds of lock are refused, but with different codes: the ordinary one sees too
    // many locked keys, the exclusive one a locked file.
    EXPECT_EQ(D_LockKey(h, "ebook"), -1);
    EXPECT_EQ(d_errno, DERR_TOO_MANY_LOCKED_KEYS);
    EXPECT_EQ(D_LockKeyExclusive(h, "eother"), -1);
    EXPECT_EQ(d_errno, DERR_FILE_LOCKED);
    ASSERT_EQ(D_UnlockKey(h, "efresh"), 1);
    EXPECT_EQ(lock_count(h), 0);
    EXPECT_TRUE(key_data("efresh").empty());
}

TEST_F(RecordLocks, CountAndBlockBits)
{
    ASSERT_EQ(write("ebook", {{noun, "CPRTY=1", {"JORGSPL=本"}}}), 1);
    uint32_t at = own_address(key_data("ebook"));
    // A reference into the live header lets each case set the starting count directly and see the
    // result without reading the file.
    unsigned char &count = dic_dt_header(h)[dt_hdr_reclocks];
    // An op of 1 adds a lock, -1 takes one off but never goes below 0, 255 claims exclusive use
    // and 0 clears the count. 254 + 1 would reach 255, the exclusive mark, so it is refused. code
    // is compared only for refused calls.
    struct Case {
        int before, op, result, after, code;
    } cases[] = {{0, 1, 1, 1, 0},     {254, 1, -1, 254, DERR_TOO_MANY_LOCKED_KEYS},
                 {0, 255, 1, 255, 0}, {3, 255, -1, 3, DERR_FILE_LOCKED},
                 {2, -1, 1, 1, 0},    {0, -1, 1, 0, 0},
                 {7, 0, 1, 0, 0}};
    for (const Case &c : cases) {
        count = static_cast<unsigned char>(c.before);
        EXPECT_EQ(D_LockCount(h, c.op), c.result) << c.before << " " << c.op;
        EXPECT_EQ(count, c.after) << c.before << " " << c.op;
        if (c.result < 0) {
            EXPECT_EQ(d_errno, c.code);
        }
    }
    count = 0;
    // A lock address must be the start of a block, so at + 1 is refused as a bad offset.
    EXPECT_EQ(D_SetBlockLock(h, at + 1), -1);
    EXPECT_EQ(d_errno, DERR_PAGE_OFFSET);
    ASSERT_EQ(D_SetBlockLock(h, at), 1);
    EXPECT_EQ(D_SetBlockLock(h, at), -1);
    EXPECT_EQ(d_errno, DERR_BLOCK_LOCKED);
    ASSERT_EQ(D_ClearBlockLock(h, at), 1);
    EXPECT_EQ(D_GetBlockLock(h, at), 101);
    ASSERT_NE(reopen_per_call(h, base), nullptr);
    EXPECT_EQ(D_SetBlockLock(h, at), -1) << "outside a writing call";
    EXPECT_EQ(d_errno, DERR_FILE_NOT_LOCKED);
}

TEST_F(RecordLocks, CheckLockProbesWithoutTakingIt)
{
    ASSERT_NE(reopen_per_call(h, base), nullptr);
    EXPECT_EQ(D_CheckLock(h), 101);
    // This mode holds the lock for as long as the handle is open, so the probe changes to 100 and
    // back to 101 after the close.
    DicHandle *holder = D_Open(base.c_str(), "t", "");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(D_CheckLock(h), 100);
    D_Close(holder);
    EXPECT_EQ(D_CheckLock(h), 101);
    // Flags set without a lock file.
    ASSERT_EQ(D_Lock(h, 1), 1);
    // Closing the descriptor and removing the lock file leaves the flags set by D_Lock with no
    // holder. lock_fd becomes -1 so that a later close cannot hit a descriptor number the system
    // has reused.
    close(h->lock_fd);
    h->lock_fd = -1;
    ASSERT_EQ(unlink(h->lock_path), 0);
    EXPECT_EQ(D_CheckLock(h), -1);
    EXPECT_EQ(d_errno, DERR_LOCK_FLAG);
    ASSERT_EQ(D_ClearLockFlag(h), 1);
}

}  // namespace
