/*
 * Carries out the editor's commands on whole sentences: selecting, undoing, inserting, deleting,
 * splitting and joining. The selection is a bitmap over sentence numbers with an active flag;
 * delete and insert use it when it is active and the current sentence otherwise. Insert, delete,
 * split and join first call set_current, so that the store holds the latest edits before records
 * are read or renumbered. Afterwards the view is filled again and a row made current, because
 * sentences behind the change have new numbers.
 */
#include "app/sentence_edit.h"

#include "app/editor_view.h"
#include "app/sentence_store.h"
#include "app/shell.h"
#include "core/bytes.h"
#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

SentenceSelection selection;
UndoSnapshot undo_snapshot;

namespace {

// The test for negatives is needed besides the byte index, because -1 / 8 is 0.
bool in_bitmap(int n) { return n >= 0 && n / 8 < selection_bytes; }

int first_visible()
{
    return (int)send_message(shell.source_pane, em_get_first_visible_line, 0, 0);
}

void scroll_source_to(int line)
{
    send_message(shell.source_pane, em_line_scroll, 0, line - first_visible());
}

void carets_to_row(int row, bool scroll)
{
    if (row < 0 || row >= view.view_rows)
        return;
    // Equal start and end set a caret without selecting text.
    send_message(shell.source_pane, em_set_sel, view.rows[row].soff, view.rows[row].soff);
    send_message(shell.target_pane, em_set_sel, view.rows[row].toff, view.rows[row].toff);
    if (scroll)
        send_message(shell.source_pane, em_scroll_caret, 0, 0);
}

// Sets the row and the sentence number together, as they must always match. The cache is not
// touched, so the callers run set_current before and get_current after.
void make_current(int row)
{
    view.current_row = row;
    current_sentence = view.rows[row].sentence;
}

bool blank_at_end(const std::string &s)
{
    // The size test keeps size() - 2 from wrapping around on short strings. The full-width blank
    // is compared as two bytes.
    return (!s.empty() && s.back() == ' ') ||
           (s.size() >= 2 && s.compare(s.size() - 2, 2, "　") == 0);
}

bool blank_at_start(const std::string &s)
{
    return (!s.empty() && s[0] == ' ') || s.compare(0, 2, "　") == 0;
}

int delete_one(int n)
{
    StoreRequest req = {1, store_delete, n, 0, 0, nullptr, nullptr};
    return fil_request(req) < 0 ? -1 : 1;
}

// Reads the digits of a dialog's sentence number (at most 8 of them).
long number_of(const char *text)
{
    char digits[9];
    // snprintf cuts the text to eight characters, which fit a long: "123456789" reads as 12345678
    // and "12a" as 12. Text without leading digits gives 0, which select_range rejects.
    std::snprintf(digits, sizeof digits, "%s", text);
    char *end = nullptr;
    long v = std::strtol(digits, &end, 10);
    return end == digits ? 0 : v;
}

std::intptr_t select_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        check_radio_button(d, 102, 103, 102);
        send_dlg_item_message(d, 107, em_limit_text, 9, 0);
        send_dlg_item_message(d, 108, em_limit_text, 9, 0);
        return 1;
    }
    if (msg != wm_command)
        return 0;
    int id = (int)(wp & 0xFFFF), code = (int)((wp >> 16) & 0xFFFF);
    // Typing into either number field switches the choice from all sentences (102) to a range
    // (103).
    if ((id == 107 || id == 108) && code == en_change) {
        check_radio_button(d, 102, 103, 103);
        return 1;
    }
    if (id == id_ok) {
        char first[16] = "", last[16] = "";
        get_dlg_item_text(d, 107, first, sizeof first);
        get_dlg_item_text(d, 108, last, sizeof last);
        // The dialog closes only when the range was accepted; after an error message the user can
        // correct the numbers.
        if (select_range(d, is_dlg_button_checked(d, 102), first, last,
                         is_dlg_button_checked(d, 115)) == 1)
            end_dialog(d, id_ok);
        return 1;
    }
    if (id == id_cancel) {
        end_dialog(d, id_cancel);
        return 1;
    }
    if (id == 104) {
        show_help_context(21);
        return 1;
    }
    return 0;
}

}  // namespace

int select_sentence(int n)
{
    if (n > sentence_count || !in_bitmap(n))
        return -1;
    // Sentence 10 is bit 2 of byte 1. The anchor is set before active, so it stays on the first
    // sentence of a new selection.
    selection.bits[n / 8] |= (unsigned char)(1u << (n % 8));
    if (!selection.active)
        selection.anchor = n;
    selection.active = 1;
    return 1;
}

int is_selected(int n)
{
    // Testing against sentence_count makes bits beyond the last sentence read as not selected.
    return n <= sentence_count && in_bitmap(n) && (selection.bits[n / 8] >> (n % 8) & 1) ? 1 : 0;
}

int clear_selection(int redraw)
{
    if (selection.active) {
        std::memset(selection.bits, 0, sizeof selection.bits);
        selection.anchor = 0;
        selection.active = 0;
        // Callers that redraw later themselves pass 0.
        if (redraw) {
            set_textno_area();
            sync_pane_scroll(shell.source_pane);
        }
    }
    return 1;
}

int unselect_sentence(int n)
{
    if (n > sentence_count || !in_bitmap(n))
        return -1;
    if (!selection.active)
        return 1;
    selection.bits[n / 8] &= (unsigned char)~(1u << (n % 8));
    // When the last bit goes, active must go too; otherwise delete_sentences would work through an
    // empty selection instead of taking the current sentence.
    for (int i = 1; i <= sentence_count; ++i)
        if (is_selected(i))
            return 1;
    selection.active = 0;
    selection.anchor = 0;
    return 1;
}

int select_all()
{
    for (int i = 1; i <= sentence_count; ++i)
        select_sentence(i);
    set_textno_area();
    sync_pane_scroll(shell.source_pane);
    return 1;
}

int line_to_sentence(int line)
{
    for (int i = 0; i < view.view_rows; ++i) {
        int at = (int)send_message(shell.source_pane, em_line_from_char, view.rows[i].soff, 0);
        if (at == line)
            return i;
        if (at > line)
            break;
    }
    return -1;
}

void show_select_dialog(WindowHandle owner)
{
    dialog_box(select_dialog_id, owner, select_dlg_proc, 0);
}

int select_range(WindowHandle owner, int all, const char *first_text, const char *last_text,
                 int untranslated_only)
{
    int first = 1, last = sentence_count;
    if (!all) {
        // "^" stands for the first sentence and "$", in the other field, for the last.
        long f = first_text[0] == '^' ? 1 : number_of(first_text);
        if (f < 1 || f > sentence_count) {
            warn_box_owner(owner, "何文からかの情報が正しく設定されていません");
            return -1;
        }
        long l = last_text[0] == '$' ? sentence_count : number_of(last_text);
        if (l < 1) {
            warn_box_owner(owner, "何文までかの情報が正しく設定されていません");
            return -1;
        }
        // Too large an end is cut to the count, while too large a start is an error: with 50
        // sentences, 10 to 999 selects 10 to 50 and 60 to 70 is refused.
        if (l > sentence_count)
            l = sentence_count;
        if (l < f) {
            warn_box_owner(owner, "指定された文番号の範囲が無効です。");
            return -1;
        }
        first = (int)f;
        last = (int)l;
    }
    // get_sent_flags reads the store, so the current sentence's flags must be written there first.
    if (set_current() != 1) {
        warn_box("異常事態です。");
        return -1;
    }
    clear_selection(0);
    for (int i = first; i <= last; ++i)
        if (!untranslated_only || !(get_sent_flags(i) & flag_translated))
            select_sentence(i);
    set_textno_area();
    sync_pane_scroll(shell.source_pane);
    return 1;
}

int save_undo()
{
    undo_snapshot.cache = sentence_cache;
    undo_snapshot.sentence = current_sentence;
    undo_valid = 1;
    return 1;
}

int undo_sentence()
{
    if (!undo_valid)
        return 1;
    // set_current writes to current_sentence, so the snapshot's own sentence must be current
    // before the swap, or another one would be overwritten.
    if (undo_snapshot.sentence != current_sentence && goto_sentence(undo_snapshot.sentence) != 1)
        return -1;
    // The cache and the snapshot change places with record_buf as the intermediate, so a second
    // undo brings the undone text back.
    std::memcpy(record_buf, undo_snapshot.cache.bytes, sentence_cache_size);
    undo_snapshot.cache = sentence_cache;
    std::memcpy(sentence_cache.bytes, record_buf, sentence_cache_size);
    cache_dirty = 1;
    set_current();
    reload_sentence(0);
    return 1;
}

int insert_sentence_cmd()
{
    int line = first_visible();
    int place = current_sentence;
    if (selection.active) {
        int count = 0;
        for (int i = 1; i <= sentence_count; ++i)
            if (is_selected(i)) {
                // With exactly one sentence selected, the new one goes before that sentence rather
                // than the current one.
                place = i;
                ++count;
            }
        if (count > 1) {
            warn_box("選択文が複数あるので挿入できません。");
            return -1;
        }
    }
    // Must precede the insertion, which can shift the number of the sentence the cache belongs to.
    set_current();
    int first = view.view_rows ? view.rows[0].sentence : 1;
    int row = view.current_row;
    if (insert_sentence(place) != 1) {
        warn_box("文挿入に失敗しました。");
        return -1;
    }
    if (set_edittext(first) != 1) {
        warn_box("set_edittext error");
        return -1;
    }
    int at = view_row_of(place);
    // If the new sentence is not among the rows shown, the old row index is kept, limited to the
    // last row.
    row = at >= 0 ? at : row < view.view_rows ? row : view.view_rows - 1;
    make_current(row);
    scroll_source_to(line);
    carets_to_row(row, true);
    sync_pane_scroll(shell.source_pane);
    get_current();
    clear_selection(1);
    set_sent_scroll_range();
    set_sent_scroll_pos();
    return 1;
}

int delete_sentences(int confirm)
{
    if (confirm) {
        const char *text =
            selection.active ? "選択されている文を削除します。\r\n復元できませんがよろしいですか？"
                             : "カーソルのある文を削除します。\r\n復元できませんがよろしいですか？";
        if (message_box("文削除", text, box_yes_no) != box_answer_yes)
            return 1;
    }
    int line = first_visible();
    set_current();
    int first = view.view_rows ? view.rows[0].sentence : 1;
    int k = current_sentence, deleted = 0, result = 1;
    if (selection.active) {
        for (int i = 1; i <= sentence_count; ++i) {
            if (!is_selected(i))
                continue;
            // The bitmap keeps the old numbering while the store closes up after each deletion.
            // With 3, 5 and 8 selected, the records deleted are 3, 4 and 6.
            if (delete_one(i - deleted) != 1) {
                result = -1;
                break;
            }
            if (i < k)
                --k;
            ++deleted;
        }
    } else if (delete_one(k) == 1) {
        deleted = 1;
        // After deleting the last sentence the previous one becomes current; elsewhere k already
        // names the sentence that moved up.
        if (k == sentence_count && k != 1)
            --k;
    } else {
        result = -1;
    }
    // The count follows what the store did, also after a failure halfway.
    sentence_count -= deleted;
    if (deleted)
        doc_modified = 1;
    undo_valid = 0;
    if (result != 1) {
        warn_box("文削除に失敗しました。");
        if (sentence_count < 1)
            sentence_count = 1;
    }
    if (sentence_count > 0) {
        if (k > sentence_count)
            k = sentence_count;
        // The same first sentence stays on top where possible; if k now lies before it, the view
        // starts at k.
        if (k >= first) {
            if (set_edittext(first) != 1)
                return -1;
            scroll_source_to(line);
        } else if (set_edittext(k) != 1) {
            return -1;
        }
    } else {
        // The store keeps its one last record, emptied; it becomes the
        // document's one empty sentence.
        unsigned char st[status_item_length] = {0, status_item_length, tag_status, 0, 0, 0, 0, 1,
                                                0};
        StoreRequest req = {1, store_update, 1, status_item_length, 1, st, st};
        if (fil_sentence_count() < 1 ? append_sentence() != 1 : fil_request(req) < 0)
            return -1;
        sentence_count = 1;
        k = 1;
        set_sent_scroll_range();
        if (set_edittext(1) != 1) {
            warn_box("set_edittext error");
            return -1;
        }
    }
    int row = view_row_of(k);
    if (row < 0)
        row = view.view_rows - 1;
    make_current(row);
    get_current();
    // The caret visits the next row first, which scrolls that row into view, and then returns to
    // the current one.
    if (row + 1 < view.view_rows) {
        send_message(shell.source_pane, em_set_sel, view.rows[row + 1].soff,
                     view.rows[row + 1].soff);
        send_message(shell.source_pane, em_scroll_caret, 0, 0);
    }
    carets_to_row(row, true);
    clear_selection(1);
    set_sent_scroll_range();
    set_sent_scroll_pos();
    sync_pane_scroll(shell.source_pane);
    return result;
}

int split_sentence()
{
    if (shell.current_pane != shell.source_pane || selection.active || view.view_rows == 0)
        return 1;
    set_current();
    int caret = 0;
    // The message delivers the end of the pane's selection. Subtracting the row's soff turns it
    // into an offset in the sentence's own text.
    send_message(shell.source_pane, em_get_sel, 0, (std::intptr_t)&caret);
    int i = caret - view.rows[view.current_row].soff;
    const char *stored = get_sent_stext(current_sentence);
    if (!stored)
        return 1;
    std::string text = stored;
    // A caret at either end would leave one half empty, so nothing is split.
    if (i <= 0 || i >= (int)text.size())
        return 1;
    std::string head = text.substr(0, i);
    size_t r = i;
    // Blanks after the caret are dropped, single-byte or full-width: "ab  cd" split at 2 gives
    // "ab" and "cd". Blanks before the caret stay with the head.
    while (r < text.size()) {
        if (text[r] == ' ')
            ++r;
        else if (text.compare(r, 2, "　") == 0)
            r += 2;
        else
            break;
    }
    std::string rest = text.substr(r);
    clear_selection(0);
    int n = current_sentence, line = -1;
    int first = view.rows[0].sentence;
    if (n < sentence_count) {
        line = first_visible();
        if (insert_sentence(n + 1) != 1)
            return -1;
        if (set_edittext(first) != 1) {
            warn_box("set_edittext error");
            return -1;
        }
    } else {
        // Taken before the append: when the pane already shows its limit of rows, the view starts
        // one sentence later so that the new last one gets a row.
        bool full = view.view_rows >= shell.pane_sentence_limit;
        if (append_sentence() != 1)
            return -1;
        if (set_edittext(full ? first + 1 : first) != 1) {
            warn_box("set_edittext error");
            return -1;
        }
    }
    int row = view_row_of(n);
    if (row < 0)
        return -1;
    make_current(row);
    get_current();
    set_textno_area();
    if (line >= 0)
        scroll_source_to(line);
    ViewEntry &e = view.rows[row];
    // The selection spans the whole sentence, so the replacement leaves just the head in this row.
    send_message(shell.source_pane, em_set_sel, e.soff, e.soff + e.slen);
    view.restoring_text = 1;
    send_message(shell.source_pane, em_replace_sel, 0, (std::intptr_t)head.c_str());
    view.restoring_text = 0;
    if (goto_sentence(n + 1) != 1)
        return -1;
    int at = view.rows[view.current_row].soff;
    // The new sentence is empty, so the rest is simply inserted at its start.
    send_message(shell.source_pane, em_set_sel, at, at);
    view.restoring_text = 1;
    send_message(shell.source_pane, em_replace_sel, 0, (std::intptr_t)rest.c_str());
    view.restoring_text = 0;
    send_message(shell.source_pane, em_set_sel, at, at);
    // The snapshot covers a single sentence and could not take back a split.
    undo_valid = 0;
    return 1;
}

int join_sentences()
{
    int n = current_sentence;
    if (n >= sentence_count)
        return 1;
    // The texts come from the store, so cached edits must be there first. Each is copied into a
    // string at once, because the next read reuses record_buf.
    set_current();
    const char *p = get_sent_stext(n);
    std::string s1 = p ? p : "";
    p = get_sent_stext(n + 1);
    bool has2 = p != nullptr;
    std::string s2 = p ? p : "";
    if (has2) {
        // The extra byte allows for a joining blank, counted even when none is added: 300 and 211
        // bytes just pass. Both length checks come before the first cset call, so a refused join
        // changes neither sentence.
        if (s1.size() + s2.size() + 1 > 512) {
            warn_box("文が長くなり過ぎるので文結合できません。");
            return -1;
        }
        if (!blank_at_end(s1) && !blank_at_start(s2))
            s1 += ' ';
        s1 += s2;
    }
    p = get_sent_ttext(n);
    std::string t1 = p ? p : "";
    p = get_sent_ttext(n + 1);
    if (p) {
        if (t1.size() + std::strlen(p) > 512) {
            warn_box("文が長くなり過ぎるので文結合できません。");
            return -1;
        }
        t1 += p;
    }
    // The joined texts are stored while n is still current; goto_sentence below leaves it.
    if (cset_stext(s1.c_str()) != 1 || cset_ttext(t1.c_str()) != 1 || set_current() != 1)
        return -1;
    // With a selection active, delete_sentences would remove the selected sentences instead of
    // sentence n + 1.
    clear_selection(0);
    if (goto_sentence(n + 1) != 1 || delete_sentences(0) != 1)
        return -1;
    return goto_sentence(n);
}
