#include "platform/file_watch.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <linux/magic.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr long long retry_ms = 1000;  // between starts of a watch that could not vouch

// A folder on a watched path reports entries made, removed, renamed or
// changed in it, and its own removal or move; only the entries on a
// watched path count.
constexpr uint32_t folder_events =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A watched file reports writes, truncation, a change of its times or
// modes, and its removal or move.
constexpr uint32_t file_events =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems whose every change passes through this kernel, so that the
// notification reports it; a network or layered one may change beneath it.
bool local_file_system(const char *folder)
{
    struct statfs fs {};
    if (statfs(folder, &fs) != 0)
        return false;
    switch ((unsigned long)fs.f_type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case RAMFS_MAGIC:
        return true;
    }
    return false;
}

// An absolute path without empty, "." or ".." parts and no slash at its end.
bool plain_path(const char *path)
{
    if (!path || path[0] != '/' || !path[1] || path[std::strlen(path) - 1] == '/')
        return false;
    for (const char *p = path; *p; ++p) {
        if (*p != '/')
            continue;
        const char *part = p + 1;
        std::size_t n = std::strcspn(part, "/");
        if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.'))
            return false;
    }
    return true;
}

bool add_mark(FileWatch &w, const char *path, uint32_t events, int prefix)
{
    if (w.mark_count >= file_watch_marks) {
        errno = ENOSPC;
        return false;
    }
    int wd = inotify_add_watch(w.fd, path, events | IN_DONT_FOLLOW);
    if (wd < 0)
        return false;
    w.marks[w.mark_count++] = FileWatchMark{wd, w.path_count, prefix};
    return true;
}

int not_vouched(FileWatch &w)
{
    w.vouched = 0;
    return 0;
}

// Whether an event tells of a watched path: anything of a file or about a
// folder itself, and of a folder's entries the one next on a watched path.
bool on_watched_path(const FileWatch &w, const inotify_event &e)
{
    if (e.wd < 0 || (e.mask & (IN_Q_OVERFLOW | IN_IGNORED)) || e.len == 0)
        return true;
    for (int i = 0; i < w.mark_count; ++i) {
        const FileWatchMark &m = w.marks[i];
        if (m.wd != e.wd)
            continue;
        if (m.prefix == 0)
            return true;
        const char *next = w.paths[m.path] + m.prefix + (m.prefix > 1 ? 1 : 0);
        std::size_t n = std::strcspn(next, "/");
        if (std::strlen(e.name) == n && std::memcmp(next, e.name, n) == 0)
            return true;
    }
    return false;
}

}  // namespace

void file_watch_close(FileWatch &w)
{
    for (int *fd : {&w.poll_fd, &w.fd, &w.mounts_fd})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    w.vouched = 0;
    w.changed = 0;
    w.path_count = 0;
    w.mark_count = 0;
}

void file_watch_start(FileWatch &w)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    long long now = (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
    if (w.start_ms >= 0 && !w.vouched && now - w.start_ms < retry_ms)
        return;
    w.start_ms = now;
    file_watch_close(w);
    w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    w.mounts_fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    w.poll_fd = epoll_create1(EPOLL_CLOEXEC);
    epoll_event in{}, mounts{};
    in.events = EPOLLIN;
    mounts.events = EPOLLPRI;
    in.data.fd = w.fd;
    mounts.data.fd = w.mounts_fd;
    if (w.fd < 0 || w.mounts_fd < 0 || w.poll_fd < 0 ||
        epoll_ctl(w.poll_fd, EPOLL_CTL_ADD, w.fd, &in) != 0 ||
        epoll_ctl(w.poll_fd, EPOLL_CTL_ADD, w.mounts_fd, &mounts) != 0) {
        file_watch_close(w);
        return;
    }
    w.vouched = 1;
}

int file_watch_add(FileWatch &w, const char *path)
{
    if (w.fd < 0 || !w.vouched || !plain_path(path) || w.path_count >= file_watch_paths ||
        std::strlen(path) >= (std::size_t)file_watch_path_size)
        return not_vouched(w);
    std::strcpy(w.paths[w.path_count], path);
    // Every folder from the root down, then the file: a change on the way
    // after its folder is watched is reported.
    char folder[file_watch_path_size];
    int last = (int)(std::strrchr(path, '/') - path), watched = 0;
    for (int i = 0; i <= last; ++i) {
        if (path[i] != '/')
            continue;
        int n = i ? i : 1;
        std::memcpy(folder, path, (std::size_t)n);
        folder[n] = '\0';
        // A symbolic link on the way is not a folder here: refused.  A
        // folder that is not there: the last one that is reports its making.
        if (!add_mark(w, folder, folder_events | IN_ONLYDIR, n)) {
            if (errno != ENOENT || watched == 0)
                return not_vouched(w);
            break;
        }
        watched = n;
    }
    folder[watched] = '\0';
    if (!local_file_system(folder))
        return not_vouched(w);
    if (watched < (last ? last : 1)) {
        ++w.path_count;
        return 1;
    }
    struct stat st {};
    if (lstat(path, &st) != 0) {
        if (errno != ENOENT)
            return not_vouched(w);
    } else if (S_ISLNK(st.st_mode) || !add_mark(w, path, file_events, 0)) {
        return not_vouched(w);
    }
    ++w.path_count;
    return 1;
}

bool file_watch_quiet(FileWatch &w)
{
    if (w.poll_fd < 0 || !w.vouched || w.changed || w.path_count == 0)
        return false;
    epoll_event e[2];
    int ready = epoll_wait(w.poll_fd, e, 2, 0);
    if (ready == 0)
        return true;
    for (int i = 0; i < ready; ++i)
        if (e[i].data.fd != w.fd)
            w.changed = 1;  // a mount or unmount
    // Reported entries of the folders on the way that are not on a watched
    // path are read and passed over.
    alignas(inotify_event) char buf[4096];
    ssize_t n = 0;
    while (!w.changed && (n = read(w.fd, buf, sizeof buf)) > 0)
        for (char *p = buf; p < buf + n;) {
            const inotify_event &ev = *reinterpret_cast<const inotify_event *>(p);
            if (on_watched_path(w, ev))
                w.changed = 1;
            p += sizeof(inotify_event) + ev.len;
        }
    if (ready < 0 || (!w.changed && n < 0 && errno != EAGAIN))
        w.changed = 1;
    return !w.changed;
}
