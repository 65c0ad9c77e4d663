// Where the program's files go.  The per-user configuration folder stands in
// for the Windows directory: settings files given by a bare name live there.
// Temporary files go to the temporary directory, created exclusively with
// mode 0600 under unpredictable names so that no other user can read,
// replace or forestall them; those of a process that died are removed by
// the next start.
#pragma once

#include <cstddef>

constexpr int folder_path_capacity = 260;  // the path buffers of the callers

// The version of the whole system, as the about box and every program's
// --version show it.
inline constexpr char system_version[] = "3.21";

// $XDG_CONFIG_HOME/zembrik, or ~/.config/zembrik when XDG_CONFIG_HOME is
// unset, empty or not absolute.  1, or -1 when no home is known or the path
// does not fit cap bytes.  Nothing is created.
int config_dir(char *out, size_t cap);
// The same, creating the folder (mode 0700, parents as needed); -1 when it
// cannot be created.
int config_dir_ensure(char *out, size_t cap);
// A settings file's path: a bare name is placed in the configuration
// folder, a name holding "/" is used as it stands.  1 or -1.
int config_file_path(const char *name, char *out, size_t cap);

// The temporary directory with a final "/": $TMPDIR when it is absolute,
// else "/tmp/".  1, or -1 when it does not fit.
int temp_dir(char *out, size_t cap);
// Creates a new empty file in dir (which may lack its final "/") named by
// the prefix, a unique part and ".tmp", exclusively and with mode 0600, and
// gives its path.  1, or -1 when no such file can be created.
int temp_file_name(const char *dir, const char *prefix, char *out, size_t cap);
// The same, keeping the new file open: its descriptor (opened for reading
// and writing, close-on-exec, holding an exclusive flock while it is open),
// or -1.  The file is then never reopened by a name that someone else could
// have replaced.  The unique part is the process id, '-' and 16 random hex
// digits, so no other user can predict the name.
int temp_file_create(const char *dir, const char *prefix, char *out, size_t cap);

// The program's data folder: the nearest "share/zembrik" in the folder
// above the running program's own or in one of the two above that (an
// installed program in PREFIX/bin finds PREFIX/share/zembrik, a program of
// the build tree the build's share/zembrik).  It holds the engine
// directory ("engine"), the window resources ("resources") and the help
// pages ("doruvuro.hlp").  1, or -1 when none is found or it does not fit.
int data_dir(char *out, size_t cap);
// The folder of the running program, without its final "/"; 1 or -1.
int program_dir(char *out, size_t cap);
// Removes the files of dir that temp_file_create made for prefix in a
// process that is gone: only the user's own regular files, and only those
// whose owner pid no longer runs and that no one holds locked.  The number
// removed.
int temp_sweep_dead(const char *dir, const char *prefix);
