// User hints and sentence settings.
#include "analysis/hints.h"

#include <cstdio>
#include <cstring>

#include "analysis/request_state.h"
#include "core/chart.h"
#include "core/code_tables.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "interpreter/rule_vars.h"

namespace {

// Carries the coded hints of a request into the feature structures of the chart's readings, and
// puts sentence-wide settings into variable register 62. hints_vocab_init must come first, since
// the other steps take their attributes and values from V. apply_hints then rebuilds the table of
// cells and runs one handler per hint tag; the handlers turn word numbers into positions in that
// table and add symbols to the readings found there. A hint that selects no word or symbol counts
// as success, while -100 reports a failure.
constexpr int HINT_TEXT_MAX = 199;      // a hint text of this length is refused
constexpr int HINT_COMPOUND_MAX = 198;  // longest "A=B=R" text

// hints_vocab_init fills this struct by position, so a member added or moved here needs the same
// change in the initializer there.
struct HintVocab {
    SymbolId fixwordn, wordn, usecat, ecat, esubcatde, advtype, adv, aoth;
    SymbolId usvoice, usvf, ususe, ustrans, t, km, ks, lbound, rbound, mbound;
    SymbolId uscp, usjorgspl, mpindex;
    SymbolId usgenre, usstyl, tech, com, pol, act, pass, usimp, koto, shu, mei, usdelyou;
};
HintVocab V;

// A position handed between the hint functions is an index into cells, not a chart cell number;
// the chart cell is the entry's cell member. Entries follow the order of the chart's cell chain.
struct HintState {
    HintCell cells[CHART_MAX_CELLS * 2];
    int count;
};
HintState H;

SymbolId intern_name(const char *name)
{
    SymbolId id = -1;
    return sym_intern(name, &id) >= 0 ? id : -1;
}

// Signed, unlike item_length: bytes 01 02 give 258, and FF FF gives -1.
int be16(const unsigned char *p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }

// The length covers the whole item with its header; entries begin at offset 3.
int item_length(const unsigned char *item) { return (item[0] << 8) | item[1]; }

// The symbol of a code read from an item: a byte above 127 or a row the
// table lacks selects nothing (-1); -100 when interning fails.
SymbolId code_symbol(int table, int code)
{
    if (code > 127)
        return -1;
    return static_cast<SymbolId>(hint_symbol_of(table, code));
}

FeatureStruct *first_reading_fs(const ChartItem &it)
{
    if (it.readings < 0)
        return nullptr;
    // Takes only the first entry of the item's reading list, so the cell table describes a cell by
    // its first reading even when there are several.
    int ln = value_pool.cells[it.readings];
    return ln >= 0 && ln < chart.lexnode_count ? chart.lexnodes[ln].structure : nullptr;
}

int build_cell_table()
{
    H.count = 0;
    const ChartCell &head = chart.cells[0];
    int cell = head.children >= 0 ? value_pool.cells[head.children] : -1;
    // The chain of cells starts at the head cell's first child and follows next; cell 0 is the
    // head itself, so it ends the walk like a negative number.
    for (; cell > 0 && cell < chart.cell_count; cell = chart.cells[cell].next) {
        if (H.count >= CHART_MAX_CELLS * 2 - 1)
            return -100;
        HintCell &c = H.cells[H.count++];
        c.cell = static_cast<std::int16_t>(cell);
        // A cell without a usable reading still gets an entry with these empty marks, so that
        // ranges over positions leave no cell out.
        c.fixwordn = nullptr;
        c.wordn = -1;
        int item = chart.cells[cell].item;
        FeatureStruct *fs =
            item >= 0 && item < chart.item_count ? first_reading_fs(chart.items[item]) : nullptr;
        FeatureNode *fw = fs ? fs_get(fs, V.fixwordn) : nullptr;
        // The pointer refers to the reading's own value list; nothing is copied.
        if (fw && fw->values && fw->values[0] >= 0)
            c.fixwordn = fw->values;
        FeatureNode *wn = fs ? fs_get(fs, V.wordn) : nullptr;
        if (wn && wn->values && wn->values[0] >= 0)
            c.wordn = wn->values[0];
        if (H.count >= CHART_MAX_CELLS * 2)
            break;
    }
    return 1;
}

bool has_value(const FeatureNode *n, SymbolId v)
{
    for (const SymbolId *p = n && n->values ? n->values : nullptr; p && *p >= 0; ++p)
        if (*p == v)
            return true;
    return false;
}

// Applies fn(reading structure) to every reading of the cell at position pos.
template <typename Fn>
int each_reading(int pos, Fn fn)
{
    int item = chart.cells[H.cells[pos].cell].item;
    if (item < 0 || item >= chart.item_count || chart.items[item].readings < 0)
        return 1;
    // The reading list ends at the first negative cell. A reading without a structure is skipped,
    // but a failing fn stops the walk, and readings already changed stay changed.
    for (int r = chart.items[item].readings; value_pool.cells[r] >= 0; ++r) {
        int ln = value_pool.cells[r];
        if (ln >= chart.lexnode_count || chart.lexnodes[ln].structure == nullptr)
            continue;
        if (fn(chart.lexnodes[ln].structure) != 1)
            return -100;
    }
    return 1;
}

// The cell position of a word number, or -1.
int cell_of_word_number(int word)
{
    int pos = -1;
    // Two steps: the word number is looked up as an offset in the source word table, and the row
    // found there in the FIXWORDN values of the cells. The position comes from pos because the
    // return value is the WORDN symbol, which can be -1 for a cell that was found.
    hint_cell_of_word(hint_word_index(word), &pos);
    return pos;
}

// The text of the WORDN symbol of the cell of a word, or none.
const char *wordn_text(int pos, char *buf, int cap)
{
    // The text returned lies in the caller's buf, so two words need two buffers.
    if (pos < 0 || H.cells[pos].wordn < 0)
        return nullptr;
    buf[0] = 0;
    return symbol_to_text(buf, &H.cells[pos].wordn, cap) == 1 ? buf : nullptr;
}

// Walks the fixed-size entries of a hint item.
template <typename Fn>
int each_entry(const unsigned char *item, int size, Fn fn)
{
    int len = item_length(item);
    // Only whole entries are visited: with size 5, an item of length 13 has entries at 3 and 8,
    // one of length 12 only the entry at 3.
    for (int pos = 3; pos + size <= len; pos += size)
        if (fn(item + pos) != 1)
            return -100;
    return 1;
}

int add_to_word(SymbolId attr, SymbolId value, int word)
{
    int pos = cell_of_word_number(word);
    return pos < 0 || value < 0 ? 1 : hint_add_to_readings(attr, value, pos);
}

// 'h', 'n', 'k': a code of a table added under an attribute.
int apply_coded(const unsigned char *item, int table, SymbolId attr)
{
    return each_entry(item, 5, [&](const unsigned char *e) {
        SymbolId s = code_symbol(table, e[4]);
        // Must be tested before add_to_word, which takes any negative symbol as "nothing selected"
        // and would turn the failure into success.
        if (s == -100)
            return -100;
        return add_to_word(attr, s, be16(e + 2));
    });
}

// 'i', 'o': every reading from a's cell to b's (to the end when b's is not
// found) gets the value.
int apply_range(const unsigned char *item, SymbolId attr, bool wordn_of_first)
{
    return each_entry(item, 6, [&](const unsigned char *e) {
        int a = cell_of_word_number(be16(e + 2));
        if (a < 0)
            return 1;
        int b = cell_of_word_number(be16(e + 4));
        // When b's cell lies before a's, the loop below does not run and nothing is added.
        int last = b < 0 ? H.count - 1 : b;
        // Either every reading in the range gets the WORDN symbol of the first cell, which ties
        // the range together, or they all get T.
        SymbolId v = wordn_of_first ? H.cells[a].wordn : V.t;
        if (v < 0)
            return 1;
        for (int p = a; p <= last; ++p)
            if (hint_add_to_readings(attr, v, p) != 1)
                return -100;
        return 1;
    });
}

// 'e', 'f': the compound A=B (=R) on both words.
int apply_compound(const unsigned char *e, int rel_code, SymbolId attr_a, SymbolId attr_b)
{
    int pa = cell_of_word_number(be16(e + 2));
    int pb = cell_of_word_number(be16(e + 4));
    char ta[HINT_COMPOUND_MAX + 2], tb[HINT_COMPOUND_MAX + 2], tr[HINT_COMPOUND_MAX + 2];
    const char *a = wordn_text(pa, ta, HINT_COMPOUND_MAX);
    const char *b = wordn_text(pb, tb, HINT_COMPOUND_MAX);
    // Both words must have a cell and a WORDN text; otherwise the whole entry is passed over as
    // success.
    if (a == nullptr || b == nullptr)
        return 1;
    char text[HINT_COMPOUND_MAX * 3 + 4];
    int n = std::snprintf(text, sizeof text, "%s=%s", a, b);
    if (rel_code >= 0) {
        SymbolId r = code_symbol(7, rel_code);
        if (r == -100)
            return -100;
        tr[0] = 0;
        // A relation code that selects no symbol leaves the text at A=B, and the compound is still
        // added to MBOUND below.
        if (r >= 0 && symbol_to_text(tr, &r, HINT_COMPOUND_MAX) == 1)
            n = std::snprintf(text, sizeof text, "%s=%s=%s", a, b, tr);
    }
    // snprintf returns the length the full text needs, so this also catches a text that was cut. A
    // length of 198 passes, 199 fails, and nothing has been interned by then.
    if (n > HINT_COMPOUND_MAX)
        return -100;
    SymbolId id = -1;
    if (sym_intern(text, &id) < 0)
        return -100;
    if (hint_add_to_readings(attr_a, id, pa) != 1 || hint_add_to_readings(attr_b, id, pb) != 1)
        return -100;
    // Only compounds with a relation code are also collected in register 61. The words were
    // changed first, so a failure here leaves their additions in place.
    if (rel_code >= 0 && fs_add_value(V.mbound, id, var_registers[61].fs) != 1)
        return -100;
    return 1;
}

int put_value(SymbolId attr, SymbolId value, FeatureStruct *fs)
{
    // A null structure is an error even when the symbol is missing too; a missing attribute or
    // value alone is passed over as success.
    if (fs == nullptr || attr < 0 || value < 0)
        return fs == nullptr ? -100 : 1;
    SymbolId list[2] = {value, -1};
    return fs_put_values(attr, list, fs, 1) == 1 ? 1 : -100;
}

}  // namespace

int hints_vocab_init()
{
    // A name that cannot be interned leaves -1 in its member, and the function still returns 1.
    V = {intern_name("FIXWORDN"), intern_name("WORDN"),     intern_name("USECAT"),
         intern_name("ECAT"),     intern_name("ESUBCATDE"), intern_name("ADVTYPE"),
         intern_name("ADV"),      intern_name("AOTH"),      intern_name("USVOICE"),
         intern_name("USVF"),     intern_name("USUSE"),     intern_name("USTRANS"),
         intern_name("T"),        intern_name("KM"),        intern_name("KS"),
         intern_name("LBOUND"),   intern_name("RBOUND"),    intern_name("MBOUND"),
         intern_name("USCP"),     intern_name("USJORGSPL"), intern_name("MPINDEX"),
         intern_name("USGENRE"),  intern_name("USSTYL"),    intern_name("TECH"),
         intern_name("COM"),      intern_name("POL"),       intern_name("ACT"),
         intern_name("PASS"),     intern_name("USIMP"),     intern_name("KOTO"),
         intern_name("SHU"),      intern_name("MEI"),       intern_name("USDELYOU")};
    return 1;
}

int hint_word_index(int word)
{
    // With offsets 0, 4 and 9, word 4 gives index 1 and word 5 gives -1; of equal offsets the
    // first counts.
    for (int i = 0; i < source_word_table.count; ++i)
        if (source_word_table.words[i].offset == word)
            return i;
    return -1;
}

int hint_cell_of_word(int index, int *pos)
{
    *pos = -1;
    if (index < 0)
        return -1;
    for (int p = 0; p < H.count; ++p) {
        // A cell may cover several source words, so all its FIXWORDN values are compared. The
        // first cell that holds the index wins.
        for (const SymbolId *v = H.cells[p].fixwordn; v && *v >= 0; ++v)
            if (*v == index) {
                *pos = p;
                return H.cells[p].wordn;
            }
    }
    return -1;
}

int fs_add_value(SymbolId attr, SymbolId value, FeatureStruct *fs)
{
    if (fs == nullptr)
        return -100;
    FeatureNode *n = fs_get(fs, attr);
    if (n && n->values && n->values[0] >= 0) {
        // The values act as a set: adding 7 to {5, 7} changes nothing, adding 9 gives {5, 7, 9}.
        if (has_value(n, value))
            return 1;
        // The longer list is built anew and attached only once complete, so a failure keeps the
        // old values, and other pointers to the old list, such as those in the cell table, do not
        // see it change.
        ValueWriter w;
        vp_begin(&w);
        for (const SymbolId *p = n->values; *p >= 0; ++p)
            if (vp_add(&w, *p) != 1)
                return -100;
        if (vp_add(&w, value) != 1)
            return -100;
        SymbolId *list = vp_end(&w);
        if (list == nullptr)
            return -100;
        n->values = list;
        return 1;
    }
    SymbolId one[2] = {value, -1};
    SymbolId *list = vp_copy_list(one);
    if (list == nullptr)
        return -100;
    // A node that exists but holds no values is filled in place; only a missing node is created
    // through fs_put_values.
    if (n) {
        n->values = list;
        return 1;
    }
    return fs_put_values(attr, list, fs, 0) == 1 ? 1 : -100;
}

int hint_add_to_readings(SymbolId attr, SymbolId value, int pos)
{
    // A position outside the table is no error, so callers may pass the -1 of a word that was not
    // found.
    if (pos < 0 || pos >= H.count)
        return 1;
    return each_reading(pos, [&](FeatureStruct *fs) { return fs_add_value(attr, value, fs); });
}

int apply_hint_pair(const unsigned char *item)
{
    // Each entry has 6 bytes, with the two word numbers at bytes 2 and 4. The -1 means no relation
    // code, so the text is A=B and register 61 is not touched.
    return each_entry(item, 6,
                      [](const unsigned char *e) { return apply_compound(e, -1, V.km, V.ks); });
}

int apply_hint_bound(const unsigned char *item)
{
    // One byte longer than the pair entry: byte 6 is the relation code, which puts the third part
    // into the text and the compound into MBOUND.
    return each_entry(item, 7, [](const unsigned char *e) {
        return apply_compound(e, e[6], V.lbound, V.rbound);
    });
}

int apply_hint_ecat(const unsigned char *item)
{
    return each_entry(item, 5, [](const unsigned char *e) {
        SymbolId s = code_symbol(0, e[4]);
        if (s == -100)
            return -100;
        int pos = cell_of_word_number(be16(e + 2));
        if (s < 0 || pos < 0)
            return 1;
        // ADV and AOTH both stand for adverb readings in general: a reading matches when its ECAT
        // holds ADV or it has an ADVTYPE node. Any other symbol must itself be among the ECAT or
        // ESUBCATDE values.
        bool adverb = s == V.adv || s == V.aoth;
        return each_reading(pos, [&](FeatureStruct *fs) {
            bool match =
                adverb ? has_value(fs_get(fs, V.ecat), V.adv) || fs_get(fs, V.advtype)
                       : has_value(fs_get(fs, V.ecat), s) || has_value(fs_get(fs, V.esubcatde), s);
            // USECAT marks only the readings that match; the others stay as they are and count as
            // success, so a hint that fits no reading has no effect.
            return match ? fs_add_value(V.usecat, s, fs) : 1;
        });
    });
}

int apply_hint_voice(const unsigned char *item) { return apply_coded(item, 8, V.usvoice); }

int apply_hint_use(const unsigned char *item) { return apply_coded(item, 2, V.ususe); }

int apply_hint_jpos(const unsigned char *item) { return apply_coded(item, 1, V.usvf); }

int apply_hint_trans(const unsigned char *item) { return apply_range(item, V.ustrans, false); }

int apply_hint_mpindex(const unsigned char *item) { return apply_range(item, V.mpindex, true); }

// 'm' entries are of variable length: flags, word, [count], CP names, form.
int apply_hint_cp(const unsigned char *item)
{
    int len = item_length(item);
    int pos = 3;
    while (pos + 4 <= len) {
        int flags = be16(item + pos);
        int word = be16(item + pos + 2);
        pos += 4;
        int k = 1;
        // The lowest flag bit says that a two-byte count follows; without it the entry has one CP
        // name.
        if (flags & 1) {
            if (pos + 2 > len)
                return -100;
            k = (item[pos] << 8) | item[pos + 1];
            pos += 2;
        }
        int cell = cell_of_word_number(word);
        // Reads k + 1 strings: with k = 2 the first two go to USCP and the third, the form, to
        // USJORGSPL. With k = 0 only the form is there.
        for (int i = 0; i <= k; ++i) {
            const char *text = reinterpret_cast<const char *>(item + pos);
            int n = static_cast<int>(strnlen(text, len - pos));
            // Each string needs its zero byte inside the item. When strnlen reaches the end, pos +
            // n equals len and the item is refused, which also keeps pos from passing len.
            if (pos + n >= len || n >= HINT_TEXT_MAX)
                return -100;
            pos += n + 1;
            // The strings of an unknown word are still stepped over, because the next entry starts
            // only behind them.
            if (cell < 0)
                continue;
            SymbolId id = -1;
            if (sym_intern(text, &id) < 0)
                return -100;
            if (hint_add_to_readings(i < k ? V.uscp : V.usjorgspl, id, cell) != 1)
                return -100;
        }
    }
    return 1;
}

int apply_hints()
{
    // The handlers find their words through this table, so it must be rebuilt from the present
    // chart before any of them runs.
    if (build_cell_table() != 1)
        return -100;
    struct {
        int tag;
        int (*apply)(const unsigned char *);
    } const order[] = {
        {'e', apply_hint_pair},  {'f', apply_hint_bound}, {'g', apply_hint_ecat},
        {'h', apply_hint_voice}, {'i', apply_hint_trans}, {'k', apply_hint_use},
        {'m', apply_hint_cp},    {'n', apply_hint_jpos},  {'o', apply_hint_mpindex},
    };
    for (const auto &o : order) {
        const unsigned char *item = request_hint(o.tag);
        // A tag without an item is skipped. The first failure ends the run, and what earlier
        // handlers added stays in the readings.
        if (item && o.apply(item) != 1)
            return -100;
    }
    return 1;
}

int clear_word_hint(int index)
{
    if (index < 0 || index >= MAX_SOURCE_WORDS)
        return 1;
    // Clears the hint fields only; the offset is kept, so hint_word_index still finds the word
    // afterwards.
    SourceWord &w = source_word_table.words[index];
    w.flags = 0;
    w.genkei = w.vform = w.usage = w.text2 = w.chosen = -1;
    w.cand_run = -1;
    w.hinsi = nullptr;
    return 1;
}

int set_sentence_settings()
{
    const unsigned char *ctl = request_context.trans_ctl;
    if (ctl == nullptr)
        return 1;
    FeatureStruct *fs = var_registers[62].fs;
    int len = item_length(ctl);
    // The item may be shorter than its full form: byte 7 is read only when the length is at least
    // 8, and a missing byte counts as 0. A length of 8 thus gives a genre but style and voice 0.
    int genre = len > 7 ? ctl[7] : 0, style = len > 8 ? ctl[8] : 0, voice = len > 9 ? ctl[9] : 0;
    if (put_value(V.usgenre, genre ? V.tech : V.com, fs) != 1 ||
        put_value(V.usstyl, style ? V.pol : V.com, fs) != 1)
        return -100;
    // Only 2 (ACT) and 3 (PASS) set a voice; for other values USVOICE is not written.
    if ((voice == 2 || voice == 3) && put_value(V.usvoice, voice == 2 ? V.act : V.pass, fs) != 1)
        return -100;
    return 1;
}

int set_style_defaults()
{
    // The engine's default imperative and "you" settings are 0, and its
    // style-default table holds no record.
    return put_value(V.usimp, V.mei, var_registers[62].fs);
}

int set_style_from_request()
{
    FeatureStruct *fs = var_registers[62].fs;
    int imp = engine_options.imperative_byte;
    // 1 gives KOTO, 2 gives SHU, and any other value gives MEI, the same value that
    // set_style_defaults stores.
    if (put_value(V.usimp, imp == 1 ? V.koto : imp == 2 ? V.shu : V.mei, fs) != 1)
        return -100;
    // USDELYOU is written only for 1; other values do not remove one that is already there.
    if (engine_options.you_byte == 1 && put_value(V.usdelyou, V.t, fs) != 1)
        return -100;
    return 1;
}
