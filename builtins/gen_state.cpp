#include "builtins/gen_state.h"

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
    VarRegister &v = var_register_at(r);
    v.fs = nullptr;
    v.item_b = -1;
    if (mode == 'f') {
        v.item_a = -1;
        v.bound = 0;
    }
}

// Registers first .. first + 8 unbound; the mode is tested once, not per
// register (most constituents have no PAIR before the pairing group).
void unbind_pair_registers(int first, int mode)
{
    VarRegister *v = &var_register_at(first);
    if (mode == 'f')
        for (int k = 0; k < 9; ++k) {
            v[k].fs = nullptr;
            v[k].item_a = v[k].item_b = -1;
            v[k].bound = 0;
        }
    else
        for (int k = 0; k < 9; ++k) {
            v[k].fs = nullptr;
            v[k].item_b = -1;
        }
}

// Names are interned once, so the name "-1" is the code gen_vocab_init
// found for it; comparing codes spares reading the name.
bool is_minus_one(SymbolId id) { return id >= SYM_FIRST_NAME && id == gen_vocab.minus_one; }

}  // namespace

void bind_pair_vars(int b, int item, int mode)
{
    int base = pair_base(b, mode);
    if (base < 0 || base + 9 >= VAR_REGISTERS || item < 0 || item >= CHART_MAX_ITEMS)
        return;
    FeatureNode *pair = fs_get(chart.items[item].structure, gen_vocab.pair);
    if (pair == nullptr || pair->values == nullptr) {
        unbind_pair_registers(base + 1, mode);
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
        VarRegister &r = var_register_at(base + k);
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
    unbind_pair_registers(base + 1, 'f');
}
