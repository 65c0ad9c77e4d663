/*
 * Reshapes feature structures on behalf of rule built-ins. The bi_feat_ entry points check
 * argument counts and ranges, then either edit a variable's structure or write outputs through
 * write_node, write_values and write_number. Routines that rework levels copy argument 0 and run a
 * recursive walk over the copy, with a Walk carrying any failure back to a BI_FATAL return. The
 * extracting and taking walks share the static link_stack, and each level has to put back the top
 * it found. The chain routines move a Chain cursor down nested lists instead.
 */
#include "builtins/feature_routines.h"

#include "builtins/value_sets.h"
#include "interpreter/bi_args.h"
#include "interpreter/rule_vars.h"

#include <algorithm>

namespace {

// Nested levels a walk follows; a deeper structure fails the sentence
// instead of exhausting the stack.
constexpr int walk_depth_limit = 400;
constexpr int result_capacity = 1000;  // values collected per input
// Both bounds are compared with a->count, which covers inputs and outputs together, not the
// outputs alone.
constexpr int chain_outputs_min = 4, chain_outputs_max = 30;

// A sub-node counts even when nothing below it has a value.
bool has_subs_or_values(const FeatureNode *n) { return n && (n->sub || own_count(n) > 0); }

// A node of the same attribute and values whose sub-list is sub; used to
// hang another list's node somewhere without cutting it from its siblings.
FeatureNode *shallow(const FeatureNode *n, FeatureNode *sub)
{
    // The sub-list is attached by pointer, so it stays shared with its owner. Routines here pass
    // such sharing nodes to write_node with a last argument of 1, and freshly copied ones with 0.
    FeatureNode *c = fs_node_make(n->attr, n->values);
    if (c)
        c->sub = sub;
    return c;
}

FeatureNode *valueless(SymbolId attr, FeatureNode *sub)
{
    FeatureNode *c = fs_node_make(attr, nullptr);
    if (c)
        c->sub = sub;
    return c;
}

// The number of a first value, or false.
bool number_arg(BuiltinArgs *a, int i, int *out)
{
    SymbolId v = first_value(arg_node(a, i));
    // A missing value and a compound both fail, and *out is then left as it was.
    if (v < 0 || is_compound(v))
        return false;
    *out = sym_to_number(v);
    return true;
}

// The -1-ended list holds symbol ids, compared with the depth directly and without sym_to_number.
// A null list contains no depth.
bool listed(const SymbolId *depths, int depth)
{
    for (; depths && *depths >= 0; ++depths)
        if (*depths == depth)
            return true;
    return false;
}

// Gathers the values one input yields. Overflow sets full and drops the value; the routines using
// it must test full and fail, or they would write a shortened list.
struct Collected {
    SymbolId v[result_capacity];
    int n = 0;
    bool full = false;
    void add_unique(SymbolId x)
    {
        // The duplicate test comes before the capacity test, so a repeated value does not set full
        // when the array holds 1000 entries.
        if (std::find(v, v + n, x) != v + n)
            return;
        if (n < result_capacity)
            v[n++] = x;
        else
            full = true;
    }
    void add(SymbolId x)
    {
        if (n < result_capacity)
            v[n++] = x;
        else
            full = true;
    }
};

// Walks that report -100 (too deep, a pool full) through ok.
struct Walk {
    // Once false it stays false, and deep() then answers true at every later call, so the whole
    // recursion unwinds without further work.
    bool ok = true;
    bool deep(int depth)
    {
        if (depth > walk_depth_limit)
            ok = false;
        return !ok;
    }
};

// The deepest level at which a node has values of its own, or 0 if there is none. With values at
// depth 2 only and an empty node at depth 3, the answer is 2: the empty node returns 0 and max
// keeps the 2.
int deepest_valued(const FeatureNode *n, int depth, Walk &w)
{
    if (w.deep(depth))
        return 0;
    int best = own_count(n) > 0 ? depth : 0;
    for (const FeatureNode *s = n->sub; s; s = s->next)
        best = std::max(best, deepest_valued(s, depth + 1, w));
    return best;
}

// Removing empty levels: walks the list at *link at depth.
void drop_levels(FeatureNode **link, int depth, int d1, int d2, Walk &w)
{
    if (w.deep(depth))
        return;
    while (FeatureNode *n = *link) {
        // Only nodes without own values are dropped. The list a(empty; s1, s2), b becomes b, s1,
        // s2. Because s1 and s2 are now examined at this same depth, a run of empty nodes
        // collapses completely even if it once reached below d2.
        if (depth >= d1 && depth <= d2 && own_count(n) == 0) {
            // Its sub-nodes go to the end of this list and are examined there.
            *link = n->next;
            // The search for the end starts after n is unlinked, so it also works when n was the
            // only node and *link is now null.
            FeatureNode **end = link;
            while (*end)
                end = &(*end)->next;
            *end = n->sub;
            continue;
        }
        drop_levels(&n->sub, depth + 1, d1, d2, w);
        link = &n->next;
    }
}

// Merging at depths: every list at a listed depth gets x's values, or a
// copy of x at its end.
void merge_levels(FeatureNode **link, int depth, const SymbolId *depths, const FeatureNode *x,
                  Walk &w)
{
    if (w.deep(depth) || !*link)
        return;
    // An empty list was turned away above, so a listed depth without nodes gets no copy of x.
    if (listed(depths, depth)) {
        bool found = false;
        FeatureNode **end = link;
        for (FeatureNode *n = *link; n; n = n->next) {
            end = &n->next;
            if (n->attr != x->attr)
                continue;
            found = true;
            // The merged list is written afresh and n->values changes only when it is complete, so
            // n keeps its old list if the pool fills. Values {1, 2} merged with {2, 3} give {1, 2,
            // 3}; the sub-nodes of x are not merged into n.
            ValueWriter vw;
            vp_begin(&vw);
            bool fits = true;
            for (const SymbolId *p = own_values(n); p && *p >= 0 && fits; ++p)
                fits = vp_add(&vw, *p) == 1;
            for (const SymbolId *p = own_values(x); p && *p >= 0 && fits; ++p) {
                bool present = false;
                for (const SymbolId *q = own_values(n); q && *q >= 0 && !present; ++q)
                    present = *q == *p;
                if (!present)
                    fits = vp_add(&vw, *p) == 1;
            }
            SymbolId *list = fits ? vp_end(&vw) : nullptr;
            if (!list) {
                w.ok = false;
                return;
            }
            n->values = list;
        }
        // The end link was tracked during the search, so the copy goes behind the last node. An
        // empty list never gets here, hence end is the next field of a real node.
        if (!found) {
            FeatureNode *c = fs_node_copy(x);
            if (!c) {
                w.ok = false;
                return;
            }
            *end = c;
        }
    }
    // This pass includes a copy appended just above, so if the next depth is listed too, its
    // sub-list is merged with x as well.
    for (FeatureNode *n = *link; n; n = n->next)
        merge_levels(&n->sub, depth + 1, depths, x, w);
}

// Inserting levels: a node at depth d (of attribute only, when given) is
// wrapped in count valueless nodes of its attribute.
void insert_levels(FeatureNode **link, int depth, int d, int count, SymbolId only, Walk &w)
{
    if (w.deep(depth))
        return;
    for (; *link && w.ok; link = &(*link)->next) {
        FeatureNode *n = *link;
        // A negative attribute stands for no restriction, and every node at depth d is then
        // wrapped.
        if (depth == d && (only < 0 || n->attr == only)) {
            FeatureNode *next = n->next;
            // The node must be cut from its siblings first, since it becomes the sub-list of a
            // wrapper and would otherwise take them down with it.
            n->next = nullptr;
            FeatureNode *inner = n;
            // Each round puts one more node around the last. With count 2 a node X ends as X(X(X
            // with its values)), so it moves from depth d to d + 2.
            for (int i = 0; i < count; ++i) {
                inner = valueless(n->attr, inner);
                if (!inner) {
                    w.ok = false;
                    return;
                }
            }
            inner->next = next;
            *link = inner;
            // The loop goes on from the outermost wrapper to the old sibling. It does not enter
            // the wrapped node, whose depth has changed.
            continue;
        }
        insert_levels(&n->sub, depth + 1, d, count, only, w);
    }
}

// The links of the lists a walk has open, one frame per level: links[i]
// points at the link to node i.  Longer lists than it holds fail the walk.
constexpr int link_stack_size = 16384;

struct LinkStack {
    FeatureNode **links[link_stack_size];
    int top;
};

// Static because 16384 pointers per recursion level would be far too much for the stack. All
// levels of one walk share it, each above the entries of its caller.
LinkStack link_stack;

// Pushes the links of a list's nodes, first to last; their count.
int push_links(FeatureNode **link, Walk &w)
{
    int n = 0;
    for (; *link; link = &(*link)->next) {
        // The links pushed before the overflow are still counted, but ok is false, so the caller's
        // loop does not use them.
        if (link_stack.top >= link_stack_size) {
            w.ok = false;
            break;
        }
        link_stack.links[link_stack.top++] = link;
        ++n;
    }
    return n;
}

// Extracting at depths: a node of attr at a listed depth gives up its own
// values and is replaced by its sub-nodes.  Each list is taken from its last
// node back, each node after its sub-nodes.
void extract_levels(FeatureNode **head, int depth, const SymbolId *depths, SymbolId attr,
                    Collected &out, bool &any, Walk &w)
{
    if (w.deep(depth))
        return;
    // Working from the last link to the first keeps the pending links valid: replacing node i
    // alters its own link and what follows, while link i - 1 lies in front of it.
    int base = link_stack.top;
    int n = push_links(head, w);
    for (int i = n - 1; i >= 0 && w.ok; --i) {
        FeatureNode **at = link_stack.links[base + i];
        FeatureNode *node = *at;
        extract_levels(&node->sub, depth + 1, depths, attr, out, any, w);
        if (!listed(depths, depth) || node->attr != attr)
            continue;
        // Noted even for a node without values, because the shape of the copy changes all the same
        // and it then has to be written.
        any = true;
        for (const SymbolId *p = own_values(node); p && *p >= 0; ++p)
            out.add_unique(*p);
        // The sub-nodes take the node's place in order: a, node(s1, s2), b becomes a, s1, s2, b.
        // Without sub-nodes, end is the address of node->sub, which receives node->next, and the
        // same two assignments simply unlink the node.
        FeatureNode **end = &node->sub;
        while (*end)
            end = &(*end)->next;
        *end = node->next;
        *at = node->sub;
    }
    // Reached also when a deeper level fails, so the shared stack is back at its old height for
    // the next walk.
    link_stack.top = base;
}

// Taking values at depths: the values of a node of x's attribute that x
// holds move to the result.
void take_levels(FeatureNode **head, int depth, const SymbolId *depths, const FeatureNode *x,
                 Collected &out, bool &matched, Walk &w)
{
    if (w.deep(depth))
        return;
    int base = link_stack.top;
    int n = push_links(head, w);
    for (int i = n - 1; i >= 0 && w.ok; --i) {
        FeatureNode **at = link_stack.links[base + i];
        FeatureNode *node = *at;
        take_levels(&node->sub, depth + 1, depths, x, out, matched, w);
        if (!listed(depths, depth) || node->attr != x->attr)
            continue;
        // Matching the attribute is enough, even if no value moves; the caller then still writes
        // the copy.
        matched = true;
        if (!node->values)
            continue;
        // Compacts the list in place, which needs the walk to own it. With {1, 2, 3} and x holding
        // 2, the result gets 2 and the node keeps {1, 3}. The node stays in its list even if
        // nothing is left.
        SymbolId *keep = node->values;
        for (SymbolId *p = node->values; *p >= 0; ++p) {
            bool taken = false;
            for (const SymbolId *q = own_values(x); q && *q >= 0 && !taken; ++q)
                taken = *q == *p;
            if (taken)
                out.add(*p);
            else
                *keep++ = *p;
        }
        *keep = -1;
    }
    link_stack.top = base;
}

// The variable register of argument i, outside the globals.
VarRegister *var_of(BuiltinArgs *a, int i)
{
    // A negative register number means the argument has no usable variable, and callers must test
    // for null.
    int r = arg_register(a, i);
    return r < 0 ? nullptr : &var_register_at(r);
}

// The start of the walks over a depth list: a working copy of argument 0
// and the depths of argument 1.  0 to go on; 1 (nothing to do) or -100.
int depth_walk_start(BuiltinArgs *a, FeatureNode **copy, const SymbolId **depths)
{
    // On a result other than 0 the caller must return it at once, because *copy and *depths may
    // not be set.
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (!na || own_count(nb) == 0)
        return 1;
    *copy = fs_node_copy(na);
    *depths = own_values(nb);
    return *copy ? 0 : BI_FATAL;
}

// Merges inputs 2 and up into one copy of argument 0 at the depths listed in argument 1, so each
// input meets the result of those before it. The last argument receives the copy.
std::int32_t merge_at_depths(BuiltinArgs *a, bool skip_empty)
{
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    if (!na || own_count(nb) == 0 || a->count < 1)
        return 1;
    FeatureNode *copy = fs_node_copy(na);
    if (!copy)
        return BI_FATAL;
    Walk w;
    for (int i = 2; i < a->n_in; ++i) {
        FeatureNode *x = arg_node(a, i);
        // Without skip_empty a single empty input ends the routine with nothing written. With it,
        // that input is passed over and the others are still merged.
        if (!has_subs_or_values(x)) {
            if (skip_empty)
                continue;
            return 1;
        }
        if (skip_empty && !holds_value(x))
            continue;
        merge_levels(&copy, 0, own_values(nb), x, w);
        if (!w.ok)
            return BI_FATAL;
    }
    return write_node(a, a->count - 1, copy, 0);
}

// Wraps nodes at the depth in argument 1 in as many levels as argument 2 says. The node of
// argument 0 itself is depth 1, so a smaller depth matches nothing and an unchanged copy is
// written.
std::int32_t insert_levels_routine(BuiltinArgs *a, bool by_attr)
{
    FeatureNode *na = arg_node(a, 0);
    int d, n;
    // The upper bounds are tested before the lower one: a count of 100 is quietly ignored, while a
    // count of 0 fails the sentence.
    if (!na || !number_arg(a, 1, &d) || !number_arg(a, 2, &n) || d >= 100 || n >= 100)
        return 1;
    if (n <= 0)
        return BI_FATAL;
    FeatureNode *copy = fs_node_copy(na);
    if (!copy)
        return BI_FATAL;
    Walk w;
    insert_levels(&copy, 1, d, n, by_attr ? arg_last_attr(a, 0) : (SymbolId)-1, w);
    if (!w.ok)
        return BI_FATAL;
    return write_node(a, a->count - 1, copy, 0);
}

// A chain of nested lists: position p is reached from A by descending p
// times through the nodes of the chain attribute.
struct Chain {
    SymbolId attr;
    FeatureNode *list;  // the list at the current position
    int pos;

    // The chain node of the current list, or none.
    FeatureNode *link() const { return fs_list_find(list, attr); }
};

// The two failures stay apart because callers answer them differently: no chain node in the list,
// or a chain node with nothing below it.
enum ChainStep { step_ok, step_no_link, step_no_sub };

// On failure the cursor does not move, so its list and position still describe the last place
// reached.
ChainStep descend(Chain &c)
{
    FeatureNode *l = c.link();
    if (!l)
        return step_no_link;
    if (!l->sub)
        return step_no_sub;
    c.list = l->sub;
    ++c.pos;
    return step_ok;
}

// Tests the patterns in inputs 3 and up against the current list. With exact, each attribute must
// be present and equal; otherwise a missing attribute passes and a present one has to overlap.
// With no patterns every position fits.
bool position_fits(BuiltinArgs *a, const Chain &c, bool exact)
{
    for (int i = 3; i < a->n_in; ++i) {
        SymbolId attr;
        FeatureNode *pattern = arg_node(a, i, &attr);
        FeatureNode *here = fs_list_find(c.list, attr);
        if (exact) {
            if (!here || feat_equal(here, pattern) != 1)
                return false;
        } else if (here && fs_node_overlaps(here, pattern) != 1) {
            return false;
        }
    }
    return true;
}

// Empties the outputs from index from on, leaving earlier ones as they were. It answers 1, since
// an unsuccessful search is not an error.
std::int32_t empty_outputs(BuiltinArgs *a, int from)
{
    for (int o = from; o < a->count; ++o)
        if (write_empty(a, o) != 1)
            return BI_FATAL;
    return 1;
}

// Reads the chain arguments; 0 when the routine is to empty every output.
int chain_start(BuiltinArgs *a, Chain &c, int *f, int *l)
{
    SymbolId attr;
    FeatureNode *na = arg_node(a, 0, &attr);
    // Positions lie in 1 to 999. Position 0 is the list of argument 0 itself, so a search looks at
    // least one level down.
    if (!na || !number_arg(a, 1, f) || !number_arg(a, 2, l) || *f < 1 || *f > 999 || *l < 1 ||
        *l > 999)
        return 0;
    c = Chain{attr, na, 0};
    return 1;
}

// Searches positions f to l for lists that fit the patterns, stopping at the first fit unless all
// is set. The first output receives the position or positions, and each later output the node its
// own last attribute names in the lists found.
std::int32_t chain_search(BuiltinArgs *a, bool all)
{
    if (a->n_in <= 2 || a->count < chain_outputs_min || a->count > chain_outputs_max)
        return BI_FATAL;
    Chain c;
    int f, l;
    if (!chain_start(a, c, &f, &l))
        return empty_outputs(a, a->n_in);
    // An empty range clears the position output only, unlike a failed search, which clears the
    // others too.
    if (l < f)
        return write_empty(a, a->n_in);
    while (c.pos < f) {
        ChainStep s = descend(c);
        if (s == step_no_link)
            return empty_outputs(a, a->n_in);
        // A chain node without a sub-list clears only the outputs after the position, so the
        // position output keeps what it had.
        if (s == step_no_sub)
            return empty_outputs(a, a->n_in + 1);
    }
    // With f and l both within 1 to 999 at most 999 positions are visited, so neither array can
    // overflow.
    SymbolId found[1000];
    FeatureNode *lists[1000];
    int k = 0;
    bool cut_short = false;
    for (;;) {
        if (position_fits(a, c, false)) {
            found[k] = (SymbolId)c.pos;
            lists[k++] = c.list;
            if (!all)
                break;
        }
        if (c.pos >= l)
            break;
        ChainStep s = descend(c);
        if (s == step_no_link)
            break;
        if (s == step_no_sub) {
            cut_short = true;
            break;
        }
    }
    // With all set, a chain node lacking a sub-list before l discards even the positions already
    // found.
    if (cut_short && (all || k == 0))
        return empty_outputs(a, a->n_in + 1);
    if (k == 0)
        return empty_outputs(a, a->n_in);
    // With f 1, l 4 and fits at 1 and 3, the full search writes {1, 3} and the single search
    // writes 1.
    int r = write_values(a, a->n_in, found, all ? k : 1);
    for (int o = a->n_in + 1; o < a->count && r == 1; ++o) {
        SymbolId attr = arg_last_attr(a, o);
        if (!all) {
            FeatureNode *n = fs_list_find(lists[0], attr);
            r = n ? write_node(a, o, n, 1) : write_empty(a, o);
            continue;
        }
        // Each output starts with no node and takes the union over the fitting lists; lists
        // without the attribute add nothing.
        FeatureNode *u = nullptr;
        for (int i = 0; i < k; ++i) {
            FeatureNode *n = fs_list_find(lists[i], attr);
            if (!n)
                continue;
            u = fs_node_union(u, n);
            if (pool_error == -100)
                return BI_FATAL;
        }
        r = write_node(a, o, u, 0);
    }
    return r;
}

}  // namespace

// Copies the structure of one variable into that of another. An argument without a register is a
// plain failure, but a register with item_b at -1 or no structure fails the sentence.
std::int32_t bi_feat_copy_struct(BuiltinArgs *a)
{
    if (a->count != 2)
        return BI_FATAL;
    VarRegister *src = var_of(a, 0), *dst = var_of(a, 1);
    if (!src || !dst)
        return BI_FALSE;
    if (src->item_b == -1 || dst->item_b == -1 || !src->fs || !dst->fs)
        return BI_FATAL;
    return fs_copy(dst->fs, src->fs) == 1 ? 1 : BI_FATAL;
}

// Replaces an attribute by its sub-nodes, each put into the structure under its own attribute. The
// optional second argument is a level counter, written back one lower, or as 0 if there was
// nothing to lift.
std::int32_t bi_feat_lift_sub_attrs(BuiltinArgs *a)
{
    SymbolId last;
    FeatureNode *na = arg_node(a, 0, &last);
    if (!has_subs_or_values(na))
        return BI_FALSE;
    FeatureStruct *fs = arg_struct(a, 0);
    if (!fs)
        return BI_FATAL;
    bool had_subs = na->sub != nullptr;
    fs_delete(fs, last);
    for (FeatureNode *s = na->sub; s; s = s->next)
        if (fs_put_node(s->attr, s, fs, 1) != 1)
            return BI_FATAL;
    if (a->count < 2)
        return BI_TRUE;
    if (!had_subs)
        return write_number(a, 1, 0);
    // The lift is already done here, so BI_FALSE for a missing or too large counter does not mean
    // the structure is unchanged.
    SymbolId v = first_value(arg_node(a, 1));
    if (v < 0 || v >= 1000)
        return BI_FALSE;
    return write_number(a, 1, v - 1);
}

// Hangs the inputs that have content, in argument order, under one new node named by the first
// output's attribute. A second output is read as a counter and written back plus one, the opposite
// of what bi_feat_lift_sub_attrs does.
std::int32_t bi_feat_bundle(BuiltinArgs *a)
{
    int outputs = a->count - a->n_in;
    if (outputs < 1 || outputs > 2 || a->n_in >= 100)
        return BI_FALSE;
    FeatureNode *first = nullptr, **end = &first;
    for (int i = 0; i < a->n_in; ++i) {
        FeatureNode *n = arg_node(a, i);
        if (!has_subs_or_values(n))
            continue;
        // A new head node is needed for each input: linking the input itself through next would
        // alter the list it belongs to.
        FeatureNode *c = shallow(n, n->sub);
        if (!c)
            return BI_FATAL;
        *end = c;
        end = &c->next;
    }
    FeatureNode *bundle = valueless(arg_last_attr(a, a->n_in), first);
    if (!bundle || write_node(a, a->n_in, bundle, 1) != 1)
        return BI_FATAL;
    if (outputs == 1)
        return BI_TRUE;
    SymbolId v = first_value(arg_node(a, a->n_in + 1));
    // The limit keeps the raised counter at 999 or less, which bi_feat_lift_sub_attrs still
    // accepts.
    if (v < 0 || v >= 999)
        return BI_FALSE;
    return write_number(a, a->n_in + 1, v + 1);
}

// Puts argument 0 as many levels below the output's node as argument 1 says.
std::int32_t bi_feat_nest(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 3)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    SymbolId n = first_value(arg_node(a, 1));
    if (!holds_value(na) || n < 0 || n >= 100)
        return BI_FALSE;
    if (n == 0)
        return write_node(a, 2, na, 1);
    // For n = 3 the shallow node is wrapped twice and then put under the output's attribute, which
    // leaves the values three levels below the top. For n = 1 the loop does not run.
    FeatureNode *level = shallow(na, na->sub);
    for (int i = 1; i < n && level; ++i)
        level = valueless(na->attr, level);
    FeatureNode *top = level ? valueless(arg_last_attr(a, 2), level) : nullptr;
    if (!top)
        return BI_FATAL;
    return write_node(a, 2, top, 1);
}

// Writes the deepest level with values, the node itself being 1, or 0 when it holds no value.
std::int32_t bi_feat_depth(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FALSE;
    if (VALUE_POOL_CELLS - value_pool.fill <= 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0);
    Walk w;
    int depth = holds_value(na) ? deepest_valued(na, 1, w) : 0;
    if (!w.ok)
        return BI_FATAL;
    return write_number(a, 1, depth);
}

std::int32_t bi_feat_drop_empty_levels(BuiltinArgs *a)
{
    if (a->count <= a->n_in)
        return BI_TRUE;
    FeatureNode *na = arg_node(a, 0);
    int d1, d2;
    if (!na || !number_arg(a, 1, &d1) || !number_arg(a, 2, &d2))
        return BI_TRUE;
    // A bound below 1 fails the sentence, whereas a reversed range just leaves the output alone.
    if (d1 <= 0 || d2 <= 0)
        return BI_FATAL;
    if (d2 < d1)
        return BI_TRUE;
    FeatureNode *copy = fs_node_copy(na);
    if (!copy)
        return BI_FATAL;
    Walk w;
    // The walk starts at the sub-list as depth 2, so the top node stays even when d1 is 1 and it
    // has no values.
    drop_levels(&copy->sub, 2, d1, d2, w);
    if (!w.ok)
        return BI_FATAL;
    return write_node(a, a->count - 1, copy, 0);
}

std::int32_t bi_feat_merge_at_depths(BuiltinArgs *a) { return merge_at_depths(a, false); }
std::int32_t bi_feat_merge_at_depths_set(BuiltinArgs *a) { return merge_at_depths(a, true); }
std::int32_t bi_feat_insert_levels(BuiltinArgs *a) { return insert_levels_routine(a, false); }
std::int32_t bi_feat_insert_levels_attr(BuiltinArgs *a) { return insert_levels_routine(a, true); }

// For each attribute in inputs 2 and up, removes its nodes at the listed depths and writes their
// values. With 4 inputs there must be 7 arguments: the changed copy goes to 4, the values of
// inputs 2 and 3 to 5 and 6.
std::int32_t bi_feat_extract_at_depths(BuiltinArgs *a)
{
    if (a->n_in < 3 || a->count != 2 * a->n_in - 1)
        return BI_TRUE;
    FeatureNode *copy;
    const SymbolId *depths;
    if (int r = depth_walk_start(a, &copy, &depths); r != 0)
        return r;
    bool any = false;
    Walk w;
    for (int i = 2; i < a->n_in; ++i) {
        FeatureNode *x = arg_node(a, i);
        if (!x || !sym_valid(x->attr))
            continue;
        Collected out;
        bool found = false;
        // The walk starts at the copy itself as depth 0, so a listed 0 can replace the top node.
        // Later inputs work on what earlier ones left.
        extract_levels(&copy, 0, depths, x->attr, out, found, w);
        if (!w.ok || out.full)
            return BI_FATAL;
        any = any || found;
        if (write_values(a, i + a->n_in - 1, out.v, out.n) != 1)
            return BI_FATAL;
    }
    if (!any)
        return BI_TRUE;
    return write_node(a, a->n_in, copy, 0);
}

std::int32_t bi_feat_chain_find(BuiltinArgs *a) { return chain_search(a, false); }
std::int32_t bi_feat_chain_find_all(BuiltinArgs *a) { return chain_search(a, true); }

// Finds the first position in f to l that equals the patterns and removes that level from a copy
// of the chain. The outputs are the position, the shortened copy, then nodes read from the list
// found.
std::int32_t bi_feat_chain_excise(BuiltinArgs *a)
{
    if (a->n_in <= 2 || a->count < chain_outputs_min || a->count > chain_outputs_max)
        return BI_FATAL;
    Chain c;
    int f, l;
    if (!chain_start(a, c, &f, &l) || !holds_value(arg_node(a, 0)) || l < f)
        return BI_TRUE;
    while (c.pos < f) {
        ChainStep s = descend(c);
        if (s == step_no_link)
            return BI_TRUE;
        // Here a chain node without a sub-list fails the sentence, where the search routines
        // merely empty outputs.
        if (s == step_no_sub)
            return BI_FATAL;
    }
    int p = -1;
    for (;;) {
        if (position_fits(a, c, true)) {
            p = c.pos;
            break;
        }
        if (c.pos >= l)
            break;
        ChainStep s = descend(c);
        if (s == step_no_link)
            break;
        if (s == step_no_sub)
            return BI_FATAL;
    }
    if (p < 0)
        return BI_TRUE;
    int r = write_number(a, a->n_in, p);
    // The output at n_in + 1 is left for the copy, so the nodes start at n_in + 2. They come from
    // the original chain, not the shortened one.
    for (int o = a->n_in + 2; o < a->count && r == 1; ++o) {
        FeatureNode *n = fs_list_find(c.list, arg_last_attr(a, o));
        r = n ? write_node(a, o, n, 1) : write_empty(a, o);
    }
    if (r != 1 || a->count <= a->n_in + 1)
        return r;
    FeatureNode *copy = fs_node_copy(arg_node(a, 0));
    if (!copy)
        return BI_FATAL;
    // In the copy, the chain node of position p - 1 leads past position p.
    Chain cc{c.attr, copy, 0};
    // Since f is at least 1, p is too, and position p - 1 exists; for p = 1 the loop does not run.
    while (cc.pos < p - 1 && descend(cc) == step_ok) {
    }
    FeatureNode *before = cc.link();
    if (cc.pos == p - 1 && before) {
        // With p = 2, the chain node at position 1 is given the list of position 3 in place of
        // that of position 2. If position 2 has no chain node, the chain ends there.
        FeatureNode *at = fs_list_find(before->sub, c.attr);
        before->sub = at ? at->sub : nullptr;
    }
    return write_node(a, a->n_in + 1, copy, 0);
}

// Splits a node into its first element and the remainder, both under the node's own attribute.
std::int32_t bi_feat_split_first(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 3)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    if (!na)
        return BI_FALSE;
    FeatureNode *first, *rest;
    int n = own_count(na);
    // Own values are split before sub-nodes are considered: {1, 2, 3} gives {1} and {2, 3}, and
    // any sub-nodes go with the remainder.
    if (n > 0) {
        if (n - 1 > 997)
            return BI_FATAL;
        first = new_value_node(na->attr, na->values, 1);
        rest = first ? new_value_node(na->attr, na->values + 1, n - 1) : nullptr;
        if (rest)
            rest->sub = na->sub;
    } else {
        if (!na->sub)
            return BI_FALSE;
        // Without values the first sub-node is the element. It needs a new head node so that its
        // siblings do not follow it; the remainder can start directly at the next sibling.
        FeatureNode *sub = shallow(na->sub, na->sub->sub);
        first = sub ? valueless(na->attr, sub) : nullptr;
        rest = first ? valueless(na->attr, na->sub->next) : nullptr;
    }
    if (!first || !rest)
        return BI_FATAL;
    int r = write_node(a, 1, first, 1);
    return r == 1 ? write_node(a, 2, rest, 1) : r;
}

// Moves the values named by inputs 2 and up out of a copy of argument 0. The copy goes to output
// n_in and the values taken for input i to i + n_in - 1.
std::int32_t bi_feat_take_values_at_depths(BuiltinArgs *a)
{
    if (a->n_in <= 2)
        return BI_TRUE;
    FeatureNode *copy;
    const SymbolId *depths;
    if (int r = depth_walk_start(a, &copy, &depths); r != 0)
        return r;
    bool matched = false;
    Walk w;
    for (int i = 2; i < a->n_in; ++i) {
        FeatureNode *x = arg_node(a, i);
        if (!x || !sym_valid(x->attr))
            return BI_TRUE;
        if (own_count(x) == 0)
            continue;
        Collected out;
        // Starts below the top node at depth 1, so the top node never loses values, unlike in
        // bi_feat_extract_at_depths.
        take_levels(&copy->sub, 1, depths, x, out, matched, w);
        if (!w.ok || out.full)
            return BI_FATAL;
        if (write_values(a, i + a->n_in - 1, out.v, out.n) != 1)
            return BI_FATAL;
    }
    if (!matched)
        return BI_TRUE;
    return write_node(a, a->n_in, copy, 0);
}

// The values of both arguments name attributes: the first is looked up in argument 0's structure
// and its node is stored under the second in argument 1's. Nothing to copy still counts as
// success.
std::int32_t bi_feat_copy_named_attr(BuiltinArgs *a)
{
    SymbolId x = first_value(arg_node(a, 0)), y = first_value(arg_node(a, 1));
    if (x < 0 || y < 0)
        return BI_FALSE;
    FeatureStruct *from = arg_struct(a, 0), *to = arg_struct(a, 1);
    FeatureNode *n = from ? fs_get(from, x) : nullptr;
    if (!n)
        return BI_TRUE;
    return to && fs_put_node(y, n, to, 1) == 1 ? 1 : BI_FATAL;
}

std::int32_t bi_feat_clear_structs(BuiltinArgs *a)
{
    for (int i = 0; i < a->n_in; ++i) {
        int r = a->raw[i][0];
        // Constants and numbers beyond the variable registers have no structure to clear, and the
        // second test also keeps the index inside the table.
        if (r == RULE_CONST_KIND || r >= VAR_REGISTERS)
            continue;
        if (var_registers[r].item_b != -1 && var_registers[r].fs)
            fs_clear(var_registers[r].fs);
    }
    return BI_TRUE;
}

// Lists the attributes of the sub-nodes that hold a value, in list order. A repeated attribute is
// listed again, since add does not look for duplicates.
std::int32_t bi_feat_list_attrs(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0);
    Collected out;
    for (const FeatureNode *s = na ? na->sub : nullptr; s; s = s->next)
        if (holds_value(s))
            out.add(s->attr);
    if (out.full)
        return BI_FATAL;
    return write_values(a, 1, out.v, out.n);
}

// Follows a path whose steps are the values of inputs 1 and up: with values A and B it reads B
// under A in argument 0's structure. The outputs all get the node found, or are emptied.
std::int32_t bi_feat_get_indirect(BuiltinArgs *a)
{
    if (a->count <= a->n_in)
        return BI_FALSE;
    // Every step is checked before any output is touched, so BI_FALSE here leaves the outputs
    // unchanged.
    for (int i = 1; i < a->n_in; ++i)
        if (first_value(arg_node(a, i)) < 0)
            return BI_FALSE;
    FeatureStruct *fs = arg_struct(a, 0);
    FeatureNode *n = nullptr;
    if (fs && a->n_in > 1) {
        n = fs_get(fs, first_value(arg_node(a, 1)));
        for (int i = 2; i < a->n_in && n; ++i)
            n = fs_list_find(n->sub, first_value(arg_node(a, i)));
    }
    for (int o = a->n_in; o < a->count; ++o) {
        int r = n ? write_node(a, o, n, 1) : write_empty(a, o);
        if (r != 1)
            return r;
    }
    return BI_TRUE;
}

// Builds a sub-node named by the value of argument 0 from the remaining inputs, and puts it into
// the output's node in place of an earlier one of that name.
std::int32_t bi_feat_add_sub(BuiltinArgs *a)
{
    if (a->count != a->n_in + 1 || a->n_in >= 100)
        return BI_FALSE;
    SymbolId name = first_value(arg_node(a, 0));
    if (name < 0)
        return BI_FALSE;
    FeatureNode *first = nullptr;
    for (int i = 1; i < a->n_in; ++i) {
        FeatureNode *x = arg_node(a, i);
        if (!has_subs_or_values(x))
            continue;
        // The copies are made before the old sub-node is deleted, so an input may lie inside the
        // very sub-node being replaced.
        FeatureNode *c = fs_node_copy(x);
        if (!c)
            return BI_FATAL;
        // The later inputs come first.
        c->next = first;
        first = c;
    }
    FeatureNode *fresh = valueless(name, first);
    if (!fresh)
        return BI_FATAL;
    FeatureNode *target = arg_node(a, a->n_in);
    if (target) {
        // An existing output node is changed in place: the delete first keeps the name from
        // occurring twice, then the new sub-node goes to the front.
        fs_sublist_delete(target, name);
        fresh->next = target->sub;
        target->sub = fresh;
        return BI_TRUE;
    }
    FeatureNode *top = valueless(arg_last_attr(a, a->n_in), fresh);
    if (!top)
        return BI_FATAL;
    return write_node(a, a->n_in, top, 0);
}
