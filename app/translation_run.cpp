/*
 * Translates the document's sentences one per call of translate_step, and handles the text around
 * such a run: cutting an input stream into stored sentences, sending settings to the engine and
 * writing source or translation to a file. translate_doc_sentence reads a sentence's items into
 * the shared request buffer, lets the patterns or the engine answer there, and writes the result
 * back to the store. The run's position and its refusals live in file-level variables between
 * calls, so a run advances only while the caller repeats translate_step on a result of 2.
 * send_environment builds its packet in that same buffer.
 */
#include "app/translation_run.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/bilingual_file.h"
#include "app/dde_server.h"
#include "app/editor_view.h"
#include "app/pattern_file.h"
#include "app/pattern_translate.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/sentence_store.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/text_hold.h"
#include "core/bytes.h"
#include "cutter/sentcut.h"
#include "engine/lifecycle.h"
#include "engine/request.h"
#include "platform/message_box.h"

int view_follows_run = 0;

namespace {

unsigned char request[request_buffer_size];
// The run's place between calls of translate_step; it moves past a sentence that is to be
// translated only after that succeeded.
int next_sentence = 1;
int all_sentences = 0;

struct RunRefusal {
    int sentence;
    std::uint32_t flags;
    const char *capacity;  // the engine's phrase, or none
};
RunRefusal refusals[run_refusal_limit];
int refusal_count = 0;  // also those beyond the table

int read_items(int n, const unsigned char *tags, int ntags, unsigned char *out, int cap)
{
    StoreRequest req = {0, 0, n, cap, ntags, tags, out};
    return fil_request(req);
}

void put16(unsigned char *p, int v)
{
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}

int write_text_file(std::FILE *out, int a, int b, int text_tag)
{
    static unsigned char buf[request_buffer_size];
    const unsigned char tags[2] = {tag_status, (unsigned char)text_tag};
    // Each sentence's text is written once the next one is known: a piece
    // that continues it changes its end.
    std::string held;      // the last sentence's line breaks, blanks and text
    std::string previous;  // its text, for the join
    for (int i = a; i <= b && i <= sentence_count; ++i) {
        int len = read_items(i, tags, 2, buf, sizeof buf);
        if (len < 0)
            return len;
        int breaks = 0, blanks = 0;
        std::uint32_t flags = 0;
        const char *text = nullptr;
        for (int pos = 0; pos + 3 <= len;) {
            int ilen = get_be16(buf + pos);
            if (ilen < 3 || pos + ilen > len)
                break;
            if (buf[pos + 2] == tag_status && ilen >= status_item_length) {
                flags = get_be32(buf + pos + 3);
                breaks = buf[pos + 7];
                blanks = buf[pos + 8];
            } else if (buf[pos + 2] == text_tag && ilen > 3) {
                buf[pos + ilen - 1] = '\0';  // the item's own NUL, kept in bounds
                text = (const char *)buf + pos + 3;
            }
            pos += ilen;
        }
        // The first sentence of the range has no earlier text in this output to join, so it counts
        // as a fresh start even when flagged.
        bool continues = (flags & flag_continues) && i > a;
        if (continues && text_tag == tag_yakubun) {
            // held is not written yet, so the join can still change its end; the string then takes
            // the length the join returns.
            held.resize((std::size_t)sentcut_join_continued(held.data(), (int)held.size()));
            blanks = 0;
        } else if (text_tag == tag_yakubun) {
            blanks = sentcut_join_blanks(i == a ? nullptr : previous.c_str(), breaks, blanks);
        }
        // The document's first sentence loses one leading break: 1 becomes 0, 3 becomes 2.
        if (i == 1 && breaks > 0)
            --breaks;
        // Puts out the sentence before this one; on the first pass held is empty and nothing is
        // written.
        if (std::fputs(held.c_str(), out) < 0)
            return -1;
        held.clear();
        for (int k = 0; k < breaks; ++k)
            held += "\r\n";
        held.append((std::size_t)blanks, ' ');
        previous = text ? text : "";
        held += previous;
    }
    if (std::fputs(held.c_str(), out) < 0 || std::fputs("\r\n", out) < 0 || std::fflush(out) != 0)
        return -1;
    return b - a + 1;
}

// A failed run ends without its finished notice; a client that waits for
// the answer is still told, so that it reads what was translated so far
// instead of waiting for ever.
int fail_run(const char *text)
{
    warn_box(text);
    set_status_msg(nullptr);
    if (is_server_mode())
        dde_server_post_advise(nullptr);
    return -1;
}

// After sentence n was translated, while it is shown in the interactive
// view: the current sentence is redrawn from the cache; another one is
// shown by refilling the panes from the same first sentence, scrolled to
// the same line, with the current sentence and its carets kept.
int refresh_view_after(int n)
{
    if (is_server_mode() || view_row_of(n) < 0)
        return 1;
    if (n == current_sentence)
        return get_current() == 1 && reload_sentence(1) == 1 ? 1 : -1;
    int row = view.current_row;
    int first_line = (int)send_message(shell.source_pane, em_get_first_visible_line, 0, 0);
    int sa, sb, ta, tb;
    send_message(shell.source_pane, em_get_sel, (std::intptr_t)&sa, (std::intptr_t)&sb);
    send_message(shell.target_pane, em_get_sel, (std::intptr_t)&ta, (std::intptr_t)&tb);
    // Offsets are kept relative to the row's start, because the refill can move that start. With
    // soff 40 a caret at 45 is kept as 5; if the row starts at 52 afterwards, the caret goes to
    // 57.
    sa -= view.rows[row].soff, sb -= view.rows[row].soff;
    ta -= view.rows[row].toff, tb -= view.rows[row].toff;
    // The refill may give fewer rows than before, and a row that is gone cannot be made current
    // again.
    if (set_edittext(view.rows[0].sentence) != 1 || row >= view.view_rows)
        return -1;
    send_message(shell.source_pane, em_line_scroll, 0,
                 first_line -
                     (int)send_message(shell.source_pane, em_get_first_visible_line, 0, 0));
    sync_pane_scroll(shell.source_pane);
    view.current_row = row;
    current_sentence = view.rows[row].sentence;
    if (get_current() != 1)
        return -1;
    send_message(shell.source_pane, em_set_sel, view.rows[row].soff + sa, view.rows[row].soff + sb);
    send_message(shell.target_pane, em_set_sel, view.rows[row].toff + ta, view.rows[row].toff + tb);
    return 1;
}

// After the engine's answer to sentence n: a sentence it did not
// translate is noted with its reason.
void note_refusal(int n)
{
    int len = 0;
    const unsigned char *trflag = tagrecord_find(request, TAG_TRFLAG, &len);
    // A flag item that is missing or too short to hold its 32-bit value is taken as 0x01, the bit
    // tested next, so it counts as a refusal.
    std::uint32_t flags = trflag && len >= 7 ? get_be32(trflag + 3) : 0x01;
    if (!(flags & 0x01))
        return;
    if (refusal_count < run_refusal_limit)
        refusals[refusal_count] = RunRefusal{n, flags, engine_capacity_reached()};
    ++refusal_count;
}

std::uint32_t sentence_flags(int n)
{
    static const unsigned char tags[1] = {tag_status};
    unsigned char item[status_item_length + 4];
    int len = read_items(n, tags, 1, item, sizeof item);
    // A failed read or a missing status item gives 0, so the caller sees a sentence with no flags
    // set.
    return len >= status_item_length && item[2] == tag_status ? get_be32(item + 3) : 0;
}

// The next sentence continues this one (a long line the cutter cut): the
// translation's closing full stop stands where the line goes on, and is
// stored as the comma every view of the text joins the two with.
void end_as_continued()
{
    int len = 0;
    const unsigned char *found = tagrecord_find(request, TAG_YAKUBUN, &len);
    if (!found || len <= 4)
        return;
    char *text = (char *)request + (found - request) + 3;
    sentcut_join_continued(text, (int)strnlen(text, (std::size_t)len - 3));
}

}  // namespace

std::string run_refusal_notes()
{
    std::string notes;
    int named = refusal_count < run_refusal_limit ? refusal_count : run_refusal_limit;
    for (int i = 0; i < named; ++i) {
        char reason[160];
        engine_refusal_text(refusals[i].flags, refusals[i].capacity, reason, sizeof reason);
        notes += "sentence " + std::to_string(refusals[i].sentence) + " not translated (" + reason +
                 ")\n";
    }
    if (refusal_count > named)
        notes += std::to_string(refusal_count - named) + " more sentences not translated\n";
    return notes;
}

// The contents last only until the next translate_doc_sentence or send_environment, which both
// fill this buffer anew.
unsigned char *run_request_buffer() { return request; }

void translation_run_reset()
{
    next_sentence = 1;
    all_sentences = 0;
    refusal_count = 0;
    view_follows_run = 0;
}

// Does one step of a run: 2 when sentences remain, 1 when the run has ended or was stopped, -1 on
// failure. Run mode 1 starts on the selected sentences and 2 on all; the mode is then set to 0, so
// the following calls carry on from next_sentence instead of starting again.
int translate_step()
{
    if (shell.run_mode == 1 || shell.run_mode == 2) {
        reopen_user_dics();
        refusal_count = 0;
        all_sentences = shell.run_mode == 2;
        next_sentence = 1;
        shell.run_mode = 0;
    } else if (shell.run_mode == 3) {
        set_status_msg("翻訳を中止しました。");
        return 1;
    }
    if (set_current() != 1)
        return fail_run("原因不明のエラーが発生しました。");
    // The selection is looked at anew in each step. With none selected, and not all wanted, the
    // current sentence alone is translated.
    bool any_selected = false;
    for (int n = 1; n <= sentence_count && !any_selected && !all_sentences; ++n)
        any_selected = is_selected(n);
    if (!all_sentences && !any_selected)
        return translate_doc_sentence(current_sentence) == 1
                   ? 1
                   : fail_run("原因不明のエラーが発生しました。");
    // With five sentences and 2 and 4 selected, the first step translates 2 and returns 2, the
    // second skips 3, translates 4 and returns 2, and the third skips 5, reaches 6 and ends the
    // run.
    while (!all_sentences && next_sentence <= sentence_count && !is_selected(next_sentence))
        ++next_sentence;
    if (next_sentence <= sentence_count) {
        if (translate_doc_sentence(next_sentence) != 1)
            return fail_run("翻訳処理に失敗しました。");
        ++next_sentence;
    }
    if (next_sentence <= sentence_count)
        return 2;
    // The selection may go only now: cleared between steps, it would turn the next step into a
    // translation of the current sentence.
    clear_selection(1);
    set_status_msg("翻訳が終了しました。");
    if (is_server_mode())
        dde_server_post_advise(dde_server_advise_item());
    return 1;
}

// Translates sentence n and stores the result; 1 or -1. The order is fixed: read the items, swap
// in the engine's reading, translate, restore the source, adjust the ending, then update the
// store.
int translate_doc_sentence(int n)
{
    if (!is_server_mode() && view_follows_run) {
        if (n != current_sentence && goto_sentence(n) != 1)
            return -1;
    } else if (set_current() != 1) {
        return -1;
    }
    static const unsigned char read_tags[4] = {tag_status, tag_genbun, tag_hint_g, tag_hint_m};
    // The items start at offset 2 and 4 bytes of the buffer are kept back, because the record's
    // total stands at both ends. For 30 bytes of items the total is 34, written at offsets 0 and
    // 32.
    int got = read_items(n, read_tags, 4, request + 2, request_buffer_size - 4);
    if (got < 0)
        return -1;
    int total = got + 4;
    put16(request, total);
    put16(request + total - 2, total);
    char progress[64];
    std::snprintf(progress, sizeof progress, "%d/%d文翻訳中", n, sentence_count);
    set_status_msg(progress);
    int item_len = 0;
    const unsigned char *status = tagrecord_find(request, tag_status, &item_len);
    std::uint32_t flags = status && item_len >= 7 ? get_be32(status + 3) : 0;
    // Patterns and the engine read the source as every way in reads a
    // user's text (held pieces, closest forms).
    static SentenceHold hold;
    if (hold_request(request, request_buffer_size, hold) < 0)
        return -1;
    int by_pattern = 0;
    // A pattern's answer is taken first and the engine is asked only without one; the engine-only
    // flag skips the patterns. Refusals are noted for the engine's answers alone.
    if (!(flags & flag_engine_only))
        by_pattern = ptn_translate(request, request_buffer_size) == 1;
    if (!by_pattern && translate_request(request, request_buffer_size) != 1) {
        warn_box("翻訳処理に失敗しました。");
        return -1;
    }
    if (!by_pattern)
        note_refusal(n);
    // Must come before end_as_continued, since it rebuilds the record with a new yakubun, and
    // before the total is read again, since the record's length can change.
    if (restore_result(request, request_buffer_size, hold) < 0)
        return -1;
    if (n < sentence_count && sentence_flags(n + 1) & flag_continues)
        end_as_continued();
    total = get_be16(request);
    if (total < 4 || total > request_buffer_size)
        return -1;
    // Every item of the result goes into the write list, in order; an
    // item holds at least its 3-byte head, so the list has room for all.
    static unsigned char tags[request_buffer_size / 3 + 3];
    int ntags = 0, has_yakubun = 0, has_gkeitai = 0, has_ykeitai = 0;
    for (int pos = 2; pos + 3 <= total - 2;) {
        int ilen = get_be16(request + pos);
        if (ilen < 3 || pos + ilen > total - 2)
            return -1;
        int tag = request[pos + 2];
        tags[ntags++] = (unsigned char)tag;
        if (tag == tag_status && ilen >= 7) {
            std::uint32_t f = get_be32(request + pos + 3);
            // The fresh translation replaces earlier edits, so both edited flags go; the pattern
            // flag is set or cleared to match how this answer was made.
            f = (f | flag_translated) & ~(std::uint32_t)(flag_source_edited | flag_target_edited);
            f = by_pattern ? f | flag_by_pattern : f & ~(std::uint32_t)flag_by_pattern;
            put_be32(f, request + pos + 3);
        }
        has_yakubun |= tag == tag_yakubun;
        has_gkeitai |= tag == tag_gkeitai;
        has_ykeitai |= tag == tag_ykeitai;
        pos += ilen;
    }
    // A kind absent from the result enters the list as its negated tag in one byte (tag t gives
    // 256 - t), so the update is told about all three kinds either way. The 3 extra places in tags
    // are for these entries.
    if (!has_yakubun)
        tags[ntags++] = 256 - tag_yakubun;
    if (!has_gkeitai)
        tags[ntags++] = 256 - tag_gkeitai;
    if (!has_ykeitai)
        tags[ntags++] = 256 - tag_ykeitai;
    StoreRequest upd = {1, store_update, n, total - 4, ntags, tags, request + 2};
    if (fil_request(upd) < 0)
        return -1;
    doc_modified = 1;
    undo_valid = 0;
    // The store already holds the translation here, so a -1 from the refresh does not mean that it
    // was lost.
    return refresh_view_after(n);
}

// Builds a record of three items (translation control, dictionaries, pattern file) and returns its
// total length. It takes no capacity, so out must have room for all the names.
int build_settings_packet(unsigned char *out)
{
    int p = 2;
    put16(out + p, TRANS_CTL_ITEM_LEN);
    out[p + 2] = TAG_TRANS_CTL;
    put_be32(TRCTL_KEEP_HINTS, out + p + 3);
    out[p + 7] = 0;
    out[p + 8] = settings.style == 1 ? 1 : 0;
    out[p + 9] = 0;
    out[p + 10] = settings.you == 1 ? 1 : 0;
    out[p + 11] = settings.imperative == 1 || settings.imperative == 2 ? settings.imperative : 0;
    p += TRANS_CTL_ITEM_LEN;
    const char *dics[3] = {settings.dic1, settings.dic2, settings.dic3};
    int start = p, count = 0;
    p += 5;
    for (const char *d : dics)
        if (d[0]) {
            std::size_t n = std::strlen(d) + 1;
            std::memcpy(out + p, d, n);
            p += (int)n;
            ++count;
        }
    // The length and count are known only after the names are copied, so the 5-byte head skipped
    // above is filled in last. With "a.dic" as the one dictionary the item is 5 + 6 = 11 bytes and
    // its count is 1.
    put16(out + start, p - start);
    out[start + 2] = TAG_DIC_INFO;
    out[start + 3] = 0;
    out[start + 4] = (unsigned char)count;
    start = p;
    p += 5;
    // Without a pattern file the item is still written, as its 5-byte head with count 0.
    if (settings.ptn[0]) {
        std::size_t n = std::strlen(settings.ptn) + 1;
        std::memcpy(out + p, settings.ptn, n);
        p += (int)n;
    }
    put16(out + start, p - start);
    out[start + 2] = TAG_PTN_INFO;
    out[start + 3] = 1;
    out[start + 4] = settings.ptn[0] ? 1 : 0;
    p += 2;
    put16(out, p);
    put16(out + p - 2, p);
    return p;
}

// Kinds 0 and 2 also load the pattern file, or free the patterns when none is set. A load error
// only warns; the result depends on the engine's parse of the packet alone.
int send_environment(int kind)
{
    build_settings_packet(request);
    if (kind == 0 || kind == 2) {
        if (settings.ptn[0]) {
            int code = 0, flag = 0;
            ptn_load(settings.ptn, &code, &flag);
            if (code != 0)
                warn_box(ptn_error_text());
        } else {
            ptn_free_all();
        }
    }
    return parse_request_only(request) == 1 ? 1 : -1;
}

int cut_sentences(std::FILE *stream)
{
    if (fil_new() < 0) {
        warn_box("テンポラリファイルの初期化に失敗しました。");
        return -1;
    }
    sentence_count = 0;
    // The sink and the dictionaries must be set before sentcut_file runs, as it is given only the
    // stream and two numbers.
    sentcut_set_sink(add_cut_sentence);
    const char *dics[3] = {settings.dic1, settings.dic2, settings.dic3};
    sentcut_set_user_dics(dics);
    int n = sentcut_file(stream, 0, 40);
    if (n < 0) {
        char text[160];
        if (temp_store_state().count >= store_sentence_limit)
            std::snprintf(
                text, sizeof text,
                "文切りに失敗しました。 (the text has more than %d sentences, the most one "
                "document holds)",
                store_sentence_limit);
        else
            std::snprintf(text, sizeof text, "文切りに失敗しました。");
        warn_box(text);
        return -1;
    }
    // A new document starts at its first sentence; the cache of the old
    // one must not be written over the new text.
    current_sentence = 1;
    cache_dirty = 0;
    // A stream that yields no sentence becomes a new document instead of an error.
    if (n > 0) {
        sentence_count = n;
        set_sent_scroll_range();
        settings_save_dic_info();
        settings_save_trans_ctl();
        if (get_current() != 1)
            return -1;
    } else if (new_document() != 1) {
        return -1;
    }
    return 1;
}

// Source text keeps its stored breaks and blanks, apart from the first break of sentence 1; the
// joining of continued pieces is for translations only.
int write_stext_file(std::FILE *out, int a, int b)
{
    return write_text_file(out, a, b, tag_genbun);
}

int write_ttext_file(std::FILE *out, int a, int b)
{
    return write_text_file(out, a, b, tag_yakubun);
}

// Replaces path by its full form and returns the length with its NUL, or 0 with path unchanged.
// The caller's buffer must hold 260 bytes, as the full form can be longer than what was passed in.
int full_path_in_place(char *path)
{
    char full[PATH_MAX];
    if (!path || !path[0])
        return 0;
    if (!realpath(path, full)) {
        // A file not made yet: the path against the working folder.
        char cwd[PATH_MAX];
        if (path[0] == '/')
            std::snprintf(full, sizeof full, "%s", path);
        else if (!getcwd(cwd, sizeof cwd) ||
                 std::snprintf(full, sizeof full, "%s/%s", cwd, path) >= (int)sizeof full)
            return 0;
    }
    // 259 characters and the NUL just fit; anything longer is refused before path is touched.
    if (std::strlen(full) >= 260)
        return 0;
    std::size_t n = std::strlen(full);
    std::memcpy(path, full, n + 1);
    return (int)n + 1;
}
