// Dictionary files and handles: the index file (.bt) and the data file (.dt)
// with their 128-byte headers, creating an empty user dictionary, opening in
// the four modes and closing.  Locking is in dic_lock.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "lexicon/db/index_cache.h"
#include "lexicon/db/limits.h"

// Byte offsets inside a DicControl (44 bytes, both files; big-endian).
enum DicControlField {
    ctl_end = 0,        // u32 where the next page / block is appended
    ctl_root = 4,       // index file: u32 root page offset
    ctl_start = 4,      // data file: u32 start of the record area
    ctl_changed = 8,    // u32 time of the last change
    ctl_created = 12,   // u32 time of creation
    ctl_counter = 16,   // index file: u32 counter of internal keys
    ctl_freed = 16,     // data file: u32 freed 128-byte units
    ctl_name = 20,      // char[20], not read
    ctl_revision = 40,  // u32 format revision
};

// Byte offsets inside a DicHeader.
enum DicHeaderField {
    hdr_lock_flag = 44,     // '*' while a writer holds the dictionary, ' ' else
    hdr_extra = 45,         // four bytes kept for the handle
    bt_hdr_dt_copy = 53,    // index header: copy of the data DicControl
    dt_hdr_lang = 53,       // data header: "EJ" or "JE"
    dt_hdr_kind = 55,       // data header: 'P', 'S', '1', '2'
    dt_hdr_bt_copy = 57,    // data header: copy of the index DicControl
    dt_hdr_reclocks = 101,  // data header: count of record locks
};

constexpr int dic_user_revision = 101;  // user and technical-term dictionaries
constexpr int dic_fixed_revision = 3;   // management and basic dictionaries

// An open dictionary.  mode: 0 read ("r"), 1 write with a lock around each
// writing call ("w"), 2 write under the lock taken at open ("e", "t").
struct DicHandle {
    int bt_fd;
    int dt_fd;
    int lock_fd;  // the open lock file while this handle holds the lock, else -1
    int mode;
    int modified;     // an in-memory header differs from the disk
    int slot;         // index of the handle and of its two in-memory headers
    uint32_t serial;  // never the same for two opens: what the caches keep of a handle's files is
                      // its own
    char lang[3];
    char kind[2];
    char hdr_extra[4];  // index header bytes 45-48, not interpreted
    int32_t revision;
    char lock_path[dic_lock_path_size];
    // Read-only view of the index file for page reads, mapped with room to
    // grow; only the first bt_file_len bytes are read.  A fixed reader maps
    // nothing and reads through the index cache (index_cache.h).
    const unsigned char *bt_map;
    size_t bt_map_len;
    size_t bt_file_len;
    int written;       // a file was written through this handle: synced at close
    int checked;       // the whole check passed since the handle took the lock
    bool fixed_files;  // opened to read a fixed dictionary without a journal view
    // A commit of this handle failed and its undo failed too: the files may
    // hold half of it and only the journal, kept live for the next holder of
    // the lock, can put them back.  The handle writes nothing more; every
    // later commit fails with the first failure's code and reason.
    int broken;
    int broken_code;
    int broken_errno;
    // A read of a handle that does not hold the lock (dic_read_begin).
    int read_depth;
    bool read_locked;     // the kernel's shared lock on the index file
    bool read_view;       // a dead writer's journal read as rolled back
    uint64_t seen_mark;   // the commit mark when the headers were last read
    uint64_t stale_mark;  // an odd mark that no live writer is finishing
    char journal_path[dic_base_max_read + 4];
};

// create_user_dict results besides 1.
constexpr int dic_create_exists = 12;
constexpr int dic_create_failed = 13;

// Creates an empty user dictionary: 1, 12 when either file exists, 13 when
// creation fails.  A lock file left by a dead writer is removed; a live
// writer's lock file is left alone.
int create_user_dict(const char *base);
// The same for any language ("EJ", "JE"), kind letter and revision, with a
// base path of up to dic_base_max_read bytes: the dictionary builders make
// the basic, management and technical-term dictionaries with it.
int create_dictionary(const char *base, const char *lang, char kind, int revision);

// The clock of the header and block time stamps (none: time()); builders
// set a fixed one for reproducible files.
void dic_set_clock(uint32_t (*clock)());

// Opens the dictionary of a base path with mode "r", "w", "e" or "t"; a
// language text other than "" must match the dictionary's.  None on failure
// with d_errno set.
DicHandle *D_Open(const char *base, const char *mode, const char *lang);
// 1, or -1 with d_errno set (a locked handle whose flags are gone stays open).
int D_Close(DicHandle *h);
// Whether h is still the handle that an open with this serial gave (not
// closed since, nor its slot taken by another open), for a caller that keeps
// a handle across calls.
bool D_StillOpen(const DicHandle *h, uint32_t serial);

// 1 when the index or the data file of the base path exists, else 0.
int D_Exists(const char *base);
// The header cross-check of an open handle; 1 or -1 (DERR_BT_CONTROL,
// DERR_DT_CONTROL).
int D_CheckControl(DicHandle *h);
// Reads both headers from disk into the handle's slot / writes them back with
// their cross copies refreshed.  1 or -1.
int D_ReadCtl(DicHandle *h);
int D_WriteCtl(DicHandle *h);

// The in-memory headers of a handle (128 bytes each).
unsigned char *dic_bt_header(const DicHandle *h);
unsigned char *dic_dt_header(const DicHandle *h);
// Stamps the changed time of the index / data header and sets modified.
void dic_stamp_bt(DicHandle *h);
void dic_stamp_dt(DicHandle *h);

// A handle that may write now: opened for writing (DERR_OPEN_MODE) and
// holding the lock (DERR_FILE_NOT_LOCKED); 1 or -1.
int dic_check_writer(const DicHandle *h);

// Reads len bytes of the index file at off: 1, or -1 with DERR_BT_READ when the
// file is shorter.
int dic_read_index(DicHandle *h, uint32_t off, void *buf, int len);
// A read handle of a fixed dictionary (management, basic) that sees the files
// as they stand: only the dictionary builders write those files.  What makes
// one is settled when it opens (a read handle neither writes nor takes a
// journal view later).
inline bool dic_fixed_reader(const DicHandle *h) { return h && h->fixed_files && h->lock_fd < 0; }
// The len bytes of the index file at off in place in the index cache
// (index_cache.h), for a fixed reader (dic_fixed_reader); none when they must
// be read.  Bytes past the file's length when the handle last looked take
// dic_index_view_grown, which looks again.
const unsigned char *dic_index_view_grown(DicHandle *h, uint32_t off, int len);
inline const unsigned char *dic_index_view(DicHandle *h, uint32_t off, int len)
{
    if (!dic_fixed_reader(h))
        return nullptr;
    if (static_cast<size_t>(off) + static_cast<size_t>(len) > h->bt_file_len)
        return dic_index_view_grown(h, off, len);
    return dic_index_cached(h, off, len);
}
// Writes / reads len bytes of one file of the handle at off; 1 or -1 with
// the given code set.  Inside a transaction (dic_journal.h) a write is held
// back until the commit and reads see it.  Reads of a fixed dictionary's
// data file come from the line cache (dic_cache.h).
int dic_pwrite(DicHandle *h, int fd, const void *buf, size_t len, uint32_t off, int code);
int dic_pread(const DicHandle *h, int fd, void *buf, size_t len, uint32_t off, int code);

// Every system call of the layer that changes a file goes through these
// (pwrite, fdatasync, ftruncate, an open that may create, unlink), and
// dic_sys_step after any other change; each calls the write hook
// afterwards.  They are the fault seam of the tests: see dic_set_fault.
ssize_t dic_sys_pwrite(int fd, const void *buf, size_t len, off_t off);
int dic_sys_sync(int fd);
int dic_sys_truncate(int fd, off_t len);
int dic_sys_open(const char *path, int flags, mode_t mode);
int dic_sys_unlink(const char *path);
void dic_sys_step();
// From the at-th changing file call on (counted from 1 over the calls
// above; 0: never), every such call fails with err without doing anything,
// as on a full disk (ENOSPC) or a failing one (EIO).  The count of changing
// file calls made so far.
void dic_set_fault(long at, int err);
long dic_file_calls();
// Tests that lose no power: sync calls are counted (and may fail) but do not
// wait for the disk.
void dic_set_dry_sync(bool dry);
// A routine called after every system change of a dictionary's files (none:
// no call); tests look at the files in each intermediate state or end the
// process there.
void dic_set_write_hook(void (*hook)());

// A read that sees one state of the dictionary: a handle that does not hold
// the lock takes the kernel's shared lock on the index file from the
// outermost begin to its end, and a commit changes the files only under the
// exclusive one, so the read sees the files before or after any commit,
// never between.  A commit that is about to start is let in first; one whose
// writer died half-way is read through its journal, as rolled back.  The
// in-memory headers are read again when a commit has happened since.
// Nested reads join the outermost; a writer holding the lock and a fixed
// dictionary's reader need none.
void dic_read_begin(DicHandle *h);
void dic_read_end(DicHandle *h);
struct DicRead {
    DicHandle *h;
    // A handle that holds the lock or reads fixed files takes no shared
    // lock: those reads begin and end inline, with nothing to do.
    explicit DicRead(DicHandle *handle) : h(handle)
    {
        if (h && h->lock_fd < 0 && !h->fixed_files)
            dic_read_begin(h);
    }
    ~DicRead()
    {
        if (h && h->read_depth != 0)
            dic_read_end(h);
    }
    DicRead(const DicRead &) = delete;
    DicRead &operator=(const DicRead &) = delete;
};

// The files' lengths against the headers: the index file ends where its
// header's end says, the data file inside the last unit before its end.  1, or
// -1 with DERR_BT_SIZE / DERR_DT_SIZE and a description in why.  A file with
// a tail that no header speaks of was not written by this layer, and a writer
// refuses it.
int D_CheckFileEnds(DicHandle *h, char *why, int why_size);

// The whole check of a dictionary before a handle first writes it (index and
// blocks): 1, or -1 with the check's code, the damage reported in the
// layer's warning box and kept for dic_damage_text.
int dic_check_whole(DicHandle *h, const char *base);
// When a dictionary opened for writing fails its integrity check: the
// dictionary's base path and the check's message, else "".
const char *dic_damage_text();

// Closes every open handle without writing anything; for tests.
void dic_reset();
