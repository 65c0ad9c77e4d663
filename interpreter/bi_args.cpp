/*
 * Carries symbols and values between built-in routines and the structures behind their arguments.
 * The writers for a number, a text or one value first obtain a symbol, then pass through
 * write_values, which builds a pool node and hands it to write_node. A failure on that path comes
 * back as -100.
 */
#include "interpreter/bi_args.h"

#include "interpreter/rule_vars.h"

#include <cstring>

SymbolId arg_last_attr(BuiltinArgs *a, int i)
{
    if (i < 0 || i >= a->count)
        return -1;
    return (SymbolId)rule_arg_last_attr(a->raw[i]);
}

bool is_compound(SymbolId id)
{
    return id >= 0 && sym_valid(id) && sym_table.entries[id].kind == SYM_KIND_COMPOUND;
}

const char *plain_name(SymbolId id)
{
    if (id < 0 || !sym_valid(id) || sym_table.entries[id].kind != SYM_KIND_NAME)
        return nullptr;
    return sym_name(id);
}

int write_empty(BuiltinArgs *a, int o) { return write_node(a, o, nullptr, 0); }

FeatureNode *new_value_node(SymbolId attr, const SymbolId *values, int n)
{
    ValueWriter w;
    vp_begin(&w);
    for (int i = 0; i < n; ++i)
        if (vp_add(&w, values[i]) != 1) {
            // The list begun by vp_begin is never closed here, so no node is made from a partial
            // list.
            pool_error = -100;
            return nullptr;
        }
    SymbolId *list = vp_end(&w);
    if (!list) {
        pool_error = -100;
        return nullptr;
    }
    return fs_node_make_pooled(attr, list);
}

int write_values(BuiltinArgs *a, int o, const SymbolId *values, int n)
{
    if (n <= 0)
        return write_empty(a, o);
    // Tested before the pools are touched: a constant or unbound output takes no room in them.
    if (!arg_struct(a, o))
        return -100;
    FeatureNode *node = new_value_node(arg_last_attr(a, o), values, n);
    if (!node)
        return -100;
    // Copy 0 hands over the node itself, which was made just above for this output.
    return write_node(a, o, node, 0);
}

int write_value(BuiltinArgs *a, int o, SymbolId value) { return write_values(a, o, &value, 1); }

int write_number(BuiltinArgs *a, int o, int number)
{
    int id = sym_from_number(number);
    if (id < 0)
        return -100;
    return write_value(a, o, (SymbolId)id);
}

int write_text(BuiltinArgs *a, int o, const char *text)
{
    SymbolId id = -1;
    if (sym_intern(text, &id) < 0 || id < 0)
        return -100;
    return write_value(a, o, id);
}

int fs_clear_arg(BuiltinArgs *args, int i)
{
    if (!args)
        return -100;
    if (i < 0 || i >= args->count)
        return 1;
    return fs_delete_path(static_cast<FeatureStruct *>(args->value[i]), args->raw[i]);
}

int fs_clear_outputs(BuiltinArgs *args)
{
    if (!args)
        return -100;
    for (int i = args->n_in; i < args->count; i++)
        fs_clear_arg(args, i);
    return 1;
}
