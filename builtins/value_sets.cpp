// Value-set routines.
#include "builtins/value_sets.h"

#include "engine/fsops.h"

namespace {

int own_count(const FeatureNode *n)
{
    int c = 0;
    for (const SymbolId *v = n ? n->values : nullptr; v && *v >= 0; v++)
        c++;
    return c;
}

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

FeatureNode *sub_of(const FeatureNode *n, SymbolId attr) { return n ? fs_list_find(n->sub, attr) : nullptr; }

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

int feat_equal(const FeatureNode *x, const FeatureNode *y)
{
    int nx = own_count(x);
    int ny = own_count(y);
    if (nx != ny || (nx > 0 && (!own_values_within(y, x) || !own_values_within(x, y))))
        return -1;
    if ((!x || !x->sub) && (!y || !y->sub))
        return 1;
    if (!subs_matched(y, x) || !subs_matched(x, y))
        return -1;
    for (const FeatureNode *s = y ? y->sub : nullptr; s; s = s->next)
        if (fs_node_has_value(s) == 1 && feat_equal(sub_of(x, s->attr), s) != 1)
            return -1;
    return 1;
}
