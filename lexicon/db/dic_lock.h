// The dictionary lock: a lock file (base path + ".lk") created exclusively,
// holding the writer's 4-byte token (process id mod 64000, machine order),
// and the lock flag '*' at byte 44 of both headers.  A lock left by a
// process that no longer exists is recovered by the next writer.
#pragma once

#include "lexicon/db/dic_file.h"

// Lock flag pair results of D_GetLockFlag.
constexpr int dic_flags_locked = 100;
constexpr int dic_flags_free = 101;

// Takes the dictionary lock; 1, or -1 with -3029 (held by a live process),
// -3069 (not permitted) or a flag error.
int D_Lock(DicHandle *h, int attempts);
// Releases it (writing modified headers first); 1 or -1 (-3030, -3013).
int D_Unlock(DicHandle *h);
int D_GetLockFlag(DicHandle *h);
int D_SetLockFlag(DicHandle *h);
int D_ClearLockFlag(DicHandle *h);
// Creates the lock file with this process's token already in it; the open
// descriptor, or a negative value with errno telling why.
int D_CreateLockFile(DicHandle *h);
// The lock path of a base path in buf (dic_lock_path_size bytes), its
// directory checked for write access; 1 or -1 (-3069).
int D_LockFileName(const char *base, char *buf);
// 1 when the directory of the path may be written, else -1.
int D_CheckPermission(const char *path);
// Probes the lock state without taking it: 100 locked, 101 free, or -1.
int D_CheckLock(DicHandle *h);

// Removes the lock file at the path when the process that wrote it is gone;
// 1 when it was removed (or had vanished), 0 when it is held or unreadable.
int dic_break_stale_lock(const char *lock_path);

// Record-lock count of data header byte 101 (op +1, -1, 0 or 255) and the
// record-lock bit of a block.
int D_LockCount(DicHandle *h, int op);
int D_SetBlockLock(DicHandle *h, uint32_t addr);
int D_ClearBlockLock(DicHandle *h, uint32_t addr);
int D_GetBlockLock(DicHandle *h, uint32_t addr);
