/*
 * Carries out reads and writes of numbered sentences on top of the record functions of the
 * temporary store. fil_request picks the handler from mode and op; the handlers that take a
 * sentence number check it against the shared count and work on record n - 1. Append and insert
 * share add_record, which raises that count, while an update reads the old record, merges it with
 * the given items tag by tag and writes the result back. add_cut_sentence builds a new record and
 * sends it through fil_request as an append.
 */
#include "app/sentence_store.h"

#include "app/sentence_cache.h"
#include "core/bytes.h"
#include "cutter/sentcut.h"
#include "platform/message_box.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int merge_tags = 127;  // tags 0 to 126 take part in an update

// First item of each tag 0..126 of items (len bytes), as offsets; -1 none.
void index_items(const unsigned char *items, int len, int (&first)[merge_tags])
{
    for (int &f : first)
        f = -1;
    // The loop runs only while a whole 3-byte head is left, so reading length and tag stays inside
    // items.
    for (int pos = 0; pos + 3 <= len;) {
        int l = inf_item_len(items + pos, 0);
        // The length is signed and comes from the data: one below 3 would stall the walk or send
        // it backwards, and one past len would reach outside the record. Either ends the scan,
        // keeping the items found so far.
        if (l < 3 || pos + l > len)
            break;
        int tag = inf_item_len(items + pos, 1);
        // Tags read as signed bytes, so 128 and above are negative and are skipped here. A
        // repeated tag keeps its first place.
        if (tag >= 0 && tag < merge_tags && first[tag] < 0)
            first[tag] = pos;
        pos += l;
    }
}

bool in_range(int n, int last) { return n >= 1 && n <= last; }

// A record given for append or insert.
bool record_fits(const StoreRequest &req)
{
    return req.length >= 0 && req.length <= store_record_limit;
}

// Stores the request's record as record i, moving the later ones up when
// inserting; the given length, or the store's failure.
int add_record(StoreRequest &req, int i, bool insert)
{
    // Nothing is counted until the record is stored, so a failure leaves count and content as they
    // were.
    int r =
        insert ? fil_rec_insert(req.data, i, req.length) : fil_rec_write(req.data, i, req.length);
    if (r < 0)
        return r;
    TempStore &s = temp_store_state();
    ++s.count;
    s.content = 1;
    return req.length;
}

}  // namespace

int inf_item_len(const unsigned char *p, int what)
{
    return what == 0 ? get_be16(p) : get_s8(p + 2);
}

int inf_tag_mode(int tag, const unsigned char *tags, int ntags)
{
    // The first byte of the list that names the tag decides. For tag 4, a byte 4 gives 1 and a
    // byte 252 gives -1.
    for (int k = 0; k < ntags; ++k) {
        if (tags[k] == tag)
            return 1;
        if (tag != 0 && tags[k] == 256 - tag)
            return -1;
    }
    return 0;
}

void fil_error(int, const char *) {}

int fil_sentence_count() { return temp_store_state().count; }

int fil_read1(StoreRequest &req)
{
    TempStore &s = temp_store_state();
    if (!in_range(req.n, s.count)) {
        char text[80];
        std::snprintf(text, sizeof text, "fil_read1 error (no = %d,trn.end)", req.n);
        warn_box(text);
        return store_bad_number;
    }
    unsigned char *buf = get_xbuf2();
    if (!buf)
        return store_write_failed;
    // The whole record goes into a work buffer first; the filter then copies the wanted items to
    // the caller.
    int r = fil_rec_read(buf, xbuf_size, req.n - 1);
    // The caller's length is the room of its buffer: nothing is written past it.
    if (r >= 0)
        r = fil_item_filter(buf, req.data, r, req.tags, req.tag_count, req.length);
    free_xbuf2(buf);
    return r;
}

int inf_merge(const unsigned char *stored, int stored_len, const StoreRequest &req,
              unsigned char *out, int cap)
{
    int old_first[merge_tags], new_first[merge_tags];
    index_items(stored, stored_len, old_first);
    index_items(req.data, req.length, new_first);
    int n = 0;
    // Going through the tags in ascending order keeps the merged record in the order the store
    // expects, whatever the order of the tag list. A tag listed for writing but absent from the
    // given items is dropped from the record: with tags {4} and no item 4 in data, the old item 4
    // disappears.
    for (int tag = 0; tag < merge_tags; ++tag) {
        int mode = inf_tag_mode(tag, req.tags, req.tag_count);
        const unsigned char *src = nullptr;
        if (mode == 0 && old_first[tag] >= 0)
            src = stored + old_first[tag];
        else if (mode == 1 && new_first[tag] >= 0)
            src = req.data + new_first[tag];
        if (!src)
            continue;
        int l = inf_item_len(src, 0);
        // Checked before the copy, so out is never written past cap.
        if (n + l > cap)
            return store_bad_number;
        std::memcpy(out + n, src, l);
        n += l;
    }
    return n;
}

int inf_upd(StoreRequest &req)
{
    if (!in_range(req.n, temp_store_state().count) || req.length < 0)
        return store_bad_number;
    unsigned char *old_rec = get_xbuf2();
    unsigned char *merged = get_xbuf2();
    int r = old_rec && merged ? 0 : store_write_failed;
    if (r == 0)
        r = fil_rec_read(old_rec, xbuf_size, req.n - 1);
    // r carries the first failure through to the end, so both buffers are given back on every
    // path.
    if (r >= 0) {
        // A merged record is held to the limit of a given one: it must be
        // readable again into a work buffer and savable as one frame.
        int len = inf_merge(old_rec, r, req, merged, store_record_limit);
        r = len < 0 ? len : fil_rec_write(merged, req.n - 1, len);
        if (r == 0)
            r = len;
    }
    if (merged)
        free_xbuf2(merged);
    if (old_rec)
        free_xbuf2(old_rec);
    return r;
}

int inf_add(StoreRequest &req)
{
    TempStore &s = temp_store_state();
    if (s.count >= store_sentence_limit || !record_fits(req))
        return store_bad_number;
    return add_record(req, s.count, false);
}

int inf_ins(StoreRequest &req)
{
    TempStore &s = temp_store_state();
    if (s.count >= store_sentence_limit) {
        fil_error(79, "inf_ins");
        return store_bad_number;
    }
    // n may be count + 1, which puts the new record after the last one; with 5 sentences, 1 to 6
    // are accepted.
    if (!in_range(req.n, s.count + 1) || !record_fits(req))
        return store_bad_number;
    return add_record(req, req.n - 1, true);
}

int inf_del(StoreRequest &req)
{
    TempStore &s = temp_store_state();
    if (!in_range(req.n, s.count))
        return store_bad_number;
    int r = fil_rec_delete(req.n - 1);
    if (r < 0)
        return r;
    // The last sentence is never removed: it stays, empty.
    if (s.count > 1)
        --s.count;
    return 0;
}

int fil_request(StoreRequest &req)
{
    if (req.mode == 0)
        return fil_read1(req);
    switch (req.op) {
    case store_update:
        return inf_upd(req);
    case store_append:
        return inf_add(req);
    case store_insert:
        return inf_ins(req);
    case store_delete:
        return inf_del(req);
    default:
        return store_bad_number;
    }
}

int add_cut_sentence(int, int breaks, int blanks, const char *text)
{
    if (!text)
        text = "";
    size_t tn = std::strlen(text);
    // 13 is the status item (9), the head of the text item (3) and the closing NUL (1). For "abc"
    // the text item has length 7 and the record 16 bytes.
    if (tn + 13 > (size_t)store_record_limit)
        return store_bad_number;
    unsigned char *rec = get_xbuf2();
    if (!rec)
        return store_write_failed;
    // Counts beyond one byte are held at 255 rather than wrapped.
    auto byte_count = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    put_be16(status_item_length, rec);
    rec[2] = tag_status;
    // The flags are 0 unless the cutter says this piece continues, so the call must come while the
    // cutter still stands at this piece.
    put_be32(sentcut_piece_continues() == 1 ? (std::uint32_t)flag_continues : 0u, rec + 3);
    rec[7] = (unsigned char)byte_count(breaks);
    rec[8] = (unsigned char)byte_count(blanks);
    put_be16((int)tn + 4, rec + 9);
    rec[11] = tag_genbun;
    std::memcpy(rec + 12, text, tn + 1);
    static const unsigned char tags[] = {tag_status, tag_genbun};
    StoreRequest req = {1, store_append, 0, (int32_t)tn + 13, 2, tags, rec};
    int r = fil_request(req);
    free_xbuf2(rec);
    return r;
}
