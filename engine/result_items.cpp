// The four result-item writers: trflag, yakubun, gkeitai (one entry per
// SourceWord) and ykeitai (one entry per AlignmentRecord).  Each writes one
// item at `at`, checks every field against `room` before writing it, and
// returns 1 with the item length in `written`, or -100 when it does not fit.
#include <cstring>
#include <ctime>

#include "builtins/gen_output.h"
#include "core/code_tables.h"
#include "core/symbols.h"
#include "engine/request.h"

namespace {

// Cursor over the room of one item.
struct ItemWriter {
    unsigned char *at;
    int room;
    // Offset of the next byte from the item's start, so after the last write it is the item's
    // length.
    int pos;

    // The put methods below write without looking at the room, so a test covering their bytes must
    // come first.
    bool fits(int n) const { return pos + n <= room; }
    void byte(int v) { at[pos++] = static_cast<unsigned char>(v); }
    void u16(int v)
    {
        at[pos++] = static_cast<unsigned char>(v >> 8);
        at[pos++] = static_cast<unsigned char>(v);
    }
    void u32(std::uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            at[pos++] = static_cast<unsigned char>(v >> s);
    }
    void bytes(const char *p, int n)
    {
        std::memcpy(at + pos, p, n);
        pos += n;
    }
};

bool symbol_valid(SymbolId id) { return sym_valid(id) == 1; }

// The code as one byte, with 255 for "none": a negative id is not looked up, and a code outside
// 0..255 would not survive the cut to a byte.
int code_byte(int table, SymbolId id)
{
    int c = id < 0 ? -1 : hint_code_of(table, id);
    return c < 0 || c > 255 ? 255 : c;
}

// A symbol's text and its NUL, or a single NUL when the id is not valid.
bool put_symbol_text(ItemWriter &w, SymbolId id)
{
    // A plain name is its own text: it is put without rendering it.
    const char *name = symbol_valid(id) ? sym_name(id) : nullptr;
    int len = name ? static_cast<int>(std::strlen(name)) : 0;
    // A name longer than SYM_MAX_TEXT is not put whole; it takes the rendering path below, which
    // is given that limit.
    if (name && len <= SYM_MAX_TEXT) {
        if (!w.fits(len + 1))
            return false;
        w.bytes(name, len);
        w.byte(0);
        return true;
    }
    char buf[SYM_MAX_TEXT + 2];
    buf[0] = 0;
    int n = 0;
    // When rendering does not return 1, n stays 0 and the entry is a lone NUL, so a reader still
    // finds the field.
    if (symbol_valid(id) && symbol_to_text(buf, &id, SYM_MAX_TEXT) == 1)
        n = static_cast<int>(std::strlen(buf));
    if (!w.fits(n + 1))
        return false;
    w.bytes(buf, n);
    w.byte(0);
    return true;
}

// Counts the ids before the first negative one. A null list counts 0, and max stops the scan;
// callers pass 255 because the count goes out as one byte.
int list_length(const SymbolId *list, int max)
{
    int n = 0;
    if (list)
        while (n < max && list[n] >= 0)
            ++n;
    return n;
}

// One candidate list: its CP text, NUL, the count m and m u32 numbers; a
// list whose first id is not valid is a single 0 byte.
bool put_candidate_list(ItemWriter &w, const SymbolId *list)
{
    if (!symbol_valid(list[0])) {
        if (!w.fits(1))
            return false;
        w.byte(0);
        return true;
    }
    if (!put_symbol_text(w, list[0]))
        return false;
    // The ids after list[0] are the numbered ones, so the loop below runs from 1 to m. With m = 3
    // the count and numbers take 1 + 4 * 3 = 13 bytes.
    int m = list_length(list + 1, 255);
    if (!w.fits(1 + 4 * m))
        return false;
    w.byte(m);
    // An id that is not valid is put as 0 rather than skipped, which keeps the numbers in step
    // with m.
    for (int i = 1; i <= m; ++i)
        w.u32(static_cast<std::uint32_t>(symbol_valid(list[i]) ? sym_to_number(list[i]) : 0));
    return true;
}

// A candidate list made of the chosen symbol alone: its text, NUL and a count of 0, the same
// layout as a list without numbers.
bool put_chosen_only(ItemWriter &w, SymbolId chosen)
{
    if (!put_symbol_text(w, chosen) || !w.fits(1))
        return false;
    w.byte(0);
    return true;
}

// Puts a u16 count of lists and then the lists, the chosen one first. The word's run starts at
// cand_run and ends at a null entry or at cand_count.
bool put_candidates(ItemWriter &w, const SourceWord &sw)
{
    const GenOutput &g = gen_output;
    bool chosen_valid = symbol_valid(sw.chosen);
    // Without a run in the table, the chosen symbol, if valid, is the single list; otherwise the
    // count is 0 and nothing follows.
    if (sw.cand_run < 0 || sw.cand_run >= g.cand_count) {
        int k = sw.chosen == -1 ? 0 : (chosen_valid ? 1 : 0);
        if (!w.fits(2))
            return false;
        w.u16(k);
        return k == 0 || put_chosen_only(w, sw.chosen);
    }
    int first = sw.cand_run, lists = 0, head = -1;
    // head keeps the last list that starts with the chosen symbol, as a later match overwrites an
    // earlier one.
    for (int i = first; i < g.cand_count && g.cand_table[i] != nullptr; ++i, ++lists)
        if (sw.chosen >= 0 && g.cand_table[i][0] == sw.chosen)
            head = i;
    // The chosen symbol adds a list of its own only when no list in the run starts with it. Three
    // lists give k = 3 if one of them does, and k = 4 if none does and the symbol is valid.
    int k = lists + (head < 0 && chosen_valid ? 1 : 0);
    if (!w.fits(2))
        return false;
    w.u16(k);
    if (head >= 0) {
        if (!put_candidate_list(w, g.cand_table[head]))
            return false;
    } else if (chosen_valid && !put_chosen_only(w, sw.chosen)) {
        return false;
    }
    // The others follow in table order; head is left out because it was already put, and k counts
    // it once.
    for (int i = first; i < first + lists; ++i)
        if (i != head && !put_candidate_list(w, g.cand_table[i]))
            return false;
    return true;
}

bool put_source_word(ItemWriter &w, SourceWord &sw, int index)
{
    // The bit is set in the SourceWord itself, not just in the bytes written, and it stays set
    // even if the entry then does not fit.
    sw.flags = static_cast<std::int16_t>(sw.flags | 0x80);
    if (!w.fits(8))
        return false;
    w.u16(sw.flags & 0xFFFF);
    w.byte(index);
    w.u16(sw.offset);
    w.byte(sw.length);
    w.byte(0);
    int n = list_length(sw.hinsi, 255);
    if (!w.fits(1 + n))
        return false;
    w.byte(n);
    for (int i = 0; i < n; ++i)
        w.byte(code_byte(0, sw.hinsi[i]));
    if (!w.fits(2))
        return false;
    w.byte(code_byte(1, sw.vform));
    w.byte(code_byte(2, sw.usage));
    if (!put_symbol_text(w, sw.genkei) || !put_symbol_text(w, sw.text2))
        return false;
    if (!put_candidates(w, sw))
        return false;
    if (!w.fits(8))
        return false;
    w.byte(sw.dicno);
    w.u32(static_cast<std::uint32_t>(sw.dic_record));
    w.u16(sw.dic_value);
    w.byte(sw.dic_index);
    return true;
}

bool put_alignment(ItemWriter &w, const AlignmentRecord &r)
{
    if (!w.fits(9))
        return false;
    w.u16(r.flags);
    w.byte(r.index);
    w.u16(r.position);
    w.byte(r.length);
    w.byte(r.infl);
    w.byte(r.koffset);
    w.byte(r.klen);
    // A null links pointer counts as no links, whatever link_count says.
    int n = r.links ? r.link_count : 0;
    // Room for the count, the n links and the hinsi byte after them.
    if (!w.fits(1 + n + 1))
        return false;
    w.byte(n);
    for (int i = 0; i < n; ++i)
        w.byte(r.links[i] & 0xFF);
    w.byte(r.hinsi);
    int len = r.genkei ? static_cast<int>(std::strlen(r.genkei)) : 0;
    if (!w.fits(len + 1))
        return false;
    // memcpy must not be given a null pointer even for zero bytes, hence the empty string.
    w.bytes(r.genkei ? r.genkei : "", len);
    w.byte(0);
    return true;
}

// Fills in the length left open at offset 0, high byte first: 300 bytes give 01 2C. An item over
// 0x7FFF bytes is refused, and then written is left unchanged.
int finish_item(ItemWriter &w, int *written)
{
    if (w.pos > 0x7FFF)
        return -100;
    w.at[0] = static_cast<unsigned char>(w.pos >> 8);
    w.at[1] = static_cast<unsigned char>(w.pos);
    *written = w.pos;
    return 1;
}

}  // namespace

// Gathers the bits over the whole table; one word with a bit is enough. The three bits read move
// one place left: a word with 0x05 gives 0x0A. Other bits are ignored, including the 0x80 that
// set_gkeitai sets, so the two may be called in either order.
std::uint32_t result_word_flags()
{
    std::uint32_t flags = 0;
    for (int i = 0; i < source_word_table.count; ++i) {
        int f = source_word_table.words[i].flags;
        if (f & 0x01)
            flags |= 0x02;
        if (f & 0x04)
            flags |= 0x08;
        if (f & 0x08)
            flags |= 0x10;
    }
    return flags;
}

// Result 0 takes its flags from the words, -5 to -1 give 0x21, and any other value, positive ones
// included, gives 0x01. written is set before the room is tested, so it holds the needed length
// even on -100.
int set_trflag(unsigned char *at, int room, int *written, int result)
{
    std::uint32_t flags = 0;
    if (result == 0) {
        flags = result_word_flags();
    } else if (result >= -5 && result <= -1) {
        flags = 0x21;
    } else {
        flags = 0x01;
    }
    *written = TRFLAG_ITEM_LEN;
    if (room < TRFLAG_ITEM_LEN)
        return -100;
    ItemWriter w{at, room, 0};
    w.u16(TRFLAG_ITEM_LEN);
    w.byte(TAG_TRFLAG);
    w.u32(flags);
    w.u32(static_cast<std::uint32_t>(std::time(nullptr)));
    return 1;
}

// length counts the closing NUL, which is written here and not read from text. For "hello" length
// is 6 and the item is 2 + 1 + 5 + 1 = 9 bytes. As in set_trflag, written is set even on -100.
int set_yakubun(unsigned char *at, int room, int *written, int length, const char *text)
{
    int len = length + 3;
    *written = len;
    if (length < 1 || len > 0x7FFF || room < len)
        return -100;
    ItemWriter w{at, room, 0};
    w.u16(len);
    w.byte(TAG_YAKUBUN);
    w.bytes(text, length - 1);
    w.byte(0);
    return 1;
}

// An item of one entry per record: tag at offset 2, entries from offset 3,
// the item length written last.
template <typename PutEntry>
int write_entry_item(unsigned char *at, int room, int *written, int tag, int count, PutEntry put)
{
    ItemWriter w{at, room, 0};
    if (!w.fits(3))
        return -100;
    // Skips the two length bytes, since the length is known only after the last entry; finish_item
    // fills them.
    w.pos = 2;
    w.byte(tag);
    // A failing entry ends the item with -100: the bytes already put stay in the buffer, but
    // written is not touched.
    for (int i = 0; i < count; ++i)
        if (!put(w, i))
            return -100;
    return finish_item(w, written);
}

int set_gkeitai(unsigned char *at, int room, int *written)
{
    return write_entry_item(
        at, room, written, TAG_GKEITAI, source_word_table.count,
        [](ItemWriter &w, int i) { return put_source_word(w, source_word_table.words[i], i); });
}

int set_ykeitai(unsigned char *at, int room, int *written)
{
    return write_entry_item(
        at, room, written, TAG_YKEITAI, gen_output.align_count,
        [](ItemWriter &w, int i) { return put_alignment(w, gen_output.align[i]); });
}
