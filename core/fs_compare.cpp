// The set algebra of nodes and the comparisons that rule conditions use.
#include "core/fsops.h"

namespace {

// Codes of the special pattern values, looked up once per symbol table.
struct SpecialIds {
    // The sym_table.generation the ids below were looked up under; they hold only while the two
    // are equal.
    int32_t generation;
    // An id is -1 when its name is not in the table; holds() refuses negative ids, so such a
    // special value matches no pattern.
    SymbolId any, some, nex, none, one, many;  // @A @X -NEX @N @U @M
};

SpecialIds special = {-1, -1, -1, -1, -1, -1, -1};

SymbolId lookup_or_none(const char *name)
{
    SymbolId id;
    return sym_lookup(name, &id) >= 0 ? id : -1;
}

const SpecialIds &specials()
{
    // Ids from another generation may stand for other symbols, so all six are looked up again
    // before any is used.
    if (special.generation != sym_table.generation) {
        special.any = lookup_or_none("@A");
        special.some = lookup_or_none("@X");
        special.nex = lookup_or_none("-NEX");
        special.none = lookup_or_none("@N");
        special.one = lookup_or_none("@U");
        special.many = lookup_or_none("@M");
        special.generation = sym_table.generation;
    }
    return special;
}

// Value lists end at the first negative id, so a list that starts with one counts as having no
// values.
inline bool has_own_values(const FeatureNode *n) { return n && n->values && n->values[0] >= 0; }

inline bool valued(const FeatureNode *n) { return fs_node_has_value(n) == 1; }

bool holds(const SymbolId *list, SymbolId v)
{
    if (v < 0)
        return false;
    for (; list && *list >= 0; list++)
        if (*list == v)
            return true;
    return false;
}

bool node_holds(const FeatureNode *n, SymbolId v) { return n && holds(n->values, v); }

// The valued sub-node of attr in n's sub-list, or none.
const FeatureNode *valued_sub(const FeatureNode *n, SymbolId attr)
{
    const FeatureNode *s = n ? fs_list_find(n->sub, attr) : nullptr;
    return valued(s) ? s : nullptr;
}

// tail points at the link to fill next. The next field of n is not cleared here, so the last node
// appended must already end the list.
void append(FeatureNode ***tail, FeatureNode *n)
{
    **tail = n;
    *tail = &n->next;
}

// The special-value test of a pattern with own values against an actual
// node that has a value: 1 or -1, or 0 when no special value decides.
int special_test(const FeatureNode *pattern, const FeatureNode *actual)
{
    const SpecialIds &s = specials();
    if (node_holds(pattern, s.nex) || node_holds(pattern, s.some))
        return 1;
    if (node_holds(pattern, s.none))
        return -1;
    if (node_holds(pattern, s.one))
        return own_count(actual) == 1 ? 1 : -1;
    if (node_holds(pattern, s.many))
        return own_count(actual) >= 2 ? 1 : -1;
    return 0;
}

// negs lists argument positions counted from 1 and ends at a negative entry; a null list negates
// nothing.
bool negated(const SymbolId *negs, int k)
{
    for (; negs && *negs >= 0; negs++)
        if (*negs == k)
            return true;
    return false;
}

}  // namespace

// Builds a new node from both operands, with a's values first and then those b adds: 1,2 and 2,3
// give 1,2,3. An operand without a value counts as absent. Null means either that neither has a
// value, with pool_error 0, or that the pool failed, with pool_error -100.
FeatureNode *fs_node_union(const FeatureNode *a, const FeatureNode *b)
{
    pool_error = 0;
    if (!valued(a))
        a = nullptr;
    if (!valued(b))
        b = nullptr;
    if (!a && !b)
        return nullptr;
    if (!a || !b)
        return fs_node_copy(a ? a : b);
    FeatureNode *u = fs_node_make(a->attr, nullptr);
    if (!u) {
        pool_error = -100;
        return nullptr;
    }
    // The value list is finished before the sub-node loops start, since their recursive calls
    // begin lists of their own.
    if (has_own_values(a) || has_own_values(b)) {
        ValueWriter w;
        vp_begin(&w);
        for (const SymbolId *v = a->values; v && *v >= 0; v++)
            if (vp_add(&w, *v) < 0)
                return pool_error = -100, nullptr;
        for (const SymbolId *v = b->values; v && *v >= 0; v++)
            if (!holds(a->values, *v) && vp_add(&w, *v) < 0)
                return pool_error = -100, nullptr;
        if (!(u->values = vp_end(&w)))
            return pool_error = -100, nullptr;
        u->pooled = 1;
    }
    FeatureNode **tail = &u->sub;
    for (const FeatureNode *s = a->sub; s; s = s->next) {
        if (!valued(s))
            continue;
        // s has a value, so this union cannot come out empty and a null result can only be a
        // failure.
        FeatureNode *r = fs_node_union(s, fs_list_find(b->sub, s->attr));
        if (!r)
            return pool_error = -100, nullptr;
        append(&tail, r);
    }
    for (const FeatureNode *t = b->sub; t; t = t->next) {
        // Attributes valued on both sides were merged in the loop above; adding them here would
        // put the same attribute in the list twice.
        if (!valued(t) || valued_sub(a, t->attr))
            continue;
        FeatureNode *r = fs_node_copy(t);
        if (!r)
            return pool_error = -100, nullptr;
        append(&tail, r);
    }
    return u;
}

// Keeps what both nodes share, level by level, in a's order: 1,2,3 and 2,3,4 give 2,3. An empty
// result is null with pool_error 0, so callers must read pool_error to tell it from a failure.
FeatureNode *fs_node_intersect(const FeatureNode *a, const FeatureNode *b)
{
    pool_error = 0;
    if (!a || !b)
        return nullptr;
    FeatureNode *x = fs_node_make(a->attr, nullptr);
    if (!x) {
        pool_error = -100;
        return nullptr;
    }
    ValueWriter w;
    vp_begin(&w);
    for (const SymbolId *v = a->values; v && *v >= 0; v++)
        if (holds(b->values, *v) && vp_add(&w, *v) < 0)
            return pool_error = -100, nullptr;
    // When nothing was shared the writer is left unfinished and values stays null, rather than
    // pointing at an empty list.
    if (w.pos > w.start && !(x->values = vp_end(&w)))
        return pool_error = -100, nullptr;
    x->pooled = x->values != nullptr;
    FeatureNode **tail = &x->sub;
    for (const FeatureNode *s = a->sub; s; s = s->next) {
        const FeatureNode *t = valued(s) ? valued_sub(b, s->attr) : nullptr;
        if (!t)
            continue;
        FeatureNode *r = fs_node_intersect(s, t);
        // Null is also the normal answer for sub-nodes that share nothing, so only pool_error
        // stops the work. Each call resets it on entry, hence the check right after the call.
        if (pool_error == -100)
            return nullptr;
        if (valued(r))
            append(&tail, r);
    }
    if (!x->values && !x->sub)
        return nullptr;
    return x;
}

// Keeps what a has and b lacks: 1,2,3 without 2 gives 1,3. A node left with neither values nor
// sub-nodes becomes null, with pool_error telling that from a failure as in the intersection.
FeatureNode *fs_node_difference(const FeatureNode *a, const FeatureNode *b)
{
    pool_error = 0;
    if (!a)
        return nullptr;
    if (!b)
        return fs_node_copy(a);
    FeatureNode *d = fs_node_make(a->attr, nullptr);
    if (!d) {
        pool_error = -100;
        return nullptr;
    }
    ValueWriter w;
    vp_begin(&w);
    for (const SymbolId *v = a->values; v && *v >= 0; v++)
        if (!holds(b->values, *v) && vp_add(&w, *v) < 0)
            return pool_error = -100, nullptr;
    if (w.pos > w.start && !(d->values = vp_end(&w)))
        return pool_error = -100, nullptr;
    d->pooled = d->values != nullptr;
    FeatureNode **tail = &d->sub;
    for (const FeatureNode *s = a->sub; s; s = s->next) {
        // With no counterpart in b the recursive call gets null and copies s whole, without the
        // value test that the union applies to sub-nodes.
        FeatureNode *r = fs_node_difference(s, fs_list_find(b->sub, s->attr));
        if (!r && pool_error == -100)
            return nullptr;
        if (r)
            append(&tail, r);
    }
    if (!d->values && !d->sub)
        return nullptr;
    return d;
}

// Tests whether small is contained in big; extra values in big do no harm. Big 1,2,3 contains 1,3
// but not 1,4. A null small is contained in anything, even in a null big.
int fs_node_subsumes(const FeatureNode *big, const FeatureNode *small)
{
    if (!small)
        return 1;
    if (!big)
        return -1;
    if (has_own_values(small)) {
        if (!has_own_values(big))
            return -1;
        for (const SymbolId *v = small->values; *v >= 0; v++)
            if (!holds(big->values, *v))
                return -1;
    }
    if (!small->sub)
        return 1;
    if (!big->sub)
        return -1;
    // Each sub-node of small needs a node of the same attribute in big, even when it has no values
    // itself, because a null big fails against any node.
    for (const FeatureNode *s = small->sub; s; s = s->next)
        if (fs_node_subsumes(fs_list_find(big->sub, s->attr), s) != 1)
            return -1;
    return 1;
}

// One shared value at any depth is enough, but it must sit under the same attributes on both
// sides: a value of a itself is not sought in b's sub-nodes.
int fs_node_overlaps(const FeatureNode *a, const FeatureNode *b)
{
    if (!a || !b)
        return -1;
    for (const SymbolId *v = a->values; v && *v >= 0; v++)
        if (holds(b->values, *v))
            return 1;
    for (const FeatureNode *s = a->sub; s; s = s->next) {
        if (!valued(s))
            continue;
        const FeatureNode *t = valued_sub(b, s->attr);
        if (t && fs_node_overlaps(s, t) == 1)
            return 1;
    }
    return -1;
}

int fs_get_overlaps(const FeatureStruct *fs, const FeatureNode *node)
{
    if (!node)
        return -1;
    const FeatureNode *own = fs_get(fs, node->attr);
    return own ? fs_node_overlaps(own, node) : -1;
}

int fs_value_agrees(const FeatureNode *pattern, const FeatureNode *actual)
{
    // A missing pattern and @A agree with anything, so they are settled before actual is looked
    // at.
    if (!pattern || node_holds(pattern, specials().any))
        return 1;
    // Past this return actual is known to have a value, which special_test relies on: it answers
    // -1 for @N without checking.
    if (!valued(actual))
        return node_holds(pattern, specials().none) ? 1 : -1;
    if (has_own_values(pattern)) {
        int r = special_test(pattern, actual);
        if (r != 0)
            return r;
    }
    return fs_node_overlaps(pattern, actual);
}

// Tells whether a has something b lacks: 1,2 against 1,3 gives 1 because of the 2, while 1 against
// 1,3 gives -1. Two null nodes give 1.
int fs_node_exceeds(const FeatureNode *a, const FeatureNode *b)
{
    if (!a)
        return b ? -1 : 1;
    if (!b)
        return 1;
    for (const SymbolId *v = a->values; v && *v >= 0; v++)
        if (!b->values || !holds(b->values, *v))
            return 1;
    // A sub-node with neither values nor sub-nodes is skipped; compared with a missing counterpart
    // it would otherwise count as an excess.
    for (const FeatureNode *s = a->sub; s; s = s->next)
        if ((has_own_values(s) || s->sub) && fs_node_exceeds(s, fs_list_find(b->sub, s->attr)) == 1)
            return 1;
    return -1;
}

// patterns and attrs run in parallel, count entries each. A null pattern asks nothing, but any
// other pattern needs a node in fs, so an absent attribute fails.
int fs_args_subsumed(FeatureNode *const *patterns, const FeatureStruct *fs, int count,
                     const SymbolId *attrs)
{
    for (int i = 0; i < count; i++) {
        if (!patterns[i])
            continue;
        const FeatureNode *own = fs_get(fs, attrs[i]);
        if (!own || fs_node_subsumes(own, patterns[i]) != 1)
            return -1;
    }
    return 1;
}

int fs_args_agree(FeatureNode *const *patterns, const FeatureStruct *fs, int count,
                  const SymbolId *attrs, const SymbolId *negs)
{
    for (int i = 0; i < count; i++) {
        // Positions in negs count from 1 and i from 0, so an entry of 2 negates patterns[1].
        bool neg = negated(negs, i + 1);
        const FeatureNode *pattern = patterns[i];
        if (!pattern) {
            if (!neg)
                return -1;
            continue;
        }
        if (node_holds(pattern, specials().any))
            return 1;
        const FeatureNode *actual = fs_get(fs, attrs[i]);
        bool test;
        if (!valued(actual)) {
            test = node_holds(pattern, specials().none);
        } else {
            // A nonzero answer from the special values is final; only 0 leaves the decision to the
            // overlap of ordinary values and sub-nodes.
            int r = has_own_values(pattern) ? special_test(pattern, actual) : 0;
            test = r != 0 ? r == 1 : fs_node_overlaps(actual, pattern) == 1;
        }
        // A plain argument fails when its test is false, a negated one when its test is true; both
        // cases are test equal to neg.
        if (test == neg)
            return -1;
    }
    return 1;
}

// Like fs_args_agree in its use of negs, but each test is equality and special values are compared
// as ordinary ones. A null pattern or a valueless actual makes the test false, which passes only
// at a negated position.
int fs_args_compare(FeatureNode *const *patterns, const FeatureStruct *fs, int count,
                    const SymbolId *attrs, const SymbolId *negs)
{
    for (int i = 0; i < count; i++) {
        const FeatureNode *actual = fs_get(fs, attrs[i]);
        bool test = patterns[i] && valued(actual) && feat_equal(actual, patterns[i]) != -1;
        if (test == negated(negs, i + 1))
            return -1;
    }
    return 1;
}

// Repeated values are counted each time; null nodes and null lists give 0.
int own_count(const FeatureNode *n)
{
    int k = 0;
    if (n && n->values)
        while (n->values[k] >= 0)
            ++k;
    return k;
}

namespace {

// Every own value of a is among b's own values.
bool own_values_within(const FeatureNode *a, const FeatureNode *b)
{
    for (const SymbolId *v = a->values; v && *v >= 0; v++) {
        const SymbolId *w = b->values;
        while (w && *w >= 0 && *w != *v)
            w++;
        if (!w || *w < 0)
            return false;
    }
    return true;
}

// Unlike valued_sub, this also returns a sub-node that has no value.
FeatureNode *sub_of(const FeatureNode *n, SymbolId attr)
{
    return n ? fs_list_find(n->sub, attr) : nullptr;
}

// Every sub-node of a is matched in b: a valued one by a valued sub-node of
// the same attribute, a valueless one by no valued sub-node.
bool subs_matched(const FeatureNode *a, const FeatureNode *b)
{
    for (const FeatureNode *s = a ? a->sub : nullptr; s; s = s->next)
        if ((fs_node_has_value(s) == 1) != (fs_node_has_value(sub_of(b, s->attr)) == 1))
            return false;
    return true;
}

}  // namespace

// Compares values as sets of equal count, so 1,2 equals 2,1, and then the sub-nodes recursively. A
// null node equals one without values or sub-nodes.
int feat_equal(const FeatureNode *x, const FeatureNode *y)
{
    int nx = own_count(x);
    int ny = own_count(y);
    // Both directions are needed because of repeats: 1,1 and 1,2 have equal counts and the first
    // lies within the second, but not the reverse. The nx > 0 test also keeps null nodes out of
    // own_values_within.
    if (nx != ny || (nx > 0 && (!own_values_within(y, x) || !own_values_within(x, y))))
        return -1;
    if ((!x || !x->sub) && (!y || !y->sub))
        return 1;
    // One direction would miss a valued sub-node that only the other side has.
    if (!subs_matched(y, x) || !subs_matched(x, y))
        return -1;
    // Walking y's list alone is enough, as the valued sub-nodes of both sides are known to pair up
    // by now.
    for (const FeatureNode *s = y ? y->sub : nullptr; s; s = s->next)
        if (fs_node_has_value(s) == 1 && feat_equal(sub_of(x, s->attr), s) != 1)
            return -1;
    return 1;
}
