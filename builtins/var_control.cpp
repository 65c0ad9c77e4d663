/*
 * Routines that rules call to test, copy, set and clear the bindings of their variables, along
 * with a few that return a fixed verdict or set mode flags. A binding is spread over a register
 * (structure, item numbers, iteration) and the parallel array var_cell, so code that rebinds or
 * clears a variable has to consider both. Most routines reach the register through reg_of, which
 * gives null for arguments that name none. The flag setters write to var_control_state, which
 * keeps its values until var_control_reset.
 */
#include "builtins/var_control.h"

#include "builtins/chart_routines.h"
#include "core/chart.h"
#include "core/fstruct.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"

VarControlState var_control_state;

namespace {

// The register of argument i when it names a variable other than a global.
VarRegister *reg_of(BuiltinArgs *a, int i, int *number = nullptr)
{
    // The number is stored only on success, so callers must test the returned pointer before they
    // use it.
    int r = arg_register(a, i);
    if (r < 0 || r >= VAR_REGISTERS)
        return nullptr;
    if (number)
        *number = r;
    return &var_register_at(r);
}

// A variable's constituent: its second item number, -1 for none (also for
// a constant or a global).
int item_of(BuiltinArgs *a, int i)
{
    VarRegister *v = reg_of(a, i);
    return v ? v->item_b : -1;
}

void clear_register(int r)
{
    // The cell lives outside the register, so unbinding is paired with resetting it to -1.
    unbind_register(r);
    var_cell[r] = -1;
}

}  // namespace

std::int32_t bi_var_all_bound(BuiltinArgs *a)
{
    for (int i = 0; i < a->count; ++i)
        if (item_of(a, i) < 0)
            return BI_FALSE;
    return BI_TRUE;
}

std::int32_t bi_var_same_item(BuiltinArgs *a)
{
    if (a->n_in != 2)
        return BI_FATAL;
    // Two arguments without a constituent compare equal, since both give -1.
    return item_of(a, 0) == item_of(a, 1) ? BI_TRUE : BI_FALSE;
}

std::int32_t bi_var_copy_binding(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 2)
        return BI_FALSE;
    int from, to;
    VarRegister *src = reg_of(a, 0, &from), *dst = reg_of(a, 1, &to);
    if (!src || !dst || src->item_b == -1)
        return BI_FALSE;
    // Both registers now point to the same structure, so a change made through one variable is
    // seen through the other. The iteration restarts at 0 and is not taken from the source.
    dst->fs = src->fs;
    dst->item_a = src->item_a;
    dst->item_b = src->item_b;
    dst->iteration = 0;
    var_cell[to] = var_cell[from];
    return BI_TRUE;
}

std::int32_t bi_var_is_one_input(BuiltinArgs *a)
{
    return a->n_in <= 1 && a->count == a->n_in ? BI_TRUE : BI_FALSE;
}

std::int32_t bi_var_bind_item(BuiltinArgs *a)
{
    FeatureNode *n = arg_node(a, 0);
    SymbolId k = first_value(n);
    // The value is used directly as an index into chart.items, so a missing or out-of-range one is
    // fatal before any register is touched.
    if (k < 0 || k >= chart.item_count)
        return BI_FATAL;
    int r;
    VarRegister *v = reg_of(a, 1, &r);
    if (!v)
        return BI_FALSE;
    v->fs = chart.items[k].structure;
    v->item_b = k;
    v->bound = 1;
    v->iteration = 0;
    int cell = chart_item_cell(k);
    if (cell >= 0)
        var_cell[r] = (std::int16_t)cell;
    return BI_TRUE;
}

std::int32_t bi_var_get_item(BuiltinArgs *a)
{
    VarRegister *v = reg_of(a, 0);
    if (!v)
        return BI_FALSE;
    // An unbound variable is fatal here, not a plain failure, and so are fewer than two free cells
    // in the value pool.
    if (v->item_b < 0 || v->bound != 1 || VALUE_POOL_CELLS - value_pool.fill < 2)
        return BI_FATAL;
    int id = sym_from_number(v->item_b);
    if (id < 0)
        return BI_FATAL;
    return write_value(a, 1, (SymbolId)id);
}

std::int32_t bi_var_new_global(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 1)
        return BI_FALSE;
    // Globals are named by the kind byte itself: rule_var_index refuses them.
    int r = a->raw[0][0];
    if (r < 90 || r > 99)
        return BI_FALSE;
    FeatureStruct *fs = fs_new();
    if (!fs)
        return BI_FATAL;
    var_register_at(r).fs = fs;
    // The new structure is also entered in the current call's frame, indexed from 90: global 93
    // goes to saved[3].
    ruleset_driver.frames[ruleset_driver.call_depth].saved[r - 90] = fs;
    return BI_TRUE;
}

std::int32_t bi_var_store_attrs(BuiltinArgs *a)
{
    // The target is the first argument after the inputs. Each input that holds a value is stored
    // in its structure under the last attribute of the input's path.
    int out = a->n_in;
    VarRegister *v = reg_of(a, out);
    if (!v || v->item_b == -1)
        return BI_TRUE;
    FeatureStruct *fs = arg_struct(a, out);
    for (int i = 0; i < a->n_in; ++i) {
        SymbolId last;
        FeatureNode *n = arg_node(a, i, &last);
        if (!holds_value(n))
            continue;
        // The structure is tested inside the loop, so a missing one is fatal only when there is a
        // value to store.
        if (!fs || fs_put_node(last, n, fs, 1) != 1)
            return BI_FATAL;
    }
    return BI_TRUE;
}

namespace {

// The registers of the inputs, but for the position registers 0, 10, 20,
// 30 and 40.
void var_clear_args(const BuiltinArgs *a)
{
    for (int i = 0; i < a->n_in; ++i) {
        int r = a->raw[i][0];
        if (r == RULE_CONST_KIND || r >= VAR_REGISTERS)
            continue;
        // Register 20 is kept, while 23 and 50 are cleared.
        if (r < 50 && r % 10 == 0)
            continue;
        clear_register(r);
    }
}

// The local registers 101 to 130.
void var_clear_locals()
{
    for (int r = 101; r <= 130; ++r)
        clear_register(r);
}

}  // namespace

std::int32_t bi_var_clear(BuiltinArgs *a)
{
    if (a->n_in == 0 && a->count > 0)
        return BI_FALSE;
    // The last attribute of argument 0 selects the mode: with vocab.A the locals are cleared and
    // the inputs' own registers are not considered. A call without arguments clears nothing and
    // succeeds.
    if (a->count > 0 && vocab.A >= 0 && arg_last_attr(a, 0) == vocab.A)
        var_clear_locals();
    else
        var_clear_args(a);
    return BI_TRUE;
}

std::int32_t bi_ctrl_true_s15(BuiltinArgs *) { return 1; }
std::int32_t bi_ctrl_true_s21(BuiltinArgs *) { return 1; }
std::int32_t bi_ctrl_true_s97(BuiltinArgs *) { return 1; }
std::int32_t bi_ctrl_true_s146(BuiltinArgs *) { return 1; }
std::int32_t bi_ctrl_fail(BuiltinArgs *) { return -1; }

std::int32_t bi_ctrl_set_cat_flags(BuiltinArgs *a)
{
    for (int i = 0; i < a->count; ++i) {
        const char *t = plain_name(first_value(arg_node(a, i)));
        if (!t)
            continue;
        // Only the first letter of a name counts, and its position here is the flag index: C sets
        // flag 0, N sets flag 3. Flags are only switched on, so repeated calls accumulate.
        const char *letters = "CEVN";
        for (int f = 0; f < 4; ++f)
            if (t[0] == letters[f])
                var_control_state.cat_flags[f] = 1;
    }
    return BI_TRUE;
}

std::int32_t bi_ctrl_set_window_mode(BuiltinArgs *a)
{
    const char *t = plain_name(first_value(arg_node(a, 0)));
    if (!t)
        return BI_FALSE;
    int code = t[0] == 'A' ? 4 : t[0] == 'D' ? 2 : t[0] == 'F' ? 1 : t[0] == 'W' ? 3 : -1;
    if (code < 0)
        return BI_FALSE;
    // Argument 0 gives the mode; the variables after it choose the words. Registers up to 9 set
    // word 0, registers 20 to 29 set word 1, and others are ignored: a name in W with registers 3
    // and 21 sets both words to 3.
    for (int i = 1; i < a->n_in; ++i) {
        int r = a->raw[i][0];
        if (r <= 9)
            var_control_state.window_mode_words[0] = (std::int16_t)code;
        else if (r >= 20 && r <= 29)
            var_control_state.window_mode_words[1] = (std::int16_t)code;
    }
    return BI_TRUE;
}

void var_control_reset() { var_control_state = VarControlState{}; }
