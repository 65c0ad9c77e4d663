/*
 * Reads and rebuilds the word records and word choices of the current sentence, which are
 * length-prefixed binary items in the sentence cache. A lookup walks its item from the front:
 * item_walk finds the payload, a reader notes where each field of an entry lies, and the caller
 * takes what it needs from those positions. A change assembles a whole new item in an ItemBuilder
 * and stores it over the old one. Output words refer to source words by index byte, word choices
 * by byte offset. The wanted sentence must already be in the cache.
 */
#include "app/word_annotations.h"

#include "app/sentence_cache.h"
#include "app/sentence_store.h"
#include "core/bytes.h"

#include <cstring>

namespace {

// A bounds-checked reader over one item's payload.
struct Walk {
    // pos and end count from base, the item's first byte, so they include the head. Once ok turns
    // false it stays false, which lets a reader run through a whole entry and test ok once at the
    // end.
    const unsigned char *base;
    int pos, end;
    bool ok = true;

    // Steps over n bytes; the position before them, or -1 past the end.
    int take(int n)
    {
        if (!ok || n < 0 || pos + n > end) {
            ok = false;
            return -1;
        }
        int at = pos;
        pos += n;
        return at;
    }
    // A failed read gives 0, which looks like a stored 0 until ok is tested. Used as a count, that
    // 0 makes the dependent loop or skip do nothing.
    int byte()
    {
        int at = take(1);
        return at < 0 ? 0 : base[at];
    }
    int word()
    {
        int at = take(2);
        return at < 0 ? 0 : get_be16(base + at);
    }
    // A NUL-terminated string: its position, or -1.
    int string()
    {
        if (!ok)
            return -1;
        // The search stops at the item's end, so an unterminated string fails instead of running
        // into whatever follows the item.
        const void *nul = std::memchr(base + pos, 0, end - pos);
        if (!nul) {
            ok = false;
            return -1;
        }
        int at = pos;
        pos = (int)((const unsigned char *)nul - base) + 1;
        return at;
    }
};

// Field positions of one source word entry (-1: absent).
struct SourceWord {
    int start, flags, index, offset, length, pos_count, genkei, cpname, dicno, next;
};

// Field positions of one output word entry.
struct TargetWord {
    int start, flags, index, position, length, infl, koffset, klen, gkeitai, hinsi, genkei, next;
};

// The first two bytes hold the item's whole length, head included, and the third its tag, so the
// payload starts at 3 and an item of length 3 has no entries. A missing item gives a null base,
// which callers test before they walk.
Walk item_walk(int tag)
{
    const unsigned char *it = cget_item(tag);
    if (!it)
        return {nullptr, 0, 0, false};
    return {it, 3, get_be16(it)};
}

// Notes positions, not values, and leaves w at the next entry. The positions may be used when this
// returns true; after a failure some of them are -1. Unnamed takes step over fields that nothing
// here reads, and they must stay for the later positions to be right.
bool read_source_word(Walk &w, SourceWord &s)
{
    s.start = w.pos;
    s.flags = w.take(2);
    s.index = w.take(1);
    s.offset = w.take(2);
    s.length = w.take(1);
    w.take(1);
    s.pos_count = w.take(1);
    // The part-of-speech list is a count byte followed by that many codes; a count of 2 skips 2
    // more bytes.
    if (s.pos_count >= 0)
        w.take(w.base[s.pos_count]);
    w.take(2);
    s.genkei = w.string();
    w.string();
    int candidates = w.word();
    // Taken before the loop moves on, so it marks the first candidate's string.
    s.cpname = candidates > 0 ? w.pos : -1;
    for (int i = 0; i < candidates && w.ok; ++i) {
        w.string();
        // Each candidate's string is followed by a count byte and four bytes per count: a count of
        // 3 skips 12 bytes.
        w.take(4 * w.byte());
    }
    s.dicno = w.take(1);
    w.take(7);
    s.next = w.pos;
    return w.ok;
}

// Works as read_source_word does. The variable part is the list at gkeitai, a count byte and then
// the indexes of the source words this output word renders.
bool read_target_word(Walk &w, TargetWord &t)
{
    t.start = w.pos;
    t.flags = w.take(2);
    t.index = w.take(1);
    t.position = w.take(2);
    t.length = w.take(1);
    t.infl = w.take(1);
    t.koffset = w.take(1);
    t.klen = w.take(1);
    t.gkeitai = w.take(1);
    if (t.gkeitai >= 0)
        w.take(w.base[t.gkeitai]);
    t.hinsi = w.take(1);
    t.genkei = w.string();
    t.next = w.pos;
    return w.ok;
}

// All or nothing: when n exceeds cap, out is left untouched.
int copy_out(const unsigned char *from, int n, unsigned char *out, int cap)
{
    if (n > cap)
        return -1;
    std::memcpy(out, from, n);
    return 1;
}

// The terminator counts against cap, so a 3-byte string needs a cap of 4. The readers have already
// found the terminator inside the item.
int copy_string(const unsigned char *from, unsigned char *out, int cap)
{
    return copy_out(from, (int)std::strlen((const char *)from) + 1, out, cap);
}

// A new item of tag in a work area: head now, length at the end.
struct ItemBuilder {
    unsigned char bytes[word_work_capacity];
    int n = 3;
    bool ok = true;

    explicit ItemBuilder(int tag) { bytes[2] = (unsigned char)tag; }
    void put(const void *p, int len)
    {
        // An overflow is remembered and later puts are ignored, so store refuses the item instead
        // of writing one with a gap.
        if (!ok || len < 0 || n + len > word_work_capacity) {
            ok = false;
            return;
        }
        std::memcpy(bytes + n, p, len);
        n += len;
    }
    void put16(int v)
    {
        unsigned char b[2];
        put_be16(v, b);
        put(b, 2);
    }
    void put8(int v)
    {
        unsigned char b = (unsigned char)v;
        put(&b, 1);
    }
    int store()
    {
        if (!ok)
            return -1;
        // n started at 3, so the length written covers the head, as item_walk expects.
        put_be16(n, bytes);
        return cset_item(bytes[2], bytes) == 1 ? 1 : -1;
    }
};

// One entry of a word-choice item: its span and word; the 'm' entry's
// translation position.
struct ChoiceEntry {
    int start, next, word, text;
};

bool read_choice_m(Walk &w, ChoiceEntry &e)
{
    e.start = w.pos;
    int flags = w.word();
    e.word = w.word();
    // Bit 0 of the flags says that a name count follows. Without it the entry holds a single name
    // string and no count.
    int count = (flags & 1) ? w.word() : 1;
    for (int i = 0; i < count && w.ok; ++i)
        w.string();
    e.text = w.string();
    e.next = w.pos;
    return w.ok;
}

// These entries have a fixed size of 5 bytes: flags, the word's offset, and the code.
bool read_choice_g(Walk &w, ChoiceEntry &e)
{
    e.start = w.pos;
    w.take(2);
    e.word = w.word();
    e.text = w.take(1);
    e.next = w.pos;
    return w.ok;
}

// Copies the entries of a choice item other than word's into b: false when
// the item is damaged or the copy does not fit.
bool copy_other_choices(int tag, int word, ItemBuilder &b)
{
    Walk w = item_walk(tag);
    // No item yet means there is nothing to carry over, which is a success: the new entry becomes
    // the first.
    if (!w.base)
        return true;
    while (w.pos < w.end) {
        ChoiceEntry e;
        if (!(tag == tag_hint_m ? read_choice_m(w, e) : read_choice_g(w, e)))
            return false;
        if (e.word != word)
            b.put(w.base + e.start, e.next - e.start);
    }
    return b.ok;
}

// The entry of word in a choice item, or false.
bool find_choice(int tag, int word, Walk &w, ChoiceEntry &e)
{
    // The walk goes back to the caller as well, because the positions in e mean something only
    // against its base.
    w = item_walk(tag);
    if (!w.base)
        return false;
    while (w.pos < w.end) {
        if (!(tag == tag_hint_m ? read_choice_m(w, e) : read_choice_g(w, e)))
            return false;
        if (e.word == word)
            return true;
    }
    return false;
}

}  // namespace

// The first matching entry in item order wins. Damage met before a match gives -1, the same as no
// match.
int find_sword_at(int offset, int *word_offset, int *word_length)
{
    Walk w = item_walk(tag_gkeitai);
    if (!w.base)
        return -1;
    while (w.pos < w.end) {
        SourceWord s;
        if (!read_source_word(w, s))
            return -1;
        int at = get_be16(w.base + s.offset), len = w.base[s.length];
        // The span is half open: a word at 5 of length 3 holds offsets 5 to 7, and one of length 0
        // holds none.
        if (offset >= at && offset < at + len) {
            if (word_offset)
                *word_offset = at;
            if (word_length)
                *word_length = len;
            return w.base[s.index];
        }
    }
    return -1;
}

int find_tword_at(int offset, int *word_position, int *word_length)
{
    Walk w = item_walk(tag_ykeitai);
    if (!w.base)
        return -1;
    while (w.pos < w.end) {
        TargetWord t;
        if (!read_target_word(w, t))
            return -1;
        int at = get_be16(w.base + t.position), len = w.base[t.length];
        if (offset >= at && offset < at + len) {
            if (word_position)
                *word_position = at;
            if (word_length)
                *word_length = len;
            return w.base[t.index];
        }
    }
    return -1;
}

int get_sword_field(int word, const char *name, unsigned char *out, int cap)
{
    Walk w = item_walk(tag_gkeitai);
    if (!w.base || !name || !out)
        return -1;
    while (w.pos < w.end) {
        SourceWord s;
        if (!read_source_word(w, s))
            return -1;
        if (w.base[s.index] != word)
            continue;
        const unsigned char *b = w.base;
        if (!std::strcmp(name, "FLAG"))
            return copy_out(b + s.flags, 2, out, cap);
        if (!std::strcmp(name, "OFFSET"))
            return copy_out(b + s.offset, 2, out, cap);
        if (!std::strcmp(name, "HINSI")) {
            // Gives the first code of the word's part-of-speech list, or 255 when the list is
            // empty.
            unsigned char code = b[s.pos_count] ? b[s.pos_count + 1] : 255;
            return copy_out(&code, 1, out, cap);
        }
        if (!std::strcmp(name, "GENKEI"))
            return copy_string(b + s.genkei, out, cap);
        if (!std::strcmp(name, "CPNAME"))
            return s.cpname < 0 ? -1 : copy_string(b + s.cpname, out, cap);
        if (!std::strcmp(name, "DICNO"))
            return copy_out(b + s.dicno, 1, out, cap);
        return -1;
    }
    return -1;
}

int get_tword_field(int word, const char *name, unsigned char *out, int cap)
{
    Walk w = item_walk(tag_ykeitai);
    if (!w.base || !name || !out)
        return -1;
    while (w.pos < w.end) {
        TargetWord t;
        if (!read_target_word(w, t))
            return -1;
        if (w.base[t.index] != word)
            continue;
        const unsigned char *b = w.base;
        // The fixed-width fields share one copy. GKEITAI is as wide as its count byte plus the
        // indexes: a count of 2 copies 3 bytes.
        const struct {
            const char *name;
            int at, width;
        } fields[] = {{"FLAG", t.flags, 2},      {"INFL", t.infl, 1},
                      {"KOFFSET", t.koffset, 1}, {"KLEN", t.klen, 1},
                      {"HINSI", t.hinsi, 1},     {"GKEITAI", t.gkeitai, 1 + b[t.gkeitai]}};
        for (const auto &f : fields)
            if (!std::strcmp(name, f.name))
                return copy_out(b + f.at, f.width, out, cap);
        if (!std::strcmp(name, "GENKEI"))
            return copy_string(b + t.genkei, out, cap);
        return -1;
    }
    return -1;
}

int get_sword_twords(int word, unsigned char *out)
{
    Walk w = item_walk(tag_ykeitai);
    if (!w.base || !out)
        return -1;
    int count = 0;
    while (w.pos < w.end) {
        TargetWord t;
        if (!read_target_word(w, t))
            return -1;
        const unsigned char *g = w.base + t.gkeitai;
        for (int i = 1; i <= g[0]; ++i)
            if (g[i] == word) {
                // The count has to fit in out[0] and the list in 256 bytes, so matches past 255
                // are dropped.
                if (count < 255)
                    out[1 + count++] = w.base[t.index];
                // An output word is listed once even if it names the source word twice.
                break;
            }
    }
    out[0] = (unsigned char)count;
    return 1;
}

// Works in two stages: first the output records are copied with the word's new length and the
// later words' new positions, then the target text is spliced to match. Both are complete before
// either is stored, so the old items are no longer read once the cache changes.
int set_tword_text(int word, const char *text)
{
    Walk w = item_walk(tag_ykeitai);
    const unsigned char *target = cget_item(tag_yakubun);
    if (!w.base || !target)
        return -1;
    int new_len = text ? (int)std::strlen(text) : 0;
    // The record keeps the length in one byte.
    if (new_len > 255)
        return -1;
    ItemBuilder words(tag_ykeitai);
    int old_pos = -1, old_len = 0;
    while (w.pos < w.end) {
        TargetWord t;
        if (!read_target_word(w, t))
            return -1;
        unsigned char entry[word_work_capacity];
        int n = t.next - t.start;
        if (n > word_work_capacity)
            return -1;
        std::memcpy(entry, w.base + t.start, n);
        int pos = get_be16(entry + (t.position - t.start));
        if (old_pos >= 0) {
            // Entries after the replaced one move by the change in length. If 6 bytes become 2, a
            // word at position 10 goes to 10 - (6 - 2) = 6. Entries before it keep their
            // positions.
            put_be16(pos - (old_len - new_len), entry + (t.position - t.start));
        } else if (w.base[t.index] == word) {
            old_pos = pos;
            old_len = entry[t.length - t.start];
            entry[t.length - t.start] = (unsigned char)new_len;
        }
        words.put(entry, n);
    }
    if (old_pos < 0 || !words.ok)
        return -1;
    // The target text with the word's old span replaced; an empty span
    // receives the text at its position, as the shifted positions expect.
    int tlen = get_be16(target) - 3;
    const unsigned char *tt = target + 3;
    const void *nul = std::memchr(tt, 0, tlen);
    int text_len = nul ? (int)((const unsigned char *)nul - tt) : -1;
    // The record's span must lie within the text before its terminator, or the copies below would
    // reach outside it.
    if (text_len < 0 || old_pos + old_len > text_len)
        return -1;
    static unsigned char sentence[sentence_cache_size];
    // Head, text with the span exchanged, and terminator: 20 bytes of text with 6 replaced by 2
    // make 3 + 20 - 6 + 2 + 1 = 20.
    int n = 3 + text_len - old_len + new_len + 1;
    if (n > sentence_cache_size)
        return -1;
    put_be16(n, sentence);
    sentence[2] = tag_yakubun;
    std::memcpy(sentence + 3, tt, old_pos);
    if (new_len)
        std::memcpy(sentence + 3 + old_pos, text, new_len);
    // The extra byte carries the terminator along with the tail.
    std::memcpy(sentence + 3 + old_pos + new_len, tt + old_pos + old_len,
                text_len - old_pos - old_len + 1);
    // Both items or neither.
    static SentenceCache before;
    // The first store may succeed and the second fail. Putting back the whole cache and its dirty
    // mark keeps the records and the text in step.
    before = sentence_cache;
    int dirty = cache_dirty;
    if (words.store() == 1 && cset_item(tag_yakubun, sentence) == 1)
        return 1;
    sentence_cache = before;
    cache_dirty = dirty;
    return -1;
}

// Carries over the other words' entries and appends the new one, so a word has one entry at most
// after a change and the latest choice stands last. A damaged old item stops the change before
// anything is stored.
int set_choice_text(int word_offset, const char *text, int name_count, const char *names)
{
    ItemBuilder b(tag_hint_m);
    if (!copy_other_choices(tag_hint_m, word_offset, b))
        return -1;
    if (text) {
        b.put16(1);
        b.put16(word_offset);
        b.put16(name_count > 0 ? name_count : 1);
        // The entry still needs one name string for read_choice_m to step over, so a missing list
        // is written as a count of 1 and an empty name.
        if (name_count <= 0) {
            b.put8(0);
        } else {
            const char *p = names ? names : "";
            for (int i = 0; i < name_count; ++i) {
                int l = (int)std::strlen(p) + 1;
                b.put(p, l);
                p += l;
            }
        }
        b.put(text, (int)std::strlen(text) + 1);
    }
    if (b.store() != 1)
        return -1;
    cmark_flags(flag_word_choices);
    cache_dirty = 1;
    return 1;
}

int get_choice_text(int word_offset, char *buf, int cap)
{
    Walk w{nullptr, 0, 0};
    ChoiceEntry e;
    if (!buf || !find_choice(tag_hint_m, word_offset, w, e))
        return 0;
    return copy_string(w.base + e.text, (unsigned char *)buf, cap) == 1 ? 1 : 0;
}

int set_choice_pos(int word_offset, int code)
{
    ItemBuilder b(tag_hint_g);
    if (!copy_other_choices(tag_hint_g, word_offset, b))
        return -1;
    // The code is judged as a signed byte: 0 to 127 are stored, while 255 reads as -1 and leaves
    // the word without an entry.
    if ((signed char)code >= 0) {
        b.put16(0);
        b.put16(word_offset);
        b.put8(code);
    }
    if (b.store() != 1)
        return -1;
    cache_dirty = 1;
    return 1;
}

int get_choice_pos(int word_offset, unsigned char *code)
{
    Walk w{nullptr, 0, 0};
    ChoiceEntry e;
    if (!code || !find_choice(tag_hint_g, word_offset, w, e))
        return 0;
    *code = w.base[e.text];
    return 1;
}
