/*
 * Keeps the dictionary paths, the pattern file and the translation options in one global,
 * settings, and moves them between the INI file, two dialogs and the translation side.
 * load_settings fills the global from the file and blanks paths that fail their test; on OK the
 * dialogs change it, write its keys back and call send_environment. The save functions copy the
 * global into a TranslationEnvironment, so it has to be up to date before they run. Another group
 * prepares a first start by writing missing settings files and reports an unusable engine
 * directory on standard error. Window positions share the file but have their own section and
 * bypass the global.
 */
#include "app/settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/shell.h"
#include "app/shell_services.h"
#include "app/translation_run.h"
#include "core/bytes.h"
#include "lexicon/db/dic_file.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/window/file_dialog.h"

const char settings_file_name[] = "DORUVURO.INI";
const char settings_section[] = "ZEMBRIK/EJ";

Settings settings;

namespace {

const char pos_section[] = "PosSize";
const char not_set[] = "DEFAULT";

// Reads a key; a missing, empty or "DEFAULT" value gives "".
void read_key(const char *key, char *out, int cap)
{
    profile_get_string(settings_section, key, not_set, out, (size_t)cap, settings_file_name);
    if (std::strcmp(out, not_set) == 0)
        out[0] = '\0';
}

int file_opens(const char *path, const char *mode)
{
    // Really opening the file tests the access rights as well as its existence.
    std::FILE *f = std::fopen(path, mode);
    if (!f)
        return 0;
    std::fclose(f);
    return 1;
}

// The name test of a dictionary 1 to be made: the file-name part, cut at
// its first ".", must be at most 8 bytes with nothing after the cut.
// 0 good, 1 too long, 2 an extension left over.
int dic_name_check(const char *path)
{
    const char *name = path;
    for (const char *p = path; *p; ++p) {
        // A two-byte character is stepped over as a whole. The test of p[1] keeps a lone lead byte
        // at the end from carrying p past the NUL.
        if (is_sjis_lead((unsigned char)*p) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '/')
            name = p + 1;
    }
    int n = 0;
    const char *p = name;
    while (*p && *p != '.') {
        int w = is_sjis_lead((unsigned char)*p) && p[1] ? 2 : 1;
        n += w;
        p += w;
    }
    // Length is tested before the extension, so a name with both faults gives 1. "USER" gives 0,
    // "USER.DIC" gives 2 and "MYWORDS12", with 9 bytes, gives 1.
    if (n > 8)
        return 1;
    return *p == '.' ? 2 : 0;
}

// The path with "%s" of a refusal message.
int refuse(WindowHandle dialog, const char *format, const char *path)
{
    // format must hold exactly one %s, for path. The fixed -1 lets a caller show the message and
    // fail in one return statement.
    char text[settings_path_capacity + 160];
    std::snprintf(text, sizeof text, format, path);
    warn_box_owner(dialog, text);
    return -1;
}

// The kind and revision tests of an opened dictionary; the handle is closed.
int kind_check(WindowHandle dialog, DicHandle *h, const char *path)
{
    // Kind and revision are copied out first because the handle is gone after D_Close. Callers
    // must not close it again, whatever the result.
    char kind = h->kind[0];
    int revision = h->revision;
    D_Close(h);
    if (kind == 'P' || kind == 'S') {
        if (revision != dic_user_revision)
            return refuse(dialog,
                          "%sのレビジョンが間違っています。\r\r\n本プログラムでは利用できません。",
                          path);
        return 1;
    }
    return refuse(dialog, "%sはユーザ辞書でも専門用語辞書でもありません。", path);
}

int check_dic1(WindowHandle dialog, const char *path)
{
    // Dictionary 1 is the only one that can be created from the dialog. A path that opens goes to
    // the kind test; one that does not is offered for creation only if neither of its two files
    // exists and its name passes dic_name_check. Returns 1 when the path can be used, otherwise -1
    // with the user told or having declined.
    DicHandle *h = D_Open(path, "r", "EJ");
    if (h)
        return kind_check(dialog, h, path);
    char file[settings_path_capacity + 4];
    std::snprintf(file, sizeof file, "%s.bt", path);
    int exists = file_opens(file, "rb");
    if (!exists) {
        std::snprintf(file, sizeof file, "%s.dt", path);
        exists = file_opens(file, "rb");
    }
    // A file that is there but does not open as a dictionary is refused here, so the offer to
    // create never concerns an existing one.
    if (exists)
        return refuse(dialog, "%sがオープンできません。", path);
    int name = dic_name_check(path);
    if (name == 1) {
        warn_box_owner(dialog, "辞書１の辞書名が８バイトを超えています。");
        return -1;
    }
    // apply_environment has already cut the last extension, so this catches a second one: a typed
    // "A.B.DT" arrives as "A.B".
    if (name == 2) {
        warn_box_owner(dialog, "辞書１の辞書名に拡張子がついています。");
        return -1;
    }
    char question[settings_path_capacity + 80];
    std::snprintf(question, sizeof question, "%sがオープンできません。\r\r\n新規作成しますか？",
                  path);
    if (message_box("環境設定", question, box_yes_no) != box_answer_yes)
        return -1;
    int made = create_user_dict(path);
    if (made == dic_create_exists) {
        warn_box_owner(dialog, "指定した辞書のファイルが存在します。");
        return -1;
    }
    if (made != 1) {
        warn_box_owner(dialog, "辞書ファイルの作成に失敗しました。");
        return -1;
    }
    // Opening the new dictionary once proves that it can be used before its path is accepted.
    h = D_Open(path, "r", "EJ");
    if (!h) {
        warn_box_owner(dialog, "辞書ファイルの作成に失敗しました。");
        return -1;
    }
    D_Close(h);
    return 1;
}

// Text of an edit as a full path (kept as typed when it cannot be made).
void full_path(WindowHandle edit, char *out)
{
    char typed[settings_path_capacity];
    get_window_text(edit, typed, settings_path_capacity);
    // Empty text stays empty, which means no file is chosen, and is not turned into the current
    // folder.
    if (!typed[0] || typed[0] == '/') {
        std::snprintf(out, settings_path_capacity, "%s", typed);
        return;
    }
    char cwd[PATH_MAX];
    // A result at or above the capacity means the joined path was cut short; the typed text then
    // replaces it. With "/home/u" as current folder, "USER" becomes "/home/u/USER".
    if (!getcwd(cwd, sizeof cwd) ||
        std::snprintf(out, settings_path_capacity, "%s/%s", cwd, typed) >= settings_path_capacity)
        std::snprintf(out, settings_path_capacity, "%s", typed);
}

void write_path_key(const char *key, const char *path)
{
    profile_write_string(settings_section, key, path[0] ? path : nullptr, settings_file_name);
}

int choose_file(WindowHandle dialog, WindowHandle edit, const char *title, const char *filter,
                WindowProc hook, int cut_dt)
{
    char file[settings_path_capacity] = "";
    OpenFileName ofn{dialog, title,       filter,  1,
                     file,   sizeof file, nullptr, ofn_show_help | ofn_file_must_exist,
                     hook};
    // Cancelling also returns 1 and leaves the edit as it was: the dialog procedures pass this
    // value on as "message handled", not as "file chosen".
    if (get_open_file_name(&ofn) != 1)
        return 1;
    if (cut_dt) {
        // The first "." followed by DT or dt and the end.
        for (char *p = file; *p; ++p) {
            if (is_sjis_lead((unsigned char)*p) && p[1]) {
                ++p;
                continue;
            }
            // strcmp compares the whole rest of the string, so only a final .DT or .dt is cut:
            // "A.DT.DT" becomes "A.DT". The edit then holds the base name that D_Open is given.
            if (*p == '.' && (std::strcmp(p + 1, "DT") == 0 || std::strcmp(p + 1, "dt") == 0)) {
                *p = '\0';
                break;
            }
        }
    }
    set_window_text(edit, file);
    // Selects the whole text, so that typing replaces it.
    send_message(edit, em_set_sel, 0, -1);
    return 1;
}

// What a first start writes: every key a user of the server sets, with
// what it means.
const char first_settings[] =
    "; Settings of the translation server zembrik-ej (and its dialogs).\n"
    "; KEJ names the engine directory.  DIC1 to DIC3 name user dictionaries\n"
    "; (BASE for the files BASE.bt and BASE.dt) and PTN a pattern file; the\n"
    "; environment dialog sets them.  TSTYLE (DEARU or DESUMASU), YOU (ON or\n"
    "; OFF) and IMP (NASAI, KOTO or SURU) are the options of the control\n"
    "; dialog.  DEFAULT, or a key left out, sets nothing.\n"
    "[ZEMBRIK/EJ]\n"
    "KEJ=%s\n"
    "DIC1=DEFAULT\n"
    "DIC2=DEFAULT\n"
    "DIC3=DEFAULT\n"
    "PTN=DEFAULT\n"
    "TSTYLE=DEARU\n"
    "YOU=ON\n"
    "IMP=NASAI\n";

// The settings file's path, or "" when none is known.
void settings_path(char *out, size_t cap)
{
    if (config_file_path(settings_file_name, out, cap) != 1)
        out[0] = '\0';
}

// "zembrik-ej: FILE: KEY=VALUE: REASON" on standard error (UTF-8 as the
// file holds it).
void report_key(const char *key, const char *value, const char *reason)
{
    char path[folder_path_capacity];
    settings_path(path, sizeof path);
    // Flushing first keeps earlier normal output ahead of the message when both streams go to the
    // same place.
    std::fflush(stdout);
    // Without a value the key is not printed either, so the reason has to name it.
    if (value)
        std::fprintf(stderr, "zembrik-ej: %s: %s=%s: %s\n", path, key, value, reason);
    else
        std::fprintf(stderr, "zembrik-ej: %s: %s\n", path, reason);
}

// A dictionary key whose value is not an acceptable user dictionary.
void report_dictionary(const char *key, const char *base)
{
    char file[settings_path_capacity + 4];
    std::snprintf(file, sizeof file, "%s.dt", base);
    // Only the .dt file is looked for, and merely to choose between the two wordings; the caller
    // has already rejected the dictionary.
    int exists = file_opens(file, "rb");
    report_key(key, base,
               exists
                   ? "not a user dictionary of this system (it cannot be opened, or its kind or "
                     "revision is another); left out until the server is restarted with a good one"
                   : "the user dictionary does not exist (no BASE.bt and BASE.dt); left out until "
                     "the server is restarted after it is made");
}

// Writes a settings file that does not exist yet (never one a user made):
// the text with the value put in.  1, or -1 told on standard error.
int write_new_file(const char *path, const char *text, const char *value)
{
    // text is used as a printf format: it must contain exactly one %s, and any other percent sign
    // in it would have to be doubled.
    char folder[folder_path_capacity];
    // O_EXCL makes the open fail if the file has appeared since the caller looked, so a user's
    // file is not overwritten. Mode 0600 keeps it to its owner.
    int fd = config_dir_ensure(folder, sizeof folder) == 1
                 ? open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                 : -1;
    std::FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    int written = f && std::fprintf(f, text, value) > 0;
    // Once fdopen succeeds the stream owns fd, so just one of fclose and close may run. The result
    // of fclose counts because buffered text may reach the file only then.
    if (f ? std::fclose(f) != 0 : (fd >= 0 && close(fd) != 0))
        written = 0;
    if (!written) {
        std::fprintf(stderr, "zembrik-ej: %s: the settings file cannot be written: %s\n", path,
                     std::strerror(errno));
        return -1;
    }
    return 1;
}

// The sentence cutter reads the folder of its dictionaries JEKDIC and
// JEIDIC from KEJ of its own settings file, with the final "/".
const char cutter_settings[] =
    "; Settings of the sentence cutter of zembrik-ej: KEJ is the folder of its\n"
    "; dictionaries JEKDIC and JEIDIC (abbreviations and given names), with a\n"
    "; final /.  DEFAULT, or no KEJ, leaves them out.\n"
    "[ZEMBRIK/EJ]\n"
    "KEJ=%s\n";
const char cutter_file_name[] = "zembrej.ini";

// Points the cutter at the engine directory when it has no settings file:
// 1 written (its path in out), 0 one exists, -1 it cannot be written.
int write_cutter_settings(const char *engine_dir, char *out, size_t cap)
{
    struct stat st;
    // errno is looked at only after stat has failed. Any failure other than a missing file counts
    // as "leave it alone", as does an unknown path.
    if (config_file_path(cutter_file_name, out, cap) != 1 || stat(out, &st) == 0 || errno != ENOENT)
        return 0;
    char value[folder_path_capacity + 2];
    size_t n = std::strlen(engine_dir);
    // Adds the final "/" only when it is missing: "/opt/e" and "/opt/e/" both give "/opt/e/". An
    // empty directory would give "/".
    std::snprintf(value, sizeof value, "%s%s", engine_dir,
                  n && engine_dir[n - 1] == '/' ? "" : "/");
    return write_new_file(out, cutter_settings, value);
}

}  // namespace

// Returns 1 when the settings file was written, 0 when there is nothing to do (a file exists, or
// its path or state cannot be determined), and -1 after reporting a failure.
int settings_first_start()
{
    char path[folder_path_capacity];
    settings_path(path, sizeof path);
    struct stat st;
    if (!path[0] || stat(path, &st) == 0 || errno != ENOENT)
        return 0;
    char dir[folder_path_capacity];
    // Holds back 8 bytes for the "/engine" appended below, 7 characters and the NUL, so strcat
    // cannot overrun dir.
    if (data_dir(dir, sizeof dir - 8) != 1) {
        std::fprintf(stderr,
                     "zembrik-ej: no settings file %s, and no engine directory beside the program "
                     "(PREFIX/share/zembrik/engine for PREFIX/bin/zembrik-ej) to name in it\n",
                     path);
        return -1;
    }
    std::strcat(dir, "/engine");
    if (write_new_file(path, first_settings, dir) != 1)
        return -1;
    char cutter[folder_path_capacity];
    // The cutter's file is secondary: if it exists or cannot be written, the first start still
    // succeeds and only the shorter message is printed. A write failure has been reported by then.
    if (write_cutter_settings(dir, cutter, sizeof cutter) == 1)
        std::fprintf(
            stderr,
            "zembrik-ej: wrote the settings file %s (engine directory %s) and the sentence "
            "cutter's %s\n",
            path, dir, cutter);
    else
        std::fprintf(stderr, "zembrik-ej: wrote the settings file %s (engine directory %s)\n", path,
                     dir);
    return 1;
}

// Serves an installation whose settings file already exists but whose cutter file does not, taking
// the folder from KEJ. An unset or overlong KEJ gives 0 without a message;
// settings_check_engine_dir is the one that reports those.
int settings_cutter_start()
{
    // One byte more than a valid path needs, so that a value that is too long shows as a length of
    // settings_path_capacity instead of looking like a path that just fits.
    char dir[settings_path_capacity + 1];
    int n =
        profile_get_string(settings_section, "KEJ", not_set, dir, sizeof dir, settings_file_name);
    if (n <= 0 || n >= settings_path_capacity || std::strcmp(dir, not_set) == 0)
        return 0;
    char cutter[folder_path_capacity];
    int r = write_cutter_settings(dir, cutter, sizeof cutter);
    if (r == 1)
        std::fprintf(
            stderr,
            "zembrik-ej: wrote the sentence cutter's settings file %s (its dictionaries in %s)\n",
            cutter, dir);
    return r;
}

// Returns 1 when KEJ names an existing directory, 0 when it is not set or the settings file is
// missing, and -1 when it is set but cannot be used. Each result other than 1 has been reported on
// standard error.
int settings_check_engine_dir()
{
    char path[folder_path_capacity];
    settings_path(path, sizeof path);
    struct stat st;
    // Tested before the key is read, because a missing file and a missing key would both come back
    // as the default and could not be told apart.
    if (!path[0] || stat(path, &st) != 0) {
        report_key("KEJ", nullptr,
                   "the settings file cannot be read, so its key KEJ (the engine directory) is not "
                   "set");
        return 0;
    }
    char dir[settings_path_capacity + 1];
    int n =
        profile_get_string(settings_section, "KEJ", not_set, dir, sizeof dir, settings_file_name);
    if (n <= 0 || std::strcmp(dir, not_set) == 0) {
        report_key("KEJ", nullptr,
                   "the key KEJ of section [ZEMBRIK/EJ] is not set; it names the engine directory "
                   "(KEJ=PREFIX/share/zembrik/engine)");
        return 0;
    }
    if (n >= settings_path_capacity) {
        report_key("KEJ", dir, "the engine directory's path is too long");
        return -1;
    }
    if (stat(dir, &st) != 0) {
        report_key("KEJ", dir, std::strerror(errno));
        return -1;
    }
    // stat succeeds for ordinary files too, so the type needs its own test.
    if (!S_ISDIR(st.st_mode)) {
        report_key("KEJ", dir, "not a directory");
        return -1;
    }
    return 1;
}

void settings_report_engine_failure(const char *step)
{
    // KEJ is read afresh because the global settings do not take it in; if the key is missing, the
    // message shows DEFAULT as its value.
    char dir[settings_path_capacity + 1];
    profile_get_string(settings_section, "KEJ", not_set, dir, sizeof dir, settings_file_name);
    char reason[200];
    std::snprintf(reason, sizeof reason, "the engine cannot start in this directory: %s", step);
    report_key("KEJ", dir, reason);
}

// The silent counterpart of kind_check: the same kinds and revision, but no message box, so it can
// run without a dialog. A null or empty base gives 0 without opening anything.
int dictionary_acceptable(const char *base)
{
    if (!base || !base[0])
        return 0;
    DicHandle *h = D_Open(base, "r", "EJ");
    if (!h)
        return 0;
    int ok = (h->kind[0] == 'P' || h->kind[0] == 'S') && h->revision == dic_user_revision;
    D_Close(h);
    return ok;
}

// Clears only the four paths; style, you and imperative keep their values, and nothing is written
// to the file.
void clear_environment_paths()
{
    settings.dic1[0] = settings.dic2[0] = settings.dic3[0] = settings.ptn[0] = '\0';
}

int load_settings()
{
    // These point into the global itself, so read_key fills settings directly and blanking an
    // entry below clears the setting.
    char *dics[3] = {settings.dic1, settings.dic2, settings.dic3};
    const char *keys[3] = {"DIC1", "DIC2", "DIC3"};
    for (int i = 0; i < 3; ++i) {
        read_key(keys[i], dics[i], settings_path_capacity);
        if (dics[i][0] && !dictionary_acceptable(dics[i]))
            report_dictionary(keys[i], dics[i]);
        // An empty path fails this test too, which changes nothing. A rejected path is dropped
        // from memory only; its key in the file stays, so the next load tries it again.
        if (!dictionary_acceptable(dics[i]))
            dics[i][0] = '\0';
    }
    read_key("PTN", settings.ptn, settings_path_capacity);
    if (settings.ptn[0] && !file_opens(settings.ptn, "r")) {
        report_key("PTN", settings.ptn,
                   "the pattern file cannot be read; left out until the server is restarted");
        settings.ptn[0] = '\0';
    }
    char value[100];
    read_key("TSTYLE", value, sizeof value);
    // Unknown or missing words fall back to 0, that is DEARU, ON and NASAI. Note that you is 1 for
    // OFF.
    settings.style = std::strcmp(value, "DESUMASU") == 0 ? 1 : 0;
    read_key("YOU", value, sizeof value);
    settings.you = std::strcmp(value, "OFF") == 0 ? 1 : 0;
    read_key("IMP", value, sizeof value);
    settings.imperative = std::strcmp(value, "KOTO") == 0   ? 1
                          : std::strcmp(value, "SURU") == 0 ? 2
                                                            : 0;
    // Called after all fields are set. The argument differs by caller: 2 here, 0 from
    // apply_environment and 1 from store_trans_ctl.
    send_environment(2);
    show_dic1_name();
    return 1;
}

int apply_environment(WindowHandle dialog, int dic1_edit, int dic2_edit, int dic3_edit,
                      int ptn_edit)
{
    // Every path is collected and checked in this local array before settings is touched, so a
    // refusal returns -1 with the old settings intact. A dictionary 1 created along the way stays
    // on disk even if a later path is refused.
    char paths[4][settings_path_capacity];
    const int edits[4] = {dic1_edit, dic2_edit, dic3_edit, ptn_edit};
    for (int i = 0; i < 4; ++i) {
        full_path(get_dlg_item(dialog, edits[i]), paths[i]);
        // Only the three dictionaries lose their extension, since they are opened by base name;
        // the pattern file is opened by its full name.
        if (i < 3)
            cut_extension(paths[i]);
    }
    // An empty path skips its test and is stored as "none"; the same holds for the other three.
    if (paths[0][0] && check_dic1(dialog, paths[0]) != 1)
        return -1;
    for (int i = 1; i < 3; ++i) {
        if (!paths[i][0])
            continue;
        // Dictionaries 2 and 3 must already exist; creation is not offered for them.
        DicHandle *h = D_Open(paths[i], "r", "EJ");
        if (!h)
            return refuse(dialog, "%sがオープンできません。", paths[i]);
        if (kind_check(dialog, h, paths[i]) != 1)
            return -1;
    }
    if (paths[3][0] && !file_opens(paths[3], "r"))
        return refuse(dialog, "%sがオープンできません。", paths[3]);
    std::memcpy(settings.dic1, paths[0], settings_path_capacity);
    std::memcpy(settings.dic2, paths[1], settings_path_capacity);
    std::memcpy(settings.dic3, paths[2], settings_path_capacity);
    std::memcpy(settings.ptn, paths[3], settings_path_capacity);
    // Has to follow the copies above, because it builds its environment from the global.
    settings_save_dic_info();
    write_path_key("DIC1", settings.dic1);
    write_path_key("DIC2", settings.dic2);
    write_path_key("DIC3", settings.dic3);
    write_path_key("PTN", settings.ptn);
    send_environment(0);
    show_dic1_name();
    return 1;
}

std::intptr_t env_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        const char *paths[4] = {settings.dic1, settings.dic2, settings.dic3, settings.ptn};
        for (int i = 0; i < 4; ++i) {
            // Edits 105 to 108 stand for dictionaries 1 to 3 and the pattern file, in the order of
            // paths; the OK case passes the same four numbers.
            WindowHandle e = get_dlg_item(d, 105 + i);
            send_message(e, em_limit_text, 95, 0);
            set_window_text(e, paths[i]);
            send_message(e, em_set_sel, 0, -1);
        }
        return 1;
    }
    if (msg != wm_command)
        return 0;
    // The control's number is in the low 16 bits of wp; the rest is masked off.
    switch (wp & 0xFFFF) {
    case 101:
        return choose_dic_file(d, get_dlg_item(d, 105));
    case 103:
        return choose_dic_file(d, get_dlg_item(d, 106));
    case 104:
        return choose_dic_file(d, get_dlg_item(d, 107));
    // The button numbers do not follow the edits: 101, 103 and 104 serve the dictionaries, 102 the
    // pattern file.
    case 102:
        return choose_ptn_file(d, get_dlg_item(d, 108));
    case 109:
        show_help_context(help_env);
        return 1;
    case id_ok:
        // The dialog closes only when everything was accepted. After a refusal it stays open with
        // the typed text, so the user can correct it.
        if (apply_environment(d, 105, 106, 107, 108) == 1)
            end_dialog(d, id_ok);
        return 1;
    case id_cancel:
        end_dialog(d, id_cancel);
        return 1;
    }
    return 0;
}

int show_env_dialog(WindowHandle owner)
{
    return (int)dialog_box(env_dialog_id, owner, env_dlg_proc, 0);
}

std::intptr_t ctl_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        // Each group maps a setting to consecutive buttons: 104 and 105 for style 0 and 1, 107 and
        // 108 for you 0 and 1, 109 to 111 for imperative 0 to 2. The OK case reverses this, so
        // both must change together.
        check_radio_button(d, 104, 105, settings.style == 0 ? 104 : 105);
        check_radio_button(d, 107, 108, settings.you == 0 ? 107 : 108);
        check_radio_button(d, 109, 111,
                           settings.imperative == 1   ? 110
                           : settings.imperative == 2 ? 111
                                                      : 109);
        return 1;
    }
    if (msg != wm_command)
        return 0;
    switch (wp & 0xFFFF) {
    case id_ok:
        // The global changes only here, on OK; cancelling therefore has nothing to undo.
        // store_trans_ctl reads these fields and must come after them.
        settings.style = is_dlg_button_checked(d, 104) ? 0 : 1;
        settings.you = is_dlg_button_checked(d, 107) ? 0 : 1;
        settings.imperative = is_dlg_button_checked(d, 110)   ? 1
                              : is_dlg_button_checked(d, 111) ? 2
                                                              : 0;
        store_trans_ctl();
        end_dialog(d, id_ok);
        return 1;
    case id_cancel:
        end_dialog(d, id_cancel);
        return 1;
    case 101:
        show_help_context(help_ctl);
        return 1;
    }
    return 0;
}

int show_ctl_dialog(WindowHandle owner)
{
    return (int)dialog_box(ctl_dialog_id, owner, ctl_dlg_proc, 0);
}

void settings_environment(TranslationEnvironment &env)
{
    // Copies env_path_capacity bytes whatever the length of the string, so the path fields of
    // settings must be at least that long.
    std::memcpy(env.dic_path[0], settings.dic1, env_path_capacity);
    std::memcpy(env.dic_path[1], settings.dic2, env_path_capacity);
    std::memcpy(env.dic_path[2], settings.dic3, env_path_capacity);
    std::memcpy(env.ptn_path, settings.ptn, env_path_capacity);
    env.style = settings.style;
    env.you = settings.you;
    env.imperative = settings.imperative;
}

int settings_save_dic_info()
{
    TranslationEnvironment env;
    settings_environment(env);
    return save_dic_info(env);
}

int settings_save_trans_ctl()
{
    TranslationEnvironment env;
    settings_environment(env);
    return save_trans_ctl(env);
}

// Saves the three options, writes their words to the file and then calls send_environment. The
// words must match those load_settings compares with: imperative 2 is written as SURU and read
// back as 2. The results of the writes are not looked at; the return value is always 1.
int store_trans_ctl()
{
    settings_save_trans_ctl();
    profile_write_string(settings_section, "TSTYLE", settings.style == 1 ? "DESUMASU" : "DEARU",
                         settings_file_name);
    profile_write_string(settings_section, "YOU", settings.you == 1 ? "OFF" : "ON",
                         settings_file_name);
    profile_write_string(settings_section, "IMP",
                         settings.imperative == 1   ? "KOTO"
                         : settings.imperative == 2 ? "SURU"
                                                    : "NASAI",
                         settings_file_name);
    send_environment(1);
    return 1;
}

std::intptr_t dic_dlg_hook(WindowHandle, int msg, std::intptr_t wp, std::intptr_t)
{
    // Only the help button is handled; 0 for everything else leaves the message to the file
    // dialog.
    if (msg == wm_command && wp == file_dialog_help_id) {
        show_help_context(help_dic_chooser);
        return 1;
    }
    return 0;
}

std::intptr_t ptn_dlg_hook(WindowHandle, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_command && wp == file_dialog_help_id) {
        show_help_context(help_ptn_chooser);
        return 1;
    }
    return 0;
}

int choose_dic_file(WindowHandle dialog, WindowHandle edit)
{
    // The filter is a list of description and pattern pairs, each ended by a NUL; the literal's
    // own NUL supplies the empty string that closes the list. The final 1 asks choose_file to cut
    // .DT.
    return choose_file(dialog, edit, "辞書選択", "辞書名(*.DT)\0*.DT\0", dic_dlg_hook, 1);
}

int choose_ptn_file(WindowHandle dialog, WindowHandle edit)
{
    return choose_file(dialog, edit, "パターンファイル選択",
                       "パターン(*.PTN)\0*.PTN\0すべてのファイル(*.*)\0*.*\0", ptn_dlg_hook, 0);
}

int cut_extension(char *path)
{
    char *dot = nullptr;
    for (char *p = path; *p; ++p) {
        if (is_sjis_lead((unsigned char)*p) && p[1]) {
            ++p;
            continue;
        }
        // Remembers the last dot and forgets it at each "/", so a dot in a folder name does not
        // count: "/d.x/USER.DT" becomes "/d.x/USER", and "/d.x/USER" stays as it is.
        if (*p == '.')
            dot = p;
        else if (*p == '/')
            dot = nullptr;
    }
    if (dot)
        *dot = '\0';
    return 1;
}

int save_pos_size(const char *key, int left, int top, int width, int height)
{
    char value[64];
    // The order left, top, width, height is the one load_pos_size reads back, for example
    // "100,50,640,480".
    std::snprintf(value, sizeof value, "%d,%d,%d,%d", left, top, width, height);
    return profile_write_string(pos_section, key, value, settings_file_name);
}

// Returns 1 with all four values set, or -1 when the entry is missing, incomplete or does not suit
// the present screen. The outputs are filled one after another, so after -1 some may already have
// changed and none should be used.
int load_pos_size(const char *key, int *left, int *top, int *width, int *height)
{
    char text[100];
    profile_get_string(pos_section, key, not_set, text, sizeof text, settings_file_name);
    if (!text[0] || std::strcmp(text, not_set) == 0)
        return -1;
    int values[4];
    const char *p = text;
    for (int i = 0; i < 4; ++i) {
        // Anything that is not a digit counts as a separator, so spaces around the commas do no
        // harm.
        while (*p && !std::isdigit((unsigned char)*p))
            ++p;
        if (!*p)
            return -1;
        long v = 0;
        while (std::isdigit((unsigned char)*p)) {
            // Further digits are dropped once v reaches INT_MAX / 10. With a 32-bit int the
            // largest result is 214748363 * 10 + 9 = 2147483639, which still fits the cast below.
            if (v < INT_MAX / 10)
                v = v * 10 + (*p - '0');
            ++p;
        }
        values[i] = (int)v;
        // One of the first three numbers ending the text means the entry has fewer than four.
        if (i < 3 && !*p)
            return -1;
    }
    int sw = get_system_metrics(sm_cx_screen), sh = get_system_metrics(sm_cy_screen);
    // A window saved on a larger screen could otherwise open out of sight. On a 1024 by 768
    // screen, left 1023 passes and 1024 is refused.
    if (values[0] >= sw)
        return -1;
    *left = values[0];
    if (values[1] >= sh)
        return -1;
    *top = values[1];
    // A width may equal the full screen width but not be 0; the height below follows the same
    // rule. Position and size are checked separately, so a window may still reach past the edge.
    if (values[2] < 1 || values[2] > sw)
        return -1;
    *width = values[2];
    if (values[3] < 1 || values[3] > sh)
        return -1;
    *height = values[3];
    return 1;
}

// Resets the global in memory only; the file keeps its keys and send_environment is not called.
void settings_reset() { settings = Settings{}; }
