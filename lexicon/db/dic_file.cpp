#include "lexicon/db/dic_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_cache.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_journal.h"
#include "lexicon/db/dic_lock.h"

// The handle table and the in-memory headers, one slot per handle.
static struct {
    DicHandle handles[dic_max_handles];
    bool used[dic_max_handles];
    unsigned char dt_headers[dic_max_handles][dic_header_size];  // D_dc
    unsigned char bt_headers[dic_max_handles][dic_header_size];
    void (*write_hook)();
    uint32_t (*clock)();
    uint32_t last_serial;
    long calls;     // changing file calls so far
    long fault_at;  // the first call that fails (0: none)
    int fault_err;
    bool dry_sync;
} dicdb;

void dic_set_dry_sync(bool dry) { dicdb.dry_sync = dry; }

void dic_set_fault(long at, int err)
{
    dicdb.fault_at = at;
    dicdb.fault_err = err;
    dicdb.calls = 0;
}

long dic_file_calls() { return dicdb.calls; }

// Counts a changing file call; whether the fault seam makes it fail (errno
// set).
static bool faulted()
{
    ++dicdb.calls;
    if (dicdb.fault_at > 0 && dicdb.calls >= dicdb.fault_at) {
        errno = dicdb.fault_err;
        return true;
    }
    return false;
}

// After a changing call: caches forgotten, the write hook told.
static void after_change()
{
    int err = errno;
    dic_cache_clear();
    if (dicdb.write_hook)
        dicdb.write_hook();
    errno = err;
}

void dic_set_clock(uint32_t (*clock)()) { dicdb.clock = clock; }

void dic_set_write_hook(void (*hook)()) { dicdb.write_hook = hook; }

unsigned char *dic_bt_header(const DicHandle *h) { return dicdb.bt_headers[h->slot]; }
unsigned char *dic_dt_header(const DicHandle *h) { return dicdb.dt_headers[h->slot]; }

static uint32_t now32()
{
    return dicdb.clock ? dicdb.clock() : static_cast<uint32_t>(std::time(nullptr));
}

void dic_stamp_bt(DicHandle *h)
{
    put_u32be(now32(), dic_bt_header(h) + ctl_changed);
    h->modified = 1;
}

void dic_stamp_dt(DicHandle *h)
{
    put_u32be(now32(), dic_dt_header(h) + ctl_changed);
    h->modified = 1;
}

ssize_t dic_sys_pwrite(int fd, const void *buf, size_t len, off_t off)
{
    if (faulted())
        return -1;
    ssize_t r = pwrite(fd, buf, len, off);
    after_change();
    return r;
}

int dic_sys_sync(int fd)
{
    if (faulted())
        return -1;
    return dicdb.dry_sync ? 0 : fdatasync(fd);
}

int dic_sys_truncate(int fd, off_t len)
{
    if (faulted())
        return -1;
    int r = ftruncate(fd, len);
    after_change();
    return r;
}

// An open that may create counts as a change only when it creates.
int dic_sys_open(const char *path, int flags, mode_t mode)
{
    if (!(flags & O_CREAT))
        return open(path, flags);
    for (int tries = 0; tries < 4; tries++) {
        int fd = open(path, flags & ~O_CREAT);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        if (faulted())
            return -1;
        fd = open(path, flags | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) {
            after_change();
            return fd;
        }
    }
    return -1;
}

int dic_sys_unlink(const char *path)
{
    if (faulted())
        return -1;
    int r = unlink(path);
    after_change();
    return r;
}

void dic_sys_step() { after_change(); }

int dic_pwrite(DicHandle *h, int fd, const void *buf, size_t len, uint32_t off, int code)
{
    if (dic_in_txn(h)) {
        dic_txn_write(h, fd, buf, len, off);
        return 1;
    }
    if (h && h->broken)
        return d_fail_sys(h->broken_code, h->broken_errno);
    errno = 0;
    ssize_t r = dic_sys_pwrite(fd, buf, len, static_cast<off_t>(off));
    if (r != static_cast<ssize_t>(len))
        return d_fail_sys(code, r >= 0 ? ENOSPC : errno);
    return 1;
}

// Reads through the held-back writes of an open transaction; bytes that
// neither the file nor those writes hold make the read fail.
int dic_pread(const DicHandle *h, int fd, void *buf, size_t len, uint32_t off, int code)
{
    if (dic_cache_read(h, fd, buf, len, off))
        return 1;
    ssize_t r = pread(fd, buf, len, static_cast<off_t>(off));
    if (r == static_cast<ssize_t>(len) && !h)
        return 1;
    if (r < 0)
        return d_fail_sys(code, errno);
    if (static_cast<size_t>(r) < len)
        std::memset(static_cast<unsigned char *>(buf) + r, 0, len - static_cast<size_t>(r));
    uint64_t avail = static_cast<uint64_t>(off) + static_cast<uint64_t>(r);
    if (h)
        dic_txn_overlay(h, fd, buf, len, off, &avail);
    if (avail < static_cast<uint64_t>(off) + len) {
        d_errno = code;
        return -1;
    }
    return 1;
}

int dic_check_writer(const DicHandle *h)
{
    if (!h)
        d_errno = DERR_HANDLE;
    else if (h->mode == 0)
        d_errno = DERR_OPEN_MODE;
    else if (h->lock_fd < 0)
        d_errno = DERR_FILE_NOT_LOCKED;
    else
        return 1;
    return -1;
}

static int fail_code(int code)
{
    d_errno = code;
    return -1;
}

static void unmap_index(DicHandle *h)
{
    if (h->bt_map)
        munmap(const_cast<unsigned char *>(h->bt_map), h->bt_map_len);
    h->bt_map = nullptr;
    h->bt_map_len = h->bt_file_len = 0;
}

// Maps the index file with room for it to grow, so that pages appended
// later are read without mapping again; bytes past the file's end are never
// touched.  Without a mapping reads fall back to pread.
static void map_index(DicHandle *h)
{
    struct stat st;
    if (fstat(h->bt_fd, &st) != 0 || st.st_size <= 0)
        return;
    size_t len = static_cast<size_t>(st.st_size);
    if (dic_fixed_reader(h)) {
        h->bt_file_len = len;
        return;
    }
    if (h->bt_map && len <= h->bt_map_len) {
        h->bt_file_len = len;
        return;
    }
    unmap_index(h);
    size_t room = len < (size_t{1} << 20) ? size_t{2} << 20 : 2 * len;
    void *p = mmap(nullptr, room, PROT_READ, MAP_SHARED, h->bt_fd, 0);
    if (p == MAP_FAILED)
        return;
    h->bt_map = static_cast<const unsigned char *>(p);
    h->bt_map_len = room;
    h->bt_file_len = len;
}

int dic_read_index(DicHandle *h, uint32_t off, void *buf, int len)
{
    size_t end = static_cast<size_t>(off) + static_cast<size_t>(len);
    if (end > h->bt_file_len)
        map_index(h);
    const unsigned char *from = nullptr;
    if (end <= h->bt_file_len)
        from = dic_fixed_reader(h) ? dic_index_cached(h, off, len) : h->bt_map + off;
    if (from) {
        std::memcpy(buf, from, static_cast<size_t>(len));
        uint64_t avail = h->bt_file_len;
        dic_txn_overlay(h, h->bt_fd, buf, static_cast<size_t>(len), off, &avail);
        if (avail < end)
            return fail_code(DERR_BT_READ);
        return 1;
    }
    return dic_pread(h, h->bt_fd, buf, static_cast<size_t>(len), off, DERR_BT_READ);
}

const unsigned char *dic_index_view_grown(DicHandle *h, uint32_t off, int len)
{
    size_t end = static_cast<size_t>(off) + static_cast<size_t>(len);
    map_index(h);
    return end <= h->bt_file_len ? dic_index_cached(h, off, len) : nullptr;
}

static bool file_exists(const char *base, const char *ext)
{
    char path[dic_base_max_read + 8];
    std::snprintf(path, sizeof path, "%s%s", base, ext);
    struct stat st;
    return stat(path, &st) == 0;
}

int D_Exists(const char *base)
{
    return file_exists(base, ".bt") || file_exists(base, ".dt") ? 1 : 0;
}

int D_CheckControl(DicHandle *h)
{
    const unsigned char *bt = dic_bt_header(h), *dt = dic_dt_header(h);
    uint32_t root = get_u32be(bt + ctl_root), bt_end = get_u32be(bt + ctl_end);
    if (root == 0 || bt_end < root) {
        d_errno = DERR_BT_CONTROL;
        return -1;
    }
    uint32_t start = get_u32be(dt + ctl_start), dt_end = get_u32be(dt + ctl_end);
    if (start == 0 || start > dt_end) {
        d_errno = DERR_DT_CONTROL;
        return -1;
    }
    if (std::memcmp(bt + bt_hdr_dt_copy, dt, dic_control_size) != 0) {
        d_errno = DERR_BT_CONTROL;
        return -1;
    }
    if (std::memcmp(dt + dt_hdr_bt_copy, bt, dic_control_size) != 0) {
        d_errno = DERR_DT_CONTROL;
        return -1;
    }
    return 1;
}

int D_CheckFileEnds(DicHandle *h, char *why, int why_size)
{
    // A reader of a dead writer's journal sees the files as rolled back:
    // their tails are cut then.
    if (!dic_txn_idle(h))
        return 1;
    struct stat bs, ds;
    if (fstat(h->bt_fd, &bs) != 0 || fstat(h->dt_fd, &ds) != 0)
        return 1;
    uint64_t bt_end = get_u32be(dic_bt_header(h) + ctl_end),
             dt_end = get_u32be(dic_dt_header(h) + ctl_end);
    uint64_t bt_size = static_cast<uint64_t>(bs.st_size),
             dt_size = static_cast<uint64_t>(ds.st_size);
    // Pages are whole; the last block may end short of its last unit.
    int code = 0;
    const char *what = nullptr;
    if (bt_size != bt_end) {
        code = DERR_BT_SIZE;
        what = bt_size > bt_end ? "index file longer than its header says"
                                : "index file shorter than its header says";
    } else if (dt_size > dt_end || dt_size + dic_unit <= dt_end) {
        code = DERR_DT_SIZE;
        what = dt_size > dt_end ? "data file longer than its header says"
                                : "data file shorter than its header says";
    }
    if (!code)
        return 1;
    if (why && why_size > 0)
        std::snprintf(why, static_cast<size_t>(why_size), "%s (%llu bytes, end %llu)", what,
                      static_cast<unsigned long long>(code == DERR_BT_SIZE ? bt_size : dt_size),
                      static_cast<unsigned long long>(code == DERR_BT_SIZE ? bt_end : dt_end));
    d_errno = code;
    return -1;
}

int D_ReadCtl(DicHandle *h)
{
    unsigned char bt[dic_header_size], dt[dic_header_size];
    if (dic_pread(h, h->bt_fd, bt, sizeof bt, 0, DERR_BT_READ) < 0 ||
        dic_pread(h, h->dt_fd, dt, sizeof dt, 0, DERR_DT_READ) < 0)
        return -1;
    std::memcpy(dic_bt_header(h), bt, sizeof bt);
    std::memcpy(dic_dt_header(h), dt, sizeof dt);
    return 1;
}

int D_WriteCtl(DicHandle *h)
{
    if (h->mode == 0) {
        d_errno = DERR_OPEN_MODE;
        return -1;
    }
    dic_begin(h);
    unsigned char *bt = dic_bt_header(h), *dt = dic_dt_header(h);
    std::memcpy(bt + bt_hdr_dt_copy, dt, dic_control_size);
    std::memcpy(dt + dt_hdr_bt_copy, bt, dic_control_size);
    int r = 1;
    if (dic_pwrite(h, h->bt_fd, bt, dic_header_size, 0, DERR_BT_WRITE) < 0 ||
        dic_pwrite(h, h->dt_fd, dt, dic_header_size, 0, DERR_DT_WRITE) < 0)
        r = -1;
    else
        h->modified = 0;
    // The commit writes the headers once more when something changes them
    // after this point, and clears modified.
    return static_cast<int>(dic_end(h, r));
}

static void close_files(DicHandle *h)
{
    unmap_index(h);
    if (h->bt_fd >= 0)
        close(h->bt_fd);
    if (h->dt_fd >= 0)
        close(h->dt_fd);
    h->bt_fd = h->dt_fd = -1;
}

static void free_slot(DicHandle *h)
{
    dic_txn_clear(h);
    close_files(h);
    dicdb.used[h->slot] = false;
}

// Opens both files; 1 or -1 (DERR_BT_OPEN, DERR_DT_OPEN).
static int open_files(DicHandle *h, const char *base, int flags)
{
    char path[dic_base_max_read + 8];
    std::snprintf(path, sizeof path, "%s.bt", base);
    h->bt_fd = open(path, flags | O_CLOEXEC);
    if (h->bt_fd < 0)
        return d_fail_sys(DERR_BT_OPEN, errno);
    std::snprintf(path, sizeof path, "%s.dt", base);
    h->dt_fd = open(path, flags | O_CLOEXEC);
    if (h->dt_fd < 0) {
        int err = errno;
        close_files(h);
        return d_fail_sys(DERR_DT_OPEN, err);
    }
    return 1;
}

// Reads and checks both headers; the language check when asked.  1 or -1.
// A handle without the lock reads them as one read (dic_read_begin), so that
// a writer's commit between the two files is never seen half-made.
static int read_headers(DicHandle *h, const char *lang)
{
    DicRead reading(h);
    if (dic_pread(h, h->bt_fd, dic_bt_header(h), dic_header_size, 0, DERR_BT_READ) < 0 ||
        dic_pread(h, h->dt_fd, dic_dt_header(h), dic_header_size, 0, DERR_DT_READ) < 0)
        return -1;
    if (D_CheckControl(h) < 0)
        return -1;
    const unsigned char *dt = dic_dt_header(h);
    if (lang && lang[0] != '\0' &&
        (lang[0] != static_cast<char>(dt[dt_hdr_lang]) ||
         lang[1] != static_cast<char>(dt[dt_hdr_lang + 1]))) {
        d_errno = DERR_LANGUAGE;
        return -1;
    }
    return 1;
}

static void fill_handle(DicHandle *h, int mode)
{
    const unsigned char *bt = dic_bt_header(h), *dt = dic_dt_header(h);
    h->mode = mode;
    h->modified = 0;
    h->lang[0] = static_cast<char>(dt[dt_hdr_lang]);
    h->lang[1] = static_cast<char>(dt[dt_hdr_lang + 1]);
    h->lang[2] = '\0';
    h->kind[0] = static_cast<char>(dt[dt_hdr_kind]);
    h->kind[1] = '\0';
    std::memcpy(h->hdr_extra, bt + hdr_extra, 4);
    h->revision = static_cast<int32_t>(get_u32be(bt + ctl_revision));
    h->fixed_files = mode == 0 && h->revision == dic_fixed_revision && dic_txn_idle(h);
    map_index(h);
}

static char damage[dic_base_max_read + 200];

const char *dic_damage_text() { return damage; }

// The whole check of a dictionary about to be written: a damaged one is
// reported with its name and the check's message and never written into.
int dic_check_whole(DicHandle *h, const char *base)
{
    long n;
    char why[160] = "";
    if (D_CheckFileEnds(h, why, sizeof why) < 0 || D_BtCheck(h, &n, why, sizeof why) < 0 ||
        D_CheckBlocks(h, &n, why, sizeof why) < 0) {
        int code = d_errno;
        const char *text = d_errtext(code);
        std::snprintf(damage, sizeof damage, "%s: %s", base,
                      why[0] ? why
                      : text ? text
                             : "damaged");
        char box[sizeof damage + 80];
        std::snprintf(box, sizeof box, "辞書が壊れているため書き込みません。\n%s", damage);
        dict_warning_box(box);
        d_errno = code;
        return -1;
    }
    damage[0] = '\0';
    h->checked = 1;
    return 1;
}

// A read handle meeting a journal: a writer that died left it.  With write
// access the journal is rolled back under the lock; without, or while it
// cannot be rolled back, the handle reads as the rollback would leave the
// files.  A live writer's journal is its own business.
static int settle_journal(DicHandle *h, const char *base)
{
    char jpath[dic_base_max_read + 8];
    if (dic_journal_path(base, jpath, sizeof jpath) < 0)
        return 1;
    int ro[2] = {h->bt_fd, h->dt_fd};
    h->bt_fd = h->dt_fd = -1;
    int locked = -1;
    if (std::strlen(base) <= static_cast<size_t>(dic_base_max_write) &&
        open_files(h, base, O_RDWR) > 0) {
        if (D_LockFileName(base, h->lock_path) > 0) {
            h->mode = 2;
            locked = D_Lock(h, 1);
            if (locked > 0) {
                h->modified = 0;
                D_Unlock(h);
            }
            h->mode = 0;
        }
        close_files(h);
    }
    int code = d_errno;
    h->bt_fd = ro[0];
    h->dt_fd = ro[1];
    h->lock_path[0] = '\0';
    if (locked > 0 || !dic_journal_exists(base))
        return 1;
    if (code == DERR_FILE_LOCKED)
        return 1;  // its writer lives and is at work
    return dic_journal_view(h, jpath);
}

DicHandle *D_Open(const char *base, const char *mode, const char *lang)
{
    int slot = 0;
    while (slot < dic_max_handles && dicdb.used[slot])
        slot++;
    if (slot == dic_max_handles) {
        d_errno = DERR_TOO_MANY_FILES;
        return nullptr;
    }
    if (!D_Exists(base)) {
        d_errno = DERR_NO_FILES;
        return nullptr;
    }
    int m = std::strcmp(mode, "r") == 0                                  ? 0
            : std::strcmp(mode, "w") == 0                                ? 1
            : std::strcmp(mode, "e") == 0 || std::strcmp(mode, "t") == 0 ? 2
                                                                         : -1;
    if (m < 0) {
        d_errno = DERR_OPEN_MODE;
        return nullptr;
    }
    // The lock path must fit lock_path; a read handle has none.
    if (std::strlen(base) > static_cast<size_t>(m == 0 ? dic_base_max_read : dic_base_max_write)) {
        d_errno = DERR_FILE_NAME;
        return nullptr;
    }
    DicHandle *h = &dicdb.handles[slot];
    *h = DicHandle{};
    h->slot = slot;
    // A new serial for every open, so that nothing kept of an earlier
    // handle (of these files as they were, or of others in the slot) is
    // taken for this one's; should the count wrap round, the caches forget
    // every serial.
    if (++dicdb.last_serial == 0) {
        dicdb.last_serial = 1;
        dic_cache_clear();
    }
    h->serial = dicdb.last_serial;
    h->bt_fd = h->dt_fd = h->lock_fd = -1;
    h->mode = m;
    dic_journal_path(base, h->journal_path, sizeof h->journal_path);
    dic_txn_clear(h);
    if (open_files(h, base, m == 0 ? O_RDONLY : O_RDWR) < 0)
        return nullptr;
    if (m == 0) {
        if ((dic_journal_exists(base) && settle_journal(h, base) < 0) ||
            read_headers(h, lang) < 0) {
            dic_txn_clear(h);
            close_files(h);
            return nullptr;
        }
    } else {
        // Writers take the lock at open, which rolls back a dead writer's
        // journal, and check the whole dictionary before any write.  A handle
        // that locks per call does so at its first lock when the dictionary
        // is busy now.
        if (D_LockFileName(base, h->lock_path) < 0) {
            close_files(h);
            return nullptr;
        }
        if (D_Lock(h, m == 1 ? 1 : dic_lock_attempts) < 0) {
            if (m == 2 || d_errno != DERR_FILE_LOCKED) {
                close_files(h);
                return nullptr;
            }
            if (read_headers(h, lang) < 0) {
                close_files(h);
                return nullptr;
            }
        } else {
            if (read_headers(h, lang) < 0 || (!h->checked && dic_check_whole(h, base) < 0)) {
                int code = d_errno;
                h->modified = 0;  // the headers in the slot are not to be written
                D_Unlock(h);
                close_files(h);
                d_errno = code;
                return nullptr;
            }
            if (m == 1) {
                if (h->modified)
                    D_WriteCtl(h);
                h->modified = 0;
                if (D_Unlock(h) < 0) {
                    close_files(h);
                    return nullptr;
                }
            }
        }
    }
    bool grown = h->modified;
    fill_handle(h, m);
    h->modified = grown;
    dicdb.used[slot] = true;
    return h;
}

// Everything written through the handle reaches the disk before it closes.
static void sync_files(DicHandle *h)
{
    if (!h->written)
        return;
    fdatasync(h->bt_fd);
    fdatasync(h->dt_fd);
}

int D_Close(DicHandle *h)
{
    if (!h || h->slot < 0 || h->slot >= dic_max_handles || !dicdb.used[h->slot] ||
        &dicdb.handles[h->slot] != h) {
        d_errno = DERR_HANDLE;
        return -1;
    }
    if (h->mode == 0 || h->mode == 1) {
        sync_files(h);
        free_slot(h);
        return 1;
    }
    if (h->mode != 2) {
        d_errno = DERR_OPEN_MODE;
        return -1;
    }
    if (D_GetLockFlag(h) != dic_flags_locked)
        return -1;
    // The lock is given up even when the headers cannot be written: what
    // the last commit left is whole, and a live journal is the next
    // holder's to roll back.
    int r = h->modified && D_WriteCtl(h) < 0 ? -1 : 1;
    int code = d_errno, err = d_syserrno, syscode = d_syscode;
    sync_files(h);
    int unlocked = D_Unlock(h);
    if (h->broken && r > 0) {
        // Its last commit is still to be undone by the next holder.
        d_fail_sys(h->broken_code, h->broken_errno);
        r = -1;
    } else if (r < 0) {
        d_errno = code;
        d_syserrno = err;
        d_syscode = syscode;
    } else if (unlocked < 0) {
        r = -1;
    }
    free_slot(h);
    return r;
}

bool D_StillOpen(const DicHandle *h, uint32_t serial)
{
    if (h < dicdb.handles || h >= dicdb.handles + dic_max_handles)
        return false;
    return dicdb.used[h - dicdb.handles] && h->serial == serial;
}

void dic_reset()
{
    dicdb.write_hook = nullptr;
    dicdb.fault_at = 0;
    dicdb.dry_sync = false;
    dicdb.clock = nullptr;
    for (int i = 0; i < dic_max_handles; i++) {
        if (!dicdb.used[i])
            continue;
        DicHandle *h = &dicdb.handles[i];
        if (h->lock_fd >= 0)
            close(h->lock_fd);
        free_slot(h);
    }
}

// The empty dictionary: page 0 with the index header, the root page and the
// only leaf, which holds the end marker.
static void build_index(unsigned char *bt, const unsigned char *bctl, const unsigned char *dctl)
{
    std::memcpy(bt, bctl, dic_control_size);
    std::memcpy(bt + hdr_lock_flag, "     ", 5);
    std::memcpy(bt + bt_hdr_dt_copy, dctl, dic_control_size);
    unsigned char *root = bt + 2048, *leaf = bt + 4096;
    put_u16be(217, root + 4);
    put_u16be(1, root + 6);
    put_u16be(1, root + 8);
    put_u16be(210, root + 10);
    put_u32be(4096, root + 210);
    root[214] = root[215] = 0xFF;
    put_u32be(2048, leaf);
    put_u16be(116, leaf + 4);
    put_u16be(1, leaf + 8);
    put_u16be(110, leaf + 10);
    put_u16be(6, leaf + 110);
    leaf[112] = 2;
    leaf[113] = leaf[114] = 0xFF;
}

static void build_data(unsigned char *dt, const unsigned char *bctl, const unsigned char *dctl,
                       uint32_t t, const char *lang, char kind)
{
    std::memcpy(dt, dctl, dic_control_size);
    std::memcpy(dt + hdr_lock_flag, "     ", 5);
    dt[dt_hdr_lang] = static_cast<unsigned char>(lang[0]);
    dt[dt_hdr_lang + 1] = static_cast<unsigned char>(lang[1]);
    dt[dt_hdr_kind] = static_cast<unsigned char>(kind);
    dt[dt_hdr_kind + 1] = '0';
    std::memcpy(dt + dt_hdr_bt_copy, bctl, dic_control_size);
    // The reserved first block.
    unsigned char *b = dt + 128;
    b[0] = 'C';
    put_u32be(18, b + 1);
    put_u32be(t, b + 5);
    put_u16be(get_user_id(), b + 9);
    put_u32be(18, b + 14);
}

// Creates a file that must not exist and writes it whole; 1, 12 when it
// exists, 13 on failure (a file this call created is removed again).
static int write_new_file(const char *path, const unsigned char *bytes, size_t len, mode_t perm)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perm);
    if (fd < 0)
        return errno == EEXIST ? dic_create_exists : dic_create_failed;
    bool ok = fchmod(fd, perm) == 0 && write(fd, bytes, len) == static_cast<ssize_t>(len) &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(path);
        return dic_create_failed;
    }
    return 1;
}

int create_user_dict(const char *base)
{
    if (std::strlen(base) > static_cast<size_t>(dic_base_max_create))
        return dic_create_failed;
    return create_dictionary(base, "EJ", 'P', dic_user_revision);
}

int create_dictionary(const char *base, const char *lang, char kind, int revision)
{
    if (std::strlen(base) > static_cast<size_t>(dic_base_max_read) || std::strlen(lang) != 2)
        return dic_create_failed;
    char bt_path[dic_base_max_read + 4], dt_path[dic_base_max_read + 4],
        lk_path[dic_base_max_read + 4];
    std::snprintf(bt_path, sizeof bt_path, "%s.bt", base);
    std::snprintf(dt_path, sizeof dt_path, "%s.dt", base);
    std::snprintf(lk_path, sizeof lk_path, "%s.lk", base);
    if (access(lk_path, F_OK) == 0)
        dic_break_stale_lock(lk_path);
    if (access(bt_path, R_OK) == 0 || access(dt_path, R_OK) == 0)
        return dic_create_exists;

    uint32_t t = now32();
    unsigned char bctl[dic_control_size] = {}, dctl[dic_control_size] = {};
    put_u32be(6144, bctl + ctl_end);
    put_u32be(2048, bctl + ctl_root);
    put_u32be(t, bctl + ctl_changed);
    put_u32be(t, bctl + ctl_created);
    put_u32be(static_cast<uint32_t>(revision), bctl + ctl_revision);
    put_u32be(32896, dctl + ctl_end);
    put_u32be(32896, dctl + ctl_start);
    put_u32be(t, dctl + ctl_changed);
    put_u32be(t, dctl + ctl_created);
    put_u32be(static_cast<uint32_t>(revision), dctl + ctl_revision);

    static unsigned char bt[6144], dt[32896];
    std::memset(bt, 0, sizeof bt);
    std::memset(dt, 0, sizeof dt);
    build_index(bt, bctl, dctl);
    build_data(dt, bctl, dctl, t, lang, kind);
    // A user's own dictionary is private; the engine's dictionaries are
    // installed data that every user reads.
    mode_t perm = kind == 'P' ? 0600 : 0644;
    int r = write_new_file(bt_path, bt, sizeof bt, perm);
    if (r != 1)
        return r;
    r = write_new_file(dt_path, dt, sizeof dt, perm);
    if (r != 1) {
        unlink(bt_path);
        return r == dic_create_exists ? dic_create_exists : dic_create_failed;
    }
    return 1;
}
