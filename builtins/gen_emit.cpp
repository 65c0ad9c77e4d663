// Generation output routines: the output order of the generated structure
// (slot 267) and the word emitter (slot 268) that appends each word's
// Japanese text with the spacing rules and records its AlignmentRecord.
#include <cstring>
#include <utility>

#include "analysis/request_state.h"
#include "builtins/gen_output.h"
#include "builtins/gen_state.h"
#include "core/bytes.h"
#include "core/chart.h"
#include "core/code_tables.h"
#include "core/fsops.h"
#include "core/symbols.h"
#include "core/vocab.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/rule_vars.h"

namespace {

constexpr int TEXT_LIMIT = GEN_OUTPUT_SIZE - 1;  // 511 bytes of text
// Holds one word's text; list_text passes a limit two bytes lower to symbol_to_text.
constexpr int WORD_BUFFER = 1500;
// Source words must stay below this, so their length fits the 8-bit length of the record.
constexpr int SOURCE_WORD_LIMIT = 256;
constexpr int LINK_LIMIT = 126;
// Bounds the neighbours of one item, those before and after it together, and with them the local
// arrays of the ordering.
constexpr int ORDER_WORK = 99;

// This state outlives a call: the text so far, its records, and the flags that tell the next word
// whether a blank is due.
GenOutput &G = gen_output;

// Absent for an item out of range, a negative attribute or a missing structure, so callers can
// pass an index read from a value without checking it first.
FeatureNode *item_attr(int item, SymbolId attr)
{
    if (item < 0 || item >= chart.item_count || attr < 0 || !chart.items[item].structure)
        return nullptr;
    return fs_get(chart.items[item].structure, attr);
}

// First value of the node's own list, -1 when none.
SymbolId first_of(const FeatureNode *n)
{
    return n && n->values ? n->values[0] : static_cast<SymbolId>(-1);
}

bool has_attr(int item, SymbolId attr) { return item_attr(item, attr) != nullptr; }

bool values_include(const FeatureNode *n, SymbolId v)
{
    // The test for a negative v keeps an undefined vocabulary id from matching anything.
    if (!n || !n->values || v < 0)
        return false;
    for (const SymbolId *p = n->values; *p >= 0; ++p)
        if (*p == v)
            return true;
    return false;
}

bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_alnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The source word's place in the sentence text, false when it has none.
bool source_word_span(int w, int *offset, int *length)
{
    if (w < 0 || w >= MAX_SOURCE_WORDS)
        return false;
    const SourceWord &sw = source_word_table.words[w];
    // Requires the whole word to lie inside the sentence. A length of 0 passes, so a caller that
    // needs text has to test for it.
    if (sw.offset < 0 || sw.length < 0 || sw.offset + sw.length > request_context.sentence_length)
        return false;
    *offset = sw.offset;
    *length = sw.length;
    return true;
}

// 1 when the source byte before word w is white space or w starts the text.
bool space_before_source_word(int w)
{
    int off, len;
    if (!source_word_span(w, &off, &len))
        return false;
    if (off == 0)
        return true;
    return is_space(static_cast<unsigned char>(request_context.sentence[off - 1]));
}

// Smallest (lowest = true) or largest value of the item's attribute as a
// number, -1 when it has none.
int extreme_value(int item, SymbolId attr, bool lowest)
{
    const FeatureNode *n = item_attr(item, attr);
    if (!n || !n->values)
        return -1;
    // Here -1 means nothing seen yet, so the first number is always taken. Values {4, 2, 7} give 2
    // for the lowest and 7 for the largest.
    int best = -1;
    for (const SymbolId *p = n->values; *p >= 0; ++p) {
        int v = sym_to_number(*p);
        if (best < 0 || (lowest ? v < best : v > best))
            best = v;
    }
    return best;
}

// The start of the output's last character, -1 for an empty output; a lead
// byte and the byte after it are one character.  The scan resumes at
// scan_from, a character start before the end: text is only appended or
// taken back from the end, so the bytes before it stay as they were (a new
// sentence sets it to 0).
int last_char_start()
{
    // The text cannot be read backwards, because the second byte of a Shift-JIS character may have
    // the value of a letter or of a lead byte. After text is taken back, scan_from may equal the
    // length; the scan then starts again at 0.
    int i = G.scan_from > 0 && G.scan_from < G.output_length ? G.scan_from : 0;
    int last = -1;
    while (i < G.output_length) {
        last = i;
        bool lead = is_sjis_lead(static_cast<unsigned char>(G.output_sentence[i]));
        // A lead byte in the very last place counts as one character, which keeps i from passing
        // the end.
        i += lead && i + 1 < G.output_length ? 2 : 1;
    }
    if (last > 0)
        G.scan_from = last;
    return last;
}

void gen_note_output_end()
{
    // The last character must also be the last byte. In a two-byte character last is output_length
    // - 2, so a second byte that looks like a letter does not count as one.
    int last = last_char_start();
    G.ends_alnum = last >= 0 && last == G.output_length - 1 &&
                           is_alnum(static_cast<unsigned char>(G.output_sentence[last]))
                       ? 1
                       : 0;
}

void gen_note_space_after(int item)
{
    G.prev_space_after = 0;
    // Looks behind the highest-numbered source word of the item. A word that ends the sentence has
    // no byte after it and leaves the flag at 0.
    int w = extreme_value(item, vocab.UFIXWORDN, false);
    int off, len;
    if (w >= 0 && source_word_span(w, &off, &len) && off + len < request_context.sentence_length &&
        is_space(static_cast<unsigned char>(request_context.sentence[off + len])))
        G.prev_space_after = 1;
}

// Appends one blank when it fits: 1, or -100.
int append_blank()
{
    if (G.output_length + 1 > TEXT_LIMIT)
        return BI_FATAL;
    G.output_sentence[G.output_length++] = ' ';
    G.output_sentence[G.output_length] = 0;
    // Clearing this keeps a later letter test from adding a second blank.
    G.ends_alnum = 0;
    return 1;
}

// The text of a value list into buf (WORD_BUFFER bytes): its length, or -1.
int list_text(const FeatureNode *n, char *buf)
{
    buf[0] = 0;
    if (!n || !n->values || symbol_to_text(buf, n->values, WORD_BUFFER - 2) != 1)
        return -1;
    // Can be 0 for a list whose text is empty, so callers that need text must test for more than
    // -1.
    return static_cast<int>(std::strlen(buf));
}

// Appends T at output_length without moving the length (the record reads
// the position before it).
int place_text(const char *t, int len)
{
    if (G.output_length + len > TEXT_LIMIT)
        return BI_FATAL;
    std::memcpy(G.output_sentence + G.output_length, t, len);
    G.output_sentence[G.output_length + len] = 0;
    return 1;
}

// Commas: a comma never opens the sentence, never follows another comma
// and never stays before an end mark (。？！); a comma left last is taken
// back when an end mark follows, and the record of the word that wrote it
// is shortened.
constexpr char COMMA[] = "、";
// The tests below compare exactly two bytes, so these literals have to be compiled into the
// two-byte Shift-JIS form of the output text.
constexpr const char *END_MARKS[] = {"。", "？", "！"};

bool starts_with_mark(const char *t, int len, const char *mark)
{
    return len >= 2 && t[0] == mark[0] && t[1] == mark[1];
}

bool output_ends_with_comma()
{
    int last = last_char_start();
    // Asking where the last character starts, not just comparing the last two bytes, avoids a
    // false match across the halves of two neighbouring characters.
    return last >= 0 && last == G.output_length - 2 &&
           starts_with_mark(G.output_sentence + last, 2, COMMA);
}

bool starts_with_end_mark(const char *t, int len)
{
    for (const char *m : END_MARKS)
        if (starts_with_mark(t, len, m))
            return true;
    return false;
}

void take_back_comma()
{
    // The output must end with a comma when this is called; its two bytes are removed without
    // another test.
    G.output_length -= 2;
    G.output_sentence[G.output_length] = 0;
    if (G.align_count > 0) {
        AlignmentRecord &rec = G.align[G.align_count - 1];
        // A record at 10 with length 6 ends at 16. With the output cut to 14 its length becomes 4,
        // and a record that now starts at or beyond the end gets 0.
        if (rec.position + rec.length > G.output_length)
            rec.length = static_cast<std::uint8_t>(
                rec.position < G.output_length ? G.output_length - rec.position : 0);
    }
    gen_note_output_end();
}

// The part of T to place (its offset), after the comma rules; len is
// shortened with it.
int tidy_commas(const char *t, int *len)
{
    // Returns the two bytes to skip at the start of T. If T was only that comma, len becomes 0,
    // and the caller must notice this and place nothing.
    if (starts_with_mark(t, *len, COMMA) && (G.output_length == 0 || output_ends_with_comma())) {
        *len -= 2;
        return 2;
    }
    if (starts_with_end_mark(t, *len) && output_ends_with_comma())
        take_back_comma();
    return 0;
}

int number_of_first(int item, SymbolId attr)
{
    SymbolId v = first_of(item_attr(item, attr));
    return v < 0 ? -1 : sym_to_number(v);
}

}  // namespace

// Writes record align_count for the word of length `len` about to be placed
// at output_length, for constituent r; kind is argument 1's last attribute.
int align_write_ej(int r, int len, SymbolId kind)
{
    if (r < 0 || r >= chart.item_count)
        return BI_FATAL;
    // Checked before the slot is touched, since the record is filled in directly in the table.
    if (G.align_count >= ALIGN_RECORD_ROOM)
        return BI_FATAL;
    AlignmentRecord &rec = G.align[G.align_count];
    rec = {};
    rec.index = static_cast<std::uint8_t>(G.align_count);
    // Relies on output_length not having moved yet: the text may already be in place, but it must
    // not be counted.
    rec.position = static_cast<std::int16_t>(G.output_length);
    rec.length = static_cast<std::uint8_t>(len);
    // 255 stays in these two fields when the item yields no code.
    rec.infl = 255;
    rec.hinsi = 255;
    // Both pointers aim at the next unused cell of their pool, so whatever is appended below
    // belongs to this record.
    rec.genkei = G.align_text_pool + G.align_text_fill;
    rec.links = G.align_link_pool + G.align_link_fill;
    rec.nid = -1;
    // The test for a negative kind matters when vocab.SHO is itself undefined, because a missing
    // kind would then be equal to it.
    if (kind != vocab.SHO || kind < 0) {
        // The record keeps its start values; its genkei is the empty text.
        if (G.align_text_fill >= ALIGN_TEXT_POOL)
            return BI_FATAL;
        G.align_text_pool[G.align_text_fill++] = 0;
        G.align_count++;
        return 1;
    }
    int nid = number_of_first(r, vocab.NID);
    if (nid >= 0)
        rec.nid = static_cast<std::int16_t>(nid);
    const FeatureNode *links = item_attr(r, vocab.UFIXWORDN);
    if (links && links->values) {
        for (const SymbolId *p = links->values; *p >= 0; ++p) {
            int w = sym_to_number(*p);
            // Fails the sentence instead of cutting the list short when the links are too many or
            // a word number lies outside 0 to 255.
            if (rec.link_count >= LINK_LIMIT || w < 0 || w > 255 ||
                G.align_link_fill >= ALIGN_LINK_POOL)
                return BI_FATAL;
            G.align_link_pool[G.align_link_fill++] = static_cast<std::uint16_t>(w);
            rec.link_count++;
        }
    }
    const FeatureNode *genkei = item_attr(r, vocab.DICJORGSPL);
    if (first_of(genkei) > 0) {
        char buf[WORD_BUFFER];
        int n = list_text(genkei, buf);
        // The >= leaves one cell free for the zero that ends the text.
        if (n < 0 || G.align_text_fill + n >= ALIGN_TEXT_POOL)
            return BI_FATAL;
        std::memcpy(G.align_text_pool + G.align_text_fill, buf, n);
        G.align_text_fill += n;
    }
    if (G.align_text_fill >= ALIGN_TEXT_POOL)
        return BI_FATAL;
    // Written even without a base form, so genkei always points at a terminated text.
    G.align_text_pool[G.align_text_fill++] = 0;

    SymbolId infl = first_of(item_attr(r, vocab.KATSUYOU));
    int code = infl >= 0 ? hint_code_of(6, infl) : -1;
    if (code >= 0)
        rec.infl = static_cast<std::uint8_t>(code);
    SymbolId pos = first_of(item_attr(r, vocab.USJGINFL));
    code = pos >= 0 ? hint_code_of(9, pos) : -1;
    if (code >= 0)
        rec.hinsi = static_cast<std::uint8_t>(code);
    // Only the low eight bits are kept, so an offset of 300 is stored as 44. Without a value the
    // field keeps the 0 set at the start.
    if (first_of(item_attr(r, vocab.KOFFSET)) >= 0)
        rec.koffset = static_cast<std::uint8_t>(number_of_first(r, vocab.KOFFSET) & 0xFF);
    if (first_of(item_attr(r, vocab.KLENGTH)) >= 0)
        rec.klen = static_cast<std::uint8_t>(number_of_first(r, vocab.KLENGTH) & 0xFF);
    const FeatureNode *main = item_attr(r, vocab.MAINWORD);
    if (first_of(main) >= 0 && values_include(main, vocab.T))
        rec.flags |= 0x01;
    int p = number_of_first(r, vocab.PAIR);
    if (p >= 0 && !values_include(item_attr(r, vocab.JPLAN), vocab.FUZ)) {
        // PAIR's number is used as a chart item, and that partner's CB selects the flag: 1 gives
        // 0x04, 2 gives 0x08, 3 gives 0x10. A partner out of range yields -1 and no flag.
        int cb = number_of_first(p, vocab.CB);
        rec.flags |= cb == 1 ? 0x04 : cb == 2 ? 0x08 : cb == 3 ? 0x10 : 0;
    }
    G.align_count++;
    // On this path, taking the last free slot is already reported as fatal.
    return G.align_count >= ALIGN_RECORD_ROOM ? BI_FATAL : 1;
}

namespace {

// Places T (length len) and its record, then counts it: 1, or -100.
int put_word(const char *t, int len, int r, const BuiltinArgs *a, SymbolId kind)
{
    // The order matters: the text is placed, the record takes its position from the unmoved
    // length, and only then does the length grow. Records are written only for calls with two
    // inputs.
    if (place_text(t, len) != 1)
        return BI_FATAL;
    if (a->n_in == 2 && align_write_ej(r, len, kind) != 1)
        return BI_FATAL;
    G.output_length += len;
    gen_note_output_end();
    return 1;
}

// The verbatim fallback of a source word without text (and of a node
// without UNKWORDN when `plain`): argument 0's own text.
int emit_own_text(const FeatureNode *node, int r, const BuiltinArgs *a, SymbolId kind, bool plain)
{
    char t[WORD_BUFFER];
    int len = list_text(node, t);
    if (len <= 0 || (!plain && len >= SOURCE_WORD_LIMIT))
        return BI_FATAL;
    // In the plain case only a preceding verbatim word asks for a blank; otherwise a preceding
    // title, or letters and digits about to meet, do so too.
    bool blank = plain ? G.prev_verbatim == 1
                       : G.prev_verbatim == 1 || G.prev_title == 1 ||
                             (G.ends_alnum == 1 && is_alnum(static_cast<unsigned char>(t[0])));
    // The blank is included in this test, so the append_blank below cannot run out of room.
    if (G.output_length + len + (blank ? 1 : 0) > TEXT_LIMIT)
        return BI_FATAL;
    if (blank)
        append_blank();
    if (put_word(t, len, r, a, kind) != 1)
        return BI_FATAL;
    G.prev_verbatim = 1;
    return 1;
}

// Copies the item's UNKWORDN words straight from the source sentence in ascending order, writing
// one record per word. It falls back to the node's own text when there are no such words or one of
// them has no text.
int gen_emit_source_words(const FeatureNode *node, int r, const BuiltinArgs *a, SymbolId kind)
{
    SymbolId nsp[MAX_SOURCE_WORDS];
    int nsp_count = 0;
    const FeatureNode *spaced = item_attr(r, vocab.NSPWORDN);
    if (fs_node_has_value(spaced) == 1 && spaced->values)
        for (const SymbolId *p = spaced->values; *p >= 0 && nsp_count < MAX_SOURCE_WORDS; ++p)
            nsp[nsp_count++] = static_cast<SymbolId>(sym_to_number(*p));
    const FeatureNode *unknown = item_attr(r, vocab.UNKWORDN);
    if (fs_node_has_value(unknown) != 1 || !unknown->values)
        return emit_own_text(node, r, a, kind, true);

    std::int16_t words[MAX_SOURCE_WORDS];
    int n = 0;
    for (const SymbolId *p = unknown->values; *p >= 0 && n < MAX_SOURCE_WORDS; ++p)
        words[n++] = static_cast<std::int16_t>(sym_to_number(*p));
    for (int i = 1; i < n; ++i)  // ascending, stable
        for (int j = i; j > 0 && words[j - 1] > words[j]; --j)
            std::swap(words[j - 1], words[j]);
    int k = 0;
    for (int i = 0; i < n; ++i) {
        int w = words[i];
        int off, len;
        // The fallback ends the loop: its text stands for this word and for all those still to
        // come, while words already placed stay.
        if (!source_word_span(w, &off, &len) || len == 0)
            return emit_own_text(node, r, a, kind, false);
        if (len >= SOURCE_WORD_LIMIT)
            return BI_FATAL;
        const char *t = request_context.sentence + off;
        // Letters and digits that would run together get a blank even where the source has none;
        // in the other cases the blank depends on white space before the source word.
        bool alnum_join = G.ends_alnum == 1 && is_alnum(static_cast<unsigned char>(t[0]));
        if (G.prev_verbatim == 1 || G.prev_title == 1 || alnum_join) {
            // The title counts for the first word only, and later words of the same item no longer
            // see it.
            G.prev_title = 0;
            if (G.output_length + len + 1 > TEXT_LIMIT)
                return BI_FATAL;
            if (alnum_join || space_before_source_word(w))
                append_blank();
        }
        if (put_word(t, len, r, a, kind) != 1)
            return BI_FATAL;
        // Since k advances only on a match, NSPWORDN has to be in ascending order like the sorted
        // words. With words 3, 4, 5 and NSPWORDN 3, 5, the flag is cleared after 3, set after 4
        // and cleared after 5.
        if (k < nsp_count && nsp[k] == w) {
            k++;
            G.prev_verbatim = 0;
        } else {
            G.prev_verbatim = 1;
        }
    }
    G.output_sentence[G.output_length] = 0;
    return 1;
}

}  // namespace

// Appends one word for the constituent in variable register 0. The text comes from argument 0;
// argument 1, when there are two inputs, supplies only its last attribute as the record's kind. A
// node without values writes nothing and succeeds. Items with GUNE or DASE take the source-word
// path, the rest go through the comma and blank rules.
std::int32_t bi_gen_emit_word(BuiltinArgs *a)
{
    if (a->count < 1)
        return BI_TRUE;
    SymbolId last = -1;
    const FeatureNode *node = fs_get_path(a->value[0], a->raw[0], &last);
    if (!node || !node->values || node->values[0] < 0)
        return BI_TRUE;
    SymbolId kind = -1;
    if (a->n_in == 2 && a->count >= 2)
        fs_get_path(a->value[1], a->raw[1], &kind);
    int r = var_registers[0].item_a;
    if (r < 0 || r >= chart.item_count)
        return BI_FATAL;
    gen_note_output_end();
    if (last != vocab.JORGSPL && (has_attr(r, vocab.GUNE) || has_attr(r, vocab.DASE))) {
        if (gen_emit_source_words(node, r, a, kind) == BI_FATAL)
            return BI_FATAL;
        G.prev_title = has_attr(r, vocab.TITLE) ? 1 : 0;
        // Set after the source words whatever NSPWORDN left behind; that list only affects the
        // words within one item.
        G.prev_verbatim = 1;
        gen_note_space_after(r);
        return BI_TRUE;
    }
    if (has_attr(r, vocab.GNVALUE)) {
        if (G.prev_verbatim == 1) {
            if (G.output_length + 1 > TEXT_LIMIT)
                return BI_FATAL;
            // Judged from the lowest-numbered source word, the counterpart of
            // gen_note_space_after, which uses the highest. Without a source word, only the blank
            // noted after the previous word counts.
            int w = extreme_value(r, vocab.UFIXWORDN, true);
            if (w >= 0 ? space_before_source_word(w) || G.prev_space_after == 1
                       : G.prev_space_after == 1)
                append_blank();
        }
        G.prev_verbatim = 1;
        gen_note_space_after(r);
    } else {
        // An ordinary word ends a verbatim run, so the next word does not take its spacing from
        // the source.
        G.prev_verbatim = 0;
        G.prev_space_after = 0;
    }
    if (G.prev_title == 1 && append_blank() != 1)
        return BI_FATAL;
    char buf[WORD_BUFFER];
    int len = list_text(node, buf);
    if (len < 0)
        return BI_FATAL;
    const char *t = buf + tidy_commas(buf, &len);
    // The word was nothing but a comma that may not stand here. It gets no record and the title
    // flag is left as it was.
    if (len == 0 && t != buf)
        return BI_TRUE;
    // A title has already had its blank, hence the first test.
    if (G.prev_title != 1 && G.ends_alnum == 1 && is_alnum(static_cast<unsigned char>(t[0])) &&
        append_blank() != 1)
        return BI_FATAL;
    if (put_word(t, len, r, a, kind) != 1)
        return BI_FATAL;
    G.prev_title = has_attr(r, vocab.TITLE) ? 1 : 0;
    return BI_TRUE;
}

// ---- Output order ----

namespace {

struct OrderWork {
    // Marks the items whose earlier neighbours are still being placed, so that a cycle among the
    // links is noticed.
    std::int16_t on_path[CHART_MAX_ITEMS];
};
OrderWork W;

bool in_order_list(int item)
{
    const GenDriverState &d = gen_driver_state;
    for (int i = 0; i < d.gen_order_count; ++i)
        if (d.gen_order_list[i] == item)
            return true;
    return false;
}

int order_key(int item)
{
    SymbolId v = first_of(item_attr(item, vocab.SSORD));
    // An item without SSORD has key 0 and so comes before those with larger keys. Ids below
    // SYM_NUMBER_COUNT serve as their own number, and compounds count as 0.
    if (v < 0)
        return 0;
    if (v < SYM_NUMBER_COUNT)
        return v;
    return sym_parts(v) ? 0 : sym_to_number(v);
}

// Ascending keys, ties in list order; once the smallest key left is 99999
// the rest is dropped.
void gen_sort_by_order(std::int16_t *list, int *count)
{
    // The count must not exceed ORDER_WORK, which gen_order_node ensures when it collects the
    // neighbours.
    int keys[ORDER_WORK];
    for (int i = 0; i < *count; ++i)
        keys[i] = order_key(list[i]);
    std::int16_t out[ORDER_WORK];
    int n = 0;
    bool taken[ORDER_WORK] = {};
    for (int round = 0; round < *count; ++round) {
        int best = -1;
        // The strict comparison lets the earlier of two equal keys win. Keys 5, 99999, 0, 5 put
        // out the third, first and fourth item and drop the second.
        for (int i = 0; i < *count; ++i)
            if (!taken[i] && (best < 0 || keys[i] < keys[best]))
                best = i;
        if (best < 0 || keys[best] == 99999)
            break;
        taken[best] = true;
        out[n++] = list[best];
    }
    std::memcpy(list, out, n * sizeof out[0]);
    *count = n;
}

// Places n between its neighbours, depth first: those without HDORD B, then n, then those with B,
// each group sorted by key. An item a before n and b after it give a, n, b. The parent is skipped,
// or the walk would go straight back.
int gen_order_node(int n, int parent, int depth)
{
    GenDriverState &d = gen_driver_state;
    if (n < 0 || n >= chart.item_count || depth > CHART_MAX_ITEMS)
        return BI_FATAL;
    std::int16_t before[ORDER_WORK], after[ORDER_WORK];
    int nb = 0, na = 0;
    const ChartItem &it = chart.items[n];
    const std::int16_t *lists[2] = {it.heads, it.dependents};
    for (const std::int16_t *l : lists) {
        for (const std::int16_t *p = l; p && *p >= 0; ++p) {
            if (*p == parent)
                continue;
            // A neighbour already placed, or being placed above us, leaves n out.
            if (in_order_list(*p) || (*p < CHART_MAX_ITEMS && W.on_path[*p]))
                return 1;
            if (nb + na >= ORDER_WORK)
                return BI_FATAL;
            // The test on vocab.B keeps an undefined id of -1 from matching an item that has no
            // HDORD.
            if (first_of(item_attr(*p, vocab.HDORD)) == vocab.B && vocab.B >= 0)
                after[na++] = *p;
            else
                before[nb++] = *p;
        }
    }
    gen_sort_by_order(before, &nb);
    gen_sort_by_order(after, &na);
    W.on_path[n] = 1;
    for (int i = 0; i < nb; ++i)
        if (gen_order_node(before[i], n, depth + 1) != 1)
            return BI_FATAL;
    if (d.gen_order_count >= CHART_MAX_ITEMS)
        return BI_FATAL;
    d.gen_order_list[d.gen_order_count++] = static_cast<std::int16_t>(n);
    // Keeps the list -1-ended after each step; the mark can land at index CHART_MAX_ITEMS, one
    // past the last possible item.
    d.gen_order_list[d.gen_order_count] = -1;
    // From here on n is in the order list, which in_order_list finds, so the mark is no longer
    // needed.
    W.on_path[n] = 0;
    for (int i = 0; i < na; ++i)
        if (gen_order_node(after[i], n, depth + 1) != 1)
            return BI_FATAL;
    return 1;
}

// Builds a list of at most one item in the value pool: a = 7 with end -1 gives {7, -1}, a = -1
// gives {-1}. Two cells must be free, but only those used are taken.
std::int16_t *pool_pair(int a, int end)
{
    if (value_pool.fill + 2 > VALUE_POOL_LAST)
        return nullptr;
    std::int16_t *at = &value_pool.cells[value_pool.fill];
    int k = 0;
    if (a >= 0)
        at[k++] = static_cast<std::int16_t>(a);
    at[k++] = static_cast<std::int16_t>(end);
    value_pool.fill += k;
    return at;
}

}  // namespace

// Computes the output order from gen_walk_start and then relinks the placed items as a simple
// chain in that order. The walk must be finished before any link is rewritten, because it reads
// the same heads and dependents.
std::int32_t bi_gen_order_words(BuiltinArgs *)
{
    GenDriverState &d = gen_driver_state;
    d.gen_order_count = 0;
    d.gen_order_list[0] = -1;
    // A failed walk returns with marks still set, so they are cleared before each new one.
    std::memset(&W, 0, sizeof W);
    if (gen_order_node(d.gen_walk_start, -1, 0) != 1)
        return BI_FATAL;
    int count = d.gen_order_count;
    // The walk start moves to the first word of the order; if nothing was placed it stays where it
    // was.
    if (count > 0)
        d.gen_walk_start = d.gen_order_list[0];
    for (int i = 0; i < count; ++i) {
        int prev = i > 0 ? d.gen_order_list[i - 1] : -1;
        int next = i + 1 < count ? d.gen_order_list[i + 1] : -1;
        ChartItem &it = chart.items[d.gen_order_list[i]];
        // For the order 4, 2, 9, item 2 gets head 4 and dependent 9. Heads and dependents end with
        // -1, mothers and daughters with 0, so each neighbour needs two lists.
        std::int16_t *heads = pool_pair(prev, -1), *mothers = pool_pair(prev, 0);
        std::int16_t *deps = pool_pair(next, -1), *daughters = pool_pair(next, 0);
        if (!heads || !mothers || !deps || !daughters)
            return BI_FATAL;
        it.heads = heads;
        it.mothers = mothers;
        it.dependents = deps;
        it.daughters = daughters;
    }
    return BI_TRUE;
}
