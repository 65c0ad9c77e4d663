// The dictionary lock: the kernel's exclusive lock (flock) on the lock file
// (base path + ".lk"), which holds the writer's 4-byte token (process id
// mod 64000, machine order) and exists only while a writer holds the
// dictionary, and the lock flag '*' at byte 44 of both headers.  The
// kernel lets go of a lock whose process ended, so the next writer takes
// over the file that a dead writer left.
#pragma once

#include "lexicon/db/dic_file.h"

// Lock flag pair results of D_GetLockFlag.
constexpr int dic_flags_locked = 100;
constexpr int dic_flags_free = 101;

// Takes the dictionary lock, trying while the attempts last with a pause of
// up to dic_lock_pause ms between two (cut short when the lock goes); 1, or
// -1 with DERR_FILE_LOCKED (held by a live process all that time),
// DERR_NOT_PERMITTED (not permitted), DERR_LOCK_FILE (the lock file cannot be
// made: a full disk, an I/O error; the system's reason kept) or a flag error.
int D_Lock(DicHandle *h, int attempts);
// The longest pause between two tries (1500 ms unless a test sets it).
void dic_set_lock_pause(int ms);
// Releases it (writing modified headers first); 1 or -1
// (DERR_FILE_NOT_LOCKED, DERR_HANDLE).
int D_Unlock(DicHandle *h);
int D_GetLockFlag(DicHandle *h);
int D_SetLockFlag(DicHandle *h);
int D_ClearLockFlag(DicHandle *h);
// Takes the lock file and writes this process's token into it; the open
// descriptor, locked, or a negative value with errno telling why (EEXIST:
// a live process holds it).
int D_CreateLockFile(DicHandle *h);
// The lock path of a base path in buf (dic_lock_path_size bytes), its
// directory checked for write access; 1 or -1 (DERR_NOT_PERMITTED).
int D_LockFileName(const char *base, char *buf);
// 1 when the directory of the path may be written, else -1.
int D_CheckPermission(const char *path);
// Probes the lock state without taking it: 100 locked, 101 free, or -1.
int D_CheckLock(DicHandle *h);

// Removes the lock file at the path when no process holds it; 1 when it
// was removed (or had vanished), 0 when it is held or cannot be opened.
int dic_break_stale_lock(const char *lock_path);

// Record-lock count of data header byte 101 (op +1, -1, 0 or 255) and the
// record-lock bit of a block.
int D_LockCount(DicHandle *h, int op);
int D_SetBlockLock(DicHandle *h, uint32_t addr);
int D_ClearBlockLock(DicHandle *h, uint32_t addr);
int D_GetBlockLock(DicHandle *h, uint32_t addr);
