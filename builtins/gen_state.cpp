#include "builtins/gen_state.h"

#include <cstring>

#include "core/fsops.h"
#include "interpreter/rule_vars.h"

GenDriverState gen_driver_state;
GenVocab gen_vocab;
GenSetup gen_setup;

namespace {

// The register base of the PAIR routines; -1 when mode 'n' does not apply.
int pair_base(int b, int mode)
{
    if (mode != 'n')
        return b;
    return b >= 101 && b <= 109 ? b * 10 - 900 : -1;
}

void unbind_pair_register(int r, int mode)
{
    VarRegister &v = var_registers[r];
    v.fs = nullptr;
    v.item_b = -1;
    if (mode == 'f') {
        v.item_a = -1;
        v.bound = 0;
    }
}

bool is_minus_one(SymbolId id)
{
    const char *name = id >= SYM_FIRST_NAME ? sym_name(id) : nullptr;
    return name && std::strcmp(name, "-1") == 0;
}

} // namespace

void bind_pair_vars(int b, int item, int mode)
{
    int base = pair_base(b, mode);
    if (base < 0 || base + 9 >= VAR_REGISTERS || item < 0 || item >= CHART_MAX_ITEMS)
        return;
    FeatureNode *pair = fs_get(chart.items[item].structure, gen_vocab.pair);
    if (pair == nullptr || pair->values == nullptr) {
        for (int k = 1; k <= 9; ++k)
            unbind_pair_register(base + k, mode);
        return;
    }
    for (int k = 1; k <= 9 && pair->values[k - 1] >= 0; ++k) {
        SymbolId id = pair->values[k - 1];
        if (is_minus_one(id)) {
            unbind_pair_register(base + k, mode);
            continue;
        }
        int v = sym_to_number(id);
        if (v < 0 || v >= CHART_MAX_ITEMS)
            break;
        VarRegister &r = var_registers[base + k];
        r.fs = chart.items[v].structure;
        r.item_b = static_cast<std::int16_t>(v);
        if (mode == 'f') {
            r.item_a = static_cast<std::int16_t>(v);
            r.bound = 1;
        }
    }
}

void clear_pair_vars(int b, int mode)
{
    int base = pair_base(b, mode);
    if (base < 0 || base + 9 >= VAR_REGISTERS)
        return;
    for (int k = 1; k <= 9; ++k) {
        VarRegister &r = var_registers[base + k];
        r.fs = nullptr;
        r.item_a = r.item_b = -1;
        r.bound = 0;
    }
}

void bind_item_register(int n, int item)
{
    VarRegister &r = var_registers[n];
    ChartItem *it = item >= 0 && item < chart.item_count ? &chart.items[item] : nullptr;
    r.fs = it ? it->structure : nullptr;
    r.item_a = r.item_b = static_cast<std::int16_t>(item);
    r.bound = 1;
}

void unbind_item_register(int n)
{
    VarRegister &r = var_registers[n];
    r.fs = nullptr;
    r.item_a = r.item_b = -1;
    r.bound = 0;
}
