#include "lexicon/db/dic_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "lexicon/db/dic_errno.h"

namespace {

constexpr char journal_magic[8] = {'Z', 'K', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr size_t journal_head = 32;
constexpr size_t record_head = 12;

// One held-back write, or one region of the rolled-back view: file 0 is the
// index file, 1 the data file; the bytes lie at `at` in the byte store.
struct Region {
    int file;
    uint32_t off;
    uint32_t len;
    size_t at;
};

struct Txn {
    int depth;
    bool view;              // a dead writer's journal read as rolled back
    uint64_t view_size[2];  // the file sizes of that view
    std::vector<Region> regions;
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> journal;  // built at commit, kept for undoing a failed one
    unsigned char bt0[dic_header_size], dt0[dic_header_size];
    int modified0;
};

Txn txns[dic_max_handles];
int sync_level = 2;

Txn &txn_of(const DicHandle *h) { return txns[h->slot]; }

int file_of(const DicHandle *h, int fd) { return fd == h->bt_fd ? 0 : 1; }
int fd_of(const DicHandle *h, int file) { return file == 0 ? h->bt_fd : h->dt_fd; }
int write_code(int file) { return file == 0 ? DERR_BT_WRITE : DERR_DT_WRITE; }

uint32_t checksum(const unsigned char *p, size_t n) { return fnv1a(p, n); }

// A failed system call: the layer's code, the system's reason kept.
int sys_fail(int code) { return d_fail_sys(code, errno); }

int write_all(int fd, const unsigned char *p, size_t n, uint64_t off, int code)
{
    errno = 0;
    ssize_t w = dic_sys_pwrite(fd, p, n, static_cast<off_t>(off));
    if (w != static_cast<ssize_t>(n)) {
        if (w >= 0)
            errno = ENOSPC;
        return sys_fail(code);
    }
    return 1;
}

uint64_t file_size(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Reads n bytes at off; whether all of them came.
bool read_at(int fd, unsigned char *p, size_t n, uint64_t off)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = pread(fd, p + got, n - got, static_cast<off_t>(off + got));
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

int journal_create_mode(const DicHandle *h)
{
    struct stat st;
    if (fstat(h->bt_fd, &st) != 0)
        return 0600;
    return static_cast<int>(st.st_mode & 0666);
}

uint64_t read_mark_fd(int bt_fd)
{
    unsigned char b[8];
    if (!read_at(bt_fd, b, sizeof b, dic_mark_offset))
        return 0;
    return static_cast<uint64_t>(get_u32be(b)) << 32 | get_u32be(b + 4);
}

int write_mark(int bt_fd, uint64_t mark)
{
    unsigned char b[8];
    put_u32be(static_cast<uint32_t>(mark >> 32), b);
    put_u32be(static_cast<uint32_t>(mark), b + 4);
    return write_all(bt_fd, b, sizeof b, dic_mark_offset, DERR_BT_WRITE);
}

// The next odd value after a mark (a commit begins) or the next even one (it
// ended).
uint64_t next_odd(uint64_t m) { return m & 1 ? m + 2 : m + 1; }
uint64_t next_even(uint64_t m) { return m & 1 ? m + 1 : m + 2; }

// Writes the old bytes of the journal back and cuts the files to their old
// sizes; 1 or -1.
int undo(int fds[2], const unsigned char *j, size_t n)
{
    uint64_t size[2] = {get_u32be(j + 8), get_u32be(j + 12)};
    uint32_t count = get_u32be(j + 16);
    size_t at = journal_head;
    for (uint32_t i = 0; i < count; i++) {
        if (at + record_head > n)
            return -1;
        uint32_t file = get_u32be(j + at), off = get_u32be(j + at + 4), len = get_u32be(j + at + 8);
        at += record_head;
        if (file > 1 || at + len > n)
            return -1;
        if (write_all(fds[file], j + at, len, off, write_code(static_cast<int>(file))) < 0)
            return -1;
        at += len;
    }
    for (int f = 0; f < 2; f++) {
        if (file_size(fds[f]) > size[f]) {
            if (dic_sys_truncate(fds[f], static_cast<off_t>(size[f])) != 0)
                return sys_fail(write_code(f));
        }
    }
    for (int f = 0; f < 2 && sync_level == 2; f++)
        if (dic_sys_sync(fds[f]) != 0)
            return sys_fail(write_code(f));
    return 1;
}

// Reads a journal and checks it; its length, 0 when there is none or it is
// not live (incomplete, so the dictionary was not touched yet, or
// invalidated by its commit), or -1 when it cannot be read.
long read_journal(const char *path, std::vector<unsigned char> &j)
{
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // The file may be longer than its journal: it is kept between commits
    // and only its header says how much of it is live.
    j.resize(journal_head);
    long n = 0;
    if (read_at(fd, j.data(), journal_head, 0) && std::memcmp(j.data(), journal_magic, 8) == 0 &&
        get_u32be(j.data() + 28) == checksum(j.data(), 28)) {
        size_t body = get_u32be(j.data() + 20);
        if (journal_head + body <= static_cast<uint64_t>(st.st_size)) {
            j.resize(journal_head + body);
            if (read_at(fd, j.data() + journal_head, body, journal_head) &&
                get_u32be(j.data() + 24) == checksum(j.data() + journal_head, body))
                n = static_cast<long>(journal_head + body);
        }
    }
    close(fd);
    return n;
}

void restore_headers(DicHandle *h, Txn &t)
{
    std::memcpy(dic_bt_header(h), t.bt0, dic_header_size);
    std::memcpy(dic_dt_header(h), t.dt0, dic_header_size);
    h->modified = t.modified0;
}

void drop(Txn &t)
{
    t.regions.clear();
    t.bytes.clear();
}

// Whether the old bytes of [off, off+len) of the file are already journaled.
bool journaled(const std::vector<Region> &done, int file, uint32_t off, uint32_t len)
{
    for (const Region &r : done)
        if (r.file == file && r.off <= off && off + len <= r.off + r.len)
            return true;
    return false;
}

// Builds the journal of the held-back writes in t.journal: 1 or -1.
int build_journal(DicHandle *h, Txn &t, const uint64_t size[2])
{
    std::vector<unsigned char> &j = t.journal;
    j.assign(journal_head, 0);
    static std::vector<Region> done;
    done.clear();
    uint32_t count = 0;
    for (const Region &w : t.regions) {
        if (w.off >= size[w.file])
            continue;  // appended: cutting the file undoes it
        uint32_t len = static_cast<uint32_t>(std::min<uint64_t>(w.len, size[w.file] - w.off));
        if (journaled(done, w.file, w.off, len))
            continue;
        done.push_back({w.file, w.off, len, 0});
        size_t at = j.size();
        j.resize(at + record_head + len);
        put_u32be(static_cast<uint32_t>(w.file), j.data() + at);
        put_u32be(w.off, j.data() + at + 4);
        put_u32be(len, j.data() + at + 8);
        ssize_t r = pread(fd_of(h, w.file), j.data() + at + record_head, len, w.off);
        if (r != static_cast<ssize_t>(len))
            return sys_fail(w.file == 0 ? DERR_BT_READ : DERR_DT_READ);
        count++;
    }
    std::memcpy(j.data(), journal_magic, 8);
    put_u32be(static_cast<uint32_t>(size[0]), j.data() + 8);
    put_u32be(static_cast<uint32_t>(size[1]), j.data() + 12);
    put_u32be(count, j.data() + 16);
    put_u32be(static_cast<uint32_t>(j.size() - journal_head), j.data() + 20);
    put_u32be(checksum(j.data() + journal_head, j.size() - journal_head), j.data() + 24);
    put_u32be(checksum(j.data(), 28), j.data() + 28);
    return 1;
}

int remove_journal(const char *path)
{
    if (dic_sys_unlink(path) != 0 && errno != ENOENT)
        return -1;
    return 1;
}

// Ends a commit: the journal's header is zeroed, so the journal no longer
// rolls anything back.  The file stays for the next commit, which overwrites
// it in place: a new file and its removal at every commit would cost the
// file system two metadata updates more.  The zeroing is not synced, as a
// removal would not be: a process that dies leaves it in the system's
// cache, and after a power cut a journal still live rolls the dictionary
// back to its whole state before the last commit.  1 or -1.
int invalidate_journal(int jfd)
{
    static const unsigned char zero[journal_head] = {};
    return write_all(jfd, zero, sizeof zero, 0, DERR_DT_WRITE);
}

// The handle keeps the failure that broke it: its files may hold half a
// commit that only the live journal can undo, so it never writes again and
// never overwrites that journal.
void mark_broken(DicHandle *h, int code, int err)
{
    h->broken = 1;
    h->broken_code = code;
    h->broken_errno = err ? err : EIO;
}

int commit(DicHandle *h, Txn &t)
{
    if (h->broken)
        return d_fail_sys(h->broken_code, h->broken_errno);
    if (h->modified) {
        // The headers go with the changes they describe.
        unsigned char *bt = dic_bt_header(h), *dt = dic_dt_header(h);
        std::memcpy(bt + bt_hdr_dt_copy, dt, dic_control_size);
        std::memcpy(dt + dt_hdr_bt_copy, bt, dic_control_size);
        dic_txn_write(h, h->bt_fd, bt, dic_header_size, 0);
        dic_txn_write(h, h->dt_fd, dt, dic_header_size, 0);
    }
    if (t.regions.empty()) {
        h->modified = 0;
        return 1;
    }
    char jpath[dic_base_max_read + 8];
    if (dic_journal_path(h->lock_path, jpath, sizeof jpath) < 0)
        return sys_fail(DERR_NOT_PERMITTED);
    int fds[2] = {h->bt_fd, h->dt_fd};
    uint64_t size[2] = {file_size(h->bt_fd), file_size(h->dt_fd)};
    if (build_journal(h, t, size) < 0)
        return -1;
    int jfd =
        dic_sys_open(jpath, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, journal_create_mode(h));
    if (jfd < 0)
        return sys_fail(DERR_DT_WRITE);
    int r = write_all(jfd, t.journal.data(), t.journal.size(), 0, DERR_DT_WRITE);
    if (r > 0 && sync_level == 2 && dic_sys_sync(jfd) != 0)
        r = sys_fail(DERR_DT_WRITE);
    if (r < 0) {
        // Nothing of the dictionary was touched; a journal that may be
        // whole on the disk is made harmless.
        int code = d_errno, err = d_syserrno;
        if (invalidate_journal(jfd) < 0) {
            close(jfd);
            remove_journal(jpath);
        } else {
            close(jfd);
        }
        return d_fail_sys(code, err);
    }
    // Readers let in a commit that is about to start (the odd mark) and
    // leave the files to it while it holds the exclusive lock.
    uint64_t mark = next_odd(read_mark_fd(h->bt_fd));
    if (write_mark(h->bt_fd, mark) < 0) {
        int code = d_errno, err = d_syserrno;
        if (invalidate_journal(jfd) < 0)
            remove_journal(jpath);
        close(jfd);
        return d_fail_sys(code, err);
    }
    flock(h->bt_fd, LOCK_EX);
    bool wrote[2] = {false, false};
    for (const Region &w : t.regions) {
        r = write_all(fds[w.file], t.bytes.data() + w.at, w.len, w.off, write_code(w.file));
        if (r < 0)
            break;
        wrote[w.file] = true;
    }
    for (int f = 0; f < 2 && r > 0; f++)
        if (wrote[f] && sync_level == 2 && dic_sys_sync(fds[f]) != 0)
            r = sys_fail(write_code(f));
    if (r < 0) {
        // A write failed part-way: the journal puts everything back.  When
        // even that fails the journal stays live for the next writer.
        int code = d_errno, err = d_syserrno;
        if (undo(fds, t.journal.data(), t.journal.size()) < 0 || invalidate_journal(jfd) < 0)
            mark_broken(h, code, err);
        else
            write_mark(h->bt_fd, mark + 1);
        flock(h->bt_fd, LOCK_UN);
        close(jfd);
        return d_fail_sys(code, err);
    }
    if (sync_level == 1)
        h->written = 1;
    r = invalidate_journal(jfd);
    close(jfd);
    if (r < 0) {
        // The change is in the files, but the live journal undoes it for
        // the next holder of the lock: the commit has failed.  The mark
        // stays odd, so readers read through the journal.
        mark_broken(h, d_errno, d_syserrno);
        flock(h->bt_fd, LOCK_UN);
        return -1;
    }
    // A mark that stays odd costs readers a short wait, nothing else.
    int code = d_errno, err = d_syserrno, syscode = d_syscode;
    write_mark(h->bt_fd, mark + 1);
    d_errno = code;
    d_syserrno = err;
    d_syscode = syscode;
    flock(h->bt_fd, LOCK_UN);
    h->modified = 0;
    return 1;
}

}  // namespace

int dic_begin(DicHandle *h)
{
    if (!h || h->mode == 0)
        return 1;
    Txn &t = txn_of(h);
    if (t.depth++ == 0) {
        drop(t);
        std::memcpy(t.bt0, dic_bt_header(h), dic_header_size);
        std::memcpy(t.dt0, dic_dt_header(h), dic_header_size);
        t.modified0 = h->modified;
    }
    return 1;
}

long dic_end(DicHandle *h, long result)
{
    if (!h || h->mode == 0)
        return result;
    Txn &t = txn_of(h);
    if (t.depth == 0 || --t.depth > 0)
        return result;
    if (result < 0) {
        restore_headers(h, t);
        drop(t);
        return result;
    }
    int r = commit(h, t);
    if (r < 0)
        restore_headers(h, t);
    drop(t);
    return r < 0 ? -1 : result;
}

bool dic_in_txn(const DicHandle *h) { return h->mode != 0 && txn_of(h).depth > 0; }

bool dic_txn_idle(const DicHandle *h)
{
    const Txn &t = txn_of(h);
    return t.regions.empty() && !t.view;
}

void dic_txn_write(DicHandle *h, int fd, const void *buf, size_t len, uint32_t off)
{
    Txn &t = txn_of(h);
    size_t at = t.bytes.size();
    t.bytes.resize(at + len);
    std::memcpy(t.bytes.data() + at, buf, len);
    t.regions.push_back({file_of(h, fd), off, static_cast<uint32_t>(len), at});
}

void dic_txn_overlay(const DicHandle *h, int fd, void *buf, size_t len, uint32_t off,
                     uint64_t *avail)
{
    const Txn &t = txn_of(h);
    if (t.regions.empty() && !t.view)
        return;
    int file = file_of(h, fd);
    unsigned char *b = static_cast<unsigned char *>(buf);
    uint64_t lo = off, hi = static_cast<uint64_t>(off) + len;
    for (const Region &r : t.regions) {
        if (r.file != file)
            continue;
        uint64_t rlo = r.off, rhi = static_cast<uint64_t>(r.off) + r.len;
        if (!t.view && rhi > *avail && rlo <= *avail)
            *avail = rhi;
        if (rhi <= lo || rlo >= hi)
            continue;
        uint64_t a = std::max(lo, rlo), e = std::min(hi, rhi);
        std::memcpy(b + (a - lo), t.bytes.data() + r.at + (a - rlo), static_cast<size_t>(e - a));
    }
    if (t.view && *avail > t.view_size[file])
        *avail = t.view_size[file];
}

int dic_journal_path(const char *base, char *buf, size_t size)
{
    // A lock path (base + ".lk") names the same dictionary.
    size_t n = std::strlen(base);
    if (n >= 3 && std::strcmp(base + n - 3, ".lk") == 0)
        n -= 3;
    if (n + 4 > size)
        return -1;
    std::snprintf(buf, size, "%.*s.jn", static_cast<int>(n), base);
    return 1;
}

bool dic_journal_exists(const char *base)
{
    char path[dic_base_max_read + 8];
    if (dic_journal_path(base, path, sizeof path) < 0)
        return false;
    static std::vector<unsigned char> j;
    return read_journal(path, j) != 0;
}

int dic_journal_rollback(DicHandle *h, const char *journal)
{
    static std::vector<unsigned char> j;
    long n = read_journal(journal, j);
    if (n < 0) {
        d_errno = DERR_BT_CONTROL;
        return -1;
    }
    if (n == 0)
        return 1;  // no live journal: the files are whole
    int fds[2] = {h->bt_fd, h->dt_fd};
    // Readers inside a read see the files as the dead writer left them,
    // through its journal; the rollback waits for them.
    flock(h->bt_fd, LOCK_EX);
    uint64_t mark = read_mark_fd(h->bt_fd);
    int r =
        write_mark(h->bt_fd, next_odd(mark)) < 0 || undo(fds, j.data(), static_cast<size_t>(n)) < 0
            ? -1
            : 1;
    if (r > 0)
        write_mark(h->bt_fd, next_even(next_odd(mark)));
    flock(h->bt_fd, LOCK_UN);
    if (r < 0)
        return -1;
    if (remove_journal(journal) < 0)
        return sys_fail(DERR_HANDLE);
    return 1;
}

uint64_t dic_read_mark(DicHandle *h) { return read_mark_fd(h->bt_fd); }

void dic_settle_mark(DicHandle *h)
{
    uint64_t mark = read_mark_fd(h->bt_fd);
    if (mark & 1)
        write_mark(h->bt_fd, next_even(mark));
}

int dic_journal_view(DicHandle *h, const char *journal)
{
    Txn &t = txn_of(h);
    drop(t);
    long n = read_journal(journal, t.journal);
    if (n < 0) {
        d_errno = DERR_BT_CONTROL;
        return -1;
    }
    if (n == 0)
        return 1;  // an incomplete journal: the files were not touched
    const unsigned char *j = t.journal.data();
    t.view_size[0] = get_u32be(j + 8);
    t.view_size[1] = get_u32be(j + 12);
    uint32_t count = get_u32be(j + 16);
    size_t at = journal_head;
    for (uint32_t i = 0; i < count; i++) {
        if (at + record_head > static_cast<size_t>(n)) {
            drop(t);
            d_errno = DERR_BT_CONTROL;
            return -1;
        }
        uint32_t file = get_u32be(j + at), off = get_u32be(j + at + 4), len = get_u32be(j + at + 8);
        at += record_head;
        if (file > 1 || at + len > static_cast<size_t>(n)) {
            drop(t);
            d_errno = DERR_BT_CONTROL;
            return -1;
        }
        size_t b = t.bytes.size();
        t.bytes.insert(t.bytes.end(), j + at, j + at + len);
        t.regions.push_back({static_cast<int>(file), off, len, b});
        at += len;
    }
    t.view = true;
    return 1;
}

// The read's wait for a commit that is about to start: tries of 0.5 ms.
constexpr int read_waits = 40;

void dic_read_begin(DicHandle *h)
{
    if (!h || h->lock_fd >= 0 || dic_fixed_reader(h) || h->read_depth++ > 0)
        return;
    for (int tries = 0;; tries++) {
        if (flock(h->bt_fd, LOCK_SH) != 0)
            return;  // read as the files stand
        h->read_locked = true;
        uint64_t mark = read_mark_fd(h->bt_fd);
        if (!(mark & 1) || mark == h->stale_mark || tries >= read_waits) {
            // An odd mark that stays: its writer died half-way (or could not
            // write the mark again), and nobody changes the files while the
            // shared lock is held.  Its journal, when live, holds the state
            // before.
            Txn &t = txn_of(h);
            if (mark & 1) {
                h->stale_mark = mark;
                if (!t.view && dic_journal_view(h, h->journal_path) > 0 && t.view)
                    h->read_view = true;
            }
            if (mark != h->seen_mark && D_ReadCtl(h) > 0)
                h->seen_mark = mark;
            return;
        }
        flock(h->bt_fd, LOCK_UN);
        h->read_locked = false;
        usleep(500);
    }
}

void dic_read_end(DicHandle *h)
{
    if (!h || h->read_depth == 0 || --h->read_depth > 0)
        return;
    if (h->read_view) {
        Txn &t = txn_of(h);
        t.view = false;
        drop(t);
        h->read_view = false;
    }
    if (h->read_locked) {
        flock(h->bt_fd, LOCK_UN);
        h->read_locked = false;
    }
}

void dic_set_sync(int level) { sync_level = level < 0 ? 0 : level > 2 ? 2 : level; }
int dic_sync_level() { return sync_level; }

void dic_txn_clear(DicHandle *h)
{
    Txn &t = txn_of(h);
    t.depth = 0;
    t.view = false;
    drop(t);
    t.journal.clear();
}
