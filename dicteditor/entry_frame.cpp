// The common frame of the entry dialogs.
#include "dicteditor/entry_frame.h"

#include <cstdio>
#include <cstring>

#include "dicteditor/edit_text.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/path_read.h"
#include "lexicon/path_write.h"
#include "platform/message_box.h"

// Gives the entry dialogs their common message handling, registration and deletion. Each dialog
// describes itself by a layout of control ids and callbacks; entry_frame_proc handles the shared
// buttons and passes other commands to the layout. A closing dialog leaves its outcome in
// dicedit.nav for the browsing loop. Registration and deletion write to user dictionary 1 and free
// the ring afterwards, so pointers into it must not be used after they return.
void (*dicedit_help_hook)(int context);

namespace {

// One flag serves all the entry dialogs. The first edit or click on a control outside the frame
// buttons sets it, and do_navigate then asks before moving on.
int changed_flag;
// Room for the prefix, a headword of up to 127 bytes and the terminator: 129 of the 130 bytes.
char key_buffer[headword_size + 2];

const char open_failed[] = "%sがオープンできません。\nロック解除ツールでロックを解除してください。";

// Clicks on these buttons do not count as changes to the entry.
bool is_frame_button(const EntryDialogLayout *s, int id)
{
    return id == id_cancel || id == 4 || id == s->help || id == s->reg || id == s->del ||
           id == s->prev || id == s->next;
}

void report_open_failure()
{
    char text[400];
    std::snprintf(text, sizeof text, open_failed, dicedit_dic1_path());
    dicedit_box("エラー", text, box_ok);
}

void do_register(const EntryDialogLayout *s, WindowHandle w)
{
    // pre_register is optional, validate is not. A 0 from either keeps the dialog open with the
    // user's input.
    if (s->pre_register && !s->pre_register(w))
        return;
    if (!s->validate(w))
        return;
    s->do_register(w);
    dicedit.nav = -1;
    // A failed registration leaves rings nobody uses any more.
    free_edit_entry();
    end_dialog(w, id_ok);
}

void do_navigate(const EntryDialogLayout *s, WindowHandle w, int next)
{
    if (changed_flag) {
        const char *q = next ? "辞書内容が変更されています。\r\r\n登録されていませんが次を表示して"
                               "よろしいですか。"
                             : "辞書内容が変更されています。\r\r\n登録されていませんが前を表示して"
                               "よろしいですか。";
        if (dicedit_box("確認", q, box_yes_no | box_icon_warning) != box_answer_yes)
            return;
    }
    (void)s;
    // Must be set before the dialog closes, as browse_entry reads it as soon as dialog_box
    // returns.
    dicedit.nav = next ? 1 : 2;
    end_dialog(w, id_ok);
}

}  // namespace

// Builds the dictionary key, for example "erun" for the headword "run". The buffer is shared, so a
// later call overwrites an earlier result.
const char *dic_key()
{
    std::snprintf(key_buffer, sizeof key_buffer, "e%s", dicedit.headword);
    return key_buffer;
}

int dicedit_box(const char *caption, const char *text, int kind)
{
    return message_box(caption, text, kind);
}

std::intptr_t entry_frame_proc(const EntryDialogLayout *s, WindowHandle w, int msg,
                               std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        send_dlg_item_message(w, s->yakugo_edit, em_limit_text, yakugo_limit, 0);
        if (s->open)
            s->open(w);
        if (dicedit.mode == 1)
            s->init_new(w);
        else
            s->show_entry(w);
        // Cleared after the controls are filled, because setting an edit's text sends change
        // notifications that would otherwise mark the entry as changed.
        changed_flag = 0;
        set_focus(get_dlg_item(w, s->yakugo_edit));
        // Returning 0 tells the dialog manager to leave the focus where it was just put.
        return 0;
    }
    if (msg != wm_command)
        return 0;
    int id = (int)(wp & 0xFFFF), code = (int)((wp >> 16) & 0xFFFF);
    // Button clicks arrive with code 0, so a click on a class radio marks a change while one on
    // the help button does not.
    if (!changed_flag && (code == en_change || (code == 0 && !is_frame_button(s, id))))
        changed_flag = 1;
    // Other notifications end here, so an id below is matched on clicks alone.
    if (code != bn_clicked) {
        if (s->command)
            s->command(w, id, code);
        return 1;
    }
    if (id == id_cancel) {
        dicedit.nav = -1;
        // Cancelling a reference drops the ring that browsing read; this also nulls
        // dicedit.current, which browse_entry tests.
        if (dicedit.mode == 2)
            free_edit_entry();
        end_dialog(w, id_cancel);
    } else if (id == 4) {
        // Button 4 starts over: a new entry is initialised again, a browsed one goes back through
        // reset_entry. Either way the change flag is cleared last.
        if (dicedit.mode == 1) {
            s->init_new(w);
        } else {
            dicedit.nav = 0;
            s->reset_entry(w);
        }
        changed_flag = 0;
    } else if (id == s->reg) {
        do_register(s, w);
    } else if (id == s->del) {
        // A 0 needs nothing more: either the user declined and the dialog stays, or delete_yakugo
        // has already closed it.
        if (delete_yakugo(w)) {
            dicedit.nav = -1;
            end_dialog(w, id_ok);
        }
    } else if (id == s->prev || id == s->next) {
        do_navigate(s, w, id == s->next);
    } else if (id == s->help) {
        if (dicedit_help_hook)
            dicedit_help_hook(s->help_context);
    } else if (s->command) {
        s->command(w, id, code);
    }
    return 1;
}

void show_headword_label(WindowHandle w, const EntryDialogLayout *s, int by_width)
{
    set_dlg_item_text(w, s->headword_static, dicedit.headword);
    // by_width measures the drawn text against 160; otherwise bytes are counted, so eleven
    // double-byte characters, 22 bytes, still get no dots.
    bool long_word =
        by_width ? get_text_width(get_dlg_item(w, s->headword_static), dicedit.headword) > 160
                 : std::strlen(dicedit.headword) > 22;
    set_dlg_item_text(w, s->dots_label, long_word ? "..." : "");
}

void enable_nav_buttons(WindowHandle w, const EntryDialogLayout *s)
{
    Path *p = dicedit.current;
    // A neighbour that is the ring head means there is no sense on that side. With no current
    // sense both buttons are disabled.
    enable_window(get_dlg_item(w, s->next), p && !path_test_flag(p->next, ring_head));
    enable_window(get_dlg_item(w, s->prev), p && !path_test_flag(p->prev, ring_head));
}

int show_origin(WindowHandle w, const EntryDialogLayout *s)
{
    Path *p = dicedit.current;
    const char *origin = "";
    if (path_test_flag(p, path_copy_t))
        origin = "(基本辞書)";
    // Tested second, so this label wins if both flags are set.
    if (path_test_flag(p, path_copy_s))
        origin = "(専門用語辞書)";
    set_dlg_item_text(w, s->origin_label, origin);
    return origin[0] ? 1 : 0;
}

void lock_copied_sense(WindowHandle w, const EntryDialogLayout *s)
{
    // Read-only rather than disabled, so the text can still be selected and copied.
    send_dlg_item_message(w, s->yakugo_edit, em_set_readonly, 1, 0);
    enable_window(get_dlg_item(w, s->reg), 0);
    enable_window(get_dlg_item(w, 4), 0);
}

int missing_field(WindowHandle, const char *name)
{
    char text[200];
    std::snprintf(text, sizeof text, "辞書内容が誤っています。%sが存在しません。", name);
    dicedit_box("辞書内容エラー", text, box_ok);
    return 0;
}

// Gives the first translation of the current sense, or null when there is no sense, no list, or a
// list with nothing but its head.
Gpath *current_gpath()
{
    Path *p = dicedit.current;
    if (!p || !p->gpaths || p->gpaths->next == p->gpaths)
        return nullptr;
    return p->gpaths->next;
}

const char *current_yakugo()
{
    Gpath *g = current_gpath();
    return g ? g->text : "";
}

void show_current_sense(WindowHandle w, const EntryDialogLayout *s)
{
    show_headword_label(w, s, 0);
    set_dlg_item_text(w, s->yakugo_edit, current_yakugo());
}

int require_yakugo(WindowHandle w, const EntryDialogLayout *s)
{
    if (read_yakugo(w, s->yakugo_edit))
        return 1;
    dicedit_box("項目指定エラー", "訳語を入力してください。", 0);
    set_focus(get_dlg_item(w, s->yakugo_edit));
    return 0;
}

int read_yakugo(WindowHandle w, int id)
{
    get_dlg_item_text(w, id, editbuf.yakugo, sizeof editbuf.yakugo);
    // The byte length doubles as the result, so an empty edit reads as 0, a failure, to callers.
    return (int)std::strlen(editbuf.yakugo);
}

void clear_radios(WindowHandle w, int first, int last)
{
    for (int id = first; id <= last; ++id)
        send_dlg_item_message(w, id, bm_set_check, 0, 0);
}

void enable_ids(WindowHandle w, const int *ids, int enabled)
{
    // The id list ends with a 0.
    for (; *ids; ++ids)
        enable_window(get_dlg_item(w, *ids), enabled);
}

void enable_range(WindowHandle w, int first, int last, int enabled)
{
    for (int id = first; id <= last; ++id)
        if (get_dlg_item(w, id))
            enable_window(get_dlg_item(w, id), enabled);
}

bool edit_blank(WindowHandle w, int id)
{
    char text[256];
    get_dlg_item_text(w, id, text, sizeof text);
    return *skip_blanks(text) == 0;
}

int checked_radio(WindowHandle w, int first, int last)
{
    for (int id = first; id <= last; ++id)
        if (is_dlg_button_checked(w, id))
            return id;
    return 0;
}

int register_entry(WindowHandle w, int (*build)(WindowHandle w, Path *path))
{
    DicHandle *h = D_Open(dicedit_dic1_path(), "t", nullptr);
    if (!h) {
        report_open_failure();
        return 0;
    }
    Entry *ring = nullptr;
    int found = 0;
    // Reads what the dictionary holds now. A new sense is added to this ring, so the headword's
    // existing senses are kept.
    if (path_read(h, dic_key(), &ring, &found) < 0) {
        dicedit_box("エラー", "辞書の読み込みに失敗しました。", box_ok);
        if (ring)
            entry_list_free(ring);
        D_Close(h);
        return 0;
    }
    Path *added = nullptr;
    if (dicedit.mode == 1) {
        dicedit.ring = ring;
        added = ring_add_sense(&dicedit.ring, found, &dicedit.own);
    } else {
        // The change goes into the ring that browsing read.
        if (ring)
            entry_list_free(ring);
        if (dicedit.own && dicedit.current) {
            // A change is built on a fresh path. The old one must stay in the ring until path_move
            // has used it to place the new one, and is deleted after that.
            added = path_add(dicedit.own->paths->next);
            if (added) {
                path_move(0, added, dicedit.current);
                path_delete(dicedit.current);
            }
        }
    }
    // A failure here comes before path_write, so the dictionary still has its old contents.
    if (!added || build(w, added) < 0) {
        dicedit_box("エラー", "辞書の書き込みに失敗しました。", box_ok);
        D_Close(h);
        free_edit_entry();
        return 0;
    }
    // Replaces the pointer to the old path, which a change has already deleted.
    dicedit.current = added;
    if (path_write(h, dic_key(), dicedit.ring) < 0) {
        dicedit_box("エラー", "辞書の書き込みに失敗しました。", box_ok);
        D_Close(h);
        free_edit_entry();
        return 0;
    }
    D_Close(h);
    free_edit_entry();
    return 1;
}

int delete_yakugo(WindowHandle w)
{
    if (dicedit_box("確認", "削除してよろしいですか。", box_yes_no) != box_answer_yes)
        return 0;
    path_delete(dicedit.current);
    dicedit.current = nullptr;
    // Tested after the deletion: a headword with one sense now has an empty list and its key is
    // removed, while one with two is written back with the sense that remains.
    bool last = dicedit.own->paths->next == dicedit.own->paths;
    if (last)
        entry_delete(dicedit.own);
    DicHandle *h = D_Open(dicedit_dic1_path(), "t", nullptr);
    int ok = 0;
    if (!h) {
        report_open_failure();
    } else if (last) {
        if (key_del(h, dic_key(), dicedit.ring) < 0)
            dicedit_box("エラー", "見出し語の削除に失敗しました。", box_ok);
        else
            ok = 1;
        D_Close(h);
        WindowHandle main_dialog = find_dialog_window(900);
        // The headword is gone from the dictionary, so the main dialog, if open, no longer offers
        // it.
        if (ok && main_dialog)
            set_dlg_item_text(main_dialog, 111, "");
    } else {
        if (path_write(h, dic_key(), dicedit.ring) < 0)
            dicedit_box("エラー", "辞書の書き込みに失敗しました。", box_ok);
        else
            ok = 1;
        D_Close(h);
    }
    // The sense is gone from the ring in memory whatever happened: the
    // dialog closes and browsing ends rather than show it again.
    free_edit_entry();
    if (!ok) {
        dicedit.nav = -1;
        end_dialog(w, id_cancel);
    }
    return ok;
}

// Returns 1 to go on, 0 when the user declines, and -1 when the dictionary could not be opened.
int check_management_dic(WindowHandle)
{
    DicHandle *h = D_Open(dicedit_management_path(), "r", nullptr);
    if (!h) {
        dicedit_box("エラー", "管理辞書がオープンできません。", box_ok);
        return -1;
    }
    static unsigned char buffer[2048];
    int result = 1;
    // What counts is whether the key exists; the data read into buffer is not used. A key that is
    // not found skips the question and leaves the result at 1.
    if (D_SearchKey(h, dic_key(), buffer, sizeof buffer) > 0 &&
        dicedit_box("警告",
                    "この見出し語は管理辞書に登録されています。ユーザ辞書に登録すると翻訳結果に悪影"
                    "響を及ぼすことがあります。\nこのまま登録しますか？",
                    box_yes_no | box_icon_warning) != box_answer_yes)
        result = 0;
    D_Close(h);
    return result;
}
