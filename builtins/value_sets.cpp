// Value-set routines.
#include "builtins/value_sets.h"

#include "core/fsops.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"

#include <cstring>

namespace {

// Exists and has a sub-node or an own value: the intersection's test.
bool has_content(const FeatureNode *n) { return n && (n->sub || own_count(n) > 0); }

// Stops at the negative end mark and takes a null list as no match. Sub-nodes are not searched.
bool own_has(const FeatureNode *n, SymbolId v)
{
    for (const SymbolId *p = own_values(n); p && *p >= 0; ++p)
        if (*p == v)
            return true;
    return false;
}

// How an operand stands to the operator values of slot 207.
bool is_at_n(const FeatureNode *n) { return vocab.at_N >= 0 && own_has(n, vocab.at_N); }
bool is_at_x(const FeatureNode *n) { return vocab.at_X >= 0 && own_has(n, vocab.at_X); }
// Three cases count as empty: no node, a node without own values (even if it has sub-nodes), and a
// node whose first value is at_N. Only the first value is compared here, whereas is_at_n searches
// the whole list.
bool is_empty_operand(const FeatureNode *n)
{
    return !n || own_count(n) == 0 || (vocab.at_N >= 0 && first_value(n) == vocab.at_N);
}

// Common ending for set operations that write their result. pool_error is tested before the result
// is used, so a failed operation ends the call as fatal and nothing is written. The last argument
// is 0 for a computed result; calls that pass on an argument's own node use 1.
std::int32_t store_algebra(BuiltinArgs *a, int o, FeatureNode *result)
{
    if (pool_error == -100)
        return BI_FATAL;
    return write_node(a, o, result, 0);
}

// The rule node the conditions are being tried on, and the section.
const MatchEntry *match_top_entry()
{
    // top is one past the newest entry: with base 3 and top 5 the entry is stack[4]. When top
    // equals base there is no entry to report.
    return match_state.top > match_state.base ? &match_state.stack[match_state.top - 1] : nullptr;
}

// Interns the name and writes its symbol to argument 0. A null name is a success that leaves the
// argument as it was, while a failed intern or a full value pool is fatal.
std::int32_t write_name_value(BuiltinArgs *a, const char *name)
{
    if (!name)
        return 1;
    SymbolId id;
    if (sym_intern(name, &id) < 0 || id < 0)
        return BI_FATAL;
    if (value_pool.fill >= VALUE_POOL_LAST)
        return BI_FATAL;
    return write_value(a, 0, id);
}

}  // namespace

// True when a holds everything that b holds, for own values and then for sub-nodes matched by
// attribute. With a = {p, q} and b = {p} it is true, with the two swapped false. An empty b is
// subsumed by anything, an empty a only subsumes an empty b.
std::int32_t bi_val_subsumes(BuiltinArgs *a)
{
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    bool av = holds_value(na), bv = holds_value(nb);
    if (!av)
        return bv ? BI_FALSE : BI_TRUE;
    if (!bv)
        return BI_TRUE;
    if (own_count(nb) > 0 && own_count(na) == 0)
        return BI_FALSE;
    for (const SymbolId *p = own_values(nb); p && *p >= 0; ++p)
        if (!own_has(na, *p))
            return BI_FALSE;
    // From here on na->sub is non-null whenever the loop below has a sub-node to look up. It also
    // means that b's having sub-nodes at all requires some on a's side, even if none of b's holds
    // a value.
    if (nb->sub && !na->sub)
        return BI_FALSE;
    for (const FeatureNode *s = nb->sub; s; s = s->next) {
        // A sub-node of b without a value demands nothing of a.
        if (!holds_value(s))
            continue;
        FeatureNode *t = fs_list_find(na->sub, s->attr);
        if (!holds_value(t) || fs_node_subsumes(t, s) != 1)
            return BI_FALSE;
    }
    return BI_TRUE;
}

// Without an argument beyond the two inputs this is a plain test for overlap and no result is
// built; with one, the intersection goes to argument 2.
std::int32_t bi_val_intersect(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    bool test = a->count == a->n_in;
    if (has_content(na) && has_content(nb)) {
        if (test)
            return fs_node_overlaps(na, nb) == 1 ? BI_TRUE : BI_FALSE;
        return store_algebra(a, 2, fs_node_intersect(na, nb));
    }
    // Reached when either side has no content. The test fails, but the writing form still stores
    // an empty output and returns what the write reports.
    if (test)
        return BI_FALSE;
    // An empty output is written as a new node without values.
    FeatureNode *empty = fs_node_make(arg_last_attr(a, 2), nullptr);
    if (!empty)
        return BI_FATAL;
    return write_node(a, 2, empty, 0);
}

std::int32_t bi_val_union(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    // The union is non-empty exactly when one side holds a value, so the test form needs no set
    // operation.
    if (a->count == a->n_in)
        return holds_value(na) || holds_value(nb) ? BI_TRUE : BI_FALSE;
    return store_algebra(a, a->n_in, fs_node_union(na, nb));
}

std::int32_t bi_val_all_set(BuiltinArgs *a)
{
    // Outputs are not examined, and a call without inputs is true.
    for (int i = 0; i < a->n_in; ++i)
        if (!holds_value(arg_node(a, i)))
            return BI_FALSE;
    return BI_TRUE;
}

// Input i to output i for each pair, in order, where the input holds a
// value: one call does what a call per pair would, without their dispatch.
std::int32_t bi_val_copy_if_set(BuiltinArgs *a)
{
    int n = a->n_in;
    // The outputs follow all the inputs: with two inputs the count must be 4, and input 0 goes to
    // argument 2, input 1 to argument 3.
    if (n < 1 || a->count != 2 * n)
        return BI_FALSE;
    for (int i = 0; i < n; ++i) {
        FeatureNode *node = arg_node(a, i);
        // An input without a value leaves its output untouched. A failed write is fatal at once,
        // and the pairs already copied stay copied.
        if (holds_value(node) && write_node(a, n + i, node, 1) != 1)
            return BI_FATAL;
    }
    return BI_TRUE;
}

std::int32_t bi_val_none_set(BuiltinArgs *a)
{
    for (int i = 0; i < a->n_in; ++i)
        if (holds_value(arg_node(a, i)))
            return BI_FALSE;
    return BI_TRUE;
}

std::int32_t bi_val_equal(BuiltinArgs *a)
{
    if (a->count < 2 || a->n_in < 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    bool av = holds_value(na), bv = holds_value(nb);
    // Two operands without values are equal, and one against none is unequal, so feat_equal is
    // only asked about nodes that both hold values.
    if (!av && !bv)
        return BI_TRUE;
    if (av != bv)
        return BI_FALSE;
    return feat_equal(na, nb);
}

std::int32_t bi_val_difference(BuiltinArgs *a)
{
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    bool test = a->count <= 2;
    bool av = holds_value(na);
    // With nothing to take away the result is a itself, so a's own node is passed on and no
    // difference is computed.
    if (!holds_value(nb)) {
        if (!av)
            return test ? -1 : write_empty(a, 2);
        return test ? 1 : write_node(a, 2, na, 1);
    }
    if (!av)
        return test ? -1 : write_empty(a, 2);
    FeatureNode *d = fs_node_difference(na, nb);
    if (pool_error == -100)
        return BI_FATAL;
    // A null node and a node with neither sub-nodes nor own values both mean that nothing of a is
    // left. For a = {p, q} and b = {q} the test is true because p remains.
    if (test)
        return d && (d->sub || own_count(d) > 0) ? BI_TRUE : BI_FALSE;
    return write_node(a, 2, d, 0);
}

std::int32_t bi_val_first_eq(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FALSE;
    SymbolId x = first_value(arg_node(a, 0)), y = first_value(arg_node(a, 1));
    // Only the first values count, so {p, q} and {p, r} match. The x >= 0 test keeps two operands
    // without a first value from matching on equal negative ids.
    return x >= 0 && x == y ? BI_TRUE : BI_FALSE;
}

std::int32_t bi_val_delete(BuiltinArgs *a)
{
    // Runs over count and not n_in, so paths given as outputs are deleted too. Arguments without a
    // structure are skipped.
    for (int i = 0; i < a->count; ++i)
        if (FeatureStruct *fs = arg_struct(a, i))
            fs_delete_path(fs, a->raw[i]);
    return BI_TRUE;
}

// Joins the names of two first values into one attribute name and reads that attribute from the
// structure of argument 2's variable: "ab" and "cd" fetch the attribute "abcd". The values go to
// argument 3.
std::int32_t bi_val_get_by_joined_name(BuiltinArgs *a)
{
    if (a->n_in != 3 || a->count != 4)
        return BI_FALSE;
    const char *x = plain_name(first_value(arg_node(a, 0)));
    const char *y = plain_name(first_value(arg_node(a, 1)));
    if (!x || !y)
        return BI_FALSE;
    // Holds 99 name bytes and the terminating zero: lengths 60 and 39 pass the test below, 60 and
    // 40 do not.
    char joined[100];
    // Names that do not fit the 99 bytes find nothing.
    if (std::strlen(x) + std::strlen(y) > 99)
        return BI_FALSE;
    std::strcpy(joined, x);
    std::strcat(joined, y);
    SymbolId attr = -1;
    if (sym_lookup(joined, &attr) < 0 || attr < 0)
        return BI_FALSE;
    int r = arg_register(a, 2);
    // An unbound variable is fatal, whereas a joined name that is no known symbol merely fails.
    if (r < 0 || var_registers[r].item_b == -1 || !var_registers[r].fs)
        return BI_FATAL;
    FeatureNode *n = fs_get(var_registers[r].fs, attr);
    return write_values(a, 3, own_values(n), own_count(n));
}

std::int32_t bi_val_choose_by_match(BuiltinArgs *a)
{
    if (a->n_in != 4 || a->count != 5)
        return BI_FALSE;
    FeatureNode *pattern = arg_node(a, 0), *actual = arg_node(a, 1);
    // A missing pattern or actual node counts as disagreement and selects argument 3. Only the own
    // values of the chosen node are written, not its sub-nodes.
    bool agrees = pattern && actual && fs_value_agrees(pattern, actual) == 1;
    FeatureNode *chosen = arg_node(a, agrees ? 2 : 3);
    return write_values(a, 4, own_values(chosen), own_count(chosen));
}

std::int32_t bi_val_get_attr_named(BuiltinArgs *a)
{
    if (a->count != 2 || a->n_in != 1)
        return BI_FALSE;
    SymbolId attr = first_value(arg_node(a, 0));
    if (attr < 0)
        return BI_FALSE;
    // The first value of argument 0 serves as the attribute id, and it is looked up in the
    // structure that argument 0 itself belongs to. If the attribute is absent the call succeeds
    // and leaves the output alone.
    FeatureStruct *fs = arg_struct(a, 0);
    FeatureNode *n = fs ? fs_get(fs, attr) : nullptr;
    if (!n)
        return BI_TRUE;
    return write_node(a, 1, n, 1);
}

std::int32_t bi_val_copy_or_default(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 3)
        return BI_FALSE;
    FeatureNode *nb = arg_node(a, 1);
    // Argument 1 takes precedence; argument 0 is the default when it holds no value.
    return write_node(a, 2, holds_value(nb) ? nb : arg_node(a, 0), 1);
}

std::int32_t bi_val_first_in(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 2)
        return BI_FALSE;
    SymbolId x = first_value(arg_node(a, 0));
    if (x < 0 || is_compound(x))
        return BI_FALSE;
    return own_has(arg_node(a, 1), x) ? BI_TRUE : BI_FALSE;
}

std::int32_t bi_val_count(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    // Sub-nodes alone are not enough: without an own value the call fails before any counting.
    if (own_count(na) == 0)
        return BI_FALSE;
    if (VALUE_POOL_CELLS - value_pool.fill <= 2)
        return BI_FATAL;
    int n = own_count(na);
    // Adds one for each sub-node that holds a value, however many it holds. Two own values and
    // three sub-nodes, one of them empty, give 4.
    for (const FeatureNode *s = na->sub; s; s = s->next)
        n += holds_value(s);
    return write_number(a, 1, n);
}

std::int32_t bi_val_set_default(BuiltinArgs *a)
{
    // The value tested is argument 1, but the default in argument 0 is written to argument 2.
    if (holds_value(arg_node(a, 1)))
        return BI_TRUE;
    return write_node(a, 2, arg_node(a, 0), 1);
}

std::int32_t bi_val_set_section_name(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 1)
        return BI_FALSE;
    const MatchEntry *e = match_top_entry();
    if (!e || !e->node || !e->node->sections)
        return BI_TRUE;
    const SectionEntry *s = e->node->sections;
    // The list ends with an entry whose section is null, and the walk stops there even if
    // section_index is larger. Such an index writes no name and still succeeds.
    for (int i = 0; i < e->section_index && s->section; ++i)
        ++s;
    if (!s->section)
        return BI_TRUE;
    return write_name_value(a, s->section->name);
}

std::int32_t bi_val_set_action_name(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 1)
        return BI_FALSE;
    RuleNode *node = match_top_node();
    if (!node)
        return BI_FALSE;
    // Only the first action supplies a name. A node without actions succeeds with nothing written,
    // while having no node at all fails.
    if (!node->actions || !node->actions[0])
        return BI_TRUE;
    return write_name_value(a, node->actions[0]->name);
}

std::int32_t bi_val_relate_ops(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    bool test = a->count == a->n_in;
    // at_A on either side settles the matter before the other operators are looked at.
    if (vocab.at_A >= 0 && (own_has(na, vocab.at_A) || own_has(nb, vocab.at_A)))
        return test ? 1 : write_value(a, 2, vocab.at_A);
    // The order of the cases decides mixed operands. at_N accepts an empty partner and at_X a
    // non-empty one: at_N against a missing node gives 1, at_X against {p} gives 1, and at_N
    // against {p} gives -1. Two ordinary operands are compared by overlap or intersected.
    int verdict;
    if (is_at_n(na))
        verdict = is_empty_operand(nb) ? 1 : -1;
    else if (is_at_n(nb))
        verdict = is_empty_operand(na) ? 1 : -1;
    else if (is_at_x(na))
        verdict = !is_empty_operand(nb) ? 1 : -1;
    else if (is_at_x(nb))
        verdict = !is_empty_operand(na) ? 1 : -1;
    else if (holds_value(na) && holds_value(nb))
        return test ? (fs_node_overlaps(na, nb) == 1 ? 1 : -1)
                    : store_algebra(a, 2, fs_node_intersect(na, nb));
    else
        verdict = -1;
    return test ? verdict : write_empty(a, 2);
}

std::int32_t bi_val_union_all(BuiltinArgs *a)
{
    if (a->n_in < 2 || a->count <= a->n_in)
        return BI_FALSE;
    FeatureNode *acc = arg_node(a, 0);
    for (int i = 1; i < a->n_in; ++i) {
        acc = fs_node_union(acc, arg_node(a, i));
        // Tested after each step, so a failed union is not fed into the next one.
        if (pool_error == -100)
            return BI_FATAL;
    }
    // If the unions handed back argument 0's own node, it is passed on as an existing node (1) and
    // not as a new result (0).
    return write_node(a, a->n_in, acc, acc == arg_node(a, 0) ? 1 : 0);
}

std::int32_t bi_val_is_single(BuiltinArgs *a)
{
    if (a->n_in != 1)
        return BI_FATAL;
    // Sub-nodes do not count: one own value is single even with sub-nodes below it.
    return own_count(arg_node(a, 0)) == 1 ? BI_TRUE : BI_FALSE;
}
