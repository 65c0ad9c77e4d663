#include "lexicon/db/dic_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "core/cnv_lib.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_journal.h"

// The token of a lock file: the writer's process id mod 64000.
constexpr int lock_token_modulus = 64000;

static int32_t lock_token() { return static_cast<int32_t>(getpid() % lock_token_modulus); }

// The directory part of a path ("." when it has no '/').
static void path_dir(const char *path, char *dir, size_t size)
{
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(dir, size, ".");
        return;
    }
    size_t n = static_cast<size_t>(slash - path) + 1;
    std::snprintf(dir, size, "%.*s", static_cast<int>(n), path);
}

int D_CheckPermission(const char *path)
{
    char dir[256];
    path_dir(path, dir, sizeof dir);
    return access(dir, W_OK) == 0 ? 1 : -1;
}

int D_LockFileName(const char *base, char *buf)
{
    size_t n = std::strlen(base);
    if (n + 4 > static_cast<size_t>(dic_lock_path_size)) {
        d_errno = DERR_NOT_PERMITTED;
        return -1;
    }
    std::snprintf(buf, dic_lock_path_size, "%s.lk", base);
    if (D_CheckPermission(buf) < 0) {
        d_errno = DERR_NOT_PERMITTED;
        return -1;
    }
    return 1;
}

// Whether any process whose id leaves this token lives.  Ids above the
// modulus share a token, so every candidate up to the largest id counts.
// Only the lock temporaries of earlier versions are judged by their token.
static bool token_alive(int32_t token)
{
    long pid_max = 4194304;
    if (FILE *f = std::fopen("/proc/sys/kernel/pid_max", "r")) {
        if (std::fscanf(f, "%ld", &pid_max) != 1)
            pid_max = 4194304;
        std::fclose(f);
    }
    for (long pid = token; pid <= pid_max; pid += lock_token_modulus) {
        if (pid <= 0)
            continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)
            return true;
    }
    return false;
}

// Whether the descriptor is still the file at the path: a holder removes
// the lock file before it lets go, so a file locked after that is no lock.
static bool still_at_path(int fd, const char *path)
{
    struct stat a, b;
    return fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The lock is the kernel's exclusive lock (flock) on the lock file: it goes
// with the process that holds it, so a lock file that nobody holds is a
// dead writer's and is simply taken over.  The descriptor of the lock file,
// locked; or -1 with *busy set when a live process holds it, else with
// errno telling why the file cannot be made or locked.
static int take_lock_file(const char *lock_path, bool *busy)
{
    *busy = false;
    for (int tries = 0; tries < 16; tries++) {
        int fd = dic_sys_open(lock_path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            close(fd);
            *busy = err == EWOULDBLOCK;
            errno = err;
            return -1;
        }
        if (still_at_path(fd, lock_path))
            return fd;
        close(fd);  // its holder removed it just now: make a new one
    }
    *busy = true;
    errno = EWOULDBLOCK;
    return -1;
}

int dic_break_stale_lock(const char *lock_path)
{
    int fd = open(lock_path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 1 : 0;
    int result = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && still_at_path(fd, lock_path))
        result = unlink(lock_path) == 0 || errno == ENOENT ? 1 : 0;
    close(fd);
    return result;
}

// Removes the lock temporaries (lock path + ".XXXXXX") that earlier
// versions left when they died between making one and linking it.  Called
// by the holder of the lock; a live process's temporary is left to it.
static void remove_stray_temps(const char *lock_path)
{
    char dir[256];
    path_dir(lock_path, dir, sizeof dir);
    const char *slash = std::strrchr(lock_path, '/');
    const char *name = slash ? slash + 1 : lock_path;
    size_t n = std::strlen(name);
    DIR *d = opendir(dir);
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        if (std::strncmp(e->d_name, name, n) != 0 || e->d_name[n] != '.' ||
            std::strlen(e->d_name + n + 1) != 6)
            continue;
        char path[sizeof dir + 300];
        std::snprintf(path, sizeof path, "%s%s%s", dir, slash ? "" : "/", e->d_name);
        int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        int32_t token;
        bool whole = read(fd, &token, sizeof token) == static_cast<ssize_t>(sizeof token);
        close(fd);
        if (!whole || token < 0 || token >= lock_token_modulus || !token_alive(token))
            dic_sys_unlink(path);
    }
    closedir(d);
}

// The longest pause between two tries of D_Lock.
static int lock_pause_ms = 1500;

void dic_set_lock_pause(int ms) { lock_pause_ms = ms < 1 ? 1 : ms; }

static long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits up to ms for the lock file to go (its holder removes it when it
// lets go), woken at once by the directory's removal events; a holder
// that dies leaves the file, which the next try takes over.
static void wait_for_release(const char *lock_path, long ms)
{
    if (ms <= 0)
        return;
    int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    char dir[256];
    path_dir(lock_path, dir, sizeof dir);
    if (in < 0 || inotify_add_watch(in, dir, IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF) < 0) {
        // Without events: short pauses.
        if (in >= 0)
            close(in);
        usleep(static_cast<useconds_t>(std::min(ms, 20L) * 1000));
        return;
    }
    // The lock may have gone before the watch was set.
    struct stat st;
    long until = now_ms() + ms;
    for (long left = ms; left > 0 && stat(lock_path, &st) == 0; left = until - now_ms()) {
        struct pollfd p = {in, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        alignas(struct inotify_event) char buf[4096];
        if (read(in, buf, sizeof buf) < 0 && errno != EAGAIN)
            break;
    }
    close(in);
}

int D_CreateLockFile(DicHandle *h)
{
    bool busy;
    int fd = take_lock_file(h->lock_path, &busy);
    if (fd < 0) {
        if (busy)
            errno = EEXIST;
        return -1;
    }
    // The token the lock file has always held, in the machine's order.
    int32_t token = lock_token();
    if (dic_sys_pwrite(fd, &token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) {
        int err = errno ? errno : ENOSPC;
        unlink(h->lock_path);
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

static int read_flag(DicHandle *h, int fd, unsigned char *c, int code)
{
    return dic_pread(h, fd, c, 1, hdr_lock_flag, code);
}

int D_GetLockFlag(DicHandle *h)
{
    unsigned char b, d;
    if (read_flag(h, h->bt_fd, &b, DERR_BT_READ) < 0 ||
        read_flag(h, h->dt_fd, &d, DERR_DT_READ) < 0)
        return -1;
    if (b != '*' && b != ' ') {
        d_errno = DERR_BT_LOCK_FLAG;
        return -1;
    }
    if (d != b) {
        d_errno = DERR_DT_LOCK_FLAG;
        return -1;
    }
    return b == '*' ? dic_flags_locked : dic_flags_free;
}

static int write_flags(DicHandle *h, char flag)
{
    if (dic_pwrite(h, h->bt_fd, &flag, 1, hdr_lock_flag, DERR_BT_WRITE) < 0)
        return -1;
    dic_stamp_bt(h);
    if (dic_pwrite(h, h->dt_fd, &flag, 1, hdr_lock_flag, DERR_DT_WRITE) < 0)
        return -1;
    dic_stamp_dt(h);
    return 1;
}

// force: the caller holds the lock file, so flags already set are a dead
// writer's.
static int set_flags(DicHandle *h, bool force)
{
    int r = D_GetLockFlag(h);
    if (!force) {
        if (r < 0)
            return -1;
        if (r == dic_flags_locked) {
            d_errno = DERR_FILE_LOCKED;
            return -1;
        }
    }
    return write_flags(h, '*');
}

int D_SetLockFlag(DicHandle *h) { return set_flags(h, false); }

int D_ClearLockFlag(DicHandle *h) { return write_flags(h, ' '); }

int D_Lock(DicHandle *h, int attempts)
{
    // Tries while the attempts last, a pause of up to lock_pause_ms between
    // two: a writer that holds the lock briefly is waited for.
    if (attempts < 1)
        attempts = 1;
    long deadline = now_ms() + static_cast<long>(attempts - 1) * lock_pause_ms;
    int fd;
    for (;;) {
        errno = 0;
        fd = D_CreateLockFile(h);
        if (fd >= 0)
            break;
        int err = errno;
        if (err == EACCES || err == EPERM)
            return d_fail_sys(DERR_NOT_PERMITTED, err);
        if (err != EEXIST)
            return d_fail_sys(DERR_LOCK_FILE, err);  // a full disk, an I/O error
        long left = deadline - now_ms();
        if (left <= 0) {
            d_errno = DERR_FILE_LOCKED;
            return -1;
        }
        wait_for_release(h->lock_path, std::min<long>(left, lock_pause_ms));
    }
    // The lock file is ours: a journal beside the dictionary is a dead
    // writer's, and its change is undone before anything else is read.
    char journal[dic_lock_path_size + 8];
    int r = dic_journal_path(h->lock_path, journal, sizeof journal);
    if (r > 0 && access(journal, F_OK) == 0)
        r = dic_journal_rollback(h, journal);
    if (r > 0)
        dic_settle_mark(h);
    remove_stray_temps(h->lock_path);
    // Flags '*' without a live holder are a dead writer's as well.
    if (r < 0 || set_flags(h, true) < 0) {
        int code = d_errno, err = d_syserrno, syscode = d_syscode;
        unlink(h->lock_path);
        close(fd);
        h->lock_fd = -1;
        d_errno = code;
        d_syserrno = err;
        d_syscode = syscode;
        return -1;
    }
    h->lock_fd = fd;
    h->broken = 0;  // whatever a commit of this handle left is rolled back
    // A handle that locks for each writing call starts it from the headers
    // on disk, and checks the dictionary whole before it first writes.
    char base[dic_lock_path_size];
    std::snprintf(base, sizeof base, "%.*s", static_cast<int>(std::strlen(h->lock_path)) - 3,
                  h->lock_path);
    if (h->mode == 1 && (D_ReadCtl(h) < 0 || (!h->checked && D_CheckControl(h) < 0) ||
                         (!h->checked && dic_check_whole(h, base) < 0))) {
        int code = d_errno;
        h->modified = 0;
        D_Unlock(h);
        d_errno = code;
        return -1;
    }
    return 1;
}

int D_Unlock(DicHandle *h)
{
    if (h->lock_fd < 0) {
        d_errno = DERR_FILE_NOT_LOCKED;
        return -1;
    }
    // Headers changed under the lock reach the disk before it is released,
    // even when the writing call failed part-way.  A broken handle writes
    // nothing: the flags stay '*' and the live journal waits for the next
    // holder.  The lock is given up whatever fails on the way, with the
    // first failure reported.
    int r = 1, code = d_errno, err = d_syserrno, syscode = d_syscode;
    if (!h->broken) {
        if (h->modified)
            D_WriteCtl(h);
        d_errno = code;
        d_syserrno = err;
        d_syscode = syscode;
        if (D_ClearLockFlag(h) < 0)
            r = -1;
    }
    // Removed before it is let go, so that nobody locks a file that is no
    // longer the lock.
    if (unlink(h->lock_path) != 0 && r > 0) {
        d_errno = DERR_HANDLE;
        r = -1;
    }
    close(h->lock_fd);
    h->lock_fd = -1;
    return r;
}

int D_CheckLock(DicHandle *h)
{
    int fd = open(h->lock_path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            d_errno = DERR_HANDLE;
            return -1;
        }
        // No lock file: the flags must be free.
        int r = D_GetLockFlag(h);
        if (r == dic_flags_free)
            return r;
        if (r != -1)
            d_errno = DERR_LOCK_FLAG;
        return -1;
    }
    close(fd);
    int r = D_GetLockFlag(h);
    if (r == dic_flags_locked)
        return r;
    if (r == dic_flags_free)
        d_errno = DERR_BT_LOCK_FLAG;
    return -1;
}

int D_LockCount(DicHandle *h, int op)
{
    unsigned char *c = dic_dt_header(h) + dt_hdr_reclocks;
    switch (op) {
    case 1:
        if (*c >= 254) {
            d_errno = DERR_TOO_MANY_LOCKED_KEYS;
            return -1;
        }
        (*c)++;
        break;
    case 255:
        if (*c != 0) {
            d_errno = DERR_FILE_LOCKED;
            return -1;
        }
        *c = 255;
        break;
    case -1:
        if (*c > 0)
            (*c)--;
        break;
    default:
        *c = 0;
        break;
    }
    h->modified = 1;
    return D_WriteCtl(h);
}

// The flag byte of the block at addr, its framing checked; 1 or -1.
static int block_flag(DicHandle *h, uint32_t addr, unsigned char *flag)
{
    if (addr % dic_unit != 0) {
        d_errno = DERR_PAGE_OFFSET;
        return -1;
    }
    unsigned char head[4], trailer[2];
    if (dic_pread(h, h->dt_fd, head, 4, addr, DERR_DT_READ) < 0)
        return -1;
    unsigned size = get_len16(head + 2);
    if (size < 4 || dic_pread(h, h->dt_fd, trailer, 2, addr + size - 2, DERR_DT_READ) < 0 ||
        get_len16(trailer) != size) {
        d_errno = DERR_DATA_SIZE;
        return -1;
    }
    *flag = head[1];
    return 1;
}

static int change_block_lock(DicHandle *h, uint32_t addr, bool set)
{
    if (addr % dic_unit != 0) {
        d_errno = DERR_PAGE_OFFSET;
        return -1;
    }
    if (h->lock_fd < 0) {
        d_errno = DERR_FILE_NOT_LOCKED;
        return -1;
    }
    unsigned char flag;
    if (block_flag(h, addr, &flag) < 0)
        return -1;
    if (set == ((flag & 0x80) != 0)) {
        d_errno = set ? DERR_BLOCK_LOCKED : DERR_BLOCK_NOT_LOCKED;
        return -1;
    }
    flag = static_cast<unsigned char>(set ? flag | 0x80 : flag & ~0x80);
    if (dic_pwrite(h, h->dt_fd, &flag, 1, addr + 1, DERR_DT_WRITE) < 0)
        return -1;
    dic_stamp_dt(h);
    return 1;
}

int D_SetBlockLock(DicHandle *h, uint32_t addr)
{
    dic_begin(h);
    return static_cast<int>(dic_end(h, change_block_lock(h, addr, true)));
}

int D_ClearBlockLock(DicHandle *h, uint32_t addr)
{
    dic_begin(h);
    return static_cast<int>(dic_end(h, change_block_lock(h, addr, false)));
}

int D_GetBlockLock(DicHandle *h, uint32_t addr)
{
    unsigned char flag;
    if (block_flag(h, addr, &flag) < 0)
        return -1;
    return flag & 0x80 ? 100 : 101;
}
