// Operations on feature structures and nodes: attribute paths, writing and
// deleting, copies and merges, the set algebra and comparisons that rule
// conditions use, the text form, and the decoding of dictionary field lists.
//
// A node "has a value" when its ValueList starts with a cell of 0 or more or
// a node of its sub-list has a value; copies, merges, the algebra and the
// comparisons treat a node without a value as absent, and storing one
// deletes the attribute.  Value lists are never changed once written: copies
// share lists of the ValuePool, merges write new ones at its top when they add
// values and keep a list they add none to.  Operations that build nodes clear
// pool_error first and set it to -100 on exhaustion.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/fstruct.h"
#include "core/limits.h"

// A rule argument of kind RULE_CONST_KIND (core/limits.h) stands for a
// constant node; a variable argument is {variable number, path length n,
// n big-endian SymbolIds}.

// Reading.  value is the variable's FeatureStruct, or the constant
// FeatureNode when arg is a constant.  Inline: the matcher and the routines
// follow paths more often than anything else.
inline int fs_path_length(const uint8_t *arg) { return arg[1]; }
inline SymbolId fs_path_attr(const uint8_t *arg, int k)
{
    return static_cast<SymbolId>(get_be16(arg + 2 + 2 * k));
}

inline FeatureNode *fs_get(const FeatureStruct *fs, SymbolId attr)
{
    if (!fs || attr < 0)
        return nullptr;
    FeatureNode *n = fs->heads[fs_bucket_of(attr)];
    while (n && n->attr != attr)
        n = n->next;
    return n;
}

inline FeatureNode *fs_list_find(FeatureNode *list, SymbolId attr)
{
    while (list && list->attr != attr)
        list = list->next;
    return list;
}

inline FeatureNode *fs_get_path(void *value, const uint8_t *arg, SymbolId *last_attr)
{
    if (!arg)
        return nullptr;
    if (arg[0] == RULE_CONST_KIND) {
        FeatureNode *node = static_cast<FeatureNode *>(value);
        if (node && last_attr)
            *last_attr = node->attr;
        return node;
    }
    if (!value)
        return nullptr;
    int n = fs_path_length(arg);
    if (n == 0) {
        if (last_attr)
            *last_attr = -1;
        return nullptr;
    }
    if (last_attr)
        *last_attr = fs_path_attr(arg, n - 1);
    FeatureNode *node = fs_get(static_cast<FeatureStruct *>(value), fs_path_attr(arg, 0));
    for (int k = 1; node && k < n; k++)
        node = fs_list_find(node->sub, fs_path_attr(arg, k));
    return node;
}
int rule_arg_last_attr(const uint8_t *arg);
// 1 when a node of sub-list of node has a value, else -1.
int fs_sub_has_value(const FeatureNode *node);
// 1 when node has a value, else -1 (none: -1).  Inline: most nodes asked
// have own values.
inline int fs_node_has_value(const FeatureNode *node)
{
    if (!node)
        return -1;
    if (node->values && node->values[0] >= 0)
        return 1;
    return node->sub ? fs_sub_has_value(node) : -1;
}

// The list a copy of a node takes (see FeatureNode::pooled): a list in the
// ValuePool itself, any other a copy of it there; none when the pool is full.
SymbolId *fs_list_to_share(SymbolId *values);

// Writing; copy 1 stores a deep copy, else the node itself (its next cut).
// fs_set_path_any takes every path and node; fs_set_path writes the common
// one inline: a path of one attribute and a node of own values without
// sub-nodes.
int fs_set_path_any(FeatureNode *node, FeatureStruct *fs, const uint8_t *arg, int copy);
inline int fs_set_path(FeatureNode *node, FeatureStruct *fs, const uint8_t *arg, int copy)
{
    if (!fs || !arg || arg[0] == RULE_CONST_KIND || fs_path_length(arg) != 1 || !node ||
        node->sub || !node->values || node->values[0] < 0)
        return fs_set_path_any(node, fs, arg, copy);
    if (copy == 1) {
        pool_error = 0;
        FeatureNode *c = fs_node_make(node->attr, nullptr);
        if (!c || !(c->values = node->pooled ? node->values : fs_list_to_share(node->values))) {
            pool_error = -100;
            return -100;
        }
        c->pooled = 1;
        node = c;
    } else {
        node->next = nullptr;
    }
    SymbolId attr = fs_path_attr(arg, 0);
    if (attr < 0)
        return -100;
    FeatureNode **pp = fs_bucket_to_fill(fs, attr);
    while (*pp && (*pp)->attr != attr)
        pp = &(*pp)->next;
    if (*pp)
        node->next = (*pp)->next;
    node->attr = attr;
    *pp = node;
    return 1;
}
int fs_put_node(SymbolId attr, FeatureNode *node, FeatureStruct *fs, int copy);
int fs_put_values(SymbolId attr, SymbolId *values, FeatureStruct *fs, int copy);
// fs_put_values of copy 0 for a -1-ended list the caller wrote into the
// ValuePool: the node says so, and a copy of it shares the list unlooked.
int fs_put_pool_values(SymbolId attr, SymbolId *values, FeatureStruct *fs);
int fs_list_put_node(SymbolId attr, FeatureNode *node, FeatureNode *list, int copy);
int fs_list_put_values(SymbolId attr, SymbolId *values, FeatureNode *list, int copy);
FeatureNode *fs_list_replace(FeatureNode *list, FeatureNode *node);

// Deleting; all return 1.  link is the chain's head pointer.
int fs_delete(FeatureStruct *fs, SymbolId attr);
int fs_list_delete(FeatureNode **link, SymbolId attr);
int fs_delete_path(FeatureStruct *fs, const uint8_t *arg);
int fs_sublist_delete(FeatureNode *node, SymbolId attr);

// Copying and merging.  fs_node_copy_any copies any node (none for none, or
// when a pool is full); fs_node_copy copies the common one inline: a node
// without sub-nodes whose list, if any, is known to be the ValuePool's.
FeatureNode *fs_node_copy_any(const FeatureNode *node);
inline FeatureNode *fs_node_copy(const FeatureNode *node)
{
    if (!node || node->sub || (node->values && !node->pooled))
        return fs_node_copy_any(node);
    pool_error = 0;
    FeatureNode *copy = fs_node_make(node->attr, node->values);
    if (!copy) {
        pool_error = -100;
        return nullptr;
    }
    copy->pooled = node->values != nullptr;
    return copy;
}
FeatureNode *fs_list_copy(const FeatureNode *list);
int fs_copy(FeatureStruct *dst, const FeatureStruct *src);
int fs_from_list(FeatureStruct *fs, FeatureNode *list);
FeatureStruct *fs_merge(FeatureStruct *fs1, const FeatureStruct *fs2);
// Whether a merge puts fs in whole, so that merging it again into the same
// structure adds nothing: every node has a value list, no two nodes of a
// chain share an attribute, and every sub-node holds a value, its own or
// below (a copy leaves out one that holds none).
bool fs_merges_whole(const FeatureStruct *fs);
// fs_merge that also tells (*whole) whether it put fs2 in whole, in the
// same walk.
FeatureStruct *fs_merge_whole(FeatureStruct *fs1, const FeatureStruct *fs2, bool *whole);
FeatureNode *fs_merge_list(FeatureNode *list, const FeatureNode *other);
int fs_merge_node(FeatureNode *list, const FeatureNode *node);

// Set algebra: a new node, or none.
FeatureNode *fs_node_union(const FeatureNode *a, const FeatureNode *b);
FeatureNode *fs_node_intersect(const FeatureNode *a, const FeatureNode *b);
FeatureNode *fs_node_difference(const FeatureNode *a, const FeatureNode *b);

// Comparisons: 1 true, -1 false.  patterns holds count nodes (none allowed),
// attrs count attributes; negs is a -1-ended list of 1-based positions whose
// result is negated (none: no negation).
int fs_node_subsumes(const FeatureNode *big, const FeatureNode *small);
int fs_node_overlaps(const FeatureNode *a, const FeatureNode *b);
int fs_get_overlaps(const FeatureStruct *fs, const FeatureNode *node);
int fs_value_agrees(const FeatureNode *pattern, const FeatureNode *actual);
int fs_node_exceeds(const FeatureNode *a, const FeatureNode *b);
int fs_args_subsumed(FeatureNode *const *patterns, const FeatureStruct *fs, int count,
                     const SymbolId *attrs);
int fs_args_agree(FeatureNode *const *patterns, const FeatureStruct *fs, int count,
                  const SymbolId *attrs, const SymbolId *negs);
int fs_args_compare(FeatureNode *const *patterns, const FeatureStruct *fs, int count,
                    const SymbolId *attrs, const SymbolId *negs);
// Recursive equality of two nodes: the same own values (mutual inclusion and
// the same count; no own values counts as an empty list), and for every
// sub-attribute that has a value on either side an equal valued sub-node of
// the same attribute on the other.  A missing node counts as an empty one.
// 1 equal, -1 not; no pool use.
int feat_equal(const FeatureNode *x, const FeatureNode *y);
// Own values before the end mark (0 for none).
int own_count(const FeatureNode *n);

// The text form: "#" NAME ".{" body "}" per top-level attribute; a body holds
// values and nested NAME ".{" body "}" separated by "," or "#".  Nodes come
// from nodes (one slot before nodes_end is never used), value cells from ids.
// Errors are marked in the parse status (-1) and never fail the parse; the
// nodes built so far are returned.
FeatureNode *fs_parse_text(const char *text, FeatureNode *nodes, FeatureNode *nodes_end,
                           int *nodes_used, SymbolId *ids, SymbolId *ids_end, int *ids_used,
                           int lookup_only);
// The bytes of text a value was read from: offset and length.
struct TextSpan {
    uint16_t at;
    uint16_t len;
};
// fs_parse_text that also gives, for the code of every value it stores in
// ids[i], the bytes it was read from in spans[i] (as many cells as ids);
// spans of the end marks are left as they are.
FeatureNode *fs_parse_text_spans(const char *text, FeatureNode *nodes, FeatureNode *nodes_end,
                                 int *nodes_used, SymbolId *ids, SymbolId *ids_end, int *ids_used,
                                 int lookup_only, TextSpan *spans);
// Status of the last parse: 1, or -1 when an error was marked.
int fs_parse_status();
// Bit e set for every error number e (1 to 9) marked by the last parse.
int fs_parse_errors();
// Writes a node list in the text form (top-level "#" before each node) into
// buf, cap bytes with the NUL; 1, or -100 when it does not fit.
int fs_list_to_text(char *buf, int cap, const FeatureNode *list);
// The same for every bucket of a structure, in bucket order.
int fs_to_text(char *buf, int cap, const FeatureStruct *fs);

// Dictionary field lists (DicObject): u16 size including itself, then fields
// {u16 attribute, optional child byte (top bit set, minus the first child's
// index), next-sibling byte (0: none), u16 values, u16 0xFFFF}.  Numbers
// 20001 + k are entry k of local_ids.  A malformed object gives -100 (none).
int fs_from_blob(const uint8_t *blob, const SymbolId *local_ids, FeatureStruct *fs);
FeatureNode *fs_from_record(const uint8_t *blob, const SymbolId *local_ids, FeatureNode *nodes,
                            FeatureNode *nodes_end, int *nodes_used, SymbolId *ids,
                            SymbolId *ids_end, int *ids_used);
// Status of the last fs_from_record: 1, or -100.
int fs_record_status();
// A local string map (u16 size including itself, NUL-terminated names) into
// a -1-ended SymbolId list of at most cap - 1 codes; 1 or -100.
int sym_list_from_names(const uint8_t *block, SymbolId *out, int cap);
