// Whether files kept open may have changed since they were last looked at,
// from the kernel's change notification (inotify): while nothing was
// reported, their paths need not be looked up again.
//
// A watch covers each file added to it and every folder on the file's
// path, so that a file written, truncated, replaced, moved or removed, a
// file appearing where none was, and a folder on the way renamed or
// removed are all reported, and so is a missing folder on the way being
// made; a mount or unmount anywhere is too.  Where the notification cannot
// vouch for a path (no inotify, a path that is not absolute and plain, a
// symbolic link on it, a file system whose changes may come from
// elsewhere), the watch is never quiet and the caller looks every time.
#pragma once

constexpr int file_watch_paths = 8;         // files one watch covers
constexpr int file_watch_path_size = 1024;  // bytes of a path, its NUL included
constexpr int file_watch_marks = 64;        // kernel watches: files and their folders

// One kernel watch: a file, or a folder on the way to path.
struct FileWatchMark {
    int wd;
    int path;    // the index of the path it was taken for
    int prefix;  // a folder: the length of its path; 0 the file itself
};

struct FileWatch {
    int fd = -1;              // the notification's descriptor
    int poll_fd = -1;         // waits on it and on the mount table
    int mounts_fd = -1;       // the mount table
    int vouched = 0;          // every path added since the start is covered
    int changed = 0;          // a change on a watched path was reported
    long long start_ms = -1;  // when it was last started
    int path_count = 0;
    char paths[file_watch_paths][file_watch_path_size];
    int mark_count = 0;
    FileWatchMark marks[file_watch_marks];
};

// Starts the watch afresh (not quiet until a path is added).  A watch that
// could not vouch for its paths is started again at most once a second, so
// that such paths cost the caller no more than its own look-ups.
void file_watch_start(FileWatch &w);
// Adds a file (absolute path; it need not exist, its folder must) before
// the caller looks at it.  1 when the path is covered, else 0, and the
// watch stays unquiet until it is started again.
int file_watch_add(FileWatch &w, const char *path);
// True when the watch was started, every added path is covered and no
// change was reported since: one system call, and one more to read what
// was reported about other entries of the folders on the way.
bool file_watch_quiet(FileWatch &w);
void file_watch_close(FileWatch &w);
