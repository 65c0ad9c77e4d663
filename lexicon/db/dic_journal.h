// Atomic writes of a dictionary.  Every change of a writing call is held
// back in a transaction of its handle and reaches the files at the call's
// end in one commit: the old contents of every page, block and header about
// to be overwritten go to the rollback journal beside the dictionary
// (base path + ".jn") and are synced, the changes are written and synced,
// and the journal's header is zeroed.  The file stays between
// commits; only a journal with a whole header and body is live.  A live
// journal left by a writer that died is
// rolled back by the next holder of the lock; a reader that may not write
// reads the dictionary as the rollback would leave it.
//
// Journal (big-endian): "ZKJOURN1", u32 index file size, u32 data file size
// before the change, u32 record count, u32 body length, u32 body checksum,
// u32 checksum of the 28 bytes before it; then per record u32 file (0 index,
// 1 data), u32 offset, u32 length and the old bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lexicon/db/dic_file.h"

// Opens a transaction (nested ones join the outer one); 1.
int dic_begin(DicHandle *h);
// Ends one level: at the outermost, a result below 0 discards every change
// and restores the in-memory headers, any other result commits.  The result,
// or -1 with d_errno set when the commit failed (the files are then as they
// were before the transaction).
long dic_end(DicHandle *h, long result);
// Whether a transaction of the handle is open.
bool dic_in_txn(const DicHandle *h);
// Whether reads of the handle see the files as they stand: no held-back
// writes and no rolled-back view.
bool dic_txn_idle(const DicHandle *h);

// A write of the open transaction, held back until the commit.
void dic_txn_write(DicHandle *h, int fd, const void *buf, size_t len, uint32_t off);
// Lays the held-back writes (or the rolled-back view) over bytes just read
// from the file of fd at off; *avail is raised to the end of what they
// cover, and lowered to the rolled-back view's file size.
void dic_txn_overlay(const DicHandle *h, int fd, void *buf, size_t len, uint32_t off,
                     uint64_t *avail);

// The commit mark: a counter in bytes 2040-2047 of the index file's page 0,
// which the file format leaves unused.  It is odd from before a commit or
// rollback changes the files to after they are whole again, and never
// takes a value twice.
constexpr uint32_t dic_mark_offset = 2040;
uint64_t dic_read_mark(DicHandle *h);
// Under the lock: an odd mark that no commit is finishing made even again.
void dic_settle_mark(DicHandle *h);

// The journal path of a base path in buf; 1, or -1 when it does not fit.
int dic_journal_path(const char *base, char *buf, size_t size);
// Whether a live journal (or one that cannot be read) lies beside the base
// path.
bool dic_journal_exists(const char *base);
// Under the lock: rolls back the journal at the path when there is one.
// 1 (nothing to do, or rolled back), or -1 with d_errno set (the journal is
// kept for a later recovery).
int dic_journal_rollback(DicHandle *h, const char *journal);
// For a read handle that cannot take the lock: reads through the journal as
// if it had been rolled back.  1, or -1 when the journal cannot be read.
int dic_journal_view(DicHandle *h, const char *journal);

// When changes are synced: 2 (the default) at every commit, the journal
// before the files are touched and the files before the journal goes; 1 only
// at close, for builders of new dictionaries, which build again after a
// crash; 0 never, for tests, which lose no power.
void dic_set_sync(int level);
int dic_sync_level();

// Drops every transaction state of the handle (at close).
void dic_txn_clear(DicHandle *h);
