/*
 * Keeps two edit panes showing the same run of sentences, source in one and target in the other,
 * each pair starting on the same line. set_edittext builds both texts and the row table; later
 * calls find a sentence through the byte offsets and lengths in view.rows, so a change to pane
 * text has to be matched there. A user's edit arrives in pane_text_changed, goes to the cache,
 * shifts the later rows and ends in align_panes, which evens out the fill lines. Text replaced
 * from here raises the same notification, and flags in view tell it how to treat each case.
 */
#include "app/editor_view.h"

#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/shell.h"
#include "core/bytes.h"
#include "platform/message_box.h"

#include <cstdio>
#include <cstring>
#include <string>

EditorView view;

namespace {

// Static because each is about 21 KB. pane_read is refilled by later notifications, so its content
// must not be relied on after a call that changes a pane.
char source_buf[pane_text_capacity];
char target_buf[pane_text_capacity];
char pane_read[pane_text_capacity + 8];

bool is_source(WindowHandle pane) { return pane == shell.source_pane; }

// These three return references, so the same code can read and write either side; passing !source
// reaches the other side of the same row.
int &offset_of(ViewEntry &e, bool source) { return source ? e.soff : e.toff; }
int &length_of(ViewEntry &e, bool source) { return source ? e.slen : e.tlen; }
int &fill_of(ViewEntry &e, bool source) { return source ? e.sfill : e.tfill; }

// Moves the given side's offsets of the rows after row by delta.
void shift_after(int row, bool source, int delta)
{
    // Starts at row + 1 because the changed row keeps its own start. If its text grows from 10 to
    // 13 bytes, each later offset on that side moves by 3, while the other pane's offsets stay.
    for (int i = row + 1; i < view.view_rows; ++i)
        offset_of(view.rows[i], source) += delta;
}

void set_sel(WindowHandle pane, int a, int b) { send_message(pane, em_set_sel, a, b); }
void scroll_caret(WindowHandle pane) { send_message(pane, em_scroll_caret, 0, 0); }

int line_of(WindowHandle pane, int offset)
{
    return (int)send_message(pane, em_line_from_char, offset, 0);
}

int line_count(WindowHandle pane) { return (int)send_message(pane, em_get_line_count, 0, 0); }

// The line on which row + 1 starts in pane (for the last row: the pane's
// line count).
int next_row_line(int row, WindowHandle pane)
{
    // While the last block ends in its breaks, the line count is one more than the line a further
    // row would start on. Both panes carry the same extra one, and align_panes uses only the
    // difference.
    if (row + 1 >= view.view_rows)
        return line_count(pane);
    return line_of(pane, offset_of(view.rows[row + 1], is_source(pane)));
}

// Lines that text wraps to in a pane.
int wrapped_lines(const char *text)
{
    // The work pane does the wrapping, so the count holds for the visible panes only while it
    // wraps at the same width as they do.
    set_window_text(shell.work_pane, text);
    int n = line_count(shell.work_pane);
    return n < 1 ? 1 : n;
}

// Appends text to buf (length *n); false when the pane would pass its
// capacity.
bool append(char *buf, int *n, const char *text, int len)
{
    // One byte is kept for the terminator, so a pane text has at most 20999 bytes. On refusal buf
    // and *n stay as they were.
    if (*n + len > pane_text_capacity - 1)
        return false;
    std::memcpy(buf + *n, text, len);
    *n += len;
    buf[*n] = '\0';
    return true;
}

bool append_breaks(char *buf, int *n, int count)
{
    for (int i = 0; i < count; ++i)
        if (!append(buf, n, pane_break, pane_break_len))
            return false;
    return true;
}

// The sentence's text in a pane from offset up to its line's end, never
// cutting a double-byte character: its length.
int text_at(const char *t, int len, int offset)
{
    int i = offset;
    // Stepping by two over a lead byte keeps its second byte from being looked at as a character
    // of its own. A lead byte in the last position counts as one byte, so i never passes len.
    while (i < len && t[i] != '\r') {
        if (is_sjis_lead((unsigned char)t[i]) && i + 1 < len)
            i += 2;
        else
            ++i;
    }
    return i - offset;
}

// Inserts (count > 0) or removes (count < 0) fill lines after row's text
// in one pane; the pane's change notification for it is skipped.
void change_fill(int row, bool source, int count)
{
    if (count == 0)
        return;
    ViewEntry &e = view.rows[row];
    WindowHandle pane = source ? shell.source_pane : shell.target_pane;
    // Fill goes directly after the text, ahead of the block's fixed breaks; all breaks are alike,
    // so only their number matters. For removal the loop adds nothing: count -2 selects at to at +
    // 4 and replaces it with the empty string.
    int at = offset_of(e, source) + length_of(e, source);
    std::string breaks;
    for (int i = 0; i < count; ++i)
        breaks += pane_break;
    set_sel(pane, at, count > 0 ? at : at - count * pane_break_len);
    // Has to be set before the replacement: the notification would otherwise read the pane while
    // the later rows' offsets are still the old ones.
    view.skip_next_change = 1;
    send_message(pane, em_replace_sel, 0, (std::intptr_t)breaks.c_str());
    fill_of(e, source) += count;
    shift_after(row, source, count * pane_break_len);
}

// The last byte of row's block in the source pane.
int block_end(const ViewEntry &e)
{
    // With soff 100, slen 20 and one fill line this is 100 + 20 + 2 + 4 - 1 = 125, and the next
    // row starts at 126. A caret placed here is on the block's last line, which is what the
    // scrolling code needs.
    return e.soff + e.slen + pane_break_len * e.sfill + block_extra - 1;
}

// Changes the row and current_sentence together so that they cannot disagree. Calling set_current
// for the sentence being left and get_current for the new one is up to the caller.
void make_row_current(int row)
{
    view.current_row = row;
    current_sentence = view.rows[row].sentence;
}

}  // namespace

void view_reset()
{
    // This also sets view_rows to 0, and with no rows the editing, moving and reloading functions
    // return early until set_edittext has filled the view.
    view = EditorView{};
    current_sentence = 1;
}

WindowHandle other_pane(WindowHandle pane)
{
    return is_source(pane) ? shell.target_pane : shell.source_pane;
}

int row_offset(int row, WindowHandle pane) { return offset_of(view.rows[row], is_source(pane)); }

int row_length(int row, WindowHandle pane) { return length_of(view.rows[row], is_source(pane)); }

int view_row_of(int n)
{
    for (int i = 0; i < view.view_rows; ++i)
        if (view.rows[i].sentence == n)
            return i;
    return -1;
}

int set_edittext(int first)
{
    int sn = 0, tn = 0, soff = 0, toff = 0, rows = 0;
    source_buf[0] = target_buf[0] = '\0';
    // The rows are built aside and copied to view.rows after the loop, so a text that does not fit
    // returns -1 with the view and both panes untouched.
    ViewEntry built[view_row_capacity];
    // The window ends at the shell's limit, at the 40 rows of the table or at the last sentence,
    // whichever comes first. With first 95, a limit of 20 and 100 sentences, six rows are built.
    for (int i = 0;
         i < shell.pane_sentence_limit && i < view_row_capacity && first + i <= sentence_count;
         ++i) {
        ViewEntry &e = built[i];
        e = ViewEntry{first + i, 0, 0, 0, 0, soff, toff};
        // A null text is shown as an empty one and counts as one line without asking the work
        // pane.
        int sl = 1, tl = 1;
        const char *s = get_sent_stext(e.sentence);
        std::string text = s ? s : "";
        if (!append(source_buf, &sn, text.data(), (int)text.size()) ||
            !append_breaks(source_buf, &sn, 2))
            return -1;
        e.slen = (int)text.size();
        if (s)
            sl = wrapped_lines(text.c_str());
        const char *t = get_sent_ttext(e.sentence);
        text = t ? t : "";
        if (!append(target_buf, &tn, text.data(), (int)text.size()) ||
            !append_breaks(target_buf, &tn, 2))
            return -1;
        e.tlen = (int)text.size();
        if (t)
            tl = wrapped_lines(text.c_str());
        // The side with fewer lines gets the difference as fill. If the source wraps to 3 lines
        // and the target to 1, two breaks are added to the target and tfill becomes 2, so the next
        // row starts level in both panes.
        if (sl > tl) {
            if (!append_breaks(target_buf, &tn, sl - tl))
                return -1;
            e.tfill = sl - tl;
        } else if (tl > sl) {
            if (!append_breaks(source_buf, &sn, tl - sl))
                return -1;
            e.sfill = tl - sl;
        }
        // Taken after the fill has been appended, so these are the next row's starting offsets.
        soff = sn;
        toff = tn;
        rows = i + 1;
    }
    std::memcpy(view.rows, built, sizeof(ViewEntry) * rows);
    view.view_rows = rows;
    set_window_text(shell.source_pane, source_buf);
    set_window_text(shell.target_pane, target_buf);
    view.current_row = 0;
    if (rows == 0)
        return -1;
    make_row_current(0);
    set_sel(shell.source_pane, view.rows[0].soff, view.rows[0].soff);
    set_sel(shell.target_pane, view.rows[0].toff, view.rows[0].toff);
    set_textno_area();
    return get_current() == 1 ? 1 : -1;
}

int set_textno_area()
{
    static char column[textno_capacity];
    int n = 0, lines = 0;
    column[0] = '\0';
    auto add = [&](const char *piece) {
        int l = (int)std::strlen(piece);
        // Leaves room for the terminator, which is copied along with the piece. A piece that does
        // not fit is left out whole, and over then stops further output.
        if (n + l >= textno_capacity)
            return false;
        std::memcpy(column + n, piece, l + 1);
        n += l;
        ++lines;
        return true;
    };
    bool over = false;
    for (int i = 0; i < view.view_rows && !over; ++i) {
        int at = line_of(shell.source_pane, view.rows[i].soff);
        while (lines < at && !over)
            over = !add(pane_break);
        char num[16];
        std::snprintf(num, sizeof num, is_selected(view.rows[i].sentence) ? "%5d*%s" : "%5d%s",
                      view.rows[i].sentence, pane_break);
        over = over || !add(num);
    }
    int total = line_count(shell.source_pane);
    // Gives the column as many lines as the source pane so that both can scroll to the same first
    // line; total lines need total - 1 breaks.
    while (!over && lines < total - 1)
        over = !add(pane_break);
    if (over)
        warn_box("textno_area over");
    set_window_text(shell.number_column, column);
    view.textno_first_line = 0;
    return 1;
}

// The edit is taken to belong to view.current_row, whatever the caret position, so the row being
// typed in has to be made current beforehand, as caret_to_sentence does.
int pane_text_changed(WindowHandle pane)
{
    // Good for one notification only; change_fill sets it anew before each replacement.
    if (view.skip_next_change) {
        view.skip_next_change = 0;
        return 1;
    }
    if (view.view_rows == 0)
        return -1;
    bool source = is_source(pane);
    ViewEntry &e = view.rows[view.current_row];
    int len = get_window_text(pane, pane_read, sizeof pane_read);
    // A reported length that does not fit the buffer gives way to the length of what was really
    // read.
    if (len >= (int)sizeof pane_read)
        len = (int)std::strlen(pane_read);
    int sel_start = 0, sel_end = 0;
    send_message(pane, em_get_sel, (std::intptr_t)&sel_start, (std::intptr_t)&sel_end);
    int off = offset_of(e, source);
    if (len <= off) {
        if (!source)
            warn_box("tidx >= len");
        return -1;
    }
    int new_len = text_at(pane_read, len, off);
    char cached[514];
    if ((source ? cget_stext(cached, 513) : cget_ttext(cached, 513)) != 1) {
        if (!source)
            warn_box("cget_ttext ERROR");
        return -1;
    }
    // The new text is selected and replaced by the cached one. That raises a notification of its
    // own, which finds the text equal to the cache and returns. The row's length and the later
    // offsets have not been changed yet, so they fit the pane again.
    if (new_len > 512) {
        warn_box("一文の最大文字数を超えるので挿入できません。");
        set_sel(pane, off, off + new_len);
        view.restoring_text = 1;
        send_message(pane, em_replace_sel, 0, (std::intptr_t)cached);
        view.restoring_text = 0;
        return 1;
    }
    std::string text(pane_read + off, new_len);
    // Ends here before the undo state or doc_modified is touched; the replacements made by
    // reload_sentence count on this.
    if (text == cached)
        return 1;
    // Must precede the cset call, which overwrites the text that undo is to bring back.
    if (!view.restoring_text)
        save_undo();
    if (!view.reload_in_progress &&
        (source ? cset_stext(text.c_str()) : cset_ttext(text.c_str())) != 1) {
        warn_box(source ? "cset_stext error" : "cset_ttext ERROR");
        return -1;
    }
    int old_len = length_of(e, source);
    length_of(e, source) = new_len;
    if (new_len == old_len) {
        doc_modified = 1;
        return 1;
    }
    shift_after(view.current_row, source, new_len - old_len);
    align_panes(view.current_row);
    // align_panes leaves both carets at the row's start, so the caret returns to the position read
    // before the alignment.
    set_sel(pane, sel_end, sel_end);
    doc_modified = 1;
    return 1;
}

int align_panes(int row)
{
    if (row < 0 || row >= view.view_rows)
        return 1;
    // Both lines are read before any fill changes, so at most one of the two passes below finds a
    // positive d.
    int s = next_row_line(row, shell.source_pane);
    int t = next_row_line(row, shell.target_pane);
    ViewEntry &e = view.rows[row];
    for (bool source : {true, false}) {
        int d = source ? s - t : t - s;
        if (d <= 0)
            continue;
        int p = fill_of(e, source);
        if (p >= d) {
            change_fill(row, source, -d);
        } else {
            change_fill(row, source, -p);
            change_fill(row, !source, d - p);
        }
    }
    // Changed fill moves the later rows to other lines, so the numbers have to be placed again.
    if (s != t)
        set_textno_area();
    // Read after change_fill has updated sfill. The caret goes to the block's end first to scroll
    // it into view, then back to the row's start.
    int end = block_end(e);
    set_sel(shell.source_pane, end, end);
    scroll_caret(shell.source_pane);
    sync_pane_scroll(shell.source_pane);
    set_sel(shell.source_pane, e.soff, e.soff);
    set_sel(shell.target_pane, e.toff, e.toff);
    return 1;
}

int reload_sentence(int target_only)
{
    if (view.view_rows == 0)
        return -1;
    // Keeps pane_text_changed from saving an undo state while the cached texts are put back. The
    // error return in the loop has to clear it too, or later edits would save none.
    view.restoring_text = 1;
    ViewEntry &e = view.rows[view.current_row];
    char text[514];
    for (bool source : {true, false}) {
        if (source && target_only)
            continue;
        if ((source ? cget_stext(text, 513) : cget_ttext(text, 513)) != 1) {
            view.restoring_text = 0;
            return -1;
        }
        WindowHandle pane = source ? shell.source_pane : shell.target_pane;
        int off = offset_of(e, source), old = length_of(e, source);
        set_sel(pane, off, off + old);
        // A replaced selection reaches the pane's change notification as one
        // change, which finds the cached text and changes nothing.
        view.reload_in_progress = 1;
        send_message(pane, em_replace_sel, 0, (std::intptr_t)text);
        view.reload_in_progress = 0;
        int n = (int)std::strlen(text);
        // The notification leaves the row table alone because the text matches the cache, so the
        // length and the later offsets are brought up to date here.
        length_of(e, source) = n;
        shift_after(view.current_row, source, n - old);
    }
    align_panes(view.current_row);
    set_sel(shell.source_pane, e.soff, e.soff);
    set_sel(shell.target_pane, e.toff, e.toff);
    view.restoring_text = 0;
    return 1;
}

int set_sent_scroll_range()
{
    // Positions count from 0: five sentences give the range 0 to 4. Below two sentences no range
    // is sent, and set_sent_scroll_pos keeps the position at 0.
    if (sentence_count >= 2)
        send_message(shell.scroll_bar, sbm_set_range, 0, sentence_count - 1);
    return 1;
}

int set_sent_scroll_pos()
{
    int pos = sentence_count < 2 || view.view_rows == 0 ? 0 : current_sentence - 1;
    send_message(shell.scroll_bar, sbm_set_pos, pos, 0);
    return 1;
}

int move_sentence(int code_pos)
{
    int code = code_pos & 0xFFFF, pos = (code_pos >> 16) & 0xFFFF;
    int cur = current_sentence;
    switch (code) {
    case 0:
    case 2:
        return cur > 1 ? goto_sentence(cur - 1) : 1;
    case 1:
    case 3:
        return cur < sentence_count ? goto_sentence(cur + 1) : 1;
    case 4:
        // The thumb position counts from 0 and sentences from 1, so position 4 means sentence 5;
        // with only 3 sentences it is held to 3.
        return goto_sentence(pos + 1 < sentence_count ? pos + 1 : sentence_count);
    case 6:
        return goto_sentence(1);
    case 7:
        return goto_sentence(sentence_count);
    }
    return 1;
}

int goto_sentence(int n)
{
    if (view.view_rows == 0 || n < 1 || n > sentence_count)
        return -1;
    if (n == current_sentence)
        return 1;
    bool forward = n > current_sentence;
    // Has to run while current_sentence still names the sentence being left, since set_edittext
    // below makes its first row current.
    set_current();
    int row = view_row_of(n);
    if (row < 0) {
        int limit = shell.pane_sentence_limit;
        // Leaves context on the side the user comes from. With a limit of 30, going forward to
        // sentence 50 loads from 30, and going back to it loads from 40. Near the start, first is
        // held to 1.
        int first = forward ? n - (limit - 10 > 0 ? limit - 10 : 0) : n - 10;
        if (first < 1)
            first = 1;
        if (set_edittext(first) != 1)
            return -1;
        // Starts from the bottom of the new text, so the caret scroll below reaches the row
        // upwards, as when moving back without a reload.
        if (!forward)
            send_message(shell.source_pane, em_line_scroll, 0, line_count(shell.source_pane));
        row = view_row_of(n);
        if (row < 0)
            return -1;
    }
    ViewEntry &e = view.rows[row];
    if (forward) {
        // Showing the block's end first and its start second brings the whole block into view
        // where it fits; a taller one ends with its start visible.
        int end = block_end(e);
        set_sel(shell.source_pane, end, end);
        scroll_caret(shell.source_pane);
        set_sel(shell.source_pane, e.soff, e.soff);
        scroll_caret(shell.source_pane);
        set_sel(shell.target_pane, e.toff, e.toff);
        sync_pane_scroll(shell.source_pane);
    } else {
        set_sel(shell.source_pane, e.soff, e.soff);
        scroll_caret(shell.source_pane);
        sync_pane_scroll(shell.source_pane);
        set_sel(shell.target_pane, e.toff, e.toff);
    }
    set_current();
    make_row_current(row);
    int r = get_current();
    set_sent_scroll_pos();
    return r == 1 ? 1 : -1;
}

int caret_to_sentence(WindowHandle pane)
{
    if (view.view_rows == 0)
        return -1;
    bool source = is_source(pane);
    int a = 0, b = 0;
    send_message(pane, em_get_sel, (std::intptr_t)&a, (std::intptr_t)&b);
    // The end of the selection decides: the last row starting at or before it is taken, so a caret
    // in a row's breaks or fill belongs to that row.
    int row = 0;
    while (row + 1 < view.view_rows && offset_of(view.rows[row + 1], source) <= b)
        ++row;
    ViewEntry &e = view.rows[row];
    int text_end = offset_of(e, source) + length_of(e, source);
    // Keeps the caret out of the breaks and fill lines. With a text from 100 to 120, a caret at
    // 123 goes back to 120; a selection starting inside the text is only shortened.
    if (b > text_end) {
        b = text_end;
        if (a > text_end)
            a = text_end;
        set_sel(pane, a, b);
    }
    if (row != view.current_row) {
        set_current();
        make_row_current(row);
        get_current();
        WindowHandle other = other_pane(pane);
        int o = offset_of(e, !source);
        set_sel(other, o, o);
        sync_pane_scroll(pane);
    }
    return 1;
}

void sync_pane_scroll(WindowHandle pane)
{
    int first = (int)send_message(pane, em_get_first_visible_line, 0, 0);
    send_message(shell.number_column, em_line_scroll, 0, first - view.textno_first_line);
    view.textno_first_line = first;
    WindowHandle other = other_pane(pane);
    int theirs = (int)send_message(other, em_get_first_visible_line, 0, 0);
    if (theirs != first)
        send_message(other, em_line_scroll, 0, first - theirs);
    invalidate(shell.number_column);
    invalidate(other);
}

void refill_view()
{
    if (view.view_rows == 0)
        return;
    // Remembered because set_edittext makes the first row current. If a smaller window no longer
    // holds this sentence, goto_sentence loads one that does.
    int cur = current_sentence;
    set_current();
    if (set_edittext(view.rows[0].sentence) == 1)
        goto_sentence(cur);
}
