// Writing a key from entry rings.
#include "lexicon/path_write.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/symbols.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"
#include "lexicon/dic_tree.h"
#include "lexicon/entry_order.h"
#include "lexicon/record_write.h"
#include "lexicon/stack.h"
#include "platform/message_box.h"

namespace {

constexpr int buf_step = 10000;       // object and ldm buffers start and grow by this
constexpr int values_reserve = 1000;  // free bytes kept after a field's values
constexpr int compound_max = 1001;    // further parts of one compound value
constexpr int joined_max = 1500;      // joined text of a compound value

// There is a single instance, so only one write can run at a time. obj_area and ldm_area serve as
// the first buffers; an object or ldm that outgrows buf_step moves to the heap.
struct WriterModule {
    char lang[3];
    int lang_flag;    // 1 "JE", 2 otherwise
    char key_letter;  // of further entries
    unsigned char obj_area[buf_step];
    unsigned char ldm_area[buf_step];
    ObjBuf ob;
    LdmBuf ldm;
    unsigned char staging[read_buffer_size];
    Stack *strings;  // create_DicDataElt copies
    Stack *added;    // field nodes the flag conversions added
    // Slot 0 stands for the key's own entry, which leaves read_items_max slots for further
    // entries.
    PrtyItem items[read_items_max + 1];
};

WriterModule wr;

const char src[] = "pathwrit";

// Returns -1 so that a caller can set the error and leave in one statement. A successful call does
// not clear path_errno, so it tells something only after a failure.
int fail(int code)
{
    path_errno = code;
    return -1;
}

// High byte first: 300 is stored as 0x01 0x2C. Lengths, field numbers and values all use this
// form.
void put16(unsigned char *b, int v)
{
    b[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
    b[1] = static_cast<unsigned char>(v & 0xFF);
}

int get16(const unsigned char *b) { return (b[0] << 8) | b[1]; }

void gpath_field_hook(Gpath *) {}

// Must run before the flag conversions and put_name, which read lang_flag and key_letter from the
// module state. Anything past two letters of lang is cut off.
void set_language(const char *lang)
{
    snprintf(wr.lang, sizeof wr.lang, "%s", lang);
    wr.lang_flag = strcmp(wr.lang, "JE") == 0 ? 1 : 2;
    wr.key_letter = wr.lang_flag == 1 ? 'j' : 'e';
}

// Room for n more bytes at cur; false when the buffer cannot grow.
bool obuf_room(ObjBuf *ob, int n)
{
    // Growing can move the buffer, so code that calls this keeps offsets from base, not pointers,
    // across the call.
    while ((ob->cur - ob->base) + n > ob->capacity)
        if (realloc_field(ob) < 0)
            return false;
    return true;
}

int obuf_pos(const ObjBuf *ob) { return static_cast<int>(ob->cur - ob->base); }

// any_type waives the block type test alone; deleted nodes and nodes without a child are still
// passed over.
bool live_with_child(const DicData *n, int bl_type, int any_type)
{
    return !(n->flags & dd_deleted) && n->child && (any_type || n->bl_type == bl_type);
}

int ldm_size(const LdmBuf *l) { return get16(l->buf); }

// Adds a node for a write and remembers it so that it can be taken out.
void add_converted(DicData **fields, DicData *node)
{
    // An empty list takes the node as its new head, which is why the address of the list pointer
    // is passed.
    if (*fields)
        *fields = insert_dd_by_type(*fields, node);
    else
        *fields = node;
    dd_track(&wr.added, node);
}

// Takes the nodes a write added out of a list again.
void remove_converted(DicData **fields)
{
    // Nodes that the write did not add are left alone, so this may run on lists that were
    // converted partly or not at all.
    for (DicData *n = *fields; n;) {
        DicData *next = n->next;
        if (dd_untrack(wr.added, n)) {
            if (n->prev)
                n->prev->next = n->next;
            else
                *fields = n->next;
            if (n->next)
                n->next->prev = n->prev;
            // The node is cut loose first, so what is freed no longer points at its former
            // neighbours.
            n->next = n->prev = nullptr;
            free_dic_data(n, 0);
        }
        n = next;
    }
}

int add_flag_field(DicData **fields, int bl_type, const char *name, const char *value,
                   const char *who)
{
    DicData *d = create_flag_DicData(bl_type, name, value);
    if (!d) {
        printf("%s : failed in create_DicData\n", who);
        return -1;
    }
    add_converted(fields, d);
    return 1;
}

// Encodes one object of a block type into the object buffer; none on failure.
unsigned char *encode_object(DicData *fields, int bl_type)
{
    // The result lies in the shared object buffer and is overwritten by the next call, so callers
    // copy it out at once.
    ObjBuf *ob = obuf_reset();
    if (!ob)
        return nullptr;
    // Field numbers start at 0 in every object. With no live field of the type, create_object
    // writes nothing and the object is just its two length bytes.
    int counter = 0;
    if (create_object(dd_find_type(fields, bl_type), &counter, ob, &wr.ldm, bl_type, 0) < 0)
        return nullptr;
    return obuf_close(ob);
}

// Checks one link in both directions; the callers pass null for next_prev when next is null.
bool ring_ok(const void *node, const void *next, const void *next_prev)
{
    return node && next && next_prev == node;
}

struct Image {
    unsigned char *bytes;
    int pos;
    bool put(const void *data, int n)
    {
        // Tested before the copy, so a refused put leaves pos and the bytes unchanged. The array
        // behind bytes must hold read_buffer_size bytes.
        if (n < 0 || pos + n > read_buffer_size)
            return false;
        memcpy(bytes + pos, data, static_cast<size_t>(n));
        pos += n;
        return true;
    }
};

// Releases the buffers but leaves the flag fields in the entry's lists; taking those out is up to
// path_write, through undo_conversions.
int too_large()
{
    printf("path_write : data too large\n");
    pathwrit_cleanup();
    return fail(perr_too_large);
}

int broken(const char *what)
{
    printf("path_write : %s structure broken\n", what);
    pathwrit_cleanup();
    return fail(perr_broken);
}

// Gives the editor back its lists without the temporary flag fields. If they stayed, the next
// write would add a second CPRTY or GPRTY to the same list.
void undo_conversions(Entry *own)
{
    if (!own)
        return;
    for (Path *p = own->paths->next; p != own->paths; p = p->next) {
        remove_converted(&p->fields);
        for (Gpath *g = p->gpaths->next; g != p->gpaths; g = g->next)
            remove_converted(&g->fields);
    }
    // Forgets whatever is still tracked, so that no old node address is matched during a later
    // write.
    if (wr.added)
        stack_drop(wr.added, stack_size(wr.added));
}

// Encodes the own entry's senses: s and c objects with their ldm, then the
// G areas.  Returns the number of paths, or -1.
int encode_own(Entry *own, Image &img, int16_t *gindex, int32_t *offsets, int *mode)
{
    // The s and c objects of all paths share one ldm that precedes them in the image. Its size is
    // known only after the last path, so the objects wait in staging and staged counts their
    // bytes.
    int staged = 0;
    int n = 0;
    for (Path *p = own->paths->next; p != own->paths; p = p->next) {
        if (!ring_ok(p, p->next, p->next ? p->next->prev : nullptr))
            return broken("path");
        // Each path takes two slots in gindex and offsets, one for its objects and one for its G
        // area, so only half of read_slots_max is available.
        if (n >= read_slots_max / 2)
            return too_large();
        ++n;
        if (p->flags & path_mgmt)
            *mode = 1;
        // Must precede the encoding, since the flags reach the record only as fields of the c
        // object.
        if (path_flag_convert(p, n) < 0) {
            printf("path_write : failed in path_flag_convert\n");
            pathwrit_cleanup();
            return -1;
        }
        // Relative to staging for now; the image position is added once the ldm size is known.
        offsets[n - 1] = staged;
        for (int type : {bl_s, bl_c}) {
            unsigned char *obj = encode_object(p->fields, type);
            if (!obj) {
                printf("path_write : failed in create_object\n");
                pathwrit_cleanup();
                return -1;
            }
            int size = get16(obj);
            // A path tied to a CP gets 0xFF, the cpname and its NUL between its s and c objects. A
            // four-letter name takes 6 bytes: one for 0xFF, four letters, one NUL.
            int marker = type == bl_s && (p->flags & (path_cp_link | path_mgmt))
                             ? static_cast<int>(strlen(p->cpname)) + 2
                             : 0;
            if (staged + size + marker > read_buffer_size)
                return too_large();
            memcpy(wr.staging + staged, obj, static_cast<size_t>(size));
            staged += size;
            if (marker) {
                wr.staging[staged++] = 0xFF;
                memcpy(wr.staging + staged, p->cpname, strlen(p->cpname) + 1);
                staged += marker - 1;
            }
        }
    }
    // Taken before the puts move img.pos. With img.pos 10 and an ldm of 20 bytes, an object staged
    // at 50 ends up at 80.
    int start = img.pos + ldm_size(&wr.ldm);
    if (!img.put(wr.ldm.buf, ldm_size(&wr.ldm)) || !img.put(wr.staging, staged))
        return too_large();
    for (int k = 0; k < n; ++k)
        offsets[k] += start;
    int k = 0;
    for (Path *p = own->paths->next; p != own->paths; p = p->next, ++k) {
        if (!ring_ok(p, p->next, p->next ? p->next->prev : nullptr))
            return broken("path");
        // Slots 0 to n-1 hold the paths and n to 2n-1 their G areas. With three paths, gindex
        // becomes 3, 4, 5, -1, -1, -1, and path 0 finds its G area through offsets[3].
        gindex[k] = static_cast<int16_t>(n + k);
        offsets[n + k] = img.pos;
        gindex[n + k] = -1;
        int count_at = img.pos;
        // The literal holds two NUL bytes, its own and the terminator. They keep the place of the
        // gpath count, which is filled in after the loop.
        if (!img.put("\0", 2))
            return too_large();
        // Each G area carries its own ldm after its objects, so local numbers start again at 1
        // here. This must not come before the s and c ldm has been put into the image.
        if (!ldm_reset())
            return fail(perr_memory);
        int m = 0;
        for (Gpath *g = p->gpaths->next; g != p->gpaths; g = g->next) {
            if (!ring_ok(g, g->next, g->next ? g->next->prev : nullptr))
                return broken("gpath");
            ++m;
            if (gpath_flag_convert(g, m) < 0) {
                printf("path_write : failed in path_flag_convert\n");
                pathwrit_cleanup();
                return -1;
            }
            unsigned char *obj = encode_object(g->fields, bl_g);
            if (!obj) {
                printf("path_write : failed in create_object\n");
                pathwrit_cleanup();
                return -1;
            }
            if (!img.put(obj, get16(obj)))
                return too_large();
        }
        put16(img.bytes + count_at, m);
        if (!img.put(wr.ldm.buf, ldm_size(&wr.ldm)))
            return too_large();
    }
    return n;
}

// Appends a further entry's headword (key letter and name) to the image.
bool put_name(Image &img, const Entry *e)
{
    char letter = wr.key_letter;
    return img.put(&letter, 1) && img.put(e->name, static_cast<int>(strlen(e->name)) + 1);
}

int write_failed(const char *call, bool record)
{
    printf("path_write : failed in %s\n", call);
    // d_errno is looked at only for the calls that write the key's record; the box tells the user
    // that nothing more can be added.
    if (record && d_errno == DERR_TOO_MANY_PARTS)
        warn_box("これ以上追加できません。");
    pathwrit_cleanup();
    return fail(perr_write);
}

}  // namespace

// ---- buffers ----

ObjBuf *obuf_reset()
{
    // base is null only at first use or after obuf_release; otherwise a buffer that has already
    // grown is kept for the next object.
    if (!wr.ob.base) {
        wr.ob.base = wr.obj_area;
        wr.ob.capacity = buf_step;
    }
    // The first two bytes are left for the length that obuf_close writes.
    wr.ob.cur = wr.ob.base + 2;
    return &wr.ob;
}

// The static area cannot be reallocated, so the first growth allocates and copies, and later ones
// use dd_realloc. On failure the old buffer and its fields stay valid.
int realloc_field(ObjBuf *ob)
{
    int used = obuf_pos(ob);
    unsigned char *b = nullptr;
    if (ob->base == wr.obj_area) {
        b = static_cast<unsigned char *>(
            dd_malloc(static_cast<size_t>(ob->capacity + buf_step), __LINE__, src));
        if (b)
            memcpy(b, wr.obj_area, static_cast<size_t>(ob->capacity));
    } else {
        b = static_cast<unsigned char *>(
            dd_realloc(ob->base, static_cast<size_t>(ob->capacity + buf_step), __LINE__, src));
    }
    if (!b)
        return fail(perr_memory);
    ob->base = b;
    // cur pointed into the old block and has to be rebuilt from its offset.
    ob->cur = b + used;
    ob->capacity += buf_step;
    return 1;
}

unsigned char *obuf_close(ObjBuf *ob)
{
    // The length counts its own two bytes.
    put16(ob->base, obuf_pos(ob));
    return ob->base;
}

void obuf_release(ObjBuf *ob)
{
    // obj_area is static and must not reach dd_free. The cleared base makes a second release
    // harmless, which matters because write_failed cleans up and path_write then does so again.
    if (ob->base && ob->base != wr.obj_area)
        dd_free(ob->base, __LINE__, src);
    ob->base = nullptr;
    ob->cur = nullptr;
    ob->capacity = 0;
}

LdmBuf *ldm_reset()
{
    if (wr.ldm.buf && wr.ldm.buf != wr.ldm_area)
        dd_free(wr.ldm.buf, __LINE__, src);
    wr.ldm.buf = wr.ldm_area;
    wr.ldm.capacity = buf_step;
    wr.ldm.count = 0;
    // An ldm is a two-byte total size followed by NUL-terminated texts. The size includes itself,
    // so an empty ldm is 2 and adding "ab" makes it 5.
    put16(wr.ldm.buf, 2);
    return &wr.ldm;
}

int ldm_grow(LdmBuf *l)
{
    unsigned char *b = nullptr;
    if (l->buf == wr.ldm_area) {
        b = static_cast<unsigned char *>(
            dd_malloc(static_cast<size_t>(l->capacity + buf_step), __LINE__, src));
        if (b)
            memcpy(b, wr.ldm_area, static_cast<size_t>(l->capacity));
    } else {
        b = static_cast<unsigned char *>(
            dd_realloc(l->buf, static_cast<size_t>(l->capacity + buf_step), __LINE__, src));
    }
    if (!b)
        return fail(perr_memory);
    l->buf = b;
    l->capacity += buf_step;
    return 1;
}

void ldm_release(LdmBuf *l)
{
    if (l->buf && l->buf != wr.ldm_area)
        dd_free(l->buf, __LINE__, src);
    // ldm_size reads through buf, so ldm_reset has to run before the ldm is used again.
    l->buf = nullptr;
    l->count = 0;
    l->capacity = 0;
}

// The copy is owned by wr.strings and lives until pathwrit_cleanup, so callers do not free it.
char *pathwrit_strdup(const char *text)
{
    return static_cast<char *>(dd_tracked_copy(&wr.strings, text, strlen(text) + 1, __LINE__, src));
}

void pathwrit_cleanup()
{
    obuf_release(&wr.ob);
    ldm_release(&wr.ldm);
    dd_track_free_all(wr.strings);
}

// ---- ldm ----

int ldm_search(const char *text, const LdmBuf *l)
{
    // Positions count from 1. With "ab" and "c" stored, "c" starts at offset 5 and gives 2; -1
    // means not found.
    int size = ldm_size(l);
    for (int p = 2, i = 1; p < size; ++i) {
        const char *s = reinterpret_cast<const char *>(l->buf + p);
        if (strcmp(s, text) == 0)
            return i;
        p += static_cast<int>(strlen(s)) + 1;
    }
    return -1;
}

int ldm_append(const char *text, LdmBuf *l)
{
    int n = static_cast<int>(strlen(text)) + 1;
    int size = ldm_size(l);
    // The total size has to fit the two bytes at the head of the ldm.
    if (size + n > 0xFFFF)
        return fail(perr_too_large);
    while (size + n > l->capacity)
        if (ldm_grow(l) < 0)
            return -1;
    memcpy(l->buf + size, text, static_cast<size_t>(n));
    put16(l->buf, size + n);
    // count moves in step with the stored texts, so the number returned equals what ldm_search
    // finds later.
    return ++l->count;
}

// Reusing a stored text keeps each one in the ldm once and gives equal texts equal numbers.
int get_reg_ldm(const char *text, LdmBuf *l)
{
    int i = ldm_search(text, l);
    return i > 0 ? i : ldm_append(text, l);
}

// ---- fields and elements ----

DicDataElt *create_DicDataElt(const char *text)
{
    DicDataElt *e = AllocDicDataElt();
    if (!e) {
        path_errno = perr_memory;
        return nullptr;
    }
    e->type = dde_string;
    SymbolId id = -1;
    // A text with a global number borrows the symbol table's own string. Any other text is a
    // tracked copy, so the element must not be used after pathwrit_cleanup.
    if (dnum_global(text) >= 0 && sym_lookup(text, &id) >= 0 && sym_name(id)) {
        e->value.text = sym_name(id);
        return e;
    }
    e->value.text = pathwrit_strdup(text);
    if (!e->value.text) {
        FreeDicDataElt(e);
        path_errno = perr_memory;
        return nullptr;
    }
    return e;
}

DicData *create_flag_DicData(int bl_type, const char *name, const char *value)
{
    DicData *f = AllocDicData();
    DicData *v = f ? AllocDicData() : nullptr;
    if (v) {
        f->elt = create_DicDataElt(name);
        v->elt = f->elt ? create_DicDataElt(value) : nullptr;
    }
    // The value node is hung under the field only on success, so here the two are still separate
    // and each is freed by itself.
    if (!v || !v->elt) {
        free_dic_data(f, 0);
        free_dic_data(v, 0);
        path_errno = perr_memory;
        return nullptr;
    }
    f->bl_type = v->bl_type = static_cast<int16_t>(bl_type);
    f->child = v;
    return f;
}

// Keeps fields of one block type together. In a list s s c, a new s goes after the second s and a
// new c after the c; a type not yet present goes to the end.
DicData *insert_dd_by_type(DicData *list, DicData *node)
{
    if (!list)
        return node;
    DicData *n = list;
    while (n->next && n->bl_type != node->bl_type)
        n = n->next;
    if (n->bl_type == node->bl_type)
        while (n->next && n->next->bl_type == node->bl_type)
            n = n->next;
    insert_dd_after(n, node);
    return list;
}

DicData *dd_find_type(DicData *list, int bl_type)
{
    for (; list; list = list->next)
        if (live_with_child(list, bl_type, 0))
            return list;
    return nullptr;
}

DicData *dd_next_of_type(DicData *node, int bl_type, int any_type)
{
    for (DicData *n = node->next; n; n = n->next)
        if (live_with_child(n, bl_type, any_type))
            return n;
    return nullptr;
}

DicData *dd_first_with_child(DicData *node)
{
    for (DicData *c = node->child; c; c = c->next)
        if (c->child && !(c->flags & dd_deleted))
            return c;
    return nullptr;
}

int path_flag_convert(Path *p, int position)
{
    const char *who = "path_flag_convert";
    char text[16];
    snprintf(text, sizeof text, "%d", position);
    // position counts from 1 in ring order, so the order of the ring is what gets stored as the
    // priority.
    if (add_flag_field(&p->fields, bl_c, "CPRTY", text, who) < 0)
        return -1;
    if ((p->flags & path_copy_t) && add_flag_field(&p->fields, bl_c, "CBCOPY", "T", who) < 0)
        return -1;
    if ((p->flags & path_copy_s) && add_flag_field(&p->fields, bl_c, "CBCOPY", "S", who) < 0)
        return -1;
    if (p->cpname[0] && add_flag_field(&p->fields, bl_c, "CNAME", p->cpname, who) < 0)
        return -1;
    return 1;
}

int gpath_flag_convert(Gpath *g, int position)
{
    const char *who = "gpath_flag_convert";
    char text[16];
    snprintf(text, sizeof text, "%d", position);
    if (add_flag_field(&g->fields, bl_g, "GPRTY", text, who) < 0)
        return -1;
    gpath_field_hook(g);
    // Unlike CNAME on a path, the text is added even when it is empty.
    if (add_flag_field(&g->fields, bl_g, wr.lang_flag == 1 ? "EORGSPL" : "JORGSPL", g->text, who) <
        0)
        return -1;
    if ((g->flags & path_copy_t) && add_flag_field(&g->fields, bl_g, "GBCOPY", "T", who) < 0)
        return -1;
    return 1;
}

// ---- encoding ----

int elt_to_value(const DicDataElt *e, LdmBuf *l)
{
    if (!e)
        return -1;
    if (e->type != dde_string)
        printf("%s:%d:DicDataElt->type = %d\n", src, __LINE__, e->type);
    const char *first = e->value.text ? e->value.text : "";
    if (!e->next) {
        int g = dnum_global(first);
        if (g >= 0)
            return g;
        int i = get_reg_ldm(first, l);
        if (i < 0) {
            printf("elt_to_value : failed in get_reg_ldm\n");
            return -1;
        }
        return dnum_local_base + i;
    }
    static char joined[joined_max + 1];
    // snprintf returns the full length even if it had to cut the text. As there is at least one
    // further part, the length test in the loop then refuses an overlong first part before
    // anything is appended.
    int len = snprintf(joined, sizeof joined, "%s", first);
    if (dnum_global(first) < 0 && get_reg_ldm(first, l) < 0) {
        printf("elt_to_value : failed in get_reg_ldm\n");
        return -1;
    }
    int parts = 0;
    for (const DicDataElt *x = e->next; x; x = x->next) {
        const char *t = x->value.text ? x->value.text : "";
        int n = static_cast<int>(strlen(t));
        // The 1 is for the '='; joined has one byte beyond joined_max for the NUL.
        if (++parts > compound_max || len + 1 + n > joined_max) {
            printf("elt_to_value : Too complicated DicDataElt\n");
            return fail(perr_complicated);
        }
        joined[len++] = '=';
        memcpy(joined + len, t, static_cast<size_t>(n) + 1);
        len += n;
        // Parts without a global number go into the ldm as well as the joined text. The chain "a",
        // "b", if none is global, stores "a", "b" and "a=b", and the number of "a=b" is returned.
        // An empty further part adds only its '='.
        if (*t && dnum_global(t) < 0 && get_reg_ldm(t, l) < 0) {
            printf("elt_to_value : failed in get_reg_ldm\n");
            return -1;
        }
    }
    int g = dnum_global(joined);
    if (g >= 0)
        return g;
    int i = get_reg_ldm(joined, l);
    if (i < 0) {
        printf("elt_to_value : failed in get_reg_ldm\n");
        return -1;
    }
    return dnum_local_base + i;
}

int create_values(DicData *list, ObjBuf *ob, LdmBuf *l)
{
    for (DicData *c = list; c; c = c->next) {
        // Children that have children are nested fields, which create_object writes after these
        // values.
        if (c->child || (c->flags & dd_deleted) || !c->elt)
            continue;
        int v = elt_to_value(c->elt, l);
        if (v < 0) {
            printf("create_values : failed in elt_to_value\n");
            return -1;
        }
        if (!obuf_room(ob, 2))
            return -1;
        put16(ob->cur, v);
        ob->cur += 2;
    }
    if (!obuf_room(ob, 2))
        return -1;
    // Ends the value list; a field without usable values has just this mark.
    put16(ob->cur, 0xFFFF);
    ob->cur += 2;
    // With a capacity of 10000 and 9100 bytes used, only 900 are free, so the buffer grows to
    // 20000.
    if (ob->capacity - obuf_pos(ob) < values_reserve && realloc_field(ob) < 0) {
        printf("create_values : failed in realloc_field\n");
        return -1;
    }
    return 1;
}

// Writes a field as number, optional child byte, sibling byte, values and 0xFFFF, then its nested
// fields, then the next sibling. A lone field numbered 5 with value 9 becomes 00 05 00 00 09 FF
// FF. counter holds the last number given out and is shared with the recursive calls.
int create_object(DicData *node, int *counter, ObjBuf *ob, LdmBuf *l, int bl_type, int any_type)
{
    for (; node; node = dd_next_of_type(node, bl_type, any_type)) {
        int number = elt_to_value(node->elt, l);
        if (number < 0) {
            printf("create_object : failed in elt_to_value\n");
            return -1;
        }
        if (!node->child) {
            printf("create_object : illegal data(body = NULL)\n");
            return fail(perr_no_body);
        }
        // Two bytes for the number and one each for the child and sibling bytes.
        if (!obuf_room(ob, 4))
            return fail(perr_memory);
        put16(ob->cur, number);
        ob->cur += 2;
        DicData *nested = dd_first_with_child(node);
        int child_at = -1;
        if (nested) {
            // Kept as an offset, because create_values and the nested call may move the buffer
            // before the byte is filled in.
            child_at = obuf_pos(ob);
            ob->cur += 1;
        }
        int sibling_at = obuf_pos(ob);
        ob->cur += 1;
        if (create_values(node->child, ob, l) < 0) {
            printf("create_object : failed in create_values\n");
            return -1;
        }
        if (nested) {
            ++*counter;
            // The child number is stored negated in one byte: 1 becomes 0xFF and 127 becomes 0x81.
            if (*counter > 127) {
                printf("create_object : failed in create_object\n");
                return fail(perr_too_large);
            }
            ob->base[child_at] = static_cast<unsigned char>(-*counter);
            // Only the first nested field is linked from here; the others follow through its
            // sibling byte. any_type is 1 because nested fields count whatever their block type.
            if (create_object(nested, counter, ob, l, bl_type, 1) < 0) {
                printf("create_object : failed in create_object\n");
                return -1;
            }
        }
        DicData *next = dd_next_of_type(node, bl_type, any_type);
        if (!next) {
            // 0 can mark the end because field 0 is the first of the object and never the sibling
            // of another.
            ob->base[sibling_at] = 0;
            return 1;
        }
        // Numbered only after the nested fields are done. For A with nested B and then sibling C,
        // the numbers are 0, 1 and 2, so A holds 0xFF as child byte and 2 as sibling byte.
        ++*counter;
        if (*counter > 255) {
            printf("create_object : failed in create_object\n");
            return fail(perr_too_large);
        }
        ob->base[sibling_at] = static_cast<unsigned char>(*counter);
    }
    return 1;
}

// ---- writing ----

int path_write(DicHandle *h, const char *key, Entry *head)
{
    set_language(h->lang);
    if (!obuf_reset() || !ldm_reset())
        return fail(perr_memory);
    KeyImage &ki = *key_image();
    Image img{ki.bytes, 0};
    bool further = false;
    Entry *own = nullptr;
    for (Entry *e = head->next; e != head; e = e->next) {
        // This pass checks the whole ring before any list is changed, so a failure here has
        // nothing to undo.
        if (!ring_ok(e, e->next, e->next ? e->next->prev : nullptr))
            return broken("entry");
        further = further || e->kind == entry_kind_further;
        // Only the first own entry counts; the loop below passes over another one.
        if (!own && e->kind == entry_kind_own)
            own = e;
    }
    if (further && !img.put(key, static_cast<int>(strlen(key)) + 1))
        return too_large();
    // An own entry with an empty path ring is treated as if the key had no senses of its own.
    bool own_paths = own && own->paths->next != own->paths;
    int mode = 0, count = 0;
    if (own_paths) {
        count = encode_own(own, img, ki.gindex, ki.offsets, &mode);
        if (count < 0) {
            undo_conversions(own);
            return -1;
        }
    }
    PrtyItem *items = wr.items;
    items[0] = {static_cast<int16_t>(count), 0, 0, 0};
    int n_items = 1, a = 1;
    for (Entry *e = head->next; e != head; e = e->next) {
        if (!ring_ok(e, e->next, e->next ? e->next->prev : nullptr)) {
            undo_conversions(own);
            return broken("entry");
        }
        if (e == own) {
            // Own and further entries share one numbering in ring order. For further, own,
            // further, the own entry gets 2 and the others 1 and 3.
            if (own_paths)
                items[0].number = static_cast<int16_t>(a++);
            continue;
        }
        if (e->kind != entry_kind_further)
            continue;
        // items has read_items_max + 1 elements, so index read_items_max is still valid.
        if (n_items > read_items_max) {
            undo_conversions(own);
            return too_large();
        }
        items[n_items] = {0, static_cast<int16_t>(a++), img.pos, 0};
        if (!put_name(img, e)) {
            undo_conversions(own);
            return too_large();
        }
        ++n_items;
    }
    int r = 1;
    if (own_paths && further) {
        if (D_WriteKeyAll(h, key, mode, n_items, items, ki.gindex, ki.offsets, ki.bytes) < 0)
            r = write_failed("D_WriteKeyAll", true);
    } else if (own_paths) {
        // Without further entries there is no order to store, so the item list is not passed.
        if (D_WriteKey(h, key, mode, count, ki.gindex, ki.offsets, ki.bytes) < 0)
            r = write_failed("D_WriteKey", true);
    } else if (n_items >= 3) {
        if (D_WritePrty(h, key, 0, n_items, items, ki.bytes) < 0)
            r = write_failed("D_WritePrty", false);
    }
    // Runs after a failed write too, so the entry's lists are restored on either outcome.
    undo_conversions(own);
    pathwrit_cleanup();
    return r;
}

// Deletes the key's record, then stores the order of its further entries anew without own senses.
// It converts no flags and encodes no objects, so nothing has to be undone or released.
int key_del(DicHandle *h, const char *key, Entry *head)
{
    set_language(h->lang);
    if (D_Deletekey(h, key) < 0) {
        printf("key_del : failed in D_Deletekey\n");
        return fail(perr_delete);
    }
    KeyImage &ki = *key_image();
    Image img{ki.bytes, 0};
    if (!img.put(key, static_cast<int>(strlen(key)) + 1))
        return fail(perr_too_large);
    PrtyItem *items = wr.items;
    // Count and number stay 0, which says that the key has no senses of its own.
    items[0] = {0, 0, 0, 0};
    int n_items = 1;
    for (Entry *e = head->next; e != head; e = e->next) {
        if (!ring_ok(e, e->next, e->next ? e->next->prev : nullptr)) {
            printf("path_write : entry structure broken\n");
            return fail(perr_broken);
        }
        if (e->kind != entry_kind_further)
            continue;
        if (n_items > read_items_max)
            return fail(perr_too_large);
        // The item index doubles as the order number, since no own entry takes a place among them.
        items[n_items] = {0, static_cast<int16_t>(n_items), img.pos, 0};
        if (!put_name(img, e))
            return fail(perr_too_large);
        ++n_items;
    }
    if (n_items >= 3 && D_WritePrty(h, key, 0, n_items, items, ki.bytes) < 0) {
        printf("path_write : failed in D_WritePrty\n");
        return fail(perr_write);
    }
    return 1;
}
