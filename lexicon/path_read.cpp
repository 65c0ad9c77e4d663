// Reading a key into entry rings.
#include "lexicon/path_read.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_errors.h"
#include "lexicon/dic_object.h"
#include "lexicon/dic_tree.h"
#include "lexicon/key_data.h"
#include "lexicon/stack.h"

namespace {

// Turns the packed record of one dictionary key into rings of entries, senses and renderings, and
// can add a sense taken from a second dictionary. The read calls fill the shared key image;
// path_read_sub then decodes its objects into field trees through create_DicData and value_to_elt,
// moves certain fields into the ring records and sorts by priority. The language kept in rd
// chooses the fields that supply texts and labels, so it has to be set before a record is decoded.
// A failed read can leave a partly built ring, which the caller still has to free.
constexpr int depth_max = 1000;         // nesting of siblings and children
constexpr int field_values_max = 2001;  // values of one field
constexpr int compound_parts_max = 22;
constexpr int text_room = 58;   // bytes of a rendering's display text
constexpr int no_prty = 32767;  // sorts last

// State shared by the whole reader: the language of the current read, and the lists of copied ldms
// and strings, which are kept for all reads together and not per ring.
struct ReaderModule {
    // Two letters and the terminator; a longer language name is cut to its first two letters.
    char lang[3];
    int lang_flag;  // 1 "JE", 2 otherwise
    Stack *ldm_copies;
    Stack *string_copies;
};

ReaderModule rd = {"EJ", 2, nullptr, nullptr};

const char src[] = "pathread";

// Records the error code and gives the failure result in one statement; fail_none does the same
// for functions that return a pointer.
int fail(int code)
{
    path_errno = code;
    return -1;
}

template <class T>
T *fail_none(int code)
{
    path_errno = code;
    return nullptr;
}

// Hooks that receive each gpath once its text is set and the work areas
// when a read ends.
void gpath_text_hook(Gpath *) {}
void read_end_hook(const int16_t *, const int32_t *, const unsigned char *) {}

// An object starts with its total length, these two bytes included. The mask undoes the sign that
// pathread_get_be16 gives to lengths from 0x8000 up.
int obj_len(const unsigned char *obj) { return pathread_get_be16(obj) & 0xFFFF; }

// Skips one field from p: number, optional child byte, sibling byte, values
// and 0xFFFF.  The child and sibling indexes go out; -1 past the end.
int skip_field(const unsigned char *obj, int p, int size, int *child, int *sibling)
{
    if (p + 3 > size)
        return -1;
    int q = p + 2;
    *child = 0;
    // A set high bit marks a child byte that holds the negated index: 0xFE is -2 as a signed byte,
    // so the child is field 2. Without that bit the byte is already the sibling byte, and child
    // stays 0 for none.
    if (obj[q] & 0x80) {
        *child = -static_cast<int8_t>(obj[q]);
        ++q;
    }
    // The child byte may have been the object's last byte, so the bound is tested again before the
    // sibling byte is read.
    if (q >= size)
        return -1;
    *sibling = obj[q++];
    int values = 0;
    // The values must be closed by 0xFFFF inside the object. Running out of bytes gives -1 and too
    // many values gives -2, so the caller can report them differently.
    while (q + 2 <= size && (pathread_get_be16(obj + q) & 0xFFFF) != 0xFFFF) {
        if (++values > field_values_max)
            return -2;
        q += 2;
    }
    return q + 2 <= size ? q + 2 : -1;
}

// Builds a field's values as a doubly linked list, one node per two-byte number. A null result has
// two meanings, so the caller must look at error: when it is set the build failed, otherwise the
// field has children and no values of its own.
DicData *create_body(const unsigned char *obj, const unsigned char *start, const unsigned char *ldm,
                     bool after_children, int bl_type, int *error)
{
    *error = 0;
    int size = obj_len(obj);
    // The values follow the number and the sibling byte, 3 bytes in all, or 4 when a child byte is
    // present.
    int p = static_cast<int>(start - obj) + (after_children ? 4 : 3);
    if (p + 2 > size || (pathread_get_be16(obj + p) & 0xFFFF) == 0xFFFF) {
        if (after_children)
            return nullptr;
        // A field with neither children nor values still gets one child node, to which no element
        // is assigned.
        DicData *v = AllocDicData();
        if (!v) {
            *error = 1;
            return fail_none<DicData>(perr_memory);
        }
        v->bl_type = static_cast<int16_t>(bl_type);
        return v;
    }
    DicData *first = nullptr, *last = nullptr;
    for (int n = 0; p + 2 <= size && (pathread_get_be16(obj + p) & 0xFFFF) != 0xFFFF; p += 2, ++n) {
        if (n > field_values_max) {
            printf("create_body : Too large field\n");
            free_dic_data_list(first, 0);
            *error = 1;
            return fail_none<DicData>(perr_too_large);
        }
        int number = pathread_get_be16(obj + p);
        DicData *v = AllocDicData();
        DicDataElt *e = v ? value_to_elt(number, ldm) : nullptr;
        if (!e) {
            if (v)
                printf("create_body : failed in value_to_elt : value = %d\n", number);
            else
                path_errno = perr_memory;
            // The failing node is not linked yet, so it is freed apart from the list built so far.
            FreeDicData(v);
            free_dic_data_list(first, 0);
            *error = 1;
            return nullptr;
        }
        v->bl_type = static_cast<int16_t>(bl_type);
        v->elt = e;
        v->prev = last;
        if (last)
            last->next = v;
        else
            first = v;
        last = v;
    }
    return first;
}

// A text joined from an element chain with "=", cut at the room; true when
// the join was cut.
bool join_elts(const DicDataElt *e, char *out, int room)
{
    // A separator is still written when len equals room, so the text can reach room + 1 bytes and
    // out needs room + 2 with the terminator: 60 bytes for a room of 58.
    int len = 0;
    out[0] = 0;
    for (int i = 0; e; e = e->next, ++i) {
        if (i > 0) {
            if (len > room)
                return true;
            out[len++] = '=';
            out[len] = 0;
        }
        // An empty element adds no text but keeps its separator, so "a", "" and "b" give "a==b".
        const char *t = e->value.text;
        if (!t || !*t)
            continue;
        int n = static_cast<int>(strlen(t));
        if (len + n > room) {
            // After a separator at the limit, room - len is -1; without the max it would turn into
            // a huge size for memcpy.
            int take = std::max(0, room - len);
            memcpy(out + len, t, static_cast<size_t>(take));
            len += take;
            out[len] = 0;
            return true;
        }
        memcpy(out + len, t, static_cast<size_t>(n) + 1);
        len += n;
    }
    return false;
}

// Dots over the characters that reach into the last three bytes; a
// double-byte character cut there becomes dots as a whole.
void dot_tail(char *text)
{
    int len = static_cast<int>(strlen(text));
    // Characters are walked from the start because the second byte of a double-byte character can
    // look like a single-byte one.
    for (int p = 0; p < len;) {
        int w = is_sjis_lead(static_cast<unsigned char>(text[p])) && p + 1 < len ? 2 : 1;
        // In a text of 58 bytes the last three are 55 to 57. A double-byte character at 54 would
        // end at 56, past 55, so the dots start at 54 and there are four; the length stays the
        // same.
        if (p + w > len - 3) {
            memset(text + p, '.', static_cast<size_t>(len - p));
            return;
        }
        p += w;
    }
}

// Only the first live node without children is compared; if it differs, later values are not
// tried.
bool first_value_is(DicData *field, const char *text)
{
    for (DicData *c = field->child; c; c = c->next)
        if (!c->child && !(c->flags & dd_deleted))
            return c->elt && c->elt->value.text && strcmp(c->elt->value.text, text) == 0;
    return false;
}

// Selects the node as first_value_is does, but returns it so that its whole element chain can be
// joined.
DicData *first_value_node(DicData *field)
{
    for (DicData *c = field->child; c; c = c->next)
        if (!c->child && !(c->flags & dd_deleted))
            return c;
    return nullptr;
}

// Collects the priorities, sorts an index array by them and relinks the records. The order of the
// ring then carries the priority, so the field is removed from each record.
template <class T>
void sort_ring(T *sentinel, int bl_type, const char *field)
{
    T *items[1024];
    int prty[1024];
    int n = 0;
    for (T *p = sentinel->next; p != sentinel && n < 1024; p = p->next) {
        prty[n] = get_prty(p->fields, bl_type);
        items[n++] = p;
    }
    int order[1024];
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // The sort is stable, so equal priorities keep the order in which they were read. Records
    // without a priority get 32767: priorities 2, none, 1 come out as 1, 2, none.
    std::stable_sort(order, order + n, [&](int a, int b) { return prty[a] < prty[b]; });
    for (int i = 0; i < n; ++i) {
        T *p = items[order[i]];
        // Taking each record out and linking it before the sentinel makes it the last one; done in
        // sorted order, this sorts the ring in place.
        p->prev->next = p->next;
        p->next->prev = p->prev;
        p->next = sentinel;
        p->prev = sentinel->prev;
        sentinel->prev->next = p;
        sentinel->prev = p;
    }
    for (T *p = sentinel->next; p != sentinel; p = p->next) {
        DicData *f = find_dic_data(p->fields, field, bl_type);
        if (f)
            p->fields = dd_unlink_free(p->fields, f);
    }
}

// Places a further entry (first in the ring) after the entries whose
// numbers are smaller; numbers[] holds the ring's numbers in order.
void place_entry(Entry *head, Entry *e, int number, int *numbers, int *count)
{
    // Equal numbers are not counted, so the new entry goes in front of an equal one. With numbers
    // 10 and 30 in the ring and a new 20, smaller is 1: the ring starts as 20, 10, 30, one step
    // from e reaches 10, and e moves behind it.
    int smaller = 0;
    for (int i = 0; i < *count; ++i)
        smaller += numbers[i] < number;
    Entry *target = e;
    for (int i = 0; i < smaller; ++i)
        target = target->next;
    if (target != e)
        entry_move(1, e, target);
    // The array has to match the ring position by position, or the next call would step to the
    // wrong target. It needs room for one more number.
    memmove(numbers + smaller + 1, numbers + smaller,
            sizeof(int) * static_cast<size_t>(*count - smaller));
    numbers[smaller] = number;
    ++*count;
    (void)head;
}

}  // namespace

// ---- state and strings ----

const char *pathread_language() { return rd.lang; }
int pathread_language_flag() { return rd.lang_flag; }

// The flag is taken from the stored name, and anything but "JE" gives 2. Decodes that follow use
// both for texts and labels.
void pathread_set_language(const char *language)
{
    snprintf(rd.lang, sizeof rd.lang, "%s", language);
    rd.lang_flag = strcmp(rd.lang, "JE") == 0 ? 1 : 2;
}

// The result is signed: bytes FF FE give -2. Lengths and the 0xFFFF end mark are therefore masked
// by their users, while value_to_elt refuses a number that comes out negative.
int pathread_get_be16(const unsigned char *b) { return static_cast<int16_t>((b[0] << 8) | b[1]); }

void *pathread_memdup(const void *bytes, int length)
{
    return dd_tracked_copy(&rd.ldm_copies, bytes, static_cast<size_t>(length), __LINE__, src);
}

char *pathread_strdup(const char *text)
{
    return static_cast<char *>(
        dd_tracked_copy(&rd.string_copies, text, strlen(text) + 1, __LINE__, src));
}

// Concerns the copies of all reads at once; a ring still in use would lose the texts that point
// into them.
void pathread_free_strings()
{
    dd_track_free_all(rd.ldm_copies);
    dd_track_free_all(rd.string_copies);
    dd_strfree_all();
}

// ---- decoding ----

const char *get_ldm(const unsigned char *ldm, int index)
{
    // An ldm is its own length in two bytes, then zero-terminated strings. They are counted from 1
    // by walking from terminator to terminator, so index 0 or a negative one matches nothing and
    // ends as a bad value.
    int size = obj_len(ldm);
    int p = 2;
    for (int i = 1; p < size; ++i) {
        // The search is bounded by the ldm's length, so a last string without a terminator is
        // never returned.
        const void *nul = memchr(ldm + p, 0, static_cast<size_t>(size - p));
        if (!nul)
            break;
        if (i == index)
            return reinterpret_cast<const char *>(ldm + p);
        p = static_cast<int>(static_cast<const unsigned char *>(nul) - ldm) + 1;
    }
    printf("get_ldm : Illegal value\n");
    return fail_none<const char>(perr_bad_value);
}

// A number above dnum_local_base selects a string of the ldm; any other is a symbol. A symbol with
// a name gives one element, and one made of parts gives a chain, which join_elts can later join
// with "=".
DicDataElt *value_to_elt(int number, const unsigned char *ldm)
{
    DicDataElt *e = AllocDicDataElt();
    if (!e)
        return fail_none<DicDataElt>(perr_memory);
    e->type = dde_string;
    if (number > dnum_local_base) {
        e->value.text = get_ldm(ldm, number - dnum_local_base);
        if (!e->value.text) {
            printf("value_to_elt : Illegal value : value = %d\n", number);
            FreeDicDataElt(e);
            return fail_none<DicDataElt>(perr_bad_value);
        }
        return e;
    }
    if (number < 0 || !sym_valid(static_cast<SymbolId>(number))) {
        printf("value_to_elt : illegal value\n");
        FreeDicDataElt(e);
        return fail_none<DicDataElt>(perr_bad_value);
    }
    if (const char *name = sym_name(static_cast<SymbolId>(number))) {
        e->value.text = name;
        return e;
    }
    const SymbolId *parts = sym_parts(static_cast<SymbolId>(number));
    int n = 0;
    while (parts && parts[n] != -1)
        ++n;
    // A symbol that has neither a name nor a list of parts is refused in the same way as one with
    // more than 22 parts.
    if (!parts || n > compound_parts_max) {
        printf("value_to_elt : illegal value\n");
        FreeDicDataElt(e);
        return fail_none<DicDataElt>(perr_bad_value);
    }
    DicDataElt *last = e;
    for (int i = 0; i < n; ++i) {
        // The element allocated at the top serves as the first part, so the chain starts at e and
        // a failure can free all of it from there.
        DicDataElt *x = i == 0 ? e : AllocDicDataElt();
        if (!x) {
            free_dic_data_elts(e, 0);
            return fail_none<DicDataElt>(perr_memory);
        }
        x->type = dde_string;
        // Part -9 and parts without a name become empty strings but keep their place in the chain,
        // so their separators still appear in a joined text.
        const char *t = parts[i] == -9 ? nullptr : sym_name(parts[i]);
        x->value.text = t ? t : "";
        if (x != e) {
            last->next = x;
            last = x;
        }
    }
    return e;
}

// Fields vary in length and have no offset table, so the wanted one is found by skipping the
// fields before it. Field 0 starts right after the object's length.
const unsigned char *field_id_to_inf(const unsigned char *obj, int index)
{
    if (index < 0) {
        printf("field_id_to_inf : illegal id\n");
        return fail_none<const unsigned char>(perr_bad_field);
    }
    int size = obj_len(obj);
    int p = 2;
    for (int i = 0; i < index && p >= 0; ++i) {
        int child = 0, sibling = 0;
        p = skip_field(obj, p, size, &child, &sibling);
        // This has to be caught inside the loop: -2 would also end it and then be reported below
        // as an illegal index.
        if (p == -2) {
            printf("field_id_to_inf : Too large field information\n");
            return fail_none<const unsigned char>(perr_too_large);
        }
    }
    // Also catches an index one past the last field, where p sits at the object's end with no room
    // for a field head.
    if (p < 0 || p + 3 > size) {
        printf("field_id_to_inf : illegal id = %d\n", index);
        return fail_none<const unsigned char>(perr_too_large);
    }
    return obj + p;
}

// Builds one field's node, then its children, values and following siblings by recursion, so a
// call for field 0 yields the whole object. prev becomes the node's back link: null for a first
// child, the previous sibling, or the last s field when c fields are appended to a sense.
DicData *create_DicData(const unsigned char *obj, int index, const unsigned char *ldm,
                        DicData *prev, int bl_type, int depth)
{
    // Siblings recurse as well, so a long flat list uses up this depth just as nested children do.
    if (depth > depth_max) {
        printf("create_DicData : too large recursive count\n");
        return fail_none<DicData>(perr_too_large);
    }
    DicData *d = AllocDicData();
    if (!d)
        return fail_none<DicData>(perr_memory);
    d->prev = prev;
    d->bl_type = static_cast<int16_t>(bl_type);
    const unsigned char *start = field_id_to_inf(obj, index);
    if (!start) {
        printf("create_DicData : failed in field_id_to_inf\n");
        FreeDicData(d);
        return nullptr;
    }
    int child = 0, sibling = 0;
    int size = obj_len(obj);
    // Fetches the child and sibling indexes and proves the field complete before its number and
    // values are decoded.
    if (skip_field(obj, static_cast<int>(start - obj), size, &child, &sibling) < 0) {
        printf("create_DicData : failed in field_id_to_inf\n");
        FreeDicData(d);
        return fail_none<DicData>(perr_too_large);
    }
    // Indexes point forward in a sound object; anything else would loop.
    if ((child && child <= index) || (sibling && sibling <= index)) {
        printf("field_id_to_inf : illegal id = %d\n", child && child <= index ? child : sibling);
        FreeDicData(d);
        return fail_none<DicData>(perr_too_large);
    }
    d->elt = value_to_elt(pathread_get_be16(start), ldm);
    if (!d->elt) {
        printf("create_DicData : failed in value_to_elt\n");
        FreeDicData(d);
        return nullptr;
    }
    int error = 0;
    if (child) {
        d->child = create_DicData(obj, child, ldm, nullptr, bl_type, depth + 1);
        if (!d->child) {
            printf("create_DicData : failed in create_DicData\n");
            free_dic_data(d, 0);
            return nullptr;
        }
        // A field may have both subfields and values. The values go behind the last child, which
        // is why the value lookups pass over nodes that have children.
        DicData *body = create_body(obj, start, ldm, true, bl_type, &error);
        if (error) {
            printf("create_DicData : failed in create_body\n");
            free_dic_data(d, 0);
            return nullptr;
        }
        if (body) {
            DicData *last = dd_last(d->child);
            last->next = body;
            body->prev = last;
        }
    } else {
        d->child = create_body(obj, start, ldm, false, bl_type, &error);
        if (error) {
            printf("create_DicData : failed in create_body\n");
            free_dic_data(d, 0);
            return nullptr;
        }
    }
    // Index 0 means no sibling, as field 0 is the first and cannot follow another.
    if (sibling > 0) {
        d->next = create_DicData(obj, sibling, ldm, d, bl_type, depth + 1);
        if (!d->next) {
            printf("create_DicData : failed in create_DicData\n");
            free_dic_data(d, 0);
            return nullptr;
        }
    }
    return d;
}

// The field list of one object; an empty object (size 2) has none.
static int object_fields(const unsigned char *obj, const unsigned char *ldm, DicData *prev,
                         int bl_type, DicData **out)
{
    *out = nullptr;
    if (obj_len(obj) <= 2)
        return 1;
    *out = create_DicData(obj, 0, ldm, prev, bl_type, 0);
    if (!*out) {
        printf("path_read_sub : failed in create_DicData\n");
        return -1;
    }
    return 1;
}

DicData *dd_last(DicData *list)
{
    while (list && list->next)
        list = list->next;
    return list;
}

// The new first node is worked out before the links are cleared, and the node is cut from its
// neighbours before it is freed.
DicData *dd_unlink_free(DicData *list, DicData *node)
{
    DicData *first = list == node ? node->next : list;
    if (node->prev)
        node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
    free_dic_data(node, 0);
    return first;
}

// ---- ring state from fields ----

int get_prty(DicData *fields, int bl_type)
{
    const char *name = bl_type == bl_c ? "CPRTY" : bl_type == bl_g ? "GPRTY" : nullptr;
    if (!name) {
        printf("get_prty : illegal call, bl_type = %d\n", bl_type);
        return no_prty;
    }
    int absent = 0;
    const char *t = get_dd_value(fields, name, bl_type, &absent);
    if (absent)
        return no_prty;
    // Priorities start at 1. Text that is not a number gives 0 from atoi, so it is reported and
    // sorts last like a negative value.
    int n = t ? atoi(t) : 0;
    if (n <= 0) {
        printf("get_prty : illegal %s value, %s\n", name, t ? t : "");
        return no_prty;
    }
    return n;
}

void sort_paths_by_prty(Path *sentinel) { sort_ring(sentinel, bl_c, "CPRTY"); }
void sort_gpaths_by_prty(Gpath *sentinel) { sort_ring(sentinel, bl_g, "GPRTY"); }

// Moves the copy mark and the CP name from the field list into the path, then sets the label. Only
// a name that does not fit makes it fail; a missing CNAME is printed and leaves a name already
// taken from a link.
int set_path_from_fields(Path *p)
{
    if (DicData *f = find_dic_data(p->fields, "CBCOPY", bl_c)) {
        if (first_value_is(f, "T"))
            p->flags |= path_copy_t;
        else if (first_value_is(f, "S"))
            p->flags |= path_copy_s;
        p->fields = dd_unlink_free(p->fields, f);
    }
    if (DicData *f = find_dic_data(p->fields, "CNAME", bl_c)) {
        DicData *v = first_value_node(f);
        // The two extra bytes are what join_elts can need beyond its room.
        char name[cp_key_max + 2];
        bool cut = join_elts(v ? v->elt : nullptr, name, cp_key_max);
        // A CP name that the ring cannot hold whole would be written back
        // wrong, so the key is refused.
        if (cut || strlen(name) >= sizeof p->cpname) {
            printf("CNAME too long\n");
            return fail(perr_too_large);
        }
        strcpy(p->cpname, name);
        p->fields = dd_unlink_free(p->fields, f);
    } else {
        printf("CNAME not found\n");
    }
    path_pos_label(p, rd.lang);
    return 1;
}

int set_gpath_from_fields(Gpath *g)
{
    if (DicData *f = find_dic_data(g->fields, "GBCOPY", bl_g)) {
        if (first_value_is(f, "T"))
            g->flags |= path_copy_t;
        g->fields = dd_unlink_free(g->fields, f);
    }
    const char *name = rd.lang_flag == 1 ? "EORGSPL" : "JORGSPL";
    if (DicData *f = find_dic_data(g->fields, name, bl_g)) {
        DicData *v = first_value_node(f);
        // Unlike a CP name, a text that is too long does not refuse the key: it is cut and its end
        // becomes dots.
        if (join_elts(v ? v->elt : nullptr, g->text, text_room))
            dot_tail(g->text);
        gpath_text_hook(g);
        g->fields = dd_unlink_free(g->fields, f);
    }
    gpath_pos_label(g, rd.lang);
    return 1;
}

// ---- reading ----

int path_read_sub(Path *sentinel, int count, int first, const int16_t *gindex,
                  const int32_t *offsets, const unsigned char *bytes, int name_off, int mgmt,
                  int has_name)
{
    // At name_off stands an optional zero-terminated name, then the ldm shared by the s and c
    // objects of these senses.
    const unsigned char *ldm = bytes + name_off;
    if (has_name)
        ldm += strlen(reinterpret_cast<const char *>(ldm)) + 1;
    // The key image is filled again by the next read, so the trees need a copy to point into.
    const unsigned char *ldm_copy =
        static_cast<const unsigned char *>(pathread_memdup(ldm, obj_len(ldm)));
    if (!ldm_copy)
        return fail(perr_memory);
    for (int k = first; k < first + count; ++k) {
        Path *p = path_add(sentinel);
        if (!p) {
            printf("path_read_sub : failed in path_add\n");
            return fail(perr_memory);
        }
        // Replaces the new-record flag and state that path_alloc has set.
        p->flags = mgmt ? path_mgmt : 0;
        p->state = 0;
        const unsigned char *s = bytes + offsets[k];
        if (object_fields(s, ldm_copy, nullptr, bl_s, &p->fields) < 0)
            return -1;
        // The c object directly follows the s object unless a 0xFF byte announces a
        // zero-terminated CP name between them. An object itself could start with 0xFF only if its
        // length were 0xFF00 or more.
        const unsigned char *c = s + obj_len(s);
        if (*c == 0xFF) {
            const char *link = reinterpret_cast<const char *>(c + 1);
            if (strlen(link) >= sizeof p->cpname) {
                printf("CNAME too long\n");
                return fail(perr_too_large);
            }
            strcpy(p->cpname, link);
            // In a mgmt record the name is kept without the link flag, so path_copy tests
            // path_mgmt as well.
            if (!mgmt)
                p->flags |= path_cp_link;
            c += 1 + strlen(link) + 1;
        }
        // The s and c fields form one list. The last s field is passed as the back link of the
        // first c field, and the forward link is set once the c part is built; without s fields
        // the c list is the whole list.
        DicData *last = dd_last(p->fields);
        DicData *cf = nullptr;
        if (object_fields(c, ldm_copy, last, bl_c, &cf) < 0)
            return -1;
        if (last)
            last->next = cf;
        else
            p->fields = cf;
        if (set_path_from_fields(p) < 0)
            return -1;
        // gindex names the slot whose offset leads to the rendering area: a two-byte count, that
        // many g objects, then an ldm of their own.
        const unsigned char *garea = bytes + offsets[gindex[k]];
        int gnum = obj_len(garea);
        const unsigned char *g = garea + 2;
        // The ldm lies behind the last g object, so the objects are stepped over once to find it
        // and decoded in a second pass.
        for (int i = 0; i < gnum; ++i)
            g += obj_len(g);
        const unsigned char *gldm =
            static_cast<const unsigned char *>(pathread_memdup(g, obj_len(g)));
        if (!gldm)
            return fail(perr_memory);
        g = garea + 2;
        for (int i = 0; i < gnum; ++i, g += obj_len(g)) {
            Gpath *gp = gpath_add(p->gpaths);
            if (!gp) {
                printf("path_read_sub : failed in gpath_add\n");
                return fail(perr_memory);
            }
            gp->flags = 0;
            gp->state = 0;
            if (object_fields(g, gldm, nullptr, bl_g, &gp->fields) < 0)
                return -1;
            set_gpath_from_fields(gp);
        }
        sort_gpaths_by_prty(p->gpaths);
    }
    sort_paths_by_prty(sentinel);
    return 1;
}

// found becomes 1 when the key has a record of its own, 0 when it has none but was read, and -1
// when the key or its data is absent. That last case still returns 1, with the ring left null.
int path_read(DicHandle *h, const char *key, Entry **ring, int *found)
{
    DicRead reading(h);
    *ring = nullptr;
    pathread_set_language(h->lang);
    KeyImage &img = *key_image();
    // Cleared first because the branch below takes the reason from it; an old code could pass for
    // an absent key.
    d_errno = 0;
    if (D_ReadKeyAll(h, key, &img.mgmt, &img.part_count, img.parts, img.gindex, img.offsets,
                     img.bytes, read_slots_max, read_buffer_size) < 0) {
        if (d_errno == DERR_KEY_ABSENT || d_errno == DERR_NO_DATA) {
            *found = -1;
            return 1;
        }
        return fail(perr_read);
    }
    int numbers[read_items_max];
    int counted = 0;
    *found = 0;
    // Part 0 stands for the key's own record and has no senses when there is none; further entries
    // start at part 1.
    if (img.parts[0].parts > 0) {
        Entry *e = entry_new(ring, entry_kind_own);
        if (!e) {
            printf("path_read : failed in entry_new\n");
            return fail(perr_memory);
        }
        // The own entry takes part in the ordering, so a further entry with a smaller number ends
        // up in front of it.
        numbers[counted++] = img.parts[0].number;
        if (path_read_sub(e->paths, img.parts[0].parts, img.parts[0].first_slot, img.gindex,
                          img.offsets, img.bytes, img.parts[0].key_offset, img.mgmt, 1) < 0) {
            printf("path_read : failed in path_read_sub\n");
            return -1;
        }
        *found = 1;
    }
    for (int i = 1; i < img.part_count && i < read_items_max; ++i) {
        const ReadKeyAllPart &part = img.parts[i];
        Entry *e = entry_new(ring, entry_kind_further);
        if (!e) {
            printf("path_read : failed in entry_new\n");
            return fail(perr_memory);
        }
        // One byte precedes the headword in the stored name and is skipped; an empty name has
        // nothing to skip.
        const char *name = reinterpret_cast<const char *>(img.bytes + part.key_offset);
        if (*name)
            ++name;
        if (strlen(name) >= sizeof e->name) {
            printf("path_read : headword too long\n");
            return fail(perr_too_large);
        }
        strcpy(e->name, name);
        if (path_read_sub(e->paths, part.parts, part.first_slot, img.gindex, img.offsets, img.bytes,
                          part.key_offset, 0, 1) < 0) {
            printf("path_read : failed in path_read_sub\n");
            return -1;
        }
        // Must follow entry_new before another entry is made, since place_entry expects e to be
        // first in the ring.
        place_entry(*ring, e, part.number, numbers, &counted);
    }
    read_end_hook(img.gindex, img.offsets, img.bytes);
    return 1;
}

// Finds the key, picks an own entry by number and reads its record into the caller's arrays. The
// result is 1 or -1; d_errno separates an absent key from one without data.
int read_key_record(DicHandle *h, const char *key, int *mgmt, int *count, int16_t *gindex,
                    int32_t *offsets, unsigned char *bytes, int slot_cap, int byte_cap, int number)
{
    DicRead reading(h);
    if (D_ReadCtl(h) < 0)
        return -1;
    unsigned char kd[keydata_max];
    int n = D_SearchKey(h, key, kd, sizeof kd);
    if (n < 0)
        return -1;
    if (n == 0) {
        d_errno = DERR_KEY_ABSENT;
        return -1;
    }
    int off = D_FindKeyEntry(kd, number, keyentry_kind_own, -1, -1);
    if (off < 0 || keyentry_number(kd, off) == 0) {
        d_errno = DERR_NO_DATA;
        return -1;
    }
    return D_ReadKey(h, keyentry_address(kd, off), mgmt, count, gindex, offsets, bytes, slot_cap,
                     byte_cap, -1, 0) < 0
               ? -1
               : 1;
}

int read_own_record(DicHandle *h, const char *key, int *mgmt, int *count, int16_t *gindex,
                    int32_t *offsets, unsigned char *bytes, int slot_cap, int byte_cap)
{
    return read_key_record(h, key, mgmt, count, gindex, offsets, bytes, slot_cap, byte_cap, -1);
}

// Reads the key's own record alone, so the ring gets at most one entry. Here found is 0 for a key
// without own data and -1 for an absent key, two cases that path_read reports alike.
int path_kread(DicHandle *h, const char *key, Entry **ring, int *found)
{
    DicRead reading(h);
    *ring = nullptr;
    pathread_set_language(h->lang);
    KeyImage &img = *key_image();
    int count = 0;
    d_errno = 0;
    if (read_own_record(h, key, &img.mgmt, &count, img.gindex, img.offsets, img.bytes,
                        read_slots_max, read_buffer_size) < 0) {
        if (d_errno == DERR_NO_DATA) {
            *found = 0;
            return 1;
        }
        if (d_errno == DERR_KEY_ABSENT) {
            *found = -1;
            return 1;
        }
        return fail(perr_read);
    }
    Entry *e = entry_new(ring, entry_kind_own);
    if (!e) {
        printf("path_read : failed in entry_new\n");
        return fail(perr_memory);
    }
    *found = 1;
    // This record begins with its ldm, with no name in front, and its slots count from 0.
    if (path_read_sub(e->paths, count, 0, img.gindex, img.offsets, img.bytes, 0, img.mgmt, 0) < 0) {
        printf("path_read : failed in path_read_sub\n");
        return -1;
    }
    read_end_hook(img.gindex, img.offsets, img.bytes);
    return 1;
}

// Puts a copy of path first in the key's own entry; path stays in its old ring. found must come
// from the read that made the ring: any value but 1 means there is no own entry, so one is
// created, with the ring if that is null.
void copy_new_path(Entry **ring, int found, Path *path)
{
    if (found != 1) {
        Entry *e = entry_new(ring, entry_kind_own);
        if (e)
            copy_new_path_helper(1, path, e->paths);
        return;
    }
    for (Entry *e = (*ring)->next; e != *ring; e = e->next) {
        if (e->kind == entry_kind_further)
            continue;
        copy_new_path_helper(1, path, e->paths);
        return;
    }
    fprintf(stderr, "copy_new_path: something bad happened\n");
}

// A new first gpath of a path with the text and its label.
static Gpath *first_gpath_with_text(Path *p, const char *text)
{
    Gpath *g = gpath_insert(1, p->gpaths);
    if (!g)
        return nullptr;
    snprintf(g->text, sizeof g->text, "%s", text);
    gpath_pos_label(g, rd.lang);
    return g;
}

// Reads the key from h and puts one more sense at the front of its own entry. The sense comes from
// other when that has one with the CP name, and is blank otherwise; in both cases text is its only
// rendering. It is prepared in a temporary ring and then copied.
int path_read_and_add(DicHandle *h, const char *key, Entry **ring, int *found, DicHandle *other,
                      const char *cp_name, const char *text)
{
    DicRead reading(h);
    if (path_read(h, key, ring, found) < 0)
        return -1;
    pathread_set_language(h->lang);
    Entry *temp = nullptr;
    KeyImage &img = *key_image();
    int count = 0;
    Path *p = nullptr;
    // This refills the key image that path_read has just used; the finished ring does not point
    // into the image.
    if (other && read_own_record(other, key, &img.mgmt, &count, img.gindex, img.offsets, img.bytes,
                                 read_slots_max, read_buffer_size) == 1) {
        Entry *e = entry_new(&temp, entry_kind_own);
        if (!e) {
            printf("path_read_and_add : failed in entry_new\n");
            return fail(perr_memory);
        }
        if (path_read_sub(e->paths, count, 0, img.gindex, img.offsets, img.bytes, 0, img.mgmt, 0) <
            0) {
            printf("path_read_and_add : failed in path_read_sub\n");
            entry_list_free(temp);
            return -1;
        }
        // One byte precedes the compared part of a stored CP name, so "Xabc" matches "abc". Empty
        // names are ruled out before that byte is stepped over.
        for (Path *q = e->paths->next; q != e->paths && !p; q = q->next)
            if (q->cpname[0] && strcmp(q->cpname + 1, cp_name) == 0)
                p = q;
        if (p) {
            // copy_new_path_helper would carry this flag over to the copy, so it is dropped here.
            p->flags &= ~path_copy_t;
            Gpath *g = first_gpath_with_text(p, text);
            if (!g) {
                entry_list_free(temp);
                return fail(perr_memory);
            }
            // The new rendering is first in the ring, so the old ones all follow it.
            while (g->next != p->gpaths)
                gpath_delete(g->next);
            while (p->gpaths->next != g)
                gpath_delete(p->gpaths->next);
            copy_new_path(ring, *found, p);
            entry_list_free(temp);
            return 1;
        }
        p = path_insert(1, e->paths);
    } else {
        Entry *e = entry_new(&temp, entry_kind_own);
        p = e ? path_add(e->paths) : nullptr;
    }
    if (!p || !first_gpath_with_text(p, text)) {
        entry_list_free(temp);
        return fail(perr_memory);
    }
    copy_new_path(ring, *found, p);
    entry_list_free(temp);
    return 1;
}
