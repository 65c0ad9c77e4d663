// The dictionary database's error number and its fixed texts.
#pragma once

#include "lexicon/db/dic_errors.h"

// The code of the last failure (-3001 to -3073); success leaves it alone.
extern int d_errno;
// The system's reason (errno) of the last failure that a system call
// caused, and the code it was reported with: the reason belongs to d_errno
// only while d_errno is still that code.
extern int d_syserrno;
extern int d_syscode;

// Sets d_errno to code with the system's reason err (EIO when 0); -1.
int d_fail_sys(int code, int err);
// The system's reason of the current d_errno as text ("No space left on
// device"), or none when the current failure has no system cause.
const char *d_sysreason();

// The line d_perror prints for a code, or none for a code without a text.
const char *d_errtext(int code);
// Prints the current code's line on the standard output; a code without a
// text gives "unknown d_errno = %d" on the standard error.  A system reason
// follows on the standard error.
void d_perror();

// The layer's modal warning box, captioned "辞書アクセス".
void dict_warning_box(const char *text);
