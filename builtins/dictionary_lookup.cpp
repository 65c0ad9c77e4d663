// Dictionary routines that reach the open dictionaries and the word-form
// engines: the readings of a compound-phrase entry (CP) and inflection.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/am_init.h"
#include "builtins/dictionary_tables.h"
#include "builtins/reading_routines.h"
#include "core/bytes.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/ruleset_driver.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/kept_ring.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/forms/conj.h"
#include "lexicon/forms/form_tables.h"
#include "lexicon/record_block.h"

namespace {

// The open dictionary of a rule's number: 0 management, 1 to 3 user
// dictionaries 1 to 3, 4 the basic dictionary.
DicHandle *rule_dictionary(int number)
{
    static const int slot[5] = {AM_DIC_MANAGEMENT, AM_DIC_USER1, AM_DIC_USER2, AM_DIC_USER3,
                                AM_DIC_BASIC};
    return number >= 0 && number <= 4 ? am.dic[slot[number]] : nullptr;
}

// The dictionary number of a lookup: input 2's first value, or with two
// inputs the target's CB value (1 to 4; anything else the management
// dictionary).  -1 for a bad input 2.
int cp_dictionary_number(BuiltinArgs *a, const FeatureStruct *target)
{
    if (a->n_in == 3) {
        SymbolId v = first_value(arg_node(a, 2));
        return v >= 0 && v <= 4 ? v : -1;
    }
    SymbolId cb = target ? first_value(fs_get(target, vocab.CB)) : -1;
    return cb >= 1 && cb <= 4 ? cb : 0;
}

// The local names of a G-block must be NUL-terminated and at most
// CP_LOCAL_NAMES: the block comes from a user-writable file.
bool ldm_well_formed(const unsigned char *ldm)
{
    int size = area_size(ldm);
    if (size < 2)
        return false;
    if (size == 2)
        return true;
    if (ldm[size - 1] != 0)
        return false;
    int names = 0;
    for (int i = 2; i < size; ++i)
        names += ldm[i] == 0;
    return names <= CP_LOCAL_NAMES;
}

// Reads and checks the G-block of a CP key: 1 with its descriptor, -1 when
// the key, the block or its framing is wrong.
int read_cp_block(DicHandle *h, const char *key, unsigned char *block, GblockDesc *g)
{
    unsigned char data[8];
    DicRead reading(h);  // the key and its block of one state
    if (!h || D_SearchKey(h, key, data, sizeof data) != 4)
        return -1;
    int32_t address = static_cast<int32_t>(get_be32(data));
    if (address < 0)
        return -1;
    int size = D_ReadBlock(h, static_cast<uint32_t>(address), block, CP_BLOCK_SIZE);
    if (size <= 0 || block[0] != 'G' || static_cast<int>(get_len16(block + 2)) > size)
        return -1;
    if (D_SetGblock(g, block) < 0 || !ldm_well_formed(g->ldm))
        return -1;
    for (int i = 0; i < g->gnum; ++i)
        if (D_CheckObject(g->gobj[i]) < 0)
            return -1;
    return 1;
}

// A checked G-block as a lookup uses it: its local names and each object,
// unpacked when that is at hand (none: unpack gobj).
struct CpBlock {
    const unsigned char *ldm;
    int gnum;
    const unsigned char *gobj[gblock_objects_max];
    const unsigned char *unpacked[gblock_objects_max];
};

// The blocks of the fixed dictionaries (management, basic) are kept, keyed
// by handle and key, as the u32 size of the record, the key NUL-ended, u16
// object count, the local names' area and each object's unpacked area (areas
// carry their u16 size first; numbers big-endian), back to back in a ring.
// They hold while the data-file cache's lines do: every write this process
// makes to a dictionary forgets them, and a kept block belongs to the handle
// that read it (its serial).  A user dictionary, which another program may
// change at any time, is read at every lookup.
struct KeptCp {
    uint32_t gen;  // the data-file cache's generation; 0: never filled
    uint32_t serial;
    int32_t slot;
    int32_t bound;  // d_object_bound when the objects were checked
    uint32_t hash;
    uint64_t at;  // where in the ring, as a count of bytes written
};

KeptCp kept_cp[CP_KEPT_SLOTS];
unsigned char cp_ring_bytes[CP_KEPT_RING];
KeptRing cp_ring{cp_ring_bytes, CP_KEPT_RING, CP_KEPT_RECORD, 0, 0};
unsigned char cp_record[CP_KEPT_RECORD];

// Points b at the parts of a record.
void cp_view(const unsigned char *record, CpBlock *b)
{
    const unsigned char *p = record + 4;
    p += std::strlen(reinterpret_cast<const char *>(p)) + 1;
    b->gnum = static_cast<int>(get_len16(p));
    b->ldm = p + 2;
    p = b->ldm + get_len16(b->ldm);
    for (int i = 0; i < b->gnum; ++i) {
        b->gobj[i] = nullptr;
        b->unpacked[i] = p;
        p += get_len16(p);
    }
}

// The kept record of key on h, or none.
const unsigned char *cp_kept(const KeptCp &k, const DicHandle *h, const char *key, uint32_t hash,
                             uint32_t gen)
{
    if (k.gen != gen || k.serial != h->serial || k.slot != h->slot || k.hash != hash ||
        k.bound != d_object_bound)
        return nullptr;
    const unsigned char *record = kept_ring_at(&cp_ring, k.at);
    return record && std::strcmp(reinterpret_cast<const char *>(record + 4), key) == 0 ? record
                                                                                       : nullptr;
}

// Writes the record of a block read into cp_record, each object unpacked;
// its size, or 0 when it does not fit.
uint32_t cp_make_record(const char *key, const GblockDesc &g)
{
    BlockWriter w{cp_record, CP_KEPT_RECORD, 4, true};
    w.bytes(key, static_cast<int>(std::strlen(key)) + 1);
    w.u16(static_cast<uint16_t>(g.gnum));
    w.bytes(g.ldm, area_size(g.ldm));
    for (int i = 0; i < g.gnum && w.ok; ++i) {
        if (w.pos + 2 > CP_KEPT_RECORD ||
            D_UnpackGBase(g.gobj[i], cp_record + w.pos, CP_KEPT_RECORD - w.pos) < 0)
            return 0;
        w.pos += static_cast<int>(get_len16(cp_record + w.pos));
    }
    if (!w.ok)
        return 0;
    put_be32(static_cast<uint32_t>(w.pos), cp_record);
    return static_cast<uint32_t>(w.pos);
}

// Keeps the record in cp_record (size bytes) in slot k.
void cp_keep(KeptCp *k, const DicHandle *h, uint32_t hash, uint32_t gen, uint32_t size)
{
    *k = {
        gen, h->serial, h->slot, d_object_bound, hash, kept_ring_place(&cp_ring, cp_record, size)};
}

// The G-block of a CP key, checked: 1 with *b (valid until the next call),
// -1 when the key, the block or its framing is wrong.
int cp_block(DicHandle *h, const char *key, CpBlock *b)
{
    KeptCp *k = nullptr;
    uint32_t hash = 0, gen = 0;
    if (dic_fixed_reader(h)) {
        hash = fnv1a(key, std::strlen(key));
        k = &kept_cp[(hash ^ (hash >> 13)) % CP_KEPT_SLOTS];
        gen = kept_ring_generation(&cp_ring);
        if (const unsigned char *record = cp_kept(*k, h, key, hash, gen)) {
            cp_view(record, b);
            return 1;
        }
    }
    static unsigned char block[CP_BLOCK_SIZE];
    GblockDesc g;
    if (read_cp_block(h, key, block, &g) < 0)
        return -1;
    uint32_t size = k != nullptr ? cp_make_record(key, g) : 0;
    if (size > 0) {
        cp_keep(k, h, hash, gen, size);
        cp_view(cp_record, b);
        return 1;
    }
    b->ldm = g.ldm;
    b->gnum = g.gnum;
    for (int i = 0; i < g.gnum; ++i) {
        b->gobj[i] = g.gobj[i];
        b->unpacked[i] = nullptr;
    }
    return 1;
}

// A new reading with the structure of a g object (unpacked, or as stored):
// no idiom parts, no group, PDSID its own number.  Its number, or -100.
int cp_reading(const unsigned char *gobj, const unsigned char *unpacked, const SymbolId *local)
{
    static unsigned char buffer[CP_BLOCK_SIZE * 2];
    FeatureStruct *fs = fs_new();
    if (!fs)
        return BI_FATAL;
    if (unpacked == nullptr) {
        if (D_UnpackGBase(gobj, buffer, sizeof buffer) < 0)
            return BI_FATAL;
        unpacked = buffer;
    }
    if (fs_from_blob(unpacked, local, fs) != 1)
        return BI_FATAL;
    int n = chart.lexnode_count;
    if (n >= READINGS_LIMIT)
        return BI_FATAL;
    LexNode &ln = chart.lexnodes[n];
    std::memset(&ln, 0xFF, sizeof ln);
    ln.structure = fs;
    ln.score = 0;
    chart.lexnode_count = n + 1;
    SymbolId id[2] = {static_cast<SymbolId>(sym_from_number(n)), -1};
    if (id[0] < 0 || fs_put_values(vocab.PDSID, id, fs, 1) != 1)
        return BI_FATAL;
    return n;
}

}  // namespace

std::int32_t bi_dic_lookup_cp(BuiltinArgs *a)
{
    if (rule_run.direction != 1 && rule_run.direction != 2)
        return BI_FATAL;
    bool ej = direction_ej();
    if (ej ? (a->n_in != 2 && a->n_in != 3) : (a->n_in != 3 || a->count != 3))
        return BI_FALSE;
    int reg = arg_register(a, 0);
    if (reg < 0)
        return BI_FALSE;
    int k = register_item(reg);
    if (k < 0)
        return BI_FATAL;
    int number = cp_dictionary_number(a, chart.items[k].structure);
    if (number < 0)
        return BI_FALSE;
    const FeatureNode *name = arg_node(a, 1);
    if (first_value(name) < 0)
        return BI_FALSE;
    char key[CP_NAME_TEXT + 4] = "c";
    if (symbol_to_text(key, name->values, CP_NAME_TEXT + 1) != 1)
        return BI_FALSE;
    CpBlock g;
    if (cp_block(rule_dictionary(number), key, &g) < 0)
        return BI_FALSE;
    static SymbolId local[CP_LOCAL_NAMES + 1];
    if (sym_list_from_names(g.ldm, local, CP_LOCAL_NAMES + 1) != 1)
        return BI_FATAL;

    const std::int16_t *old = item_reading_list(k);
    int have = 0;
    while (old && old[have] >= 0)
        ++have;
    if (chart.lexnode_count + g.gnum > READINGS_LIMIT ||
        value_pool.fill + have + g.gnum + 1 >= VALUE_POOL_CELLS - 2)
        return BI_FATAL;
    std::int32_t at = value_pool.fill;
    std::int16_t *list = &value_pool.cells[at];
    for (int i = 0; i < have; ++i)
        list[i] = old[i];
    list[have] = -1;
    value_pool.fill += have + g.gnum + 1;
    chart.items[k].readings = at;
    for (int i = 0; i < g.gnum; ++i) {
        int n = cp_reading(g.gobj[i], g.unpacked[i], local);
        if (n < 0)
            return BI_FATAL;
        list[have + i] = static_cast<std::int16_t>(n);
        list[have + i + 1] = -1;
    }
    return BI_TRUE;
}

// ---------------------------------------------------------------------------
// Inflection

namespace {

using WordFormEngine = int (*)(const char *, const char *, const char *, char *, int);

struct InflectWith {
    SymbolId word_class, type, written;
    WordFormEngine engine;
};

// The attributes and the engine of the translation direction; false for an
// unknown direction.
bool inflect_with(InflectWith *w)
{
    if (rule_run.direction == 2)
        *w = {vocab.JGINFL, vocab.NKTYPE, vocab.JORGSPL, conj_expj};
    else if (rule_run.direction == 1)
        *w = {vocab.EINFL, vocab.ESUBINFL, vocab.EORGSPL, conj_expe};
    else
        return false;
    return true;
}

// The text of a value list: 1, 0 for no first value, -100 when longer than
// INFLECT_ARG_TEXT bytes.
int value_text(const SymbolId *values, char *out)
{
    out[0] = 0;
    if (!values || values[0] < 0)
        return 0;
    return symbols_to_text(out, values, INFLECT_ARG_TEXT) == 1 ? 1 : BI_FATAL;
}

// The word-form engines answer from tables compiled into the program, so
// while the tables stay set up their text is a function of the engine and
// its three inputs alone: the answers to recent inputs are kept, in sets of
// slots hashed by the inputs, a new input taking the place of the one in its
// set used longer ago.  A slot holds the inputs and the text one after
// another with their NULs (a text is some 110 to 360 bytes); an answer that
// does not fit is asked of the engine each time.
//
// The parse of a kept text is kept with it when the text is flat (values
// under top-level attributes, no nested ones) and parsed without an error:
// the attributes' codes, and the values' spans of text with the codes of
// those made before the sentence's temporaries (sym_stamp_holds says when
// they still hold).  A value made during a sentence is interned again from
// its span, so the codes come out as a parse would make them, in its order.
struct KeptParse {
    int8_t nodes;  // top-level attributes; -1: no parse kept
    int8_t values;
    int16_t highest;  // the highest code kept
    SymbolStamp stamp;
    SymbolId attr[INFLECT_KEPT_NODES];
    uint8_t count[INFLECT_KEPT_NODES];  // values of each attribute
    TextSpan span[INFLECT_KEPT_VALUES];
    SymbolId code[INFLECT_KEPT_VALUES];  // -1: interned from its span
};

struct KeptForms {
    WordFormEngine engine;  // none: an empty slot
    uint32_t tables;        // form_tables_serial when the engine answered
    uint32_t used;          // the tick of its last keep or find
    int answer;             // the engine's return value
    int16_t inputs;         // bytes of the three inputs, NULs included
    char bytes[INFLECT_KEPT_BYTES];
    KeptParse parse;
};

KeptForms kept_forms[INFLECT_KEPT_SETS][INFLECT_KEPT_WAYS];
uint32_t kept_tick;

// The three inputs one after another with their NULs; their length.
int pack_inputs(const char (*args)[INFLECT_ARG_TEXT + 2], char *out)
{
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        size_t len = std::strlen(args[i]) + 1;
        std::memcpy(out + n, args[i], len);
        n += static_cast<int>(len);
    }
    return n;
}

// The engine's text for the inputs into out (INFLECT_OUTPUT bytes), from the
// kept answers when it was asked the same before; the engine's answer, and
// in *kept the answer's slot (none when it is not kept).
int engine_text(WordFormEngine engine, const char (*args)[INFLECT_ARG_TEXT + 2], char *out,
                KeptForms **kept)
{
    *kept = nullptr;
    char inputs[3 * (INFLECT_ARG_TEXT + 2)];
    int n = pack_inputs(args, inputs);
    uint32_t h = fnv1a(inputs, static_cast<size_t>(n), fnv1a(&engine, sizeof engine));
    KeptForms *set = kept_forms[(h ^ (h >> 15)) % INFLECT_KEPT_SETS];
    KeptForms *oldest = &set[0];
    for (int w = 0; w < INFLECT_KEPT_WAYS; ++w) {
        KeptForms &k = set[w];
        if (k.engine == engine && k.tables == form_tables_serial && k.inputs == n &&
            std::memcmp(k.bytes, inputs, static_cast<size_t>(n)) == 0) {
            k.used = ++kept_tick;
            std::memcpy(out, k.bytes + n, std::strlen(k.bytes + n) + 1);
            *kept = &k;
            return k.answer;
        }
        if (k.engine == nullptr || k.tables != form_tables_serial)
            oldest = &k;
        else if (oldest->engine && oldest->tables == form_tables_serial && k.used < oldest->used)
            oldest = &k;
    }
    out[0] = 0;
    int answer = engine(args[0], args[1], args[2], out, INFLECT_OUTPUT);
    out[INFLECT_OUTPUT - 1] = 0;
    size_t text = std::strlen(out) + 1;
    if (static_cast<size_t>(n) + text > sizeof oldest->bytes)
        return answer;
    KeptForms &k = *oldest;
    k.engine = engine;
    k.tables = form_tables_serial;
    k.used = ++kept_tick;
    k.answer = answer;
    k.inputs = static_cast<int16_t>(n);
    k.parse.nodes = -1;
    std::memcpy(k.bytes, inputs, static_cast<size_t>(n));
    std::memcpy(k.bytes + n, out, text);
    *kept = &k;
    return answer;
}

// Keeps the parse of text into nodes and ids (spans as the parse gave them)
// when it is flat, without an error and fits; else none is kept.
void keep_parse(KeptParse *kp, const FeatureNode *nodes, const SymbolId *ids, const TextSpan *spans)
{
    kp->nodes = -1;
    if (fs_parse_status() != 1)
        return;
    const int base = sym_table.keep_base;
    int n = 0, v = 0, highest = -1;
    for (const FeatureNode *node = nodes; node; node = node->next, ++n) {
        if (n == INFLECT_KEPT_NODES || node->sub || node->attr >= base)
            return;
        kp->attr[n] = node->attr;
        highest = std::max<int>(highest, node->attr);
        int c = 0;
        for (const SymbolId *p = node->values; p && *p >= 0; ++p, ++c, ++v) {
            if (v == INFLECT_KEPT_VALUES)
                return;
            kp->span[v] = spans[p - ids];
            kp->code[v] = *p < base ? *p : -1;
            if (*p < base)
                highest = std::max<int>(highest, *p);
        }
        kp->count[n] = static_cast<uint8_t>(c);
    }
    kp->values = static_cast<int8_t>(v);
    kp->highest = static_cast<int16_t>(highest);
    kp->stamp = sym_stamp();
    kp->nodes = static_cast<int8_t>(n);
}

// The nodes and value cells the parse of text would make, from its kept
// parse: true, or false when no parse is kept that still holds or a value
// cannot be interned (the text is then parsed).
bool kept_parse_nodes(const KeptParse &kp, const char *text, FeatureNode *work, SymbolId *ids,
                      FeatureNode **nodes, int *ids_used)
{
    if (kp.nodes < 0 || !sym_stamp_holds(kp.stamp, kp.highest))
        return false;
    int pos = 0, v = 0;
    FeatureNode *prev = nullptr;
    for (int i = 0; i < kp.nodes; ++i) {
        FeatureNode *node = &work[i];
        *node = FeatureNode{nullptr, nullptr, nullptr, kp.attr[i], 0};
        if (kp.count[i] > 0) {
            node->values = ids + pos;
            for (int c = 0; c < kp.count[i]; ++c, ++v) {
                SymbolId id = kp.code[v];
                if (id < 0 && sym_intern_text(text + kp.span[v].at, kp.span[v].len, &id) < 0)
                    return false;
                ids[pos++] = id;
            }
            ids[pos++] = -1;
        }
        if (prev)
            prev->next = node;
        prev = node;
    }
    *nodes = kp.nodes > 0 ? work : nullptr;
    *ids_used = pos;
    return true;
}

// The engine's word-form text of class, type and written form parsed into
// nodes; 1 with the nodes (none when the engine gave nothing), or -100.
// With in_pool the value lists are written at the ValuePool's fill, which is
// raised past them, so that copies of the nodes share the lists instead of
// copying them there one by one (not when the pool has less room left than
// the text could take: then they go to an area of their own, as without).
int word_forms(WordFormEngine engine, const char (*args)[INFLECT_ARG_TEXT + 2], FeatureNode **nodes,
               int *ids_used, bool report, bool in_pool)
{
    *nodes = nullptr;
    *ids_used = 0;
    static char out[INFLECT_OUTPUT];
    KeptForms *kept = nullptr;
    if (engine_text(engine, args, out, &kept) <= 0)
        return 1;
    if (report)
        std::printf(" out = %s\n", out);
    // A text of 511 bytes holds fewer nodes and values than these areas.
    static FeatureNode work[INFLECT_OUTPUT];
    static SymbolId id_area[INFLECT_OUTPUT * 2];
    static TextSpan spans[INFLECT_OUTPUT * 2];
    constexpr int id_cells = INFLECT_OUTPUT * 2;
    const bool pooled = in_pool && value_pool.fill + id_cells <= VALUE_POOL_LAST;
    SymbolId *ids = pooled ? value_pool.cells + value_pool.fill : id_area;
    pool_error = 0;
    bool clean = kept && kept_parse_nodes(kept->parse, out, work, ids, nodes, ids_used);
    if (!clean) {
        int used = 0;
        *nodes = fs_parse_text_spans(out, work, work + INFLECT_OUTPUT, &used, ids, ids + id_cells,
                                     ids_used, 0, kept ? spans : nullptr);
        clean = fs_parse_status() == 1;
        if (kept)
            keep_parse(&kept->parse, *nodes, ids, spans);
    }
    if (pooled) {
        value_pool.fill += *ids_used;
        if (clean)
            for (FeatureNode *n = *nodes; n; n = n->next)
                n->pooled = n->values != nullptr;
    }
    return pool_error == -100 ? BI_FATAL : 1;
}

// The three inputs of a reading's structure as texts; 0 when one is missing.
int reading_args(const FeatureStruct *fs, const InflectWith &w, char (*args)[INFLECT_ARG_TEXT + 2])
{
    const SymbolId attrs[3] = {w.word_class, w.type, w.written};
    for (int i = 0; i < 3; ++i) {
        const FeatureNode *n = fs_get(fs, attrs[i]);
        int r = value_text(n ? n->values : nullptr, args[i]);
        if (r <= 0)
            return r;
    }
    return 1;
}

int inflect_readings_with(BuiltinArgs *a, const InflectWith &w)
{
    int k = arg_item(a, 0);
    if (k < 0)
        return -1;
    const std::int16_t *list = item_reading_list(k);
    for (int r = 0; list && list[r] >= 0; ++r) {
        if (!reading_valid(list[r]) || !chart.lexnodes[list[r]].structure)
            continue;
        FeatureStruct *fs = chart.lexnodes[list[r]].structure;
        char args[3][INFLECT_ARG_TEXT + 2];
        int got = reading_args(fs, w, args);
        if (got == BI_FATAL)
            return BI_FATAL;
        if (got == 0)
            continue;
        FeatureNode *nodes = nullptr;
        int ids = 0;
        if (word_forms(w.engine, args, &nodes, &ids, false, true) == BI_FATAL)
            return BI_FATAL;
        for (FeatureNode *n = nodes; n; n = n->next)
            if (put_unless_held(fs, n, [](SymbolId, unsigned) { return false; }) == BI_FATAL)
                return BI_FATAL;
    }
    return 1;
}

int inflect_word_with(BuiltinArgs *a, const InflectWith &w)
{
    char args[3][INFLECT_ARG_TEXT + 2];
    for (int i = 0; i < 3; ++i) {
        const FeatureNode *n = arg_node(a, i);
        if (first_value(n) < 0)
            return 1;
        if (value_text(n->values, args[i]) == BI_FATAL)
            return BI_FATAL;
    }
    FeatureNode *nodes = nullptr;
    int ids = 0;
    if (word_forms(w.engine, args, &nodes, &ids, true, false) == BI_FATAL)
        return BI_FATAL;
    if (!nodes)
        return 1;
    if (value_pool.fill + ids >= VALUE_POOL_CELLS - 1)
        return BI_FATAL;
    FeatureNode holder = {};
    holder.attr = arg_last_attr(a, 3);
    if (holder.attr < 0)
        return BI_FATAL;
    holder.sub = nodes;
    return fs_put_node(holder.attr, &holder, arg_struct(a, 3), 1) == BI_FATAL ? BI_FATAL : 1;
}

}  // namespace

std::int32_t bi_dic_inflect_readings(BuiltinArgs *a)
{
    InflectWith w;
    if (!inflect_with(&w))
        return BI_FATAL;
    return inflect_readings_with(a, w);
}

std::int32_t bi_dic_inflect_word(BuiltinArgs *a)
{
    if (a->n_in != 3 || a->count != 4)
        return BI_FATAL;
    InflectWith w;
    if (!inflect_with(&w))
        return BI_FATAL;
    return inflect_word_with(a, w);
}
