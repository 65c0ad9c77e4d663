/*
 * Reads and writes a bilingual document as a run of frames, the header items first and then the
 * sentences. Loading goes over the stream twice: the first pass checks it without touching the
 * document, the second replaces the header slots and fills the temp store. Saving packs the slots
 * and then copies a range of stored sentences. Dictionary paths, the pattern path and the
 * translation settings pass between a TranslationEnvironment and the header slots, so they must be
 * put in the slots before fil_save and are taken out after fil_load.
 */
#include "app/bilingual_file.h"

#include "app/sentence_store.h"
#include "app/temp_store.h"
#include "core/bytes.h"
#include "lexicon/db/dic_file.h"
#include "platform/message_box.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char file_tag[] = "QUELM2-FILE-PC-EJ";
const char old_file_tag[] = "QUELM2-TAIYAKU-JE";
constexpr int file_tag_length = 17;
constexpr int tag_not_saved = 30;
const char write_failed_text[] = "書き込み失敗";
const char no_buffer_text[] = "メモリの取得に失敗しました。";

// A frame's content may hold a whole record; frame 0 the header arena.
constexpr int frame_content_limit = store_record_limit;

void rewind_stream(FILE *f)
{
    // fseek drops the end-of-file mark but not the error flag, so that is cleared separately
    // before the stream is read again.
    std::clearerr(f);
    std::fseek(f, 0, SEEK_SET);
}

// Reads one frame into buf (length word at 0, content at 2): 1, 0 at the
// clean end of the file, -3 when the frame is cut short or its length word
// is below 4 or passes the limit.  The trailing length word is not checked.
int read_frame(FILE *f, unsigned char *buf, int *len)
{
    // The length word counts itself and the trailing one: a content of 10 bytes has l = 14, and
    // the second read takes the remaining 12.
    size_t got = std::fread(buf, 1, 2, f);
    if (got == 0)
        return 0;
    int l = (int)get_len16(buf);
    // A lone first byte is a cut frame, not a clean end. The length is bounded before the second
    // read, so buf must hold frame_content_limit + 4 bytes.
    if (got < 2 || l < 4 || l - 4 > frame_content_limit)
        return load_damaged;
    if (std::fread(buf + 2, 1, l - 2, f) != (size_t)(l - 2))
        return load_damaged;
    *len = l;
    return 1;
}

// The items of a frame's content fill it exactly; tags below tag_limit, text
// items NUL-terminated.  With unique, no tag twice.
bool items_sound(const unsigned char *p, int len, int tag_limit, bool unique)
{
    // Indexed by tag, so tag_limit must not exceed 128; the limit test comes before the lookup for
    // that reason.
    bool seen[128] = {};
    for (int pos = 0; pos < len;) {
        if (pos + 3 > len)
            return false;
        int l = (int)get_len16(p + pos);
        int tag = p[pos + 2];
        if (l < 3 || pos + l > len || tag >= tag_limit || (unique && seen[tag]))
            return false;
        // A text item with no bytes after its tag fails as well, since it has no terminator.
        if (!unique && (tag == tag_genbun || tag == tag_yakubun) &&
            !std::memchr(p + pos + 3, 0, l - 3))
            return false;
        seen[tag] = true;
        pos += l;
    }
    return true;
}

// The check of the whole file before the document is replaced: the header
// frame must be sound (else load_damaged, and the document stays); the
// sentence frames are taken up to the first one that is cut short or
// damaged.  0, the number of frames to load after the header, and the
// offset where the loading stops (-1: at the end of the file).
int check_frames(FILE *f, unsigned char *buf, int *frames, long *stop_at)
{
    int l = 0, sentences = 0;
    *frames = 0;
    *stop_at = -1;
    int r = read_frame(f, buf, &l);
    if (r <= 0 || l <= 4 || l - 4 > header_arena_size ||
        !items_sound(buf + 2, l - 4, header_slots, true))
        return load_damaged;
    for (;;) {
        // Taken before the read, so the offset reported for a bad frame is that of its first byte
        // and the whole frame counts as not loaded.
        long at = std::ftell(f);
        r = read_frame(f, buf, &l);
        if (r == 0)
            return 0;
        if (r < 0 || (l > 4 && !items_sound(buf + 2, l - 4, 128, false))) {
            *stop_at = at;
            return 0;
        }
        // Frames without content (l = 4) do not count towards the sentence limit, but they do
        // count in *frames because the second pass reads them again.
        if (l > 4 && ++sentences > store_sentence_limit)
            return load_no_space;
        ++*frames;
    }
}

// Second pass: expects the stream at its start and a frame count from check_frames. Returns the
// number of sentences stored, which is lower than frames when some are empty.
int load_frames(FILE *f, unsigned char *buf, int frames)
{
    int l = 0, count = 0;
    if (read_frame(f, buf, &l) != 1 || l <= 4)
        return load_damaged;
    if (fil_hdr_unpack(buf + 2, l - 4) < 0)
        return load_no_space;
    for (int k = 0; k < frames; ++k) {
        if (read_frame(f, buf, &l) != 1)
            return load_damaged;
        if (l == 4)
            continue;
        int s = fil_put_sent(buf + 2, l - 4);
        if (s < 0)
            return s == store_write_failed ? load_no_space : load_store_failed;
        ++count;
    }
    return count;
}

// Tells what of a damaged file was left out.
void report_dropped(FILE *f, int loaded, long stop_at)
{
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    char text[256];
    // With 12 sentences loaded, a file of 1000 bytes and stop_at 900, the box names sentence 13
    // and 100 unread bytes.
    std::snprintf(text, sizeof text,
                  "対訳ファイルが%d文目で壊れています。\r\n"
                  "%d文を読み込み、残りの%ldバイトは読み込みませんでした。",
                  loaded + 1, loaded, size - stop_at);
    warn_box(text);
}

// The NUL-terminated text at p (inside end) into out, when it fits.
bool take_path(const unsigned char *&p, const unsigned char *end, char *out)
{
    // p moves past the terminator only on success, so repeated calls walk through paths packed one
    // after another.
    const void *nul = std::memchr(p, 0, end - p);
    if (!nul)
        return false;
    size_t n = (const unsigned char *)nul - p;
    if (n >= (size_t)env_path_capacity)
        return false;
    std::memcpy(out, p, n + 1);
    p += n + 1;
    return true;
}

void warn_path(const char *format, const char *path)
{
    char text[4 * env_path_capacity];
    std::snprintf(text, sizeof text, format, path);
    warn_box(text);
}

// Keeps a dictionary path only when it opens as a user or technical-term
// dictionary of the revision this program makes.
void check_dictionary(int k, char *path)
{
    // Indexed by the dictionary's position k, 0 to 2. The other two messages do not name the
    // position.
    static const char *const open_failed[3] = {
        "辞書１(%s)がオープンできませんでした。",
        "辞書２(%s)がオープンできませんでした。",
        "辞書３(%s)がオープンできませんでした。",
    };
    DicHandle *h = D_Open(path, "r", "EJ");
    if (!h) {
        warn_path(open_failed[k], path);
        path[0] = '\0';
        return;
    }
    if (h->revision != dic_user_revision) {
        warn_path("%sのレビジョンが間違っています。\r\r\n本プログラムでは利用できません。", path);
        path[0] = '\0';
    } else if (h->kind[0] != 'P' && h->kind[0] != 'S') {
        warn_path("%sはユーザ辞書でも専門用語辞書でもありません。", path);
        path[0] = '\0';
    }
    D_Close(h);
}

// A header item of slot: its length (0 when absent), or -1 after the
// "fil_mng error" box when it is damaged.
int header_item(int slot, unsigned char *buf, int cap, int min_len)
{
    int r = fil_mng(slot, buf, cap, 0);
    if (r == 0)
        return 0;
    // The length test also catches a negative result from fil_mng, and the tag byte must match the
    // slot asked for.
    if (r < min_len || buf[2] != slot) {
        warn_box("fil_mng error");
        return -1;
    }
    return r;
}

// The caller fills the item from byte 3 on; len includes the three bytes of length and tag written
// here.
void put_header_item(int slot, unsigned char *item, int len)
{
    put_be16(len, item);
    item[2] = (unsigned char)slot;
    if (fil_mng(slot, item, len, 1) < 0)
        warn_box("fil_mng() error");
}

}  // namespace

// The content must already lie at buf + 2, with two bytes free behind it. For len 10 it writes 14
// at offsets 0 and 12 and returns 14, the bytes to write out.
int fil_frame(unsigned char *buf, int len)
{
    int l = len + 4;
    put_be16(l, buf);
    put_be16(l, buf + 2 + len);
    return l;
}

int fil_put_header()
{
    unsigned char h[ej_header_length] = {};
    uint32_t now = (uint32_t)std::time(nullptr);
    put_be16(ej_header_length, h);
    h[2] = header_tag_file;
    std::memcpy(h + 3, file_tag, file_tag_length);
    put_be16(1, h + 20);  // version
    put_be16(1, h + 22);  // save counter
    // Both time fields start with the same value, the creation time in seconds cut to 32 bits.
    put_be32(now, h + 24);
    put_be32(now, h + 28);
    return fil_mng(header_tag_file, h, ej_header_length, 1) < 0 ? -1 : 0;
}

int fil_new()
{
    if (fil_tmp_open() != 0)
        return -1;
    fil_mng_reset();
    return fil_put_header() < 0 ? -1 : 0;
}

int fil_check_header(FILE *f)
{
    unsigned char h[24];
    rewind_stream(f);
    int r = -1;
    if (std::fread(h, 1, 22, f) == 22) {
        // Skips the frame's length word (2), the item's length word (2) and its tag byte (1). The
        // version, at 20 within the item, is therefore at 22 in the file.
        const unsigned char *tag = h + 5;
        if (!std::memcmp(tag, file_tag, file_tag_length) ||
            !std::memcmp(tag, old_file_tag, file_tag_length)) {
            if (std::fread(h + 22, 1, 2, f) == 2) {
                r = get_be16(h + 22) == 1 ? 0 : -2;
                if (r < 0)
                    warn_box("対訳ファイルのバージョンが違います。");
            }
        } else if (!std::memcmp(tag, file_tag, 15)) {
            char text[64];
            std::snprintf(text, sizeof text, "%c%c用の対訳ファイルです。", tag[15], tag[16]);
            warn_box(text);
            r = -2;
        }
    }
    rewind_stream(f);
    return r;
}

int fil_load(FILE *f)
{
    unsigned char *buf = get_xbuf2();
    if (!buf) {
        warn_box(no_buffer_text);
        return load_no_buffer;
    }
    int r = fil_check_header(f);
    if (r < 0) {
        free_xbuf2(buf);
        // For -2 the user has already seen a box; -1 comes back without one, so the two get
        // different codes.
        return r == -2 ? load_refused : load_not_bilingual;
    }
    int frames = 0;
    long stop_at = -1;
    r = check_frames(f, buf, &frames, &stop_at);
    rewind_stream(f);
    if (r == 0) {
        // From here the old document is gone, so failures that can be found by reading alone must
        // be caught in check_frames.
        fil_mng_reset();
        r = fil_tmp_open() != 0 ? load_refused : load_frames(f, buf, frames);
        if (r >= 0 && stop_at >= 0)
            report_dropped(f, r, stop_at);
    }
    free_xbuf2(buf);
    return r;
}

int fil_save(FILE *f, int first, int last)
{
    unsigned char *buf = get_xbuf2();
    if (!buf) {
        warn_box(no_buffer_text);
        return load_no_buffer;
    }
    // Built once: tags 0 to 127 without tag_not_saved make exactly 127 entries, the count passed
    // to fil_get_sent below.
    static const unsigned char *tags = [] {
        static unsigned char t[127];
        for (int k = 0, n = 0; k < 128; ++k)
            if (k != tag_not_saved)
                t[n++] = (unsigned char)k;
        return t;
    }();
    int n = fil_hdr_pack(buf + 2, store_record_limit);
    int l = n < 0 ? 0 : fil_frame(buf, n);
    int r = 0;
    if (n < 0 || std::fwrite(buf, 1, l, f) != (size_t)l) {
        warn_box(write_failed_text);
        r = -2;
    }
    int written = 0;
    // The range is clipped to the stored sentences; an empty range still writes the header and
    // returns 0.
    for (int i = first < 1 ? 1 : first; r == 0 && i <= last && i <= fil_sentence_count(); ++i) {
        n = fil_get_sent(i, buf + 2, store_record_limit, tags, 127);
        if (n < 0) {
            r = -3;  // the store showed its own message
            break;
        }
        l = fil_frame(buf, n);
        if (std::fwrite(buf, 1, l, f) != (size_t)l) {
            warn_box(write_failed_text);
            r = -3;
        } else {
            ++written;
        }
    }
    // Buffered bytes may fail only when flushed, so success is not reported before this. The
    // stream stays open for the caller.
    if (r == 0 && std::fflush(f) != 0) {
        warn_box(write_failed_text);
        r = -3;
    }
    free_xbuf2(buf);
    return r < 0 ? r : written;
}

int fil_hdr_pack(unsigned char *out, int cap)
{
    int n = 0;
    for (int slot = 0; slot < header_slots; ++slot) {
        // Items are laid end to end, each bringing its own length word and tag, which is the form
        // fil_hdr_unpack walks.
        int l = fil_mng_get(slot, out + n, cap - n);
        if (l < 0)
            return -1;
        n += l;
    }
    return n;
}

int fil_hdr_unpack(const unsigned char *content, int len)
{
    for (int pos = 0; pos + 3 <= len;) {
        int l = (int)get_len16(content + pos);
        int tag = content[pos + 2];
        if (l < 3 || pos + l > len || tag >= header_slots)
            return -1;
        // The whole item is passed on, length word and tag included. Items stored before a failing
        // one stay in their slots.
        if (fil_mng(tag, const_cast<unsigned char *>(content + pos), l, 1) < 0)
            return -1;
        pos += l;
    }
    return 0;
}

int fil_get_sent(int n, unsigned char *out, int cap, const unsigned char *tags, int ntags)
{
    StoreRequest req = {0, 0, n, cap, ntags, tags, out};
    return fil_request(req);
}

int fil_put_sent(unsigned char *items, int len)
{
    static const unsigned char tags[] = {0};
    StoreRequest req = {1, store_append, 0, len, 0, tags, items};
    return fil_request(req);
}

int save_dic_info(const TranslationEnvironment &env)
{
    unsigned char item[5 + 3 * env_path_capacity + env_path_capacity];
    int n = 5, count = 0, mask = 0;
    for (int k = 0; k < 3; ++k) {
        const char *p = env.dic_path[k];
        size_t pn = strnlen(p, env_path_capacity - 1);
        if (pn == 0)
            continue;
        // The mask keeps the positions while empty paths take no space: with the first and third
        // set, mask is 5 and count is 2.
        mask |= 1 << k;
        ++count;
        std::memcpy(item + n, p, pn);
        item[n + pn] = 0;
        n += (int)pn + 1;
    }
    item[3] = (unsigned char)mask;
    item[4] = (unsigned char)count;
    put_header_item(header_tag_dic_info, item, n);

    size_t pn = strnlen(env.ptn_path, env_path_capacity - 1);
    item[3] = 1;
    item[4] = pn ? 1 : 0;
    n = 5;
    if (pn) {
        std::memcpy(item + 5, env.ptn_path, pn);
        item[5 + pn] = 0;
        n += (int)pn + 1;
    }
    put_header_item(header_tag_ptn_info, item, n);
    return 1;
}

int load_dic_info(TranslationEnvironment &env)
{
    unsigned char item[1024];
    // Paths are gathered here first, so a damaged dictionary item returns -1 with env unchanged.
    // With no item they stay empty and clear env's paths.
    char paths[3][env_path_capacity] = {};
    int r = header_item(header_tag_dic_info, item, sizeof item, 5);
    if (r < 0)
        return -1;
    if (r > 0) {
        const unsigned char *p = item + 5, *end = item + r;
        for (int k = 0, taken = 0; k < 3; ++k) {
            // A position missing from the mask consumes no text, so with mask 5 the second packed
            // path goes to position 2.
            if (!(item[3] & (1 << k)) || taken >= item[4])
                continue;
            if (!take_path(p, end, paths[k])) {
                warn_box("fil_mng error");
                return -1;
            }
            ++taken;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (paths[k][0])
            check_dictionary(k, paths[k]);
        std::memcpy(env.dic_path[k], paths[k], env_path_capacity);
    }

    char ptn[env_path_capacity] = {};
    r = header_item(header_tag_ptn_info, item, sizeof item, 5);
    if (r < 0)
        return -1;
    if (r > 0 && item[4] == 1) {
        const unsigned char *p = item + 5;
        if (!take_path(p, item + r, ptn)) {
            warn_box("fil_mng error");
            return -1;
        }
    }
    if (ptn[0]) {
        FILE *f = std::fopen(ptn, "rb");
        if (f) {
            std::fclose(f);
        } else {
            warn_path("パターンファイル(%s)がオープンできませんでした。", ptn);
            ptn[0] = '\0';
        }
    }
    std::memcpy(env.ptn_path, ptn, env_path_capacity);
    return 1;
}

int save_trans_ctl(const TranslationEnvironment &env)
{
    unsigned char item[trans_ctl_length] = {};
    put_be32(2, item + 3);  // honour the word-choice hints
    item[8] = env.style == 1;
    item[10] = env.you == 1;
    // Values other than 1 and 2 are stored as 0, and the loader applies the same rule.
    item[11] = (unsigned char)(env.imperative == 1 || env.imperative == 2 ? env.imperative : 0);
    put_header_item(header_tag_trans_ctl, item, trans_ctl_length);
    return 1;
}

int load_trans_ctl(TranslationEnvironment &env)
{
    unsigned char item[64];
    int r = header_item(header_tag_trans_ctl, item, sizeof item, trans_ctl_length);
    // Without the item env keeps its current settings and the result is still 1, unlike the
    // dictionary paths, which are cleared.
    if (r <= 0)
        return r < 0 ? -1 : 1;
    env.style = item[8] == 1;
    env.you = item[10] == 1;
    env.imperative = item[11] == 1 || item[11] == 2 ? item[11] : 0;
    return 1;
}
