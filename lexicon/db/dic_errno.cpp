/*
 * Records the last dictionary failure in plain globals and turns it into text for the console or a
 * warning box. The message lines are built from ZK_DIC_ERRORS, so a new row there needs no change
 * here.
 */
#include "lexicon/db/dic_errno.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/message_box.h"

int d_errno = 0;
int d_syserrno = 0;
int d_syscode = 0;

int d_fail_sys(int code, int err)
{
    d_errno = code;
    d_syserrno = err ? err : EIO;
    d_syscode = code;
    return -1;
}

const char *d_sysreason()
{
    // Code that assigns d_errno alone leaves an older errno behind; the differing code marks it as
    // stale.
    if (d_syserrno == 0 || d_syscode != d_errno)
        return nullptr;
    return std::strerror(d_syserrno);
}

// Row i holds the line of code DERR_FIRST - i, none for a code without one.
#define ZK_DIC_ERROR_LINE(name, code, text) (sizeof(text) > 1 ? "/* " text " */ \n" : nullptr),
static const char *const d_errtexts[] = {ZK_DIC_ERRORS(ZK_DIC_ERROR_LINE)};
#undef ZK_DIC_ERROR_LINE

const char *d_errtext(int code)
{
    // DERR_KEY_ABSENT, -3018, gives row 17.
    int i = DERR_FIRST - code;
    if (i < 0 || i >= static_cast<int>(sizeof d_errtexts / sizeof d_errtexts[0]))
        return nullptr;
    return d_errtexts[i];
}

void d_perror()
{
    const char *t = d_errtext(d_errno);
    if (t)
        std::fputs(t, stdout);
    else
        std::fprintf(stderr, "unknown d_errno = %d\n", d_errno);
    if (const char *why = d_sysreason())
        std::fprintf(stderr, "d_errno = %d: %s\n", d_errno, why);
}

void dict_warning_box(const char *text) { message_box("辞書アクセス", text, box_ok); }
