// Settings (INI) files: sections "[name]" of "key=value" lines.  Section and
// key names compare without regard to ASCII letter case (a double-byte
// character compares exactly); values are kept as written, blanks around
// them dropped.  A file given by a bare name lives in the configuration
// folder (platform/folders.h), any other name is a path.  Lines are read
// with a CR before LF ignored and a last line without a line break kept.
// A write replaces the whole file atomically, keeping every other line and
// the file's line-break style.
#pragma once

#include <cstddef>

// Reads the key's value, or def when the key (or the file) is missing, into
// out, cut to cap - 1 bytes without splitting a double-byte character.
// Returns the length of the whole value or default, so a result of cap or
// more tells the caller that the text was cut.
int profile_get_string(const char *section, const char *key, const char *def, char *out, size_t cap,
                       const char *file);
// Reads the key as a decimal number (optional sign, then digits; anything
// after them is ignored); def when the key is missing or does not start with
// a number.  Values beyond the range of int are clamped.
int profile_get_int(const char *section, const char *key, int def, const char *file);

// Writes "key=value" into the section, making the section and the file
// (and the configuration folder) as needed; a value of none deletes the key.
// 1, or -1 when the file cannot be read or replaced, or when a name holds a
// line break, a key begins with "[" or holds "=", a section holds "]", or a
// value holds a line break.
int profile_write_string(const char *section, const char *key, const char *value, const char *file);
int profile_write_int(const char *section, const char *key, int value, const char *file);
