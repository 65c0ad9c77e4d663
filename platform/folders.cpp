#include "platform/folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FolderState {
    unsigned counter; // makes successive temporary names differ
};

FolderState folder_state;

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

} // namespace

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

int temp_file_create(const char *dir, const char *prefix, char *out, size_t cap)
{
    if (!dir || !dir[0] || !prefix || std::strchr(prefix, '/'))
        return -1;
    size_t dn = std::strlen(dir);
    const char *sep = dir[dn - 1] == '/' ? "" : "/";
    FolderState &s = folder_state;
    // The unique part mixes the process id with a counter; a name that is
    // taken (by anyone) is skipped.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned u = ((unsigned)getpid() * 2654435761u) ^ (++s.counter * 40503u);
        int n = std::snprintf(out, cap, "%s%s%s%08X.tmp", dir, sep, prefix, u);
        if (n < 0 || (size_t)n >= cap)
            return -1;
        int fd = open(out, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The umask may have taken bits off; the file is ours alone.
            if (fchmod(fd, 0600) == 0)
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
