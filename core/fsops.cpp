// Attribute paths, writing, deleting, copying and merging of structures.
#include "core/fsops.h"

#include "core/bytes.h"

namespace {

inline FeatureNode **bucket(FeatureStruct *fs, SymbolId attr)
{
    return fs_bucket_to_fill(fs, attr);
}

inline bool has_own_values(const FeatureNode *n) { return n->values && n->values[0] >= 0; }

// The link that points at the node of attr in a chain, or the chain's end.
FeatureNode **find_link(FeatureNode **link, SymbolId attr)
{
    while (*link && (*link)->attr != attr)
        link = &(*link)->next;
    return link;
}

void delete_at(FeatureNode **chain, const uint8_t *arg, int k, int n)
{
    FeatureNode **pp = find_link(chain, fs_path_attr(arg, k));
    FeatureNode *found = *pp;
    if (!found)
        return;
    if (k < n - 1) {
        delete_at(&found->sub, arg, k + 1, n);
        if (found->sub || has_own_values(found))
            return;
    }
    *pp = found->next;
}

// The list a copy of a node takes: a feature value list already written in
// the ValuePool is shared (such lists are never changed once written and
// live as long as the nodes built beside them); any other list, one held
// elsewhere or ended by another negative cell than -1, is copied into it.
inline SymbolId *copied_values(SymbolId *values)
{
    const SymbolId *top = value_pool.cells + value_pool.fill;
    if (values >= value_pool.cells && values < top) {
        const SymbolId *end = values;
        while (*end >= 0)
            end++;
        if (*end == -1 && end < top)
            return values;
    }
    return vp_copy_list(values);
}

}  // namespace

SymbolId *fs_list_to_share(SymbolId *values) { return copied_values(values); }

namespace {

// Takes node as given (next cut) or its copy.
FeatureNode *stored_form(FeatureNode *node, int copy)
{
    if (copy == 1)
        return fs_node_copy(node);
    node->next = nullptr;
    return node;
}

}  // namespace

int rule_arg_last_attr(const uint8_t *arg)
{
    if (!arg || arg[0] == RULE_CONST_KIND || fs_path_length(arg) == 0)
        return -1;
    return fs_path_attr(arg, fs_path_length(arg) - 1);
}

int fs_sub_has_value(const FeatureNode *node)
{
    for (const FeatureNode *s = node->sub; s; s = s->next)
        if (fs_node_has_value(s) == 1)
            return 1;
    return -1;
}

int fs_set_path_any(FeatureNode *node, FeatureStruct *fs, const uint8_t *arg, int copy)
{
    if (!fs || !arg || arg[0] == RULE_CONST_KIND)
        return -100;
    int n = fs_path_length(arg);
    if (fs_node_has_value(node) != 1) {
        if (n > 0 && fs_path_attr(arg, 0) >= 0)
            delete_at(bucket(fs, fs_path_attr(arg, 0)), arg, 0, n);
        return 1;
    }
    node = stored_form(node, copy);
    if (!node)
        return -100;
    if (n == 0)
        return 1;
    if (fs_path_attr(arg, 0) < 0)
        return -100;
    FeatureNode **chain = bucket(fs, fs_path_attr(arg, 0));
    for (int k = 0; k < n; k++) {
        SymbolId a = fs_path_attr(arg, k);
        FeatureNode **pp = find_link(chain, a);
        if (*pp && k == n - 1) {
            node->next = (*pp)->next;
            node->attr = a;
            *pp = node;
            return 1;
        }
        if (*pp) {
            chain = &(*pp)->sub;
            continue;
        }
        // Missing from level k on: one new node per intermediate level.
        for (; k < n - 1; k++) {
            FeatureNode *mid = fs_node_make(fs_path_attr(arg, k), nullptr);
            if (!mid)
                return -100;
            *pp = mid;
            pp = &mid->sub;
        }
        node->attr = fs_path_attr(arg, n - 1);
        *pp = node;
        return 1;
    }
    return 1;
}

int fs_put_node(SymbolId attr, FeatureNode *node, FeatureStruct *fs, int copy)
{
    if (!fs || attr < 0)
        return -100;
    if (fs_node_has_value(node) != 1)
        return fs_list_delete(bucket(fs, attr), attr);
    node = stored_form(node, copy);
    if (!node)
        return -100;
    node->attr = attr;
    FeatureNode **pp = find_link(bucket(fs, attr), attr);
    if (*pp) {
        (*pp)->sub = node->sub;
        (*pp)->values = node->values;
        (*pp)->pooled = node->pooled;
    } else {
        *pp = node;
    }
    return 1;
}

namespace {

// A new node for a value list, the list copied into the pool when copy is 1.
FeatureNode *values_node(SymbolId attr, SymbolId *values, int copy)
{
    if (copy != 1 || !values)
        return fs_node_make(attr, values);
    if (!(values = copied_values(values)))
        return nullptr;
    return fs_node_make_pooled(attr, values);
}

}  // namespace

namespace {

// fs_put_values of a list that is the ValuePool's (pooled) or may not be.
int put_values(SymbolId attr, SymbolId *values, FeatureStruct *fs, bool pooled)
{
    if (attr < 0)
        return -100;
    // fs_put_node of a new node of the list, the node made only where the
    // attribute is new and the list has a value.
    FeatureNode **chain = bucket(fs, attr);
    if (!values || values[0] < 0)
        return fs_list_delete(chain, attr);
    FeatureNode **pp = find_link(chain, attr);
    if (*pp) {
        (*pp)->sub = nullptr;
        (*pp)->values = values;
        (*pp)->pooled = pooled;
        return 1;
    }
    FeatureNode *node = fs_node_make(attr, values);
    if (!node)
        return -100;
    node->pooled = pooled;
    *pp = node;
    return 1;
}

}  // namespace

int fs_put_values(SymbolId attr, SymbolId *values, FeatureStruct *fs, int copy)
{
    if (!fs)
        return -1;
    if (copy == 1 && values && !(values = copied_values(values)))
        return -100;
    return put_values(attr, values, fs, copy == 1);
}

int fs_put_pool_values(SymbolId attr, SymbolId *values, FeatureStruct *fs)
{
    return fs ? put_values(attr, values, fs, true) : -1;
}

int fs_list_put_node(SymbolId attr, FeatureNode *node, FeatureNode *list, int copy)
{
    if (!list)
        return -1;
    if (node && !(node = stored_form(node, copy)))
        return -100;
    FeatureNode *found = fs_list_find(list, attr);
    if (found) {
        found->values = node ? node->values : nullptr;
        found->pooled = node ? node->pooled : 0;
        found->sub = node ? node->sub : nullptr;
        return 1;
    }
    if (!node || (!has_own_values(node) && !node->sub))
        return 1;
    node->attr = attr;
    *find_link(&list, attr) = node;
    return 1;
}

int fs_list_put_values(SymbolId attr, SymbolId *values, FeatureNode *list, int copy)
{
    if (!list)
        return -1;
    FeatureNode *node = values_node(attr, values, copy);
    return node ? fs_list_put_node(attr, node, list, 0) : -100;
}

FeatureNode *fs_list_replace(FeatureNode *list, FeatureNode *node)
{
    if (!node)
        return list;
    FeatureNode *found = fs_list_find(list, node->attr);
    if (found) {
        found->values = node->values;
        found->pooled = node->pooled;
        found->sub = node->sub;
        return list;
    }
    node->next = list;
    return node;
}

int fs_delete(FeatureStruct *fs, SymbolId attr)
{
    if (fs && attr >= 0)
        fs_list_delete(bucket(fs, attr), attr);
    return 1;
}

int fs_list_delete(FeatureNode **link, SymbolId attr)
{
    if (!link)
        return 1;
    FeatureNode **pp = find_link(link, attr);
    if (*pp)
        *pp = (*pp)->next;
    return 1;
}

int fs_delete_path(FeatureStruct *fs, const uint8_t *arg)
{
    if (!fs || !arg || arg[0] == RULE_CONST_KIND || fs_path_length(arg) == 0 ||
        fs_path_attr(arg, 0) < 0)
        return 1;
    delete_at(bucket(fs, fs_path_attr(arg, 0)), arg, 0, fs_path_length(arg));
    return 1;
}

int fs_sublist_delete(FeatureNode *node, SymbolId attr)
{
    if (node)
        fs_list_delete(&node->sub, attr);
    return 1;
}

namespace {

// The copy of a node without its sub-list; pool_error -100 on failure.  A
// list known to be the ValuePool's is shared without a look at it; any other
// is checked (and copied when it is not), and the copy's list is then known.
inline FeatureNode *copy_head(const FeatureNode *node)
{
    FeatureNode *copy = fs_node_make(node->attr, nullptr);
    if (!copy) {
        pool_error = -100;
        return nullptr;
    }
    if (!node->values)
        return copy;
    if (!(copy->values = node->pooled ? node->values : copied_values(node->values))) {
        pool_error = -100;
        return nullptr;
    }
    copy->pooled = 1;
    return copy;
}

FeatureNode *copy_tree(const FeatureNode *node);

// fs_node_copy of a node that is there, pool_error left as it is on success.
// Inline: most nodes copied have no sub-nodes.
inline FeatureNode *copy_node(const FeatureNode *node)
{
    return node->sub ? copy_tree(node) : copy_head(node);
}

FeatureNode *copy_tree(const FeatureNode *node)
{
    FeatureNode *copy = copy_head(node);
    if (!copy)
        return nullptr;
    FeatureNode **tail = &copy->sub;
    for (const FeatureNode *s = node->sub; s; s = s->next) {
        if (fs_node_has_value(s) != 1)
            continue;
        FeatureNode *c = copy_node(s);
        if (!c)
            return nullptr;
        *tail = c;
        tail = &c->next;
    }
    return copy;
}

}  // namespace

FeatureNode *fs_node_copy_any(const FeatureNode *node)
{
    pool_error = 0;
    return node ? copy_node(node) : nullptr;
}

namespace {

bool shares_attr(const FeatureNode *chain, const FeatureNode *n)
{
    for (; chain != n; chain = chain->next)
        if (chain->attr == n->attr)
            return true;
    return false;
}

// Whether a sub-list is put in whole; then each of its nodes holds a value.
bool subs_whole(const FeatureNode *chain)
{
    for (const FeatureNode *n = chain; n; n = n->next) {
        if (!n->values || shares_attr(chain, n))
            return false;
        if (n->sub ? !subs_whole(n->sub) : n->values[0] < 0)
            return false;
    }
    return true;
}

// Whether a merge puts node n, of the chain that starts at chain, in whole.
inline bool node_whole(const FeatureNode *chain, const FeatureNode *n)
{
    return n->values && (n == chain || !shares_attr(chain, n)) && (!n->sub || subs_whole(n->sub));
}

// Copies the nodes of list to *tail on; false (pool_error -100) when the
// pool is full.  With Whole, *whole is cleared unless every node is put in
// whole (the same walk tells).
template <bool Whole = false>
inline bool copy_chain(FeatureNode **tail, const FeatureNode *list, bool *whole = nullptr)
{
    for (const FeatureNode *first = list; list; list = list->next) {
        if (Whole && !node_whole(first, list))
            *whole = false;
        FeatureNode *c = copy_node(list);
        if (!c)
            return false;
        *tail = c;
        tail = &c->next;
    }
    return true;
}

}  // namespace

FeatureNode *fs_list_copy(const FeatureNode *list)
{
    pool_error = 0;
    FeatureNode *head = nullptr;
    return copy_chain(&head, list) ? head : nullptr;
}

int fs_copy(FeatureStruct *dst, const FeatureStruct *src)
{
    if (!dst)
        return -100;
    pool_error = 0;
    uint64_t m = src ? src->filled : 0;
    // Until the copy is done the buckets not yet reached keep their nodes;
    // a bucket whose bit is clear is empty already.
    uint64_t old = dst->filled;
    dst->filled |= m;
    for (uint64_t r = m; r; r &= r - 1) {
        int b = fs_first_bucket(r);
        const FeatureNode *from = src->heads[b];  // src may be dst
        FeatureNode **head = &dst->heads[b];
        *head = nullptr;
        if (!copy_chain(head, from)) {
            *head = nullptr;
            return -100;
        }
    }
    for (uint64_t r = old & ~m; r; r &= r - 1)
        dst->heads[fs_first_bucket(r)] = nullptr;
    dst->filled = m;
    return 1;
}

int fs_from_list(FeatureStruct *fs, FeatureNode *list)
{
    fs_clear(fs);
    while (list) {
        FeatureNode *next = list->next;
        if (fs && list->attr >= 0) {
            FeatureNode **head = bucket(fs, list->attr);
            list->next = *head;
            *head = list;
        }
        list = next;
    }
    return 1;
}

namespace {

// Whether some value of more is missing from list.
inline bool adds_values(const SymbolId *list, const SymbolId *more)
{
    for (; more && *more >= 0; ++more) {
        const SymbolId *v = list;
        while (*v >= 0 && *v != *more)
            ++v;
        if (*v < 0)
            return true;
    }
    return false;
}

}  // namespace

namespace {

// Writes the union of target's and node's lists as target's new list: 1,
// or -100.
int write_union(FeatureNode *target, const FeatureNode *node)
{
    ValueWriter w;
    vp_begin(&w);
    for (const SymbolId *v = target->values; v && *v >= 0; v++)
        if (vp_add(&w, *v) < 0)
            return pool_error = -100;
    for (const SymbolId *v = node->values; v && *v >= 0; v++) {
        bool present = false;
        for (int32_t i = w.start; i < w.pos && !present; i++)
            present = value_pool.cells[i] == *v;
        if (!present && vp_add(&w, *v) < 0)
            return pool_error = -100;
    }
    if (!(target->values = vp_end(&w)))
        return pool_error = -100;
    target->pooled = 1;
    return 1;
}

// Merges the sub-nodes of node into target's sub-list: 1, or -100.
int merge_subs(FeatureNode *target, const FeatureNode *node)
{
    for (const FeatureNode *s = node->sub; s; s = s->next) {
        if (!target->sub) {
            if (!(target->sub = fs_node_copy(s)))
                return pool_error = -100;
            continue;
        }
        int r = fs_merge_node(target->sub, s);
        if (r == -100)
            return -100;
        if (r == -1) {
            FeatureNode *c = fs_node_copy(s);
            if (!c)
                return pool_error = -100;
            *find_link(&target->sub, -1) = c;
        }
    }
    return 1;
}

// Merges node into target, the node of its attribute: 1, or -100.  Inline:
// most nodes merged add no value and have no sub-nodes.
inline int merge_into(FeatureNode *target, const FeatureNode *node)
{
    // A list that would come out as it stands (every value of node already
    // in it, as when both share it) is kept; otherwise the union is written
    // as a new list.
    if (!target->values ||
        (target->values != node->values && adds_values(target->values, node->values)))
        if (write_union(target, node) < 0)
            return -100;
    return node->sub ? merge_subs(target, node) : 1;
}

}  // namespace

int fs_merge_node(FeatureNode *list, const FeatureNode *node)
{
    pool_error = 0;
    if (!node)
        return 1;
    FeatureNode *target = fs_list_find(list, node->attr);
    return target ? merge_into(target, node) : -1;
}

namespace {

// Merges the nodes of other into the non-empty chain at *head: a node of an
// attribute the chain holds merges into it, any other is copied in front of
// the chain.  1, or -100 (pool_error set).  With Whole, as copy_chain.
template <bool Whole = false>
inline int merge_chain_into(FeatureNode **head, const FeatureNode *other, bool *whole = nullptr)
{
    FeatureNode *list = *head;
    for (const FeatureNode *first = other; other; other = other->next) {
        if (Whole && !node_whole(first, other))
            *whole = false;
        FeatureNode *target = fs_list_find(list, other->attr);
        if (target) {
            if (merge_into(target, other) < 0)
                return -100;
            continue;
        }
        FeatureNode *c = copy_node(other);
        if (!c)
            return -100;
        c->next = *head;
        *head = c;
    }
    return 1;
}

}  // namespace

FeatureNode *fs_merge_list(FeatureNode *list, const FeatureNode *other)
{
    pool_error = 0;
    if (!list)
        return copy_chain(&list, other) ? list : nullptr;
    return merge_chain_into(&list, other) == 1 ? list : nullptr;
}

namespace {

// fs_merge; with Whole, *whole is cleared unless every chain of fs2 is put
// in whole.
template <bool Whole>
FeatureStruct *merge_structs(FeatureStruct *fs1, const FeatureStruct *fs2, bool *whole)
{
    if (!fs1)
        return nullptr;
    if (!fs2)
        return fs1;
    // Every step below leaves pool_error 0 on success and stops at the
    // first failure.
    pool_error = 0;
    for (uint64_t m = fs2->filled; m; m &= m - 1) {
        int b = fs_first_bucket(m);
        const FeatureNode *other = fs2->heads[b];
        if (!other)
            continue;
        fs1->filled |= uint64_t{1} << b;
        FeatureNode **head = &fs1->heads[b];
        if (*head ? merge_chain_into<Whole>(head, other, whole) < 0
                  : !copy_chain<Whole>(head, other, whole)) {
            *head = nullptr;  // a bucket that failed is left empty
            return nullptr;
        }
    }
    return fs1;
}

}  // namespace

FeatureStruct *fs_merge(FeatureStruct *fs1, const FeatureStruct *fs2)
{
    return merge_structs<false>(fs1, fs2, nullptr);
}

FeatureStruct *fs_merge_whole(FeatureStruct *fs1, const FeatureStruct *fs2, bool *whole)
{
    *whole = true;
    return merge_structs<true>(fs1, fs2, whole);
}

bool fs_merges_whole(const FeatureStruct *fs)
{
    // Most readings have short chains of nodes without sub-nodes: the walk
    // is inline.
    for (uint64_t m = fs ? fs->filled : 0; m; m &= m - 1) {
        const FeatureNode *chain = fs->heads[fs_first_bucket(m)];
        for (const FeatureNode *n = chain; n; n = n->next)
            if (!node_whole(chain, n))
                return false;
    }
    return true;
}
