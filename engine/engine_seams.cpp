// Fallbacks of the seams while the modules behind them are not in the tree.
#include "engine/engine_seams.h"

#include "engine/code_tables.h"
#include "engine/vocab.h"

int seam_code_of(int table, SymbolId id)
{
    return hint_code_of(table, id);
}

SymbolId seam_code_symbol(int table, int code)
{
    return (SymbolId)hint_symbol_of(table, code);
}

int seam_load_column_ids(int)
{
    return 1;
}

void seam_make_fixed_paths()
{
    make_fixed_paths();
}

int seam_analyse_sentence(const char *)
{
    return -100;
}

void seam_reset_case_frame_pools() {}

FeatureStruct *seam_part_structure(int)
{
    return nullptr;
}
