// DicData pools, allocation wrappers, tracked strings, queries and edits.
#include "lexicon/dic_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lexicon/slot_pool.h"
#include "lexicon/stack.h"

namespace {

// Builds, queries, edits, copies and frees trees of field nodes whose elements point at texts.
// Nodes and elements come from two pools with the heap behind them, while texts are heap copies
// registered on one tracking stack, so freeing a tree and freeing its texts are separate acts.
// Queries scan one sibling list for a name and then take live, childless children as values; edits
// by name start from the same scan before they build or link nodes. All of it shares the one
// module state below, whose refusal counter can make an allocation fail at a chosen point.
struct DicDataModule {
    SlotPool<DicData, dd_pool_size> nodes;
    SlotPool<DicDataElt, dd_pool_size> elts;
    void (*oom_hook)(int);
    // Sum of the sizes asked for, not of the growth: resizing one block to 100 and then to 200
    // bytes adds 300.
    long realloc_total;
    int fail_after;  // < 0: allocations are never refused
    Stack *strings;  // dd_strdup copies
};

// The counter has to start negative, since 0 would refuse the very first allocation.
DicDataModule dd = {{}, {}, nullptr, 0, -1, nullptr};

const char src[] = "getdd";

void report(const char *what, const char *source, int line)
{
    printf("serious error: %s (%s:%d)\n", what, source ? source : "", line);
    dd_call_oom_hook(-1);
}

// Having no child is the only mark of a value, so a field built without values also passes for one
// until something is linked below it.
bool is_value(const DicData *n) { return !n->child; }
bool live(const DicData *n) { return !(n->flags & dd_deleted); }

// The first live value node of a field, or none.
DicData *first_value(DicData *field)
{
    if (!field)
        return nullptr;
    for (DicData *c = field->child; c; c = c->next)
        if (is_value(c) && live(c))
            return c;
    return nullptr;
}

const char *value_text(DicData *v, int line) { return v ? dd_elt_text(v, src, line) : nullptr; }

bool texts_equal(const char *a, const char *b) { return a && b && strcmp(a, b) == 0; }

// Only the type and the element are set here; links, flags and child rely on the zero fill in
// pool_alloc. A null text gives a node without an element, which set_dd_value fills in later.
DicData *new_node(int bl_type, const char *text)
{
    DicData *d = AllocDicData();
    if (!d)
        return nullptr;
    d->bl_type = static_cast<int16_t>(bl_type);
    if (text) {
        d->elt = new_dd_elt(text);
        if (!d->elt) {
            FreeDicData(d);
            return nullptr;
        }
    }
    return d;
}

// Appends a node at the end of a child list.
void add_child(DicData *parent, DicData *node)
{
    if (!parent->child)
        parent->child = node;
    else
        append_dd(parent->child, node);
}

// Links a node before the first value node of a field (nested fields first).
void add_nested(DicData *field, DicData *node)
{
    // Deleted values count as values here too, so the new node lands before them as well. With
    // children N1, v1, v2 the result is N1, node, v1, v2.
    DicData *v = field->child;
    while (v && !is_value(v))
        v = v->next;
    if (!v) {
        add_child(field, node);
        return;
    }
    // The old v->prev is needed both for the new node and for the link from the left, so it is
    // overwritten last.
    node->next = v;
    node->prev = v->prev;
    if (v->prev)
        v->prev->next = node;
    else
        field->child = node;
    v->prev = node;
}

}  // namespace

// ---- allocation ----

void dd_fail_after(int n) { dd.fail_after = n; }

// Counts down the allocations still allowed: after dd_fail_after(2) two calls return false, and
// later calls return true because the counter rests at 0. Each call uses up one, so ask only when
// an allocation really follows.
bool dd_alloc_refused()
{
    if (dd.fail_after < 0)
        return false;
    if (dd.fail_after == 0)
        return true;
    --dd.fail_after;
    return false;
}

void *dd_malloc(size_t size, int line, const char *source)
{
    // malloc(0) may return null, which would be reported as a failure, so at least one byte is
    // requested.
    void *p = dd_alloc_refused() ? nullptr : malloc(size ? size : 1);
    if (!p)
        report("malloc", source, line);
    return p;
}

void *dd_realloc(void *block, size_t size, int line, const char *source)
{
    void *p = dd_alloc_refused() ? nullptr : realloc(block, size ? size : 1);
    // After a failure the old block is still valid and still the caller's, so the result must be
    // checked before it replaces the only pointer to that block.
    if (!p) {
        report("realloc", source, line);
        return nullptr;
    }
    dd.realloc_total += static_cast<long>(size);
    return p;
}

void *dd_calloc(size_t size, int line, const char *source)
{
    void *p = dd_alloc_refused() ? nullptr : calloc(1, size ? size : 1);
    if (!p)
        report("calloc", source, line);
    return p;
}

void dd_free(void *block, int, const char *) { free(block); }

void dd_set_oom_hook(void (*hook)(int)) { dd.oom_hook = hook; }

void dd_call_oom_hook(int code)
{
    if (dd.oom_hook)
        dd.oom_hook(code);
}

long dd_realloc_total() { return dd.realloc_total; }

// ---- pools ----

template <class T>
T *pool_alloc(SlotPool<T, dd_pool_size> &pool, const char *error)
{
    // A refusal at this point returns none without a report and without calling the hook, unlike a
    // failure inside dd_malloc.
    if (dd_alloc_refused())
        return nullptr;
    T *p = nullptr;
    int r = pool.take(&p);
    // A result of 0 from the pool means it supplied no slot, and the heap takes over; pool_free
    // mirrors this by handing such a block to dd_free.
    if (r == 0)
        p = static_cast<T *>(dd_malloc(sizeof(T), 0, ""));
    else if (r < 0)
        fputs(error, stderr);
    // Callers set only a few members and count on null links, no flags and no element, so a reused
    // slot must not bring back its former contents.
    if (p)
        memset(static_cast<void *>(p), 0, sizeof(T));
    return p;
}

// The error text is used as a printf format with the slot as its argument, so it must hold exactly
// one %d.
template <class T>
void pool_free(SlotPool<T, dd_pool_size> &pool, T *p, const char *error)
{
    if (!p)
        return;
    int slot = 0;
    int r = pool.give(p, &slot);
    if (r == 0)
        dd_free(p, __LINE__, "ddalloc");
    else if (r < 0)
        fprintf(stderr, error, slot);
}

DicData *AllocDicData() { return pool_alloc(dd.nodes, "AllocDicData()error\n"); }
void FreeDicData(DicData *d) { pool_free(dd.nodes, d, "FreeDicData()error:%d\n"); }
DicDataElt *AllocDicDataElt() { return pool_alloc(dd.elts, "AllocDicDataElt()error\n"); }
void FreeDicDataElt(DicDataElt *e) { pool_free(dd.elts, e, "FreeDicDataElt()error:%d\n"); }

DdPoolState dd_data_pool_state() { return {dd.nodes.mark, dd.nodes.count}; }
DdPoolState dd_elt_pool_state() { return {dd.elts.mark, dd.elts.count}; }

// ---- tracked strings ----

bool dd_track(Stack **stack, void *block)
{
    if (!*stack && !(*stack = stack_new()))
        return false;
    return stack_push(*stack, &block, sizeof block) != nullptr;
}

void dd_track_free_all(Stack *stack)
{
    if (!stack)
        return;
    // Entries cleared by dd_untrack come out as null, which free ignores. The emptied stack is
    // kept, so later copies can be pushed on it.
    while (stack_size(stack) >= static_cast<int>(sizeof(void *))) {
        void *p = nullptr;
        stack_pop(stack, &p, sizeof p);
        free(p);
    }
}

// Searches linearly and overwrites the entry with null instead of removing it, so the other
// entries keep their places and the stack its size. The block itself is not freed.
bool dd_untrack(Stack *stack, const void *block)
{
    if (!stack || !block)
        return false;
    int n = stack_size(stack) / static_cast<int>(sizeof(void *));
    for (int i = 0; i < n; ++i) {
        void *p = nullptr;
        memcpy(&p, stack->buf + i * sizeof(void *), sizeof p);
        if (p == block) {
            p = nullptr;
            memcpy(stack->buf + i * sizeof(void *), &p, sizeof p);
            return true;
        }
    }
    return false;
}

void *dd_tracked_copy(Stack **stack, const void *bytes, size_t length, int line, const char *source)
{
    void *p = dd_malloc(length, line, source);
    if (!p)
        return nullptr;
    memcpy(p, bytes, length);
    // A copy that is not on the stack would be missed by the bulk release, so it is freed at once
    // and the caller sees a plain failure.
    if (!dd_track(stack, p)) {
        free(p);
        return nullptr;
    }
    return p;
}

char *dd_strdup(const char *text)
{
    // The extra byte carries the terminator: "abc" is copied as 4 bytes. The text must not be
    // null, because strlen reads it; new_dd_elt substitutes an empty text first.
    return static_cast<char *>(dd_tracked_copy(&dd.strings, text, strlen(text) + 1, __LINE__, src));
}

void dd_strfree_all() { dd_track_free_all(dd.strings); }

const char *dd_elt_text(const DicData *node, const char *source, int line)
{
    const DicDataElt *e = node->elt;
    if (!e)
        return nullptr;
    if (e->type != dde_string)
        printf("%s:%d:DicDataElt->type = %d\n", source, line, e->type);
    return e->value.text;
}

// ---- queries ----

DicData *find_dic_data(DicData *list, const char *name, int bl_type)
{
    for (DicData *n = list; n; n = n->next) {
        if ((bl_type && n->bl_type != bl_type) || !live(n))
            continue;
        if (texts_equal(dd_elt_text(n, src, __LINE__), name))
            return n;
    }
    return nullptr;
}

DicData *find_dd_field_any(DicData *list, const char *name) { return find_dic_data(list, name, 0); }

// Gives the same matches as find_dic_data but reads the element directly, so no element-type
// message is printed during the scan.
DicData *dd_find_by_name(DicData *list, const char *name, int bl_type)
{
    for (DicData *n = list; n; n = n->next)
        if ((!bl_type || n->bl_type == bl_type) && live(n) && n->elt &&
            texts_equal(n->elt->value.text, name))
            return n;
    return nullptr;
}

// The absent flag separates two cases that both return null: 1 means there is no such field, 0
// means the field exists but has no live value with a text.
const char *get_dd_value(DicData *list, const char *name, int bl_type, int *absent)
{
    DicData *f = find_dic_data(list, name, bl_type);
    if (absent)
        *absent = f ? 0 : 1;
    return value_text(first_value(f), __LINE__);
}

const char *get_dd_string(DicData *list, const char *name)
{
    return value_text(first_value(find_dic_data(list, name, 0)), __LINE__);
}

const char *dd_first_child_string(DicData *list, const char *name, int bl_type)
{
    return value_text(first_value(find_dic_data(list, name, bl_type)), __LINE__);
}

int get_dd_values(DicData *list, const char *name, int bl_type, const char **out, int n)
{
    DicData *f = find_dic_data(list, name, bl_type);
    int k = 0;
    for (DicData *c = f ? f->child : nullptr; c && k < n; c = c->next)
        if (is_value(c) && live(c))
            out[k++] = value_text(c, __LINE__);
    // The closing null is written only if there is room: with n = 3, two values give a null in
    // out[2], while three fill the array without one. Callers must go by the returned count. The
    // entries point at the tree's texts and are not copies.
    if (k < n)
        out[k] = nullptr;
    return k;
}

int dd_child_strings(DicData *list, const char *name, int bl_type, const char **out, int n)
{
    return get_dd_values(list, name, bl_type, out, n);
}

int get_dd_value_lists(DicData *list, const char *name, int bl_type, const char *(*out)[10], int n)
{
    DicData *f = find_dic_data(list, name, bl_type);
    int k = 0;
    for (DicData *c = f ? f->child : nullptr; c && k < n; c = c->next) {
        if (!is_value(c) || !live(c))
            continue;
        int i = 0;
        // One row per value node, one column per part of its element chain. A row with ten parts
        // has no closing null and further parts are left out; a value without an element gives a
        // row that starts with null.
        for (const DicDataElt *e = c->elt; e && i < 10; e = e->next)
            out[k][i++] = e->value.text;
        if (i < 10)
            out[k][i] = nullptr;
        ++k;
    }
    return k;
}

// Returns 1 with the text copied, 2 when the field, the nested field or its text is missing, and
// -1 when the first live child is itself a field with children. The buffer is emptied first, so it
// holds a valid string after 2 or -1 as well, given a positive size.
int get_dd_subvalue(DicData *list, const char *name, const char *sub, int bl_type, char *out,
                    int size)
{
    if (size > 0)
        out[0] = 0;
    DicData *f = find_dic_data(list, name, bl_type);
    DicData *s = f ? find_dic_data(f->child, sub, 0) : nullptr;
    DicData *v = s ? s->child : nullptr;
    while (v && !live(v))
        v = v->next;
    if (!v)
        return 2;
    if (v->child)
        return -1;
    const char *t = value_text(v, __LINE__);
    if (!t)
        return 2;
    // Longer texts are cut to fit: with size 4, "abcdef" becomes "abc", and the result is still 1.
    snprintf(out, static_cast<size_t>(size), "%s", t);
    return 1;
}

static void collect_values(DicData *list, const char *key, const char **out, int n, int mode,
                           int *k)
{
    for (DicData *c = list; c && *k < n; c = c->next) {
        if (!live(c))
            continue;
        if (!texts_equal(dd_elt_text(c, src, __LINE__), key)) {
            // Only nodes that do not match are searched further down; below a match the children
            // are taken as its values. The counter is shared through the recursion, so the limit n
            // holds for the whole tree.
            collect_values(c->child, key, out, n, mode, k);
            continue;
        }
        for (DicData *v = c->child; v && *k < n; v = v->next) {
            if (!is_value(v) || !live(v))
                continue;
            const char *t = value_text(v, __LINE__);
            out[(*k)++] = t ? t : "";
            // Mode 1 takes the first live value of each matching field and moves on to the next
            // node; other modes take them all.
            if (mode == 1)
                break;
        }
    }
}

int find_dd_values(DicData *list, const char *name, const char *key, int bl_type, const char **out,
                   int n, int mode)
{
    // The type filters only the outer field, since the search below it goes by the key alone. A
    // missing field gives -1, a field without matches gives 0.
    DicData *f = find_dic_data(list, name, bl_type);
    if (!f)
        return -1;
    int k = 0;
    collect_values(f->child, key, out, n, mode, &k);
    if (k < n)
        out[k] = nullptr;
    return k;
}

// ---- construction and edits ----

DicDataElt *new_dd_elt(const char *text)
{
    DicDataElt *e = AllocDicDataElt();
    if (!e)
        return nullptr;
    char *copy = dd_strdup(text ? text : "");
    if (!copy) {
        FreeDicDataElt(e);
        return nullptr;
    }
    e->type = dde_string;
    e->value.text = copy;
    return e;
}

// With a null value the field comes back childless, which is also how a group node is made before
// its fields are attached. A failed value releases the field too, so the caller gets all or
// nothing.
DicData *new_dd_field(const char *name, int bl_type, const char *value)
{
    DicData *f = new_node(bl_type, name);
    if (!f || !value)
        return f;
    f->child = new_node(bl_type, value);
    if (!f->child) {
        free_dic_data(f, 0);
        return nullptr;
    }
    return f;
}

DicData *new_dd_field_list(const char *name, int bl_type, const char *const *texts)
{
    DicData *f = new_node(bl_type, name);
    // The array must end with a null pointer. The test of f also covers a field node that could
    // not be made.
    for (int i = 0; f && texts && texts[i]; ++i) {
        DicData *v = new_node(bl_type, texts[i]);
        if (!v) {
            free_dic_data(f, 0);
            return nullptr;
        }
        add_child(f, v);
    }
    return f;
}

DicData *new_dd_field3(const char *name, const char *sub, int bl_type, const char *value)
{
    DicData *f = new_node(bl_type, name);
    if (!f)
        return nullptr;
    f->child = new_dd_field(sub, bl_type, value);
    if (!f->child) {
        free_dic_data(f, 0);
        return nullptr;
    }
    return f;
}

// Takes a single node: its next link is overwritten, so anything chained behind it would be lost.
// The return value is the node it was put after, not the added one.
DicData *insert_dd_after(DicData *node, DicData *added)
{
    added->prev = node;
    added->next = node->next;
    if (node->next)
        node->next->prev = added;
    node->next = added;
    return node;
}

// Walks to the end each time and returns the node that was last before the call. An empty list
// cannot be extended here, so callers such as add_child set the head themselves.
DicData *append_dd(DicData *node, DicData *added)
{
    if (!node)
        return nullptr;
    while (node->next)
        node = node->next;
    insert_dd_after(node, added);
    return node;
}

// A missing field: a new one with the value right after the list's first
// node; the result given, or -1.
static int link_new_field(DicData *list, const char *name, int bl_type, const char *value,
                          int result)
{
    DicData *n = new_dd_field(name, bl_type, value);
    if (!n)
        return -1;
    // Going in after the first node keeps the caller's list pointer the head of the list, so no
    // new head has to be handed back.
    insert_dd_after(list, n);
    return result;
}

// Returns 1 for a new field, 2 for a replaced value and -1 on failure. With values a, b, c,
// setting x reuses the node of a and frees those of b and c, leaving x alone. Nested fields before
// the first live value stay.
int set_dd_value(DicData *list, const char *name, int bl_type, const char *value)
{
    if (!list)
        return -1;
    DicData *f = find_dic_data(list, name, bl_type);
    if (!f)
        return link_new_field(list, name, bl_type, value, 1);
    // The new element is made before the field is touched, so running out of memory leaves the old
    // value in place. It also copies the text before the old element is released.
    DicDataElt *e = new_dd_elt(value);
    if (!e)
        return -1;
    DicData *v = first_value(f);
    if (!v) {
        v = new_node(bl_type, nullptr);
        if (!v) {
            free_dic_data_elts(e, 0);
            return -1;
        }
        add_child(f, v);
    }
    // The value node keeps neither its siblings after it nor children; the
    // dropped nodes go back to the pool.
    free_dic_data_list(v->next, 0);
    v->next = nullptr;
    free_dic_data_list(v->child, 0);
    v->child = nullptr;
    // The strings are kept, so text pointers that queries returned earlier stay readable until the
    // bulk release.
    free_dic_data_elts(v->elt, 0);
    v->elt = e;
    return 2;
}

static bool field_holds(DicData *f, const char *value)
{
    for (DicData *c = f->child; c; c = c->next)
        if (is_value(c) && live(c) && texts_equal(value_text(c, __LINE__), value))
            return true;
    return false;
}

// Returns 2 when the field had to be made, and 1 both when the value was added and when it was
// already there, so the result does not tell those two apart.
int add_dd_value(DicData *list, const char *name, int bl_type, const char *value)
{
    if (!list)
        return -1;
    DicData *f = find_dic_data(list, name, bl_type);
    if (!f)
        return link_new_field(list, name, bl_type, value, 2);
    if (field_holds(f, value))
        return 1;
    // The value takes the type of the field found, because the type passed in may be 0, which only
    // means any.
    DicData *v = new_node(f->bl_type, value);
    if (!v)
        return -1;
    add_child(f, v);
    return 1;
}

int add_dd_subfield(DicData *list, const char *name, const char *sub)
{
    return add_dd_value(list, name, 0, sub);
}

int add_dd_subvalue(DicData *list, const char *name, const char *sub, int bl_type,
                    const char *value)
{
    if (!list)
        return -1;
    DicData *f = find_dic_data(list, name, bl_type);
    if (!f) {
        DicData *n = new_dd_field3(name, sub, bl_type, value);
        if (!n)
            return -1;
        insert_dd_after(list, n);
        return 2;
    }
    DicData *s = find_dic_data(f->child, sub, 0);
    if (!s) {
        DicData *n = new_dd_field(sub, bl_type, value);
        if (!n)
            return -1;
        // A nested field has to go before the values to keep the order that the header describes;
        // a plain append would put it behind them.
        add_nested(f, n);
        return 2;
    }
    if (field_holds(s, value))
        return 1;
    DicData *v = new_node(s->bl_type, value);
    if (!v)
        return -1;
    add_child(s, v);
    return 1;
}

int delete_dd_field(DicData *list, const char *name, int bl_type)
{
    DicData *f = find_dic_data(list, name, bl_type);
    if (!f)
        return -1;
    // The node stays linked and allocated until its list is freed; only queries and live copies
    // pass over it. Just the first match is marked, so a second field of the same name is found
    // from then on.
    f->flags |= dd_deleted;
    return 1;
}

// ---- copies and release ----

DicDataElt *copy_dic_data_elts(const DicDataElt *chain)
{
    DicDataElt *first = nullptr, *last = nullptr;
    for (; chain; chain = chain->next) {
        DicDataElt *e = AllocDicDataElt();
        if (!e) {
            // Nested chains and strings are shared, so only the copies go.
            while (first) {
                DicDataElt *n = first->next;
                FreeDicDataElt(first);
                first = n;
            }
            return nullptr;
        }
        e->type = chain->type;
        e->value = chain->value;
        if (last)
            last->next = e;
        else
            first = e;
        last = e;
    }
    return first;
}

// The masks and the type are tested for the children but not for this node, which is copied in any
// case; copy_dic_data_list does the test for list members.
DicData *copy_dic_data(const DicData *node, uint32_t must, uint32_t must_not, int bl_type)
{
    DicData *d = AllocDicData();
    if (!d)
        return nullptr;
    d->flags = node->flags;
    d->bl_type = node->bl_type;
    if (node->elt && !(d->elt = copy_dic_data_elts(node->elt))) {
        FreeDicData(d);
        return nullptr;
    }
    if (node->child) {
        // The top-level bit is removed for the levels below: a must mask of 0x12 asks for 0x2
        // there. If no child passes the filter, the list copy is empty and this node is given up,
        // just as when memory runs out.
        d->child =
            copy_dic_data_list(node->child, must & ~dd_top_only, must_not & ~dd_top_only, bl_type);
        if (!d->child) {
            free_dic_data(d, 0);
            return nullptr;
        }
    }
    return d;
}

DicData *copy_dic_data_list(const DicData *list, uint32_t must, uint32_t must_not, int bl_type)
{
    DicData *first = nullptr, *last = nullptr;
    for (; list; list = list->next) {
        if ((list->flags & must) != must || (list->flags & must_not))
            continue;
        if (bl_type && list->bl_type != bl_type)
            continue;
        DicData *c = copy_dic_data(list, must, must_not, bl_type);
        // A node that could not be copied is skipped and the rest goes on, so the result may be
        // shorter than the filter alone would make it. copy_dd_live_strict detects this by
        // counting.
        if (!c)
            continue;
        c->prev = last;
        if (last)
            last->next = c;
        else
            first = c;
        last = c;
    }
    return first;
}

DicData *copy_dd_live(const DicData *list) { return copy_dic_data_list(list, 0, dd_deleted, 0); }

static int count_nodes(const DicData *list, bool live_only)
{
    int n = 0;
    // A deleted node takes its whole subtree out of the live count, in line with the live copy,
    // which does not descend into it either.
    for (; list; list = list->next)
        if (!live_only || live(list))
            n += 1 + count_nodes(list->child, live_only);
    return n;
}

// An empty source gives a null result with *ok set to 1, so callers must test *ok and not the
// pointer.
DicData *copy_dd_live_strict(const DicData *list, int *ok)
{
    DicData *c = copy_dd_live(list);
    *ok = count_nodes(c, false) == count_nodes(list, true);
    if (!*ok) {
        free_dic_data_list(c, 0);
        return nullptr;
    }
    return c;
}

void free_dic_data_elts(DicDataElt *chain, int free_strings)
{
    while (chain) {
        // The link is read before the element goes back to the pool.
        DicDataElt *n = chain->next;
        if (chain->type == dde_nested)
            free_dic_data_elts(chain->value.nested, free_strings);
        else if (chain->type == dde_string && free_strings &&
                 dd_untrack(dd.strings, chain->value.text))
            free(const_cast<char *>(chain->value.text));
        FreeDicDataElt(chain);
        chain = n;
    }
}

// Frees the node with everything below it but does not mend the links of its siblings; a caller
// that keeps those must unlink the node itself.
void free_dic_data(DicData *node, int free_strings)
{
    if (!node)
        return;
    free_dic_data_elts(node->elt, free_strings);
    free_dic_data_list(node->child, free_strings);
    FreeDicData(node);
}

void free_dic_data_list(DicData *list, int free_strings)
{
    while (list) {
        DicData *n = list->next;
        free_dic_data(list, free_strings);
        list = n;
    }
}

void dic_data_reset()
{
    // The strings are freed through the stack, so this comes before the stack is released.
    // Clearing the pointer lets the next dd_strdup start a new one.
    dd_strfree_all();
    stack_free(dd.strings);
    dd.strings = nullptr;
    dd.nodes.reset();
    dd.elts.reset();
    dd.oom_hook = nullptr;
    dd.realloc_total = 0;
    dd.fail_after = -1;
}
