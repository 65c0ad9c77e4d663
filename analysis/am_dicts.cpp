// The five analysis dictionaries: the management and basic dictionaries,
// checked for their kind and revision, and user dictionaries 1 to 3.
#include <cstring>
#include <ctime>

#include "analysis/am_init.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_box.h"

// One row for each system dictionary, indexed by its slot number, so the rows must stay in the
// order of AmDicSlot. The labels take the path as a string, wrong_revision takes the revision as a
// number, and wrong_kind is shown as it stands.
struct SystemDic {
    const char *out_label;
    const char *err_label;
    char kind;
    const char *wrong_kind;
    const char *wrong_revision;
};

static const SystemDic system_dics[2] = {
    {"管理見出し辞書 -> %s\n", "管理見出し辞書 %s\n", '2',
     "指定の辞書は管理見出し辞書ではありません。",
     "管理用語辞書のバージョンが間違っています。(%d)"},
    {"基本辞書       -> %s\n", "基本辞書 -> %s\n", '1', "指定の辞書は基本辞書ではありません。",
     "一般用語辞書のバージョンが間違っています。(%d)"},
};

// Reads d_errno and d_sysreason itself instead of taking the code as an argument, so it belongs
// right after the failed open.
static void report_open_failure(const char *path)
{
    std::printf("%s: cannot open. code = %d\n", path, d_errno);
    const char *why = d_sysreason();
    std::fprintf(stderr, "%s: cannot open. code = %d%s%s\n", path, d_errno, why ? ": " : "",
                 why ? why : "");
}

static const char *dic_path(const DicSet *dicset, int slot)
{
    return dicset ? dicset->path[slot] : nullptr;
}

// Stops at the first dictionary that fails. Handles opened up to then, including one of the wrong
// kind or revision, stay in am.dic, where am_close_system_dicts finds them.
int am_open_system_dicts(const DicSet *dicset)
{
    for (int slot = AM_DIC_MANAGEMENT; slot <= AM_DIC_BASIC; ++slot) {
        const SystemDic &d = system_dics[slot];
        const char *path = dic_path(dicset, slot);
        if (!path)
            path = "";
        std::printf(d.out_label, path);
        std::fprintf(stderr, d.err_label, path);
        am.dic[slot] = D_Open(path, "r", "EJ");
        if (!am.dic[slot]) {
            report_open_failure(path);
            return -100;
        }
        // The kind differs between the two rows, '2' and '1', so two paths given in the wrong
        // order are caught here although both files open.
        if (am.dic[slot]->kind[0] != d.kind) {
            warn_box(d.wrong_kind);
            return -100;
        }
        if (am.dic[slot]->revision != 3) {
            char text[128];
            std::snprintf(text, sizeof text, d.wrong_revision,
                          static_cast<int>(am.dic[slot]->revision));
            warn_box(text);
            return -100;
        }
    }
    return 1;
}

// The monotonic clock keeps the retry times right when the system's date or time is changed.
static long now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

constexpr long user_retry_pause_ms = 1000;

// Opens user dictionary n from its wanted path; whether it is open.
static bool open_user_dict(int n)
{
    int slot = AM_DIC_USER1 + n;
    am.dic[slot] = D_Open(am.user_want[n], "r", "EJ");
    if (!am.dic[slot]) {
        // The earliest time of the next attempt: a failure at 5000 ms gives 6000, and
        // am_retry_user_dicts leaves the dictionary alone until then.
        am.user_retry_ms[n] = now_ms() + user_retry_pause_ms;
        return false;
    }
    // The whole buffer is copied, terminator included; both arrays have AM_PATH_MAX bytes.
    // user_path is filled only after a successful open, while user_want holds the request even
    // when the open fails.
    std::memcpy(am.user_path[n], am.user_want[n], AM_PATH_MAX);
    return true;
}

// Any dictionary open in the slot is closed before the new path is tried. n is not checked and
// must be 0 to 2.
void am_set_user_dict(int n, const char *path)
{
    int slot = AM_DIC_USER1 + n;
    if (am.dic[slot])
        D_Close(am.dic[slot]);
    am.dic[slot] = nullptr;
    am.user_path[n][0] = 0;
    // A null path is stored as an empty one, which means that no dictionary is wanted and keeps
    // the retry from touching the slot. A longer path is cut to AM_PATH_MAX - 1 bytes.
    std::snprintf(am.user_want[n], AM_PATH_MAX, "%s", path ? path : "");
    if (am.user_want[n][0])
        open_user_dict(n);
}

void am_retry_user_dicts()
{
    for (int n = 0; n < 3; ++n)
        if (am.user_want[n][0] && !am.dic[AM_DIC_USER1 + n] && now_ms() >= am.user_retry_ms[n])
            open_user_dict(n);
}

void am_read_begin()
{
    for (int n = 0; n < 3; ++n)
        dic_read_begin(am.dic[AM_DIC_USER1 + n]);
}

void am_read_end()
{
    for (int n = 0; n < 3; ++n)
        dic_read_end(am.dic[AM_DIC_USER1 + n]);
}

// Gives 1 even when a dictionary does not open: the failure is reported, and the path left in
// user_want lets am_retry_user_dicts try again later.
int am_open_user_dicts(const DicSet *dicset)
{
    static const char *const out_labels[3] = {"私有辞書 １    -> %s\n", "私有辞書 ２    -> %s\n",
                                              "私有辞書 ３    -> %s\n"};
    static const char *const err_labels[3] = {"私有辞書 １ -> %s\n", "私有辞書 ２ -> %s\n",
                                              "私有辞書 ３ -> %s\n"};
    for (int n = 0; n < 3; ++n) {
        int slot = AM_DIC_USER1 + n;
        const char *path = dic_path(dicset, slot);
        am.dic[slot] = nullptr;
        am.user_path[n][0] = 0;
        std::snprintf(am.user_want[n], AM_PATH_MAX, "%s", path ? path : "");
        if (!path || !*path)
            continue;
        std::printf(out_labels[n], path);
        std::fprintf(stderr, err_labels[n], path);
        if (!open_user_dict(n))
            report_open_failure(path);
    }
    return 1;
}

int am_open_dicts(const DicSet *dicset)
{
    if (am_open_system_dicts(dicset) != 1)
        return -10;
    return am_open_user_dicts(dicset);
}

// Stops at the first close that fails, and that slot and the ones after it keep their handles and
// paths.
int am_close_user_dicts()
{
    for (int n = 0; n < 3; ++n) {
        int slot = AM_DIC_USER1 + n;
        if (!am.dic[slot])
            continue;
        std::printf("Close User DICT%d.", n + 1);
        if (n == 2)
            std::printf("\n");
        if (D_Close(am.dic[slot]) != 1) {
            std::printf(" -> ERROR occured. code = %d\n", d_errno);
            std::fprintf(stderr, " -> ERROR occured. code = %d\n", d_errno);
            return -100;
        }
        std::printf(" -> SUCCESS\n");
        // A closed handle is never used again: the slot forgets it, so a
        // second close cannot reach a handle that another open reuses.
        am.dic[slot] = nullptr;
        am.user_path[n][0] = 0;
        // Without this the next am_retry_user_dicts would open the closed dictionary again.
        am.user_want[n][0] = 0;
    }
    return 1;
}

// Goes on after a failed close, unlike the user dictionaries, so both slots end up null; one
// failure is enough for -100.
int am_close_system_dicts()
{
    int result = 1;
    for (int slot = AM_DIC_MANAGEMENT; slot <= AM_DIC_BASIC; ++slot) {
        if (am.dic[slot] && D_Close(am.dic[slot]) != 1)
            result = -100;
        am.dic[slot] = nullptr;
    }
    return result;
}
