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
    if (d_syserrno == 0 || d_syscode != d_errno)
        return nullptr;
    return std::strerror(d_syserrno);
}

// Index i holds the text of code -3001 - i.
static const char *const d_errtexts[] = {
    "/* b-tree file open error */ \n",
    "/* b-tree file permission error */ \n",
    "/* b-tree file lseek error */ \n",
    "/* b-tree file reed error */ \n",
    "/* b-tree file write error */ \n",
    "/* data file open error */ \n",
    "/* data file permission error */ \n",
    "/* data file lseek error */ \n",
    "/* data file read error */ \n",
    "/* data file write error */ \n",
    "/* bad file name */ \n",
    "/* too many dictionary files */ \n",
    "/* bad dictionary file descriptor */ \n",
    "/* bad open mode */ \n",
    "/* not enough buffer size */ \n",
    "/* not enough page size */ \n",
    "/* key already exists */ \n",
    "/* key dose not exist */ \n",
    "/* bad key number */ \n",
    "/* bad key count */ \n",
    "/* bad CP leaf block */ \n",
    "/* bad b-tree level */ \n",
    "/* bad b-tree file size */ \n",
    "/* bad data file size */ \n",
    "/* bad b-tree control information */ \n",
    "/* bad data control information */ \n",
    "/* data size mismatch */ \n",
    "/* data type mismatch */ \n",
    "/* file has been locked already */ \n",
    "/* file is not locked */ \n",
    "/* block has been locked already */ \n",
    "/* block is not locked */ \n",
    "/* bad b-tree file lock flag */ \n",
    "/* bad data file lock flag */ \n",
    "/* bad page offset */ \n",
    "/* cannot create lock file */ \n",
    "/* bad lock flag */ \n",
    "/* data does not exist */ \n",
    "/* bad CP name */ \n",
    "/* field does not exist */ \n",
    "/* bad language type */ \n",
    "/* bad asm entry number */ \n",
    "/* too many locked key count */ \n",
    "/* entry does not exist */ \n",
    "/* bad CP number */ \n",
    "/* bad data */ \n",
    "/* too many MS blocks */ \n",
    "/* bad flag (D_WriteKey) */ \n",
    "/* bad amn (D_WriteKey) */ \n",
    "/* bad s-block length (D_WriteKey) */ \n",
    "/* 0xff data does not exis (D_WriteKey) */ \n",
    "/* connection to ordinary CP (D_WriteKey) */ \n",
    "/* no CP area (D_UpdateCCPa) */ \n",
    "/* invalid CP area size (D_UpdateCCPa) */ \n",
    "/* invalid CP area number (D_UpdateCCPa) */ \n",
    "/* no CP area (D_GetCCPdata) */ \n",
    "/* invalid CP area size (D_GetCCPdata) */ \n",
    "/* invalid CP area number (D_GetCCPdata) */ \n",
    "/* no key type data (D_KeyType) */ \n",
    "/* bad flag (D_WritePrty) */ \n",
    "/* bad flag (D__WritePrty) */ \n",
    "/* bad prty data (D_WritePrty) */ \n",
    "/* bad prty data 2 (D_WritePrty) */ \n",
    "/* bad prty data 3 (D_WritePrty) */ \n",
    "/* bad prty data 4 (D_WritePrty) */ \n",
    "/* bad prty data 5 (D_WritePrty) */ \n",
    "/* bad prty data 6 (D_WritePrty) */ \n",
    "/* bad prty data 7 (D_WritePrty) */ \n",
};

const char *d_errtext(int code)
{
    int i = -3001 - code;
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
