// Record locks on single keys, inside the dictionary lock of a mode 1
// handle: the lock bit (0x80 of byte 1) of the key's own block, and the
// count of record locks held in data header byte 101 (255: an exclusive
// record lock).  A key without a record gets a 128-byte placeholder block
// 'F' under its own entry while it is locked.
#pragma once

#include "lexicon/db/dic_errors.h"
#include "lexicon/db/dic_file.h"

// Result of a lock that stored or found a placeholder.
constexpr int record_lock_placeholder = 102;

// Locks the key's own record: 1 for an A-block, 102 for a placeholder
// (stored when the key has no record); -1 with DERR_OPEN_MODE on another mode,
// DERR_DATA_TYPE for a block that cannot be locked, DERR_BLOCK_LOCKED when already locked.
int D_LockKey(DicHandle *h, const char *key);
// Releases it: the lock bit cleared and the count lowered, a placeholder
// freed and its entry dropped; -1 with DERR_KEY_ABSENT (no own entry), DERR_DATA_TYPE,
// DERR_BLOCK_NOT_LOCKED (not locked).
int D_UnlockKey(DicHandle *h, const char *key);
// The exclusive record lock (count 255) on an update-mode record, or on a
// key without records with a placeholder flagged 0x10 (102); DERR_DATA_TYPE for
// anything else.
int D_LockKeyExclusive(DicHandle *h, const char *key);

// The body of D_UnlockKey, for a caller that holds the dictionary lock.
int D_UnlockKeyBody(DicHandle *h, const char *key);
