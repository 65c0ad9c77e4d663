// Dialog 900 and the translation list of dialog 800.
#include "dicteditor/dicedit_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "dicteditor/edit_text.h"
#include "dicteditor/entry_frame.h"
#include "lexicon/db/dic_file.h"
#include "lexicon/path_read.h"
#include "lexicon/path_write.h"
#include "platform/message_box.h"

namespace {

// Turns the headword edit and the part-of-speech radios of the main dialog into dicedit state,
// then opens an entry dialog, deletes the headword or lists its translations. Browsing, deleting
// and listing first load the headword's ring through read_ring and free it before they return; a
// new entry starts without one. While browsing, the entry dialogs report through dicedit.nav which
// sense to show next.
const char *const pos_labels[6] = {nullptr, "名詞", "動詞", "形容詞", "副詞", "単位"};

struct PosDialog {
    const char *label;
    int template_id;
    WindowProc proc;
};
// new_entry indexes this table with pos - 1 while browse_entry searches it by label, so the rows
// must stay in the order of codes 1 to 5.
const PosDialog pos_dialogs[] = {
    {"名詞", 910, noun_dlg_proc}, {"動詞", 920, verb_dlg_proc},    {"形容詞", 930, adj_dlg_proc},
    {"副詞", 940, adv_dlg_proc},  {"単位", 950, measure_dlg_proc},
};

struct TransListRow {
    int mark;
    std::string epos, jpos, text;
};
// Carries the rows from show_yakugo_list to the list dialog, which copies them into its list box
// when it is initialised.
std::vector<TransListRow> list_rows;

// The 0 returned lets a caller report and fail in one statement. An argument the format does not
// use is ignored, so fixed messages pass an empty string.
int warn(const char *caption, const char *format, const char *arg)
{
    char text[600];
    std::snprintf(text, sizeof text, format, arg);
    message_box(caption, text, box_ok);
    return 0;
}

// The headword from edit 111, normalised; 0 after the message.
int take_headword(WindowHandle w, int write_back)
{
    char text[headword_size * 2];
    get_dlg_item_text(w, 111, text, sizeof text);
    const char *start = skip_blanks(text);
    if (!text[0] || !*start) {
        // Text made up of blanks alone is wiped, so the user types into an empty edit.
        if (text[0])
            set_dlg_item_text(w, 111, "");
        message_box("項目指定エラー", "見出し語を入力してください", box_ok);
        set_focus(get_dlg_item(w, 111));
        return 0;
    }
    // Normalising works in this separate buffer, and the result is then cut to 127 bytes and a
    // terminator. form_text_size must not be below headword_size, as that many bytes are copied
    // out.
    char word[form_text_size];
    std::snprintf(word, sizeof word, "%s", start);
    normalize_headword(word);
    word[headword_size - 1] = 0;
    std::memcpy(dicedit.headword, word, headword_size);
    if (write_back)
        set_dlg_item_text(w, 111, dicedit.headword);
    return 1;
}

int selected_pos(WindowHandle w)
{
    for (int i = 1; i <= 5; ++i)
        if (is_dlg_button_checked(w, 120 + i))
            return i;
    return 0;
}

// Reads the headword's ring from user dictionary 1; 1, or 0 after a message.
int read_ring(WindowHandle, const char *mode, const char *open_message, const char *missing_caption)
{
    // dicedit holds one ring at a time, so an earlier one is freed before its pointer is replaced.
    free_edit_entry();
    DicHandle *h = D_Open(dicedit_dic1_path(), mode, nullptr);
    if (!h)
        return warn("エラー", open_message, dicedit_dic1_path());
    int found = 0;
    Entry *ring = nullptr;
    // On a failed read the ring is not yet in dicedit, where free_edit_entry would find it, so it
    // is freed here by hand.
    if (path_read(h, dic_key(), &ring, &found) < 0) {
        if (ring)
            entry_list_free(ring);
        pathread_free_strings();
        D_Close(h);
        return warn("エラー", "辞書の読み込みに失敗しました。", "");
    }
    D_Close(h);
    // Stored before the test of found, so that free_edit_entry can release it when the headword is
    // missing.
    dicedit.ring = ring;
    if (found <= 0) {
        free_edit_entry();
        return warn(missing_caption, "%sという見出し語はありません。", dicedit.headword);
    }
    // The ring is circular and starts from its head, so the walk ends on coming back to it; the
    // head itself is not tested.
    for (Entry *e = ring->next; e != ring; e = e->next)
        if (e->kind == entry_kind_own) {
            dicedit.own = e;
            break;
        }
    return 1;
}

// Counts characters, not bytes: a Shift_JIS lead byte takes the next byte with it. The bytes 82 A0
// 41 give 2. A lead byte at the very end counts as one.
int count_chars(const std::string &s)
{
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i, ++n) {
        unsigned char c = (unsigned char)s[i];
        if (is_sjis_lead(c) && i + 1 < s.size())
            ++i;
    }
    return n;
}

// Adds full-width spaces up to the given number of characters; a line already that long is left as
// it is.
void pad_to(std::string &line, int chars)
{
    while (count_chars(line) < chars)
        line += "　";
}

void new_entry(WindowHandle w)
{
    // Set before the dialog opens, because entry_frame_proc and register_entry choose between a
    // new sense and a change by this mode.
    dicedit.mode = 1;
    if (!take_headword(w, 1))
        return;
    // Only 0, the user's refusal, stops here. With -1 the management dictionary did not open,
    // which has been reported, and the entry goes on.
    if (check_management_dic(w) == 0) {
        set_dlg_item_text(w, 111, "");
        dicedit.headword[0] = 0;
        return;
    }
    int pos = selected_pos(w);
    if (!pos) {
        message_box("項目指定エラー", "品詞を指定してください。", box_ok);
        return;
    }
    // No ring is loaded at this point; register_entry reads it when the user registers.
    reset_edit_entry();
    dialog_box(pos_dialogs[pos - 1].template_id, w, pos_dialogs[pos - 1].proc, 0);
}

}  // namespace

void show_dicedit_dialog(WindowHandle owner, const char *headword)
{
    free_edit_entry();
    // The pointer is kept, not the text, so the string must live until the dialog has been
    // initialised.
    dicedit.initial = headword;
    dialog_box(900, owner, dicedit_dlg_proc, 0);
    free_edit_entry();
}

std::intptr_t dicedit_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        send_dlg_item_message(w, 111, em_limit_text, headword_limit, 0);
        if (dicedit.initial)
            set_dlg_item_text(w, 111, dicedit.initial);
        show_dic1_path(w);
        set_focus(get_dlg_item(w, 111));
        check_radio_button(w, 121, 125, 121);
        return 0;
    }
    // The low word of wp is the control id and the high word the notification code: 0x00000097 is
    // a click on button 151.
    if (msg != wm_command || ((wp >> 16) & 0xFFFF) != bn_clicked)
        return 0;
    switch ((int)(wp & 0xFFFF)) {
    case id_cancel:
        end_dialog(w, id_cancel);
        break;
    case 160:
        if (dicedit_help_hook)
            dicedit_help_hook(44);
        break;
    case 150:
        new_entry(w);
        break;
    case 151:
        dicedit.mode = 2;
        if (take_headword(w, 1))
            browse_entry(w, selected_pos(w));
        break;
    // With write_back 0 the edit keeps what was typed; the normalised form goes to
    // dicedit.headword alone.
    case 152:
        if (take_headword(w, 0))
            delete_headword(w);
        break;
    case 131:
        if (take_headword(w, 0))
            show_yakugo_list(w);
        break;
    }
    return 1;
}

// Searches forward from dicedit.current to the ring head for the first sense with the wanted
// label, computing each label as it goes. Without a match it falls back to the first sense of the
// own entry. A pos outside 1 to 5, or no current sense, changes nothing.
void seek_path_of_pos(int pos)
{
    if (pos < 1 || pos > 5 || !dicedit.current)
        return;
    for (Path *p = dicedit.current; !path_test_flag(p, ring_head); p = p->next) {
        path_pos_label(p, "EJ");
        if (std::strcmp(p->label, pos_labels[pos]) == 0) {
            dicedit.current = p;
            return;
        }
    }
    dicedit.current = dicedit.own->paths->next;
}

int browse_entry(WindowHandle w, int pos)
{
    dicedit.nav = 0;
    if (!read_ring(w, "r", "%sがオープンできません。\nロック解除ツールでロックを解除してください。",
                   "エラー"))
        return 0;
    dicedit.current = dicedit.own->paths->next;
    seek_path_of_pos(pos);
    // Each pass handles one sense. If the dialog for the first sense closes with nav 1, the next
    // pass moves current on by one and opens the dialog for that sense. Registering or deleting
    // frees the ring, which sets current to null and also ends the loop.
    while (dicedit.nav >= 0 && dicedit.current) {
        if (dicedit.nav == 1 || dicedit.nav == 2) {
            dicedit.current = dicedit.nav == 1 ? dicedit.current->next : dicedit.current->prev;
            if (!path_test_flag(dicedit.current, ring_head))
                path_pos_label(dicedit.current, "EJ");
        } else if (!path_test_flag(dicedit.current, ring_head)) {
            path_pos_label(dicedit.current, "EJ");
        }
        const PosDialog *d = nullptr;
        if (!path_test_flag(dicedit.current, ring_head))
            for (const PosDialog &pd : pos_dialogs)
                if (std::strcmp(dicedit.current->label, pd.label) == 0)
                    d = &pd;
        if (d) {
            // Preset to leave, so a dialog that closes without choosing a direction ends the
            // browsing.
            dicedit.nav = -1;
            dialog_box(d->template_id, w, d->proc, 0);
            continue;
        }
        // A position without a dialog is passed over by stepping forward, unless the ring head
        // follows; then the user is told and browsing stops.
        if (path_test_flag(dicedit.current->next, ring_head)) {
            message_box("制限", "参照できない品詞です。", box_ok);
            break;
        }
        dicedit.nav = 1;
    }
    // Browsing over: a ring no dialog took is freed here.
    free_edit_entry();
    return 1;
}

void show_dic1_path(WindowHandle w)
{
    WindowHandle c = get_dlg_item(w, 140);
    std::string path = dicedit_dic1_path();
    if (get_text_width(c, path.c_str()) <= 200) {
        set_window_text(c, path.c_str());
        return;
    }
    size_t slash = path.find_last_of("\\/");
    std::string tail = "..." + (slash == std::string::npos ? std::string() : path.substr(slash));
    int room = 200 - get_text_width(c, tail.c_str());
    std::string head = slash == std::string::npos ? path : path.substr(0, slash + 1);
    while (!head.empty() && get_text_width(c, head.c_str()) > room)
        head.pop_back();
    set_window_text(c, (head + tail).c_str());
}

int delete_headword(WindowHandle w)
{
    if (!read_ring(w, "t", "%sがオープンできません。", "見出し削除"))
        return 0;
    int count = 0;
    // paths is the head of a circular list and holds no sense, so it ends the walk and is not
    // counted.
    for (Path *p = dicedit.own->paths->next; p != dicedit.own->paths; p = p->next)
        ++count;
    char question[400];
    std::snprintf(question, sizeof question, "%sには %d 個の訳語があります。\n削除しますか。",
                  dicedit.headword, count);
    // Answering no also returns 1; 0 is kept for failures.
    if (message_box("確認", question, box_yes_no) == box_answer_yes) {
        // The own entry is deleted before key_del gets the ring, and its pointer is dropped at
        // once because it no longer refers to a live entry.
        entry_delete(dicedit.own);
        dicedit.own = nullptr;
        DicHandle *h = D_Open(dicedit_dic1_path(), "t", nullptr);
        if (!h) {
            free_edit_entry();
            return warn("エラー", "%sがオープンできません。", dicedit_dic1_path());
        }
        if (key_del(h, dic_key(), dicedit.ring) < 0) {
            D_Close(h);
            free_edit_entry();
            return warn("エラー", "見出し語の削除に失敗しました。", "");
        }
        D_Close(h);
        set_dlg_item_text(w, 111, "");
    }
    free_edit_entry();
    return 1;
}

int show_yakugo_list(WindowHandle w)
{
    if (!read_ring(w, "t", "%sがオープンできません。", "訳語一覧"))
        return 0;
    list_rows.clear();
    for (Path *p = dicedit.own->paths->next; p != dicedit.own->paths; p = p->next) {
        TransListRow row{};
        path_pos_label(p, "EJ");
        row.epos = p->label;
        Gpath *g = p->gpaths->next;
        // A sense without a translation still gets a row, with jpos and text left empty.
        if (g != p->gpaths) {
            gpath_pos_label(g, "EJ");
            row.jpos = g->label;
            row.text = g->text;
        }
        int absent = 1;
        const char *trans = get_dd_value(p->fields, "TRANS", bl_s, &absent);
        // The first match wins: a sense with path_copy_t and TRANS "N" gets 1, not 3. The number
        // indexes marks in yakugo_list_dlg_proc.
        row.mark = path_test_flag(p, path_copy_t)                   ? 1
                   : path_test_flag(p, path_copy_s)                 ? 2
                   : (!absent && trans && !std::strcmp(trans, "N")) ? 3
                                                                    : 0;
        list_rows.push_back(row);
    }
    dialog_box(800, w, yakugo_list_dlg_proc, 0);
    list_rows.clear();
    free_edit_entry();
    return 1;
}

std::intptr_t yakugo_list_dlg_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t)
{
    static const char *const marks[4] = {"　　", "Ｂ　", "Ｔ　", "Ｎ　"};
    if (msg == wm_init_dialog) {
        WindowHandle list = get_dlg_item(w, 840);
        int widest = 0;
        for (const TransListRow &r : list_rows) {
            // The mark fills two of the first seven characters, leaving five for epos; jpos gets
            // the six up to 13. A longer label pushes the rest to the right.
            std::string line = marks[r.mark] + r.epos;
            pad_to(line, 7);
            line += r.jpos;
            pad_to(line, 13);
            line += r.text;
            send_message(list, lb_add_string, 0, (std::intptr_t)line.c_str());
            widest = std::max(widest, get_text_width(list, line.c_str()));
        }
        // Without the extent of the widest line, the list box could not scroll sideways to the end
        // of long translations.
        send_message(list, lb_set_horizontal_extent, widest, 0);
        return 1;
    }
    if (msg == wm_command && (wp & 0xFFFF) == id_cancel) {
        end_dialog(w, id_cancel);
        return 1;
    }
    return 0;
}
