#include "lexicon/db/dic_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
        d_errno = -3069;
        return -1;
    }
    std::snprintf(buf, dic_lock_path_size, "%s.lk", base);
    if (D_CheckPermission(buf) < 0) {
        d_errno = -3069;
        return -1;
    }
    return 1;
}

// Whether any process whose id leaves this token lives.  Ids above the
// modulus share a token, so every candidate up to the largest id counts.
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

// Breakers of stale locks and makers of new lock files exclude each other
// through the directory: -1 or the directory's descriptor, locked.
static int lock_directory(const char *lock_path)
{
    char dir[256];
    path_dir(lock_path, dir, sizeof dir);
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0)
        flock(dfd, LOCK_EX);
    return dfd;
}

int dic_break_stale_lock(const char *lock_path)
{
    // While the breaker holds the directory, no new lock file can appear, so
    // the file it removes is the one whose token it found dead (or none, when
    // its holder removed it meanwhile).
    int dfd = lock_directory(lock_path);
    if (dfd < 0)
        return 0;
    int result = 0;
    int fd = open(lock_path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        result = errno == ENOENT ? 1 : 0;
    } else {
        int32_t token;
        bool whole = read(fd, &token, sizeof token) == static_cast<ssize_t>(sizeof token);
        close(fd);
        if (whole && token >= 0 && token < lock_token_modulus && !token_alive(token))
            result = unlink(lock_path) == 0 || errno == ENOENT ? 1 : 0;
    }
    close(dfd);
    return result;
}

// Removes the lock temporaries (lock path + ".XXXXXX") that processes left
// when they died between making one and linking it.  Called by the holder
// of the lock: a live process's temporary could not become the lock now,
// yet it is left to its maker.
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
        if (std::strncmp(e->d_name, name, n) != 0 || e->d_name[n] != '.' || std::strlen(e->d_name + n + 1) != 6)
            continue;
        char path[sizeof dir + 300];
        std::snprintf(path, sizeof path, "%s%s%s", dir, slash ? "" : "/", e->d_name);
        int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        int32_t token;
        bool whole = read(fd, &token, sizeof token) == static_cast<ssize_t>(sizeof token);
        close(fd);
        if (!whole || token < 0 || token >= lock_token_modulus || !token_alive(token)) {
            unlink(path);
            dic_sys_step();
        }
    }
    closedir(d);
}

// Creates the lock file in one step: the token is written to a private file
// that is then linked to the lock path, so the lock file never exists
// without its token.  File systems without links fall back to an exclusive
// create followed by the write.
static int create_with_token(const char *lock_path, int32_t token)
{
    char tmp[dic_lock_path_size + 16];
    std::snprintf(tmp, sizeof tmp, "%s.XXXXXX", lock_path);
    int fd = mkstemp(tmp);
    if (fd < 0)
        return -1;
    bool ok = dic_sys_pwrite(fd, &token, sizeof token, 0) == static_cast<ssize_t>(sizeof token);
    close(fd);
    int err = EIO;
    int dfd = ok ? lock_directory(lock_path) : -1;
    int linked = ok ? link(tmp, lock_path) : -1;
    if (ok && linked < 0)
        err = errno;
    if (dfd >= 0)
        close(dfd);
    if (linked == 0)
        dic_sys_step();
    unlink(tmp);
    dic_sys_step();
    if (linked == 0)
        return 1;
    if (ok && (err == EPERM || err == EOPNOTSUPP || err == ENOSYS)) {
        dfd = lock_directory(lock_path);
        fd = open(lock_path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (dfd >= 0)
            close(dfd);
        if (fd < 0)
            return -1;
        ok = dic_sys_pwrite(fd, &token, sizeof token, 0) == static_cast<ssize_t>(sizeof token);
        close(fd);
        return ok ? 1 : -1;
    }
    errno = err;
    return -1;
}

int D_CreateLockFile(DicHandle *h)
{
    int32_t token = lock_token();
    if (create_with_token(h->lock_path, token) < 0)
        return -1;
    // Reading the token back detects a create that another process won on a
    // file system where exclusive creation is not reliable.
    dic_sleep(1);
    int fd = open(h->lock_path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fd;
    int32_t back;
    if (read(fd, &back, sizeof back) != static_cast<ssize_t>(sizeof back) || back != token) {
        close(fd);
        errno = EEXIST;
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
    if (read_flag(h, h->bt_fd, &b, -3004) < 0 || read_flag(h, h->dt_fd, &d, -3009) < 0)
        return -1;
    if (b != '*' && b != ' ') {
        d_errno = -3033;
        return -1;
    }
    if (d != b) {
        d_errno = -3034;
        return -1;
    }
    return b == '*' ? dic_flags_locked : dic_flags_free;
}

static int write_flags(DicHandle *h, char flag)
{
    if (dic_pwrite(h, h->bt_fd, &flag, 1, hdr_lock_flag, -3005) < 0)
        return -1;
    dic_stamp_bt(h);
    if (dic_pwrite(h, h->dt_fd, &flag, 1, hdr_lock_flag, -3010) < 0)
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
            d_errno = -3029;
            return -1;
        }
    }
    return write_flags(h, '*');
}

int D_SetLockFlag(DicHandle *h) { return set_flags(h, false); }

int D_ClearLockFlag(DicHandle *h) { return write_flags(h, ' '); }

int D_Lock(DicHandle *h, int attempts)
{
    if (attempts < 1)
        attempts = 1;
    bool retried = false;
    int fd = -1;
    for (int a = 0; a < attempts; a++) {
        fd = D_CreateLockFile(h);
        if (fd >= 0)
            break;
        if (errno == EACCES) {
            d_errno = -3069;
            return -1;
        }
        // A lock whose writer is gone is removed and the create tried again
        // once more than the attempts allow.
        if (errno == EEXIST && !retried && dic_break_stale_lock(h->lock_path) == 1) {
            retried = true;
            a--;
            continue;
        }
        dic_sleep(1);
    }
    if (fd < 0) {
        d_errno = -3029;
        return -1;
    }
    // The lock file is ours: a journal beside the dictionary is a dead
    // writer's, and its change is undone before anything else is read.
    char journal[dic_lock_path_size + 8];
    int r = dic_journal_path(h->lock_path, journal, sizeof journal);
    if (r > 0 && access(journal, F_OK) == 0)
        r = dic_journal_rollback(h, journal);
    remove_stray_temps(h->lock_path);
    // Flags '*' without a live holder are a dead writer's as well.
    if (r < 0 || set_flags(h, true) < 0) {
        int code = d_errno;
        close(fd);
        unlink(h->lock_path);
        h->lock_fd = -1;
        d_errno = code;
        return -1;
    }
    h->lock_fd = fd;
    // A handle that locks for each writing call starts it from the headers
    // on disk, and checks the dictionary whole before it first writes.
    char base[dic_lock_path_size];
    std::snprintf(base, sizeof base, "%.*s", static_cast<int>(std::strlen(h->lock_path)) - 3, h->lock_path);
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
        d_errno = -3030;
        return -1;
    }
    // Headers changed under the lock reach the disk before it is released,
    // even when the writing call failed part-way.
    if (h->modified) {
        int code = d_errno;
        D_WriteCtl(h);
        d_errno = code;
    }
    if (D_ClearLockFlag(h) < 0)
        return -1;
    close(h->lock_fd);
    h->lock_fd = -1;
    if (unlink(h->lock_path) != 0) {
        d_errno = -3013;
        return -1;
    }
    return 1;
}

int D_CheckLock(DicHandle *h)
{
    int dfd = lock_directory(h->lock_path);
    int fd = open(h->lock_path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (dfd >= 0)
        close(dfd);
    if (fd < 0) {
        if (errno != EEXIST) {
            d_errno = -3013;
            return -1;
        }
        int r = D_GetLockFlag(h);
        if (r == dic_flags_locked)
            return r;
        if (r == dic_flags_free)
            d_errno = -3033;
        return -1;
    }
    int r = D_GetLockFlag(h);
    bool removed = unlink(h->lock_path) == 0;
    close(fd);
    if (!removed) {
        d_errno = -3013;
        return -1;
    }
    if (r == dic_flags_free)
        return r;
    if (r != -1)
        d_errno = -3037;
    return -1;
}

int D_LockCount(DicHandle *h, int op)
{
    unsigned char *c = dic_dt_header(h) + dt_hdr_reclocks;
    switch (op) {
    case 1:
        if (*c >= 254) {
            d_errno = -3043;
            return -1;
        }
        (*c)++;
        break;
    case 255:
        if (*c != 0) {
            d_errno = -3029;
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
        d_errno = -3035;
        return -1;
    }
    unsigned char head[4], trailer[2];
    if (dic_pread(h, h->dt_fd, head, 4, addr, -3009) < 0)
        return -1;
    unsigned size = get_len16(head + 2);
    if (size < 4 || dic_pread(h, h->dt_fd, trailer, 2, addr + size - 2, -3009) < 0 || get_len16(trailer) != size) {
        d_errno = -3027;
        return -1;
    }
    *flag = head[1];
    return 1;
}

static int change_block_lock(DicHandle *h, uint32_t addr, bool set)
{
    if (addr % dic_unit != 0) {
        d_errno = -3035;
        return -1;
    }
    if (h->lock_fd < 0) {
        d_errno = -3030;
        return -1;
    }
    unsigned char flag;
    if (block_flag(h, addr, &flag) < 0)
        return -1;
    if (set == ((flag & 0x80) != 0)) {
        d_errno = set ? -3031 : -3032;
        return -1;
    }
    flag = static_cast<unsigned char>(set ? flag | 0x80 : flag & ~0x80);
    if (dic_pwrite(h, h->dt_fd, &flag, 1, addr + 1, -3010) < 0)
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
