#include "platform/folders.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// a and b one after the other in out: 1, or -1 when they do not fit (out
// then holds as much as fits, as snprintf leaves it).  The settings path is
// made on every cut of a text, so the common case copies without snprintf.
int join(char *out, size_t cap, const char *a, const char *b)
{
    size_t la = std::strlen(a), lb = std::strlen(b);
    if (la + lb >= cap) {
        std::snprintf(out, cap, "%s%s", a, b);
        return -1;
    }
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb + 1);
    return 1;
}

// mkdir -p with mode 0700 for every level it makes.
int make_dirs(const char *path)
{
    char buf[4096];
    size_t n = std::strlen(path);
    if (n == 0 || n >= sizeof buf)
        return -1;
    std::memcpy(buf, path, n + 1);
    for (size_t i = 1; i <= n; ++i) {
        if (buf[i] != '/' && buf[i] != '\0')
            continue;
        char keep = buf[i];
        buf[i] = '\0';
        if (mkdir(buf, 0700) != 0 && errno != EEXIST)
            return -1;
        buf[i] = keep;
    }
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : -1;
}

}  // namespace

int config_dir(char *out, size_t cap)
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return join(out, cap, xdg, "/zembrik");
    const char *home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return -1;
    return join(out, cap, home, "/.config/zembrik");
}

int config_dir_ensure(char *out, size_t cap)
{
    if (config_dir(out, cap) != 1)
        return -1;
    return make_dirs(out);
}

int config_file_path(const char *name, char *out, size_t cap)
{
    if (!name || !name[0])
        return -1;
    if (std::strchr(name, '/'))
        return join(out, cap, name, "");
    char dir[folder_path_capacity + 1];  // and the slash
    if (config_dir(dir, folder_path_capacity) != 1)
        return -1;
    size_t n = std::strlen(dir);
    dir[n] = '/';
    dir[n + 1] = '\0';
    return join(out, cap, dir, name);
}

int temp_dir(char *out, size_t cap)
{
    const char *t = std::getenv("TMPDIR");
    if (!t || t[0] != '/')
        t = "/tmp";
    size_t n = std::strlen(t);
    return join(out, cap, t, n && t[n - 1] == '/' ? "" : "/");
}

int temp_file_name(const char *dir, const char *prefix, char *out, size_t cap)
{
    int fd = temp_file_create(dir, prefix, out, cap);
    if (fd < 0)
        return -1;
    close(fd);
    return 1;
}

namespace {

// 64 bits no other user can guess: from the kernel's random source, else
// (should it fail) from the clock and the address space's layout.
std::uint64_t unguessable()
{
    std::uint64_t v = 0;
    if (getrandom(&v, sizeof v, 0) == (ssize_t)sizeof v)
        return v;
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return ((std::uint64_t)t.tv_nsec << 32) ^ (std::uint64_t)t.tv_sec ^ (std::uintptr_t)&v;
}

// The process id of a temporary name made by temp_file_create for prefix:
// prefix, decimal pid, '-', 16 hex digits, ".tmp"; 0 when it is not one.
pid_t name_owner(const char *name, const char *prefix)
{
    std::size_t pn = std::strlen(prefix);
    if (std::strncmp(name, prefix, pn) != 0)
        return 0;
    const char *p = name + pn;
    long long pid = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits)
        pid = pid * 10 + (*p - '0');
    if (digits == 0 || *p != '-' || pid <= 0 || pid > INT_MAX)
        return 0;
    ++p;
    for (int i = 0; i < 16; ++i, ++p)
        if (!std::isxdigit((unsigned char)*p))
            return 0;
    return std::strcmp(p, ".tmp") == 0 ? (pid_t)pid : 0;
}

}  // namespace

int temp_file_create(const char *dir, const char *prefix, char *out, size_t cap)
{
    if (!dir || !dir[0] || !prefix || std::strchr(prefix, '/'))
        return -1;
    size_t dn = std::strlen(dir);
    const char *sep = dir[dn - 1] == '/' ? "" : "/";
    // The name carries the owner's pid (for the clean-up of a dead owner's
    // files) and 64 random bits, so that no one can plant a file at the
    // next name; a name that is taken after all is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int n = std::snprintf(out, cap, "%s%s%s%d-%016llX.tmp", dir, sep, prefix, (int)getpid(),
                              (unsigned long long)unguessable());
        if (n < 0 || (size_t)n >= cap)
            return -1;
        int fd = open(out, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The umask may have taken bits off; the file is ours alone.  The
            // lock, held while the descriptor is open, tells a later start
            // that the file is in use.
            if (fchmod(fd, 0600) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
                return fd;
            close(fd);
            unlink(out);
            return -1;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int program_dir(char *out, size_t cap)
{
    char exe[folder_path_capacity * 4];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return -1;
    exe[n] = '\0';
    char *slash = std::strrchr(exe, '/');
    if (!slash)
        return -1;
    *slash = '\0';
    return join(out, cap, exe[0] ? exe : "/", "");
}

int data_dir(char *out, size_t cap)
{
    char dir[folder_path_capacity * 4];
    if (program_dir(dir, sizeof dir) != 1)
        return -1;
    for (int up = 0; up < 3; ++up) {
        char *slash = std::strrchr(dir, '/');
        if (!slash)
            return -1;
        *slash = '\0';
        char candidate[sizeof dir + 16];
        std::snprintf(candidate, sizeof candidate, "%s/share/zembrik", dir);
        struct stat st;
        if (stat(candidate, &st) == 0 && S_ISDIR(st.st_mode))
            return join(out, cap, candidate, "");
    }
    return -1;
}

int temp_sweep_dead(const char *dir, const char *prefix)
{
    if (!dir || !dir[0] || !prefix || !prefix[0])
        return 0;
    DIR *d = opendir(dir);
    if (!d)
        return 0;
    int dfd = dirfd(d);
    int removed = 0;
    while (dirent *e = readdir(d)) {
        pid_t owner = name_owner(e->d_name, prefix);
        if (owner <= 0 || owner == getpid())
            continue;
        // Only the user's own regular files, and only when their owner
        // process is gone.
        struct stat st;
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        if (kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        // A process that took the pid over may hold the file (the name's pid
        // is then not the owner's): the lock decides.
        int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat now;
        if (fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(dfd, e->d_name, 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(d);
    return removed;
}
