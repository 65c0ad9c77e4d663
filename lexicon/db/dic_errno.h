// The dictionary database's error number and its fixed texts.
#pragma once

// The code of the last failure (-3001 to -3073); success leaves it alone.
extern int d_errno;
// The system's reason (errno) of the last failed file write or sync.
extern int d_syserrno;

// The line d_perror prints for a code, or none for a code without a text.
const char *d_errtext(int code);
// Prints the current code's line on the standard output; a code without a
// text gives "unknown d_errno = %d" on the standard error.
void d_perror();

// The layer's modal warning box, captioned "辞書アクセス".
void dict_warning_box(const char *text);
