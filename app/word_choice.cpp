/*
 * Lets the user replace the translation of the word at the caret with another from the
 * dictionaries. Opening the dialog finds the word through the sentence's word records, asks the
 * dictionary editor for its translations and fills the list box. Accepting a line rewrites the
 * output word, refills the panes, stores the choice with the sentence and, if asked, has the
 * dictionary learn it. The steps share the word_choice state, so the word must be located before
 * the list is made and the list made before a choice is applied. Entries of the dictionary call
 * table may be null and are tested before use.
 */
#include "app/word_choice.h"

#include <cstdio>
#include <cstring>

#include "app/editor_view.h"
#include "app/menu_toolbar.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/word_annotations.h"
#include "core/bytes.h"
#include "lexicon/path_rings.h"
#include "platform/message_box.h"

WordChoiceState word_choice;

namespace {

WordChoiceState &ws = word_choice;
DictionaryEditorCalls &calls = dictionary_editor_calls;

// Bits of a word's FLAG field. The phrase head and unknown word bits are tested on source words,
// the main output bit on output words.
constexpr int flag_phrase_head = 0x20, flag_unknown_word = 0x04, flag_main_output = 0x01;
constexpr int cpname_area = 256;
constexpr int no_inflection = 255;

void say(WindowHandle owner, const char *text) { warn_box_owner(owner, text); }

// 0 is success here, as in the dictionary call. The count is cleared first, so a missing call
// leaves an empty list and not the previous word's.
int list_words(const char *headword, int pos)
{
    ws.count = 0;
    if (!calls.get_yakugo_list)
        return -1;
    return calls.get_yakugo_list(headword, pos, ws.items, &ws.count, settings.dic1, settings.dic2,
                                 settings.dic3);
}

// The count goes to 0 together with the dictionary's list, so no later step picks an item from a
// list that was given up.
void clear_list()
{
    if (calls.clear_yakugo_list)
        calls.clear_yakugo_list();
    ws.count = 0;
}

void close_dialog(WindowHandle d, std::intptr_t result)
{
    clear_list();
    end_dialog(d, result);
    // locate_choice_word collapsed the selection to its start; this puts back the range the user
    // had.
    if (ws.pane)
        send_message(ws.pane, em_set_sel, ws.sel_start, ws.sel_end);
}

// A 16-bit field of a source or output word; -1 when unreadable.
int word16(bool source, int word, const char *name)
{
    unsigned char b[2];
    int r = source ? get_sword_field(word, name, b, 2) : get_tword_field(word, name, b, 2);
    return r == 1 ? get_be16(b) : -1;
}

int word8(bool source, int word, const char *name)
{
    unsigned char b[1];
    int r = source ? get_sword_field(word, name, b, 1) : get_tword_field(word, name, b, 1);
    return r == 1 ? b[0] : -1;
}

// The head of the phrase among an output word's source words, else its
// first; -1 when it has none.
int phrase_head(int tword)
{
    unsigned char list[256];
    if (get_tword_field(tword, "GKEITAI", list, sizeof list) != 1 || list[0] == 0)
        return -1;
    for (int i = 1; i <= list[0]; ++i) {
        int f = word16(true, list[i], "FLAG");
        // word16 gives -1 on failure, and -1 has every bit set, so the sign is tested before the
        // mask. Otherwise an unreadable word would pass for the head.
        if (f >= 0 && (f & flag_phrase_head))
            return list[i];
    }
    // No head was flagged, so the first source word stands for the phrase.
    return list[1];
}

// The output word of the source word that takes a new text: the first
// flagged as the main one, else the first; -1 after a message.
int chosen_tword(WindowHandle owner, bool quiet)
{
    unsigned char list[256];
    if (get_sword_twords(ws.word, list) != 1) {
        if (!quiet)
            say(owner, "エラーが発生しました。");
        return -1;
    }
    if (list[0] == 0) {
        if (!quiet)
            say(owner, "対応する訳語がありません。");
        return -1;
    }
    for (int i = 1; i <= list[0]; ++i) {
        int f = word16(false, list[i], "FLAG");
        if (f >= 0 && (f & flag_main_output))
            return list[i];
    }
    return list[1];
}

// Full-width signs become single-byte ones; a single-byte "^" a blank.
void normalise_base(const char *in, char *out, int cap)
{
    // The two strings run in parallel: the sign at bytes 2k and 2k + 1 of wide becomes narrow[k].
    // Their order and number must match, and wide may hold two-byte characters only.
    static const char wide[] = "．，；＝｛｝（）＜＞［］＃％＊＄！＾";
    static const char narrow[] = ".,;={}()<>[]#%*$!^";
    int n = 0;
    // Each round may write two bytes, and the terminator needs a third, hence the margin of 2.
    for (int i = 0; in[i] && n + 2 < cap;) {
        auto c = (unsigned char)in[i];
        if (is_sjis_lead(c) && in[i + 1]) {
            char one = 0;
            for (int k = 0; narrow[k]; ++k)
                if (wide[2 * k] == in[i] && wide[2 * k + 1] == in[i + 1])
                    one = narrow[k];
            if (one) {
                out[n++] = one;
            } else {
                // A two-byte character without a counterpart is copied as a pair, so its second
                // byte is never examined as a character of its own.
                out[n++] = in[i];
                out[n++] = in[i + 1];
            }
            i += 2;
            continue;
        }
        out[n++] = c == '^' ? ' ' : in[i];
        ++i;
    }
    out[n] = 0;
}

// Rebuilds both panes from the sentence in the first row, then puts the scroll position and the
// current sentence back. The sentence number and first visible line are saved at the start because
// the refill changes them.
int refill_panes(WindowHandle owner)
{
    int n = current_sentence;
    int first_line = (int)send_message(shell.source_pane, em_get_first_visible_line, 0, 0);
    if (view.view_rows == 0 || set_edittext(view.rows[0].sentence) != 1) {
        say(owner, "エラーが発生しました。");
        return -1;
    }
    send_message(shell.source_pane, em_line_scroll, 0, first_line);
    sync_pane_scroll(shell.source_pane);
    // The row is looked up again after the refill, since a new translation length can shift the
    // offsets of the rows.
    int row = view_row_of(n);
    if (row < 0) {
        say(owner, "エラーが発生しました。");
        return -1;
    }
    // The caret in the sentence makes its row current, which reads it into
    // the cache again (the refill read the first row's).
    send_message(shell.source_pane, em_set_sel, view.rows[row].soff, view.rows[row].soff);
    if (caret_to_sentence(shell.source_pane) != 1 || current_sentence != n) {
        say(owner, "エラーが発生しました。");
        return -1;
    }
    send_message(shell.source_pane, em_set_sel, view.rows[row].soff, view.rows[row].soff);
    send_message(shell.target_pane, em_set_sel, view.rows[row].toff, view.rows[row].toff);
    return 1;
}

// Opening: the word, its list and the dialog's controls; 1, or -1 when the
// dialog ends at once.
int open_choice(WindowHandle d)
{
    // The order matters: locating the word fills in the base form and part of speech that the list
    // is made from.
    if (locate_choice_word(d) != 1)
        return -1;
    if (list_words(ws.base, ws.pos) != 0)
        return -1;
    WindowHandle list = get_dlg_item(d, choice_list);
    int width = 0;
    fill_choice_list(list, &width);
    send_message(list, lb_set_horizontal_extent, width, 0);
    send_dlg_item_message(d, choice_base_edit, em_limit_text, choice_text_size, 0);
    set_dlg_item_text(d, choice_base_edit, ws.base);
    check_radio_button(d, choice_learn_radio, choice_no_learn_radio,
                       ws.learning ? choice_learn_radio : choice_no_learn_radio);
    return 1;
}

int choose(WindowHandle d)
{
    ws.learning = is_dlg_button_checked(d, choice_learn_radio);
    // On a failure the dialog stays open for another attempt. The learning setting has been kept
    // by then and presets the radio buttons at the next opening.
    if (apply_choice(d, get_dlg_item(d, choice_list), ws.learning) != 1)
        return 0;
    close_dialog(d, id_ok);
    return 1;
}

// After a translation was added: the list made again, its first line
// chosen.
void choose_added(WindowHandle d)
{
    // The old list is given up before a new one is requested, and the list box is emptied too,
    // because its line numbers serve as indexes into ws.items.
    clear_list();
    WindowHandle list = get_dlg_item(d, choice_list);
    send_message(list, lb_reset, 0, 0);
    if (list_words(ws.base, ws.pos) != 0) {
        say(d, "訳語リストの作成に失敗しました。");
        return;
    }
    int width = 0;
    fill_choice_list(list, &width);
    send_message(list, lb_set_horizontal_extent, width, 0);
    // Overrides any line that fill_choice_list selected for an earlier choice. On an empty list
    // nothing gets selected, and the test below ends the step with the dialog open.
    send_message(list, lb_set_cur_sel, 0, 0);
    if (send_message(list, lb_get_cur_sel, 0, 0) < 0)
        return;
    choose(d);
}

}  // namespace

void word_choice_reset() { ws = WordChoiceState{}; }

int show_choice_dialog(WindowHandle owner, WindowHandle pane)
{
    // Set before the dialog starts, because its initialisation already reads the pane to find the
    // word.
    ws.pane = pane;
    dialog_box(choice_dialog_id, owner, choice_dlg_proc, 0);
    return 1;
}

// Turns the start of the selection into a source word and records that word in ws. The word's own
// fields are written after all the required reads have succeeded, so a refusal leaves the earlier
// ones as they were.
int locate_choice_word(WindowHandle)
{
    WindowHandle pane = ws.pane;
    if (!pane || (pane != shell.source_pane && pane != shell.target_pane) || view.view_rows == 0)
        return -1;
    send_message(pane, em_get_sel, (std::intptr_t)&ws.sel_start, (std::intptr_t)&ws.sel_end);
    send_message(pane, em_set_sel, ws.sel_start, ws.sel_start);
    // Word records hold only for a translation that was not edited since.
    uint32_t f = cget_flags();
    if (!(f & flag_translated) || (f & (flag_target_edited | flag_by_pattern)))
        return -1;
    // From a pane offset to one within the sentence: a selection at 130 in a row that starts at
    // 120 gives 10.
    int at = ws.sel_start - row_offset(view.current_row, pane);
    if (at < 0 || at > row_length(view.current_row, pane))
        return -1;
    int word = -1;
    if (pane == shell.source_pane) {
        word = find_sword_at(at, nullptr, nullptr);
    } else {
        // In the target pane the hit is an output word, which may render several source words; the
        // phrase head represents them.
        int t = find_tword_at(at, nullptr, nullptr);
        word = t < 0 ? -1 : phrase_head(t);
    }
    if (word < 0)
        return -1;
    int flags = word16(true, word, "FLAG");
    if (flags < 0)
        return -1;
    if (flags & flag_unknown_word) {
        set_status_msg("未登録語です");
        return -1;
    }
    char base[choice_text_size];
    int pos = word8(true, word, "HINSI"), offset = word16(true, word, "OFFSET");
    if (pos < 0 || offset < 0 ||
        get_sword_field(word, "GENKEI", (unsigned char *)base, sizeof base) != 1)
        return -1;
    ws.word = word;
    ws.pos = pos;
    ws.offset = offset;
    normalise_base(base, ws.base, sizeof ws.base);
    ws.has_choice = get_choice_text(offset, ws.choice_text, sizeof ws.choice_text) == 1;
    if (ws.has_choice) {
        unsigned char code = 0;
        // A stored translation without a stored part of speech is taken to have the word's own.
        ws.choice_pos = get_choice_pos(offset, &code) == 1 ? code : pos;
    }
    return 1;
}

// Goes from the code to its name and from the name to the table row that lists it. Several names
// share a row, and a code without a name or row gives a full-width blank.
const char *pos_abbrev(int code)
{
    static const struct {
        const char *abbrev;
        const char *names[8];
    } table[] = {
        {"名", {"N"}},
        {"代", {"PRON", "PDMN", "PREL", "PNTR", "PCRL", "PCNT", "POTH"}},
        {"動", {"V"}},
        {"助", {"AUX"}},
        {"不", {"TO"}},
        {"形", {"ADJ"}},
        {"限", {"DET", "DDMN", "DREL", "DNTR", "DCRL", "DCNT", "DOTH"}},
        {"副", {"ADV", "AREL", "ANTR", "ACRL", "ACNT", "AOTH"}},
        {"接", {"CONJ"}},
        {"前", {"PREP"}},
        {"間", {"INT"}},
        {"記", {"PUNC"}},
        {"辞", {"FIX"}},
        {"単", {"UNIT"}},
    };
    const char *name = get_hiname(code);
    if (name)
        for (const auto &row : table)
            for (const char *n : row.names)
                if (n && std::strcmp(n, name) == 0)
                    return row.abbrev;
    return "　";
}

// A line's number in the list box must equal its index in ws.items, because apply_choice uses the
// selection as that index. The list box therefore has to keep the order in which lines are added.
int fill_choice_list(WindowHandle list, int *width)
{
    *width = 0;
    static const struct {
        uint16_t bit;
        char mark;
    } marks[] = {{origin_user1, '1'},
                 {origin_user2, '2'},
                 {origin_user3, '3'},
                 {origin_management, 'K'},
                 {origin_basic, 'I'}};
    for (int i = 0; i < ws.count; ++i) {
        const YakugoItem &it = ws.items[i];
        char line[yakugo_text_size + 32];
        // The part of speech heads the first line of a run and the rest are indented. With both
        // user 1 and basic origin, a noun 本 at the start of its run gives 名)本  <1I>.
        int n = std::snprintf(line, sizeof line, "%s%s%s  <",
                              i == 0 || it.pos != ws.items[i - 1].pos ? pos_abbrev(it.pos) : "　 ",
                              i == 0 || it.pos != ws.items[i - 1].pos ? ")" : "", it.text);
        for (const auto &m : marks)
            if ((it.origin & m.bit) && n + 2 < (int)sizeof line)
                line[n++] = m.mark;
        line[n++] = '>';
        line[n] = 0;
        int at = (int)send_message(list, lb_add_string, 0, (std::intptr_t)line);
        if (at < 0) {
            warn_box("リスト項目追加失敗");
            break;
        }
        int w = get_text_width(list, line);
        if (w > *width)
            *width = w;
        // Both text and part of speech must match, since the same translation can be listed under
        // two parts of speech.
        if (ws.has_choice && it.pos == ws.choice_pos && std::strcmp(it.text, ws.choice_text) == 0)
            send_message(list, lb_set_cur_sel, at, 0);
    }
    return 1;
}

// Returns -1 while the translation has not been fully put in place, and 1 from then on, even when
// the choice cannot be saved or learned: those failures bring a message, but the new text stays.
int apply_choice(WindowHandle dialog, WindowHandle list, int learning)
{
    int sel = (int)send_message(list, lb_get_cur_sel, 0, 0);
    if (sel < 0 || sel >= ws.count) {
        say(dialog, "何も選択されていません。");
        return -1;
    }
    int tw = chosen_tword(dialog, false);
    if (tw < 0)
        return -1;
    const YakugoItem &it = ws.items[sel];
    char text[yakugo_text_size];
    // An output word without an inflection (255) takes the translation as
    // it stands.
    int infl = word8(false, tw, "INFL"), jpos = word8(false, tw, "HINSI");
    // Any missing piece, or a conjugation call that fails, falls back to the uninflected
    // translation, so the choice still takes effect.
    if (infl < 0 || infl == no_inflection || jpos < 0 || !calls.get_yakugo_conjugation ||
        calls.get_yakugo_conjugation(sel, infl, text, jpos) != 0)
        std::snprintf(text, sizeof text, "%s", it.text);
    // The undo state is saved before the first change, so that it holds the sentence with its old
    // translation.
    save_undo();
    if (set_tword_text(tw, text) != 1 || set_current() != 1) {
        say(dialog, "エラーが発生しました。");
        return -1;
    }
    // Must succeed before the choice is stored: it confirms that this sentence is current again,
    // and set_choice_text and set_choice_pos write to the sentence in the cache.
    if (refill_panes(dialog) != 1)
        return -1;
    char names[cpname_area];
    int total = 0;
    if (!calls.get_cpname || calls.get_cpname(sel, names, sizeof names, &total) != 0) {
        warn_box("訳語選択指示情報の保存に失敗しました。");
        return 1;
    }
    int count = 0;
    // Counts the names lying back to back in total bytes. Two names of 2 and 3 characters take 3 +
    // 4 = 7 bytes: at goes 0, 3, 7, and the count is 2.
    for (int at = 0; at < total; at += (int)std::strlen(names + at) + 1)
        ++count;
    // What is stored is the uninflected translation, the form that fill_choice_list compares with
    // the list to find the earlier choice.
    if (set_choice_text(ws.offset, it.text, count, names) != 1 ||
        set_choice_pos(ws.offset, it.pos) != 1)
        warn_box("訳語選択指示情報の保存に失敗しました。");
    if (!learning)
        return 1;
    if (it.origin <= origin_management) {
        warn_box("管理用語なので学習できませんでした。");
        return 1;
    }
    // A missing call counts as -1 and so ends in the general message below.
    int r = calls.learn_yakugo ? calls.learn_yakugo(sel) : -1;
    if (r == 1 || r == 5)
        warn_box("辞書１がオープンできないため、学習できませんでした。");
    else if (r == 4)
        warn_box("辞書１の書き込みに失敗したため、学習できませんでした。");
    else if (r != 0)
        warn_box("学習できませんでした。");
    return 1;
}

// Hands the dictionary editor the added text together with the translation used now, which it
// describes by CP name, part of speech and base form. A missing record field gives -1 without a
// message; refusals by dictionary number or by the editor itself are reported.
int add_yakugo(WindowHandle dialog, const char *added)
{
    int dicno = word8(true, ws.word, "DICNO");
    if (dicno < 0)
        return -1;
    if (dicno < 1 || dicno > 4) {
        say(dialog, "翻訳時に使用された辞書が管理用語辞書なので\r\r\n訳語追加はできません。");
        return -1;
    }
    char cpname[choice_text_size], used[choice_text_size];
    if (get_sword_field(ws.word, "CPNAME", (unsigned char *)cpname, sizeof cpname) != 1)
        return -1;
    int tw = chosen_tword(dialog, true);
    if (tw < 0)
        return -1;
    int jpos = word8(false, tw, "HINSI");
    if (jpos < 0 || get_tword_field(tw, "GENKEI", (unsigned char *)used, sizeof used) != 1)
        return -1;
    int r = calls.select_yakugo_add
                ? calls.select_yakugo_add(ws.pos, cpname, dicno, jpos, used, added)
                : -1;
    if (r == 0)
        return 1;
    say(dialog, r == 1   ? "辞書１がオープンできません。"
                : r == 4 ? "辞書１の書き込みに失敗しました。"
                : r == 5
                    ? "辞書１は排他制御のロックがかかっています。\r\r\n"
                      "他に使用している人がいない場合は、辞書ツールでロックを解除してください。"
                    : "訳語追加に失敗しました。");
    return -1;
}

int clear_choice()
{
    set_choice_text(ws.offset, nullptr, 0, nullptr);
    // 255 is negative as a signed byte, so the entry is removed and none is written. The
    // translated text itself is not touched.
    set_choice_pos(ws.offset, 255);
    return 1;
}

std::intptr_t choice_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        // A word that cannot be located or listed ends the dialog during its initialisation,
        // through close_dialog so that the list and selection are put in order as well.
        if (open_choice(d) != 1)
            close_dialog(d, id_cancel);
        return 1;
    }
    if (msg != wm_command)
        return 0;
    // The low 16 bits of wp name the control, the next 16 the notification, which tells a double
    // click from other list events.
    int id = (int)(wp & 0xFFFF), code = (int)((wp >> 16) & 0xFFFF);
    switch (id) {
    case id_ok:
        choose(d);
        return 1;
    case choice_list:
        if (code == lbn_dblclk)
            choose(d);
        return 1;
    case choice_add_button:
        // The list is remade only after the inner dialog reports success; cancelling it leaves
        // this one unchanged.
        if (show_add_yakugo_dialog(d) == id_ok)
            choose_added(d);
        return 1;
    case choice_clear_button:
        clear_choice();
        // Closes at once, since the list and the word's stored choice no longer belong together.
        close_dialog(d, id_ok);
        return 1;
    case id_cancel:
        close_dialog(d, id_cancel);
        return 1;
    case choice_help_button:
        show_help_context(help_word_choice);
        return 1;
    }
    return 0;
}

std::intptr_t show_add_yakugo_dialog(WindowHandle owner)
{
    return dialog_box(add_yakugo_dialog_id, owner, add_yakugo_dlg_proc, 0);
}

// Ends with id_ok only when the translation was really added, which is what the caller tests.
// After an empty entry or a failed addition the dialog stays open with the text still in the edit
// field.
std::intptr_t add_yakugo_dlg_proc(WindowHandle d, int msg, std::intptr_t wp, std::intptr_t)
{
    if (msg == wm_init_dialog) {
        send_dlg_item_message(d, add_yakugo_edit, em_limit_text, 58, 0);
        return 1;
    }
    if (msg != wm_command)
        return 0;
    int id = (int)(wp & 0xFFFF);
    if (id == id_ok) {
        get_dlg_item_text(d, add_yakugo_edit, ws.choice_text, sizeof ws.choice_text);
        if (!ws.choice_text[0]) {
            say(d, "訳語を設定してください。");
            return 1;
        }
        if (add_yakugo(d, ws.choice_text) == 1)
            end_dialog(d, id_ok);
        return 1;
    }
    if (id == id_cancel) {
        end_dialog(d, id_cancel);
        return 1;
    }
    return 0;
}
