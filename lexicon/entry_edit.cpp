// Edits of record trees.
#include "lexicon/entry_edit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lexicon/dic_object.h"
#include "platform/message_box.h"

namespace {

constexpr int gc_marks = 1000;  // local strings of one lmap that lmap_gc tracks

// Matched by name against the text dnumtostr gives for a field's number. d_copy_path leaves these
// out of the s fields it copies; from the c object it leaves out CNAME alone.
const char *const path_local_names[] = {"ATS",   "ASCP",  "ETPCAT", "SCP",  "AETC",
                                        "ACP",   "IAETC", "STYLES", "SSF",  "PHSPL",
                                        "PDSPL", "USS",   "COCR",   "CNAME"};
const char *const gpath_local_names[] = {"GENCP",    "GNCP",     "GENCPYD",  "GENCPYK",
                                         "GENCPRNT", "GENCPFUK", "GENCPTAI", "IGENCP"};

// The text is built in a fixed buffer: vsnprintf cuts a longer message at 511 characters and still
// ends it with a NUL.
void say(const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    warn_box(text);
}

template <size_t N>
bool named_in(int number, const char *const (&names)[N])
{
    // Numbers outside the global range are no match: the lookup below is given no lmap in which to
    // find a local name.
    if (number < 0 || number > dnum_global_max)
        return false;
    char name[100];
    if (dnumtostr(number, nullptr, name, sizeof name) != 1)
        return false;
    for (const char *n : names)
        if (strcmp(n, name) == 0)
            return true;
    return false;
}

// The number of a global name, or -1 when the lookup fails or gives a number above the global
// range.
int global(const char *name)
{
    int n = -1;
    return dstrtonum(&n, nullptr, name) == 1 && n <= dnum_global_max ? n : -1;
}

// The first local number is dnum_local_base + 1, so string i of an lmap, counted from 0, has
// number dnum_local_base + 1 + i.
bool is_local(int n) { return n > dnum_local_base; }

// Marks the local numbers of a field tree; -6 for one beyond the table.
int mark_tree(const DicField *f, bool *marks)
{
    for (; f; f = f->next) {
        if (is_local(f->dnum)) {
            // Tested before the mark is set: dnum_local_base + 1000 uses the last mark, 999, and
            // dnum_local_base + 1001 gives -6.
            if (f->dnum - dnum_local_base - 1 >= gc_marks)
                return -6;
            marks[f->dnum - dnum_local_base - 1] = true;
        }
        for (const DicValue *v = f->values; v; v = v->next) {
            if (!is_local(v->dnum))
                continue;
            if (v->dnum - dnum_local_base - 1 >= gc_marks)
                return -6;
            marks[v->dnum - dnum_local_base - 1] = true;
        }
        // The loop walks the siblings and only nesting recurses; a null child gives 1 at once.
        int r = mark_tree(f->child, marks);
        if (r != 1)
            return r;
    }
    return 1;
}

// below[i] is the count of marked strings before string i. With strings 0 and 2 marked, below
// starts 0, 1, 1, so dnum_local_base + 3 becomes dnum_local_base + 2, its place once string 1 is
// dropped.
int16_t renumbered(int16_t n, const int *below)
{
    return is_local(n) ? static_cast<int16_t>(dnum_local_base + 1 + below[n - dnum_local_base - 1])
                       : n;
}

// Must run just once per tree in a collection: a second pass would shift numbers that are already
// new.
void renumber_tree(DicField *f, const int *below)
{
    for (; f; f = f->next) {
        f->dnum = renumbered(f->dnum, below);
        for (DicValue *v = f->values; v; v = v->next)
            v->dnum = renumbered(v->dnum, below);
        renumber_tree(f->child, below);
    }
}

// Drops the unmarked strings of an lmap.
void sweep(LmapItem **l, const bool *marks)
{
    // i counts places in the list as it was before the sweep, so it advances past dropped strings
    // too, while l stays on the link that now leads to the next one.
    for (int i = 0; *l; ++i) {
        if (i < gc_marks && marks[i]) {
            l = &(*l)->next;
            continue;
        }
        LmapItem *dead = *l;
        *l = dead->next;
        lmap_item_free(dead);
    }
}

// One collection over the trees that share an lmap.
struct GcSet {
    // Two per sense, its s fields and its c fields; the heads are held by address.
    DicField **trees[2 * read_slots_max];
    int count;
};

// Marking ends for every tree before anything changes, so a -6 leaves the trees and the lmap as
// they were. The set must hold each tree that uses the lmap, as a string used only elsewhere is
// dropped.
int collect(GcSet &set, LmapItem **l)
{
    static bool marks[gc_marks];
    static int below[gc_marks];
    // The tables are static and still hold the marks of the previous collection.
    memset(marks, 0, sizeof marks);
    for (int i = 0; i < set.count; ++i) {
        int r = mark_tree(*set.trees[i], marks);
        if (r != 1)
            return r;
    }
    for (int i = 0, n = 0; i < gc_marks; ++i) {
        // Stored before n grows, so a marked string does not count itself.
        below[i] = n;
        n += marks[i];
    }
    for (int i = 0; i < set.count; ++i)
        renumber_tree(*set.trees[i], below);
    sweep(l, marks);
    return 1;
}

// Sets a priority field: its first value becomes the number.
int set_priority(DicField **fields, int number, int prty, LmapItem **l)
{
    for (DicField *f = *fields; f; f = f->next) {
        if (f->dnum != number)
            continue;
        if (!f->values && !(f->values = dicvalue_new()))
            return -4;
        // The priority is stored as a bare number with no string behind it. Just the first value
        // is replaced; further values stay.
        f->values->dnum = static_cast<int16_t>(prty);
        return 1;
    }
    // These two live on the stack: add_field copies them into new nodes, so nothing in the tree
    // points here afterwards.
    DicField field = {static_cast<int16_t>(number), nullptr, nullptr, nullptr};
    DicValue value = {static_cast<int16_t>(prty), nullptr};
    field.values = &value;
    return add_field(fields, l, &field, *l);
}

// Compares addresses, not contents.
template <class T>
bool in_list(T *list, const T *item)
{
    for (; list; list = list->next)
        if (list == item)
            return true;
    return false;
}

// A null after puts the item at the head of the list.
template <class T>
void link_after(T **head, T *after, T *item)
{
    if (after) {
        item->next = after->next;
        after->next = item;
    } else {
        item->next = *head;
        *head = item;
    }
}

// Takes the item out without freeing it; a list that does not hold the item stays as it is.
template <class T>
void unlink(T **head, T *item)
{
    for (T **p = head; *p; p = &(*p)->next)
        if (*p == item) {
            *p = item->next;
            return;
        }
}

}  // namespace

bool path_field_is_local(int number) { return named_in(number, path_local_names); }
bool gpath_field_is_local(int number) { return named_in(number, gpath_local_names); }

// One text can have different numbers in two lmaps, so the number is translated through its text:
// looked up in the source, then set in the destination.
int lmap_adj(int *out, LmapItem **dest, int number, const LmapItem *source)
{
    const char *text = lmap_strget(source, number);
    if (!text) {
        say("lmap_strget error(num = %d)\n", number);
        return -1;
    }
    int r = lmap_strset(out, dest, text);
    if (r != 1)
        say("lmap_strset error(str = %s)\n", text);
    return r;
}

// Appends at the tail, which keeps the source's order. The value is linked before its number is
// translated, so it stays in the list after a failure.
int add_value(DicValue **list, LmapItem **dest_lmap, const DicValue *source,
              const LmapItem *source_lmap)
{
    DicValue *v = dicvalue_new();
    if (!v)
        return -4;
    DicValue **tail = list;
    while (*tail)
        tail = &(*tail)->next;
    *tail = v;
    v->dnum = source->dnum;
    if (is_local(source->dnum)) {
        int n = 0;
        int r = lmap_adj(&n, dest_lmap, source->dnum, source_lmap);
        if (r != 1) {
            say("lmap_adj error %d\n", r);
            return r;
        }
        v->dnum = static_cast<int16_t>(n);
    }
    return 1;
}

// Copies one field with its values and, by recursion, its children. The source's next is not
// followed; callers walk the chain themselves.
int add_field(DicField **chain, LmapItem **dest_lmap, const DicField *source,
              const LmapItem *source_lmap)
{
    DicField *f = dicfield_new();
    if (!f)
        return -4;
    DicField **tail = chain;
    while (*tail)
        tail = &(*tail)->next;
    *tail = f;
    f->dnum = source->dnum;
    int r = 1;
    if (is_local(source->dnum)) {
        int n = 0;
        if ((r = lmap_adj(&n, dest_lmap, source->dnum, source_lmap)) != 1) {
            say("lmap_adj error %d\n", r);
            return r;
        }
        f->dnum = static_cast<int16_t>(n);
    }
    for (const DicValue *v = source->values; v; v = v->next)
        if ((r = add_value(&f->values, dest_lmap, v, source_lmap)) != 1) {
            say("add_value error %d\n", r);
            return r;
        }
    for (const DicField *c = source->child; c; c = c->next)
        if ((r = add_field(&f->child, dest_lmap, c, source_lmap)) != 1) {
            say("add_field(nest) error %d\n", r);
            return r;
        }
    return 1;
}

int d_copy_gpath(gp *after, cp *dest, gp *source)
{
    if (!dest) {
        say("d_copy_gpath arg2 NULL");
        return -1;
    }
    if (!source) {
        say("d_copy_gpath arg3 NULL");
        return -1;
    }
    // The local numbers of the source's fields can only be read through its owner's lmap.
    if (!source->owner)
        return -1;
    // Linking after a node of another cp would put the new rendering in that cp's list while
    // dest's count grew.
    if (after && !in_list(dest->gps, after)) {
        say("d_copy_gpath cannot find arg1 block");
        return -1;
    }
    gp *g = gp_new();
    if (!g)
        return -4;
    // Linked and counted before its fields are copied, so after a failure the part-filled
    // rendering remains and gp_count still agrees with the list.
    link_after(&dest->gps, after, g);
    g->owner = dest;
    ++dest->gp_count;
    for (const DicField *f = source->fields; f; f = f->next) {
        if (gpath_field_is_local(f->dnum))
            continue;
        int r = add_field(&g->fields, &dest->lmap, f, source->owner->lmap);
        if (r != 1) {
            say("add_field error %d\n", r);
            return r;
        }
    }
    return 1;
}

// The new s and c fields take their strings from dest's lmap, the renderings from the new cp's
// own. With only set, just that rendering is copied; if the source does not hold it, the new sense
// has none and the result is still 1.
int d_copy_path(sp *after, ep *dest, sp *source, gp *only)
{
    if (!dest) {
        say("d_copy_path arg2 NULL");
        return -1;
    }
    if (!source) {
        say("d_copy_path arg3 NULL");
        return -1;
    }
    if (!source->owner) {
        say("d_copy_path arg3 does not have ENT");
        return -1;
    }
    if (!source->c) {
        say("d_copy_path arg3 does not have CP");
        return -1;
    }
    if (after && !in_list(dest->sps, after)) {
        say("d_copy_path cannot find arg1 block");
        return -1;
    }
    sp *s = sp_new();
    if (!s)
        return -4;
    link_after(&dest->sps, after, s);
    s->owner = dest;
    ++dest->sp_count;
    int r = 1;
    for (const DicField *f = source->fields; f; f = f->next) {
        if (path_field_is_local(f->dnum))
            continue;
        if ((r = add_field(&s->fields, &dest->lmap, f, source->owner->lmap)) != 1) {
            say("add_field error %d\n", r);
            return r;
        }
    }
    cp *c = cp_new();
    if (!c)
        return -4;
    s->c = c;
    c->owner = s;
    int cname = global("CNAME");
    if (cname < 0) {
        say("CNAME is not in DMAP");
        return -1;
    }
    // The copied sense does not take over the source's CP name.
    for (const DicField *f = source->c->fields; f; f = f->next) {
        if (f->dnum == cname)
            continue;
        if ((r = add_field(&c->fields, &dest->lmap, f, source->owner->lmap)) != 1) {
            say("add_field error %d\n", r);
            return r;
        }
    }
    // d_copy_gpath returns no node, so the new one is found from the last. For renderings A and B,
    // A goes in at the head and last becomes c->gps; B is linked after A and last moves to
    // A->next, which keeps their order.
    gp *last = nullptr;
    for (gp *g = source->c->gps; g; g = g->next) {
        if (only && g != only)
            continue;
        if ((r = d_copy_gpath(only ? nullptr : last, c, g)) != 1) {
            say("d_copy_gpath error %d\n", r);
            return r;
        }
        last = last ? last->next : c->gps;
    }
    return 1;
}

int d_del_path(ep *e, sp *s, gp *g)
{
    if (!s) {
        say("d_del_path Sblock NULL");
        return -1;
    }
    if (!e || !in_list(e->sps, s)) {
        say("d_del_path cannot find Sblock");
        return -1;
    }
    // The whole sense goes when no rendering is named or fewer than two are left, so deleting the
    // last rendering deletes its sense. g is not looked up in this case.
    if (!g || !s->c || s->c->gp_count < 2) {
        unlink(&e->sps, s);
        sp_free(s);
        --e->sp_count;
        return 1;
    }
    if (!in_list(s->c->gps, g)) {
        say("d_del_path cannot find Gblock");
        return -1;
    }
    unlink(&s->c->gps, g);
    gp_free(g);
    --s->c->gp_count;
    return 1;
}

// Collects the ep's lmap over the s and c fields, then each cp's lmap over its g fields. Local
// numbers shift, so one that a caller holds outside the trees is stale afterwards.
int lmap_gc(ep *e)
{
    if (!e)
        return 1;
    static GcSet set;
    set.count = 0;
    for (sp *s = e->sps; s && set.count + 2 <= 2 * read_slots_max; s = s->next) {
        set.trees[set.count++] = &s->fields;
        if (s->c)
            set.trees[set.count++] = &s->c->fields;
    }
    int r = collect(set, &e->lmap);
    if (r != 1)
        return r;
    for (sp *s = e->sps; s; s = s->next) {
        if (!s->c)
            continue;
        set.count = 0;
        for (gp *g = s->c->gps; g && set.count < 2 * read_slots_max; g = g->next)
            set.trees[set.count++] = &g->fields;
        // A failure here leaves the earlier collections done; each lmap still agrees with its own
        // trees.
        if ((r = collect(set, &s->c->lmap)) != 1)
            return r;
    }
    return 1;
}

int d_renum_prty(ep *e)
{
    if (!e)
        return 1;
    // Both names are looked up before any field changes.
    int cprty = global("CPRTY");
    if (cprty < 0) {
        say("CPRTY is not in DMAP");
        return -1;
    }
    int gprty = global("GPRTY");
    if (gprty < 0) {
        say("GPRTY is not in DMAP");
        return -1;
    }
    // A sense without a cp takes no number: of three senses whose second has none, the first gets
    // 1 and the third 2. Renderings start again from 1 in each sense.
    int k = 1;
    for (sp *s = e->sps; s; s = s->next) {
        if (!s->c)
            continue;
        int r = set_priority(&s->c->fields, cprty, k, &e->lmap);
        if (r != 1)
            return r;
        int a = 1;
        for (gp *g = s->c->gps; g; g = g->next, ++a)
            if ((r = set_priority(&g->fields, gprty, a, &s->c->lmap)) != 1)
                return r;
        ++k;
    }
    return 1;
}

int d_chgval(DicField *f, const char *old_text, const char *new_text, LmapItem **l)
{
    if (!f) {
        say("d_chgval fnp == NULL");
        return -1;
    }
    int old = 0;
    int r = dstrtonum(&old, *l, old_text);
    if (r != 1) {
        say("dstrtonum error(%s) %d\n", old_text, r);
        return r;
    }
    // Only the first match changes, and the new text gets its number only once the old one is
    // found. The old string stays in the lmap until lmap_gc drops it.
    for (DicValue *v = f->values; v; v = v->next) {
        if (v->dnum != old)
            continue;
        int n = 0;
        if ((r = dstrtonum_add(&n, l, new_text)) != 1)
            return r;
        v->dnum = static_cast<int16_t>(n);
        return 1;
    }
    say("d_chgval cannot find %s in values\n", old_text);
    return -1;
}

// Does not look for the text among the values, so adding it twice gives two values.
int d_addval(DicField *f, const char *text, LmapItem **l)
{
    if (!f) {
        say("d_addval fnp == NULL");
        return -1;
    }
    int n = 0;
    int r = dstrtonum_add(&n, l, text);
    if (r != 1)
        return r;
    DicValue *v = dicvalue_new();
    if (!v)
        return -4;
    v->dnum = static_cast<int16_t>(n);
    DicValue **tail = &f->values;
    while (*tail)
        tail = &(*tail)->next;
    *tail = v;
    return 1;
}

// Removes the first match only; the lmap is const here, so the string itself stays for lmap_gc.
int d_delval(DicField *f, const char *text, const LmapItem *l)
{
    if (!f) {
        say("d_delval fnp == NULL");
        return -1;
    }
    int n = 0;
    int r = dstrtonum(&n, l, text);
    if (r != 1) {
        say("dstrtonum error(%s) %d\n", text, r);
        return r;
    }
    for (DicValue **p = &f->values; *p; p = &(*p)->next)
        if ((*p)->dnum == n) {
            DicValue *dead = *p;
            *p = dead->next;
            dic_free(dead);
            return 1;
        }
    say("d_delval cannot find %s in values\n", text);
    return -1;
}

// An existing field gets one more value, otherwise a new field is added with this one. Every
// failure comes back as -1, whatever code the inner call gave.
int d_addfieldval(DicField **chain, LmapItem **l, const char *name, const char *text)
{
    DicField *f = find_dicfield(*chain, name);
    if (f)
        return d_addval(f, text, l) == 1 ? 1 : -1;
    int name_num = 0, value_num = 0;
    if (dstrtonum_add(&name_num, l, name) != 1 || dstrtonum_add(&value_num, l, text) != 1)
        return -1;
    DicValue value = {static_cast<int16_t>(value_num), nullptr};
    DicField field = {static_cast<int16_t>(name_num), &value, nullptr, nullptr};
    // l is both source and destination, and by now it holds any strings the two calls above added.
    return add_field(chain, l, &field, *l) == 1 ? 1 : -1;
}
