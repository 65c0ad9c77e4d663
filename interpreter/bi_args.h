// Reading and writing the arguments of a built-in call, by the conventions
// every routine follows: an argument's node is found by its path
// (fs_get_path); an output is written with fs_set_path, where a node without
// a value deletes the path.  Only arguments below the call's count are ever
// read: a routine that asks for argument i >= count gets none.
#pragma once

#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/rule_vars.h"

// The node of argument i (none when i is not below count or nothing is at
// the path); last receives the path's last attribute when given.  Inline:
// most routines start with it.
inline FeatureNode *arg_node(BuiltinArgs *a, int i, SymbolId *last = nullptr)
{
    if (last)
        *last = -1;
    if (i < 0 || i >= a->count)
        return nullptr;
    return fs_get_path(a->value[i], a->raw[i], last);
}
// The path's last attribute of argument i (the constant's own attribute),
// or -1.
SymbolId arg_last_attr(BuiltinArgs *a, int i);
// The register number of argument i's variable, or -1 for a constant, a
// global variable (90 to 99) or an argument beyond the count.  Inline, as
// the readers below: the routines ask them on almost every call.
inline int arg_register(BuiltinArgs *a, int i)
{
    if (i < 0 || i >= a->count || a->raw[i][0] == RULE_CONST_KIND)
        return -1;
    return rule_var_index(a->raw[i][0]);
}
// The structure of argument i's variable, or none (constant, unbound local).
inline FeatureStruct *arg_struct(BuiltinArgs *a, int i)
{
    if (i < 0 || i >= a->count || a->raw[i][0] == RULE_CONST_KIND)
        return nullptr;
    return static_cast<FeatureStruct *>(a->value[i]);
}

// 1 when the node holds a value (own or in a sub-node at any depth).
inline bool holds_value(const FeatureNode *n) { return fs_node_has_value(n) == 1; }
// The node's own list, or none.
inline const SymbolId *own_values(const FeatureNode *n) { return n ? n->values : nullptr; }
// The first own value, or -1.
inline SymbolId first_value(const FeatureNode *n)
{
    return n && n->values && n->values[0] >= 0 ? n->values[0] : -1;
}
// A symbol is a compound (kind 1).
bool is_compound(SymbolId id);
// The name of a plain symbol, or none (compound, negative, unused).
const char *plain_name(SymbolId id);

// Writes node to output o (copy 1: a deep copy).  1, or -100 (no
// destination structure, a pool full, o beyond the count).  Inline: the
// copy of a set value calls it on most of its calls.
inline int write_node(BuiltinArgs *a, int o, FeatureNode *node, int copy)
{
    FeatureStruct *fs = arg_struct(a, o);
    if (!fs)
        return -100;
    return fs_set_path(node, fs, a->raw[o], copy) == 1 ? 1 : -100;
}
// Deletes whatever stands at output o's path; 1 or -100.
int write_empty(BuiltinArgs *a, int o);
// Writes a new node holding the n values (copied into the ValuePool); n 0
// empties the output.  -100 when the ValuePool or the node pool is full.
int write_values(BuiltinArgs *a, int o, const SymbolId *values, int n);
int write_value(BuiltinArgs *a, int o, SymbolId value);
// Writes the number as its symbol (sym_from_number); -100 on failure.
int write_number(BuiltinArgs *a, int o, int number);
// Interns the text and writes it as the one value; -100 on failure.
int write_text(BuiltinArgs *a, int o, const char *text);

// A new node from the pool with the given values copied in; none (and
// pool_error -100) when a pool is full.
FeatureNode *new_value_node(SymbolId attr, const SymbolId *values, int n);

// Removes the node at the path of argument i (from 0) of a built-in call
// from that argument's structure (nothing when i is not below the count);
// fs_clear_outputs does it for every output argument.  1, or -100 without
// an argument block.
int fs_clear_arg(BuiltinArgs *args, int i);
int fs_clear_outputs(BuiltinArgs *args);
