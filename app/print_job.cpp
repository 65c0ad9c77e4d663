/*
 * Prints a range of stored sentences, either source with translation or one of the two alone.
 * print_cmd runs a job: the dialog settles printer, range and layout, then print_document fetches
 * sentence after sentence into one buffer and hands each to print_sentence. That gathers the text
 * in pending buffers, has need_new_page check the room left, and draws through print_lines, which
 * takes its line lengths from fit_print_line. All steps share print_state, so device context and
 * metrics must be set before the geometry, and the geometry before any text. free_print_setup ends
 * a run but leaves the saved printer choice.
 */
#include "app/print_job.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "app/sentence_cache.h"
#include "app/sentence_store.h"
#include "app/shell.h"
#include "core/bytes.h"
#include "platform/message_box.h"

// The abort procedure and the dialog procedures get no job argument, so they reach the running job
// through this one object.
PrintState print_state;

namespace {

const char print_failed_caption[] = "印刷失敗";
const char print_go_on_caption[] = "印刷継続";
const char printer_state_message[] = "プリンタの状態を確認してください。(%ld)";

struct LayoutTexts {
    const char *title;
    const char *label;
};
// Indexed by the layout number: the two bilingual layouts come first, then source only, then
// translation only.
const LayoutTexts layout_texts[4] = {
    {"英日対訳リスト", "対訳ファイル"},
    {"英日対訳リスト", "対訳ファイル"},
    {"原文リスト", "ファイル"},
    {"訳文リスト", "ファイル"},
};

// Characters that never begin a line, two bytes each.
const char no_line_start[] = "ー－、。）ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ";
const char no_line_end[] = "（";

// Bytes of the character at i of a text of n bytes.
int char_len(const char *t, int n, int i)
{
    // A lead byte that is the last byte of the text counts as a character of its own, so a cut-off
    // pair is not read past n.
    return is_sjis_lead((unsigned char)t[i]) && i + 1 < n ? 2 : 1;
}

// The first byte of the character that holds byte a.
int char_start(const char *t, int n, int a)
{
    // The walk starts at byte 0 because a trail byte can have the value of a lead byte or of
    // ASCII; looking at byte a alone cannot tell. a must lie in 0 to n - 1.
    int i = 0;
    for (;;) {
        int l = char_len(t, n, i);
        if (i + l > a)
            return i;
        i += l;
    }
}

int in_pairs(const char *list, const char *c)
{
    // Compares whole pairs, so the second byte of one entry and the first of the next cannot match
    // together. c needs two readable bytes.
    for (const char *p = list; p[0] && p[1]; p += 2)
        if (p[0] == c[0] && p[1] == c[1])
            return 1;
    return 0;
}

int measure(const char *text, int n, int *width)
{
    return get_print_text_extent(print_state.dc, text, n, width) > 0;
}

int fit_failed()
{
    // The -1 keeps a failed measurement apart from 0, which fit_print_line uses for nothing fits.
    print_error("ファイルのテキストを確認してください。(%ld)", print_last_error());
    return -1;
}

// The last break point at or before byte lim - 1, or -1.
int find_break(const char *t, int n, int lim)
{
    // lim is a count of bytes, and the result is the index of the line's last byte, so callers
    // print result + 1 bytes.
    int a = lim - 1;
    if (a < 0)
        return -1;
    // A character cut by the limit is stepped over.
    int s = char_start(t, n, a);
    // With a two-byte character at bytes 4 and 5 and lim 5, a is 4 and the character would end at
    // 6, so the search starts from byte 3.
    if (s + char_len(t, n, s) > lim)
        a = s - 1;
    while (a >= 0) {
        s = char_start(t, n, a);
        unsigned char c = (unsigned char)t[a];
        if (s == a - 1) {
            // The last byte of a double-byte character.
            int next = a + 1;
            int ends_badly = in_pairs(no_line_end, t + s);
            // The following character matters only if it is a full pair inside the text; at the
            // end of the text nothing can begin the next line badly.
            int next_badly =
                next + 1 < n && char_len(t, n, next) == 2 && in_pairs(no_line_start, t + next);
            if (!ends_badly && !next_badly)
                return a;
        } else if (c < 0x80) {
            // The test for c comes first because strchr also finds the terminating zero, which
            // would make a NUL byte a break point.
            if (c && std::strchr(" ),-._", c))
                return a;
            // Breaks before an opening parenthesis, so that it moves to the next line with its
            // contents; a run of them is not split here.
            if (a + 1 < n && t[a + 1] == '(' && c != '(')
                return a;
        } else {
            return a;  // a single-byte kana
        }
        // Steps to the last byte of the preceding character, so a again ends a character on the
        // next round.
        a = s - 1;
    }
    return -1;
}

}  // namespace

void print_error(const char *format, long code)
{
    // A job the person stopped fails quietly.
    if (print_state.cancelled)
        return;
    char text[256];
    // The format must take exactly one long, such as %ld.
    std::snprintf(text, sizeof text, format, code);
    message_box(print_failed_caption, text, box_ok);
}

int fit_print_line(const char *text, int n)
{
    // Returns how many bytes of the text go on one line: n when all of it fits, 0 when nothing
    // does or n is not positive, -1 when measuring failed, which has then been reported.
    PrintState &p = print_state;
    int w;
    if (n <= 0)
        return 0;
    if (!measure(text, n, &w))
        return fit_failed();
    if (w <= p.text_width)
        return n;
    // chars_per_line is a first guess taken from the average character width; the measurements
    // below only shorten it.
    int lim = p.chars_per_line < n ? p.chars_per_line : n;
    for (;;) {
        int bp = find_break(text, n, lim);
        if (bp < 0)
            break;
        if (!measure(text, bp + 1, &w))
            return fit_failed();
        // A blank at the end may stand out by up to one character width.
        if (w > p.text_width && (w > p.text_width + p.char_width || text[bp] != ' ')) {
            // Searching again with lim = bp leaves out the byte just tried, so each round tests a
            // shorter line and the loop ends. With text width 100 and character width 10, eleven
            // bytes measuring 110 pass if the last is a blank; otherwise the search moves on to an
            // earlier break.
            lim = bp;
            continue;
        }
        return bp + 1;
    }
    // No break point: as many whole characters as fit.
    for (int m = lim; m > 0; m = char_start(text, n, m - 1)) {
        // lim may fall inside a double-byte character; such an m is skipped, and the step then
        // lands on that character's start.
        if (char_start(text, n, m - 1) + char_len(text, n, char_start(text, n, m - 1)) != m)
            continue;
        if (!measure(text, m, &w))
            return fit_failed();
        if (w <= p.text_width)
            return m;
    }
    return 0;
}

void set_print_geometry()
{
    PrintState &p = print_state;
    int a = p.char_width;
    // The bilingual layouts have a wider left margin, since print_lines puts the sentence number,
    // eight characters wide, at x = 0.
    p.left = (p.layout <= layout_over_under ? 10 : 6) * a;
    p.text_width = p.width_px - p.left - a;
    // Two equal columns with a gutter of four characters. For a width of 1000 and a = 10: left is
    // 100, the text width 890 becomes (890 - 40) / 2 = 425, and right_column is 100 + 425 + 40 =
    // 565, so the right column ends at 990, one character short of the edge.
    if (p.layout == layout_side_by_side)
        p.text_width = (p.text_width - 4 * a) / 2;
    p.chars_per_line = a > 0 ? p.text_width / a + 1 : 1;
    p.right_column = p.left + p.text_width + 4 * a;
}

int get_default_printer()
{
    PrintState &p = print_state;
    PrintDialogRequest req{};
    req.owner = p.owner;
    req.flags = pd_return_default;
    if (!print_dialog(&req)) {
        // A refusal without an error code is passed over silently; only a real error is shown.
        if (req.error)
            print_error("プリンタの接続を確認してください。(%ld)", req.error);
        return 0;
    }
    // The default printer is stored only the first time. Later calls still query it, but then load
    // the saved choice, which keep_printer may have replaced since.
    if (!p.have_saved) {
        p.saved_mode = req.mode;
        p.saved_names = req.names;
        p.have_saved = 1;
    }
    p.mode = p.saved_mode;
    p.names = p.saved_names;
    return 1;
}

namespace {

void keep_printer(const PrintDialogRequest &req)
{
    PrintState &p = print_state;
    // Both copies are set because free_print_setup clears the current one after a run, while the
    // saved one serves the next dialog.
    p.mode = p.saved_mode = req.mode;
    p.names = p.saved_names = req.names;
    p.have_saved = 1;
}

}  // namespace

int run_print_dialog(int flags)
{
    PrintState &p = print_state;
    if (!p.owner || !get_default_printer())
        return 0;
    PrintDialogRequest req{};
    req.owner = p.owner;
    req.flags = flags;
    req.template_id = print_dialog_id;
    req.hook = print_dlg_hook;
    req.min_page = 1;
    // The dialog's page numbers stand for sentence numbers here. The upper limit stays at least 1
    // so that the range is valid with an empty store.
    req.max_page = sentence_count > 0 ? sentence_count : 1;
    req.from_page = req.to_page = 1;
    req.mode = p.mode;
    req.names = p.names;
    req.mode_valid = 1;
    // Set before the dialog opens because the hook changes the layout only when a radio button is
    // clicked; it preselects the first one.
    p.layout = layout_side_by_side;
    if (!print_dialog(&req)) {
        if (req.error)
            print_error("プリンタの接続を確認してください。(%ld)", req.error);
        return 0;
    }
    keep_printer(req);
    p.dc = req.dc;
    // Returns 1 even without a device context, so the caller must test p.dc before printing.
    if (!p.dc)
        return 1;
    p.width_mm = get_device_caps(p.dc, dc_horz_size);
    p.height_mm = get_device_caps(p.dc, dc_vert_size);
    p.width_px = get_device_caps(p.dc, dc_horz_res);
    p.height_px = get_device_caps(p.dc, dc_vert_res);
    PrintTextMetrics m{};
    get_print_text_metrics(p.dc, &m);
    p.line_height = m.height + m.external_leading;
    // Never below 1, because this width is used as a divisor.
    p.char_width = m.ave_char_width > 0 ? m.ave_char_width : 1;
    p.lines_per_page = p.line_height > 0 ? p.height_px / p.line_height : 0;
    if (req.flags & pd_page_nums) {
        p.first = req.from_page;
        // A range reaching past the store is cut: up to 20 with 12 sentences ends at 12. With no
        // sentences last is at most 0, and the print loop does not run.
        p.last = req.to_page < sentence_count ? req.to_page : sentence_count;
    } else {
        p.first = 1;
        p.last = sentence_count;
    }
    set_print_geometry();
    return 1;
}

std::intptr_t print_dlg_hook(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    int id = (int)(wp & 0xFFFF);
    if (msg == wm_init_dialog) {
        check_radio_button(d, id_layout_first, id_layout_last, id_layout_first);
        set_dlg_item_text(d, pdc_range_all, "全文(&A)");
    } else if (msg == wm_command && id >= id_layout_first && id <= id_layout_last) {
        print_state.layout = id - id_layout_first;
    } else if (msg == wm_command && id == pdc_help) {
        show_help_context(print_help_context);
        return 1;
    }
    // Repeated on the messages that get here, not just at the start, so the quality box is
    // disabled again if the dialog enables it later.
    WindowHandle quality = get_dlg_item(d, pdc_quality);
    if (quality && is_window_enabled(quality))
        enable_window(quality, 0);
    return 0;
}

void set_print_path(const char *name)
{
    PrintState &p = print_state;
    if (name && *name) {
        std::snprintf(p.full_path, sizeof p.full_path, "%s", name);
        const char *s = p.full_path;
        // Steps over double-byte characters whole, because a Shift-JIS trail byte can equal the
        // backslash and would otherwise be taken for a separator.
        for (const char *q = p.full_path; *q; q += is_sjis_lead((unsigned char)*q) && q[1] ? 2 : 1)
            if (*q == '\\' || *q == '/')
                s = q + 1;
        std::snprintf(p.short_name, sizeof p.short_name, "%s", s);
        return;
    }
    char title[print_path_limit + 1] = "";
    get_window_text(p.owner, title, sizeof title);
    // Without a name, the file name is taken to be the part of the window title after its last
    // blank, or the whole title if it has none.
    const char *s = std::strrchr(title, ' ');
    std::snprintf(p.short_name, sizeof p.short_name, "%s", s ? s + 1 : title);
    char cwd[print_path_capacity];
    // Emptied first, so after either error below the page header shows an empty path and the job
    // still goes on.
    p.full_path[0] = '\0';
    if (!getcwd(cwd, sizeof cwd)) {
        print_error("ファイルの絶対パス名を確認してください。(%ld)", errno);
        return;
    }
    if (std::strlen(cwd) + 1 + std::strlen(p.short_name) > (size_t)print_path_limit) {
        print_error("ファイルの絶対パス名を短縮してください。(%ld)", ENAMETOOLONG);
        return;
    }
    std::snprintf(p.full_path, sizeof p.full_path, "%s/%s", cwd, p.short_name);
}

int print_new_page()
{
    PrintState &p = print_state;
    if (p.page_open) {
        // Cleared before the call, so that a page whose end failed is not ended a second time by
        // print_document.
        p.page_open = 0;
        if (end_print_page(p.dc) <= 0) {
            print_error(printer_state_message, print_last_error());
            return 0;
        }
    }
    if (start_print_page(p.dc) <= 0) {
        print_error(printer_state_message, print_last_error());
        return 0;
    }
    p.page_open = 1;
    ++p.page;
    p.line = 0;
    int a = p.char_width, l = p.line_height;
    const LayoutTexts &t = layout_texts[p.layout & 3];
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[96];
    int n = std::snprintf(date, sizeof date, "%s %s %2d %2d:%02d:%02d %4d   page%3d",
                          days[tm.tm_wday % 7], months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour,
                          tm.tm_min, tm.tm_sec, tm.tm_year + 1900, p.page);
    int w;
    // Sets the date flush right with one character to spare; if it cannot be measured, its width
    // is estimated from its length.
    int x = get_print_text_extent(p.dc, date, n, &w) > 0 ? p.width_px - w - a
                                                         : p.width_px - (n + 2) * a;
    if (print_text_out(p.dc, 6 * a, 0, t.title, (int)std::strlen(t.title)) <= 0 ||
        print_text_out(p.dc, x, 0, date, n) <= 0 ||
        print_text_out(p.dc, 6 * a, l, t.label, (int)std::strlen(t.label)) <= 0 ||
        print_text_out(p.dc, 22 * a, l, p.full_path, (int)std::strlen(p.full_path)) <= 0) {
        print_error(printer_state_message, print_last_error());
        return 0;
    }
    return 1;
}

int need_new_page(int gap)
{
    PrintState &p = print_state;
    // Returns 1 to go on, whether or not a page was started, and 0 when starting one failed. Lines
    // are counted as five characters narrower than they are, to allow for lines that break early.
    int per_line = p.text_width - 5 * p.char_width;
    if (per_line < 1)
        per_line = 1;
    int ws = 0, wt = 0;
    if (p.layout != layout_target && get_print_text_extent(p.dc, p.stext, p.slen, &ws) <= 0) {
        print_error("ファイルの原文を確認してください。(%ld)", print_last_error());
        return 1;
    }
    if (p.layout != layout_source && get_print_text_extent(p.dc, p.ttext, p.tlen, &wt) <= 0) {
        print_error("ファイルの訳文を確認してください。(%ld)", print_last_error());
        return 1;
    }
    // With 375 per line, a source 800 wide counts as 3 lines and a translation 300 wide as 1: 3
    // lines side by side, 4 one under the other.
    int ls = ws / per_line + 1, lt = wt / per_line + 1;
    int needed = p.layout == layout_side_by_side ? (ls > lt ? ls : lt)
                 : p.layout == layout_over_under ? ls + lt
                 : p.layout == layout_source     ? ls
                                                 : lt;
    if (p.line + gap + needed + 1 >= p.lines_per_page)
        return print_new_page();
    return 1;
}

namespace {

// The pending text of one side printed from the current line on.
int print_lines(int target, int gap)
{
    PrintState &p = print_state;
    char *text = target ? p.ttext : p.stext;
    int &len = target ? p.tlen : p.slen;
    // A negative gap goes on at the current line, which the right column and the flush of a
    // waiting line rely on.
    if (gap >= 0)
        p.line = p.line <= 2 ? 3 : p.line + gap;
    // Remembered so that print_side_by_side can start the translation level with the source.
    if (!target)
        p.sentence_line = p.line;
    if (!target && p.layout <= layout_over_under) {
        char number[16];
        int n = std::snprintf(number, sizeof number, "%8d", p.sentence);
        if (print_text_out(p.dc, 0, p.line * p.line_height, number, n) <= 0) {
            print_error(printer_state_message, print_last_error());
            return 0;
        }
    }
    int x = target && p.layout == layout_side_by_side ? p.right_column : p.left;
    // Only the single-language layouts run sentences together into paragraphs, and a negative gap
    // turns that off to force the rest out.
    int flowing = p.layout == (target ? layout_target : layout_source) && gap >= 0;
    int pos = 0;
    while (pos < len) {
        int k = fit_print_line(text + pos, len - pos);
        if (k < 0) {
            if (target)
                print_error("ファイル文の内容を確認してください。(%ld)", print_last_error());
            return 0;
        }
        // Without at least one character taken, pos would not advance and the loop would not end.
        if (k == 0)
            k = char_len(text, len, pos);  // narrower paper than one character
        // The paragraph's last, unfinished line waits for its next sentence.
        if (flowing && k == len - pos) {
            // The kept tail moves to the front, where append_pending adds the next sentence.
            // p.line already stands at the line it will be printed on.
            std::memmove(text, text + pos, (size_t)k);
            len = k;
            return 1;
        }
        // A sentence longer than the rest of the page goes on on the next.
        if (p.line >= p.lines_per_page) {
            if (!print_new_page())
                return 0;
            p.line = 3;
        }
        if (print_text_out(p.dc, x, p.line * p.line_height, text + pos, k) <= 0) {
            print_error(printer_state_message, print_last_error());
            return 0;
        }
        pos += k;
        // Moves on only between lines, so p.line ends at the last printed line, not below it; a
        // gap of 2 therefore leaves one blank line.
        if (pos < len)
            ++p.line;
    }
    len = 0;
    return 1;
}

void append_pending(char *out, int *len, int blanks, const char *text, int n)
{
    // The pending text carries no terminating zero; its length alone marks its end, so the buffer
    // may be filled completely.
    int room = print_pending_capacity - *len;
    if (blanks > room)
        blanks = room;
    std::memset(out + *len, ' ', (size_t)blanks);
    *len += blanks;
    room -= blanks;
    if (n > room) {
        // What does not fit is dropped, never half a character.
        int i = 0;
        // With room for 5 bytes and three double-byte characters, i stops at 4 and two characters
        // are copied.
        while (i + char_len(text, n, i) <= room)
            i += char_len(text, n, i);
        n = i;
    }
    std::memcpy(out + *len, text, (size_t)n);
    *len += n;
}

}  // namespace

int print_stext_lines(int gap) { return print_lines(0, gap); }

int print_ttext_lines(int gap) { return print_lines(1, gap); }

// The source goes first, as the translation starts gap lines below its last line; a failure there
// skips the translation.
int print_over_under(int gap) { return print_stext_lines(gap) && print_ttext_lines(gap); }

int print_side_by_side(int gap)
{
    PrintState &p = print_state;
    if (!print_stext_lines(gap))
        return 0;
    int source_end = p.line;
    p.line = p.sentence_line;
    if (!print_ttext_lines(-1))
        return 0;
    if (source_end > p.line)
        p.line = source_end;
    return 1;
}

int print_sentence()
{
    PrintState &p = print_state;
    // The record is a row of items, each a two-byte big-endian length that counts its own
    // three-byte header, then a tag, then the contents. The status item is looked for only at the
    // start; without it, breaks and blanks stay 0.
    const unsigned char *b = p.buffer;
    int n = p.buffer_len;
    int breaks = 0, blanks = 0;
    bool continues = false;
    if (n >= status_item_length && b[2] == tag_status && get_be16(b) >= status_item_length) {
        breaks = b[7];
        blanks = b[8];
        continues = get_be32(b + 3) & flag_continues;
    }
    int gap;
    if (p.layout <= layout_over_under) {
        gap = 2;
        // In the bilingual layouts each sentence stands alone, so nothing is carried over and its
        // leading blanks are dropped.
        p.slen = p.tlen = 0;
        blanks = 0;
    } else {
        int &pending = p.layout == layout_source ? p.slen : p.tlen;
        gap = breaks;
        // A sentence that begins a new line closes the paragraph before it, so the waiting line is
        // printed before the new text is appended. With no breaks, the sentence joins that line.
        if (breaks >= 1 && pending > 0) {
            if (!print_lines(p.layout == layout_target, -1))
                return 0;
            pending = 0;
            if (p.line == 3) {
                ++p.line;
                --gap;
            }
        }
    }
    for (int i = 0; i + 3 <= n;) {
        int l = get_be16(b + i);
        // A length under 3 could keep i from advancing, and one past the end would read outside
        // the record, so either ends the walk.
        if (l < 3 || i + l > n)
            break;
        int tag = b[i + 2];
        if (tag == tag_genbun || tag == tag_yakubun) {
            const char *text = (const char *)b + i + 3;
            int tn = l - 3;
            // Padding zeros at the end would otherwise be measured and printed as text.
            while (tn > 0 && text[tn - 1] == '\0')
                --tn;
            if (tag == tag_genbun)
                append_pending(p.stext, &p.slen, blanks, text, tn);
            else  // a continued sentence's translation follows the one before at once
                append_pending(p.ttext, &p.tlen, continues ? 0 : blanks, text, tn);
        }
        i += l;
    }
    if (!need_new_page(gap))
        return 0;
    switch (p.layout) {
    case layout_side_by_side:
        return print_side_by_side(gap);
    case layout_over_under:
        return print_over_under(gap);
    case layout_source:
        return print_stext_lines(gap);
    default:
        return print_ttext_lines(gap);
    }
}

namespace {

// The job stops at its next device call; the owner takes input again.
void stop_print_job()
{
    print_state.cancelled = 1;
    // The owner is enabled before the dialog goes, so that it can take the focus back. print_cmd
    // skips both steps for a cancelled job.
    enable_window(print_state.owner, 1);
    if (print_state.cancel_dialog)
        destroy_window(print_state.cancel_dialog);
    print_state.cancel_dialog = 0;
}

}  // namespace

int print_abort_proc(PrintContext, int)
{
    QueuedMessage m;
    // Passes queued messages to the main window while the job runs. The result is nonzero as long
    // as printing may go on.
    while (!print_state.cancelled && peek_message(&m)) {
        // A close or quit stops the job and is handled after it.
        if (m.code == wm_quit || m.code == wm_close) {
            stop_print_job();
            if (m.code == wm_quit)
                post_quit_message((int)m.a);
            else
                post_window_message(main_window(), m.code, (std::intptr_t)m.a, (std::intptr_t)m.b);
            // Leaves at once, so the message just posted again is not fetched here but waits for
            // the loop that runs after the job.
            break;
        }
        if (main_window())
            send_message(main_window(), m.code, (std::intptr_t)m.a, (std::intptr_t)m.b);
    }
    return !print_state.cancelled;
}

std::intptr_t print_cancel_dlg_proc(WindowHandle d, int msg, std::intptr_t, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        set_window_text(d, "英日対訳プリント");
        enable_close_item(d, 0);
        return 1;
    }
    if (msg == wm_command) {
        // Any command from this dialog counts as cancel. Its handle is stored first because
        // stop_print_job destroys the dialog through the state.
        print_state.cancel_dialog = d;
        stop_print_job();
        return 1;
    }
    return 0;
}

void print_document()
{
    PrintState &p = print_state;
    // Released by free_print_setup, so the early returns below need not free it.
    p.buffer = (unsigned char *)std::malloc(print_buffer_size);
    if (!p.buffer) {
        print_error("システムのメモリ容量を確認してください。(%ld)", ENOMEM);
        return;
    }
    p.cancelled = 0;
    p.cancel_dialog = create_dialog(print_cancel_dialog_id, p.owner, print_cancel_dlg_proc, 0);
    // Without the dialog or the abort procedure the job still runs; the person is only told that
    // it cannot be stopped.
    if (!p.cancel_dialog)
        message_box(print_go_on_caption, "印刷を中止することは出来ません。", box_ok);
    if (set_print_abort_proc(p.dc, print_abort_proc) <= 0) {
        char text[128];
        std::snprintf(text, sizeof text, "印刷を中止することは出来ません。(%ld)",
                      print_last_error());
        message_box(print_go_on_caption, text, box_ok);
    }
    char name[print_path_capacity + 48];
    std::snprintf(name, sizeof name, "%.*s:mode%d:from%d:to%d",
                  (int)strnlen(p.short_name, sizeof p.short_name - 1), p.short_name, p.layout,
                  p.first, p.last);
    if (start_print_doc(p.dc, name) <= 0) {
        print_error(printer_state_message, print_last_error());
        return;
    }
    p.page = 0;
    p.page_open = 0;
    p.slen = p.tlen = 0;
    int ok = print_new_page();
    // The status tag leads each list, because print_sentence expects that item at the start of the
    // record.
    static const unsigned char tags_both[] = {tag_status, tag_genbun, tag_yakubun};
    static const unsigned char tags_source[] = {tag_status, tag_genbun};
    static const unsigned char tags_target[] = {tag_status, tag_yakubun};
    const unsigned char *tags = p.layout == layout_source   ? tags_source
                                : p.layout == layout_target ? tags_target
                                                            : tags_both;
    int ntags = p.layout <= layout_over_under ? 3 : 2;
    for (int n = p.first; ok && !p.cancelled && n <= p.last; ++n) {
        StoreRequest req = {0, 0, n, print_buffer_size, ntags, tags, p.buffer};
        int r = fil_request(req);
        // A sentence for which the store returns nothing or an error is left out, and the job goes
        // on with the next.
        if (r > 0) {
            p.sentence = n;
            p.buffer_len = r;
            ok = print_sentence();
        }
    }
    // In the single-language layouts the last unfinished line is still waiting for a sentence to
    // follow; the gap of -1 prints it where it stands.
    if (ok && !p.cancelled && p.layout == layout_source)
        ok = print_stext_lines(-1);
    else if (ok && !p.cancelled && p.layout == layout_target)
        ok = print_ttext_lines(-1);
    if (p.cancelled)
        return;
    // Pages already sent stay printed, also after a failure.
    if (p.page_open) {
        p.page_open = 0;
        if (end_print_page(p.dc) <= 0)
            print_error(printer_state_message, print_last_error());
    }
    if (end_print_doc(p.dc) <= 0)
        print_error(printer_state_message, print_last_error());
}

void free_print_setup()
{
    PrintState &p = print_state;
    // Works from any state, since each resource is cleared once released. saved_mode and
    // saved_names are left alone, so the next dialog opens with the same printer.
    std::free(p.buffer);
    p.buffer = nullptr;
    p.buffer_len = 0;
    if (p.dc)
        delete_print_dc(p.dc);
    p.dc = 0;
    p.mode = PrintDeviceMode{};
    p.names = PrintDeviceNames{};
    p.slen = p.tlen = 0;
}

void print_cmd(const char *title_name)
{
    PrintState &p = print_state;
    p.owner = active_window();
    if (!p.owner)
        return;
    if (run_print_dialog(pd_return_dc | pd_no_selection | pd_use_devmode_copies |
                         pd_hide_print_to_file | pd_enable_print_hook | pd_enable_print_template) ==
            1 &&
        p.dc) {
        // The owner stays disabled while the job runs, so a second print command cannot be started
        // from it.
        enable_window(p.owner, 0);
        set_print_path(title_name);
        print_document();
        if (!p.cancelled) {
            enable_window(p.owner, 1);
            if (p.cancel_dialog)
                destroy_window(p.cancel_dialog);
            p.cancel_dialog = 0;
        }
    }
    // Reached also when the dialog was refused or gave no device context, so whatever was acquired
    // is released.
    free_print_setup();
}

void printer_setup_cmd()
{
    PrintState &p = print_state;
    p.owner = active_window() ? active_window() : main_window();
    if (get_default_printer()) {
        PrintDialogRequest req{};
        req.owner = p.owner;
        req.flags = pd_print_setup | pd_return_dc;
        req.mode = p.mode;
        req.names = p.names;
        req.mode_valid = 1;
        if (print_dialog(&req)) {
            keep_printer(req);
            // Kept only so that free_print_setup deletes it; what lasts from this command is the
            // choice saved by keep_printer.
            p.dc = req.dc;
        } else if (req.error) {
            print_error("プリンタの接続を確認してください。(%ld)", req.error);
        }
    }
    free_print_setup();
}

void print_reset()
{
    // Must come first: overwriting the state would lose the buffer and the device context. The
    // assignment then also forgets the saved printer.
    free_print_setup();
    print_state = PrintState{};
}
