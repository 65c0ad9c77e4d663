/*
 * Searches the document's sentences for a text and selects the hit in the pane that holds it. The
 * dialog procedure fills find_state, which it shares with the search functions, and calls
 * find_next to pick a direction. find_forward and find_backward turn the pane's caret into a
 * position within the current sentence, search the rest of that sentence, then go on sentence by
 * sentence to the end or the start of the document, without wrapping round. They match through
 * mbs_find and mbs_rfind and leave showing the hit to found.
 */
#include "app/find_text.h"

#include "app/editor_view.h"
#include "app/sentence_cache.h"
#include "app/shell.h"
#include "core/bytes.h"
#include "platform/message_box.h"

#include <cstring>
#include <string>

FindState find_state;

namespace {

bool lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// The exact comparison comes first; the case-folding one runs only when that fails and match_case
// is off. Both stop at the end of text.
bool matches_at(const char *text, const char *pattern, int at, int match_case)
{
    int n = (int)std::strlen(pattern);
    if (std::strncmp(text + at, pattern, n) == 0)
        return true;
    return !match_case && mbs_icmp(text + at, pattern, n) == 0;
}

// The start of the character holding byte i of text.
int char_start(const char *text, int i)
{
    // Walks from the beginning because a trail byte can look like a lead byte or a letter. With a
    // one-byte character followed by a two-byte one, i = 2 gives 1, since the second character
    // covers bytes 1 and 2.
    int at = 0;
    while (at < i) {
        int w = is_sjis_lead((unsigned char)text[at]) && text[at + 1] ? 2 : 1;
        if (at + w > i)
            break;
        at += w;
    }
    return at;
}

// A text of sentence n: source or target, "" when none (a copy: the
// accessors share one buffer).
std::string sentence_text(int n, bool source)
{
    const char *t = source ? get_sent_stext(n) : get_sent_ttext(n);
    return t ? t : "";
}

int found(int n, bool source, int pos, int focus)
{
    // A failed goto_sentence is forgiven when n is the current sentence already.
    if (goto_sentence(n) != 1 && n != current_sentence)
        return -2;
    // Looked up after the move, which may change the sentences in the view.
    int row = view_row_of(n);
    if (row < 0)
        return -2;
    WindowHandle pane = source ? shell.source_pane : shell.target_pane;
    // pos counts from the start of the sentence, the pane from the start of its whole text: row
    // offset 40 and pos 6 select from 46.
    int at = row_offset(row, pane) + pos;
    send_message(pane, em_set_sel, at, at + (int)std::strlen(find_state.text));
    send_message(pane, em_scroll_caret, 0, 0);
    if (focus)
        set_focus(pane);
    set_current_pane(pane);
    return 1;
}

std::intptr_t find_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        // The limit of 125 leaves room for the terminator in find_state.text.
        send_dlg_item_message(d, 1152, em_limit_text, find_text_capacity - 1, 0);
        set_dlg_item_text(d, 1152, find_state.text);
        check_radio_button(d, 1056, 1057, find_state.down ? 1057 : 1056);
        send_dlg_item_message(d, 1041, bm_set_check, find_state.match_case, 0);
        return 1;
    }
    if (msg == wm_destroy) {
        // Forgets the window, so that open_find_dialog creates a new one instead of focusing a
        // destroyed one.
        find_state.dialog = 0;
        return 0;
    }
    if (msg != wm_command)
        return 0;
    int id = (int)(wp & 0xFFFF);
    if (id == id_ok) {
        get_dlg_item_text(d, 1152, find_state.text, sizeof find_state.text);
        find_state.down = is_dlg_button_checked(d, 1057);
        find_state.match_case = is_dlg_button_checked(d, 1041);
        // With focus 0 found does not give the pane the focus, and the dialog stays open for
        // another search.
        find_next(shell.current_pane, 0);
        return 1;
    }
    if (id == id_cancel) {
        find_state.dialog = 0;
        destroy_window(d);
        return 1;
    }
    return 0;
}

}  // namespace

void find_reset()
{
    if (find_state.dialog)
        destroy_window(find_state.dialog);
    // This clears used too, so find_next does nothing until open_find_dialog has set the defaults
    // again.
    find_state = FindState{};
}

int mbs_icmp(const char *text, const char *pattern, int n)
{
    for (int i = 0; i < n;) {
        unsigned char t = (unsigned char)text[i], p = (unsigned char)pattern[i];
        if (!t)
            return 1;
        if (is_sjis_lead(t) && text[i + 1]) {
            // Two-byte characters must be equal byte for byte, since a trail byte can have the
            // value of an ASCII letter. One that n cuts in half is a mismatch.
            if (i + 1 >= n || text[i] != pattern[i] || text[i + 1] != pattern[i + 1])
                return 1;
            i += 2;
            continue;
        }
        // Upper and lower case ASCII letters lie 32 apart: 'a' is 97, 'A' is 65.
        if (t != p && !(lower(t) && t - 32 == p) && !(upper(t) && t + 32 == p))
            return 1;
        ++i;
    }
    return 0;
}

int mbs_find(const char *text, const char *pattern, int match_case)
{
    if (!text || !pattern || !pattern[0])
        return -1;
    for (int at = 0; text[at];) {
        if (matches_at(text, pattern, at, match_case))
            return at;
        // Steps by whole characters, so that no hit begins on a trail byte: ア is 83 41 in
        // Shift-JIS, and a search for "A" (41) must pass over it.
        at += is_sjis_lead((unsigned char)text[at]) && text[at + 1] ? 2 : 1;
    }
    return -1;
}

int mbs_rfind(const char *text, const char *pattern, int match_case, int start)
{
    if (!text || !pattern || !pattern[0])
        return -1;
    int len = (int)std::strlen(text);
    // An empty text makes start -1 or leaves it negative, and the loop does not run.
    if (start >= len)
        start = len - 1;
    for (int i = start; i >= 0; --i) {
        int at = char_start(text, i);
        if (matches_at(text, pattern, at, match_case))
            return at;
        // i drops to the first byte of this character, so the loop's --i lands on the last byte of
        // the one before.
        i = at;
    }
    return -1;
}

WindowHandle open_find_dialog(WindowHandle owner)
{
    if (!find_state.used) {
        find_state.text[0] = '\0';
        find_state.down = 1;
        find_state.match_case = 0;
        find_state.used = 1;
    }
    if (find_state.dialog) {
        set_focus(find_state.dialog);
        return find_state.dialog;
    }
    find_state.dialog = create_dialog(find_dialog_id, owner, find_dlg_proc, 0);
    return find_state.dialog;
}

int find_next(WindowHandle pane, int focus)
{
    if (!find_state.used || !find_state.text[0])
        return 1;
    set_wait_cursor();
    int r = find_state.down ? find_forward(pane, find_state.match_case, focus)
                            : find_backward(pane, find_state.match_case, focus);
    set_arrow_cursor();
    return r;
}

int find_forward(WindowHandle pane, int match_case, int focus)
{
    if (view.view_rows == 0)
        return -1;
    int a, b;
    send_message(pane, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
    set_current();
    bool from_source = pane == shell.source_pane;
    // A selection is usually the last hit, so the search starts one byte after its beginning.
    // Selection 10 to 13 with row offset 4 gives 7, while the hit itself is at 6.
    int start = a + (a != b ? 1 : 0) - row_offset(view.current_row, pane);
    int n = current_sentence;
    const char *pat = find_state.text;
    std::string s = sentence_text(n, true), t = sentence_text(n, false);
    int at = -1;
    bool source = false;
    if (from_source && start >= 0 && start < (int)s.size()) {
        at = mbs_find(s.c_str() + start, pat, match_case);
        if (at >= 0) {
            at += start;
            source = true;
        }
    }
    if (at < 0) {
        // From the source pane the whole target text is still ahead; from the target pane only the
        // part after the caret is, and the sentence's source text is not searched.
        int from = from_source ? 0 : start;
        if (from >= 0 && from < (int)t.size()) {
            at = mbs_find(t.c_str() + from, pat, match_case);
            if (at >= 0)
                at += from;
        }
    }
    // n advances only while nothing is found, so after a hit it still names the sentence of the
    // hit.
    while (at < 0 && ++n <= sentence_count) {
        s = sentence_text(n, true);
        at = mbs_find(s.c_str(), pat, match_case);
        source = at >= 0;
        if (at < 0) {
            t = sentence_text(n, false);
            at = mbs_find(t.c_str(), pat, match_case);
        }
    }
    if (at < 0) {
        warn_box("検索は終了しました。");
        return 1;
    }
    if (found(n, source, at, focus) != 1) {
        warn_box("検索エラー");
        return -1;
    }
    return 1;
}

int find_backward(WindowHandle pane, int match_case, int focus)
{
    if (view.view_rows == 0)
        return -1;
    int a, b;
    send_message(pane, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
    set_current();
    bool from_target = pane == shell.target_pane;
    // With a selection the search starts one byte before it: selection 10 to 13 with row offset 4
    // gives 5. A result of -1 fails the range checks below and leads to the text before.
    int start = a - (a != b ? 1 : 0) - row_offset(view.current_row, pane);
    int n = current_sentence;
    const char *pat = find_state.text;
    std::string s = sentence_text(n, true), t = sentence_text(n, false);
    int at = -1;
    bool source = true;
    if (from_target && start >= 0 && start < (int)t.size()) {
        at = mbs_rfind(t.c_str(), pat, match_case, start);
        source = false;
    }
    if (at < 0) {
        source = true;
        // From the target pane the whole source text lies behind the caret, so it is searched from
        // its last byte.
        int from = from_target ? (int)s.size() - 1 : start;
        if (from >= 0 && from < (int)s.size())
            at = mbs_rfind(s.c_str(), pat, match_case, from);
    }
    while (at < 0 && --n >= 1) {
        t = sentence_text(n, false);
        at = mbs_rfind(t.c_str(), pat, match_case, (int)t.size() - 1);
        source = at < 0;
        if (at < 0) {
            s = sentence_text(n, true);
            at = mbs_rfind(s.c_str(), pat, match_case, (int)s.size() - 1);
        }
    }
    if (at < 0) {
        warn_box("検索は終了しました。");
        return 1;
    }
    return found(n, source, at, focus) == 1 ? 1 : -1;
}
