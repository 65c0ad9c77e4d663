/*
 * Puts the rule interpreter into a known start state, installs small test routines in its builtin
 * slots and builds charts by hand. The routines answer 1 to hold and a negative number otherwise;
 * some also act on the matcher, the driver or the pending edit, or leave traces in rule_test for
 * the tests to check. rule_env_reset has to come before build_chain_chart, because the chart draws
 * on the symbols and pools it resets.
 */
#include "tests/interpreter/rule_test_env.h"

#include <cstring>

#include "builtins/slot_table.h"
#include "core/chart.h"
#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/builtin_dispatch.h"
#include "interpreter/dep_links.h"
#include "interpreter/matcher.h"
#include "interpreter/rule_vars.h"
#include "interpreter/ruleset_driver.h"

RuleTestState rule_test;

// Reads the k-th value of constant argument i, or -1 when the argument has no structure or no
// values. The caller must keep k inside the list.
static int const_value(BuiltinArgs *a, int i, int k = 0)
{
    const FeatureNode *node = static_cast<const FeatureNode *>(a->value[i]);
    return node && node->values ? node->values[k] : -1;
}

static std::int32_t t_hold(BuiltinArgs *) { return 1; }
static std::int32_t t_fail(BuiltinArgs *) { return -1; }
static std::int32_t t_999(BuiltinArgs *) { return -999; }
static std::int32_t t_fatal(BuiltinArgs *) { return -100; }

// With n = 2 the first call binds item 1 and records the register for a retry; the retry binds
// item 2 and records nothing, so the sequence ends there. With n = 0 the first call already
// unbinds the register and fails.
static std::int32_t t_iter(BuiltinArgs *a)
{
    int reg = a->raw[0][0];
    int n = const_value(a, 1);
    VarRegister &v = var_register_at(reg);
    ++rule_test.iterator_calls;
    // Only a retry carries on from the count kept in the register; a fresh call must not inherit
    // it.
    if (match_state.retry_call == 0)
        v.iteration = 0;
    if (v.iteration >= n) {
        unbind_register(reg);
        v.bound = 0;
        return -1;
    }
    ++v.iteration;
    v.item_a = v.item_b = v.iteration;
    if (v.iteration < n)
        match_state.retry_slot[0] = static_cast<std::uint8_t>(reg);
    return 1;
}

static std::int32_t t_is(BuiltinArgs *a)
{
    return var_registers[a->raw[0][0]].item_b == const_value(a, 1) ? 1 : -1;
}

static std::int32_t t_log(BuiltinArgs *a)
{
    rule_test.log.push_back(const_value(a, 0));
    return 1;
}

static std::int32_t t_end(BuiltinArgs *)
{
    ruleset_driver.force_edits = 1;
    return 1;
}

static std::int32_t t_restart(BuiltinArgs *a)
{
    ruleset_driver.restart_cell = static_cast<std::int16_t>(const_value(a, 0));
    return 1;
}

// Both values sit in argument 0: the field's name as a symbol, then the number, so {swap_a, 2}
// sets pending_edit.swap_a to 2. An unknown name answers -100 instead of a plain failure.
static std::int32_t t_edit(BuiltinArgs *a)
{
    static const struct {
        const char *name;
        std::int16_t PendingEdit::*field;
    } fields[] = {
        {"detach_parent", &PendingEdit::detach_parent},
        {"detach_child", &PendingEdit::detach_child},
        {"chain_cell", &PendingEdit::chain_cell},
        {"chain_side", &PendingEdit::chain_side},
        {"chain_target", &PendingEdit::chain_target},
        {"range_first", &PendingEdit::range_first},
        {"range_last", &PendingEdit::range_last},
        {"range_parent", &PendingEdit::range_parent},
        {"swap_a", &PendingEdit::swap_a},
        {"swap_b", &PendingEdit::swap_b},
        {"insert_cell", &PendingEdit::insert_cell},
        {"insert_side", &PendingEdit::insert_side},
        {"merge_first", &PendingEdit::merge_first},
        {"merge_last", &PendingEdit::merge_last},
        {"delete_cell", &PendingEdit::delete_cell},
        {"merge_keep", &PendingEdit::merge_keep},
    };
    const char *name = sym_name(static_cast<SymbolId>(const_value(a, 0)));
    for (const auto &f : fields)
        if (name && std::strcmp(name, f.name) == 0) {
            pending_edit.*f.field = static_cast<std::int16_t>(const_value(a, 0, 1));
            return 1;
        }
    return -100;
}

static std::int32_t t_step(BuiltinArgs *a) { return rule_test.step == const_value(a, 0) ? 1 : -1; }
static std::int32_t t_next(BuiltinArgs *)
{
    ++rule_test.step;
    return 1;
}

void rule_env_reset()
{
    sym_init_preset();
    fs_pools_clear();
    chart_reset();
    rule_vars_reset();
    matcher_reset();
    dispatch_reset();
    ruleset_driver_reset();
    rule_modules_set_builtin(rule_images_builtin);
    rule_modules_reset();
    dep_links_reset();
    init_builtin_table(fill_builtin_slots);
    // The empty entry 0 keeps each array index equal to its slot number, so the loop fills slots 1
    // to 12 after the table has been set up.
    BuiltinRoutine routines[] = {nullptr, t_hold, t_fail,    t_999,  t_fatal, t_iter, t_is,
                                 t_log,   t_end,  t_restart, t_edit, t_step,  t_next};
    for (int i = 1; i < static_cast<int>(sizeof routines / sizeof routines[0]); ++i)
        set_builtin_routine(i, routines[i]);
    rule_test = {};
}

// Appends the cells to the shared value pool and returns the address of the first. The caller
// supplies the terminator as part of the list.
static std::int16_t *pool_list(std::initializer_list<int> cells)
{
    std::int16_t *at = &value_pool.cells[value_pool.fill];
    for (int c : cells)
        value_pool.cells[value_pool.fill++] = static_cast<std::int16_t>(c);
    return at;
}

int build_chain_chart(int n)
{
    chart_reset();
    SymbolId nid = -1;
    sym_intern("NID", &nid);
    // The last field is the pool offset where the next statement puts its list, so these two must
    // stay in this order.
    chart.cells[0] = {-1, static_cast<std::int16_t>(n > 0 ? 1 : -1), -1, -1, value_pool.fill};
    pool_list({1, -1});
    chart.items[0] = {nullptr,        -1, 0, pool_list({-1}), pool_list({0}), pool_list({-1}),
                      pool_list({-1})};
    // For n = 3 the cells link as -1/2, 1/3 and 2/-1. The order entries differ at the start: entry
    // 1 points back to entry 0.
    for (int k = 1; k <= n; ++k) {
        chart.cells[k] = {static_cast<std::int16_t>(k == 1 ? -1 : k - 1),
                          static_cast<std::int16_t>(k == n ? -1 : k + 1),
                          static_cast<std::int16_t>(k), 0, -1};
        FeatureStruct *fs = fs_new();
        ValueWriter w;
        vp_begin(&w);
        vp_add(&w, static_cast<SymbolId>(k));
        fs_put_values(nid, vp_end(&w), fs, 0);
        chart.items[k] = {
            fs, -1, 0, pool_list({-1}), pool_list({-k, 0}), pool_list({-1}), pool_list({-1})};
        chart.order[k] = {static_cast<std::int16_t>(k), static_cast<std::int16_t>(k),
                          static_cast<std::int16_t>(k - 1),
                          static_cast<std::int16_t>(k == n ? -1 : k + 1)};
    }
    chart.order[0] = {-1, -1, -1, static_cast<std::int16_t>(n > 0 ? 1 : -1)};
    // The counts include the head at index 0, so five words give six cells.
    chart.cell_count = n + 1;
    chart.item_count = n + 1;
    chart.order_count = n + 1;
    chart.lexnode_count = 0;
    return 1;
}

int module_name_index(const char *name)
{
    for (int i = 0; i < RULE_MODULE_NAMES; ++i)
        if (std::strcmp(rule_module_names[i], name) == 0)
            return i;
    return -1;
}
