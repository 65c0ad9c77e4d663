// The five analysis dictionaries: the management and basic dictionaries,
// checked for their kind and revision, and user dictionaries 1 to 3.
#include <cstring>

#include "analysis/am_init.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_box.h"

struct SystemDic {
    const char *out_label;
    const char *err_label;
    char kind;
    const char *wrong_kind;
    const char *wrong_revision;
};

static const SystemDic system_dics[2] = {
    {"管理見出し辞書 -> %s\n", "管理見出し辞書 %s\n", '2',
     "指定の辞書は管理見出し辞書ではありません。", "管理用語辞書のバージョンが間違っています。(%d)"},
    {"基本辞書       -> %s\n", "基本辞書 -> %s\n", '1', "指定の辞書は基本辞書ではありません。",
     "一般用語辞書のバージョンが間違っています。(%d)"},
};

static void report_open_failure(const char *path)
{
    std::printf("%s: cannot open. code = %d\n", path, d_errno);
    std::fprintf(stderr, "%s: cannot open. code = %d\n", path, d_errno);
}

static const char *dic_path(const DicSet *dicset, int slot)
{
    return dicset ? dicset->path[slot] : nullptr;
}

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
        if (am.dic[slot]->kind[0] != d.kind) {
            warn_box(d.wrong_kind);
            return -100;
        }
        if (am.dic[slot]->revision != 3) {
            char text[128];
            std::snprintf(text, sizeof text, d.wrong_revision, static_cast<int>(am.dic[slot]->revision));
            warn_box(text);
            return -100;
        }
    }
    return 1;
}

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
        if (!path || !*path)
            continue;
        std::printf(out_labels[n], path);
        std::fprintf(stderr, err_labels[n], path);
        am.dic[slot] = D_Open(path, "r", "EJ");
        if (!am.dic[slot])
            report_open_failure(path);
        else
            std::snprintf(am.user_path[n], AM_PATH_MAX, "%s", path);
    }
    return 1;
}

int am_open_dicts(const DicSet *dicset)
{
    if (am_open_system_dicts(dicset) != 1)
        return -10;
    return am_open_user_dicts(dicset);
}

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
    }
    return 1;
}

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
