/*
 * Opens, saves and exports the editor's document and keeps the names involved in file_names. Both
 * ways of opening end in open_path, which tries fil_load first and gives a file that is not
 * bilingual to cut_text_file; when neither can read it, load_failed puts a new document in place.
 * Both ways of saving write through write_by_filter, save_cmd straight to a known bilingual path
 * and save_as_cmd after its dialog. query_save guards a modified document before it is replaced
 * and reads save_done to tell a finished save from a cancelled one. Here doc_modified is cleared
 * only after an open or save has succeeded.
 */
#include "app/file_commands.h"

#include "app/bilingual_file.h"
#include "app/editor_view.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/shell_services.h"
#include "app/translation_run.h"
#include "core/bytes.h"
#include "platform/edge_text.h"
#include "platform/message_box.h"
#include "platform/window/file_dialog.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

FileNames file_names;

namespace {

const char untitled[] = "無題";
// Pairs of label and pattern, each closed by a zero byte. The literal's own terminator after the
// last \0 gives the double zero that ends the list.
const char open_filter[] = "テキストファイル(*.TXT;*.E)\0*.TXT;*.E\0対訳ファイル(*.EJ)\0*.EJ\0"
                           "すべてのファイル(*.*)\0*.*\0";
// The order is shared with save_exts and with the filter numbers in write_by_filter: 1 bilingual,
// 2 source, 3 target. A new type has to be added in all three places.
const char save_filter[] =
    "対訳ファイル(*.EJ)\0*.EJ\0原文ファイル(*.E)\0*.E\0訳文ファイル(*.J)\0*.J\0";
const char *const save_exts[] = {"ej", "e", "j"};

void set_title(const char *name)
{
    char title[title_name_capacity + 32];
    std::snprintf(title, sizeof title, "Zembrik/EJ - %s", name ? name : untitled);
    set_window_text(shell.main, title);
}

// The part after the last "/" or "\" (the second byte of a double-byte
// character does not count).
const char *file_part(const char *path)
{
    // Some double-byte characters have 0x5C, the code of "\", as their second byte, so pairs are
    // skipped whole. "a\b.ej" gives "b.ej"; a path ending in a separator gives an empty string.
    const char *last = path;
    for (const char *p = path; *p;) {
        if (is_sjis_lead((unsigned char)*p) && p[1]) {
            p += 2;
            continue;
        }
        if (*p == '\\' || *p == '/')
            last = p + 1;
        ++p;
    }
    return last;
}

bool absolute_path(const char *path, char *out, int cap)
{
    std::string full = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return false;
        full = std::string(cwd) + "/" + path;
    }
    // The size must stay below cap to leave room for the terminator. On failure out is not
    // written, and the callers then set ej_named to 0, so the next save_cmd asks for a name.
    if ((int)full.size() >= cap)
        return false;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return true;
}

// Takes the loaded document's environment from its header into the
// settings and hands it to the engine.
void adopt_environment()
{
    // The three calls fill the same env in turn, so the later ones have the last word. open_path
    // calls this after fil_load, when the document's header has been read.
    TranslationEnvironment env;
    settings_environment(env);
    load_dic_info(env);
    load_trans_ctl(env);
    std::snprintf(settings.dic1, sizeof settings.dic1, "%s", env.dic_path[0]);
    std::snprintf(settings.dic2, sizeof settings.dic2, "%s", env.dic_path[1]);
    std::snprintf(settings.dic3, sizeof settings.dic3, "%s", env.dic_path[2]);
    std::snprintf(settings.ptn, sizeof settings.ptn, "%s", env.ptn_path);
    settings.style = env.style == 1 ? 1 : 0;
    settings.you = env.you ? 1 : 0;
    settings.imperative = (unsigned char)env.imperative;
    send_environment(2);
    show_dic1_name();
}

// What of a text file the document cannot keep, shown once by line.
void show_unkept(const EdgeLine &text)
{
    std::vector<EdgeProblem> all = text.problems, unkept = edge_unkept(text);
    all.insert(all.end(), unkept.begin(), unkept.end());
    if (all.empty())
        return;
    std::string message = "入力ファイルにShift-JISで表せない文字があり、?で読みました。";
    // At most ten problems are listed, so that the box stays readable; an eleventh only adds the
    // dots. Bytes from 0x80 up are dropped from each description, which leaves its ASCII part.
    for (size_t i = 0; i < all.size() && i < 10; ++i) {
        message += "\n" + std::to_string(all[i].line) + "行目: ";
        for (char c : all[i].what)
            if (static_cast<unsigned char>(c) < 0x80)
                message += c;
    }
    if (all.size() > 10)
        message += "\n...";
    warn_box(message.c_str());
}

// A text file into a new document, read as every way in reads a user's
// text: a byte-order mark or well-formed UTF-8 makes it Unicode, turned into
// the document's Shift-JIS in the closest forms; any other file is the
// system's Shift-JIS and is cut as it is (the cutter refuses bytes that are
// not).  The text is cut as the server cuts a poked one, with a line break
// added, so that both give the same sentences.  1 or -1, as cut_sentences.
int cut_text_file(FILE *f)
{
    std::string bytes;
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, got);
    if (std::ferror(f)) {
        // The cutter meets the same failure and reports it.
        std::clearerr(f);
        std::rewind(f);
        return cut_sentences(f);
    }
    std::string sjis = bytes;
    if (edge_is_unicode_text(bytes)) {
        std::string utf8, why;
        if (edge_decode(bytes, utf8, why) != 1) {
            warn_box(("入力ファイルを読めません: " + why).c_str());
            return -1;
        }
        EdgeLine text;
        edge_text_in_lines(utf8, text);
        sjis = edge_text_out_sjis(text.sjis, text);
        show_unkept(text);
    }
    // The added break also makes the text of an empty file one byte long, so fmemopen is not asked
    // for a buffer of size 0, which it may refuse.
    sjis += "\n";
    // The stream reads straight from sjis, so the string must not change or go away before fclose.
    FILE *m = fmemopen(sjis.data(), sjis.size(), "rb");
    if (!m)
        return -1;
    int r = cut_sentences(m);
    std::fclose(m);
    return r;
}

// Closes f itself and returns -1, so open_path can return its result directly and must not use f
// afterwards. By this point the former document has been given up, hence the new one.
int load_failed(FILE *f)
{
    std::fclose(f);
    set_title(nullptr);
    new_document();
    clear_status_msg();
    file_names.ej_named = 0;
    set_arrow_cursor();
    return -1;
}

// Opening from step 3 on: the path, the title name to show, the filter.
int open_path(const char *path, const char *title, int filter, int pump)
{
    // Opened before anything else is touched, so a missing file leaves the current document and
    // its names as they were.
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        warn_box("指定のファイルがオープンできません。");
        return -1;
    }
    if (pump)
        pump_pending(30);
    set_status_msg("読み込み中です。");
    set_wait_cursor();
    clear_file_names();
    // open_file_by_name passes 0, which keeps the filter last chosen in the dialog.
    if (filter > 0)
        file_names.open_filter = filter;
    int n = fil_load(f);
    if (n == 0) {
        // A file whose sentences are all damaged: one empty sentence, as a
        // new document has.
        sentence_count = 0;
        // When the empty sentence cannot be added, n becomes an error code and the tests below
        // treat the open as failed.
        n = append_sentence() == 1 ? 1 : load_store_failed;
    }
    if (n >= 0) {
        sentence_count = n;
        set_sent_scroll_range();
        set_sent_scroll_pos();
        file_names.ej_named = absolute_path(path, file_names.ej_path, ej_path_capacity) ? 1 : 0;
        adopt_environment();
    } else if (n == load_not_bilingual) {
        file_names.ej_named = 0;
        // fil_load has already read from f, and cut_text_file reads from the current position, so
        // the file has to go back to its start.
        std::rewind(f);
        if (cut_text_file(f) < 0)
            return load_failed(f);
    } else {
        warn_box("対訳ファイルの読み込みに失敗しました。");
        return load_failed(f);
    }
    clear_status_msg();
    std::fclose(f);
    clear_selection(0);
    set_title(title);
    set_tfname(title);
    if (set_edittext(1) != 1) {
        set_arrow_cursor();
        return -1;
    }
    set_arrow_cursor();
    set_sent_scroll_pos();
    // Cleared last, after the panes have been filled, so nothing done while loading leaves the
    // document marked as changed. The undo state goes too, as it belongs to the former document.
    doc_modified = 0;
    undo_valid = 0;
    return 1;
}

void write_back()
{
    if (set_current() != 1)
        warn_box("set_current() error");
    get_current();
}

// Writes the whole document by filter into f: 1, or -1 after its message.
int write_by_filter(FILE *f, int filter)
{
    // Any filter other than 2 or 3 writes the bilingual form. f stays open in every case, and the
    // caller closes it.
    int r;
    const char *fail;
    if (filter == 2) {
        r = write_stext_file(f, 1, sentence_count);
        fail = "原文ファイルの書き込みに失敗しました。";
    } else if (filter == 3) {
        r = write_ttext_file(f, 1, sentence_count);
        fail = "訳文ファイルの書き込みに失敗しました。";
    } else {
        r = fil_save(f, 1, sentence_count);
        fail = "対訳ファイルの書き込みに失敗しました。";
    }
    if (r < 0) {
        warn_box(fail);
        return -1;
    }
    return 1;
}

}  // namespace

void file_names_reset()
{
    // Everything becomes zero or empty first, then the fields whose start value is not zero are
    // set. The filters count from 1, so 0 would not name a file type.
    file_names = FileNames{};
    std::snprintf(file_names.title, sizeof file_names.title, "%s", untitled);
    file_names.open_filter = 1;
    file_names.save_filter = 1;
}

int set_tfname(const char *name)
{
    // A name has to fit with its terminator, so 99 bytes is the longest accepted. A refused name
    // leaves the former title in place.
    if (!name || !name[0] || std::strlen(name) >= title_name_capacity) {
        warn_box("set_tfname error");
        return -1;
    }
    std::snprintf(file_names.title, sizeof file_names.title, "%s", name);
    return 1;
}

const char *get_tfname() { return file_names.title[0] ? file_names.title : untitled; }

void clear_file_names()
{
    // ej_named is not touched here; open_path sets it itself in each outcome of the load.
    file_names.save_title[0] = '\0';
    file_names.ej_path[0] = '\0';
}

void strip_dir(char *path)
{
    if (!path)
        return;
    const char *rest = file_part(path);
    // memmove because source and target overlap in the same buffer. A path ending in a separator
    // has no file part and is left whole.
    if (rest != path && *rest)
        std::memmove(path, rest, std::strlen(rest) + 1);
}

// Sizes are bytes, so four double-byte characters fill the 8 of the base name. "abcdefgh.dic"
// passes with 8 and 3, while "abcdefghi.dic" gives -1. An empty or null name passes, as no
// dictionary is named.
int check_dic_name(const char *name, int no_extension)
{
    if (!name || !name[0])
        return 1;
    const char *base = file_part(name);
    if (!*base)
        base = name;
    // The first dot ends the base name, and all after it counts as extension: "a.b.c" has the
    // extension "b.c", 3 bytes. A dot at the very end counts as no extension, even when one is
    // forbidden.
    const char *dot = nullptr;
    for (const char *p = base; *p && !dot;) {
        if (is_sjis_lead((unsigned char)*p) && p[1]) {
            p += 2;
            continue;
        }
        if (*p == '.')
            dot = p;
        ++p;
    }
    int base_len = dot ? (int)(dot - base) : (int)std::strlen(base);
    if (base_len > 8)
        return -1;
    if (dot && dot[1] && no_extension)
        return -2;
    if (dot && !no_extension && std::strlen(dot + 1) > 3)
        return -3;
    return 1;
}

// Returning 1 tells the dialog that the message has been dealt with, 0 lets it carry on as usual.
std::intptr_t open_dlg_hook(WindowHandle, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_command && (wp & 0xFFFF) == file_dialog_help_id) {
        show_help_context(6);
        return 1;
    }
    return 0;
}

std::intptr_t save_dlg_hook(WindowHandle, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_command && (wp & 0xFFFF) == file_dialog_help_id) {
        show_help_context(8);
        return 1;
    }
    // Only notes the extension and then falls through to return 0, so the dialog still handles its
    // OK button. The list selection counts from 0, unlike filter_index, and so indexes save_exts
    // directly.
    if (msg == wm_command && (wp & 0xFFFF) == id_ok) {
        // The default extension follows the chosen file type.
        int type = file_dialog_list_selection(file_dialog_type_list);
        std::snprintf(file_names.save_ext, sizeof file_names.save_ext, "%s",
                      type >= 0 && type <= 2 ? save_exts[type] : "");
    }
    return 0;
}

int open_file_cmd()
{
    if (doc_modified && !query_save(shell.main))
        return 1;
    char path[ej_path_capacity] = "";
    if (file_names.open_used)
        std::snprintf(path, sizeof path, "%s", file_names.open_title);
    OpenFileName ofn{shell.main,   "ファイルを開く",
                     open_filter,  file_names.open_filter > 0 ? file_names.open_filter : 1,
                     path,         sizeof path,
                     nullptr,      ofn_show_help | ofn_file_must_exist,
                     open_dlg_hook};
    // Leaving the dialog without a file is not an error: 1 is returned and the document stays. The
    // same holds for a cancelled save prompt above.
    if (get_open_file_name(&ofn) != 1)
        return 1;
    // Stored before the file is opened, so the next dialog proposes this name even if the open
    // fails.
    file_names.open_used = 1;
    std::snprintf(file_names.open_title, sizeof file_names.open_title, "%s", file_part(path));
    return open_path(path, file_part(path), ofn.filter_index, 1);
}

int open_file_by_name(const char *path)
{
    // The length limit makes sure that the copy in name below is not cut short.
    if (!path || !path[0] || std::strlen(path) >= ej_path_capacity)
        return -1;
    if (doc_modified && !query_save(shell.main))
        return 1;
    char name[ej_path_capacity];
    std::snprintf(name, sizeof name, "%s", path);
    strip_dir(name);
    return open_path(path, name, 0, 0);
}

int save_cmd()
{
    // Without a named bilingual file, or when that file cannot be opened for writing, control goes
    // on to save_as_cmd. A failed write returns -1 and leaves doc_modified set.
    if (file_names.ej_named) {
        write_back();
        FILE *f = std::fopen(file_names.ej_path, "wb");
        if (f) {
            set_wait_cursor();
            set_status_msg("保存中です。");
            int r = write_by_filter(f, 1);
            std::fclose(f);
            clear_status_msg();
            set_arrow_cursor();
            if (r != 1)
                return -1;
            doc_modified = 0;
            return 1;
        }
    }
    return save_as_cmd();
}

int save_as_cmd()
{
    write_back();
    char path[ej_path_capacity] = "";
    int filter = 1;
    if (file_names.save_title[0]) {
        std::snprintf(path, sizeof path, "%s", file_names.save_title);
        filter = file_names.save_filter;
    }
    OpenFileName ofn{shell.main,
                     "名前を付けて保存",
                     save_filter,
                     filter,
                     path,
                     sizeof path,
                     nullptr,
                     ofn_show_help | ofn_overwrite_prompt | ofn_create_prompt |
                         ofn_path_must_exist | ofn_no_readonly_return,
                     save_dlg_hook};
    // Preset from the proposed type so that save_ext is valid even if the hook does not run.
    // filter is 1 or an earlier choice from 1 to 3, which keeps the index in range.
    std::snprintf(file_names.save_ext, sizeof file_names.save_ext, "%s", save_exts[filter - 1]);
    if (get_save_file_name(&ofn) != 1) {
        // The return value is 1 for a cancelled dialog as for a finished save, so query_save
        // depends on this field to tell them apart.
        file_names.save_done = 0;
        return 1;
    }
    filter = ofn.filter_index >= 1 && ofn.filter_index <= 3 ? ofn.filter_index : 1;
    // The default extension (the hook's, by the chosen type) on a name
    // without one.
    std::string chosen = path;
    // Only the file part is searched, so a dot in a directory name does not count. A plain strchr
    // will do, as "." cannot be the second byte of a Shift-JIS character. "report" with the second
    // type becomes "report.e"; "report.txt" stays.
    if (!std::strchr(file_part(path), '.') && file_names.save_ext[0])
        chosen += std::string(".") + file_names.save_ext;
    FILE *f = std::fopen(chosen.c_str(), "wb");
    if (!f) {
        warn_box("指定のファイルがオープンできませんでした。");
        return -1;
    }
    pump_pending(30);
    set_status_msg("保存中です。");
    set_wait_cursor();
    file_names.save_filter = filter;
    int r = write_by_filter(f, filter);
    std::fclose(f);
    clear_status_msg();
    set_arrow_cursor();
    if (r != 1)
        return -1;
    const char *title = file_part(chosen.c_str());
    std::snprintf(file_names.save_title, sizeof file_names.save_title, "%s", title);
    // An export leaves the window title and the bilingual path alone, so a later save_cmd still
    // writes to the document's own file.
    if (filter == 1) {
        set_title(title);
        file_names.ej_named =
            absolute_path(chosen.c_str(), file_names.ej_path, ej_path_capacity) ? 1 : 0;
    }
    doc_modified = 0;
    undo_valid = 0;
    file_names.save_done = 1;
    return 1;
}

int query_save(WindowHandle)
{
    set_current();
    // Checked after set_current, so the answer takes in whatever that call does to doc_modified.
    // In server mode no question is asked and the caller goes on.
    if (is_server_mode() || !doc_modified)
        return 1;
    int answer = message_box("Zembrik/EJ", "データが修正されています。\r\r\n保存しますか？",
                             box_yes_no_cancel);
    if (answer == box_answer_cancel)
        return 0;
    if (answer == box_answer_no)
        return 1;
    // Goes on only when the save really took place; a cancelled dialog or a failed write stops the
    // caller, and the changes are kept.
    return save_as_cmd() == 1 && file_names.save_done ? 1 : 0;
}

// Its constructor runs during static initialization, so file_names has its start values before
// main. The object stands below file_names in the same source, which fixes their order.
struct FileNamesStart {
    FileNamesStart() { file_names_reset(); }
} file_names_start;
