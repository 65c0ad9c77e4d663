/*
 * Takes over the messages of the source pane, the target pane, the sentence number column and the
 * scroll bar, so that editing stays within one sentence although a pane shows several in one edit
 * control. Keys that would leave the sentence are swallowed or turned into a move to a
 * neighbouring one, and mouse selections are cut back to it. The caret tests work on the pane's
 * text and the view's row offsets. Clicks in the number column select sentences or start a run.
 * What is not handled goes on to the procedures saved by install_pane_procs, which therefore has
 * to run first.
 */
#include "app/pane_input.h"

#include "app/editor_view.h"
#include "app/menu_toolbar.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/shell.h"
#include "app/word_annotations.h"
#include "core/bytes.h"
#include "platform/message_box.h"
#include "platform/window/help_window.h"

#include <cstring>
#include <string>

namespace {

WindowProc source_previous, target_previous, textno_previous, scroll_previous;
// The fixed end of a selection. em_get_sel gives the two ends in ascending order and does not tell
// which one moves, so moving_end notes the caret here whenever nothing is selected.
int caret_anchor;
// The selection at the last button release. select_word takes its end as the place of a
// double-click.
int last_sel_start, last_sel_end;
// Set by a double-click, so that the button release that follows it is not treated as a click of
// its own.
int pane_after_dblclk, textno_after_dblclk;

// Shared by the caret tests and overwritten by each read_text, so it is valid only until the next
// call.
char pane_text[pane_text_capacity + 8];

WindowProc previous_of(WindowHandle w)
{
    return w == shell.source_pane ? source_previous : target_previous;
}

std::intptr_t pass(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    return call_window_proc(previous_of(w), w, msg, wp, lp);
}

void get_sel(WindowHandle pane, int *a, int *b)
{
    send_message(pane, em_get_sel, (std::intptr_t)a, (std::intptr_t)b);
}

int moving_end(WindowHandle pane)
{
    int a, b;
    get_sel(pane, &a, &b);
    if (a == b) {
        caret_anchor = a;
        return a;
    }
    // With the anchor at 5, a selection 5 to 9 moves at 9 and a selection 2 to 5 moves at 2.
    return a != caret_anchor ? a : b;
}

bool has_selection(WindowHandle pane)
{
    int a, b;
    get_sel(pane, &a, &b);
    return a != b;
}

int read_text(WindowHandle pane)
{
    int n = get_window_text(pane, pane_text, sizeof pane_text);
    // A count that reaches the buffer size is not trusted as a length; the stored text is measured
    // instead.
    return n < (int)sizeof pane_text ? n : (int)std::strlen(pane_text);
}

bool line_empty(WindowHandle pane, int line)
{
    int at = (int)send_message(pane, em_line_index, line, 0);
    // A line that does not exist counts as empty, so the callers see a boundary there as well.
    return at < 0 || send_message(pane, em_line_length, at, 0) == 0;
}

void go(int n)
{
    goto_sentence(n);
    set_sent_scroll_pos();
}

bool translated_unedited()
{
    uint32_t f = cget_flags();
    return (f & flag_translated) && !(f & flag_target_edited);
}

// A double-click on a translated word selects exactly that word.
bool select_word(WindowHandle pane)
{
    // Without an unedited translation no word is looked up, and the caller leaves the double-click
    // to the edit control.
    if (!translated_unedited()) {
        shell.clamp_pending = 0;
        return false;
    }
    int off = row_offset(view.current_row, pane);
    // Turned into a position within the sentence: release at 47 and row offset 40 give 7. A word
    // found at 5 with length 4 is then selected from 45 to 49.
    int at = last_sel_end - off, pos = 0, len = 0;
    int word =
        pane == shell.source_pane ? find_sword_at(at, &pos, &len) : find_tword_at(at, &pos, &len);
    if (word < 0)
        return false;
    send_message(pane, em_set_sel, off + pos, off + pos + len);
    last_sel_start = off + pos;
    last_sel_end = off + pos + len;
    // Makes the word's start the fixed end, so moving_end reports its far end.
    caret_anchor = last_sel_start;
    return true;
}

std::intptr_t key_down(WindowHandle w, int key, int mods)
{
    // The state of the modifier keys arrives in the message's lp, which pane_edit_proc passes as
    // mods.
    bool shift = mods & key_shift, ctrl = mods & key_control;
    switch (key) {
    case vk_back:
        // At the start of a sentence the key would reach into the text before it.
        return caret_at_start(w) ? 0 : pass(w, wm_keydown, key, mods);
    case vk_tab:
        set_focus(other_pane(w));
        return 0;
    case vk_return:
        pane_enter_key(w, shift);
        return 0;
    case vk_home:
    case vk_clear:
        if (ctrl) {
            go(1);
            return 0;
        }
        break;
    case vk_end:
    case vk_help:
        if (ctrl) {
            go(sentence_count);
            return 0;
        }
        break;
    case vk_prior:
    case vk_next:
        // These keys move by one sentence, not by a page. They never reach the edit control, and
        // with a selection they do nothing.
        if (!has_selection(w)) {
            if (key == vk_prior && current_sentence > 1)
                go(current_sentence - 1);
            else if (key == vk_next && current_sentence < sentence_count)
                go(current_sentence + 1);
        }
        return 0;
    case vk_up:
    case vk_down:
        // At the edge of the sentence the key moves to the neighbouring one, or does nothing if
        // there is none or text is selected. Elsewhere the edit control moves the caret.
        if (key == vk_up ? caret_at_top(w) : caret_at_bottom(w)) {
            if (!has_selection(w)) {
                int n = current_sentence + (key == vk_up ? -1 : 1);
                if (n >= 1 && n <= sentence_count)
                    go(n);
            }
            return 0;
        }
        shell.clamp_pending = 1;
        break;
    case vk_left:
        if (caret_at_start(w))
            return 0;
        shell.clamp_pending = 1;
        break;
    case vk_right:
        if (caret_at_end(w))
            return 0;
        shell.clamp_pending = 1;
        break;
    case vk_delete:
        // The test without selection is used here, so selected text can be deleted even when it
        // reaches the end of the sentence.
        if (caret_at_end_nosel(w))
            return 0;
        break;
    case vk_f1:
        show_help_page(shell.help_path, 0);
        return 0;
    }
    return pass(w, wm_keydown, key, mods);
}

}  // namespace

void install_pane_procs()
{
    // Both panes share one procedure, so each saved predecessor must be kept apart; previous_of
    // picks it by the window. The windows must exist before this.
    source_previous = subclass_window(shell.source_pane, pane_edit_proc);
    target_previous = subclass_window(shell.target_pane, pane_edit_proc);
    textno_previous = subclass_window(shell.number_column, textno_edit_proc);
    scroll_previous = subclass_window(shell.scroll_bar, sent_scroll_proc);
}

std::intptr_t sent_scroll_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    // The scroll bar hands the focus on, so typing continues in the pane.
    if (msg == wm_setfocus) {
        set_focus(shell.current_pane);
        return 0;
    }
    return call_window_proc(scroll_previous, w, msg, wp, lp);
}

int clamp_selection(WindowHandle pane)
{
    if (view.view_rows == 0 || (pane != shell.source_pane && pane != shell.target_pane))
        return -1;
    int a, b;
    get_sel(pane, &a, &b);
    int off = row_offset(view.current_row, pane), end = off + row_length(view.current_row, pane);
    int na = a, nb = b;
    // The ends are swapped on purpose: the caret goes to the second one. In a sentence from 10 to
    // 30, a selection 5 to 15 becomes 15 to 10, with the caret at the sentence's start. At the
    // other side 25 to 40 becomes 25 to 30.
    if (a < off) {
        na = b;
        nb = off;
    }
    if (b > end) {
        na = a;
        nb = end;
    }
    if (na != a || nb != b)
        send_message(pane, em_set_sel, na, nb);
    return 1;
}

int sel_in_sentence(WindowHandle pane, int start, int end)
{
    // Returns 0 when both ends lie in the same sentence and 1 when they do not, so a true result
    // means the selection has to be clamped. The position just after the last character still
    // belongs to the sentence.
    for (int i = 0; i < view.view_rows; ++i) {
        int off = row_offset(i, pane), len = row_length(i, pane);
        if (start >= off && start <= off + len && end >= off && end <= off + len)
            return 0;
    }
    return 1;
}

bool caret_at_top(WindowHandle pane)
{
    int line = (int)send_message(pane, em_line_from_char, moving_end(pane), 0);
    // An empty line marks the border between sentences, so the first line below one is a top line
    // too.
    return line == 0 || line_empty(pane, line - 1);
}

bool caret_at_bottom(WindowHandle pane)
{
    int line = (int)send_message(pane, em_line_from_char, moving_end(pane), 0);
    // The last line of the pane, or one followed by an empty line. Since moving_end is used,
    // extending a selection is judged by the end that moves.
    return line + 1 >= send_message(pane, em_get_line_count, 0, 0) || line_empty(pane, line + 1);
}

bool caret_at_start(WindowHandle pane)
{
    int end = moving_end(pane);
    int n = read_text(pane);
    // A line feed just before the caret also counts as a start. The check against n keeps the
    // index within the text that was read.
    return end <= 0 || (end <= n && pane_text[end - 1] == '\n');
}

bool caret_at_end(WindowHandle pane)
{
    int end = moving_end(pane);
    int n = read_text(pane);
    // The length test comes first, so pane_text is not read beyond the text.
    return end + 1 >= n || pane_text[end] == '\r';
}

bool caret_at_start_nosel(WindowHandle pane)
{
    return !has_selection(pane) && caret_at_start(pane);
}

bool caret_at_end_nosel(WindowHandle pane) { return !has_selection(pane) && caret_at_end(pane); }

int paste_into_sentence(WindowHandle pane)
{
    static char clip[pane_text_capacity];
    int n = get_clipboard_text(clip, sizeof clip);
    if (n < 0 || view.view_rows == 0)
        return 1;
    std::string text;
    // Line breaks are dropped because they separate the sentences in the pane.
    for (int i = 0; clip[i]; ++i)
        if (clip[i] != '\r' && clip[i] != '\n')
            text += clip[i];
    int a, b;
    get_sel(pane, &a, &b);
    // Counts bytes after the replacement: a sentence of 500 with 20 selected takes 32 more (512)
    // but not 40 (520).
    int total = row_length(view.current_row, pane) - (b - a) + (int)text.size();
    if (total > 512) {
        warn_box("一文の最大文字数を超えるので貼り付けできません。");
        return -1;
    }
    // A replaced selection reaches the change notification as one change.
    send_message(pane, em_replace_sel, 0, (std::intptr_t)text.c_str());
    return 1;
}

// Enter follows the reading order: source, target of the same sentence, source of the next. With
// Shift it goes the other way, and from the source of sentence 1 it does not move.
int pane_enter_key(WindowHandle pane, int shift)
{
    bool source = pane == shell.source_pane;
    int row = view.current_row;
    if (view.view_rows == 0)
        return -1;
    if (source && !shift) {
        set_focus(shell.target_pane);
        send_message(shell.target_pane, em_set_sel, view.rows[row].toff, view.rows[row].toff);
    } else if (source) {
        if (current_sentence == 1)
            return 1;
        set_focus(shell.target_pane);
        go(current_sentence - 1);
    } else if (shift) {
        set_focus(shell.source_pane);
        send_message(shell.source_pane, em_set_sel, view.rows[row].soff, view.rows[row].soff);
    } else {
        set_focus(shell.source_pane);
        // Enter in the target of the last sentence appends a new one.
        if (current_sentence >= sentence_count) {
            set_current();
            int first = view.rows[0].sentence;
            // A full view has to start one sentence later to have room for the new one. With a
            // limit of 5 and sentences 3 to 7 shown, it restarts at 4 and ends with 8.
            bool full = view.view_rows >= shell.pane_sentence_limit;
            if (append_sentence() != 1 || set_edittext(full ? first + 1 : first) != 1)
                return -1;
            // Selects the row before the last, which holds the sentence just left; the go below
            // then steps to the new one.
            view.current_row = view.view_rows - 2 >= 0 ? view.view_rows - 2 : 0;
            current_sentence = view.rows[view.current_row].sentence;
            get_current();
            // The number of sentences has grown, so the scroll range must follow before go sets
            // the position.
            set_sent_scroll_range();
        }
        go(current_sentence + 1);
    }
    return 1;
}

std::intptr_t pane_edit_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    switch (msg) {
    case wm_keydown:
        clear_status_msg();
        return key_down(w, (int)wp, (int)lp);
    case wm_char:
        // A backspace at the start of the sentence is dropped, but with a selection it passes, as
        // it then removes just that text.
        if (wp == 8 && caret_at_start_nosel(w))
            return 0;
        // Tab and Enter were already handled as key presses and must not insert characters as
        // well. During a run no typing is accepted.
        if (wp == 9 || wp == 13 || wp == 10 || shell.run_active)
            return 0;
        return pass(w, msg, wp, lp);
    case wm_keyup:
        set_sent_scroll_pos();
        return pass(w, msg, wp, lp);
    case wm_mousemove: {
        if (wp != mk_lbutton)
            return pass(w, msg, wp, lp);
        int y = (int)((lp >> 16) & 0xFFFF), width, height;
        // The high bit marks a negative y, above the pane. Drags above or below it are swallowed,
        // so the edit control does not follow them out of the visible text.
        if (y & 0x8000)
            return 0;
        get_edit_rect(w, &width, &height);
        if (y >= height)
            return 0;
        pass(w, msg, wp, lp);
        int a, b;
        get_sel(w, &a, &b);
        if (sel_in_sentence(w, a, b))
            clamp_selection(w);
        return 0;
    }
    case wm_lbuttonup: {
        std::intptr_t r = pass(w, msg, wp, lp);
        // The release after a double-click leaves the selected word and the saved positions as
        // they are.
        if (pane_after_dblclk) {
            pane_after_dblclk = 0;
            return r;
        }
        // A drag ends inside the sentence it began in.
        get_sel(w, &last_sel_start, &last_sel_end);
        if (sel_in_sentence(w, last_sel_start, last_sel_end)) {
            clamp_selection(w);
            // Read again, because a later double-click needs the positions after clamping.
            get_sel(w, &last_sel_start, &last_sel_end);
        }
        clear_status_msg();
        caret_to_sentence(w);
        set_sent_scroll_pos();
        // During a run the selected sentences are left alone.
        if (!shell.run_active)
            clear_selection(1);
        shell.clamp_pending = 1;
        return r;
    }
    case wm_lbuttondblclk:
        pane_after_dblclk = 1;
        if (select_word(w))
            return 0;
        return pass(w, msg, wp, lp);
    case wm_paste:
        // The edit control never sees the paste, so line breaks and the length limit are always
        // dealt with in paste_into_sentence. During a run it is ignored.
        if (!shell.run_active)
            paste_into_sentence(w);
        return 0;
    }
    return pass(w, msg, wp, lp);
}

std::intptr_t textno_edit_proc(WindowHandle w, int msg, std::intptr_t wp, std::intptr_t lp)
{
    if (msg != wm_lbuttonup && msg != wm_lbuttondblclk)
        return call_window_proc(textno_previous, w, msg, wp, lp);
    // The control handles the click first, so that its caret is on the clicked line when
    // em_line_from_char asks for it with -1.
    std::intptr_t r = call_window_proc(textno_previous, w, msg, wp, lp);
    if (msg == wm_lbuttonup && textno_after_dblclk) {
        textno_after_dblclk = 0;
        return r;
    }
    if (shell.run_active)
        return r;
    int line = (int)send_message(w, em_line_from_char, -1, 0);
    int row = line_to_sentence(line);
    if (row >= 0) {
        int n = view.rows[row].sentence;
        if (msg == wm_lbuttondblclk) {
            // A double-click selects this sentence alone and marks a run as active; update_toolbar
            // then shows the new state.
            textno_after_dblclk = 1;
            clear_selection(0);
            select_sentence(n);
            shell.run_mode = 1;
            shell.run_active = 1;
            update_toolbar();
        } else if ((wp & mk_shift) && !(wp & mk_control) && selection.active) {
            // The range may run either way: anchor 7 and a click on 3 select 3 to 7. Sentences
            // selected before stay selected.
            int from = selection.anchor < n ? selection.anchor : n;
            int to = selection.anchor < n ? n : selection.anchor;
            for (int i = from; i <= to; ++i)
                select_sentence(i);
        } else if ((wp & mk_control) && !(wp & mk_shift)) {
            // Control toggles this sentence and leaves the others as they are.
            if (is_selected(n))
                unselect_sentence(n);
            else
                select_sentence(n);
        } else {
            clear_selection(0);
            select_sentence(n);
        }
        set_textno_area();
        sync_pane_scroll(shell.source_pane);
    }
    // The click took place in the number column, so the focus is given back to the pane being
    // edited.
    set_focus(shell.current_pane);
    return r;
}
