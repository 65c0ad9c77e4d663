// Entry, Path and Gpath rings: records, links, moves, copies, flags, labels.
#include "lexicon/path_rings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/code_tables.h"
#include "lexicon/slot_pool.h"

// Manages the records of three nested levels of circular lists: an entry holds a ring of paths,
// and a path holds a field list and a ring of gpaths. A new record is zeroed and linked to itself,
// then joined to a ring whose sentinel marks both start and end. Deleting a record also releases
// the rings and fields below it. Labels are computed from the fields on request, so they have to
// be set again when the fields change. path_errno keeps the last recorded failure; a successful
// read does not clear it.
int path_errno = 0;

namespace {

struct RingModule {
    SlotPool<Entry, entry_pool_size> entries;
    SlotPool<Path, path_pool_size> paths;
    SlotPool<Gpath, gpath_pool_size> gpaths;
};

RingModule rings;

const char src[] = "pathmng";

// Takes a record from the pool, or from the heap when the pool returns 0. The result is linked to
// itself and thus already an empty ring. Null means that allocation was refused or the heap
// failed, while a pool error ends the program.
template <class T, int N>
T *ring_alloc(SlotPool<T, N> &pool, const char *error)
{
    if (dd_alloc_refused())
        return nullptr;
    T *p = nullptr;
    int r = pool.take(&p);
    if (r < 0) {
        fputs(error, stderr);
        exit(1);
    }
    if (r == 0)
        p = static_cast<T *>(dd_malloc(sizeof(T), __LINE__, src));
    if (p) {
        memset(static_cast<void *>(p), 0, sizeof(T));
        p->next = p->prev = p;
    }
    return p;
}

// Counterpart of ring_alloc: a result of 0 from give sends the record back to the heap, and a
// negative one ends the program. Links and fields are left alone, so the record must be unlinked
// and its fields freed beforehand.
template <class T, int N>
void ring_kill(SlotPool<T, N> &pool, T *p, const char *error)
{
    if (!p)
        return;
    int slot = 0;
    int r = pool.give(p, &slot);
    if (r == 0) {
        dd_free(p, __LINE__, src);
    } else if (r < 0) {
        fprintf(stderr, error, slot);
        exit(1);
    }
}

template <class T>
void link_before(T *node, T *item)
{
    item->next = node;
    item->prev = node->prev;
    node->prev->next = item;
    node->prev = item;
}

// 0 links the item before node, any other value after it. With a sentinel as node, that means last
// or first in the ring.
template <class T>
void link_at(int where, T *node, T *item)
{
    if (where == 0)
        link_before(node, item);
    else
        link_before(node->next, item);
}

// Leaves the item linked to itself, so unlinking it again does not disturb its former ring.
template <class T>
void unlink(T *item)
{
    item->prev->next = item->next;
    item->next->prev = item->prev;
    item->next = item->prev = item;
}

// Does nothing for a sentinel, a null target or an item already in place. An item that is its own
// target must be turned away too: once unlinked it would be linked only to itself and lost from
// the ring.
template <class T>
void ring_move(int where, T *item, T *target, bool is_head)
{
    if (is_head || item == target || !target)
        return;
    if ((where == 0 && item->next == target) || (where != 0 && item->prev == target))
        return;
    unlink(item);
    link_at(where, target, item);
}

// Overwrites the new-record flag of path_alloc with ring_head, by which deletes, moves and copies
// recognize a sentinel.
Path *new_path_sentinel()
{
    Path *s = path_alloc();
    if (s)
        s->flags = ring_head;
    return s;
}

Gpath *new_gpath_sentinel()
{
    Gpath *s = gpath_alloc();
    if (s)
        s->flags = ring_head;
    return s;
}

void copy_text(char *out, size_t size, const char *text) { snprintf(out, size, "%s", text); }

// Japanese-side codes of a sense.
PosLabel jinfl_rows[] = {
    {"MEISHI", "名詞"},
    {"TD", "サ変"},
    {"YD", "動詞"},
    {"YK", "形容詞"},
    {"TK", "形容動詞"},
    {"FUK", "副詞"},
    {"RNT", "連体詞"},
    {"SET", "接続詞"},
    {"UNIT", "単位"},
    {"KEIMEI", "形式名詞"},
    {"DAIMEI", "代名詞"},
    {"KAZU", "数詞"},
    {"SYM", "記号"},
    {"SETTOU", "接頭辞"},
    {"SETSUBI", "接尾辞"},
    {"KAN", "感動詞"},
    {"JOSHI", "助詞"},
    {"AUX", "助動詞"},
    {"DUMMY", "ダミー"},
    {"AJN", "助数詞"},
    {"SAHENGOBI", "サ変語尾"},
    {"KEIDOUGOBI", "形容動詞語尾"},
    {"DOUSHIGOBI", "動詞語尾"},
    {"KEIYOUGOBI", "形容詞語尾"},
    {"DA", "断定の“だ”"},
};
// English codes of a rendering.
PosLabel einfl_g_rows[] = {
    {"V", "動詞"},      {"ADJ", "形容詞"},  {"ADV", "副詞"},    {"DET", "限定詞"},
    {"PRON", "代名詞"}, {"CONJ", "接続詞"}, {"PUNC", "記号"},   {"AUX", "助動詞"},
    {"PREP", "前置詞"}, {"FIX", "接辞"},    {"TO", "to不定詞"}, {"INT", "間投詞"},
};
// English codes of a sense.
PosLabel einfl_s_rows[] = {
    {"N", "名詞"},        {"UNIT", "単位"},   {"ADJ", "形容詞"}, {"ADV", "副詞"},
    {"V", "動詞"},        {"AUX", "助動詞"},  {"DET", "限定詞"}, {"PRON", "代名詞"},
    {"PREP", "前置詞"},   {"CONJ", "接続詞"}, {"INT", "間投詞"}, {"TO", "to不定詞"},
    {"PUNC", "記号"},     {"FIX", "接辞"},    {"GOBI", "語尾"},  {"DUMMY", "ダミー"},
    {"NOINFL", "エラー"},
};
// Japanese codes of a rendering.
PosLabel jginfl_rows[] = {
    {"MEISHI", "名詞"},      {"DAIMEISHI", "代名詞"},     {"DOSHI", "動詞"},
    {"KEIYOUSHI", "形容詞"}, {"KEIYOUDOSHI", "形容動詞"}, {"FUKUSHI", "副詞"},
    {"RENTAISHI", "連体詞"}, {"SETSUZOKUSHI", "接続詞"},  {"KANDOSHI", "感動詞"},
    {"JOSHI", "助詞"},       {"JODOSHI", "助動詞"},       {"SETSUJI", "接辞"},
    {"UNIT", "単位"},        {"KIGOU", "記号"},           {"DUMMY", "ダミー"},
};

// Keeps the rows with their count and a flag that tells whether they are sorted. The first lookup
// sorts them in place, so the rows cannot be constant.
struct LabelTable {
    PosLabel *rows;
    int count;
    int sorted;
};

template <size_t N>
LabelTable table_of(PosLabel (&rows)[N])
{
    return {rows, static_cast<int>(N), 0};
}

LabelTable jinfl_table = table_of(jinfl_rows);
LabelTable einfl_g_table = table_of(einfl_g_rows);
LabelTable einfl_s_table = table_of(einfl_s_rows);
LabelTable jginfl_table = table_of(jginfl_rows);

const char no_label[] = "＊＊＊";
const char idiom_mark[] = "(熟)";

// Takes the table by reference so that the sorted flag set by the first lookup is kept.
const char *lookup(const char *code, LabelTable &t)
{
    return poslabel_lookup(code, t.rows, t.count, &t.sorted);
}

// The name, then the idiom mark when asked; the mark is left out when the
// label would not hold it.
void set_label(char *label, const char *name, bool idiom)
{
    // A null name, from a missing or unknown code, shows as no_label.
    copy_text(label, ring_label_size, name ? name : no_label);
    if (idiom && strlen(label) + strlen(idiom_mark) < ring_label_size)
        strcat(label, idiom_mark);
}

bool value_is(DicData *fields, const char *name, int bl_type, const char *text)
{
    int absent = 0;
    const char *v = get_dd_value(fields, name, bl_type, &absent);
    return v && strcmp(v, text) == 0;
}

// The code is the row's index, and a row with a null name ends the table. A null or unknown name
// gives -1, for which name_of returns null.
int row_of(int table, const char *name)
{
    const HinsiRow *rows = code_tables[table];
    for (int i = 0; name && rows[i].name; ++i)
        if (strcmp(rows[i].name, name) == 0)
            return i;
    return -1;
}

const char *name_of(int table, int code)
{
    if (code < 0 || code >= code_table_rows(table))
        return nullptr;
    return code_tables[table][code].name;
}

}  // namespace

// ---- records ----

Entry *entry_alloc()
{
    Entry *e = ring_alloc(rings.entries, "entry_alloc()error\n");
    if (e)
        e->kind = entry_kind_own;
    return e;
}

Path *path_alloc()
{
    Path *p = ring_alloc(rings.paths, "path_alloc()error\n");
    if (p) {
        p->flags = path_new;
        p->state = 1;
    }
    return p;
}

Gpath *gpath_alloc()
{
    Gpath *g = ring_alloc(rings.gpaths, "gpath_alloc()error\n");
    if (g) {
        g->flags = path_new;
        g->state = 2;
    }
    return g;
}

void entry_kill(Entry *e) { ring_kill(rings.entries, e, "entry_kill()error:%d\n"); }
void path_kill(Path *p) { ring_kill(rings.paths, p, "path_kill()error:%d\n"); }
void gpath_kill(Gpath *g) { ring_kill(rings.gpaths, g, "gpath_kill()error:%d\n"); }

RingPoolState entry_pool_state() { return {rings.entries.mark, rings.entries.count}; }
RingPoolState path_pool_state() { return {rings.paths.mark, rings.paths.count}; }
RingPoolState gpath_pool_state() { return {rings.gpaths.mark, rings.gpaths.count}; }

// Does not walk the rings or free their field lists, so rings still in use have to be freed first.
void path_rings_reset()
{
    rings.entries.reset();
    rings.paths.reset();
    rings.gpaths.reset();
    path_errno = 0;
}

// ---- rings ----

Entry *entry_new(Entry **ring, int kind)
{
    // Remembers whether this call made the head, so that a failure takes back only that head and
    // leaves an existing ring as it was.
    bool made_head = false;
    if (!*ring) {
        Entry *head = entry_alloc();
        if (!head)
            return nullptr;
        // The head gets no path ring; deleting it still works because ring_free accepts a null
        // sentinel.
        head->kind = entry_kind_head;
        *ring = head;
        made_head = true;
    }
    Entry *e = entry_alloc();
    Path *s = e ? new_path_sentinel() : nullptr;
    if (!s) {
        entry_kill(e);
        if (made_head) {
            entry_kill(*ring);
            *ring = nullptr;
        }
        return nullptr;
    }
    e->kind = kind;
    e->paths = s;
    // A new entry goes right behind the head, so the ring runs from newest to oldest unless
    // entries are moved.
    link_at(1, *ring, e);
    return e;
}

Path *path_insert(int where, Path *node)
{
    Path *p = path_alloc();
    // Both records are obtained before anything is linked, so a failure leaves the ring of node
    // unchanged.
    Gpath *s = p ? new_gpath_sentinel() : nullptr;
    if (!s) {
        path_kill(p);
        return nullptr;
    }
    p->gpaths = s;
    link_at(where, node, p);
    return p;
}

Path *path_add(Path *node) { return path_insert(0, node); }

Gpath *gpath_insert(int where, Gpath *node)
{
    Gpath *g = gpath_alloc();
    if (g)
        link_at(where, node, g);
    return g;
}

Gpath *gpath_add(Gpath *node) { return gpath_insert(0, node); }

void gpath_delete(Gpath *g)
{
    if (!g)
        return;
    // A sentinel is not unlinked; ring_free removes it last, when nothing else is left in its
    // ring.
    if (!(g->flags & ring_head))
        unlink(g);
    free_dic_data_list(g->fields, 0);
    gpath_kill(g);
}

// Deletes every record of a ring, then its sentinel.
template <class T>
void ring_free(T *sentinel, void (*remove)(T *))
{
    if (!sentinel)
        return;
    // Ends because each remove unlinks the record behind the sentinel; next is read again each
    // time since the old record is gone.
    while (sentinel->next != sentinel)
        remove(sentinel->next);
    remove(sentinel);
}

void gpath_list_free(Gpath *sentinel) { ring_free(sentinel, gpath_delete); }

void path_delete(Path *p)
{
    if (!p)
        return;
    if (!(p->flags & ring_head))
        unlink(p);
    free_dic_data_list(p->fields, 0);
    // Has to come before path_kill, as the path holds the pointer to its gpath sentinel.
    gpath_list_free(p->gpaths);
    path_kill(p);
}

void path_list_free(Path *sentinel) { ring_free(sentinel, path_delete); }

void entry_delete(Entry *e)
{
    if (!e)
        return;
    if (e->kind != entry_kind_head)
        unlink(e);
    path_list_free(e->paths);
    entry_kill(e);
}

// Acts on the head alone; null or an entry from inside a ring is ignored.
void entry_list_free(Entry *head)
{
    if (head && head->kind == entry_kind_head)
        ring_free(head, entry_delete);
}

void entry_move(int where, Entry *e, Entry *target)
{
    ring_move(where, e, target, e->kind == entry_kind_head);
}
void path_move(int where, Path *p, Path *target)
{
    ring_move(where, p, target, p->flags & ring_head);
}
void gpath_move(int where, Gpath *g, Gpath *target)
{
    ring_move(where, g, target, g->flags & ring_head);
}

// ---- copies ----

// A new record beside the target with the source's flags (masked), state
// and live fields; none for a sentinel source or when memory runs out.
template <class T>
T *copy_record(int where, const T *source, T *target, uint32_t set, uint32_t clear,
               T *(*insert)(int, T *))
{
    if (!source || (source->flags & ring_head))
        return nullptr;
    int ok = 1;
    // The fields are copied before a record is inserted, so a failure in either step leaves the
    // target ring as it was.
    DicData *fields = copy_dd_live_strict(source->fields, &ok);
    if (!ok)
        return nullptr;
    T *r = insert(where, target);
    if (!r) {
        free_dic_data_list(fields, 0);
        return nullptr;
    }
    // Bits in set win over bits in clear: source flags 6 with clear 2 and set 1 give 5.
    r->flags = set | (source->flags & ~clear);
    r->state = source->state;
    r->fields = fields;
    return r;
}

Gpath *gpath_copy(int where, const Gpath *source, Gpath *target, uint32_t set, uint32_t clear)
{
    Gpath *g = copy_record(where, source, target, set, clear, gpath_insert);
    if (!g)
        return nullptr;
    copy_text(g->text, sizeof g->text, source->text);
    copy_text(g->label, sizeof g->label, source->label);
    return g;
}

Gpath *gpath_list_copy(const Gpath *source, Gpath *dest, uint32_t set, uint32_t clear)
{
    // dest is an existing sentinel, so its contents are replaced and no new one is made. Its old
    // fields are freed only once the new copy is complete.
    int ok = 1;
    DicData *fields = copy_dd_live_strict(source->fields, &ok);
    if (!ok)
        return nullptr;
    free_dic_data_list(dest->fields, 0);
    dest->flags = source->flags;
    dest->state = source->state;
    dest->fields = fields;
    copy_text(dest->text, sizeof dest->text, source->text);
    copy_text(dest->label, sizeof dest->label, source->label);
    // Inserting before the sentinel appends, which keeps the order of the source.
    for (const Gpath *g = source->next; g != source; g = g->next)
        if (!gpath_copy(0, g, dest, set, clear))
            return nullptr;
    return dest;
}

Path *path_copy(int where, const Path *source, Path *target, uint32_t set, uint32_t clear)
{
    Path *p = copy_record(where, source, target, set, clear, path_insert);
    if (!p)
        return nullptr;
    // The name is copied if the copy still has its link flag or the source is from a mgmt record;
    // otherwise it stays empty. path_mgmt is tested on the source because clear may have removed
    // it from the copy.
    if ((p->flags & path_cp_link) || (source->flags & path_mgmt))
        copy_text(p->cpname, sizeof p->cpname, source->cpname);
    copy_text(p->label, sizeof p->label, source->label);
    // Only path_copy_t is passed down from the masks; the other flags of the gpaths are copied
    // unchanged.
    if (!gpath_list_copy(source->gpaths, p->gpaths, set & path_copy_t, clear & path_copy_t))
        return nullptr;
    return p;
}

// With the link flag cleared, the CP name is carried over only from a source that has path_mgmt.
Path *copy_new_path_helper(int where, const Path *source, Path *target)
{
    return path_copy(where, source, target, 0, path_cp_link | path_mgmt);
}

// Copies the paths of e next to node in their order and returns the first copy. Null means a
// failure, a refused node or an entry without paths.
Path *entry_paths_copy(int where, const Entry *e, Path *node, uint32_t set, uint32_t clear)
{
    const Path *s = e->paths;
    // A node in the entry's own ring is refused, because the copies would join the ring that is
    // being walked.
    for (const Path *p = s->next; p != s; p = p->next)
        if (p == node)
            return nullptr;
    if (node == s)
        return nullptr;
    Path *first = nullptr;
    Path *at = node;
    for (const Path *p = s->next; p != s; p = p->next) {
        Path *c = path_copy(where, p, at, set, clear);
        if (!c)
            return nullptr;
        if (!first)
            first = c;
        // Later copies follow the previous one.
        at = c;
        where = 1;
    }
    return first;
}

// ---- flags ----

void path_set_flag(Path *p, uint32_t set, uint32_t clear) { p->flags = set | (p->flags & ~clear); }
void gpath_set_flag(Gpath *g, uint32_t set, uint32_t clear)
{
    g->flags = set | (g->flags & ~clear);
}
uint32_t path_test_flag(const Path *p, uint32_t mask) { return p->flags & mask; }
uint32_t gpath_test_flag(const Gpath *g, uint32_t mask) { return g->flags & mask; }
void gpath_mark_copy(Gpath *g) { g->flags |= path_copy_t; }

// Marks the path together with its renderings, while gpath_mark_copy marks a single one; the
// sentinel's flags stay as they are.
void path_mark_copy(Path *p)
{
    p->flags |= path_copy_t;
    for (Gpath *g = p->gpaths->next; g != p->gpaths; g = g->next)
        g->flags |= path_copy_t;
}

void path_clear_read_marks(Path *p) { p->flags &= ~(path_cp_link | path_mgmt); }
// Tests the link flag and not the text, so a path from a mgmt record can hold a name and still
// give 0.
uint32_t path_has_cpname(const Path *p) { return p->flags & path_cp_link; }

// ---- labels ----

const char *poslabel_lookup(const char *code, PosLabel *table, int rows, int *sorted)
{
    if (!code)
        return nullptr;
    auto less = [](const PosLabel &a, const PosLabel &b) {
        return strcmp(a.code, b.code) < 0;  // strcmp compares as unsigned bytes
    };
    // The binary search needs ordered rows. They are sorted once, in place, so the caller must
    // keep the flag together with its table.
    if (!*sorted) {
        std::sort(table, table + rows, less);
        *sorted = 1;
    }
    PosLabel key = {code, nullptr};
    PosLabel *p = std::lower_bound(table, table + rows, key, less);
    // For an unknown code lower_bound stops at the next higher row or past the end, so both cases
    // are checked.
    return p != table + rows && strcmp(p->code, code) == 0 ? p->name : nullptr;
}

// Both branches read s fields only: JINFL and JWSTR for "JE", EINFL and EWSTREJ otherwise. A
// missing or unknown code gives the no_label text.
void path_pos_label(Path *p, const char *language)
{
    int absent = 0;
    if (strcmp(language, "JE") == 0) {
        const char *code = get_dd_value(p->fields, "JINFL", bl_s, &absent);
        set_label(p->label, lookup(code, jinfl_table), value_is(p->fields, "JWSTR", bl_s, "DCOMB"));
        return;
    }
    const char *code = get_dd_value(p->fields, "EINFL", bl_s, &absent);
    bool idiom = false;
    for (const char *t : {"STRIDM", "SPLIDM", "BEADPIDM", "BEPREPIDM"})
        idiom = idiom || value_is(p->fields, "EWSTREJ", bl_s, t);
    set_label(p->label, lookup(code, einfl_s_table), idiom);
}

void gpath_pos_label(Gpath *g, const char *language)
{
    int absent = 0;
    if (strcmp(language, "JE") == 0) {
        const char *code = get_dd_value(g->fields, "EINFL", bl_g, &absent);
        const char *name = nullptr;
        // "N" has no row in einfl_g_rows and is resolved here. A CLINGNUM field or the ESUBINFL
        // value "UNIT" gives the unit label, a missing ESUBINFL gives the noun label with two
        // marks, and any other value the plain noun label.
        if (code && strcmp(code, "N") == 0) {
            int no_sub = 0;
            const char *sub = get_dd_value(g->fields, "ESUBINFL", bl_g, &no_sub);
            if (find_dic_data(g->fields, "CLINGNUM", bl_g))
                name = "単位";
            else if (no_sub)
                name = "名詞＊＊";
            else
                name = sub && strcmp(sub, "UNIT") == 0 ? "単位" : "名詞";
        } else {
            name = lookup(code, einfl_g_table);
        }
        set_label(g->label, name, value_is(g->fields, "EWSTR", bl_g, "COMB1"));
        return;
    }
    const char *code = get_dd_value(g->fields, "JGINFL", bl_g, &absent);
    set_label(g->label, lookup(code, jginfl_table), value_is(g->fields, "JWSTREJ", bl_g, "EJGSTR"));
}

// ---- part-of-speech names ----

int get_hicode(const char *name) { return row_of(code_english_pos, name); }
const char *get_hiname(int code) { return name_of(code_english_pos, code); }
int get_jhicode(const char *name) { return row_of(code_japanese_pos, name); }
const char *get_jhiname(int code) { return name_of(code_japanese_pos, code); }
const char *get_katuyoname(int code) { return name_of(code_conjugation, code); }
